#include "Runtime/Files/AssetCatalogFileSystem.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/FileEntry.h"

namespace
{
// The open asset: its whole data, as the platform's data asset holds it.
struct AssetCatalogOpenFile
{
    AssetCatalogOpenFile() : data(kMemFile), length(0), position(0) {}
    dynamic_array<uint8_t> data;
    uint64_t length;
    uint64_t position;
};

AssetCatalogOpenFile* GetCatalogFile(FileEntry& entry)
{
    return static_cast<AssetCatalogOpenFile*>(entry.GetFile());
}

// Catalog names are relative names of plain characters: no parent or current
// folder component, no backslash; the folder below the catalog is never left.
bool IsPlainCatalogName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool LoadAssetData(const std::string& file, dynamic_array<uint8_t>* outData, uint64_t* outLength)
{
    if (file.empty())
        return false;
    struct stat info;
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (outData == nullptr)
    {
        *outLength = uint64_t(info.st_size);
        return true;
    }
    FILE* handle = std::fopen(file.c_str(), "rb");
    if (handle == nullptr)
        return false;
    outData->resize_uninitialized(size_t(info.st_size));
    const size_t read = outData->empty() ? 0 : std::fread(outData->data(), 1, outData->size(), handle);
    std::fclose(handle);
    if (read != outData->size())
        return false;
    *outLength = read;
    return true;
}

bool CatalogNotSupported(FileEntry& entry)
{
    entry.SetError(kFileSystemErrorNotSupported);
    return false;
}
}  // namespace

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix, const char* dataAssetFolder,
                                                             int systemMajorVersion)
    : m_Prefix(prefix != nullptr ? prefix : "")
    , m_DataAssetFolder(dataAssetFolder != nullptr ? dataAssetFolder : "")
    , m_SystemMajorVersion(systemMajorVersion)
{
}

std::string AssetCatalogFileSystemHandler::StripCatalogPrefix(const char* path) const
{
    if (path == nullptr)
        return std::string();
    size_t i = 0;
    while (i < m_Prefix.size() && path[i] != '\0' && path[i] == m_Prefix[i])
        ++i;
    while (path[i] == '/')
        ++i;
    return std::string(path + i);
}

std::string AssetCatalogFileSystemHandler::AssetFilePath(const char* path) const
{
    const std::string name = StripCatalogPrefix(path);
    if (m_SystemMajorVersion < kFirstSystemWithDataAssets)
    {
        PrintConsole("Asset catalog file system is since iOS9 (path: \"%s\")", name.c_str());
        return std::string();
    }
    if (!IsPlainCatalogName(name) || m_DataAssetFolder.empty())
        return std::string();
    return JoinPath(m_DataAssetFolder, name);
}

bool AssetCatalogFileSystemHandler::Open(FileEntry& entry, FilePermission mode, uint32_t)
{
    if (mode != kReadPermission)
        return false;
    AssetCatalogOpenFile* file = QUARN_NEW(AssetCatalogOpenFile, kMemFile)();
    if (!LoadAssetData(AssetFilePath(entry.GetPath()), &file->data, &file->length))
    {
        QUARN_DELETE(file, kMemFile);
        return false;
    }
    entry.Bind(this, this);
    entry.SetFile(file);
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileEntry& entry, uint64_t offset, uint64_t size, void* destination,
                                           uint64_t* bytesRead)
{
    AssetCatalogOpenFile* file = GetCatalogFile(entry);
    if (file == nullptr)
        return false;
    uint64_t count = 0;
    if (offset <= file->length)
        count = size < file->length - offset ? size : file->length - offset;
    if (count != 0)
        std::memcpy(destination, file->data.data() + offset, size_t(count));
    if (bytesRead != nullptr)
        *bytesRead = count;
    file->position = offset + count;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileEntry& entry, uint64_t size, void* destination, uint64_t* bytesRead)
{
    AssetCatalogOpenFile* file = GetCatalogFile(entry);
    if (file == nullptr)
        return false;
    return ReadAt(entry, file->position, size, destination, bytesRead);
}

bool AssetCatalogFileSystemHandler::Close(FileEntry& entry)
{
    AssetCatalogOpenFile* file = GetCatalogFile(entry);
    if (file == nullptr)
        return false;
    QUARN_DELETE(file, kMemFile);
    entry.SetError(kFileSystemErrorNone);
    entry.SetFile(nullptr);
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntry& entry, int64_t offset, FileOrigin origin)
{
    AssetCatalogOpenFile* file = GetCatalogFile(entry);
    if (file == nullptr)
        return false;
    uint64_t target;
    switch (origin)
    {
        case kBeginning: target = uint64_t(offset); break;
        case kCurrent: target = file->position + uint64_t(offset); break;
        case kEnd: target = file->length - uint64_t(offset); break;
        default: file->position = 0; return true;
    }
    // Unsigned wrap-around makes a target before the start a huge one.
    if (target > file->length)
        return false;
    file->position = target;
    return true;
}

uint64_t AssetCatalogFileSystemHandler::Position(FileEntry& entry)
{
    AssetCatalogOpenFile* file = GetCatalogFile(entry);
    return file != nullptr ? file->position : 0;
}

uint64_t AssetCatalogFileSystemHandler::Size(FileEntry& entry)
{
    AssetCatalogOpenFile* file = GetCatalogFile(entry);
    if (file != nullptr)
        return file->length;
    uint64_t length = 0;
    return LoadAssetData(AssetFilePath(entry.GetPath()), nullptr, &length) ? length : 0;
}

bool AssetCatalogFileSystemHandler::IsHandled(const char* path)
{
    return path != nullptr && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

bool AssetCatalogFileSystemHandler::IsAbsolute(const char* path)
{
    return IsHandled(path);
}

std::string AssetCatalogFileSystemHandler::ToAbsolute(const char* path)
{
    return JoinPath(m_Prefix, path != nullptr ? path : "");
}

bool AssetCatalogFileSystemHandler::Exists(FileEntry& entry)
{
    uint64_t length = 0;
    return LoadAssetData(AssetFilePath(entry.GetPath()), nullptr, &length);
}

bool AssetCatalogFileSystemHandler::DeleteRecursive(FileEntry& entry)
{
    Delete(entry, true);
    return true;
}

bool AssetCatalogFileSystemHandler::ReservedQueryA(FileEntry& entry) { return CatalogNotSupported(entry); }
bool AssetCatalogFileSystemHandler::IsSymLink(FileEntry& entry) { return CatalogNotSupported(entry); }
bool AssetCatalogFileSystemHandler::IsLocked(FileEntry& entry) { return CatalogNotSupported(entry); }
bool AssetCatalogFileSystemHandler::ResolveSymLink(FileEntry& entry, FileEntry&) { return CatalogNotSupported(entry); }
bool AssetCatalogFileSystemHandler::Copy(FileEntry& source, FileEntry&) { return CatalogNotSupported(source); }
bool AssetCatalogFileSystemHandler::Move(FileEntry& source, FileEntry&) { return CatalogNotSupported(source); }
bool AssetCatalogFileSystemHandler::ReservedFlagQuery(FileEntry& entry, uint32_t) { return CatalogNotSupported(entry); }
bool AssetCatalogFileSystemHandler::ReservedEntryQuery(FileEntry& entry) { return CatalogNotSupported(entry); }

DateTime AssetCatalogFileSystemHandler::GetModificationTime(FileEntry& entry)
{
    entry.SetError(kFileSystemErrorNotSupported);
    return DateTime();
}
