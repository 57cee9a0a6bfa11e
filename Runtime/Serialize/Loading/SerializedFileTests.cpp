/*
 * Builds serialized files in memory with the data builder, opens them and checks what the opened
 * file reports and what its objects read back as. Most tests take the same path: fill objects,
 * hand them to a builder, turn it into bytes with Build, damage the bytes where a refusal is
 * wanted, and open them through OpenBytes under a FileRef. The result code must be checked before
 * objects are read, because OpenBytes returns a file object even when opening failed. Expected
 * messages are read from a LogCapture that has to exist before the call that logs. The fixture
 * gives each test its own class registry, so the classes from the support header are the ones
 * known here.
 */
#include "Runtime/Serialize/Loading/SerializedFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Serialize/Loading/SerializedFileTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace serializedfiletest;

namespace
{
// One way of writing a file: format version, byte order of what follows the header, and whether
// type trees are stored. The three vary independently.
struct FileForm
{
    int32_t version;
    bool bigEndian;
    bool typeTrees;
};

// Gives text such as "version 9 big-endian without type trees" for SCOPED_TRACE, so a failure
// inside a loop names the form that caused it.
std::string Describe(const FileForm& form)
{
    return "version " + std::to_string(form.version) + (form.bigEndian ? " big-endian" : " little-endian") +
           (form.typeTrees ? " with type trees" : " without type trees");
}

// Crosses each version from 8 up with both byte orders and both type-tree settings. With 17 as the
// newest version that is 10 times 4, or 40 forms.
std::vector<FileForm> EveryForm()
{
    std::vector<FileForm> forms;
    for (int32_t version = 8; version <= kSerializedFileVersionCurrent; ++version)
        for (bool bigEndian : {false, true})
            for (bool typeTrees : {false, true})
                forms.push_back(FileForm{version, bigEndian, typeTrees});
    return forms;
}

std::vector<uint8_t> Build(SerializedFileBuilder& builder)
{
    std::vector<uint8_t> bytes;
    // A non-fatal check, because gtest's ASSERT macros need a function returning void. After a
    // failed write the caller still gets whatever bytes there are, and its own checks go on to
    // fail.
    EXPECT_TRUE(builder.Write(bytes));
    return bytes;
}

// A value in the file's byte order.
template<class T>
std::vector<uint8_t> Encode(T value, bool bigEndian)
{
    // Swaps for big-endian files only, so the host is taken to be little-endian. The 32-bit value
    // 0x0102 becomes 02 01 00 00, or 00 00 01 02 when swapped.
    if (bigEndian)
        SwapEndianBytes(value);
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// Overwrites in place and never changes the length. Callers name T explicitly because it sets how
// many bytes are written: a plain literal would otherwise be patched as an int even over a 16-bit
// field.
template<class T>
void Patch(std::vector<uint8_t>& bytes, size_t offset, T value, bool bigEndian)
{
    const std::vector<uint8_t> encoded = Encode(value, bigEndian);
    // Keeps the patch inside the buffer. A failure leaves this helper only; the calling test
    // carries on with undamaged bytes.
    ASSERT_LE(offset + encoded.size(), bytes.size());
    std::memcpy(bytes.data() + offset, encoded.data(), encoded.size());
}

// Where the object-table entry of a path ID starts in the metadata: the
// path ID is chosen so that its bytes appear nowhere else.
size_t FindObjectEntry(const std::vector<uint8_t>& bytes, const SerializedFileBuilder& builder, int64_t pathID)
{
    // Newer versions store path IDs in 8 bytes and older ones in 4, and the needle must have the
    // width and byte order of the file to match.
    const bool longIDs = builder.GetVersion() >= kSerializedFileVersionLongPathIDs;
    const std::vector<uint8_t> needle = longIDs ? Encode<int64_t>(pathID, builder.IsBigEndian())
                                                : Encode<int32_t>(static_cast<int32_t>(pathID), builder.IsBigEndian());
    const auto begin = bytes.begin() + builder.GetMetadataOffset();
    const auto end = begin + builder.GetMetadataSize();
    // The search covers the metadata alone, so equal bytes in an object's data cannot match. The
    // first match counts, and the result is an offset from the start of the file, to which callers
    // add the field offsets of the version at hand.
    const auto found = std::search(begin, end, needle.begin(), needle.end());
    EXPECT_NE(found, end);
    return static_cast<size_t>(found - bytes.begin());
}

// Positive and small enough for 32 bits, as is the value one above it, so both can serve as path
// IDs in the versions with short IDs as well as those with long ones.
const int64_t kSentinelPathID = 0x5EA71E11;

class Serialize_SerializedFile : public SerializedFileTest
{
};

// The old recursive PPtr: two 32-bit words.
struct OldPPtr
{
    // The type name goes into the stored tree, so this struct looks there like a script reference,
    // although OldScriptData also uses it for the game object.
    static const char* GetTypeString() { return "PPtr<MonoScript>"; }
    int32_t m_FileID = 0;
    int32_t m_PathID = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FileID, "m_FileID");
        transfer.Transfer(m_PathID, "m_PathID");
    }
};

// How script components were stored before script type indices existed.
struct OldScriptData
{
    static const char* GetTypeString() { return "MonoBehaviour"; }
    OldPPtr m_GameObject;
    uint8_t m_Enabled = 1;
    OldPPtr m_Script;
    int32_t m_Value = 0;
    // Fixed sizes all the way to the script reference: 8 bytes for the game object, 1 for the flag
    // and 3 of padding put m_Script at offset 12. The offset can therefore be worked out from the
    // stored tree without looking at the data.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Script, "m_Script");
        transfer.Transfer(m_Value, "m_Value");
    }
};

// The same with a field of variable size before the script reference.
struct OldScriptDataWithName
{
    static const char* GetTypeString() { return "MonoBehaviour"; }
    // A string's stored length differs from object to object, so the tree alone cannot tell at
    // which offset the reference after it begins.
    std::string m_Name;
    OldPPtr m_Script;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Script, "m_Script");
    }
};

// Stores a plain struct as an object of the script class, together with a tree built from that
// same struct. It returns void so that the ASSERT inside may be used.
template<class Data>
void AddOldScript(SerializedFileBuilder& builder, int64_t pathID, Data& data)
{
    TypeTree tree;
    serializetest::BuildTypeTree(data, tree);
    std::vector<uint8_t> bytes = serializetest::WriteBytes(data);
    // WriteBytes yields little-endian data, and raw objects are given to the builder as finished
    // bytes. The swap needs the tree to know the width of each field, so it runs after the tree is
    // built and before the object is added.
    if (builder.IsBigEndian())
        ASSERT_TRUE(SerializedFileBuilder::SwapObjectData(tree, bytes));
    builder.AddRawObject(pathID, kClassIDMonoBehaviour, bytes.data(), bytes.size(), &tree);
}
}  // namespace

