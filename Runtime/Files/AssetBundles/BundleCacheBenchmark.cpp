// The bundle cache over a tree of 10,000 bundle folders: reading the index
// (the "ReadCacheIndex" thread: each folder's information file and size)
// against a plain directory walk that stats every file of the same tree, and
// evicting 1,000 least recently used folders against deleting the same
// folders directly. The program's other benchmarks point the application's
// folders at trees of their own, and the evictions delete folders, so each
// benchmark points the folders back at this tree and makes it whole before
// it times, and puts the folders back as it found them when it ends.
#include "Runtime/Files/AssetBundles/BundleCache.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Kits/Shell/ShellPaths.h"
#include "Runtime/Core/Process/FileOperations.h"
#include "Runtime/Files/FileSystem.h"

namespace
{
const int kBenchFolders = 10000;
const int kBenchEvicted = 1000;
const size_t kBenchDataSize = 256;
const uint64_t kBenchNow = 1700000000ull;

uint64_t BenchClock() { return kBenchNow; }

std::string BenchFolderName(int index)
{
    char name[16];
    std::snprintf(name, sizeof(name), "b%05d", index);
    return name;
}

void WriteBenchFile(const std::string& path, const std::string& text)
{
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

// Bundle i was last used at now - (folders - i): folder 0 is the least
// recently used.
void WriteBenchBundle(const std::string& shared, int index)
{
    const std::string folder = shared + "/" + BenchFolderName(index);
    CreateDirectoryRecursive(folder);
    WriteBenchFile(folder + "/__data", std::string(kBenchDataSize, 'd'));
    WriteBenchFile(folder + "/__info",
                   "-1\n" + std::to_string(kBenchNow - uint64_t(kBenchFolders - index)) + "\n1\n__data\n");
}

// One tree for the whole program, below a temporary data folder that the
// shell reports as the application's.
class BenchTree
{
public:
    BenchTree()
    {
        char pattern[] = "/tmp/quarn-bundlecache-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        m_Root = pattern;
        setenv("XDG_DATA_HOME", m_Root.c_str(), 1);
        ShellForgetPaths();
        SetBundleCacheClock(&BenchClock);
        if (GetFileSystemPointer() == nullptr)
            CreateFileSystem();
        m_Shared = GetCachePath("Shared", true);
        for (int i = 0; i < kBenchFolders; ++i)
            WriteBenchBundle(m_Shared, i);
    }

    ~BenchTree() { DeletePath(m_Root, true); }

    const std::string& Shared() const { return m_Shared; }

    // Puts back the folders an eviction deleted.
    void Restore() const
    {
        for (int i = 0; i < kBenchEvicted; ++i)
            WriteBenchBundle(m_Shared, i);
    }

    // Puts back the evicted folders and deletes what else is in the folder
    // (the streaming benchmarks' cache writes land in whichever cache
    // folder the caching manager was made with).
    void MakeWhole() const
    {
        std::vector<std::string> foreign;
        if (DIR* directory = opendir(m_Shared.c_str()))
        {
            while (dirent* item = readdir(directory))
            {
                const std::string name = item->d_name;
                if (name == "." || name == "..")
                    continue;
                const bool ours = name.size() == 6 && name[0] == 'b' &&
                                  name.find_first_not_of("0123456789", 1) == std::string::npos &&
                                  std::atoi(name.c_str() + 1) < kBenchFolders;
                if (!ours)
                    foreign.push_back(m_Shared + "/" + name);
            }
            closedir(directory);
        }
        for (const std::string& path : foreign)
            DeletePath(path, true);
        Restore();
    }

    const std::string& Root() const { return m_Root; }

private:
    std::string m_Root;
    std::string m_Shared;
};

BenchTree& GetBenchTree()
{
    static BenchTree tree;
    return tree;
}

// For one benchmark's run: the application's folders on the tree, the tree
// made whole; the folders the other benchmarks had are
// restored at the end.
class TreeInUse
{
public:
    explicit TreeInUse(BenchTree& tree)
    {
        if (const char* before = std::getenv("XDG_DATA_HOME"))
        {
            m_HadBefore = true;
            m_Before = before;
        }
        setenv("XDG_DATA_HOME", tree.Root().c_str(), 1);
        ShellForgetPaths();
        tree.MakeWhole();
        m_Ready = GetCachePath("Shared", false) == tree.Shared();
    }

    ~TreeInUse()
    {
        if (m_HadBefore)
            setenv("XDG_DATA_HOME", m_Before.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        ShellForgetPaths();
    }

    bool Ready() const { return m_Ready; }

private:
    bool m_HadBefore = false;
    std::string m_Before;
    bool m_Ready = false;
};

uint64_t WalkFolderSizes(const std::string& path, int& folders)
{
    uint64_t total = 0;
    DIR* directory = opendir(path.c_str());
    if (directory == nullptr)
        return 0;
    while (dirent* item = readdir(directory))
    {
        const std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string child = path + "/" + name;
        struct stat info;
        if (stat(child.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
        {
            ++folders;
            total += WalkFolderSizes(child, folders);
        }
        else
            total += uint64_t(info.st_size);
    }
    closedir(directory);
    return total;
}
}  // namespace

static void BM_BundleCacheIndex10000(benchmark::State& state)
{
    BenchTree& tree = GetBenchTree();
    TreeInUse inUse(tree);
    if (!inUse.Ready())
    {
        state.SkipWithError("the cache folder is not the tree's");
        return;
    }
    for (auto _ : state)
    {
        BundleCache cache;
        cache.Open("Shared", true);
        cache.WaitForIndex();
        if (cache.GetEntries().size() != size_t(kBenchFolders))
            state.SkipWithError("the index is incomplete");
        benchmark::DoNotOptimize(cache.GetUsedSpace());
    }
    state.SetItemsProcessed(state.iterations() * kBenchFolders);
}
BENCHMARK(BM_BundleCacheIndex10000)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_PlainDirectoryWalk10000(benchmark::State& state)
{
    BenchTree& tree = GetBenchTree();
    TreeInUse inUse(tree);
    if (!inUse.Ready())
    {
        state.SkipWithError("the cache folder is not the tree's");
        return;
    }
    for (auto _ : state)
    {
        int folders = 0;
        benchmark::DoNotOptimize(WalkFolderSizes(tree.Shared(), folders));
        if (folders != kBenchFolders)
            state.SkipWithError("the walk missed folders");
    }
    state.SetItemsProcessed(state.iterations() * kBenchFolders);
}
BENCHMARK(BM_PlainDirectoryWalk10000)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_BundleCacheEvict1000(benchmark::State& state)
{
    BenchTree& tree = GetBenchTree();
    TreeInUse inUse(tree);
    if (!inUse.Ready())
    {
        state.SkipWithError("the cache folder is not the tree's");
        return;
    }
    const uint64_t folderSize = kBenchDataSize + 30;
    for (auto _ : state)
    {
        state.PauseTiming();
        tree.Restore();
        BundleCache cache;
        cache.Open("Shared", false);
        for (int i = 0; i < kBenchFolders; ++i)
            cache.AddEntry(tree.Shared() + "/" + BenchFolderName(i), folderSize);
        cache.SetMaximumSpace(cache.GetUsedSpace());
        state.ResumeTiming();

        const bool room = cache.MakeRoom(folderSize * kBenchEvicted);

        state.PauseTiming();
        if (!room || cache.GetEntries().size() != size_t(kBenchFolders - kBenchEvicted))
            state.SkipWithError("eviction did not free 1,000 folders");
        state.ResumeTiming();
    }
    tree.Restore();
    state.SetItemsProcessed(state.iterations() * kBenchEvicted);
}
BENCHMARK(BM_BundleCacheEvict1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

static void BM_PlainDelete1000Folders(benchmark::State& state)
{
    BenchTree& tree = GetBenchTree();
    TreeInUse inUse(tree);
    if (!inUse.Ready())
    {
        state.SkipWithError("the cache folder is not the tree's");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        tree.Restore();
        state.ResumeTiming();
        for (int i = 0; i < kBenchEvicted; ++i)
            DeletePath(tree.Shared() + "/" + BenchFolderName(i), true);
    }
    tree.Restore();
    state.SetItemsProcessed(state.iterations() * kBenchEvicted);
}
BENCHMARK(BM_PlainDelete1000Folders)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
