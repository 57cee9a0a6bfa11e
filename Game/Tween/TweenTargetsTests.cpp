// The target generation and the apply steps on objects built in code: each
// preparation's start and end values, durations from a speed, the shortest
// turn, paths with their joined start and closed ends, the refusals that
// end a tween, and the steps' writes (transforms, the update callback's
// argument, colours through stand-in GUI textures and lights, an audio
// source's volume and pitch through stand-in calls, the rigid-body hook),
// with the punch curve.
#include "Game/Tween/Testing/TweenFramesTestSupport.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenRigidBody.h"
#include "Game/Tween/TweenSteps.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/ManagedAudioSource.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using namespace tweentest;
using QuarnEngine::Color;
using QuarnEngine::Vector3;
using System::Collections::Hashtable;
typedef QuarnEngine::GameObject TargetObject;

namespace
{
// Table values have to be boxed with their exact type, so these helpers make floats and vectors
// that Unbox accepts.
ManagedObject* Num(float value) { return Boxed(value); }
ManagedObject* Vec(float x, float y, float z) { return Boxed(Vector3(x, y, z)); }
ManagedObject* Name(const char* key) { return Text(key); }

// A tween of the kind and sub-kind launched on the object with the pairs
// (cleaned), linear unless the pairs name an easing; not prepared yet.
TweenEngine* LaunchKind(TargetObject* target, const char* kind, const char* subkind, std::initializer_list<ManagedObject*> pairs)
{
    Hashtable* table = TweenEngine::NormalizeArgs(TweenEngine::MakeArgTable(Pairs(pairs)));
    // Linear easing makes the expected values plain arithmetic: half the progress is half the way.
    if (!table->ContainsKey(Text("easing")).IsTrue())
        table->set_Item(Text("easing"), Boxed(EasingKind::Linear));
    table->set_Item(Text("kind"), Text(kind));
    // A null sub-kind leaves the key out altogether, which is the form the one-shot audio tween
    // takes.
    if (subkind != nullptr)
        table->set_Item(Text("subkind"), Text(subkind));
    return TweenEngine::AttachTween(target, table);
}

// Runs one step at a chosen progress without any frame time. PrepareValues must have stored a step
// first, since the pointer is called unchecked.
void StepAt(TweenEngine* tween, float progress)
{
    tween->progress = progress;
    reinterpret_cast<TweenApplyStep>(tween->applyStep)(tween);
}

// For kinds that fill vecSlots only; the array and the index are not checked.
Vector3 Slot(TweenEngine* tween, int32_t index)
{
    return tween->vecSlots->Data()[index];
}

void ExpectVector(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

void ExpectColor(const Color& actual, const Color& expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-5f);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
    EXPECT_NEAR(actual.a, expected.a, 1e-5f);
}

// Looks for the tween's own table by identity, so another tween with equal values does not count.
// The loop stops at size, as the list's array may be longer than its contents.
bool InRegistry(TweenEngine* tween)
{
    auto* registry = TweenEngine::Registry();
    for (int32_t i = 0; i < registry->size; ++i)
    {
        if (registry->items->Data()[i] == tween->args)
            return true;
    }
    return false;
}

QuarnEngine::Transform* TransformOf(TargetObject* object)
{
    return object->get_transform();
}

// Stands in for the rigid-body calls and records what it is given. The vectors are static and
// outlive a test, so a test clears them before it counts.
struct RecordedBody
{
    static std::vector<Vector3>& Moves()
    {
        static std::vector<Vector3> moves;
        return moves;
    }
    static std::vector<Vector3>& Turns()
    {
        static std::vector<Vector3> turns;
        return turns;
    }
    // Claims a body for every object, so any tween launched while this hook is set is taken for
    // one on a rigid body.
    static bool Has(TargetObject*) { return true; }
    static void Move(TargetObject*, const Vector3& position) { Moves().push_back(position); }
    // Turns are kept as Euler angles so that they compare directly with expected degrees.
    static void Turn(TargetObject*, const QuarnEngine::Quaternion& rotation) { Turns().push_back(rotation.GetEulerAngles()); }
};
const TweenRigidBodyHook kRecordedBody = {&RecordedBody::Has, &RecordedBody::Move, &RecordedBody::Turn};
}  // namespace

