// Programs, shader constants and texture binding of the Metal device.

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Kits/Metal/MetalDevice.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Half.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalClassTable.h"

#include <cstdio>
#include <cstring>

namespace
{
// Walks one block of records and returns the position just behind its terminator, storing nothing.
// WriteParameterValues calls it for blocks whose values are not stored but which must still be
// passed to reach what follows them.
const uint8_t* SkipValueBlock(const uint8_t* position, const uint8_t* end, const ConstantBufferParameters* list,
                              int scalarCount, int vectorCount)
{
    // Another header is read only while its four bytes still lie before the end, so a block
    // without a terminator ends the walk here.
    while (position + 4 <= end)
    {
        uint32_t header;
        std::memcpy(&header, position, 4);
        position += 4;
        // The low half of the header is the parameter index and the high half the element count:
        // 0x00030002 names parameter 2 with 3 elements.
        const uint32_t index = header & 0xFFFF;
        const uint32_t count = header >> 16;
        // The terminator is tested before a size is worked out, so the count in its upper half has
        // no effect.
        if (index == 0xFFFF)
            break;
        // Indices run through the scalars first, then the vectors, then the matrices, so the index
        // alone gives the element size. With 2 scalars and 4 vectors, index 1 takes 4 bytes, index
        // 5 takes 16 and index 6 takes 64.
        const uint32_t element = (int)index < scalarCount ? 4 : ((int)index < scalarCount + vectorCount ? 16 : 64);
        // A count of 0 stands for a single element: a vector with count 0 moves the position by 16
        // bytes, one with count 3 by 48.
        position += (size_t)element * (count > 0 ? count : 1);
    }
    return position;
}
}  // namespace

// The values of one record converted to the parameter's type and stored.
void StoreConstantValueMetal(int type, uint8_t* destination, const float* values, int count)
{
    // The width written per component has to agree with StoredComponentBytesMetal, because
    // WriteParameterValues checks the range with that function before it stores here. A new type
    // needs a change in both.
    switch (type)
    {
        case 0: std::memcpy(destination, values, (size_t)count * 4); break;
        case 2:
            // A component takes one byte, and any non-zero value becomes 1, so 0.25 is stored as 1
            // and not cut to 0.
            for (int i = 0; i < count; ++i)
                destination[i] = values[i] != 0.0f ? 1 : 0;
            break;
        case 3:
            for (int i = 0; i < count; ++i)
            {
                const uint16_t half = FloatToHalfTruncating(values[i]);
                // Copying the bytes instead of writing through a typed pointer keeps the store
                // free of alignment demands on the destination.
                std::memcpy(destination + i * 2, &half, 2);
            }
            break;
        case 4:
            for (int i = 0; i < count; ++i)
            {
                // The cast drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2. The
                // 32-bit case below behaves the same way.
                const int16_t value = (int16_t)values[i];
                std::memcpy(destination + i * 2, &value, 2);
            }
            break;
        default:
            // A type without a case of its own lands here and is stored as a 32-bit integer, four
            // bytes per component.
            for (int i = 0; i < count; ++i)
            {
                const int32_t value = (int32_t)values[i];
                std::memcpy(destination + i * 4, &value, 4);
            }
            break;
    }
}

int StoredComponentBytesMetal(int type) { return type == 2 ? 1 : ((type == 3 || type == 4) ? 2 : 4); }

