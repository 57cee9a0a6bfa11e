// The splash loader, the title menu and the scene button on real frames of
// the gameplay harness: the splash's alpha per step and the frame of its
// load, the title's start on a first and a second visit (sign-in and rating
// prompt once, the prompt's seven calls in order on the device), the
// language artwork for indices inside and outside the array, and the
// buttons' sounds and scene changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"
#include "Game/UI/Testing/HudTestCanvas.h"

#include "Game/Core/GameFlow.h"
#include "Game/Core/Localization.h"
#include "Game/Core/Preferences.h"
#include "Game/Core/SceneLoader.h"
#include "Game/UI/Menus/TitleMenu.h"
#include "Game/World/Hero/AchievementReporter.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "Kits/Shell/ShellGameKit.h"
#include "Runtime/Platform/iOS/GameCenter/GameCenterGlue.h"
#include "ScriptingAPI/ManagedGameCenter.h"
#include "UI/Graphics/Image.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using System::Collections::Generic::List;
using TitleLines = std::vector<std::string>;

namespace
{
// One log shared by all the recorders, so a test can compare the order of calls across different
// services. It is a function because the recorders are plain functions and captureless lambdas
// with no access to the fixture. It outlives each test, hence the clear in SetUp.
TitleLines& TitleCalls()
{
    static TitleLines calls;
    return calls;
}

// Writes the request down and returns no operation, so no scene is really loaded. A single-mode
// load of Title by name with index -1 and the last flag set becomes "load Title single -1 now".
qe::AsyncOperation* TitleRecordSceneLoad(ManagedString* name, int32_t index, Bool additive, Bool now)
{
    TitleCalls().push_back("load " + mr::StringToUtf8(name) + (additive.IsTrue() ? " additive" : " single") + " " +
                      std::to_string(index) + (now.IsTrue() ? " now" : ""));
    return nullptr;
}
int32_t TitleIPhonePlatform() { return 8; }
// Pastes the native call's name into the function name and also uses it as the line's prefix:
// _ratingSetAppId gives TitleRecord_ratingSetAppId, which logs "_ratingSetAppId:" followed by the
// text. A null text is logged as "(null)", since a std::string must not be built from a null
// pointer.
#define RECORD_RATING_TEXT(name) \
    void TitleRecord##name(const char* text) { TitleCalls().push_back(std::string(#name ":") + (text != nullptr ? text : "(null)")); }
RECORD_RATING_TEXT(_ratingSetAppId)
RECORD_RATING_TEXT(_ratingSetAlertTitle)
RECORD_RATING_TEXT(_ratingSetAlertMessage)
RECORD_RATING_TEXT(_ratingSetCancelButtonTitle)
RECORD_RATING_TEXT(_ratingSetRateButtonTitle)
RECORD_RATING_TEXT(_ratingSetRateLaterButtonTitle)
void TitleRecordAppLaunched() { TitleCalls().push_back("_ratingAppLaunched"); }

// The game centre's stand-in, present with a player who cannot sign in: it
// says each sign-in it is asked for.
void TitleCentreLog(const std::string& line)
{
    // Reduces each line that mentions "sign" to one fixed entry, so the tests do not depend on the
    // centre's exact wording. Its other lines are dropped.
    if (line.find("sign") != std::string::npos)
        TitleCalls().push_back("sign in");
}

// Expected texts come from the same lookup the menu uses, so the prompt test checks which key
// reaches which setter and not the wording of a translation.
std::string TitleLocalized(const char* key) { return mr::StringToUtf8(Localization::GetText(mr::StringFromUtf8(key))); }

// rfind with position 0 can match at the very start only, which makes this a prefix test.
TitleLines TitleCallsStartingWith(const std::string& prefix)
{
    TitleLines found;
    for (const std::string& call : TitleCalls())
        if (call.rfind(prefix, 0) == 0)
            found.push_back(call);
    return found;
}

// Replaces the global services the menus reach with recorders and puts the earlier ones back
// afterwards. The base class is set up first and torn down last, because the clean-up here still
// needs its world.
class GameUI_TitleMenu : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        gameuitest::GameUiWorldTest::SetUp();
        m_PrefsBefore = PlayerPrefs::GetBackend();
        PlayerPrefs::SetBackend(&hudtest::Prefs());
        TitleCalls().clear();
        // Naming the function type makes the cast below fail to compile if the recorder's
        // signature drifts from it.
        typedef qe::AsyncOperation* LoadCall(ManagedString*, int32_t, Bool, Bool);
        m_Calls.push_back(std::make_unique<mr::ScopedInternalCall>(
            "QuarnEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal", static_cast<LoadCall*>(&TitleRecordSceneLoad)));
        ResetGameCenterStateForTests();
        quarnapi::ResetGameCenterPlatformStatics();
        // The player stays signed out throughout, so a missing second sign-in comes from the
        // once-per-run flag and not from an earlier success.
        m_Centre.signInSucceeds = false;
        m_Centre.log = &TitleCentreLog;
        ShellGameKitSetWorld(&m_Centre);
        m_PreviousSound = GetGameUiSoundPlayer();
        SetGameUiSoundPlayer([](ManagedString* name) { TitleCalls().push_back("ui sound " + mr::StringToUtf8(name)); });
        m_Language = Preferences::Instance()->language;
        m_PreviousVisuals = GetGameVisualServices();
        // Starts from a copy of the current table so that its other entries stay as they were;
        // only the effects switch is replaced. The table is a fixture member because its address
        // is handed over and must stay valid until TearDown restores the old one.
        m_Visuals = m_PreviousVisuals != nullptr ? *m_PreviousVisuals : GameVisualServices{};
        m_Visuals.setEffectsVisible = [](bool visible) { TitleCalls().push_back(visible ? "effects shown" : "effects hidden"); };
        SetGameVisualServices(&m_Visuals);
        // A fresh run: the prompt pending, nobody signed in.
        GameFlow::SetRatingPromptPending(Bool::From(true));
        // The reporter can keep this flag from an earlier test, and the first title would then not
        // ask for the sign-in.
        AchievementReporter::Instance()->signInStarted = Bool::From(false);
    }
    void TearDown() override
    {
        // A test that changed scene may leave a loader behind with its change still pending. It is
        // removed while the world still exists, and the flow is then marked ready for the next
        // test.
        if (SceneLoader* loader = SceneLoader::Instance(); loader != nullptr)
            world->DestroyNow(loader->get_gameObject());
        GameFlow::Settings()->MarkSceneReady();
        Preferences::Instance()->language = m_Language;
        SetGameVisualServices(m_PreviousVisuals);
        SetGameUiSoundPlayer(m_PreviousSound);
        ShellGameKitSetWorld(nullptr);
        ResetGameCenterStateForTests();
        quarnapi::ResetGameCenterPlatformStatics();
        m_Calls.clear();
        PlayerPrefs::SetBackend(m_PrefsBefore);
        gameuitest::GameUiWorldTest::TearDown();
    }

    // Opt-in set-up for tests that want the rating calls to reach the native side: it reports the
    // iPhone platform and binds a recorder to each of the seven calls. The order of binding does
    // not matter, since the log follows the order in which the menu makes the calls.
    void OnTheDevice()
    {
        m_Calls.push_back(std::make_unique<mr::ScopedInternalCall>("QuarnEngine.Application::get_platform", &TitleIPhonePlatform));
        m_Calls.push_back(std::make_unique<mr::ScopedInternalCall>("_ratingSetAppId", &TitleRecord_ratingSetAppId));
        m_Calls.push_back(std::make_unique<mr::ScopedInternalCall>("_ratingSetAlertTitle", &TitleRecord_ratingSetAlertTitle));
        m_Calls.push_back(std::make_unique<mr::ScopedInternalCall>("_ratingSetAlertMessage", &TitleRecord_ratingSetAlertMessage));
        m_Calls.push_back(std::make_unique<mr::ScopedInternalCall>("_ratingSetCancelButtonTitle", &TitleRecord_ratingSetCancelButtonTitle));
        m_Calls.push_back(std::make_unique<mr::ScopedInternalCall>("_ratingSetRateButtonTitle", &TitleRecord_ratingSetRateButtonTitle));
        m_Calls.push_back(
            std::make_unique<mr::ScopedInternalCall>("_ratingSetRateLaterButtonTitle", &TitleRecord_ratingSetRateLaterButtonTitle));
        m_Calls.push_back(std::make_unique<mr::ScopedInternalCall>("_ratingAppLaunched", &TitleRecordAppLaunched));
    }

    // Plain pointers for the checks; the objects were made by the world, and this struct frees
    // nothing.
    struct Title
    {
        TitleMenu* menu = nullptr;
        qe::GameObject* hidden = nullptr;
        std::vector<qe::GameObject*> artwork;
    };

    // A title menu (inactive until Activate) with a hidden object and one
    // artwork object per language entry.
    Title MakeTitle(int artworkCount)
    {
        Title made;
        qe::GameObject* host = world->MakeObject("Title", Vector2(0.0f, 0.0f));
        // The host is switched off before the component is added, so Start cannot run until the
        // fields below are filled and the test activates it.
        host->SetActive(Bool::From(false));
        made.menu = host->AddComponent<TitleMenu>();
        made.hidden = world->MakeObject("Hidden", Vector2(0.0f, 0.0f));
        // The field takes a component, so the transform stands for its object; the menu goes back
        // from it to the game object to switch it off.
        made.menu->hiddenAtStart = made.hidden->get_transform();
        made.menu->languageTitles = mr::New<List<ManagedObject*>>();
        for (int i = 0; i < artworkCount; ++i)
        {
            qe::GameObject* art = world->MakeObject(("Artwork" + std::to_string(i)).c_str(), Vector2(0.0f, 0.0f));
            made.menu->languageTitles->Add(art->get_transform());
            made.artwork.push_back(art);
        }
        return made;
    }

    std::vector<std::unique_ptr<mr::ScopedInternalCall>> m_Calls;
    // Registered by address in SetUp, so TearDown has to unregister it before the fixture goes
    // away.
    ShellGameKitWorld m_Centre;
    void (*m_PreviousSound)(ManagedString*) = nullptr;
    int32_t m_Language = 0;
    PlayerPrefsBackend* m_PrefsBefore = nullptr;
    GameVisualServices m_Visuals{};
    const GameVisualServices* m_PreviousVisuals = nullptr;
};
}  // namespace

