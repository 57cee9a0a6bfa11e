// Linking a batch of procedural materials into one linked data block and
// engine handle.
#include <algorithm>
#include <cstring>

#include "Kits/Substance/Substance.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Textures/Substance/SubstanceProcessing.h"

namespace
{
// The data being pushed, for the linker's collision callback.
ProceduralMaterialData* gCurrentMaterial = nullptr;

// The linker calls this back while an assembly is pushed and one of its UIDs is already taken. It
// rewrites linked UIDs alone, so they must be set to the original ones before the push; entries
// without a collision then keep their originals.
void OnLinkerUIDCollision(substance::LinkerHandle*, uint32_t kind, uint32_t previousUID, uint32_t newUID)
{
    ProceduralMaterialData* data = gCurrentMaterial;
    if (data == nullptr)
        return;
    if (kind == 0)
    {
        for (SubstanceOutputInfo& info : data->outputInfos)
        {
            // The match is against the original UID, not the linked one. There is no break, since
            // one output may own the texture while another uses it as its alpha source, and both
            // have to follow the new UID.
            if (info.TextureUID() == previousUID)
                info.SetLinkedUID(newUID);
            if (info.AlphaSourceTextureUID() == previousUID)
                info.SetLinkedAlphaSourceUID(newUID);
        }
    }
    else if (kind == 1)
    {
        for (SubstanceInput& input : data->m_Inputs)
        {
            if (input.internalIdentifier == previousUID)
            {
                input.linkedUID = newUID;
                break;
            }
        }
    }
}

void MarkBroken(const std::vector<ProceduralMaterialData*>& list)
{
    for (ProceduralMaterialData* data : list)
        data->m_Flags |= kProceduralBroken;
}

// Once made constant, such an input has no descriptor in the linked handle, so PackSubstances uses
// this to tell an expected absence from a real failure.
bool IsConstantInput(const ProceduralMaterialData& data, const SubstanceInput& input)
{
    return (data.m_Flags & kProceduralConstantSizeAndSeed) != 0 && input.IsBuiltinSizeOrSeed();
}

// Older data lacks the inputs' identifiers: a link of the package alone
// gives them through its input descriptors. False when the link fails.
bool ReadInputIdentifiers(ProceduralMaterialData& data, substance::EngineContext* engineContext)
{
    using namespace substance;
    LinkerContext* context = nullptr;
    LinkerHandle* handle = nullptr;
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    // Each step needs the result of the one before, and && stops at the first refusal. This
    // context has no collision callback, so the current material's linked UIDs are left alone.
    const bool linked = LinkerContextInit(&context, kLinkerApiVersion, kLinkerEngineIdentifier) == kOk &&
                        LinkerHandleInit(&handle, context) == kOk &&
                        LinkerHandlePushAssemblyMemory(handle, data.packageData->GetAssembly(),
                                                       static_cast<uint32_t>(data.packageData->GetAssemblySize())) == kOk &&
                        LinkerHandleLink(handle, &bytes, &size) == kOk;
    if (linked)
    {
        // Rounded up to whole 64-bit words, so the engine reads from an 8-byte aligned block: a
        // size of 13 gives (13 + 7) / 8 = 2 words, which is 16 bytes.
        std::vector<uint64_t> aligned((size + 7) / 8);
        std::memcpy(aligned.data(), bytes, size);
        EngineHandle* engine = nullptr;
        if (HandleInit(&engine, engineContext, aligned.data(), size, nullptr) == kOk)
        {
            for (SubstanceInput& input : data.m_Inputs)
            {
                InputDesc desc;
                // The stored index is used as a position in the package's own link, which is why
                // the package has to be linked alone here. PackSubstances later overwrites it with
                // the index in the batch's handle.
                if (HandleGetInputDesc(engine, input.internalIndex, &desc) == kOk)
                    input.internalIdentifier = desc.uid;
            }
            // Released inside this scope, before the aligned block the handle was made from goes
            // away.
            HandleRelease(engine);
        }
    }
    LinkerHandleRelease(handle);
    LinkerContextRelease(context);
    return linked;
}
}  // namespace

// Translates a texture format number into the linker's code. Formats without a case share 0, while
// 32 and 33 both give 7.
uint32_t SubstanceLinkerFormatCode(int32_t textureFormat)
{
    switch (textureFormat)
    {
        case 10: return 1;
        case 12: return 17;
        case 32:
        case 33: return 7;
        case 34: return 11;
        default: return 0;
    }
}