TEST_F(TweenFramesTest, PreparationsLeaveTheStartAndEndOfEveryKind)
{
    struct Case
    {
        const char* what;
        Vector3 position, angles, scale;
        const char* kind;
        const char* subkind;
        std::initializer_list<ManagedObject*> pairs;
        Vector3 start, end;
        float duration; // negative: the default 1
    };
    const Vector3 origin(0, 0, 0), unit(1, 1, 1);
    // The durations are distance over speed: (3, 4, 0) at 2 gives 5 / 2 = 2.5, the scale from (1,
    // 1, 1) to (1, 4, 5) at 10 gives 5 / 10 = 0.5, and 270 degrees at 90 give 3. For shake and
    // punch the second vector is the amount, with 0 on the axes not given. The shake with a speed
    // still expects the default duration.
    const Case cases[] = {
        {"move to at a speed", origin, origin, unit, "move", "to", {Name("position"), Vec(3, 4, 0), Name("speed"), Num(2)}, origin, {3, 4, 0}, 2.5f},
        {"move to one axis", {1, 2, 3}, origin, unit, "move", "to", {Name("x"), Num(5)}, {1, 2, 3}, {5, 2, 3}, -1},
        {"move to an ignored value", {1, 2, 3}, origin, unit, "move", "to", {Name("position"), Text("there")}, {1, 2, 3}, {1, 2, 3}, -1},
        {"move add", {1, 1, 1}, origin, unit, "move", "add", {Name("amount"), Vec(1, 2, 3)}, {1, 1, 1}, {2, 3, 4}, -1},
        {"move by one axis", {1, 1, 1}, origin, unit, "move", "by", {Name("y"), Num(2)}, {1, 1, 1}, {1, 3, 1}, -1},
        {"scale by", origin, origin, {1, 2, 3}, "scale", "by", {Name("amount"), Vec(2, 0.5f, 1)}, {1, 2, 3}, {2, 1, 3}, -1},
        {"scale add one axis", origin, origin, unit, "scale", "add", {Name("y"), Num(1)}, unit, {1, 2, 1}, -1},
        {"scale by one axis", origin, origin, {1, 2, 3}, "scale", "by", {Name("z"), Num(3)}, {1, 2, 3}, {1, 2, 9}, -1},
        {"scale to at a speed", origin, origin, unit, "scale", "to", {Name("scale"), Vec(1, 4, 5), Name("speed"), Num(10)}, unit, {1, 4, 5}, 0.5f},
        {"rotate to 350 -> 10 turns 20 degrees", origin, {0, 350, 0}, unit, "rotate", "to", {Name("y"), Num(10)}, {0, 350, 0}, {0, 370, 0}, -1},
        {"rotate to 10 -> 350", origin, {0, 10, 0}, unit, "rotate", "to", {Name("rotation"), Vec(0, 350, 0)}, {0, 10, 0}, {0, -10, 0}, -1},
        {"rotate to 0 -> 720: one correction", origin, origin, unit, "rotate", "to", {Name("rotation"), Vec(0, 720, 0)}, origin, {0, 360, 0}, -1},
        {"rotate by 1.5 turns is not shortened", origin, origin, unit, "rotate", "by", {Name("amount"), Vec(0, 1.5f, 0)}, origin, {0, 540, 0}, -1},
        {"rotate by half a turn on y", origin, {0, 30, 0}, unit, "rotate", "by", {Name("y"), Num(0.5f)}, {0, 30, 0}, {0, 210, 0}, -1},
        {"rotate add", origin, origin, unit, "rotate", "add", {Name("amount"), Vec(0, 270, 0), Name("speed"), Num(90)}, origin, {0, 270, 0}, 3},
        {"shake position on one axis", {4, 5, 6}, origin, unit, "shake", "position", {Name("y"), Num(0.4f)}, {4, 5, 6}, {0, 0.4f, 0}, -1},
        {"shake position ignores a speed", origin, origin, unit, "shake", "position", {Name("amount"), Vec(1, 0, 0), Name("speed"), Num(3)}, origin, {1, 0, 0}, -1},
        {"punch scale", origin, origin, {2, 2, 2}, "punch", "scale", {Name("amount"), Vec(1, 1, 0)}, {2, 2, 2}, {1, 1, 0}, -1},
        {"punch position", {1, 2, 3}, origin, unit, "punch", "position", {Name("x"), Num(2)}, {1, 2, 3}, {2, 0, 0}, -1},
        {"look at a point about y only", origin, origin, unit, "look", "to", {Name("facetarget"), Vec(10, 5, 10), Name("axis"), Text("y")}, origin, {0, 45, 0}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TargetObject* object = MakeObject("Prepared");
        // The pose is set before the launch and the preparation, which reads its start values from
        // the object.
        TransformOf(object)->set_position(c.position);
        TransformOf(object)->SetEulerAngles(c.angles);
        TransformOf(object)->set_localScale(c.scale);
        TweenEngine* tween = LaunchKind(object, c.kind, c.subkind, c.pairs);
        ASSERT_TRUE(tween->PrepareValues());
        ASSERT_NE(tween->applyStep, nullptr);
        // The tolerance is wider than the default because many of these values are Euler angles
        // read back from a transform.
        ExpectVector(Slot(tween, 0), c.start, 2e-3f);
        ExpectVector(Slot(tween, 1), c.end, 2e-3f);
        // A negative duration in the row stands for the default of 1, which shows that a
        // preparation without a speed left it alone.
        EXPECT_NEAR(tween->duration, c.duration < 0 ? 1.0f : c.duration, 1e-5f);
        // The look turns the object and back: no visible jump.
        ExpectVector(TransformOf(object)->GetEulerAngles(), c.angles, 2e-3f);
        EXPECT_TRUE(LoggedErrors().empty());
    }
}

TEST_F(TweenFramesTest, PreparationsFollowTheTableRulesAndEndTweensThatCannotRun)
{
    // Face motion writes the end into the face target.
    TargetObject* mover = MakeObject("Mover");
    // The mover stands at the origin, so the amount of (0, 2, 0) is also the end position that
    // must appear as the face target.
    TweenEngine* facing = LaunchKind(mover, "move", "add", {Name("amount"), Vec(0, 2, 0), Name("facemotion"), Boxed(Bool::From(true))});
    ASSERT_TRUE(facing->PrepareValues());
    // Compares the boxed values, not the two objects, which are different boxes.
    EXPECT_TRUE(mr::ObjectEqualsStatic(facing->args->get_Item(Text("facetarget")), Vec(0, 2, 0)));
    // A transform target gives its world position.
    TargetObject* goal = MakeObject("Goal");
    TransformOf(goal)->set_position(Vector3(7, 8, 9));
    // The mover is still at its start, since preparing a move writes slots and does not move the
    // object.
    TweenEngine* toGoal = LaunchKind(mover, "move", "to", {Name("position"), TransformOf(goal)});
    ASSERT_TRUE(toGoal->PrepareValues());
    ExpectVector(Slot(toGoal, 1), Vector3(7, 8, 9));

    struct Refusal
    {
        const char* what;
        const char* kind;
        const char* subkind;
        // Applied to the attached tween's table, after the cleaning in LaunchKind, so a null or a
        // mistyped value reaches the preparation exactly as written here.
        std::function<void(Hashtable*)> edit;
        const char* exception; // null: none raised
        // False in every row: an unknown pair finds no step, and a preparation that raises is left
        // before PrepareValues stores one.
        bool stepSet;
    };
    // Unknown kinds and sub-kinds pass quietly, a present null raises NullReferenceException and a
    // wrong type raises InvalidCastException. The text "1" for an axis shows that values are not
    // converted.
    const Refusal refusals[] = {
        {"a sub-kind its kind does not have", "scale", "position", nullptr, nullptr, false},
        {"a kind nobody knows", "spin", "to", nullptr, nullptr, false},
        {"a present null position", "move", "to", [](Hashtable* t) { t->set_Item(Text("position"), nullptr); }, "NullReferenceException", false},
        {"a present null face target", "look", "to", [](Hashtable* t) { t->set_Item(Text("facetarget"), nullptr); }, "NullReferenceException", false},
        {"an axis value that is text", "move", "to", [](Hashtable* t) { t->set_Item(Text("x"), Text("1")); }, "InvalidCastException", false},
        {"an amount that is a float", "scale", "add", [](Hashtable* t) { t->set_Item(Text("amount"), Num(1)); }, "InvalidCastException", false},
        {"an axis that is not text", "look", "to",
         [](Hashtable* t) {
             // A valid face target is needed here, so that the preparation gets as far as the axis
             // check.
             t->set_Item(Text("facetarget"), Vec(1, 0, 0));
             t->set_Item(Text("axis"), Num(1));
         },
         "InvalidCastException", false},
    };
    for (const Refusal& refusal : refusals)
    {
        SCOPED_TRACE(refusal.what);
        TweenEngine* tween = LaunchKind(MakeObject("Refused"), refusal.kind, refusal.subkind, {});
        if (refusal.edit)
            refusal.edit(tween->args);
        // The lambda drops the returned flag; what counts is the exception, and a case without one
        // compares as "(none)".
        ManagedObject* raised = RaisedBy([&] { tween->PrepareValues(); });
        EXPECT_EQ(ClassNameOf(raised), refusal.exception != nullptr ? refusal.exception : "(none)");
        EXPECT_EQ(tween->applyStep != nullptr, refusal.stepSet);
        if (refusal.exception == nullptr)
        {
            // Checked only where nothing was raised: those cases found no row, so no slots were
            // made. A preparation that raises may already have made its slots.
            EXPECT_EQ(tween->vecSlots, nullptr);
        }
    }
}

TEST_F(TweenFramesTest, PreparationErrorsEndTheTweenBeforeItRuns)
{

    // Errors that end the tween: logged once, out of the registry, never
    // running, nothing read past a path's end.
    struct Ended
    {
        const char* what;
        const char* kind;
        const char* subkind;
        std::function<void(Hashtable*)> edit;
    };
    // Builds the managed Vector3 array that the waypoints key expects; an empty list gives an
    // array of length 0.
    auto points = [](std::initializer_list<Vector3> list) {
        auto* array = static_cast<ManagedArrayOf<Vector3>*>(mr::ArrayNew(mr::ClassOf<Vector3>(), static_cast<int32_t>(list.size())));
        int32_t i = 0;
        for (const Vector3& point : list)
            array->Data()[i++] = point;
        return array;
    };
    // The path of one point is refused although joining the object's position could make two,
    // because the points are counted before the join.
    const Ended ended[] = {
        {"audio without a source", "audio", "to", [](Hashtable* t) { t->set_Item(Text("volume"), Num(0.5f)); }},
        {"a look without a face target", "look", "to", nullptr},
        {"a path of one point", "move", "to", [&](Hashtable* t) { t->set_Item(Text("waypoints"), points({{1, 0, 0}})); }},
        {"a path of no points", "move", "to", [&](Hashtable* t) { t->set_Item(Text("waypoints"), points({})); }},
        {"a one-shot without a clip", "oneshotaudio", nullptr, nullptr},
    };
    for (const Ended& e : ended)
    {
        SCOPED_TRACE(e.what);
        // Emptied for each case, so that the count below belongs to this tween alone.
        LoggedErrors().clear();
        TargetObject* object = MakeObject("Ended");
        TweenEngine* tween = LaunchKind(object, e.kind, e.subkind, {Name("duration"), Num(0.1f)});
        if (e.edit)
            e.edit(tween->args);
        // Three frames give the engine time to begin the tween and to go on past it; a single
        // logged error shows that later frames do not prepare it again.
        Frames(3);
        EXPECT_EQ(LoggedErrors().size(), 1u);
        // An ended tween must have left both places: the registry of tables and the object's own
        // tweens.
        EXPECT_FALSE(InRegistry(tween));
        EXPECT_EQ(TweenEngine::CountTweensOn(object), 0);
    }
}

TEST_F(TweenFramesTest, PathMovesJoinTheObjectsPositionUnlessToldNotToAndWrapClosedPaths)
{
    // The points a, b and c make a corner, and p lies off the path, so a joined start cannot be
    // confused with a waypoint.
    const Vector3 a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), p(3, 3, 0);
    auto points = [](std::initializer_list<Vector3> list) {
        auto* array = static_cast<ManagedArrayOf<Vector3>*>(mr::ArrayNew(mr::ClassOf<Vector3>(), static_cast<int32_t>(list.size())));
        int32_t i = 0;
        for (const Vector3& point : list)
            array->Data()[i++] = point;
        return array;
    };
    struct Case
    {
        const char* what;
        Vector3 at;
        std::initializer_list<Vector3> path;
        bool join;
        // The whole expected control list, including the extra point at each end.
        std::vector<Vector3> padded;
    };
    // An open path is extended by mirroring its end segments: joined at p the list begins with p +
    // (p - a) = (6, 6, 0) and ends with c + (c - b) = (1, 2, 0). A closed path takes its
    // neighbours from the other end instead, so {a, b, a} becomes {b, a, b, a, b}. Joining p in
    // front makes the ends differ, and the mirroring applies again.
    const Case cases[] = {
        {"away from the start", p, {a, b, c}, true, {p + (p - a), p, a, b, c, c + (c - b)}},
        {"away, not joined", p, {a, b, c}, false, {a + (a - b), a, b, c, c + (c - b)}},
        {"at the start", a, {a, b, c}, true, {a + (a - b), a, b, c, c + (c - b)}},
        {"a closed path at its start wraps", a, {a, b, a}, true, {b, a, b, a, b}},
        {"a closed path away from its start does not", p, {a, b, a}, true, {p + (p - a), p, a, b, a, a + (a - b)}},
    };
    for (const Case& cs : cases)
    {
        SCOPED_TRACE(cs.what);
        TargetObject* object = MakeObject("Traveller");
        // Set before the preparation, which compares this position with the first waypoint to
        // decide on the join.
        TransformOf(object)->set_position(cs.at);
        TweenEngine* tween = LaunchKind(object, "move", "to",
                                        {Name("waypoints"), points(cs.path), Name("joinpath"), Boxed(Bool::From(cs.join))});
        ASSERT_TRUE(tween->PrepareValues());
        ASSERT_NE(tween->splinePath, nullptr);
        // The length comes first and as an assertion, because Slot reads without a range check.
        ASSERT_EQ(tween->vecSlots->length, static_cast<int32_t>(cs.padded.size()));
        for (size_t i = 0; i < cs.padded.size(); ++i)
            ExpectVector(Slot(tween, static_cast<int32_t>(i)), cs.padded[i], 1e-6f);
    }
    // A speed measures the padded list; transforms give their positions.
    TargetObject* object = MakeObject("Timed");
    auto* markers = static_cast<ManagedArrayOf<QuarnEngine::Transform*>*>(mr::ArrayNew(mr::ClassOf<QuarnEngine::Transform>(), 2));
    // The first marker is the moving object's own transform, so its position equals the first
    // waypoint and nothing is joined: two points and two extra ones make the four entries checked
    // below.
    markers->Data()[0] = TransformOf(object);
    markers->Data()[1] = TransformOf(MakeObject("Far"));
    markers->Data()[1]->set_position(Vector3(4, 0, 0));
    TweenEngine* timed = LaunchKind(object, "move", "to", {Name("waypoints"), markers, Name("speed"), Num(2)});
    ASSERT_TRUE(timed->PrepareValues());
    EXPECT_EQ(timed->vecSlots->length, 4);
    EXPECT_FLOAT_EQ(timed->duration, TweenEngine::MeasurePath(timed->vecSlots) / 2.0f);
    // The straight way is 4 units, which takes 2 at this speed. The expected time is longer
    // because the whole padded list is measured.
    EXPECT_GT(timed->duration, 2.0f);
}

