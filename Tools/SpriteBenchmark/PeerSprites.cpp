/*
 * Runs a scene of bouncing sprites in another program and measures the processor time its threads
 * use. PeerProject writes the scene into a temporary folder, VirtualDisplay starts an X server to
 * draw on, and PeerRun starts the program with both. The scene's script stops its own process
 * before each block of frames; RunBlock reads the threads' times, continues the process, waits for
 * the next stop and reads again. The project and the display must outlive the run that uses them.
 */
#include "Tools/SpriteBenchmark/PeerSprites.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace spritepeer
{
namespace
{
// The scene's script: makes the sprites, then runs the blocks of frames it
// is given, stopping itself before each one (and at the end) so that the
// benchmark reads its threads' times between blocks.
const char* const kScript = R"(extends Node2D

var width = 640
var height = 480
const SIZE = 32
var count = 0
var state = 1
var blocks = []
var block = 0
var left = 0
var write_frame = ""
var positions = []
var velocities = []
var sprites = []

# The benchmark's xorshift: the same start positions and velocities.
func next_random():
	state = state ^ ((state << 13) & 0xFFFFFFFF)
	state = state ^ (state >> 17)
	state = state ^ ((state << 5) & 0xFFFFFFFF)
	return float(state & 0xFFFFFF) / float(0x1000000)

func _ready():
	for argument in OS.get_cmdline_args():
		if argument.begins_with("--sprites="):
			count = int(argument.substr(10))
		elif argument.begins_with("--seed="):
			state = int(argument.substr(7))
		elif argument.begins_with("--size="):
			var size = argument.substr(7).split("x")
			width = int(size[0])
			height = int(size[1])
		elif argument.begins_with("--blocks="):
			for frames in argument.substr(9).split(","):
				blocks.append(int(frames))
		elif argument.begins_with("--write-frame="):
			write_frame = argument.substr(14)
	# A soft-edged disc with a colour gradient and transparent corners; the
	# benchmark's rows run from the bottom.
	var image = Image.new()
	image.create(SIZE, SIZE, false, Image.FORMAT_RGBA8)
	image.lock()
	for y in range(SIZE):
		for x in range(SIZE):
			var dx = x + 0.5 - SIZE / 2.0
			var dy = y + 0.5 - SIZE / 2.0
			var alpha = clamp((16.0 - sqrt(dx * dx + dy * dy)) / 3.0, 0.0, 1.0)
			image.set_pixel(x, SIZE - 1 - y, Color8(255 * x / (SIZE - 1), 255 * y / (SIZE - 1), 200, int(round(alpha * 255.0))))
	image.unlock()
	var texture = ImageTexture.new()
	texture.create_from_image(image, Texture.FLAG_FILTER)
	for i in range(count):
		var sprite = Sprite.new()
		sprite.texture = texture
		add_child(sprite)
		sprites.append(sprite)
		positions.append(Vector2(16.0 + next_random() * (width - 32), 16.0 + next_random() * (height - 32)))
		var speed = 0.5 + next_random() * 2.0
		var angle = next_random() * 6.2831853
		velocities.append(Vector2(speed * cos(angle), speed * sin(angle)))
	place()
	next_block()

# The benchmark's y runs up.
func place():
	for i in range(count):
		sprites[i].position = Vector2(positions[i].x, height - positions[i].y)

func next_block():
	OS.execute("/bin/kill", ["-STOP", str(OS.get_process_id())], true)
	if block < blocks.size():
		left = blocks[block]
		block += 1
		return
	if write_frame != "":
		var frame = get_viewport().get_texture().get_data()
		frame.flip_y()
		frame.save_png(write_frame)
	get_tree().quit()

# Each sprite bounces inside the screen.
func _process(_delta):
	if left <= 0:
		return
	for i in range(count):
		var p = positions[i]
		var v = velocities[i]
		p += v
		if p.x < 16.0 or p.x > width - 16.0:
			v.x = -v.x
			p.x += 2.0 * v.x
		if p.y < 16.0 or p.y > height - 16.0:
			v.y = -v.y
			p.y += 2.0 * v.y
		positions[i] = p
		velocities[i] = v
	place()
	left -= 1
	if left == 0:
		next_block()
)";

// One node whose script does all the work. The names here and in the project settings must match
// the files PeerProject::Write makes: sprites.gd and main.tscn.
const char* const kScene = R"([gd_scene load_steps=2 format=2]

[ext_resource path="res://sprites.gd" type="Script" id=1]

[node name="Main" type="Node2D"]
script = ExtResource( 1 )
)";