// Works out red, green, blue and alpha first and orders them for the format last. Levels of 0 to 1
// leave a channel as it is and 1 to 0 invert it; levelsUsed is set to 1 as soon as one entry is
// inverted. The linked UIDs must be set before the call.
substance::ChannelAssignment SubstanceChannelAssignmentFor(const SubstanceOutputInfo& p)
{
    using substance::ChannelEntry;
    const uint32_t u = p.LinkedUID();
    ChannelEntry rgba[4];
    uint32_t levelsUsed = 0;
    if (p.usageKind == 3)
    {
        // Red, green and blue all take the inverted channel 1, and alpha takes channel 0
        // unchanged. The alpha source settings are not read for this kind, nor for kind 4.
        for (int c = 0; c < 3; ++c)
            rgba[c] = ChannelEntry{u, 1, 1.0f, 0.0f};
        rgba[3] = ChannelEntry{u, 0, 0.0f, 1.0f};
        levelsUsed = 1;
    }
    else if (p.usageKind == 4)
    {
        rgba[0] = ChannelEntry{u, 0, 0.0f, 1.0f};
        rgba[1] = ChannelEntry{u, 1, 1.0f, 0.0f};
        rgba[2] = ChannelEntry{u, 2, 0.0f, 1.0f};
        rgba[3] = ChannelEntry{u, 3, 0.0f, 1.0f};
        levelsUsed = 1;
    }
    else
    {
        // A separate alpha source counts only if it is set and has a linked UID. With alphaSource
        // 5 but a UID of 0, alpha comes from the output itself.
        const uint32_t alpha = p.alphaSource != 0 && p.LinkedAlphaSourceUID() != 0 ? p.LinkedAlphaSourceUID() : u;
        for (uint32_t c = 0; c < 3; ++c)
            rgba[c] = ChannelEntry{u, c, 0.0f, 1.0f};
        // A greyscale source carries its value in channel 0, a colour one in its alpha, channel 3.
        rgba[3] = ChannelEntry{alpha, p.alphaSourceIsGrayscale ? 0u : 3u, 0.0f, 1.0f};
        if (p.alphaSourceIsInverted)
        {
            levelsUsed = 1;
            rgba[3].levelLow = 1.0f;
            rgba[3].levelHigh = 0.0f;
        }
    }
    substance::ChannelAssignment assignment;
    assignment.levelsUsed = levelsUsed;
    // ARGB32 wants alpha first, so the entries become alpha, red, green, blue. The other formats
    // keep red, green, blue, alpha.
    if (p.textureFormat == kTexFormatARGB32)
    {
        assignment.entries[0] = rgba[3];
        assignment.entries[1] = rgba[0];
        assignment.entries[2] = rgba[1];
        assignment.entries[3] = rgba[2];
    }
    else
    {
        for (int c = 0; c < 4; ++c)
            assignment.entries[c] = rgba[c];
    }
    return assignment;
}

// Replaces each output by a derived copy with the wanted format, mipmaps and channels. It stops at
// the first refusal and returns the linker's code; outputs before that one have already been
// changed.
int ShuffleOutputs(substance::LinkerHandle* handle, std::vector<SubstanceOutputInfo>& outputs,
                   std::vector<SubstanceInput>& inputs)
{
    for (SubstanceOutputInfo& p : outputs)
    {
        // Kept before SetLinkedUID overwrites it with the copy's UID, because PackSubstances
        // selects outputs by this value.
        p.sourceUID = p.LinkedUID();
        const substance::ChannelAssignment assignment = SubstanceChannelAssignmentFor(p);
        uint32_t newUID = 0;
        // A negative mipmap count is clamped first, since -1 cast to uint32_t would ask for
        // 4294967295 levels.
        const int code = substance::LinkerHandleCreateOutputCopy(handle, &newUID, SubstanceLinkerFormatCode(p.textureFormat),
                                                                 static_cast<uint32_t>(std::max(p.mipmaps, 0)), 2,
                                                                 assignment);
        if (code != 0)
            return code;
        p.SetLinkedUID(newUID);
        if (p.alphaSource != 0)
        {
            for (SubstanceInput& input : inputs)
            {
                // An input that alters the alpha source now alters this output too, as its alpha
                // comes from there. The sets hold original UIDs, so linked ones must not be mixed
                // in.
                if (input.alteredTexturesUID.count(p.AlphaSourceTextureUID()) != 0)
                    input.alteredTexturesUID.insert(p.TextureUID());
            }
        }
    }
    return 0;
}

