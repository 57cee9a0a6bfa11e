/*
 * Checks how GI data files are named and found, how the repository keeps systems and probe sets,
 * and how the sorted key sets under it behave. The repository tests write the sample room's files
 * to disk, overwrite single ones where a failure is wanted, and run the adders on them. The
 * outcome is read from the maps, from the pending and loaded sets and from the captured log. Where
 * the point is that work was skipped, counters are compared instead: a mounted handler's open
 * attempts and the number of set-difference walks.
 */
#include "Runtime/GI/Enlighten/GIDataRepository.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/GI/EnlightenData.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/Testing/GITestSupport.h"

namespace
{
using GITest::SampleRoom;

// Sets only the two ends of the key: byte 0 gives the first two digits of a file name, and so its
// folder, and byte 15 the last two.
Hash128 HashOf(uint8_t first, uint8_t last = 0)
{
    Hash128 hash;
    hash.bytes[0] = first;
    hash.bytes[15] = last;
    return hash;
}

TEST(GIDataFileNameTest, SolverSuffixes)
{
    // Both -1 and 5 give "neo"; numbers without a suffix of their own, negative ones included,
    // give "nil" rather than an error.
    const struct
    {
        int solver;
        const char* suffix;
    } cases[] = {{-1, "neo"}, {5, "neo"}, {0, "ref"}, {1, "sse"}, {2, "nil"}, {3, "nil"},
                 {4, "nil"},  {6, "nil"}, {7, "nil"}, {-2, "nil"}};
    for (const auto& c : cases)
        EXPECT_STREQ(GetGISolverSuffix(c.solver), c.suffix) << c.solver;
    // The cast picks the overload that takes a system core; a null core gives the same suffix as
    // solver 0.
    EXPECT_STREQ(GetGISolverSuffix(static_cast<const Enlighten::RadSystemCore*>(nullptr)), "ref");
}

TEST(GIDataFileNameTest, NamesAreTheFolderOfTheFirstTwoDigitsThenTheHashAndKind)
{
    Hash128 hash = HashOf(0x3f, 0xa0);
    EXPECT_EQ(BuildGIDataFileName(hash, GetGIDataKind("rsc", -1).c_str()),
              "3f/3f0000000000000000000000000000a0.rsc.neo");
    // Leading zeros are kept, so this key still has a two-digit folder and a name of 32 digits.
    EXPECT_EQ(BuildGIDataFileName(HashOf(0x00, 0x01), GetGIDataKind("vis", -1).c_str()),
              "00/00000000000000000000000000000001.vis");
    // Only iws, rsc and rpc take a solver suffix; the other five kinds come back as they are.
    const struct
    {
        const char* kind;
        int solver;
        const char* full;
    } kinds[] = {{"iws", -1, "iws.neo"}, {"rsc", 0, "rsc.ref"}, {"rpc", 1, "rpc.sse"}, {"vis", -1, "vis"},
                 {"caw", -1, "caw"},     {"rgb", -1, "rgb"},    {"ecm", -1, "ecm"},    {"pos", -1, "pos"}};
    for (const auto& k : kinds)
        EXPECT_EQ(GetGIDataKind(k.kind, k.solver), k.full);
}

class GIDataFilesTest : public GITest::GIFixture
{
protected:
    void TearDown() override
    {
        // Each handler is unmounted before it is deleted, so the file system is not left with a
        // pointer to freed memory. The base teardown comes last.
        for (FilesTest::TestFileHandler* handler : m_Handlers)
        {
            GetFileSystem().Unmount(handler);
            delete handler;
        }
        GITest::GIFixture::TearDown();
    }

    // The fixture owns the handler, so the reference holds until TearDown. A failed mount is
    // recorded as a test failure, but the handler is still returned.
    FilesTest::TestFileHandler& MountTestHandler(const char* prefix)
    {
        FilesTest::TestFileHandler* handler = new FilesTest::TestFileHandler(prefix);
        m_Handlers.push_back(handler);
        EXPECT_TRUE(GetFileSystem().Mount(handler));
        return *handler;
    }

