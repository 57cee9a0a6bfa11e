// The player's start-up: the player program started headless on a bundle
// and run to its first presented frame ("-headless-frames 1", then it ends),
// for an empty bundle (SampleData's "-empty": every global manager with its
// defaults, one scene without objects, the built-in resources) and for the
// packed sample bundle, against a peer 2D engine started headless on an
// empty project (one scene of one node) and run for one main-loop
// iteration ("godot3-server --path <project> --quit", Debian's
// godot3-server; a run without it lists the peer as missing).
//
// Each program is a child process whose processor time (user + system, from
// wait4) and wall time are taken; the three kinds take turns, one run each
// per round, after one warm-up round that is not counted (the files in the
// page cache, the preferences written). The medians are printed:
//
//   StartupBenchmark [--repetitions N] [--peer PATH] [--player PATH]
//                    [--other-player PATH]
//
// (--player: another build's player program instead of this build's;
// --other-player: a second player program run by turns with the first on
// the same bundles, as the kinds "empty-other" and "sample-other", with the
// ratios "empty/other" and "sample/other": a change's before and after in
// one run).
//
//   kind   processor_s  wall_s  runs
//   empty  0.180        0.420   10
//   ...
//   empty/peer processor 2.57
//
// Exit status 0 when the player ran every time (the peer may be missing), 1
// when a run failed, 2 for bad arguments.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct RunCost
{
    double processor = 0.0;
    double wall = 0.0;
    bool ok = false;
};

double WallSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Seconds(const timeval& value)
{
    return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) * 1e-6;
}

// Runs the program with the arguments and extra environment entries
// ("NAME=value"; an entry "NAME=" removes the variable), its output thrown
// away; the child's own processor time and the wall time from fork to its
// end.
RunCost Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    RunCost cost;
    const double start = WallSeconds();
    const pid_t child = fork();
    if (child < 0)
        return cost;
    if (child == 0)
    {
        for (const std::string& entry : environment)
        {
            const size_t equals = entry.find('=');
            const std::string name = entry.substr(0, equals);
            const std::string value = entry.substr(equals + 1);
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0)
        {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return cost;
    cost.wall = WallSeconds() - start;
    cost.processor = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return cost;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

std::string ExecutableFolder()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return ".";
    const std::string path(buffer, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/'));
}

bool IsExecutable(const std::string& path)
{
    return !path.empty() && access(path.c_str(), X_OK) == 0;
}

// The peer engine's program: the one named, else godot3-server on the PATH.
std::string FindPeer(const std::string& named)
{
    if (!named.empty())
        return IsExecutable(named) ? named : std::string();
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= folders.size())
    {
        const size_t end = std::min(folders.find(':', begin), folders.size());
        const std::string candidate = folders.substr(begin, end - begin) + "/godot3-server";
        if (IsExecutable(candidate))
            return candidate;
        begin = end + 1;
    }
    return std::string();
}

bool WriteText(const std::string& path, const char* text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
    return static_cast<bool>(file);
}

struct Kind
{
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::vector<double> processor;
    std::vector<double> wall;
};
}  // namespace

