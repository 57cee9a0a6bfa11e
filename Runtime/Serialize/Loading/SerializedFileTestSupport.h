// Test support for serialized files and the persistent manager: small
// persistent classes, a fixture that runs each test against a class registry
// of its own and a temporary folder, and helpers to open files built by the
// data builder. Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialize/Loading/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

// The six entry points of a test class, defined in its body.
#define SERIALIZEDFILETEST_OBJECT_SERIALIZE(TYPE)                                                   \
public:                                                                                             \
    void Transfer_BinaryWrite(BinaryWriteTransfer& transfer) override { Transfer(transfer); }       \
    void Transfer_BinaryRead(BinaryReadTransfer& transfer) override { Transfer(transfer); }         \
    void Transfer_SwappedBinaryRead(SwappedBinaryReadTransfer& transfer) override { Transfer(transfer); } \
    void Transfer_ReferenceRemap(ReferenceRemapTransfer& transfer) override { Transfer(transfer); } \
    void Transfer_TypeTreeBuild(TypeTreeBuildTransfer& transfer) override                           \
    {                                                                                               \
        transfer.BeginTransfer(CommonString::gLiteral_Base, #TYPE, this, kNoTransferFlags);         \
        Transfer(transfer);                                                                         \
        transfer.EndTransfer();                                                                     \
    }                                                                                               \
    void Transfer_TypeTreeRead(TypeTreeReadTransfer& transfer) override                             \
    {                                                                                               \
        ConversionFunction* converter = nullptr;                                                    \
        const int32_t found = transfer.BeginTransfer(CommonString::gLiteral_Base, #TYPE, &converter, \
                                                     kTypeTreeAcceptAnyType);                       \
        if (found > 0)                                                                              \
            Transfer(transfer);                                                                     \
        if (found != 0)                                                                             \
            transfer.EndTransfer();                                                                 \
    }

namespace serializedfiletest
{
// The IDs from 1020 to 1022 lie above the 327 IDs that GetUsedClassIDs records, so objects of
// these classes do not show up in its bitset. The script ID has to stay 114, the class ID script
// components carry in the files.
enum : int32_t
{
    kTestAssetClassID = 1020,
    kTestAbstractAssetClassID = 1021,
    kTestRecursiveAssetClassID = 1022,
    kTestScriptClassID = 114,
};

// A persistent class with a field of every kind the stream distinguishes.
class TestAsset : public Object
{
    // Makes this the class registered under the test asset ID. TestAssetOldLayout writes under the
    // same ID, so its stored objects are matched against the fields below.
    QUARN_DECLARE_OBJECT_CLASS(TestAsset, Object, kTestAssetClassID)
    SERIALIZEDFILETEST_OBJECT_SERIALIZE(TestAsset)
public:
    TestAsset(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode), m_Values(label) {}

    // One routine serves writing, both binary readers, reference remapping and the type-tree
    // passes. The order of the calls is therefore the stored layout, and the names are what the
    // tolerant reader matches by, so changing either changes what counts as an equal layout.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Compiled for the little-endian binary reader alone. A swapped or type-tree read leaves
        // seenImage as it was, which is null in a new object.
        if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
            seenImage = GetResourceImage(transfer.GetCachedReader().GetResourceImage(), 0);
        transfer.Transfer(m_Int, "m_Int");
        transfer.Transfer(m_Float, "m_Float");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Flag, "m_Flag");
        // The flag takes one byte, so the stream is padded here before the 64-bit field. Writer
        // and reader share this call and thus skip the same padding.
        transfer.Align();
        transfer.Transfer(m_Big, "m_Big");
        transfer.Transfer(m_Short, "m_Short");
        transfer.Align();
        transfer.Transfer(m_Ref, "m_Ref");
        transfer.Transfer(m_Double, "m_Double");
    }

    // Records the call and its mode without calling the base class, so a test can tell how often
    // and in which mode an object was woken.
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        ++awakeCount;
        lastAwakeMode = mode;
    }

    static void RegisterClass() { RegisterObjectClass<TestAsset>(false); }

    // Gives each seed distinct, repeatable values. Seed 3 yields m_Int -3007, m_Float 1.75, "asset
    // 3", the values 300 to 303, a set flag and m_Short -303. The reference is left alone, because
    // what it reads back as depends on the installed persistent manager.
    void Fill(int seed)
    {
        m_Int = -1000 * seed - 7;
        m_Float = 0.5f * static_cast<float>(seed) + 0.25f;
        m_Text = "asset " + std::to_string(seed);
        m_Values.clear();
        // The length runs from 1 to 5 with the seed: seed 4 gives five values and seed 5 a single
        // one, so objects of one class differ in stored size.
        for (int i = 0; i < seed % 5 + 1; ++i)
            m_Values.push_back(seed * 100 + i);
        m_Flag = (seed & 1) != 0;
        m_Big = 0x0102030405060708LL * (seed + 1);
        m_Short = static_cast<int16_t>(-300 - seed);
        m_Double = -1.0 / (seed + 3);
    }

    // Compares the stored fields exactly, floating point included, since a round trip has to keep
    // every bit. m_Ref is left out because reading translates it into another instance ID; tests
    // check it separately.
    bool SameFields(const TestAsset& other) const
    {
        return m_Int == other.m_Int && m_Float == other.m_Float && m_Text == other.m_Text &&
               std::vector<int32_t>(m_Values.begin(), m_Values.end()) ==
                   std::vector<int32_t>(other.m_Values.begin(), other.m_Values.end()) &&
               m_Flag == other.m_Flag && m_Big == other.m_Big && m_Short == other.m_Short &&
               m_Double == other.m_Double;
    }

    int32_t m_Int = 0;
    float m_Float = 0;
    std::string m_Text;
    dynamic_array<int32_t> m_Values;
    bool m_Flag = false;
    int64_t m_Big = 0;
    int16_t m_Short = 0;
    PPtr<Object> m_Ref;
    double m_Double = 0;

    int awakeCount = 0;
    AwakeFromLoadMode lastAwakeMode = kAwakeFromLoadDefault;
    // Borrowed from the file that was read, which owns the image. Compare the pointer, and do not
    // follow it after the file has been released.
    const ResourceImage* seenImage = nullptr;
};

