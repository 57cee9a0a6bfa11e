/*
 * Turns taps and presses on level objects into pressed, repeated, released and superseded
 * callbacks. Both gesture handlers check a global input switch and then meet in HandleTouch, which
 * checks the target's own switch and either repeats or presses. The level controller holds the
 * current target, so Press can release the earlier one before taking its place. ShowIfTrigger is
 * separate: it shows or hides an object according to an actor flag read through the world's table.
 */
#include "Game/World/Hero/TouchTarget.h"

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/Gestures/Gesture.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace
{
// One switch shared by all targets, kept in the managed type's static storage.
struct TouchTargetStatics
{
    Bool inputEnabled;
};

void TouchTargetStaticConstructor()
{
    mr::StaticsOf<TouchTarget, TouchTargetStatics>().inputEnabled = Bool::From(true);
}

// A gesture already on the object is reused with the settings it has; one is added only when it is
// missing.
template<class G>
G* EnsureGesture(QuarnEngine::GameObject* object)
{
    G* gesture = object->GetComponent<G>();
    return gesture != nullptr ? gesture : object->AddComponent<G>();
}

// A null delegate means that nobody has subscribed.
void RaiseTouchEvent(GameAction* handlers)
{
    if (handlers != nullptr)
        handlers->Invoke();
}

// Without a world table, or without this entry in it, the answer is false, and Press then raises
// no superseded event.
bool CarriesWorldTouchController(QuarnEngine::GameObject* object)
{
    const GameWorldServices* world = GetGameWorldServices();
    return object != nullptr && world != nullptr && world->carriesLevelObject != nullptr && world->carriesLevelObject(object);
}
}  // namespace

// --- TouchTarget ---

void TouchTarget::Construct(ManagedObject* self)
{
    // Makes new targets touchable by default.
    static_cast<TouchTarget*>(self)->touchEnabled = Bool::From(true);
}

void TouchTarget::Awake()
{
    QuarnEngine::GameObject* object = get_gameObject();
    Gestures::TapGesture* tap = EnsureGesture<Gestures::TapGesture>(object);
    Gestures::LongPressGesture* hold = EnsureGesture<Gestures::LongPressGesture>(object);
    Gestures::PressGesture* press = EnsureGesture<Gestures::PressGesture>(object);
    // Kept so that OnDestroy can unsubscribe without searching the object again.
    tapGesture = tap;
    tap->add_Recognized(mr::DelegateFromFunction<Gestures::GestureEventHandler>(this, &TouchTarget::OnTapGesture));
    // Makes the tap wait until the long press has failed, so a long hold does not also count as a
    // tap.
    tap->RequireGestureToFail(hold);
    press->add_Recognized(mr::DelegateFromFunction<Gestures::GestureEventHandler>(this, &TouchTarget::OnPressGesture));
}

void TouchTarget::OnDestroy()
{
    // The gesture may be destroyed before this component, so it is checked first. The delegate is
    // built anew and has to name the same object and function as in Awake to match.
    if (tapGesture != nullptr && LevelObjectAlive(tapGesture))
        tapGesture->remove_Recognized(mr::DelegateFromFunction<Gestures::GestureEventHandler>(this, &TouchTarget::OnTapGesture));
    tapGesture = nullptr;
}

void TouchTarget::OnTapGesture(TouchTarget* self, ManagedObject*, ManagedObject*)
{
    // The global switch is checked here and not in Press, so a script that calls Press directly is
    // not held back by it.
    if (GetInputEnabled().IsTrue())
        self->HandleTouch();
}

void TouchTarget::OnPressGesture(TouchTarget* self, ManagedObject*, ManagedObject*)
{
    if (GetInputEnabled().IsTrue())
        self->HandleTouch();
}

void TouchTarget::HandleTouch()
{
    // The target's own switch, applied to both gestures. When one touch is recognized by both, the
    // first presses the target and the second raises onRepeated.
    if (!touchEnabled.IsTrue())
        return;
    if (pressed.IsTrue())
    {
        RaiseTouchEvent(onRepeated);
        return;
    }
    Press();
}

void TouchTarget::Press()
{
    pressed = Bool::From(true);
    LevelController* controller = LevelController::Instance();
    TouchTarget* previous = controller->pressedTarget;
    // Checked once, before Release runs, and used again below: a destroyed target gets neither the
    // release nor the superseded event.
    const bool previousAlive = LevelObjectAlive(previous);
    if (previousAlive)
        previous->Release();
    // Has to follow Release, which sets the controller's pressedTarget to null and would otherwise
    // wipe out the new target.
    controller->pressedTarget = this;
    // When A is pressed and B, which carries a level object, is touched, the order is A's
    // onReleased, A's onSuperseded, then B's onPressed.
    if (previousAlive && CarriesWorldTouchController(get_gameObject()))
        previous->RaiseSuperseded();
    RaiseTouchEvent(onPressed);
}

void TouchTarget::Release()
{
    // With input switched off the call does nothing, and the target stays pressed.
    if (!GetInputEnabled().IsTrue())
        return;
    // Both records are cleared before the handlers run, so an onReleased handler finds no target
    // pressed.
    pressed = Bool::From(false);
    LevelController::Instance()->pressedTarget = nullptr;
    RaiseTouchEvent(onReleased);
}

