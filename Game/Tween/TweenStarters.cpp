// The tween starters beside the move and value ones (TweenEngine.cpp): every
// table form cleans its table (NormalizeArgs; the cleaned copy is what the
// starter changes and launches), does its kind's own work, adds easing 21 to
// colour and audio tweens that name none, writes its kind and sub-kind over
// the caller's and launches; the punch starters then force easing 32. The
// from-starters put the object into the described state at once and store
// its present state as the tween's destination. Every value is unboxed
// before the object is changed, so a wrong type (InvalidCastException)
// leaves the object as it was and launches nothing. Main thread only.
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenColorHolders.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Tween/TweenSupport.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/ManagedAssets.h"
#include "ScriptingAPI/ManagedAudioSource.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using QuarnEngine::Color;
using QuarnEngine::GameObject;
using QuarnEngine::Transform;
using QuarnEngine::Vector3;
using System::Collections::Hashtable;
using namespace tweensupport;

namespace
{
// How LaunchKind treats the easing key. A table that names an easing keeps it under Caller and
// ValueDefault and loses it under Punch; a table that names none is left without one only under
// Caller.
enum class StarterEasing
{
    Caller,       // whatever the table names (the tween's default otherwise)
    ValueDefault, // 21 when the table names none
    Punch,        // 32, replacing the caller's
};

// The last step of the starters here. It writes into the table it is given, so callers pass the
// copy they got from NormalizeArgs, with any from-state and destination already worked out.
void LaunchKind(GameObject* target, Hashtable* table, const char* kind, const char* subkind, StarterEasing easing)
{
    // An easing the caller named is kept; the default fills the gap only when the key is absent.
    if (easing == StarterEasing::ValueDefault && !Has(table, kTweenKeyEasing))
        Put(table, kTweenKeyEasing, Box(kEasingValueDefault));
    Put(table, kTweenKeyKind, Key(kind));
    // A null sub-kind writes nothing, so a sub-kind already in the table stays there.
    // StartOneShotAudio launches this way.
    if (subkind != nullptr)
        Put(table, kTweenKeySubkind, Key(subkind));
    // This runs without a Has test, so it replaces an easing that came in with the table.
    if (easing == StarterEasing::Punch)
        Put(table, kTweenKeyEasing, Box(EasingKind::None));
    // Attaching comes last because the tween is handed this table and must find kind, sub-kind and
    // easing already in it.
    TweenEngine::AttachTween(target, table);
}

// The class must be exactly Transform, with no walk up a class hierarchy; null gives false. The
// pointer casts to Transform* in FromValue, TransformTargets and StartLookFromTween rely on this
// test.
bool IsTransform(ManagedObject* value)
{
    return value != nullptr && value->klass == mr::ClassOf<Transform>();
}

// A transform under the key becomes the table's position, rotation and
// (with scale) scale vectors of its pose.
void TransformTargets(Hashtable* table, const char* key, bool withScale)
{
    // The value is fetched before anything is stored, because the key may itself be one of those
    // written below: StartRotateToTween passes the rotation key and StartScaleToTween the scale
    // key. A vector or a missing value leaves the table as it is.
    ManagedObject* value = Get(table, key);
    if (!IsTransform(value))
        return;
    Transform* transform = static_cast<Transform*>(value);
    // Position and rotation are taken in world space, while the scale below is the local one. Any
    // position or rotation the caller also gave is overwritten.
    Put(table, kTweenKeyPosition, Box(transform->get_position()));
    Put(table, kTweenKeyRotation, Box(transform->GetEulerAngles()));
    if (withScale)
        Put(table, kTweenKeyScale, Box(transform->get_localScale()));
}

// A missing key means world space. The Has test comes first so that only a value that is there
// gets unboxed.
bool StarterUsesLocal(Hashtable* table)
{
    return Has(table, kTweenKeyUseLocal) && Unbox<Bool>(Get(table, kTweenKeyUseLocal)).IsTrue();
}

// x, y and z where present replace the vector's components; every value
// is unboxed first.
Vector3 WithAxes(Hashtable* table, Vector3 vector)
{
    // An absent axis keeps the present component: (1, 2, 3) with only y given as 5 becomes (1, 5,
    // 3). The results go into locals, so a wrong type on z raises before any vector is returned
    // and the calling starter has not yet touched the object.
    const float x = Has(table, kTweenKeyX) ? Unbox<float>(Get(table, kTweenKeyX)) : vector.x;
    const float y = Has(table, kTweenKeyY) ? Unbox<float>(Get(table, kTweenKeyY)) : vector.y;
    const float z = Has(table, kTweenKeyZ) ? Unbox<float>(Get(table, kTweenKeyZ)) : vector.z;
    return Vector3(x, y, z);
}

// Tells FromValue which part of a transform's pose to read, so that one function serves the move,
// rotate and scale from-starters.
enum class PoseValue
{
    Position,
    Rotation,
    Scale,
};

// The from value of a "position", "rotation" or "scale" key: a transform
// gives its pose's value, a vector itself, anything else the present one;
// without the key the per-axis keys apply.
Vector3 FromValue(Hashtable* table, const char* key, PoseValue pose, const Vector3& present)
{
    // The whole-value key wins over the single axes: once it is present, x, y and z are not looked
    // at.
    if (!Has(table, key))
        return WithAxes(table, present);
    ManagedObject* value = Get(table, key);
    if (IsTransform(value))
    {
        Transform* transform = static_cast<Transform*>(value);
        return pose == PoseValue::Position ? transform->get_position()
               : pose == PoseValue::Rotation ? transform->GetEulerAngles()
                                             : transform->get_localScale();
    }
    if (IsBoxed<Vector3>(value))
        return Unbox<Vector3>(value);
    // A value of another type does not raise here, unlike a wrong type on a single axis. The start
    // then equals the destination, so the object stays where it is while the tween runs.
    return present;
}

// The axis a look is held to: 0, 1 or 2 for the "x", "y" or "z" text, -1
// for none (absent or another text); a value that is not a text raises
// InvalidCastException.
int AxisOf(Hashtable* table)
{
    // No axis key means the look is free on all three axes, which StartLookFromTween recognises by
    // the negative result.
    if (!Has(table, kTweenKeyAxis))
        return -1;
    ManagedObject* value = Get(table, kTweenKeyAxis);
    // The type is checked before the cast below, which does no checking of its own.
    if (!IsText(value))
        mr::RaiseInvalidCast();
    auto* text = static_cast<ManagedString*>(value);
    // The axis names are compared with the same constants that serve as the x, y and z keys. The
    // text "y" gives 1, and a text such as "w" gives -1, the same as no axis at all.
    return TextIs(text, kTweenKeyX) ? 0 : TextIs(text, kTweenKeyY) ? 1 : TextIs(text, kTweenKeyZ) ? 2 : -1;
}

// Without the key the up direction is Vector3::Up(). StartLookFromTween calls this before it turns
// anything, so a value of the wrong type raises while the rotation is still untouched.
Vector3 UpOf(Hashtable* table)
{
    return Has(table, kTweenKeyUp) ? Unbox<Vector3>(Get(table, kTweenKeyUp)) : Vector3::Up();
}

// Children are included unless the table says otherwise: a missing key gives true, and only an
// explicit false turns them off.
bool WithChildren(Hashtable* table)
{
    return !Has(table, kTweenKeyWithChildren) || Unbox<Bool>(Get(table, kTweenKeyWithChildren)).IsTrue();
}

// Each direct child, in child order, with a shallow copy marked as a
// child's copy.
void StartOnChildren(GameObject* target, Hashtable* table, void (*starter)(GameObject*, Hashtable*))
{
    // Since the children's copies carry the same flag, a false here keeps the tween on the target
    // alone, and an absent or true one lets it reach the whole hierarchy.
    if (!WithChildren(table))
        return;
    Transform* transform = mr::CheckNull(target)->get_transform();
    const int32_t children = transform->get_childCount();
    for (int32_t i = 0; i < children; ++i)
    {
        // Each child gets its own table because the starter goes on to write into it. With a
        // shared table, the colour that one child stores as its destination would reach the next
        // child as its start. The copy is shallow, so the values themselves are still shared.
        Hashtable* copy = table->Clone();
        // The mark goes on the copy and not on the parent's table, so the tween at the top of the
        // hierarchy can be told from those started for its children.
        Put(copy, kTweenKeyChildCopy, Box(Bool::From(true)));
        // The starter is the same one that called this function, so it goes through the child's
        // own children in turn. Grandchildren are therefore started before their parent, and the
        // top object last.
        starter(transform->GetChild(i)->get_gameObject(), copy);
    }
}

// Guards the screen-fade starters. The starter's name goes into the reported error so that the log
// shows which call found no fade object; the caller then simply returns.
bool ScreenFadeAlive(const char* starter)
{
    if (IsAlive(TweenEngine::ScreenFadeObject()))
        return true;
    ReportError((std::string("TweenEngine: ") + starter +
                 " needs the screen fade object (AddScreenFade); nothing was started.").c_str());
    return false;
}
}  // namespace

