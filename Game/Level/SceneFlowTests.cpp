// The game's start-up and scene flow on real player-loop frames at 60 frames
// a second (virtual clock): the bootstrap run twice, the scene change's fade
// overlay through a recording interface table (alpha per frame, the exact
// end colours, the ready flag, the interface's input), the durations a gate
// sets, a scene that never becomes active, and the level scene's entry
// building the level from its level file.
#include "Game/Level/Testing/LevelBuildTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Game/Core/DataTables.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/Localization.h"
#include "Game/Core/SceneLoader.h"
#include "Game/Level/LevelSceneEntry.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Tools/DataBuilder/GameTableWriter.h"

namespace
{
const double kFlowFrame = 1.0 / 60.0;
const int32_t kFlowScreenWidth = 160, kFlowScreenHeight = 120;

// What the flow did through the engine and the interface table.
struct FlowJournal
{
    std::vector<std::string> calls;   // "load <name>", "sleep <n>", "frame rate <n>", "canvas ...", "image ..."
    std::vector<float> alphas;        // the fade image's alpha per colour write
    std::vector<int> alphaFrames;     // the frame of each write
    int frame = 0;
    int32_t sleepTimeout = -2;
    // A scene load the stand-in scene manager makes active this many frames
    // after it starts; names outside "known" never become active.
    std::vector<std::string> known;
    std::string active;
    std::string pending;
    int activeAtFrame = -1;
    int effectsHidden = 0, effectsShown = 0, effectsPlayed = 0, effectManagers = 0, commits = 0;
};

FlowJournal& Flow()
{
    static FlowJournal journal;
    return journal;
}

ManagedString* FlowText(const char* text) { return mr::StringFromUtf8(text); }

// --- The engine's calls the flow makes, answered by the test ---
int32_t FlowScreenWidth() { return kFlowScreenWidth; }
int32_t FlowScreenHeight() { return kFlowScreenHeight; }
int32_t FlowGetSleep() { return Flow().sleepTimeout; }
void FlowSetSleep(int32_t value)
{
    Flow().sleepTimeout = value;
    Flow().calls.push_back("sleep " + std::to_string(value));
}
void FlowSetFrameRate(int32_t rate) { Flow().calls.push_back("frame rate " + std::to_string(rate)); }
QuarnEngine::AsyncOperation* FlowLoadScene(ManagedString* name, int32_t, Bool additive, Bool)
{
    const std::string text = mr::StringToUtf8(name);
    Flow().calls.push_back("load " + text + (additive.IsTrue() ? " additive" : ""));
    Flow().pending = text;
    Flow().activeAtFrame = -1;
    for (const std::string& known : Flow().known)
    {
        if (known == text)
            Flow().activeAtFrame = Flow().frame + 3;
    }
    return nullptr;
}
void FlowActiveScene(QuarnEngine::SceneManagement::Scene& scene)
{
    if (Flow().activeAtFrame >= 0 && Flow().frame >= Flow().activeAtFrame)
        Flow().active = Flow().pending;
    scene.m_Handle = Flow().active.empty() ? 0 : 1;
}
ManagedString* FlowSceneName(int32_t handle) { return mr::StringFromUtf8(handle != 0 ? Flow().active.c_str() : ""); }

// --- The interface table's overlay entries and the event system ---
QuarnEngine::Behaviour* s_FlowEventSystem = nullptr;
QuarnEngine::Behaviour* FlowEventSystem() { return s_FlowEventSystem; }
QuarnEngine::GameObject* FlowMakeCanvas(ManagedString* name, QuarnEngine::Transform* parent, int32_t order)
{
    QuarnEngine::GameObject* canvas = mr::New<QuarnEngine::GameObject>();
    canvas->Construct(name);
    canvas->get_transform()->SetParent(parent, Bool::From(true));
    Flow().calls.push_back("canvas " + mr::StringToUtf8(name) + " order " + std::to_string(order) + " under " +
                           mr::StringToUtf8(parent->get_name()));
    return canvas;
}
QuarnEngine::Component* FlowMakeImage(ManagedString* name, QuarnEngine::GameObject* canvas, float width, float height)
{
    QuarnEngine::GameObject* image = mr::New<QuarnEngine::GameObject>();
    image->Construct(name);
    image->get_transform()->SetParent(canvas->get_transform(), Bool::From(false));
    char size[64];
    std::snprintf(size, sizeof size, "%gx%g", static_cast<double>(width), static_cast<double>(height));
    Flow().calls.push_back("image " + mr::StringToUtf8(name) + " " + size);
    // The image's transform stands in for the image component.
    return image->get_transform();
}
void FlowSetColor(QuarnEngine::Component*, QuarnEngine::Color color)
{
    Flow().alphas.push_back(color.a);
    Flow().alphaFrames.push_back(Flow().frame);
    if (color.r != 0.0f || color.g != 0.0f || color.b != 0.0f)
        Flow().calls.push_back("a colour that is not black");
}

// --- The visuals and the world ---
void FlowHideEffects(bool visible) { ++(visible ? Flow().effectsShown : Flow().effectsHidden); }
void FlowPlayEffects() { ++Flow().effectsPlayed; }
ManagedObject* FlowEffectManager()
{
    ++Flow().effectManagers;
    return nullptr;
}
void FlowCommit() { ++Flow().commits; }

struct FlowChange
{
    ManagedString* name;
    float fadeOut, fadeIn;
};
FlowChange s_FlowChange{};
void StartFlowChange(ManagedString*) { GameFlow::LoadScene(s_FlowChange.name, s_FlowChange.fadeOut, s_FlowChange.fadeIn); }

class Game_SceneFlow : public leveltest::LevelBuildTest
{
protected:
    void SetUp() override
    {
        leveltest::LevelBuildTest::SetUp();
        if (HasFatalFailure())
            return;
        Flow() = FlowJournal();
        mr::RegisterInternalCallTyped("QuarnEngine.Screen::get_width", &FlowScreenWidth);
        mr::RegisterInternalCallTyped("QuarnEngine.Screen::get_height", &FlowScreenHeight);
        mr::RegisterInternalCallTyped("QuarnEngine.Screen::get_sleepTimeout", &FlowGetSleep);
        mr::RegisterInternalCallTyped("QuarnEngine.Screen::set_sleepTimeout", &FlowSetSleep);
        mr::RegisterInternalCallTyped("QuarnEngine.Application::set_targetFrameRate", &FlowSetFrameRate);
        mr::RegisterInternalCallTyped("QuarnEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal", &FlowLoadScene);
        mr::RegisterInternalCallTyped("QuarnEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene", &FlowActiveScene);
        mr::RegisterInternalCallTyped("QuarnEngine.SceneManagement.Scene::GetNameInternal", &FlowSceneName);

        m_Ui = leveltest::UiTable();
        m_Ui.currentEventSystem = &FlowEventSystem;
        m_Ui.makeOverlayCanvas = &FlowMakeCanvas;
        m_Ui.makeOverlayImage = &FlowMakeImage;
        m_Ui.setImageColor = &FlowSetColor;
        SetGameUiServices(&m_Ui);
        m_Visuals = leveltest::VisualTable();
        m_Visuals.setEffectsVisible = &FlowHideEffects;
        m_Visuals.playAllEffects = &FlowPlayEffects;
        m_Visuals.effectManager = &FlowEffectManager;
        SetGameVisualServices(&m_Visuals);
        m_World = leveltest::WorldTable();
        m_World.commitProgress = &FlowCommit;
        SetGameWorldServices(&m_World);

        QuarnEngine::GameObject* events = MakeObject("EventSystem");
        s_FlowEventSystem = events->AddComponent<behaviourtest::StepCounter>();
        GameFlow* flow = GameFlow::Settings();
        flow->ResetTransitionDurations();
        flow->MarkSceneReady();
    }