void TouchTarget::RaiseSuperseded()
{
    RaiseTouchEvent(onSuperseded);
}

Bool TouchTarget::GetInputEnabled()
{
    return mr::StaticsOf<TouchTarget, TouchTargetStatics>().inputEnabled;
}

void TouchTarget::SetInputEnabled(Bool enabled)
{
    mr::StaticsOf<TouchTarget, TouchTargetStatics>().inputEnabled = Bool::From(enabled.IsTrue());
}

// Combine and Remove return the new delegate, so the result must be stored back. A handler added
// twice is called twice and needs two removals.
void TouchTarget::AddPressed(GameAction* handler) { onPressed = mr::Combine(onPressed, handler); }
void TouchTarget::RemovePressed(GameAction* handler) { onPressed = mr::Remove(onPressed, handler); }
void TouchTarget::AddRepeated(GameAction* handler) { onRepeated = mr::Combine(onRepeated, handler); }
void TouchTarget::RemoveRepeated(GameAction* handler) { onRepeated = mr::Remove(onRepeated, handler); }
void TouchTarget::AddReleased(GameAction* handler) { onReleased = mr::Combine(onReleased, handler); }
void TouchTarget::RemoveReleased(GameAction* handler) { onReleased = mr::Remove(onReleased, handler); }
void TouchTarget::AddSuperseded(GameAction* handler) { onSuperseded = mr::Combine(onSuperseded, handler); }
void TouchTarget::RemoveSuperseded(GameAction* handler) { onSuperseded = mr::Remove(onSuperseded, handler); }

// --- ShowIfTrigger ---

void ShowIfTrigger::SetShown(Bool on)
{
    // A destroyed or unset target is skipped.
    if (LevelObjectAlive(target))
        target->get_gameObject()->SetActive(Bool::From(on.IsTrue()));
}

void ShowIfTrigger::ActorFlagChanged(ManagedObject* flag)
{
    const GameWorldServices* world = GetGameWorldServices();
    // This default is never shown: if the flag is dead or cannot be read, the method returns and
    // the target keeps its present visibility.
    bool isSet = false;
    if (!LevelObjectAlive(flag) || world == nullptr || world->readActorFlag == nullptr || !world->readActorFlag(flag, &isSet))
        return;
    SetShown(Bool::From(isSet));
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(TouchTarget)
{
    using namespace gamecore;
    typedef TouchTarget T;
    builder.Name("", "TouchTarget").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("touchEnabled", &T::touchEnabled, kFieldAttrPublic).Field("onPressed", &T::onPressed);
    builder.Field("onRepeated", &T::onRepeated).Field("onReleased", &T::onReleased);
    builder.Field("onSuperseded", &T::onSuperseded).Field("pressed", &T::pressed);
    // Not serialized, because Awake finds or adds the gesture each time.
    builder.Field("tapGesture", &T::tapGesture, kFieldAttrPrivate | kFieldAttrNotSerialized);
    builder.Constructor(&T::Construct);
    builder.Statics<TouchTargetStatics>();
    builder.StaticField("inputEnabled", &TouchTargetStatics::inputEnabled, kFieldAttrPublic);
    builder.StaticConstructor(&TouchTargetStaticConstructor);
    // Registered by name so that the engine can call them, although they are private to scripts.
    builder.Method("Awake", &T::Awake, kGamePrivate).Method("OnDestroy", &T::OnDestroy, kGamePrivate);
    builder.Method("OnTapGesture", &T::OnTapGesture, kGamePrivate).Method("OnPressGesture", &T::OnPressGesture, kGamePrivate);
    builder.Method("HandleTouch", &T::HandleTouch, kGamePrivate).Method("Press", &T::Press, kGamePublic);
    builder.Method("Release", &T::Release, kGamePublic).Method("RaiseSuperseded", &T::RaiseSuperseded, kGamePublic);
    builder.Method("IsPressed", &T::IsPressed, kGamePublic).Method("SetPressed", &T::SetPressed, kGamePublic);
    builder.Method("GetInputEnabled", &T::GetInputEnabled, kGamePublic).Method("SetInputEnabled", &T::SetInputEnabled, kGamePublic);
    builder.Method("AddPressed", &T::AddPressed, kGamePublic).Method("RemovePressed", &T::RemovePressed, kGamePublic);
    builder.Method("AddRepeated", &T::AddRepeated, kGamePublic).Method("RemoveRepeated", &T::RemoveRepeated, kGamePublic);
    builder.Method("AddReleased", &T::AddReleased, kGamePublic).Method("RemoveReleased", &T::RemoveReleased, kGamePublic);
    builder.Method("AddSuperseded", &T::AddSuperseded, kGamePublic).Method("RemoveSuperseded", &T::RemoveSuperseded, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(ShowIfTrigger)
{
    using namespace gamecore;
    builder.Name("", "ShowIfTrigger").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("target", &ShowIfTrigger::target, kFieldAttrPublic);
    builder.Method("SetShown", &ShowIfTrigger::SetShown, kGamePublic);
    builder.Method("ActorFlagChanged", &ShowIfTrigger::ActorFlagChanged, kGamePublic);
}

void AddTouchTargetClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TouchTarget>();
    assembly.Add<ShowIfTrigger>();
}
