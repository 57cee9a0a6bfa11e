/*
 * Switches, turns and slides groups of level objects in answer to channel events, and registers
 * the classes that do it with the managed runtime. Start gathers the objects, runs the class's
 * OnStarted and, for an auto-activated mechanism, Activate; for the others, HandleEvent later
 * turns a matching event into Activate or Deactivate through the class's operation table. The
 * wheel reads the active flag every frame, while the mover and the stretcher keep their direction
 * in atStart and hand the motion to the tween engine. Both compute their targets from
 * startPosition, so it has to be recorded before the first Activate.
 */
#include "Game/World/Props/LevelMechanisms.h"

#include <cmath>
#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using System::Collections::Generic::List;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

const char* const kMechanismSfxDefault = "MechanismMove";

namespace
{
// The values are positions in the name list that HandleEvent passes to WorldEventCase, so the enum
// and that list have to keep the same order.
enum MechanismCase : int32_t
{
    kMechanismCaseOn = 0,
    kMechanismCaseOff = 1,
};

// The hub reaches these static functions through the EventListener interface that the
// LevelMechanism registration ties to this table; the object arrives as an explicit argument.
const EventListenerVTable kMechanismAsListener = {&LevelMechanism::HandleEvent, &LevelMechanism::GetEventTypes};
const LevelMechanismVTable kMechanismTable = {
    {}, &LevelMechanism::BaseOnStarted, &LevelMechanism::BaseActivate, &LevelMechanism::BaseDeactivate};
// The wheel keeps the base's operations.
const LevelMechanismVTable kWheelTable = {{}, nullptr, nullptr, nullptr};
// Only the slots a class overrides are filled. The registrations at the end name the same slots
// with Virtual, so a new override needs both an entry here and a Virtual line there.
const LevelMechanismVTable kMoverTable = {{}, nullptr, &MechanismMover::MoverActivate, &MechanismMover::MoverDeactivate};
const LevelMechanismVTable kStretcherTable = {
    {}, &MechanismStretcher::StretcherOnStarted, &MechanismStretcher::StretcherActivate, &MechanismStretcher::StretcherDeactivate};

bool MechanismLive(ManagedObject* object) { return LevelObjectAlive(object); }
ManagedString* MechanismText(const char* text) { return mr::StringFromUtf8(text); }

// The cast holds because every mechanism class is registered with a LevelMechanismVTable; a
// subclass registered with a smaller table would make the three dispatchers read past its end.
const LevelMechanismVTable* MechanismTableOf(LevelMechanism* mechanism)
{
    return static_cast<const LevelMechanismVTable*>(mr::ObjectTableOf(mechanism));
}

Vector2 MechanismPosition2D(QuarnEngine::Transform* transform)
{
    const Vector3 at = transform->get_position();
    return Vector2(at.x, at.y);
}

template<class T>
ManagedObject* MechanismBox(const T& value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

// A double that is a whole int32 after rounding to the nearest (halves to
// even, as the runtime's conversion does); false for NaN and out of range.
bool RoundedMechanismChannel(double value, int32_t* channel)
{
    // The bounds are one wider than int32 on each side, so that values which round back into range
    // get through to the second check. The negated form also catches NaN, for which both
    // comparisons are false.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return false;
    const double rounded = std::nearbyint(value);
    // Rounding can still step out of range: 2147483647.5 passes the first check, rounds to the
    // even 2147483648 and is refused here. In the ordinary case 2.5 becomes 2 and 3.5 becomes 4.
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return false;
    *channel = static_cast<int32_t>(rounded);
    return true;
}

// Unboxes only on an exact class match, with no numeric conversion, which is why ChannelOf has to
// try each type in turn. The value is left untouched on a mismatch. The caller rules out null data
// first.
template<class T>
bool MechanismBoxedAs(ManagedObject* data, T* value)
{
    if (mr::ObjectGetClass(data) != mr::ClassOf<T>())
        return false;
    *value = *static_cast<T*>(mr::ObjectUnbox(data));
    return true;
}

// The move tween's keys every mechanism move starts with, in this order:
// the target (world space), the speed (the integer as it is; the engine
// makes it a float), world space, the easing.
void PutMechanismMoveKeys(ManagedArrayOf<ManagedObject*>* pairs, Vector3 target, int32_t speed)
{
    const Bool local = Bool::From(false);
    // The constant is a plain int32; the cast makes the box carry the EasingKind class instead of
    // the integer's.
    const EasingKind easing = static_cast<EasingKind>(kMechanismMoveEasing);
    // Keys sit at even indexes and their values right after them. This fills 0 to 7, so the array
    // needs at least eight slots and callers add their own pairs from index 8.
    pairs->Set(0, MechanismText(kTweenKeyPosition));
    pairs->Set(1, MechanismBox(target));
    pairs->Set(2, MechanismText(kTweenKeySpeed));
    pairs->Set(3, MechanismBox(speed));
    pairs->Set(4, MechanismText(kTweenKeyUseLocal));
    pairs->Set(5, MechanismBox(local));
    pairs->Set(6, MechanismText(kTweenKeyEasing));
    pairs->Set(7, MechanismBox(easing));
}

ManagedArrayOf<ManagedObject*>* MechanismPairs(int32_t count)
{
    return static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), count));
}