// Prepares and pushes each material, selects the outputs, links once and builds one engine handle
// for all. A failure while preparing, selecting or matching inputs breaks that material alone; a
// failure of a shared step breaks every material still packed.
void PackSubstances(const std::vector<ProceduralMaterialData*>& list, substance::EngineContext* engineContext)
{
    using namespace substance;
    if (list.empty())
        return;
    LinkerContext* context = nullptr;
    LinkerHandle* handle = nullptr;
    if (LinkerContextInit(&context, kLinkerApiVersion, kLinkerEngineIdentifier) != kOk ||
        LinkerContextSetCallback(context, kLinkerCallbackUIDCollision, &OnLinkerUIDCollision) != kOk ||
        LinkerHandleInit(&handle, context) != kOk)
    {
        LogFormat(kLogModeError, 0, "Failed to initialize substance linker");
        MarkBroken(list);
        LinkerHandleRelease(handle);
        LinkerContextRelease(context);
        return;
    }

    std::vector<ProceduralMaterialData*> packed;
    for (ProceduralMaterialData* data : list)
    {
        if (data->IsBroken() || data->m_LoadingBehavior == kLoadingBakeAndDiscard)
            continue;
        if (data->packageData == nullptr)
        {
            data->m_Flags |= kProceduralBroken;
            continue;
        }
        // Set before the push so that the collision callback knows whose UIDs to rewrite. Each way
        // out of this iteration from here on clears it again.
        gCurrentMaterial = data;
        // After an earlier pack the linked UID is that of a derived output, so it has to start
        // again from the original.
        for (SubstanceOutputInfo& info : data->outputInfos)
            info.SetLinkedUID(info.TextureUID());
        // The first input stands for all of them: a zero identifier there marks older data.
        if (!data->m_Inputs.empty() && data->m_Inputs[0].internalIdentifier == 0 &&
            !ReadInputIdentifiers(*data, engineContext))
        {
            LogFormat(kLogModeError, data->materialID, "Failed to initialize substance linker");
            data->m_Flags |= kProceduralBroken;
            gCurrentMaterial = nullptr;
            continue;
        }
        // Must come after the identifiers are read and before the push, whose collisions overwrite
        // these values.
        for (SubstanceInput& input : data->m_Inputs)
            input.linkedUID = input.internalIdentifier;
        for (SubstanceOutputInfo& info : data->outputInfos)
            info.SetLinkedAlphaSourceUID(info.AlphaSourceTextureUID());

        SubstancePackageData& package = *data->packageData;
        // One push serves different graphs of a package, so "Tiles" and "Plain" share it. A second
        // "Tiles" needs its own copy, because its outputs and inputs are set separately; pushing
        // again makes the UIDs collide and the callback hands out new ones.
        if (!package.pushedInBatch || package.namesPushedInBatch.count(data->m_PrototypeName) != 0)
        {
            if (LinkerHandlePushAssemblyMemory(handle, package.GetAssembly(), static_cast<uint32_t>(package.GetAssemblySize())) !=
                kOk)
            {
                LogFormat(kLogModeError, data->materialID, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)");
                data->m_Flags |= kProceduralBroken;
                gCurrentMaterial = nullptr;
                continue;
            }
            package.pushedInBatch = true;
        }
        package.namesPushedInBatch.insert(data->m_PrototypeName);

        // Needs the push done, since the copies are made from the linked UIDs as the callback left
        // them.
        const int code = ShuffleOutputs(handle, data->outputInfos, data->m_Inputs);
        if (code != 0)
        {
            LogFormat(kLogModeError, 0, "Failed to pack substance (ShuffleOutputs, %d)", code);
            data->m_Flags |= kProceduralBroken;
            gCurrentMaterial = nullptr;
            continue;
        }
        if ((data->m_Flags & kProceduralConstantSizeAndSeed) != 0)
        {
            for (SubstanceInput& input : data->m_Inputs)
            {
                if (!input.IsBuiltinSizeOrSeed())
                    continue;
                int32_t value[4];
                for (int c = 0; c < 4; ++c)
                    value[c] = static_cast<int32_t>(input.value.scalar[c]);
                // Addressed by the linked UID, so the constant goes to this material's copy of the
                // graph and not to another one in the batch.
                if (LinkerHandleConstifyInput(handle, input.linkedUID, value) != kOk)
                    break;
            }
        }
        gCurrentMaterial = nullptr;
        packed.push_back(data);
    }

    // The linker's end: packages back to their state between batches.
    auto finishLinker = [&] {
        // Walks the whole list rather than the packed materials, since one that failed after its
        // push has also marked its package. A mark left behind would make the next batch skip a
        // push it needs.
        for (ProceduralMaterialData* data : list)
        {
            if (data->packageData != nullptr)
            {
                data->packageData->pushedInBatch = false;
                data->packageData->namesPushedInBatch.clear();
            }
        }
        LinkerHandleRelease(handle);
        LinkerContextRelease(context);
        handle = nullptr;
        context = nullptr;
    };

    if (packed.empty())
    {
        finishLinker();
        return;
    }
    if (LinkerHandleSelectOutputs(handle, kSelectClear, 0) != kOk)
    {
        LogFormat(kLogModeError, 0, "Failed to pack substances (substanceLinkerHandleSelectOutputs)");
        MarkBroken(packed);
        finishLinker();
        return;
    }
    // Runs backwards because erase moves only the elements behind i, which have been visited. With
    // three materials, erasing number 1 moves number 2 into its place and the loop goes on with 0.
    for (size_t i = packed.size(); i-- > 0;)
    {
        for (const SubstanceOutputInfo& info : packed[i]->outputInfos)
        {
            const int code = LinkerHandleSelectOutputs(handle, kSelectSelect, info.sourceUID);
            if (code != kOk)
            {
                LogFormat(kLogModeError, 0, "Failed to pack substance (Substance_Linker_Select_Select, %d)", code);
                packed[i]->m_Flags |= kProceduralBroken;
                packed.erase(packed.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    if (packed.empty())
    {
        finishLinker();
        return;
    }
    // The block starts with a creation reference held by this function, which each later exit has
    // to release.
    SubstanceLinkedData* linked = SubstanceLinkedData::Create();
    if (linked == nullptr)
    {
        LogFormat(kLogModeError, 0, "Could not allocate memory for Substance data (PackSubstances)");
        MarkBroken(packed);
        finishLinker();
        return;
    }
    ProceduralMaterialData& first = *packed.front();
    // The package stores a block under one prototype name, so it is used only when a single
    // material is packed.
    const bool single = packed.size() == 1 && (first.m_Flags & kProceduralKeepLinkedDataInPackage) != 0;
    const bool stored = single && first.packageData->HasLinkedData(first.m_PrototypeName);
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    // A stored block makes the link unnecessary. The push and the copies above are still needed,
    // as they set the linked UIDs matched further down.
    if (!stored && LinkerHandleLink(handle, &bytes, &size) != kOk)
    {
        LogFormat(kLogModeError, first.materialID, "Failed to pack substances (substanceLinkerHandleLink)");
        MarkBroken(packed);
        linked->Release();
        finishLinker();
        return;
    }
    bool placed = false;
    if (single)
    {
        if (stored || first.packageData->SaveLinkedData(first.m_PrototypeName, bytes, size))
        {
            // The bytes stay the package's property, and notOwned records that so that releasing
            // the block leaves them alone.
            linked->bytes = const_cast<uint8_t*>(first.packageData->GetLinkedData(first.m_PrototypeName, &linked->size));
            linked->notOwned = true;
            placed = true;
        }
        else
            LogFormat(kLogModeWarning, 0, "Failed to save SBSBIN data for material %s", first.m_PrototypeName.c_str());
    }
    // Reached by batches of several materials, by materials without the keep flag and after a
    // failed save, which costs only a warning.
    if (!placed)
    {
        // At least one byte is requested, so that a null result means lack of memory even when
        // size is 0.
        linked->bytes = static_cast<uint8_t*>(MallocLabeled(size > 0 ? size : 1, 32, kMemSubstance,
                                                            kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (linked->bytes == nullptr)
        {
            LogFormat(kLogModeError, 0, "Could not allocate memory for Substance linked data");
            MarkBroken(packed);
            linked->Release();
            finishLinker();
            return;
        }
        // Has to happen before finishLinker, because the linked bytes come from the linker handle
        // released there.
        if (size > 0)
            std::memcpy(linked->bytes, bytes, size);
        linked->size = size;
    }
    finishLinker();
    EngineHandle* engine = nullptr;
    if (HandleInit(&engine, engineContext, linked->bytes, linked->size, nullptr) != kOk)
    {
        LogFormat(kLogModeError, first.materialID, "Failed to pack substances (substanceHandleInit)");
        MarkBroken(packed);
        linked->Release();
        return;
    }
    linked->engineHandle = engine;
    for (ProceduralMaterialData* data : packed)
    {
        bool failed = false;
        for (SubstanceInput& input : data->m_Inputs)
        {
            input.internalIndex = 0xFFFFFFFFu;
            InputDesc desc;
            // The handle is asked for index after index until it refuses one, which marks the end
            // of its inputs. The search uses the linked UID, so two copies of one graph each find
            // their own inputs.
            for (uint32_t index = 0; HandleGetInputDesc(engine, index, &desc) == kOk; ++index)
            {
                if (desc.uid == input.linkedUID)
                {
                    input.internalIndex = index;
                    break;
                }
            }
            if (input.internalIndex == 0xFFFFFFFFu && !IsConstantInput(*data, input))
                failed = true;
        }
        // A failed material takes neither a reference nor a user, and the others carry on with the
        // shared block.
        if (failed)
        {
            LogFormat(kLogModeError, data->materialID, "Failed to pack substances (SubstanceInputDesc)");
            data->m_Flags |= kProceduralBroken;
            continue;
        }
        data->SetLinkedData(linked);
        // Users are counted apart from references; the flag records that this material holds one.
        linked->AddUser();
        data->m_Flags |= kProceduralHoldsLinkUser;
    }
    // Drops the creation reference. With two materials linked the count goes from 3 to 2; if every
    // material failed, nothing holds the block any longer.
    linked->Release();
}
