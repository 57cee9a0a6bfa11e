// The level's two orthographic cameras and what moves them: CameraRig keeps
// a camera on the hero (or another object found by tag) inside a bounds
// rectangle; MainCameraRef gives the main camera a rig when the scene has
// none; ComponentRefs publishes the background camera through one static
// reference; CameraTargetSwitch takes both cameras to a focus point on hub
// events (the background one to 0.3 of it, for parallax) and gives them back;
// CameraZoomByLevel shows such a focus point once per run when its object's
// actor flag becomes set.
//
// The actor flag's items and the story components are reached through the
// gameplay world's table (GameServices.h). Main thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

extern const char* const kCameraHeroTag;         // "Hero"
extern const char* const kCameraSensorEvent;     // "CameraSwitchRequest"
extern const char* const kCameraStoryStarted;    // "StoryStarted"
extern const char* const kCameraStoryEnded;      // "StoryEnded"
extern const char* const kActorFlagMessage;      // "ActorFlagChanged"

struct CameraRig : QuarnEngine::MonoBehaviour
{
    // Hundredths of a world unit.
    float deadZoneX, deadZoneY;
    float speedX, speedY;
    float minX, minY, maxX, maxY;
    float targetScale;
    ManagedString* targetTag;
    QuarnEngine::Transform* target;
    Bool follow;
    QuarnEngine::Vector3 offset;
    QuarnEngine::Vector2 fixedPoint;

    static void Construct(ManagedObject* self);
    // The rig on the camera's object, added when it has none (a null camera
    // raises NullReferenceException).
    static CameraRig* Ensure(QuarnEngine::Camera* camera);

    // The target, found by tag when missing (no object with the tag raises
    // NullReferenceException).
    QuarnEngine::Transform* GetTarget();
    void BeginFollow();
    void SnapToTarget();
    void StopFollow() { follow = Bool::From(false); }
    void ResumeFollow() { follow = Bool::From(true); }
    // Moves each axis farther than its dead zone from the target point to
    // the scaled target (at once, or by speed x frame time when smooth),
    // then clamps into the bounds; z kept.
    void MoveTowardsTarget(Bool smooth);
    // One follow step: at most 0.4 units towards the goal in x and y, clamped
    // into the bounds; the camera stays once within a hundredth of the
    // target scale of the goal.
    void FollowStep();
    // One step of the glide to the fixed point; follow cleared on arrival.
    void MoveToFixedPoint();
    void SetBounds(float minimumX, float minimumY, float maximumX, float maximumY);

    void OnEnable();
    void OnDisable();
    void LateUpdate();

    static void HandleEvent(ManagedObject* self, GameEvent* event);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
};

struct MainCameraRef : QuarnEngine::MonoBehaviour
{
    float maxX, maxY, minX, minY;

    void Start();
};

struct ComponentRefs : QuarnEngine::MonoBehaviour
{
    static QuarnEngine::Camera* GetCamera();
    void Awake();
    void OnDestroy();
};

struct CameraTargetSwitch : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Transform* focusPoint;
    QuarnEngine::GameObject* watchedObject;
    int32_t sensorValue;
    Bool snapOnStart;
    int32_t arrivalGateId;
    float tweenTime;
    int32_t saveValue;
    QuarnEngine::Camera* mainCamera;
    QuarnEngine::Camera* secondaryCamera;
    CameraRig* mainRig;
    CameraRig* secondaryRig;
    Bool listening;

    static void Construct(ManagedObject* self);
    void Start();
    void OnDestroy();
    void Focus(Bool tween);
    void Release();

    static void HandleEvent(ManagedObject* self, GameEvent* event);
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    // Whole text as a decimal integer; false for anything else.
    static bool ParseSensorArgument(ManagedString* text, int32_t* value);
};

struct CameraZoomByLevel : QuarnEngine::MonoBehaviour
{
    CameraTargetSwitch* targetSwitch;

    void Start();
    void ActorFlagChanged(ManagedObject* flag);
    // The two timed steps of the showing.
    void ShowFocus();
    void EndFocus();

    static Bool IsShownThisRun();
    // The process-wide flag; tests reset it between cases.
    static void SetShownThisRun(Bool shown);
    // Every item of the actor flag on the object present in the current
    // level's record.
    static bool ItemsPresent(QuarnEngine::GameObject* object);
};

// The classes of the camera, fitting and screen components of this folder.
void AddCameraVisualClasses(mr::AssemblyBuilder& assembly);

QUARN_DECLARE_MANAGED_TYPE(CameraRig);
QUARN_DECLARE_MANAGED_TYPE(MainCameraRef);
QUARN_DECLARE_MANAGED_TYPE(ComponentRefs);
QUARN_DECLARE_MANAGED_TYPE(CameraTargetSwitch);
QUARN_DECLARE_MANAGED_TYPE(CameraZoomByLevel);