TEST_F(GameUI_TitleMenu, TheSplashBrightensByATenthEveryTenthOfASecondKeepingItsColourThenLoadsOneSecondAfterFullAlpha)
{
    qe::GameObject* host = world->MakeObject("Splash", Vector2(0.0f, 0.0f));
    host->SetActive(Bool::From(false));
    SplashLoader* splash = host->AddComponent<SplashLoader>();
    qe::GameObject* art = world->MakeObject("SplashArt", Vector2(0.0f, 0.0f));
    // Begins opaque and tinted, so the checks after the first frame prove that Start wrote both
    // the alpha and the channels.
    qe::UI::Image* image = hudtest::HudImage(art, qe::Color(0.25f, 0.5f, 0.75f, 1.0f));
    splash->splashGraphic = image;
    host->SetActive(Bool::From(true));
    world->Frames(1);
    // Taken after the frame that ran Start; all frame numbers below are relative to it.
    const int startFrame = world->FrameNumber();
    EXPECT_EQ(gameplaytest::LoggedExceptions(), TitleLines{}) << "after start";
    EXPECT_EQ(image->GetColour().a, 0.0f) << "invisible at start";
    EXPECT_EQ(image->GetColour().r, 1.0f) << "the start colour is white";

    // Each change of alpha: its frame and its value.
    std::vector<int> stepFrames;
    std::vector<float> alphas;
    int loadFrame = 0;
    float last = 0.0f;
    image->SetColour(qe::Color(0.25f, 0.5f, 0.75f, 0.0f));  // channels of its own from here on
    // The load is expected at frame 6 + 9 * 5 + 50 = 101, so 200 leaves ample room and still ends
    // the loop if it never comes.
    for (int i = 0; i < 200 && loadFrame == 0; ++i)
    {
        world->Frames(1);
        const qe::Color colour = image->GetColour();
        EXPECT_EQ(colour.r, 0.25f);
        EXPECT_EQ(colour.g, 0.5f);
        EXPECT_EQ(colour.b, 0.75f);
        if (colour.a != last)
        {
            stepFrames.push_back(world->FrameNumber() - startFrame);
            alphas.push_back(colour.a);
            last = colour.a;
        }
        // Nothing else is logged in this scenario, so the first entry marks the frame of the load.
        if (!TitleCalls().empty())
            loadFrame = world->FrameNumber() - startFrame;
    }
    // Built by repeated addition like the fade itself. Multiplying would round differently: 10 *
    // 0.1f is exactly 1 in single precision, while the running sum ends at 1.0000001.
    std::vector<float> expected;
    float sum = 0.0f;
    for (int i = 0; i < 10; ++i)
        expected.push_back(sum += 0.1f);
    EXPECT_EQ(alphas, expected) << "ten single-precision steps";
    EXPECT_EQ(alphas.back(), 1.0000001f);
    ASSERT_EQ(stepFrames.size(), 10u);
    // On the harness's 0.02 s frames the first step, due 0.1 s after start,
    // comes six frames after the start's frame; the later ones every five.
    EXPECT_EQ(stepFrames.front(), 6) << "the first step 0.1 s after start";
    EXPECT_EQ(gameplaytest::LoggedExceptions(), TitleLines{}) << "after the load";
    for (size_t i = 1; i < stepFrames.size(); ++i)
        EXPECT_EQ(stepFrames[i] - stepFrames[i - 1], 5) << "step " << i;
    // 1.0 s at 0.02 s a frame is 50 frames.
    EXPECT_EQ(loadFrame - stepFrames.back(), 50) << "the load 1.0 s after the last step";
    EXPECT_EQ(TitleCalls(), (TitleLines{std::string("load ") + kSplashTargetSceneName + " single -1 now"})) << "no fade, one load";
    // 60 frames are 1.2 s, longer than one step plus the hold (5 + 50 frames), so a repetition
    // that was still running would have logged a second load by now.
    world->Frames(60);
    EXPECT_EQ(TitleCalls().size(), 1u) << "the repetition has ended";
}