TEST_F(TweenFramesTest, StepsWriteTheEasedValuesAndTheExactEnd)
{
    // A float value: 2.5 at a quarter, exactly the end at 1.
    TweenEngine* value = LaunchKind(MakeObject("Value"), "value", "float", {Name("from"), Num(0), Name("to"), Num(10)});
    ASSERT_TRUE(value->PrepareValues());
    StepAt(value, 0.25f);
    // The value step leaves the eased value as the update callback's argument in the tween's
    // table, which is where the result is read.
    EXPECT_EQ(Unboxed<float>(value->args->get_Item(Text(kTweenKeyUpdateCallbackArg))), 2.5f);
    StepAt(value, 1.0f);
    EXPECT_EQ(Unboxed<float>(value->args->get_Item(Text(kTweenKeyUpdateCallbackArg))), 10.0f);

    // A move by in the object's own axes: turned 90 degrees about z, its y
    // is the world's -x; the moves add up to the eased total, no end write.
    TargetObject* turned = MakeObject("Turned");
    TransformOf(turned)->SetEulerAngles(Vector3(0, 0, 90));
    TweenEngine* moveBy = LaunchKind(turned, "move", "by", {Name("amount"), Vec(0, 5, 0), Name("space"), Boxed(QuarnEngine::Space::Self)});
    ASSERT_TRUE(moveBy->PrepareValues());
    // Uneven progress on purpose of the sum: the parts are 0, 1.5, 1.5 and 2 units, and only steps
    // that move by the difference since the last one add up to 5.
    for (float progress : {0.0f, 0.3f, 0.6f, 1.0f})
        StepAt(moveBy, progress);
    ExpectVector(TransformOf(turned)->get_position(), Vector3(-5, 0, 0));

    // Scale and rotate to end exactly at their end values.
    TargetObject* grown = MakeObject("Grown");
    TweenEngine* scale = LaunchKind(grown, "scale", "to", {Name("scale"), Vec(3, 3, 3), Name("easing"), Boxed(EasingKind::EaseOutBack)});
    ASSERT_TRUE(scale->PrepareValues());
    StepAt(scale, 0.5f);
    // Linear easing would give 2 halfway between 1 and 3; EaseOutBack runs ahead of that and must
    // not be cut off.
    EXPECT_GT(TransformOf(grown)->get_localScale().x, 2.0f);
    StepAt(scale, 1.0f);
    // Compared with == and no tolerance, since the last step has to write the end value itself and
    // not an eased approximation.
    EXPECT_TRUE(TransformOf(grown)->get_localScale() == Vector3(3, 3, 3));
    // One and a half turns are 540 degrees. Half of that reads back as 270, and the full 540 reads
    // back as 180.
    TweenEngine* turn = LaunchKind(grown, "rotate", "by", {Name("y"), Num(1.5f)});
    ASSERT_TRUE(turn->PrepareValues());
    StepAt(turn, 0.5f);
    ExpectVector(TransformOf(grown)->GetEulerAngles(), Vector3(0, 270, 0), 2e-3f);
    StepAt(turn, 1.0f);
    ExpectVector(TransformOf(grown)->GetEulerAngles(), Vector3(0, 180, 0), 2e-3f);

    // A shake of (1, 0, 0) keeps y and z and ends at the start.
    TargetObject* shaken = MakeObject("Shaken");
    TransformOf(shaken)->set_position(Vector3(1, 2, 3));
    TweenEngine* shake = LaunchKind(shaken, "shake", "position", {Name("amount"), Vec(1, 0, 0)});
    ASSERT_TRUE(shake->PrepareValues());
    for (float progress : {0.0f, 0.25f, 0.5f, 0.9f})
    {
        StepAt(shake, progress);
        const Vector3 at = TransformOf(shaken)->get_position();
        // The shake fades with progress: at 0.25 the offset on x is at most 0.75, at 0.9 at most
        // 0.1. A bound is checked rather than a value.
        EXPECT_LE(std::fabs(at.x - 1.0f), 1.0f - progress + 1e-5f);
        EXPECT_EQ(at.y, 2.0f);
        EXPECT_EQ(at.z, 3.0f);
    }
    StepAt(shake, 1.0f);
    // At progress 1 the object must stand exactly where it began, with no rest of the shake left.
    EXPECT_TRUE(TransformOf(shaken)->get_position() == Vector3(1, 2, 3));

    // A punch of (0, 2, 0): nothing at 0, the curve's peak early, back at 1.
    TargetObject* punched = MakeObject("Punched");
    TweenEngine* punch = LaunchKind(punched, "punch", "position", {Name("amount"), Vec(0, 2, 0), Name("easing"), Boxed(EasingKind::None)});
    ASSERT_TRUE(punch->PrepareValues());
    StepAt(punch, 0.0f);
    EXPECT_EQ(TransformOf(punched)->get_position().y, 0.0f);
    // The same point as the curve row with amplitude 2 and value 0.075, so the object's offset is
    // the curve's value itself.
    StepAt(punch, 0.075f);
    EXPECT_NEAR(TransformOf(punched)->get_position().y, 1.1892f, 1e-4f);
    StepAt(punch, 1.0f);
    ExpectVector(TransformOf(punched)->get_position(), Vector3(0, 0, 0), 1e-6f);

    // The curve is zero at both ends and for a zero amplitude. The row with amplitude -1 is
    // positive at 0.225, because the curve has by then swung to the other side.
    const struct
    {
        float amplitude, value, expected;
    } curve[] = {{2, 0, 0}, {2, 1, 0}, {0, 0.5f, 0}, {2, 0.075f, 1.18920712f}, {-1, 0.225f, 0.2102241f}};
    for (const auto& row : curve)
        EXPECT_NEAR(TweenEngine::PunchCurve(row.amplitude, row.value), row.expected, 1e-6f) << row.value;
}

