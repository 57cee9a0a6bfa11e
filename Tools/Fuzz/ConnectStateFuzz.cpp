// libFuzzer target for what the connect layer reads back from the device:
// the file "values" of an older installation, from which the cloud user id
// is taken, and the persistent values' JSON text. The first byte picks the
// reader (even: the older file, odd: the values text); the rest is the
// input.
//
// An identifier taken from the older file is at most 64 hexadecimal digits
// and dashes, found after the marker in the file's first 4 KiB. A values
// text that restores renders a text that restores to the same text.
//
// Built and run by run-fuzz.sh.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Network/Connect/PersistentValues.h"
#include "Runtime/Network/Connect/QuarnConnectSettings.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;
using QuarnEngine::Connect::PersistentValues;

namespace
{
std::string s_Documents;
const char kProject[] = "fuzz-project";

int WriteSeeds(const char* folder)
{
    const std::string legacy = std::string(1, '\x00') + "{\"userid\":\"0123abcd-ef\",\"x\":1}";
    const std::string values = std::string(1, '\x01') +
                               "{\"config_etag\":\"t\",\"app_info_hash\":7,\"app_installed\":true,\"engine_ver\":\"6\","
                               "\"app_ver\":\"1\",\"custom_event_time\":5000000000,\"custom_event_count\":3}";
    int written = WriteSeedFile(std::string(folder) + "/seed-legacy", reinterpret_cast<const uint8_t*>(legacy.data()),
                                legacy.size())
                      ? 1
                      : 0;
    written += WriteSeedFile(std::string(folder) + "/seed-values", reinterpret_cast<const uint8_t*>(values.data()),
                             values.size())
                   ? 1
                   : 0;
    return written;
}

bool IsIdentifierCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget([] {
        char pattern[] = "/tmp/quarn-connect-state-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        s_Documents = pattern;
        const std::string folder = s_Documents + "/Quarn/" + kProject + "/Analytics";
        if (std::system(("mkdir -p '" + folder + "'").c_str()) != 0)
            std::abort();
    }, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) == 0)
    {
        const std::string path = s_Documents + "/Quarn/" + kProject + "/Analytics/values";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(input.data(), 1, input.size(), file) != input.size())
            Fail("cannot write the older file");
        std::fclose(file);
        const std::string id = ReadLegacyCloudUserId(s_Documents, kProject);
        if (id.size() > 64)
            Fail("an identifier longer than 64 characters");
        for (char c : id)
            if (!IsIdentifierCharacter(c))
                Fail("an identifier with a character other than hexadecimal digits and dashes");
        if (!id.empty())
        {
            const std::string marked = "\"userid\":\"" + id + "\"";
            const size_t at = input.find(marked);
            if (at == std::string::npos || at + marked.size() > 4096)
                Fail("an identifier that is not in the file's first 4 KiB");
        }
        return 0;
    }
    PersistentValues values;
    if (!values.FromJsonText(input))
        return 0;
    std::string first;
    values.ToJsonText(first);
    PersistentValues again;
    if (!again.FromJsonText(first))
        Fail("a rendered values text does not restore");
    std::string second;
    again.ToJsonText(second);
    if (second != first)
        Fail("a rendered values text restores to another text");
    return 0;
}
