// The system ads through the player's own frames in this process: the sample
// bundle run by RunPlayer on the headless host with "-sample-gui", a fixed
// frame step and the ad stand-in present. A component of the test's own
// subscribes to the scripts' banner events when it starts; the host then
// makes a banner through the shell's creation call, the stand-in loads it
// and, later, a user's tap begins its action, which a block on the main
// queue ends 30 turns on. The subscribers see the load on the frame after
// it and the click on the first frame after the action; the engine shows no
// frame while the action lasts.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/PlayerOptions.h"
#include "Classes/PlayerProgram.h"
#include "Classes/QuarnAppController.h"
#include "Classes/Testing/PlayerEnvironment.h"
#include "Classes/Testing/PlayerRun.h"
#include "Classes/UI/QuarnAds.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/ShellAdKit.h"
#include "Kits/Shell/ShellHost.h"
#include "Kits/Shell/ShellKeyboard.h"
#include "Runtime/Player/EngineEntryPoints.h"
#include "ScriptingAPI/ManagedBehaviour.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedIOS.h"

namespace playeradstest
{
namespace qe = QuarnEngine;
namespace ios = QuarnEngine::iOS;

constexpr const char* kAssembly = "PlayerAdsTests.dll";
constexpr int kActionTurns = 30;

// What the run saw: presented frames so far, and the frame (1 the first)
// being made when each subscriber was called.
struct Seen
{
    int presented = 0;
    std::vector<int> loaded;
    std::vector<int> clicked;
    std::vector<int> failed;
};
Seen& SeenSoFar()
{
    static Seen seen;
    return seen;
}

void NoteLoaded() { SeenSoFar().loaded.push_back(SeenSoFar().presented + 1); }
void NoteClicked() { SeenSoFar().clicked.push_back(SeenSoFar().presented + 1); }
void NoteFailed() { SeenSoFar().failed.push_back(SeenSoFar().presented + 1); }

struct AdSubscriber : qe::MonoBehaviour
{
    // As a script would: its handlers join the banner's events at its start.
    void Start()
    {
        quarnapi::ADBannerViewAddBannerWasLoaded(mr::DelegateFromStatic<ios::ADEventHandler>(&NoteLoaded));
        quarnapi::ADBannerViewAddBannerWasClicked(mr::DelegateFromStatic<ios::ADEventHandler>(&NoteClicked));
        quarnapi::ADBannerViewAddBannerFailedToLoad(mr::DelegateFromStatic<ios::ADEventHandler>(&NoteFailed));
        started = true;
    }
    static bool started;
};
bool AdSubscriber::started = false;
}  // namespace playeradstest

QUARN_DECLARE_MANAGED_TYPE(playeradstest::AdSubscriber);

namespace playeradstest
{
void RegisterTestClasses(mr::AssemblyBuilder& assembly) { assembly.Add<AdSubscriber>(); }
}  // namespace playeradstest

QUARN_DEFINE_MANAGED_TYPE(playeradstest::AdSubscriber)
{
    typedef playeradstest::AdSubscriber S;
    builder.Name("PlayerAdsTests", "AdSubscriber").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("Start", &S::Start, kMethodAttrPrivate);
}

namespace playeradstest
{
namespace fs = std::filesystem;

// The game view's bounds, as the banner's parent.
struct GameViewParent : ShellAdParentView
{
    double GetBoundsWidth() const override { return 128; }
    double GetBoundsHeight() const override { return 128; }
};

class AdsHost : public ShellHost
{
public:
    AdsHost() : m_Previous(SetShellHost(this)) {}
    ~AdsHost() override
    {
        SetShellHost(m_Previous);
        if (banner != nullptr)
            banner->Release();
    }

    void PresentFrame(const uint8_t*, int, int) override
    {
        const int frame = ++SeenSoFar().presented;
        if (addedAt < 0)
        {
            qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8("SampleGUI"));
            if (object != nullptr && mr::ImageLoad(kAssembly) != nullptr && object->AddComponent<AdSubscriber>() != nullptr)
                addedAt = frame;
            return;
        }
        if (banner == nullptr && frame == addedAt + 3)
        {
            banner = QuarnADBanner::Create(&parent, 1, 0);
            if (banner != nullptr)
                banner->ShowBanner(true);
        }
        else if (banner != nullptr && frame == addedAt + 5)
        {
            loadedAt = frame;
            banner->GetView()->ScriptLoaded();
        }
        else if (banner != nullptr && frame == addedAt + 20)
        {
            actionAt = frame;
            actionBegan = banner->GetView()->ScriptActionBegins(false);
            pausedAtAction = EngineIsPaused();
            if (QuarnAppController* app = GetAppController())
                app->GetPlatform().ScheduleOnMainQueue(&EndActionLater, this);
        }
    }

