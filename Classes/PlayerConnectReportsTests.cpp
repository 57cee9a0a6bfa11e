// The hardware statistics report in a player run of the sample bundle in
// this process: with an endpoint on a loopback server named, a fresh home
// sends one full report once graphics and the global managers are up and
// marks the installation; a run with -batchmode sends none. Compiled on its
// own: the loopback server's OpenSSL headers declare names the engine's
// headers use too.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Classes/Testing/PlayerEnvironment.h"
#include "Classes/Testing/PlayerRun.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/Shell/ShellUserDefaults.h"
#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Network/Connect/HardwareStatistics.h"

namespace connectreportstest
{
struct Recorder
{
    Recorder()
        : server([this](const wwwtest::Request& request, wwwtest::Connection& connection) {
              {
                  std::lock_guard<std::mutex> lock(mutex);
                  requests.push_back(request);
              }
              connection.Respond(200, "OK", "", "ok");
          })
    {
    }
    std::vector<wwwtest::Request> Requests()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }

    std::mutex mutex;
    std::vector<wwwtest::Request> requests;
    wwwtest::Server server;
};

// Plays the packed sample bundle with the report's endpoint on the
// recorder; the player's exit status.
int PlayWithEndpoint(Recorder& recorder, const playertest::PackedSampleBundle& packed,
                     std::vector<std::string> arguments)
{
    HardwareStatisticsSettings endpoint;
    endpoint.endpoint = "http://127.0.0.1:" + std::to_string(recorder.server.Port());
    endpoint.allowLoopbackHttp = true;
    const HardwareStatisticsSettings previous = SetHardwareStatisticsSettings(endpoint);
    RegisterPlayerAssemblies();
    const int status = playertest::PlayInProcess(arguments, packed.bundle);
    SetHardwareStatisticsSettings(previous);
    return status;
}

TEST(Shell_PlayerConnectReports, AFreshHomeSendsOneFullHardwareReportAndMarksItDone)
{
    if (!playertest::RunsInItsOwnProcess())
        return;
    const playertest::PackedSampleBundle packed = playertest::PackSampleBundle("quarn-connect-reports");
    ASSERT_TRUE(packed.packed) << packed.output;
    playertest::ScopedEnvironment environment;
    environment.UseHeadlessHome(packed.folder + "/home");
    Recorder recorder;
    EXPECT_EQ(PlayWithEndpoint(recorder, packed, {"Quarn", "-headless-frames", "60"}), 0);
    const std::vector<wwwtest::Request> requests = recorder.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/HWStats.cgi");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].body.rfind("os=", 0), 0u) << requests[0].body;
    EXPECT_NE(requests[0].body.find("&projectId=quarn-sample&"), std::string::npos) << requests[0].body;
    EXPECT_NE(requests[0].body.find("&quarnId="), std::string::npos) << requests[0].body;
    ShellUserDefaults stored(packed.folder + "/home/.local/share/quarn3d/Library/Preferences/UserDefaults");
    ShellDefaultsValue done;
    ASSERT_TRUE(stored.ObjectForKey("StatsDone", done));
    EXPECT_EQ(done.text, "yes");
}

TEST(Shell_PlayerConnectReports, ABatchModeRunSendsNoReport)
{
    if (!playertest::RunsInItsOwnProcess())
        return;
    const playertest::PackedSampleBundle packed = playertest::PackSampleBundle("quarn-connect-reports-batch");
    ASSERT_TRUE(packed.packed) << packed.output;
    playertest::ScopedEnvironment environment;
    environment.UseHeadlessHome(packed.folder + "/home");
    Recorder recorder;
    EXPECT_EQ(PlayWithEndpoint(recorder, packed, {"Quarn", "-batchmode", "-headless-frames", "30"}), 0);
    EXPECT_TRUE(recorder.Requests().empty());
    ShellUserDefaults stored(packed.folder + "/home/.local/share/quarn3d/Library/Preferences/UserDefaults");
    ShellDefaultsValue done;
    EXPECT_FALSE(stored.ObjectForKey("StatsDone", done));
}
}  // namespace connectreportstest
