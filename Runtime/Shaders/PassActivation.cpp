// Making a pass current: variant selection with its reaction to programs the
// device cannot run, the fall-back to the error shader, and the hand-over of
// programs, parameter values and render state to the device.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"

#include <algorithm>
#include <cstring>

namespace Tintwork
{
namespace
{
// A null array is accepted because MakeCurrent's caller may pass no output array; a non-null one
// must have room for kProgramKindCount pointers.
void ClearSubPrograms(SubProgram** out)
{
    if (out != nullptr)
        std::memset(out, 0, sizeof(SubProgram*) * kProgramKindCount);
}

// The first variant of each stage program of the error shader's active
// subshader's first pass (GPU programs made when needed). False when there is
// no error shader to draw with.
bool SelectErrorShaderPrograms(SubProgram** out)
{
    // Clearing first matters twice: a false return leaves only nulls, and stages skipped in the
    // loop below stay null instead of keeping the failed pass's selection.
    ClearSubPrograms(out);
    Shader* errorShader = Shader::GetErrorShader();
    const RuntimeShader* runtime = errorShader != nullptr ? errorShader->GetRuntimeShader() : nullptr;
    const SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    if (subShader == nullptr || subShader->passes.empty())
        return false;
    const Pass* pass = subShader->passes[0];
    for (int stage = 0; stage < kProgramKindCount; ++stage)
    {
        Program* program = pass->state.GetStageProgram(stage);
        if (program == nullptr || program->GetVariantCount() == 0)
            continue;
        // Variant 0 is taken without looking at keywords, so the fall-back does not depend on what
        // the failed draw asked for.
        SubProgram* variant = program->GetSubProgram(0);
        if (variant != nullptr)
            variant->EnsureGpuProgram();
        out[stage] = variant;
    }
    return true;
}
}  // namespace

// Asks the stages in order for the variant that matches the context's keywords and restarts from
// the first stage after an unsupported answer. Once any stage has given that answer the outcome is
// kSelectionErrorShaderAfterFailure, even if a restart filled out with usable variants. Those
// serve a later draw, which finds the failed masks already recorded.
PassState::Selection PassState::SelectSubPrograms(const ShaderPassContext& context, SubProgram** out)
{
    const ShaderKeywordMask requested = context.keywords;
    ShaderKeywordMask used;
    int retries = 0;
    bool retried = false;

    // Captures by reference, so a second run goes on counting in the same retries and overwrites
    // the same out.
    auto askStages = [&]() {
        int stage = 0;
        while (stage < kProgramKindCount)
        {
            Program* program = m_Programs[stage];
            if (program == nullptr)
            {
                out[stage] = nullptr;
                ++stage;
                continue;
            }
            int32_t status = kSubProgramFine;
            out[stage] = program->GetMatchingSubProgram(requested, used, status);
            if (status == kSubProgramUnsupported)
            {
                // Each program of the pass learns both masks, not just the one that failed, so
                // that after the restart all stages choose with the same knowledge of what to
                // avoid.
                for (Program* each : m_Programs)
                {
                    if (each == nullptr)
                        continue;
                    each->AddFailedMask(requested);
                    each->AddFailedMask(used);
                }
                ClearSubPrograms(out);
                ++retries;
                retried = true;
                // At the limit the loop moves on instead of restarting. With a limit of 10, the
                // tenth failure makes retries 10, the failing stage keeps its null, and the stages
                // after it are still asked once.
                if (retries < kMaxSelectionRetries)
                {
                    stage = 0;
                    continue;
                }
            }
            ++stage;
        }
    };

    askStages();
    if (retried)
    {
        {
            // The inner scope releases the write lock before CopyFailedMasks below takes its copy
            // of the merged list.
            ScopedWriteLock lock(m_FailedLock);
            for (Program* program : m_Programs)
            {
                if (program != nullptr)
                    program->CopyFailedMasks(m_FailedMasks);
            }
        }
        dynamic_array<ShaderKeywordMask> failed(kMemTempAlloc);
        CopyFailedMasks(failed);
        bool holdsFailedVariant = false;
        for (Program* program : m_Programs)
            holdsFailedVariant = holdsFailedVariant || (program != nullptr && program->HasFailedVariant(failed));
        if (holdsFailedVariant)
        {
            if (context.jobifiedRendering != 0)
            {
                LogFormat(kLogModeWarning, 0,
                          "ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram "
                          "can not be removed.");
            }
            else
            {
                RemoveFailedVariants();
                // Asks again now that the failed variants are gone, but only with retries left
                // over. The outcome returned below stays the same.
                if (retries < kMaxSelectionRetries)
                    askStages();
            }
        }
        return Selection{kSelectionErrorShaderAfterFailure, retries};
    }

    // Reached only without a failure. An OpenGLES fragment program with no vertex program cannot
    // stand alone here; a fragment program of another kind is accepted.
    const SubProgram* fragment = out[kProgramFragment];
    if (out[kProgramVertex] == nullptr && fragment != nullptr && fragment->GetGpuProgram() != nullptr &&
        fragment->GetGpuProgram()->GetImplementationKind() == kGpuProgramKindOpenGLES)
        return Selection{kSelectionErrorShader, retries};
    return Selection{kSelectionFine, retries};
}

// Returns the channel bindings of the bound vertex variant, a pointer into that variant. Null does
// not always mean that nothing was bound: a pass with only a fragment program binds it and still
// returns null.
const ShaderChannelBindings* Pass::MakeCurrent(int32_t stateKey, const ShaderPropertySheet* material,
                                               ShaderPassContext& context, Shader* shader,
                                               GrabPassTextureCache* grabCache, SubProgram** outSubPrograms)
{
    GfxDevice& device = GetGfxDevice();
    // Counted before the type is looked at, so grab and placeholder passes and skipped draws count
    // as well.
    device.CountPassSetup();

    if (type == kPassTypeGrab)
    {
        if (grabCache != nullptr)
            grabCache->Apply(grabTextureName, context);
        else
            GrabImmediately(grabTextureName, context);
        ClearSubPrograms(outSubPrograms);
        return nullptr;
    }
    if (type != kPassTypeNormal)
    {
        ClearSubPrograms(outSubPrograms);
        return nullptr;
    }

    SubProgram* selected[kProgramKindCount];
    const PassState::Selection selection = state.SelectSubPrograms(context, selected);
    if (selection.outcome != PassState::kSelectionFine)
    {
        if (selection.outcome == PassState::kSelectionErrorShaderAfterFailure)
            Shader::QueueForPassCleanup(shader);
        else
            Shader::QueueForDefaultReplacement(shader);
        // Replaces the whole selection, including stages that had found a usable variant, so
        // programs of the two shaders are never mixed.
        if (!SelectErrorShaderPrograms(selected))
        {
            // Nothing to draw in the pass's place: the draw is skipped.
            LogOnce("A shader pass cannot be drawn and there is no error shader to draw in its place; the draw is "
                    "skipped.",
                    kLogModeScriptingError, 0);
            ClearSubPrograms(outSubPrograms);
            return nullptr;
        }
    }
    // Copied after the fall-back, so the caller sees the error shader's variants when those are
    // what gets bound.
    if (outSubPrograms != nullptr)
        std::memcpy(outSubPrograms, selected, sizeof(selected));

    GpuProgram* programs[kProgramKindCount];
    const GpuProgramParameters* parameters[kProgramKindCount];
    for (int stage = 0; stage < kProgramKindCount; ++stage)
    {
        programs[stage] = selected[stage] != nullptr ? selected[stage]->GetGpuProgram() : nullptr;
        parameters[stage] = selected[stage] != nullptr ? &selected[stage]->GetParameters() : nullptr;
    }

    if (device.AppliesPreparedParameters())
    {
        // One temporary buffer holds every stage's values.
        dynamic_array<uint8_t> buffer(kMemTempAlloc);
        size_t estimate = 0;
        for (const GpuProgramParameters* stageParameters : parameters)
            estimate += stageParameters != nullptr ? (size_t)std::max(stageParameters->preparedValuesSize, 0) : 0;
        // Reserving the summed sizes up front lets the stages append without regrowing the buffer
        // as long as the estimates hold; a negative size counts as zero.
        buffer.reserve(estimate);
        size_t offsets[kProgramKindCount];
        const SheetPropertyLookup lookup(material, &context.properties);
        for (int stage = 0; stage < kProgramKindCount; ++stage)
        {
            // Offsets are kept, not pointers, because a later stage's append may move the buffer.
            // If the vertex stage writes 80 bytes at offset 0, the fragment stage starts at 80;
            // addresses are formed only after the last write.
            offsets[stage] = buffer.size();
            if (parameters[stage] == nullptr)
                continue;
            bool needsPerDrawTextures = false;
            WritePreparedValues(*parameters[stage], lookup, buffer, nullptr, needsPerDrawTextures);
        }
        const uint8_t* values[kProgramKindCount];
        for (int stage = 0; stage < kProgramKindCount; ++stage)
            values[stage] = parameters[stage] != nullptr ? buffer.data() + offsets[stage] : nullptr;
        // Only the real back-end devices set the flag.
        static_cast<GfxThreadableDevice&>(device).ApplyGpuProgram(programs, parameters, values);
    }
    else
    {
        // A device that prepares the values itself (the threaded client)
        // reads them through the pass's look-up.
        const SheetPropertyLookup lookup(material, &context.properties);
        // Declared after the look-up it points to, so it ends first, and it must stay open during
        // SetShadersMainThread, where the device reads the values.
        const PassPropertyLookupScope scope(&lookup);
        device.SetShadersMainThread(programs, parameters);
    }

    // Binds this pass's own render state even when the error shader's programs were chosen.
    state.BindStates(device, context, material, stateKey);
    return selected[kProgramVertex] != nullptr ? &selected[kProgramVertex]->GetChannelBindings() : nullptr;
}
}  // namespace Tintwork