// Writes the same three objects in each form and reads them back, comparing table order, fields,
// references and the reader that was used. A form fails as well if it logs anything at all.
TEST_F(Serialize_SerializedFile, RoundTripsEveryVersionByteOrderAndTypeTreeForm)
{
    PairRecordingPersistentManager references;
    // References are translated through the installed persistent manager while objects are read,
    // so it has to be in place before the first ReadObject and stay until the last.
    basetest::ScopedPersistentManager install(&references);
    for (const FileForm& form : EveryForm())
    {
        SCOPED_TRACE(Describe(form));
        LogCapture log;
        TestAsset first(kMemBaseObject, ObjectCreationMode::CreateDefault);
        TestAsset second(kMemBaseObject, ObjectCreationMode::CreateDefault);
        TestAsset third(kMemBaseObject, ObjectCreationMode::CreateDefault);
        first.Fill(1);
        second.Fill(2);
        third.Fill(3);
        // These instance IDs exist only as keys for the MapReference calls below. The second
        // object keeps a null reference, so that case is covered too.
        first.m_Ref = PPtr<Object>::FromInstanceID(-50);
        third.m_Ref = PPtr<Object>::FromInstanceID(-52);

        // 2 to the power of 40, plus 3, does not fit in 32 bits, so a path ID cut short anywhere
        // on the way would show up. Versions with 32-bit path IDs get 90000 instead.
        const int64_t farPathID = form.version >= kSerializedFileVersionLongPathIDs ? (int64_t(1) << 40) + 3 : 90000;
        SerializedFileBuilder builder(form.version, form.bigEndian);
        builder.SetWriteTypeTrees(form.typeTrees);
        const int32_t shared = builder.AddExternalReference("sharedassets0.assets");
        // Added in the order 2, far, 1 on purpose: the object table has to come out in ascending
        // path-ID order, which the checks on GetObjects rely on.
        builder.AddObject(2, second);
        builder.AddObject(farPathID, third);
        builder.AddObject(1, first);
        builder.MapReference(-50, shared, 3);
        // File ID 0 stands for the file itself, so this reference points at object 2 next door,
        // while the one above points into the external file.
        builder.MapReference(-52, 0, 2);
        const std::vector<uint8_t> bytes = Build(builder);

        int32_t result;
        FileRef file(OpenBytes(bytes, result));
        ASSERT_EQ(kSerializedFileOpened, result);
        EXPECT_EQ(form.version, file->GetVersion());
        EXPECT_EQ(form.bigEndian, file->IsBigEndian());
        EXPECT_EQ(form.typeTrees, file->HasTypeTrees());
        EXPECT_EQ(kSerializedFileTargetPlatform, file->GetTargetPlatform());
        ASSERT_EQ(3u, file->GetObjects().size());
        EXPECT_EQ(1, file->GetObjects()[0].pathID);
        EXPECT_EQ(2, file->GetObjects()[1].pathID);
        EXPECT_EQ(farPathID, file->GetHighestPathID());
        ASSERT_EQ(1u, file->GetExternalReferenceCount());
        EXPECT_EQ("sharedassets0.assets", file->GetExternalReference(0).path);

        const TestAsset* originals[] = {&first, &second, &third};
        const int64_t pathIDs[] = {1, 2, farPathID};
        // Listed in path-ID order like the arrays above. The third object's pair of file 0 and
        // path ID 2 comes back as plain 2 through the pair-recording manager.
        const InstanceID expectedReferences[] = {100000 * shared + 3, kInstanceIDNone, 2};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(kTestAssetClassID, file->GetClassID(pathIDs[i]));
            TestAsset read(kMemBaseObject, ObjectCreationMode::CreateDefault);
            const TypeTree* stored = nullptr;
            // Starts out true so that the check for false below also proves that ReadObject wrote
            // to it.
            bool usedTypeTreeReader = true;
            file->ReadObject(pathIDs[i], 1, true, &stored, &usedTypeTreeReader, read);
            EXPECT_TRUE(read.SameFields(*originals[i])) << "object " << pathIDs[i];
            // The stored layout equals the running one in each form here, so the fast reader must
            // run even where type trees are present. Trees alone must not bring in the tolerant
            // reader.
            EXPECT_FALSE(usedTypeTreeReader);
            // The stored tree is handed out whenever the file has one, whichever reader ran, and
            // is null otherwise.
            EXPECT_EQ(form.typeTrees, stored != nullptr);
            EXPECT_TRUE(read.IsPersistent());
            EXPECT_EQ(0u, read.GetHideFlags());
            EXPECT_EQ(expectedReferences[i], read.m_Ref.GetInstanceID());
        }
        EXPECT_EQ(0u, log.Size()) << (log.Size() ? log.Messages()[0] : "");
    }
}

// Opens nothing but a header, three times: with a known version, with a newer one, and cut short.
// Together the results show the order of the checks.
TEST_F(Serialize_SerializedFile, HeaderAloneIsRefusedOrNamedNewer)
{
    LogCapture log;
    SerializedFileHeader header;
    header.metadataSize = 100;
    // Claims 400 bytes while only the header's own bytes exist, so a file of a known version must
    // fail on its size.
    header.fileSize = 400;
    header.version = 17;
    header.dataOffset = 200;
    uint8_t raw[kSerializedFileHeaderSize];
    WriteSerializedFileHeader(header, raw);
    std::vector<uint8_t> bytes(raw, raw + sizeof(raw));

    int32_t result;
    FileRef valid(OpenBytes(bytes, result));
    EXPECT_EQ(kSerializedFileInvalid, result);
    EXPECT_TRUE(log.Contains("Invalid serialized file \"memory.assets\": the header's file size is larger than the file."));

    log.Clear();
    // The false size is still there, yet the result is now "newer version" and nothing is logged.
    // The version must therefore be judged before the sizes, since a newer format may lay out its
    // fields differently.
    header.version = 18;
    WriteSerializedFileHeader(header, raw);
    bytes.assign(raw, raw + sizeof(raw));
    FileRef newer(OpenBytes(bytes, result));
    EXPECT_EQ(kSerializedFileNewerVersion, result);
    EXPECT_EQ(0u, log.Size());

    // Still holds version 18, but 19 bytes are too few for a header, so the file is invalid and
    // not reported as newer.
    bytes.resize(19);
    FileRef tooShort(OpenBytes(bytes, result));
    EXPECT_EQ(kSerializedFileInvalid, result);
}

TEST_F(Serialize_SerializedFile, EmptyMetadataIsRefusedBeforeAnythingIsReadFromIt)
{
    LogCapture log;
    SerializedFileHeader header;
    header.metadataSize = 0;
    // File size and data offset both equal the header size, so the header agrees with itself and
    // passes. The refusal then has to come from the first attempt to read metadata, of which there
    // are zero bytes.
    header.fileSize = kSerializedFileHeaderSize;
    header.version = 17;
    header.dataOffset = kSerializedFileHeaderSize;
    uint8_t raw[kSerializedFileHeaderSize];
    WriteSerializedFileHeader(header, raw);
    const std::vector<uint8_t> bytes(raw, raw + sizeof(raw));

    int32_t result;
    FileRef empty(OpenBytes(bytes, result));
    EXPECT_EQ(kSerializedFileInvalid, result);
    EXPECT_TRUE(log.Contains("Invalid serialized file \"memory.assets\": its metadata ends before the target platform."));
}

