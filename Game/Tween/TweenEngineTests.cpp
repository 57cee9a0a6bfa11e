// The tween engine on real frames of the player loop (30 frames per second,
// a clock that moves only with the frames): argument tables, identities, the
// lifecycle with its callbacks, delays, loops, pauses, conflicts, the fixed
// phase for rigid bodies, and stopping, pausing, resuming and counting.
#include "Game/Tween/Testing/TweenFramesTestDefinitions.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenRigidBody.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using namespace tweentest;
// The managed face of a game object (the engine's own GameObject is the
// native class).
using TweenTarget = QuarnEngine::GameObject;
using QuarnEngine::Vector3;
using System::Collections::Hashtable;

namespace
{
// Values go into argument arrays as managed objects, so numbers are boxed. F fixes the type to
// float, whereas Boxed(0.1) would make a double and Boxed(int32_t{2}) an integer.
ManagedObject* F(float value) { return Boxed(value); }
ManagedObject* K(const char* key) { return Text(key); }

// The journal's update values as numbers.
std::vector<float> UpdateValues()
{
    // Works only while the updates in the journal carry numbers: std::stof throws on a line such
    // as "update(hello)", so a test that passes a text argument to its update callback has to
    // compare the journal's lines instead.
    std::vector<float> values;
    for (const std::string& line : Journal())
    {
        // The prefix "update(" has 7 characters, and the length minus 8 also drops the closing
        // bracket: "update(0.5)" has 11 characters, so 3 are taken from position 7, giving "0.5".
        if (line.rfind("update(", 0) == 0)
            values.push_back(std::stof(line.substr(7, line.size() - 8)));
    }
    return values;
}

int CountLines(const std::string& line)
{
    // Compares whole lines, so the argument in brackets is part of the match: "start(-)" counts
    // only starts that were sent without an argument.
    return static_cast<int>(std::count(Journal().begin(), Journal().end(), line));
}

// A float value tween from `from` to `to` on the object, linear, with the
// receiver's callbacks and the extra pairs.
void StartLinear(TweenTarget* target, float from, float to, std::initializer_list<ManagedObject*> extra = {})
{
    // Extra pairs must not repeat one of these keys, because a key given twice makes MakeArgTable
    // raise an ArgumentException. Linear easing is set explicitly since value tweens have another
    // default; with it and the range 0 to 1, the value sent to the callback equals the progress.
    const std::initializer_list<ManagedObject*> base = {
        K("from"), F(from), K("to"), F(to), K("easing"), Boxed(EasingKind::Linear),
        K("updateCallback"), Text("OnTweenUpdate"), K("startCallback"), Text("OnTweenStart"),
        K("completeCallback"), Text("OnTweenComplete")};
    // The array is sized to fit exactly: an unused slot would reach MakeArgTable as a null key or
    // value, and an odd length makes it log an error and return no table.
    auto* array = static_cast<ManagedArrayOf<ManagedObject*>*>(
        mr::ArrayNew(mr::ClassOf<ManagedObject>(), static_cast<int32_t>(base.size() + extra.size())));
    int32_t at = 0;
    for (ManagedObject* value : base)
        array->Set(at++, value);
    for (ManagedObject* value : extra)
        array->Set(at++, value);
    TweenEngine::StartValueTween(target, TweenEngine::MakeArgTable(array));
}
void StartLinearValue(TweenTarget* target, std::initializer_list<ManagedObject*> extra = {})
{
    StartLinear(target, 0.0f, 1.0f, extra);
}

// The float sums the tween makes of the frame deltas.
std::vector<float> ExpectedProgress(float delta, float duration)
{
    // Progress is stored before the delta is added, so the list starts at 0 and ends with the last
    // value below 1; the final 1 is not in it. With delta 0.25 and duration 1 it gives 0, 0.25,
    // 0.5, 0.75. The delta must be positive: with 0 and a positive duration the progress would
    // stay at 0 and the loop would not end.
    std::vector<float> values;
    float elapsed = 0.0f;
    float progress = 0.0f;
    while (progress < 1.0f)
    {
        values.push_back(progress);
        // Sums in float and divides afterwards, rather than multiplying a step index by the delta,
        // so that rounding builds up step by step and decides how many values there are.
        elapsed += delta;
        progress = elapsed / duration;
    }
    return values;
}

// Stands in for the physics side. Every target counts as having a body, and a move is only written
// down as text, so the object's transform stays where it was. The list is a function-local static
// that outlives a single test, so a test clears it before use.
struct RigidBodyRecorder
{
    static std::vector<std::string>& Moves()
    {
        static std::vector<std::string> moves;
        return moves;
    }
    static bool Has(TweenTarget*) { return true; }
    static void Move(TweenTarget*, const Vector3& position)
    {
        Moves().push_back(mr::StringToUtf8(position.ToString()));
    }
};
const TweenRigidBodyHook kRecordingBody = {&RigidBodyRecorder::Has, &RigidBodyRecorder::Move, nullptr};
}  // namespace

