// The list of installable interfaces (PlayerInterfaces.h) against the
// headers of the lower layers, against the list of what is not built in
// docs/status.md (both ways), and against the player started as the run
// command starts it: the sample bundle written by the SampleData program beside this test
// program, played headless for a few frames by RunPlayer in this process,
// with every interface checked while the first shown frame is presented (and
// a screenshot asked for then, which the next present takes).
#include "Classes/PlayerInterfaces.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/PlayerProgram.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Classes/Testing/PlayerEnvironment.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/Audio/AudioKit.h"
#include "Kits/Shell/ShellHost.h"
#include "Kits/Shell/ShellKeyboard.h"
#include "Runtime/Animation/Bindings/BindingCache.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Player/ScreenshotCapture.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The type of a declared parameter ("const Foo& foo" gives "Foo" and "&").
bool ParameterType(std::string parameter, std::string& outType, std::string& outMark)
{
    static const std::regex kParameter(R"(^\s*(?:const\s+)?([A-Za-z_][\w:]*)\s*([*&]?))");
    std::smatch match;
    if (!std::regex_search(parameter, match, kParameter))
        return false;
    outType = match[1];
    outMark = match[2];
    return true;
}

bool EndsWithInstallableSuffix(const std::string& type)
{
    static const char* const kSuffixes[] = {"Services", "Callbacks", "Callback", "Calls",    "Hooks",     "Hook",
                                            "Function", "Listener",  "Provider", "Reporter", "Resolver",  "Factory",
                                            "Interface", "Receiver", "Host",     "Writer",   "Notifier",  "Query",
                                            "Invalidator", "Backend"};
    for (const char* suffix : kSuffixes)
    {
        const std::string s(suffix);
        if (type.size() >= s.size() && type.compare(type.size() - s.size(), s.size(), s) == 0)
            return true;
    }
    return false;
}