TEST_F(Serialize_SerializedFile, EveryTruncationIsRefused)
{
    LogCapture log;
    // Picks versions across the range, among them 8, which keeps its metadata behind the objects.
    // A cut there loses metadata first, whereas in files with metadata in front it loses object
    // data first.
    for (int32_t version : {8, 9, 11, 14, 17})
    {
        SCOPED_TRACE(version);
        TestAsset asset(kMemBaseObject, ObjectCreationMode::CreateDefault);
        asset.Fill(4);
        SerializedFileBuilder builder(version);
        builder.SetWriteTypeTrees(true);
        builder.AddObject(1, asset);
        builder.AddExternalReference("level1");
        const std::vector<uint8_t> bytes = Build(builder);
        // Tries each length from 0 up to one byte less than the whole file. The full length is
        // left out because that file is valid.
        for (size_t length = 0; length < bytes.size(); ++length)
        {
            // An exact copy of the prefix, so the size passed on is the number of bytes that
            // really exist.
            const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length));
            int32_t result;
            FileRef file(OpenBytes(prefix, result));
            ASSERT_EQ(kSerializedFileInvalid, result) << "length " << length;
        }
    }
}

// Opens an undamaged version 8 file first and then the same file with one object made a single
// byte too long, which pins the exact limit of the object data.
TEST_F(Serialize_SerializedFile, OldFilesKeepMetadataAtTheEndAndObjectsBeforeIt)
{
    LogCapture log;
    TestAsset asset(kMemBaseObject, ObjectCreationMode::CreateDefault);
    asset.Fill(5);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        SerializedFileBuilder builder(8, bigEndian);
        builder.AddObject(kSentinelPathID, asset);
        std::vector<uint8_t> bytes = Build(builder);
        // Metadata is the tail; its first byte is the byte order.
        EXPECT_EQ(bytes.size(), builder.GetMetadataOffset() + builder.GetMetadataSize());
        EXPECT_EQ(bigEndian ? 1 : 0, bytes[builder.GetMetadataOffset()]);

        int32_t result;
        {
            FileRef file(OpenBytes(bytes, result));
            ASSERT_EQ(kSerializedFileOpened, result);
            EXPECT_EQ(bigEndian, file->IsBigEndian());
        }

        // One byte more and the object reaches into the metadata.
        const size_t entry = FindObjectEntry(bytes, builder, kSentinelPathID);
        const uint32_t start = builder.GetPlacements()[0].start;
        // In version 8 an entry holds a 4-byte path ID and a 4-byte start, so the size is at
        // offset 8. With a start of 20 and metadata at 100 the new size would be 81, ending at
        // 101, one byte inside the metadata.
        Patch<uint32_t>(bytes, entry + 8, builder.GetMetadataOffset() - start + 1, bigEndian);
        FileRef overlapping(OpenBytes(bytes, result));
        EXPECT_EQ(kSerializedFileInvalid, result);
        EXPECT_TRUE(log.Contains("lies outside the object data"));
    }
}

