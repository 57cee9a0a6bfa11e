// One headless frame of level 101 against one frame of the first picture,
// and one frame of level 101 with its UI overlay "SampleHud" drawn against
// the same frame with the overlay's canvas disabled:
// the player run once in this process by RunPlayer on the bundle the
// SampleData program beside this program writes, at the run command's 480 x
// 320 with a 1/60 s frame step and "-sample-level" (the engine starts once a
// process). Once the first picture's screen fade is over, the on-screen
// camera looks at level 101's hero, idle in the middle of the view with the
// level's scenery, water and flock around it, for 100 frames, the
// overlay's canvas switched off and on again every 5 frames (the two kinds
// interleaved, 50 frames each); then the
// benchmark's host turns the camera back to the first picture (its place,
// its size, its inset and caption shown) for 50 more. The host takes the
// process's CPU time at every present, so a frame's cost is the engine's,
// the scripts' and the rasteriser's threads' work between two presents,
// without the display link's waits; each window's frames are replayed as
// the iterations' manual times. Then the host switches the first
// picture's stage off (its floor, red wall, probe, sun, projector and strip:
// the picture as it was before the stage, the cube alone in its place) and
// takes 50 frames more of the same view. Then the host loads the sample's level menu
// scene "LevelMenu" and opens its world map (the game's MapScreen over the
// nine-page map, its first page with level button 1 shown) for 50 frames
// more: one frame of the map screen against one of the first picture.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/PlayerOptions.h"
#include "Classes/PlayerProgram.h"
#include "Classes/Testing/PlayerEnvironment.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/UI/Map/LevelMenuScreen.h"
#include "Game/UI/Menus/TitleMenu.h"
#include "Kits/Shell/ShellHost.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace samplelevelbench
{
namespace fs = std::filesystem;

namespace qe = QuarnEngine;

// Presents of the level's view, of the first picture's view, and the run.
constexpr int kLevelFrom = 60;
constexpr int kLevelTo = 160;
constexpr int kPictureFrom = 170;
constexpr int kPictureTo = 220;
// The first picture without its stage (switched off at kPictureTo).
constexpr int kBarePictureFrom = 230;
constexpr int kBarePictureTo = 280;
// The level menu loads, its map opens, and the map's frames.
constexpr int kMenuLoad = 285;
constexpr int kMapOpen = 310;
constexpr int kMapFrom = 340;
constexpr int kMapTo = 390;
constexpr int kFrames = 395;
// The first picture's stage, switched off for the bare picture's frames.
const char* const kStageObjects[] = {"StageFloor",     "StageRedWall", "StageProbe",
                                     "StageSun",       "StageProjector", "StageStrip"};
// Frames of one overlay state in the level's window.
constexpr int kOverlayBlock = 5;

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The first picture's view as it stood before the level run moved the
// camera: kept where the collector sees it.
qe::GameObject* s_Inset = nullptr;
qe::GameObject* s_Caption = nullptr;
qe::Vector3 s_CameraAt(0.0f, 0.0f, 0.0f);
float s_CameraSize = 0.0f;
bool s_PictureKept = false;

class CostHost : public ShellHost
{
public:
    CostHost() : m_Previous(SetShellHost(this)) {}
    ~CostHost() override { SetShellHost(m_Previous); }

    void PresentFrame(const uint8_t*, int, int) override
    {
        const double now = ProcessSeconds();
        ++m_Presents;
        qe::GameObject* cameraObject = qe::GameObject::Find(mr::StringFromUtf8("Camera"));
        qe::Camera* camera = cameraObject != nullptr ? cameraObject->GetComponent<qe::Camera>() : nullptr;
        const bool levelShown = qe::GameObject::Find(mr::StringFromUtf8("SampleLevelWatch")) != nullptr;
        if (!levelShown && camera != nullptr)
        {
            s_Inset = qe::GameObject::Find(mr::StringFromUtf8("Inset"));
            s_Caption = qe::GameObject::Find(mr::StringFromUtf8("Caption"));
            s_CameraAt = cameraObject->get_transform()->get_position();
            s_CameraSize = camera->get_orthographicSize();
            s_PictureKept = s_Inset != nullptr && s_Caption != nullptr;
        }
        if (m_Presents > kLevelFrom && m_Presents <= kLevelTo && levelShown)
            (m_OverlayShown ? levelCosts : levelWithoutOverlayCosts).push_back(now - m_Last);
        // The overlay's state for the next frame.
        qe::GameObject* hud = qe::GameObject::Find(mr::StringFromUtf8("SampleHud"));
        qe::Canvas* hudCanvas = hud != nullptr ? hud->GetComponent<qe::Canvas>() : nullptr;
        if (hudCanvas != nullptr && m_Presents >= kLevelFrom && m_Presents < kLevelTo)
        {
            m_OverlayShown = ((m_Presents - kLevelFrom) / kOverlayBlock) % 2 == 0;
            hudCanvas->set_enabled(Bool::From(m_OverlayShown));
        }
        if (m_Presents == kLevelTo && levelShown && s_PictureKept && camera != nullptr)
        {
            cameraObject->get_transform()->set_position(s_CameraAt);
            camera->set_orthographicSize(s_CameraSize);
            s_Inset->SetActive(Bool::From(true));
            s_Caption->SetActive(Bool::From(true));
            m_PictureShown = true;
        }
        if (m_Presents > kPictureFrom && m_Presents <= kPictureTo && m_PictureShown)
            pictureCosts.push_back(now - m_Last);
        if (m_Presents == kPictureTo && m_PictureShown)
        {
            int found = 0;
            for (const char* name : kStageObjects)
                if (qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8(name)))
                {
                    object->SetActive(Bool::From(false));
                    ++found;
                }
            m_StageOff = found == static_cast<int>(sizeof(kStageObjects) / sizeof(kStageObjects[0]));
        }
        if (m_Presents > kBarePictureFrom && m_Presents <= kBarePictureTo && m_StageOff)
            barePictureCosts.push_back(now - m_Last);
        if (m_Presents == kMenuLoad)
            qe::SceneManagement::SceneManager::LoadScene(mr::StringFromUtf8(kLevelMenuSceneName));
        if (m_Presents == kMapOpen)
            if (qe::GameObject* menuObject = qe::GameObject::Find(mr::StringFromUtf8("MenuCanvas")))
                if (LevelMenuScreen* menu = menuObject->GetComponent<LevelMenuScreen>())
                {
                    menu->OpenMap();
                    m_MapShown = true;
                }
        if (m_Presents > kMapFrom && m_Presents <= kMapTo && m_MapShown)
            mapCosts.push_back(now - m_Last);
        m_Last = now;
    }

    std::vector<double> levelCosts;
    std::vector<double> levelWithoutOverlayCosts;
    std::vector<double> pictureCosts;
    std::vector<double> barePictureCosts;
    std::vector<double> mapCosts;

private:
    ShellHost* m_Previous;
    bool m_OverlayShown = true;
    int m_Presents = 0;
    bool m_PictureShown = false;
    bool m_StageOff = false;
    bool m_MapShown = false;
    double m_Last = 0.0;
};

