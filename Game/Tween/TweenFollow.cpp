// The follow helpers: called once per frame by a script, each moves a value
// or an object's property part of the way toward a target and keeps nothing
// between calls. The linear follows step plain values by speed times the
// frame's delta, unclamped. The spring follows clean the given table (for
// its number conversions) and then read that given table itself, so keys
// must already be lower-case; each spring step starts from zero velocity.
// Smoothing time: "duration" * 0.05, else 0.05 (the look follow has its own
// rule). Objects with a 3D rigid body are turned and moved through the
// rigid-body hook (TweenRigidBody.h). Main thread only.
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenColorHolders.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Tween/TweenRigidBody.h"
#include "Game/Tween/TweenSupport.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedAudioSource.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Mathf.h"

using QuarnEngine::Color;
using QuarnEngine::GameObject;
using QuarnEngine::Mathf;
using QuarnEngine::Transform;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using System::Collections::Hashtable;
using namespace tweensupport;

namespace
{
const float kFollowTimeFactor = 0.05f;
const float kFollowTimeDefault = 0.05f;
// Share of "duration" a look follow uses when no face time is given, applied before the usual
// factor: a duration of 2 gives 2 * 0.15 * 0.05 = 0.015.
const float kFollowLookDurationShare = 0.15f;

// The step is a fraction of the remaining gap. From 0 to 10 at speed 5 with a delta of 0.02 the
// fraction is 0.1, so the result is 1. A product of 1 lands on the target and a larger one passes
// it: speed 60 at the same delta gives 12.
float LinearStep(float current, float target, float speed)
{
    return current + (target - current) * speed * QuarnEngine::Time::get_deltaTime();
}

// Callers run NormalizeArgs first, because Unbox<float> needs the number conversions already done.
// A missing "duration" gives the same smoothing as a duration of 1.
float SmoothingTime(Hashtable* table)
{
    return Has(table, kTweenKeyDuration) ? Unbox<float>(Get(table, kTweenKeyDuration)) * kFollowTimeFactor
                                         : kFollowTimeDefault;
}

// One spring step from zero velocity.
float SpringStep(float current, float target, float smoothing)
{
    // The damper takes a velocity variable, and this local is thrown away afterwards. That is what
    // lets the follows run without any per-object state.
    float velocity = 0.0f;
    return Mathf::DampTowards(current, target, velocity, smoothing);
}

// Differs from SpringStep only in the damper it calls, which takes its values as degrees.
float SpringAngleStep(float current, float target, float smoothing)
{
    float velocity = 0.0f;
    return Mathf::DampTowardsDegrees(current, target, velocity, smoothing);
}

Vector3 SpringVector(const Vector3& current, const Vector3& target, float smoothing)
{
    return Vector3(SpringStep(current.x, target.x, smoothing), SpringStep(current.y, target.y, smoothing),
                   SpringStep(current.z, target.z, smoothing));
}

// Each Euler component is sprung on its own, so the turn need not follow the shortest arc between
// the two orientations.
Vector3 SpringAngles(const Vector3& current, const Vector3& target, float smoothing)
{
    return Vector3(SpringAngleStep(current.x, target.x, smoothing), SpringAngleStep(current.y, target.y, smoothing),
                   SpringAngleStep(current.z, target.z, smoothing));
}

// A null result leaves the component as the caller seeded it. Callers pass in the current value,
// so a missing key means "do not move this component". A key stored with null counts as missing
// too, which FollowFade depends on.
void ApplyComponent(Hashtable* table, const char* key, float& component)
{
    if (ManagedObject* value = Get(table, key))
        component = Unbox<float>(value);
}

// Starting from (1, 2, 3), a table holding only y = 5 gives (1, 5, 3).
void FollowAxes(Hashtable* table, Vector3& vector)
{
    ApplyComponent(table, kTweenKeyX, vector.x);
    ApplyComponent(table, kTweenKeyY, vector.y);
    ApplyComponent(table, kTweenKeyZ, vector.z);
}

// World space is the default; only an entry that is present and true selects local space.
bool FollowUsesLocal(Hashtable* table)
{
    return Has(table, kTweenKeyUseLocal) && Unbox<Bool>(Get(table, kTweenKeyUseLocal)).IsTrue();
}

// The class must match exactly, so an object of a derived class gives null, as does null itself.
// Callers then go on to test for a boxed vector, and a value that is neither leaves their goal at
// its seed.
Transform* AsTransform(ManagedObject* value)
{
    return value != nullptr && value->klass == mr::ClassOf<Transform>() ? static_cast<Transform*>(value) : nullptr;
}
}  // namespace

