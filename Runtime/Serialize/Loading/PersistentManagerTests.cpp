/*
 * Tests the persistent manager end to end, from building serialized files in the test's folder to
 * checking the live objects that come out. A test usually fills assets, hands them to a builder,
 * writes the file, then asks the manager for the instance ID of a path and path ID and loads
 * through that ID. Objects pass through two stages: they are read and wait in the manager, then
 * they are integrated, which makes them findable by ID and wakes them. The fixture sets up the
 * file system, working directory, read manager and persistent manager in that order, and deletes
 * leftover test objects before the manager goes. Scoped captures of log and console output let
 * tests check the messages too.
 */
#include "Runtime/Serialize/Loading/PersistentManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "Runtime/Core/BaseClasses/ObjectBatchAllocator.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/Loading/AsyncReadManager.h"
#include "Runtime/Serialize/Loading/SerializedFileTestSupport.h"

using namespace serializedfiletest;

namespace
{
// Collects what PrintConsole prints while alive.
class ConsoleText
{
public:
    // The previous hook is kept so that the destructor can put it back. Clearing the text first
    // matters because the buffer is shared by all instances and would still hold what an earlier
    // capture printed.
    ConsoleText() : m_Previous(GetConsolePrintHook())
    {
        Text().clear();
        SetConsolePrintHook(&Hook);
    }
    ~ConsoleText() { SetConsolePrintHook(m_Previous); }
    std::string Get() const { return Text(); }

private:
    // The hook is installed as a plain function and gets no instance pointer, so the text has to
    // be static. Two captures alive at once would therefore share one buffer, and creating the
    // second would clear what the first had collected.
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    static int Hook(int, const char* format, va_list args)
    {
        char buffer[1024];
        // A single print longer than 1023 characters is cut to that length, since vsnprintf keeps
        // the last byte of the buffer for the terminator.
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        Text() += buffer;
        return 0;
    }
    ConsolePrintHook m_Previous;
};

// Gives each test its own manager, so instance IDs start again from the same value and tests can
// compare them with fixed numbers such as 2 and 4.
class Serialize_PersistentManager : public SerializedFileTest
{
protected:
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        // A file system that already exists is used as it is. The flag makes TearDown destroy only
        // one that this fixture created, so a file system set up elsewhere survives the test.
        m_OwnFileSystem = GetFileSystemPointer() == nullptr;
        if (m_OwnFileSystem)
            CreateFileSystem();
        // Relative file names resolve in the test's folder.
        m_PreviousDirectory = FileSystem::SetCurrentDirectory(m_Folder.c_str());
        CreateAsyncReadManager();
        CreatePersistentManager();
    }

    void TearDown() override
    {
        // Objects are deleted while the manager still exists, because deleting a loaded asset
        // changes what the manager will read later. This also collects objects that tests create
        // or load and leave behind, so a test using a new asset class must add its class ID here.
        for (int32_t classID : {kTestAssetClassID, kTestRecursiveAssetClassID, kTestScriptClassID})
        {
            // The objects are gathered into a list first, so the deletions do not disturb the
            // search that finds them.
            dynamic_array<Object*> objects(kMemTempAlloc);
            FindObjectsOfClass(classID, objects, false);
            for (Object* object : objects)
                DeleteObject(object);
        }
        DestroyPersistentManager();
        // The working directory is process-wide, so it is put back before the file system may be
        // destroyed.
        FileSystem::SetCurrentDirectory(m_PreviousDirectory.c_str());
        if (m_OwnFileSystem)
            DestroyFileSystem();
        SerializedFileTest::TearDown();
    }

    PersistentManager& Manager() { return GetPersistentManager(); }

    void WriteFile(SerializedFileBuilder& builder, const std::string& name)
    {
        ASSERT_TRUE(builder.WriteToFile(PathOf(name)));
    }

    // level0: assets 1 -> 2 -> sharedassets0.assets 7, and asset 3.
    void WriteLevelAndSharedAssets()
    {
        // The negative IDs set on m_Ref below are placeholders that stand for no real object. The
        // builder's MapReference calls decide what each one becomes in the written file.
        TestAsset first(kMemBaseObject, ObjectCreationMode::CreateDefault);
        TestAsset second(kMemBaseObject, ObjectCreationMode::CreateDefault);
        TestAsset third(kMemBaseObject, ObjectCreationMode::CreateDefault);
        first.Fill(1);
        second.Fill(2);
        third.Fill(3);
        first.m_Ref = PPtr<Object>::FromInstanceID(-10);
        second.m_Ref = PPtr<Object>::FromInstanceID(-11);
        SerializedFileBuilder level;
        const int32_t shared = level.AddExternalReference("sharedassets0.assets");
        level.AddObject(1, first);
        level.AddObject(2, second);
        level.AddObject(3, third);
        // File index 0 means the file itself and external references count from 1. So -10 is
        // written as (0, 2), which is asset 2 of level0, and -11 as (1, 7), which is asset 7 of
        // sharedassets0.assets.
        level.MapReference(-10, 0, 2);
        level.MapReference(-11, shared, 7);
        WriteFile(level, "level0");

        TestAsset sharedAsset(kMemBaseObject, ObjectCreationMode::CreateDefault);
        sharedAsset.Fill(7);
        // The shared file differs from level0 in byte order and in carrying type trees, so
        // following the chain from asset 1 reads both kinds of file in one load.
        SerializedFileBuilder assets(15, true);
        assets.SetWriteTypeTrees(true);
        assets.AddObject(7, sharedAsset);
        WriteFile(assets, "sharedassets0.assets");
    }

    static bool HasFieldsOf(const TestAsset& asset, int seed)
    {
        // Compares against a fresh asset filled from the same seed, so the expected values stay
        // defined in Fill alone.
        TestAsset expected(kMemBaseObject, ObjectCreationMode::CreateDefault);
        expected.Fill(seed);
        return asset.SameFields(expected);
    }