// Walks the stream in its fixed order: loose values, one block per constant buffer, then the
// texture bindings. The stream has no table of offsets, so a part is found only by stepping
// exactly over the parts before it. The stage's memory must already be reserved in the ring, which
// ApplyGpuProgram does before it calls this.
void GfxDeviceMetal::WriteParameterValues(int stage, const GpuProgramParameters& layout, const uint8_t* values)
{
    // A stage may come without values; its constants and its texture bindings are then left as
    // they are.
    if (values == nullptr)
        return;
    const uint8_t* position = values;
    // Generous: the stream is well formed by its writer; the walk stops at
    // each block's terminator.
    const uint8_t* end = values + (size_t)std::max(layout.preparedValuesSize, 0) + 0x100000;
    // 1. The loose values: Metal keeps none.
    position = SkipValueBlock(position, end, nullptr, layout.scalarCount, layout.vectorCount);
    // 2. The first constant buffer's values; further buffers are skipped.
    bool reported = false;
    // The loop runs over all buffers although only the first is stored, because the texture
    // bindings lie behind the last block.
    for (size_t b = 0; b < layout.constantBuffers.size(); ++b)
    {
        const ConstantBufferParameters& buffer = layout.constantBuffers[b];
        if (b > 0 || buffer.skip)
        {
            // A further buffer has a whole block of records to step over, while a buffer marked
            // skip takes up just one 4-byte word.
            if (!buffer.skip)
                position = SkipValueBlock(position, end, &buffer, buffer.scalarCount, buffer.vectorCount);
            else
                position += 4;
            continue;
        }
        while (true)
        {
            uint32_t header;
            std::memcpy(&header, position, 4);
            position += 4;
            const uint32_t index = header & 0xFFFF;
            const uint32_t count = header >> 16;
            if (index == 0xFFFF)
                break;
            const int scalars = buffer.scalarCount, vectors = buffer.vectorCount;
            const uint32_t element = (int)index < scalars ? 4 : ((int)index < scalars + vectors ? 16 : 64);
            const uint32_t elements = count > 0 ? count : 1;
            const float* floats = reinterpret_cast<const float*>(position);
            // The position moves behind the payload before the record is checked, so a rejected
            // record can be left with continue and the next header is still found.
            position += (size_t)element * elements;
            if (index >= buffer.values.size())
            {
                // The stream does not belong to this layout: where its
                // records end cannot be known, so the rest is left alone.
                LogFormat(kLogModeError, 0,
                          "Metal: a shader's constant values name parameter %u of %u; the program's layout is "
                          "damaged and the values are skipped",
                          index, (unsigned)buffer.values.size());
                return;
            }
            const ValueParameter& parameter = buffer.values[index];
            const bool matrix = (parameter.flags & kValueParameterMatrix) != 0;
            // Counts the floats to store, not the bytes in the stream. Three elements give 48
            // components for a matrix, 3 for a scalar, 6 for a two-column vector and 12 for other
            // vectors.
            int components;
            if (matrix)
                components = (int)elements * 16;
            else if (parameter.columns <= 1 && element == 4)
                components = (int)elements;
            else
                components = (int)elements * (parameter.columns == 2 ? 2 : 4);
            // The size is that of the stored form: 6 components take 24 bytes as type 0 but 12 as
            // type 3.
            const int bytes = components * StoredComponentBytesMetal(parameter.type);
            uint8_t* destination = m_Ring.StageAddress(stage, parameter.location, bytes);
            // The end of the write is tested as well as its start: 16 bytes at offset 56 reach 72
            // and are refused in a 64-byte buffer.
            if (destination == nullptr || parameter.location + bytes > buffer.sizeBytes)
            {
                // One message per call is enough; a damaged layout would otherwise log once for
                // each of its records.
                if (!reported)
                    LogFormat(kLogModeError, 0,
                              "Metal: a shader's constant at offset %d (%d bytes) lies outside its %d-byte buffer; "
                              "the program's layout is damaged and the value is skipped",
                              parameter.location, bytes, buffer.sizeBytes);
                reported = true;
                continue;
            }
            if (!matrix && parameter.columns == 2 && element == 16)
            {
                // float2 elements sit 8 bytes apart in Metal; the record
                // carries 16 bytes per element.
                float packed[2];
                // The stride follows the stored type: element 1 is read from floats 4 and 5 and
                // goes to byte 8 as type 0, or to byte 4 as type 3.
                const int stride = 2 * StoredComponentBytesMetal(parameter.type);
                for (uint32_t e = 0; e < elements; ++e)
                {
                    packed[0] = floats[e * 4 + 0];
                    packed[1] = floats[e * 4 + 1];
                    StoreConstantValueMetal(parameter.type, destination + e * stride, packed, 2);
                }
            }
            else
                StoreConstantValueMetal(parameter.type, destination, floats, components);
        }
    }
    // 3. The texture bindings.
    uint32_t textureCount;
    // The count is the word right behind the last block, and the binding records follow it
    // directly and are read in place.
    std::memcpy(&textureCount, position, 4);
    if (textureCount != 0)
        BindTextureUnits(stage == kMetalStageVertex ? kShaderStageVertex : kShaderStageFragment, (int)textureCount,
                         reinterpret_cast<const GfxTextureBinding*>(position + 4));
}

