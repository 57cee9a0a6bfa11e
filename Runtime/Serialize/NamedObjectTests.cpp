// NamedObject lives with the object core but serializes through this area's
// transfer functions, so its tests run here.
#include "Runtime/Core/BaseClasses/NamedObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/CommonString.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"

using namespace serializetest;

namespace
{
// NamedObject is registered as abstract, so the tests create this subclass, which adds no fields
// of its own.
class TestNamed : public NamedObject
{
public:
    TestNamed(MemoryLabel label) : NamedObject(label, ObjectCreationMode::CreateDefault) {}
};


// Each block in a buffer of its own followed by guard bytes, so that a read
// running past a block's end sees the guard instead of the next block.
class SeparateBlocksSource : public CacheReaderBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit SeparateBlocksSource(const std::vector<uint8_t>& bytes) : m_Size(bytes.size())
    {
        // 300 bytes become one block of 256 and one of 44, each followed by 64 guard bytes.
        for (size_t start = 0; start < bytes.size(); start += kBlockSize)
        {
            const size_t size = std::min(kBlockSize, bytes.size() - start);
            std::vector<uint8_t> block(bytes.begin() + static_cast<ptrdiff_t>(start),
                                       bytes.begin() + static_cast<ptrdiff_t>(start + size));
            block.resize(size + 64, 0xEE);
            m_Blocks.push_back(std::move(block));
        }
    }

    bool DirectRead(void* destination, uint64_t position, uint64_t size) override
    {
        // Finds the block for each byte separately, so a range may cross blocks: position 260 is
        // byte 4 of block 1.
        for (uint64_t i = 0; i < size; ++i)
            static_cast<uint8_t*>(destination)[i] = m_Blocks[(position + i) / kBlockSize][(position + i) % kBlockSize];
        return true;
    }
    void LockCacheBlock(int32_t block, uint8_t** outBegin, uint8_t** outEnd) override
    {
        // Counted before the range check, so a lock that returns null is still balanced by its
        // unlock.
        ++locked;
        if (block < 0 || static_cast<size_t>(block) >= m_Blocks.size())
        {
            *outBegin = *outEnd = nullptr;
            return;
        }
        *outBegin = m_Blocks[static_cast<size_t>(block)].data();
        *outEnd = *outBegin + std::min(kBlockSize, m_Size - static_cast<size_t>(block) * kBlockSize);
    }
    void UnlockCacheBlock(int32_t block) override { --locked; }
    size_t GetCacheSize() const override { return kBlockSize; }
    const char* GetPathName() const override { return "blocks.assets"; }
    uint64_t GetSourceLength() const override { return m_Size; }

    // Locks not yet released. A test expects 0 once the cached reader has ended, after failed
    // reads as well.
    int locked = 0;

private:
    std::vector<std::vector<uint8_t>> m_Blocks;
    size_t m_Size;
};

// Reads an object from the whole byte range. The call to Transfer_BinaryRead is fixed, so
// ReadTransfer has to be a type that this method accepts.
template<class ReadTransfer>
void ReadObject(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    ReadTransfer transfer;
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    object.Transfer_BinaryRead(transfer);
    transfer.GetCachedReader().End();
}
}  // namespace

TEST(Serialize_NamedObject, SetNameInternsUnderTheObjectsLabel)
{
    TestNamed object(kMemAnimation);
    EXPECT_STREQ("", object.GetName());
    // This text is in the common string table, so the name refers to the shared entry.
    object.SetName("Transform");
    EXPECT_TRUE(object.GetNameString().IsCommonString());

    // This text is not a common string, so it gets a heap block, which must carry the label the
    // object was created with.
    object.SetName("Hero Sword");
    EXPECT_EQ(kMemAnimation, object.GetNameString().GetHeapLabel());
    const char* block = object.GetName();
    // The same text again leaves the block alone.
    const std::string same = "Hero Sword";
    // The text comes from another buffer, so an unchanged address shows that SetName compares
    // characters and not pointers.
    object.SetName(same.c_str());
    EXPECT_EQ(block, object.GetName());
    // Here the argument is the object's own buffer. Releasing that block before reading the
    // argument would leave SetName with a dangling pointer.
    object.SetName(object.GetName());
    EXPECT_EQ(block, object.GetName());
}

