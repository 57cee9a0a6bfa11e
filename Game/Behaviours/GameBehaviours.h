// The game's small script components that serve many scenes: delayed
// actions, delayed messages and their starters, a delayed enable, hub relays,
// an object shown by a hub event, the class-wide game camera, the level
// objects revealed one by one, the per-group reveal display, the hero's
// scripted walk and horizontal follower, and the rectangle fitted to the
// camera's view. The gameplay world, the visuals and the interface are
// reached through the game core's installable tables (GameServices.h).
// Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"

// Adds the classes of this folder to "Game.dll"; once, before the runtime
// loads it (the player does it at start-up).
void RegisterGameBehaviours();

// The camera the game draws with: the one ComponentRefs2 keeps, else the
// main camera; null when there is none.
QuarnEngine::Camera* GameCamera();
// A list of event-type texts.
System::Collections::Generic::List<ManagedString*>* EventTypeList(std::initializer_list<const char*> types);
// The interface's screen overlay shown or hidden (GameServices.h); nothing
// without the interface or its entry.
void SetScreenOverlayShown(bool shown);

extern const char* const kDelayedMessageDefaultName;  // "OnDelayedMessage"
extern const char* const kRelayArgument;              // "relay"
extern const char* const kActivateObjectEvent;        // "ActivateObject"

// A callback without arguments.
struct GameAction : mr::DelegateOf<void> {};

struct CoroutineHelpers : QuarnEngine::MonoBehaviour
{
    // A coroutine that waits the seconds of scaled game time, then runs the
    // action once; the host is not used. Resetting it raises
    // NotSupportedException.
    static System::Collections::IEnumerator* DelayedAction(ManagedObject* host, GameAction* action, float seconds);
};

struct DelayedMessage : ManagedObject
{
    QuarnEngine::GameObject* target;
    ManagedString* methodName;
    float delay;

    void Construct();
    // Waits the delay, then sends the method name to the target with the
    // host as argument (a receiver required); a target gone by then gets
    // one warning with the host as context.
    System::Collections::IEnumerator* Run(QuarnEngine::Component* host);
};

struct DelayedMessageStarter : ManagedObject
{
    Bool once;
    System::Collections::Generic::List<ManagedObject*>* messages;  // DelayedMessage
    Bool fired;

    void Construct();
    // Starts every message as a coroutine of the host, unless once and
    // fired are both set; then sets fired.
    void Run(QuarnEngine::MonoBehaviour* host);
};

struct DelayedEnabler : QuarnEngine::MonoBehaviour
{
    // The first other behaviour on the object, unless the scene names one.
    QuarnEngine::Behaviour* target;

    void Awake();
    void Start();
    void Enable();
};

struct EventRelayBehaviour : QuarnEngine::MonoBehaviour
{
    ManagedString* listenType;
    ManagedString* sendType;

    void OnEnable();
    void OnDisable();
    static void HandleEvent(ManagedObject* self, GameEvent* event);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
};

struct EventActivatedObject : QuarnEngine::MonoBehaviour
{
    Bool startActive;

    static void Construct(ManagedObject* self);
    void Start();
    void OnDestroy();
    static void HandleEvent(ManagedObject* self, GameEvent* event);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
};

struct ComponentRefs2 : QuarnEngine::MonoBehaviour
{
    static QuarnEngine::Camera* GetCamera();
    void Awake();
    void OnDestroy();
};

struct RepeatingLevelPoller : QuarnEngine::MonoBehaviour
{
    int32_t nextId;

    void Start();
    // One reveal step (invoked by name every 0.5 s after 1.0 s).
    void RevealNext();
    // Activates the sprite's object and fades it in; false without a sprite.
    static bool Reveal(QuarnEngine::MonoBehaviour* host, ManagedObject* levelObject);
};

// One row of the reveal display: the objects of one level group.
struct SaveStateRow : ManagedObject
{
    System::Collections::Generic::List<ManagedObject*>* objects;  // GameObject

    void Construct();
};

struct SaveStateShowObject : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Component* fromMarker;
    QuarnEngine::Component* toMarker;
    float duration;
    System::Collections::Generic::List<ManagedObject*>* rows;  // SaveStateRow

    void HideAll();
    void StartReveal();
    // The tween's update callback: the current value, a boxed float.
    void OnRevealUpdate(ManagedObject* value);
    void RevealTo(float value);
};

struct HeroFrameFreeze : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Transform* destination;
    Bool useOverlay;
    Bool walking;

    static void Construct(ManagedObject* self);
    void Start();
    void Begin();
    void Walk();
    void Update();
};

struct HeroPlacer : QuarnEngine::MonoBehaviour
{
    Bool following;
    ManagedObject* hero;

    void StartFollowing();
    void Update();
};

struct AspectFitter : QuarnEngine::MonoBehaviour
{
    float ratio;
    Bool fitRatio;

    static void Construct(ManagedObject* self);
    void Start();
    void Fit();
};

QUARN_DECLARE_MANAGED_TYPE(GameAction);
QUARN_DECLARE_MANAGED_TYPE(CoroutineHelpers);
QUARN_DECLARE_MANAGED_TYPE(DelayedMessage);
QUARN_DECLARE_MANAGED_TYPE(DelayedMessageStarter);
QUARN_DECLARE_MANAGED_TYPE(DelayedEnabler);
QUARN_DECLARE_MANAGED_TYPE(EventRelayBehaviour);
QUARN_DECLARE_MANAGED_TYPE(EventActivatedObject);
QUARN_DECLARE_MANAGED_TYPE(ComponentRefs2);
QUARN_DECLARE_MANAGED_TYPE(RepeatingLevelPoller);
QUARN_DECLARE_MANAGED_TYPE(SaveStateRow);
QUARN_DECLARE_MANAGED_TYPE(SaveStateShowObject);
QUARN_DECLARE_MANAGED_TYPE(HeroFrameFreeze);
QUARN_DECLARE_MANAGED_TYPE(HeroPlacer);
QUARN_DECLARE_MANAGED_TYPE(AspectFitter);

void AddBehaviourClasses(mr::AssemblyBuilder& assembly);