// --- Linear follows ---

float TweenEngine::FollowFloat(float current, float target, float speed)
{
    return LinearStep(current, target, speed);
}

Vector2 TweenEngine::FollowVector2(Vector2 current, Vector2 target, float speed)
{
    return Vector2(LinearStep(current.x, target.x, speed), LinearStep(current.y, target.y, speed));
}

Vector3 TweenEngine::FollowVector3(Vector3 current, Vector3 target, float speed)
{
    return Vector3(LinearStep(current.x, target.x, speed), LinearStep(current.y, target.y, speed),
                   LinearStep(current.z, target.z, speed));
}

// Position and size are stepped as four separate numbers, all by the same fraction of their own
// gap.
QuarnEngine::Rect TweenEngine::FollowRect(QuarnEngine::Rect current, QuarnEngine::Rect target, float speed)
{
    return QuarnEngine::Rect(LinearStep(current.GetX(), target.GetX(), speed), LinearStep(current.GetY(), target.GetY(), speed),
                             LinearStep(current.GetWidth(), target.GetWidth(), speed),
                             LinearStep(current.GetHeight(), target.GetHeight(), speed));
}

// --- Spring follows ---

void TweenEngine::FollowColor(GameObject* target, Hashtable* table)
{
    NormalizeArgs(table);
    mr::CheckNull(target);
    // Children are included unless the entry is present and false. Each child gets the same table
    // and so applies the same test, which carries the follow down the whole hierarchy.
    if (!(Has(table, kTweenKeyWithChildren) && !Unbox<Bool>(Get(table, kTweenKeyWithChildren)).IsTrue()))
    {
        Transform* transform = target->get_transform();
        const int32_t children = transform->get_childCount();
        for (int32_t i = 0; i < children; ++i)
            FollowColor(transform->GetChild(i)->get_gameObject(), table);
    }
    const float smoothing = SmoothingTime(table);
    Color current(0.0f, 0.0f, 0.0f, 0.0f);
    // An object without a color still passes through the steps below, but nothing is written to
    // it. Its children have been handled by then, so an uncolored parent does not stop them.
    const bool hasColor = GetTweenObjectColor(target, current);
    Color goal = current;
    // A whole color wins over the single components, which are then not read at all. Without it, a
    // missing component keeps this object's own current value, so a parent and its children can
    // head for different goals.
    if (Has(table, kTweenKeyColor))
        goal = Unbox<Color>(Get(table, kTweenKeyColor));
    else
    {
        ApplyComponent(table, kTweenKeyR, goal.r);
        ApplyComponent(table, kTweenKeyG, goal.g);
        ApplyComponent(table, kTweenKeyB, goal.b);
        ApplyComponent(table, kTweenKeyA, goal.a);
    }
    const Color next(SpringStep(current.r, goal.r, smoothing), SpringStep(current.g, goal.g, smoothing),
                     SpringStep(current.b, goal.b, smoothing), SpringStep(current.a, goal.a, smoothing));
    if (hasColor)
        SetTweenObjectColor(target, next);
}

void TweenEngine::FollowFade(GameObject* target, Hashtable* table)
{
    // Checked here because the table is written to before FollowColor gets to normalize it.
    mr::CheckNull(table);
    // The fade is a color follow with only "a" set, so the caller's table gains that entry, or has
    // it replaced. The copy is made before FollowColor normalizes, so the number conversions cover
    // the new entry as well. With no alpha given, null is stored and the object's alpha stays
    // where it is.
    Put(table, kTweenKeyA, Get(table, kTweenKeyAlpha));
    FollowColor(target, table);
}

