/*
 * Turns the command line into PlayerOptions by way of one table, which also supplies the usage
 * text and the wording of refusals. Parsing looks each argument up in the table, checks its value
 * and stores it through the member pointers of the row, so a plain new option needs a row and a
 * field but no parsing code. The second half settles the rasteriser's thread count and passes it
 * on in LP_NUM_THREADS: first a value from the options, then, for a defaulted count, one adjusted
 * to the screen size. These two steps share a static string holding the last default written, so
 * they must run in that order.
 */
#include "Classes/PlayerOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
constexpr int kMaxScreenSide = 4096;

// The last three columns are pointers to the PlayerOptions members that receive the number, the
// text and the "was given" flag. A kWholeNumber row must name a number member and a kPath row a
// text member, since Store writes through them without a null check; the flag is optional. Rows
// without any of them are accepted and listed in the usage text, but leave no trace in
// PlayerOptions.
const PlayerOptionInfo kOptions[] = {
    {"frames", PlayerOptionValue::kWholeNumber, "N", 1, INT_MAX,
     "stop after N frames (none: until a script quits, the window closes or SIGTERM/SIGINT)",
     &PlayerOptions::frameLimit},
    {"headless-frames", PlayerOptionValue::kWholeNumber, "N", 1, INT_MAX,
     "the same, only for a headless run without -frames", &PlayerOptions::headlessFrameLimit},
    {"frame-output", PlayerOptionValue::kPath, "PATH", 0, 0,
     "a headless run writes each shown frame there as PNG (\"%d\": the frame's number from 1)", nullptr,
     &PlayerOptions::frameOutput},
    {"screen-width", PlayerOptionValue::kWholeNumber, "W", 1, kMaxScreenSide,
     "width of the window or the headless screen", &PlayerOptions::width, nullptr, &PlayerOptions::widthGiven},
    {"screen-height", PlayerOptionValue::kWholeNumber, "H", 1, kMaxScreenSide,
     "height of the window or the headless screen", &PlayerOptions::height, nullptr, &PlayerOptions::heightGiven},
    {"batchmode", PlayerOptionValue::kNone, "", 0, 0, "no graphics, always headless"},
    {"automated", PlayerOptionValue::kNone, "", 0, 0, "an automated run (no interactive session)"},
    {"runNativeTests", PlayerOptionValue::kNone, "", 0, 0, "the engine's native-tests flag"},
    {"stackTraceLogType", PlayerOptionValue::kEngineValues, "KIND", 0, 0,
     "stack traces of every log type: None, ScriptOnly or Full"},
    {"debugallocator", PlayerOptionValue::kEngineValues, "MODE", 0, 0,
     "the engine's debug allocator; its protection mode 0, 1 or 2"},
    {"force-gfx-direct", PlayerOptionValue::kNone, "", 0, 0, "graphics commands on the main thread"},
    {"force-gfx-st", PlayerOptionValue::kNone, "", 0, 0, "graphics on one render thread"},
    {"force-gfx-mt", PlayerOptionValue::kNone, "", 0, 0, "graphics on a render thread"},
    {"force-gfx-jobs", PlayerOptionValue::kNone, "", 0, 0, "graphics jobs"},
    {"metal-record", PlayerOptionValue::kEngineValues, "PATH", 0, 0,
     "with Metal, write the record of every command buffer to the file (a line a call)"},
    {"no-extensions", PlayerOptionValue::kNone, "", 0, 0, "the graphics back end ignores its extensions"},
    {"force-clamped", PlayerOptionValue::kNone, "", 0, 0, "the graphics back end's clamped mode"},
    {"fmoddebuglevel", PlayerOptionValue::kEngineValues, "LEVEL", 0, 0, "the audio kit's debug level"},
    {"fmodprofiler", PlayerOptionValue::kNone, "", 0, 0, "the audio kit's profiler"},
    {"sample-map", PlayerOptionValue::kNone, "", 0, 0, "the sample data opens its level menu with the world map"},
    {"sample-tap", PlayerOptionValue::kNone, "", 0, 0, "the sample data shows the game's tap marker at a double tap"},
    {"sample-cursor", PlayerOptionValue::kNone, "", 0, 0, "the sample data shows the game's pointer and diagnostics overlay"},
    {"sample-gui", PlayerOptionValue::kNone, "", 0, 0, "the sample data shows its immediate-mode GUI: the game's link button, a box with a label"},
    {"sample-water", PlayerOptionValue::kNone, "", 0, 0, "the sample data shows the level's water, its waterfall and its flock"},
    {"sample-world", PlayerOptionValue::kNone, "", 0, 0,
     "the sample data plays the world's events on a stage below the first picture: a drop target, a hint zone, a walk-off exit"},
    {"sample-story", PlayerOptionValue::kNone, "", 0, 0,
     "the sample data tells the level's story over frames in the game's text bubble on a stage below the first picture"},
    {"sample-menu", PlayerOptionValue::kNone, "", 0, 0,
     "the sample data shows the game's first-visit menu panel over the level; its close button is locked for 1.5 s"},
    {"sample-handover", PlayerOptionValue::kNone, "", 0, 0,
     "the sample data lets the level offer its second action: the HUD shows button B, whose press and release run the hero's handover"},
    {"sample-station", PlayerOptionValue::kNone, "", 0, 0,
     "the sample data has the hero ride the level's hero station to its end B, where the board-button hint shows, and back"},
    {"sample-render", PlayerOptionValue::kNone, "", 0, 0,
     "the sample data shows its rendering corner: a mirror sphere between a red and a blue wall, reflecting them through a real-time probe"},
    {"gi-debug", PlayerOptionValue::kNone, "", 0, 0,
     "the GI debug display shows the real-time irradiance of the scene's first GI renderer's system after each camera, "
     "in the screen's lower-left corner"},
    {"sample-physics", PlayerOptionValue::kNone, "", 0, 0,
     "the sample data drops its crate onto a static box in the lower band of the view"},
    {"sample-net-server", PlayerOptionValue::kWholeNumber, "PORT", 1, 65535,
     "the sample data serves its network session on 127.0.0.1 at the port: it moves the network marker and greets "
     "the client",
     &PlayerOptions::sampleNetServerPort},
    {"sample-net-client", PlayerOptionValue::kWholeNumber, "PORT", 1, 65535,
     "the sample data joins the network session at the port on 127.0.0.1: its marker follows the server's",
     &PlayerOptions::sampleNetClientPort},
    {"sample-level", PlayerOptionValue::kNone, "", 0, 0,
     "the sample data plays level 101 from beside its enter gate; a touch held right of the hero walks it to level 102"},
    {"sample-flow", PlayerOptionValue::kNone, "", 0, 0,
     "the sample data plays the game's front scenes: the splash, the title menu, the level menu with the world map, "
     "then level 101 with its HUD"},
    {"audio-capture", PlayerOptionValue::kPath, "PATH", 0, 0, "write the audio mix as WAV when the player ends", nullptr,
     &PlayerOptions::audioCapture},
    {"log-problems", PlayerOptionValue::kPath, "PATH", 0, 0,
     "list every error, warning and exception the engine logs there, one line each: its type and its message's first "
     "line",
     nullptr, &PlayerOptions::problemLog},
    {"touch-script", PlayerOptionValue::kPath, "PATH", 0, 0,
     "a headless run plays the touch timeline of the file (a step a line: frame finger phase x y)", nullptr,
     &PlayerOptions::touchScript},
    {"frame-step", PlayerOptionValue::kWholeNumber, "N", 1, 1000,
     "each frame of a headless run advances the clock exactly 1/N s: game time, real time and touch gestures move by "
     "frames, not by how long the frames take",
     &PlayerOptions::frameStep},
    {"frame-every", PlayerOptionValue::kWholeNumber, "N", 1, 1000,
     "with -frame-output, write only every N-th shown frame (frames N, 2N, ...; each keeps its number)",
     &PlayerOptions::frameEvery},
    {"raster-threads", PlayerOptionValue::kWholeNumber, "N", 0, 32,
     "threads of the software rasteriser (0: it draws on the rendering thread; default 2, none for screens of "
     "480 x 320 pixels or fewer, or LP_NUM_THREADS when set)",
     &PlayerOptions::rasterThreads, nullptr, &PlayerOptions::rasterThreadsGiven},
    {"h", PlayerOptionValue::kNone, "", 0, 0, "print these options and exit", nullptr, nullptr, &PlayerOptions::help},
    {"-help", PlayerOptionValue::kNone, "", 0, 0, "the same", nullptr, nullptr, &PlayerOptions::help},
};

