// The fade coroutines on the gameplay harness: real frames of the player
// loop step them, and the target's alpha is read after the start and after
// every frame. The expected alphas follow the fade rule with the frame
// deltas the engine reported, so the comparisons are exact.
//
// Canvas groups live in the UI canvas, which the engine does not build yet:
// a script component stands for each group and the test program registers
// the group's alpha calls over a table of its own. UI graphics come through the game core's UI table, also
// a double here.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameServices.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Visuals/VisualServices.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Mathf.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Color;
using QuarnEngine::Vector2;

namespace
{
// Alphas by object address, in a function-local static so that the map exists whenever a
// registered call first reaches it. It outlives each test, which is why SetUp clears it.
std::map<ManagedObject*, float>& GroupAlphas()
{
    static std::map<ManagedObject*, float> alphas;
    return alphas;
}
float FadeTestGetGroupAlpha(QuarnEngine::CanvasGroup* group)
{
    return GroupAlphas()[mr::CheckNull(group)];
}
// Testing for a live object, and not for a null pointer alone, is what makes a fade raise once its
// group is destroyed: the map is keyed by address and would still accept the value.
void FadeTestSetGroupAlpha(QuarnEngine::CanvasGroup* group, float value)
{
    if (!QuarnEngine::Object::op_Implicit(group).IsTrue())
        mr::RaiseNullReference();
    GroupAlphas()[group] = value;
}

// An entry here is what makes a component a graphic for the two functions below. A test that wants
// a graphic adds the component's colour first; a component without an entry is refused.
std::map<ManagedObject*, Color>& GraphicColors()
{
    static std::map<ManagedObject*, Color> colors;
    return colors;
}
bool FadeTestGraphicColor(QuarnEngine::Component* graphic, Color* color)
{
    auto found = GraphicColors().find(graphic);
    if (found == GraphicColors().end())
        return false;
    *color = found->second;
    return true;
}
// Looks the component up with find, since operator[] would add an entry and turn an unknown
// component into a graphic with the first write.
bool FadeTestSetGraphicColor(QuarnEngine::Component* graphic, Color color)
{
    auto found = GraphicColors().find(graphic);
    if (found == GraphicColors().end())
        return false;
    found->second = color;
    return true;
}

// The lambda runs during static initialisation, so the types and the alpha calls are registered
// before SetUp starts the player and makes objects. The constant itself carries nothing more;
// SetUp's check of it ties the tests to the registration.
const bool s_FadeClassesAdded = [] {
    RegisterGameBehaviours();
    RegisterGameVisuals();
    mr::RegisterInternalCallTyped<float(QuarnEngine::CanvasGroup*)>("QuarnEngine.CanvasGroup::get_alpha()",
                                                                    &FadeTestGetGroupAlpha);
    mr::RegisterInternalCallTyped<void(QuarnEngine::CanvasGroup*, float)>(
        "QuarnEngine.CanvasGroup::set_alpha(System.Single)", &FadeTestSetGroupAlpha);
    return true;
}();

typedef System::Collections::IEnumerator Routine;

// The alphas a fade applies, one per step (the start's first), with the
// deltas of the frames that followed the start.
std::vector<float> FadeModel(float from, float to, float duration, float startDelta, const std::vector<float>& deltas)
{
    // The first step runs inside StartCoroutine, before any frame of the run, so it adds
    // startDelta; deltas[0] is added by the second step, and so on. With 0.02 s a frame and a
    // duration of 0.5, a fade from 0 to 1 gives 0, 0.04, 0.08 and so on, up to 1 at about step 25.
    std::vector<float> steps;
    float t = 0.0f;
    size_t frame = 0;
    float delta = startDelta;
    for (;;)
    {
        // A duration of 0 or less is met at t = 0, so the list is the single end value: a fade
        // from 1 to 0 with a duration of -1 gives just 0.
        if (!(t < duration))
        {
            steps.push_back(to);
            return steps;
        }
        steps.push_back(QuarnEngine::Mathf::Lerp(from, to, t / duration));
        t += delta;
        if (frame >= deltas.size())
            return steps;
        delta = deltas[frame++];
    }
}

// The blink's alphas, one per step; a count of -1 is cut at the deltas' end.
std::vector<float> BlinkModel(int32_t count, float duration, float startDelta, const std::vector<float>& deltas)
{
    // Needs a duration above 0. With 0 or less the phase loop adds no step, and a count of -1
    // would then never leave the outer loop; the test of the blink without length spells out its
    // values instead.
    std::vector<float> steps;
    size_t frame = 0;
    float delta = startDelta;
    int32_t remaining = count;
    while (remaining > 0 || remaining == -1)
    {
        for (int phase = 0; phase < 2; ++phase)
        {
            const float from = phase == 0 ? 1.0f : 0.0f;
            // Each phase starts its own t at 0 and drops what the last one ran over, and no exact
            // end value is added. At 0.02 s a frame and 0.1 s a phase the values are 1, 0.8, 0.6,
            // 0.4, 0.2, then 0, 0.2, 0.4, 0.6, 0.8.
            float t = 0.0f;
            while (t < duration)
            {
                steps.push_back(QuarnEngine::Mathf::Lerp(from, 1.0f - from, t / duration));
                t += delta;
                if (frame >= deltas.size())
                    return steps;
                delta = deltas[frame++];
            }
        }
        // A count of -1 is left as it is, so only running out of deltas ends that list.
        if (remaining >= 1)
            --remaining;
    }
    return steps;
}

// The alpha after each step: the steps, then the last value held.
std::vector<float> Held(std::vector<float> steps, size_t length)
{
    // The list must not be empty, as back() needs an element. A blink of count 0 has no steps and
    // is compared with a literal list instead.
    while (steps.size() < length)
        steps.push_back(steps.back());
    steps.resize(length);
    return steps;
}

// Runs fades on a host component inside a fresh world for each test. Sprites are the engine's own,
// while group alphas and graphic colours live in the two maps above. Run leaves the frame deltas
// it saw in startDelta and deltas, and the next Run overwrites them, so a test builds its model
// from them right after the Run it belongs to.
class Visuals_FadeUtil : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_FadeClassesAdded);
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        world->Frames(1);
        host = world->MakeObject("FadeHost", Vector2(0.0f, 0.0f))->AddComponent<CoroutineHelpers>();
        // The maps are keyed by address, and an object of this test may get the address of one
        // from an earlier test; old entries would then pass for its own.
        GroupAlphas().clear();
        GraphicColors().clear();
        // Only the two colour entries are filled in. The table is installed by address, so ui is a
        // fixture member and must stay alive until TearDown takes it out.
        ui = GameUiServices{};
        ui.graphicColor = &FadeTestGraphicColor;
        ui.setGraphicColor = &FadeTestSetGraphicColor;
        SetGameUiServices(&ui);
    }
    void TearDown() override
    {
        SetGameUiServices(nullptr);
        world.reset();
    }

    QuarnEngine::SpriteRenderer* MakeSprite(Color color)
    {
        auto* sprite = world->MakeObject("Sprite", Vector2(0.0f, 0.0f))->AddComponent<QuarnEngine::SpriteRenderer>();
        sprite->set_color(color);
        return sprite;
    }
    // The engine cannot make canvas groups yet: a script component stands
    // for one, its alpha held by the test's calls.
    QuarnEngine::CanvasGroup* MakeGroup(float alpha)
    {
        QuarnEngine::Component* stand = world->MakeObject("Group", Vector2(0.0f, 0.0f))->AddComponent<CoroutineHelpers>();
        auto* group = static_cast<QuarnEngine::CanvasGroup*>(stand);
        GroupAlphas()[group] = alpha;
        return group;
    }

    // Starts the routine on the host, then runs `frames` frames; the read
    // alpha after the start and after each frame, and the frames' deltas.
    std::vector<float> Run(Routine* routine, int frames, const std::function<float()>& read,
                           const std::function<void(int)>& eachFrame = nullptr)
    {
        // Read before StartCoroutine, whose call already runs the first step with this delta.
        startDelta = QuarnEngine::Time::get_deltaTime();
        deltas.clear();
        std::vector<float> alphas;
        host->StartCoroutine(routine);
        alphas.push_back(read());
        for (int i = 1; i <= frames; ++i)
        {
            world->Frames(1);
            deltas.push_back(QuarnEngine::Time::get_deltaTime());
            alphas.push_back(read());
            // The callback comes after the read, so what it changes at frame i can first show in
            // alphas[i + 1].
            if (eachFrame)
                eachFrame(i);
        }
        return alphas;
    }

    std::unique_ptr<GameplayWorld> world;
    CoroutineHelpers* host = nullptr;
    GameUiServices ui{};
    float startDelta = 0.0f;
    std::vector<float> deltas;
};

