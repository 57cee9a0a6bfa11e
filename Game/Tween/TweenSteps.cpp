/*
 * Carries out one step of a running tween: each Apply function reads the tween's slots, works out
 * the value for the present progress and writes it to a transform, colour holder, audio source or
 * the argument table. Eased kinds get their value from tween->Ease, while shake and punch kinds
 * work from the raw progress. Position and rotation kinds record world values in stepBefore and
 * stepAfter around the write, and the rigid body helpers use that pair last. Steps that move or
 * turn by a difference keep the amount applied so far in slots[3], so each call builds on the
 * previous one.
 */
#include "Game/Tween/TweenSteps.h"

#include <algorithm>

#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenColorHolders.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Tween/TweenRigidBody.h"
#include "Game/Tween/TweenSupport.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Runtime/Core/Math/PortableMath.h"
#include "ScriptingAPI/ManagedAudioSource.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Random.h"

using QuarnEngine::Color;
using QuarnEngine::Quaternion;
using QuarnEngine::Transform;
using QuarnEngine::Vector3;
using namespace tweensupport;

namespace
{
// The look-ahead of face motion along a path, in progress.
const float kTweenFaceAhead = 0.05f;

// The first `needed` slots of an array: null raises NullReferenceException,
// a shorter array IndexOutOfRangeException.
template<class T>
T* SlotsOf(ManagedArrayOf<T>* slots, int32_t needed)
{
    mr::CheckNull(slots);
    // Callers index the returned pointer without further checks, so `needed` must be one more than
    // the highest slot they touch.
    if (slots->length < needed)
        mr::RaiseIndexOutOfRange();
    return slots->Data();
}

Transform* OwnTransform(TweenEngine* tween)
{
    return mr::CheckNull(tween->cachedTransform);
}

Vector3 EaseVector(TweenEngine* tween, const Vector3& start, const Vector3& end)
{
    // Separate locals fix the order of the curve calls; as constructor arguments their order would
    // be unspecified in C++.
    const float x = tween->Ease(start.x, end.x);
    const float y = tween->Ease(start.y, end.y);
    const float z = tween->Ease(start.z, end.z);
    return Vector3(x, y, z);
}

Color EaseColor(TweenEngine* tween, const Color& start, const Color& end)
{
    const float r = tween->Ease(start.r, end.r);
    const float g = tween->Ease(start.g, end.g);
    const float b = tween->Ease(start.b, end.b);
    const float a = tween->Ease(start.a, end.a);
    return Color(r, g, b, a);
}

Vector3 Difference(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

bool AtEnd(const TweenEngine* tween)
{
    // The exact comparison works because the last step of a forward cycle runs with progress set
    // to exactly 1. A cycle that ends at 0 gets no end write and keeps the eased value.
    return tween->progress == 1.0f;
}

void PlacePosition(TweenEngine* tween, const Vector3& position)
{
    if (tween->useLocal.IsTrue())
        OwnTransform(tween)->set_localPosition(position);
    else
        OwnTransform(tween)->set_position(position);
}

// Reads in the same space PlacePosition writes, so a value placed and read back can be offset and
// placed again.
Vector3 ReadPosition(TweenEngine* tween)
{
    return tween->useLocal.IsTrue() ? OwnTransform(tween)->get_localPosition() : OwnTransform(tween)->get_position();
}

void PlaceRotation(TweenEngine* tween, const Vector3& eulerAngles)
{
    const Quaternion rotation = Quaternion::Euler(eulerAngles);
    if (tween->useLocal.IsTrue())
        OwnTransform(tween)->set_localRotation(rotation);
    else
        OwnTransform(tween)->set_rotation(rotation);
}

// The body reaches the pose in its next physics step instead of the
// transform jumping there.
void MoveThroughRigidBody(TweenEngine* tween)
{
    if (!tween->viaRigidBody.IsTrue())
        return;
    // stepBefore and stepAfter are world positions even for a local tween, hence set_position here
    // whatever useLocal says. The transform goes back first, so that the body covers the way from
    // the old pose to the new one.
    OwnTransform(tween)->set_position(tween->stepBefore);
    TweenMoveRigidBody(tween->get_gameObject(), tween->stepAfter);
}

void TurnThroughRigidBody(TweenEngine* tween)
{
    if (!tween->viaRigidBody.IsTrue())
        return;
    // As with positions, the old angles are put back before the body is asked to turn to the new
    // ones.
    OwnTransform(tween)->SetEulerAngles(tween->stepBefore);
    TweenTurnRigidBody(tween->get_gameObject(), Quaternion::Euler(tween->stepAfter));
}

// Replaces the entry of the step before, so the table holds just the latest value for the update
// callback.
void StoreCurrent(TweenEngine* tween, ManagedObject* boxed)
{
    Put(tween->args, kTweenKeyUpdateCallbackArg, boxed);
}

// Shake offsets: each axis within +-amount scaled by what is left of the
// tween, drawn x, then y, then z.
Vector3 ShakeOffsets(const TweenEngine* tween, const Vector3& amount)
{
    // With amount 2 and progress 0.75, a quarter is left and the offset lies within -0.5 and 0.5.
    // At progress 1 the range shrinks to zero, so a shake ends on its start value without an end
    // write.
    const float left = 1.0f - tween->progress;
    // The draws are separate statements so that the random sequence is used up in a fixed order.
    const float x = QuarnEngine::Random::Range(-amount.x * left, amount.x * left);
    const float y = QuarnEngine::Random::Range(-amount.y * left, amount.y * left);
    const float z = QuarnEngine::Random::Range(-amount.z * left, amount.z * left);
    return Vector3(x, y, z);
}

Vector3 PunchOffsets(const TweenEngine* tween, const Vector3& amount)
{
    return Vector3(TweenEngine::PunchCurve(amount.x, tween->progress), TweenEngine::PunchCurve(amount.y, tween->progress),
                   TweenEngine::PunchCurve(amount.z, tween->progress));
}

// While the table names a face target, relative moves keep the orientation
// the object had at the start: the present angles are held and put back.
struct HeldOrientation
{
    bool held = false;
    Vector3 angles{};
};

// A move in the object's own space depends on its orientation, so a face target that turns the
// object would bend the course. Pass the result to Restore after the move, or the object stays in
// its start orientation.
HeldOrientation HoldStartOrientation(TweenEngine* tween, const Vector3& startAngles)
{
    HeldOrientation hold;
    // Presence of the key is enough; its value is not looked at.
    if (Has(tween->args, kTweenKeyFaceTarget))
    {
        hold.held = true;
        hold.angles = OwnTransform(tween)->GetEulerAngles();
        OwnTransform(tween)->SetEulerAngles(startAngles);
    }
    return hold;
}

void Restore(TweenEngine* tween, const HeldOrientation& hold)
{
    // Without a hold the angles are just zeros, and writing them would turn the object.
    if (hold.held)
        OwnTransform(tween)->SetEulerAngles(hold.angles);
}

ManagedString* ColorPropertyName(MaterialColorSlot slot)
{
    switch (slot)
    {
    case MaterialColorSlot::_SpecColor:
        return TweenText("_SpecColor");
    case MaterialColorSlot::_Emission:
        return TweenText("_Emission");
    case MaterialColorSlot::_ReflectColor:
        return TweenText("_ReflectColor");
    // Any other slot value ends up at the main colour property.
    default:
        return TweenText("_Color");
    }
}

// Writes one column of the colour table to the object's holder.
void WriteColors(TweenEngine* tween, const Color* table, int32_t rows, int32_t column)
{
    // The holder is looked up again on each call, so the write goes to the component found at this
    // moment.
    const TweenColorHolder holder = FindTweenColorHolder(tween->get_gameObject());
    switch (holder.kind)
    {
    case TweenColorHolderKind::None:
        return;
    case TweenColorHolderKind::Renderer:
    {
        auto* renderer = static_cast<QuarnEngine::Renderer*>(holder.component);
        ManagedString* property = ColorPropertyName(tween->colorProperty);
        for (int32_t row = 0; row < rows; ++row)
        {
            // The row count comes from the colour table, not from the renderer, so it is checked
            // against the present material array. A renderer with fewer materials than rows raises
            // an error after the earlier rows were written.
            ManagedArrayOf<QuarnEngine::Material*>* materials = mr::CheckNull(renderer->get_materials());
            if (row >= materials->length)
                mr::RaiseIndexOutOfRange();
            // The table has three colours per row: row 2 with column 1 reads index 7, the end
            // colour of the third material.
            mr::CheckNull(materials->Data()[row])->SetColor(property, table[row * 3 + column]);
        }
        return;
    }
    default:
        SetTweenHolderColor(holder, table[column]);
        return;
    }
}
}  // namespace

float TweenEngine::PunchCurve(float amplitude, float value)
{
    // The formula does not reach zero at 1: about 0.00085 of the amplitude would remain. The exact
    // zero lets punches finish where they began.
    if (value == 0.0f || value == 1.0f)
        return 0.0f;
    // The strength halves with every 0.1 of progress.
    const float decay = static_cast<float>(PortablePow(2.0, static_cast<double>(-10.0f * value)));
    // One swing takes 0.3 of the progress, so a punch swings a little over three times. With
    // amplitude 2 and value 0.1, the decay is 0.5 and the sine about 0.866, which gives about
    // 0.87.
    return decay * amplitude * PortableSinf(value * 6.2831855f / 0.3f);
}

namespace tweensteps
{
// --- Values ---

void ApplyValueFloat(TweenEngine* tween)
{
    float* slots = SlotsOf(tween->floatSlots, 3);
    slots[2] = tween->Ease(slots[0], slots[1]);
    StoreCurrent(tween, Box(slots[2]));
    // A curve may land slightly beside the end value, so the table entry is replaced by the exact
    // one. slots[2] still holds the eased result.
    if (AtEnd(tween))
        StoreCurrent(tween, Box(slots[1]));
}

void ApplyValueVector2(TweenEngine* tween)
{
    QuarnEngine::Vector2* slots = SlotsOf(tween->pairSlots, 3);
    slots[2].x = tween->Ease(slots[0].x, slots[1].x);
    slots[2].y = tween->Ease(slots[0].y, slots[1].y);
    StoreCurrent(tween, Box(slots[2]));
    if (AtEnd(tween))
        StoreCurrent(tween, Box(slots[1]));
}

void ApplyValueVector3(TweenEngine* tween)
{
    Vector3* slots = SlotsOf(tween->vecSlots, 3);
    slots[2] = EaseVector(tween, slots[0], slots[1]);
    StoreCurrent(tween, Box(slots[2]));
    if (AtEnd(tween))
        StoreCurrent(tween, Box(slots[1]));
}

void ApplyValueColor(TweenEngine* tween)
{
    Color* row = SlotsOf(tween->colorTable, 3);
    row[2] = EaseColor(tween, row[0], row[1]);
    StoreCurrent(tween, Box(row[2]));
    if (AtEnd(tween))
        StoreCurrent(tween, Box(row[1]));
}

void ApplyValueRect(TweenEngine* tween)
{
    QuarnEngine::Rect* slots = SlotsOf(tween->rectSlots, 3);
    // The corner and the size are eased, not two opposite corners.
    slots[2].m_XMin = tween->Ease(slots[0].m_XMin, slots[1].m_XMin);
    slots[2].m_YMin = tween->Ease(slots[0].m_YMin, slots[1].m_YMin);
    slots[2].m_Width = tween->Ease(slots[0].m_Width, slots[1].m_Width);
    slots[2].m_Height = tween->Ease(slots[0].m_Height, slots[1].m_Height);
    StoreCurrent(tween, Box(slots[2]));
    if (AtEnd(tween))
        StoreCurrent(tween, Box(slots[1]));
}

// --- Colour and audio ---

void ApplyColor(TweenEngine* tween)
{
    // A renderer without materials has no rows.
    const int32_t rows = mr::CheckNull(tween->colorTable)->length / 3;
    Color* table = tween->colorTable->Data();
    for (int32_t row = 0; row < rows; ++row)
    {
        // Row 1 begins at index 3: start in table[3], end in table[4], current in table[5].
        Color* entry = table + row * 3;
        entry[2] = EaseColor(tween, entry[0], entry[1]);
    }
    // Column 2 holds the eased colours just computed; the end write sends column 1 in a second
    // pass over the holder.
    WriteColors(tween, table, rows, 2);
    if (AtEnd(tween))
        WriteColors(tween, table, rows, 1);
}

void ApplyAudio(TweenEngine* tween)
{
    QuarnEngine::Vector2* slots = SlotsOf(tween->pairSlots, 3);
    // The source is checked before anything is written, so a missing one leaves no half-applied
    // step.
    auto* source = static_cast<QuarnEngine::AudioSource*>(mr::CheckNull(tween->soundSource));
    // The pair carries volume in x and pitch in y.
    slots[2].x = tween->Ease(slots[0].x, slots[1].x);
    slots[2].y = tween->Ease(slots[0].y, slots[1].y);
    source->set_volume(slots[2].x);
    source->set_pitch(slots[2].y);
    if (AtEnd(tween))
    {
        source->set_volume(slots[1].x);
        source->set_pitch(slots[1].y);
    }
}

// The empty body gives this kind a step with the common signature, so the tween can run it like
// the others.
void ApplyOneShotAudio(TweenEngine*) {}

// --- Positions ---

void ApplyPathMove(TweenEngine* tween)
{
    TweenPath* path = mr::CheckNull(tween->splinePath);
    tween->stepBefore = OwnTransform(tween)->get_position();
    // A curve that overshoots, say to 1.1, is held at the path's end instead of asking for a point
    // beyond it.
    const float t = std::clamp(tween->Ease(0.0f, 1.0f), 0.0f, 1.0f);
    PlacePosition(tween, path->PointAt(t));
    // A missing key gives null here, so Has must be tested before the value is unboxed.
    ManagedObject* faceMotion = Get(tween->args, kTweenKeyFaceMotion);
    if (Has(tween->args, kTweenKeyFaceMotion) && Unbox<Bool>(faceMotion).IsTrue())
    {
        const float ahead =
            Has(tween->args, kTweenKeyFaceAhead) ? Unbox<float>(Get(tween->args, kTweenKeyFaceAhead)) : kTweenFaceAhead;
        // Ease works at the tween's present progress, so the look-ahead calls the curve directly
        // with a later one.
        TweenCurve curve = tween->Curve();
        if (curve == nullptr)
            mr::RaiseNullReference();
        // At progress 0.98 the default look-ahead gives 1.03, which is cut to 1 before the curve
        // sees it. The outer clamp handles overshoot of the curve itself.
        const float aheadT = std::clamp(curve(0.0f, 1.0f, std::min(1.0f, tween->progress + ahead)), 0.0f, 1.0f);
        Put(tween->args, kTweenKeyFaceTarget, Box(path->PointAt(aheadT)));
    }
    tween->stepAfter = OwnTransform(tween)->get_position();
    MoveThroughRigidBody(tween);
}

void ApplyMoveTo(TweenEngine* tween)
{
    Vector3* slots = SlotsOf(tween->vecSlots, 3);
    // Must be read before the transform is written, since it is the pose the rigid body starts
    // from.
    tween->stepBefore = OwnTransform(tween)->get_position();
    slots[2] = EaseVector(tween, slots[0], slots[1]);
    PlacePosition(tween, slots[2]);
    if (AtEnd(tween))
        PlacePosition(tween, slots[1]);
    tween->stepAfter = OwnTransform(tween)->get_position();
    MoveThroughRigidBody(tween);
}

void ApplyMoveBy(TweenEngine* tween)
{
    Vector3* slots = SlotsOf(tween->vecSlots, 5);
    Transform* transform = OwnTransform(tween);
    tween->stepBefore = transform->get_position();
    const HeldOrientation hold = HoldStartOrientation(tween, slots[4]);
    slots[2] = EaseVector(tween, slots[0], slots[1]);
    // Only the change since the last step is applied: with 3 already applied and an eased value of
    // 4, the object moves by 1. Movement from elsewhere between steps is therefore kept.
    transform->MoveBy(Difference(slots[2], slots[3]), tween->space);
    // Has to follow the move; set earlier, the difference would always be zero.
    slots[3] = slots[2];
    Restore(tween, hold);
    tween->stepAfter = transform->get_position();
    MoveThroughRigidBody(tween);
}

void ApplyShakePosition(TweenEngine* tween)
{
    Vector3* slots = SlotsOf(tween->vecSlots, 4);
    tween->stepBefore = OwnTransform(tween)->get_position();
    // Going back to the start first keeps the random offsets from adding up over the steps.
    PlacePosition(tween, slots[0]);
    slots[2] = ShakeOffsets(tween, slots[1]);
    const Vector3 base = ReadPosition(tween);
    PlacePosition(tween, Vector3(base.x + slots[2].x, base.y + slots[2].y, base.z + slots[2].z));
    tween->stepAfter = OwnTransform(tween)->get_position();
    MoveThroughRigidBody(tween);
}

void ApplyPunchPosition(TweenEngine* tween)
{
    Vector3* slots = SlotsOf(tween->vecSlots, 5);
    Transform* transform = OwnTransform(tween);
    tween->stepBefore = transform->get_position();
    const HeldOrientation hold = HoldStartOrientation(tween, slots[4]);
    slots[2] = PunchOffsets(tween, slots[1]);
    // The punch curve is zero at progress 1, so the last step takes back what is still applied:
    // with 0.3 in slots[3], it moves by -0.3.
    transform->MoveBy(Difference(slots[2], slots[3]), tween->space);
    slots[3] = slots[2];
    Restore(tween, hold);
    tween->stepAfter = transform->get_position();
    MoveThroughRigidBody(tween);
}

// --- Scale ---

void ApplyScale(TweenEngine* tween)
{
    Vector3* slots = SlotsOf(tween->vecSlots, 3);
    slots[2] = EaseVector(tween, slots[0], slots[1]);
    OwnTransform(tween)->set_localScale(slots[2]);
    if (AtEnd(tween))
        OwnTransform(tween)->set_localScale(slots[1]);
}

void ApplyShakeScale(TweenEngine* tween)
{
    Vector3* slots = SlotsOf(tween->vecSlots, 3);
    Transform* transform = OwnTransform(tween);
    // The start scale is restored first, so each offset is measured from it and not from the last
    // shaken scale.
    transform->set_localScale(slots[0]);
    slots[2] = ShakeOffsets(tween, slots[1]);
    const Vector3 base = transform->get_localScale();
    transform->set_localScale(Vector3(base.x + slots[2].x, base.y + slots[2].y, base.z + slots[2].z));
}

void ApplyPunchScale(TweenEngine* tween)
{
    Vector3* slots = SlotsOf(tween->vecSlots, 3);
    slots[2] = PunchOffsets(tween, slots[1]);
    // The offset is added to the start scale each time, so no applied amount needs to be
    // remembered.
    OwnTransform(tween)->set_localScale(Vector3(slots[0].x + slots[2].x, slots[0].y + slots[2].y, slots[0].z + slots[2].z));
}

// --- Rotations ---

void ApplyLook(TweenEngine* tween)
{
    Vector3* slots = SlotsOf(tween->vecSlots, 3);
    slots[2] = EaseVector(tween, slots[0], slots[1]);
    // Unlike ApplyRotateTo, this records no step pair and turns the transform directly, even when
    // viaRigidBody is set.
    PlaceRotation(tween, slots[2]);
}

void ApplyRotateTo(TweenEngine* tween)
{
    Vector3* slots = SlotsOf(tween->vecSlots, 3);
    tween->stepBefore = OwnTransform(tween)->GetEulerAngles();
    // Angles are eased as plain numbers: from 10 to 350 the turn passes through 180 and not
    // through 0.
    slots[2] = EaseVector(tween, slots[0], slots[1]);
    PlaceRotation(tween, slots[2]);
    if (AtEnd(tween))
        PlaceRotation(tween, slots[1]);
    tween->stepAfter = OwnTransform(tween)->GetEulerAngles();
    TurnThroughRigidBody(tween);
}

void ApplyRotateBy(TweenEngine* tween)
{
    Vector3* slots = SlotsOf(tween->vecSlots, 4);
    Transform* transform = OwnTransform(tween);
    tween->stepBefore = transform->GetEulerAngles();
    slots[2] = EaseVector(tween, slots[0], slots[1]);
    // Turns by the change since the last step, as ApplyMoveBy does for positions, and slots[3] is
    // updated afterwards for the same reason.
    transform->RotateBy(Difference(slots[2], slots[3]), tween->space);
    slots[3] = slots[2];
    tween->stepAfter = transform->GetEulerAngles();
    TurnThroughRigidBody(tween);
}

void ApplyShakeRotation(TweenEngine* tween)
{
    Vector3* slots = SlotsOf(tween->vecSlots, 3);
    Transform* transform = OwnTransform(tween);
    tween->stepBefore = transform->GetEulerAngles();
    // Each shake turns away from the start angles, so earlier random turns do not build up.
    transform->SetEulerAngles(slots[0]);
    slots[2] = ShakeOffsets(tween, slots[1]);
    transform->RotateBy(slots[2], tween->space);
    tween->stepAfter = transform->GetEulerAngles();
    TurnThroughRigidBody(tween);
}

void ApplyPunchRotation(TweenEngine* tween)
{
    Vector3* slots = SlotsOf(tween->vecSlots, 4);
    Transform* transform = OwnTransform(tween);
    tween->stepBefore = transform->GetEulerAngles();
    slots[2] = PunchOffsets(tween, slots[1]);
    // The last step turns back by whatever remains in slots[3], because the curve has then
    // returned to zero.
    transform->RotateBy(Difference(slots[2], slots[3]), tween->space);
    slots[3] = slots[2];
    tween->stepAfter = transform->GetEulerAngles();
    TurnThroughRigidBody(tween);
}
}  // namespace tweensteps