TEST(Serialize_NamedObject, NameRoundTripsAndReadNamesUseTheStringLabel)
{
    TestNamed source(kMemAnimation);
    source.SetName("Crate");
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(source);
    // The length 5 as a little-endian int32, the five characters, then three zeros that bring 9
    // bytes up to 12.
    const std::vector<uint8_t> expected = {5, 0, 0, 0, 'C', 'r', 'a', 't', 'e', 0, 0, 0};
    EXPECT_EQ(expected, bytes);

    TestNamed read(kMemAnimation);
    ReadObject<BinaryReadTransfer>(read, bytes);
    EXPECT_STREQ("Crate", read.GetName());
    // A name that was read carries the string label, although the object itself was created with
    // kMemAnimation. SetName, in contrast, uses the object's label.
    EXPECT_EQ(kMemString, read.GetNameString().GetHeapLabel());

    // A big-endian length of 4 followed by the text. The swapped read reverses the length but
    // leaves the characters in order, and the 8 bytes need no padding.
    const std::vector<uint8_t> big = {0, 0, 0, 4, 'm', '_', 'I', 'd'};
    TestNamed swapped(kMemAnimation);
    MemoryCacheReader memory(big.data(), big.size());
    SwappedBinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(&memory, 0, big.size());
    swapped.Transfer_SwappedBinaryRead(transfer);
    EXPECT_STREQ("m_Id", swapped.GetName());
}