TEST_F(GameUI_TitleMenu, TheFirstTitleOfTheRunSignsInAndSetsUpTheRatingPromptInOrderTheSecondDoesNeither)
{
    OnTheDevice();
    Preferences::Instance()->language = 0;
    // Each visit builds a new menu, but the prompt flag and the sign-in flag are not reset in
    // between; they alone make the second visit differ.
    for (int visit = 1; visit <= 2; ++visit)
    {
        SCOPED_TRACE("visit " + std::to_string(visit));
        TitleCalls().clear();
        Title title = MakeTitle(3);
        title.menu->get_gameObject()->SetActive(Bool::From(true));
        world->Frames(1);
        EXPECT_FALSE(title.hidden->get_activeSelf().IsTrue());
        EXPECT_FALSE(GameFlow::GetRatingPromptPending().IsTrue());
        // The full list is compared, so the order counts as well: effects, sign-in, then the
        // prompt with its launch call last.
        if (visit == 1)
            EXPECT_EQ(TitleCalls(), (TitleLines{"effects shown", "sign in", std::string("_ratingSetAppId:") + kRatingAppId,
                                      "_ratingSetAlertTitle:" + TitleLocalized(kRatingTitleKey),
                                      "_ratingSetAlertMessage:" + TitleLocalized(kRatingMessageKey),
                                      "_ratingSetRateButtonTitle:" + TitleLocalized(kRatingRateKey),
                                      "_ratingSetRateLaterButtonTitle:" + TitleLocalized(kRatingLaterKey),
                                      "_ratingSetCancelButtonTitle:" + TitleLocalized(kRatingCancelKey),
                                      "_ratingAppLaunched"}));
        else
            EXPECT_EQ(TitleCalls(), TitleLines{"effects shown"}) << "neither sign-in nor prompt again";
        // Takes the old menu away before the next visit, as leaving the title scene would.
        world->DestroyNow(title.menu->get_gameObject());
    }
}