// Runs each case for 30 frames and compares the whole list of alphas with the model, for both
// directions and for durations above, at and below 0. The group cases use a high end of 0.8, which
// a fade that ignored the target alpha would miss.
TEST_F(Visuals_FadeUtil, EachFadeShowsItsStartValueFirstAndItsExactEndValueLast)
{
    struct Case
    {
        const char* name;
        bool group;
        bool show;
        float duration;
        bool deactivate;
        float targetAlpha;
        // Frames until the end value (the start counts as step 0).
        size_t endStep;
    };
    const Case cases[] = {
        {"sprite show 0.5", false, true, 0.5f, false, 1.0f, 25},
        {"sprite hide 0.5", false, false, 0.5f, false, 1.0f, 25},
        {"sprite show 0", false, true, 0.0f, false, 1.0f, 0},
        {"sprite hide -1", false, false, -1.0f, false, 1.0f, 0},
        {"group show 0.5 deactivating", true, true, 0.5f, true, 0.8f, 25},
        {"group hide 0.5 kept", true, false, 0.5f, false, 0.8f, 25},
        {"group hide 0 deactivating", true, false, 0.0f, true, 0.8f, 0},
        {"group show -1 kept", true, true, -1.0f, false, 0.8f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QuarnEngine::SpriteRenderer* sprite = nullptr;
        QuarnEngine::CanvasGroup* group = nullptr;
        Routine* routine = nullptr;
        std::function<float()> read;
        if (c.group)
        {
            group = MakeGroup(0.5f);
            routine = FadeUtil::FadeCanvasGroup(group, Bool::From(c.show), Bool::From(c.deactivate), c.duration,
                                                c.targetAlpha);
            read = [group] { return GroupAlphas()[group]; };
        }
        else
        {
            // An opaque sprite shown again still starts from 0.
            sprite = MakeSprite(Color(0.2f, 0.4f, 0.6f, 1.0f));
            routine = FadeUtil::FadeSprite(sprite, Bool::From(c.show), c.duration);
            read = [sprite] { return sprite->get_color().a; };
        }
        QuarnEngine::GameObject* object = c.group ? group->get_gameObject() : sprite->get_gameObject();
        // Entry i belongs to frame i + 1, as the callback first runs after frame 1. With an end
        // step of 25 and deactivation, frames 1 to 24 must read active and 25 to 30 inactive; with
        // an end step of 0 all 30 read inactive.
        std::vector<bool> active;
        const std::vector<float> alphas =
            Run(routine, 30, read, [&](int) { active.push_back(object->get_activeSelf().IsTrue()); });

        const float high = c.group ? c.targetAlpha : 1.0f;
        const float from = c.show ? 0.0f : high;
        const float to = c.show ? high : 0.0f;
        const std::vector<float> steps = FadeModel(from, to, c.duration, startDelta, deltas);
        // 25 steps of 0.02 s make 0.5 s within a float's rounding either way.
        const size_t endStep = steps.size() - 1;
        EXPECT_GE(endStep, c.endStep);
        EXPECT_LE(endStep, c.endStep == 0 ? 0 : c.endStep + 1);
        EXPECT_EQ(alphas, Held(steps, alphas.size()));
        EXPECT_EQ(alphas.front(), c.duration > 0.0f ? from : to);
        EXPECT_EQ(alphas.back(), to);
        if (sprite != nullptr)
        {
            const Color color = sprite->get_color();
            EXPECT_EQ(color.r, 0.2f);
            EXPECT_EQ(color.b, 0.6f);
        }
        // The end action runs in the end step only, whether shown or hidden.
        for (size_t frame = 1; frame <= active.size(); ++frame)
            EXPECT_EQ(active[frame - 1], !(c.deactivate && frame >= endStep)) << "frame " << frame;
    }
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());
}