    // Ends the banner's action after kActionTurns turns of the main queue.
    static void EndActionLater(void* user)
    {
        AdsHost* host = static_cast<AdsHost*>(user);
        if (++host->turns < kActionTurns)
        {
            if (!EngineIsPaused() || SeenSoFar().presented != host->actionAt)
                host->shownDuringAction = true;
            if (QuarnAppController* app = GetAppController())
                app->GetPlatform().ScheduleOnMainQueue(&EndActionLater, host);
            return;
        }
        host->pausedAtEnd = EngineIsPaused();
        host->banner->GetView()->ScriptActionFinished();
        host->endedAt = SeenSoFar().presented;
        host->resumedAtEnd = !EngineIsPaused();
    }

    GameViewParent parent;
    QuarnADBanner* banner = nullptr;
    int addedAt = -1;
    int loadedAt = -1;
    int actionAt = -1;
    int endedAt = -1;
    int turns = 0;
    bool actionBegan = false;
    bool pausedAtAction = false;
    bool pausedAtEnd = false;
    bool resumedAtEnd = false;
    bool shownDuringAction = false;

private:
    ShellHost* m_Previous;
};

TEST(Shell_PlayerAds, ScriptSubscribersSeeABannerLoadedThenClickedAndTheEngineWaitsOutItsAction)
{
    if (!playertest::RunsInItsOwnProcess())
        return;
    const playertest::PackedSampleBundle packed = playertest::PackSampleBundle("quarn-player-ads");
    ASSERT_TRUE(packed.packed) << packed.output;
    playertest::ScopedEnvironment environment;
    environment.UseHeadlessHome(packed.folder + "/home");
    RegisterPlayerAssemblies();
    mr::RegisterAssembly(kAssembly, &RegisterTestClasses);
    ShellGetKeyboard().Reset();
    ShellAdKitSetPresent(true);
    {
        AdsHost host;
        std::vector<std::string> arguments = {"Quarn",          "-sample-gui", "-frame-step",   "60",
                                              "-headless-frames", "200",        "-screen-width", "128",
                                              "-screen-height", "128"};
        EXPECT_EQ(playertest::PlayInProcess(arguments, packed.bundle), 0);
        ASSERT_GE(host.addedAt, 1) << "the sample made no SampleGUI object";
        ASSERT_NE(host.banner, nullptr) << "the shell made no banner";
        EXPECT_TRUE(AdSubscriber::started);

        // Loaded: seen by the script on the next frame, once.
        EXPECT_EQ(SeenSoFar().loaded, (std::vector<int>{host.loadedAt + 1}));
        EXPECT_TRUE(SeenSoFar().failed.empty());

        // The action: it paused the engine, no frame was shown while it
        // lasted, its end resumed the engine, and the script saw the click
        // on the first frame after it.
        EXPECT_TRUE(host.actionBegan);
        EXPECT_TRUE(host.pausedAtAction);
        ASSERT_GE(host.endedAt, 0) << "the action never ended";
        EXPECT_TRUE(host.pausedAtEnd);
        EXPECT_FALSE(host.shownDuringAction);
        EXPECT_EQ(host.endedAt, host.actionAt);
        EXPECT_TRUE(host.resumedAtEnd);
        EXPECT_EQ(SeenSoFar().clicked, (std::vector<int>{host.endedAt + 1}));
        EXPECT_GT(SeenSoFar().presented, host.endedAt + 5) << "the engine did not go on after the action";
        EXPECT_FALSE(EngineIsPaused());
    }
    ShellAdKitSetPresent(false);
    ShellGetKeyboard().Reset();
    std::error_code error;
    fs::remove_all(packed.folder, error);
}
}  // namespace playeradstest