// Builds a valid file for each row, damages one field and expects the file to be refused with a
// message giving the reason. Because a single field is wrong each time, the reason shows which
// check caught it.
TEST_F(Serialize_SerializedFile, HostileSizesAndIndicesAreRefusedWithAReason)
{
    // The damage is a plain function pointer, so the lambdas in the table must not capture. What
    // they need comes in through the bytes and the builder.
    struct Case
    {
        const char* what;
        int32_t version;
        void (*damage)(std::vector<uint8_t>& bytes, const SerializedFileBuilder& builder);
        const char* reason;
    };
    // Header fields are big-endian whatever the rest of the file uses, so patches at offsets 0, 4
    // and 12 pass true, while metadata patches pass false for these little-endian files. A version
    // 17 entry has its path ID at 0, start at 8, size at 12 and type index at 16.
    const Case cases[] = {
        {"metadata size beyond the file", 17,
         [](std::vector<uint8_t>& bytes, const SerializedFileBuilder&) { Patch<uint32_t>(bytes, 0, 0x7FFFFFF0u, true); },
         "the metadata does not lie inside the file"},
        {"data offset beyond the file", 17,
         [](std::vector<uint8_t>& bytes, const SerializedFileBuilder&) {
             // One past the end is the smallest offset that is wrong. An offset equal to the file
             // size is allowed, as the test for empty metadata shows.
             Patch<uint32_t>(bytes, 12, static_cast<uint32_t>(bytes.size()) + 1, true);
         },
         "the data offset lies beyond the end of the file"},
        {"file size beyond the bytes", 17,
         [](std::vector<uint8_t>& bytes, const SerializedFileBuilder&) {
             Patch<uint32_t>(bytes, 4, static_cast<uint32_t>(bytes.size()) + 4, true);
         },
         "the header's file size is larger than the file"},
        {"endianness byte", 17, [](std::vector<uint8_t>& bytes, const SerializedFileBuilder&) { bytes[16] = 7; },
         "the endianness byte is neither 0 nor 1"},
        {"object larger than the file", 17,
         [](std::vector<uint8_t>& bytes, const SerializedFileBuilder& builder) {
             // Close to the top of the 32-bit range, where adding a start to the size in 32 bits
             // could wrap round to a small number and slip past the limit.
             Patch<uint32_t>(bytes, FindObjectEntry(bytes, builder, kSentinelPathID) + 12, 0xFFFFFF00u, false);
         },
         "lies outside the object data"},
        {"object start past the end", 17,
         [](std::vector<uint8_t>& bytes, const SerializedFileBuilder& builder) {
             Patch<uint32_t>(bytes, FindObjectEntry(bytes, builder, kSentinelPathID) + 8, 0x7FFFFFFFu, false);
         },
         "lies outside the object data"},
        {"type index past the type table", 17,
         [](std::vector<uint8_t>& bytes, const SerializedFileBuilder& builder) {
             // Both objects have the same class and no script, so they share one type and 0 is the
             // only index in range.
             Patch<uint32_t>(bytes, FindObjectEntry(bytes, builder, kSentinelPathID) + 16, 5u, false);
         },
         "names type 5 of a table of 1 types"},
        {"negative type index", 17,
         [](std::vector<uint8_t>& bytes, const SerializedFileBuilder& builder) {
             // Read as a signed number, -2 is below any upper limit, so the lower end needs a
             // check too.
             Patch<int32_t>(bytes, FindObjectEntry(bytes, builder, kSentinelPathID) + 16, -2, false);
         },
         "names type -2"},
        {"script type index past the script table", 16,
         [](std::vector<uint8_t>& bytes, const SerializedFileBuilder& builder) {
             // Up to version 16 the script type index is in the object entry. Here it follows the
             // 8-byte path ID, start, size and type of 4 bytes each and a 2-byte class ID, which
             // makes offset 22.
             Patch<int16_t>(bytes, FindObjectEntry(bytes, builder, kSentinelPathID) + 22, 3, false);
         },
         "names script type 3 of a table of 0"},
        {"script type index past the script table, in the type table", 17,
         [](std::vector<uint8_t>& bytes, const SerializedFileBuilder& builder) {
             // The type table follows the engine version's text, the target
             // platform, the type-tree flag and the count; its first entry's
             // script type index follows the class ID and the stripped flag.
             size_t at = builder.GetMetadataOffset();
             // The engine version has no fixed length, so its end is found by walking to the
             // terminating null.
             while (bytes[at] != 0)
                 ++at;
             // Past the terminator come 4 bytes of platform, 1 of type-tree flag, 4 of count, 4 of
             // class ID and 1 of stripped flag. The index is thus 15 bytes after the terminator's
             // own position.
             Patch<int16_t>(bytes, at + 1 + 4 + 1 + 4 + 4 + 1, 3, false);
         },
         "names script type 3 of a table of 0"},
        {"object count larger than the metadata", 13,
         [](std::vector<uint8_t>& bytes, const SerializedFileBuilder& builder) {
             // The count is stored directly in front of the first entry, and the sentinel is the
             // first object. The refusal must come before any memory is set aside for the entries.
             Patch<int32_t>(bytes, FindObjectEntry(bytes, builder, kSentinelPathID) - 4, 0x10000000, false);
         },
         "its object table of 268435456 entries does not fit in its metadata"},
        {"object count larger than the metadata, version 17", 17,
         [](std::vector<uint8_t>& bytes, const SerializedFileBuilder& builder) {
             // At 20 bytes an entry this count asks for 5368709120 bytes, more than 32 bits can
             // hold, so the comparison with the remaining metadata has to be made in a wider type.
             Patch<int32_t>(bytes, FindObjectEntry(bytes, builder, kSentinelPathID) - 4, 0x10000000, false);
         },
         "its object table of 268435456 entries does not fit in its metadata"},
        {"negative object count", 13,
         [](std::vector<uint8_t>& bytes, const SerializedFileBuilder& builder) {
             Patch<int32_t>(bytes, FindObjectEntry(bytes, builder, kSentinelPathID) - 4, -1, false);
         },
         "its object table of -1 entries"},
        {"path IDs out of order", 17,
         [](std::vector<uint8_t>& bytes, const SerializedFileBuilder& builder) {
             // Gives the second entry the same path ID as the first. The order must be strictly
             // ascending, so a duplicate is refused by the same rule as a step backwards.
             Patch<int64_t>(bytes, FindObjectEntry(bytes, builder, kSentinelPathID + 1), kSentinelPathID, false);
         },
         "is not in ascending path-ID order"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        TestAsset asset(kMemBaseObject, ObjectCreationMode::CreateDefault);
        asset.Fill(6);
        SerializedFileBuilder builder(c.version);
        builder.AddObject(kSentinelPathID, asset);
        // The second object is there for the ordering case. The other rows damage the first entry,
        // or fields outside the object table.
        builder.AddObject(kSentinelPathID + 1, asset);
        std::vector<uint8_t> bytes = Build(builder);
        c.damage(bytes, builder);
        int32_t result;
        FileRef file(OpenBytes(bytes, result));
        EXPECT_EQ(kSerializedFileInvalid, result);
        // Checked apart from the reason, so each refusal is also shown to name the file.
        EXPECT_TRUE(log.Contains(std::string("Invalid serialized file \"memory.assets\": ")))
            << (log.Size() ? log.Messages()[0] : "");
        EXPECT_TRUE(log.Contains(c.reason)) << (log.Size() ? log.Messages()[0] : "");
    }
}

TEST_F(Serialize_SerializedFile, ExternalReferencesOutsideTheDataFolderRefuseTheFile)
{
    // An absolute path, a step up at the start, a path that goes down one folder and then up two,
    // and a drive letter. The third shows that looking at the beginning of the path is not enough.
    const char* hostile[] = {"/etc/passwd", "../secret.assets", "data/../../x", "C:\\x.assets"};
    for (const char* path : hostile)
    {
        SCOPED_TRACE(path);
        LogCapture log;
        SerializedFileBuilder builder;
        // A good reference comes first, so the message must give index 1 and not merely report the
        // first entry.
        builder.AddExternalReference("sharedassets0.assets");
        builder.AddExternalReference(path);
        int32_t result;
        FileRef file(OpenBytes(Build(builder), result));
        EXPECT_EQ(kSerializedFileInvalid, result);
        EXPECT_TRUE(log.Contains(std::string("external reference 1 names \"") + path +
                                 "\", a path outside the data folder"));
    }
    SerializedFileBuilder builder;
    // Neither an archive path, despite its colon, nor the path of the builtin resources may be
    // mistaken for one that leaves the data folder.
    builder.AddExternalReference("archive:/CAB-0123/CAB-0123");
    builder.AddExternalReference("library/quarn default resources");
    int32_t result;
    FileRef file(OpenBytes(Build(builder), result));
    EXPECT_EQ(kSerializedFileOpened, result);
}

// Overwrites random bytes in five forms of file, 400 times each, then opens the result and reads
// what was accepted. There is no check on values: the test passes if every call returns.
TEST_F(Serialize_SerializedFile, RandomDamageNeverCrashes)
{
    LogCapture log;
    // The fixed seed and the standard's definition of this generator make the damage the same on
    // each run, so a failing round can be repeated.
    std::mt19937 random(20240611);
    for (const FileForm& form : {FileForm{8, false, true}, FileForm{11, true, true}, FileForm{15, false, false},
                                 FileForm{17, true, true}, FileForm{17, false, false}})
    {
        SCOPED_TRACE(Describe(form));
        TestAsset first(kMemBaseObject, ObjectCreationMode::CreateDefault);
        TestAsset second(kMemBaseObject, ObjectCreationMode::CreateDefault);
        first.Fill(7);
        second.Fill(8);
        SerializedFileBuilder builder(form.version, form.bigEndian);
        builder.SetWriteTypeTrees(form.typeTrees);
        builder.AddObject(1, first);
        builder.AddObject(2, second);
        builder.AddExternalReference("level2");
        const std::vector<uint8_t> original = Build(builder);
        for (int round = 0; round < 400; ++round)
        {
            std::vector<uint8_t> bytes = original;
            // Between 1 and 8 bytes are replaced. A position may be hit twice or get the value it
            // already had, so some rounds may leave the file intact.
            const int flips = 1 + static_cast<int>(random() % 8);
            for (int i = 0; i < flips; ++i)
                bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
            int32_t result;
            FileRef file(OpenBytes(bytes, result));
            // Being refused is a valid outcome, and a refused file must not be asked for its
            // objects.
            if (result != kSerializedFileOpened)
                continue;
            for (const SerializedObjectEntry& entry : file->GetObjects())
            {
                TestAsset read(kMemBaseObject, ObjectCreationMode::CreateDefault);
                // Each entry is read into a TestAsset whatever class the damaged table now gives
                // it, so the reader also meets objects whose bytes do not fit the fields.
                file->ReadObject(entry.pathID, 1, true, nullptr, nullptr, read);
            }
        }
    }
}

// The file has no objects and is refused all the same, so the platform is compared even when there
// is nothing to load.
TEST_F(Serialize_SerializedFile, OtherBuildTargetsAreRefused)
{
    LogCapture log;
    SerializedFileBuilder builder;
    builder.SetTargetPlatform(13);
    int32_t result;
    FileRef file(OpenBytes(Build(builder), result));
    EXPECT_EQ(kSerializedFileInvalid, result);
    EXPECT_TRUE(log.Contains(
        "The file can not be loaded because it was created for another build target that is not compatible with this "
        "platform.\nPlease make sure to build AssetBundles using the build target platform that it is used by.\nFile's "
        "Build target is: 13\n"));
}

// The engine version has to match only if the file holds an object, stores no type trees and is
// not opened as builtin resources. Each of the three ways out has its own row with the same
// foreign version.
TEST_F(Serialize_SerializedFile, FilesWithoutTypeTreesMustComeFromThisEngineVersion)
{
    struct Case
    {
        const char* engineVersion;
        bool typeTrees;
        int32_t options;
        bool withObject;
        bool accepted;
    };
    // In the last two rows the text before the line break is the same and matches no engine
    // version, so the part behind the break decides: 2 is accepted and 3 is not.
    const Case cases[] = {
        {"6.2.7x4", false, 0, true, true},
        {"5.0.0f1", false, 0, true, false},
        {"5.0.0f1", true, 0, true, true},
        {"5.0.0f1", false, kSerializedFileOptionBuiltinResources, true, true},
        {"5.0.0f1", false, 0, false, true},
        {"anything\n2", false, 0, true, true},
        {"anything\n3", false, 0, true, false},
    };
    TestAsset asset(kMemBaseObject, ObjectCreationMode::CreateDefault);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.engineVersion);
        LogCapture log;
        SerializedFileBuilder builder;
        builder.SetEngineVersion(c.engineVersion);
        builder.SetWriteTypeTrees(c.typeTrees);
        if (c.withObject)
            builder.AddObject(1, asset);
        int32_t result;
        FileRef file(OpenBytes(Build(builder), result, c.options));
        // The result is compared in accepted rows as well, while the message is looked for only
        // after a refusal.
        EXPECT_EQ(c.accepted ? kSerializedFileOpened : kSerializedFileInvalid, result);
        if (!c.accepted)
            EXPECT_TRUE(log.Contains(std::string("Invalid serialized file version. File: \"memory.assets\". Expected "
                                                 "version: 6.2.7x4. Actual version: ") +
                                     c.engineVersion + "."));
    }
}

