#include "Runtime/Files/HandlerChain.h"

#include "Runtime/Files/FileEntry.h"

#include <cstring>

HandlerChain::HandlerChain()
    : m_Handlers(kMemFile)
{
}

void HandlerChain::Add(FileSystemHandler* handler)
{
    m_Handlers.push_back(handler);
}

// Every walk goes newest member first.
#define FOR_EACH_MEMBER(member) \
    for (size_t memberIndex_ = m_Handlers.size(); memberIndex_-- > 0;) \
        if (FileSystemHandler* member = m_Handlers[memberIndex_])

FileSystemHandler* HandlerChain::FirstExisting(FileEntry& entry)
{
    FOR_EACH_MEMBER(member)
    {
        if (member->Exists(entry))
            return member;
    }
    return nullptr;
}

bool HandlerChain::Open(FileEntry& entry, FilePermission mode, uint32_t flags)
{
    // The member that opens the entry binds it to itself, so later
    // operations on the open entry skip the chain.
    FOR_EACH_MEMBER(member)
    {
        if (member->Open(entry, mode, flags))
            return true;
    }
    return false;
}

uint64_t HandlerChain::Size(FileEntry& entry)
{
    FileSystemHandler* member = FirstExisting(entry);
    return member != nullptr ? member->Size(entry) : 0;
}

bool HandlerChain::IsHandled(const char* path)
{
    FOR_EACH_MEMBER(member)
    {
        if (member->IsHandled(path))
            return true;
    }
    return false;
}

std::string HandlerChain::ToAbsolute(const char* path)
{
    FOR_EACH_MEMBER(member)
    {
        std::string absolute = member->ToAbsolute(path);
        if (absolute != path)
            return absolute;
    }
    return path;
}

bool HandlerChain::IsAbsolute(const char* path)
{
    FOR_EACH_MEMBER(member)
    {
        if (member->IsAbsolute(path))
            return true;
    }
    return false;
}

void HandlerChain::BindEntry(FileEntry& entry)
{
    entry.Bind(this, this);
}

bool HandlerChain::GetParentPath(const char* path, std::string& outParent)
{
    FOR_EACH_MEMBER(member)
    {
        if (member->GetParentPath(path, outParent))
            return true;
    }
    return false;
}

const char* HandlerChain::GetFileName(const char* path)
{
    FOR_EACH_MEMBER(member)
    {
        if (const char* name = member->GetFileName(path))
            return name;
    }
    return nullptr;
}

bool HandlerChain::IsDirectory(FileEntry& entry)
{
    FileSystemHandler* member = FirstExisting(entry);
    return member != nullptr && member->IsDirectory(entry);
}

bool HandlerChain::ReservedQueryA(FileEntry& entry)
{
    FileSystemHandler* member = FirstExisting(entry);
    return member != nullptr && member->ReservedQueryA(entry);
}

bool HandlerChain::IsSymLink(FileEntry& entry)
{
    FileSystemHandler* member = FirstExisting(entry);
    return member != nullptr && member->IsSymLink(entry);
}

DateTime HandlerChain::GetModificationTime(FileEntry& entry)
{
    FileSystemHandler* member = FirstExisting(entry);
    return member != nullptr ? member->GetModificationTime(entry) : DateTime();
}

// The "any member" operations: stop at the first member that succeeds. A
// member that fails may leave its error in the entry before the next one is
// asked, so the entry ends with the error of the last member that ran.
#define ANY_MEMBER(call) \
    FOR_EACH_MEMBER(member) \
    { \
        if (member->call) \
            return true; \
    } \
    return false

bool HandlerChain::IsLocked(FileEntry& entry) { ANY_MEMBER(IsLocked(entry)); }
bool HandlerChain::ReservedQueryB(FileEntry& entry, uint32_t argument) { ANY_MEMBER(ReservedQueryB(entry, argument)); }
bool HandlerChain::SetFlags(FileEntry& entry, uint32_t mask, uint32_t values) { ANY_MEMBER(SetFlags(entry, mask, values)); }
bool HandlerChain::CreateFile(FileEntry& entry) { ANY_MEMBER(CreateFile(entry)); }
bool HandlerChain::CreateDirectory(FileEntry& entry) { ANY_MEMBER(CreateDirectory(entry)); }
bool HandlerChain::Delete(FileEntry& entry, bool recursive) { ANY_MEMBER(Delete(entry, recursive)); }
bool HandlerChain::ResolveSymLink(FileEntry& entry, FileEntry& outEntry) { ANY_MEMBER(ResolveSymLink(entry, outEntry)); }
bool HandlerChain::Lock(FileEntry& entry, int mode) { ANY_MEMBER(Lock(entry, mode)); }
bool HandlerChain::Copy(FileEntry& source, FileEntry& target) { ANY_MEMBER(Copy(source, target)); }
bool HandlerChain::Move(FileEntry& source, FileEntry& target) { ANY_MEMBER(Move(source, target)); }
bool HandlerChain::ReservedFlagQuery(FileEntry& entry, uint32_t flag) { ANY_MEMBER(ReservedFlagQuery(entry, flag)); }
bool HandlerChain::Exists(FileEntry& entry) { ANY_MEMBER(Exists(entry)); }

bool HandlerChain::DeleteRecursive(FileEntry& entry)
{
    return Delete(entry, true);
}

std::pair<uint64_t, uint64_t> HandlerChain::ReservedPairQuery(FileEntry& entry)
{
    FOR_EACH_MEMBER(member)
    {
        const std::pair<uint64_t, uint64_t> pair = member->ReservedPairQuery(entry);
        if (pair.first != 0 || pair.second != 0)
            return pair;
    }
    return std::pair<uint64_t, uint64_t>(0, 0);
}

bool HandlerChain::Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, uint64_t* context, uint32_t flags)
{
    bool listed = false;
    FOR_EACH_MEMBER(member)
    {
        if (member->Enumerate(entry, out, recursive, context, flags))
            listed = true;
    }
    return listed;
}
