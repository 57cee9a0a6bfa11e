// Test support for the shell's platform services: a fixture that gives each
// test a temporary root folder with HOME at root/home (and no XDG data
// folder), drops every answer the shell keeps about HOME before and after,
// and removes the folder again. Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Kits/Shell/ShellPaths.h"
#include "Kits/Shell/ShellUserDefaults.h"
#include "Kits/Shell/ShellVendorIdentifier.h"
#include "Runtime/Core/Process/FileOperations.h"

namespace shelltest
{
// Sets an environment variable for the scope (null: unsets it) and puts the
// old value back.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        const char* old = std::getenv(name);
        m_Had = old != nullptr;
        if (m_Had)
            m_Old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_Had)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_Name;
    std::string m_Old;
    bool m_Had = false;
};

inline void ForgetShellHomeState()
{
    ShellForgetStandardUserDefaults();
    ShellForgetVendorIdentifier();
    ShellForgetPaths();
}

class TemporaryHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/quarn-shell-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        m_Root = buffer.data();
        m_Home = m_Root + "/home";
        ASSERT_EQ(mkdir(m_Home.c_str(), 0755), 0);
        m_HomeVariable = std::make_unique<ScopedEnvironment>("HOME", m_Home.c_str());
        m_DataVariable = std::make_unique<ScopedEnvironment>("XDG_DATA_HOME", nullptr);
        ForgetShellHomeState();
    }

    void TearDown() override
    {
        ForgetShellHomeState();
        m_DataVariable.reset();
        m_HomeVariable.reset();
        DeletePath(m_Root, true);
    }

    // The application container under the temporary HOME.
    std::string Container() const { return m_Home + "/.local/share/quarn3d"; }

    std::string m_Root;
    std::string m_Home;

private:
    std::unique_ptr<ScopedEnvironment> m_HomeVariable;
    std::unique_ptr<ScopedEnvironment> m_DataVariable;
};

inline bool IsFilePresent(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

inline bool IsFolderPresent(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every file and folder below folder, as paths relative to it, sorted.
inline std::vector<std::string> ListTree(const std::string& folder, const std::string& prefix = std::string())
{
    std::vector<std::string> out;
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
        return out;
    while (dirent* entry = readdir(directory))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        out.push_back(prefix + name);
        struct stat info;
        if (lstat((folder + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        {
            for (const std::string& inner : ListTree(folder + "/" + name, prefix + name + "/"))
                out.push_back(inner);
        }
    }
    closedir(directory);
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace shelltest
