// The tutorial hints on real frames: show and hide timing (busy for 1.0 s,
// the finishing steps by name), one blink routine however often Show is
// called, WaitUntilIdle from a coroutine, the sorting layer after Hide(true)
// on a hidden and on a shown hint, the variant's extra object, and the
// interface table's hint rows; the animator's plays and the canvas's
// sorting-layer calls recorded through the scripting API's internal calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"

#include "Game/Core/GameServices.h"
#include "Game/UI/Panels/TutorialHints.h"
#include "Game/World/Props/ComponentUtil.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/Application.h"

namespace qe = QuarnEngine;
using qe::Vector2;

namespace
{
// The recorders below are plain functions with no object to hold state, so they share this one
// list. It outlives each test, which is why SetUp empties it.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Turns the state hash back into a readable name by hashing the two known state names and
// comparing; a hash that matches neither is recorded as "?", so a wrong state fails the comparison
// instead of passing unnoticed. A show recorded on layer -1 reads "play Show -1". The call is not
// passed on, so no animator state really plays in these tests.
void RecordPlay(qe::Animator*, int32_t hash, int32_t layer, float)
{
    const char* name = hash == qe::Animator::StringToHash(mr::StringFromUtf8(kHintShowState))   ? kHintShowState
                       : hash == qe::Animator::StringToHash(mr::StringFromUtf8(kHintHideState)) ? kHintHideState
                                                                                                 : "?";
    Calls().push_back(std::string("play ") + name + " " + std::to_string(layer));
}
// A raise goes by layer name and a restore by layer id, so the two texts tell which of them
// happened. Neither recorder changes the canvas.
void RecordLayerName(qe::Canvas*, ManagedString* name) { Calls().push_back("layer " + mr::StringToUtf8(name)); }
void RecordLayerId(qe::Canvas*, int32_t id) { Calls().push_back("layer id " + std::to_string(id)); }

// A coroutine that waits for the hint through the table's wait row, then
// notes the frame it resumed in.
struct WaitingRoutine : mr::Iterator
{
    // Must be set before the coroutine starts, since the first step yields it.
    ManagedObject* wait;
    // The test presets it to -1, a value no frame count reaches, to tell "never resumed" from any
    // real frame.
    int32_t resumedFrame;
    static Bool Step(mr::Iterator* self);
};
// Runs on through all tests of this file and is never reset, so only differences between two
// readings mean anything.
int s_Frame = 0;
const mr::IteratorVTable kWaitingTable = {{}, &WaitingRoutine::Step};
// Two steps: state 0 yields the wait object, which the coroutine runner drives to its end before
// it steps this routine again; the second step then notes the frame and ends the routine.
Bool WaitingRoutine::Step(mr::Iterator* self)
{
    WaitingRoutine* routine = static_cast<WaitingRoutine*>(self);
    if (routine->state == 0)
    {
        // The state moves on before the yield; left at 0, the routine would yield the same wait
        // again on its next step.
        routine->state = 1;
        routine->current = routine->wait;
        return Bool::From(true);
    }
    routine->resumedFrame = s_Frame;
    routine->current = nullptr;
    return Bool::From(false);
}

}  // namespace