    void TearDown() override
    {
        if (SceneLoader* loader = QuarnEngine::Object::FindFirstObjectOfType<SceneLoader>())
            QuarnEngine::Object::DestroyImmediate(loader->get_gameObject(), Bool::From(false));
        s_FlowEventSystem = nullptr;
        leveltest::LevelBuildTest::TearDown();
    }

    // Frames at 60 a second, counted in the journal.
    void FlowFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            ++Flow().frame;
            Frames(1, kFlowFrame);
        }
    }

    // Runs frames until the flow is ready again (at most the limit); the
    // number of frames it took.
    int UntilReady(int limit)
    {
        int frames = 0;
        while (!GameFlow::Settings()->IsFirstScene().IsTrue() && frames < limit)
        {
            FlowFrames(1);
            ++frames;
        }
        return frames;
    }

    // Starts the scene change from a coroutine in the next frame.
    void ChangeInNextFrame(ManagedString* name, float fadeOut, float fadeIn)
    {
        // A frame at 60 a second first: the fixture's first frames run at
        // other rates.
        FlowFrames(1);
        s_FlowChange = {name, fadeOut, fadeIn};
        behaviourtest::StepCounter* host = MakeObject("ChangeStarter")->AddComponent<behaviourtest::StepCounter>();
        host->StartCoroutine(CoroutineHelpers::DelayedAction(
            host, mr::DelegateFromFunction<GameAction>(FlowText("change"), &StartFlowChange), 0.0f));
        FlowFrames(1);
    }

    static bool OverlayGone()
    {
        return QuarnEngine::GameObject::Find(FlowText(kSceneLoaderCanvasName)) == nullptr &&
               QuarnEngine::GameObject::Find(FlowText(kSceneLoaderImageName)) == nullptr;
    }

    static bool ErrorSaid(const std::string& part)
    {
        for (const std::string& error : behaviourtest::Seen().errors)
        {
            if (error.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    // The writes of one fade: from the first write after `from` that is the
    // start value's neighbour up to its exact end value.
    static std::vector<float> FadeWrites(size_t& at, float endValue)
    {
        std::vector<float> writes;
        while (at < Flow().alphas.size())
        {
            writes.push_back(Flow().alphas[at++]);
            if (writes.back() == endValue)
                break;
        }
        return writes;
    }

    void MakeTables()
    {
        MakeText("Texts/LevelTable", WriteLevelInfoTable({{101, 0, 0, 0, 0, 0, 0, 1}, {102, 0, 0, 0, 0, 0, 0, 1}}));
        MakeText("Texts/GroupTable", WriteGroupInfoTable({{1, 4, std::string("Wind"), 101, 0}}));
        MakeText("Texts/StoryTable", WriteStoryTable({}));
        MakeText("Texts/TextTable", WriteLocTable({{"title", "Quarn", "Quarn", "Quarn", "Quarn"}}));
        MakeText("Texts/GroupedTable", WriteGroupedTable({}));
    }

    GameUiServices m_Ui{};
    GameVisualServices m_Visuals{};
    GameWorldServices m_World{};
};

TEST_F(Game_SceneFlow, AFadeIsSquaredOverItsFramesEndsExactlyAndClearsTheOverlay)
{
    // An empty name only fades: out over 0.6 s, in over 1.2 s. The change
    // starts inside a frame, as a tap's handler starts it; its first step
    // runs at once.
    ChangeInNextFrame(FlowText(""), 0.6f, 1.2f);
    EXPECT_FALSE(GameFlow::Settings()->IsFirstScene().IsTrue());
    EXPECT_FALSE(s_FlowEventSystem->get_enabled().IsTrue()) << "the interface's input stays on during the change";
    const int frames = UntilReady(400);
    ASSERT_TRUE(GameFlow::Settings()->IsFirstScene().IsTrue()) << "not ready after " << frames << " frames";
    EXPECT_TRUE(OverlayGone());
    const std::vector<std::string> expectedCalls = {
        std::string("canvas ") + kSceneLoaderCanvasName + " order 10 under " + kSceneLoaderObjectName,
        std::string("image ") + kSceneLoaderImageName + " 160x120"};
    EXPECT_EQ(Flow().calls, expectedCalls) << "no load for an empty name; a black image only";

    // The overlay starts transparent; the fade out writes once a frame,
    // (elapsed / 0.6)^2, 0.25 at half time, 1 exactly on its last frame, in
    // about 36 frames; the fade in then runs back to 0 exactly in about 72.
    ASSERT_FALSE(Flow().alphas.empty());
    EXPECT_EQ(Flow().alphas[0], 0.0f);
    size_t at = 1;
    const std::vector<float> out = FadeWrites(at, 1.0f);
    ASSERT_GE(out.size(), 36u);
    EXPECT_LE(out.size(), 37u);
    EXPECT_EQ(out.back(), 1.0f);
    EXPECT_NEAR(out[17], 0.25f, 1e-4f) << "alpha after 18 of 36 frames";
    for (size_t i = 0; i < out.size(); ++i)
    {
        const float elapsed = static_cast<float>((i + 1) * kFlowFrame);
        const float expected = std::fmin(1.0f, (elapsed / 0.6f) * (elapsed / 0.6f));
        EXPECT_NEAR(out[i], expected, 1e-4f) << "write " << i;
        if (i > 0)
            EXPECT_EQ(Flow().alphaFrames[i + 1], Flow().alphaFrames[i] + 1) << "one write a frame";
    }
    const std::vector<float> in = FadeWrites(at, 0.0f);
    ASSERT_GE(in.size(), 72u);
    EXPECT_LE(in.size(), 73u);
    EXPECT_EQ(in.back(), 0.0f);
    EXPECT_NEAR(in[35], 1.0f - 0.25f, 1e-4f) << "the fade in at half its time";
    EXPECT_EQ(at, Flow().alphas.size()) << "nothing written after the fade in";
    EXPECT_EQ(std::count(Flow().calls.begin(), Flow().calls.end(), std::string("a colour that is not black")), 0);
}

TEST_F(Game_SceneFlow, DurationsOfZeroOrLessLeaveTheColourAndTheDurationsAsTheyAre)
{
    GameFlow* flow = GameFlow::Settings();
    flow->SetTransitionDurations(0.0f, -1.0f);
    EXPECT_EQ(flow->fadeOut, kGameDefaultFadeOut);
    EXPECT_EQ(flow->fadeIn, kGameDefaultFadeIn);
    GameFlow::LoadScene(FlowText(""), 0.0f, -2.0f);
    EXPECT_LE(UntilReady(10), 2);
    EXPECT_EQ(Flow().alphas, std::vector<float>{0.0f}) << "only the overlay's first colour";
    EXPECT_TRUE(OverlayGone());
}

TEST_F(Game_SceneFlow, AKnownSceneIsWaitedForAndAGatesFadeInIsUsedOnceThroughTheMainScene)
{
    Flow().known = {kGameLevelSceneName, "Cave"};
    // A gate asks for a 2 s fade in (its 0 leaves the fade out).
    GameFlow* flow = GameFlow::Settings();
    flow->SetTransitionDurations(0.0f, 2.0f);
    GameFlow::LoadMainScene();
    EXPECT_EQ(flow->fadeIn, kGameDefaultFadeIn) << "restored as soon as the change started";
    EXPECT_EQ(flow->fadeOut, kGameDefaultFadeOut);
    EXPECT_EQ(Flow().sleepTimeout, kGameSleepNever);
    UntilReady(1000);
    ASSERT_TRUE(flow->IsFirstScene().IsTrue());
    EXPECT_EQ(Flow().active, kGameLevelSceneName);
    size_t at = 1;
    const std::vector<float> out = FadeWrites(at, 1.0f);
    const std::vector<float> in = FadeWrites(at, 0.0f);
    EXPECT_GE(out.size(), 36u);
    EXPECT_LE(out.size(), 37u);
    EXPECT_GE(in.size(), 120u) << "the gate's 2 s";
    EXPECT_LE(in.size(), 121u);
    // The load starts after the fade out; the fade in after the scene is active.
    EXPECT_EQ(Flow().calls[0], "sleep -1");
    EXPECT_EQ(std::count(Flow().calls.begin(), Flow().calls.end(), std::string("load ") + kGameLevelSceneName), 1);

    // The next change uses 1.2 s again; the sleep timeout is written only on a change.
    Flow().alphas.clear();
    Flow().alphaFrames.clear();
    GameFlow::LoadMainScene();
    UntilReady(1000);
    at = 1;
    FadeWrites(at, 1.0f);
    const std::vector<float> again = FadeWrites(at, 0.0f);
    EXPECT_GE(again.size(), 72u);
    EXPECT_LE(again.size(), 73u);
    EXPECT_EQ(std::count(Flow().calls.begin(), Flow().calls.end(), std::string("sleep -1")), 1);
    EXPECT_TRUE(s_FlowEventSystem != nullptr && !s_FlowEventSystem->get_enabled().IsTrue());
    EXPECT_TRUE(behaviourtest::Seen().errors.empty()) << behaviourtest::Seen().errors.front();
}

TEST_F(Game_SceneFlow, ASceneThatNeverBecomesActiveTimesOutAfterTenSecondsAndFadesBackIn)
{
    GameFlow::LoadScene(FlowText("Nowhere"), 0.6f, 1.2f);
    // 0.6 s out, 10 s of waiting, 1.2 s in: about 708 frames.
    const int frames = UntilReady(2000);
    ASSERT_TRUE(GameFlow::Settings()->IsFirstScene().IsTrue());
    EXPECT_GE(frames, 700);
    EXPECT_LE(frames, 716);
    EXPECT_TRUE(ErrorSaid(std::string(kSceneLoaderTimeoutText) + "Nowhere did not become active within 10 s"));
    EXPECT_EQ(std::count(Flow().calls.begin(), Flow().calls.end(), std::string("load Nowhere")), 1);
    EXPECT_EQ(Flow().alphas.back(), 0.0f);
    EXPECT_TRUE(OverlayGone());
    // The loader stays for the run: the next change finds it.
    SceneLoader* loader = SceneLoader::Instance();
    EXPECT_EQ(loader, SceneLoader::Instance());
    EXPECT_EQ(mr::StringToUtf8(loader->get_gameObject()->get_name()), kSceneLoaderObjectName);
}

TEST_F(Game_SceneFlow, TheBootstrapRunsTwiceReadingTheTablesAgainAndTheSaveOnce)
{
    MakeTables();
    GameFlow::Bootstrap();
    SaveData* first = SaveManager::Instance()->GetData();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(LevelInfoTable::GetLevelInfo(102), nullptr);
    EXPECT_EQ(LevelInfoTable::GetLevelInfo(103), nullptr);
    EXPECT_EQ(mr::StringToUtf8(Localization::GetText(FlowText("title"))), "Quarn");
    EXPECT_EQ(Flow().effectsHidden, 1);
    LevelStateManager* state = LevelStateManager::Instance();
    EXPECT_EQ(state->GetCurrentLevelId(), first->levelId) << "the level state restored from the save";

    // The tables change; the level state moves on.
    MakeText("Texts/LevelTable", WriteLevelInfoTable({{101, 0, 0, 0, 0, 0, 0, 1}, {103, 0, 0, 0, 0, 0, 0, 1}}));
    state->SetCurrentLevelOnly(999);
    GameFlow::Bootstrap();
    EXPECT_EQ(SaveManager::Instance()->GetData(), first) << "the save is read once a run";
    EXPECT_EQ(LevelInfoTable::GetLevelInfo(102), nullptr) << "the tables are read again";
    EXPECT_NE(LevelInfoTable::GetLevelInfo(103), nullptr);
    EXPECT_EQ(state->GetCurrentLevelId(), first->levelId) << "the level state restored again";
    EXPECT_EQ(Flow().effectsHidden, 2);
    EXPECT_EQ(std::count(Flow().calls.begin(), Flow().calls.end(), std::string("frame rate 60")), 2);
}

TEST_F(Game_SceneFlow, AGateToALevelOfTheSameGroupHasTheNextLevelSceneBuildThatLevelWithTheHeroAtItsGate)
{
    MakeTables();
    for (const char* name : {"Level101", "Level102", "Hero", "Gate"})
        MakePrefab(name);
    MakeLevelFile(101, {{"Hero", {{"prefab", "Hero"}, {"x", "-2"}}},
                        {"MapGate", {{"prefab", "Gate"}, {"x", "5"}, {"mapGateID", "2"}, {"targetLevelID", "102"},
                                     {"targetLevelGateID", "1"}}}});
    auto enter = [&] {
        QuarnEngine::GameObject* host = MakeObject("LevelEntry");
        host->AddComponent<LevelSceneEntry>();
        FlowFrames(3);
        return host;
    };
    auto said = [](const std::string& line) {
        const std::vector<std::string>& infos = behaviourtest::Seen().infos;
        return std::find(infos.begin(), infos.end(), line) != infos.end();
    };
    // A new save plays level 101.
    QuarnEngine::GameObject* first = enter();
    EXPECT_TRUE(said(std::string(kLevelEntryBuiltText) + "101 built with 2 objects"));
    LevelStateManager* state = LevelStateManager::Instance();
    EXPECT_EQ(state->GetCurrentLevelId(), 101);

    // The hero enters gate 2: the gate names the target, the level
    // controller leaves for it and the level scene loads again.
    Flow().known = {kGameLevelSceneName};
    state->targetLevel = 102;
    state->targetGate = 1;
    state->LeaveToTargetLevel();
    UntilReady(400);
    EXPECT_EQ(std::count(Flow().calls.begin(), Flow().calls.end(), std::string("load ") + kGameLevelSceneName), 1);
    QuarnEngine::Object::DestroyImmediate(first, Bool::From(false));
    if (QuarnEngine::GameObject* root = QuarnEngine::GameObject::Find(mr::StringFromUtf8(kLevelRootName)))
        QuarnEngine::Object::DestroyImmediate(root, Bool::From(false));
    World().calls.clear();
    // Level 102's file, made for the new scene (the test's stand-in
    // resources do not outlive a scene change in every order the program
    // runs its tests).
    MakeLevelFile(102, {{"Hero", {{"prefab", "Hero"}, {"x", "-3"}}},
                        {"MapGate", {{"prefab", "Gate"}, {"x", "4"}, {"y", "1"}, {"mapGateID", "1"}, {"targetLevelID", "101"},
                                     {"targetLevelGateID", "2"}}}});

    // The new level scene's entry: its bootstrap restores the level state
    // from the save's current data, and the level gone to is built with the
    // hero at the gate it arrives through.
    enter();
    EXPECT_EQ(state->GetCurrentLevelId(), 102);
    EXPECT_EQ(state->targetGate, 1);
    EXPECT_TRUE(said(std::string(kLevelEntryBuiltText) + "102 built with 2 objects"));
    std::vector<std::string> heroLines;
    for (const std::string& line : World().calls)
    {
        if (line.rfind("hero placed", 0) == 0 || line.rfind("arrive", 0) == 0)
            heroLines.push_back(line);
    }
    EXPECT_EQ(heroLines, (std::vector<std::string>{"hero placed 4.00,1.00 scale 1.00", "arrive 4.00,1.00"}));
}

TEST_F(Game_SceneFlow, ARestartedLevelSceneStaysARestartUntilTheNextEntryWhichIsANormalOne)
{
    MakeTables();
    for (const char* name : {"Level101", "Hero"})
        MakePrefab(name);
    MakeLevelFile(101, {{"Hero", {{"prefab", "Hero"}, {"x", "-2"}}}});
    LevelStateManager* state = LevelStateManager::Instance();
    Flow().known = {kGameLevelSceneName};
    QuarnEngine::GameObject* entry = nullptr;
    auto enter = [&] {
        if (entry != nullptr)
            QuarnEngine::Object::DestroyImmediate(entry, Bool::From(false));
        if (QuarnEngine::GameObject* root = QuarnEngine::GameObject::Find(mr::StringFromUtf8(kLevelRootName)))
            QuarnEngine::Object::DestroyImmediate(root, Bool::From(false));
        entry = MakeObject("LevelEntry");
        entry->AddComponent<LevelSceneEntry>();
        FlowFrames(3);
    };
    // Each way into the level scene, and what the scene's components see
    // from its start on: a restart or a reload keeps the scene a restart
    // however late they start; the re-entry flag itself is taken by the
    // entry, so the entry after them is a normal one.
    struct Way
    {
        const char* what;
        void (LevelStateManager::*leave)();
        bool restart;
    };
    enter();
    EXPECT_FALSE(state->IsRestart().IsTrue()) << "a new game's entry";
    for (const Way& way : {Way{"restart", &LevelStateManager::RestartFromSave, true},
                           Way{"reload at the checkpoint", &LevelStateManager::ReloadAtCheckpoint, true},
                           Way{"fresh entry after them", nullptr, false}})
    {
        if (way.leave != nullptr)
        {
            (state->*way.leave)();
            UntilReady(400);
        }
        else
            state->ChangeLevel(101);
        enter();
        FlowFrames(30);
        EXPECT_EQ(state->IsRestart().IsTrue(), way.restart) << way.what;
        EXPECT_FALSE(state->reentry.IsTrue()) << way.what << ": taken by the entry";
        if (way.leave != nullptr)
        {
            // A normal entry next (the level menu or a gate).
            state->ChangeLevel(101);
            EXPECT_TRUE(state->IsRestart().IsTrue()) << way.what << ": the running scene is still the restarted one";
            UntilReady(400);
            enter();
            EXPECT_FALSE(state->IsRestart().IsTrue()) << way.what << ": the entry after it";
        }
    }
}

TEST_F(Game_SceneFlow, TheLevelSceneEntryBootsBuildsTheChosenLevelAndCommitsEachFrame)
{
    EXPECT_EQ(LevelSceneEntry::ChooseLevel(0, 101), 101);
    EXPECT_EQ(LevelSceneEntry::ChooseLevel(-3, 101), 101);
    EXPECT_EQ(LevelSceneEntry::ChooseLevel(102, 101), 102);

    MakeTables();
    MakePrefab("Level102");
    MakePrefab("Rock");
    MakeLevelFile(102, {{"Item", {{"prefab", "Rock"}, {"x", "1.5"}, {"rot", "90"}}},
                        {"Item", {{"prefab", "Rock"}, {"x", "-2"}, {"scale_x", "-1"}}}});
    // Made inactive so that the override is in place before it wakes.
    QuarnEngine::GameObject* host = MakeObject("LevelEntry");
    host->SetActive(Bool::From(false));
    LevelSceneEntry* entry = host->AddComponent<LevelSceneEntry>();
    ASSERT_NE(entry, nullptr);
    entry->levelOverride = 102;
    host->SetActive(Bool::From(true));
    // Awake: the bootstrap, the effect manager, the level chosen, its group
    // recorded in the save.
    EXPECT_EQ(std::count(Flow().calls.begin(), Flow().calls.end(), std::string("frame rate 60")), 1);
    EXPECT_EQ(Flow().effectManagers, 1);
    EXPECT_EQ(LevelStateManager::Instance()->GetCurrentLevelId(), 102);
    ASSERT_NE(SaveManager::Instance()->GetData(), nullptr);
    EXPECT_NE(SaveMapFind(SaveManager::Instance()->GetData()->groups, 1), nullptr);
    EXPECT_TRUE(behaviourtest::Seen().infos.end() !=
                std::find(behaviourtest::Seen().infos.begin(), behaviourtest::Seen().infos.end(),
                          std::string(kLevelEntryBootText) + "102 is next"));

    // Start: the level built from its file, the effects shown and played;
    // without GameAudio no loop or ambience. Each frame: the commit.
    FlowFrames(3);
    ASSERT_NE(Group(), nullptr);
    EXPECT_EQ(Group()->get_childCount(), 2);
    EXPECT_EQ(Flow().effectsShown, 1);
    EXPECT_EQ(Flow().effectsPlayed, 1);
    EXPECT_GE(Flow().commits, 2);
    EXPECT_TRUE(behaviourtest::Seen().infos.end() !=
                std::find(behaviourtest::Seen().infos.begin(), behaviourtest::Seen().infos.end(),
                          std::string(kLevelEntryBuiltText) + "102 built with 2 objects"));
    EXPECT_FALSE(ErrorSaid("audio clip")) << "no audio without GameAudio";
}
}  // namespace