TEST_F(TweenFramesTest, PathStepsFaceAheadAndRigidBodiesMoveThroughTheHook)
{
    TargetObject* traveller = MakeObject("Traveller");
    auto* path = static_cast<ManagedArrayOf<Vector3>*>(mr::ArrayNew(mr::ClassOf<Vector3>(), 3));
    // The first waypoint is expected to be the object's own position, so the path begins there
    // without a joined point.
    path->Data()[0] = Vector3(0, 0, 0);
    path->Data()[1] = Vector3(2, 0, 0);
    path->Data()[2] = Vector3(2, 2, 0);
    TweenEngine* tween = LaunchKind(traveller, "move", "to", {Name("waypoints"), path, Name("facemotion"), Boxed(Bool::From(true))});
    ASSERT_TRUE(tween->PrepareValues());
    // The value 0.97 is there for the look-ahead, which would pass the end of the path.
    for (float progress : {0.0f, 0.4f, 0.97f, 1.0f})
    {
        SCOPED_TRACE(progress);
        StepAt(tween, progress);
        ExpectVector(TransformOf(traveller)->get_position(), tween->splinePath->PointAt(progress), 1e-6f);
        ManagedObject* ahead = tween->args->get_Item(Text("facetarget"));
        ASSERT_NE(ahead, nullptr);
        // The face target lies 0.05 of progress ahead of the object. At 0.97 that would be 1.02,
        // so it is held at 1, the path's end.
        ExpectVector(Unboxed<Vector3>(ahead), tween->splinePath->PointAt(std::min(1.0f, progress + 0.05f)), 1e-6f);
    }
    ExpectVector(TransformOf(traveller)->get_position(), Vector3(2, 2, 0), 1e-6f);

    // With a rigid body the transform stays where it was; the body gets the
    // new pose.
    SetTweenRigidBodyHook(&kRecordedBody);
    RecordedBody::Moves().clear();
    RecordedBody::Turns().clear();
    TargetObject* body = MakeObject("Body");
    TweenEngine* move = LaunchKind(body, "move", "to", {Name("position"), Vec(4, 0, 0)});
    TweenEngine* rotate = LaunchKind(body, "rotate", "to", {Name("rotation"), Vec(0, 90, 0)});
    // The hook is needed at launch, when the tween notes that its object has a rigid body. The
    // flag must still be true after the hook is gone.
    SetTweenRigidBodyHook(nullptr);
    ASSERT_TRUE(move->viaRigidBody.IsTrue());
    ASSERT_TRUE(move->PrepareValues());
    ASSERT_TRUE(rotate->PrepareValues());
    SetTweenRigidBodyHook(&kRecordedBody);
    // Halfway the move is at (2, 0, 0) and the turn at 45 degrees. Both poses must arrive at the
    // recorder, set again just before these steps.
    StepAt(move, 0.5f);
    StepAt(rotate, 0.5f);
    SetTweenRigidBodyHook(nullptr);
    ExpectVector(TransformOf(body)->get_position(), Vector3(0, 0, 0), 1e-6f);
    ExpectVector(TransformOf(body)->GetEulerAngles(), Vector3(0, 0, 0), 1e-4f);
    // One step makes one call; a second entry would mean that the body was moved twice.
    ASSERT_EQ(RecordedBody::Moves().size(), 1u);
    ExpectVector(RecordedBody::Moves()[0], Vector3(2, 0, 0));
    ASSERT_EQ(RecordedBody::Turns().size(), 1u);
    ExpectVector(RecordedBody::Turns()[0], Vector3(0, 45, 0), 2e-3f);
}

