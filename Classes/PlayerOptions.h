// The player's command-line options: one table that both the parser and the
// usage text read. Every option is written with one leading dash and matched
// ignoring letter case, as the engine's own command line does. A player
// option with a value takes the next argument whatever it is, so that
// "-frames -1" is reported as a value out of range; given twice, the later one
// holds. The engine's options (batch mode, graphics threading, stack traces,
// ...) are listed too, so that a misspelled option is reported instead of
// being ignored; their values are the engine's business.
#pragma once

#include <cstddef>
#include <span>
#include <string>

struct PlayerOptions
{
    // Frames after which the run ends (0: no limit).
    int frameLimit = 0;
    // The same for a headless run without "-frames" (0: no limit).
    int headlessFrameLimit = 0;
    // Where a headless run writes its shown frames as PNG (empty: nowhere).
    std::string frameOutput;
    int width = 320;
    int height = 240;
    // Whether the command line named the side.
    bool widthGiven = false;
    bool heightGiven = false;
    // Where the mix is written as WAV at exit (empty: nowhere).
    std::string audioCapture;
    // The touch timeline file a headless run plays (empty: none).
    std::string touchScript;
    // Where every error, warning and exception the engine logs is listed,
    // one line each (PlayerProblemLog.h; empty: nowhere).
    std::string problemLog;
    // Frames a second of a headless run's fixed frame step (0: the real
    // clock): each frame then advances the engine's clock by exactly 1/N s.
    int frameStep = 0;
    // A headless run with a frame output writes every N-th shown frame (the
    // frames N, 2N, ...; 1: every frame).
    int frameEvery = 1;
    // The sample's network session (0: none); the sample script reads the
    // option itself.
    int sampleNetServerPort = 0;
    int sampleNetClientPort = 0;
    // Threads of Mesa's software rasteriser for the run (0: it rasterises on
    // the drawing thread); `rasterThreadsGiven` when the command line named
    // it (PlayerRasterThreadsValue).
    int rasterThreads = 2;
    bool rasterThreadsGiven = false;
    // "-h" or "--help": print the usage text and exit with 0, running nothing.
    bool help = false;
};

enum class PlayerOptionValue
{
    // A flag: no value.
    kNone,
    // One whole decimal number from `minimum` to `maximum`.
    kWholeNumber,
    // One non-empty path.
    kPath,
    // The engine's values: the arguments up to the next one starting with a
    // dash (none needed).
    kEngineValues,
};

struct PlayerOptionInfo
{
    // Without its dash.
    const char* name;
    PlayerOptionValue value;
    // What the usage text shows for the value ("N", "PATH"); empty for a flag.
    const char* valueName;
    long long minimum;
    long long maximum;
    const char* help;
    // Where a player option's value goes; null for the engine's options.
    int PlayerOptions::*number;
    std::string PlayerOptions::*text;
    // Set when the option is given; may be null.
    bool PlayerOptions::*given;
};

// Every option the player accepts, in the order of the usage text.
std::span<const PlayerOptionInfo> PlayerOptionTable();

// The accepted values of one option as the usage text and the error messages
// state them ("a whole number from 1 to 4096", "a path"); empty for a flag.
std::string DescribePlayerOptionValue(const PlayerOptionInfo& option);

// Reads the arguments after the program's name into `out`. False with a
// message naming the argument and what it accepts when an option is unknown,
// lacks its value or has one out of range.
bool ParsePlayerOptions(int argc, char** argv, PlayerOptions& out, std::string& outError);

// The software rasteriser's thread count as the run's LP_NUM_THREADS, which
// Mesa's rasteriser reads once, when its first screen is made: the option's
// count when the command line gives it; else, when the environment already
// sets the variable (`environmentValue` not null), empty: the user's own
// setting holds; else the options' default count. The default is fixed, not
// the machine's processor count (the driver's own default), so every machine
// runs the same threads: the frames' pixels do not depend on the count, and
// a few threads cost less processor time than one per processor, which mostly
// meet at the rasteriser's barrier for small render targets.
std::string PlayerRasterThreadsValue(const PlayerOptions& options, const char* environmentValue);

// Sets LP_NUM_THREADS to PlayerRasterThreadsValue when that is not empty; to
// be called before any graphics driver is opened and before other threads
// read the environment.
void ApplyPlayerRasterThreads(const PlayerOptions& options);

// The rasteriser's threads for frames of the size when neither the command
// line nor the environment chose them: none up to kRasterInlinePixels
// pixels (480 x 320, the game's design size; its frames cost the drawing
// thread less than handing them over to the threads and the threads' own
// start), else the options' default count. Fixed in code, never from the
// machine, and the frames' pixels are the same for any count.
constexpr long long kRasterInlinePixels = 480LL * 320LL;
int PlayerRasterThreadsForSize(const PlayerOptions& options, int width, int height);

// Once the screen's size is known, before the graphics driver is opened:
// replaces the default count ApplyPlayerRasterThreads wrote with
// PlayerRasterThreadsForSize. Nothing changes when the command line or the
// environment chose the count, or when the count stays. The variable then
// already exists, so its value is replaced in place (threads of the run
// that read the environment meanwhile find the old or the new text).
void ApplyPlayerRasterThreadsForSize(const PlayerOptions& options, int width, int height);

// The usage text: one line per option with its value and help.
std::string PlayerUsageText();

// Exit statuses besides 0 (the run ended normally) and 1 (the player could
// not start: Data missing or damaged, no graphics device, a first scene that
// does not load): a refused command line, and an output the run was asked
// for that could not be written (a frame, the audio capture).
constexpr int kPlayerExitBadCommandLine = 2;
constexpr int kPlayerExitOutputNotWritten = 3;