    // Adds objects 1 to count, each filled from its path ID, to the builder;
    // the builder writes the objects as they are when it writes, so they
    // live in the caller's deque until then.
    static void AddFilledAssets(int count, std::deque<TestAsset>& assets, SerializedFileBuilder& builder)
    {
        // Path IDs start at 1 because a reference with path ID 0 reads as no object.
        for (int i = 1; i <= count; ++i)
        {
            // A deque keeps its elements in place when it grows at the end, so the objects already
            // given to the builder stay where they are. A vector could move them when it
            // reallocates.
            assets.emplace_back(kMemBaseObject, ObjectCreationMode::CreateDefault);
            assets.back().Fill(i);
            builder.AddObject(i, assets.back());
        }
    }

private:
    bool m_OwnFileSystem = false;
    std::string m_PreviousDirectory;
};
}  // namespace

// IDs go up by two for each new pair of path and path ID: level0/1 gets 2 and level0/2 gets 4.
// Asking for LEVEL0/1 finds the first pair again and uses up no ID, since paths compare without
// regard to case.
TEST_F(Serialize_PersistentManager, PairsGetEvenIDsAndPathsKeepTheirFirstSpelling)
{
    PersistentManager& manager = Manager();
    EXPECT_EQ(2, manager.GetInstanceIDFromPath("level0", 1));
    EXPECT_EQ(4, manager.GetInstanceIDFromPath("level0", 2));
    EXPECT_EQ(2, manager.GetInstanceIDFromPath("LEVEL0", 1));
    const int32_t index = manager.InsertPathName("Level0", false);
    ASSERT_GE(index, 0);
    EXPECT_EQ("level0", manager.GetPathName(index));
    EXPECT_EQ("level0", manager.GetFileReference(index).path);
    EXPECT_FALSE(manager.GetFileReference(index).guid.IsValid());

    // With false the call only looks a path up, and the second -1 shows that the first lookup did
    // not add it. With true the path is added and takes the next index.
    EXPECT_EQ(-1, manager.InsertPathName("level1", false));
    EXPECT_EQ(-1, manager.InsertPathName("level1", false));
    EXPECT_EQ(index + 1, manager.InsertPathName("level1", true));

    SerializedObjectKey key;
    ASSERT_TRUE(manager.InstanceIDToSerializedObject(4, key));
    EXPECT_EQ(SerializedObjectKey(index, 2), key);
    // No pair has been given the ID 6 yet, so there is nothing to map it back to.
    EXPECT_FALSE(manager.InstanceIDToSerializedObject(6, key));
    EXPECT_EQ(&manager, GetPersistentManagerInterface());
}

// Follows the chain level0/1 to level0/2 to sharedassets0.assets/7. The first dereference already
// brings in what the asset references.
TEST_F(Serialize_PersistentManager, DereferencingLoadsAcrossFiles)
{
    WriteLevelAndSharedAssets();
    PersistentManager& manager = Manager();
    LogCapture log;
    const InstanceID firstID = manager.GetInstanceIDFromPath("level0", 1);
    TestAsset* first = PPtr<TestAsset>::FromInstanceID(firstID).Dereference();
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(HasFieldsOf(*first, 1));
    EXPECT_EQ(firstID, first->GetInstanceID());
    EXPECT_EQ(first, Object::IDToPointer(firstID));
    EXPECT_TRUE(first->IsPersistent());
    EXPECT_EQ(1, first->awakeCount);
    EXPECT_EQ(kAwakeFromLoadFromFile, first->lastAwakeMode);
    // This counts objects that are read but still waiting for integration. A dereference
    // integrates what it read before it returns, so nothing is left waiting.
    EXPECT_EQ(0u, manager.GetLoadedObjectCount());

    // The stored pair (0, 2) has become the same ID that a direct lookup of level0/2 gives, so
    // both ways lead to one object.
    EXPECT_EQ(manager.GetInstanceIDFromPath("level0", 2), first->m_Ref.GetInstanceID());
    // What it references was read, integrated and woken with it.
    EXPECT_NE(nullptr, Object::IDToPointer(first->m_Ref.GetInstanceID()));
    TestAsset* second = PPtr<TestAsset>::FromInstanceID(first->m_Ref.GetInstanceID()).Dereference();
    ASSERT_NE(nullptr, second);
    EXPECT_TRUE(HasFieldsOf(*second, 2));

    // The big-endian shared file with type trees, through level0's first
    // external reference.
    EXPECT_EQ(manager.GetInstanceIDFromPath("SharedAssets0.assets", 7), second->m_Ref.GetInstanceID());
    TestAsset* shared = PPtr<TestAsset>::FromInstanceID(second->m_Ref.GetInstanceID()).Dereference();
    ASSERT_NE(nullptr, shared);
    EXPECT_TRUE(HasFieldsOf(*shared, 7));
    EXPECT_TRUE(manager.IsFileOpen("sharedassets0.assets"));

    EXPECT_EQ(kTestAssetClassID, manager.GetSerializedClassID(firstID));
    EXPECT_TRUE(manager.HasLoadableObject(firstID));
    // Asset 3 has not been loaded at this point, so its class comes from the file and not from a
    // live object. The answer is -1 for an unknown path ID, an unknown file or an ID without a
    // pair.
    EXPECT_EQ(kTestAssetClassID, manager.GetClassIDFromPath("level0", 3));
    EXPECT_EQ(-1, manager.GetClassIDFromPath("level0", 99));
    EXPECT_EQ(-1, manager.GetClassIDFromPath("level9", 1));
    EXPECT_EQ(-1, manager.GetSerializedClassID(-8));
    EXPECT_EQ(0u, log.Size()) << (log.Size() ? log.Messages()[0] : "");
}