// Makes the programs current and fills their constants. The ring block is begun, sized for all
// stages and closed for reservation before a value is written, because WriteParameterValues asks
// the ring for addresses inside the stage's reserved range. PrepareDraw later adds the matrices
// and binds the result.
void GfxDeviceMetal::ApplyGpuProgram(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                                     const uint8_t* const* values)
{
    // 1.
    EnsureRenderPass();
    // 2.
    m_Ring.BeginBlock();
    // 3.
    for (int stage = 1; stage < kProgramKindCount; ++stage)
    {
        // A null array clears the stage, so no program of an earlier call stays bound. Stage index
        // 0 is not touched by this loop.
        m_Programs[stage] = static_cast<GpuProgramMetal*>(programs != nullptr ? programs[stage] : nullptr);
        m_Parameters[stage] = parameters != nullptr ? parameters[stage] : nullptr;
        // Only the first constant buffer gets memory, which matches WriteParameterValues storing
        // only that one.
        if (m_Programs[stage] != nullptr && m_Parameters[stage] != nullptr &&
            !m_Parameters[stage]->constantBuffers.empty())
            m_Ring.ReserveStage(stage, m_Parameters[stage]->constantBuffers[0].sizeBytes);
    }
    // 4.
    m_Ring.FinishReservation();
    // 5.
    if (values == nullptr)
        return;
    for (int stage = 1; stage < kProgramKindCount; ++stage)
        if (m_Programs[stage] != nullptr && m_Parameters[stage] != nullptr)
            WriteParameterValues(stage, *m_Parameters[stage], values[stage]);
}

// Completes the constants for one draw: the built-in matrices are written into the block
// ApplyGpuProgram reserved, then each stage with a program is bound. The ring advances only after
// both steps, so the matrices and the binding refer to the same block.
void GfxDeviceMetal::PrepareDraw()
{
    // 1.
    const Matrix4x4f& modelView = GetModelViewMatrix();
    // 2.
    EnsureRenderPass();
    // 3.
    const Matrix4x4f& model = GetModelMatrix();
    for (int stage = 1; stage < kProgramKindCount; ++stage)
    {
        const GpuProgramParameters* layout = m_Parameters[stage];
        if (m_Programs[stage] == nullptr)
            continue;
        if (layout != nullptr)
        {
            for (int entry = 0; entry < kPerObjectMatrixCount; ++entry)
            {
                const BuiltinMatrixBinding& binding = layout->builtinMatrices[entry];
                // A negative location means the program has no slot for this matrix, so it is not
                // computed either.
                if (binding.location < 0)
                    continue;
                Matrix4x4f matrix;
                switch (entry)
                {
                    case kShaderPerObjMatGLStateMatrixMvp:
                        MultiplyMatrices4x4(&GetApiProjection(), &modelView, &matrix);
                        break;
                    case kShaderPerObjMatGLStateMatrixModelview0: matrix = modelView; break;
                    case kShaderPerObjMatQuarnObjectToWorld: matrix = model; break;
                    // The object matrix is inverted as a 3x4 transform, while the model-view
                    // matrix below goes through the full 4x4 inverse.
                    case kShaderPerObjMatQuarnWorldToObject: InvertMatrix3x4(model, matrix); break;
                    case kShaderPerObjMatGLStateMatrixTransposeModelview0:
                        TransposeMatrix4x4(&modelView, &matrix);
                        break;
                    default:
                    {
                        // The remaining entries receive the transposed inverse of the model-view
                        // matrix.
                        Matrix4x4f inverse;
                        InvertMatrix4x4Full(modelView, inverse);
                        TransposeMatrix4x4(&inverse, &matrix);
                        break;
                    }
                }
                // 64 bytes are the 16 floats of one matrix. Without an address in the ring the
                // matrix is left out and the draw goes on.
                if (uint8_t* destination = m_Ring.StageAddress(stage, binding.location, 64))
                    std::memcpy(destination, matrix.m_Data, 64);
            }
        }
        m_Ring.BindStage(stage, m_Encoder);
    }
    // A program whose layout has no constant buffer still has the ring
    // buffer bound at index 0 (above).
    // 4.
    m_Ring.AdvanceBlock();
}

