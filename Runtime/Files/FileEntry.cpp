/*
 * Ties a normalised path to the handler serving it and passes queries on to that handler. SetPath
 * asks the FileSystem for a handler, which then binds the entry; CopyFrom repeats only the
 * binding. Existence, flags, locks and deletion go to the handler, while Size goes to the
 * accessor. The open stream in m_File belongs to one entry at a time: copies start without it, and
 * Lock clears its own pointer when it hands the stream on.
 */
#include "Runtime/Files/FileEntry.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <cstring>

// Each character is read before the same index is written, so text may be the buffer itself, as
// when an entry is copied onto itself. Null gives an empty path and length 0; "a\b" is stored as
// "a/b" with length 3.
size_t CopyFileSystemPath(char (&buffer)[kFileSystemPathCapacity], const char* text)
{
    size_t length = 0;
    if (text != nullptr)
    {
        while (length < kFileSystemMaxPathLength && text[length] != '\0')
        {
            const char c = text[length];
            buffer[length] = c == '\\' ? '/' : c;
            ++length;
        }
    }
    buffer[length] = '\0';
    return length;
}

FileEntry::FileEntry()
{
    Reset();
}

FileEntry::FileEntry(const char* path)
{
    Reset();
    SetPath(path);
}

FileEntry::FileEntry(const FileEntry& other)
{
    Reset();
    CopyFrom(other);
}

FileEntry& FileEntry::operator=(const FileEntry& other)
{
    // Copying onto itself would clear m_File and lose track of an open stream.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

FileEntry::~FileEntry()
{
    if (m_Handler != nullptr)
        m_Handler->UnbindEntry(*this);
}

void FileEntry::Reset()
{
    m_Path[0] = '\0';
    m_Handler = nullptr;
    m_Accessor = nullptr;
    m_File = nullptr;
    m_Error = kFileSystemErrorNone;
}

void FileEntry::SetPath(const char* path)
{
    // Reset empties m_Path before the copy, so path must not be this entry's own GetPath().
    Reset();
    CopyFileSystemPath(m_Path, path);
    if (FileSystem* fileSystem = GetFileSystemPointer())
        fileSystem->FindHandler(m_Path)->BindEntry(*this);
}

void FileEntry::CopyFrom(const FileEntry& other)
{
    CopyFileSystemPath(m_Path, other.m_Path);
    m_Handler = other.m_Handler;
    m_Accessor = other.m_Accessor;
    m_File = nullptr;
    m_Error = kFileSystemErrorNone;
    // An entry without a handler keeps the copied accessor as it is, which is how an adapter from
    // MakeFileEntryForFile travels between entries.
    if (m_Handler != nullptr)
        m_Handler->BindEntry(*this);
}

bool FileEntry::Exists()
{
    return m_Handler != nullptr && m_Handler->Exists(*this);
}

bool FileEntry::IsDirectory()
{
    return m_Handler != nullptr && m_Handler->IsDirectory(*this);
}

bool FileEntry::IsExistingDirectory()
{
    return m_Handler != nullptr && m_Handler->IsDirectory(*this) && m_Handler->Exists(*this);
}

uint64_t FileEntry::Size()
{
    return m_Accessor != nullptr ? m_Accessor->Size(*this) : 0;
}

bool FileEntry::CreateFile()
{
    return m_Handler != nullptr && m_Handler->CreateFile(*this);
}

bool FileEntry::CreateDirectory()
{
    return m_Handler != nullptr && m_Handler->CreateDirectory(*this);
}

bool FileEntry::SetFlags(uint32_t mask, uint32_t values)
{
    return m_Handler != nullptr && m_Handler->SetFlags(*this, mask, values);
}

bool FileEntry::IsLocked()
{
    return m_Handler != nullptr && m_Handler->IsLocked(*this);
}

bool FileEntry::Lock(int mode, FileAccessor* receiver)
{
    if (m_Handler == nullptr)
        return false;
    if (!m_Handler->Lock(*this, mode))
        return false;
    if (receiver != nullptr && m_File != nullptr)
    {
        // Only one owner may close the stream, or the lock would be released
        // (and the stream freed) twice.
        receiver->Close();
        // CopyFrom clears the file and may rebind, so the handler and accessor are put back and
        // the stream is set after that. m_IsOpen makes the receiver's destructor close it.
        receiver->m_Entry.CopyFrom(*this);
        receiver->m_Entry.Bind(m_Handler, m_Accessor);
        receiver->m_Entry.SetFile(m_File);
        receiver->m_IsOpen = true;
        m_File = nullptr;
    }
    return true;
}

bool FileEntry::Delete(bool recursive)
{
    if (m_Handler == nullptr)
        return false;
    const bool deleted = m_Handler->Delete(*this, recursive);
    if (FileSystem* fileSystem = GetFileSystemPointer())
        fileSystem->UnmountMemoryFileSystemWhenEmpty(m_Handler);
    return deleted;
}

// The result points into m_Path and lasts only until the path changes or the entry dies.
// "vol:/late.txt" gives "late.txt"; a path ending in "/" gives an empty name.
const char* FileEntry::GetFileName() const
{
    const char* slash = std::strrchr(m_Path, '/');
    if (slash != nullptr)
        return slash + 1;
    const char* backslash = std::strrchr(m_Path, '\\');
    if (backslash != nullptr)
        return backslash + 1;
    return m_Path;
}

bool IsSkippedByEnumerateFlags(const char* name, bool isDirectory, uint32_t flags)
{
    if (flags == 0)
        return false;
    const bool hidden = name[0] == '.';
    if (isDirectory)
    {
        if (hidden && (flags & kSkipHiddenDirectories))
            return true;
        if (!hidden && (flags & kSkipVisibleDirectories))
            return true;
    }
    else
    {
        if (hidden && (flags & kSkipHiddenFiles))
            return true;
        if (!hidden && (flags & kSkipVisibleFiles))
            return true;
    }
    // Applies to files and directories alike: ".git", "CVS" and "notes.txt~" are left out.
    if (flags & kSkipIgnoredNames)
    {
        if (hidden || StrICmp(name, "cvs") == 0 || EndsWith(name, std::strlen(name), "~", 1))
            return true;
    }
    // "A.TMP" is dropped as a file but kept as a directory.
    if ((flags & kSkipTemporaryFiles) && !isDirectory)
    {
        if (EndsWithCaseInsensitive(name, std::strlen(name), ".tmp", 4))
            return true;
    }
    return false;
}

FileEntry MakeFileEntryForFile(MemoryLabel label, IFile* file, bool ownsFile)
{
    // With no handler, the destructor of this local does nothing, so the adapter survives the
    // return by value.
    FileEntry entry;
    entry.Bind(nullptr, QUARN_NEW(IFileAdapter, label)(file, label, ownsFile));
    return entry;
}