// Skips one dash and compares the rest without regard to case, so "-Frames" finds "frames", and
// the row named "-help" is what matches "--help". An empty argument or one without a dash gives
// null.
const PlayerOptionInfo* FindOption(const char* argument)
{
    if (argument[0] != '-')
        return nullptr;
    for (const PlayerOptionInfo& option : kOptions)
    {
        if (strcasecmp(argument + 1, option.name) == 0)
            return &option;
    }
    return nullptr;
}

// A whole decimal number, optionally signed, nothing else; false beyond the
// range of long long.
bool ReadWholeNumber(const char* text, long long& out)
{
    // The digits are checked by hand because strtoll alone would skip leading blanks and stop
    // quietly at trailing text: " 5" and "5x" are both refused here, as is a lone sign.
    const char* digits = text[0] == '-' || text[0] == '+' ? text + 1 : text;
    if (digits[0] == '\0')
        return false;
    for (const char* c = digits; *c != '\0'; ++c)
    {
        if (*c < '0' || *c > '9')
            return false;
    }
    // strtoll reports overflow through errno but never clears it, so a stale value from an earlier
    // call would make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return errno == 0 && end != nullptr && *end == '\0';
}

// Builds the whole message from the row, for example "-frames lacks its value; it takes a whole
// number from 1 to 2147483647".
std::string Refuse(const PlayerOptionInfo& option, const char* problem)
{
    return std::string("-") + option.name + " " + problem + "; it takes " + DescribePlayerOptionValue(option);
}

