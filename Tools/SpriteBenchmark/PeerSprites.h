// The peer engine drawing the sprite benchmark's sprites: Debian's godot3
// (with its renderer) running a small project of our own under Xvfb, on the
// same Mesa llvmpipe as the engine. The project draws N alpha-blended 32 x 32
// sprites of one bilinear texture without mip levels on a 640 x 480 window,
// each one moved every frame the same way as the benchmark's motion. The
// peer's process stops itself (SIGSTOP) between blocks of frames; its
// threads' processor time is read from /proc at each stop, so a block's cost
// is what its frames took, without the start-up.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include <string>
#include <vector>

namespace spritepeer
{
// Processor time of a process's threads, in milliseconds.
struct ProcessTimes
{
    double rasteriser = 0.0;  // llvmpipe's threads
    double all = 0.0;         // every thread of the process
};

ProcessTimes operator-(const ProcessTimes& a, const ProcessTimes& b);

// Reads the threads of a process (its own schedstat run times).
ProcessTimes ReadProcessTimes(pid_t pid);

// One X server (Xvfb) for the peer's runs, started on a free display and
// ended with this object.
class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay() { Stop(); }

    // Starts `xvfb` with a width x height x 24 screen; false (with the
    // reason) when it cannot be started.
    bool Start(const std::string& xvfb, int width, int height, std::string& outError);
    void Stop();
    // ":N" once started.
    const std::string& Name() const { return m_Name; }

private:
    pid_t m_Pid = -1;
    std::string m_Name;
};

// The peer's project written into a folder of its own (removed with this
// object).
class PeerProject
{
public:
    PeerProject() = default;
    PeerProject(const PeerProject&) = delete;
    PeerProject& operator=(const PeerProject&) = delete;
    ~PeerProject();

    bool Write(int width, int height, std::string& outError);
    const std::string& Folder() const { return m_Folder; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

private:
    std::string m_Folder;
    int m_Width = 0;
    int m_Height = 0;
};

// One run of the peer at one sprite count on one of its renderers.
class PeerRun
{
public:
    PeerRun() = default;
    PeerRun(const PeerRun&) = delete;
    PeerRun& operator=(const PeerRun&) = delete;
    ~PeerRun() { Stop(); }

    // Starts the peer and waits until its sprites are made; `blocks` are
    // the frame counts of the blocks it will be asked to run, in order.
    bool Start(const std::string& program, const PeerProject& project, const VirtualDisplay& display,
               const std::string& driver, int sprites, uint32_t seed, const std::vector<int>& blocks,
               const std::string& writeFrame, std::string& outError);
    // Lets the peer run its next block of frames; the processor time the
    // block took. False when the peer ended or failed.
    bool RunBlock(ProcessTimes& outTimes);
    // Lets the peer end (it writes its last frame if asked) and waits.
    void Stop();

private:
    bool WaitForStop();

    pid_t m_Pid = -1;
};

// The program on the PATH (or the one named), empty when there is none.
std::string FindProgram(const std::string& named, const char* name);
}  // namespace spritepeer