// What a lower layer lets a layer above install, as the headers of Runtime/
// and Kits/ declare it (test support left out):
// - a setter at namespace scope, or a class's static setter, that either
//   returns the type of one of its parameters (the previous one) or returns
//   nothing and takes a service, callback, hook, query, host, backend or
//   similar by its type's name;
// - every function-pointer member of a hook table the layer hands out by
//   reference (a struct named ...Hooks), and every named slot of a hook table
//   class (...HookTable);
// - a per-renderer-type registration: one entry per renderer type.
std::set<std::string> ScrapeInstallableInterfaces(const fs::path& root)
{
    static const std::regex kSetter(
        R"(^(?:inline\s+)?(?:const\s+)?([A-Za-z_][\w:]*)\s*([*&]?)\s*(Set\w+)\s*\(([^()]*)\)\s*;)");
    static const std::regex kClass(R"(^(class|struct)\s+(\w+))");
    static const std::regex kTableGetter(R"((^|\n)(\w+)&\s+Get\w+\(\);)");
    static const std::regex kMemberPointer(R"(\(\*(\w+)\))");
    static const std::regex kSlot(R"(^\s*(kHook\w+)\s*=)");
    static const std::regex kTypeRegistration(R"(static\s+void\s+(Register\w+)\(RendererType\b)");
    static const std::regex kRendererTypeEntry(R"(^\s*(kRenderer\w+)\s*=)");
    std::set<std::string> names;
    std::vector<std::string> typeRegistrations;
    std::vector<std::string> rendererTypes;
    for (const char* top : {"Runtime", "Kits"})
    {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top))
        {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || path.extension() != ".h" ||
                path.filename().string().find("Test") != std::string::npos ||
                path.string().find("/Testing/") != std::string::npos)
                continue;
            const std::string text = ReadText(path);
            // The tables this header hands out by reference.
            std::set<std::string> hookTables;
            bool slotTable = false;
            for (std::sregex_iterator it(text.begin(), text.end(), kTableGetter), last; it != last; ++it)
            {
                const std::string type = (*it)[2];
                if (type.size() > 5 && type.compare(type.size() - 5, 5, "Hooks") == 0)
                    hookTables.insert(type);
                if (type.size() > 9 && type.compare(type.size() - 9, 9, "HookTable") == 0)
                    slotTable = true;
            }
            std::istringstream lines(text);
            std::string line, owner, openTable;
            bool inRendererTypes = false;
            while (std::getline(lines, line))
            {
                std::smatch match;
                if (!openTable.empty())
                {
                    if (line.rfind("};", 0) == 0)
                        openTable.clear();
                    else if (std::regex_search(line, match, kMemberPointer))
                        names.insert(openTable + "::" + std::string(match[1]));
                    continue;
                }
                if (std::regex_search(line, match, kClass))
                {
                    owner = match[2];
                    if (match[1] == "struct" && hookTables.count(owner) != 0 && line.find(';') == std::string::npos)
                        openTable = owner;
                }
                if (slotTable && std::regex_search(line, match, kSlot) && match[1] != "kHookUnused")
                    names.insert("PlayerLoopHookTable::" + std::string(match[1]));
                if (line.rfind("enum RendererType", 0) == 0)
                    inRendererTypes = true;
                else if (inRendererTypes && line.rfind("};", 0) == 0)
                    inRendererTypes = false;
                else if (inRendererTypes && std::regex_search(line, match, kRendererTypeEntry))
                    rendererTypes.push_back(match[1]);
                if (std::regex_search(line, match, kTypeRegistration))
                    typeRegistrations.push_back(owner + "::" + std::string(match[1]));

                // Setters: at namespace scope, or a class's static ones.
                std::string declaration = line;
                bool classStatic = false;
                if (!line.empty() && (line[0] == ' ' || line[0] == '\t'))
                {
                    const size_t start = line.find_first_not_of(" \t");
                    if (start == std::string::npos || line.compare(start, 7, "static ") != 0)
                        continue;
                    declaration = line.substr(start + 7);
                    classStatic = true;
                }
                if (declaration.find("Set") == std::string::npos || !std::regex_search(declaration, match, kSetter))
                    continue;
                const std::string returned = match[1], returnedMark = match[2], name = match[3];
                std::stringstream parameters(match[4].str());
                std::string parameter;
                bool installable = false;
                while (std::getline(parameters, parameter, ','))
                {
                    std::string type, mark;
                    if (!ParameterType(parameter, type, mark))
                        continue;
                    installable = installable || (type == returned && mark == returnedMark) ||
                                  (returned == "void" && EndsWithInstallableSuffix(type));
                }
                if (installable)
                    names.insert(classStatic ? owner + "::" + name : name);
            }
        }
    }
    // One registration per renderer type the registry takes.
    const std::set<std::string> skippedTypes = {"kRendererDefault", "kRendererLastComponentType",
                                                "kRendererTypeCount"};
    for (const std::string& registration : typeRegistrations)
    {
        for (const std::string& type : rendererTypes)
        {
            if (skippedTypes.count(type) == 0)
                names.insert(registration + "(" + type + ")");
        }
    }
    return names;
}

std::set<std::string> ListedNames()
{
    size_t count = 0;
    const PlayerInterface* entries = GetPlayerInterfaces(count);
    std::set<std::string> names;
    for (size_t i = 0; i < count; ++i)
        EXPECT_TRUE(names.insert(entries[i].name).second) << "listed twice: " << entries[i].name;
    return names;
}

TEST(Shell_PlayerInterfaces, TheListHoldsEveryInstallableInterfaceOfTheLowerLayersAndNothingElse)
{
    const std::set<std::string> declared = ScrapeInstallableInterfaces(QUARN_SOURCE_DIR);
    const std::set<std::string> listed = ListedNames();
    ASSERT_GT(declared.size(), 100u) << "the headers were not found under " << QUARN_SOURCE_DIR;
    for (const std::string& name : declared)
        EXPECT_EQ(listed.count(name), 1u) << name << " is declared but not listed in Classes/PlayerInterfaces.cpp";
    for (const std::string& name : listed)
        EXPECT_EQ(declared.count(name), 1u) << name << " is listed but no lower layer declares it";

    size_t count = 0;
    const PlayerInterface* entries = GetPlayerInterfaces(count);
    for (size_t i = 0; i < count; ++i)
    {
        const PlayerInterface& entry = entries[i];
        EXPECT_NE(entry.note, nullptr) << entry.name;
        if (entry.kind == kInterfaceInstalled)
            EXPECT_NE(entry.isInstalled, nullptr) << entry.name << ": an installed interface needs its query";
    }
}