TEST_F(Serialize_PersistentManager, ReferencesToNothingReadAsNoObject)
{
    TestAsset unknownFile(kMemBaseObject, ObjectCreationMode::CreateDefault);
    unknownFile.m_Ref = PPtr<Object>::FromInstanceID(-20);
    TestAsset noPath(kMemBaseObject, ObjectCreationMode::CreateDefault);
    noPath.m_Ref = PPtr<Object>::FromInstanceID(-21);
    SerializedFileBuilder builder;
    builder.AddObject(1, unknownFile);
    builder.AddObject(2, noPath);
    // The file has no external references at all, so file index 5 points past the end of its list.
    // The second mapping names the file itself but path ID 0.
    builder.MapReference(-20, 5, 3);
    builder.MapReference(-21, 0, 0);
    WriteFile(builder, "level0");

    for (int64_t pathID : {1, 2})
    {
        TestAsset* asset = PPtr<TestAsset>::FromInstanceID(Manager().GetInstanceIDFromPath("level0", pathID)).Dereference();
        ASSERT_NE(nullptr, asset);
        // A reference that leads nowhere does not fail the load: the asset arrives and only the
        // reference is cleared.
        EXPECT_EQ(kInstanceIDNone, asset->m_Ref.GetInstanceID());
    }
    // Outside a read nothing resolves.
    InstanceID id = 123;
    FileAndPathID pair;
    pair.fileID = 0;
    pair.pathID = 1;
    // The ID holds 123 before each call, so the checks prove that the call writes the no-object ID
    // and does not just leave its output alone.
    Manager().FileIDToInstanceID(pair, id);
    EXPECT_EQ(kInstanceIDNone, id);
    id = 123;
    EXPECT_EQ(nullptr, Manager().LoadReferencedObject(pair, id));
    EXPECT_EQ(kInstanceIDNone, id);
}

// Deleting an asset that came from a file puts its path ID on the file's detached list. That list
// hides the object from loads, listings and class lookups until it is freed.
TEST_F(Serialize_PersistentManager, DestroyedAssetsAreNeverReadAgain)
{
    WriteLevelAndSharedAssets();
    PersistentManager& manager = Manager();
    const InstanceID firstID = manager.GetInstanceIDFromPath("level0", 1);
    Object* first = LoadObjectByInstanceID(firstID);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, LoadObjectByInstanceID(manager.GetInstanceIDFromPath("sharedassets0.assets", 7)));
    DeleteObject(first);

    EXPECT_EQ(nullptr, LoadObjectByInstanceID(firstID));
    dynamic_array<int64_t> pathIDs(kMemTempAlloc);
    dynamic_array<int32_t> classIDs(kMemTempAlloc);
    manager.GetAllPathIDsAndClassIDs("level0", pathIDs, classIDs);
    // level0 was written with three objects. Path ID 1 is left out after the deletion, so 2 and 3
    // remain.
    ASSERT_EQ(2u, pathIDs.size());
    EXPECT_EQ(2, pathIDs[0]);
    EXPECT_EQ(3, pathIDs[1]);
    EXPECT_EQ(kTestAssetClassID, classIDs[1]);
    const InstanceID again = manager.GetInstanceIDFromPath("level0", 1);
    // The destroyed object's ID is no longer tied to its pair, so asking again hands out a new
    // one. That ID loads nothing either, because the detached list goes by path ID and not by
    // instance ID.
    EXPECT_NE(firstID, again);
    EXPECT_EQ(nullptr, LoadObjectByInstanceID(again));
    EXPECT_EQ(-1, manager.GetClassIDFromPath("level0", 1));

    // The file with a destroyed object stays open; the idle one closes.
    ConsoleText console;
    manager.CloseIdleSerializedFiles();
    // Two files are open here. sharedassets0.assets is closed although its asset is still alive,
    // while level0 has a detached list that closing would lose.
    EXPECT_EQ("Unloading 1 Unused Serialized files (Serialized files now loaded: 1)\n", console.Get());
    EXPECT_TRUE(manager.IsFileOpen("level0"));
    EXPECT_FALSE(manager.IsFileOpen("sharedassets0.assets"));
    // Closed files open again on demand.
    EXPECT_EQ(kTestAssetClassID, manager.GetClassIDFromPath("sharedassets0.assets", 7));
    EXPECT_TRUE(manager.IsFileOpen("sharedassets0.assets"));

    // Freed detached lists make the object readable again.
    EXPECT_TRUE(manager.CloseFile("level0", true));
    // The file is closed already, so the second call has nothing to close and says so.
    EXPECT_FALSE(manager.CloseFile("level0", true));
    EXPECT_EQ(kTestAssetClassID, manager.GetClassIDFromPath("level0", 1));
}

