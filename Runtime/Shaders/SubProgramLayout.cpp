/*
 * Builds a subprogram from a parsed record in one straight run: create it, settle its vertex
 * inputs, append the parameters to its description, then finish the description. A constant buffer
 * is added before its members because each member stores the index that adding the buffer
 * returned. The record is only read. A value of unsupported size or a known buffer of unexpected
 * size is logged and the build goes on.
 */
#include "Runtime/Shaders/SubProgramLayout.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/BinarySubProgram.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <cstring>

namespace Tintwork
{
namespace
{
// The expected size is compared with a size already rounded up, so an entry has to be a multiple
// of 16 or it could never match.
struct KnownConstantBuffer
{
    const char* name;
    int32_t expectedSize;
};
const KnownConstantBuffer kKnownConstantBuffers[] = {
    {"QuarnStereoGlobals", 1088},
    {"QuarnStereoEyeIndex", 16},
    {"QuarnDrawCallInfo", 16},
};

int32_t RoundUpTo16(int32_t size)
{
    if (size <= 0)
        return 0;
    // The sum is done in 64 bits so that adding 15 cannot overflow. A size of 20 gives 35, and
    // clearing the low four bits leaves 32. A size of 0x7FFFFFF8 would round to 0x80000000, so it
    // is capped at 0x7FFFFFF0, the largest multiple of 16 that fits.
    const int64_t rounded = ((int64_t)size + 15) & ~int64_t(15);
    return rounded > 0x7FFFFFF0 ? 0x7FFFFFF0 : (int32_t)rounded;
}

bool IsUsableSize(const ParsedValueParameter& parameter, const char* shaderName)
{
    // One range serves both kinds, because the dimension is the column count of a vector and the
    // row count of a matrix.
    if (parameter.dimension >= 1 && parameter.dimension <= 4)
        return true;
    LogFormat(kLogModeWarning, 0, "Shader parameter '%s' of '%s' has an unsupported size (%d) and is ignored.",
              parameter.name.c_str(), shaderName, parameter.dimension);
    return false;
}

void AddValueParameters(GpuProgramParameters& params, const dynamic_array<ParsedValueParameter>& vectors,
                        const dynamic_array<ParsedValueParameter>& matrices, int constantBufferIndex,
                        dynamic_array<int32_t>* usedProperties, const char* shaderName)
{
    for (const ParsedValueParameter& vector : vectors)
    {
        if (IsUsableSize(vector, shaderName))
            AddVectorParameter(params, vector.name.c_str(), vector.index, vector.arraySize, vector.type,
                               vector.dimension, constantBufferIndex, usedProperties);
    }
    for (const ParsedValueParameter& matrix : matrices)
    {
        if (IsUsableSize(matrix, shaderName))
            AddMatrixParameter(params, matrix.name.c_str(), matrix.index, matrix.arraySize, matrix.type,
                               matrix.dimension, 4, constantBufferIndex, usedProperties);
    }
}

int32_t BindIndexFor(const ParsedSubProgram& parsed, const ShaderString& name)
{
    // The loop has no early exit, so a later binding of the same name wins: bindings with indices
    // 1 and 3 give 3.
    int32_t bindIndex = -1;
    for (const ParsedConstantBufferBinding& binding : parsed.constantBufferBindings)
    {
        if (binding.name == name)
            bindIndex = binding.bindIndex;
    }
    return bindIndex;
}

// Whether a known buffer has its expected size; a known buffer of another
// size warns.
bool IsKnownBufferOfExpectedSize(const ShaderString& name, int32_t roundedSize, const char* shaderName)
{
    for (const KnownConstantBuffer& known : kKnownConstantBuffers)
    {
        // Unknown names run through the whole table and return false without a warning. A known
        // name is decided at its first match.
        if (name != known.name)
            continue;
        if (roundedSize == known.expectedSize)
            return true;
        LogFormat(kLogModeWarning, 0,
                  "Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo rendering may "
                  "not work.",
                  known.name, known.expectedSize, roundedSize, shaderName);
        return false;
    }
    return false;
}
}  // namespace

SubProgram* CreateSubProgramFromParsed(const ParsedSubProgram& parsed, dynamic_array<int32_t>* usedProperties,
                                       const char* shaderName)
{
    // Checked before anything is allocated, so this exit has nothing to free.
    if (IsGpuProgramTypeUnsupported(parsed.programType))
        return nullptr;
    if (shaderName == nullptr)
        shaderName = "<unknown shader>";

    SubProgram* subProgram = QUARN_NEW(SubProgram, kMemShader)(parsed.programType, parsed.code.data(),
                                                                parsed.code.size(), shaderName, parsed.keywords,
                                                                usedProperties);

    ShaderChannelBindings& bindings = subProgram->GetChannelBindings();
    // The record's channels are used only when the new subprogram has no bindings yet. Bindings
    // that it already got during construction are kept.
    if (bindings.inputSlotMask == 0 && bindings.channelMask == 0)
    {
        for (int slot = 0; slot < ShaderChannelBindings::kInputSlotCount; ++slot)
            bindings.slotChannels[slot] = (int8_t)parsed.inputChannels[slot];
        bindings.inputSlotMask = parsed.inputSlotMask;
        bindings.channelMask = parsed.channelMask;
        // Looks at the slot mask alone, so a record with a channel mask but no slots gets the
        // default binding too.
        if (bindings.inputSlotMask == 0)
            bindings.Bind(kShaderChannelVertex, 0);
    }

    GpuProgramParameters& params = subProgram->GetParameters();
    // The index -1 marks these values as belonging to no constant buffer.
    AddValueParameters(params, parsed.vectorParameters, parsed.matrixParameters, -1, usedProperties, shaderName);

    for (const ParsedConstantBuffer& buffer : parsed.constantBuffers)
    {
        // Rounded once, so the description, the check against the known sizes and the device all
        // work with the same number.
        const int32_t size = RoundUpTo16(buffer.sizeBytes);
        const int index = AddConstantBuffer(params, buffer.name.c_str(), size, BindIndexFor(parsed, buffer.name));
        // The flag needs both name and size to match. A QuarnStereoEyeIndex of 4 bytes rounds to
        // 16 and is flagged; one of 20 bytes rounds to 32, warns and stays unflagged.
        params.constantBuffers[index].skip = IsKnownBufferOfExpectedSize(buffer.name, size, shaderName);
        // Without a device the layout is still built in full; only this announcement is left out.
        if (HasGfxDevice())
            GetGfxDevice().WriteConstantBlock(params.constantBuffers[index].nameID, (uint32_t)size, nullptr);
        AddValueParameters(params, buffer.vectorParameters, buffer.matrixParameters, index, usedProperties,
                           shaderName);
    }

    for (const ParsedTextureParameter& texture : parsed.textureParameters)
        AddTextureParameter(params, texture.name.c_str(), texture.index, texture.samplerIndex, texture.dimension,
                            usedProperties);
    for (const ParsedBufferParameter& buffer : parsed.bufferParameters)
        AddBufferParameter(params, buffer.name.c_str(), buffer.index, usedProperties, -1, -1);
    // Stays behind the last Add call, because it works on the complete parameter lists.
    MakeReady(params);
    return subProgram;
}
}  // namespace Tintwork
