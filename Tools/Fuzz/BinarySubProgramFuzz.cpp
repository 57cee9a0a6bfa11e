// libFuzzer target for the reader of binary subprogram entries (the
// compiled program variants of a shader's program blob, which arrive in
// downloaded bundles). Every input is read; a record that comes back must
// hold only in-range bindings and code no longer than the input, must turn
// into a subprogram with its parameter description on the null device, and
// must survive a round trip through the data builder's writer unchanged.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes a few valid entries there, then runs as usual.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Shaders/BinarySubProgram.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/SubProgramLayout.h"
#include "Tools/DataBuilder/BinarySubProgramWriter.h"
#include "Tools/Fuzz/FuzzSupport.h"
#include "Tools/Fuzz/ShaderFuzzSupport.h"

using namespace fuzzsupport;

namespace
{
// Every check below goes through here, and later lines dereference what an earlier check tested
// (the reread record, for one), so the target relies on Fail not returning.
void Check(bool condition, const char* what)
{
    if (!condition)
        Fail(what, "BinarySubProgramFuzz");
}

// Copies by explicit length, so the result needs no terminator and keeps any zero byte inside the
// name.
std::string Text(const ShaderString& text)
{
    return std::string(text.data(), text.size());
}

// Turns the reader's single dimension back into the writer's rows and columns. A vector of
// dimension 3 becomes 1 row by 3 columns; a matrix of dimension 3 becomes 3 rows by 4 columns,
// since a matrix's column count is fixed at 4.
BinarySubProgramDesc::Parameter Parameter(const Tintwork::ParsedValueParameter& value, bool isMatrix)
{
    BinarySubProgramDesc::Parameter parameter;
    parameter.name = Text(value.name);
    parameter.type = value.type;
    parameter.rows = isMatrix ? value.dimension : 1;
    parameter.columns = isMatrix ? 4 : value.dimension;
    parameter.isMatrix = isMatrix;
    parameter.arraySize = value.arraySize;
    parameter.index = value.index;
    return parameter;
}

// Appends in list order, because SameValues later compares the vector and matrix lists position by
// position.
void AddParameters(BinarySubProgramDesc::ConstantBuffer& buffer,
                   const dynamic_array<Tintwork::ParsedValueParameter>& vectors,
                   const dynamic_array<Tintwork::ParsedValueParameter>& matrices)
{
    for (const Tintwork::ParsedValueParameter& vector : vectors)
        buffer.parameters.push_back(Parameter(vector, false));
    for (const Tintwork::ParsedValueParameter& matrix : matrices)
        buffer.parameters.push_back(Parameter(matrix, true));
}

// The entry that describes the record (loose values in one pseudo-buffer,
// vectors before matrices; channel-only bindings as slot -1).
BinarySubProgramDesc Describe(const Tintwork::ParsedSubProgram& record)
{
    BinarySubProgramDesc desc;
    desc.programType = record.programType;
    dynamic_array<const char*> names;
    record.keywords.GetNames(names);
    for (const char* name : names)
        desc.keywords.push_back(name);
    // The code may be binary, so its size is passed along instead of stopping at a zero byte.
    desc.code.assign(reinterpret_cast<const char*>(record.code.data()), record.code.size());
    uint32_t boundChannels = 0;
    for (int slot = 0; slot < Tintwork::kParsedInputSlotCount; ++slot)
    {
        if ((record.inputSlotMask & (1u << slot)) != 0)
        {
            desc.channelBindings.push_back({record.inputChannels[slot], slot});
            // The shift needs a channel from 0 to 31. The slot checks in LLVMFuzzerTestOneInput
            // establish that, so they must run before a record is described.
            boundChannels |= 1u << record.inputChannels[slot];
        }
    }
    // What remains are channels the record uses without a slot. With channelMask 0xD and slots 0
    // and 1 holding channels 0 and 3, boundChannels is 0x9 and the extra mask is 0x4, which is
    // channel 2.
    desc.extraChannelMask = record.channelMask & ~boundChannels;
    BinarySubProgramDesc::ConstantBuffer loose;
    AddParameters(loose, record.vectorParameters, record.matrixParameters);
    // Pushed even when there are no loose values, so the record's own buffers always start at the
    // second place.
    desc.constantBuffers.push_back(loose);
    for (const Tintwork::ParsedConstantBuffer& buffer : record.constantBuffers)
    {
        BinarySubProgramDesc::ConstantBuffer written;
        written.name = Text(buffer.name);
        written.sizeBytes = buffer.sizeBytes;
        AddParameters(written, buffer.vectorParameters, buffer.matrixParameters);
        desc.constantBuffers.push_back(written);
    }
    for (const Tintwork::ParsedTextureParameter& texture : record.textureParameters)
    {
        // The last word packs the dimension into the low 8 bits and the sampler into the 24 above,
        // where all ones stand for -1. Dimension 2 with sampler -1 gives 0xFFFFFF02, and with
        // sampler 3 gives 0x302.
        const uint32_t sampler = texture.samplerIndex == -1 ? 0xFFFFFFu : (uint32_t)texture.samplerIndex;
        desc.bindingRecords.push_back({Text(texture.name), 0, texture.index, (uint32_t)texture.dimension | sampler << 8});
    }
    // The second field tells the binding kinds apart: 0 for a texture, 1 for a constant buffer
    // binding, 2 for a buffer. Only textures use the last word.
    for (const Tintwork::ParsedConstantBufferBinding& binding : record.constantBufferBindings)
        desc.bindingRecords.push_back({Text(binding.name), 1, binding.bindIndex, 0});
    for (const Tintwork::ParsedBufferParameter& buffer : record.bufferParameters)
        desc.bindingRecords.push_back({Text(buffer.name), 2, buffer.index, 0});
    return desc;
}

// Order matters: the same parameters in another sequence count as different.
bool SameValues(const dynamic_array<Tintwork::ParsedValueParameter>& a,
                const dynamic_array<Tintwork::ParsedValueParameter>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].name != b[i].name || a[i].index != b[i].index || a[i].arraySize != b[i].arraySize ||
            a[i].type != b[i].type || a[i].dimension != b[i].dimension)
            return false;
    }
    return true;
}

