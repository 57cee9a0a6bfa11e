// One computation request of a linked procedural material.
#include <set>
#include <vector>

#include "Kits/Substance/Substance.h"
#include "Runtime/Textures/Substance/SubstanceOutputCache.h"
#include "Runtime/Textures/Substance/SubstanceProcessing.h"

namespace
{
// State of one StartComputation call, shared by both passes of ApplyInputs and PushOutputs. The
// references point to the caller's objects, so it must not outlive the call.
struct Computation
{
    ProceduralMaterialData& data;
    SubstanceProcessingHost& host;
    substance::EngineHandle* handle;
    // Texture UIDs of the outputs to compute, gathered from inputs that alter them, from missing
    // textures and from a full regeneration. PushOutputs empties it when nothing is left to push.
    std::set<uint32_t> regenerate;
    std::set<uint32_t> cached;
    bool changed = false;
};

bool IsConstant(const ProceduralMaterialData& data, const SubstanceInput& input)
{
    return (data.m_Flags & kProceduralConstantSizeAndSeed) != 0 && input.IsBuiltinSizeOrSeed();
}

// Pass 0 pushes the input values and collects the outputs they alter; pass 1 pushes hints and
// clears the flags. Pass 0 leaves the flags alone because pass 1 reads them again, so the order
// cannot be swapped.
void ApplyInputs(Computation& c, int pass)
{
    const int32_t id = c.data.materialID;
    size_t image = 0;
    for (SubstanceInput& input : c.data.m_Inputs)
    {
        const bool isImage = input.internalType == kSubstanceInputImage;
        const bool constant = IsConstant(c.data, input);
        const bool dirty = (input.flags & kInputDirty) != 0;
        if (dirty)
            c.changed = true;
        if (constant && !dirty)
        {
            // A skipped image input still takes its place in imageInputs; without this step later
            // images would be given the wrong descriptor.
            image += isImage ? 1 : 0;
            continue;
        }
        if (pass == 0)
        {
            // Images are pushed on every request, flagged or not. Without a flag they do not set
            // changed, so they start nothing by themselves.
            if (dirty || (input.flags & kInputChanged) != 0 || isImage)
            {
                // A dirty constant gets past the skip above: its value is not pushed, yet the
                // outputs it alters are still regenerated.
                if (!constant)
                {
                    int code = 0;
                    bool pushed = true;
                    const int n = SubstanceInputComponentCount(input.internalType);
                    if (input.internalType >= kSubstanceInputFloat1 && input.internalType <= kSubstanceInputFloat4)
                        code = substance::HandlePushSetInput(c.handle, 0, input.internalIndex, input.internalType,
                                                             input.value.scalar, nullptr);
                    else if (IsSubstanceIntegerInputType(input.internalType))
                    {
                        int32_t values[4];
                        // The stored floats are cut toward zero, so 2.9 is pushed as 2.
                        for (int k = 0; k < 4; ++k)
                            values[k] = static_cast<int32_t>(input.value.scalar[k]);
                        code = substance::HandlePushSetInput(c.handle, 0, input.internalIndex, input.internalType,
                                                             values, nullptr);
                    }
                    else if (isImage)
                    {
                        if (image >= c.data.imageInputs.size())
                        {
                            c.host.ReportError("Failed to apply substance input image", id, 0);
                            pushed = false;
                        }
                        else
                            code = substance::HandlePushSetInput(c.handle, 0, input.internalIndex, input.internalType,
                                                                 c.data.imageInputs[image].descriptor, nullptr);
                    }
                    else
                    {
                        c.host.ReportError("Unsupported substance input type", id, 0);
                        pushed = false;
                    }
                    (void)n;
                    if (pushed && code != 0)
                        c.host.ReportError("Failed to apply substance input", id, 0);
                }
                c.regenerate.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
            }
        }
        else
        {
            if ((input.flags & (kInputChanged | kInputAlwaysHint)) != 0)
            {
                // kInputNeverHint wins over kInputAlwaysHint, but the input still counts as
                // changed.
                if ((input.flags & kInputNeverHint) == 0)
                {
                    const int code = substance::HandlePushSetInput(c.handle, substance::kPushHint, input.internalIndex,
                                                                   input.internalType, nullptr, nullptr);
                    if (code != 0)
                        c.host.ReportError("Failed to apply substance input as hint", id, static_cast<uint32_t>(code));
                }
                c.changed = true;
                input.flags &= ~kInputChanged;
            }
            if (dirty)
                input.flags &= ~kInputDirty;
        }
        image += isImage ? 1 : 0;
    }
}

void PushOutputs(Computation& c, int pass)
{
    if (pass == 0)
    {
        for (const SubstanceOutputInfo& info : c.data.outputInfos)
        {
            if (info.textureID != 0 && !info.texturePresent)
            {
                c.regenerate.insert(info.TextureUID());
                c.changed = true;
            }
        }
    }
    std::map<uint32_t, SubstanceOutputInfo>& map = c.host.OutputInfoMap();
    // Rebuilt in each pass, so an empty push also leaves the host with an empty map.
    map.clear();
    std::vector<uint32_t> push;
    for (const SubstanceOutputInfo& info : c.data.outputInfos)
    {
        if (info.textureID == 0 || c.regenerate.count(info.TextureUID()) == 0 || c.cached.count(info.TextureUID()) != 0)
            continue;
        map[info.LinkedUID()] = info;
        push.push_back(info.LinkedUID());
    }
    // With no output to push there is no reason to start. Say a changed input alters one output
    // and that one came from the cache: changed goes back to false here, the second ApplyInputs
    // sets it again, and the second PushOutputs, finding regenerate empty, resets it.
    if (push.empty())
    {
        c.regenerate.clear();
        c.changed = false;
        return;
    }
    const uint32_t flags = pass == 0 ? substance::kPushOutputsByUID : substance::kPushOutputsByUID | substance::kPushHint;
    const int code = substance::HandlePushOutputs(c.handle, flags, push.data(), static_cast<uint32_t>(push.size()), nullptr);
    if (code != 0)
        c.host.ReportError("Failed to apply substance texture outputs", c.data.materialID, static_cast<uint32_t>(code));
}
}  // namespace

