// libFuzzer target for the connect client's configuration document: any
// text read over the defaults. A text that is refused changes nothing; one
// that is read keeps every limit the document did not hold, at most 20
// retry delays, and an events endpoint the acceptance rule allowed.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <string>

#include "Runtime/Network/Connect/QuarnConnectClient.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
const char kAllowed[] = "https://events.example/";

int WriteSeeds(const char* folder)
{
    const std::string seed =
        "{\"connect\":{\"enabled\":true,\"events_end_point\":\"https://events.example/v1/events\","
        "\"protocol_version\":1,\"session\":{\"resume_timeout_in_sec\":60,\"dispatch_retry_in_sec\":[1,2,3],"
        "\"grouping\":{\"max_num_in_queue\":10,\"max_num_in_group\":5}}},"
        "\"analytics\":{\"enabled\":true,\"events\":{\"custom_event\":{\"max_event_per_hour\":7}}}}";
    return WriteSeedFile(std::string(folder) + "/seed-config", reinterpret_cast<const uint8_t*>(seed.data()),
                         seed.size())
               ? 1
               : 0;
}

bool Accept(const std::string& url, const void*) { return url.rfind(kAllowed, 0) == 0; }

bool Same(const ConnectConfiguration& a, const ConnectConfiguration& b)
{
    return a.connectEnabled == b.connectEnabled && a.eventsUrl == b.eventsUrl &&
           a.protocolVersion == b.protocolVersion && a.resumeTimeout == b.resumeTimeout &&
           a.retryDelays == b.retryDelays && a.maxNumInQueue == b.maxNumInQueue &&
           a.maxNumInGroup == b.maxNumInGroup && a.maxTimeout == b.maxTimeout &&
           a.analyticsEnabled == b.analyticsEnabled && a.maxEventPerHour == b.maxEventPerHour &&
           a.configUrl == b.configUrl;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget([] {}, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ConnectConfiguration defaults;
    ConnectConfiguration config;
    const bool read = ParseConnectConfiguration(text, config, &Accept, nullptr);
    if (!read && !Same(config, defaults))
        Fail("a refused document changed the configuration");
    if (config.retryDelays.empty() || config.retryDelays.size() > 20)
        Fail("a retry list that is empty or longer than 20");
    if (config.eventsUrl != defaults.eventsUrl && config.eventsUrl.rfind(kAllowed, 0) != 0)
        Fail("an events endpoint the rule refused was taken");
    if (config.configUrl != defaults.configUrl)
        Fail("the document changed the configuration endpoint");
    return 0;
}