TEST_F(Visuals_FadeUtil, AFadeOfLengthZeroOrLessEndsInItsFirstStepAndResetIsRefused)
{
    QuarnEngine::SpriteRenderer* sprite = MakeSprite(Color(1.0f, 1.0f, 1.0f, 1.0f));
    for (float duration : {0.0f, -1.0f})
    {
        Routine* routine = FadeUtil::FadeSprite(sprite, Bool::From(false), duration);
        // Steps the iterator by hand, without a host, because the return value of the step is what
        // shows that the fade has ended: false on the first call means it never yielded.
        EXPECT_FALSE(mr::IteratorMoveNext(routine).IsTrue());
        EXPECT_EQ(sprite->get_color().a, 0.0f);
    }
    Routine* running = FadeUtil::FadeSprite(sprite, Bool::From(true), 0.5f);
    EXPECT_TRUE(mr::IteratorMoveNext(running).IsTrue());
    EXPECT_EQ(mr::IteratorCurrent(running), nullptr);
    EXPECT_EQ(mrtest::ClassNameOf(mrtest::RaisedBy([&] {
                  mr::InterfaceTableOf<System::Collections::IEnumeratorVTable>(
                      running, mr::ClassOf<System::Collections::IEnumerator>())
                      ->Reset(running);
              })),
              "NotSupportedException");
    // A missing target ends the first step and touches nothing.
    EXPECT_FALSE(mr::IteratorMoveNext(FadeUtil::FadeSprite(nullptr, Bool::From(true), 0.5f)).IsTrue());
    EXPECT_FALSE(mr::IteratorMoveNext(FadeUtil::FadeCanvasGroup(nullptr, Bool::From(true), Bool::From(true), 0.5f,
                                                                1.0f))
                     .IsTrue());
}

