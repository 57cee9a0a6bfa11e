/*
 * Checks the blob reader against entries made by the DataBuilder writer: one that fills every
 * field, one with empty lists, then damaged copies of the full one. Damage is either a cut at some
 * length or one word overwritten at an offset taken from the writer's list of field ends, so those
 * cases follow the layout without hand-counted offsets. Refusals are checked twice, by the null
 * result and by the count of live blocks under the shader memory label. Peek and Bind have their
 * own tests at the edges of their ranges.
 */
#include "Runtime/Shaders/BinarySubProgram.h"

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tools/DataBuilder/BinarySubProgramWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Tintwork::ParsedSubProgram;

namespace
{
// An entry that uses every field: keywords, code needing padding, bindings
// with and without a slot, the loose pseudo-buffer, a real buffer, every
// binding kind.
BinarySubProgramDesc MakeFullEntry()
{
    BinarySubProgramDesc desc;
    desc.programType = 5;
    desc.ignoredWords[0] = 0xAAAAAAAAu;
    desc.keywords = {"BIN_KW_A", "BIN_KW_B"};
    desc.code = "attribute vec4 p;\nvoid main(){}";  // 30 bytes: two padding bytes
    desc.extraChannelMask = 0x80u;
    // Pairs are {channel, slot}: channel 3 goes to slot 2, which leaves slot 1 unbound, and
    // channel 1 is marked as read without a slot.
    desc.channelBindings = {{0, 0}, {3, 2}, {1, -1}};
    BinarySubProgramDesc::ConstantBuffer loose;
    loose.name = "$Globals";
    loose.sizeBytes = 999;
    // Two vectors with a matrix between them: the reader must split them by the flag and keep the
    // order within each list.
    loose.parameters = {{"_Color", 0, 1, 4, false, 0, 16}, {"_Matrix", 0, 4, 4, true, 2, 32},
                        {"_Cutoff", 0, 1, 1, false, 0, 0}};
    BinarySubProgramDesc::ConstantBuffer block;
    block.name = "PerDraw";
    block.sizeBytes = 76;
    block.parameters = {{"_Tint", 1, 1, 3, false, 0, 64}, {"_Bones", 0, 3, 4, true, 8, 0}};
    desc.constantBuffers = {loose, block};
    // Kinds 3 and 77 are unknown to the reader and must add to no list, which the exact list sizes
    // in the first test confirm. The two textures differ in the upper 24 bits of extra: all ones
    // for no sampler, 3 for sampler 3.
    desc.bindingRecords = {{"_MainTex", 0, 1, 0xFFFFFF02u}, {"_Mask", 0, 2, 0x00000302u}, {"PerDraw", 1, 3, 0},
                           {"_Data", 2, 4, 0},          {"_Other", 3, 5, 0},          {"_Far", 77, 6, 0}};
    return desc;
}

ParsedSubProgram* Read(const std::vector<uint8_t>& bytes)
{
    return Tintwork::ReadBinarySubProgram(bytes.data(), bytes.data() + bytes.size());
}

int LiveShaderBlocks()
{
    return GetMemoryManager().AllocatorForLabel(kMemShader)->LiveBlockCount();
}

void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t word)
{
    // Lowest byte first, as the cursor reads it; the caller must keep offset + 4 within the
    // vector.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = (uint8_t)(word >> (8 * i));
}
}  // namespace