TEST_F(Serialize_SerializedFile, Version17RefusesClassIDsBeyond16Bits)
{
    LogCapture log;
    const uint8_t data[4] = {1, 2, 3, 4};
    SerializedFileBuilder builder;
    // 70000 does not fit in 16 bits. Cut down to them it would become 4464 and pass for another
    // class, which is why the whole file is refused.
    builder.AddRawObject(1, 70000, data, sizeof(data));
    int32_t result;
    FileRef file(OpenBytes(Build(builder), result));
    EXPECT_EQ(kSerializedFileInvalid, result);
    EXPECT_TRUE(log.Contains("Invalid serialized file version. File: \"memory.assets\" uses new 32-bit ClassIDs and "
                             "cannot be loaded with this version anymore."));
}

// Opens files with retired class IDs and script references and checks the object table afterwards.
// The replacement has to be finished when opening returns, because no object is read here.
TEST_F(Serialize_SerializedFile, RetiredClassIDsAndTheDefaultScriptAreReplaced)
{
    const uint8_t data[4] = {0, 0, 0, 0};
    // Up to version 16 the class and script are given per object, whereas in version 17 an entry
    // takes them from the type it names. The outcome must be the same.
    for (int32_t version : {11, 14, 16, 17})
    {
        SCOPED_TRACE(version);
        SerializedFileBuilder builder(version);
        const int32_t byPath = builder.AddExternalReference("Library/Quarn Default Resources");
        GUID builtin;
        // The path of this reference says nothing about builtin resources, so it can be recognised
        // by its GUID alone.
        builtin.data[2] = 14;
        const int32_t byGUID = builder.AddExternalReference("elsewhere", builtin);
        const int32_t other = builder.AddExternalReference("sharedassets0.assets");
        // Two script types name the default script, one through the path and one through the GUID.
        // The next three each miss by one thing: the path ID, the external file, or being in the
        // file itself.
        const int16_t scriptByPath = builder.AddScriptType(byPath, kDefaultResourcesScriptPathID);
        const int16_t scriptByGUID = builder.AddScriptType(byGUID, kDefaultResourcesScriptPathID);
        const int16_t otherPathID = builder.AddScriptType(byPath, kDefaultResourcesScriptPathID + 1);
        const int16_t otherFile = builder.AddScriptType(other, kDefaultResourcesScriptPathID);
        const int16_t local = builder.AddScriptType(0, kDefaultResourcesScriptPathID);
        const int32_t classes[] = {241, 243, 245, 1012, 5, 240};
        int64_t pathID = 1;
        // Path IDs count up from 1 across both loops, so the table keeps the order of adding and
        // the expected arrays can be compared by position.
        for (int32_t classID : classes)
            builder.AddRawObject(pathID++, classID, data, sizeof(data));
        for (int16_t script : {scriptByPath, scriptByGUID, otherPathID, otherFile, local})
            builder.AddRawObject(pathID++, kClassIDMonoBehaviour, data, sizeof(data), nullptr, script);

        int32_t result;
        FileRef file(OpenBytes(Build(builder), result));
        ASSERT_EQ(kSerializedFileOpened, result);
        // 241, 243, 245 and 1012 are replaced, while 5 and 240 stay as they are. The two objects
        // using the default script become class 218, and the other three remain script components.
        const int32_t expected[] = {240, 273, 272, 1011, 5, 240, 218, 218, 114, 114, 114};
        // A replaced script object also loses its script type and gets -1, so it no longer counts
        // as having a script. The near misses keep their index.
        const int16_t expectedScripts[] = {-1, -1, -1, -1, -1, -1, -1, -1, otherPathID, otherFile, local};
        ASSERT_EQ(11u, file->GetObjects().size());
        for (size_t i = 0; i < 11; ++i)
        {
            EXPECT_EQ(expected[i], file->GetObjects()[i].classID) << i;
            EXPECT_EQ(expectedScripts[i], file->GetObjects()[i].scriptTypeIndex) << i;
        }
    }
}

// In versions 8 to 10 the script table has to be built during opening: the stored tree gives the
// offset of m_Script, and the reference is then read from each object's bytes in the file's byte
// order.
TEST_F(Serialize_SerializedFile, OldFilesTakeScriptReferencesFromTheObjectData)
{
    for (int32_t version : {8, 9, 10})
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(std::to_string(version) + (bigEndian ? " big-endian" : ""));
            LogCapture log;
            SerializedFileBuilder builder(version, bigEndian);
            builder.SetWriteTypeTrees(true);
            OldScriptData first;
            first.m_Script.m_FileID = 1;
            first.m_Script.m_PathID = 77;
            // The same script with another field value, so the two objects must share one entry
            // and equality has to rest on the reference alone.
            OldScriptData second = first;
            second.m_Value = 5;
            OldScriptData third;
            third.m_Script.m_FileID = 2;
            // A negative path ID shows that the 32-bit value keeps its sign when widened to 64
            // bits.
            third.m_Script.m_PathID = -88;
            AddOldScript(builder, 10, first);
            // The object with the other script goes between the two that share one. Entries appear
            // in the order scripts are first met, which gives the indices 0, 1 and 0.
            AddOldScript(builder, 11, third);
            AddOldScript(builder, 12, second);
            int32_t result;
            FileRef file(OpenBytes(Build(builder), result));
            ASSERT_EQ(kSerializedFileOpened, result) << (log.Size() ? log.Messages()[0] : "");
            ASSERT_EQ(2u, file->GetScriptTypes().size());
            EXPECT_EQ(1, file->GetScriptTypes()[0].fileID);
            EXPECT_EQ(77, file->GetScriptTypes()[0].pathID);
            EXPECT_EQ(2, file->GetScriptTypes()[1].fileID);
            EXPECT_EQ(-88, file->GetScriptTypes()[1].pathID);
            EXPECT_EQ(0, file->GetObjects()[0].scriptTypeIndex);
            EXPECT_EQ(1, file->GetObjects()[1].scriptTypeIndex);
            EXPECT_EQ(0, file->GetObjects()[2].scriptTypeIndex);

            int32_t classID;
            ScriptTypeEntry script;
            MemoryLabel label;
            // Object 11 is the one with the second script, so the lookup has to go through its
            // index and cannot pass by returning the first entry.
            ASSERT_TRUE(file->GetObjectInfo(11, classID, script, label));
            EXPECT_EQ(kClassIDMonoBehaviour, classID);
            EXPECT_EQ(2, script.fileID);
            EXPECT_EQ(kMemBaseObject, label);
        }
    }
}