void TweenEngine::FollowAudio(GameObject* target, Hashtable* table)
{
    NormalizeArgs(table);
    const float smoothing = SmoothingTime(table);
    QuarnEngine::AudioSource* source = nullptr;
    // An explicit source takes the place of the target's own component, and target is not touched
    // on this branch, so it may be null here.
    if (Has(table, kTweenKeySoundSource))
    {
        ManagedObject* value = mr::CheckNull(Get(table, kTweenKeySoundSource));
        // The cast below is unchecked, so the class is tested first. Unlike AsTransform, this test
        // goes through IsInstance rather than comparing the class pointer.
        if (mr::IsInstance(value, mr::ClassOf<QuarnEngine::AudioSource>()) == nullptr)
            mr::RaiseInvalidCast();
        source = static_cast<QuarnEngine::AudioSource*>(value);
    }
    else
    {
        source = mr::CheckNull(target)->GetComponent<QuarnEngine::AudioSource>();
        // A component that is not alive is treated as missing, so it ends in the error report
        // instead of being read.
        if (!IsAlive(source))
            source = nullptr;
    }
    if (source == nullptr)
    {
        ReportError("TweenEngine: an audio follow needs an audio source on its object or under 'soundsource'; nothing changed.");
        return;
    }
    // The vector is only a pair: x carries volume and y carries pitch. A key that is left out
    // keeps the current value as its goal.
    const Vector2 current(source->get_volume(), source->get_pitch());
    Vector2 goal = current;
    ApplyComponent(table, kTweenKeyVolume, goal.x);
    ApplyComponent(table, kTweenKeyPitch, goal.y);
    const Vector2 next(SpringAngleStep(current.x, goal.x, smoothing), SpringAngleStep(current.y, goal.y, smoothing));
    source->set_volume(next.x);
    source->set_pitch(next.y);
}

void TweenEngine::FollowRotation(GameObject* target, Hashtable* table)
{
    NormalizeArgs(table);
    Transform* transform = mr::CheckNull(target)->get_transform();
    // World angles are kept even for a local follow, because the rigid-body step at the end
    // restores the pose with them.
    const Vector3 before = transform->GetEulerAngles();
    const float smoothing = SmoothingTime(table);
    const bool local = FollowUsesLocal(table);
    const Vector3 current = local ? transform->GetLocalEulerAngles() : before;
    // The goal starts at zero angles, not at the current ones as in FollowScale and
    // FollowPosition, and it stays there when no usable "rotation" entry is found.
    Vector3 goal(0.0f, 0.0f, 0.0f);
    if (Has(table, kTweenKeyRotation))
    {
        ManagedObject* value = Get(table, kTweenKeyRotation);
        if (Transform* other = AsTransform(value))
            goal = other->GetEulerAngles();
        else if (IsBoxed<Vector3>(value))
            goal = Unbox<Vector3>(value);
    }
    const Vector3 next = SpringAngles(current, goal, smoothing);
    if (local)
        transform->SetLocalEulerAngles(next);
    else
        transform->SetEulerAngles(next);
    // The transform has already been set, which let it work out the world angles even for a local
    // follow. Those are read back, the starting pose is restored, and the body is given the turn
    // instead, so the transform is not left moved ahead of it.
    if (TweenHasRigidBody(target))
    {
        const Vector3 turned = transform->GetEulerAngles();
        transform->SetEulerAngles(before);
        TweenTurnRigidBody(target, QuarnEngine::Quaternion::Euler(turned));
    }
}

void TweenEngine::FollowScale(GameObject* target, Hashtable* table)
{
    NormalizeArgs(table);
    Transform* transform = mr::CheckNull(target)->get_transform();
    const float smoothing = SmoothingTime(table);
    const Vector3 current = transform->get_localScale();
    Vector3 goal = current;
    // A "scale" entry shuts out the x, y and z keys. An entry that is neither a transform nor a
    // vector leaves the goal at the current scale.
    if (Has(table, kTweenKeyScale))
    {
        ManagedObject* value = Get(table, kTweenKeyScale);
        if (Transform* other = AsTransform(value))
            goal = other->get_localScale();
        else if (IsBoxed<Vector3>(value))
            goal = Unbox<Vector3>(value);
    }
    else
        FollowAxes(table, goal);
    transform->set_localScale(SpringVector(current, goal, smoothing));
}

