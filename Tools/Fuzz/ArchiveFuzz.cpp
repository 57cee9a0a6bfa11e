// libFuzzer target for the archive reader: the input is an archive file. It
// is written to the memory file system, opened at offset 0, and when it opens
// its data stream is read through the block cache from start to end (at most
// a few MiB), forwards and then from the middle again, so that whole blocks,
// streamed windows and the directory found in the stream are all exercised.
// The same file is then mounted into an archive file system, listed
// recursively and every listed node read through its file (with seeks from
// both ends), and fed in pieces to a stream converter that rewrites it.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes valid archives there with the archive writer (LZ4 chunks and stored
// blocks, blocks info after the header or at the end), then runs as usual.
//
// Built and run by run-fuzz.sh.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Files/Archive/ArchiveFileSystem.h"
#include "Runtime/Files/Archive/ArchiveStorageConverter.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/Archive/Compression.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystem.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
const char kFuzzArchivePath[] = "mem:/fuzz.quarn3d";
const char kSeedArchivePath[] = "mem:/seed.quarn3d";
const char kConvertedArchivePath[] = "mem:/converted.quarn3d";
// Reads stop here: a valid archive may describe far more data than the
// input holds (the codecs' expansion), and the target must stay fast.
const uint64_t kMaxStreamRead = 4u << 20;

bool WriteMemoryFile(const char* path, const uint8_t* data, size_t size)
{
    FileAccessor file;
    uint64_t written = 0;
    if (!file.Open(path, kWritePermission))
        return false;
    const bool ok = size == 0 || (file.Write(size, data, &written) && written == size);
    return file.Close() && ok;
}

std::vector<uint8_t> ReadMemoryFile(const char* path)
{
    std::vector<uint8_t> bytes;
    FileAccessor file;
    if (!file.Open(path, kReadPermission))
        return bytes;
    bytes.resize(static_cast<size_t>(file.Size()));
    uint64_t read = 0;
    if (!bytes.empty() && (!file.Read(bytes.size(), bytes.data(), &read) || read != bytes.size()))
        bytes.clear();
    file.Close();
    return bytes;
}

int WriteSeeds(const char* folder)
{
    std::string stream;
    for (int i = 0; i < 40000; ++i)
        stream.push_back(static_cast<char>('a' + (i * 7 + i / 13) % 23));
    int written = 0;
    for (bool afterHeader : {false, true})
    {
        for (CompressionKind kind : {kCompressionNone, kCompressionLz4})
        {
            ArchiveWriter writer;
            uint32_t crc = 0;
            if (!writer.Open(kSeedArchivePath, afterHeader) || !writer.BeginChunkedBlock(kind, 1, 8192) ||
                !writer.AddData(stream.data(), 30000) || !writer.BeginStreamedBlock(kCompressionNone, 1) ||
                !writer.AddData(stream.data() + 30000, stream.size() - 30000) ||
                !writer.AddNode("CAB-fuzz", kArchiveNodeSerializedFile, 0, 30000) ||
                !writer.AddNode("CAB-fuzz.resS", 0, 30000, stream.size() - 30000) || !writer.Finish(crc))
                continue;
            const std::string path = std::string(folder) + "/seed-" + (afterHeader ? "info-first" : "info-last") +
                                     (kind == kCompressionLz4 ? "-lz4" : "-stored") + ".quarn3d";
            written += WriteSeedFile(path, ReadMemoryFile(kSeedArchivePath)) ? 1 : 0;
        }
    }
    return written;
}

void ReadStream(ArchiveStorageReader& reader, uint64_t from, std::vector<uint8_t>& buffer)
{
    const uint64_t end = std::min(reader.GetStreamSize(), from + kMaxStreamRead);
    for (uint64_t position = from; position < end;)
    {
        uint64_t read = 0;
        const uint64_t want = std::min<uint64_t>(buffer.size(), end - position);
        if (!reader.Read(position, want, buffer.data(), &read) || read == 0)
            return;
        position += read;
    }
}
// Lists the mounted archive and reads every node through the file system
// handler, at most kMaxStreamRead bytes in all.
void ReadMountedNodes(ArchiveFileSystem& archive, std::vector<uint8_t>& buffer)
{
    FileEntry root;
    root.SetPath("/fuzz");
    archive.BindEntry(root);
    dynamic_array<FileEntryInfo> listed(kMemTempAlloc);
    uint64_t context = 0;
    if (!archive.Enumerate(root, listed, true, &context, 0))
        return;
    uint64_t budget = kMaxStreamRead;
    for (const FileEntryInfo& info : listed)
    {
        FileEntry entry;
        entry.SetPath(info.path);
        archive.BindEntry(entry);
        (void)archive.IsDirectory(entry);
        std::string parent;
        (void)archive.GetParentPath(info.path, parent);
        if (!archive.Open(entry, kReadPermission, 0))
            continue;
        (void)archive.Seek(entry, 1, kEnd);
        (void)archive.Seek(entry, 0, kBeginning);
        uint64_t read = 0;
        while (budget > 0 && archive.Read(entry, std::min<uint64_t>(buffer.size(), budget), buffer.data(), &read) && read > 0)
            budget -= read;
        archive.Close(entry);
    }
}

class FuzzConverterListener : public IArchiveStorageConverterListener
{
public:
    CompressionKind kind = kCompressionLz4;
    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader& source) override
    {
        // A source that claims much more than the input holds would only
        // make the run slow.
        if (source.GetStreamSize() > kMaxStreamRead)
            return false;
        return converter.OpenOutput(kConvertedArchivePath, kind, 16384);
    }
    bool OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader&) override { return true; }
};

void Convert(const uint8_t* data, size_t size)
{
    FuzzConverterListener listener;
    listener.kind = size > 0 && (data[size - 1] & 1) ? kCompressionNone : kCompressionLz4;
    ArchiveStorageConverter converter(&listener, false);
    const size_t piece = 4096 + size % 5000;
    for (size_t at = 0; at < size; at += piece)
    {
        if (converter.Feed(data + at, std::min(piece, size - at)) < 0)
            return;
    }
    uint32_t crc = 0;
    (void)converter.Finish(crc);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget([] {
        CreateFileSystem();
        // Memory files are reachable only while the memory handler is mounted.
        if (GetFileSystem().GetMemoryFileSystem() == nullptr)
            std::abort();
    }, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteMemoryFile(kFuzzArchivePath, data, size))
        return 0;
    ArchiveStorageReader* reader = QUARN_NEW(ArchiveStorageReader, kMemFile)();
    if (reader->Open(kFuzzArchivePath, 0) == 0)
    {
        std::vector<uint8_t> buffer(40000);
        ReadStream(*reader, 0, buffer);
        ReadStream(*reader, reader->GetStreamSize() / 2, buffer);
        (void)reader->IsDirectoryLoaded();
        reader->ReleaseFile();
    }
    reader->Release(kMemFile);

    {
        ArchiveFileSystem archive("/fuzz");
        if (archive.MountArchive(kFuzzArchivePath, nullptr))
        {
            std::vector<uint8_t> buffer(40000);
            ReadMountedNodes(archive, buffer);
        }
    }
    Convert(data, size);
    return 0;
}