QUARN_DECLARE_MANAGED_TYPE(WaitingRoutine);
QUARN_DEFINE_MANAGED_TYPE(WaitingRoutine)
{
    builder.Name("", "HintTestWaitingRoutine").Base<mr::Iterator>().VTable(&kWaitingTable);
    builder.Field("wait", &WaitingRoutine::wait).Field("resumedFrame", &WaitingRoutine::resumedFrame);
    // Ties the name MoveNext to the table slot that kWaitingTable fills with Step.
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

namespace
{
void AddHintTestClasses(mr::AssemblyBuilder& assembly) { assembly.Add<WaitingRoutine>(); }
// Before the player starts, the tests' routine joins the tests' assembly.
const bool s_HintTestClassesAdded = (gameplaytest::AddGameplayTestClasses(&AddHintTestClasses), true);
}  // namespace

namespace
{
// Fixture that swaps the animator's play and the canvas's two sorting-layer setters for the
// recorders while a test runs, and builds hints wired by hand.
class GameUI_TutorialHints : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        (void)s_HintTestClassesAdded;
        gameuitest::GameUiWorldTest::SetUp();
        typedef void PlayCall(qe::Animator*, int32_t, int32_t, float);
        // The text has to match the full managed signature, parameter types included, because it
        // picks one overload of Play; PlayCall states the same parameters on the native side.
        m_Calls.push_back(std::make_unique<mr::ScopedInternalCall>("QuarnEngine.Animator::Play(System.Int32,System.Int32,System.Single)",
                                                                   static_cast<PlayCall*>(&RecordPlay)));
        m_Calls.push_back(std::make_unique<mr::ScopedInternalCall>("QuarnEngine.Canvas::set_sortingLayerName(System.String)",
                                                                   &RecordLayerName));
        m_Calls.push_back(std::make_unique<mr::ScopedInternalCall>("QuarnEngine.Canvas::set_sortingLayerID(System.Int32)",
                                                                   &RecordLayerId));
        Calls().clear();
    }
    void TearDown() override
    {
        // The recorders are dropped before the world, so nothing the world's teardown calls is
        // written to the list.
        m_Calls.clear();
        gameuitest::GameUiWorldTest::TearDown();
    }

    // Builds a hint with an animator, a child canvas and a child indicator; the variant also gets
    // a child as its extra object. The out pointers are optional.
    template<class H>
    H* MakeHint(qe::GameObject** indicatorOut = nullptr, qe::GameObject** extraOut = nullptr)
    {
        qe::GameObject* object = world->MakeObject("Hint", Vector2(0.0f, 0.0f));
        // Inactive while it is put together, so that Awake waits until the fields are filled in.
        object->SetActive(Bool::From(false));
        object->AddComponent<qe::Animator>();
        qe::GameObject* canvas = world->MakeObject("HintCanvas", Vector2(0.0f, 0.0f), object);
        qe::GameObject* indicator = world->MakeObject("Indicator", Vector2(0.0f, 0.0f), object);
        // Off at the start, so an indicator found on later was turned on by the hint.
        indicator->SetActive(Bool::From(false));
        H* hint = object->AddComponent<H>();
        hint->hintCanvas = canvas->AddComponent<qe::Canvas>();
        hint->indicator = indicator->get_transform();
        // Decided at compile time: TutorialHint has no extraObject, so this block would not
        // compile for it.
        if constexpr (std::is_same_v<H, TutorialHintVariant>)
        {
            qe::GameObject* extra = world->MakeObject("Board", Vector2(0.0f, 0.0f), object);
            hint->extraObject = extra;
            if (extraOut != nullptr)
                *extraOut = extra;
        }
        // Awake runs here, with canvas, indicator and animator all in place.
        object->SetActive(Bool::From(true));
        if (indicatorOut != nullptr)
            *indicatorOut = indicator;
        return hint;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Counted before the world steps, so a coroutine that resumes during the n-th frame
            // reads the start value plus n.
            ++s_Frame;
            world->Frames(1);
        }
    }

    std::vector<std::unique_ptr<mr::ScopedInternalCall>> m_Calls;
};
}  // namespace


TEST_F(GameUI_TutorialHints, ShowBlinksOnceBusyForASecondAndHideRaisesOnlyAHintItHides)
{
    qe::GameObject* indicator = nullptr;
    TutorialHint* hint = MakeHint<TutorialHint>(&indicator);
    EXPECT_FALSE(hint->busy.IsTrue());
    EXPECT_EQ(hint->animator, hint->GetComponent<qe::Animator>()) << "taken at awake";

    // Hide(true) on a hidden hint: nothing, and no raise left behind.
    hint->Hide(Bool::From(true));
    EXPECT_TRUE(Calls().empty());

    hint->Show();
    hint->Show();
    EXPECT_TRUE(hint->shown.IsTrue());
    EXPECT_TRUE(hint->busy.IsTrue());
    // Layer -1 is recorded because the hint names no animator layer of its own.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"play Show -1"})) << "the second show does nothing";
    EXPECT_TRUE(indicator->get_activeSelf().IsTrue()) << "blinking: on";
    // One blink routine: off after 0.4 s, on again after 0.8 s (a new
    // world's first frame has no time: frame n is at 0.02 (n - 1) s).
    Frames(30);
    EXPECT_FALSE(indicator->get_activeSelf().IsTrue()) << "0.58 s";
    Frames(20);
    EXPECT_TRUE(indicator->get_activeSelf().IsTrue()) << "0.98 s";
    // Frame 54 is at 0.02 * 53 = 1.06 s, just past the busy second.
    Frames(4);
    EXPECT_FALSE(hint->busy.IsTrue()) << "idle after 1.0 s";
    EXPECT_FALSE(indicator->get_activeSelf().IsTrue()) << "the show-finished step turns the indicator off";
    Frames(31);
    // The blink keeps its own rhythm: off at about 0.4 s, on at 0.8, off at 1.2, on at 1.6. The
    // show-finished step at 1.0 s does not shift it; a routine that merely flipped the current
    // state would be off here.
    EXPECT_TRUE(indicator->get_activeSelf().IsTrue()) << "the blinking goes on without limit (1.68 s)";

    Calls().clear();
    hint->Hide(Bool::From(true));
    EXPECT_FALSE(hint->shown.IsTrue());
    EXPECT_TRUE(hint->busy.IsTrue());
    // The order matters too: the layer is raised before the hide state plays.
    EXPECT_EQ(Calls(), (std::vector<std::string>{std::string("layer ") + kHintTopLayer, "play Hide -1"}));
    const bool indicatorAtHide = indicator->get_activeSelf().IsTrue();
    // 0.6 s from 1.68 s ends at 2.28 s. A blink still running would have flipped once, at about
    // 2.0 s, so an unchanged indicator shows that it stopped.
    Frames(30);
    EXPECT_EQ(indicator->get_activeSelf().IsTrue(), indicatorAtHide) << "the blinking stopped";
    // 52 frames since the hide make 1.04 s, past the hide-finished step.
    Frames(22);
    EXPECT_FALSE(hint->busy.IsTrue());
    EXPECT_EQ(Calls().back(), "layer id " + std::to_string(hint->savedSortingLayer)) << "the saved layer back after the hide";
}

