/*
 * Turns one blob entry into a ParsedSubProgram by walking it front to back with a cursor that
 * checks the bytes left before it moves or copies. ReadEntry fixes the order of the sections and
 * hands constant buffers and binding records to helpers, which append to the same record. A false
 * from a helper travels straight up to ReadBinarySubProgram, which destroys the half-filled
 * record, so callers get a complete record or null. The cursor does not step back after a failed
 * read, so a failure has to end the whole parse.
 */
#include "Runtime/Shaders/BinarySubProgram.h"

#include <cstring>

namespace Tintwork
{
namespace
{
// Smallest sizes of the repeated records: a count larger than the bytes left
// divided by these cannot be honest and refuses the entry before any loop.
const uint64_t kMinStringBytes = 4;
const uint64_t kMinBindingPairBytes = 8;
const uint64_t kMinConstantBufferBytes = 12;  // name length, size, count
const uint64_t kMinParameterBytes = 28;       // name length and six words
const uint64_t kMinBindingRecordBytes = 16;   // name length and three words

const uint32_t kNoSamplerMarker = 0xFFFFFFu;

class EntryCursor
{
public:
    EntryCursor(const uint8_t* data, const uint8_t* end) : m_Data(data), m_End(end) {}

    uint64_t Remaining() const { return static_cast<uint64_t>(m_End - m_Data); }

    bool ReadWord(uint32_t& out)
    {
        if (Remaining() < 4)
            return false;
        // Assembled byte by byte, so neither the alignment of the data nor the byte order of the
        // host matters. Each byte is widened before the shift, since 0x80 or more shifted by 24 as
        // an int would reach the sign bit.
        out = static_cast<uint32_t>(m_Data[0]) | static_cast<uint32_t>(m_Data[1]) << 8 |
              static_cast<uint32_t>(m_Data[2]) << 16 | static_cast<uint32_t>(m_Data[3]) << 24;
        m_Data += 4;
        return true;
    }

    bool ReadInt(int32_t& out)
    {
        uint32_t word;
        if (!ReadWord(word))
            return false;
        out = static_cast<int32_t>(word);
        return true;
    }

    // A count of records of at least minRecordBytes each.
    bool ReadCount(uint64_t minRecordBytes, uint32_t& out)
    {
        // The product is formed in 64 bits: 0x20000000 pairs of 8 bytes need 0x100000000 bytes,
        // which 32 bits would wrap to 0 and let through.
        return ReadWord(out) && static_cast<uint64_t>(out) * minRecordBytes <= Remaining();
    }

    // The padded length must lie within what remains.
    bool ReadString(ShaderString& out)
    {
        uint32_t length;
        if (!ReadWord(length))
            return false;
        // Length 5 gives 8. Widening comes first because 0xFFFFFFFF rounds up to 0x100000000,
        // which would be 0 in 32 bits and pass the check below.
        const uint64_t padded = (static_cast<uint64_t>(length) + 3u) & ~uint64_t(3);
        if (padded > Remaining())
            return false;
        out.assign(reinterpret_cast<const char*>(m_Data), length);
        m_Data += padded;
        return true;
    }

    // The code: its unpadded length must lie within what remains; the
    // padding is skipped as far as the data goes (a missing word after it
    // fails the next read).
    bool ReadCode(dynamic_array<uint8_t>& out)
    {
        uint32_t length;
        if (!ReadWord(length) || static_cast<uint64_t>(length) > Remaining())
            return false;
        out.resize_uninitialized(length);
        // A resize that did not reach the requested size counts as a refusal, so the copy below
        // does not write past the array.
        if (out.size() != length)
            return false;
        if (length != 0)
            std::memcpy(out.data(), m_Data, length);
        const uint64_t padded = (static_cast<uint64_t>(length) + 3u) & ~uint64_t(3);
        // The clamp keeps m_Data from passing m_End: Remaining would then turn a negative
        // difference into a huge unsigned number and later checks would pass.
        m_Data += padded < Remaining() ? padded : Remaining();
        return true;
    }

private:
    const uint8_t* m_Data;
    const uint8_t* m_End;
};

bool ReadParameter(EntryCursor& cursor, ParsedSubProgram& record, ParsedConstantBuffer* buffer)
{
    ParsedValueParameter parameter;
    int32_t rows, columns, isMatrix;
    if (!cursor.ReadString(parameter.name) || !cursor.ReadInt(parameter.type) || !cursor.ReadInt(rows) ||
        !cursor.ReadInt(columns) || !cursor.ReadInt(isMatrix) || !cursor.ReadInt(parameter.arraySize) ||
        !cursor.ReadInt(parameter.index))
        return false;
    // Any nonzero flag means a matrix: 3 rows by 4 columns is stored as 3 with the flag set and as
    // 4 without it.
    parameter.dimension = isMatrix != 0 ? rows : columns;
    dynamic_array<ParsedValueParameter>& list =
        isMatrix != 0 ? (buffer != nullptr ? buffer->matrixParameters : record.matrixParameters)
                      : (buffer != nullptr ? buffer->vectorParameters : record.vectorParameters);
    list.push_back(std::move(parameter));
    return true;
}

bool ReadConstantBuffer(EntryCursor& cursor, ParsedSubProgram& record, bool isLooseUniforms)
{
    ShaderString name;
    int32_t size;
    uint32_t parameterCount;
    if (!cursor.ReadString(name) || !cursor.ReadInt(size) || !cursor.ReadCount(kMinParameterBytes, parameterCount))
        return false;
    // Stays null for the loose uniforms, whose name and size were read only to move the cursor
    // past them.
    ParsedConstantBuffer* buffer = nullptr;
    if (!isLooseUniforms)
    {
        // The pointer into the list holds for the loop below because nothing is appended to
        // constantBuffers before the next call; an append may move the elements.
        buffer = &record.constantBuffers.emplace_back();
        buffer->name = std::move(name);
        buffer->sizeBytes = size;
    }
    for (uint32_t i = 0; i < parameterCount; ++i)
    {
        if (!ReadParameter(cursor, record, buffer))
            return false;
    }
    return true;
}

bool ReadBindingRecord(EntryCursor& cursor, ParsedSubProgram& record)
{
    ShaderString name;
    uint32_t kind, extra;
    int32_t index;
    // All four fields are read before the kind is looked at, so an unknown kind still moves the
    // cursor to the start of the next record.
    if (!cursor.ReadString(name) || !cursor.ReadWord(kind) || !cursor.ReadInt(index) || !cursor.ReadWord(extra))
        return false;
    switch (kind)
    {
    case 0:
    {
        ParsedTextureParameter& texture = record.textureParameters.emplace_back();
        texture.name = std::move(name);
        texture.index = index;
        texture.dimension = static_cast<int32_t>(extra & 0xFFu);
        // 0xFFFFFF02 gives dimension 2 and sampler -1; 0x00000302 gives dimension 2 and sampler 3.
        texture.samplerIndex = (extra >> 8) == kNoSamplerMarker ? -1 : static_cast<int32_t>(extra >> 8);
        break;
    }
    case 1:
    {
        ParsedConstantBufferBinding& binding = record.constantBufferBindings.emplace_back();
        binding.name = std::move(name);
        binding.bindIndex = index;
        break;
    }
    case 2:
    {
        ParsedBufferParameter& buffer = record.bufferParameters.emplace_back();
        buffer.name = std::move(name);
        buffer.index = index;
        break;
    }
    default:
        break;
    }
    return true;
}

bool ReadEntry(EntryCursor& cursor, ParsedSubProgram& record)
{
    uint32_t version, ignored, count;
    if (!cursor.ReadWord(version) || version != kBinarySubProgramVersion)
        return false;
    if (!cursor.ReadInt(record.programType))
        return false;
    for (int i = 0; i < 3; ++i)
    {
        if (!cursor.ReadWord(ignored))
            return false;
    }

    record.keywords.Reset();
    if (!cursor.ReadCount(kMinStringBytes, count))
        return false;
    ShaderString keyword;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!cursor.ReadString(keyword))
            return false;
        // An entry refused further on leaves the keywords read so far in the registry; only the
        // record is undone.
        record.keywords.Enable(GetShaderKeywordIndex(keyword.c_str()));
    }