TEST_F(Serialize_SerializedFile, ScriptReferencesThatCannotBeFoundRefuseOldFiles)
{
    const uint8_t data[16] = {};
    {
        // No stored tree at all.
        LogCapture log;
        SerializedFileBuilder builder(9);
        // Without a tree nothing says where in the bytes the reference is, and guessing an offset
        // would tie objects to wrong scripts, so the file is refused.
        builder.AddRawObject(1, kClassIDMonoBehaviour, data, sizeof(data));
        int32_t result;
        FileRef file(OpenBytes(Build(builder), result));
        EXPECT_EQ(kSerializedFileInvalid, result);
        EXPECT_TRUE(log.Contains("Script extraction failure"));
    }
    {
        // A field of variable size before the reference.
        LogCapture log;
        SerializedFileBuilder builder(9);
        builder.SetWriteTypeTrees(true);
        OldScriptDataWithName named;
        AddOldScript(builder, 1, named);
        int32_t result;
        FileRef file(OpenBytes(Build(builder), result));
        EXPECT_EQ(kSerializedFileInvalid, result);
        EXPECT_TRUE(log.Contains("Script extraction failure"));
    }
    {
        // A tree that says the reference lies beyond the object's bytes.
        LogCapture log;
        SerializedFileBuilder builder(9);
        OldScriptData script;
        TypeTree tree;
        serializetest::BuildTypeTree(script, tree);
        builder.SetWriteTypeTrees(true);
        // The tree puts m_Script at offset 12 and the object has just 12 bytes, so the reference
        // would begin exactly where the data ends. The tree's offset must be checked against the
        // object's size before reading.
        builder.AddRawObject(1, kClassIDMonoBehaviour, data, 12, &tree);
        int32_t result;
        FileRef file(OpenBytes(Build(builder), result));
        EXPECT_EQ(kSerializedFileInvalid, result);
        EXPECT_TRUE(log.Contains("Script extraction failure"));
    }
}

// Writes objects in the old layout and reads them as the current class. Fields must be matched by
// name, converted where the type changed, skipped where the class lacks them and left alone where
// the data does.
TEST_F(Serialize_SerializedFile, ChangedLayoutsAreReadByFieldName)
{
    // The persistent manager installs the converters; files are read while
    // it exists.
    RegisterBuiltinTypeTreeConverters();
    for (const FileForm& form : {FileForm{9, false, true}, FileForm{11, true, true}, FileForm{15, false, true},
                                 FileForm{17, false, true}, FileForm{17, true, true}})
    {
        SCOPED_TRACE(Describe(form));
        LogCapture log;
        TestAssetOldLayout old(kMemBaseObject, ObjectCreationMode::CreateDefault);
        old.m_Float = 2.5f;
        old.m_Obsolete = 99;
        // Stored as a 32-bit "int" and read into a 16-bit field, which needs one of the converters
        // registered above. The negative value shows that the sign survives.
        old.m_Short = -1234;
        old.m_Text = "kept by name";
        old.m_Int = 31;
        TestAssetOldLayout other(kMemBaseObject, ObjectCreationMode::CreateDefault);
        other.m_Int = 32;
        TestAsset current(kMemBaseObject, ObjectCreationMode::CreateDefault);
        current.Fill(9);
        SerializedFileBuilder builder(form.version, form.bigEndian);
        builder.SetWriteTypeTrees(true);
        builder.AddObject(1, old);
        builder.AddObject(2, other);
        int32_t result;
        FileRef file(OpenBytes(Build(builder), result));
        ASSERT_EQ(kSerializedFileOpened, result);

        TestAsset read(kMemBaseObject, ObjectCreationMode::CreateDefault);
        // A value the data does not contain, set beforehand so the check below can tell an
        // untouched field from one reset to zero.
        read.m_Big = 555;
        bool usedTypeTreeReader = false;
        file->ReadObject(1, 1, true, nullptr, &usedTypeTreeReader, read);
        EXPECT_TRUE(usedTypeTreeReader);
        EXPECT_EQ(2.5f, read.m_Float);
        EXPECT_EQ(-1234, read.m_Short);
        EXPECT_EQ("kept by name", read.m_Text);
        EXPECT_EQ(31, read.m_Int);
        // Absent from the data: untouched.
        EXPECT_EQ(555, read.m_Big);
        const int32_t typeKey = file->GetObjects()[0].typeKey;
        // The outcome of the layout comparison is kept with the type, so later objects of that
        // type need not be compared again.
        EXPECT_EQ(kTypeComparisonDifferent, file->FindTypeEntry(typeKey)->comparison);

        // The second object has the same type and so relies on the remembered result. It must go
        // through the tolerant reader too, or the changed field order would give wrong values.
        TestAsset next(kMemBaseObject, ObjectCreationMode::CreateDefault);
        file->ReadObject(2, 1, true, nullptr, &usedTypeTreeReader, next);
        EXPECT_TRUE(usedTypeTreeReader);
        EXPECT_EQ(32, next.m_Int);
        // Reading by name may use up fewer or other fields than the class has, and this must not
        // be reported as a layout mismatch.
        EXPECT_EQ(0u, log.Size()) << (log.Size() ? log.Messages()[0] : "");
    }
    // The converters are shared by the whole process, so they are taken out again and other tests
    // start without them.
    ClearTypeTreeConverters();
}

TEST_F(Serialize_SerializedFile, EqualLayoutsAreComparedOnceAndReadFast)
{
    TestAsset asset(kMemBaseObject, ObjectCreationMode::CreateDefault);
    asset.Fill(10);
    SerializedFileBuilder builder(17);
    builder.SetWriteTypeTrees(true);
    builder.AddObject(1, asset);
    builder.AddObject(2, asset);
    int32_t result;
    FileRef file(OpenBytes(Build(builder), result));
    ASSERT_EQ(kSerializedFileOpened, result);
    const int32_t typeKey = file->GetObjects()[0].typeKey;
    // Opening does not compare layouts. The type stays undecided until an object of it is read for
    // the first time.
    EXPECT_EQ(kTypeComparisonUnknown, file->FindTypeEntry(typeKey)->comparison);
    TestAsset read(kMemBaseObject, ObjectCreationMode::CreateDefault);
    bool usedTypeTreeReader = true;
    file->ReadObject(2, 1, true, nullptr, &usedTypeTreeReader, read);
    EXPECT_FALSE(usedTypeTreeReader);
    // Reading one object settles the question for the type that both objects share.
    EXPECT_EQ(kTypeComparisonEqual, file->FindTypeEntry(typeKey)->comparison);
    EXPECT_TRUE(read.SameFields(asset));
}