// A file that cannot be opened also gives false, as the stream stays in its failed state through
// the write.
bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
    return static_cast<bool>(file);
}

// Gives milliseconds: 2500000 ns reads as 2.5. A thread may end between the listing of its folder
// and this read, so a missing or unreadable file counts as 0 and is no error.
double ReadRunMs(const std::string& path)
{
    // The first field of schedstat: the time the thread ran, in ns.
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return 0.0;
    unsigned long long ns = 0;
    const int read = std::fscanf(file, "%llu", &ns);
    std::fclose(file);
    return read == 1 ? static_cast<double>(ns) / 1.0e6 : 0.0;
}

// Starts `arguments` with `environment` (the parent's entries not named
// there kept); the child ends when this process does.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, int keepFd)
{
    // The caller's entries come first; the loop adds those of this process that they do not
    // replace.
    std::vector<std::string> entries = environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        // The key keeps its '=': "HOME=/root" gives "HOME=", which matches the caller's "HOME=..."
        // but not a longer name such as "HOMEDIR=".
        const std::string key = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& own : environment)
            replaced = replaced || own.compare(0, key.size(), key) == 0;
        if (!replaced)
            entries.push_back(text);
    }
    // The arrays point into the strings of arguments and entries, which must stay unchanged until
    // the child has called execve. They are built before the fork because the child must not
    // allocate memory: another thread may have held the allocator's lock at that moment.
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : entries)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    // Read before the fork, so the child can tell whether its parent is still the same.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
    {
        // Only calls safe after a fork of a process with threads.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent ended before prctl took effect, no death signal would ever come. The child
        // then has another parent, and leaves by itself.
        if (getppid() != parent)
            _exit(127);
        if (devnull >= 0)
        {
            // The copies made by dup2 do not carry the close-on-exec flag, so they stay open in
            // the new program while devnull itself closes.
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        // The descriptor was opened close-on-exec so that no other child inherits it. The flag is
        // cleared in this child only, and the parent's copy keeps it.
        if (keepFd >= 0)
        {
            const int flags = fcntl(keepFd, F_GETFD);
            fcntl(keepFd, F_SETFD, flags & ~FD_CLOEXEC);
        }
        // execve does not search PATH, so the first argument must be a usable path. It returns
        // only on failure; the parent then sees a child that ended with 127.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (devnull >= 0)
        close(devnull);
    // A failed fork comes back as -1, which the callers test for.
    return pid;
}

void EndChild(pid_t& pid)
{
    // The guard matters: kill with 0 or -1 would signal a whole process group or every process it
    // may reach.
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    kill(pid, SIGCONT);
    int status = 0;
    // Waiting collects the child so that no zombie stays behind; a wait broken by a signal is
    // repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    pid = -1;
}
}  // namespace

ProcessTimes operator-(const ProcessTimes& a, const ProcessTimes& b)
{
    return {a.rasteriser - b.rasteriser, a.all - b.all};
}

// Adds up the threads listed at this moment, so a block's cost is the difference of two readings.
// A process that is gone gives zeros.
ProcessTimes ReadProcessTimes(pid_t pid)
{
    ProcessTimes times;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr)
        return times;
    while (dirent* entry = readdir(folder))
    {
        // Thread folders are named by number; this skips "." and "..".
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const std::string task = tasks + "/" + entry->d_name;
        char name[64] = {};
        if (FILE* comm = std::fopen((task + "/comm").c_str(), "r"))
        {
            if (std::fgets(name, sizeof(name), comm) == nullptr)
                name[0] = '\0';
            std::fclose(comm);
        }
        const double ms = ReadRunMs(task + "/schedstat");
        times.all += ms;
        // The software rasteriser's worker threads carry names such as "llvmpipe-0". Comparing the
        // first 8 characters ignores the number and the line end that fgets keeps.
        if (std::strncmp(name, "llvmpipe", 8) == 0)
            times.rasteriser += ms;
    }
    closedir(folder);
    return times;
}