// Returns false only when the pushes called for no computation. True also covers a broken
// material, outputs served wholly from the cache, and a start that failed and was reported.
bool StartComputation(ProceduralMaterialData& data, SubstanceOutputMap& generated, SubstanceProcessingHost& host)
{
    if (data.IsBroken())
        return true;
    Computation c{data, host, data.GetEngineHandle()};
    if (LoadOutputsFromCache(data, c.cached, host))
    {
        // ApplyInputs does not run on this path, so the dirty flags are cleared here.
        for (SubstanceInput& input : data.m_Inputs)
            input.flags &= ~kInputDirty;
        data.m_Flags &= ~kProceduralRegenerateAll;
        return true;
    }
    host.SetActiveLinkedData(data.linkedData);
    const bool regenerateAll = (data.m_Flags & kProceduralRegenerateAll) != 0;
    data.m_Flags &= ~kProceduralRegenerateAll;
    // Unlike kProceduralRegenerateAll, this flag is not cleared here, so it forces each later
    // request too while it stays set.
    const bool force = (data.m_Flags & kProceduralForceComputation) != 0;
    ApplyInputs(c, 0);
    if (regenerateAll || force)
    {
        for (const SubstanceOutputInfo& info : data.outputInfos)
            c.regenerate.insert(info.TextureUID());
    }
    PushOutputs(c, 0);
    ApplyInputs(c, 1);
    PushOutputs(c, 1);
    bool needed = c.changed;
    // A full or forced computation starts even when PushOutputs found nothing to push and reset
    // changed.
    if (regenerateAll || force)
    {
        c.changed = true;
        needed = true;
    }
    if (needed)
    {
        const int code = substance::HandleStart(c.handle, 0);
        if (code != 0)
            host.ReportError("Failed to start substance computation", data.materialID, static_cast<uint32_t>(code));
        substance::HandleFlush(c.handle);
        StoreOutputsInCache(data, generated, c.cached, host);
        return true;
    }
    // Unflagged images and their outputs may have been pushed, so the handle is flushed even
    // though nothing starts.
    substance::HandleFlush(c.handle);
    return false;
}
