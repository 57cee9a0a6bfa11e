/*
 * Lists a folder recursively, sorts the entries by relative path and streams them into one archive
 * block. The listing is complete before the writer opens its output. For a file, the bytes go in
 * first, then a node records the offset and size they took. A step that fails ends the packing
 * with false.
 */
#include "Tools/DataBuilder/DataArchivePacker.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>


namespace
{
    struct PackedEntry
    {
        std::string path;  // relative, "/" separators
        std::string diskPath;
        bool folder;
    };

    // Looks at the last path component only, so a dot in a folder name does not count:
    // "a.b/level0" has no extension and is flagged, "x.assets" is flagged, "x.bin" gets 0.
    uint32_t NodeFlagsFor(const std::string& path)
    {
        const size_t slash = path.find_last_of('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const size_t dot = name.find_last_of('.');
        const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
        return extension.empty() || extension == "assets" ? uint32_t(kArchiveNodeSerializedFile) : 0u;
    }

    bool AddFileData(ArchiveWriter& writer, const std::string& diskPath, uint64_t& outSize)
    {
        outSize = 0;
        FILE* file = std::fopen(diskPath.c_str(), "rb");
        if (file == nullptr)
        {
            LogFormat(kLogModeError, 0, "Unable to read '%s' for the player data archive", diskPath.c_str());
            return false;
        }
        std::vector<char> buffer(1 << 16);
        bool ok = true;
        size_t count;
        while (ok && (count = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
        {
            ok = writer.AddData(buffer.data(), count);
            outSize += count;
        }
        // fread returns 0 at the end of the file and on a read error alike; ferror tells them
        // apart, so a file read halfway does not pass as whole.
        ok = ok && !std::ferror(file);
        std::fclose(file);
        return ok;
    }
}

bool PackDataFolder(const std::string& folder, const std::string& archivePath, CompressionKind kind, uint32_t chunkSize)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<PackedEntry> entries;
    const fs::path root(folder);
    // Canonical paths make different spellings of one location compare equal; the weak form also
    // accepts an archive that does not exist yet.
    const fs::path archive = fs::weakly_canonical(fs::path(archivePath), error);
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
    {
        std::error_code ignored;
        if (fs::weakly_canonical(it->path(), ignored) == archive)
            continue;
        const std::string relative = it->path().lexically_relative(root).generic_string();
        if (it->is_directory(ignored))
            entries.push_back({relative, it->path().string(), true});
        else if (it->is_regular_file(ignored))
            entries.push_back({relative, it->path().string(), false});
    }
    if (error)
    {
        LogFormat(kLogModeError, 0, "Unable to list '%s' for the player data archive", folder.c_str());
        return false;
    }
    // Directory iteration order is unspecified, so sorting fixes the layout. A folder's path is a
    // prefix of its contents' paths and sorts before them.
    std::sort(entries.begin(), entries.end(), [](const PackedEntry& a, const PackedEntry& b) { return a.path < b.path; });

    ArchiveWriter writer;
    if (!writer.Open(archivePath.c_str(), false))
        return false;
    if (!(kind == kCompressionNone ? writer.BeginStreamedBlock(kCompressionNone, 1) : writer.BeginChunkedBlock(kind, 1, chunkSize)))
        return false;
    uint64_t offset = 0;
    for (const PackedEntry& entry : entries)
    {
        uint64_t size = 0;
        if (!entry.folder && !AddFileData(writer, entry.diskPath, size))
            return false;
        const uint32_t flags = entry.folder ? uint32_t(kArchiveNodeDirectory) : NodeFlagsFor(entry.path);
        if (!writer.AddNode(entry.path.c_str(), flags, offset, size))
            return false;
        // Folders add 0. Files of 100 and 50 bytes get offsets 0 and 100, and the next one starts
        // at 150.
        offset += size;
    }
    uint32_t crc = 0;
    return writer.Finish(crc);
}
