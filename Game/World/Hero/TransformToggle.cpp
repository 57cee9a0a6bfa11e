/*
 * Switches an object between two local placements, and spins another at a speed that wanders at
 * random. The restorer depends on Start having run before the first Apply, because the way back
 * uses only the values saved there. The spinner works on two clocks: Update changes the speed and
 * turns the rotor each frame, while Retarget picks a new goal and schedules its own next call by
 * name. The registration at the end publishes the fields and methods to the runtime, including the
 * name those delayed calls use.
 */
#include "Game/World/Hero/TransformToggle.h"

#include "Game/Core/GameFlow.h"

#include "Game/Core/EventHub.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/Localization.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/Random.h"


namespace
{
const float kIdleMaxSpeed = 360.0f;
const float kIdleMinSpeed = 20.0f;
const float kIdleAcceleration = 60.0f;
const float kIdleMinInterval = 10.0f;
const float kIdleMaxInterval = 20.0f;
// Between the default speeds of 20 and 360 neighbouring floats lie further apart than this, so
// there only equal speeds count as having arrived.
const float kIdleSpeedTolerance = 1e-6f;

int32_t RestorerKeyCount(ManagedArrayOf<ManagedString*>* keys)
{
    return keys != nullptr ? keys->length : 0;
}

void RestorerSetLabelText(QuarnEngine::Component* label, ManagedString* key)
{
    // The interface services may be absent or lack this entry, and the label may be destroyed. In
    // each case the text is left alone and the key is not looked up.
    const GameUiServices* ui = GetGameUiServices();
    if (ui == nullptr || ui->setLabelText == nullptr || !tweensupport::IsAlive(label))
        return;
    ui->setLabelText(label, Localization::GetText(key));
}

void RestorerSetLabelX(QuarnEngine::Component* label, float x)
{
    if (!tweensupport::IsAlive(label))
        return;
    // The whole position is read and written back with only x replaced, so the label keeps its y
    // and z.
    QuarnEngine::Transform* transform = label->get_transform();
    QuarnEngine::Vector3 local = transform->get_localPosition();
    local.x = x;
    transform->set_localPosition(local);
}
}  // namespace

// --- LocalTransformRestorer ---

void LocalTransformRestorer::Start()
{
    if (tweensupport::IsAlive(target))
    {
        savedPosition = target->get_transform()->get_localPosition();
        savedRotation = target->get_transform()->get_localRotation();
    }
    // This must follow the saving of the position, which it subtracts. With the target at x 1 and
    // the label at 1.5 the offset is 0.5.
    if (tweensupport::IsAlive(label))
        labelOffset = label->get_transform()->get_localPosition().x - savedPosition.x;
}

void LocalTransformRestorer::Apply(Bool on)
{
    // The state is recorded before any object is checked, so it changes even when the target or
    // the reference is gone, and the next Toggle goes the other way.
    applied = on;
    if (on.IsTrue())
    {
        if (tweensupport::IsAlive(target) && tweensupport::IsAlive(reference))
        {
            QuarnEngine::Transform* from = reference->get_transform();
            // Local values are copied as they are. The two objects coincide in the world only if
            // their parents have the same placement.
            target->get_transform()->set_localPosition(from->get_localPosition());
            target->get_transform()->set_localRotation(from->get_localRotation());
        }
        // With the reference at x -3 and an offset of 0.5 the label goes to -3.5, on the other
        // side from where it sat beside the target.
        if (tweensupport::IsAlive(reference))
            RestorerSetLabelX(label, reference->get_transform()->get_localPosition().x - labelOffset);
        // With a single key there is no applied text, so the label keeps the one it shows.
        if (RestorerKeyCount(labelKeys) >= 2)
            RestorerSetLabelText(label, labelKeys->Get(1));
        return;
    }
    // The way back needs no reference: it works from the saved values even if that object has been
    // destroyed.
    if (tweensupport::IsAlive(target))
    {
        target->get_transform()->set_localPosition(savedPosition);
        target->get_transform()->set_localRotation(savedRotation);
    }
    RestorerSetLabelX(label, savedPosition.x + labelOffset);
    if (RestorerKeyCount(labelKeys) >= 1)
        RestorerSetLabelText(label, labelKeys->Get(0));
}

void LocalTransformRestorer::Toggle()
{
    GameFlow::PlayUiSound();
    Apply(Bool::From(!applied.IsTrue()));
    // The event goes out after Apply, so a listener that reads the component sees the new
    // placement and state. The null test must come first, as the type is converted to text next.
    if (eventType != nullptr && !mr::StringToUtf8(eventType).empty())
        EventHub::Instance()->SendWithData(eventType, this);
}

