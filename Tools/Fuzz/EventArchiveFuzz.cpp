// libFuzzer target for the on-device event archive: container files read
// back through the session container's loader. The first byte picks the
// read buffer's size (1 to 256 bytes); the rest, split at its first zero
// byte, is the events file "e" and the session header "s" of one container
// folder in a temporary archive.
//
// A load gives events whose texts hold no line feed, no more of them than
// "e" has line feeds, and a header that is JSON when it is not empty; a
// refused container's folder is gone. A loaded container saved again and
// read back gives the same events (an event without flags whose text itself
// looks like a flag prefix reads back with those flags, as the format has
// it).
//
// Built and run by run-fuzz.sh.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Network/Analytics/JsonValueRef.h"
#include "Runtime/Network/CloudServices/CloudEventData.h"
#include "Runtime/Network/CloudServices/SessionContainer.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
std::string s_Archive;
const char kName[] = "176705280000007.1a2b3c4d";

int WriteSeeds(const char* folder)
{
    const std::string seed = std::string(1, '\x07') + "{\"a\":1}\n(3){\"b\":2}\n\n(x)c\nlast" + std::string(1, '\0') +
                             "{\"sessionid\":\"1\"}";
    const std::string empty = std::string(1, '\xff') + std::string(1, '\0');
    int written = WriteSeedFile(std::string(folder) + "/seed-container", reinterpret_cast<const uint8_t*>(seed.data()),
                                seed.size())
                      ? 1
                      : 0;
    written += WriteSeedFile(std::string(folder) + "/seed-empty", reinterpret_cast<const uint8_t*>(empty.data()),
                             empty.size())
                   ? 1
                   : 0;
    return written;
}

bool WriteFile(const std::string& path, const char* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

struct Loaded
{
    std::string text;
    uint32_t flags;
};

std::vector<Loaded> Events(const SessionContainer& container)
{
    std::vector<Loaded> events;
    for (const CloudEventData* event : container.GetEvents())
        events.push_back({event->GetText(), event->GetFlags()});
    return events;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget([] {
        CreateFileSystem();
        char pattern[] = "/tmp/quarn-event-archive-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        s_Archive = pattern;
    }, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t bufferSize = static_cast<size_t>(data[0]) + 1;
    const char* body = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    const void* zero = std::memchr(body, 0, length);
    const size_t eventsLength = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - body) : length;
    const char* header = eventsLength < length ? body + eventsLength + 1 : body + length;
    const size_t headerLength = eventsLength < length ? length - eventsLength - 1 : 0;

    const std::string folder = s_Archive + "/" + kName;
    DeleteFileOrDirectory(folder.c_str(), true);
    if (mkdir(folder.c_str(), 0755) != 0 || !WriteFile(folder + "/e", body, eventsLength) ||
        !WriteFile(folder + "/s", header, headerLength))
        Fail("cannot write the container's files");

    std::vector<char> buffer(bufferSize);
    SessionContainer container;
    container.SetFolder(s_Archive);
    const bool loaded = container.Load(kName, buffer.data(), buffer.size());

    size_t lineFeeds = 0;
    for (size_t i = 0; i < eventsLength; ++i)
        lineFeeds += body[i] == '\n' ? 1 : 0;
    if (container.GetEvents().size() > lineFeeds)
        Fail("more events than lines");
    for (const CloudEventData* event : container.GetEvents())
    {
        if (event->GetText().find('\n') != std::string::npos)
            Fail("an event text holds a line feed");
    }
    struct stat info;
    const bool folderLeft = stat(folder.c_str(), &info) == 0;
    if (!container.GetSessionHeader().empty())
    {
        JsonDocument document;
        if (!document.Parse(container.GetSessionHeader().c_str()))
            Fail("a header that is no JSON was loaded");
    }
    if (!loaded)
        return 0;
    if (!folderLeft)
        Fail("a loaded container's folder is gone");

    // Saved again and read back: the same events.
    const std::vector<Loaded> first = Events(container);
    if (!container.Save())
        return 0;
    SessionContainer again;
    again.SetFolder(s_Archive);
    again.Load(kName, buffer.data(), buffer.size());
    const std::vector<Loaded> second = Events(again);
    if (second.size() != first.size())
        Fail("a saved container reads back with another number of events");
    for (size_t i = 0; i < first.size(); ++i)
    {
        const bool ambiguous = first[i].flags == 0 && !first[i].text.empty() && first[i].text[0] == '(';
        if (!ambiguous && (first[i].text != second[i].text || first[i].flags != second[i].flags))
            Fail("a saved event reads back changed");
    }
    return 0;
}