// --- Argument tables and identities ---

TEST_F(TweenFramesTest, ArgumentTablesAreBuiltFromPairsAndCleaned)
{
    // The numbers are deliberately an int32 and a double, so that the checks below can see both
    // being converted to float.
    Hashtable* table = TweenEngine::MakeArgTable(Pairs({K("Duration"), Boxed(int32_t{2}), K("delay"), Boxed(0.1), K("name"), Text("door")}));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_Count(), 3);
    Hashtable* cleaned = TweenEngine::NormalizeArgs(table);
    // Numbers become floats in the caller's table too; keys lower-case.
    EXPECT_TRUE(mr::ObjectEqualsStatic(table->get_Item(K("Duration")), F(2.0f)));
    EXPECT_TRUE(mr::ObjectEqualsStatic(cleaned->get_Item(K("duration")), F(2.0f)));
    // The cleaned table holds only the lower-case key, and looking up an absent key gives null
    // rather than raising.
    EXPECT_EQ(cleaned->get_Item(K("Duration")), nullptr);
    // The double 0.1 and the float nearest to it are different numbers, so the expected value has
    // to be narrowed in the same way.
    EXPECT_EQ(Unboxed<float>(cleaned->get_Item(K("delay"))), static_cast<float>(0.1));
    EXPECT_EQ(mr::StringToUtf8(static_cast<ManagedString*>(cleaned->get_Item(K("name")))), "door");

    struct Failure
    {
        const char* what;
        std::initializer_list<ManagedObject*> pairs;
        // False for the row that MakeArgTable alone has to reject. The other rows go through
        // NormalizeArgs as well: "Duration" and "duration" are different keys until they are
        // lower-cased.
        bool normalize;
        const char* exception;
    };
    const Failure failures[] = {
        {"a key twice", {K("x"), F(1.0f), K("x"), F(2.0f)}, false, "ArgumentException"},
        {"keys equal but for case", {K("Duration"), F(1.0f), K("duration"), F(2.0f)}, true, "ArgumentException"},
        {"a key without a value", {K("x"), F(1.0f), K("y"), nullptr}, true, "NullReferenceException"},
    };
    for (const Failure& failure : failures)
    {
        SCOPED_TRACE(failure.what);
        // The array is made outside RaisedBy, so that only building and cleaning the table can
        // produce the expected exception.
        ManagedArrayOf<ManagedObject*>* pairs = Pairs(failure.pairs);
        ManagedObject* raised = RaisedBy([&] {
            Hashtable* made = TweenEngine::MakeArgTable(pairs);
            if (failure.normalize)
                TweenEngine::NormalizeArgs(made);
        });
        EXPECT_EQ(ClassNameOf(raised), failure.exception);
    }
    // An odd count is a logged error and no table.
    EXPECT_EQ(TweenEngine::MakeArgTable(Pairs({K("x"), F(1.0f), K("y")})), nullptr);
    EXPECT_EQ(LoggedErrors().size(), 1u);
}

TEST_F(TweenFramesTest, TenThousandIdentitiesAreDistinctVersionFourUuids)
{
    std::set<std::string> seen;
    for (int i = 0; i < 10000; ++i)
    {
        const std::string id = mr::StringToUtf8(TweenEngine::NewTweenId());
        // The length is asserted first, which keeps the fixed positions read below inside the
        // string.
        ASSERT_EQ(id.size(), 36u) << id;
        for (size_t c = 0; c < id.size(); ++c)
        {
            if (c == 8 || c == 13 || c == 18 || c == 23)
                ASSERT_EQ(id[c], '-') << id;
            else
                ASSERT_TRUE((id[c] >= '0' && id[c] <= '9') || (id[c] >= 'a' && id[c] <= 'f')) << id;
        }
        // In the 8-4-4-4-12 layout, character 14 opens the third group and holds the version
        // digit. Character 19 opens the fourth group, where the variant bits 10 leave only 8, 9, a
        // or b.
        ASSERT_EQ(id[14], '4') << id;
        ASSERT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        seen.insert(id);
    }
    // The set drops duplicates, so one repeated identity would leave it with 9999 entries.
    EXPECT_EQ(seen.size(), 10000u);
}

