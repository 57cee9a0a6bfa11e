// Test support: a private X server (Xvfb) for tests of the windowed host.
// The server picks a free display itself (-displayfd), so tests running at
// once never share one; DISPLAY names it while the object lives, and the
// server is stopped (by its process id) when the object goes. A private
// display has no session bus: DBUS_SESSION_BUS_ADDRESS names none meanwhile,
// so that no library looks for one (the session bus's autolaunch search
// leaks in libdbus, which the leak checker reports). A server that
// does not answer within a bounded wait is stopped and reported, so a test
// never hangs on it. Included by tests only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace xvfbtest
{
// The path of the Xvfb program on PATH, empty when none.
inline std::string FindXvfb()
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size())
    {
        const size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return std::string();
}

class XvfbServer
{
public:
    // Starts the server; Error() tells why it is not running.
    XvfbServer(int width = 640, int height = 480)
    {
        const char* previous = std::getenv("DISPLAY");
        m_HadDisplay = previous != nullptr;
        m_PreviousDisplay = previous != nullptr ? previous : "";
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        m_HadBus = bus != nullptr;
        m_PreviousBus = bus != nullptr ? bus : "";
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        const std::string program = FindXvfb();
        if (program.empty())
        {
            m_Error = "Xvfb is not installed (Debian package xvfb)";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0)
        {
            m_Error = "no pipe for Xvfb's display number";
            return;
        }
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const std::string fd = std::to_string(fds[1]);
        m_Pid = fork();
        if (m_Pid == 0)
        {
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0)
            {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                  "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_Pid < 0)
        {
            close(fds[0]);
            m_Pid = 0;
            m_Error = "Xvfb could not be started";
            return;
        }
        // The server writes its display number once it accepts clients.
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            pollfd p = {fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0)
                continue;
            char c;
            const ssize_t got = read(fds[0], &c, 1);
            if (got <= 0 || c == '\n')
                break;
            number.push_back(c);
        }
        close(fds[0]);
        if (number.empty())
        {
            Stop();
            m_Error = "Xvfb did not report a display";
            return;
        }
        m_Display = ":" + number;
        setenv("DISPLAY", m_Display.c_str(), 1);
    }

    ~XvfbServer()
    {
        Stop();
        if (m_HadDisplay)
            setenv("DISPLAY", m_PreviousDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
        if (m_HadBus)
            setenv("DBUS_SESSION_BUS_ADDRESS", m_PreviousBus.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool IsRunning() const { return !m_Display.empty(); }
    const std::string& Display() const { return m_Display; }
    const std::string& Error() const { return m_Error; }

private:
    void Stop()
    {
        if (m_Pid <= 0)
            return;
        kill(m_Pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100; ++i)
        {
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            {
                m_Pid = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, &status, 0);
        m_Pid = 0;
    }

    pid_t m_Pid = 0;
    std::string m_Display;
    std::string m_Error;
    std::string m_PreviousDisplay;
    std::string m_PreviousBus;
    bool m_HadDisplay = false;
    bool m_HadBus = false;
};
}  // namespace xvfbtest