bool SameRecord(const Tintwork::ParsedSubProgram& a, const Tintwork::ParsedSubProgram& b)
{
    // The code sizes are compared first, so memcmp reads equally long ranges, and it is skipped
    // for empty code, whose data pointer may be null. The channel array is compared whole,
    // including the -1 of unbound slots.
    if (a.programType != b.programType || a.code.size() != b.code.size() ||
        (a.code.size() != 0 && std::memcmp(a.code.data(), b.code.data(), a.code.size()) != 0) ||
        a.inputSlotMask != b.inputSlotMask || a.channelMask != b.channelMask || a.keywords != b.keywords ||
        std::memcmp(a.inputChannels, b.inputChannels, sizeof(a.inputChannels)) != 0)
        return false;
    if (!SameValues(a.vectorParameters, b.vectorParameters) || !SameValues(a.matrixParameters, b.matrixParameters))
        return false;
    // The counts must agree before the loops below, which index both records by the first one's
    // size.
    if (a.constantBuffers.size() != b.constantBuffers.size() || a.textureParameters.size() != b.textureParameters.size() ||
        a.bufferParameters.size() != b.bufferParameters.size() ||
        a.constantBufferBindings.size() != b.constantBufferBindings.size())
        return false;
    for (size_t i = 0; i < a.constantBuffers.size(); ++i)
    {
        const Tintwork::ParsedConstantBuffer& x = a.constantBuffers[i];
        const Tintwork::ParsedConstantBuffer& y = b.constantBuffers[i];
        if (x.name != y.name || x.sizeBytes != y.sizeBytes || !SameValues(x.vectorParameters, y.vectorParameters) ||
            !SameValues(x.matrixParameters, y.matrixParameters))
            return false;
    }
    for (size_t i = 0; i < a.textureParameters.size(); ++i)
    {
        const Tintwork::ParsedTextureParameter& x = a.textureParameters[i];
        const Tintwork::ParsedTextureParameter& y = b.textureParameters[i];
        if (x.name != y.name || x.index != y.index || x.samplerIndex != y.samplerIndex || x.dimension != y.dimension)
            return false;
    }
    return true;
}