void TweenEngine::FollowPosition(GameObject* target, Hashtable* table)
{
    NormalizeArgs(table);
    Transform* transform = mr::CheckNull(target)->get_transform();
    // Kept in world space whatever the mode, for the rigid-body step at the end.
    const Vector3 before = transform->get_position();
    const float smoothing = SmoothingTime(table);
    const bool local = FollowUsesLocal(table);
    const Vector3 current = local ? transform->get_localPosition() : before;
    Vector3 goal = current;
    if (Has(table, kTweenKeyPosition))
    {
        ManagedObject* value = Get(table, kTweenKeyPosition);
        if (Transform* other = AsTransform(value))
            goal = other->get_position();
        else if (IsBoxed<Vector3>(value))
            goal = Unbox<Vector3>(value);
    }
    else
        FollowAxes(table, goal);
    const Vector3 next = SpringVector(current, goal, smoothing);
    // Facing the motion means looking at the point about to be reached. The entry replaces any
    // face target already in the caller's table and stays there after the call.
    if (Has(table, kTweenKeyFaceMotion) && Unbox<Bool>(Get(table, kTweenKeyFaceMotion)).IsTrue())
        Put(table, kTweenKeyFaceTarget, Box(next));
    // This must run before the move: once the object stands on the new point, there is no
    // direction left to look in.
    if (Has(table, kTweenKeyFaceTarget))
        FollowLook(target, table);
    if (local)
        transform->set_localPosition(next);
    else
        transform->set_position(next);
    // Same hand-over as in FollowRotation. Under an unrotated, unscaled parent at x = 10, a local
    // step from 0 to 2 reads back as world 12; the transform returns to 10 and the body is asked
    // to move to 12.
    if (TweenHasRigidBody(target))
    {
        const Vector3 moved = transform->get_position();
        transform->set_position(before);
        TweenMoveRigidBody(target, moved);
    }
}

void TweenEngine::FollowLook(GameObject* target, Hashtable* table)
{
    NormalizeArgs(table);
    Transform* transform = mr::CheckNull(target)->get_transform();
    float smoothing = kFollowTimeDefault;
    // A face time outranks "duration" and takes the full factor: a face time of 1 gives 0.05,
    // while a duration of 1 alone gives 0.0075.
    if (Has(table, kTweenKeyFaceTime))
        smoothing = Unbox<float>(Get(table, kTweenKeyFaceTime)) * kFollowTimeFactor;
    else if (Has(table, kTweenKeyDuration))
        smoothing = Unbox<float>(Get(table, kTweenKeyDuration)) * kFollowLookDurationShare * kFollowTimeFactor;
    const Vector3 current = transform->GetEulerAngles();
    // This returns before the transform is written, so a missing face target leaves the pose as it
    // was.
    if (!Has(table, kTweenKeyFaceTarget))
    {
        ReportError("TweenEngine: a look follow needs a face target ('facetarget'); nothing turned.");
        return;
    }
    const Vector3 up = Has(table, kTweenKeyUp) ? Unbox<Vector3>(Get(table, kTweenKeyUp)) : Vector3::Up();
    // -1 means all three axes turn. Text other than x, y or z also ends up as -1, while a value
    // that is not text raises a cast error.
    int axis = -1;
    if (Has(table, kTweenKeyAxis))
    {
        ManagedObject* value = Get(table, kTweenKeyAxis);
        if (!IsText(value))
            mr::RaiseInvalidCast();
        auto* text = static_cast<ManagedString*>(value);
        axis = TextIs(text, kTweenKeyX) ? 0 : TextIs(text, kTweenKeyY) ? 1 : TextIs(text, kTweenKeyZ) ? 2 : -1;
    }
    // The transform itself is used to work out the goal: it is turned fully toward the face
    // target, its angles are read, and the saved pose is put back before the sprung step is
    // applied. A face value of another type turns nothing, so the goal equals the current angles.
    ManagedObject* face = Get(table, kTweenKeyFaceTarget);
    if (Transform* other = AsTransform(face))
        transform->LookAt(other, up);
    else if (IsBoxed<Vector3>(face))
        transform->LookAt(Unbox<Vector3>(face), up);
    const Vector3 goal = transform->GetEulerAngles();
    transform->SetEulerAngles(current);
    transform->SetEulerAngles(SpringAngles(current, goal, smoothing));
    // Keeps the turn on the chosen axis and restores the other two. For axis y, current (10, 20,
    // 30) and turned (12, 40, 33) give (10, 40, 30).
    if (axis >= 0)
    {
        const Vector3 turned = transform->GetEulerAngles();
        transform->SetEulerAngles(Vector3(axis == 0 ? turned.x : current.x, axis == 1 ? turned.y : current.y,
                                          axis == 2 ? turned.z : current.z));
    }
}

