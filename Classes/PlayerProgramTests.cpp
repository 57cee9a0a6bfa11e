#include "Classes/PlayerProgram.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Classes/LifeCycleHost.h"
#include "Classes/PlayerProblemLog.h"
#include "Classes/Testing/PlayerEnvironment.h"
#include "Kits/Shell/ShellDownload.h"
#include "Kits/Shell/ShellWWW.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
TEST(Shell_PlayerProgram, TheWindowedHostNeedsADisplayGraphicsAndNoHeadlessRequest)
{
    struct Case
    {
        const char* quarnHost;
        const char* x11;
        const char* wayland;
        bool batchMode;
        PlayerHostKind host;
    };
    const Case cases[] = {
        {nullptr, ":1", nullptr, false, kPlayerHostWindowed},
        {nullptr, nullptr, "wayland-0", false, kPlayerHostWindowed},
        {"sdl", ":1", nullptr, false, kPlayerHostWindowed},
        {nullptr, nullptr, nullptr, false, kPlayerHostHeadless},
        {nullptr, "", "", false, kPlayerHostHeadless},
        {"headless", ":1", "wayland-0", false, kPlayerHostHeadless},
        {nullptr, ":1", nullptr, true, kPlayerHostHeadless},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ChoosePlayerHost(c.quarnHost, c.x11, c.wayland, c.batchMode), c.host)
            << (c.quarnHost ? c.quarnHost : "-") << " " << (c.x11 ? c.x11 : "-") << " "
            << (c.wayland ? c.wayland : "-") << " " << c.batchMode;
    }
}

TEST(Shell_PlayerProgram, OptionsKeepSizesBothFrameLimitsAndTheFrameOutput)
{
    char program[] = "Quarn", frames[] = "-frames", five[] = "5", headless[] = "-headless-frames", ten[] = "10",
         width[] = "-screen-width", wide[] = "4096", height[] = "-screen-height", small[] = "64",
         output[] = "-frame-output", path[] = "out/frame%d.png";
    char* argv[] = {program, frames, five, headless, ten, width, wide, height, small, output, path};
    PlayerOptions options;
    std::string error;
    ASSERT_TRUE(ParsePlayerOptions(11, argv, options, error)) << error;
    EXPECT_EQ(options.frameLimit, 5);
    EXPECT_EQ(options.headlessFrameLimit, 10);
    EXPECT_EQ(options.width, 4096);
    EXPECT_EQ(options.height, 64);
    EXPECT_EQ(options.frameOutput, "out/frame%d.png");
    EXPECT_TRUE(options.widthGiven);
    EXPECT_TRUE(options.heightGiven);
}