// Turns the property sheet into the same kind of stream that prepared values use and passes it to
// WriteParameterValues, so both routes share one layout. A stage for which the sheet yields no
// values is passed over.
void GfxDeviceMetal::UploadProgramConstants(const ShaderPropertySheet& sheet)
{
    bool any = false;
    for (int stage = 1; stage < kProgramKindCount; ++stage)
    {
        if (m_Programs[stage] == nullptr || m_Parameters[stage] == nullptr)
            continue;
        m_Scratch.clear();
        dynamic_array<uint8_t> stream(kMemTempAlloc);
        if (!WriteSheetValuesForDevice(*m_Parameters[stage], sheet, stream))
            continue;
        // The pass is opened at the first stage that has values to write, so a sheet that changes
        // nothing opens none.
        if (!any)
            EnsureRenderPass();
        any = true;
        WriteParameterValues(stage, *m_Parameters[stage], stream.data());
    }
}

void GfxDeviceMetal::SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* parameters)
{
    // The Metal device takes programs with their prepared values
    // (ApplyGpuProgram); this is the threaded client's entry.
}

bool GfxDeviceMetal::HasBoundStage(ShaderStage stage)
{
    // m_Programs is indexed by program kind, so vertex and fragment are translated; another stage
    // is used by its own number and fails the range test below if it does not fit.
    const int kind = stage == kShaderStageVertex ? kMetalStageVertex : (stage == kShaderStageFragment ? kMetalStageFragment : (int)stage);
    return kind >= 0 && kind < kProgramKindCount && m_Programs[kind] != nullptr;
}

void GfxDeviceMetal::FreeShaderSubProgram(Tintwork::SubProgram* subProgram) { DestroyShaderSubProgram(subProgram); }

void GfxDeviceMetal::FreeGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // The program is taken out of the stage slots before it is deleted, since PrepareDraw would
    // otherwise use a dangling pointer. Its layout goes with it, as the two are used as a pair.
    for (int stage = 0; stage < kProgramKindCount; ++stage)
    {
        if (m_Programs[stage] == program)
        {
            m_Programs[stage] = nullptr;
            m_Parameters[stage] = nullptr;
        }
    }
    QUARN_DELETE(static_cast<GpuProgramMetal*>(program), kMemGfxDevice);
}

void GfxDeviceMetal::LabelProgram(GpuProgram* program, const char* name)
{
    if (program != nullptr)
        static_cast<GpuProgramMetal*>(program)->SetLabel(name);
}

// ---------------------------------------------------------------------------
// Texture binding and samplers

void GfxDeviceMetal::BindTextureUnits(ShaderStage stage, int count, const GfxTextureBinding* bindings)
{
    const int kind = stage == kShaderStageVertex ? kMetalStageVertex : kMetalStageFragment;
    for (int i = 0; i < count; ++i)
    {
        const GfxTextureBinding& binding = bindings[i];
        // Units outside 0 to 31 are ignored, because the unit indexes m_BoundTextures.
        if (binding.unit < 0 || binding.unit >= 32)
            continue;
        // A texture already remembered for this unit is not set again, which saves the encoder
        // calls.
        if (m_BoundTextures[kind][binding.unit] == binding.textureId)
            continue;
        // Flags below 32 name a sampler slot of their own; otherwise the sampler shares the
        // texture's unit. Unit 5 with flags 3 uses sampler slot 3, with flags 40 it uses slot 5.
        const int sampler = binding.flags < 32 ? (int)binding.flags : binding.unit;
        if (BindTexture(kind, binding.unit, sampler, binding.textureId))
            m_BoundTextures[kind][binding.unit] = binding.textureId;
    }
}