// A file's objects are made in one block for its load and still go one by
// one, in any order: the block goes with the last of them, and the file
// loads the same again.
TEST_F(Serialize_PersistentManager, AFilesObjectsAreMadeTogetherAndGoOneByOne)
{
    const int kAssets = 12;
    std::deque<TestAsset> assets;
    SerializedFileBuilder builder;
    AddFilledAssets(kAssets, assets, builder);
    WriteFile(builder, "batch.assets");
    PersistentManager& manager = Manager();
    // Taken as a starting point, since blocks from elsewhere may be alive. The checks below look
    // only at the difference.
    const int64_t blocksBefore = ObjectBatchAllocator::GetLiveBlockCount();
    // The first order takes an object from the middle, then the first and the last, then the rest.
    // The second runs backwards. Using both in one test also proves that the file can be loaded
    // again after all its objects are gone.
    const std::vector<int> orders[] = {
        {6, 1, 12, 2, 3, 4, 5, 7, 8, 9, 10, 11},
        {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
    };
    for (const std::vector<int>& order : orders)
    {
        ASSERT_EQ(0, manager.LoadWholeFile("batch.assets"));
        // One slot more than there are assets, so that path ID i sits at index i and slot 0 stays
        // null.
        std::vector<TestAsset*> loaded(kAssets + 1, nullptr);
        for (int i = 1; i <= kAssets; ++i)
        {
            loaded[i] = static_cast<TestAsset*>(Object::IDToPointer(manager.GetInstanceIDFromPath("batch.assets", i)));
            ASSERT_NE(nullptr, loaded[i]) << i;
            EXPECT_TRUE(HasFieldsOf(*loaded[i], i)) << i;
            // A nonzero slot offset is taken as the sign that the object lives inside a batch
            // block and was not allocated by itself.
            EXPECT_NE(0u, loaded[i]->GetBatchSlotOffset()) << i;
            EXPECT_EQ(1, loaded[i]->awakeCount);
        }
        EXPECT_EQ(blocksBefore + 1, ObjectBatchAllocator::GetLiveBlockCount());
        for (size_t step = 0; step < order.size(); ++step)
        {
            DeleteObject(loaded[order[step]]);
            loaded[order[step]] = nullptr;
            // After each deletion all survivors are compared again, which would show a neighbour
            // in the block being overwritten or freed too early.
            for (int i = 1; i <= kAssets; ++i)
            {
                if (loaded[i] != nullptr)
                    EXPECT_TRUE(HasFieldsOf(*loaded[i], i)) << i << " after " << order[step] << " went";
            }
            // With 12 assets the block must stay alive through steps 0 to 10 and be gone after
            // step 11, when the last object is deleted.
            EXPECT_EQ(blocksBefore + (step + 1 < order.size() ? 1 : 0), ObjectBatchAllocator::GetLiveBlockCount());
        }
        // Destroyed objects of a file are not read again until it is closed.
        EXPECT_TRUE(manager.CloseFile("batch.assets", true));
    }
}

// An object whose data is damaged is reported and the others of its batch
// load whole; a file cut short is refused before any object is made. Nothing
// of either outlives the objects.
TEST_F(Serialize_PersistentManager, ADamagedFileLosesNothingOfItsBatch)
{
    const int kAssets = 8;
    std::deque<TestAsset> assets;
    SerializedFileBuilder builder;
    AddFilledAssets(kAssets, assets, builder);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(builder.Write(bytes));
    // Asset 5 is found in the written bytes by its text. The bytes are searched because the offset
    // depends on how the builder lays out the file.
    const std::string text = "asset 5";
    auto found = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    ASSERT_NE(bytes.end(), found);
    // The text is stored after a four-byte length, so the length starts four bytes before the
    // match. The check below reads its low two bytes in little-endian order and expects 7, the
    // size of "asset 5".
    const size_t lengthAt = static_cast<size_t>(found - bytes.begin()) - 4;
    ASSERT_EQ(text.size(), bytes[lengthAt] | bytes[lengthAt + 1] << 8);
    // In little-endian order these bytes are 0x7FFFFFF0, or 2147483632. That is still positive as
    // a signed 32-bit number but far more than the file holds, so the read of this one text has to
    // fail.
    const uint8_t hugeLength[4] = {0xF0, 0xFF, 0xFF, 0x7F};
    std::vector<uint8_t> damaged = bytes;
    std::copy(hugeLength, hugeLength + 4, damaged.begin() + static_cast<std::ptrdiff_t>(lengthAt));
    // The cut file ends right before that length field, in the middle of the object data, so its
    // header promises more than the file contains.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(lengthAt));
    for (const auto& [name, content] : {std::make_pair("damaged.assets", &damaged), std::make_pair("cut.assets", &cut)})
    {
        FILE* file = std::fopen(PathOf(name).c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(content->data(), 1, content->size(), file);
        std::fclose(file);
    }

    PersistentManager& manager = Manager();
    const int64_t blocksBefore = ObjectBatchAllocator::GetLiveBlockCount();
    {
        LogCapture log;
        EXPECT_NE(0, manager.LoadWholeFile("cut.assets"));
        EXPECT_FALSE(log.Messages().empty());
        // The file was refused before a block was made, so the count has not moved.
        EXPECT_EQ(blocksBefore, ObjectBatchAllocator::GetLiveBlockCount());
    }
    {
        LogCapture log;
        // One unreadable object does not fail the whole file: the call still returns 0 and the
        // damage shows up only in the log.
        EXPECT_EQ(0, manager.LoadWholeFile("damaged.assets"));
        EXPECT_FALSE(log.Messages().empty());
    }
    for (int i = 1; i <= kAssets; ++i)
    {
        TestAsset* loaded =
            static_cast<TestAsset*>(Object::IDToPointer(manager.GetInstanceIDFromPath("damaged.assets", i)));
        // Nothing is claimed about object 5, which may be missing or present with incomplete
        // fields. If it exists it is deleted below like the others, or its block would stay alive
        // and the final count would be off.
        if (i != 5)
        {
            ASSERT_NE(nullptr, loaded) << i;
            EXPECT_TRUE(HasFieldsOf(*loaded, i)) << i;
        }
        if (loaded != nullptr)
            DeleteObject(loaded);
    }
    EXPECT_EQ(blocksBefore, ObjectBatchAllocator::GetLiveBlockCount());
    manager.CloseFile("damaged.assets", true);
}

// Covers both uses of detaching: an object that belongs to no file, and an ID whose pair is
// dropped without a record of it being destroyed.
TEST_F(Serialize_PersistentManager, DetachingARuntimeObjectChangesNothing)
{
    Object* runtime = ClassRegistry::CreateObject(kTestAssetClassID, kInstanceIDNone, kMemBaseObject,
                                                  ObjectCreationMode::CreateDefault);
    ASSERT_NE(nullptr, runtime);
    // level0 is not written in this test. The pair gets an ID from its name alone, and that ID
    // must survive the detaching of an unrelated object.
    const InstanceID fileID = Manager().GetInstanceIDFromPath("level0", 1);
    Manager().DetachObjectFromFile(runtime->GetInstanceID(), true);
    SerializedObjectKey key;
    EXPECT_TRUE(Manager().InstanceIDToSerializedObject(fileID, key));
    // Without keeping it destroyed, the ID is simply forgotten.
    Manager().DetachObjectFromFile(fileID, false);
    EXPECT_FALSE(Manager().InstanceIDToSerializedObject(fileID, key));
    // With false no detached list is created, so the object would still be read under a new ID,
    // unlike one that was destroyed.
    EXPECT_EQ(nullptr, Manager().GetStream(Manager().InsertPathName("level0", false))->detachedPathIDs);
}

TEST_F(Serialize_PersistentManager, LoadErrorsNameTheProblem)
{
    TestAsset asset(kMemBaseObject, ObjectCreationMode::CreateDefault);
    SerializedFileBuilder builder;
    builder.AddObject(1, asset);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(builder.Write(bytes));
    // The format version is a big-endian 32-bit number in bytes 8 to 11, so changing byte 11 makes
    // it 18, which is newer than the loader accepts.
    bytes[11] = 18;
    FILE* newer = std::fopen(PathOf("newer.assets").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), newer);
    std::fclose(newer);
    // Format version 1 is never valid.
    const uint8_t invalid[28] = {0, 0, 0, 4, 0, 0, 0, 28, 0, 0, 0, 1};
    FILE* broken = std::fopen(PathOf("broken.assets").c_str(), "wb");
    std::fwrite(invalid, 1, sizeof(invalid), broken);
    std::fclose(broken);
    SerializedFileBuilder hostile;
    // The path climbs out of the data folder. The whole file is refused because of this one
    // reference. GetLoadError gives only the general message, while the log names the path.
    hostile.AddExternalReference("../../etc/passwd");
    WriteFile(hostile, "hostile.assets");

    LogCapture log;
    PersistentManager& manager = Manager();
    EXPECT_EQ("Failed to load 'newer.assets' because its serialized file version is higher than what this version of "
              "Quarn supports.",
              manager.GetLoadError("newer.assets"));
    EXPECT_EQ("Unknown error occurred while loading 'broken.assets'.", manager.GetLoadError("broken.assets"));
    // A file that does not exist is not a load error: the message is empty and the load result
    // stays 0. A file that exists but cannot be read gives -1, as broken.assets shows below.
    EXPECT_EQ("", manager.GetLoadError("missing.assets"));
    EXPECT_EQ("Unknown error occurred while loading 'hostile.assets'.", manager.GetLoadError("hostile.assets"));
    EXPECT_TRUE(log.Contains("names \"../../etc/passwd\", a path outside the data folder"));
    EXPECT_FALSE(manager.IsFileOpen("newer.assets"));
    EXPECT_EQ(-1, manager.GetStream(manager.InsertPathName("broken.assets", false))->loadResult);
    EXPECT_EQ(0, manager.GetStream(manager.InsertPathName("missing.assets", false))->loadResult);
    // An index beyond the known paths gives null.
    EXPECT_EQ(nullptr, manager.GetStream(1000));
}

// A file that cannot be opened reports why once, however many objects of
// it are asked for, also after a load closed it; rewritten (another
// length), it is opened anew.
TEST_F(Serialize_PersistentManager, AFileThatCannotBeOpenedReportsItOnceUntilItChanges)
{
    // Laid out as big-endian 32-bit numbers: the second equals the array's 40 bytes and the third
    // is format version 1, which makes the file invalid. The array's remaining bytes are zero.
    const uint8_t invalid[40] = {0, 0, 0, 4, 0, 0, 0, 40, 0, 0, 0, 1};
    FILE* broken = std::fopen(PathOf("broken.assets").c_str(), "wb");
    std::fwrite(invalid, 1, sizeof(invalid), broken);
    std::fclose(broken);
    PersistentManager& manager = Manager();
    LogCapture log;
    // Five path IDs mean five separate IDs and five load attempts, so the single log entry shows
    // that the failure is remembered for the file and not for the object.
    for (int64_t pathID = 1; pathID <= 5; ++pathID)
        EXPECT_EQ(nullptr, PPtr<TestAsset>::FromInstanceID(manager.GetInstanceIDFromPath("broken.assets", pathID)).Dereference());
    EXPECT_EQ("Unknown error occurred while loading 'broken.assets'.", manager.GetLoadError("broken.assets"));
    EXPECT_EQ(1u, log.Size()) << "one cause, one error";
    manager.CloseFile("broken.assets", true);
    // CloseFile dropped the stream but not the memory of the failure. The file on disk is the
    // same, so it is not reported a second time.
    EXPECT_EQ(nullptr, PPtr<TestAsset>::FromInstanceID(manager.GetInstanceIDFromPath("broken.assets", 1)).Dereference());
    EXPECT_EQ(1u, log.Size()) << "closing changed nothing on disk";

    TestAsset asset(kMemBaseObject, ObjectCreationMode::CreateDefault);
    asset.Fill(3);
    SerializedFileBuilder builder;
    builder.AddObject(1, asset);
    // The new file has another length than the 40 bytes that failed, which is how the manager
    // notices the change. No CloseFile call is needed before the next load.
    WriteFile(builder, "broken.assets");
    TestAsset* read = PPtr<TestAsset>::FromInstanceID(manager.GetInstanceIDFromPath("broken.assets", 1)).Dereference();
    ASSERT_NE(nullptr, read);
    EXPECT_TRUE(HasFieldsOf(*read, 3));
    EXPECT_EQ(1u, log.Size());
}

TEST_F(Serialize_PersistentManager, ExternalStreamsLiveInsideOtherFiles)
{
    TestAsset asset(kMemBaseObject, ObjectCreationMode::CreateDefault);
    asset.Fill(12);
    SerializedFileBuilder builder(17, true);
    builder.AddObject(1, asset);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(builder.Write(bytes));
    // The serialized file sits at offset 64 between filler bytes, with 100 more after it. A read
    // that ignored the offset or the length given to LoadExternalStream would run into the filler.
    std::vector<uint8_t> archive(64, 0xAB);
    archive.insert(archive.end(), bytes.begin(), bytes.end());
    archive.resize(archive.size() + 100, 0xCD);
    const std::string diskPath = PathOf("bundle.bin");
    FILE* file = std::fopen(diskPath.c_str(), "wb");
    std::fwrite(archive.data(), 1, archive.size(), file);
    std::fclose(file);

    PersistentManager& manager = Manager();
    LogCapture log;
    const char* path = "archive:/CAB-1/CAB-1";
    // The disk file is missing, so the stream is refused at registration and not at the first
    // load.
    EXPECT_FALSE(manager.LoadExternalStream("archive:/CAB-2/CAB-2", PathOf("nothing.bin").c_str(), 0, 64, 10));
    ASSERT_TRUE(manager.LoadExternalStream(path, diskPath.c_str(), 0, 64, static_cast<int64_t>(bytes.size())));
    EXPECT_TRUE(manager.IsExternalStream("ARCHIVE:/cab-1/CAB-1"));
    TestAsset* read = PPtr<TestAsset>::FromInstanceID(manager.GetInstanceIDFromPath(path, 1)).Dereference();
    ASSERT_NE(nullptr, read);
    EXPECT_TRUE(read->SameFields(asset));

    // The path is in use already, so a second registration fails and leaves the first one working,
    // as the checks below confirm.
    EXPECT_FALSE(manager.LoadExternalStream(path, diskPath.c_str(), 0, 64, -1));
    EXPECT_TRUE(log.Contains("Tryng to load a stream which is already loaded."));
    ConsoleText console;
    manager.CloseIdleSerializedFiles();
    // The stream has no destroyed objects, just like the shared file that an idle close does
    // unload in another test. An external stream stays open until CloseFile is called for it.
    EXPECT_EQ("Unloading 0 Unused Serialized files (Serialized files now loaded: 1)\n", console.Get());
    EXPECT_TRUE(manager.IsFileOpen(path));
    EXPECT_TRUE(manager.CloseFile(path, false));
    // Closing also removes the registration, so the path has to be given to LoadExternalStream
    // again before it can be read.
    EXPECT_FALSE(manager.IsExternalStream(path));
    EXPECT_FALSE(manager.IsFileOpen(path));
}

// Fresh IDs are laid out by path ID inside one reserved range. This keeps the objects apart from
// the IDs that the file's own pairs would get.
TEST_F(Serialize_PersistentManager, FreshIDsComeFromAReservedRange)
{
    TestAsset asset(kMemBaseObject, ObjectCreationMode::CreateDefault);
    SerializedFileBuilder builder;
    for (int64_t pathID : {1, 4, 10})
        builder.AddObject(pathID, asset);
    WriteFile(builder, "level1");
    PersistentManager& manager = Manager();
    // Uses up ID 2, so the range reserved below starts at 4.
    EXPECT_EQ(2, manager.GetInstanceIDFromPath("other", 1));

    float progressValue = 0;
    LoadProgress progress;
    progress.progress = &progressValue;
    int callbacks = 0;
    // The callback receives the counter through its untyped argument and runs once for each object
    // read, which gives 3.
    progress.callbacks.emplace_back([](Object&, void* count) { ++*static_cast<int*>(count); }, &callbacks);
    dynamic_array<int64_t> pathIDs(kMemTempAlloc);
    dynamic_array<InstanceID> instanceIDs(kMemTempAlloc);
    EXPECT_EQ(0, manager.LoadFileObjects("level1", pathIDs, instanceIDs, -1, kLoadFileObjectsWithFreshIDs, progress));
    ASSERT_EQ(3u, instanceIDs.size());
    // Each ID is the start of the range plus twice the path ID: 4 + 2 * 1 = 6, 4 + 2 * 4 = 12 and
    // 4 + 2 * 10 = 24.
    EXPECT_EQ(6, instanceIDs[0]);
    EXPECT_EQ(12, instanceIDs[1]);
    EXPECT_EQ(24, instanceIDs[2]);
    EXPECT_EQ(3, callbacks);
    EXPECT_EQ(1.0f, progressValue);
    // The range covers path IDs 0 to 10, which is 11 steps of two from 4, so the next free ID is
    // 26. The gaps for unused path IDs are not handed out.
    EXPECT_EQ(26, manager.GetInstanceIDFromPath("other", 2));

    // Read, not persistent, not tied to the file, waiting for integration.
    EXPECT_EQ(3u, manager.GetLoadedObjectCount());
    Object* loaded = manager.FindReadLoadedObject(12);
    ASSERT_NE(nullptr, loaded);
    EXPECT_FALSE(loaded->IsPersistent());
    SerializedObjectKey key;
    EXPECT_FALSE(manager.InstanceIDToSerializedObject(12, key));
    AwakeQueue queue(kMemTempAlloc);
    // No object waits under 999. It is skipped without an error, and only object 12 moves to the
    // queue.
    const InstanceID extracted[] = {12, 999};
    manager.ExtractLoadedObjects(extracted, 2, queue);
    EXPECT_EQ(1u, queue.Size());
    queue.RegisterAll();
    queue.AwakeAllLoaded();
    // Object 12 has left through the queue, so this takes the other two. Afterwards nothing waits
    // and objects from both routes can be found by ID.
    manager.IntegrateAllLoadedObjects();
    EXPECT_EQ(0u, manager.GetLoadedObjectCount());
    EXPECT_NE(nullptr, Object::IDToPointer(6));
    EXPECT_NE(nullptr, Object::IDToPointer(12));

    // A missing file gives 1, which sets it apart from the 0 of a successful load.
    EXPECT_EQ(1, manager.LoadFileObjects("missing", pathIDs, instanceIDs, -1, 0, progress));
}

// The recursive asset tries to dereference its own reference while it is being read. The manager
// has to refuse this without spoiling the read that is under way.
TEST_F(Serialize_PersistentManager, LoadingFromInsideARead)
{
    TestRecursiveAsset recursive(kMemBaseObject, ObjectCreationMode::CreateDefault);
    recursive.m_Ref = PPtr<Object>::FromInstanceID(-30);
    TestAsset target(kMemBaseObject, ObjectCreationMode::CreateDefault);
    SerializedFileBuilder builder;
    builder.AddObject(1, recursive);
    builder.AddObject(2, target);
    builder.MapReference(-30, 0, 2);
    WriteFile(builder, "level0");

    LogCapture log;
    TestRecursiveAsset* read =
        PPtr<TestRecursiveAsset>::FromInstanceID(Manager().GetInstanceIDFromPath("level0", 1)).Dereference();
    ASSERT_NE(nullptr, read);
    // This flag proves that the attempt took place, so the null below means it was refused and not
    // that it was never made.
    EXPECT_TRUE(read->dereferenced);
    EXPECT_EQ(nullptr, read->loaded);
    EXPECT_TRUE(log.Contains("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                             "(Constructors of C# classes may not load objects either. See stacktrace.)"));
    // Afterwards the reference loads normally.
    EXPECT_NE(nullptr, read->m_Ref.Dereference());
}

TEST_F(Serialize_PersistentManager, ReloadingReadsTheFileAgain)
{
    WriteLevelAndSharedAssets();
    LogCapture log;
    TestAsset* asset = PPtr<TestAsset>::FromInstanceID(Manager().GetInstanceIDFromPath("level0", 3)).Dereference();
    ASSERT_NE(nullptr, asset);
    // Two fields are changed by hand, so a reload that did nothing would fail the comparison with
    // seed 3.
    asset->m_Int = 0;
    asset->m_Text = "changed";
    EXPECT_TRUE(Manager().ReloadObjectFromFile(*asset));
    EXPECT_TRUE(HasFieldsOf(*asset, 3));
    // Once for the first load and once for the reload, which wakes the same object again and does
    // not create another.
    EXPECT_EQ(2, asset->awakeCount);

    // This object was created with no ID of its own, so it is tied to no file and the reload stops
    // at the first check.
    Object* runtime = ClassRegistry::CreateObject(kTestAssetClassID, kInstanceIDNone, kMemBaseObject,
                                                  ObjectCreationMode::CreateDefault);
    EXPECT_FALSE(Manager().ReloadObjectFromFile(*runtime));
    EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));

    // The pair level0/50 gets an ID although the file holds no such object. The orphan therefore
    // passes the check for a file but fails when its data is looked up, which gives a different
    // message.
    const InstanceID missing = Manager().GetInstanceIDFromPath("level0", 50);
    Object* orphan = ClassRegistry::CreateObject(kTestAssetClassID, missing, kMemBaseObject,
                                                 ObjectCreationMode::CreateDefault);
    EXPECT_FALSE(Manager().ReloadObjectFromFile(*orphan));
    EXPECT_TRUE(log.Contains("Trying to reload asset but can't find object on disk"));
}

TEST_F(Serialize_PersistentManager, BuiltinResourcesAreRemappedAndHidden)
{
    TestAsset asset(kMemBaseObject, ObjectCreationMode::CreateDefault);
    asset.Fill(13);
    SerializedFileBuilder builder;
    builder.SetEngineVersion("1.0.0f1");
    builder.AddObject(1, asset);
    WriteFile(builder, "builtin.bin");
    PersistentManager& manager = Manager();
    manager.SetPathRemap("library/quarn default resources", PathOf("builtin.bin").c_str());
    // The same path in other letter case counts as mapped already, so the first target stays, as
    // the next check shows.
    manager.SetPathRemap("Library/Quarn Default Resources", PathOf("elsewhere.bin").c_str());
    EXPECT_EQ(PathOf("builtin.bin"), manager.GetRemappedPath("LIBRARY/quarn default resources"));
    // A path without a remap resolves against the working directory, which SetUp points at the
    // test's folder.
    EXPECT_EQ(PathOf("level5"), manager.GetRemappedPath("level5"));

    TestAsset* read =
        PPtr<TestAsset>::FromInstanceID(manager.GetInstanceIDFromPath("Library/Quarn Default Resources", 1)).Dereference();
    ASSERT_NE(nullptr, read);
    EXPECT_TRUE(read->SameFields(asset));
    EXPECT_EQ(0x3Fu, read->GetHideFlags());
}

// Turns instance IDs back into pairs of file and path ID as they would be written. The outcome
// depends on which file is the active write target.
TEST_F(Serialize_PersistentManager, WritingReferencesIntoAFileGrowsItsExternalReferences)
{
    WriteLevelAndSharedAssets();
    PersistentManager& manager = Manager();
    SerializedAssetFile* level = manager.GetSerializedFile("level0");
    ASSERT_NE(nullptr, level);
    const InstanceID own = manager.GetInstanceIDFromPath("level0", 3);
    const InstanceID shared = manager.GetInstanceIDFromPath("sharedassets0.assets", 7);
    const InstanceID other = manager.GetInstanceIDFromPath("level9", 4);

    FileAndPathID pair;
    // With no active write file there is nothing to number external files against, so even an ID
    // with a known pair becomes (0, 0).
    manager.InstanceIDToFileID(other, pair);
    EXPECT_EQ(0, pair.fileID);
    EXPECT_EQ(0, pair.pathID);

    manager.SetActiveWriteFile(manager.InsertPathName("level0", false));
    manager.InstanceIDToFileID(own, pair);
    EXPECT_EQ(0, pair.fileID);
    EXPECT_EQ(3, pair.pathID);
    // level0 lists the shared file already, so its existing index 1 is used and the list does not
    // grow.
    manager.InstanceIDToFileID(shared, pair);
    EXPECT_EQ(1, pair.fileID);
    EXPECT_EQ(7, pair.pathID);
    // level9 is not listed yet, so it is appended and becomes file 2. The file need not exist on
    // disk, since only its path is recorded.
    manager.InstanceIDToFileID(other, pair);
    EXPECT_EQ(2, pair.fileID);
    EXPECT_EQ(4, pair.pathID);
    ASSERT_EQ(2u, level->GetExternalReferenceCount());
    // The list itself counts from 0 while file IDs count from 1, so file 2 is the entry at index
    // 1.
    EXPECT_EQ("level9", level->GetExternalReference(1).path);
    manager.InstanceIDToFileID(other, pair);
    EXPECT_EQ(2, pair.fileID);
    EXPECT_EQ(2u, level->GetExternalReferenceCount());
    // An ID without a pair cannot be written as a reference and becomes (0, 0), even while a write
    // file is active.
    manager.InstanceIDToFileID(-6, pair);
    EXPECT_EQ(0, pair.fileID);
    EXPECT_EQ(0, pair.pathID);
    manager.SetActiveWriteFile(-1);
}

TEST_F(Serialize_PersistentManager, ConcurrentFirstOpensShareOneFile)
{
    WriteLevelAndSharedAssets();
    PersistentManager& manager = Manager();
    // Whether the threads really meet in the opening code depends on timing, so the race is given
    // 20 chances.
    for (int round = 0; round < 20; ++round)
    {
        // Without this only the first round would open the file, and later rounds would just find
        // it open.
        manager.CloseFile("level0", true);
        SerializedAssetFile* seen[4] = {};
        std::vector<std::thread> threads;
        // Each thread writes its own slot and the slots are read only after all threads are
        // joined, so the array needs no lock.
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&manager, &seen, i] { seen[i] = manager.GetSerializedFile("level0"); });
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_NE(nullptr, seen[0]);
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(seen[0], seen[i]);
        // Threads that lost the race must not leave an extra reference behind, whichever of them
        // opened the file.
        EXPECT_EQ(1, seen[0]->GetReferenceCount());
    }
}

