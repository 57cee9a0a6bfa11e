// Token sprites on real frames of the gameplay harness: a flight with its
// delay, easing time, travel effects and arrival callback, the drift that
// follows, the fades, and the state switch that does nothing when the state
// is unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Tween/TweenEngine.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedParticleSystem.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;

namespace
{
// Kept outside the fixture because HeardArrival is a plain function that cannot reach it. The list
// outlives a test, so SetUp clears it, and the flight test clears it again before each case.
std::vector<std::string>& Arrivals()
{
    static std::vector<std::string> arrivals;
    return arrivals;
}

// The label is the string bound when the delegate is made and the token is the argument of the
// call, so a flight of the fixture's token notes "arrived token".
void HeardArrival(ManagedString* label, SpriteStateSwitcher* token)
{
    Arrivals().push_back(mr::StringToUtf8(label) + " " + mr::StringToUtf8(token->get_gameObject()->get_name()));
}

class Visuals_SpriteStateSwitcher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty string means the player started. A fatal failure here keeps the test body from
        // running without a world.
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        // The fixed seed makes the random delay and drift goals repeat from run to run.
        world->SeedRandom(3);
        Arrivals().clear();
        QuarnEngine::GameObject* parent = world->MakeObject("parent", Vector2(0.0f, 0.0f));
        QuarnEngine::GameObject* object = world->MakeObject("token", Vector2(-1.0f, 0.0f), parent);
        // Added before the switcher, so that the renderer is already there when Awake looks for
        // it.
        object->AddComponent<QuarnEngine::SpriteRenderer>();
        token = object->AddComponent<SpriteStateSwitcher>();
        QuarnEngine::GameObject* trail = world->MakeObject("trail", Vector2(-1.0f, 0.0f), object);
        token->effectObject = trail->get_transform();
        token->particles = world->MakeObject("sparks", Vector2(-1.0f, 0.0f), object)->AddComponent<QuarnEngine::ParticleSystem>();
        world->Frames(1);
    }
    void TearDown() override { world.reset(); }

    // Local to the parent, the space in which both MoveTo and the drift work.
    float X() { return token->get_transform()->get_localPosition().x; }
    float Alpha() { return token->spriteRenderer->get_color().a; }

    std::unique_ptr<GameplayWorld> world;
    SpriteStateSwitcher* token = nullptr;
};
}  // namespace