// Writes one checked value into the options. On a refusal it sets outError and leaves both the
// field and its given flag as they were.
bool Store(const PlayerOptionInfo& option, const char* value, PlayerOptions& out, std::string& outError)
{
    if (option.value == PlayerOptionValue::kPath)
    {
        if (value[0] == '\0')
        {
            outError = Refuse(option, "has an empty value");
            return false;
        }
        out.*option.text = value;
    }
    else
    {
        long long number = 0;
        // The order matters: number is compared with the row's bounds only once it has been read.
        // The bounds in the table all fit an int, so the cast below loses nothing. With
        // "-frame-step", 1000 passes, while 0 and 1001 are refused.
        if (!ReadWholeNumber(value, number) || number < option.minimum || number > option.maximum)
        {
            outError = Refuse(option, (std::string("does not take '") + value + "'").c_str());
            return false;
        }
        out.*option.number = static_cast<int>(number);
    }
    // The flag lets later code tell a value typed by the user from an equal default, as the raster
    // thread functions below do.
    if (option.given != nullptr)
        out.*option.given = true;
    return true;
}
}  // namespace

// The span refers to the static table, so it stays valid for the whole run.
std::span<const PlayerOptionInfo> PlayerOptionTable() { return kOptions; }

std::string DescribePlayerOptionValue(const PlayerOptionInfo& option)
{
    switch (option.value)
    {
    case PlayerOptionValue::kNone: return std::string();
    case PlayerOptionValue::kWholeNumber:
        return "a whole number from " + std::to_string(option.minimum) + " to " + std::to_string(option.maximum);
    case PlayerOptionValue::kPath: return "a path";
    case PlayerOptionValue::kEngineValues: return "the engine's values";
    }
    return std::string();
}

// Reads the arguments after argv[0] from left to right and stops at the first one it refuses. A
// repeated option is stored again, so its last value wins.
bool ParsePlayerOptions(int argc, char** argv, PlayerOptions& out, std::string& outError)
{
    // Values gather in a local copy that reaches out only at the end, so a refused command line
    // leaves the caller's options untouched.
    PlayerOptions options;
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i] != nullptr ? argv[i] : "";
        const PlayerOptionInfo* option = FindOption(argument);
        if (option == nullptr)
        {
            outError = argument[0] == '-' ? std::string("unknown option '") + argument + "'"
                                          : std::string("unexpected argument '") + argument + "'";
            return false;
        }
        switch (option->value)
        {
        case PlayerOptionValue::kNone:
            if (option->given != nullptr)
                options.*option->given = true;
            break;
        case PlayerOptionValue::kEngineValues:
            // These values are skipped without being checked or stored. Everything up to the next
            // argument with a leading dash belongs to the option, possibly nothing: in
            // "-debugallocator 2 -frames 5" the 2 is passed over and parsing resumes at "-frames".
            while (i + 1 < argc && argv[i + 1] != nullptr && argv[i + 1][0] != '-')
                ++i;
            break;
        case PlayerOptionValue::kWholeNumber:
        case PlayerOptionValue::kPath:
            // A following argument counts as missing only if it is itself a known option, not
            // merely because it starts with a dash. "-frame-output -frames" therefore lacks its
            // value, whereas "-frames -5" goes on to Store and is refused there by range, with a
            // message that quotes the -5.
            if (i + 1 >= argc || argv[i + 1] == nullptr || FindOption(argv[i + 1]) != nullptr)
            {
                outError = Refuse(*option, "lacks its value");
                return false;
            }
            if (!Store(*option, argv[++i], options, outError))
                return false;
            break;
        }
    }
    out = options;
    return true;
}

