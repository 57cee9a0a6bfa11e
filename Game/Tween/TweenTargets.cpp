// The target generation: when a tween begins, PrepareValues picks by the
// exact kind and sub-kind texts one preparation and the matching apply step
// (TweenSteps.h). Each preparation reads the table and the object as it is
// now and fills the slots: [0] start, [1] end, [2] current, then the kind's
// working entries. Values follow one set of rules: a float must be a boxed
// float, a vector a boxed Vector3 (InvalidCastException otherwise);
// "position", "rotation", "scale" and "facetarget" take a transform (exact
// type: a rect transform is ignored) or a Vector3, and raise
// NullReferenceException when present with a null value; per-axis keys
// ("x", "y", "z") act where the whole vector is absent.
#include <cmath>

#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenColorHolders.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Tween/TweenSteps.h"
#include "Game/Tween/TweenSupport.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/ManagedAssets.h"
#include "ScriptingAPI/ManagedAudioSource.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedTransform.h"

using QuarnEngine::Color;
using QuarnEngine::Transform;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using System::Collections::Hashtable;
using namespace tweensupport;

namespace
{
// A preparation returns false when it has reported an error and ended the tween; a missing or
// mistyped value leaves through a managed exception instead.
typedef bool (*TweenPrepare)(TweenEngine* tween);

// Raises NullReferenceException when the tween has no cached transform. Code that has called this
// once may then use cachedTransform directly, as PrepareMoveBy and PreparePunchPosition do.
Transform* OwnTransformOf(TweenEngine* tween)
{
    return mr::CheckNull(tween->cachedTransform);
}

// The start must be read in the space the tween works in: relative to the parent when useLocal is
// true, in world space otherwise.
Vector3 CurrentPosition(TweenEngine* tween)
{
    Transform* transform = OwnTransformOf(tween);
    return tween->useLocal.IsTrue() ? transform->get_localPosition() : transform->get_position();
}

// Speed given: the duration becomes the distance over the speed.
void ApplySpeed(TweenEngine* tween, const Vector3& from, const Vector3& to)
{
    // A key that is absent or holds null leaves the duration as it was; a value that is not a
    // boxed float raises. From (0, 0, 0) to (3, 4, 0) at speed 2 the distance is 5 and the
    // duration 2.5.
    if (ManagedObject* speed = Get(tween->args, kTweenKeySpeed))
        tween->duration = Vector3::Distance(from, to) / Unbox<float>(speed);
}

// Face motion: the end position becomes the look target of the move.
void ApplyFaceMotion(TweenEngine* tween, const Vector3& end)
{
    // Has comes first because unboxing an absent value would raise. A true flag replaces whatever
    // face target the table held with a new box of the end, so the end must be final before this
    // call.
    if (Has(tween->args, kTweenKeyFaceMotion) && Unbox<Bool>(Get(tween->args, kTweenKeyFaceMotion)).IsTrue())
        Put(tween->args, kTweenKeyFaceTarget, Box(end));
}

// Each end angle within 180 degrees of its start angle (one correction).
float ShortestTurn(float start, float end)
{
    // From 350 to 10 the difference is -340, so the end becomes 370 and the turn is 20 degrees
    // forward. From 10 to 350 it is 340, so the end becomes -10. From 0 to 720 a single correction
    // gives 360. A difference of exactly 180 either way is kept.
    const float difference = end - start;
    if (difference < -180.0f)
        return end + 360.0f;
    if (difference > 180.0f)
        return end - 360.0f;
    return end;
}

// Expects the start in slots[0] and the wanted end in slots[1], and rewrites the end axis by axis.
// It has to run before ApplySpeed, which would otherwise time the long way round.
void ApplyShortestTurn(Vector3* slots)
{
    slots[1] = Vector3(ShortestTurn(slots[0].x, slots[1].x), ShortestTurn(slots[0].y, slots[1].y),
                       ShortestTurn(slots[0].z, slots[1].z));
}

// A "position", "rotation", "scale" or "facetarget" value.
enum class Target
{
    // The key is not in the table; this is the case in which the moves, scales and rotations fall
    // back to the per-axis keys.
    Absent,
    OfTransform,
    OfVector,
    // The key holds some other type. The end stays at the start, and the per-axis keys are not
    // read either.
    Ignored,
};

// Writes the out parameter that matches the result and leaves the other alone; for Absent and
// Ignored neither is touched, so callers must not use them then.
Target ReadTarget(Hashtable* args, const char* key, Transform*& transform, Vector3& vector)
{
    if (!Has(args, key))
        return Target::Absent;
    ManagedObject* value = mr::CheckNull(Get(args, key));
    // The class pointers are compared for identity, unlike the mr::IsInstance checks on audio
    // sources and waypoints, so a class derived from Transform falls through to Ignored.
    if (value->klass == mr::ClassOf<Transform>())
    {
        transform = static_cast<Transform*>(value);
        return Target::OfTransform;
    }
    if (IsBoxed<Vector3>(value))
    {
        vector = Unbox<Vector3>(value);
        return Target::OfVector;
    }
    return Target::Ignored;
}

// How a per-axis value meets the component already there. With 2 in place and 3 given, Set leaves
// 3, Add 5 and Multiply 6.
enum class AxisRule
{
    Set,
    Add,
    Multiply,
};

// Changes the component in place. An absent key and a null value both leave it as it is; a value
// of another type, such as an int or a text, raises InvalidCastException.
void ApplyAxis(Hashtable* args, const char* key, float& component, AxisRule rule)
{
    ManagedObject* value = Get(args, key);
    if (value == nullptr)
        return;
    const float given = Unbox<float>(value);
    component = rule == AxisRule::Set ? given : rule == AxisRule::Add ? component + given : component * given;
}

// The target must be filled beforehand, since axes that are not given keep its values: (1, 2, 3)
// with only x = 5 under Set becomes (5, 2, 3).
void ApplyAxes(Hashtable* args, Vector3& target, AxisRule rule)
{
    ApplyAxis(args, kTweenKeyX, target.x, rule);
    ApplyAxis(args, kTweenKeyY, target.y, rule);
    ApplyAxis(args, kTweenKeyZ, target.z, rule);
}

// --- Values ---

float SpeedOf(Hashtable* args)
{
    // Callers test Has first. Unlike ApplySpeed, a speed key that is present with null raises
    // NullReferenceException here.
    return Unbox<float>(Get(args, kTweenKeySpeed));
}

// Both ends are required, as Get returns null for an absent key and Unbox raises on it. The third
// slot, the current value, stays zero until a step writes it.
bool PrepareValueFloat(TweenEngine* tween)
{
    tween->floatSlots = NewSlots<float>(3);
    float* slots = tween->floatSlots->Data();
    slots[0] = Unbox<float>(Get(tween->args, kTweenKeyFrom));
    slots[1] = Unbox<float>(Get(tween->args, kTweenKeyTo));
    // The absolute difference keeps the duration positive for a falling value: from 10 to 0 at
    // speed 5 it is 2, the same as from 0 to 10.
    if (Has(tween->args, kTweenKeySpeed))
        tween->duration = std::fabs(slots[0] - slots[1]) / SpeedOf(tween->args);
    return true;
}

bool PrepareValueVector2(TweenEngine* tween)
{
    tween->pairSlots = NewSlots<Vector2>(3);
    Vector2* slots = tween->pairSlots->Data();
    slots[0] = Unbox<Vector2>(Get(tween->args, kTweenKeyFrom));
    slots[1] = Unbox<Vector2>(Get(tween->args, kTweenKeyTo));
    // The pairs are lifted to vectors with z = 0 so that Vector3::Distance gives their plane
    // distance.
    if (Has(tween->args, kTweenKeySpeed))
        tween->duration =
            Vector3::Distance(Vector3(slots[0].x, slots[0].y, 0.0f), Vector3(slots[1].x, slots[1].y, 0.0f)) / SpeedOf(tween->args);
    return true;
}

bool PrepareValueVector3(TweenEngine* tween)
{
    tween->vecSlots = NewSlots<Vector3>(3);
    Vector3* slots = tween->vecSlots->Data();
    slots[0] = Unbox<Vector3>(Get(tween->args, kTweenKeyFrom));
    slots[1] = Unbox<Vector3>(Get(tween->args, kTweenKeyTo));
    if (Has(tween->args, kTweenKeySpeed))
        tween->duration = Vector3::Distance(slots[0], slots[1]) / SpeedOf(tween->args);
    return true;
}

// Colours and rectangles have no distance to divide, so a speed in the table is not read here or
// in PrepareValueRect and the duration stays as launched.
bool PrepareValueColor(TweenEngine* tween)
{
    tween->colorTable = NewSlots<Color>(3);
    tween->colorTable->Data()[0] = Unbox<Color>(Get(tween->args, kTweenKeyFrom));
    tween->colorTable->Data()[1] = Unbox<Color>(Get(tween->args, kTweenKeyTo));
    return true;
}

bool PrepareValueRect(TweenEngine* tween)
{
    tween->rectSlots = NewSlots<QuarnEngine::Rect>(3);
    tween->rectSlots->Data()[0] = Unbox<QuarnEngine::Rect>(Get(tween->args, kTweenKeyFrom));
    tween->rectSlots->Data()[1] = Unbox<QuarnEngine::Rect>(Get(tween->args, kTweenKeyTo));
    return true;
}

// --- Colour and audio ---

ManagedString* ColorPropertyText(MaterialColorSlot slot)
{
    // The default branch covers the plain colour slot and any value outside the cases above, so a
    // text always comes back. TweenText keeps its strings, so repeated calls make no new ones.
    switch (slot)
    {
    case MaterialColorSlot::_SpecColor:
        return TweenText("_SpecColor");
    case MaterialColorSlot::_Emission:
        return TweenText("_Emission");
    case MaterialColorSlot::_ReflectColor:
        return TweenText("_ReflectColor");
    default:
        return TweenText("_Color");
    }
}

// The table is a run of rows of three colours: start at row * 3, end at row * 3 + 1, current at
// row * 3 + 2. A renderer has one row per material, so its third material starts at index 6; any
// other holder, or none, has one row.
bool PrepareColor(TweenEngine* tween)
{
    Hashtable* args = tween->args;
    const TweenColorHolder holder = FindTweenColorHolder(tween->get_gameObject());
    ManagedArrayOf<QuarnEngine::Material*>* materials = nullptr;
    int32_t rows = 1;
    if (holder.kind == TweenColorHolderKind::Renderer)
    {
        // The cast rests on the kind tested just above; FindTweenColorHolder pairs the kind with
        // its component.
        materials = mr::CheckNull(static_cast<QuarnEngine::Renderer*>(holder.component)->get_materials());
        rows = materials->length;
    }
    tween->colorTable = NewSlots<Color>(rows * 3);
    Color* table = tween->colorTable->Data();
    for (int32_t row = 0; row < rows; ++row)
    {
        // An object without a holder keeps this zero start, and the tween is still prepared with
        // its one row.
        Color start(0.0f, 0.0f, 0.0f, 0.0f);
        if (holder.kind == TweenColorHolderKind::Renderer)
            start = mr::CheckNull(materials->Data()[row])->GetColor(ColorPropertyText(tween->colorProperty));
        else if (holder.kind != TweenColorHolderKind::None)
            start = GetTweenHolderColor(holder);
        // The end begins as a copy of the start, so a channel that the table does not name stays
        // at its present value in each row.
        table[row * 3] = table[row * 3 + 1] = start;
    }
    for (int32_t row = 0; row < rows; ++row)
    {
        Color& end = table[row * 3 + 1];
        // A whole colour wins and the r, g, b and a keys are then not read. A colour key that is
        // present with null raises instead of falling back to the channels.
        if (Has(args, kTweenKeyColor))
            end = Unbox<Color>(Get(args, kTweenKeyColor));
        else
        {
            ApplyAxis(args, kTweenKeyR, end.r, AxisRule::Set);
            ApplyAxis(args, kTweenKeyG, end.g, AxisRule::Set);
            ApplyAxis(args, kTweenKeyB, end.b, AxisRule::Set);
            ApplyAxis(args, kTweenKeyA, end.a, AxisRule::Set);
        }
        // Applied last, so it overrides the alpha of a whole colour as well as the a key, and
        // amount is taken before alpha. A colour with alpha 1 and an amount of 0.1 ends at alpha
        // 0.1.
        if (Has(args, kTweenKeyAmount))
            end.a = Unbox<float>(Get(args, kTweenKeyAmount));
        else if (Has(args, kTweenKeyAlpha))
            end.a = Unbox<float>(Get(args, kTweenKeyAlpha));
    }
    return true;
}

// The audio source under "soundsource" (which must be one), else the
// object's own; null when neither.
QuarnEngine::AudioSource* SoundSourceOf(TweenEngine* tween)
{
    if (Has(tween->args, kTweenKeySoundSource))
    {
        ManagedObject* value = mr::CheckNull(Get(tween->args, kTweenKeySoundSource));
        // An instance test, so a class derived from AudioSource is accepted too.
        if (mr::IsInstance(value, mr::ClassOf<QuarnEngine::AudioSource>()) == nullptr)
            mr::RaiseInvalidCast();
        return static_cast<QuarnEngine::AudioSource*>(value);
    }
    QuarnEngine::AudioSource* own = tween->get_gameObject()->GetComponent<QuarnEngine::AudioSource>();
    // A destroyed component can still be a non-null pointer. Turning it into null here lets the
    // callers test with a plain comparison.
    return IsAlive(own) ? own : nullptr;
}

bool PrepareAudio(TweenEngine* tween)
{
    tween->pairSlots = NewSlots<Vector2>(3);
    QuarnEngine::AudioSource* source = SoundSourceOf(tween);
    tween->soundSource = source;
    if (source == nullptr)
    {
        ReportError("TweenEngine: an audio tween needs an audio source on its object or under 'soundsource'; the tween ended.");
        // The error path ends the tween itself and returns false; no slot is read after that.
        tween->EndTween();
        return false;
    }
    Vector2* slots = tween->pairSlots->Data();
    // The pair holds volume in x and pitch in y. Both ends start at the present sound, so a tween
    // that names only the volume holds the pitch still.
    slots[0] = slots[1] = Vector2(source->get_volume(), source->get_pitch());
    ApplyAxis(tween->args, kTweenKeyVolume, slots[1].x, AxisRule::Set);
    ApplyAxis(tween->args, kTweenKeyPitch, slots[1].y, AxisRule::Set);
    return true;
}

bool PrepareOneShotAudio(TweenEngine* tween)
{
    // Without a clip nothing could play: the object is left as it is.
    ManagedObject* clipValue = Get(tween->args, kTweenKeySoundClip);
    // A null clip passes this test and meets the logged error below; only a value of the wrong
    // type raises.
    if (clipValue != nullptr && mr::IsInstance(clipValue, mr::ClassOf<QuarnEngine::AudioClip>()) == nullptr)
        mr::RaiseInvalidCast();
    auto* clip = static_cast<QuarnEngine::AudioClip*>(clipValue);
    if (!IsAlive(clip))
    {
        ReportError("TweenEngine: a one-shot audio tween needs a clip ('soundclip'); the tween ended.");
        tween->EndTween();
        return false;
    }
    QuarnEngine::AudioSource* source = SoundSourceOf(tween);
    if (source == nullptr)
    {
        // The component is added only after the clip has been accepted, and set_playOnAwake(false)
        // keeps it from starting by itself.
        source = tween->get_gameObject()->AddComponent<QuarnEngine::AudioSource>();
        mr::CheckNull(source)->set_playOnAwake(Bool::From(false));
    }
    tween->soundSource = source;
    source->set_clip(clip);
    if (ManagedObject* pitch = Get(tween->args, kTweenKeyPitch))
        source->set_pitch(Unbox<float>(pitch));
    if (ManagedObject* volume = Get(tween->args, kTweenKeyVolume))
        source->set_volume(Unbox<float>(volume));
    // A pitch of zero would never end the clip; a negative one plays it
    // backwards at that rate.
    const float pitch = source->get_pitch();
    const float length = clip->get_length();
    // The pitch is read back from the source, so its own pitch counts when the table gives none. A
    // clip of 3 seconds lasts 2 at pitch 1.5 and 6 at pitch -0.5.
    tween->duration = pitch == 0.0f ? length : length / std::fabs(pitch);
    return true;
}

// --- Moves ---

bool PreparePathMove(TweenEngine* tween)
{
    // Both accepted forms, an array of Vector3 and one of Transform, are copied into a new
    // position array. Later changes to the table's array or to the transforms do not bend a path
    // that has begun.
    ManagedObject* value = mr::CheckNull(Get(tween->args, kTweenKeyWaypoints));
    ManagedArrayOf<Vector3>* given = nullptr;
    if (value->klass == mr::ArrayClassOf(mr::ClassOf<Vector3>()))
    {
        auto* points = static_cast<ManagedArrayOf<Vector3>*>(value);
        given = NewSlots<Vector3>(points->length);
        for (int32_t i = 0; i < points->length; ++i)
            given->Data()[i] = points->Data()[i];
    }
    else
    {
        if (mr::IsInstance(value, mr::ArrayClassOf(mr::ClassOf<Transform>())) == nullptr)
            mr::RaiseInvalidCast();
        auto* transforms = static_cast<ManagedArrayOf<Transform*>*>(value);
        given = NewSlots<Vector3>(transforms->length);
        // Positions are taken in world space at this moment, and a null element raises
        // NullReferenceException.
        for (int32_t i = 0; i < transforms->length; ++i)
            given->Data()[i] = mr::CheckNull(transforms->Data()[i])->get_position();
    }
    const int32_t n = given->length;
    // An empty list must return here, because the join test below reads the first point.
    if (n == 0)
    {
        ReportError("TweenEngine: a path tween needs at least two points ('waypoints' is empty); the tween ended.");
        tween->EndTween();
        return false;
    }
    bool usable = true;
    if (n == 1)
    {
        ReportError("TweenEngine: a path tween needs at least two points ('waypoints' has one); the tween ended.");
        tween->EndTween();
        usable = false;
    }
    const Vector3 current = CurrentPosition(tween);
    // Joining is the default: it is left out only when the key is present and false.
    const bool join = !Has(tween->args, kTweenKeyJoinPath) || Unbox<Bool>(Get(tween->args, kTweenKeyJoinPath)).IsTrue();
    ManagedArrayOf<Vector3>* list = given;
    if (join && !(current == given->Data()[0]))
    {
        // The object's position goes in front and the waypoints move up by one. This is skipped
        // when the first waypoint equals the position, which would repeat a point and keep a
        // closed path from being seen as closed: {a, b, a} begun at a must stay a list with equal
        // ends.
        list = NewSlots<Vector3>(n + 1);
        list->Data()[0] = current;
        for (int32_t i = 0; i < n; ++i)
            list->Data()[i + 1] = given->Data()[i];
    }
    // The control list has one extra point at each end, so three points give five entries. Here
    // vecSlots holds that list rather than start, end and current.
    ManagedArrayOf<Vector3>* padded = TweenEngine::BuildControlPoints(list);
    tween->vecSlots = padded;
    tween->splinePath = TweenPath::New(padded);
    // The length is measured along the curve through the padded list, not as the straight distance
    // between the ends.
    if (Has(tween->args, kTweenKeySpeed))
        tween->duration = TweenEngine::MeasurePath(padded) / SpeedOf(tween->args);
    return usable;
}

// Both slots begin at the present position, so an axis that is not given, or an ignored value,
// leaves that part of the object where it is.
bool PrepareMoveTo(TweenEngine* tween)
{
    tween->vecSlots = NewSlots<Vector3>(3);
    Vector3* slots = tween->vecSlots->Data();
    slots[0] = slots[1] = CurrentPosition(tween);
    Transform* transform = nullptr;
    Vector3 vector{};
    switch (ReadTarget(tween->args, kTweenKeyPosition, transform, vector))
    {
    case Target::OfTransform:
        slots[1] = transform->get_position();
        break;
    case Target::OfVector:
        slots[1] = vector;
        break;
    case Target::Absent:
        ApplyAxes(tween->args, slots[1], AxisRule::Set);
        break;
    case Target::Ignored:
        break;
    }
    // The end is final from here on, which both calls rely on: one boxes it as the face target,
    // the other measures the way to it.
    ApplyFaceMotion(tween, slots[1]);
    ApplySpeed(tween, slots[0], slots[1]);
    return true;
}

// Serves both add and by. Two slots beyond the usual three are filled: [3] with the start position
// and [4] with the start angles. The position is read in world space whatever useLocal says.
bool PrepareMoveBy(TweenEngine* tween)
{
    tween->vecSlots = NewSlots<Vector3>(5);
    Vector3* slots = tween->vecSlots->Data();
    slots[4] = OwnTransformOf(tween)->GetEulerAngles();
    slots[0] = slots[1] = slots[3] = tween->cachedTransform->get_position();
    // A whole amount wins over the axes. Without it, Add changes only the axes given: (1, 1, 1)
    // with y = 2 ends at (1, 3, 1).
    if (ManagedObject* amount = Get(tween->args, kTweenKeyAmount))
        slots[1] = slots[0] + Unbox<Vector3>(amount);
    else
        ApplyAxes(tween->args, slots[1], AxisRule::Add);
    ApplyFaceMotion(tween, slots[1]);
    ApplySpeed(tween, slots[0], slots[1]);
    return true;
}

// --- Scale ---

Vector3* ScaleSlots(TweenEngine* tween)
{
    // The shared beginning of the three scale preparations. The pointer returned looks into
    // tween->vecSlots, so that array must not be replaced while the caller uses it.
    tween->vecSlots = NewSlots<Vector3>(3);
    Vector3* slots = tween->vecSlots->Data();
    slots[0] = slots[1] = OwnTransformOf(tween)->get_localScale();
    return slots;
}

bool PrepareScaleTo(TweenEngine* tween)
{
    Vector3* slots = ScaleSlots(tween);
    Transform* transform = nullptr;
    Vector3 vector{};
    switch (ReadTarget(tween->args, kTweenKeyScale, transform, vector))
    {
    case Target::OfTransform:
        slots[1] = transform->get_localScale();
        break;
    case Target::OfVector:
        slots[1] = vector;
        break;
    // The axes are set, not multiplied: x = 2 means a scale of 2 on x, whatever it was before.
    case Target::Absent:
        ApplyAxes(tween->args, slots[1], AxisRule::Set);
        break;
    case Target::Ignored:
        break;
    }
    ApplySpeed(tween, slots[0], slots[1]);
    return true;
}

bool PrepareScaleBy(TweenEngine* tween)
{
    Vector3* slots = ScaleSlots(tween);
    // Component by component: (1, 2, 3) by (2, 0.5, 1) ends at (2, 1, 3). An axis that is not
    // given counts as a factor of 1.
    if (ManagedObject* amount = Get(tween->args, kTweenKeyAmount))
        slots[1] = Vector3::MultiplyComponents(slots[1], Unbox<Vector3>(amount));
    else
        ApplyAxes(tween->args, slots[1], AxisRule::Multiply);
    ApplySpeed(tween, slots[0], slots[1]);
    return true;
}

bool PrepareScaleAdd(TweenEngine* tween)
{
    Vector3* slots = ScaleSlots(tween);
    // The amount is a difference to the present scale, so (1, 1, 1) with y = 1 ends at (1, 2, 1).
    if (ManagedObject* amount = Get(tween->args, kTweenKeyAmount))
        slots[1] = slots[1] + Unbox<Vector3>(amount);
    else
        ApplyAxes(tween->args, slots[1], AxisRule::Add);
    ApplySpeed(tween, slots[0], slots[1]);
    return true;
}

// --- Rotations ---

bool PrepareRotateTo(TweenEngine* tween)
{
    tween->vecSlots = NewSlots<Vector3>(3);
    Vector3* slots = tween->vecSlots->Data();
    Transform* own = OwnTransformOf(tween);
    slots[0] = slots[1] = tween->useLocal.IsTrue() ? own->GetLocalEulerAngles() : own->GetEulerAngles();
    Transform* transform = nullptr;
    Vector3 vector{};
    switch (ReadTarget(tween->args, kTweenKeyRotation, transform, vector))
    {
    case Target::OfTransform:
        slots[1] = transform->GetEulerAngles();
        break;
    case Target::OfVector:
        slots[1] = vector;
        break;
    case Target::Absent:
        ApplyAxes(tween->args, slots[1], AxisRule::Set);
        break;
    case Target::Ignored:
        break;
    }
    // Shortened before it is timed: from 350 to 10 at 20 degrees a second takes 1 second, while
    // the raw difference of 340 would take 17.
    ApplyShortestTurn(slots);
    ApplySpeed(tween, slots[0], slots[1]);
    return true;
}

// Rotate add and by: amounts in degrees or whole turns, never shortened.
bool PrepareRelativeTurn(TweenEngine* tween, float unit)
{
    // The unit is the number of degrees in one unit of the amount. ApplyShortestTurn is left out
    // on purpose of the result: 1.5 turns have to stay 540 degrees instead of collapsing to 180.
    tween->vecSlots = NewSlots<Vector3>(4);
    Vector3* slots = tween->vecSlots->Data();
    slots[0] = slots[1] = slots[3] = OwnTransformOf(tween)->GetEulerAngles();
    if (ManagedObject* amount = Get(tween->args, kTweenKeyAmount))
        slots[1] = slots[1] + Unbox<Vector3>(amount) * unit;
    else
    {
        // The axes are read into a zero vector first, so that the unit multiplies the given amount
        // alone and not the start angle. An axis key present with null adds 0.
        Vector3 turns(0.0f, 0.0f, 0.0f);
        bool given[3] = {Has(tween->args, kTweenKeyX), Has(tween->args, kTweenKeyY), Has(tween->args, kTweenKeyZ)};
        ApplyAxes(tween->args, turns, AxisRule::Set);
        if (given[0])
            slots[1].x += turns.x * unit;
        if (given[1])
            slots[1].y += turns.y * unit;
        if (given[2])
            slots[1].z += turns.z * unit;
    }
    ApplySpeed(tween, slots[0], slots[1]);
    return true;
}

bool PrepareRotateAdd(TweenEngine* tween)
{
    return PrepareRelativeTurn(tween, 1.0f);
}

// The amount counts whole turns: half a turn on y from 30 degrees ends at 210.
bool PrepareRotateBy(TweenEngine* tween)
{
    return PrepareRelativeTurn(tween, 360.0f);
}

// Finds the end angles by really turning the object toward the target, reading its angles and
// turning it back. The start must be saved before LookAt, and the end read before the restore.
bool PrepareLook(TweenEngine* tween)
{
    tween->vecSlots = NewSlots<Vector3>(3);
    Vector3* slots = tween->vecSlots->Data();
    Transform* own = OwnTransformOf(tween);
    slots[0] = own->GetEulerAngles();
    bool usable = true;
    Transform* transform = nullptr;
    Vector3 point{};
    const Target target = ReadTarget(tween->args, kTweenKeyFaceTarget, transform, point);
    if (target == Target::OfTransform || target == Target::OfVector)
    {
        // Read only when there is something to look at; an up key must then hold a boxed Vector3.
        const Vector3 up = Has(tween->args, kTweenKeyUp) ? Unbox<Vector3>(Get(tween->args, kTweenKeyUp)) : Vector3::Up();
        if (target == Target::OfTransform)
            own->LookAt(transform, up);
        else
            own->LookAt(point, up);
    }
    else if (target == Target::Absent)
    {
        // Only an absent target is an error. A present value of another type turns nothing, so the
        // end equals the start and the tween counts as usable.
        ReportError("TweenEngine: a look tween needs a face target ('facetarget'); the tween ended.");
        tween->EndTween();
        usable = false;
    }
    slots[1] = own->GetEulerAngles();
    // Puts the object back as it was, so that the turn starts from its real angles when the steps
    // run.
    own->SetEulerAngles(slots[0]);
    if (Has(tween->args, kTweenKeyAxis))
    {
        // The axis must be a text, or null. A text other than x, y or z matches no branch and
        // leaves all three axes turning.
        ManagedObject* axis = Get(tween->args, kTweenKeyAxis);
        if (axis != nullptr && !IsText(axis))
            mr::RaiseInvalidCast();
        auto* text = static_cast<ManagedString*>(axis);
        // The two other axes take their start angle again. Looking from the origin at (10, 5, 10)
        // with axis y keeps the yaw of 45 degrees and drops the tilt.
        if (TextIs(text, kTweenKeyX))
            slots[1] = Vector3(slots[1].x, slots[0].y, slots[0].z);
        else if (TextIs(text, kTweenKeyY))
            slots[1] = Vector3(slots[0].x, slots[1].y, slots[0].z);
        else if (TextIs(text, kTweenKeyZ))
            slots[1] = Vector3(slots[0].x, slots[0].y, slots[1].z);
    }
    // Runs after the axis choice and before the speed, so the duration covers only the turn that
    // remains.
    ApplyShortestTurn(slots);
    ApplySpeed(tween, slots[0], slots[1]);
    return usable;
}

// --- Shake and punch: [1] the amount, or the axes given (others 0) ---

Vector3 AmountOf(TweenEngine* tween)
{
    // For shakes and punches slot [1] is a strength and not an end value, so axes that are not
    // given are 0 rather than the present value: y = 0.4 alone gives (0, 0.4, 0).
    if (ManagedObject* amount = Get(tween->args, kTweenKeyAmount))
        return Unbox<Vector3>(amount);
    Vector3 axes(0.0f, 0.0f, 0.0f);
    ApplyAxes(tween->args, axes, AxisRule::Set);
    return axes;
}

// The extra slot [3] keeps the start angles. No shake or punch reads a speed, since an amount is
// no distance to travel; the duration stays as launched.
bool PrepareShakePosition(TweenEngine* tween)
{
    tween->vecSlots = NewSlots<Vector3>(4);
    Vector3* slots = tween->vecSlots->Data();
    slots[3] = OwnTransformOf(tween)->GetEulerAngles();
    slots[0] = CurrentPosition(tween);
    slots[1] = AmountOf(tween);
    return true;
}

bool PrepareShakeScale(TweenEngine* tween)
{
    tween->vecSlots = NewSlots<Vector3>(3);
    Vector3* slots = tween->vecSlots->Data();
    slots[0] = OwnTransformOf(tween)->get_localScale();
    slots[1] = AmountOf(tween);
    return true;
}

bool PrepareShakeRotation(TweenEngine* tween)
{
    tween->vecSlots = NewSlots<Vector3>(3);
    Vector3* slots = tween->vecSlots->Data();
    slots[0] = OwnTransformOf(tween)->GetEulerAngles();
    slots[1] = AmountOf(tween);
    return true;
}

// Of the five slots, [3] is left zero and [4] takes the start angles. The position is in world
// space here, while PrepareShakePosition follows useLocal.
bool PreparePunchPosition(TweenEngine* tween)
{
    tween->vecSlots = NewSlots<Vector3>(5);
    Vector3* slots = tween->vecSlots->Data();
    slots[4] = OwnTransformOf(tween)->GetEulerAngles();
    slots[0] = tween->cachedTransform->get_position();
    slots[1] = AmountOf(tween);
    return true;
}

// Four slots, of which [2] and [3] stay zero until a step writes them.
bool PreparePunchRotation(TweenEngine* tween)
{
    tween->vecSlots = NewSlots<Vector3>(4);
    Vector3* slots = tween->vecSlots->Data();
    slots[0] = OwnTransformOf(tween)->GetEulerAngles();
    slots[1] = AmountOf(tween);
    return true;
}

bool PreparePunchScale(TweenEngine* tween)
{
    tween->vecSlots = NewSlots<Vector3>(3);
    Vector3* slots = tween->vecSlots->Data();
    slots[0] = OwnTransformOf(tween)->get_localScale();
    slots[1] = AmountOf(tween);
    return true;
}

// --- The dispatch ---

struct TweenPrepareRow
{
    // The rows refer to the constants instead of copying them, so a text is read when a lookup
    // compares it.
    const char* const& kind;
    const char* const& subkind; // null: the sub-kind is not read
    TweenPrepare prepare;
    TweenApplyStep apply;
};

// Pairs each preparation with the step that understands its slot layout; changing a slot count or
// meaning in one needs the same change in the other. Lookup takes the first row whose two texts
// match.
const TweenPrepareRow kTweenPrepareRows[] = {
    {kTweenKindValue, kTweenSubkindFloat, &PrepareValueFloat, &tweensteps::ApplyValueFloat},
    {kTweenKindValue, kTweenSubkindVector2, &PrepareValueVector2, &tweensteps::ApplyValueVector2},
    {kTweenKindValue, kTweenSubkindVector3, &PrepareValueVector3, &tweensteps::ApplyValueVector3},
    {kTweenKindValue, kTweenSubkindColor, &PrepareValueColor, &tweensteps::ApplyValueColor},
    {kTweenKindValue, kTweenSubkindRect, &PrepareValueRect, &tweensteps::ApplyValueRect},
    {kTweenKindColor, kTweenSubkindTo, &PrepareColor, &tweensteps::ApplyColor},
    {kTweenKindAudio, kTweenSubkindTo, &PrepareAudio, &tweensteps::ApplyAudio},
    // Move to: the path move when the table has waypoints (below).
    {kTweenKindMove, kTweenSubkindTo, &PrepareMoveTo, &tweensteps::ApplyMoveTo},
    {kTweenKindMove, kTweenSubkindAdd, &PrepareMoveBy, &tweensteps::ApplyMoveBy},
    {kTweenKindMove, kTweenSubkindBy, &PrepareMoveBy, &tweensteps::ApplyMoveBy},
    {kTweenKindScale, kTweenSubkindTo, &PrepareScaleTo, &tweensteps::ApplyScale},
    {kTweenKindScale, kTweenSubkindBy, &PrepareScaleBy, &tweensteps::ApplyScale},
    {kTweenKindScale, kTweenSubkindAdd, &PrepareScaleAdd, &tweensteps::ApplyScale},
    {kTweenKindRotate, kTweenSubkindTo, &PrepareRotateTo, &tweensteps::ApplyRotateTo},
    {kTweenKindRotate, kTweenSubkindAdd, &PrepareRotateAdd, &tweensteps::ApplyRotateBy},
    {kTweenKindRotate, kTweenSubkindBy, &PrepareRotateBy, &tweensteps::ApplyRotateBy},
    {kTweenKindShake, kTweenSubkindPosition, &PrepareShakePosition, &tweensteps::ApplyShakePosition},
    {kTweenKindShake, kTweenSubkindScale, &PrepareShakeScale, &tweensteps::ApplyShakeScale},
    {kTweenKindShake, kTweenSubkindRotation, &PrepareShakeRotation, &tweensteps::ApplyShakeRotation},
    {kTweenKindPunch, kTweenSubkindPosition, &PreparePunchPosition, &tweensteps::ApplyPunchPosition},
    {kTweenKindPunch, kTweenSubkindRotation, &PreparePunchRotation, &tweensteps::ApplyPunchRotation},
    {kTweenKindPunch, kTweenSubkindScale, &PreparePunchScale, &tweensteps::ApplyPunchScale},
    {kTweenKindLook, kTweenSubkindTo, &PrepareLook, &tweensteps::ApplyLook},
};

// A named null pointer for the reference member of the one-shot row to bind to.
const char* const kTweenNoSubkind = nullptr;
// Kept out of the table because its texts equal those of the plain move to; FindPrepareRow swaps
// it in when the table has waypoints.
const TweenPrepareRow kTweenPathRow = {kTweenKindMove, kTweenSubkindTo, &PreparePathMove, &tweensteps::ApplyPathMove};
const TweenPrepareRow kTweenOneShotRow = {kTweenKindOneShotAudio, kTweenNoSubkind, &PrepareOneShotAudio,
                                          &tweensteps::ApplyOneShotAudio};

const TweenPrepareRow* FindPrepareRow(TweenEngine* tween)
{
    if (tween->kind == nullptr)
        return nullptr;
    // Tested before the sub-kind is looked at, as a one-shot is valid without one.
    if (TextIs(tween->kind, kTweenKindOneShotAudio))
        return &kTweenOneShotRow;
    if (tween->subkind == nullptr)
        return nullptr;
    for (const TweenPrepareRow& row : kTweenPrepareRows)
    {
        if (!TextIs(tween->kind, row.kind) || !TextIs(tween->subkind, row.subkind))
            continue;
        // The row is recognised by its preparation, and the mere presence of the waypoints key
        // decides, even when its value is null; PreparePathMove then raises.
        if (row.prepare == &PrepareMoveTo && Has(tween->args, kTweenKeyWaypoints))
            return &kTweenPathRow;
        return &row;
    }
    return nullptr;
}
}  // namespace

// Chooses the row, runs its preparation and stores the step. An unknown kind or sub-kind gives
// true with applyStep untouched, so true alone does not mean that there is a step to run.
bool TweenEngine::PrepareValues()
{
    const TweenPrepareRow* row = FindPrepareRow(this);
    if (row == nullptr)
        return true;
    const bool usable = row->prepare(this);
    // Stored after the preparation, so one that raises leaves applyStep as it was, while one that
    // returned false still gets its step. The pointer must be cast back to TweenApplyStep before
    // it is called.
    applyStep = reinterpret_cast<void*>(row->apply);
    return usable;
}