// The frame number is common to all mechanisms, so those that refresh do it together on the same
// frames, such as 20, 30 and 40.
bool MechanismRefreshDue() { return QuarnEngine::Time::get_frameCount() % kMechanismRefreshFrames == 0; }
}  // namespace

// --- LevelMechanism ---

void LevelMechanism::Construct(ManagedObject* self)
{
    LevelMechanism* mechanism = static_cast<LevelMechanism*>(self);
    mechanism->groupId = -1;
    mechanism->speed = kMechanismDefaultSpeed;
    mechanism->channel = 1;
    // Start values for a new object. PlayMoveSound stays silent if this name is later null or
    // empty, so clearing it is the way to mute one mechanism.
    mechanism->moveSound = MechanismText(kMechanismSfxDefault);
    mechanism->attached = mr::New<List<WorldTouchController*>>();
}

void LevelMechanism::Start()
{
    // 1.-2.
    startPosition = MechanismPosition2D(get_transform());
    // Joining happens here and not in the first OnEnable, because started is still false then.
    if (!autoActivate.IsTrue())
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    // 3.
    if (attached == nullptr)
        attached = mr::New<List<WorldTouchController*>>();
    // A list that already has entries is taken as it is: no group search is made, and its objects
    // are not parented here.
    if (attached->get_Count() == 0)
    {
        List<ManagedObject*>* objects = LevelController::Instance()->GetLevelObjects();
        for (int32_t i = 0; i < objects->get_Count(); ++i)
        {
            // The registered objects can be of other classes; As gives null for those and they are
            // passed over like dead ones and those of another group.
            WorldTouchController* object = mr::As<WorldTouchController>(objects->get_Item(i));
            if (object == nullptr || !MechanismLive(object) || object->groupNumber != groupId)
                continue;
            attached->Add(object);
            object->get_transform()->SetParent(get_transform(), Bool::From(true));
        }
    }
    // 4.
    if (layerLevel > 0)
    {
        for (int32_t i = 0; i < attached->get_Count(); ++i)
            if (WorldTouchController* object = attached->get_Item(i); MechanismLive(object))
                object->SetSortingBase(layerLevel + 2);
    }
    // 5. Then an auto-activated mechanism switches itself on, its objects
    // and its own start values (the stretcher's anchors and box) in place.
    OnStarted();
    if (autoActivate.IsTrue())
        Activate();
    // 6.
    RefreshTouchable();
    // Set last, so an enable counts as a later one only after the whole setup has run.
    started = Bool::From(true);
}

