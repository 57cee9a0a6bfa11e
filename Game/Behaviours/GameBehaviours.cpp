/*
 * Implements the game's small scene behaviours: delayed calls and messages, event relays, a shared
 * camera slot, timed reveals, a scripted hero walk, a horizontal follower and a view-sized
 * rectangle. They reach the world, UI and visuals through tables of function pointers, testing
 * table and entry for null first, so an absent service turns that step into a no-op or a fallback.
 * Waits run either as iterator state machines driven by StartCoroutine or as invokes by method
 * name. Those name strings must agree with the names in the type definitions near the end.
 * RegisterGameBehaviours connects it all by installing the preference hooks and the callback that
 * adds the classes to the game assembly.
 */
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Tween/TweenSupport.h"

#include <string>

#include "Game/Behaviours/GameDiagnostics.h"
#include "Game/Behaviours/PlaySessionReport.h"
#include "Game/Core/GameCoreAssembly.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/Preferences.h"
#include "Game/Core/SaveManager.h"
#include "Game/Tween/TweenEngine.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::List;
using QuarnEngine::GameObject;
using QuarnEngine::Vector3;

const char* const kDelayedMessageDefaultName = "OnDelayedMessage";
const char* const kRelayArgument = "relay";
const char* const kActivateObjectEvent = "ActivateObject";