TEST_F(Serialize_PersistentManager, ForgettingAFilesIDsAndListingItsLiveObjects)
{
    WriteLevelAndSharedAssets();
    PersistentManager& manager = Manager();
    const InstanceID first = manager.GetInstanceIDFromPath("level0", 1);
    const InstanceID second = manager.GetInstanceIDFromPath("level0", 2);
    ASSERT_NE(nullptr, LoadObjectByInstanceID(first));
    // The first asset and what it references are live; the third is not.
    const InstanceID third = manager.GetInstanceIDFromPath("level0", 3);
    std::set<InstanceID> live;
    manager.GetLoadedInstanceIDsOfFile("level0", live);
    // Asset 7 of the shared file was loaded along with these two but belongs to another file, so
    // it is not listed.
    EXPECT_EQ((std::set<InstanceID>{first, second}), live);
    EXPECT_EQ(0u, live.count(third));
    // No ID was ever asked for under level7, so there is nothing to forget.
    EXPECT_FALSE(manager.ForgetFileInstanceIDs("level7"));
    EXPECT_TRUE(manager.ForgetFileInstanceIDs("level0"));
    SerializedObjectKey key;
    EXPECT_FALSE(manager.InstanceIDToSerializedObject(second, key));
    // The second asset is still alive, but its pair was dropped, so the same path and path ID now
    // get a new ID.
    EXPECT_NE(second, manager.GetInstanceIDFromPath("level0", 2));
}