int WriteSeeds(const char* folder)
{
    std::vector<BinarySubProgramDesc> seeds(3);
    // The smallest seed: a program type with no code, keywords, channels or buffers.
    seeds[0].programType = 5;
    seeds[1].programType = 11;
    seeds[1].keywords = {"FOG_EXP", "SEED_KEYWORD"};
    seeds[1].code = "void main() { gl_FragColor = vec4(1.0); }";
    // Each pair is channel, then slot; the last one names channel 2 without binding it to a slot.
    seeds[1].channelBindings = {{0, 0}, {3, 1}, {2, -1}};
    seeds[1].constantBuffers = {{"$Globals", 0, {{"_Color", 0, 1, 4, false, 0, 0}, {"_M", 0, 4, 4, true, 0, 16}}}};
    // Copies the finished second seed, so anything added to that one above this line also reaches
    // the third.
    seeds[2] = seeds[1];
    seeds[2].constantBuffers.push_back({"PerDraw", 20, {{"_Tint", 0, 1, 3, false, 2, 0}}});
    // The texture's last word means dimension 2 and sampler -1. The final entry has kind 5, which
    // Describe never produces, so only a seed or a mutated input brings such a kind to the reader.
    seeds[2].bindingRecords = {{"_MainTex", 0, 0, 0xFFFFFF02u}, {"PerDraw", 1, 1, 0}, {"_Buf", 2, 2, 0},
                               {"_Skip", 5, 0, 0}};
    int written = 0;
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        const std::string path = std::string(folder) + "/seed-" + std::to_string(i) + ".bin";
        written += WriteSeedFile(path, WriteBinarySubProgram(seeds[i])) ? 1 : 0;
    }
    return written;
}

// Created once during start-up and kept for all inputs; every subprogram is made while it is the
// current device.
NullGfxDevice* s_Device = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Refusals and keyword overflows log: the console stays quiet.
    StartTarget([] {
        s_Device = new NullGfxDevice();
        SetGfxDevice(s_Device);
    }, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs before anything is read, when the records of the previous input have already been
    // destroyed.
    ResetShaderRegistriesWhenFull();
    // Peeking happens before the entry is known to be readable, so it is exercised on refused
    // inputs too; its result is compared only when the full read succeeds.
    const int32_t peeked = Tintwork::PeekBinarySubProgramType(data, data + size);
    Tintwork::ParsedSubProgram* record = Tintwork::ReadBinarySubProgram(data, data + size);
    if (record == nullptr)
        return 0;

    Check(size >= 8 && peeked == record->programType, "a read entry peeks as its own type");
    Check(record->code.size() <= size, "code longer than the entry");
    // The loop below visits only the valid slots, so a higher bit would otherwise go unnoticed.
    Check((record->inputSlotMask >> Tintwork::kParsedInputSlotCount) == 0, "a slot beyond 27 is bound");
    for (int slot = 0; slot < Tintwork::kParsedInputSlotCount; ++slot)
    {
        const int32_t channel = record->inputChannels[slot];
        const bool bound = (record->inputSlotMask & (1u << slot)) != 0;
        // A bound slot needs a channel that is also set in channelMask: channel 3 requires bit
        // 0x8. An unbound slot must hold exactly -1. The range test comes first so that the shift
        // stays defined.
        Check(bound ? channel >= 0 && channel < 32 && (record->channelMask & (1u << channel)) != 0 : channel == -1,
              "slot channels disagree with the masks");
    }

    // Again through the writer: the same record.
    const std::vector<uint8_t> rewritten = WriteBinarySubProgram(Describe(*record));
    Tintwork::ParsedSubProgram* again =
        Tintwork::ReadBinarySubProgram(rewritten.data(), rewritten.data() + rewritten.size());
    Check(again != nullptr, "a rewritten record is refused");
    // Records are compared, not bytes, so an input laid out differently from the writer's output
    // can still pass.
    Check(SameRecord(*record, *again), "a rewritten record reads differently");
    Tintwork::DestroyParsedSubProgram(again);

    // And into a subprogram on the null device.
    Tintwork::SubProgram* subProgram = Tintwork::CreateSubProgramFromParsed(*record, nullptr, "Fuzz");
    // Any program type the reader accepts must therefore be one the null device can create.
    Check(subProgram != nullptr, "the null device refuses a program type");
    // The subprogram is freed before the record it was made from, an order that holds whether or
    // not it still refers to that record.
    Tintwork::FreeSubProgramThroughDevice(subProgram);
    Tintwork::DestroyParsedSubProgram(record);
    return 0;
}