// --- Colours ---

void TweenEngine::StartColorToTween(GameObject* target, Hashtable* table)
{
    // From here on table is the normalised copy, so the keys added below do not appear in the
    // table the script passed in.
    table = NormalizeArgs(table);
    // The children are served before LaunchKind adds kind, sub-kind and easing, so their copies
    // hold just the normalised arguments.
    StartOnChildren(target, table, static_cast<void (*)(GameObject*, Hashtable*)>(&TweenEngine::StartColorToTween));
    LaunchKind(target, table, kTweenKindColor, kTweenSubkindTo, StarterEasing::ValueDefault);
}

// Beware of the local names: "to" is the colour the object takes at once, and "from" is its
// present colour, which becomes the tween's destination. An object at (1, 0.5, 0, 1) with alpha
// 0.25 in the table is set to (1, 0.5, 0, 0.25) and then tweens back to (1, 0.5, 0, 1).
void TweenEngine::StartColorFromTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    // This must come before the table is changed further down. The colour key still holds the
    // starting colour here; after the parent has stored its own present colour there, the children
    // would start from the wrong one. Each child reads and stores its own present colour in its
    // own run.
    StartOnChildren(target, table, static_cast<void (*)(GameObject*, Hashtable*)>(&TweenEngine::StartColorFromTween));
    if (!Has(table, kTweenKeyEasing))
        Put(table, kTweenKeyEasing, Box(kEasingValueDefault));
    // Transparent black stands in where the object has no colour to read. The flag is remembered
    // because such an object must not be written to either, although its tween is still launched.
    Color from(0.0f, 0.0f, 0.0f, 0.0f);
    const bool hasColor = GetTweenObjectColor(target, from);
    Color to = from;
    // A whole colour takes precedence over the r, g, b and a keys; those are consulted only
    // without it, and each missing channel keeps the present value.
    if (Has(table, kTweenKeyColor))
        to = Unbox<Color>(Get(table, kTweenKeyColor));
    else
    {
        const float r = Has(table, kTweenKeyR) ? Unbox<float>(Get(table, kTweenKeyR)) : from.r;
        const float g = Has(table, kTweenKeyG) ? Unbox<float>(Get(table, kTweenKeyG)) : from.g;
        const float b = Has(table, kTweenKeyB) ? Unbox<float>(Get(table, kTweenKeyB)) : from.b;
        const float a = Has(table, kTweenKeyA) ? Unbox<float>(Get(table, kTweenKeyA)) : from.a;
        to = Color(r, g, b, a);
    }
    // The alpha override applies on top of either form above, so a colour and an alpha can be
    // given together. Amount is preferred, and alpha is read only when amount is absent.
    if (Has(table, kTweenKeyAmount))
    {
        to.a = Unbox<float>(Get(table, kTweenKeyAmount));
        // The amount described the starting alpha and has now been used. The launched table
        // describes the destination, so the value must not travel along with it.
        table->Remove(Key(kTweenKeyAmount));
    }
    else if (Has(table, kTweenKeyAlpha))
    {
        to.a = Unbox<float>(Get(table, kTweenKeyAlpha));
        // Removed for the same reason as amount: the destination's alpha is the one inside the
        // stored colour.
        table->Remove(Key(kTweenKeyAlpha));
    }
    // By now every value has been unboxed, so this is the first change to the target itself.
    if (hasColor)
        SetTweenObjectColor(target, to);
    // Replaces the caller's starting colour, if there was one, with the colour to return to. The
    // launch can then be an ordinary colour tween of sub-kind "to".
    Put(table, kTweenKeyColor, Box(from));
    // Caller is enough here because the default easing was already filled in above.
    LaunchKind(target, table, kTweenKindColor, kTweenSubkindTo, StarterEasing::Caller);
}