// OnTheDevice is not called here. Start clears the flag before it turns to the bridge, so the flag
// goes down whatever the platform.
TEST_F(GameUI_TitleMenu, OffTheDeviceThePromptIsClearedWithoutReachingTheShell)
{
    Title title = MakeTitle(1);
    title.menu->get_gameObject()->SetActive(Bool::From(true));
    world->Frames(1);
    EXPECT_FALSE(GameFlow::GetRatingPromptPending().IsTrue());
    EXPECT_EQ(TitleCallsStartingWith("_rating"), TitleLines{});
    EXPECT_EQ(gameplaytest::LoggedExceptions(), TitleLines{});
}

TEST_F(GameUI_TitleMenu, TheLanguageArtworkIsTheIndexsEntryAndEntryZeroOutsideTheArray)
{
    // Three artworks make 0 to 2 valid; -1 and 3 lie just outside on either side, and 4 lies
    // further beyond the end.
    const struct
    {
        int32_t language;
        int shown;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {-1, 0}, {3, 0}, {4, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("language " + std::to_string(c.language));
        Preferences::Instance()->language = c.language;
        Title title = MakeTitle(3);
        title.menu->get_gameObject()->SetActive(Bool::From(true));
        world->Frames(1);
        // Checks each entry and not just the expected one, so an artwork left on by mistake fails
        // too.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(title.artwork[i]->get_activeSelf().IsTrue(), i == c.shown) << "entry " << i;
        world->DestroyNow(title.menu->get_gameObject());
    }
}

TEST_F(GameUI_TitleMenu, TheButtonsPlayTheirSoundAndChangeSceneBehindTheDefaultFades)
{
    // A null sound means that no "ui sound" line may appear. StartGame belongs there because it
    // plays its sound through SoundPlayer and not through the UI sound hook recorded here.
    const struct
    {
        const char* button;
        void (*press)(TitleMenu*, SceneButton*);
        const char* sound;
        const char* scene;
    } cases[] = {
        {"start", [](TitleMenu* m, SceneButton*) { m->StartGame(); }, nullptr, kLevelMenuSceneName},
        {"settings", [](TitleMenu* m, SceneButton*) { m->OpenSettings(); }, kGameUiSoundName, kSettingsSceneName},
        {"second settings", [](TitleMenu* m, SceneButton*) { m->OpenSettingsAlternate(); }, kGameUiSoundName, kSettingsSceneName},
        {"scene button", [](TitleMenu*, SceneButton* b) { b->LoadScene(); }, nullptr, kSplashTargetSceneName},
    };
    // The menu is never activated: the handlers are called directly, so nothing from Start gets
    // into the log.
    Title title = MakeTitle(1);
    SceneButton* button = world->MakeObject("SceneButton", Vector2(0.0f, 0.0f))->AddComponent<SceneButton>();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.button);
        TitleCalls().clear();
        c.press(title.menu, button);
        EXPECT_EQ(TitleCallsStartingWith("ui sound"), c.sound != nullptr ? TitleLines{std::string("ui sound ") + c.sound} : TitleLines{});
        // No frame runs after the press, so the requested scene can still be read from the loader
        // as pending.
        SceneLoader* loader = SceneLoader::Instance();
        ASSERT_NE(loader, nullptr);
        ASSERT_NE(loader->pendingScene, nullptr);
        EXPECT_EQ(mr::StringToUtf8(loader->pendingScene), c.scene);
        EXPECT_FALSE(GameFlow::Settings()->IsFirstScene().IsTrue()) << "a scene change runs";
        // Drops the unfinished change and marks the flow ready, so the next case sees a loader and
        // a state produced by its own press.
        world->DestroyNow(loader->get_gameObject());
        GameFlow::Settings()->MarkSceneReady();
    }
    TitleCalls().clear();
    title.menu->ShowAchievements();
    EXPECT_EQ(TitleCalls(), (TitleLines{"sign in"})) << "signed out, the achievements button asks for the sign-in";
}