// The server picks a free display number itself and writes it to the pipe given by -displayfd, so
// displays already in use do not clash with it. The call blocks until the number arrives or the
// server ends.
bool VirtualDisplay::Start(const std::string& xvfb, int width, int height, std::string& outError)
{
    Stop();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
    {
        outError = "no pipe for the X server's display number";
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    m_Pid = Spawn({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                   "-noreset"},
                  {}, fds[1]);
    // This process must drop its own writing end: while it is open, the read below would never see
    // the end of the pipe if the server died.
    close(fds[1]);
    std::string number;
    char c = 0;
    // Reads byte by byte up to the line end: "99" and a newline make the display name ":99". If
    // the server ends first, read returns 0 and the number stays empty.
    while (m_Pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (m_Pid <= 0 || number.empty())
    {
        EndChild(m_Pid);
        outError = "the X server (" + xvfb + ") did not start";
        return false;
    }
    m_Name = ":" + number;
    return true;
}

void VirtualDisplay::Stop()
{
    if (m_Pid > 0)
    {
        // SIGTERM, unlike the SIGKILL in EndChild, lets the X server remove its lock file and
        // socket. The wait has no time limit.
        kill(m_Pid, SIGTERM);
        int status = 0;
        while (waitpid(m_Pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        m_Pid = -1;
    }
    m_Name.clear();
}

PeerProject::~PeerProject()
{
    if (!m_Folder.empty())
    {
        std::error_code error;
        // The error code form does not throw on a file system error, which a destructor must not
        // let out.
        std::filesystem::remove_all(m_Folder, error);
    }
}

bool PeerProject::Write(int width, int height, std::string& outError)
{
    char pattern[] = "/tmp/quarn-sprite-peer-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        outError = "no temporary folder for the peer's project";
        return false;
    }
    m_Folder = pattern;
    m_Width = width;
    m_Height = height;
    // Not looked at after these calls: without the project folder the writes below fail and report
    // it.
    std::error_code error;
    std::filesystem::create_directories(m_Folder + "/project", error);
    // PeerRun::Start makes this the peer's home, so the settings and caches it keeps there go away
    // with the folder.
    std::filesystem::create_directories(m_Folder + "/home/.local/share", error);
    std::filesystem::create_directories(m_Folder + "/home/.config", error);
    // No vertical sync, the window's size fixed, the benchmark's clear colour.
    const std::string settings = "config_version=4\n\n[application]\n\nconfig/name=\"Sprites\"\n"
                                 "run/main_scene=\"res://main.tscn\"\n\n[display]\n\n"
                                 "window/size/width=" + std::to_string(width) + "\nwindow/size/height=" +
                                 std::to_string(height) + "\nwindow/size/resizable=false\n"
                                 "window/vsync/use_vsync=false\n\n[rendering]\n\n"
                                 "environment/default_clear_color=Color( 0.1, 0.1, 0.15, 1 )\n";
    if (!WriteText(m_Folder + "/project/project.godot", settings) ||
        !WriteText(m_Folder + "/project/main.tscn", kScene) || !WriteText(m_Folder + "/project/sprites.gd", kScript))
    {
        outError = "the peer's project cannot be written in " + m_Folder;
        return false;
    }
    return true;
}

bool PeerRun::Start(const std::string& program, const PeerProject& project, const VirtualDisplay& display,
                    const std::string& driver, int sprites, uint32_t seed, const std::vector<int>& blocks,
                    const std::string& writeFrame, std::string& outError)
{
    Stop();
    std::string list;
    // Joins the frame counts with commas: 60 and 300 become "60,300", which the script splits
    // again.
    for (int frames : blocks)
        list += (list.empty() ? "" : ",") + std::to_string(frames);
    std::vector<std::string> arguments = {program,
                                          "--video-driver",
                                          driver,
                                          "--audio-driver",
                                          "Dummy",
                                          "--path",
                                          project.Folder() + "/project",
                                          "--sprites=" + std::to_string(sprites),
                                          "--seed=" + std::to_string(seed),
                                          "--size=" + std::to_string(project.Width()) + "x" +
                                              std::to_string(project.Height()),
                                          "--blocks=" + list};
    if (!writeFrame.empty())
        arguments.push_back("--write-frame=" + writeFrame);
    const std::string home = project.Folder() + "/home";
    // Software rendering is forced through llvmpipe, whose thread names ReadProcessTimes looks
    // for. The empty WAYLAND_DISPLAY replaces an inherited one, and DISPLAY points at the virtual
    // display.
    m_Pid = Spawn(arguments,
                  {"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CONFIG_HOME=" + home + "/.config",
                   "XDG_CACHE_HOME=" + home + "/.cache", "DISPLAY=" + display.Name(), "WAYLAND_DISPLAY=",
                   "LANG=C.UTF-8", "LIBGL_ALWAYS_SOFTWARE=1", "GALLIUM_DRIVER=llvmpipe"},
                  -1);
    // The script stops for the first time once its sprites are made and placed, so loading is over
    // before any block is timed.
    if (m_Pid <= 0 || !WaitForStop())
    {
        EndChild(m_Pid);
        outError = "the peer (" + program + ", " + driver + ") ended before its sprites were made";
        return false;
    }
    return true;
}

// WUNTRACED makes waitpid report a stopped child as well as an ended one. True means stopped and
// ready to continue.
bool PeerRun::WaitForStop()
{
    int status = 0;
    pid_t done;
    while ((done = waitpid(m_Pid, &status, WUNTRACED)) < 0 && errno == EINTR)
    {
    }
    if (done != m_Pid)
        return false;
    if (WIFSTOPPED(status))
        return true;
    // waitpid has already collected the child and its number may be used again, so it must not be
    // signalled any more.
    m_Pid = -1;  // it ended
    return false;
}

// The process is stopped at both readings, so its threads' times stand still while they are read.
// The script stops once more after the last block; a call beyond that lets it quit and returns
// false. outTimes is written only on success.
bool PeerRun::RunBlock(ProcessTimes& outTimes)
{
    if (m_Pid <= 0)
        return false;
    const ProcessTimes before = ReadProcessTimes(m_Pid);
    kill(m_Pid, SIGCONT);
    if (!WaitForStop())
        return false;
    outTimes = ReadProcessTimes(m_Pid) - before;
    return true;
}

void PeerRun::Stop()
{
    if (m_Pid <= 0)
        return;
    // Its last continue lets it write its frame and quit.
    kill(m_Pid, SIGCONT);
    // Up to 100 looks, 50 ms apart, give the peer about 5 seconds before EndChild kills it.
    for (int i = 0; i < 100; ++i)
    {
        int status = 0;
        // WNOHANG returns 0 at once when nothing has changed, which leads to the sleep and the
        // next look.
        const pid_t done = waitpid(m_Pid, &status, WNOHANG | WUNTRACED);
        if (done == m_Pid && !WIFSTOPPED(status))
        {
            m_Pid = -1;
            return;
        }
        // Stopped again means that blocks were left to run; each stop gets another continue until
        // the script reaches its end.
        if (done == m_Pid)
            kill(m_Pid, SIGCONT);
        usleep(50000);
    }
    EndChild(m_Pid);
}

// Gives a path that Spawn can execute, or an empty string. A program named by the caller is taken
// as it is or refused, with no search for another.
std::string FindProgram(const std::string& named, const char* name)
{
    if (!named.empty())
        return access(named.c_str(), X_OK) == 0 ? named : std::string();
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= folders.size())
    {
        // With no further ':' find gives npos, which min cuts to the length. "/usr/bin:/bin"
        // yields 0 to 8, then 9 to 13; begin becomes 14, past the length of 13, and the loop ends.
        const size_t end = std::min(folders.find(':', begin), folders.size());
        const std::string candidate = folders.substr(begin, end - begin) + "/" + name;
        // An empty PATH entry is skipped, as it would make the candidate "/" plus the name.
        if (end > begin && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return std::string();
}
}  // namespace spritepeer
