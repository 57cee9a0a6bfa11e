// The fade starter, the flicker and the fader on real frames of the gameplay
// harness, the engine's random generator seeded: the starter's cross-fade
// with its sound only while the scene is settled, its switch that fades or
// switches at once, and its entries in the visuals' table; the flicker's
// pulse passes, dark and bright, a pulse stopped by DimAll, repeated DimAll
// calls leaving one chain and a count other than three; the fader's lists
// switched at once on the way out and at the end on the way in.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Game/Audio/GameAudio.h"
#include "Game/Audio/SoundPlayer.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/SpriteFaders.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::SpriteRenderer;
using QuarnEngine::Vector2;

namespace
{
// The comma expression runs the three registrations while this file's statics are initialised,
// before a test body can run, and yields true. SetUp reads the flag, so a fixture never adds
// components of unregistered classes.
const bool s_FaderClassesAdded = (RegisterGameBehaviours(), RegisterGameAudio(), RegisterGameVisuals(), true);

// The map lives inside the function, so it is built on first use whatever the order of static
// initialisation. Its keys are object addresses, which mean nothing in another test's world; SetUp
// and TearDown both clear it for that reason.
std::map<ManagedObject*, bool>& TestFlags()
{
    static std::map<ManagedObject*, bool> flags;
    return flags;
}
// Returning false means "not a flag at all" and leaves *isSet untouched. A flag that is off
// returns true with *isSet false, so the caller can tell the two apart.
bool FaderTestReadActorFlag(ManagedObject* object, bool* isSet)
{
    auto found = TestFlags().find(object);
    if (found == TestFlags().end())
        return false;
    *isSet = found->second;
    return true;
}

// Gives each test its own world and a private copy of the services table in which just the flag
// reader is replaced.
class Visuals_SpriteFaders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_FaderClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        // The flicker's delays are random, so a fixed seed makes each run see the same sequence.
        world->SeedRandom(11);
        previous = GetGameWorldServices();
        // The copy keeps the other entries of the installed table working; without one they start
        // out null. It is a member and no local of SetUp because the services keep using its
        // address until TearDown.
        table = previous != nullptr ? *previous : GameWorldServices{};
        table.readActorFlag = &FaderTestReadActorFlag;
        SetGameWorldServices(&table);
        TestFlags().clear();
        // The ready flag is shared by the tests, and some turn it off. Setting it here and again
        // in TearDown keeps a scene change from leaking into the next test.
        GameFlow::Settings()->ready = Bool::From(true);
    }
    void TearDown() override
    {
        GameFlow::Settings()->ready = Bool::From(true);
        TestFlags().clear();
        // The earlier table goes back while this fixture's copy still exists, so the installed
        // pointer never dangles.
        SetGameWorldServices(previous);
        world.reset();
    }

    SpriteRenderer* MakeSprite(const char* name)
    {
        return world->MakeObject(name, Vector2(0.0f, 0.0f))->AddComponent<SpriteRenderer>();
    }

    // A sound player whose empty table notes every name it is asked for.
    SoundPlayer* MakeSounds()
    {
        QuarnEngine::GameObject* object = world->MakeObject("Sounds", Vector2(0.0f, 0.0f));
        SoundPlayer* sounds = object->AddComponent<SoundPlayer>();
        sounds->pool->Add(object->AddComponent<QuarnEngine::AudioSource>());
        return sounds;
    }

    static float Alpha(SpriteRenderer* sprite) { return sprite->get_color().a; }

    std::unique_ptr<GameplayWorld> world;
    const GameWorldServices* previous = nullptr;
    GameWorldServices table{};
};

// Turns the managed names into std::string, in the order they were noted, so that gtest can
// compare and print them.
std::vector<std::string> Asked(SoundPlayer* sounds)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < sounds->reportedUnknown->get_Count(); ++i)
        names.push_back(mr::StringToUtf8(sounds->reportedUnknown->get_Item(i)));
    return names;
}
}  // namespace