// --- RandomIdleMover ---

void RandomIdleMover::Construct(ManagedObject* self)
{
    RandomIdleMover* mover = static_cast<RandomIdleMover*>(self);
    mover->maxSpeed = kIdleMaxSpeed;
    mover->minSpeed = kIdleMinSpeed;
    mover->acceleration = kIdleAcceleration;
    mover->minInterval = kIdleMinInterval;
    mover->maxInterval = kIdleMaxInterval;
}

void RandomIdleMover::Start()
{
    // Both speeds start equal, so the spin is steady until the first Retarget.
    speed = targetSpeed = RandomSpeed();
    Invoke(mr::StringFromUtf8(WorldMessage("RetargetMethod")), QuarnEngine::Random::Range(minInterval, maxInterval));
}

void RandomIdleMover::Retarget()
{
    // Only the goal changes here. The current speed is kept, and Update moves it there gradually,
    // so the spin does not jump.
    targetSpeed = RandomSpeed();
    Invoke(mr::StringFromUtf8(WorldMessage("RetargetMethod")), QuarnEngine::Random::Range(minInterval, maxInterval));
}

// The delayed call already pending is left as it is, so a reset neither postpones the next
// retarget nor adds a second chain of calls.
void RandomIdleMover::ResetSpeed()
{
    speed = targetSpeed = RandomSpeed();
}

float RandomIdleMover::RandomSpeed()
{
    return QuarnEngine::Random::Range(minSpeed, maxSpeed);
}

void RandomIdleMover::Update()
{
    const float dt = QuarnEngine::Time::get_deltaTime();
    // The step is not cut off at the goal. At 0.02 s a step is 60 x 0.02 = 1.2, so a speed of 100
    // with a goal of 100.5 becomes 101.2 and then falls back to 100.
    if (QuarnEngine::Mathf::Abs(speed - targetSpeed) > kIdleSpeedTolerance)
    {
        if (speed < targetSpeed)
            speed += acceleration * dt;
        else
            speed -= acceleration * dt;
    }
    if (tweensupport::IsAlive(rotor))
        rotor->get_transform()->RotateBy(0.0f, 0.0f, speed * dt);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(LocalTransformRestorer)
{
    using namespace gamecore;
    typedef LocalTransformRestorer R;
    builder.Name("", "LocalTransformRestorer").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("applied", &R::applied, kFieldAttrPublic).Field("target", &R::target, kFieldAttrPublic);
    builder.Field("reference", &R::reference, kFieldAttrPublic).Field("label", &R::label, kFieldAttrPublic);
    builder.Field("labelKeys", &R::labelKeys, kFieldAttrPublic).Field("eventType", &R::eventType, kFieldAttrPublic);
    builder.Field("savedPosition", &R::savedPosition).Field("savedRotation", &R::savedRotation);
    builder.Field("labelOffset", &R::labelOffset);
    builder.Method("Start", &R::Start, kGamePrivate).Method("Apply", &R::Apply, kGamePublic);
    builder.Method("Toggle", &R::Toggle, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(RandomIdleMover)
{
    using namespace gamecore;
    typedef RandomIdleMover M;
    builder.Name("", "RandomIdleMover").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&M::Construct);
    builder.Field("rotor", &M::rotor, kFieldAttrPublic).Field("maxSpeed", &M::maxSpeed, kFieldAttrPublic);
    builder.Field("minSpeed", &M::minSpeed, kFieldAttrPublic).Field("acceleration", &M::acceleration, kFieldAttrPublic);
    builder.Field("minInterval", &M::minInterval, kFieldAttrPublic).Field("maxInterval", &M::maxInterval, kFieldAttrPublic);
    builder.Field("speed", &M::speed).Field("targetSpeed", &M::targetSpeed);
    builder.Method("Start", &M::Start, kGamePrivate).Method("Update", &M::Update, kGamePrivate);
    // Start and Retarget pass this same name to Invoke, so the name here and the one there have to
    // change together.
    builder.Method(WorldMessage("RetargetMethod"), &M::Retarget, kGamePublic);
    builder.Method("ResetSpeed", &M::ResetSpeed, kGamePublic).Method("RandomSpeed", &M::RandomSpeed, kGamePublic);
}

void AddTransformToggleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<LocalTransformRestorer>();
    assembly.Add<RandomIdleMover>();
}
