// Test support for running the player in process: environment variables set
// for a scope and put back afterwards, with the shell's remembered folders
// and user defaults dropped so the next test reads the restored variables.
// Included by tests only.
#pragma once

#include <unistd.h>

#include <cstdlib>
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
}  // namespace playertest
