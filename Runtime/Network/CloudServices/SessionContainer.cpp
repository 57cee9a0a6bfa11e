#include "Runtime/Network/CloudServices/SessionContainer.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Network/Analytics/JsonValueRef.h"
#include "Runtime/Network/CloudServices/CloudEventData.h"
#include "Runtime/Network/CloudServices/CloudServicesFiles.h"

namespace
{
const uint32_t kSessionHeaderHashSeed = 0x12345678;

uint32_t SystemClock() { return static_cast<uint32_t>(std::time(nullptr)); }

std::atomic<CloudServicesClock> s_Clock{&SystemClock};
std::atomic<uint16_t> s_ContainerCounter{0};

// Creates the file when missing, marks it, truncates it and writes text.
bool WriteArchiveFile(const std::string& path, const std::string& text, bool* opened = nullptr)
{
    FileEntry entry(path.c_str());
    if (!entry.Exists())
        entry.CreateFile();
    entry.SetFlags(kCloudServicesFileFlagsMask, kCloudServicesFileFlagsValue);
    FileAccessor file;
    const bool open = file.Open(entry, kWritePermission);
    if (opened != nullptr)
        *opened = open;
    if (!open)
        return false;
    uint64_t written = 0;
    const bool wrote = text.empty() || (file.Write(text.size(), text.data(), &written) && written == text.size());
    return file.Close() && wrote;
}

enum class ReadOutcome
{
    kRead,
    kMissing,
    kTooBig,
};

ReadOutcome ReadArchiveFile(const std::string& path, std::string& out)
{
    out.clear();
    FileEntry entry(path.c_str());
    if (!entry.Exists() || entry.IsDirectory())
        return ReadOutcome::kMissing;
    FileAccessor file;
    if (!file.Open(entry, kReadPermission))
        return ReadOutcome::kMissing;
    const uint64_t size = file.Size();
    if (size > kMaxArchivedContainerFileBytes)
        return ReadOutcome::kTooBig;
    out.resize(static_cast<size_t>(size));
    uint64_t read = 0;
    if (size != 0 && (!file.Read(size, out.data(), &read) || read != size))
    {
        out.clear();
        return ReadOutcome::kMissing;
    }
    return ReadOutcome::kRead;
}
}  // namespace

uint32_t GetCloudServicesTime() { return s_Clock.load(std::memory_order_acquire)(); }

CloudServicesClock SetCloudServicesClock(CloudServicesClock clock)
{
    CloudServicesClock previous = s_Clock.exchange(clock != nullptr ? clock : &SystemClock);
    return previous == &SystemClock ? nullptr : previous;
}

std::string SessionContainer::MakeName(uint64_t id, const std::string& sessionHeader)
{
    const uint32_t hash = SpookyHash::Hash32(sessionHeader.data(), sessionHeader.size(), kSessionHeaderHashSeed);
    char name[48];
    std::snprintf(name, sizeof(name), "%llu.%08x", static_cast<unsigned long long>(id), hash);
    return name;
}

CloudEventData* SessionContainer::ParseEventLine(const char* line, size_t length)
{
    if (length == 0)
        return nullptr;
    const std::string text(line, length);
    unsigned flags = 0;
    const size_t close = text.find(')');
    if (text[0] == '(' && close != std::string::npos && std::sscanf(text.c_str(), "(%u)", &flags) == 1)
        return CloudEventData::Create(text.substr(close + 1), flags);
    return CloudEventData::Create(text, 0);
}

std::string SessionContainer::FolderPath(const std::string& name) const { return JoinPath(m_Folder, name); }

void SessionContainer::Reset()
{
    m_Name.clear();
    m_SessionHeader.clear();
    m_Group.clear();
    for (CloudEventData* event : m_Events)
        event->Release();
    m_Events.clear();
    m_Held = false;
    m_Dirty = false;
    m_InUse = false;
    SetTimerArmed(false);
    SetTimerExpired(false);
    m_Id = 0;
    m_CreationTime = 0;
    m_Counter = 0;
}

void SessionContainer::AssignId()
{
    m_CreationTime = GetCloudServicesTime();
    m_Counter = s_ContainerCounter.fetch_add(1, std::memory_order_relaxed);
    m_Id = static_cast<uint64_t>(m_CreationTime) * 100000u + m_Counter;
}

void SessionContainer::AddEvent(CloudEventData* event)
{
    event->Retain();
    m_Events.push_back(event);
    if (m_Id == 0)
        AssignId();
    m_Dirty = true;
}

void SessionContainer::RemoveFirstEvents(size_t count)
{
    if (m_Events.empty())
        return;
    const size_t n = count < m_Events.size() ? count : m_Events.size();
    for (size_t i = 0; i < n; ++i)
        m_Events[i]->Release();
    m_Events.erase(m_Events.begin(), m_Events.begin() + static_cast<std::ptrdiff_t>(n));
    m_Dirty = true;
}