TEST_F(Visuals_FadeUtil, TheDelayedGroupFadeWaitsWithoutTouchingTheAlphaThenFadesFromItsFixedStart)
{
    QuarnEngine::CanvasGroup* group = MakeGroup(0.3f);
    Routine* routine = FadeUtil::FadeCanvasGroupDelayed(group, Bool::From(true), Bool::From(false), 0.1f, 0.2f, 1.0f);
    const std::vector<float> alphas = Run(routine, 30, [group] { return GroupAlphas()[group]; });
    // Counts the values still at 0.3, the one after the start included. The group begins at 0.3
    // while the fade begins at 0, so the first changed value marks the end of the wait.
    size_t waited = 0;
    while (waited < alphas.size() && alphas[waited] == 0.3f)
        ++waited;
    // About five frames of 0.02 s, then the fade from 0 over about ten more.
    EXPECT_GE(waited, 5u);
    EXPECT_LE(waited, 7u);
    ASSERT_LT(waited, alphas.size());
    EXPECT_EQ(alphas[waited], 0.0f);
    size_t ended = waited;
    while (ended < alphas.size() && alphas[ended] != 1.0f)
    {
        if (ended > waited)
            EXPECT_GT(alphas[ended], alphas[ended - 1]);
        ++ended;
    }
    // 0.2 s at 0.02 s a frame is ten steps below the duration, or eleven when the float sum falls
    // just short, and the next value is exactly 1.
    EXPECT_GE(ended - waited, 10u);
    EXPECT_LE(ended - waited, 11u);
    EXPECT_EQ(alphas.back(), 1.0f);
    EXPECT_TRUE(group->get_gameObject()->get_activeSelf().IsTrue());
}