// A frame lasts 0.02 s here, so the 0.5 s cross-fade takes about 25 frames and the 30 frames run
// after each fade leave a margin.
TEST_F(Visuals_SpriteFaders, TheStarterCrossFadesWithItsSoundOnlyWhileTheSceneIsSettled)
{
    SoundPlayer* sounds = MakeSounds();
    SpriteRenderer* a = MakeSprite("A");
    SpriteRenderer* b = MakeSprite("B");
    SpriteFadeStarter* starter = world->MakeObject("Starter", Vector2(0.0f, 0.0f))->AddComponent<SpriteFadeStarter>();
    starter->spriteA = a;
    starter->spriteB = b;
    starter->soundName = mr::StringFromUtf8("  Bell\t");
    // The sprites are assigned before the first frame because Start, which hides A and shows B,
    // runs within it.
    world->Frames(1);
    EXPECT_EQ(Alpha(a), 0.0f) << "A starts hidden";
    EXPECT_EQ(Alpha(b), 1.0f);

    starter->FadeTo(Bool::From(true));
    EXPECT_EQ(Asked(sounds), std::vector<std::string>({"Bell"})) << "the trimmed name, while settled";
    EXPECT_EQ(Alpha(a), 0.0f) << "a fade, from its start";
    world->Frames(30);
    EXPECT_EQ(Alpha(a), 1.0f);
    EXPECT_EQ(Alpha(b), 0.0f);

    // Fading away plays nothing; neither does a fade while a scene change runs.
    starter->soundName = mr::StringFromUtf8("Gong");
    // The scene is still settled at this call, so it is the hiding direction alone that keeps the
    // sound silent. The later call shows A with the flag off and so tests the other condition by
    // itself. The new name "Gong" would appear as a second entry if either call played it.
    starter->FadeTo(Bool::From(false));
    GameFlow::Settings()->ready = Bool::From(false);
    world->Frames(30);
    starter->FadeTo(Bool::From(true));
    world->Frames(30);
    EXPECT_EQ(Alpha(a), 1.0f) << "the fade still runs";
    EXPECT_EQ(Asked(sounds).size(), 1u);
    // A blank name is no sound.
    GameFlow::Settings()->ready = Bool::From(true);
    // Only white space: trimming leaves an empty name, which must not reach the sound player,
    // although the scene is settled and A is being shown.
    starter->soundName = mr::StringFromUtf8(" \n ");
    starter->FadeTo(Bool::From(true));
    EXPECT_EQ(Asked(sounds).size(), 1u);

    // A missing sprite is skipped.
    starter->spriteB = nullptr;
    // RaisedBy covers exceptions thrown inside the two calls. The check of the logged exceptions
    // after it looks at those that came up while frames ran.
    EXPECT_EQ(mrtest::RaisedBy([&] {
                  starter->SetShownInstant(Bool::From(false));
                  starter->FadeTo(Bool::From(true));
              }),
              nullptr);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(Visuals_SpriteFaders, AStartersSwitchFadesWhileSettledSwitchesAtOnceDuringASceneChangeAndTheTableReachesIt)
{
    SpriteRenderer* a = MakeSprite("A");
    SpriteRenderer* b = MakeSprite("B");
    SpriteFadeStarter* starter = world->MakeObject("Starter", Vector2(0.0f, 0.0f))->AddComponent<SpriteFadeStarter>();
    starter->spriteA = a;
    starter->spriteB = b;
    world->Frames(1);
    // A plain transform serves as the sender; its entry in the map is what makes it a flag for the
    // replaced reader.
    ManagedObject* flag = world->MakeObject("Switch", Vector2(0.0f, 0.0f))->get_transform();
    TestFlags()[flag] = true;

    starter->OnSwitch(nullptr);
    // A live object missing from the map: the reader returns false and both sprites must keep
    // their alphas.
    starter->OnSwitch(b);  // no flag
    EXPECT_EQ(Alpha(a), 0.0f);
    EXPECT_EQ(Alpha(b), 1.0f);

    starter->OnSwitch(flag);
    EXPECT_EQ(Alpha(a), 0.0f) << "settled: a fade";
    world->Frames(30);
    EXPECT_EQ(Alpha(a), 1.0f);

    GameFlow::Settings()->ready = Bool::From(false);
    TestFlags()[flag] = false;
    // No frame runs between this call and the checks, so the alphas can only have been set inside
    // the call itself.
    starter->OnSwitch(flag);
    EXPECT_EQ(Alpha(a), 0.0f) << "during a scene change: at once";
    EXPECT_EQ(Alpha(b), 1.0f);

    const GameVisualServices* visuals = GetGameVisualServices();
    ASSERT_NE(visuals, nullptr);
    ASSERT_NE(visuals->fadeStarterShowNow, nullptr);
    ASSERT_NE(visuals->fadeStarterFade, nullptr);
    visuals->fadeStarterShowNow(starter, true);
    EXPECT_EQ(Alpha(a), 1.0f);
    EXPECT_EQ(Alpha(b), 0.0f);
    visuals->fadeStarterFade(starter, false);
    world->Frames(30);
    EXPECT_EQ(Alpha(a), 0.0f);
    // A sprite renderer is passed as the starter. A is hidden at this point, so showing it by
    // mistake would change the alpha checked next.
    visuals->fadeStarterShowNow(a, true);  // not a starter: nothing
    EXPECT_EQ(Alpha(a), 0.0f);
}

namespace
{
// The alphas of the three sprites in list order. Equality has no tolerance, so a state matches
// only when it holds exactly the float values written in the tables.
struct Triple
{
    float s0, s1, s2;
    bool operator==(const Triple& o) const { return s0 == o.s0 && s1 == o.s1 && s2 == o.s2; }
};
// Lets gtest print the alphas when a comparison fails; it is found through the argument's
// namespace.
std::ostream& operator<<(std::ostream& out, const Triple& t)
{
    return out << "(" << t.s0 << ", " << t.s1 << ", " << t.s2 << ")";
}

class Visuals_SpriteFlicker : public Visuals_SpriteFaders
{
protected:
    // Fills the list before a frame has run, so the flicker's Start already finds its sprites. The
    // sprites begin at alpha 1.
    SpriteFlicker* MakeFlicker(int32_t count)
    {
        flicker = world->MakeObject("Lights", Vector2(0.0f, 0.0f))->AddComponent<SpriteFlicker>();
        for (int32_t i = 0; i < count; ++i)
            flicker->sprites->Add(MakeSprite("Light"));
        return flicker;
    }
    // Reads items 0 to 2, so it is meant for a flicker made with three sprites.
    Triple Now() const
    {
        return {Alpha(flicker->sprites->get_Item(0)), Alpha(flicker->sprites->get_Item(1)), Alpha(flicker->sprites->get_Item(2))};
    }
    // The distinct states of `frames` frames, in order.
    std::vector<Triple> Watch(int frames)
    {
        std::vector<Triple> seen;
        for (int i = 0; i < frames; ++i)
        {
            world->Frames(1);
            if (seen.empty() || !(seen.back() == Now()))
                seen.push_back(Now());
        }
        return seen;
    }
    SpriteFlicker* flicker = nullptr;
};
}  // namespace

TEST_F(Visuals_SpriteFlicker, APulseRunsFromTheLastSpriteToTheFirstAndEndsDimOrBright)
{
    MakeFlicker(3);
    world->Frames(1);
    // A dark pulse (the invoked step, called here at once): five passes 0.1 s apart.
    flicker->Flicker();
    // 40 frames are 0.8 s, enough for five passes. The next invoked step comes at least 2 s after
    // the last one was armed, so no second pulse mixes in.
    const std::vector<Triple> dark = Watch(40);
    // Read by column, each sprite goes through 0.2 and 0.5 and then rests at 0.1, one pass later
    // than its right neighbour. The last sprite has 0.2, 0.5, 0.1; the middle one 0.1, 0.2, 0.5,
    // 0.1; the first reaches 0.5 in the fourth pass.
    const std::vector<Triple> darkPasses = {
        {0.1f, 0.1f, 0.2f}, {0.1f, 0.2f, 0.5f}, {0.2f, 0.5f, 0.1f}, {0.5f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}};
    // Guards the begin() + 1 below, which would be invalid for an empty vector, and demands at
    // least one change after the start.
    ASSERT_GE(dark.size(), 2u);
    EXPECT_EQ(std::vector<Triple>(dark.begin() + 1, dark.end()), darkPasses) << "after the untouched start " << dark[0];
    // A bright one, from where the dark one left them, ends at 0.5.
    flicker->LightUp();
    const std::vector<Triple> bright = Watch(40);
    // The first entry is the state the dark pulse left, seen until the first pass. Sprites stay at
    // 0.5 once they reach it, and a pass that changes nothing is merged by Watch, so four changes
    // follow.
    const std::vector<Triple> brightPasses = {
        {0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.2f}, {0.1f, 0.2f, 0.5f}, {0.2f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}};
    EXPECT_EQ(bright, brightPasses);
    EXPECT_FALSE(flicker->IsInvokingAny().IsTrue()) << "LightUp cancelled the next step";

    // DimAll: all at 0.1 at once, and the running pulse ends at its next step.
    flicker->LightUp();
    // 7 frames are 0.14 s: after the first pass at 0.1 s and before the second at 0.2 s, so the
    // pulse is caught in the middle.
    world->Frames(7);
    ASSERT_EQ(Now(), (Triple{0.1f, 0.1f, 0.2f}));
    flicker->DimAll();
    EXPECT_EQ(Now(), (Triple{0.1f, 0.1f, 0.1f}));
    EXPECT_EQ(Watch(40), std::vector<Triple>({{0.1f, 0.1f, 0.1f}}));
    EXPECT_FALSE(flicker->stopRequested.IsTrue()) << "the pulse took the request";
    EXPECT_TRUE(flicker->IsInvokingAny().IsTrue()) << "DimAll arms the next step";
}

// Start arms one chain and each of the five DimAll calls arms another; only the cancel inside
// DimAll brings these six down to one.
TEST_F(Visuals_SpriteFlicker, RepeatedDimAllCallsLeaveOneChainOfStepsTwoToFourSecondsApart)
{
    MakeFlicker(3);
    world->Frames(1);
    for (int i = 0; i < 5; ++i)
        flicker->DimAll();
    // 20 s: one chain steps 5 to 10 times (its first pulse taken by the
    // stop request); six chains would be six times as many.
    int pulses = 0;
    float last = Alpha(flicker->sprites->get_Item(2));
    for (int i = 0; i < 1000; ++i)
    {
        world->Frames(1);
        const float now = Alpha(flicker->sprites->get_Item(2));
        // Counts rises to 0.2 on the last sprite. A dark pulse holds that value for several frames
        // but enters it once, so each pulse counts once.
        if (now == 0.2f && last != 0.2f)
            ++pulses;
        last = now;
    }
    // With 4 s delays the steps fall at 4, 8, 12, 16 and 20 s; the first loses its pulse to the
    // stop request and the last falls at the end of the watch, which leaves 3. With 2 s delays
    // there are at most 10.
    EXPECT_GE(pulses, 3);
    EXPECT_LE(pulses, 10);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(Visuals_SpriteFlicker, WithTwoSpritesItNeverPulsesButStillDimsAndRearms)
{
    MakeFlicker(2);
    SpriteRenderer* first = flicker->sprites->get_Item(0);
    SpriteRenderer* second = flicker->sprites->get_Item(1);
    world->Frames(1);
    flicker->Flicker();
    // 0.6 s, long past the first pass of a pulse, so alphas still at 1 show that none ran.
    world->Frames(30);
    EXPECT_EQ(Alpha(first), 1.0f);
    EXPECT_EQ(Alpha(second), 1.0f);
    flicker->DimAll();
    EXPECT_EQ(Alpha(first), 0.1f);
    EXPECT_EQ(Alpha(second), 0.1f);
    EXPECT_TRUE(flicker->IsInvokingAny().IsTrue());
    flicker->Dim(1);
    bool logged = false;
    for (const std::string& line : gameplaytest::LoggedInfos())
        logged = logged || line == std::string(kFlickerDimText) + "1";
    EXPECT_TRUE(logged);
}

TEST_F(Visuals_SpriteFaders, TheFaderSwitchesItsListsAtOnceOnTheWayOutAndAtTheEndOnTheWayIn)
{
    QuarnEngine::GameObject* object = world->MakeObject("Sign", Vector2(0.0f, 0.0f));
    SpriteRenderer* sprite = object->AddComponent<SpriteRenderer>();
    SpriteFader* fader = object->AddComponent<SpriteFader>();
    // The behaviour the fader switches: the object's other one.
    SpriteFadeStarter* other = object->AddComponent<SpriteFadeStarter>();
    SpriteRenderer* extra = MakeSprite("Shadow");
    fader->extraSprites->Add(extra);
    QuarnEngine::GameObject* visible = world->MakeObject("Visible", Vector2(0.0f, 0.0f));
    QuarnEngine::GameObject* hidden = world->MakeObject("Hidden", Vector2(0.0f, 0.0f));
    // The objects begin as after a finished fade-in, visible on and hidden off, so the first
    // fade-out has to change both.
    hidden->SetActive(Bool::From(false));
    fader->visibleObjects->Add(visible);
    fader->hiddenObjects->Add(hidden);
    world->Frames(1);
    EXPECT_EQ(fader->sprite, sprite);
    EXPECT_EQ(fader->toggled, other);

    fader->FadeOut();
    EXPECT_FALSE(visible->get_activeSelf().IsTrue()) << "at once";
    EXPECT_TRUE(hidden->get_activeSelf().IsTrue());
    // Half of the one-second fade-out, so the alpha must lie strictly between the ends. The 30
    // frames further down bring the total to 1.1 s.
    world->Frames(25);
    EXPECT_GT(Alpha(sprite), 0.0f);
    EXPECT_LT(Alpha(sprite), 1.0f);
    EXPECT_EQ(Alpha(extra), Alpha(sprite));
    EXPECT_TRUE(other->get_enabled().IsTrue());
    world->Frames(30);
    EXPECT_EQ(Alpha(sprite), 0.0f);
    EXPECT_EQ(Alpha(extra), 0.0f);
    EXPECT_FALSE(other->get_enabled().IsTrue()) << "off at the end of the fade-out";

    fader->FadeIn();
    // 0.2 s into the 0.5 s fade-in the lists must still be as the fade-out left them; 20 more
    // frames carry it past its end.
    world->Frames(10);
    EXPECT_FALSE(visible->get_activeSelf().IsTrue()) << "not before the end";
    EXPECT_TRUE(hidden->get_activeSelf().IsTrue());
    world->Frames(20);
    EXPECT_EQ(Alpha(sprite), 1.0f);
    EXPECT_TRUE(other->get_enabled().IsTrue());
    EXPECT_TRUE(visible->get_activeSelf().IsTrue());
    EXPECT_FALSE(hidden->get_activeSelf().IsTrue());

    // A fade-out cuts a fade-in short: the lists go at once, and the fade-in never switches them.
    fader->FadeIn();
    world->Frames(5);
    fader->FadeOut();
    EXPECT_FALSE(visible->get_activeSelf().IsTrue());
    // 1.2 s is longer than either fade. Had the fade-in gone on running, it would have ended
    // within this time and turned the visible object on again.
    world->Frames(60);
    EXPECT_EQ(Alpha(sprite), 0.0f);
    EXPECT_FALSE(visible->get_activeSelf().IsTrue()) << "the stopped fade-in switched nothing";

    // Without its sprite a fade does nothing.
    fader->sprite = nullptr;
    fader->FadeIn();
    // 0.8 s would be enough for a whole fade-in, and the visible object is off beforehand, so a
    // switch would show.
    world->Frames(40);
    EXPECT_FALSE(visible->get_activeSelf().IsTrue());
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(Visuals_SpriteFlicker, TheVisualsTableDimsAndLightsAFlickerAndLeavesOtherObjectsAlone)
{
    MakeFlicker(3);
    world->Frames(1);
    const GameVisualServices* visuals = GetGameVisualServices();
    ASSERT_NE(visuals, nullptr);
    ASSERT_NE(visuals->spriteFlickerDimAll, nullptr);
    ASSERT_NE(visuals->spriteFlickerLightUp, nullptr);
    visuals->spriteFlickerDimAll(flicker);
    EXPECT_EQ(Now(), (Triple{0.1f, 0.1f, 0.1f}));
    EXPECT_TRUE(flicker->IsInvokingAny().IsTrue());
    // Follows DimAll with no frame between, and the final alphas of 0.5 show that the earlier
    // request to dim does not stop this pulse.
    visuals->spriteFlickerLightUp(flicker);
    EXPECT_FALSE(flicker->IsInvokingAny().IsTrue()) << "the pending step cancelled";
    world->Frames(40);
    EXPECT_EQ(Now(), (Triple{0.5f, 0.5f, 0.5f}));
    // Another class, and none, are left alone.
    visuals->spriteFlickerDimAll(flicker->get_transform());
    visuals->spriteFlickerLightUp(nullptr);
    EXPECT_EQ(Now(), (Triple{0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}