TEST(Shaders_BinarySubProgram, EveryFieldOfAWrittenEntryIsReadBack)
{
    const BinarySubProgramDesc desc = MakeFullEntry();
    const std::vector<uint8_t> bytes = WriteBinarySubProgram(desc);
    ASSERT_EQ(bytes.size() % 4, 0u);
    ParsedSubProgram* record = Read(bytes);
    ASSERT_NE(record, nullptr);

    EXPECT_EQ(record->programType, 5);
    EXPECT_EQ(record->blobIndex, -1);
    EXPECT_EQ(std::string(record->code.begin(), record->code.end()), desc.code);
    EXPECT_EQ(record->keywords.ToString(), "BIN_KW_A BIN_KW_B");

    EXPECT_EQ(record->inputChannels[0], 0);
    EXPECT_EQ(record->inputChannels[2], 3);
    EXPECT_EQ(record->inputChannels[1], -1);
    EXPECT_EQ(record->inputSlotMask, 0x5u) << "slots 0 and 2; the slot -1 pair binds no slot";
    EXPECT_EQ(record->channelMask, 0x8Bu) << "channels 0, 1, 3 and the extra mask";

    // Record 0: loose uniforms, split by the matrix flag; no buffer entry.
    ASSERT_EQ(record->vectorParameters.size(), 2u);
    EXPECT_EQ(record->vectorParameters[0].name, "_Color");
    EXPECT_EQ(record->vectorParameters[0].index, 16);
    EXPECT_EQ(record->vectorParameters[0].dimension, 4) << "a vector keeps its columns";
    EXPECT_EQ(record->vectorParameters[1].name, "_Cutoff");
    EXPECT_EQ(record->vectorParameters[1].dimension, 1);
    ASSERT_EQ(record->matrixParameters.size(), 1u);
    EXPECT_EQ(record->matrixParameters[0].name, "_Matrix");
    EXPECT_EQ(record->matrixParameters[0].arraySize, 2);
    EXPECT_EQ(record->matrixParameters[0].index, 32);
    EXPECT_EQ(record->matrixParameters[0].dimension, 4) << "a matrix keeps its rows";

    ASSERT_EQ(record->constantBuffers.size(), 1u);
    const Tintwork::ParsedConstantBuffer& block = record->constantBuffers[0];
    EXPECT_EQ(block.name, "PerDraw");
    EXPECT_EQ(block.sizeBytes, 76);
    ASSERT_EQ(block.vectorParameters.size(), 1u);
    EXPECT_EQ(block.vectorParameters[0].type, 1);
    EXPECT_EQ(block.vectorParameters[0].dimension, 3);
    EXPECT_EQ(block.vectorParameters[0].index, 64);
    ASSERT_EQ(block.matrixParameters.size(), 1u);
    EXPECT_EQ(block.matrixParameters[0].dimension, 3);
    EXPECT_EQ(block.matrixParameters[0].arraySize, 8);

    ASSERT_EQ(record->textureParameters.size(), 2u);
    EXPECT_EQ(record->textureParameters[0].name, "_MainTex");
    EXPECT_EQ(record->textureParameters[0].index, 1);
    EXPECT_EQ(record->textureParameters[0].samplerIndex, -1) << "extra 0xFFFFFF02";
    EXPECT_EQ(record->textureParameters[0].dimension, 2);
    EXPECT_EQ(record->textureParameters[1].samplerIndex, 3) << "extra 0x00000302";
    EXPECT_EQ(record->textureParameters[1].dimension, 2);
    ASSERT_EQ(record->constantBufferBindings.size(), 1u);
    EXPECT_EQ(record->constantBufferBindings[0].name, "PerDraw");
    EXPECT_EQ(record->constantBufferBindings[0].bindIndex, 3);
    ASSERT_EQ(record->bufferParameters.size(), 1u);
    EXPECT_EQ(record->bufferParameters[0].name, "_Data");
    EXPECT_EQ(record->bufferParameters[0].index, 4);
    Tintwork::DestroyParsedSubProgram(record);

    EXPECT_EQ(Tintwork::PeekBinarySubProgramType(bytes.data(), bytes.data() + bytes.size()), 5);
}

TEST(Shaders_BinarySubProgram, AnEntryWithNothingInItIsRead)
{
    // With every list empty the entry is eleven words, 44 bytes: version, type, three ignored
    // words, five counts or lengths and the extra mask.
    BinarySubProgramDesc desc;
    desc.programType = 23;
    ParsedSubProgram* record = Read(WriteBinarySubProgram(desc));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->code.empty());
    EXPECT_TRUE(record->keywords.IsEmpty());
    EXPECT_EQ(record->channelMask, 0u);
    Tintwork::DestroyParsedSubProgram(record);
}