TEST_F(TweenFramesTest, ColourTweensTakeTheFirstHolderAndItsRowsEnds)
{
    UseColorHolderStandIns(true);
    struct Case
    {
        const char* what;
        bool guiTexture, light;
        std::initializer_list<ManagedObject*> pairs;
        Color start, end;
    };
    const Color grey(0.5f, 0.5f, 0.5f, 1.0f), lamp(1.0f, 0.8f, 0.6f, 1.0f);
    // Covers the order of the holders and of the keys. With r = 0 and a = 0.25 on grey, g and b
    // keep their 0.5; a whole colour hides the r beside it; an amount of 0.1 wins over an alpha of
    // 0.9. Without a holder the start is all zero and the channels not given stay 0.
    const Case cases[] = {
        {"a light alone", false, true, {Name("color"), Boxed(Color(0, 0, 1, 0.5f))}, lamp, {0, 0, 1, 0.5f}},
        {"a GUI texture beats a light", true, true, {Name("r"), Num(0), Name("a"), Num(0.25f)}, grey, {0, 0.5f, 0.5f, 0.25f}},
        {"the colour beats its channels", true, false, {Name("color"), Boxed(Color(0, 1, 0, 1)), Name("r"), Num(1)}, grey, {0, 1, 0, 1}},
        {"the amount beats the alpha", true, false, {Name("amount"), Num(0.1f), Name("alpha"), Num(0.9f)}, grey, {0.5f, 0.5f, 0.5f, 0.1f}},
        {"no holder: one row from zero", false, false, {Name("g"), Num(1), Name("alpha"), Num(1)}, {0, 0, 0, 0}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TargetObject* object = MakeObject("Tinted");
        TweenTestGuiTexture* texture = nullptr;
        TweenTestLight* light = nullptr;
        if (c.guiTexture)
        {
            // The colour is set before the launch, since the preparation takes the start from the
            // holder as it finds it.
            texture = object->AddComponent<TweenTestGuiTexture>();
            texture->color = grey;
        }
        if (c.light)
        {
            light = object->AddComponent<TweenTestLight>();
            light->color = lamp;
        }
        TweenEngine* tween = LaunchKind(object, "color", "to", c.pairs);
        ASSERT_TRUE(tween->PrepareValues());
        // One row of start, end and current: no case here uses a renderer with several materials.
        ASSERT_EQ(tween->colorTable->length, 3);
        ExpectColor(tween->colorTable->Data()[0], c.start);
        ExpectColor(tween->colorTable->Data()[1], c.end);
        StepAt(tween, 0.5f);
        // The linear midpoint in each channel, from the start and end of the row.
        const Color half(c.start.r + (c.end.r - c.start.r) * 0.5f, c.start.g + (c.end.g - c.start.g) * 0.5f,
                         c.start.b + (c.end.b - c.start.b) * 0.5f, c.start.a + (c.end.a - c.start.a) * 0.5f);
        if (texture != nullptr)
            ExpectColor(texture->color, half);
        else if (light != nullptr)
            ExpectColor(light->color, half);
        // With both holders present only the first one found is tinted; the light keeps the colour
        // it was given.
        if (texture != nullptr && light != nullptr)
            ExpectColor(light->color, lamp);
        StepAt(tween, 1.0f);
        if (texture != nullptr)
            ExpectColor(texture->color, c.end);
        else if (light != nullptr)
            ExpectColor(light->color, c.end);
    }
    UseColorHolderStandIns(false);
}

TEST_F(TweenFramesTest, AudioTweensEaseTheVolumeThenThePitchOfTheirSource)
{
    auto* source = mr::New<QuarnEngine::AudioSource>();
    AudioOf(source) = StandInAudio{0.2f, 1.5f};
    // Only the volume given: the end pitch is the present one.
    TweenEngine* tween = LaunchKind(MakeObject("Loud"), "audio", "to", {Name("soundsource"), source, Name("volume"), Num(0.8f)});
    ASSERT_TRUE(tween->PrepareValues());
    EXPECT_EQ(tween->soundSource, source);
    const QuarnEngine::Vector2* slots = tween->pairSlots->Data();
    EXPECT_EQ(slots[0].x, 0.2f);
    EXPECT_EQ(slots[0].y, 1.5f);
    EXPECT_EQ(slots[1].x, 0.8f);
    EXPECT_EQ(slots[1].y, 1.5f);
    // Emptied after the preparation, so that only the writes of the two steps are compared.
    AudioCalls().clear();
    StepAt(tween, 0.5f);
    StepAt(tween, 1.0f);
    // Halfway the volume is 0.2 + 0.6 * 0.5 = 0.5. There are three pairs for two steps because the
    // step at progress 1 writes the eased pair and then the exact end pair.
    const std::vector<std::string> expected = {"volume(0.5)", "pitch(1.5)", "volume(0.8)", "pitch(1.5)", "volume(0.8)", "pitch(1.5)"};
    EXPECT_EQ(AudioCalls(), expected);

    // A source that is not one raises before anything is prepared.
    TweenEngine* wrong = LaunchKind(MakeObject("Wrong"), "audio", "to", {Name("soundsource"), Text("speaker")});
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { wrong->PrepareValues(); })), "InvalidCastException");
    // The preparation raised, so PrepareValues never reached the line that stores the step.
    EXPECT_EQ(wrong->applyStep, nullptr);
}