    std::vector<FilesTest::TestFileHandler*> m_Handlers;
};

TEST_F(GIDataFilesTest, PathsJoinAbsoluteFoldersAsTheyAreAndResolveRelativeOnes)
{
    EXPECT_EQ(ResolveGIDataPath(Path("Levels/GI/Intro"), "ab/x.vis"), Path("Levels/GI/Intro/ab/x.vis"));
    // With the current directory at the fixture's root, a relative folder must resolve to what
    // Path() builds, and an empty folder to the root itself.
    FileSystem::SetCurrentDirectory(m_Root.c_str());
    EXPECT_EQ(ResolveGIDataPath("", "ab/x.vis"), Path("ab/x.vis"));
    EXPECT_EQ(ResolveGIDataPath("Levels", "ab/x.vis"), Path("Levels/ab/x.vis"));
}

TEST_F(GIDataFilesTest, AnArchiveFolderIsTriedAgainInTheLightmapsFolderBesideTheScene)
{
    FilesTest::TestFileHandler& archive = MountTestHandler("archive:/");
    // The file exists only in the second place: Levels/GI/Intro/ab/found.vis is tried first and
    // misses, then Levels/Lightmaps/ab/found.vis opens. That makes two attempts, and the first
    // miss is not logged.
    archive.AddFile("archive:/CAB-1/Levels/Lightmaps/ab/found.vis", "data");
    {
        FileAccessor accessor;
        LogCapture log;
        EXPECT_TRUE(OpenGIDataFile(accessor, "archive:/CAB-1/Levels/GI/Intro", "ab/found.vis", false));
        EXPECT_EQ(archive.openAttempts, 2);
        EXPECT_EQ(log.Size(), 0u);
    }
    // The handler keeps counting from one open to the next, so the count starts again for the next
    // case.
    archive.openAttempts = 0;
    {
        FileAccessor accessor;
        LogCapture log;
        EXPECT_FALSE(OpenGIDataFile(accessor, "archive:/CAB-1/Levels/GI/Intro", "ab/missing.vis", false));
        EXPECT_EQ(archive.openAttempts, 2);
        // Two misses give a single error, which names the file relative to the folder and not the
        // places tried.
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Failed opening GI file: 'ab/missing.vis'.\n"});
        EXPECT_EQ(log.Types(), std::vector<LogType>{LogType_Error});
    }
    // Another folder is tried once.
    FilesTest::TestFileHandler& other = MountTestHandler("bundle:/");
    {
        FileAccessor accessor;
        LogCapture log;
        EXPECT_FALSE(OpenGIDataFile(accessor, "bundle:/Levels/GI/Intro", "ab/missing.vis", false));
        EXPECT_EQ(other.openAttempts, 1);
        EXPECT_EQ(log.Count("Failed opening GI file: 'ab/missing.vis'."), 1);
    }
    // Quiet: no message.
    {
        FileAccessor accessor;
        LogCapture log;
        EXPECT_FALSE(OpenGIDataFile(accessor, "bundle:/Levels", "ab/missing.vis", true));
        EXPECT_EQ(log.Size(), 0u);
    }
}

class GIDataRepositoryTest : public GITest::GIFixture
{
protected:
    void SetUp() override
    {
        // This runs before each test, so damage done to the files by one test does not reach the
        // next.
        GITest::GIFixture::SetUp();
        m_Folder = WriteSampleRoom("GI");
        m_System = SampleRoom().radiositySystemHash;
        m_ProbeSet = SampleRoom().probeSets[0].hash;
    }

    // Takes the bare kind, without a solver suffix. The damaged file can still be opened, so the
    // failure comes from its reader and is logged as "Failed reading from", not "Failed opening".
    void Damage(const Hash128& hash, const char* kind)
    {
        WriteGIFile(m_Folder, hash, kind, "damaged");
    }