struct PlayedCosts
{
    std::vector<double> level;
    std::vector<double> levelWithoutOverlay;
    std::vector<double> picture;
    std::vector<double> barePicture;
    std::vector<double> map;
};

// The frames' costs of the one run (empty when it could not run).
PlayedCosts PlayFrames()
{
    PlayedCosts played;
    char pattern[] = "/tmp/quarn-level-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return played;
    const std::string folder = pattern;
    const std::string command = "'" + playertest::ExecutableFolder() + "/SampleData' '" + folder + "/bundle' -pack >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return played;
    // The user's folders under the folder; headless.
    playertest::ScopedEnvironment environment;
    environment.UseHeadlessHome(folder + "/home");
    // The assemblies and the world's services, as the player program has them.
    RegisterPlayerAssemblies();
    std::vector<std::string> arguments = {"Quarn",         "-sample-level", "-frame-step",    "60", "-headless-frames",
                                          std::to_string(kFrames), "-screen-width", "480", "-screen-height", "320"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    PlayerOptions options;
    std::string refusal;
    if (!ParsePlayerOptions(static_cast<int>(argv.size()), argv.data(), options, refusal))
        return played;
    CostHost host;
    const std::string bundle = folder + "/bundle";
    const int status = RunPlayer(static_cast<int>(argv.size()), argv.data(), bundle.c_str(), options);
    std::error_code error;
    fs::remove_all(folder, error);
    if (status != 0)
        return played;
    played.level = host.levelCosts;
    played.levelWithoutOverlay = host.levelWithoutOverlayCosts;
    played.picture = host.pictureCosts;
    played.barePicture = host.barePictureCosts;
    played.map = host.mapCosts;
    return played;
}

enum class Window
{
    kLevel,
    kLevelWithoutOverlay,
    kPicture,
    kBarePicture,
    kMap,
};

void ReplayFrames(benchmark::State& state, Window window)
{
    static const PlayedCosts s_Played = PlayFrames();
    const std::vector<double>& costs = window == Window::kLevel                ? s_Played.level
                                       : window == Window::kLevelWithoutOverlay ? s_Played.levelWithoutOverlay
                                       : window == Window::kMap                 ? s_Played.map
                                       : window == Window::kBarePicture         ? s_Played.barePicture
                                                                                : s_Played.picture;
    if (costs.empty())
    {
        state.SkipWithError("the player did not show the sample level, the first picture (with and without its stage) "
                            "and the world map");
        return;
    }
    size_t next = 0;
    for (auto _ : state)
    {
        state.SetIterationTime(costs[next]);
        next = (next + 1) % costs.size();
    }
}

void BM_SampleLevelFrame(benchmark::State& state) { ReplayFrames(state, Window::kLevel); }
void BM_SampleLevelFrameWithoutOverlay(benchmark::State& state) { ReplayFrames(state, Window::kLevelWithoutOverlay); }
void BM_FirstPictureRunFrame(benchmark::State& state) { ReplayFrames(state, Window::kPicture); }
void BM_FirstPictureRunFrameWithoutStage(benchmark::State& state) { ReplayFrames(state, Window::kBarePicture); }
void BM_MapScreenRunFrame(benchmark::State& state) { ReplayFrames(state, Window::kMap); }

BENCHMARK(BM_SampleLevelFrame)->UseManualTime();
BENCHMARK(BM_SampleLevelFrameWithoutOverlay)->UseManualTime();
BENCHMARK(BM_MapScreenRunFrame)->UseManualTime();
BENCHMARK(BM_FirstPictureRunFrame)->UseManualTime();
BENCHMARK(BM_FirstPictureRunFrameWithoutStage)->UseManualTime();
}  // namespace samplelevelbench