TEST(Shell_PlayerProgram, HeadlessSizeTakesTheSettingsSidesTheCommandLineLeavesOpen)
{
    struct Case
    {
        const char* width;
        const char* height;
        int settingsWidth;
        int settingsHeight;
        int expectedWidth;
        int expectedHeight;
    };
    const Case cases[] = {
        {nullptr, nullptr, 128, 128, 128, 128},
        {"200", nullptr, 128, 96, 200, 96},
        {nullptr, "50", 128, 96, 128, 50},
        {"200", "50", 128, 96, 200, 50},
        // Settings sides out of range keep the defaults.
        {nullptr, nullptr, 0, -5, 320, 240},
        {nullptr, nullptr, 5000, 4096, 320, 4096},
        // The command line's sides at the ends of their range.
        {"1", "4096", 128, 96, 1, 4096},
    };
    for (const Case& c : cases)
    {
        char program[] = "Quarn", widthName[] = "-screen-width", heightName[] = "-screen-height";
        std::vector<char*> argv = {program};
        std::string width = c.width != nullptr ? c.width : "", height = c.height != nullptr ? c.height : "";
        if (c.width != nullptr)
        {
            argv.push_back(widthName);
            argv.push_back(width.data());
        }
        if (c.height != nullptr)
        {
            argv.push_back(heightName);
            argv.push_back(height.data());
        }
        PlayerOptions options;
        std::string error;
        ASSERT_TRUE(ParsePlayerOptions(static_cast<int>(argv.size()), argv.data(), options, error)) << error;
        int outWidth = 0, outHeight = 0;
        ChooseHeadlessScreenSize(options, c.settingsWidth, c.settingsHeight, outWidth, outHeight);
        EXPECT_EQ(outWidth, c.expectedWidth) << (c.width ? c.width : "-") << " " << c.settingsWidth;
        EXPECT_EQ(outHeight, c.expectedHeight) << (c.height ? c.height : "-") << " " << c.settingsHeight;
    }
}
// A terminate signal in a child standing for the player: during start-up
// (no host loop yet) while it waits on a named pipe that no one writes, and
// once a loop has started. The children are forked from a process of its
// own: earlier tests leave the loop marked started and threads running (a
// fork of a process with threads runs under ThreadSanitizer with its
// interceptors, signal handling among them, turned off).
TEST(Shell_PlayerProgram, ATerminateSignalEndsAStartUpAtOnceAndIsARequestOnceTheLoopTurns)
{
    if (!playertest::RunsInItsOwnProcess())
        return;
    const std::string fifo = ::testing::TempDir() + "player-terminate-" + std::to_string(::getpid());
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const bool loopStarted : {false, true})
    {
        int ready[2], errors[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(errors), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ::dup2(errors[1], STDERR_FILENO);
            InstallPlayerTerminateSignals();
            if (loopStarted)
                LifeCycleHost::MarkLoopStarted();
            const char byte = 1;
            ssize_t ignored = ::write(ready[1], &byte, 1);
            (void)ignored;
            if (loopStarted)
            {
                ::raise(SIGTERM);
                ::_exit(LifeCycleHost::IsTerminateRequested() ? 7 : 8);
            }
            // Blocks: no writer ever opens the pipe.
            const int blocked = ::open(fifo.c_str(), O_RDONLY);
            ::_exit(blocked >= 0 ? 9 : 10);
        }
        ::close(ready[1]);
        ::close(errors[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        if (!loopStarted)
        {
            ::kill(child, SIGTERM);
            // Were the signal only a request, the child would wait on the
            // pipe for good: a writer that comes and goes lets it on (to
            // exit 9) instead of hanging the test.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        std::string said;
        char chunk[256];
        for (ssize_t got; (got = ::read(errors[0], chunk, sizeof(chunk))) > 0;)
            said.append(chunk, static_cast<size_t>(got));
        ::close(ready[0]);
        ::close(errors[0]);
        ASSERT_TRUE(WIFEXITED(status)) << loopStarted;
        if (loopStarted)
        {
            EXPECT_EQ(WEXITSTATUS(status), 7) << "the request is left to the loop";
            EXPECT_EQ(said, "");
        }
        else
        {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(said, "Quarn: a terminate signal ended the player during start-up\n");
        }
    }
    ::unlink(fifo.c_str());
}
}  // namespace

// The engine's shell callback for its memory takes the game's open web
// requests with it: they are aborted (their done functions never run) and
// released before the engine's memory shuts down, not after. The server
// listens and never answers.
TEST(Shell_PlayerProgram, TheShellsMemoryReleaseEndsTheOpenWebRequests)
{
    ShellWWWCreateOperationQueues();
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, ::listen(listener, 4));
    socklen_t length = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::atomic<bool> done{false};
    ShellDownloadStart("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/slow", nullptr,
                       [&](const std::string&, const std::string&) { done = true; });
    EXPECT_EQ(1u, ShellDownloadCount());
    ReleasePlayerShellMemory();
    EXPECT_EQ(0u, ShellDownloadCount());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(done.load());
    ::close(listener);
}

// The problem list holds the errors, asserts, warnings and exceptions the
// engine logs, each by its type and its message's first line, and nothing
// of the plain log; it ends with the run.
TEST(Shell_PlayerProgram, TheProblemListHoldsEveryErrorWarningAndExceptionByItsFirstLine)
{
    char folder[] = "/tmp/quarn-problems-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string path = std::string(folder) + "/problems.txt";
    ASSERT_TRUE(StartPlayerProblemLog(path));
    ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook([](int, const char*, va_list) { return 0; });
    DebugLog("a plain line", 0, "", 0, kLogModeLog, 0);
    DebugLog("broken\nsecond line", 0, "", 0, kLogModeError, 0);
    DebugLog("careful", 0, "", 0, kLogModeWarning, 0);
    std::thread([] { DebugLog("from a worker", 0, "", 0, kLogModeAssert, 0); }).join();
    DebugLog("thrown", 0, "", 0, 0x20000, 0);
    StopPlayerProblemLog();
    DebugLog("after the run", 0, "", 0, kLogModeError, 0);
    SetConsolePrintHook(previous);
    std::FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(nullptr, file);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), file) != nullptr)
        text += buffer;
    std::fclose(file);
    EXPECT_EQ("error: broken\nwarning: careful\nassert: from a worker\nexception: thrown\n", text);
    EXPECT_FALSE(StartPlayerProblemLog(std::string(folder) + "/no/such/folder/problems.txt"));
    std::remove(path.c_str());
    rmdir(folder);
}