    if (!cursor.ReadCode(record.code))
        return false;

    uint32_t extraChannelMask;
    if (!cursor.ReadWord(extraChannelMask) || !cursor.ReadCount(kMinBindingPairBytes, count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t channel, slot;
        if (!cursor.ReadInt(channel) || !cursor.ReadInt(slot) || !record.Bind(channel, slot))
            return false;
    }
    // Joined with the bits Bind has set, not assigned over them: channels 0, 1 and 3 with an extra
    // mask of 0x80 give 0x8B.
    record.channelMask |= extraChannelMask;

    if (!cursor.ReadCount(kMinConstantBufferBytes, count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!ReadConstantBuffer(cursor, record, i == 0))
            return false;
    }

    if (!cursor.ReadCount(kMinBindingRecordBytes, count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!ReadBindingRecord(cursor, record))
            return false;
    }
    return true;
}
}  // namespace

ParsedSubProgram::ParsedSubProgram()
    : programType(0), code(kMemShader), blobIndex(-1), inputSlotMask(0), channelMask(0),
      vectorParameters(kMemShader), matrixParameters(kMemShader), textureParameters(kMemShader),
      bufferParameters(kMemShader), constantBuffers(kMemShader), constantBufferBindings(kMemShader)
{
    for (int32_t& channel : inputChannels)
        channel = -1;
    vectorParameters.reserve(8);
    matrixParameters.reserve(4);
    textureParameters.reserve(4);
}

bool ParsedSubProgram::Bind(int32_t channel, int32_t slot)
{
    // Both values are checked before either is used, which also keeps the shifts below 32 and the
    // index inside the array.
    if (channel < 0 || channel >= kParsedChannelCount || slot < -1 || slot >= kParsedInputSlotCount)
        return false;
    if (slot != -1)
    {
        inputChannels[slot] = channel;
        inputSlotMask |= 1u << slot;
    }
    // A slot bound twice keeps the later channel, while the bits of both channels stay set here.
    channelMask |= 1u << channel;
    return true;
}

ParsedSubProgram* ReadBinarySubProgram(const uint8_t* data, const uint8_t* dataEnd)
{
    if (data == nullptr || dataEnd == nullptr || dataEnd < data)
        return nullptr;
    ParsedSubProgram* record = QUARN_NEW(ParsedSubProgram, kMemShader)();
    EntryCursor cursor(data, dataEnd);
    if (!ReadEntry(cursor, *record))
    {
        DestroyParsedSubProgram(record);
        return nullptr;
    }
    return record;
}

void DestroyParsedSubProgram(ParsedSubProgram* record)
{
    if (record != nullptr)
        QUARN_DELETE(record, kMemShader);
}

int32_t PeekBinarySubProgramType(const uint8_t* data, const uint8_t* dataEnd)
{
    if (data == nullptr || dataEnd == nullptr || dataEnd < data)
        return 0;
    EntryCursor cursor(data, dataEnd);
    uint32_t version;
    int32_t type;
    if (cursor.Remaining() < 8 || !cursor.ReadWord(version) || version != kBinarySubProgramVersion ||
        !cursor.ReadInt(type))
        return 0;
    return type;
}
}  // namespace Tintwork