TEST_F(Serialize_PersistentManager, WholeFilesAreIntegratedAtOnce)
{
    WriteLevelAndSharedAssets();
    PersistentManager& manager = Manager();
    EXPECT_EQ(0, manager.LoadWholeFile("level0"));
    // Unlike LoadFileObjects, which leaves its objects waiting, LoadWholeFile integrates
    // everything before it returns.
    EXPECT_EQ(0u, manager.GetLoadedObjectCount());
    for (int64_t pathID : {1, 2, 3})
    {
        TestAsset* asset = static_cast<TestAsset*>(Object::IDToPointer(manager.GetInstanceIDFromPath("level0", pathID)));
        ASSERT_NE(nullptr, asset) << pathID;
        EXPECT_TRUE(HasFieldsOf(*asset, static_cast<int>(pathID)));
        EXPECT_EQ(1, asset->awakeCount);
    }
    // What they reference is read and integrated with them.
    TestAsset* shared =
        static_cast<TestAsset*>(Object::IDToPointer(manager.GetInstanceIDFromPath("sharedassets0.assets", 7)));
    ASSERT_NE(nullptr, shared);
    EXPECT_TRUE(HasFieldsOf(*shared, 7));
    EXPECT_EQ(1, shared->awakeCount);
    EXPECT_EQ(1, manager.LoadWholeFile("nothing here"));

    // A list read leaves its objects for integration and skips live ones.
    TestAsset lonely(kMemBaseObject, ObjectCreationMode::CreateDefault);
    lonely.Fill(14);
    SerializedFileBuilder builder;
    builder.AddObject(1, lonely);
    WriteFile(builder, "lonely.assets");
    // One ID still to be read, one whose object is already live and the ID for no object, so each
    // way through the list read is taken once.
    const InstanceID ids[] = {manager.GetInstanceIDFromPath("lonely.assets", 1),
                              manager.GetInstanceIDFromPath("level0", 1), kInstanceIDNone};
    LoadProgress progress;
    progress.totalCount = 3;
    manager.LoadObjects(ids, 3, progress);
    EXPECT_EQ(1u, manager.GetLoadedObjectCount());
    EXPECT_NE(nullptr, manager.FindLoadedObject(ids[0]));
    // Skipped entries count as done too, so the progress reaches the total of 3 although only one
    // object was read.
    EXPECT_EQ(3.0f, progress.loadedCount);
    manager.GetLoadedObjectsMutex().Lock();
    Object* integrated = manager.IntegrateLoadedObject(ids[0]);
    ASSERT_NE(nullptr, integrated);
    // Until this point the object could be found only among the manager's waiting objects.
    // Integrating it makes it findable by ID and wakes it exactly once.
    EXPECT_EQ(integrated, Object::IDToPointer(ids[0]));
    EXPECT_TRUE(HasFieldsOf(*static_cast<TestAsset*>(integrated), 14));
    EXPECT_EQ(1, static_cast<TestAsset*>(integrated)->awakeCount);
}