// An earlier layout of TestAsset (same class ID): fields in another order,
// m_Short stored as "int", a field that no longer exists, several missing.
// Only ever written, never registered.
class TestAssetOldLayout : public Object
{
    // Shares the class ID of TestAsset, and the macro below also names the tree's root TestAsset.
    // A file built from this class thus looks like one written by an older TestAsset.
    QUARN_DECLARE_OBJECT_CLASS(TestAssetOldLayout, Object, kTestAssetClassID)
    SERIALIZEDFILETEST_OBJECT_SERIALIZE(TestAsset)
public:
    TestAssetOldLayout(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Float, "m_Float");
        transfer.Transfer(m_Obsolete, "m_Obsolete");
        transfer.Transfer(m_Short, "m_Short");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Int, "m_Int");
    }

    float m_Float = 0;
    int32_t m_Obsolete = 0;
    // Wider than the 16-bit field of TestAsset, so reading it by name needs a conversion from
    // "int" and not just a copy.
    int32_t m_Short = 0;
    std::string m_Text;
    int32_t m_Int = 0;
};

// Registered as abstract, so the registry knows the class but has no factory for it. Object
// listings must skip its entries although the class ID is known.
class TestAbstractAsset : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(TestAbstractAsset, Object, kTestAbstractAssetClassID)
public:
    TestAbstractAsset(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    static void RegisterClass() { RegisterAbstractObjectClass<TestAbstractAsset>(); }
};

// A script component's stored shape: the fields before the script
// reference, then the script's own fields.
class TestScript : public Object
{
    // Carries the script component class ID, which makes a size mismatch on such an object go
    // through the script wording of the report and not the builtin-class one.
    QUARN_DECLARE_OBJECT_CLASS(TestScript, Object, kTestScriptClassID)
    SERIALIZEDFILETEST_OBJECT_SERIALIZE(TestScript)
public:
    TestScript(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Script, "m_Script");
        transfer.Transfer(m_Value, "m_Value");
    }

    static void RegisterClass() { RegisterObjectClass<TestScript>(false); }

    PPtr<Object> m_GameObject;
    uint8_t m_Enabled = 1;
    PPtr<Object> m_Script;
    int32_t m_Value = 0;
};