// Sets a texture together with the sampler described in its record. It fails only for an id
// without a record, and BindTextureUnits then does not remember the id, so a later call tries
// again.
bool GfxDeviceMetal::BindTexture(int stage, int textureSlot, int samplerSlot, GfxTextureId texture)
{
    TextureRecordMetal* record = FindTextureRecordMetal(texture);
    if (record == nullptr)
        return false;
    mtl::SamplerState* sampler = GetSamplerState(record->sampler);
    if (m_Encoder == nullptr)
        return true;
    if (stage == kMetalStageFragment)
    {
        m_Encoder->setFragmentTexture(record->texture, (uint32_t)textureSlot);
        m_Encoder->setFragmentSamplerState(sampler, (uint32_t)samplerSlot);
    }
    else if (stage == kMetalStageVertex)
    {
        m_Encoder->setVertexTexture(record->texture, (uint32_t)textureSlot);
        m_Encoder->setVertexSamplerState(sampler, (uint32_t)samplerSlot);
    }
    return true;
}

// Returns the shared state object for a description, creating it on first use. The map keeps the
// object, so callers do not release what they get.
mtl::SamplerState* GfxDeviceMetal::GetSamplerState(const MetalSamplerDesc& desc)
{
    uint64_t key;
    // The first eight bytes of the description serve as the key, so descriptions that differ in
    // one of those bytes get separate entries.
    std::memcpy(&key, &desc, sizeof(key));
    auto found = m_Samplers.find(key);
    if (found != m_Samplers.end())
        return found->second;
    mtl::SamplerState* state = nullptr;
    mtl::SamplerDescriptor* descriptor = NewMetalObject<mtl::SamplerDescriptor>(kMetalClassSamplerDescriptor);
    if (descriptor != nullptr && m_Device != nullptr)
    {
        // Filter 0 gives 0 for minification and magnification and 1 for mips; filter 1 gives 1 and
        // 1; filter 2 gives 1 and 2.
        const uint32_t minMag = desc.filter == 0 ? 0u : 1u;
        const uint32_t mip = desc.filter == 2 ? 2u : 1u;
        descriptor->minFilter = minMag;
        descriptor->magFilter = minMag;
        descriptor->mipFilter = mip;
        // Metal accepts 1 to 16 here, so larger values are capped and 0 leaves the descriptor's
        // default in place.
        if (desc.anisotropy != 0)
            descriptor->maxAnisotropy = desc.anisotropy > 16 ? 16u : desc.anisotropy;
        const uint32_t address = desc.wrap == 1 ? 0u : 2u;
        descriptor->rAddressMode = address;
        descriptor->tAddressMode = address;
        descriptor->sAddressMode = address;
        char label[48];
        std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i", (int)desc.filter, (int)desc.wrap);
        descriptor->setLabel(label);
        state = m_Device->newSamplerStateWithDescriptor(descriptor);
        if (state != nullptr)
            state->setLabel(label);
    }
    // The descriptor is needed only for the creation call, so the reference from NewMetalObject
    // ends here.
    if (descriptor != nullptr)
        descriptor->release();
    // A null state is stored too, so a description that yielded none is not tried again.
    m_Samplers[key] = state;
    return state;
}

void GfxDeviceMetal::ApplyTextureSampling(GfxTextureId texture, int dimension, int filterMode, int wrapMode,
                                          int anisotropy, float mipBias, bool hasMipMaps, int compareMode,
                                          int colorSpace)
{
    // Only the description in the record changes here; BindTexture turns it into a state object
    // through GetSamplerState.
    TextureRecordMetal* record = FindTextureRecordMetal(texture);
    if (record == nullptr)
        return;
    record->sampler.filter = (uint8_t)filterMode;
    record->sampler.wrap = (uint8_t)wrapMode;
    // Clamping comes before the narrowing, as 256 would otherwise wrap to 0. A request for 300 is
    // kept as 255 and later capped at 16.
    record->sampler.anisotropy = (uint8_t)(anisotropy < 0 ? 0 : (anisotropy > 255 ? 255 : anisotropy));
    // Only bit 0 is replaced; the other bits of the flags survive.
    record->sampler.flags = (uint8_t)((record->sampler.flags & ~1u) | (hasMipMaps ? 1u : 0u));
}
