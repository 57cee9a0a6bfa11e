// The afterimage trail on real frames of the gameplay harness: the reveal's
// beats timed on the virtual clock (with and without the flight), the
// flight over three waypoints with the ghosts shown during it and hidden at
// the last, the ghosts' alphas, the chain the history keeps, the instant
// forms while the scene is not ready, and the fade-out of a cleared flag.
// The faders are recording stand-ins installed in a copy of the visuals'
// table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/GameServices.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Visuals/VisualServices.h"
#include "Game/World/Props/AfterimageTrail.h"
#include "Game/World/Testing/LevelDoubles.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
struct TrailBeat
{
    int frame;
    std::string what;
};

std::vector<TrailBeat>& TrailBeats()
{
    static std::vector<TrailBeat> beats;
    return beats;
}

GameplayWorld* s_TrailWorld = nullptr;

void TrailRecord(const char* kind, ManagedObject* fader, bool show)
{
    auto* component = static_cast<QuarnEngine::Component*>(fader);
    TrailBeats().push_back({s_TrailWorld != nullptr ? s_TrailWorld->FrameNumber() : 0,
                            mr::StringToUtf8(component->get_gameObject()->get_name()) + " " + kind + (show ? " in" : " out")});
}
void TrailStarterShowNow(ManagedObject* fader, bool show) { TrailRecord("now", fader, show); }
void TrailStarterFade(ManagedObject* fader, bool show) { TrailRecord("fade", fader, show); }
void TrailTriggerShowNow(ManagedObject* fader, bool show) { TrailRecord("now", fader, show); }
void TrailTriggerFade(ManagedObject* fader, bool show) { TrailRecord("fade", fader, show); }

class World_AfterimageTrail : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        s_TrailWorld = world.get();
        doubles = std::make_unique<gameplaytest::LevelDoubles>();
        visuals = GameVisualServiceTable();
        visuals.fadeStarterShowNow = &TrailStarterShowNow;
        visuals.fadeStarterFade = &TrailStarterFade;
        visuals.fadeTriggerShowNow = &TrailTriggerShowNow;
        visuals.fadeTriggerFade = &TrailTriggerFade;
        previousVisuals = GetGameVisualServices();
        SetGameVisualServices(&visuals);
        TrailBeats().clear();
    }
    void TearDown() override
    {
        SetGameVisualServices(previousVisuals);
        s_TrailWorld = nullptr;
        doubles.reset();
        world.reset();
    }

    // A trail with both faders, the fade trigger, a reveal sound and a
    // leader at waypoint 0 of (0, 0), (0.6, 0), (0.6, 0.6).
    AfterimageTrail* MakeTrail(bool trailEnabled)
    {
        QuarnEngine::GameObject* root = world->MakeObject("trail", Vector2(0.0f, 0.0f));
        AfterimageTrail* trail = root->AddComponent<AfterimageTrail>();
        trail->faderA = world->MakeObject("A", Vector2(0.0f, 0.0f))->get_transform();
        trail->faderB = world->MakeObject("B", Vector2(0.0f, 0.0f))->get_transform();
        trail->fadeTrigger = world->MakeObject("T", Vector2(0.0f, 0.0f))->get_transform();
        trail->revealSound = mr::StringFromUtf8("Reveal");
        trail->trailEnabled = Bool::From(trailEnabled);
        QuarnEngine::GameObject* holder = world->MakeObject("holder", Vector2(0.0f, 0.0f));
        QuarnEngine::GameObject* leader = world->MakeObject("leader", Vector2(0.0f, 0.0f), holder);
        leader->AddComponent<QuarnEngine::SpriteRenderer>();
        trail->leader = leader->get_transform();
        const Vector2 points[] = {{0.0f, 0.0f}, {0.6f, 0.0f}, {0.6f, 0.6f}};
        trail->waypoints = static_cast<ManagedArrayOf<QuarnEngine::Transform*>*>(
            mr::ArrayNew(mr::ClassOf<QuarnEngine::Transform>(), 3));
        for (int i = 0; i < 3; ++i)
            trail->waypoints->Set(i, world->MakeObject(("point" + std::to_string(i)).c_str(), points[i])->get_transform());
        flag = world->MakeObject("flag", Vector2(0.0f, 0.0f))->AddComponent<gameplaytest::ActorFlagDouble>();
        world->Frames(1);
        return trail;
    }

    void SendFlag(AfterimageTrail* trail, bool set)
    {
        flag->isSet = Bool::From(set);
        trail->get_gameObject()->SendMessage(mr::StringFromUtf8(WorldMessage("ActorFlagChanged")), flag);
    }

    int ActiveGhosts(AfterimageTrail* trail)
    {
        int active = 0;
        for (int32_t i = 0; i < trail->ghosts->get_Count(); ++i)
            active += static_cast<QuarnEngine::GameObject*>(trail->ghosts->get_Item(i))->get_activeSelf().IsTrue() ? 1 : 0;
        return active;
    }

    std::vector<std::string> Beats() const
    {
        std::vector<std::string> texts;
        for (const TrailBeat& beat : TrailBeats())
            texts.push_back(beat.what);
        return texts;
    }
    int FrameOf(const std::string& what) const
    {
        for (const TrailBeat& beat : TrailBeats())
            if (beat.what == what)
                return beat.frame;
        return -1;
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<gameplaytest::LevelDoubles> doubles;
    GameVisualServices visuals{};
    const GameVisualServices* previousVisuals = nullptr;
    gameplaytest::ActorFlagDouble* flag = nullptr;
};
}  // namespace

