// Test support for running the player in process: environment variables set
// for a scope and put back afterwards, with the shell's remembered folders
// and user defaults dropped so the next test reads the restored variables.
// Included by tests only.
#pragma once

#include <cstdlib>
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

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_Saved;
};
}  // namespace playertest