TEST_F(TweenFramesTest, EnumeratedKeysTakeTheTypeOrAMemberNameElseWarnAndFallBack)
{
    TweenTarget* object = MakeObject("Knob");
    struct Case
    {
        const char* what;
        ManagedObject* easing;
        EasingKind expected;
        size_t warnings;
    };
    const Case cases[] = {
        {"the enumeration's type", Boxed(EasingKind::EaseInQuad), EasingKind::EaseInQuad, 0},
        {"a member name in any case", Text("eASEoUTbOUNCE"), EasingKind::EaseOutBounce, 0},
        {"a plain integer", Boxed(int32_t{3}), kEasingDefault, 1},
        {"no member", Text("Wobble"), kEasingDefault, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared for each row, because the expected number of warnings is per attach. The loop
        // name in the table is valid in every row, so a warning can come only from the easing.
        LoggedWarnings().clear();
        Hashtable* table = TweenEngine::MakeArgTable(Pairs({K("easing"), c.easing, K("loop"), Text("pingpong")}));
        TweenEngine* tween = TweenEngine::AttachTween(object, TweenEngine::NormalizeArgs(table));
        ASSERT_NE(tween, nullptr);
        EXPECT_EQ(tween->easing, c.expected);
        EXPECT_EQ(tween->loop, LoopKind::PingPong);
        // Neither space nor duration is in the table, so these two lines pin the defaults: Self
        // and one second.
        EXPECT_EQ(tween->space, QuarnEngine::Space::Self);
        EXPECT_EQ(tween->duration, 1.0f);
        EXPECT_EQ(LoggedWarnings().size(), c.warnings);
        EXPECT_EQ(tween->Curve(), TweenCurveFor(static_cast<int32_t>(c.expected)));
    }
}

// --- The lifecycle ---

TEST_F(TweenFramesTest, ASecondAtThirtyFramesAppliesEachStepsPreviousProgressThenExactlyTheEnd)
{
    TweenTarget* object = MakeObject("Bubble");
    AddReceiver(object);
    StartLinearValue(object);
    // Checked before any frame has run: the launch itself registers the tween, not its first step.
    EXPECT_EQ(TweenEngine::CountTweens(), 1);
    // One second is about 30 steps; the 10 frames beyond it leave room for the rounding of the
    // sums and would also show any update or callback sent after completion.
    Frames(40);
    const std::vector<float> expected = ExpectedProgress(static_cast<float>(1.0 / 30.0), 1.0f);
    std::vector<float> values = UpdateValues();
    // The expected count comes from the float sums instead of a fixed 30, since rounding decides
    // whether the thirtieth sum reaches 1 or one more step is needed.
    ASSERT_EQ(values.size(), expected.size() + 1) << "every step, then the exact end once more";
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-6f) << "step " << i;
    EXPECT_EQ(values.front(), 0.0f);
    EXPECT_EQ(values.back(), 1.0f);
    EXPECT_EQ(Journal().front(), "start(-)");
    EXPECT_EQ(Journal().back(), "complete(-)");
    EXPECT_EQ(CountLines("start(-)"), 1);
    EXPECT_EQ(CountLines("complete(-)"), 1);
    EXPECT_EQ(TweenEngine::CountTweens(), 0);
    EXPECT_EQ(TweenEngine::CountTweensOn(object), 0);
}