TEST_F(Serialize_SerializedFile, ObjectsOfAnotherSizeAreReportedByClass)
{
    TestAsset asset(kMemBaseObject, ObjectCreationMode::CreateDefault);
    asset.Fill(11);
    std::vector<uint8_t> data = serializetest::WriteBytes(asset);
    // Eight bytes more than the class reads. The file has no type trees to compare, so the number
    // of bytes consumed is the only sign that the layouts differ.
    data.resize(data.size() + 8, 0);
    TestScript script(kMemBaseObject, ObjectCreationMode::CreateDefault);
    std::vector<uint8_t> scriptData = serializetest::WriteBytes(script);
    scriptData.resize(scriptData.size() + 4, 0);

    SerializedFileBuilder builder;
    builder.AddRawObject(1, kTestAssetClassID, data.data(), data.size());
    builder.AddRawObject(2, kTestScriptClassID, scriptData.data(), scriptData.size());
    int32_t result;
    FileRef file(OpenBytes(Build(builder), result));
    ASSERT_EQ(kSerializedFileOpened, result);

    // Created after opening, so it holds only what the reads log.
    LogCapture log;
    TestAsset read(kMemBaseObject, ObjectCreationMode::CreateDefault);
    file->ReadObject(1, 1, true, nullptr, nullptr, read);
    // The extra bytes come after the last field, so the values are still right. A mismatch is
    // reported but does not undo the read.
    EXPECT_TRUE(read.SameFields(asset));
    const std::string sizes = "(Read " + std::to_string(data.size() - 8) + " bytes but expected " +
                              std::to_string(data.size()) + " bytes)";
    EXPECT_TRUE(log.Contains("Mismatched serialization in the builtin class 'TestAsset'. " + sizes));

    TestScript readScript(kMemBaseObject, ObjectCreationMode::CreateDefault);
    file->ReadObject(2, 1, true, nullptr, nullptr, readScript);
    // This test installs no script name resolver, so the report cannot name the script and uses
    // its general wording.
    EXPECT_TRUE(log.Contains("A script behaviour (script unknown or not yet loaded) has a different serialization "
                             "layout when loading. (Read " +
                             std::to_string(scriptData.size() - 4) + " bytes but expected " +
                             std::to_string(scriptData.size()) +
                             " bytes)\nDid you #ifdef QUARN_EDITOR a section of your serialized properties in any of "
                             "your scripts?"));

    // Absent path IDs read nothing.
    log.Clear();
    file->ReadObject(3, 1, true, nullptr, nullptr, read);
    EXPECT_EQ(0u, log.Size());
}

// Opens the same bytes with and without the builtin option, so any difference in the object comes
// from the option and not from the data.
TEST_F(Serialize_SerializedFile, BuiltinResourceObjectsGetEveryHideFlag)
{
    TestAsset asset(kMemBaseObject, ObjectCreationMode::CreateDefault);
    SerializedFileBuilder builder;
    builder.AddObject(1, asset);
    const std::vector<uint8_t> bytes = Build(builder);
    for (bool builtin : {false, true})
    {
        int32_t result;
        FileRef file(OpenBytes(bytes, result, builtin ? kSerializedFileOptionBuiltinResources : 0));
        ASSERT_EQ(kSerializedFileOpened, result);
        // Opening adds an option of its own to those passed in, so GetOptions does not simply
        // return the argument.
        EXPECT_EQ(builtin ? kSerializedFileOptionBuiltinResources | kSerializedFileOptionAlways
                          : kSerializedFileOptionAlways,
                  file->GetOptions());
        TestAsset read(kMemBaseObject, ObjectCreationMode::CreateDefault);
        file->ReadObject(1, 1, false, nullptr, nullptr, read);
        // 0x3F sets the six lowest bits. The object itself stores no hide flags here; ReadObject
        // sets them from the file's options.
        EXPECT_EQ(builtin ? 0x3Fu : 0u, read.GetHideFlags());
        // The caller passed false, so the object must not be marked persistent merely because it
        // came from a file.
        EXPECT_FALSE(read.IsPersistent());
    }
}

// Each object stands for one case: classes 5 and 300 are not registered, 400 is also too high for
// the bitset, one class is abstract, and TestAsset can be created.
TEST_F(Serialize_SerializedFile, ClassQueriesSkipUnknownAndHighClassIDs)
{
    const uint8_t data[4] = {};
    SerializedFileBuilder builder;
    builder.AddRawObject(3, 5, data, sizeof(data));
    builder.AddRawObject(4, 300, data, sizeof(data));
    builder.AddRawObject(9, 400, data, sizeof(data));
    builder.AddRawObject(12, kTestAbstractAssetClassID, data, sizeof(data));
    TestAsset asset(kMemBaseObject, ObjectCreationMode::CreateDefault);
    builder.AddObject(20, asset);
    int32_t result;
    FileRef file(OpenBytes(Build(builder), result));
    ASSERT_EQ(kSerializedFileOpened, result);

    dynamic_array<int64_t> pathIDs(kMemTempAlloc);
    file->GetAllPathIDs(pathIDs);
    // Of the five objects just the TestAsset has a registered class with a factory, so it is the
    // only one listed.
    ASSERT_EQ(1u, pathIDs.size());
    EXPECT_EQ(20, pathIDs[0]);

    const std::bitset<kClassIDSpace> used = file->GetUsedClassIDs();
    // The bitset does not ask the registry, so the unregistered classes 5 and 300 count. 400, 1020
    // and 1021 are past its end and must be left out without touching memory beyond it.
    EXPECT_EQ(2u, used.count());
    EXPECT_TRUE(used.test(5));
    EXPECT_TRUE(used.test(300));
    EXPECT_EQ(20, file->GetHighestPathID());
    // Being in the table is enough for HasObject. That class 400 is unknown makes no difference.
    EXPECT_TRUE(file->HasObject(9));
    EXPECT_FALSE(file->HasObject(10));
    EXPECT_EQ(-1, file->GetClassID(10));
    EXPECT_TRUE(SerializedAssetFile::IsScriptTypeKey(-1));
    EXPECT_FALSE(SerializedAssetFile::IsScriptTypeKey(0));

    SerializedFileBuilder empty;
    FileRef emptyFile(OpenBytes(Build(empty), result));
    ASSERT_EQ(kSerializedFileOpened, result);
    EXPECT_EQ(0, emptyFile->GetHighestPathID());
}

