// The starters on objects built in code: the table each one launches and
// the state its object is put in at once, the refusals that launch nothing,
// colour-from over a hierarchy with one callback; then the follow helpers on
// the fixture's virtual clock (30 frames a second).
#include "Game/Tween/Testing/TweenFramesTestSupport.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenRigidBody.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/ManagedAudioSource.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using namespace tweentest;
using QuarnEngine::Color;
using QuarnEngine::Vector3;
using System::Collections::Hashtable;
typedef QuarnEngine::GameObject StarterObject;

namespace
{
// Takes a float, so an integer literal such as StarterNum(5) is boxed as 5.0f and not as an int;
// the starters unbox these values as floats.
ManagedObject* StarterNum(float value) { return Boxed(value); }
ManagedObject* StarterVec(float x, float y, float z) { return Boxed(Vector3(x, y, z)); }

// Entries alternate key and value, as in {Text("x"), StarterNum(5)}. Keys keep the spelling given
// here, which matters to the tests below: the starters launch a table with lower-case keys, while
// the follow helpers look in this very table.
Hashtable* TableOf(std::initializer_list<ManagedObject*> pairs)
{
    return TweenEngine::MakeArgTable(Pairs(pairs));
}

// The newest launched table on the object, or null.
Hashtable* LaunchedOn(StarterObject* object)
{
    // Counts on GetComponents listing components in the order they were added, so the last tween
    // is the newest. The returned table is the tween's own args object, not a copy, which is what
    // lets a caller compare identities with the table it passed in.
    ManagedArrayOf<TweenEngine*>* tweens = object->GetComponents<TweenEngine>();
    return tweens->length > 0 ? tweens->Data()[tweens->length - 1]->args : nullptr;
}

// A missing key gives "(none)", so an absent entry can be an expected value in a case like any
// other text. Keys must be written in lower case when a launched table is read.
std::string TextAt(Hashtable* table, const char* key)
{
    ManagedObject* value = table->get_Item(Text(key));
    return value != nullptr ? mr::StringToUtf8(mr::ObjectToString(value)) : "(none)";
}

// Compares each component by absolute difference. Angles get no wrap-around: 359.9999 against 0
// fails, so expected angles must be in the range the transform reports.
void ExpectVectorNear(const Vector3& actual, const Vector3& expected, const char* what, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " z";
}

void ExpectColorNear(const Color& actual, const Color& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// EXPECT_TRUE records a failure but does not stop, so the type is tested again before unboxing.
// The NaN vector returned for a missing or wrong value makes the caller's EXPECT_NEAR checks fail
// too, since no comparison with NaN holds.
Vector3 VectorAt(Hashtable* table, const char* key)
{
    ManagedObject* value = table->get_Item(Text(key));
    EXPECT_TRUE(value != nullptr && value->klass == mr::ClassOf<Vector3>()) << key;
    return value != nullptr && value->klass == mr::ClassOf<Vector3>() ? Unboxed<Vector3>(value) : Vector3(NAN, NAN, NAN);
}

// Taking a starter's address through this type picks the overload that accepts a table when the
// starter also has a form with plain values.
typedef void (*TableStarter)(StarterObject*, Hashtable*);
}  // namespace

// Each case puts a fresh object in a known pose, calls one starter and looks at two things before
// any frame runs: the pose the object was given at once and the table of the tween now on it. A
// "from" starter swaps the two ends: the given value is applied immediately and the old value
// becomes the destination of a "to" tween.
TEST_F(TweenFramesTest, StartersLaunchTheirKindAndPutTheObjectInItsStateAtOnce)
{
    // The marker has no parent, so its world and local poses agree. Position, angles and scale all
    // differ from the defaults, so a value that was not copied from it shows up.
    StarterObject* marker = MakeObject("Marker");
    marker->get_transform()->set_position(Vector3(1, 2, 3));
    marker->get_transform()->SetEulerAngles(Vector3(0, 90, 0));
    marker->get_transform()->set_localScale(Vector3(2, 2, 2));
    ManagedObject* markerTransform = marker->get_transform();
    auto* points = static_cast<ManagedArrayOf<Vector3>*>(mr::ArrayNew(mr::ClassOf<Vector3>(), 2));
    points->Data()[0] = Vector3(1, 0, 0);
    points->Data()[1] = Vector3(2, 0, 0);

    // One row: how to build the object and its table, which starter to call and what the launched
    // table must say.
    struct Case
    {
        const char* what;
        TableStarter starter;
        // A function and not a finished table, so that the arguments are built when the case runs;
        // lambdas that need the marker or the points capture them by reference from the test body.
        std::function<Hashtable*()> table;
        Vector3 localPosition, angles, scale; // the object before, under a parent at (10, 0, 0)
        const char* kind;
        const char* subkind;
        // The expected texts of the launched entries. "(none)" means the key is absent, whereas
        // "None" is the printed name of an easing that is present.
        const char* easing;
        // The object at once, and the launched vectors ((none) when unset).
        std::function<void(StarterObject*, Hashtable*)> check;
    };
    const Vector3 origin(0, 0, 0), unit(1, 1, 1);
    const Case cases[] = {
        {"move from with useLocal and only x: only the local x jumps", &TweenEngine::StartMoveFromTween,
         [] { return TableOf({Text("useLocal"), Boxed(Bool::From(true)), Text("x"), StarterNum(5)}); }, {1, 2, 3}, origin, unit,
         "move", "to", "(none)",
         [](StarterObject* o, Hashtable* t) {
             // The given x replaces 1, while y and z keep their old 2 and 3. The destination is
             // the old local position; in world space it would have been (11, 2, 3).
             ExpectVectorNear(o->get_transform()->get_localPosition(), {5, 2, 3}, "local position");
             ExpectVectorNear(VectorAt(t, "position"), {1, 2, 3}, "destination");
         }},
        {"move from along A, B: the object jumps to A and the path runs A, B, P", &TweenEngine::StartMoveFromTween,
         [&] { return TableOf({Text("waypoints"), points, Text("duration"), StarterNum(2)}); }, {-1, 4, 0}, origin, unit, "move",
         "to", "(none)",
         [&](StarterObject* o, Hashtable* t) {
             // A is (1, 0, 0) in world space. P is the place the object had before: parent (10, 0,
             // 0) plus local (-1, 4, 0) gives (9, 4, 0), which is appended after the two given
             // points.
             ExpectVectorNear(o->get_transform()->get_position(), {1, 0, 0}, "position");
             auto* path = static_cast<ManagedArrayOf<Vector3>*>(t->get_Item(Text("waypoints")));
             // Inside a lambda a failed ASSERT leaves just the lambda. It keeps the reads below
             // from touching a null or short array, and the loop then goes on with the next case.
             ASSERT_NE(path, nullptr);
             ASSERT_EQ(path->length, 3);
             ExpectVectorNear(path->Data()[2], {9, 4, 0}, "last point: where it was");
             EXPECT_NE(static_cast<ManagedObject*>(path), static_cast<ManagedObject*>(points)) << "the caller's points are kept";
             EXPECT_EQ(points->length, 2);
         }},
        {"move from a transform's world position", &TweenEngine::StartMoveFromTween,
         [&] { return TableOf({Text("position"), markerTransform}); }, {0, 0, 0}, origin, unit, "move", "to", "(none)",
         [](StarterObject* o, Hashtable* t) {
             // The marker's position is applied in world space: under the parent at x = 10 the
             // object's local x becomes -9. The destination is likewise the old world position,
             // (10, 0, 0) for an object at its parent's origin.
             ExpectVectorNear(o->get_transform()->get_position(), {1, 2, 3}, "position");
             ExpectVectorNear(VectorAt(t, "position"), {10, 0, 0}, "destination");
         }},
        {"scale from zero: the object vanishes and grows back", &TweenEngine::StartScaleFromTween,
         [] { return TableOf({Text("scale"), StarterVec(0, 0, 0)}); }, origin, origin, {2, 3, 4}, "scale", "to", "(none)",
         [](StarterObject* o, Hashtable* t) {
             ExpectVectorNear(o->get_transform()->get_localScale(), {0, 0, 0}, "scale");
             ExpectVectorNear(VectorAt(t, "scale"), {2, 3, 4}, "destination");
         }},
        {"rotate from per axis", &TweenEngine::StartRotateFromTween, [] { return TableOf({Text("y"), StarterNum(90)}); }, origin,
         {0, 30, 0}, unit, "rotate", "to", "(none)",
         [](StarterObject* o, Hashtable* t) {
             // Only y is given, so x and z keep their old angles and the old y of 30 is where the
             // tween returns to.
             ExpectVectorNear(o->get_transform()->GetEulerAngles(), {0, 90, 0}, "angles");
             ExpectVectorNear(VectorAt(t, "rotation"), {0, 30, 0}, "destination");
         }},
        {"look from about y only", &TweenEngine::StartLookFromTween,
         [] { return TableOf({Text("faceTarget"), StarterVec(20, 5, 10), Text("axis"), Text("y")}); }, origin, {0, 10, 0}, unit,
         "rotate", "to", "(none)",
         [](StarterObject* o, Hashtable* t) {
             // The object stands at (10, 0, 0), so the target lies (10, 5, 10) away. The y angle
             // is atan2(10, 10) = 45 degrees; the tilt that the height of 5 would add is dropped
             // by the axis. The tween launched is a plain rotate back to the old 10 degrees.
             ExpectVectorNear(o->get_transform()->GetEulerAngles(), {0, 45, 0}, "angles");
             ExpectVectorNear(VectorAt(t, "rotation"), {0, 10, 0}, "destination");
         }},
        {"move to a transform: its pose as vectors", &TweenEngine::StartMoveTween,
         [&] { return TableOf({Text("position"), markerTransform}); }, origin, origin, unit, "move", "to", "(none)",
         [](StarterObject*, Hashtable* t) {
             // A transform given as the position is spread into three vectors, so rotation and
             // scale appear in the table although the caller named neither.
             ExpectVectorNear(VectorAt(t, "position"), {1, 2, 3}, "position");
             ExpectVectorNear(VectorAt(t, "rotation"), {0, 90, 0}, "rotation");
             ExpectVectorNear(VectorAt(t, "scale"), {2, 2, 2}, "scale");
         }},
        {"look to a transform keeps it and adds no scale", &TweenEngine::StartLookToTween,
         [&] { return TableOf({Text("faceTarget"), markerTransform}); }, origin, origin, unit, "look", "to", "(none)",
         [&](StarterObject*, Hashtable* t) {
             // The key was given as "faceTarget" and is read as "facetarget", since the launched
             // table has lower-case keys. The transform itself stays in the entry, by identity,
             // beside the position vector taken from it.
             EXPECT_EQ(t->get_Item(Text("facetarget")), markerTransform);
             ExpectVectorNear(VectorAt(t, "position"), {1, 2, 3}, "position");
             EXPECT_EQ(t->get_Item(Text("scale")), nullptr);
         }},
        {"a punch given easing 5 launches with 32", &TweenEngine::StartPunchPositionTween,
         [] { return TableOf({Text("amount"), StarterVec(1, 0, 0), Text("easing"), Boxed(static_cast<EasingKind>(5))}); }, origin,
         origin, unit, "punch", "position", "None", nullptr},
        {"a shake keeps the caller's easing", &TweenEngine::StartShakeScaleTween,
         [] { return TableOf({Text("amount"), StarterVec(1, 0, 0), Text("easing"), Boxed(static_cast<EasingKind>(5))}); }, origin,
         origin, unit, "shake", "scale", "EaseInCubic", nullptr},
        {"the caller's kind and sub-kind are overwritten", &TweenEngine::StartScaleAddTween,
         [] { return TableOf({Text("kind"), Text("move"), Text("subkind"), Text("to"), Text("amount"), StarterVec(1, 1, 1)}); },
         origin, origin, unit, "scale", "add", "(none)", nullptr},
        {"rotate by writes its own kind", &TweenEngine::StartRotateByTween, [] { return TableOf({Text("y"), StarterNum(1)}); }, origin,
         origin, unit, "rotate", "by", "(none)", nullptr},
        {"audio to names easing 21", &TweenEngine::StartAudioToTween, [] { return TableOf({Text("volume"), StarterNum(0.5f)}); },
         origin, origin, unit, "audio", "to", "EaseOutCirc", nullptr},
        {"colour to keeps a named easing", &TweenEngine::StartColorToTween,
         [] { return TableOf({Text("alpha"), StarterNum(0), Text("easing"), Text("linear")}); }, origin, origin, unit, "color",
         "to", "linear", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // New objects for every case: LaunchedOn takes the newest tween on the object, so one left
        // by an earlier case must not be there to be mistaken for this one.
        StarterObject* parent = MakeObject("Parent");
        parent->get_transform()->set_position(Vector3(10, 0, 0));
        StarterObject* object = MakeObject("Started", parent);
        // Set after parenting, so the position counts from the parent at x = 10. The parent is
        // neither turned nor scaled, hence local angles and scales equal the world ones.
        object->get_transform()->set_localPosition(c.localPosition);
        object->get_transform()->SetEulerAngles(c.angles);
        object->get_transform()->set_localScale(c.scale);
        Hashtable* given = c.table();
        c.starter(object, given);
        Hashtable* launched = LaunchedOn(object);
        // This ASSERT is in the test body, so a failure ends the whole test and skips the
        // remaining cases.
        ASSERT_NE(launched, nullptr);
        EXPECT_NE(launched, given) << "the cleaned table is launched";
        // Kind and sub-kind come from the starter, even where the caller supplied some: the case
        // that passes "move" and "to" to the scale-add starter must read "scale" and "add" here.
        EXPECT_EQ(TextAt(launched, "kind"), c.kind);
        EXPECT_EQ(TextAt(launched, "subkind"), c.subkind);
        // Compared as text, whichever type the entry has: a boxed easing prints its name, so 5
        // reads "EaseInCubic", while an easing given as a text, such as "linear", reads back
        // unchanged.
        EXPECT_EQ(TextAt(launched, "easing"), c.easing);
        // Cases with a null check are settled by the three texts above.
        if (c.check)
            c.check(object, launched);
    }
}

// Refusals come in two kinds. Missing data (no face target, an empty path, no audio source, no
// fade object) logs one error and returns; an entry of the wrong type raises an
// InvalidCastException and logs nothing. Either way no tween may start and the object must keep
// its pose.
TEST_F(TweenFramesTest, StarterRefusalsLaunchNothingAndLeaveTheObject)
{
    struct Case
    {
        const char* what;
        std::function<void(StarterObject*)> start;
        const char* raised; // null: an error is logged instead
    };
    auto* empty = static_cast<ManagedArrayOf<Vector3>*>(mr::ArrayNew(mr::ClassOf<Vector3>(), 0));
    const Case cases[] = {
        {"look from without a face target",
         [](StarterObject* o) { TweenEngine::StartLookFromTween(o, TableOf({Text("duration"), StarterNum(1)})); }, nullptr},
        {"move from along an empty path", [&](StarterObject* o) { TweenEngine::StartMoveFromTween(o, TableOf({Text("waypoints"), empty})); },
         nullptr},
        {"audio from without any source", [](StarterObject* o) { TweenEngine::StartAudioFromTween(o, 0.0f, 1.0f, 1.0f); }, nullptr},
        {"screen fade from without the fade object", [](StarterObject*) { TweenEngine::StartScreenFadeFrom(1.0f, 0.5f); }, nullptr},
        {"screen fade to without the fade object", [](StarterObject*) { TweenEngine::StartScreenFadeTo(TableOf({Text("amount"), StarterNum(1)})); },
         nullptr},
        {"useLocal as a text", [](StarterObject* o) { TweenEngine::StartMoveFromTween(o, TableOf({Text("useLocal"), Text("yes"), Text("x"), StarterNum(4)})); },
         "InvalidCastException"},
        {"a sound source that is not one",
         [](StarterObject* o) { TweenEngine::StartAudioFromTween(o, TableOf({Text("soundSource"), Text("speaker")})); },
         "InvalidCastException"},
        {"an axis that is not a text",
         [](StarterObject* o) { TweenEngine::StartLookFromTween(o, TableOf({Text("faceTarget"), StarterVec(5, 0, 5), Text("axis"), StarterNum(1)})); },
         "InvalidCastException"},
        {"an up that is not a vector",
         [](StarterObject* o) { TweenEngine::StartLookFromTween(o, TableOf({Text("faceTarget"), StarterVec(5, 0, 5), Text("up"), StarterNum(1)})); },
         "InvalidCastException"},
        {"a per-axis value that is not a number",
         [](StarterObject* o) { TweenEngine::StartScaleFromTween(o, TableOf({Text("x"), StarterNum(2), Text("y"), Text("big")})); },
         "InvalidCastException"},
        {"a colour channel that is not a number",
         [](StarterObject* o) { TweenEngine::StartColorFromTween(o, TableOf({Text("r"), Text("red")})); }, "InvalidCastException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The log is shared by the cases, so it is emptied first; otherwise the counts below would
        // add up from one case to the next.
        LoggedErrors().clear();
        StarterObject* object = MakeObject("Refused");
        // A position away from the origin, so that a stray jump to zero is noticed as well.
        object->get_transform()->set_position(Vector3(1, 1, 1));
        // Gives the exception object raised by the call, or null when it returned normally, so a
        // throwing case does not end the loop.
        ManagedObject* raised = RaisedBy([&] { c.start(object); });
        if (c.raised != nullptr)
        {
            EXPECT_EQ(ClassNameOf(raised), c.raised);
            EXPECT_TRUE(LoggedErrors().empty());
        }
        else
        {
            EXPECT_EQ(raised, nullptr);
            EXPECT_EQ(LoggedErrors().size(), 1u);
        }
        // Counts tweens on every object, not just this one, which also covers the screen fade
        // cases that ignore their argument.
        EXPECT_EQ(TweenEngine::CountTweens(), 0);
        // The pose shows that values are read before anything is written. In the scale case x = 2
        // is valid and y is a text: the scale must still be (1, 1, 1), not (2, 1, 1).
        ExpectVectorNear(object->get_transform()->get_position(), {1, 1, 1}, "position");
        ExpectVectorNear(object->get_transform()->GetEulerAngles(), {0, 0, 0}, "angles");
        ExpectVectorNear(object->get_transform()->get_localScale(), {1, 1, 1}, "scale");
    }
}

// Audio-from with a volume but no pitch: the volume drops to the given 0 at once, the missing
// pitch is filled in from the source, and the launched tween brings the volume back to the stored
// 0.7.
TEST_F(TweenFramesTest, AudioFromSilencesAtOnceAndTheTweenRestoresTheVolume)
{
    auto* source = mr::New<QuarnEngine::AudioSource>();
    AudioOf(source) = StandInAudio{0.7f, 1.25f};
    StarterObject* object = MakeObject("Speaker");
    TweenEngine::StartAudioFromTween(object, TableOf({Text("soundSource"), source, Text("volume"), StarterNum(0), Text("duration"),
                                                      StarterNum(0.5f), Text("easing"), Text("linear")}));
    EXPECT_EQ(AudioOf(source).volume, 0.0f);
    EXPECT_EQ(AudioOf(source).pitch, 1.25f);
    Hashtable* launched = LaunchedOn(object);
    ASSERT_NE(launched, nullptr);
    // Exact comparison is right here because the old values are stored as they were read, with no
    // arithmetic in between.
    EXPECT_EQ(Unboxed<float>(launched->get_Item(Text("volume"))), 0.7f);
    EXPECT_EQ(Unboxed<float>(launched->get_Item(Text("pitch"))), 1.25f);
    // 20 frames at 30 a second are about 0.67 s, past the 0.5 s duration, so the tween has ended
    // and removed itself by the time of the checks below.
    Frames(20);
    EXPECT_NEAR(AudioOf(source).volume, 0.7f, 1e-6f);
    EXPECT_EQ(AudioOf(source).pitch, 1.25f);
    EXPECT_EQ(TweenEngine::CountTweens(), 0);
}

// Builds Panel with First, Second and Bare beneath it, and Inner beneath First, then starts a
// single colour-from on Panel. The colour must reach the whole tree at once and return to grey,
// yet the completion callback must arrive once.
TEST_F(TweenFramesTest, ColourFromTintsChildrenFirstAndOnlyTheTargetCallsBack)
{
    // Lets the engine see the test's texture component as a colour holder. The switch outlives the
    // test, so it is turned off again at the end.
    UseColorHolderStandIns(true);
    const Color grey(0.5f, 0.5f, 0.5f, 1.0f);
    StarterObject* parent = MakeObject("Panel");
    StarterObject* first = MakeObject("First", parent);
    StarterObject* second = MakeObject("Second", parent);
    StarterObject* grandchild = MakeObject("Inner", first);
    std::vector<TweenTestGuiTexture*> textures;
    for (StarterObject* object : {parent, first, second, grandchild})
    {
        TweenTestGuiTexture* texture = object->AddComponent<TweenTestGuiTexture>();
        texture->color = grey;
        textures.push_back(texture);
        // Every textured object gets a receiver, so a callback sent to a child would add an entry
        // to the journal and be caught.
        AddReceiver(object);
    }
    // A bare child has none of the four holders: nothing is written at once
    // and its tween heads for transparent black.
    StarterObject* bare = MakeObject("Bare", parent);

    // Alpha and r are given, g and b are not, so grey (0.5, 0.5, 0.5, 1) turns into (1, 0.5, 0.5,
    // 0): unnamed channels keep the object's own values.
    TweenEngine::StartColorFromTween(parent, TableOf({Text("alpha"), StarterNum(0), Text("r"), StarterNum(1), Text("duration"), StarterNum(0.5f),
                                                      Text("easing"), Text("linear"), Text("completeCallback"),
                                                      Text("OnTweenComplete")}));
    for (TweenTestGuiTexture* texture : textures)
        ExpectColorNear(texture->color, Color(1, 0.5f, 0.5f, 0));
    // Children are launched before their parent: the parent's table is the
    // newest in the registry, and only it lacks the child mark.
    auto* registry = TweenEngine::Registry();
    // Five tables: the four textured objects and the bare one. New tables go in at the front, so
    // index 0 is the last one launched.
    ASSERT_EQ(registry->size, 5);
    EXPECT_EQ(registry->items->Data()[0]->get_Item(Text("target")), parent);
    EXPECT_FALSE(registry->items->Data()[0]->ContainsKey(Text("childcopy")).IsTrue());
    for (int32_t i = 1; i < registry->size; ++i)
        EXPECT_TRUE(registry->items->Data()[i]->ContainsKey(Text("childcopy")).IsTrue());
    EXPECT_FALSE(registry->items->Data()[0]->ContainsKey(Text("alpha")).IsTrue()) << "the alpha is taken out";
    Hashtable* bareTable = LaunchedOn(bare);
    ASSERT_NE(bareTable, nullptr);
    ExpectColorNear(Unboxed<Color>(bareTable->get_Item(Text("color"))), Color(0, 0, 0, 0));

    Frames(20);
    for (TweenTestGuiTexture* texture : textures)
        ExpectColorNear(texture->color, grey, 1e-5f);
    EXPECT_EQ(TweenEngine::CountTweens(), 0);
    // The exact one-entry journal proves both that the target called back and that none of the
    // four child tweens did.
    EXPECT_EQ(Journal(), std::vector<std::string>{"complete(-)"});

    // Without children: the target alone.
    TweenEngine::StartFadeToTween(parent, TableOf({Text("alpha"), StarterNum(0), Text("withChildren"), Boxed(Bool::From(false))}));
    EXPECT_EQ(TweenEngine::CountTweens(), 1);
    EXPECT_EQ(TweenEngine::CountTweensOn(parent), 1);
    UseColorHolderStandIns(false);
}

// --- Follow helpers ---

TEST_F(TweenFramesTest, LinearFollowsStepBySpeedAndDeltaUnclamped)
{
    // Frames of a tenth of a second.
    m_TimeManager->SetCaptureFramerate(10);
    // These frames run at a tenth of a second each. Going back to 30 a second affects later
    // frames, not the delta already in force, so the follows below still see 0.1 s.
    Frames(2);
    m_TimeManager->SetCaptureFramerate(30);
    // 0 -> 10 at speed 2 gives 2; at speed 20 it passes the target.
    for (const float speed : {2.0f, 20.0f})
    {
        SCOPED_TRACE(speed);
        // The step is difference x speed x delta. For 0 to 10 that is 10 x speed x 0.1, which is
        // just the speed: 2 falls short of the target, 20 overshoots it.
        const float expected = speed;
        EXPECT_EQ(TweenEngine::FollowFloat(0, 10, speed), expected);
        // Each component steps by its own difference: y is already at 10 and stays, z has 20 to go
        // and moves twice as far, to -6 at speed 2 and 30 at speed 20.
        ExpectVectorNear(TweenEngine::FollowVector3(Vector3(0, 10, -10), Vector3(10, 10, 10), speed), {expected, 10, -10 + 2 * expected},
                   "vector", 1e-5f);
        const QuarnEngine::Vector2 pair = TweenEngine::FollowVector2(QuarnEngine::Vector2(10, 0), QuarnEngine::Vector2(0, 0), speed);
        EXPECT_NEAR(pair.x, 10 - expected, 1e-5f);
        EXPECT_EQ(pair.y, 0.0f);
        // Position and size follow independently: x rises from 0 while the height falls from 10,
        // both by the same share.
        const QuarnEngine::Rect rect = TweenEngine::FollowRect(QuarnEngine::Rect(0, 0, 0, 10), QuarnEngine::Rect(10, 0, 0, 0), speed);
        EXPECT_NEAR(rect.GetX(), expected, 1e-5f);
        EXPECT_NEAR(rect.GetHeight(), 10 - expected, 1e-5f);
    }
}

TEST_F(TweenFramesTest, SpringFollowsStartFromRestOnEveryCall)
{
    StarterObject* object = MakeObject("Follower");
    // Two calls at 1/30 s with smoothing 0.05 (duration 1): 62.3 % of the
    // difference is left, then 38.8 %: no velocity is carried over.
    Frames(1);
    // The table form makes the first step and the form with plain values the second. Both must
    // shrink the distance by the same factor: 10 x 0.623 = 6.23, then 6.23 x 0.623 = 3.88.
    TweenEngine::FollowPosition(object, TableOf({Text("position"), StarterVec(10, 0, 0), Text("duration"), StarterNum(1)}));
    EXPECT_NEAR(10.0f - object->get_transform()->get_position().x, 6.23f, 0.01f);
    Frames(1);
    TweenEngine::FollowPosition(object, Vector3(10, 0, 0), 1.0f);
    EXPECT_NEAR(10.0f - object->get_transform()->get_position().x, 3.88f, 0.01f);

    // The table forms read the table they were given: a capitalised key is
    // not found, so the default smoothing (0.05) applies, not 20 x 0.05.
    StarterObject* scaled = MakeObject("Scaled");
    // Only x differs from the starting scale, by 2, so 2 x 0.623 = 1.25 is left after one call.
    // With 20 x 0.05 = 1 s of smoothing the scale would hardly have moved.
    Hashtable* table = TableOf({Text("scale"), StarterVec(3, 1, 1), Text("Duration"), StarterNum(20)});
    TweenEngine::FollowScale(scaled, table);
    EXPECT_NEAR(3.0f - scaled->get_transform()->get_localScale().x, 2 * 0.623f, 0.02f);
    EXPECT_TRUE(table->ContainsKey(Text("Duration")).IsTrue());

    // Rotation without a rotation turns toward zero along the shortest way.
    StarterObject* turned = MakeObject("Turned");
    // From 350 the short way to zero is up through 360, 10 degrees off. One step leaves 6.23 of
    // them, so y ends near 353.8; the long way would have lowered it.
    turned->get_transform()->SetEulerAngles(Vector3(0, 350, 0));
    TweenEngine::FollowRotation(turned, TableOf({Text("duration"), StarterNum(1)}));
    const float y = turned->get_transform()->GetEulerAngles().y;
    EXPECT_NEAR(y, 360.0f - 10.0f * 0.623f, 0.1f);

    // The look follow about y only.
    StarterObject* looker = MakeObject("Looker");
    looker->get_transform()->SetEulerAngles(Vector3(0, 0, 0));
    // Keys are in lower case because the follow reads them as written. A face time of 0 nearly
    // completes the turn in a single call: the target's x and z are equal, so y goes to 45
    // degrees, and the axis keeps its height from tilting the object.
    TweenEngine::FollowLook(looker, TableOf({Text("facetarget"), StarterVec(10, 10, 10), Text("axis"), Text("y"), Text("facetime"), StarterNum(0)}));
    ExpectVectorNear(looker->get_transform()->GetEulerAngles(), {0, 45, 0}, "angles", 0.05f);

    // The colour follow: children first, depth first; the fade stores its
    // alpha under "a".
    UseColorHolderStandIns(true);
    StarterObject* parent = MakeObject("Tinted");
    StarterObject* child = MakeObject("Child", parent);
    auto* parentTexture = parent->AddComponent<TweenTestGuiTexture>();
    auto* childTexture = child->AddComponent<TweenTestGuiTexture>();
    parentTexture->color = childTexture->color = Color(1, 1, 1, 1);
    Hashtable* fade = TableOf({Text("alpha"), StarterNum(0), Text("duration"), StarterNum(1)});
    TweenEngine::FollowFade(parent, fade);
    EXPECT_NEAR(parentTexture->color.a, 0.623f, 0.01f);
    EXPECT_NEAR(childTexture->color.a, 0.623f, 0.01f);
    EXPECT_EQ(parentTexture->color.r, 1.0f);
    // The fade writes into the caller's table, so a table reused from frame to frame keeps the
    // added entry.
    EXPECT_TRUE(fade->ContainsKey(Text("a")).IsTrue());
    // Children are switched off here, so only the parent's red falls; the child's stays at 1.
    TweenEngine::FollowColor(parent, TableOf({Text("r"), StarterNum(0), Text("withchildren"), Boxed(Bool::From(false)), Text("duration"), StarterNum(1)}));
    EXPECT_NEAR(parentTexture->color.r, 0.623f, 0.01f);
    EXPECT_EQ(childTexture->color.r, 1.0f);
    UseColorHolderStandIns(false);

    // Errors: one line each, nothing changed.
    LoggedErrors().clear();
    // The object has no audio source, which costs one logged line; the look without a face target
    // below costs the second.
    TweenEngine::FollowAudio(object, 0.5f, 1.0f, 1.0f);
    const Vector3 before = looker->get_transform()->GetEulerAngles();
    TweenEngine::FollowLook(looker, TableOf({Text("duration"), StarterNum(1)}));
    EXPECT_EQ(LoggedErrors().size(), 2u);
    ExpectVectorNear(looker->get_transform()->GetEulerAngles(), before, "angles");
    // A fade without an alpha is not one of the logged errors: it raises.
    EXPECT_EQ(ClassNameOf(RaisedBy([&] { TweenEngine::FollowFade(object, TableOf({Text("duration"), StarterNum(1)})); })),
              "NullReferenceException");
}

TEST_F(TweenFramesTest, FollowsMoveRigidBodiesThroughTheHookAndFaceTheirMotion)
{
    struct Body
    {
        // The list sits in a function because a local class cannot have static data members. It
        // lives as long as the program, hence the clear before use.
        static std::vector<Vector3>& Moves()
        {
            static std::vector<Vector3> moves;
            return moves;
        }
        // Claims a body for every object, which sends the follow down the hook path.
        static bool Has(StarterObject*) { return true; }
        static void Move(StarterObject*, const Vector3& position) { Moves().push_back(position); }
        static void Turn(StarterObject*, const QuarnEngine::Quaternion&) {}
    };
    static const TweenRigidBodyHook hook = {&Body::Has, &Body::Move, &Body::Turn};
    Body::Moves().clear();
    StarterObject* object = MakeObject("Body");
    Frames(1);
    // Installed around the one call and removed straight after, so later follows write to
    // transforms again. The hook is passed by address, and being static it stays valid throughout.
    SetTweenRigidBodyHook(&hook);
    Hashtable* table = TableOf({Text("position"), StarterVec(0, 0, 10), Text("facemotion"), Boxed(Bool::From(true)), Text("duration"), StarterNum(1)});
    TweenEngine::FollowPosition(object, table);
    SetTweenRigidBodyHook(nullptr);
    ExpectVectorNear(object->get_transform()->get_position(), {0, 0, 0}, "the transform stays for the body");
    ASSERT_EQ(Body::Moves().size(), 1u);
    // The body is sent the distance covered, not the distance left: 10 x (1 - 0.623) = 3.77 along
    // z.
    EXPECT_NEAR(Body::Moves()[0].z, 10 * (1 - 0.623f), 0.05f);
    // Facing the motion works by storing the new position as the face target in the caller's own
    // table, so the entry appears there after the call.
    ASSERT_TRUE(table->ContainsKey(Text("facetarget")).IsTrue());
    ExpectVectorNear(Unboxed<Vector3>(table->get_Item(Text("facetarget"))), Body::Moves()[0], "look target");
}

TEST_F(TweenFramesTest, RunningMovesWithAFaceTargetTurnTowardItAfterTheUpdates)
{
    StarterObject* mover = MakeObject("Mover");
    // The target is so far along x that moving up to 5 along z changes the direction by less than
    // a third of a degree; the expected angle stays at 90 whatever the progress.
    TweenEngine::StartMoveTween(mover, TableOf({Text("position"), StarterVec(0, 0, 5), Text("faceTarget"), StarterVec(1000, 0, 0),
                                                Text("duration"), StarterNum(1), Text("faceTime"), StarterNum(0)}));
    StarterObject* scaler = MakeObject("Scaler");
    // The face target is straight along x, so if scale tweens did look, this object would turn
    // toward 90 degrees and the last check would fail clearly.
    TweenEngine::StartScaleToTween(scaler, TableOf({Text("scale"), StarterVec(2, 2, 2), Text("faceTarget"), StarterVec(10, 0, 0)}));
    Frames(3);
    // faceTime 0: the smallest smoothing time, so the turn is all but done.
    EXPECT_NEAR(mover->get_transform()->GetEulerAngles().y, 90.0f, 1.0f);
    EXPECT_NEAR(scaler->get_transform()->GetEulerAngles().y, 0.0f, 1e-4f) << "scale tweens do not look";
}