// Gives the text to put in LP_NUM_THREADS, or an empty string when the environment already
// decides. The command line outranks the environment, which outranks the default; a variable that
// is set but empty still counts as set.
std::string PlayerRasterThreadsValue(const PlayerOptions& options, const char* environmentValue)
{
    if (!options.rasterThreadsGiven && environmentValue != nullptr)
        return std::string();
    return std::to_string(options.rasterThreads);
}

namespace
{
// The value ApplyPlayerRasterThreads wrote as the options' default (empty:
// the command line or the environment chose the count).
std::string s_DefaultRasterThreads;
}  // namespace

void ApplyPlayerRasterThreads(const PlayerOptions& options)
{
    const char* current = std::getenv("LP_NUM_THREADS");
    const std::string value = PlayerRasterThreadsValue(options, current);
    // Remembered only when the default was used. With "-raster-threads 4", or with the variable
    // already set, it stays empty, and that turns ApplyPlayerRasterThreadsForSize into a no-op.
    s_DefaultRasterThreads = !options.rasterThreadsGiven ? value : std::string();
    // A run in a process whose environment already holds the value writes
    // nothing (the environment is not written while other threads may read it).
    if (!value.empty() && (current == nullptr || value != current))
        setenv("LP_NUM_THREADS", value.c_str(), 1);
}

int PlayerRasterThreadsForSize(const PlayerOptions& options, int width, int height)
{
    // Widening the first factor makes the product a long long, so large sides can't overflow an
    // int. A side of zero or less counts as 1, which puts an unknown size among the small screens
    // that get 0 threads.
    const long long pixels = static_cast<long long>(width > 0 ? width : 1) * (height > 0 ? height : 1);
    return pixels <= kRasterInlinePixels ? 0 : options.rasterThreads;
}

// Adjusts a defaulted thread count to the screen size and may be called again whenever the size
// changes. It does nothing before ApplyPlayerRasterThreads has written a default, or when the user
// or the environment chose the count.
void ApplyPlayerRasterThreadsForSize(const PlayerOptions& options, int width, int height)
{
    if (options.rasterThreadsGiven || s_DefaultRasterThreads.empty())
        return;
    const char* current = std::getenv("LP_NUM_THREADS");
    // Only the value written as the default is replaced.
    if (current == nullptr || s_DefaultRasterThreads != current)
        return;
    const std::string value = std::to_string(PlayerRasterThreadsForSize(options, width, height));
    if (value != current)
        setenv("LP_NUM_THREADS", value.c_str(), 1);
    // Remembering the new value lets the next call recognise it as its own. With a default of 2, a
    // small screen changes "2" to "0"; a later large screen finds "0" in both places and restores
    // "2". Without this line the second change would be taken for someone else's setting.
    s_DefaultRasterThreads = value;
}

std::string PlayerUsageText()
{
    std::string text = "Usage: Quarn [options]\n"
                       "The bundle folder is QUARN_BUNDLE, else the player's own folder. Options:\n";
    for (const PlayerOptionInfo& option : kOptions)
    {
        std::string line = std::string("  -") + option.name;
        if (option.valueName[0] != '\0')
            line += std::string(" ") + option.valueName;
        // Help texts line up at column 32: "  -frames N" is 11 characters long and gets 21 spaces.
        // A longer left part gets a single space instead, so the two never run together.
        if (line.size() < 32)
            line.append(32 - line.size(), ' ');
        else
            line += ' ';
        line += option.help;
        const std::string accepted = DescribePlayerOptionValue(option);
        // Only whole numbers have their range added, as in "(a whole number from 1 to 1000)"; for
        // the other kinds the description would say no more than the value's name and help do.
        if (option.value == PlayerOptionValue::kWholeNumber)
            line += " (" + accepted + ")";
        text += line + "\n";
    }
    text += "Exit status: 0 the run ended (a script quit, the frame limit, a closed window, a signal)\n"
            "             1 the player could not start (Data missing or damaged, no graphics device, no first "
            "scene)\n"
            "             2 the command line was refused\n"
            "             3 a frame could not be written\n";
    return text;
}