namespace
{
// Check number k, counted from 0, comes about 1.0 + 0.5 * k seconds after the poller's Start.
const float kPollerFirstDelay = 1.0f;
const float kPollerRepeat = 0.5f;
const float kRevealFadeSeconds = 0.5f;
// RevealTo gives this group a fixed count of four and does not ask the save for its best.
const int32_t kAlwaysFourGroup = 9;
const int32_t kAlwaysFourCount = 4;
// Cast to EasingKind in StartReveal, so it has to follow that enum's numbering.
const int32_t kRevealEasing = 21;
// The 4:3 reference aspect: AspectFitter's ratio is 1 for a 4:3 view and about 1.333 for a 16:9
// one (1.7778 / 1.3333).
const float kFourThirds = 1.3333334f;
const float kDefaultPixelsPerUnit = 100.0f;

ManagedString* Text(const char* text)
{
    return mr::StringFromUtf8(text);
}

const GameWorldServices* World()
{
    return GetGameWorldServices();
}

const GameUiServices* Ui()
{
    return GetGameUiServices();
}

// Static storage of ComponentRefs2, attached to the type by builder.Statics and read through
// StaticsOf.
struct ComponentRefsStatics
{
    QuarnEngine::Camera* camera;
};

// --- Coroutines ---

struct DelayedActionRoutine : mr::Iterator
{
    float seconds;
    GameAction* action;
    static Bool Step(mr::Iterator* self);
};
// The empty braces leave the leading table member zeroed; Step takes the MoveNext slot.
const mr::IteratorVTable kDelayedActionTable = {{}, &DelayedActionRoutine::Step};

// State 0 yields the wait and returns true, state 1 runs the action and returns false, and -1
// means finished. With seconds = 1, the first call hands out a one-second wait and the second call
// invokes the action. A new routine has to begin with state 0, which its creator does not set
// explicitly.
Bool DelayedActionRoutine::Step(mr::Iterator* self)
{
    DelayedActionRoutine* routine = static_cast<DelayedActionRoutine*>(self);
    switch (routine->state)
    {
    case 0:
        routine->current = quarnapi::NewWaitForSeconds(routine->seconds);
        routine->state = 1;
        return Bool::From(true);
    case 1:
        // Marked finished before the action runs, so a further Step, even one made from inside the
        // action, falls to the default case and cannot invoke it twice.
        routine->state = -1;
        routine->current = nullptr;
        if (routine->action != nullptr)
            routine->action->Invoke();
        return Bool::From(false);
    default:
        return Bool::From(false);
    }
}

struct DelayedMessageRoutine : mr::Iterator
{
    DelayedMessage* message;
    QuarnEngine::Component* host;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kDelayedMessageTable = {{}, &DelayedMessageRoutine::Step};

// Works in the same two steps as DelayedActionRoutine. The delay is read at the first step, but
// target and method name only after the wait, so changes made to the message meanwhile still
// count.
Bool DelayedMessageRoutine::Step(mr::Iterator* self)
{
    DelayedMessageRoutine* routine = static_cast<DelayedMessageRoutine*>(self);
    DelayedMessage* message = routine->message;
    switch (routine->state)
    {
    case 0:
        routine->current = quarnapi::NewWaitForSeconds(message->delay);
        routine->state = 1;
        return Bool::From(true);
    case 1:
        routine->state = -1;
        routine->current = nullptr;
        // Tested after the wait rather than before it, because the target may be destroyed while
        // the delay runs.
        if (tweensupport::IsAlive(message->target))
        {
            // The host travels as the message's argument, so the receiving method can tell who
            // started it.
            message->target->SendMessage(message->methodName, routine->host, QuarnEngine::SendMessageOptions::RequireReceiver);
            return Bool::From(false);
        }
        {
            // The warning has to work with whatever is left: a null method name becomes empty
            // text, and the host is asked for its name only while it is alive.
            const std::string method = message->methodName != nullptr ? mr::StringToUtf8(message->methodName) : std::string();
            QuarnEngine::Component* host = routine->host;
            const std::string hostName = tweensupport::IsAlive(host) ? mr::StringToUtf8(host->get_name()) : std::string("(gone)");
            char typeName[256] = "";
            // A plain null test is enough here, since the class is read from the managed object
            // itself and not from its native side.
            if (host != nullptr)
                mr::ClassGetFullName(mr::ObjectGetClass(host), typeName, sizeof typeName);
            const std::string warning = "DelayedMessage: the target of \"" + method + "\" is gone (host " + hostName + ", " + std::string(typeName) + ")";
            QuarnEngine::ScriptDebug::ReportWarningWithContext(Text(warning.c_str()), host);
        }
        return Bool::From(false);
    default:
        return Bool::From(false);
    }
}

// Free-function form of Walk, because DelegateFromFunction binds a function pointer that takes the
// target as its first parameter.
void HeroFrameFreezeWalk(HeroFrameFreeze* self)
{
    self->Walk();
}

// Returns null when the world service is absent. The result is an untyped managed object, so
// HeroPlacer checks its class before using it as a component.
ManagedObject* Hero()
{
    const GameWorldServices* world = World();
    return world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr;
}

// Sends the hero to the destination's x and y; z is dropped. The two flags are forwarded as they
// are.
void HeroMoveTo(QuarnEngine::Transform* destination, bool first, bool second)
{
    const GameWorldServices* world = World();
    if (world == nullptr || world->heroScriptedMove == nullptr || !tweensupport::IsAlive(destination))
        return;
    const Vector3 point = destination->get_position();
    world->heroScriptedMove(Hero(), first, second, point.x, point.y);
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(DelayedActionRoutine);
QUARN_DECLARE_MANAGED_TYPE(DelayedMessageRoutine);

// Prefers the camera held by ComponentRefs2 and falls back to the main camera. Both are tested for
// life, so callers get a live camera or a real null, not a wrapper of a destroyed one.
QuarnEngine::Camera* GameCamera()
{
    QuarnEngine::Camera* camera = ComponentRefs2::GetCamera();
    if (tweensupport::IsAlive(camera))
        return camera;
    camera = QuarnEngine::Camera::get_main();
    return tweensupport::IsAlive(camera) ? camera : nullptr;
}

List<ManagedString*>* EventTypeList(std::initializer_list<const char*> types)
{
    List<ManagedString*>* list = mr::New<List<ManagedString*>>();
    for (const char* type : types)
        list->Add(Text(type));
    return list;
}

void SetScreenOverlayShown(bool shown)
{
    const GameUiServices* ui = Ui();
    if (ui == nullptr)
        return;
    if (shown && ui->showScreenOverlay != nullptr)
        ui->showScreenOverlay();
    if (!shown && ui->hideScreenOverlay != nullptr)
        ui->hideScreenOverlay();
}

// --- Delayed actions and messages ---

System::Collections::IEnumerator* CoroutineHelpers::DelayedAction(ManagedObject*, GameAction* action, float seconds)
{
    // Only builds the iterator; the action waits until something steps it, as StartCoroutine does
    // in HeroFrameFreeze::Begin. The first parameter is unused.
    DelayedActionRoutine* routine = mr::New<DelayedActionRoutine>();
    routine->seconds = seconds;
    routine->action = action;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

void DelayedMessage::Construct()
{
    methodName = Text(kDelayedMessageDefaultName);
}

System::Collections::IEnumerator* DelayedMessage::Run(QuarnEngine::Component* host)
{
    DelayedMessageRoutine* routine = mr::New<DelayedMessageRoutine>();
    // Keeps a reference to this message, not a copy of its settings, which is why later edits
    // reach the running routine.
    routine->message = this;
    routine->host = host;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

void DelayedMessageStarter::Construct()
{
    messages = mr::New<List<ManagedObject*>>();
}

// Starts the messages unless a once-only starter has already fired. The fired flag is set on every
// completed run, even with once off or no list, so switching once on later blocks the next run.
void DelayedMessageStarter::Run(QuarnEngine::MonoBehaviour* host)
{
    if (once.IsTrue() && fired.IsTrue())
        return;
    if (messages != nullptr)
    {
        // Each message gets its own coroutine on the host, so the delays run side by side: delays
        // of 1 and 3 seconds end at 1 and 3 seconds, not at 1 and 4.
        for (int32_t i = 0; i < messages->size; ++i)
            host->StartCoroutine(static_cast<DelayedMessage*>(messages->items->Data()[i])->Run(host));
    }
    fired = Bool::From(true);
}

// --- Delayed enable ---

void DelayedEnabler::Awake()
{
    if (!tweensupport::IsAlive(target))
    {
        // A destroyed target can still be a non-null pointer. Clearing it lets the plain null test
        // after the search tell whether a usable behaviour was found.
        target = nullptr;
        ManagedArrayOf<QuarnEngine::Behaviour*>* behaviours = get_gameObject()->GetComponents<QuarnEngine::Behaviour>();
        for (int32_t i = 0; behaviours != nullptr && i < behaviours->length; ++i)
        {
            QuarnEngine::Behaviour* behaviour = behaviours->Get(i);
            // Skips this component, which the search also returns; otherwise it could pick itself
            // as target. The first other behaviour wins, so component order matters when no target
            // is set.
            if (behaviour != static_cast<QuarnEngine::Behaviour*>(this))
            {
                target = behaviour;
                break;
            }
        }
    }
    if (target != nullptr)
        target->set_enabled(Bool::From(false));
}

void DelayedEnabler::Start()
{
    // The text must match the method name registered for this type. The second is counted from
    // Start, not from Awake, where the target was switched off.
    Invoke(Text("Enable"), 1.0f);
}

void DelayedEnabler::Enable()
{
    // Tested again because the target may have been destroyed during the delay.
    if (tweensupport::IsAlive(target))
        target->set_enabled(Bool::From(true));
}

// --- Hub relays ---

void EventRelayBehaviour::OnEnable()
{
    // The cast passes the object as an interface reference; its handlers come from
    // kRelayAsListener, which the type definition attaches. OnDisable must undo this with the same
    // pointer, so a disabled relay no longer listens.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void EventRelayBehaviour::OnDisable()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

// Answers whatever event arrived by sending sendType with the fixed relay text. The incoming event
// is not looked at, so none of its data is passed on; a null sendType makes the relay silent.
void EventRelayBehaviour::HandleEvent(ManagedObject* self, GameEvent*)
{
    EventRelayBehaviour* relay = static_cast<EventRelayBehaviour*>(self);
    if (relay->sendType != nullptr)
        EventHub::Instance()->SendFrom(relay->sendType, nullptr, Text(kRelayArgument));
}

// A relay without a listenType returns an empty list, not null.
List<ManagedString*>* EventRelayBehaviour::GetEventTypes(ManagedObject* self)
{
    List<ManagedString*>* list = mr::New<List<ManagedString*>>();
    if (ManagedString* type = static_cast<EventRelayBehaviour*>(self)->listenType)
        list->Add(type);
    return list;
}

void EventActivatedObject::Construct(ManagedObject* self)
{
    // Leaves the object alone by default: Start hides it and subscribes only when this has been
    // turned off.
    static_cast<EventActivatedObject*>(self)->startActive = Bool::From(true);
}

void EventActivatedObject::Start()
{
    if (startActive.IsTrue())
        return;
    get_gameObject()->SetActive(Bool::From(false));
    // Subscribed in Start and removed in OnDestroy, not in the enable and disable callbacks,
    // because the object has just been deactivated and must keep listening while inactive.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void EventActivatedObject::OnDestroy()
{
    // Repeats Start's condition, so an object that starts active, and so never subscribed, skips
    // the removal.
    if (!startActive.IsTrue())
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

void EventActivatedObject::HandleEvent(ManagedObject*, GameEvent*)
{
    SetScreenOverlayShown(true);
}

List<ManagedString*>* EventActivatedObject::GetEventTypes(ManagedObject*)
{
    return EventTypeList({kActivateObjectEvent});
}

// --- The game camera ---

QuarnEngine::Camera* ComponentRefs2::GetCamera()
{
    // May be null or a camera already destroyed; GameCamera adds the life test and the fallback.
    return mr::StaticsOf<ComponentRefs2, ComponentRefsStatics>().camera;
}

void ComponentRefs2::Awake()
{
    // There is one slot for the whole type, so the component that wakes last decides the camera.
    mr::StaticsOf<ComponentRefs2, ComponentRefsStatics>().camera = get_gameObject()->GetComponent<QuarnEngine::Camera>();
}

void ComponentRefs2::OnDestroy()
{
    // Empties the slot so that GameCamera goes on to the main camera.
    mr::StaticsOf<ComponentRefs2, ComponentRefsStatics>().camera = nullptr;
}

// --- Level objects revealed one by one ---

void RepeatingLevelPoller::Start()
{
    InvokeRepeating(Text("RevealNext"), kPollerFirstDelay, kPollerRepeat);
}

void RepeatingLevelPoller::RevealNext()
{
    const GameWorldServices* world = World();
    ManagedObject* found = world != nullptr && world->findLevelObject != nullptr ? world->findLevelObject(nextId) : nullptr;
    if (found == nullptr)
    {
        CancelAllInvokes();
        return;
    }
    Reveal(this, found);
    // Advances whatever Reveal returned, so an object without a sprite is passed over and does not
    // hold up the ones after it.
    ++nextId;
}

// Accepts a game object or a component, whose game object is then used; any other class leaves
// object null and gives false. True means that a live sprite was found and activated, whether or
// not a fade was started.
bool RepeatingLevelPoller::Reveal(QuarnEngine::MonoBehaviour* host, ManagedObject* levelObject)
{
    GameObject* object = nullptr;
    if (mr::IsInstance(levelObject, mr::ClassOf<GameObject>()) != nullptr)
        object = static_cast<GameObject*>(levelObject);
    else if (mr::IsInstance(levelObject, mr::ClassOf<QuarnEngine::Component>()) != nullptr)
        object = static_cast<QuarnEngine::Component*>(levelObject)->get_gameObject();
    if (!tweensupport::IsAlive(object))
        return false;
    QuarnEngine::SpriteRenderer* sprite = object->FindComponentInChildren<QuarnEngine::SpriteRenderer>(Bool::From(true));
    if (!tweensupport::IsAlive(sprite))
        return false;
    // Activated before the fade is requested. Without the visuals service this alone makes the
    // sprite appear, at once and without a fade.
    sprite->get_gameObject()->SetActive(Bool::From(true));
    const GameVisualServices* visuals = GetGameVisualServices();
    if (visuals != nullptr && visuals->fadeSprite != nullptr)
    {
        // The fade runs on the host, so it depends on the poller's object and not on the one being
        // revealed.
        if (ManagedObject* fade = visuals->fadeSprite(sprite, true, kRevealFadeSeconds))
            host->StartCoroutine(reinterpret_cast<System::Collections::IEnumerator*>(fade));
    }
    return true;
}

// --- The per-group reveal display ---

void SaveStateRow::Construct()
{
    objects = mr::New<List<ManagedObject*>>();
}

void SaveStateShowObject::HideAll()
{
    // The null test sits in the loop condition, so a missing list simply gives no iterations; the
    // inner loop treats missing rows and object lists the same way.
    for (int32_t i = 0; rows != nullptr && i < rows->size; ++i)
    {
        SaveStateRow* row = static_cast<SaveStateRow*>(rows->items->Data()[i]);
        for (int32_t j = 0; row != nullptr && row->objects != nullptr && j < row->objects->size; ++j)
        {
            GameObject* object = static_cast<GameObject*>(row->objects->items->Data()[j]);
            if (tweensupport::IsAlive(object))
                object->SetActive(Bool::From(false));
        }
    }
}

// Starts a value tween between the heights of the two markers. The tween reports back to
// OnRevealUpdate by name, and RevealTo turns each height into visible objects. A missing marker
// counts as height 0.
void SaveStateShowObject::StartReveal()
{
    const float from = tweensupport::IsAlive(fromMarker) ? fromMarker->get_transform()->get_position().y : 0.0f;
    const float to = tweensupport::IsAlive(toMarker) ? toMarker->get_transform()->get_position().y : 0.0f;
    const EasingKind easing = static_cast<EasingKind>(kRevealEasing);
    const float seconds = duration;
    const std::string receiverKey = std::string("updateCallback") + "target";
    // Six key and value pairs in alternating slots. Adding an option means enlarging the array by
    // two and keeping each key at an even index.
    ManagedArrayOf<ManagedObject*>* pairs =
        static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 12));
    pairs->Set(0, Text("from"));
    // ValueBox takes the address of the value, hence the named locals above instead of inline
    // expressions.
    pairs->Set(1, mr::ValueBox(mr::ClassOf<float>(), &from));
    pairs->Set(2, Text("to"));
    pairs->Set(3, mr::ValueBox(mr::ClassOf<float>(), &to));
    pairs->Set(4, Text("easing"));
    pairs->Set(5, mr::ValueBox(mr::ClassOf<EasingKind>(), &easing));
    pairs->Set(6, Text("duration"));
    pairs->Set(7, mr::ValueBox(mr::ClassOf<float>(), &seconds));
    pairs->Set(8, Text("updateCallback"));
    // Must match the method name registered for this type; the receiver under the next key is this
    // component's own game object.
    pairs->Set(9, Text("OnRevealUpdate"));
    pairs->Set(10, Text(receiverKey.c_str()));
    pairs->Set(11, get_gameObject());
    TweenEngine::StartValueTween(get_gameObject(), TweenEngine::MakeArgTable(pairs));
}

void SaveStateShowObject::OnRevealUpdate(ManagedObject* value)
{
    // Anything but a boxed float is ignored, so the unboxing cast below is valid.
    if (value == nullptr || mr::IsInstance(value, mr::ClassOf<float>()) == nullptr)
        return;
    RevealTo(*static_cast<float*>(mr::ObjectUnbox(value)));
}

// Shows an object when its index is below the group's count and its height is at or below the
// value. With a best of 2 and objects at heights 1, 2 and 3, a value of 1.5 shows the first and
// 2.5 the first two; the third stays hidden at any value. Objects that fail the test are hidden
// again, so a falling value reverses the reveal.
void SaveStateShowObject::RevealTo(float value)
{
    SaveManager* save = SaveManager::Instance();
    for (int32_t i = 0; rows != nullptr && i < rows->size; ++i)
    {
        SaveStateRow* row = static_cast<SaveStateRow*>(rows->items->Data()[i]);
        if (row == nullptr || row->objects == nullptr)
            continue;
        // Groups are numbered from 1 and rows from 0, so the row at index 8 is group 9, the one
        // with the fixed count.
        const int32_t group = i + 1;
        const int32_t count = group == kAlwaysFourGroup ? kAlwaysFourCount : save->GetGroupBest(group);
        for (int32_t j = 0; j < row->objects->size; ++j)
        {
            GameObject* object = static_cast<GameObject*>(row->objects->items->Data()[j]);
            if (!tweensupport::IsAlive(object))
                continue;
            const bool show = j < count && object->get_transform()->get_position().y <= value;
            // Switches only on a change, since this runs for every object at each tween update.
            if (object->get_activeSelf().IsTrue() != show)
                object->SetActive(Bool::From(show));
        }
    }
}

// --- The hero's scripted walk ---

void HeroFrameFreeze::Construct(ManagedObject* self)
{
    static_cast<HeroFrameFreeze*>(self)->useOverlay = Bool::From(true);
}

void HeroFrameFreeze::Start()
{
    Begin();
}

// Without the overlay the hero is sent off at once and walking stays false, so Update has nothing
// to wait for. With it, the overlay comes up, the hero's control is changed, and Walk follows one
// second later through a delayed action.
void HeroFrameFreeze::Begin()
{
    if (!useOverlay.IsTrue())
    {
        HeroMoveTo(destination, true, false);
        return;
    }
    SetScreenOverlayShown(true);
    const GameWorldServices* world = World();
    if (world != nullptr && world->setHeroControl != nullptr)
        world->setHeroControl(true, false);
    GameAction* walk = mr::DelegateFromFunction<GameAction>(this, &HeroFrameFreezeWalk);
    StartCoroutine(CoroutineHelpers::DelayedAction(this, walk, 1.0f));
}

void HeroFrameFreeze::Walk()
{
    const GameWorldServices* world = World();
    if (world != nullptr && world->setHeroControl != nullptr)
        world->setHeroControl(true, true);
    HeroMoveTo(destination, true, false);
    // Set only after the move has been requested, so Update does not take the pause before the
    // walk for its end.
    walking = Bool::From(true);
}

void HeroFrameFreeze::Update()
{
    // Looks at the hero on every tenth frame only, so the end of the walk is noticed up to ten
    // frames late.
    if (!walking.IsTrue() || QuarnEngine::Time::get_frameCount() % 10 != 0)
        return;
    const GameWorldServices* world = World();
    // An absent service reads as not moving, so the sequence still finishes and the overlay does
    // not stay up.
    const bool moving = world != nullptr && world->heroMotorMoving != nullptr && world->heroMotorMoving(Hero());
    if (moving)
        return;
    walking = Bool::From(false);
    if (useOverlay.IsTrue())
        SetScreenOverlayShown(false);
    // Its work is done, so the component switches itself off and Update stops being called.
    set_enabled(Bool::From(false));
}

// --- The horizontal follower ---

void HeroPlacer::StartFollowing()
{
    following = Bool::From(true);
}

void HeroPlacer::Update()
{
    if (!following.IsTrue())
        return;
    // The hero may not exist yet when following begins, so the lookup is repeated each frame until
    // it succeeds and is then kept.
    if (hero == nullptr)
        hero = Hero();
    // The class is checked before the cast, as the service hands out an untyped object; the life
    // test needs the cast pointer and so comes last.
    if (hero == nullptr || mr::IsInstance(hero, mr::ClassOf<QuarnEngine::Component>()) == nullptr ||
        !tweensupport::IsAlive(static_cast<QuarnEngine::Component*>(hero)))
        return;
    const Vector3 heroPosition = static_cast<QuarnEngine::Component*>(hero)->get_transform()->get_position();
    QuarnEngine::Transform* own = get_transform();
    Vector3 position = own->get_position();
    // Only x follows the hero; the object keeps its own y and z.
    position.x = heroPosition.x;
    own->set_position(position);
}

// --- The rectangle fitted to the view ---

void AspectFitter::Construct(ManagedObject* self)
{
    static_cast<AspectFitter*>(self)->ratio = 1.0f;
}

void AspectFitter::Start()
{
    Invoke(Text("Fit"), 0.1f);
}

// Sizes the rectangle to the camera's whole view in canvas units. With an orthographic size of 5,
// 100 pixels per unit and an aspect of 1.5, the height is 2 * 5 * 100 = 1000 and the width 1500.
// Nothing happens without a live main camera.
void AspectFitter::Fit()
{
    QuarnEngine::Camera* camera = QuarnEngine::Camera::get_main();
    if (!tweensupport::IsAlive(camera))
        return;
    const float aspect = camera->get_aspect();
    // Updates the ratio field only; the width and height below do not use it.
    if (fitRatio.IsTrue())
        ratio = aspect / kFourThirds;
    float pixelsPerUnit = kDefaultPixelsPerUnit;
    const GameUiServices* ui = Ui();
    // Sets the default again because a call that returned false may already have written to the
    // variable.
    if (ui == nullptr || ui->canvasPixelsPerUnit == nullptr || !ui->canvasPixelsPerUnit(this, &pixelsPerUnit))
        pixelsPerUnit = kDefaultPixelsPerUnit;
    const float height = 2.0f * camera->get_orthographicSize() * pixelsPerUnit;
    const float width = height * aspect;
    if (ui != nullptr && ui->setRectSize != nullptr)
        ui->setRectSize(this, width, height);
}

// --- Registration ---

namespace
{
const EventListenerVTable kRelayAsListener = {&EventRelayBehaviour::HandleEvent, &EventRelayBehaviour::GetEventTypes};
const EventListenerVTable kActivatedAsListener = {&EventActivatedObject::HandleEvent, &EventActivatedObject::GetEventTypes};

void AddAllGameBehaviourClasses(mr::AssemblyBuilder& assembly)
{
    AddBehaviourClasses(assembly);
    AddDiagnosticsClasses(assembly);
    AddPlaySessionClasses(assembly);
}
}  // namespace

// Adds no classes itself: it hands over a callback that adds them when the game assembly is put
// together.
void RegisterGameBehaviours()
{
    // The braces zero the struct, so any listener not assigned below stays null.
    PreferenceListeners listeners{};
    listeners.reportInitialLanguage = &AnalyticsReporter::ReportInitialLanguage;
    listeners.reportLanguageChange = &AnalyticsReporter::ReportLanguageChange;
    // This is the stored camera alone, without GameCamera's life test or its fallback to the main
    // camera.
    listeners.heldCamera = &ComponentRefs2::GetCamera;
    InstallPreferenceListeners(listeners);
    AddGameAssemblyExtension(&AddAllGameBehaviourClasses);
}

QUARN_DEFINE_MANAGED_TYPE(GameAction)
{
    mr::DescribeDelegate(builder, "", "GameAction");
}

QUARN_DEFINE_MANAGED_TYPE(DelayedActionRoutine)
{
    builder.Name("", "<DelayedAction>c__Iterator0").Base<mr::Iterator>().VTable(&kDelayedActionTable);
    builder.Field("seconds", &DelayedActionRoutine::seconds).Field("action", &DelayedActionRoutine::action);
    // Ties the managed MoveNext to the table slot that holds Step, which is how a started
    // coroutine gets there.
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(DelayedMessageRoutine)
{
    builder.Name("", "<Run>c__Iterator1").Base<mr::Iterator>().VTable(&kDelayedMessageTable);
    builder.Field("message", &DelayedMessageRoutine::message).Field("host", &DelayedMessageRoutine::host);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(CoroutineHelpers)
{
    builder.Name("", "CoroutineHelpers").Base<QuarnEngine::MonoBehaviour>().Attributes(gamecore::kGameClass);
    builder.Method("DelayedAction", &CoroutineHelpers::DelayedAction, gamecore::kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(DelayedMessage)
{
    using namespace gamecore;
    typedef DelayedMessage M;
    builder.Name("", "DelayedMessage").Attributes(kGameClass | kTypeAttrSerializable);
    builder.Field("target", &M::target).Field("methodName", &M::methodName).Field("delay", &M::delay);
    // Plain classes register their constructor as a .ctor method, while the behaviours with
    // defaults pass a static Construct to builder.Constructor.
    builder.Method(".ctor", &M::Construct, kGameConstructor).Method("Run", &M::Run, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(DelayedMessageStarter)
{
    using namespace gamecore;
    typedef DelayedMessageStarter S;
    builder.Name("", "DelayedMessageStarter").Attributes(kGameClass | kTypeAttrSerializable);
    builder.Field("once", &S::once).Field("messages", &S::messages).Field("fired", &S::fired);
    builder.Method(".ctor", &S::Construct, kGameConstructor).Method("Run", &S::Run, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(DelayedEnabler)
{
    using namespace gamecore;
    typedef DelayedEnabler E;
    builder.Name("", "DelayedEnabler").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("target", &E::target);
    builder.Method("Awake", &E::Awake, kGamePrivate).Method("Start", &E::Start, kGamePrivate);
    // Invoked by this name from Start, so renaming it here means changing the text there as well.
    builder.Method("Enable", &E::Enable, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(EventRelayBehaviour)
{
    using namespace gamecore;
    typedef EventRelayBehaviour R;
    builder.Name("", "EventRelayBehaviour").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("listenType", &R::listenType).Field("sendType", &R::sendType);
    // Gives the type its listener table; the casts to EventListener in OnEnable and OnDisable rely
    // on it.
    builder.Implements<EventListener>(&kRelayAsListener);
    builder.Method("OnEnable", &R::OnEnable, kGamePrivate).Method("OnDisable", &R::OnDisable, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(EventActivatedObject)
{
    using namespace gamecore;
    typedef EventActivatedObject A;
    builder.Name("", "EventActivatedObject").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("startActive", &A::startActive);
    builder.Constructor(&A::Construct);
    builder.Implements<EventListener>(&kActivatedAsListener);
    builder.Method("Start", &A::Start, kGamePrivate).Method("OnDestroy", &A::OnDestroy, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(ComponentRefs2)
{
    using namespace gamecore;
    typedef ComponentRefs2 C;
    builder.Name("", "ComponentRefs2").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Statics<ComponentRefsStatics>();
    builder.StaticField("camera", &ComponentRefsStatics::camera);
    builder.Method("GetCamera", &C::GetCamera, kGamePublic).Method("Awake", &C::Awake, kGamePrivate);
    builder.Method("OnDestroy", &C::OnDestroy, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(RepeatingLevelPoller)
{
    using namespace gamecore;
    typedef RepeatingLevelPoller P;
    builder.Name("", "RepeatingLevelPoller").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("nextId", &P::nextId);
    builder.Method("Start", &P::Start, kGamePrivate).Method("RevealNext", &P::RevealNext, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(SaveStateRow)
{
    using namespace gamecore;
    builder.Name("", "SaveStateRow").Attributes(kGameClass | kTypeAttrSerializable);
    builder.Field("objects", &SaveStateRow::objects);
    builder.Method(".ctor", &SaveStateRow::Construct, kGameConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(SaveStateShowObject)
{
    using namespace gamecore;
    typedef SaveStateShowObject S;
    builder.Name("", "SaveStateShowObject").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("fromMarker", &S::fromMarker).Field("toMarker", &S::toMarker).Field("duration", &S::duration);
    builder.Field("rows", &S::rows);
    builder.Method("HideAll", &S::HideAll, kGamePublic).Method("StartReveal", &S::StartReveal, kGamePublic);
    // The tween finds this method by name. RevealTo is not registered and is called from native
    // code only.
    builder.Method("OnRevealUpdate", &S::OnRevealUpdate, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(HeroFrameFreeze)
{
    using namespace gamecore;
    typedef HeroFrameFreeze H;
    builder.Name("", "HeroFrameFreeze").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("destination", &H::destination).Field("useOverlay", &H::useOverlay).Field("walking", &H::walking);
    builder.Constructor(&H::Construct);
    builder.Method("Start", &H::Start, kGamePrivate).Method("Begin", &H::Begin, kGamePublic);
    builder.Method("Walk", &H::Walk, kGamePublic).Method("Update", &H::Update, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(HeroPlacer)
{
    using namespace gamecore;
    typedef HeroPlacer H;
    builder.Name("", "HeroPlacer").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("following", &H::following).Field("hero", &H::hero);
    builder.Method("StartFollowing", &H::StartFollowing, kGamePublic).Method("Update", &H::Update, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(AspectFitter)
{
    using namespace gamecore;
    typedef AspectFitter A;
    builder.Name("", "AspectFitter").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("ratio", &A::ratio).Field("fitRatio", &A::fitRatio);
    builder.Constructor(&A::Construct);
    builder.Method("Start", &A::Start, kGamePrivate).Method("Fit", &A::Fit, kGamePublic);
}

// A type defined above becomes part of the assembly only through its line here, so a new behaviour
// needs both.
void AddBehaviourClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<GameAction>();
    assembly.Add<DelayedActionRoutine>();
    assembly.Add<DelayedMessageRoutine>();
    assembly.Add<CoroutineHelpers>();
    assembly.Add<DelayedMessage>();
    assembly.Add<DelayedMessageStarter>();
    assembly.Add<DelayedEnabler>();
    assembly.Add<EventRelayBehaviour>();
    assembly.Add<EventActivatedObject>();
    assembly.Add<ComponentRefs2>();
    assembly.Add<RepeatingLevelPoller>();
    assembly.Add<SaveStateRow>();
    assembly.Add<SaveStateShowObject>();
    assembly.Add<HeroFrameFreeze>();
    assembly.Add<HeroPlacer>();
    assembly.Add<AspectFitter>();
}
