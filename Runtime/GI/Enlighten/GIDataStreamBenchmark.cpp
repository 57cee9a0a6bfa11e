// Reading one GI system's six files (the sample room's) through the stream's
// 4,096-byte window against the same readers on a stream that sends every
// read to the file. Both sides open the same files and run the same
// readers; the counters give the file reads per pass (the window's are about
// the files' size / 4,096).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/GeoRGBXTexture.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIKitHost.h"
#include "Runtime/GI/Enlighten/GITexelBlock.h"
#include "Runtime/GI/Enlighten/QuarnGeoStream.h"
#include "Tools/GIBake/GIBake.h"

namespace
{
// Every read goes to the file at the stream's position.
class UnbufferedStream : public Geo::IGeoStream
{
public:
    explicit UnbufferedStream(FileAccessor& accessor)
        : m_Accessor(accessor)
    {
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    size_t Read(void* destination, size_t elementSize, size_t count) override
    {
        const Geo::u64 total = static_cast<Geo::u64>(elementSize) * count;
        if (total == 0)
            return 0;
        Geo::u64 got = 0;
        ++m_FileReads;
        if (m_Accessor.ReadAt(m_Position, total, destination, &got) && got == total)
        {
            m_Position += total;
            return count;
        }
        m_Ok = false;
        return static_cast<size_t>(got / elementSize);
    }
    Geo::u64 Tell() override { return m_Position; }
    bool Seek(Geo::u64 position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() override { return false; }
    bool IsOk() override { return m_Ok; }
    Geo::u64 GetBytesLeft() override
    {
        const Geo::u64 size = m_Accessor.Size();
        return m_Position < size ? size - m_Position : 0;
    }
    Geo::u64 GetFileReadCount() const { return m_FileReads; }

private:
    FileAccessor& m_Accessor;
    Geo::u64 m_Position = 0;
    Geo::u64 m_FileReads = 0;
    bool m_Ok = true;
};

struct BakedRoom
{
    std::string folder;
    Hash128 system;
    uint64_t bytes = 0;
};

// The engine's file system for as long as one run reads (or the room is
// written): the runtime benchmarks' worlds make their own and destroy it as
// they end, in whatever order the benchmarks run, so none is left behind
// here and none is assumed.
class FileSystemForRun
{
public:
    FileSystemForRun() : m_Made(GetFileSystemPointer() == nullptr)
    {
        if (m_Made)
            CreateFileSystem();
    }
    ~FileSystemForRun()
    {
        if (m_Made)
            DestroyFileSystem();
    }
    FileSystemForRun(const FileSystemForRun&) = delete;
    FileSystemForRun& operator=(const FileSystemForRun&) = delete;

private:
    bool m_Made;
};

const BakedRoom& Room()
{
    static const BakedRoom room = [] {
        BakedRoom baked;
        FileSystemForRun files;
        InstallGIKitHost();
        GIBakeResult result;
        std::string error;
        if (!BakeGIScene(MakeGISampleRoom(), result, error))
            std::abort();
        baked.folder = (std::filesystem::temp_directory_path() / "quarn-gi-stream-benchmark").string();
        std::filesystem::remove_all(baked.folder);
        if (!WriteGIBakeFiles(result, baked.folder))
            std::abort();
        baked.system = result.radiositySystemHash;
        baked.bytes = result.iws.size() + result.vis.size() + result.caw.size() + result.rsc.size() + result.rgb.size() +
                      result.ecm.size();
        return baked;
    }();
    return room;
}

// Opens each of the six files and runs its reader over a Stream; returns the
// file reads made.
template<class Stream>
uint64_t ReadSystem(const BakedRoom& room)
{
    uint64_t reads = 0;
    const char* const kinds[] = {"iws", "vis", "caw", "rsc", "rgb", "ecm"};
    for (const char* kind : kinds)
    {
        FileAccessor accessor;
        if (!OpenGIDataFile(accessor, room.folder, BuildGIDataFileName(room.system, GetGIDataKind(kind, -1).c_str()), false))
            std::abort();
        Stream stream(accessor);
        bool ok = false;
        switch (kind[0] * 256 + kind[1])
        {
            case 'i' * 256 + 'w':
            {
                Enlighten::InputWorkspace* object = ReadGIInputWorkspace(stream, kGIInputWorkspaceMask);
                ok = object != nullptr;
                Enlighten::ReleaseInputWorkspace(object);
                break;
            }
            case 'v' * 256 + 'i':
            {
                Enlighten::VisibilityData* object = ReadGIVisibilityData(stream);
                ok = object != nullptr;
                Enlighten::ReleaseVisibilityData(object);
                break;
            }
            case 'c' * 256 + 'a':
            {
                Enlighten::ClusterAlbedoWorkspaceMaterialData* object = ReadGIClusterAlbedoWorkspaceMaterialData(stream);
                ok = object != nullptr;
                Enlighten::ReleaseClusterAlbedoWorkspaceMaterialData(object);
                break;
            }
            case 'r' * 256 + 's':
            {
                Enlighten::RadSystemCore* object = ReadGIRadSystemCore(stream, kGIRadSystemCoreMask);
                ok = object != nullptr;
                Enlighten::ReleaseRadSystemCore(object);
                break;
            }
            case 'r' * 256 + 'g':
            {
                Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
                ok = texture->ReadFromStream(stream);
                texture->Release();
                break;
            }
            default:
            {
                GITexelBlock* block = GITexelBlock::Create(0, 0);
                ok = block->Read(stream);
                GITexelBlock::Release(block);
                break;
            }
        }
        if (!ok)
            std::abort();
        reads += stream.GetFileReadCount();
    }
    return reads;
}

template<class Stream>
void RunReads(benchmark::State& state)
{
    const BakedRoom& room = Room();
    FileSystemForRun files;
    uint64_t reads = 0;
    for (auto _ : state)
        reads = ReadSystem<Stream>(room);
    state.counters["fileReads"] = static_cast<double>(reads);
    state.counters["pages"] = static_cast<double>(room.bytes) / 4096.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * room.bytes));
}

void BM_GIData_ReadSystemThroughWindow(benchmark::State& state)
{
    RunReads<QuarnGeoStream>(state);
}
BENCHMARK(BM_GIData_ReadSystemThroughWindow);

void BM_GIData_ReadSystemUnbuffered(benchmark::State& state)
{
    RunReads<UnbufferedStream>(state);
}
BENCHMARK(BM_GIData_ReadSystemUnbuffered);
}  // namespace