TEST_F(World_AfterimageTrail, TheRevealsBeatsFollowTheStepDelayWithAndWithoutTheFlight)
{
    struct Case
    {
        bool trailEnabled;
        int framesToThirdBeat;  // 0.02 s frames from the flag to the third beat
        int ghosts;
    };
    // 0.3 s then the third beat; with the flight 0.3 s + 2 x 0.3 s.
    for (const Case c : {Case{false, 15, 0}, Case{true, 45, 10}})
    {
        AfterimageTrail* trail = MakeTrail(c.trailEnabled);
        EXPECT_EQ(trail->ghosts->get_Count(), c.ghosts);
        EXPECT_EQ(Beats(), (std::vector<std::string>{"A now out", "B now out", "T now out"})) << "hidden at start";
        TrailBeats().clear();
        gameplaytest::LevelDoubles::Sounds().clear();
        const int start = world->FrameNumber();
        SendFlag(trail, true);
        EXPECT_EQ(Beats(), (std::vector<std::string>{"A fade in"})) << "the first beat at once";
        world->Frames(60);
        EXPECT_EQ(Beats(), (std::vector<std::string>{"A fade in", "B fade in", "T fade in"})) << c.trailEnabled;
        const int third = FrameOf("B fade in") - start;
        EXPECT_GE(third, c.framesToThirdBeat) << c.trailEnabled;
        EXPECT_LE(third, c.framesToThirdBeat + 2) << c.trailEnabled;
        EXPECT_EQ(FrameOf("T fade in"), FrameOf("B fade in"));
        EXPECT_EQ(gameplaytest::LevelDoubles::Sounds(), (std::vector<std::string>{"Reveal"}));
        TrailBeats().clear();
    }
}