int main(int argc, char** argv)
{
    int repetitions = 10;
    std::string peerNamed;
    std::string playerNamed;
    std::string otherPlayer;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--repetitions" && i + 1 < argc)
            repetitions = std::atoi(argv[++i]);
        else if (argument == "--peer" && i + 1 < argc)
            peerNamed = argv[++i];
        else if (argument == "--player" && i + 1 < argc)
            playerNamed = argv[++i];
        else if (argument == "--other-player" && i + 1 < argc)
            otherPlayer = argv[++i];
        else
        {
            std::fprintf(stderr, "usage: StartupBenchmark [--repetitions N] [--peer PATH] [--player PATH] "
                                 "[--other-player PATH]\n");
            return 2;
        }
    }
    if (!otherPlayer.empty() && !IsExecutable(otherPlayer))
    {
        std::fprintf(stderr, "StartupBenchmark: the other player %s is not an executable program\n",
                     otherPlayer.c_str());
        return 2;
    }
    if (repetitions < 1)
    {
        std::fprintf(stderr, "StartupBenchmark: the repetitions must be at least 1\n");
        return 2;
    }

    char pattern[] = "/tmp/quarn-startup-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        std::fprintf(stderr, "StartupBenchmark: cannot make a temporary folder\n");
        return 1;
    }
    const std::string folder = pattern;
    const std::string bin = ExecutableFolder();
    const std::string player = playerNamed.empty() ? bin + "/Quarn" : playerNamed;
    const std::string sampleData = bin + "/SampleData";
    const std::string emptyBundle = folder + "/empty";
    const std::string sampleBundle = folder + "/sample";
    const std::string project = folder + "/peer-project";
    const std::string home = folder + "/home";
    std::error_code error;
    fs::create_directories(project, error);
    fs::create_directories(home + "/.local/share", error);
    fs::create_directories(home + "/.config", error);

    int status = 0;
    if (!Run({sampleData, emptyBundle, "-empty"}, {}).ok || !Run({sampleData, sampleBundle, "-pack"}, {}).ok)
    {
        std::fprintf(stderr, "StartupBenchmark: SampleData could not write the bundles\n");
        status = 1;
    }
    const bool projectWritten =
        WriteText(project + "/project.godot",
                  "config_version=4\n\n[application]\n\nconfig/name=\"Empty\"\nrun/main_scene=\"res://main.tscn\"\n") &&
        WriteText(project + "/main.tscn", "[gd_scene format=2]\n\n[node name=\"Main\" type=\"Node2D\"]\n");
    const std::string peer = projectWritten ? FindPeer(peerNamed) : std::string();

    // The player's environment as a headless user has it.
    const std::vector<std::string> playerEnvironment = {"HOME=" + home, "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                                                        "XDG_CONFIG_HOME=", "DISPLAY=", "WAYLAND_DISPLAY=",
                                                        "QUARN_HOST=headless"};
    std::vector<Kind> kinds;
    if (status == 0)
    {
        std::vector<std::string> empty = playerEnvironment;
        empty.push_back("QUARN_BUNDLE=" + emptyBundle);
        kinds.push_back({"empty", {player, "-headless-frames", "1"}, empty, {}, {}});
        std::vector<std::string> sample = playerEnvironment;
        sample.push_back("QUARN_BUNDLE=" + sampleBundle);
        kinds.push_back({"sample", {player, "-headless-frames", "1"}, sample, {}, {}});
        if (!otherPlayer.empty())
        {
            kinds.push_back({"empty-other", {otherPlayer, "-headless-frames", "1"}, empty, {}, {}});
            kinds.push_back({"sample-other", {otherPlayer, "-headless-frames", "1"}, sample, {}, {}});
        }
        if (!peer.empty())
            kinds.push_back({"peer", {peer, "--path", project, "--quit"},
                             {"HOME=" + home, "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "DISPLAY=", "LANG=C.UTF-8"}, {}, {}});
    }

    for (int round = 0; round <= repetitions && status == 0; ++round)
    {
        for (Kind& kind : kinds)
        {
            const RunCost cost = Run(kind.arguments, kind.environment);
            if (!cost.ok)
            {
                std::fprintf(stderr, "StartupBenchmark: the %s run failed\n", kind.name);
                status = 1;
                break;
            }
            if (round == 0)
                continue;
            kind.processor.push_back(cost.processor);
            kind.wall.push_back(cost.wall);
        }
    }
    fs::remove_all(folder, error);
    if (status != 0)
        return status;

    std::printf("%-12s %-12s %-8s %s\n", "kind", "processor_s", "wall_s", "runs");
    for (const Kind& kind : kinds)
        std::printf("%-12s %-12.4f %-8.4f %zu\n", kind.name, Median(kind.processor), Median(kind.wall),
                    kind.processor.size());
    if (!otherPlayer.empty())
    {
        for (const char* name : {"empty", "sample"})
        {
            const std::string otherName = std::string(name) + "-other";
            const Kind* mine = nullptr;
            const Kind* other = nullptr;
            for (const Kind& kind : kinds)
            {
                if (kind.name == std::string(name))
                    mine = &kind;
                if (kind.name == otherName)
                    other = &kind;
            }
            if (mine != nullptr && other != nullptr)
                std::printf("%s/other processor %.3f\n", name, Median(mine->processor) / Median(other->processor));
        }
    }
    if (peer.empty())
        std::printf("peer    missing (no godot3-server)\n");
    else
    {
        const double peerProcessor = Median(kinds.back().processor);
        const double peerWall = Median(kinds.back().wall);
        for (size_t i = 0; i + 1 < kinds.size(); ++i)
        {
            std::printf("%s/peer processor %.2f\n", kinds[i].name, Median(kinds[i].processor) / peerProcessor);
            std::printf("%s/peer wall %.2f\n", kinds[i].name, Median(kinds[i].wall) / peerWall);
        }
    }
    return 0;
}