TEST_F(Visuals_FadeUtil, ABlinkOfTwoRunsFourPhasesAndEndsJustUnderOpaqueWhileZeroChangesNothing)
{
    QuarnEngine::SpriteRenderer* sprite = MakeSprite(Color(1.0f, 0.5f, 1.0f, 0.7f));
    const std::vector<float> none = Run(FadeUtil::BlinkSprite(sprite, 0, 0.1f), 3, [sprite] { return sprite->get_color().a; });
    EXPECT_EQ(none, std::vector<float>(4, 0.7f));
    for (int32_t count : {-2, -5})
        EXPECT_FALSE(mr::IteratorMoveNext(FadeUtil::BlinkSprite(sprite, count, 0.1f)).IsTrue());
    EXPECT_EQ(sprite->get_color().a, 0.7f);

    const std::vector<float> alphas =
        Run(FadeUtil::BlinkSprite(sprite, 2, 0.1f), 30, [sprite] { return sprite->get_color().a; });
    const std::vector<float> steps = BlinkModel(2, 0.1f, startDelta, deltas);
    // Four phases of five frames each (0.1 s at 0.02 s a frame).
    EXPECT_GE(steps.size(), 20u);
    EXPECT_LE(steps.size(), 24u);
    EXPECT_EQ(alphas, Held(steps, alphas.size()));
    EXPECT_LT(alphas.back(), 1.0f);
    // The last step of a phase in is 0.8 with five steps, or just under 1 with a sixth. Either is
    // above the sprite's first alpha of 0.7, so the held value comes from the blink.
    EXPECT_GT(alphas.back(), 0.7f);
    EXPECT_EQ(sprite->get_color().g, 0.5f);
}

TEST_F(Visuals_FadeUtil, AnEndlessBlinkWithoutLengthTakesOneFramePerPhase)
{
    QuarnEngine::SpriteRenderer* sprite = MakeSprite(Color(1.0f, 1.0f, 1.0f, 1.0f));
    const std::vector<float> alphas =
        Run(FadeUtil::BlinkSprite(sprite, -1, 0.0f), 5, [sprite] { return sprite->get_color().a; });
    // The phase out applies its end value 0 in the start step and the phase in applies 1 one frame
    // later, so six readings hold three blinks.
    EXPECT_EQ(alphas, std::vector<float>({0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}));
    host->StopAllCoroutines();
}

TEST_F(Visuals_FadeUtil, AStoppedFadeKeepsItsLastAlphaAndADestroyedTargetEndsTheFadeWithOneException)
{
    // The owner's object deactivated: the fade stops where it was.
    QuarnEngine::SpriteRenderer* sprite = MakeSprite(Color(1.0f, 1.0f, 1.0f, 1.0f));
    const std::vector<float> alphas = Run(FadeUtil::FadeSprite(sprite, Bool::From(true), 0.5f), 10,
                                          [sprite] { return sprite->get_color().a; },
                                          [this](int frame) {
                                              // Frame 5 has been read by now, at about 5 * 0.02 /
                                              // 0.5 = 0.2. The fade gets no further step, so the
                                              // reading after frame 10 must equal it.
                                              if (frame == 5)
                                                  host->get_gameObject()->SetActive(Bool::From(false));
                                          });
    EXPECT_GT(alphas[5], 0.0f);
    EXPECT_LT(alphas[5], 0.5f);
    EXPECT_EQ(alphas.back(), alphas[5]);
    host->get_gameObject()->SetActive(Bool::From(true));

    // The group's object destroyed mid-fade: the next step raises the
    // null-reference exception (which ends a started coroutine); a started
    // one goes quietly on to the frames after.
    QuarnEngine::CanvasGroup* group = MakeGroup(1.0f);
    Routine* fade = FadeUtil::FadeCanvasGroup(group, Bool::From(false), Bool::From(true), 0.5f, 1.0f);
    // Two steps are taken before the group is destroyed. The first step ends quietly on a dead
    // target, so only a fade already past it can raise.
    EXPECT_TRUE(mr::IteratorMoveNext(fade).IsTrue());
    EXPECT_TRUE(mr::IteratorMoveNext(fade).IsTrue());
    QuarnEngine::CanvasGroup* started = MakeGroup(1.0f);
    host->StartCoroutine(FadeUtil::FadeCanvasGroup(started, Bool::From(false), Bool::From(true), 0.5f, 1.0f));
    world->Frames(3);
    world->DestroyNow(group->get_gameObject());
    world->DestroyNow(started->get_gameObject());
    EXPECT_EQ(mrtest::ClassNameOf(mrtest::RaisedBy([&] { mr::IteratorMoveNext(fade); })), "NullReferenceException");
    world->Frames(30);
    EXPECT_TRUE(host->get_gameObject()->get_activeSelf().IsTrue());
}