TEST_F(Visuals_SpriteStateSwitcher, AFlightWaitsItsDelayTakesItsTimeAndEndsInTheCallbackThenDrifts)
{
    struct Case
    {
        bool randomDelay;
        bool fast;
        int minFrames;  // frames until the arrival, inclusive bounds
        int maxFrames;
    };
    // 0.7 s (1.0 s fast) on 0.02 s frames, after 0.1 to 0.4 s with a random delay.
    const Case cases[] = {{false, false, 35, 38}, {true, false, 40, 58}, {false, true, 50, 53}};
    // At 0.02 s a frame, 0.7 s is 35 frames and 1.0 s is 50. A random delay of 0.1 to 0.4 s adds 5
    // to 20 frames to the 35, giving 40 to 55. The upper bounds leave 3 frames for starting and
    // ending the tween.
    for (const Case& c : cases)
    {
        Arrivals().clear();
        // The case before ended at 0, the flight's target, so without this the next one would have
        // no distance to cover.
        token->get_transform()->set_localPosition(QuarnEngine::Vector3(-1.0f, 0.0f, 0.0f));
        token->MoveTo(mr::DelegateFromFunction<TokenArrivedHandler>(mr::StringFromUtf8("arrived"), &HeardArrival),
                      Bool::From(c.randomDelay), Bool::From(c.fast), 0.0f, 0.0f);
        EXPECT_FALSE(token->floating.IsTrue());
        EXPECT_TRUE(token->particles->get_gameObject()->get_activeSelf().IsTrue()) << "travel effects on from the call";
        // Four frames are 0.08 s, less than the shortest random delay of 0.1 s. A delayed flight
        // therefore cannot have moved yet, while an undelayed one must have.
        world->Frames(4);
        // The flight's easing reaches the tween as the engine's own kind: 13
        // fast, else 21 (a plain number would fall back to the default).
        TweenEngine* flight = token->GetComponent<TweenEngine>();
        ASSERT_NE(flight, nullptr);
        EXPECT_EQ(flight->easing, static_cast<EasingKind>(c.fast ? 13 : 21));
        if (c.randomDelay)
            EXPECT_FLOAT_EQ(X(), -1.0f) << "still waiting its delay";
        else
            EXPECT_GT(X(), -1.0f);
        // Counts the four frames already run. The limit of 80 lies above the largest bound, 58, so
        // a lost arrival fails the checks below instead of looping forever.
        int frames = 4;
        while (Arrivals().empty() && frames < 80)
        {
            world->Frames(1);
            ++frames;
        }
        EXPECT_GE(frames, c.minFrames) << c.randomDelay << c.fast;
        EXPECT_LE(frames, c.maxFrames) << c.randomDelay << c.fast;
        // Comparing the whole list also catches a callback that ran twice.
        EXPECT_EQ(Arrivals(), (std::vector<std::string>{"arrived token"}));
        EXPECT_FLOAT_EQ(X(), 0.0f);
        EXPECT_FALSE(token->particles->get_gameObject()->get_activeSelf().IsTrue()) << "travel effects off";
        EXPECT_FALSE(token->effectObject->get_gameObject()->get_activeSelf().IsTrue());
        EXPECT_TRUE(token->floating.IsTrue());
    }
    // The drift stays within its radius of the parent's origin, a new goal every 2 s.
    float farthest = 0.0f;
    // 250 frames are 5 s, enough for two full drift legs of 2 s and half of a third.
    for (int i = 0; i < 250; ++i)
    {
        world->Frames(1);
        const QuarnEngine::Vector3 at = token->get_transform()->get_localPosition();
        farthest = std::max(farthest, std::sqrt(at.x * at.x + at.y * at.y));
    }
    EXPECT_GT(farthest, 0.0f);
    // The radius is the component's own value, as the fixture sets none; the small addition
    // absorbs float rounding.
    EXPECT_LE(farthest, 0.15f + 1e-5f);
}

TEST_F(Visuals_SpriteStateSwitcher, FadesRunHalfASecondAfterTheirDelayAndVisibilityStopsThem)
{
    // The delay of 0.1 s is 5 frames, so after 4 the alpha must be untouched.
    token->Fade(Bool::From(false), 0.1f);
    world->Frames(4);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f) << "waiting its delay";
    std::vector<float> alphas;
    // With the 4 frames before, this makes 39 frames or 0.78 s, past the 0.6 s that delay and fade
    // take together.
    for (int i = 0; i < 35; ++i)
    {
        world->Frames(1);
        alphas.push_back(Alpha());
    }
    EXPECT_FLOAT_EQ(alphas.back(), 0.0f);
    EXPECT_TRUE(token->spriteRenderer->get_enabled().IsTrue()) << "the renderer stays enabled after a fade out";
    for (size_t i = 1; i < alphas.size(); ++i)
        EXPECT_LE(alphas[i], alphas[i - 1]) << i;

    // The alpha is still 0 from the fade out, so the rise seen after 5 frames can come only from
    // this fade.
    token->StartFade(1, 0.0f);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
    world->Frames(5);
    EXPECT_GT(Alpha(), 0.0f);
    token->SetVisible(Bool::From(true));
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    // A fade still running would write its own lower alpha in these frames.
    world->Frames(3);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f) << "the fade was stopped";
    token->SetVisible(Bool::From(false));
    EXPECT_FALSE(token->spriteRenderer->get_enabled().IsTrue());
}

TEST_F(Visuals_SpriteStateSwitcher, AnUnchangedStateChangesNothingAndANewOneCanFadeIn)
{
    // Half alpha is neither end of a fade, so a fade started by mistake would show.
    token->SetAlpha(0.5f);
    token->SetState(0, Bool::From(true));
    world->Frames(3);
    EXPECT_FLOAT_EQ(Alpha(), 0.5f) << "no fade for the same state";
    EXPECT_EQ(token->GetKind(), 0);

    // The alpha is read before a frame runs, so the call itself must set it to 0.
    token->SetState(1, Bool::From(true));
    EXPECT_EQ(token->GetKind(), 1);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f) << "the fade-in starts from 0";
    world->Frames(30);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    token->SetSortingOrder(7);
    EXPECT_EQ(token->GetSortingOrder(), 7);
}
