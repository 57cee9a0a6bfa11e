// Test support for running the player in process: environment variables set
// for a scope and put back afterwards, with the shell's remembered folders
// and user defaults dropped so the next test reads the restored variables;
// a test run in a process of its own (the engine starts once per process).
// Included by tests only.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Kits/Shell/ShellPaths.h"
#include "Kits/Shell/ShellUserDefaults.h"

namespace playertest
{
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // Sets name to value (null: unsets it) until the scope ends.
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        m_Saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it)
        {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
        ShellForgetPaths();
        ShellForgetStandardUserDefaults();
    }

    // The player's user folders under home (made when missing), no display:
    // the player runs headless, as the run command has it where there is no
    // display.
    void UseHeadlessHome(const std::string& home)
    {
        std::filesystem::create_directories(home);
        Set("HOME", home.c_str());
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "DISPLAY", "WAYLAND_DISPLAY"})
            Set(name, nullptr);
        Set("QUARN_HOST", "headless");
        ShellForgetPaths();
        ShellForgetStandardUserDefaults();
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_Saved;
};

// The folder of the running program (the build's bin folder, where the
// sample data tool sits); "." when it cannot be read.
inline std::string ExecutableFolder()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return ".";
    const std::string path(buffer, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/'));
}

// The sample bundle packed by the SampleData program beside this test
// program into "bundle" of a fresh folder /tmp/<prefix>-XXXXXX. On failure
// `packed` is false and `output` holds what the program printed.
struct PackedSampleBundle
{
    std::string folder;
    std::string bundle;
    bool packed = false;
    std::string output;
};

inline PackedSampleBundle PackSampleBundle(const std::string& prefix)
{
    PackedSampleBundle result;
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
    {
        result.output = "no folder could be made for the bundle";
        return result;
    }
    result.folder = pattern;
    result.bundle = result.folder + "/bundle";
    const std::string log = result.folder + "/data.txt";
    const std::string command = "'" + ExecutableFolder() + "/SampleData' '" + result.bundle + "' -pack >'" + log + "' 2>&1";
    result.packed = std::system(command.c_str()) == 0;
    if (!result.packed)
    {
        if (FILE* file = std::fopen(log.c_str(), "r"))
        {
            char buffer[4096];
            size_t read;
            while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
                result.output.append(buffer, read);
            std::fclose(file);
        }
    }
    return result;
}
// The engine starts once per process, so a test that starts the player
// calls this first. Outside its own process it runs this program again with
// only itself selected (QUARN_TEST_OWN_PROCESS naming it), its output going
// where this program's goes, adds a failure when that process fails and
// answers false: the test returns. In that process it answers true and the
// test goes on. Whatever ran before, or runs after, in this program's
// process, the test sees a process where no engine started before it.
inline bool RunsInItsOwnProcess()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    const char* own = std::getenv("QUARN_TEST_OWN_PROCESS");
    if (own != nullptr && name == own)
        return true;

    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
    if (length <= 0)
    {
        ADD_FAILURE() << "this test program cannot be found to run " << name << " in a process of its own";
        return false;
    }
    program[length] = '\0';
    std::string filter = "--gtest_filter=" + name;
    char* arguments[] = {program, filter.data(), nullptr};
    std::string mark = "QUARN_TEST_OWN_PROCESS=" + name;
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        if (std::strncmp(*entry, "QUARN_TEST_OWN_PROCESS=", 23) != 0)
            environment.push_back(*entry);
    }
    environment.push_back(mark.data());
    environment.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = 0;
    if (posix_spawn(&child, program, nullptr, nullptr, arguments, environment.data()) != 0)
    {
        ADD_FAILURE() << "the process of " << name << " could not be started";
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << name << " failed in its own process ("
        << (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                              : "signal " + std::to_string(WTERMSIG(status)))
        << "); its output is above";
    return false;
}
}  // namespace playertest