TEST_F(Visuals_FadeUtil, AGraphicFadeKeepsItsColourAndSetSpriteShownWritesWhite)
{
    QuarnEngine::GameObject* object = world->MakeObject("Label", Vector2(0.0f, 0.0f));
    QuarnEngine::Component* graphic = object->AddComponent<CoroutineHelpers>();
    GraphicColors()[graphic] = Color(0.1f, 0.2f, 0.3f, 1.0f);
    const std::vector<float> alphas = Run(FadeUtil::FadeGraphic(graphic, Bool::From(false), 0.4f), 25,
                                          [graphic] { return GraphicColors()[graphic].a; });
    EXPECT_EQ(alphas, Held(FadeModel(1.0f, 0.0f, 0.4f, startDelta, deltas), alphas.size()));
    EXPECT_EQ(GraphicColors()[graphic].g, 0.2f);

    // A live object that is no graphic: the first colour access raises.
    EXPECT_EQ(mrtest::ClassNameOf(mrtest::RaisedBy([&] {
                  mr::IteratorMoveNext(FadeUtil::FadeGraphic(host, Bool::From(true), 0.4f));
              })),
              "NullReferenceException");

    QuarnEngine::SpriteRenderer* sprite = MakeSprite(Color(0.1f, 0.2f, 0.3f, 0.4f));
    FadeUtil::SetSpriteShown(sprite, Bool::From(false));
    const Color hidden = sprite->get_color();
    // The red, green and blue of the sprite are replaced as well, unlike in a fade, which keeps
    // them.
    EXPECT_EQ(std::vector<float>({hidden.r, hidden.g, hidden.b, hidden.a}), std::vector<float>({1.0f, 1.0f, 1.0f, 0.0f}));
    FadeUtil::SetSpriteShown(sprite, Bool::From(true));
    EXPECT_EQ(sprite->get_color().a, 1.0f);
    EXPECT_EQ(mrtest::ClassNameOf(mrtest::RaisedBy([&] { FadeUtil::SetSpriteShown(nullptr, Bool::From(true)); })),
              "NullReferenceException");
}

TEST_F(Visuals_FadeUtil, TheVisualsTableFadesSpritesForTheGameCore)
{
    InstallGameVisualServices();
    const GameVisualServices* visuals = GetGameVisualServices();
    ASSERT_NE(visuals, nullptr);
    ASSERT_NE(visuals->fadeSprite, nullptr);
    EXPECT_NE(visuals->fitOrthoSize, nullptr) << "the ortho fitter's refit is installed with it";
    QuarnEngine::SpriteRenderer* sprite = MakeSprite(Color(1.0f, 1.0f, 1.0f, 1.0f));
    // The table gives back a plain ManagedObject that nothing has started, so the test steps it
    // itself. The sprite begins opaque; alpha 0 after one step shows that the sprite and the show
    // flag both got through.
    ManagedObject* routine = visuals->fadeSprite(sprite, true, 0.5f);
    EXPECT_TRUE(mr::IteratorMoveNext(routine).IsTrue());
    EXPECT_EQ(sprite->get_color().a, 0.0f);
}
}  // namespace
