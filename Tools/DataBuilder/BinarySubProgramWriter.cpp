/*
 * Serialises a BinarySubProgramDesc into a flat run of little-endian 32-bit words and padded
 * strings. WriteBinarySubProgram walks the description front to back through an EntryWriter, which
 * appends to one shared byte vector and, when asked, records the offset after each field.
 * Variable-length lists go out as a count followed by their elements, while the ignored words have
 * no count, so the order of the calls is the format itself.
 */
#include "Tools/DataBuilder/BinarySubProgramWriter.h"

namespace
{
class EntryWriter
{
public:
    EntryWriter(std::vector<uint8_t>& out, std::vector<size_t>* fieldEnds) : m_Out(out), m_FieldEnds(fieldEnds) {}

    void Word(uint32_t value)
    {
        // Low byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            m_Out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        Mark();
    }
    void Int(int32_t value) { Word(static_cast<uint32_t>(value)); }

    // Length, bytes, zero padding to a multiple of 4.
    void Bytes(const std::string& bytes)
    {
        // A 5-byte string takes 12 bytes: 4 for the length 5, then 5 of text and 3 of padding. Two
        // offsets are recorded, after the length and after the padding.
        Word(static_cast<uint32_t>(bytes.size()));
        m_Out.insert(m_Out.end(), bytes.begin(), bytes.end());
        // Tests the size of the whole output, which works because the vector starts empty and
        // earlier fields end on multiples of 4.
        while (m_Out.size() % 4 != 0)
            m_Out.push_back(0);
        Mark();
    }

private:
    void Mark()
    {
        if (m_FieldEnds != nullptr)
            m_FieldEnds->push_back(m_Out.size());
    }

    std::vector<uint8_t>& m_Out;
    std::vector<size_t>* m_FieldEnds;
};
}  // namespace

std::vector<uint8_t> WriteBinarySubProgram(const BinarySubProgramDesc& desc, std::vector<size_t>* outFieldEnds)
{
    std::vector<uint8_t> out;
    EntryWriter writer(out, outFieldEnds);
    writer.Word(desc.version);
    writer.Int(desc.programType);
    for (uint32_t word : desc.ignoredWords)
        writer.Word(word);
    writer.Word(static_cast<uint32_t>(desc.keywords.size()));
    for (const std::string& keyword : desc.keywords)
        writer.Bytes(keyword);
    writer.Bytes(desc.code);
    writer.Word(desc.extraChannelMask);
    writer.Word(static_cast<uint32_t>(desc.channelBindings.size()));
    for (const BinarySubProgramDesc::ChannelBinding& binding : desc.channelBindings)
    {
        writer.Int(binding.channel);
        writer.Int(binding.slot);
    }
    writer.Word(static_cast<uint32_t>(desc.constantBuffers.size()));
    for (const BinarySubProgramDesc::ConstantBuffer& buffer : desc.constantBuffers)
    {
        writer.Bytes(buffer.name);
        writer.Int(buffer.sizeBytes);
        writer.Word(static_cast<uint32_t>(buffer.parameters.size()));
        for (const BinarySubProgramDesc::Parameter& parameter : buffer.parameters)
        {
            writer.Bytes(parameter.name);
            writer.Int(parameter.type);
            writer.Int(parameter.rows);
            writer.Int(parameter.columns);
            writer.Word(parameter.isMatrix ? 1u : 0u);
            writer.Int(parameter.arraySize);
            writer.Int(parameter.index);
        }
    }
    writer.Word(static_cast<uint32_t>(desc.bindingRecords.size()));
    for (const BinarySubProgramDesc::BindingRecord& record : desc.bindingRecords)
    {
        writer.Bytes(record.name);
        writer.Word(record.kind);
        writer.Int(record.index);
        writer.Word(record.extra);
    }
    return out;
}