TEST_F(World_AfterimageTrail, TheLeaderFliesOverEveryWaypointTrailedByGhostsHiddenAtTheLast)
{
    AfterimageTrail* trail = MakeTrail(true);
    ASSERT_EQ(trail->ghosts->get_Count(), kTrailGhostCount);
    // Alphas (1 - i / 10) x 0.99; parents those of the leader.
    for (int32_t i = 0; i < kTrailGhostCount; ++i)
    {
        auto* ghost = static_cast<QuarnEngine::GameObject*>(trail->ghosts->get_Item(i));
        EXPECT_NEAR(ghost->GetComponent<QuarnEngine::SpriteRenderer>()->get_color().a, (1.0f - i / 10.0f) * 0.99f, 1e-6f) << i;
        EXPECT_EQ(ghost->get_transform()->GetParent(), trail->leader->get_transform()->GetParent());
        EXPECT_FALSE(ghost->get_activeSelf().IsTrue());
    }
    SendFlag(trail, true);
    gameplaytest::LoggedWarnings().clear();
    world->Frames(16);  // past the first beat's 0.3 s: the flight has begun
    EXPECT_EQ(ActiveGhosts(trail), kTrailGhostCount);
    // The flight's easing reaches the tween as the engine's own kind.
    TweenEngine* flight = trail->leader->GetComponent<TweenEngine>();
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(flight->easing, static_cast<EasingKind>(kTrailEasing));
    EXPECT_TRUE(gameplaytest::LoggedWarnings().empty());
    bool reachedMiddle = false;
    int frames = 0;
    while (ActiveGhosts(trail) != 0 && frames < 100)
    {
        world->Frames(1);
        ++frames;
        const Vector3 at = trail->leader->get_transform()->get_position();
        reachedMiddle = reachedMiddle || (std::fabs(at.x - 0.6f) < 1e-3f && at.y < 0.1f);
    }
    EXPECT_TRUE(reachedMiddle) << "the flight passes waypoint 1";
    // Two legs of 0.6 units at 3 units a second: 0.4 s.
    EXPECT_GE(frames, 18);
    EXPECT_LE(frames, 24);
    const Vector3 end = trail->leader->get_transform()->get_position();
    EXPECT_NEAR(end.x, 0.6f, 1e-5f);
    EXPECT_NEAR(end.y, 0.6f, 1e-5f);
    EXPECT_EQ(ActiveGhosts(trail), 0) << "hidden when the last waypoint is reached";
    // The history was cut back: never more than 20 entries.
    EXPECT_LE(trail->history->get_Count(), kTrailHistoryLimit);
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
}