// Dereferences its reference while it is being read, which a load must
// refuse.
class TestRecursiveAsset : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(TestRecursiveAsset, Object, kTestRecursiveAssetClassID)
    SERIALIZEDFILETEST_OBJECT_SERIALIZE(TestRecursiveAsset)
public:
    TestRecursiveAsset(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}

    // The reference is read first and followed at once, while this object's own read is still
    // running. The IsReading test keeps writing and tree building from dereferencing, and a null
    // reference is skipped.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Ref, "m_Ref");
        if (transfer.IsReading() && m_Ref.GetInstanceID() != kInstanceIDNone)
        {
            // Set before the call, so a test can tell a refused dereference (dereferenced true,
            // loaded null) from one that was never tried.
            dereferenced = true;
            loaded = m_Ref.Dereference();
        }
    }

    static void RegisterClass() { RegisterObjectClass<TestRecursiveAsset>(false); }

    PPtr<Object> m_Ref;
    bool dereferenced = false;
    Object* loaded = nullptr;
};

// Drops the file's reference when it goes out of scope.
class FileRef
{
public:
    FileRef() = default;
    // Takes over the caller's reference without calling Retain, so the pointer must come with a
    // reference that nobody else will release.
    explicit FileRef(SerializedAssetFile* file) : m_File(file) {}
    ~FileRef()
    {
        if (m_File != nullptr)
            m_File->Release();
    }
    // A copy would release the same reference a second time, so copying is ruled out.
    FileRef(const FileRef&) = delete;
    FileRef& operator=(const FileRef&) = delete;

    SerializedAssetFile* operator->() const { return m_File; }
    SerializedAssetFile& operator*() const { return *m_File; }
    SerializedAssetFile* get() const { return m_File; }

private:
    SerializedAssetFile* m_File = nullptr;
};

// Opens bytes as a serialized file in memory; result receives Open's
// result.
inline SerializedAssetFile* OpenBytes(const std::vector<uint8_t>& bytes, int32_t& result, int32_t options = 0,
                                      const ResourceImageGroup& images = ResourceImageGroup())
{
    // The label has to be kMemSerialization, because the last Release frees the file with it. The
    // file is returned even when opening fails, so the caller must check result and release the
    // file in either case.
    SerializedAssetFile* file = QUARN_NEW(SerializedAssetFile, kMemSerialization)();
    // The file works on its own copy of the bytes, so callers may pass a temporary vector. The
    // name "memory.assets" appears in the messages the tests expect, and the images pass to the
    // file.
    result = file->OpenFromMemory(bytes.data(), bytes.size(), "memory.assets", images, options);
    return file;
}

// PPtrs read in file form become fileID * 100000 + pathID, so tests can see
// which pair was read.
class PairRecordingPersistentManager : public basetest::FakePersistentManager
{
public:
    void FileIDToInstanceID(const FileAndPathID& pair, InstanceID& outID) override
    {
        // File 1 with path ID 3 becomes 100003, and file 0 with path ID 2 becomes 2. The pair can
        // be told apart only while path IDs stay below 100000; larger ones run into the file part.
        outID = static_cast<InstanceID>(pair.fileID * 100000 + pair.pathID);
    }
};

// A class registry holding Object and the test classes, and a temporary
// folder, for each test.
class SerializedFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        // The exchange hands back the tables that were active, which are kept for TearDown. The
        // registrations that follow then go into this test's own tables.
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        TestAsset::RegisterClass();
        TestAbstractAsset::RegisterClass();
        TestScript::RegisterClass();
        TestRecursiveAsset::RegisterClass();
        // Runs after the last registration, since the ranges are worked out over the classes
        // registered so far.
        ClassRegistry::BuildDerivedRanges();

        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset and falls back to /tmp. The six X characters at the end
        // are required by mkdtemp, which replaces them with a unique suffix.
        std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/quarn-serialized-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        // mkdtemp edits the name in place, so it needs a writable buffer ending in a null
        // character; the finished name is read back from that same buffer.
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        m_Folder = buffer.data();
    }

    void TearDown() override
    {
        // The earlier tables go back in before this test's tables are destroyed, so the registry
        // does not point at freed tables in between.
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
        // With an error code passed in, remove_all reports a failed clean-up there and does not
        // throw, so leftovers in the temporary folder do not fail a test.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }

    std::string m_Folder;

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
};
}  // namespace serializedfiletest