// --- Short forms ---

void TweenEngine::FollowColor(GameObject* target, Color color, float duration)
{
    // The short forms build a new table per call, so entries the table forms add never reach the
    // caller. No child entry is set here, so children are colored too.
    FollowColor(target, PlainTable({{kTweenKeyColor, Box(color)}, {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::FollowFade(GameObject* target, float alpha, float duration)
{
    FollowFade(target, PlainTable({{kTweenKeyAlpha, Box(alpha)}, {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::FollowAudio(GameObject* target, float volume, float pitch, float duration)
{
    // With no sound source in the table, the source is looked up on target, which therefore must
    // not be null.
    FollowAudio(target, PlainTable({{kTweenKeyVolume, Box(volume)}, {kTweenKeyPitch, Box(pitch)},
                                    {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::FollowRotation(GameObject* target, Vector3 rotation, float duration)
{
    // No local entry is passed, so the angles are world angles; the short position form works in
    // world space likewise.
    FollowRotation(target, PlainTable({{kTweenKeyRotation, Box(rotation)}, {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::FollowScale(GameObject* target, Vector3 scale, float duration)
{
    FollowScale(target, PlainTable({{kTweenKeyScale, Box(scale)}, {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::FollowPosition(GameObject* target, Vector3 position, float duration)
{
    FollowPosition(target, PlainTable({{kTweenKeyPosition, Box(position)}, {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::FollowLook(GameObject* target, Vector3 faceTarget, float duration)
{
    // The time is passed as "duration", not as a face time, so the smaller look share applies.
    FollowLook(target, PlainTable({{kTweenKeyFaceTarget, Box(faceTarget)}, {kTweenKeyDuration, Box(duration)}}));
}

// --- Registration ---

void RegisterTweenFollowMethods(mr::ClassBuilderOf<TweenEngine>& builder)
{
    typedef TweenEngine T;
    typedef GameObject G;
    typedef Hashtable H;
    // Table and value forms share one script name, so each cast picks the overload to register.
    // The linear follows have a single form and need none.
    typedef void (*TableForm)(G*, H*);
    typedef void (*VectorForm)(G*, Vector3, float);
    builder.Method("FollowFloat", &T::FollowFloat).Method("FollowVector2", &T::FollowVector2);
    builder.Method("FollowVector3", &T::FollowVector3).Method("FollowRect", &T::FollowRect);
    builder.Method("FollowColor", static_cast<TableForm>(&T::FollowColor));
    builder.Method("FollowColor", static_cast<void (*)(G*, Color, float)>(&T::FollowColor));
    builder.Method("FollowFade", static_cast<TableForm>(&T::FollowFade));
    builder.Method("FollowFade", static_cast<void (*)(G*, float, float)>(&T::FollowFade));
    builder.Method("FollowAudio", static_cast<TableForm>(&T::FollowAudio));
    builder.Method("FollowAudio", static_cast<void (*)(G*, float, float, float)>(&T::FollowAudio));
    builder.Method("FollowRotation", static_cast<TableForm>(&T::FollowRotation));
    builder.Method("FollowRotation", static_cast<VectorForm>(&T::FollowRotation));
    builder.Method("FollowScale", static_cast<TableForm>(&T::FollowScale));
    builder.Method("FollowScale", static_cast<VectorForm>(&T::FollowScale));
    builder.Method("FollowPosition", static_cast<TableForm>(&T::FollowPosition));
    builder.Method("FollowPosition", static_cast<VectorForm>(&T::FollowPosition));
    builder.Method("FollowLook", static_cast<TableForm>(&T::FollowLook));
    builder.Method("FollowLook", static_cast<VectorForm>(&T::FollowLook));
}
