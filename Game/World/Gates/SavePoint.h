// The player's place inside a level: save points, the save marker that
// follows them, and restart points.
//
// SavePoint is usable while its id is absent from the save's reached nodes
// of the current group (SaveManager::IsIdAbsent); its game object is active
// exactly then, re-decided by every Refresh (at start, after a touch, after
// a requirement change). The hero's solid collider entering it while it is
// usable and unrecorded stores the level state, saves at the point as a
// save node (SaveManager::SaveAtNode: the point's id, its respawn point as
// the marker, the hero as the facing object), refreshes it (which switches
// it off) and, with visuals, plays kSavePointSound and posts
// SavePointReached with the point as data. Any touch while it is not usable
// or already recorded only writes kSavePointRefusedLog. A point whose id is
// below 0 is refused before anything is stored, with an error and no
// feedback. At start a point with visuals makes the scene's one companion
// marker from the prefab kSaveMarkerPrefabPath of the resource cache (the
// bundle's resource table), unless the scene holds a SaveMarker already.
//
// SaveMarker jumps to the end of kSaveMarkerState when enabled, and on each
// SavePointReached whose data is a save point moves to the point and plays
// the state again from its start.
//
// RestartPoint is invisible in play (its renderer off at start); after a
// level restart (the level state's checkpoint flag) it shows the restart
// notice 1.0 s after its start and clears the flag; each restart point of
// the level schedules its own notice. StoreRestartPoint, called by name from
// the level, stores its respawn position and the hero's scale as the level
// state's checkpoint, only while it is active.
//
// The save point's part of the world's table (its save-node facts for the
// save manager, the level builder's values) and its arrival-relay receiver
// are installed with the world (WorldServices.h). The level builder's two
// options: option A is forceVisible, option B clears showVisuals. Main
// thread only.
#pragma once

#include <cstdint>

#include "Game/Core/EventHub.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

struct Hero;
struct InvokeRelay;
struct RequirementList;
struct ArrivalRelayReceivers;
namespace QuarnEngine
{
struct Collider2D;
}

extern const char* const kSaveMarkerPrefabPath;   // "SaveMarker" (under the cache's prefab folder)
extern const char* const kSavePointSound;         // "SavePoint"
extern const char* const kSavePointRefusedLog;    // "SavePoint: not usable, or already in the save"
extern const char* const kSavePointNegativeIdText;// "SavePoint: a save point id below 0 is not saved: " + id
extern const char* const kSaveMarkerState;        // "SaveMarker"
extern const char* const kRestartNoticeKey;       // "notice_restart"
extern const char* const kRestartNoticeMethod;    // "ShowRestartNotice"
extern const char* const kRestartPointLog;        // "RestartPoint: the restart point is stored"

inline constexpr float kRestartNoticeDelay = 1.0f;

struct SavePoint : QuarnEngine::MonoBehaviour
{
    Bool forceVisible;
    int32_t savePointId;
    Bool usable;
    Bool showVisuals;
    QuarnEngine::Transform* respawnPoint;
    QuarnEngine::Component* visualA;
    QuarnEngine::Component* visualB;
    // Run time: the hero that reached the point.
    Hero* hero;

    // usable and showVisuals set.
    static void Construct(ManagedObject* self);
    void Start();
    void Refresh();
    void OnTriggerEnter2D(QuarnEngine::Collider2D* other);
    // The hero's touch once its collider has qualified: refused (logged)
    // when the point is not usable, already recorded or has an id below 0;
    // otherwise stored, saved, refreshed and announced.
    void Reach(Hero* by);
    Bool ShowsVisuals() { return Bool::From(showVisuals.IsTrue() || forceVisible.IsTrue()); }
    // The receivers of ActorFlagChanged (no refresh) and RequirementsChanged
    // (a refresh follows); an arrival relay's flag (no refresh).
    void OnActorFlagChanged(ManagedObject* sender);
    void OnRequirementsChanged(RequirementList* list);
    void SetUsableFrom(InvokeRelay* relay);
};

struct SaveMarker : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Animator* animator;

    void Awake();
    void OnEnable();
    void OnDisable();
    void Replay();

    // The hub listener: SavePointReached.
    static System::Collections::Generic::List<ManagedString*>* GetEventTypes(ManagedObject* self);
    static void HandleEvent(ManagedObject* self, GameEvent* event);
};

struct RestartPoint : QuarnEngine::MonoBehaviour
{
    Bool active;
    QuarnEngine::Transform* respawnPoint;

    // active set.
    static void Construct(ManagedObject* self);
    void Start();
    void HideRenderer();
    // Its name is kRestartNoticeMethod.
    void ShowRestartNotice();
    void StoreRestartPoint();
};

QUARN_DECLARE_MANAGED_TYPE(SavePoint);
QUARN_DECLARE_MANAGED_TYPE(SaveMarker);
QUARN_DECLARE_MANAGED_TYPE(RestartPoint);

void AddSavePointClasses(mr::AssemblyBuilder& assembly);
// The world's table entries of the save points (GameServices.h): the
// save-node facts and the level builder's values.
void InstallSavePointEntries(struct GameWorldServices& table);
// The arrival relays' save-point receiver (ArrivalRelays.h).
void InstallSavePointRelayReceiver(ArrivalRelayReceivers& receivers);
// The level exporter's view of a save point: false when the object carries
// none; otherwise its id and options written into the record (a
// SaveNodeData).
bool IsSavePointObject(QuarnEngine::GameObject* object);
bool ReadSavePointElement(QuarnEngine::GameObject* object, ManagedObject* record);