void LevelMechanism::OnEnable()
{
    // Without the started test the first enable would call AddListener and Start would call it
    // again for the same object.
    if (started.IsTrue() && !autoActivate.IsTrue())
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

// Removal is asked for in every case, even for an auto-activated mechanism that did not join.
void LevelMechanism::OnDisable() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

// These three only dispatch through the object's class table, so calling them from base code such
// as Start and HandleEvent reaches the mover's or stretcher's version.
void LevelMechanism::OnStarted() { MechanismTableOf(this)->OnStarted(this); }
void LevelMechanism::Activate() { MechanismTableOf(this)->Activate(this); }
void LevelMechanism::Deactivate() { MechanismTableOf(this)->Deactivate(this); }

void LevelMechanism::BaseOnStarted(LevelMechanism*) {}
// The flag is what the wheel's Update tests. The mover and stretcher bodies replace this one
// without calling it, so their activation does not change active.
void LevelMechanism::BaseActivate(LevelMechanism* self) { self->active = Bool::From(true); }
void LevelMechanism::BaseDeactivate(LevelMechanism* self) { self->active = Bool::From(false); }

void LevelMechanism::RefreshTouchable()
{
    // Start calls this for every mechanism; the type test makes it do nothing for a wheel or a
    // plain base object.
    if (mr::As<MechanismMover>(this) == nullptr && mr::As<MechanismStretcher>(this) == nullptr)
        return;
    LevelController::Instance()->RefreshTouchableA(layerLevel);
}

void LevelMechanism::PlayMoveSound()
{
    if (moveSound != nullptr && moveSound->Length() > 0)
        WorldPlaySfx(moveSound);
}

List<ManagedString*>* LevelMechanism::GetEventTypes(ManagedObject*)
{
    return WorldEventTypes({"ChannelOn", "ChannelOff"});
}

// Writes the channel only when it returns true; on false the caller's value stays as it was.
bool LevelMechanism::ChannelOf(ManagedObject* data, int32_t* channel)
{
    if (data == nullptr)
    {
        *channel = 0;
        // Null is a valid answer, not a failure, so a mechanism on channel 0 responds to events
        // that carry no data.
        return true;
    }
    int32_t i32 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int8_t i8 = 0;
    uint8_t u8 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float f = 0.0f;
    double d = 0.0;
    if (MechanismBoxedAs(data, &i32))
        *channel = i32;
    else if (MechanismBoxedAs(data, &i16))
        *channel = i16;
    else if (MechanismBoxedAs(data, &u16))
        *channel = u16;
    else if (MechanismBoxedAs(data, &i8))
        *channel = i8;
    else if (MechanismBoxedAs(data, &u8))
        *channel = u8;
    else if (MechanismBoxedAs(data, &u32))
    {
        // Checked before the cast, since a larger value would turn into a negative number and
        // could match a wrong channel: 4294967295 would become -1.
        if (u32 > 2147483647u)
            return false;
        *channel = static_cast<int32_t>(u32);
    }
    else if (MechanismBoxedAs(data, &i64))
    {
        if (i64 < INT32_MIN || i64 > INT32_MAX)
            return false;
        *channel = static_cast<int32_t>(i64);
    }
    else if (MechanismBoxedAs(data, &u64))
    {
        if (u64 > 2147483647u)
            return false;
        *channel = static_cast<int32_t>(u64);
    }
    else if (MechanismBoxedAs(data, &f))
        return RoundedMechanismChannel(f, channel);
    else if (MechanismBoxedAs(data, &d))
        return RoundedMechanismChannel(d, channel);
    else
        return false;
    return true;
}

void LevelMechanism::HandleEvent(ManagedObject* self, GameEvent* event)
{
    LevelMechanism* mechanism = static_cast<LevelMechanism*>(self);
    const int32_t which =
        WorldEventCase(event, mr::StaticsOf<LevelMechanism, WorldEventStatics>().eventCases, {"ChannelOn", "ChannelOff"});
    if (which < 0)
        return;
    int32_t number = 0;
    // The number is compared only after ChannelOf has succeeded; otherwise its initial 0 would
    // make unreadable data match channel 0.
    if (!ChannelOf(event->GetData(), &number) || number != mechanism->channel)
        return;
    if (which == kMechanismCaseOn)
        mechanism->Activate();
    else
        mechanism->Deactivate();
}

// --- MechanismWheel ---

void MechanismWheel::Update()
{
    if (!active.IsTrue())
        return;
    // Scaling by the frame time makes the turn independent of the frame rate: at speed 10 a frame
    // of 0.02 seconds adds 0.2 degrees. The remainder keeps the angle small, so 359.9 plus 0.2
    // goes on from 0.1, and a negative speed gives angles down to just above -360.
    angle = std::fmod(angle + QuarnEngine::Time::get_deltaTime() * static_cast<float>(speed), 360.0f);
    get_transform()->set_localRotation(QuarnEngine::Quaternion::Euler(0.0f, 0.0f, angle));
    // The attached objects turn with their parent, so a local rotation of the opposite angle
    // cancels the wheel's own: at 30 degrees they get -30.
    const QuarnEngine::Quaternion upright = QuarnEngine::Quaternion::Euler(0.0f, 0.0f, -angle);
    for (int32_t i = 0; i < attached->get_Count(); ++i)
        if (WorldTouchController* object = attached->get_Item(i); MechanismLive(object))
            object->get_transform()->set_localRotation(upright);
}

// --- MechanismMover ---

void MechanismMover::Construct(ManagedObject* self)
{
    LevelMechanism::Construct(self);
    // Has to begin true, since MoverActivate returns at once when it is false and the first
    // ChannelOn would be lost.
    static_cast<MechanismMover*>(self)->atStart = Bool::From(true);
}

void MechanismMover::MoverActivate(LevelMechanism* self)
{
    MechanismMover* mover = static_cast<MechanismMover*>(self);
    if (!mover->atStart.IsTrue())
        return;
    // Flipped when the move begins, not when it ends, so an opposite event can turn the mover back
    // midway while a repeated one is dropped.
    mover->atStart = Bool::From(false);
    // The target is absolute, built from the recorded start and not from the current place, so
    // repeated or interrupted moves do not drift. A start of (2, 1) with offset (0, 3) gives (2,
    // 4).
    mover->MoveTo(Vector2(mover->startPosition.x + mover->offset.x, mover->startPosition.y + mover->offset.y));
}

void MechanismMover::MoverDeactivate(LevelMechanism* self)
{
    MechanismMover* mover = static_cast<MechanismMover*>(self);
    if (mover->atStart.IsTrue())
        return;
    mover->atStart = Bool::From(true);
    mover->MoveTo(mover->startPosition);
}

// The move, its keys after the common ones: the step message, the
// completion and its receiver (the mover's own object).
void MechanismMover::MoveTo(Vector2 target)
{
    QuarnEngine::GameObject* self = get_gameObject();
    // Ends a move still under way before the opposite one starts; otherwise two tweens would pull
    // the same object to different targets.
    TweenEngine::StopTweensOn(self);
    const float z = get_transform()->get_localPosition().z;
    const std::string completeTarget = std::string(kTweenKeyCompleteCallback) + kTweenTargetSuffix;
    // Eight slots for the common keys and six for the three pairs below; adding a pair means
    // raising this count too.
    ManagedArrayOf<ManagedObject*>* pairs = MechanismPairs(14);
    PutMechanismMoveKeys(pairs, Vector3(target.x, target.y, z), speed);
    pairs->Set(8, MechanismText(kTweenKeyUpdateCallback));
    pairs->Set(9, MechanismText(WorldMessage("TweenStepMessage")));
    pairs->Set(10, MechanismText(kTweenKeyCompleteCallback));
    pairs->Set(11, MechanismText(WorldMessage("TweenDoneMessage")));
    pairs->Set(12, MechanismText(completeTarget.c_str()));
    pairs->Set(13, self);
    TweenEngine::StartMoveTween(self, TweenEngine::MakeArgTable(pairs));
    PlayMoveSound();
}

void MechanismMover::Update()
{
    if (MechanismRefreshDue())
        RefreshTouchable();
}

// Refreshes at the resting place straight away instead of leaving it to the next periodic frame,
// which can be up to nine frames later.
void MechanismMover::OnTweenDone() { RefreshTouchable(); }

// --- MechanismStretcher ---

void MechanismStretcher::Construct(ManagedObject* self)
{
    LevelMechanism::Construct(self);
    // As with the mover, a false value here would make the first Activate return without moving.
    static_cast<MechanismStretcher*>(self)->atStart = Bool::From(true);
}

void MechanismStretcher::StretcherOnStarted(LevelMechanism* self)
{
    MechanismStretcher* stretcher = static_cast<MechanismStretcher*>(self);
    stretcher->box = stretcher->GetComponent<QuarnEngine::BoxCollider2D>();
    if (MechanismLive(stretcher->box))
    {
        // UpdateBox computes from these untouched values every time, so they have to be read
        // before it first changes the box.
        stretcher->baseOffset = stretcher->box->get_offset();
        stretcher->baseSize = stretcher->box->get_size();
    }
    // Replaces the stretcher's own position that Start recorded, because the moves are those of
    // the anchors. It must happen before Activate uses startPosition.
    if (MechanismLive(stretcher->anchorA))
        stretcher->startPosition = MechanismPosition2D(stretcher->anchorA->get_transform());
    if (MechanismLive(stretcher->anchorB))
        stretcher->startB = MechanismPosition2D(stretcher->anchorB->get_transform());
    if (!MechanismLive(stretcher->anchorA))
        return;
    QuarnEngine::Transform* rider = stretcher->anchorA->get_transform();
    // Moves the objects from the stretcher itself, where Start may have parented them, to anchor
    // A, so that its tween carries them. This includes objects that were in the list beforehand.
    for (int32_t i = 0; i < stretcher->attached->get_Count(); ++i)
        if (WorldTouchController* object = stretcher->attached->get_Item(i); MechanismLive(object))
            object->get_transform()->SetParent(rider, Bool::From(true));
}

void MechanismStretcher::StretcherActivate(LevelMechanism* self)
{
    MechanismStretcher* stretcher = static_cast<MechanismStretcher*>(self);
    if (!stretcher->atStart.IsTrue())
        return;
    stretcher->atStart = Bool::From(false);
    const Vector2 offset = stretcher->offset;
    // Both targets add the same offset to their own start, so the anchors keep their distance:
    // starts at x 0 and 10 with an offset of 4 go to 4 and 14.
    stretcher->MoveTo(Vector2(stretcher->startPosition.x + offset.x, stretcher->startPosition.y + offset.y),
                      Vector2(stretcher->startB.x + offset.x, stretcher->startB.y + offset.y));
}

void MechanismStretcher::StretcherDeactivate(LevelMechanism* self)
{
    MechanismStretcher* stretcher = static_cast<MechanismStretcher*>(self);
    if (stretcher->atStart.IsTrue())
        return;
    stretcher->atStart = Bool::From(true);
    stretcher->MoveTo(stretcher->startPosition, stretcher->startB);
}

// Anchor A's move carries the step message and the completion (both to
// the stretcher's own object); anchor B's only the common keys.
void MechanismStretcher::MoveTo(Vector2 targetA, Vector2 targetB)
{
    QuarnEngine::GameObject* self = get_gameObject();
    if (MechanismLive(anchorB))
        TweenEngine::StopTweensOn(anchorB);
    TweenEngine::StopTweensOn(self);
    if (MechanismLive(anchorA))
    {
        const std::string completeTarget = std::string(kTweenKeyCompleteCallback) + kTweenTargetSuffix;
        // The tween runs on anchor A, so the receiver is named for the step message as well as for
        // the completion; the methods to call are on the stretcher's object.
        const std::string updateTarget = std::string(kTweenKeyUpdateCallback) + kTweenTargetSuffix;
        ManagedArrayOf<ManagedObject*>* pairs = MechanismPairs(16);
        PutMechanismMoveKeys(pairs, Vector3(targetA.x, targetA.y, 0.0f), speed);
        pairs->Set(8, MechanismText(kTweenKeyUpdateCallback));
        pairs->Set(9, MechanismText(WorldMessage("TweenStepMessage")));
        pairs->Set(10, MechanismText(kTweenKeyCompleteCallback));
        pairs->Set(11, MechanismText(WorldMessage("TweenDoneMessage")));
        pairs->Set(12, MechanismText(completeTarget.c_str()));
        pairs->Set(13, self);
        pairs->Set(14, MechanismText(updateTarget.c_str()));
        pairs->Set(15, self);
        TweenEngine::StartMoveTween(anchorA, TweenEngine::MakeArgTable(pairs));
    }
    // Anchor B is handled separately from A, so either can be missing and the other still moves.
    // The sound below plays in both cases.
    if (MechanismLive(anchorB))
    {
        ManagedArrayOf<ManagedObject*>* pairs = MechanismPairs(8);
        PutMechanismMoveKeys(pairs, Vector3(targetB.x, targetB.y, 0.0f), speed);
        TweenEngine::StartMoveTween(anchorB, TweenEngine::MakeArgTable(pairs));
    }
    PlayMoveSound();
}

void MechanismStretcher::UpdateBox()
{
    if (!MechanismLive(box) || !MechanismLive(anchorB))
        return;
    const Vector2 at = MechanismPosition2D(anchorB->get_transform());
    // Measured from the recorded start and not from the last frame, so skipped frames or a
    // reversal leave no accumulated error.
    Vector2 d(at.x - startB.x, at.y - startB.y);
    // atStart is already true while the anchors travel back, so the sign tells the way out from
    // the way back.
    if (atStart.IsTrue())
        d = Vector2(-d.x, -d.y);
    const Vector2 h(d.x / 2.0f, d.y / 2.0f);
    // For a move along x with base width 10 and base offset 0, anchor B at 4 on the way out gives
    // d.x 4, so offset 2 and width 6. At the same place on the way back d.x is -4, and the second
    // branch gives offset 2 and width 6 again. At rest d is zero and the second branch restores
    // the base values.
    if (d.x > 0.0f || d.y > 0.0f)
    {
        box->set_offset(Vector2(baseOffset.x + h.x, baseOffset.y + h.y));
        box->set_size(Vector2(baseSize.x - d.x, baseSize.y - d.y));
    }
    else
    {
        box->set_offset(Vector2(baseOffset.x - h.x, baseOffset.y - h.y));
        box->set_size(Vector2(baseSize.x + d.x, baseSize.y + d.y));
    }
}

void MechanismStretcher::Update()
{
    // Runs every frame, moving or not, and before the refresh, so that a refresh due in this frame
    // follows the box's new shape.
    UpdateBox();
    if (MechanismRefreshDue())
        RefreshTouchable();
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(LevelMechanism)
{
    using namespace gamecore;
    typedef LevelMechanism M;
    builder.Name("", "LevelMechanism").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass).VTable(&kMechanismTable);
    builder.Constructor(&M::Construct);
    builder.Field("groupId", &M::groupId, kFieldAttrPublic).Field("speed", &M::speed, kFieldAttrPublic);
    builder.Field("autoActivate", &M::autoActivate, kFieldAttrPublic).Field("channel", &M::channel, kFieldAttrPublic);
    builder.Field("layerLevel", &M::layerLevel, kFieldAttrPublic).Field("moveSound", &M::moveSound, kFieldAttrPublic);
    builder.Field("attached", &M::attached, kFieldAttrPublic).Field("active", &M::active, kFieldAttrPublic);
    // Start works this value out afresh, so it is kept out of the serialized data; the same goes
    // for started.
    builder.Field("startPosition", &M::startPosition, kFieldAttrPublic | kFieldAttrNotSerialized);
    builder.Field("started", &M::started, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    builder.Implements<EventListener>(&kMechanismAsListener);
    builder.Virtual("OnStarted", &LevelMechanismVTable::OnStarted);
    builder.Virtual("Activate", &LevelMechanismVTable::Activate);
    builder.Virtual("Deactivate", &LevelMechanismVTable::Deactivate);
    builder.Method("Start", &M::Start, kGamePrivate).Method("OnEnable", &M::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &M::OnDisable, kGamePrivate);
    builder.Method("RefreshTouchable", &M::RefreshTouchable, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(MechanismWheel)
{
    using namespace gamecore;
    builder.Name("", "MechanismWheel").Base<LevelMechanism>().Attributes(kGameClass).VTable(&kWheelTable);
    // The wheel has no start values of its own and uses the base constructor directly.
    builder.Constructor(&LevelMechanism::Construct);
    builder.Field("angle", &MechanismWheel::angle, kFieldAttrPublic);
    builder.Method("Update", &MechanismWheel::Update, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(MechanismMover)
{
    using namespace gamecore;
    typedef MechanismMover M;
    builder.Name("", "MechanismMover").Base<LevelMechanism>().Attributes(kGameClass).VTable(&kMoverTable);
    builder.Constructor(&M::Construct);
    builder.Field("offset", &M::offset, kFieldAttrPublic).Field("atStart", &M::atStart, kFieldAttrPublic);
    builder.Virtual("Activate", &LevelMechanismVTable::Activate);
    builder.Virtual("Deactivate", &LevelMechanismVTable::Deactivate);
    builder.Method("Update", &M::Update, kGamePrivate).Method("MoveTo", &M::MoveTo, kGamePrivate);
    // Registered under the same WorldMessage name that MoveTo gives the tween as its completion;
    // if the two differed, the refresh at the end of a move would not run.
    builder.Method(WorldMessage("TweenDoneMessage"), &M::OnTweenDone, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(MechanismStretcher)
{
    using namespace gamecore;
    typedef MechanismStretcher S;
    builder.Name("", "MechanismStretcher").Base<LevelMechanism>().Attributes(kGameClass).VTable(&kStretcherTable);
    builder.Constructor(&S::Construct);
    builder.Field("offset", &S::offset, kFieldAttrPublic).Field("anchorB", &S::anchorB, kFieldAttrPublic);
    builder.Field("anchorA", &S::anchorA, kFieldAttrPublic).Field("atStart", &S::atStart, kFieldAttrPublic);
    builder.Field("box", &S::box).Field("baseOffset", &S::baseOffset).Field("baseSize", &S::baseSize);
    builder.Field("startB", &S::startB);
    builder.Virtual("OnStarted", &LevelMechanismVTable::OnStarted);
    builder.Virtual("Activate", &LevelMechanismVTable::Activate);
    builder.Virtual("Deactivate", &LevelMechanismVTable::Deactivate);
    builder.Method("Update", &S::Update, kGamePrivate).Method("MoveTo", &S::MoveTo, kGamePrivate);
    builder.Method("UpdateBox", &S::UpdateBox, kGamePublic);
    // The body is empty, but the completion message that MoveTo asks for has a method to arrive
    // at.
    builder.Method(WorldMessage("TweenDoneMessage"), &S::OnTweenDone, kGamePublic);
}

void AddLevelMechanismClasses(mr::AssemblyBuilder& assembly)
{
    // The base goes in ahead of the three classes that name it in their registrations.
    assembly.Add<LevelMechanism>();
    assembly.Add<MechanismWheel>();
    assembly.Add<MechanismMover>();
    assembly.Add<MechanismStretcher>();
}