TEST(Serialize_NamedObject, ReadNamesAreTheStoredTextWhereverTheyLie)
{
    // A name may lie inside a block, cross into the next, or claim more
    // bytes than the range holds.
    struct Case
    {
        const char* what;
        // Offset of the length field, which is also where the reader's range begins.
        size_t start;
        std::string text;
        int32_t storedLength;  // -1: the text's own
        bool fails;
        // A failed read must leave the name at its initial "Before".
        std::string expected;
    };
    // The explicit count of 9 keeps the characters after the zero; without it the string would end
    // at "Crate".
    const std::string zeroInside("Crate\0Lid", 9);
    // The offsets are chosen against the 256-byte blocks, with the text starting 4 bytes after
    // start. From 248 the text begins at 252, so four characters lie in the first block and five
    // in the next. From 254 the length itself is split two and two. From 243 the text covers 247
    // to 255 and ends exactly with the block. The length 64 claims more than the 12 bytes left
    // after the length field.
    const Case cases[] = {
        {"inside a block", 16, "texture17", -1, false, "texture17"},
        {"a common name inside a block", 16, "Transform", -1, false, "Transform"},
        {"across a block end", 248, "texture17", -1, false, "texture17"},
        {"length across a block end", 254, "Long Name Crossing", -1, false, "Long Name Crossing"},
        {"a common name across a block end", 250, "Transform", -1, false, "Transform"},
        {"ending at the block end", 243, "texture17", -1, false, "texture17"},
        {"empty", 40, "", -1, false, ""},
        {"a 0 among the characters", 16, zeroInside, -1, false, "Crate"},
        {"longer than the range", 16, "texture17", 64, true, "Before"},
        {"a negative length", 16, "texture17", -5, true, "Before"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Since -1 stands for the text's own size, the negative length case has to use another
        // value, -5.
        const int32_t length = c.storedLength == -1 ? static_cast<int32_t>(c.text.size()) : c.storedLength;
        for (bool swapped : {false, true})
        {
            // The bytes before the range are non-zero filler, so a read from the wrong offset
            // would not look like an empty name.
            std::vector<uint8_t> bytes(c.start, 0xCD);
            const uint32_t plain = static_cast<uint32_t>(length);
            const uint32_t stored = swapped ? __builtin_bswap32(plain) : plain;
            bytes.resize(c.start + 4);
            std::memcpy(bytes.data() + c.start, &stored, 4);
            bytes.insert(bytes.end(), c.text.begin(), c.text.end());
            // Padding counts from the start of the source, not from c.start. Start 16 with 4 + 9
            // bytes ends at 29 and is padded to 32, while start 243 ends at 256 and needs none.
            while (bytes.size() % 4 != 0)
                bytes.push_back(0);

            SeparateBlocksSource source(bytes);
            // Starts with a different text and label, so the checks below can tell an untouched
            // name from one that was read.
            InternedString name("Before", kMemAnimation);
            LogCapture log;
            bool failed = false;
            uint64_t end = 0;
            // The two transfer types are unrelated template arguments for the name's transfer, so
            // each byte order has its own branch with the same steps.
            if (swapped)
            {
                SwappedBinaryReadTransfer transfer;
                transfer.GetCachedReader().Init(&source, c.start, bytes.size() - c.start);
                transfer.Transfer(name, "m_Name");
                failed = transfer.HasFailed();
                end = transfer.GetCachedReader().End();
            }
            else
            {
                BinaryReadTransfer transfer;
                transfer.GetCachedReader().Init(&source, c.start, bytes.size() - c.start);
                transfer.Transfer(name, "m_Name");
                failed = transfer.HasFailed();
                end = transfer.GetCachedReader().End();
            }
            EXPECT_EQ(c.fails, failed) << "swapped " << swapped;
            EXPECT_STREQ(c.expected.c_str(), name.c_str()) << "swapped " << swapped;
            // A bad length must be reported exactly once, and a good read must log nothing under
            // this text.
            EXPECT_EQ(c.fails ? 1 : 0, log.Count("[Position out of bounds!]")) << "swapped " << swapped;
            if (!c.fails)
            {
                EXPECT_EQ(bytes.size(), end) << "the read ends aligned after the name";
                // A common name must resolve to its table entry even when its characters are split
                // over two blocks. Other names own a heap block with the string label; the empty
                // name is left out of that check.
                if (c.expected == "Transform")
                    EXPECT_EQ(CommonString::gTable + CommonString::kOffset_Transform, name.c_str());
                else if (!c.expected.empty())
                    EXPECT_EQ(kMemString, name.GetHeapLabel());
            }
            EXPECT_EQ(0, source.locked);
        }
    }
}

TEST(Serialize_NamedObject, TypeTreeIsBaseThenName)
{
    TestNamed object(kMemAnimation);
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &object, sizeof(object));
    object.Transfer_TypeTreeBuild(transfer);
    // The five nodes are the root, m_Name, its Array, and the array's size and data.
    ASSERT_EQ(5u, tree.Nodes().size());
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Base", root.Name());
    EXPECT_STREQ("NamedObject", root.Type());
    TypeTreeIterator name = root.Children();
    EXPECT_STREQ("m_Name", name.Name());
    EXPECT_STREQ("string", name.Type());
    // The alignment flag itself sits on the Array child; the string node carries the flag that
    // says a child aligns.
    EXPECT_EQ(static_cast<uint32_t>(kHideInEditorMask | kAnyChildUsesAlignBytesFlag), name.GetNode()->m_MetaFlag);
    // The high bit marks an offset into the common string table.
    EXPECT_EQ(CommonString::kOffset_m_Name | 0x80000000u, name.GetNode()->m_NameStrOffset);
    TypeTreeIterator array = name.Children();
    EXPECT_TRUE(array.GetNode()->IsArray());
    EXPECT_NE(0u, array.GetNode()->m_MetaFlag & kAlignBytesFlag);
    EXPECT_STREQ("char", array.Last().Type());
    EXPECT_EQ(1, array.Last().GetNode()->m_ByteSize);

    // Reading through the tree finds the name.
    TestNamed source(kMemAnimation);
    source.SetName("Barrel");
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(source);
    TestNamed read(kMemAnimation);
    MemoryCacheReader memory(bytes.data(), bytes.size());
    TypeTreeReadTransfer reader(tree.Root(), 0, static_cast<int32_t>(bytes.size()));
    reader.GetCachedReader().Init(&memory, 0, bytes.size());
    read.Transfer_TypeTreeRead(reader);
    EXPECT_STREQ("Barrel", read.GetName());

    // The remap pass has nothing to do.
    ReferenceRemapTransfer remap(nullptr);
    read.Transfer_ReferenceRemap(remap);
    EXPECT_STREQ("Barrel", read.GetName());
}

TEST(Serialize_NamedObject, RegistersAsAbstractUnderEditorExtension)
{
    basetest::EnsureObjectCore();
    ClassRegistryTables* tables = ClassRegistry::CreateTables();
    // Registers into fresh tables, so the registration does not change the ones other tests use.
    ClassRegistryTables* previous = ClassRegistry::ExchangeTables(tables);
    NamedObject::RegisterClass();
    const ClassRecord* record = ClassRegistry::FindClass(CLASS_NamedObject);
    ASSERT_NE(nullptr, record);
    EXPECT_STREQ("NamedObject", record->name);
    EXPECT_TRUE(record->isAbstract);
    EXPECT_EQ(nullptr, record->factory);
    ASSERT_NE(nullptr, record->base);
    EXPECT_EQ(CLASS_EditorExtension, record->base->classID);
    // The previous tables go back first, so the registry never points at tables that are already
    // destroyed.
    ClassRegistry::ExchangeTables(previous);
    ClassRegistry::DestroyTables(tables);
}