TEST(Shaders_BinarySubProgram, EveryCutAndEveryHostileFieldGivesNullAndLeavesNothingAllocated)
{
    std::vector<size_t> fieldEnds;
    const std::vector<uint8_t> full = WriteBinarySubProgram(MakeFullEntry(), &fieldEnds);
    // One whole read first: the keyword registry keeps the names it learns.
    Tintwork::DestroyParsedSubProgram(Read(full));
    const int liveBefore = LiveShaderBlocks();

    // Every proper prefix, at field boundaries and inside fields alike.
    for (size_t length = 0; length < full.size(); ++length)
    {
        // Copied to a vector of exactly this length, so that nothing of the entry lies past the
        // end the reader is given. The last field is the extra word of the last binding record, so
        // even a cut by one byte loses something the reader needs.
        const std::vector<uint8_t> cut(full.begin(), full.begin() + (long)length);
        EXPECT_EQ(Read(cut), nullptr) << "cut at " << length;
    }

    // Words replaced at known offsets. fieldEnds lists where each word or
    // string (length word, then padded bytes) ends, so fieldEnds[i] is where
    // the next one starts: version, type, three ignored words, the keyword
    // count [5], two keywords [6-9], the code [10-11], the extra mask [12],
    // the binding count [13], three pairs [14-19], the buffer count.
    const size_t keywordCount = fieldEnds[4];
    const size_t firstKeyword = fieldEnds[5];
    const size_t codeLength = fieldEnds[9];
    const size_t bindingCount = fieldEnds[12];
    const size_t firstChannel = fieldEnds[13];
    const size_t firstSlot = fieldEnds[14];
    const size_t bufferCount = fieldEnds[19];
    auto wordAt = [&](size_t offset) {
        uint32_t word;
        std::memcpy(&word, full.data() + offset, 4);
        return word;
    };
    // Pins the offsets before any word is replaced: a wrong offset would damage some other field,
    // and the refusal would prove nothing about the field named in the case.
    ASSERT_EQ(wordAt(keywordCount), 2u);
    ASSERT_EQ(wordAt(codeLength), (uint32_t)MakeFullEntry().code.size());
    ASSERT_EQ(wordAt(bindingCount), 3u);
    ASSERT_EQ(wordAt(bufferCount), 2u);
    struct Case
    {
        const char* what;
        size_t offset;
        uint32_t word;
    };
    // Several values catch arithmetic done in 32 bits: a keyword length of 2^32 - 1 pads to 0
    // there, and 0x20000000 bindings of 8 bytes wrap to 0. For the code, size - codeLength - 4
    // bytes follow the length word, so subtracting 3 asks for one more than there is. Slot -2 and
    // channel -1 are the first values below the accepted ranges.
    const Case cases[] = {
        {"version", 0, 201510241u},
        {"keyword count 2^32 - 1", keywordCount, 0xFFFFFFFFu},
        {"keyword count past the data", keywordCount, 1000000u},
        {"keyword length 2^31", firstKeyword, 0x80000000u},
        {"keyword length 2^32 - 1", firstKeyword, 0xFFFFFFFFu},
        {"code length 2^31", codeLength, 0x80000000u},
        {"code length 2^32 - 4", codeLength, 0xFFFFFFFCu},
        {"code length one past the data", codeLength, (uint32_t)(full.size() - codeLength - 3)},
        {"binding count huge", bindingCount, 0x20000000u},
        {"slot 28", firstSlot, 28u},
        {"slot -2", firstSlot, 0xFFFFFFFEu},
        {"channel 32", firstChannel, 32u},
        {"channel -1", firstChannel, 0xFFFFFFFFu},
        {"buffer count huge", bufferCount, 0x7FFFFFFFu},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = full;
        ASSERT_LE(c.offset + 4, bytes.size()) << c.what;
        PutWord(bytes, c.offset, c.word);
        EXPECT_EQ(Read(bytes), nullptr) << c.what;
    }

    // A string whose bytes fit but whose padding does not.
    BinarySubProgramDesc shortPad;
    shortPad.keywords = {"ABCDE"};
    std::vector<uint8_t> bytes = WriteBinarySubProgram(shortPad);
    // Six words come before the keyword, then 4 bytes of length and 5 letters: 33 bytes. The
    // keyword count passes its check (1 * 4 <= 9), so it is ReadString that refuses, needing 8
    // bytes where 5 remain.
    const size_t afterName = 6 * 4 + 4 + 5;
    bytes.resize(afterName);
    EXPECT_EQ(Read(bytes), nullptr) << "unpadded length fits, padded does not";

    // A record wrongly returned by a case above is not destroyed there, so it would show up here
    // as well.
    EXPECT_EQ(LiveShaderBlocks(), liveBefore) << "no record or list survives a refused entry";
}

TEST(Shaders_BinarySubProgram, PeekAnswersTheTypeOnlyForAWholeHeaderOfTheRightVersion)
{
    BinarySubProgramDesc desc;
    desc.programType = 11;
    const std::vector<uint8_t> bytes = WriteBinarySubProgram(desc);
    struct Case
    {
        size_t length;
        uint32_t version;
        int32_t expected;
    };
    // 8 is the smallest length Peek accepts and 7 the largest it refuses. The first row gets its
    // type although a full read of 8 bytes would be refused for want of the ignored words.
    const Case cases[] = {
        {8, 201510240u, 11}, {7, 201510240u, 0}, {3, 201510240u, 0}, {0, 201510240u, 0}, {8, 0x0C02CD61u, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> data = bytes;
        // Only the end pointer is shortened below; the vector keeps its full size, so the version
        // can be written even for lengths 0 and 3.
        PutWord(data, 0, c.version);
        EXPECT_EQ(Tintwork::PeekBinarySubProgramType(data.data(), data.data() + c.length), c.expected)
            << c.length << " bytes, version " << c.version;
        if (c.length < 4 || c.version != 201510240u)
        {
            EXPECT_EQ(Tintwork::ReadBinarySubProgram(data.data(), data.data() + c.length), nullptr);
        }
    }
}

TEST(Shaders_BinarySubProgram, BindingAcceptsSlotsZeroToTwentySevenOrMinusOneAndChannelsBelowThirtyTwo)
{
    ParsedSubProgram record;
    EXPECT_TRUE(record.Bind(31, 27));
    EXPECT_TRUE(record.Bind(2, -1));
    EXPECT_FALSE(record.Bind(32, 0));
    EXPECT_FALSE(record.Bind(-1, 0));
    EXPECT_FALSE(record.Bind(0, 28));
    EXPECT_FALSE(record.Bind(0, -2));
    EXPECT_EQ(record.inputChannels[27], 31);
    EXPECT_EQ(record.inputSlotMask, 1u << 27);
    // Bind(0, 28) and Bind(0, -2) name a valid channel, so bit 0 set here would mean that a
    // refused call had written before checking the slot.
    EXPECT_EQ(record.channelMask, (1u << 31) | (1u << 2));
}