    std::string m_Folder;
    Hash128 m_System;
    Hash128 m_ProbeSet;
    // New for each test. Its destructor, which releases whatever the test left in it, runs after
    // TearDown.
    GIDataRepository m_Repository;
};

TEST_F(GIDataRepositoryTest, ASystemIsPendingAfterItsFilesAndLoadedAfterTheCommit)
{
    LogCapture log;
    EXPECT_TRUE(m_Repository.AddSystem(m_Folder, m_System));
    EXPECT_TRUE(m_Repository.AddProbeSet(m_Folder, m_ProbeSet));
    EXPECT_EQ(log.Size(), 0u);
    RadiosityData* data = m_Repository.FindSystemData(m_System);
    ASSERT_NE(data, nullptr);
    // Each pointer stands for one of the six files: materialData comes from caw, rgbxTexture from
    // rgb and texelBlock from ecm.
    EXPECT_NE(data->inputWorkspace, nullptr);
    EXPECT_NE(data->visibilityData, nullptr);
    EXPECT_NE(data->radSystemCore, nullptr);
    EXPECT_NE(data->materialData, nullptr);
    EXPECT_NE(data->rgbxTexture, nullptr);
    EXPECT_NE(data->texelBlock, nullptr);
    GIProbeSetData* probes = m_Repository.FindProbeSetData(m_ProbeSet);
    ASSERT_NE(probes, nullptr);
    EXPECT_NE(probes->core, nullptr);
    EXPECT_NE(probes->positions, nullptr);
    EXPECT_TRUE(m_Repository.GetPendingSystems().Contains(m_System));
    // Adding touches the pending set only; the hash reaches the loaded set through CommitPending
    // alone.
    EXPECT_FALSE(m_Repository.GetLoadedSystems().Contains(m_System));

    m_Repository.CommitPending();
    EXPECT_EQ(m_Repository.GetPendingSystems().Size(), 0u);
    EXPECT_EQ(m_Repository.GetPendingProbeSets().Size(), 0u);
    EXPECT_EQ(m_Repository.GetLoadedSystems().Records().size(), 1u);
    EXPECT_TRUE(m_Repository.GetLoadedProbeSets().Contains(m_ProbeSet));
    // A second commit of the same pending hash keeps it once.
    m_Repository.GetPendingSystems().Insert(m_System);
    m_Repository.CommitPending();
    EXPECT_EQ(m_Repository.GetLoadedSystems().Size(), 1u);
}

TEST_F(GIDataRepositoryTest, ABadTextureOrTexelBlockRemovesTheSystemAndTheAlbedoAdderMakesAnEntryOfItsOwn)
{
    for (const char* kind : {"rgb", "ecm"})
    {
        SCOPED_TRACE(kind);
        // Written again in each round, so that the file damaged in the round before is whole and
        // only one kind is bad at a time.
        WriteSampleRoom("GI");
        Damage(m_System, kind);
        LogCapture log;
        // These two go in first so that there is an entry to lose: the rsc file is good, and the
        // failure comes at the rgb or ecm file read after it.
        EXPECT_TRUE(m_Repository.AddInputWorkspace(m_Folder, m_System));
        EXPECT_TRUE(m_Repository.AddVisibilityData(m_Folder, m_System));
        EXPECT_FALSE(m_Repository.AddSystemCore(m_Folder, m_System));
        EXPECT_EQ(m_Repository.FindSystemData(m_System), nullptr);  // iws and vis went too
        // rgb and ecm have no solver suffix, so the bare kind already gives the full file name.
        EXPECT_EQ(log.Count("Failed reading from: '" + BuildGIDataFileName(m_System, kind) + "'."), 1);
        // The adder after it makes an entry that holds only its own data.
        EXPECT_TRUE(m_Repository.AddClusterAlbedoData(m_Folder, m_System));
        RadiosityData* data = m_Repository.FindSystemData(m_System);
        ASSERT_NE(data, nullptr);
        EXPECT_NE(data->materialData, nullptr);
        EXPECT_EQ(data->radSystemCore, nullptr);
        // Only AddSystemCore makes a system pending, so a commit would not load an entry that
        // holds albedo data alone.
        EXPECT_FALSE(m_Repository.GetPendingSystems().Contains(m_System));
        // Clears the albedo entry, so that AddSystem starts from an empty repository.
        m_Repository.RemoveSystem(m_System);
        // The four adders together leave nothing behind.
        EXPECT_FALSE(m_Repository.AddSystem(m_Folder, m_System));
        // Inside AddSystem too, the albedo adder runs after the failed core and makes a new entry,
        // so null here shows that the removal comes after all four.
        EXPECT_EQ(m_Repository.FindSystemData(m_System), nullptr);
        EXPECT_EQ(m_Repository.GetSystemMap().size(), 0u);
    }
}

TEST_F(GIDataRepositoryTest, EachKindFailsItsOwnAdder)
{
    // Each adder is called alone, through a member pointer, on an empty repository. An entry is
    // made only on the first success, so leavesEntry is false in all four rows.
    const struct
    {
        const char* kind;
        bool (GIDataRepository::*adder)(const std::string&, const Hash128&);
        bool leavesEntry;  // the other kinds stay
    } cases[] = {
        {"iws", &GIDataRepository::AddInputWorkspace, false},
        {"vis", &GIDataRepository::AddVisibilityData, false},
        {"caw", &GIDataRepository::AddClusterAlbedoData, false},
        {"rsc", &GIDataRepository::AddSystemCore, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        WriteSampleRoom("GI");
        Damage(m_System, c.kind);
        LogCapture log;
        EXPECT_FALSE((m_Repository.*c.adder)(m_Folder, m_System));
        EXPECT_EQ(m_Repository.FindSystemData(m_System) != nullptr, c.leavesEntry);
        // Counted before AddSystem below, which reads the same damaged file and logs it again. The
        // solver suffix is needed here: "iws" becomes "iws.neo", while "vis" stays as it is.
        EXPECT_EQ(log.Count(std::string("Failed reading from: '") +
                            BuildGIDataFileName(m_System, GetGIDataKind(c.kind, -1).c_str()) + "'."),
                  1);
        // All four: the system is not kept, and not pending.
        EXPECT_FALSE(m_Repository.AddSystem(m_Folder, m_System));
        EXPECT_EQ(m_Repository.FindSystemData(m_System), nullptr);
        // With a bad iws, vis or caw the core still succeeds and makes the system pending, so the
        // removal must clear the pending set as well as the map.
        EXPECT_FALSE(m_Repository.GetPendingSystems().Contains(m_System));
    }
    // Missing probe-set files.
    WriteSampleRoom("GI");
    // The file is there but cannot be read. The rpc file is read first and succeeds, so this
    // covers the removal of a half-filled probe set.
    Damage(m_ProbeSet, "pos");
    EXPECT_FALSE(m_Repository.AddProbeSet(m_Folder, m_ProbeSet));
    EXPECT_EQ(m_Repository.FindProbeSetData(m_ProbeSet), nullptr);
    // Now the first of the two files fails, so no entry is made at all.
    Damage(m_ProbeSet, "rpc");
    EXPECT_FALSE(m_Repository.AddProbeSet(m_Folder, m_ProbeSet));
    EXPECT_EQ(m_Repository.FindProbeSetData(m_ProbeSet), nullptr);
    LogCapture log;
    EXPECT_FALSE(m_Repository.AddSystem(Path("nowhere"), m_System));
    // Four messages, not six: AddSystemCore stops at the missing rsc and does not go on to rgb and
    // ecm.
    EXPECT_EQ(log.Count("Failed opening GI file"), 4);  // iws, vis, rsc, caw
}

TEST_F(GIDataRepositoryTest, UnwantedSystemsAndProbeSetsAreRemovedAndAnEqualSetWalksNothing)
{
    ASSERT_TRUE(m_Repository.AddSystem(m_Folder, m_System));
    ASSERT_TRUE(m_Repository.AddProbeSet(m_Folder, m_ProbeSet));
    // Unwanted hashes are looked for in the loaded sets, so without this commit there would be
    // nothing to remove.
    m_Repository.CommitPending();

    SortedHashSet<Hash128> wanted;
    wanted.Insert(m_System);
    // The walk count is not reset between tests, so only its change from here is compared.
    const size_t walks = GetSetDifferenceWalkCount();
    m_Repository.RemoveUnwantedSystems(wanted);
    EXPECT_EQ(GetSetDifferenceWalkCount(), walks);
    EXPECT_NE(m_Repository.FindSystemData(m_System), nullptr);

    // Unknown hashes change nothing.
    m_Repository.RemoveSystem(HashOf(0x77));
    m_Repository.RemoveProbeSet(HashOf(0x77));
    EXPECT_EQ(m_Repository.GetSystemMap().size(), 1u);
    EXPECT_EQ(m_Repository.GetProbeSetMap().size(), 1u);

    SortedHashSet<Hash128> none;
    m_Repository.RemoveUnwantedSystems(none);
    m_Repository.RemoveUnwantedProbeSets(none);
    // One walk for each call: the empty set's content hash differs from that of a loaded set
    // holding one key.
    EXPECT_EQ(GetSetDifferenceWalkCount(), walks + 2);
    EXPECT_EQ(m_Repository.FindSystemData(m_System), nullptr);
    EXPECT_EQ(m_Repository.FindProbeSetData(m_ProbeSet), nullptr);
    EXPECT_EQ(m_Repository.GetLoadedSystems().Size(), 0u);
    EXPECT_EQ(m_Repository.GetLoadedProbeSets().Size(), 0u);
}

TEST_F(GIDataRepositoryTest, MapsOrderTheirKeysByTheTwoWordsUnsigned)
{
    // Byte 7 is the top byte of the first word; byte 8 the bottom of the second.
    Hash128 small;
    small.bytes[7] = 0x01;
    Hash128 large;
    large.bytes[7] = 0x80;
    Hash128 second;
    second.bytes[8] = 0xFF;
    GIDataRepository::SystemMap map;
    // Indexing alone inserts the key with default data; the insertion order differs from the
    // expected one.
    map[large];
    map[small];
    map[second];
    std::vector<Hash128> order;
    for (const auto& entry : map)
        order.push_back(entry.first);
    ASSERT_EQ(order.size(), 3u);
    // The first words are 0 for second, 0x01 in the top byte for small and 0x80 there for large. A
    // signed comparison would take large as negative and put it first.
    EXPECT_TRUE(order[0] == second);
    EXPECT_TRUE(order[1] == small);
    EXPECT_TRUE(order[2] == large);
}

TEST(SortedHashSetTest, InsertionsSortLazilyAndTheContentHashFollowsTheKeys)
{
    SortedHashSet<Hash128> set;
    EXPECT_TRUE(set.GetContentHash() == Hash128());
    set.Insert(HashOf(3));
    set.Insert(HashOf(1));
    set.Insert(HashOf(3));
    set.Insert(HashOf(2));
    // Asked before Size(), because Size() sorts the set and drops duplicates: 3, 1, 3, 2 becomes
    // 1, 2, 3, and nothing is left to sort.
    EXPECT_TRUE(set.NeedsSort());
    EXPECT_EQ(set.Size(), 3u);
    EXPECT_FALSE(set.NeedsSort());
    EXPECT_TRUE(set.Records()[0] == HashOf(1));
    EXPECT_TRUE(set.Records()[2] == HashOf(3));
    const Hash128 hash = set.GetContentHash();
    EXPECT_TRUE(hash.IsValid());

    // The same keys in another order, and without the duplicate, must give the same content hash.
    SortedHashSet<Hash128> same;
    for (uint8_t b : {2, 3, 1})
        same.Insert(HashOf(b));
    EXPECT_TRUE(same.GetContentHash() == hash);

    EXPECT_TRUE(set.Remove(HashOf(2)));
    EXPECT_FALSE(set.Remove(HashOf(9)));
    // Asked before GetContentHash(), which computes the hash again after the removal of key 2.
    EXPECT_TRUE(set.HashIsStale());
    EXPECT_FALSE(set.GetContentHash() == hash);
    EXPECT_FALSE(set.Contains(HashOf(2)));
    EXPECT_TRUE(set.Contains(HashOf(3)));

    // Bulk removal skips keys that are not there.
    dynamic_array<Hash128> keys;
    keys.push_back(HashOf(3));
    keys.push_back(HashOf(8));
    keys.push_back(HashOf(1));
    set.RemoveKeys(keys);
    EXPECT_EQ(set.Size(), 0u);
    // A set that has been emptied has the same hash as one that was never filled.
    EXPECT_TRUE(set.GetContentHash() == Hash128());
}

TEST(SortedHashSetTest, SetDifferenceListsAddedKeysAndRemovedRecordsInKeyOrder)
{
    // A record is sorted by its key member; the value shows that the removed list receives whole
    // records and not just keys.
    struct Record
    {
        Hash128 key;
        int value;
    };
    SortedHashSet<Hash128> wanted;
    for (uint8_t b : {5, 1, 3, 7})
        wanted.Insert(HashOf(b));
    SortedHashSet<Record> current;
    for (uint8_t b : {4, 3, 1, 9})
        current.Insert(Record{HashOf(b), b * 10});
    dynamic_array<Hash128> added;
    dynamic_array<Record> removed;
    // Sorted, wanted is 1, 3, 5, 7 and current is 1, 3, 4, 9. Keys 5 and 7 are added and records 4
    // and 9 removed, and the return value counts both lists: 4.
    EXPECT_EQ(SetDifference(wanted, current, added, removed), 4u);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_TRUE(added[0] == HashOf(5));
    EXPECT_TRUE(added[1] == HashOf(7));
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].value, 40);
    EXPECT_EQ(removed[1].value, 90);

    // Equal sets: nothing, without a walk.
    SortedHashSet<Hash128> copy;
    for (uint8_t b : {7, 5, 3, 1})
        copy.Insert(HashOf(b));
    dynamic_array<Hash128> none;
    dynamic_array<Hash128> noneRemoved;
    const size_t walks = GetSetDifferenceWalkCount();
    EXPECT_EQ(SetDifference(wanted, copy, none, noneRemoved), 0u);
    EXPECT_EQ(GetSetDifferenceWalkCount(), walks);
    EXPECT_TRUE(none.empty());
}
}  // namespace