TEST_F(World_AfterimageTrail, StepsChainTheHistoryAndGhostsBeyondItKeepTheirPlaces)
{
    AfterimageTrail* trail = MakeTrail(true);
    // The ghosts start where the leader was copied; move them apart.
    for (int32_t i = 0; i < kTrailGhostCount; ++i)
        static_cast<QuarnEngine::GameObject*>(trail->ghosts->get_Item(i))
            ->get_transform()
            ->set_position(Vector3(5.0f, static_cast<float>(i), 0.0f));
    QuarnEngine::Transform* leader = trail->leader->get_transform();
    // Three steps: (0, 0), (0.2, 0), (0.2, 0) again (a zero difference).
    const Vector3 steps[] = {{0.0f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.0f}};
    for (const Vector3& at : steps)
    {
        leader->set_position(at);
        trail->OnLeaderStep();
    }
    ASSERT_EQ(trail->history->get_Count(), 3);
    // Newest first; each point pulled to 0.05 behind its predecessor, the
    // zero difference placing the point on its predecessor.
    const Vector3 expected[] = {{0.2f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.0f}, {0.15f, 0.0f, 0.0f}};
    for (int32_t i = 0; i < 3; ++i)
    {
        const Vector3 at = trail->history->get_Item(i);
        EXPECT_NEAR(at.x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR(at.y, expected[i].y, 1e-6f) << i;
        const Vector3 ghost =
            static_cast<QuarnEngine::GameObject*>(trail->ghosts->get_Item(i))->get_transform()->get_position();
        EXPECT_NEAR(ghost.x, at.x, 1e-6f) << i;
    }
    for (int32_t j = 3; j < kTrailGhostCount; ++j)
    {
        const Vector3 ghost =
            static_cast<QuarnEngine::GameObject*>(trail->ghosts->get_Item(j))->get_transform()->get_position();
        EXPECT_FLOAT_EQ(ghost.x, 5.0f) << j;
        EXPECT_FLOAT_EQ(ghost.y, static_cast<float>(j)) << j;
    }
    // Far steps: every link of the chain is exactly the spacing; more than
    // 20 entries are cut back to 10.
    for (int i = 0; i < 21; ++i)
    {
        leader->set_position(Vector3(1.0f + 0.5f * i, 0.0f, 0.0f));
        trail->OnLeaderStep();
    }
    EXPECT_EQ(trail->history->get_Count(), 13) << "cut to 10 at the 21st entry, then three more";
    for (int32_t i = 1; i < kTrailGhostCount; ++i)
    {
        const Vector3 a = trail->history->get_Item(i - 1);
        const Vector3 b = trail->history->get_Item(i);
        EXPECT_NEAR(a.x - b.x, kTrailChainSpacing, 1e-5f) << i;
    }
}

// The step places whatever ghost the list holds now: a destroyed ghost is
// skipped, and one replaced in the list after earlier steps placed it is the
// new object's to move, not the old one's.
TEST_F(World_AfterimageTrail, StepsPlaceTheGhostsTheListHoldsNowAndSkipDestroyedOnes)
{
    AfterimageTrail* trail = MakeTrail(true);
    QuarnEngine::Transform* leader = trail->leader->get_transform();
    auto ghostAt = [&](int32_t j) { return static_cast<QuarnEngine::GameObject*>(trail->ghosts->get_Item(j)); };
    for (int i = 1; i <= 6; ++i)
    {
        leader->set_position(Vector3(static_cast<float>(i), 0.0f, 0.0f));
        trail->OnLeaderStep();
    }
    QuarnEngine::GameObject* replaced = ghostAt(4);
    const Vector3 oldPlace = replaced->get_transform()->get_position();
    ASSERT_EQ(oldPlace.x, trail->history->get_Item(4).x);
    QuarnEngine::GameObject* standIn = world->MakeObject("stand-in", Vector2(70.0f, 70.0f));
    trail->ghosts->set_Item(4, standIn);
    world->DestroyNow(ghostAt(2));
    leader->set_position(Vector3(7.0f, 0.0f, 0.0f));
    trail->OnLeaderStep();
    for (int32_t j : {0, 1, 3, 4, 5, 6})
    {
        const Vector3 at = trail->history->get_Item(j);
        const Vector3 ghost = ghostAt(j)->get_transform()->get_position();
        EXPECT_EQ(ghost.x, at.x) << j;
        EXPECT_EQ(ghost.y, at.y) << j;
    }
    EXPECT_EQ(standIn->get_transform()->get_position().x, trail->history->get_Item(4).x);
    EXPECT_NE(oldPlace.x, trail->history->get_Item(4).x);
    EXPECT_EQ(replaced->get_transform()->get_position().x, oldPlace.x);
    EXPECT_FALSE(QuarnEngine::Object::op_Implicit(ghostAt(2)).IsTrue());
}

TEST_F(World_AfterimageTrail, WhileTheSceneIsNotReadyTheFlagShowsAndHidesAtOnceElseAClearedFlagFadesOut)
{
    AfterimageTrail* trail = MakeTrail(true);
    TrailBeats().clear();
    gameplaytest::LevelDoubles::SceneReady() = false;
    SendFlag(trail, true);
    EXPECT_EQ(Beats(), (std::vector<std::string>{"A now in", "B now in", "T now in"}));
    world->Frames(50);
    EXPECT_EQ(ActiveGhosts(trail), 0) << "no flight";
    TrailBeats().clear();
    SendFlag(trail, false);
    EXPECT_EQ(Beats(), (std::vector<std::string>{"A now out", "B now out", "T now out"}));
    TrailBeats().clear();
    gameplaytest::LevelDoubles::SceneReady() = true;
    SendFlag(trail, false);
    EXPECT_EQ(Beats(), (std::vector<std::string>{"A fade out", "B fade out", "T fade out"}));
    // A message whose argument is no actor flag is ignored.
    TrailBeats().clear();
    trail->OnActorFlagChanged(trail);
    trail->OnActorFlagChanged(nullptr);
    EXPECT_TRUE(Beats().empty());
    EXPECT_TRUE(gameplaytest::LevelDoubles::Sounds().empty());
}