// The rows of docs/status.md whose second cell opens with a subsystem in
// bold: the subsystem, and the interfaces its "Empty:" list names.
struct StatusRow
{
    int line = 0;
    std::string subsystem;
    std::vector<std::string> empty;
};

std::vector<StatusRow> ReadStatusRows(const std::string& text)
{
    static const std::regex kBoldRow(R"(^\|[^|]*\| \*\*([^*]+)\*\*)");
    static const std::regex kName("`([^`]+)`");
    std::vector<StatusRow> rows;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        std::smatch match;
        if (!std::regex_search(line, match, kBoldRow))
            continue;
        StatusRow row;
        row.line = number;
        row.subsystem = match[1];
        const size_t empty = line.find("Empty: ");
        if (empty != std::string::npos)
        {
            std::string cell = line.substr(empty, line.find(" |", empty) - empty);
            for (std::sregex_iterator it(cell.begin(), cell.end(), kName), end; it != end; ++it)
                row.empty.push_back((*it)[1]);
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(Shell_PlayerInterfaces, TheStatusPageListsEveryInterfaceNotBuiltAndNoInstalledOne)
{
    const std::string text = ReadText(fs::path(QUARN_SOURCE_DIR) / "docs" / "status.md");
    const std::vector<StatusRow> rows = ReadStatusRows(text);
    ASSERT_FALSE(rows.empty()) << "docs/status.md has no row naming a subsystem in bold";
    size_t count = 0;
    const PlayerInterface* entries = GetPlayerInterfaces(count);

    // Each interface not built is named in the row of its subsystem.
    for (size_t i = 0; i < count; ++i)
    {
        if (entries[i].kind != kInterfaceNotBuiltYet)
            continue;
        const StatusRow* found = nullptr;
        for (const StatusRow& row : rows)
        {
            if (row.subsystem == entries[i].note)
                found = &row;
        }
        if (found == nullptr)
        {
            ADD_FAILURE() << entries[i].name << ": docs/status.md has no row for **" << entries[i].note << "**";
            continue;
        }
        EXPECT_NE(std::find(found->empty.begin(), found->empty.end(), entries[i].name), found->empty.end())
            << entries[i].name << ": docs/status.md line " << found->line << " (**" << entries[i].note
            << "**) does not name it after \"Empty:\"";
    }

    // Each bold row names only interfaces not built, of its own subsystem, and
    // at least one: a subsystem whose interfaces are all installed has no row.
    for (const StatusRow& row : rows)
    {
        EXPECT_FALSE(row.empty.empty()) << "docs/status.md line " << row.line << " (**" << row.subsystem
                                        << "**) names no interface after \"Empty:\"";
        for (const std::string& name : row.empty)
        {
            const PlayerInterface* entry = FindPlayerInterface(name.c_str());
            if (entry == nullptr)
                ADD_FAILURE() << "docs/status.md line " << row.line << ": " << name
                              << " is not in Classes/PlayerInterfaces.cpp";
            else if (entry->kind != kInterfaceNotBuiltYet)
                ADD_FAILURE() << "docs/status.md line " << row.line << ": " << name
                              << " is listed as not built, but the player " << (entry->kind == kInterfaceInstalled
                                                                                      ? "installs it"
                                                                                      : "leaves it to the host");
            else
                EXPECT_EQ(row.subsystem, entry->note)
                    << "docs/status.md line " << row.line << ": " << name << " belongs to " << entry->note;
        }
    }
}

// Checks every interface while the first shown frame is presented.
class CheckingHost : public ShellHost
{
public:
    CheckingHost() : m_Previous(SetShellHost(this)) {}
    ~CheckingHost() override { SetShellHost(m_Previous); }

    void PresentFrame(const uint8_t*, int width, int height) override
    {
        ++m_Presents;
        // A screenshot asked for when the first shown frame reaches the host
        // is taken from the next frame presented, while the shell prepares
        // that present. The headless display keeps two frames in flight: the
        // first shown frame arrives with the third present, the second with
        // the fourth, after the screenshot.
        if (m_Presents == 1)
            RequestScreenshot(screenshotPath.c_str(), 1);
        if (m_Presents == 2)
        {
            WaitForScreenshotWriter();
            screenshotTaken = fs::exists(screenshotPath) && !IsScreenshotPending();
            shownWidth = width;
            shownHeight = height;
        }
        if (checked)
            return;
        checked = true;
        size_t count = 0;
        const PlayerInterface* entries = GetPlayerInterfaces(count);
        for (size_t i = 0; i < count; ++i)
        {
            const PlayerInterface& entry = entries[i];
            if (entry.isInstalled == nullptr)
                continue;
            const bool installed = entry.isInstalled();
            if (entry.kind == kInterfaceInstalled && !installed)
                problems.push_back(std::string(entry.name) + " is not installed (" + entry.note + ")");
            if (entry.kind == kInterfaceNotBuiltYet && installed)
                problems.push_back(std::string(entry.name) + " is installed but listed as not built yet");
        }
        // What start-up makes besides the interfaces.
        const auto expect = [this](bool holds, const char* what) {
            if (!holds)
                problems.push_back(what);
        };
        expect(std::string(GetFileSystem().FindHandler("res:probe")->GetName()) == "AssetCatalog",
               "the asset catalog is mounted under res:");
        ScreenManager& screen = *GetScreenManagerPtr();
        expect(screen.FindLowResBlitTexture() != nullptr, "the screen's low-resolution blit texture exists");
        expect(screen.GetEnabledOrientations() == 12u, "landscape only, as the sample's settings allow");
        expect(screen.GetRequestedOrientation() == 3, "the sample's default orientation, landscape left");
        expect(GetBuiltinWhiteTexture() != nullptr && GetBuiltinAttenuationTexture() != nullptr,
               "the built-in textures exist");
        expect(Shader::GetErrorShader() != nullptr && Shader::GetDefaultRuntimeShader() != nullptr,
               "the error shader is loaded from the built-in resources");
        expect(GetPersistentDataPath() == ShellGetDocumentsPath(), "persistent data in the shell's documents");
        expect(GetTemporaryCachePath() == ShellGetCachesPath(), "the temporary cache in the shell's caches");
        expect(GetFileSystem().GetLocalHandler()->GetCachesPath() == ShellGetCachesPath(),
               "the local file system's caches are the shell's");
        expect(GetDataFolderPath() == bundleData, "the data folder is the bundle's");
        // Headless the kit offers no device: the audio manager of the
        // sample's global managers starts on the no-sound output.
        AudioManager* audio = GetAudioManagerPtr();
        FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_UNKNOWN;
        if (audio != nullptr && audio->IsRunning())
            audio->GetFMODSystem()->getOutput(&output);
        expect(output == FMOD_OUTPUTTYPE_NOSOUND, "the audio manager runs on the no-sound output");
        expect(audio != nullptr && audio->GetChannelGroup_NoFX_UseVolume() != nullptr,
               "the audio manager's channel groups exist");
        // The animation module started before the class start-ups, which
        // registered their bindings with it: renderers 21, 22 and 26,
        // sprite renderers 23, script components 24, lights 25, rect
        // transforms 28.
        const BindingCache* bindings = GetBindingCache();
        bool registered = bindings != nullptr;
        for (int32_t kind : {21, 22, 23, 24, 25, 26, 28})
            registered = registered && bindings->GetCustomBinding(kind) != nullptr;
        expect(registered, "the engine classes' animation bindings are registered in the binding cache");
        const char* stateEnter = GetScriptMethodSlotName(kSlotFirstAnimatorSlot);
        const char* machineExit = GetScriptMethodSlotName(kScriptMethodSlotCount - 1);
        expect(stateEnter != nullptr && std::string(stateEnter) == "OnStateEnter" && machineExit != nullptr &&
                   std::string(machineExit) == "OnStateMachineExit",
               "the state machine behaviours' script method slots are entered");
    }

    bool checked = false;
    std::string bundleData;
    std::vector<std::string> problems;
    std::string screenshotPath;
    bool screenshotTaken = false;
    int shownWidth = 0;
    int shownHeight = 0;

private:
    ShellHost* m_Previous;
    int m_Presents = 0;
};

using playertest::ScopedEnvironment;

TEST(Shell_PlayerInterfaces, ThePlayerStartedAsTheRunCommandDoesHasEveryInterfaceBuiltInPlace)
{
    // The player starts its engine once per process.
    if (!playertest::RunsInItsOwnProcess())
        return;
    const playertest::PackedSampleBundle packed = playertest::PackSampleBundle("quarn-interfaces");
    ASSERT_TRUE(packed.packed) << packed.output;
    const std::string& folder = packed.folder;
    const std::string& bundle = packed.bundle;

    // The user's folders go to a fresh home; the run is headless.
    ScopedEnvironment environment;
    const std::string home = folder + "/home";
    environment.UseHeadlessHome(home);

    quarnapi::RegisterQuarnEngineAssembly();
    RegisterSampleGameAssembly();
    ShellGetKeyboard().Reset();
    CheckingHost host;
    host.bundleData = bundle + "/Data";
    host.screenshotPath = folder + "/shot.png";
    // Four shown frames (the first frame is never shown).
    char program[] = "Quarn", frames[] = "-headless-frames", five[] = "5";
    char* argv[] = {program, frames, five};
    PlayerOptions options;
    std::string refusal;
    ASSERT_TRUE(ParsePlayerOptions(3, argv, options, refusal)) << refusal;
    const char* const* argumentsBefore = GetCommandLineArguments();
    const int countBefore = GetCommandLineArgumentCount();
    const int status = RunPlayer(3, argv, bundle.c_str(), options);
    EXPECT_EQ(status, 0);
    // The engine no longer reads this test's arguments, which end with it.
    EXPECT_EQ(GetCommandLineArguments(), argumentsBefore);
    EXPECT_EQ(GetCommandLineArgumentCount(), countBefore);
    ASSERT_TRUE(host.checked) << "no frame was shown";
    for (const std::string& problem : host.problems)
        ADD_FAILURE() << problem;
    EXPECT_TRUE(host.screenshotTaken) << "the requested screenshot was not stored";
    EXPECT_EQ(host.shownWidth, 128);
    EXPECT_EQ(host.shownHeight, 128);
    // The on-screen keyboard the sample's script opened in its first frame
    // was shown by the shell at the next repaint.
    EXPECT_EQ(ShellGetKeyboard().GetVisibleState(), ShellKeyboard::kShown);
    EXPECT_EQ(ShellGetKeyboard().GetText(), "Hero");
    // Over the lower third of the player's screen, its text field's toolbar
    // above it.
    const double width = host.shownWidth, height = host.shownHeight;
    EXPECT_EQ(ShellGetKeyboard().GetKeyboardArea(),
              (ShellKeyboardRect{0, height - height / 3.0, width, height / 3.0}));
    EXPECT_EQ(ShellGetKeyboard().QueryArea(),
              (ShellKeyboardRect{0, height - height / 3.0 - 40.0, width, height / 3.0 + 40.0}));
    ShellGetKeyboard().Reset();

    // The sample's preferences went to the shell's store under the new home.
    EXPECT_TRUE(fs::exists(home + "/.local/share/quarn3d/Library/Preferences/UserDefaults"));
    std::error_code error;
    fs::remove_all(folder, error);
}
}  // namespace