TEST_F(TweenFramesTest, ZeroDurationCompletesAtTheEndAndAZeroDeltaAtTheStart)
{
    TweenTarget* object = MakeObject("Flash");
    AddReceiver(object);
    // The first step applies progress 0. After it, a positive elapsed time divided by 0 is
    // infinite, which is past 1, so the tween ends on its exact end value. In the second half of
    // the test the division is 0 by 0, which gives NaN, and that compares false with everything.
    StartLinearValue(object, {K("duration"), F(0.0f)});
    Frames(3);
    EXPECT_EQ(UpdateValues(), (std::vector<float>{0.0f, 1.0f}));

    // Frames whose delta is 0 (time scale 0): the progress is undefined and
    // the tween completes at its start.
    Journal().clear();
    m_TimeManager->SetTimeScale(0.0f);
    StartLinearValue(object, {K("duration"), F(0.0f)});
    Frames(3);
    EXPECT_EQ(UpdateValues(), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(CountLines("complete(-)"), 1);
}

TEST_F(TweenFramesTest, LoopsPingPongAndDelaysSendTheirCallbacksInOrder)
{
    TweenTarget* object = MakeObject("Lamp");
    AddReceiver(object);

    // A loop without delay: the next cycle starts inside the completion,
    // before the finished cycle's complete callback.
    StartLinearValue(object, {K("loop"), Text("loop"), K("duration"), F(0.1f)});
    // 12 frames are 0.4 s, enough for at least two cycles of 0.1 s.
    Frames(12);
    std::vector<std::string> starts;
    for (size_t i = 0; i + 1 < Journal().size(); ++i)
    {
        // Only the snap to the exact end is written as "update(1)", so each match marks the end of
        // a cycle. The two lines after it must be the next cycle's start and then the finished
        // cycle's complete, in that order.
        if (Journal()[i] == "update(1)")
        {
            ASSERT_LT(i + 2, Journal().size());
            EXPECT_EQ(Journal()[i + 1], "start(-)") << "at " << i;
            EXPECT_EQ(Journal()[i + 2], "complete(-)") << "at " << i;
        }
    }
    EXPECT_GE(CountLines("complete(-)"), 2);
    // A loop does not end by itself. It is stopped and given a frame before the journal is
    // cleared, so that it adds no lines to the next part.
    TweenEngine::StopTweensOn(object);
    Frames(1);

    // Ping-pong: the second cycle runs from the end back to the start and
    // snaps to 0.
    Journal().clear();
    StartLinearValue(object, {K("loop"), Text("PingPong"), K("duration"), F(0.1f)});
    Frames(9);
    const std::vector<float> values = UpdateValues();
    ASSERT_GE(values.size(), 9u);
    EXPECT_EQ(values[0], 0.0f);
    // The search for 0 begins at the first 1, which skips the 0 that opens the forward cycle.
    // Sorting by greater allows equal neighbours, so a repeated 1 at the turn passes: 1, 1, 0.67,
    // 0.33, 0 is accepted, while 1, 0.33, 0.67, 0 is not.
    const auto top = std::find(values.begin(), values.end(), 1.0f);
    ASSERT_NE(top, values.end());
    const auto bottom = std::find(top, values.end(), 0.0f);
    ASSERT_NE(bottom, values.end()) << "the backwards cycle ends at exactly 0";
    EXPECT_TRUE(std::is_sorted(top, bottom + 1, std::greater<float>()));
    TweenEngine::StopTweensOn(object);
    Frames(1);

    // A loop with a delay of 1 s waits before every cycle; one start and one
    // complete per cycle.
    Journal().clear();
    StartLinearValue(object, {K("loop"), Text("loop"), K("duration"), F(0.1f), K("delay"), F(1.0f)});
    // The delay of 1 s is 30 frames, so 29 must show no start. The next 7 cover the rest of the
    // wait and the 3 or 4 frames of a 0.1 s cycle.
    Frames(29);
    EXPECT_EQ(CountLines("start(-)"), 0) << "still waiting";
    Frames(3 + 4);
    EXPECT_EQ(CountLines("start(-)"), 1);
    EXPECT_EQ(CountLines("complete(-)"), 1);
    // A copy of the whole journal, so that the comparison 20 frames later catches a line of any
    // kind, not just a start. 20 frames are less than the 30 of the delay; the 15 after them go
    // past it.
    const std::vector<std::string> afterFirst = Journal();
    Frames(20);
    EXPECT_EQ(Journal(), afterFirst) << "the next cycle waits its delay again";
    Frames(15);
    EXPECT_EQ(CountLines("start(-)"), 2);
}

TEST_F(TweenFramesTest, APauseInsideTheDelayStartsTheTweenAfterTheRestOfTheDelay)
{
    TweenTarget* object = MakeObject("Door");
    AddReceiver(object);
    StartLinearValue(object, {K("delay"), F(1.0f)});
    Frames(1 + 12); // the wait begins in the first frame; 0.4 s into it
    TweenEngine::PauseTweensOn(object);
    // A paused tween still counts as being on its object.
    ASSERT_EQ(TweenEngine::CountTweensOn(object), 1);
    // 60 frames are 2 s, far more than the 0.6 s left, so a wait that went on during the pause
    // would show up as a start.
    Frames(60);
    EXPECT_TRUE(Journal().empty()) << "paused";
    TweenEngine::ResumeTweensOn(object);
    // 0.6 s of game time after the resume: 18 frames.
    Frames(17);
    EXPECT_EQ(CountLines("start(-)"), 0);
    Frames(2);
    EXPECT_EQ(CountLines("start(-)"), 1);
}

TEST_F(TweenFramesTest, PausingDuringALoopsCycleWaitStopsOnlyTheFirstStartsWaitRoutine)
{
    TweenTarget* object = MakeObject("Beacon");
    AddReceiver(object);
    StartLinearValue(object, {K("loop"), Text("loop"), K("duration"), F(0.1f), K("delay"), F(1.0f)});
    // 30 frames of delay and 3 or 4 of the cycle fit into 40, and the second start is still well
    // away, so the pause below falls inside the wait between two cycles.
    Frames(40);
    ASSERT_EQ(CountLines("start(-)"), 1);
    ASSERT_EQ(CountLines("complete(-)"), 1);
    Frames(5); // some frames into the wait before the second cycle
    TweenEngine::PauseTweensOn(object);
    const size_t updates = UpdateValues().size();
    // The cycle routine runs on: the second cycle begins while paused, and
    // does not step.
    Frames(30);
    EXPECT_EQ(CountLines("start(-)"), 2);
    EXPECT_EQ(UpdateValues().size(), updates);
    // Resumed, the begun cycle steps again, and the delay routine waits the
    // rest of the delay and sends the start once more.
    TweenEngine::ResumeTweensOn(object);
    // The two blocks of frames separate two effects of the resume: within 10 frames the begun
    // cycle steps again without a new start, and only in the 15 after them does the delay routine
    // send its extra one.
    Frames(10);
    EXPECT_EQ(CountLines("start(-)"), 2);
    EXPECT_GT(UpdateValues().size(), updates);
    Frames(15);
    EXPECT_GE(CountLines("start(-)"), 3);
}

TEST_F(TweenFramesTest, APausedRunningTweenGoesOnFromWhereItStopped)
{
    TweenTarget* object = MakeObject("Fan");
    AddReceiver(object);
    StartLinearValue(object);
    Frames(10);
    TweenEngine::PauseTweens();
    const size_t before = UpdateValues().size();
    Frames(10);
    EXPECT_EQ(UpdateValues().size(), before);
    TweenEngine::ResumeTweens();
    // Exactly one frame, so the new value can be compared with the last one before the pause. The
    // difference must be a single delta of 1/30; had the 10 paused frames been counted, it would
    // be about eleven times that.
    Frames(1);
    const std::vector<float> values = UpdateValues();
    ASSERT_EQ(values.size(), before + 1);
    EXPECT_NEAR(values.back() - values[before - 1], 1.0f / 30.0f, 1e-6f);
}

TEST_F(TweenFramesTest, UnscaledTweensStepByRealTimeAtHalfTimeScale)
{
    TweenTarget* scaled = MakeObject("Scaled");
    TweenTarget* real = MakeObject("Real");
    AddReceiver(scaled);
    AddReceiver(real);
    m_TimeManager->SetTimeScale(0.5f);
    StartLinear(scaled, 0.0f, 1.0f);
    // Both tweens write to the same journal, so their ranges keep them apart: values from 10 up
    // belong to the unscaled one. Both ranges are 1 wide and last 1 s, so the difference between
    // two values is the time step itself, 1/60 s at half scale against 1/30 s.
    StartLinear(real, 10.0f, 11.0f, {K("unscaledTime"), Boxed(Bool::From(true))});
    Frames(4);
    std::vector<float> scaledValues, realValues;
    for (float value : UpdateValues())
        (value >= 10.0f ? realValues : scaledValues).push_back(value);
    ASSERT_EQ(scaledValues.size(), 4u);
    ASSERT_EQ(realValues.size(), 4u);
    EXPECT_NEAR(scaledValues[3] - scaledValues[2], 1.0f / 60.0f, 1e-5f) << "game time at half scale";
    EXPECT_NEAR(realValues[3] - realValues[2], 1.0f / 30.0f, 1e-5f) << "real time";
}

TEST_F(TweenFramesTest, TwoLaunchesInOneFrameEachReadTheirOwnTable)
{
    TweenTarget* object = MakeObject("Pair");
    AddReceiver(object);
    StartLinearValue(object, {K("name"), Text("first")});
    TweenEngine::StartValueTween(object, TweenEngine::MakeArgTable(Pairs({K("from"), F(10.0f), K("to"), F(20.0f), K("name"), Text("second"),
                                                                         K("updateCallback"), Text("OnTweenUpdate")})));
    // Read before any frame has run: both components exist at once, in launch order, and each
    // already has its own name and table.
    ManagedArrayOf<TweenEngine*>* tweens = object->GetComponents<TweenEngine>();
    ASSERT_EQ(tweens->length, 2);
    EXPECT_EQ(mr::StringToUtf8(tweens->Get(0)->name), "first");
    EXPECT_EQ(mr::StringToUtf8(tweens->Get(1)->name), "second");
    EXPECT_NE(tweens->Get(0)->args, tweens->Get(1)->args);
    EXPECT_EQ(tweens->Get(1)->easing, kEasingValueDefault) << "value tweens default to 21";
    Frames(1);
    const std::vector<float> values = UpdateValues();
    // Each tween's first step sends its own start value. Had the second launch overwritten the
    // first one's table, 10 would appear twice.
    EXPECT_EQ(values, (std::vector<float>{0.0f, 10.0f}));
}

TEST_F(TweenFramesTest, CallbacksGoToTheirReceiverWithTheirArgumentAndChildCopiesSendNone)
{
    TweenTarget* mover = MakeObject("Mover");
    TweenTarget* listener = MakeObject("Listener");
    AddReceiver(listener);
    // The mover has no receiver of its own, so lines can reach the journal only through the two
    // target keys. The capital in "UpdateCallbackTarget" also shows that the case of a key does
    // not matter.
    TweenEngine::StartMoveByTween(mover, TweenEngine::MakeArgTable(Pairs(
        {K("amount"), Boxed(Vector3(1.0f, 0.0f, 0.0f)), K("duration"), F(0.05f), K("updateCallback"), Text("OnTweenUpdate"),
         K("UpdateCallbackTarget"), listener, K("updateCallbackCallbackArg"), Text("hello"), K("completeCallback"),
         Text("OnTweenComplete"), K("completeCallbackTarget"), listener})));
    // The same on a child's copy: no callbacks at all.
    TweenEngine::StartMoveByTween(listener, TweenEngine::MakeArgTable(Pairs(
        {K("amount"), Boxed(Vector3(1.0f, 0.0f, 0.0f)), K("duration"), F(0.05f), K("updateCallback"), Text("OnTweenUpdate"),
         K("completeCallback"), Text("OnTweenComplete"), K("childCopy"), Boxed(Bool::From(true))})));
    Frames(5);
    ASSERT_GE(Journal().size(), 2u);
    // Every line but the last must be the mover's update with its argument. A callback from the
    // child copy, which runs on the listener itself, would add a line without "hello" or a second
    // complete.
    for (size_t i = 0; i + 1 < Journal().size(); ++i)
        EXPECT_EQ(Journal()[i], "update(hello)");
    EXPECT_EQ(Journal().back(), "complete(-)");
    EXPECT_EQ(CountLines("complete(-)"), 1);
    EXPECT_NEAR(listener->get_transform()->get_position().x, 1.0f, 1e-5f) << "the child's copy ran";
}

TEST_F(TweenFramesTest, ACompleteCallbackMayStartTheSameKindAgain)
{
    TweenTarget* object = MakeObject("Relay");
    AddReceiver(object);
    // The static lets the lambda reach the object without a capture.
    static TweenTarget* s_Object;
    s_Object = object;
    CompleteAction() = [] { TweenEngine::StartMoveByTween(s_Object, Vector3(1.0f, 0.0f, 0.0f), 0.1f); };
    TweenEngine::StartMoveByTween(object, TweenEngine::MakeArgTable(Pairs({K("amount"), Boxed(Vector3(1.0f, 0.0f, 0.0f)), K("duration"), F(0.1f),
                                                                          K("completeCallback"), Text("OnCompleteStartAgain")})));
    Frames(6);
    ASSERT_EQ(CountLines("complete(-)"), 1);
    // The second move carries no callbacks, so the chain ends after one repeat. Each move adds 1
    // to x, hence the final 2.
    CompleteAction() = nullptr;
    Frames(6);
    EXPECT_EQ(TweenEngine::CountTweensOn(object), 0) << "the second move ran and ended";
    EXPECT_NEAR(object->get_transform()->get_position().x, 2.0f, 1e-5f);
}

TEST_F(TweenFramesTest, ConflictsDropRepeatsReplaceChangesAndStopAtValueTweens)
{
    auto move = [](TweenTarget* target, float x) {
        TweenEngine::StartMoveTween(target, TweenEngine::MakeArgTable(Pairs({K("position"), Boxed(Vector3(x, 0.0f, 0.0f)), K("duration"), F(1.0f)})));
    };
    struct Case
    {
        const char* what;
        bool valueFirst;
        float secondX;
        int32_t left;
        float endX;
    };
    // In the last row the 10 s value tween is still running when the second move arrives, so the
    // conflict check ends at it and both moves stay: three tweens in all. The second move started
    // three frames later and ends later, so its 7 is the value that remains.
    const Case cases[] = {
        {"an exact repeat is dropped", false, 5.0f, 1, 5.0f},
        {"a changed repeat replaces the running one", false, 7.0f, 1, 7.0f},
        {"a value tween listed first ends the check", true, 7.0f, 3, 7.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TweenTarget* object = MakeObject("Crate");
        if (c.valueFirst)
            StartLinearValue(object, {K("duration"), F(10.0f)});
        move(object, 5.0f);
        Frames(3);
        move(object, c.secondX);
        Frames(2);
        EXPECT_EQ(TweenEngine::CountTweensOn(object), c.left);
        Frames(40);
        EXPECT_NEAR(object->get_transform()->get_position().x, c.endX, 1e-5f);
    }
}

TEST_F(TweenFramesTest, ARigidBodyTweenStepsInTheFixedPhaseAndMovesTheBody)
{
    // The tween is already marked viaRigidBody before its first frame, so the hook has to be in
    // place before the launch.
    SetTweenRigidBodyHook(&kRecordingBody);
    RigidBodyRecorder::Moves().clear();
    TweenTarget* object = MakeObject("Cart");
    TweenEngine::StartMoveTween(object, TweenEngine::MakeArgTable(Pairs({K("x"), F(1.0f), K("duration"), F(0.1f), K("easing"), Text("linear")})));
    ManagedArrayOf<TweenEngine*>* tweens = object->GetComponents<TweenEngine>();
    ASSERT_EQ(tweens->length, 1);
    TweenEngine* tween = tweens->Get(0);
    EXPECT_TRUE(tween->viaRigidBody.IsTrue());
    Frames(2);
    // The fixed step is 0.02 s: the progress moves in fixed steps, not frames.
    const float progress = tween->progress;
    // One fixed step is 0.02 / 0.1 = 0.2 of the progress, while a frame would be a third, leaving
    // a remainder of about 0.13. The added 1e-6 covers a sum that lands just under a multiple:
    // 0.5999999 would otherwise leave nearly 0.2 instead of nearly 0.
    EXPECT_NEAR(std::fmod(progress + 1e-6f, 0.2f), 0.0f, 1e-5f) << progress;
    EXPECT_FALSE(RigidBodyRecorder::Moves().empty());
    EXPECT_EQ(object->get_transform()->get_position().x, 0.0f) << "the body, not the transform, moves";
    SetTweenRigidBodyHook(nullptr);
}

TEST_F(TweenFramesTest, ValueTweenErrorsLaunchNothing)
{
    TweenTarget* object = MakeObject("Gauge");
    // In order: no start value, no end value, no update callback, and a start value whose type
    // differs from the end's. Each logs one error and attaches nothing, which is why the counts
    // are checked without running a frame.
    const std::initializer_list<ManagedObject*> cases[] = {
        {K("to"), F(1.0f), K("updateCallback"), Text("OnTweenUpdate")},
        {K("from"), F(0.0f), K("updateCallback"), Text("OnTweenUpdate")},
        {K("from"), F(0.0f), K("to"), F(1.0f)},
        {K("from"), Text("zero"), K("to"), F(1.0f), K("updateCallback"), Text("OnTweenUpdate")},
    };
    for (const auto& pairs : cases)
        TweenEngine::StartValueTween(object, TweenEngine::MakeArgTable(Pairs(pairs)));
    EXPECT_EQ(LoggedErrors().size(), 4u);
    EXPECT_EQ(TweenEngine::CountTweens(), 0);
    EXPECT_EQ(TweenEngine::CountTweensOn(object), 0);
    // A callback that is not a text: error, the component goes.
    LoggedErrors().clear();
    TweenEngine::StartValueTween(object, TweenEngine::MakeArgTable(Pairs({K("from"), F(0.0f), K("to"), F(1.0f), K("updateCallback"),
                                                                         Text("OnTweenUpdate"), K("startCallback"), F(3.0f)})));
    // The single error after two frames also shows that the bad callback is not reported again on
    // each step.
    Frames(2);
    EXPECT_EQ(LoggedErrors().size(), 1u);
    EXPECT_EQ(TweenEngine::CountTweensOn(object), 0);
}

// --- Stopping, pausing, resuming, counting ---

TEST_F(TweenFramesTest, KindPrefixesNamesAndChildrenSelectWhatStops)
{
    // The first two texts are joined to form the kind, and the third is a prefix of it in any
    // case: "mo" fits "moveby", but "movetox" is longer than "moveto" and cannot fit. A null
    // second part gives no match and does not raise.
    EXPECT_TRUE(TweenEngine::KindMatches(Text("move"), Text("to"), Text("MOVETO")));
    EXPECT_TRUE(TweenEngine::KindMatches(Text("move"), Text("by"), Text("mo")));
    EXPECT_FALSE(TweenEngine::KindMatches(Text("move"), Text("to"), Text("movetox")));
    EXPECT_FALSE(TweenEngine::KindMatches(Text("move"), nullptr, Text("moveto")));

    TweenTarget* parent = MakeObject("Panel");
    TweenTarget* child = MakeObject("Button", parent);
    // Three tweens on each object, all lasting 5 s so that none ends by itself during the test;
    // every drop in the counts below comes from a stop.
    for (TweenTarget* object : {parent, child})
    {
        TweenEngine::StartMoveByTween(object, Vector3(0.0f, 1.0f, 0.0f), 5.0f);
        StartLinearValue(object, {K("name"), Text("glow"), K("duration"), F(5.0f)});
        StartLinearValue(object, {K("duration"), F(5.0f)});
    }
    Frames(1);
    EXPECT_EQ(TweenEngine::CountTweens(), 6);
    EXPECT_EQ(TweenEngine::CountTweens(Text("move")), 2);
    // Both value tweens on the parent are of the kind "valuefloat", whether named or not.
    EXPECT_EQ(TweenEngine::CountTweensOn(parent, Text("valuefloat")), 2);

    TweenEngine::StopTweensOn(parent, Text("move"));
    // Each stop is given a frame before the components are counted.
    Frames(1);
    EXPECT_EQ(TweenEngine::CountTweensOn(parent), 2);
    EXPECT_EQ(TweenEngine::CountTweensOn(child), 3) << "without children the child keeps its move";
    // The last argument includes the children, so "glow" ends on both objects. That leaves one
    // tween on the parent and two on the child, three in the registry.
    TweenEngine::StopTweensOnByName(parent, Text("glow"), Bool::From(true));
    Frames(1);
    EXPECT_EQ(TweenEngine::CountTweensOn(parent), 1) << "the unnamed tween runs on";
    EXPECT_EQ(TweenEngine::CountTweensOn(child), 2);
    EXPECT_EQ(TweenEngine::CountTweens(), 3);

    TweenEngine::StopTweens();
    Frames(1);
    EXPECT_EQ(TweenEngine::CountTweens(), 0);
    EXPECT_EQ(TweenEngine::CountTweensOn(parent) + TweenEngine::CountTweensOn(child), 0);
}

TEST_F(TweenFramesTest, ADestroyedTargetLeavesTheRegistryAndNeverBreaksRegistryWideStops)
{
    TweenTarget* gone = MakeObject("Gone");
    TweenTarget* kept = MakeObject("Kept");
    StartLinearValue(gone, {K("duration"), F(5.0f)});
    StartLinearValue(kept, {K("duration"), F(5.0f)});
    Frames(1);
    QuarnEngine::Object::Destroy(gone);
    Frames(1);
    EXPECT_EQ(TweenEngine::CountTweens(), 1) << "the destroyed tween's table left the registry";
    // A table whose target went some other way is skipped.
    Hashtable* stray = TweenEngine::MakeArgTable(Pairs({K("target"), gone, K("id"), Text("stray")}));
    // Inserted at the front, so a walk from the start of the registry meets the table with the
    // destroyed target before the tween on the kept object. The count on that object then shows
    // that the stop got past it.
    TweenEngine::Registry()->Insert(0, stray);
    EXPECT_EQ(RaisedBy([] { TweenEngine::StopTweens(Text("value")); }), nullptr);
    EXPECT_EQ(RaisedBy([] { TweenEngine::PauseTweens(); }), nullptr);
    Frames(1);
    EXPECT_EQ(TweenEngine::CountTweensOn(kept), 0);
    EXPECT_EQ(RaisedBy([] { TweenEngine::StopTweens(); }), nullptr);
    EXPECT_EQ(TweenEngine::CountTweens(), 0);
    // Unlike a dead target inside the registry, a null target passed directly by the caller is not
    // skipped but raises.
    EXPECT_EQ(ClassNameOf(RaisedBy([] { TweenEngine::StopTweensOn(nullptr); })), "NullReferenceException");
}