// The typed forms box their arguments into a table and call the table form, so normalising,
// children and easing work the same for both.
void TweenEngine::StartColorToTween(GameObject* target, Color color, float duration)
{
    StartColorToTween(target, PlainTable({{kTweenKeyColor, Box(color)}, {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::StartColorFromTween(GameObject* target, Color color, float duration)
{
    StartColorFromTween(target, PlainTable({{kTweenKeyColor, Box(color)}, {kTweenKeyDuration, Box(duration)}}));
}

// A fade is a colour tween whose table usually carries just an alpha. In the from form, the
// missing colour channels keep the object's present values.
void TweenEngine::StartFadeFromTween(GameObject* target, Hashtable* table) { StartColorFromTween(target, table); }
void TweenEngine::StartFadeToTween(GameObject* target, Hashtable* table) { StartColorToTween(target, table); }

void TweenEngine::StartFadeFromTween(GameObject* target, float alpha, float duration)
{
    StartFadeFromTween(target, PlainTable({{kTweenKeyAlpha, Box(alpha)}, {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::StartFadeToTween(GameObject* target, float alpha, float duration)
{
    StartFadeToTween(target, PlainTable({{kTweenKeyAlpha, Box(alpha)}, {kTweenKeyDuration, Box(duration)}}));
}

// The fade object is an ordinary colour target once it is known to be alive, so the colour starter
// does the rest, including the children and the default easing.
void TweenEngine::StartScreenFadeFrom(Hashtable* table)
{
    if (ScreenFadeAlive("StartScreenFadeFrom"))
        StartColorFromTween(ScreenFadeObject(), table);
}

void TweenEngine::StartScreenFadeTo(Hashtable* table)
{
    if (ScreenFadeAlive("StartScreenFadeTo"))
        StartColorToTween(ScreenFadeObject(), table);
}

// The check is made here as well as in the table form. With no fade object this one stops the
// call, so the error is reported once and no table is built.
void TweenEngine::StartScreenFadeFrom(float amount, float duration)
{
    if (ScreenFadeAlive("StartScreenFadeFrom"))
        StartScreenFadeFrom(PlainTable({{kTweenKeyAmount, Box(amount)}, {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::StartScreenFadeTo(float amount, float duration)
{
    if (ScreenFadeAlive("StartScreenFadeTo"))
        StartScreenFadeTo(PlainTable({{kTweenKeyAmount, Box(amount)}, {kTweenKeyDuration, Box(duration)}}));
}

// --- Audio ---

void TweenEngine::StartAudioToTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    LaunchKind(target, table, kTweenKindAudio, kTweenSubkindTo, StarterEasing::ValueDefault);
}

void TweenEngine::StartAudioFromTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    QuarnEngine::AudioSource* source = nullptr;
    // A source named in the table takes precedence over the one on the target, and the target is
    // then not searched.
    if (Has(table, kTweenKeySoundSource))
    {
        ManagedObject* value = Get(table, kTweenKeySoundSource);
        // An instance test, so a class derived from AudioSource passes too. A wrong type raises
        // instead of falling back to the target's own source.
        if (mr::IsInstance(mr::CheckNull(value), mr::ClassOf<QuarnEngine::AudioSource>()) == nullptr)
            mr::RaiseInvalidCast();
        source = static_cast<QuarnEngine::AudioSource*>(value);
    }
    else
    {
        source = mr::CheckNull(target)->GetComponent<QuarnEngine::AudioSource>();
        // GetComponent's result is put through the engine's liveness test, so a dead or missing
        // source becomes a plain null for the check below.
        if (!IsAlive(source))
            source = nullptr;
    }
    // Nothing has been changed yet, so giving up here leaves the target as it was.
    if (source == nullptr)
    {
        ReportError("TweenEngine: an audio tween needs an audio source on its object or under 'soundsource'; none was started.");
        return;
    }
    // Both present values must be read before the setters below run, since they are the tween's
    // destination.
    const float volume = source->get_volume();
    const float pitch = source->get_pitch();
    // Volume and pitch are both unboxed before either is set. A bad pitch therefore raises without
    // leaving the volume already changed. A missing key keeps the present value.
    const float fromVolume = Has(table, kTweenKeyVolume) ? Unbox<float>(Get(table, kTweenKeyVolume)) : volume;
    const float fromPitch = Has(table, kTweenKeyPitch) ? Unbox<float>(Get(table, kTweenKeyPitch)) : pitch;
    source->set_volume(fromVolume);
    source->set_pitch(fromPitch);
    // The stored values replace the starting ones under the same keys. A key the caller left out
    // is added too, so the destination is always complete.
    Put(table, kTweenKeyVolume, Box(volume));
    Put(table, kTweenKeyPitch, Box(pitch));
    LaunchKind(target, table, kTweenKindAudio, kTweenSubkindTo, StarterEasing::ValueDefault);
}

void TweenEngine::StartAudioToTween(GameObject* target, float volume, float pitch, float duration)
{
    StartAudioToTween(target, PlainTable({{kTweenKeyVolume, Box(volume)}, {kTweenKeyPitch, Box(pitch)},
                                          {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::StartAudioFromTween(GameObject* target, float volume, float pitch, float duration)
{
    StartAudioFromTween(target, PlainTable({{kTweenKeyVolume, Box(volume)}, {kTweenKeyPitch, Box(pitch)},
                                            {kTweenKeyDuration, Box(duration)}}));
}

// Starts no value change of its own: the clip and delay stay in the table for the launched tween.
// There is no sub-kind, and no easing is filled in.
void TweenEngine::StartOneShotAudio(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    LaunchKind(target, table, kTweenKindOneShotAudio, nullptr, StarterEasing::Caller);
}

void TweenEngine::StartOneShotAudio(GameObject* target, QuarnEngine::AudioClip* clip, float delay)
{
    // The clip is already a managed object and goes in as it is, while the delay is a plain float
    // and has to be boxed.
    StartOneShotAudio(target, PlainTable({{kTweenKeySoundClip, clip}, {kTweenKeyDelay, Box(delay)}}));
}

// --- Looks ---

void TweenEngine::StartLookToTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    // A transform as face target also fills in the table's position and rotation. The face target
    // key itself keeps the transform, because it is not one of the keys that are written; the
    // scale is left out.
    TransformTargets(table, kTweenKeyFaceTarget, false);
    LaunchKind(target, table, kTweenKindLook, kTweenSubkindTo, StarterEasing::Caller);
}

// Turns the target towards the face target at once, then tweens it back to the rotation it had.
// The launched tween is therefore a plain rotation to a stored vector and not a look.
void TweenEngine::StartLookFromTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    Transform* own = mr::CheckNull(target)->get_transform();
    if (!Has(table, kTweenKeyFaceTarget))
    {
        ReportError("TweenEngine: a look-from tween needs a face target ('facetarget'); none was started.");
        return;
    }
    // The rotation is saved before LookAt overwrites it: it is the destination, and it also
    // supplies the two angles that an axis limit keeps.
    const Vector3 before = own->GetEulerAngles();
    // The up direction and the axis are read ahead of the turn, so a wrong type under either key
    // raises while the object still has its old rotation.
    const Vector3 up = UpOf(table);
    const int axis = AxisOf(table);
    ManagedObject* face = Get(table, kTweenKeyFaceTarget);
    // A transform or a vector turns the object. A value of another type turns nothing, and the
    // tween then runs from the present rotation to itself.
    if (IsTransform(face))
        own->LookAt(static_cast<Transform*>(face), up);
    else if (IsBoxed<Vector3>(face))
        own->LookAt(Unbox<Vector3>(face), up);
    // LookAt may change all three angles, so the limit is applied afterwards by putting two of
    // them back. With axis "y", a rotation of (10, 20, 30) before and (40, 90, 0) after the look
    // gives (10, 90, 30).
    if (axis >= 0)
    {
        const Vector3 turned = own->GetEulerAngles();
        own->SetEulerAngles(Vector3(axis == 0 ? turned.x : before.x, axis == 1 ? turned.y : before.y,
                                    axis == 2 ? turned.z : before.z));
    }
    // The destination goes under the rotation key and replaces a rotation the caller may have
    // given. The face target stays in the table, but the kind launched is rotate.
    Put(table, kTweenKeyRotation, Box(before));
    LaunchKind(target, table, kTweenKindRotate, kTweenSubkindTo, StarterEasing::Caller);
}

void TweenEngine::StartLookToTween(GameObject* target, Vector3 faceTarget, float duration)
{
    StartLookToTween(target, PlainTable({{kTweenKeyFaceTarget, Box(faceTarget)}, {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::StartLookFromTween(GameObject* target, Vector3 faceTarget, float duration)
{
    StartLookFromTween(target, PlainTable({{kTweenKeyFaceTarget, Box(faceTarget)}, {kTweenKeyDuration, Box(duration)}}));
}

// --- Moves ---

void TweenEngine::StartMoveFromTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    Transform* own = mr::CheckNull(target)->get_transform();
    // The space is settled once and used both to read the present position and to write the start,
    // so the two agree.
    const bool local = StarterUsesLocal(table);
    const Vector3 present = local ? own->get_localPosition() : own->get_position();
    Vector3 from = present;
    // Waypoints take precedence: a position or single axes given beside them are not used to find
    // the start.
    if (Has(table, kTweenKeyWaypoints))
    {
        ManagedObject* value = mr::CheckNull(Get(table, kTweenKeyWaypoints));
        ManagedArrayOf<Vector3>* points = nullptr;
        // The element type decides how the points are read. Vectors are copied into a new array,
        // so the array stored in the table later is not the caller's.
        if (value->klass == mr::ArrayClassOf(mr::ClassOf<Vector3>()))
        {
            auto* given = static_cast<ManagedArrayOf<Vector3>*>(value);
            points = NewSlots<Vector3>(given->length);
            for (int32_t i = 0; i < given->length; ++i)
                points->Data()[i] = given->Data()[i];
        }
        else
        {
            // Whatever is not an array of vectors must be an array of transforms. The cast below
            // depends on this test, and a wrong type raises before the target has moved.
            if (mr::IsInstance(value, mr::ArrayClassOf(mr::ClassOf<Transform>())) == nullptr)
                mr::RaiseInvalidCast();
            auto* transforms = static_cast<ManagedArrayOf<Transform*>*>(value);
            points = NewSlots<Vector3>(transforms->length);
            // Each transform is read once, now, so the path is fixed at the start and does not
            // follow transforms that move later.
            for (int32_t i = 0; i < transforms->length; ++i)
                points->Data()[i] = mr::CheckNull(transforms->Data()[i])->get_position();
        }
        // An empty path has no starting point, and the code below reads both the last and the
        // first element. The starter gives up while the target is still in place.
        if (points->length == 0)
        {
            ReportError("TweenEngine: a move-from tween along a path needs at least one point ('waypoints' is empty); none was started.");
            return;
        }
        const int32_t count = points->length;
        ManagedArrayOf<Vector3>* path = points;
        // The path has to end where the target is now, so that position is added unless the last
        // point already equals it, which avoids a final leg of no length. Points (0, 0, 0) and (5,
        // 0, 0) with the target at (9, 0, 0) give three points, and the target starts at (0, 0,
        // 0).
        if (points->Data()[count - 1] != present)
        {
            path = NewSlots<Vector3>(count + 1);
            for (int32_t i = 0; i < count; ++i)
                path->Data()[i] = points->Data()[i];
            path->Data()[count] = present;
        }
        from = path->Data()[0];
        // The completed path replaces the caller's value under the same key, so the launched tween
        // ends at the position the target had.
        Put(table, kTweenKeyWaypoints, path);
    }
    else
    {
        // The start must be read from the position key before the next line overwrites that key
        // with the destination.
        from = FromValue(table, kTweenKeyPosition, PoseValue::Position, present);
        Put(table, kTweenKeyPosition, Box(present));
    }
    // The target is moved only now, after the start has been worked out and the table holds the
    // destination. A raise or an early return above leaves it where it was.
    if (local)
        own->set_localPosition(from);
    else
        own->set_position(from);
    LaunchKind(target, table, kTweenKindMove, kTweenSubkindTo, StarterEasing::Caller);
}

// The amount is left in the table as given. Nothing is read from the target here and it does not
// jump, since the sub-kind alone marks the move as relative.
void TweenEngine::StartMoveAddTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    LaunchKind(target, table, kTweenKindMove, kTweenSubkindAdd, StarterEasing::Caller);
}

void TweenEngine::StartMoveFromTween(GameObject* target, Vector3 position, float duration)
{
    StartMoveFromTween(target, PlainTable({{kTweenKeyPosition, Box(position)}, {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::StartMoveAddTween(GameObject* target, Vector3 amount, float duration)
{
    StartMoveAddTween(target, PlainTable({{kTweenKeyAmount, Box(amount)}, {kTweenKeyDuration, Box(duration)}}));
}

// --- Scales ---

void TweenEngine::StartScaleToTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    // A transform under the scale key is replaced by its local scale, so the launched tween finds
    // a vector there. Its position and rotation are added as well.
    TransformTargets(table, kTweenKeyScale, true);
    LaunchKind(target, table, kTweenKindScale, kTweenSubkindTo, StarterEasing::Caller);
}

void TweenEngine::StartScaleFromTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    Transform* own = mr::CheckNull(target)->get_transform();
    // The present scale is read first because it is needed twice: for axes the table leaves out,
    // and as the destination. A target at (2, 2, 2) with x given as 0 starts at (0, 2, 2) and
    // returns to (2, 2, 2).
    const Vector3 present = own->get_localScale();
    const Vector3 from = FromValue(table, kTweenKeyScale, PoseValue::Scale, present);
    own->set_localScale(from);
    // Stored after FromValue has read the key, since both use the same one. The other order would
    // make the start equal the destination.
    Put(table, kTweenKeyScale, Box(present));
    LaunchKind(target, table, kTweenKindScale, kTweenSubkindTo, StarterEasing::Caller);
}

void TweenEngine::StartScaleAddTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    LaunchKind(target, table, kTweenKindScale, kTweenSubkindAdd, StarterEasing::Caller);
}

// Differs from the add form only in the sub-kind; in both, the table's amount is passed on unread.
void TweenEngine::StartScaleByTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    LaunchKind(target, table, kTweenKindScale, kTweenSubkindBy, StarterEasing::Caller);
}

void TweenEngine::StartScaleToTween(GameObject* target, Vector3 scale, float duration)
{
    StartScaleToTween(target, PlainTable({{kTweenKeyScale, Box(scale)}, {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::StartScaleFromTween(GameObject* target, Vector3 scale, float duration)
{
    StartScaleFromTween(target, PlainTable({{kTweenKeyScale, Box(scale)}, {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::StartScaleAddTween(GameObject* target, Vector3 amount, float duration)
{
    StartScaleAddTween(target, PlainTable({{kTweenKeyAmount, Box(amount)}, {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::StartScaleByTween(GameObject* target, Vector3 amount, float duration)
{
    StartScaleByTween(target, PlainTable({{kTweenKeyAmount, Box(amount)}, {kTweenKeyDuration, Box(duration)}}));
}

// --- Rotations ---

void TweenEngine::StartRotateToTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    // A transform under the rotation key is replaced by its world Euler angles, and its position
    // and local scale are added beside them.
    TransformTargets(table, kTweenKeyRotation, true);
    LaunchKind(target, table, kTweenKindRotate, kTweenSubkindTo, StarterEasing::Caller);
}

void TweenEngine::StartRotateFromTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    Transform* own = mr::CheckNull(target)->get_transform();
    // The same choice of space governs the reading of the present angles and the setting of the
    // start below.
    const bool local = StarterUsesLocal(table);
    const Vector3 present = local ? own->GetLocalEulerAngles() : own->GetEulerAngles();
    // Unboxing happens in here, ahead of the setters, so a wrong type leaves the rotation as it
    // was.
    const Vector3 from = FromValue(table, kTweenKeyRotation, PoseValue::Rotation, present);
    if (local)
        own->SetLocalEulerAngles(from);
    else
        own->SetEulerAngles(from);
    // The present Euler angles replace the start under the rotation key, in the same space they
    // were read in. Single axis keys, if given, stay in the table.
    Put(table, kTweenKeyRotation, Box(present));
    LaunchKind(target, table, kTweenKindRotate, kTweenSubkindTo, StarterEasing::Caller);
}

void TweenEngine::StartRotateAddTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    LaunchKind(target, table, kTweenKindRotate, kTweenSubkindAdd, StarterEasing::Caller);
}

void TweenEngine::StartRotateByTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    LaunchKind(target, table, kTweenKindRotate, kTweenSubkindBy, StarterEasing::Caller);
}

void TweenEngine::StartRotateToTween(GameObject* target, Vector3 rotation, float duration)
{
    StartRotateToTween(target, PlainTable({{kTweenKeyRotation, Box(rotation)}, {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::StartRotateFromTween(GameObject* target, Vector3 rotation, float duration)
{
    StartRotateFromTween(target, PlainTable({{kTweenKeyRotation, Box(rotation)}, {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::StartRotateAddTween(GameObject* target, Vector3 amount, float duration)
{
    StartRotateAddTween(target, PlainTable({{kTweenKeyAmount, Box(amount)}, {kTweenKeyDuration, Box(duration)}}));
}

void TweenEngine::StartRotateByTween(GameObject* target, Vector3 amount, float duration)
{
    StartRotateByTween(target, PlainTable({{kTweenKeyAmount, Box(amount)}, {kTweenKeyDuration, Box(duration)}}));
}

// --- Shakes and punches ---

namespace
{
// The shared path of the six table forms below. It reads nothing from the target and passes the
// amount on as it is; kind and sub-kind alone tell the six apart.
void StartShakeOrPunch(GameObject* target, Hashtable* table, const char* kind, const char* subkind)
{
    table = TweenEngine::NormalizeArgs(table);
    // This compares pointers and not the characters, so a caller must pass kTweenKindPunch itself.
    // An equal text from elsewhere would be launched with the caller's easing.
    LaunchKind(target, table, kind, subkind,
               kind == kTweenKindPunch ? StarterEasing::Punch : StarterEasing::Caller);
}

// The table behind the six typed forms of the shakes and punches, which share the same two
// arguments.
Hashtable* AmountTable(Vector3 amount, float duration)
{
    return PlainTable({{kTweenKeyAmount, Box(amount)}, {kTweenKeyDuration, Box(duration)}});
}
}  // namespace

// Each starter just fixes its kind and sub-kind. The punches among them ignore an easing named in
// the table, while the shakes keep it.
void TweenEngine::StartShakePositionTween(GameObject* target, Hashtable* table) { StartShakeOrPunch(target, table, kTweenKindShake, kTweenSubkindPosition); }
void TweenEngine::StartShakeScaleTween(GameObject* target, Hashtable* table) { StartShakeOrPunch(target, table, kTweenKindShake, kTweenSubkindScale); }
void TweenEngine::StartShakeRotationTween(GameObject* target, Hashtable* table) { StartShakeOrPunch(target, table, kTweenKindShake, kTweenSubkindRotation); }
void TweenEngine::StartPunchPositionTween(GameObject* target, Hashtable* table) { StartShakeOrPunch(target, table, kTweenKindPunch, kTweenSubkindPosition); }
void TweenEngine::StartPunchRotationTween(GameObject* target, Hashtable* table) { StartShakeOrPunch(target, table, kTweenKindPunch, kTweenSubkindRotation); }
void TweenEngine::StartPunchScaleTween(GameObject* target, Hashtable* table) { StartShakeOrPunch(target, table, kTweenKindPunch, kTweenSubkindScale); }
// These call the table form of the same name, which the Hashtable argument selects; there is no
// endless recursion because that form takes two arguments.
void TweenEngine::StartShakePositionTween(GameObject* target, Vector3 amount, float duration) { StartShakePositionTween(target, AmountTable(amount, duration)); }
void TweenEngine::StartShakeScaleTween(GameObject* target, Vector3 amount, float duration) { StartShakeScaleTween(target, AmountTable(amount, duration)); }
void TweenEngine::StartShakeRotationTween(GameObject* target, Vector3 amount, float duration) { StartShakeRotationTween(target, AmountTable(amount, duration)); }
void TweenEngine::StartPunchPositionTween(GameObject* target, Vector3 amount, float duration) { StartPunchPositionTween(target, AmountTable(amount, duration)); }
void TweenEngine::StartPunchRotationTween(GameObject* target, Vector3 amount, float duration) { StartPunchRotationTween(target, AmountTable(amount, duration)); }
void TweenEngine::StartPunchScaleTween(GameObject* target, Vector3 amount, float duration) { StartPunchScaleTween(target, AmountTable(amount, duration)); }

// --- Registration ---

void RegisterTweenStarterMethods(mr::ClassBuilderOf<TweenEngine>& builder)
{
    typedef TweenEngine T;
    typedef GameObject G;
    typedef Hashtable H;
    // One alias for each shape of argument list. The starter names are overloaded, so a bare
    // &T::Name does not say which function is meant, and the cast to an alias picks it.
    typedef void (*TableForm)(G*, H*);
    typedef void (*VectorForm)(G*, Vector3, float);
    typedef void (*ColorForm)(G*, Color, float);
    typedef void (*FloatForm)(G*, float, float);
    typedef void (*AudioForm)(G*, float, float, float);
    typedef void (*ScreenTableForm)(H*);
    typedef void (*ScreenForm)(float, float);
    // Both forms are registered under one name and are told apart by their parameter types. A form
    // without its own line here is not registered by this function.
    builder.Method("StartColorFromTween", static_cast<TableForm>(&T::StartColorFromTween));
    builder.Method("StartColorFromTween", static_cast<ColorForm>(&T::StartColorFromTween));
    builder.Method("StartColorToTween", static_cast<TableForm>(&T::StartColorToTween));
    builder.Method("StartColorToTween", static_cast<ColorForm>(&T::StartColorToTween));
    builder.Method("StartFadeFromTween", static_cast<TableForm>(&T::StartFadeFromTween));
    builder.Method("StartFadeFromTween", static_cast<FloatForm>(&T::StartFadeFromTween));
    builder.Method("StartFadeToTween", static_cast<TableForm>(&T::StartFadeToTween));
    builder.Method("StartFadeToTween", static_cast<FloatForm>(&T::StartFadeToTween));
    builder.Method("StartScreenFadeFrom", static_cast<ScreenTableForm>(&T::StartScreenFadeFrom));
    builder.Method("StartScreenFadeFrom", static_cast<ScreenForm>(&T::StartScreenFadeFrom));
    builder.Method("StartScreenFadeTo", static_cast<ScreenTableForm>(&T::StartScreenFadeTo));
    builder.Method("StartScreenFadeTo", static_cast<ScreenForm>(&T::StartScreenFadeTo));
    builder.Method("StartAudioFromTween", static_cast<TableForm>(&T::StartAudioFromTween));
    builder.Method("StartAudioFromTween", static_cast<AudioForm>(&T::StartAudioFromTween));
    builder.Method("StartAudioToTween", static_cast<TableForm>(&T::StartAudioToTween));
    builder.Method("StartAudioToTween", static_cast<AudioForm>(&T::StartAudioToTween));
    builder.Method("StartOneShotAudio", static_cast<TableForm>(&T::StartOneShotAudio));
    // The clip's parameter type occurs in just this one form, so the cast is spelled out instead
    // of getting an alias.
    builder.Method("StartOneShotAudio", static_cast<void (*)(G*, QuarnEngine::AudioClip*, float)>(&T::StartOneShotAudio));
    builder.Method("StartLookFromTween", static_cast<TableForm>(&T::StartLookFromTween));
    builder.Method("StartLookFromTween", static_cast<VectorForm>(&T::StartLookFromTween));
    builder.Method("StartLookToTween", static_cast<TableForm>(&T::StartLookToTween));
    builder.Method("StartLookToTween", static_cast<VectorForm>(&T::StartLookToTween));
    builder.Method("StartMoveFromTween", static_cast<TableForm>(&T::StartMoveFromTween));
    builder.Method("StartMoveFromTween", static_cast<VectorForm>(&T::StartMoveFromTween));
    builder.Method("StartMoveAddTween", static_cast<TableForm>(&T::StartMoveAddTween));
    builder.Method("StartMoveAddTween", static_cast<VectorForm>(&T::StartMoveAddTween));
    builder.Method("StartScaleToTween", static_cast<TableForm>(&T::StartScaleToTween));
    builder.Method("StartScaleToTween", static_cast<VectorForm>(&T::StartScaleToTween));
    builder.Method("StartScaleFromTween", static_cast<TableForm>(&T::StartScaleFromTween));
    builder.Method("StartScaleFromTween", static_cast<VectorForm>(&T::StartScaleFromTween));
    builder.Method("StartScaleAddTween", static_cast<TableForm>(&T::StartScaleAddTween));
    builder.Method("StartScaleAddTween", static_cast<VectorForm>(&T::StartScaleAddTween));
    builder.Method("StartScaleByTween", static_cast<TableForm>(&T::StartScaleByTween));
    builder.Method("StartScaleByTween", static_cast<VectorForm>(&T::StartScaleByTween));
    builder.Method("StartRotateToTween", static_cast<TableForm>(&T::StartRotateToTween));
    builder.Method("StartRotateToTween", static_cast<VectorForm>(&T::StartRotateToTween));
    builder.Method("StartRotateFromTween", static_cast<TableForm>(&T::StartRotateFromTween));
    builder.Method("StartRotateFromTween", static_cast<VectorForm>(&T::StartRotateFromTween));
    builder.Method("StartRotateAddTween", static_cast<TableForm>(&T::StartRotateAddTween));
    builder.Method("StartRotateAddTween", static_cast<VectorForm>(&T::StartRotateAddTween));
    builder.Method("StartRotateByTween", static_cast<TableForm>(&T::StartRotateByTween));
    builder.Method("StartRotateByTween", static_cast<VectorForm>(&T::StartRotateByTween));
    builder.Method("StartShakePositionTween", static_cast<TableForm>(&T::StartShakePositionTween));
    builder.Method("StartShakePositionTween", static_cast<VectorForm>(&T::StartShakePositionTween));
    builder.Method("StartShakeScaleTween", static_cast<TableForm>(&T::StartShakeScaleTween));
    builder.Method("StartShakeScaleTween", static_cast<VectorForm>(&T::StartShakeScaleTween));
    builder.Method("StartShakeRotationTween", static_cast<TableForm>(&T::StartShakeRotationTween));
    builder.Method("StartShakeRotationTween", static_cast<VectorForm>(&T::StartShakeRotationTween));
    builder.Method("StartPunchPositionTween", static_cast<TableForm>(&T::StartPunchPositionTween));
    builder.Method("StartPunchPositionTween", static_cast<VectorForm>(&T::StartPunchPositionTween));
    builder.Method("StartPunchRotationTween", static_cast<TableForm>(&T::StartPunchRotationTween));
    builder.Method("StartPunchRotationTween", static_cast<VectorForm>(&T::StartPunchRotationTween));
    builder.Method("StartPunchScaleTween", static_cast<TableForm>(&T::StartPunchScaleTween));
    builder.Method("StartPunchScaleTween", static_cast<VectorForm>(&T::StartPunchScaleTween));
    // The screen fade (TweenScreenFade.cpp).
    builder.Method("AddScreenFade", static_cast<G* (*)(QuarnEngine::Texture*, int32_t)>(&T::AddScreenFade));
    builder.Method("AddScreenFade", static_cast<G* (*)(QuarnEngine::Texture*)>(&T::AddScreenFade));
    builder.Method("AddScreenFade", static_cast<G* (*)()>(&T::AddScreenFade));
    // These four names are passed without a cast, unlike the overloaded ones above. Method returns
    // something that can be called again, which allows two registrations in one statement.
    builder.Method("SetScreenFadeDepth", &T::SetScreenFadeDepth).Method("SwapScreenFadeTexture", &T::SwapScreenFadeTexture);
    builder.Method("DestroyScreenFade", &T::DestroyScreenFade).Method("MakeSolidScreenTexture", &T::MakeSolidScreenTexture);
}