bool SessionContainer::Save()
{
    if (m_Name.empty())
    {
        if (m_Id == 0)
            AssignId();
        m_Name = MakeName(m_Id, m_SessionHeader);
    }
    const std::string folder = FolderPath(m_Name);
    if (!CreateDirectoryIfMissing(folder.c_str()))
        return false;

    std::string lines;
    for (const CloudEventData* event : m_Events)
    {
        if (event->GetFlags() != 0)
        {
            char prefix[16];
            std::snprintf(prefix, sizeof(prefix), "(%u)", event->GetFlags());
            lines += prefix;
        }
        lines += event->GetText();
        lines += '\n';
    }
    bool eventsOpened = false;
    WriteArchiveFile(JoinPath(folder, "e"), lines, &eventsOpened);
    const bool eventsResult = eventsOpened && !m_Events.empty();
    const bool sessionResult = WriteArchiveFile(JoinPath(folder, "s"), m_SessionHeader);
    if (!m_Group.empty())
        WriteArchiveFile(JoinPath(folder, "g"), m_Group);
    if (eventsResult || sessionResult)
    {
        m_Dirty = false;
        return true;
    }
    return false;
}

bool SessionContainer::Load(const std::string& name, char* buffer, size_t bufferSize)
{
    const std::string folder = FolderPath(name);
    uint64_t id = 0;
    for (size_t i = 0; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
        id = id * 10 + static_cast<uint64_t>(name[i] - '0');
    m_Id = id;
    m_CreationTime = static_cast<uint32_t>(id / 100000u);
    m_Counter = static_cast<uint16_t>(id - static_cast<uint64_t>(m_CreationTime) * 100000u);
    m_Name = name;

    for (CloudEventData* event : m_Events)
        event->Release();
    m_Events.clear();

    // Sizes and the header first: an unreadable container is deleted, never
    // half loaded.
    const std::string eventsPath = JoinPath(folder, "e");
    FileEntry eventsEntry(eventsPath.c_str());
    const bool eventsExist = eventsEntry.Exists() && !eventsEntry.IsDirectory();
    std::string header;
    const ReadOutcome headerRead = ReadArchiveFile(JoinPath(folder, "s"), header);
    bool unreadable = headerRead == ReadOutcome::kTooBig || (eventsExist && eventsEntry.Size() > kMaxArchivedContainerFileBytes);
    if (!unreadable && !header.empty())
    {
        JsonDocument document;
        unreadable = !document.Parse(header.c_str());
    }
    if (unreadable)
    {
        m_SessionHeader.clear();
        Delete(name);
        return false;
    }

    bool eventsResult = false;
    FileAccessor file;
    if (buffer != nullptr && bufferSize != 0 && eventsExist && file.Open(eventsEntry, kReadPermission) && file.Size() != 0)
    {
        eventsResult = true;
        std::string carry;
        for (;;)
        {
            uint64_t read = 0;
            if (!file.Read(bufferSize, buffer, &read))
            {
                eventsResult = false;
                break;
            }
            if (read == 0)
                break;
            size_t start = 0;
            for (size_t i = 0; i < read; ++i)
            {
                if (buffer[i] != '\n')
                    continue;
                CloudEventData* event;
                if (carry.empty())
                    event = ParseEventLine(buffer + start, i - start);
                else
                {
                    carry.append(buffer + start, i - start);
                    event = ParseEventLine(carry.data(), carry.size());
                    carry.clear();
                }
                if (event != nullptr)
                    m_Events.push_back(event);
                start = i + 1;
            }
            carry.append(buffer + start, read - start);
            if (carry.size() > kMaxArchivedContainerFileBytes)
            {
                eventsResult = false;
                break;
            }
        }
        // A last line without its line feed is dropped.
    }
    file.Close();

    const bool sessionResult = headerRead == ReadOutcome::kRead && !header.empty();
    m_SessionHeader = header;
    std::string group;
    ReadArchiveFile(JoinPath(folder, "g"), group);
    m_Group = group;
    if (eventsResult || sessionResult)
        m_Dirty = false;
    return eventsResult || sessionResult;
}

bool SessionContainer::IsMarkedDeleted(const std::string& name) const
{
    const std::string marker = JoinPath(FolderPath(name), "d");
    FileEntry entry(marker.c_str());
    return entry.Exists();
}

void SessionContainer::MarkDeleted(const std::string& name)
{
    WriteArchiveFile(JoinPath(FolderPath(name), "d"), std::string());
}

bool SessionContainer::Delete(const std::string& name)
{
    const std::string folder = FolderPath(name);
    m_DeleteStatus = DeleteStatus();
    auto attempt = [&folder]() {
        FileEntry entry(folder.c_str());
        if (entry.Exists())
            entry.Delete(true);
        FileEntry after(folder.c_str());
        return !after.IsDirectory();
    };
    if (attempt() || attempt())
        return true;

    FileEntry folderEntry(folder.c_str());
    if (folderEntry.IsDirectory())
    {
        m_DeleteStatus.folderLocked = folderEntry.IsLocked();
        auto clear = [&folder](const char* fileName, bool& result, bool& locked) {
            const std::string path = JoinPath(folder, fileName);
            FileEntry entry(path.c_str());
            if (!entry.Exists() || entry.Delete(false))
            {
                result = true;
                locked = false;
                return;
            }
            locked = entry.IsLocked();
            FileAccessor file;
            if (file.Open(entry, kReadWritePermission))
            {
                uint64_t written = 0;
                file.Write(1, "\n", &written);
                file.Close();
            }
            FileEntry again(path.c_str());
            result = again.Delete(false);
        };
        clear("e", m_DeleteStatus.eventsResult, m_DeleteStatus.eventsLocked);
        clear("s", m_DeleteStatus.sessionResult, m_DeleteStatus.sessionLocked);
    }
    return attempt();
}