TEST_F(GameUI_TutorialHints, WaitUntilIdleResumesInTheFirstFrameAfterTheBusyStepAndAtOnceWhenIdle)
{
    TutorialHint* hint = MakeHint<TutorialHint>();
    const GameUiServices* ui = GetGameUiServices();
    ASSERT_NE(ui->tutorialHintWaitIdle, nullptr);
    ASSERT_EQ(ui->findTutorialHint(hint->get_gameObject(), false), hint);
    // The flag picks the class looked for, so a plain hint is not found as a variant.
    EXPECT_EQ(ui->findTutorialHint(hint->get_gameObject(), true), nullptr);

    struct Case
    {
        bool show;
        int expectedFrames;  // frames after the start before it resumes
    };
    // One busy second is 50 frames of 0.02 s, plus the new world's first frame without time: 51.
    // An idle hint gives 0. The check below allows one frame either way.
    for (const Case& c : {Case{true, 51}, Case{false, 0}})
    {
        if (c.show)
            ui->showTutorialHint(hint);
        WaitingRoutine* routine = mr::New<WaitingRoutine>();
        routine->wait = ui->tutorialHintWaitIdle(hint);
        routine->resumedFrame = -1;
        const int started = s_Frame;
        hint->StartCoroutine(reinterpret_cast<System::Collections::IEnumerator*>(routine));
        // Longer than the 51 frames of the first case, so the hint is idle again when the second
        // case starts.
        Frames(60);
        ASSERT_GE(routine->resumedFrame, 0) << c.show;
        EXPECT_NEAR(routine->resumedFrame - started, c.expectedFrames, 1) << (c.show ? "after a show" : "idle");
        EXPECT_FALSE(ui->tutorialHintBusy(hint));
    }
    // Through the table, a hide with the layer reset.
    Calls().clear();
    // The hint is still shown from the first case, so this hide takes effect and the list has a
    // first entry to read.
    ui->hideTutorialHint(hint, true);
    EXPECT_TRUE(ui->tutorialHintBusy(hint));
    EXPECT_EQ(Calls().front(), std::string("layer ") + kHintTopLayer);
}

TEST_F(GameUI_TutorialHints, TheVariantHidesItsExtraObjectOnShowAndHideAndShowsItOnRequest)
{
    qe::GameObject* extra = nullptr;
    TutorialHintVariant* hint = MakeHint<TutorialHintVariant>(nullptr, &extra);
    const GameUiServices* ui = GetGameUiServices();
    ASSERT_EQ(ui->findTutorialHint(hint->get_gameObject(), true), hint);
    // On before the show, so the check after it proves that the show turned it off.
    EXPECT_TRUE(extra->get_activeSelf().IsTrue());
    ui->showTutorialHint(hint);
    EXPECT_FALSE(extra->get_activeSelf().IsTrue());
    EXPECT_TRUE(hint->busy.IsTrue());
    ui->setHintButtonActive(hint, true);
    EXPECT_TRUE(extra->get_activeSelf().IsTrue());
    // Its click would board a station among the hint's parents; without one
    // it does nothing.
    ComponentUtil* relay = ComponentUtil::Get(extra);
    ASSERT_NE(relay->handler1Callback, nullptr);
    relay->handler1Callback->Invoke(extra);
    Frames(52);
    EXPECT_FALSE(hint->busy.IsTrue());
    // A hide of a hidden variant still hides the extra object, raises nothing.
    ui->hideTutorialHint(hint, false);
    EXPECT_FALSE(extra->get_activeSelf().IsTrue());
    // The hint was shown until the hide above, so its busy second has to pass before the next hide
    // can meet an idle, hidden hint.
    Frames(52);
    hint->SetExtraShown(Bool::From(true));
    // Drops the entries of the earlier show and hide, the restored layer among them.
    Calls().clear();
    hint->Hide(Bool::From(true));
    EXPECT_FALSE(extra->get_activeSelf().IsTrue());
    EXPECT_TRUE(Calls().empty()) << "already hidden";
}