TEST_F(Serialize_SerializedFile, ObjectsAreFoundByPathIDWithOrWithoutGapsBetweenThem)
{
    // Path IDs without gaps are found by position alone; with gaps through
    // the index. Either way every listed path ID is found with its own class
    // and nothing else is, below, between or beyond them.
    struct Case
    {
        const char* what;
        std::vector<int64_t> listed;
        std::vector<int64_t> absent;
    };
    // The last row spreads path IDs over nearly the whole 64-bit range, where subtracting the
    // first from the last overflows a signed integer. The check for gaps must not mistake such a
    // file for an unbroken run. The "gaps" row, with six objects, gets an index of 16 slots.
    const Case cases[] = {
        {"one object", {5}, {4, 6, 0, -5}},
        {"a run from 1", {1, 2, 3, 4, 5, 6, 7, 8}, {0, 9, -1, 100, INT64_MIN, INT64_MAX}},
        {"a run through 0", {-2, -1, 0, 1, 2}, {-3, 3, INT64_MIN}},
        {"gaps", {1, 2, 4, 8, 9, 1000}, {0, 3, 5, 7, 10, 999, 1001, -1}},
        {"far apart", {INT64_MIN + 1, -7, 3, INT64_MAX}, {INT64_MIN, 0, 4, INT64_MAX - 1}},
    };
    const uint8_t data[4] = {};
    for (const Case& c : cases)
    {
        SerializedFileBuilder builder;
        // Each object gets its own class ID, 100 and up, so GetClassID shows whether the right
        // entry was found and not merely that one was.
        for (size_t i = 0; i < c.listed.size(); ++i)
            builder.AddRawObject(c.listed[i], 100 + static_cast<int32_t>(i), data, sizeof(data));
        int32_t result;
        FileRef file(OpenBytes(Build(builder), result));
        ASSERT_EQ(kSerializedFileOpened, result) << c.what;
        for (size_t i = 0; i < c.listed.size(); ++i)
        {
            EXPECT_TRUE(file->HasObject(c.listed[i])) << c.what << " " << c.listed[i];
            EXPECT_EQ(100 + static_cast<int32_t>(i), file->GetClassID(c.listed[i])) << c.what << " " << c.listed[i];
        }
        for (int64_t pathID : c.absent)
        {
            EXPECT_FALSE(file->HasObject(pathID)) << c.what << " " << pathID;
            EXPECT_EQ(-1, file->GetClassID(pathID)) << c.what << " " << pathID;
        }
    }
    // With no objects there is neither a first path ID to count from nor an index to probe, so a
    // lookup has to stop before using either.
    SerializedFileBuilder empty;
    int32_t result;
    FileRef emptyFile(OpenBytes(Build(empty), result));
    ASSERT_EQ(kSerializedFileOpened, result);
    EXPECT_FALSE(emptyFile->HasObject(0));
    EXPECT_FALSE(emptyFile->HasObject(1));
}

// Reads the same object from a file of each byte order and looks at the image the class routine
// saw. The file owns an image in both cases; only the little-endian reader passes it on.
TEST_F(Serialize_SerializedFile, OnlyLittleEndianReadsSeeResourceImages)
{
    TestAsset asset(kMemBaseObject, ObjectCreationMode::CreateDefault);
    for (bool bigEndian : {false, true})
    {
        SerializedFileBuilder builder(17, bigEndian);
        builder.AddObject(1, asset);
        ResourceImageGroup images;
        // Allocated with QUARN_NEW because the file takes the group over when it is opened. The
        // test must not free it afterwards.
        images.images[0] = QUARN_NEW(ResourceImage, kMemResource)();
        images.images[0]->GetBytes().push_back(42);
        // Kept just to compare addresses later. The image lives as long as the file.
        const ResourceImage* image = images.images[0];
        int32_t result;
        FileRef file(OpenBytes(Build(builder), result, 0, images));
        ASSERT_EQ(kSerializedFileOpened, result);
        EXPECT_EQ(image, file->GetResourceImage(0));
        TestAsset read(kMemBaseObject, ObjectCreationMode::CreateDefault);
        file->ReadObject(1, 1, true, nullptr, nullptr, read);
        EXPECT_EQ(bigEndian ? nullptr : image, read.seenImage);
    }
}

TEST_F(Serialize_SerializedFile, SideFilesAreReadWholeExceptStreamedOnes)
{
    // Loading side files needs the file system, which another part of the test program may already
    // have created. It is created here only when absent, and taken down at the end only in that
    // case.
    const bool ownFileSystem = GetFileSystemPointer() == nullptr;
    if (ownFileSystem)
        CreateFileSystem();
    TestAsset asset(kMemBaseObject, ObjectCreationMode::CreateDefault);
    SerializedFileBuilder builder;
    builder.AddObject(1, asset);
    // Fills slots 0 and 2 and leaves slot 1 empty, so the checks below cover a file that is
    // loaded, one that does not exist and one that exists but must be left to streaming.
    builder.SetResourceImage(0, "GPU", 3);
    builder.SetResourceImage(2, "streamed", 8);
    const std::string path = PathOf("sharedassets0.assets");
    ASSERT_TRUE(builder.WriteToFile(path));

    ResourceImageGroup images;
    LoadResourceImages(path.c_str(), images);
    ASSERT_NE(nullptr, images.images[0]);
    EXPECT_EQ("GPU", std::string(reinterpret_cast<const char*>(images.images[0]->GetData()), images.images[0]->GetSize()));
    EXPECT_EQ(nullptr, images.images[1]);
    // Null although the builder was given data for this slot: the loader leaves ".resS" alone.
    EXPECT_EQ(nullptr, images.images[2]);
    EXPECT_STREQ("resS", GetResourceImageExtension(2));
    // The images were never handed to a serialized file, so freeing them falls to the test.
    FreeResourceImages(images);
    if (ownFileSystem)
        DestroyFileSystem();
}

// Objects 3 and 4 have an unregistered class and object 6 an abstract one, splitting the assets
// into the runs 1 to 2, 5 and 7. An answer remembered for one class must not carry over to the
// next object of another.
TEST_F(Serialize_SerializedFile, ObjectListsGiveEachLoadableObjectWithItsClassAcrossRunsOfOneClass)
{
    // Runs of one class broken by classes that cannot be made.
    const uint8_t data[4] = {};
    TestAsset asset(kMemBaseObject, ObjectCreationMode::CreateDefault);
    SerializedFileBuilder builder;
    builder.AddObject(1, asset);
    builder.AddObject(2, asset);
    builder.AddRawObject(3, 5, data, sizeof(data));
    builder.AddRawObject(4, 5, data, sizeof(data));
    builder.AddObject(5, asset);
    builder.AddRawObject(6, kTestAbstractAssetClassID, data, sizeof(data));
    builder.AddObject(7, asset);
    int32_t result;
    FileRef file(OpenBytes(Build(builder), result));
    ASSERT_EQ(kSerializedFileOpened, result);

    dynamic_array<int64_t> pathIDs(kMemTempAlloc);
    file->GetAllPathIDs(pathIDs);
    dynamic_array<int64_t> listedPathIDs(kMemTempAlloc);
    dynamic_array<int32_t> listedClassIDs(kMemTempAlloc);
    file->GetAllPathIDsAndClassIDs(listedPathIDs, listedClassIDs);
    const std::vector<int64_t> expected = {1, 2, 5, 7};
    EXPECT_EQ(std::vector<int64_t>(pathIDs.begin(), pathIDs.end()), expected);
    EXPECT_EQ(std::vector<int64_t>(listedPathIDs.begin(), listedPathIDs.end()), expected);
    // The two lists run side by side, one class ID for each path ID, so their lengths must agree.
    ASSERT_EQ(listedClassIDs.size(), expected.size());
    for (int32_t classID : listedClassIDs)
        EXPECT_EQ(classID, kTestAssetClassID);

    // A listing appends to what the arrays hold.
    file->GetAllPathIDsAndClassIDs(listedPathIDs, listedClassIDs);
    // The second call adds the same four entries behind the first four in both arrays. Callers who
    // want a fresh list have to clear the arrays themselves.
    const std::vector<int64_t> twice = {1, 2, 5, 7, 1, 2, 5, 7};
    EXPECT_EQ(std::vector<int64_t>(listedPathIDs.begin(), listedPathIDs.end()), twice);
    EXPECT_EQ(std::vector<int32_t>(listedClassIDs.begin(), listedClassIDs.end()),
              std::vector<int32_t>(twice.size(), kTestAssetClassID));
}
