/*
 * Carries a hero's touch of a trigger through to a stored save and the feedback for it. Reach does
 * the central work: it stores the level state, notes the hero, and hands the point to the save
 * manager, whose view of it comes from WorldDescribeSaveNode. Refresh then takes the object's
 * active state from the save, not from a flag kept here. The marker hears of a save through
 * EventHub, so a point holds no pointer to it. Restart points work apart from this, on the
 * checkpoint values and the resume flag of LevelStateManager.
 */
#include "Game/World/Gates/SavePoint.h"

#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelData.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Core/SaveManager.h"
#include "Game/World/Gates/GateSupport.h"
#include "Game/World/Gates/RequirementList.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/Story/ArrivalRelays.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

using QuarnEngine::Vector3;
using System::Collections::Generic::List;

const char* const kSaveMarkerPrefabPath = "SaveMarker";
const char* const kSavePointSound = "SavePoint";
const char* const kSavePointRefusedLog = "SavePoint: not usable, or already in the save";
const char* const kSavePointNegativeIdText = "SavePoint: a save point id below 0 is not saved: ";
const char* const kSaveMarkerState = "SaveMarker";
const char* const kRestartNoticeKey = "notice_restart";
// Start passes this name to Invoke and the registration uses it as the method's name; the two have
// to agree or the delayed call finds no method.
const char* const kRestartNoticeMethod = "ShowRestartNotice";
const char* const kRestartPointLog = "RestartPoint: the restart point is stored";

namespace
{
const EventListenerVTable kMarkerAsListener = {&SaveMarker::HandleEvent, &SaveMarker::GetEventTypes};

void SavePointLog(const char* text)
{
    QuarnEngine::ScriptDebug::LogToDefaultLogger(gates::Text(text));
}

// The visual may be any component: the renderer is looked up beside it. A missing visual, or one
// without a renderer, is skipped silently.
void SavePointSetRenderer(QuarnEngine::Component* visual, bool enabled)
{
    if (!gates::Live(visual))
        return;
    if (QuarnEngine::Renderer* renderer = visual->GetComponent<QuarnEngine::Renderer>())
        renderer->set_enabled(Bool::From(enabled));
}

// The scene's one companion marker: made from the prefab when the scene
// has none (a missing prefab is the cache's logged error).
void EnsureCompanionMarker()
{
    // Each starting point with showVisuals searches again. With two such points, the first makes
    // the marker and the second finds it.
    ManagedArrayOf<SaveMarker*>* markers = QuarnEngine::Object::FindObjectsOfType<SaveMarker>();
    if (markers != nullptr && mr::ArrayLength(markers) > 0)
        return;
    QuarnEngine::GameObject* prefab = ResourceCache::Instance()->Load(gates::Text(kSaveMarkerPrefabPath), Bool::From(true));
    if (gates::Live(prefab))
        QuarnEngine::Object::Instantiate(prefab);
}

// Returns nullptr for a dead object as well as for one without a save point, so callers need a
// single null test.
SavePoint* SavePointOn(QuarnEngine::GameObject* object)
{
    if (!gates::Live(object))
        return nullptr;
    SavePoint* point = object->GetComponent<SavePoint>();
    return gates::Live(point) ? point : nullptr;
}

// --- The world's table entries ---

// The save manager's view: the point's id, its respawn point as the marker
// and the hero that reached it as the facing object.
bool WorldDescribeSaveNode(ManagedObject* node, GameSaveNodeFacts* facts)
{
    SavePoint* point = mr::As<SavePoint>(node);
    // On false the caller's facts stay untouched. Past this test they are cleared first, so a
    // point without a respawn point or hero can't report values left from an earlier call.
    if (!gates::Live(point) || facts == nullptr)
        return false;
    *facts = GameSaveNodeFacts{};
    facts->nodeId = point->savePointId;
    if (gates::Live(point->respawnPoint))
    {
        const Vector3 at = point->respawnPoint->get_position();
        facts->hasMarker = true;
        facts->markerX = at.x;
        facts->markerY = at.y;
    }
    if (gates::Live(point->hero))
    {
        QuarnEngine::Transform* transform = point->hero->get_transform();
        const Vector3 at = transform->get_position();
        facts->hasFacing = true;
        facts->facingX = at.x;
        facts->facingY = at.y;
        // The x scale goes out with its sign: a hero mirrored to -1 is reported as -1.
        facts->facingScaleX = transform->get_localScale().x;
    }
    return true;
}

// Option B is stored inverted. Values (5, true, true) give id 5, forceVisible set and showVisuals
// clear, and ShowsVisuals is still true because of the first. There is no Refresh here, so
// renderers and active state follow at the next one.
bool WorldSetSaveNodeValues(QuarnEngine::GameObject* object, int32_t nodeId, bool optionA, bool optionB)
{
    SavePoint* point = SavePointOn(object);
    if (point == nullptr)
        return false;
    point->savePointId = nodeId;
    point->forceVisible = Bool::From(optionA);
    point->showVisuals = Bool::From(!optionB);
    return true;
}

// The result tells whether the object carries a save point, not whether usable changed: a dead
// relay still gives true.
bool RelaySavePointSetUsableFrom(QuarnEngine::GameObject* object, InvokeRelay* relay)
{
    SavePoint* point = SavePointOn(object);
    if (point == nullptr)
        return false;
    point->SetUsableFrom(relay);
    return true;
}
}  // namespace

// --- SavePoint ---

void SavePoint::Construct(ManagedObject* self)
{
    SavePoint* point = static_cast<SavePoint*>(self);
    point->usable = Bool::From(true);
    point->showVisuals = Bool::From(true);
}

void SavePoint::Start()
{
    // Tests showVisuals itself, not ShowsVisuals(): a point that is merely forced visible gets its
    // renderers, sound and event but makes no marker. A point already in the save still makes the
    // marker, since Refresh switches it off afterwards.
    if (showVisuals.IsTrue())
        EnsureCompanionMarker();
    Refresh();
}

// Can switch the object on as well as off. It doesn't read usable, so an unusable point stays
// active and its touches are logged.
void SavePoint::Refresh()
{
    const bool visuals = ShowsVisuals().IsTrue();
    SavePointSetRenderer(visualA, visuals);
    SavePointSetRenderer(visualB, visuals);
    get_gameObject()->SetActive(SaveManager::Instance()->IsIdAbsent(savePointId));
}

void SavePoint::OnTriggerEnter2D(QuarnEngine::Collider2D* other)
{
    // Comes before the collider is examined, so a touch by something other than the hero is logged
    // here too.
    if (!usable.IsTrue() || !SaveManager::Instance()->IsIdAbsent(savePointId).IsTrue())
    {
        SavePointLog(kSavePointRefusedLog);
        return;
    }
    if (!gates::IsHeroSolid(other))
        return;
    // The hero may be missing on the collider's object; Reach then still saves, but without facing
    // values.
    Reach(other->GetComponent<Hero>());
}

void SavePoint::Reach(Hero* by)
{
    SaveManager* save = SaveManager::Instance();
    // Repeated from the trigger handler because Reach is public and can be called without it.
    if (!usable.IsTrue() || !save->IsIdAbsent(savePointId).IsTrue())
    {
        SavePointLog(kSavePointRefusedLog);
        return;
    }
    // The save manager would refuse the id after the level state was
    // stored; nothing is stored and nothing tells the player it was saved.
    if (savePointId < 0)
    {
        const std::string text = kSavePointNegativeIdText + std::to_string(savePointId);
        QuarnEngine::ScriptDebug::ReportErrorWithContext(gates::Text(text.c_str()), this);
        return;
    }
    // Has to precede SaveAtNode, so that the save written there includes the level as it is now.
    LevelStateManager::Instance()->SnapshotLevel(Bool::From(false));
    // Set before the save, because WorldDescribeSaveNode reads the facing from this field. A dead
    // hero becomes nullptr, which also drops the hero of an earlier call.
    hero = gates::Live(by) ? by : nullptr;
    save->SaveAtNode(this);
    // Asks the save again, so the point goes off because its id is now recorded. The lines below
    // run on an object that is already inactive.
    Refresh();
    if (ShowsVisuals().IsTrue())
    {
        gates::PlaySound(kSavePointSound);
        EventHub::Instance()->SendWithData(WorldEventType("SavePointReached"), this);
    }
}

// A sender of another type leaves usable as it was.
void SavePoint::OnActorFlagChanged(ManagedObject* sender)
{
    ActorFlag* flag = mr::As<ActorFlag>(sender);
    if (gates::Live(flag))
        usable = Bool::From(flag->IsSet().IsTrue());
}

void SavePoint::OnRequirementsChanged(RequirementList* list)
{
    if (!gates::Live(list))
        return;
    usable = Bool::From(list->AllSatisfied().IsTrue());
    // What this adds is a fresh look at the save: a point whose id was recorded through another
    // point goes off here.
    Refresh();
}

void SavePoint::SetUsableFrom(InvokeRelay* relay)
{
    if (gates::Live(relay))
        usable = Bool::From(relay->GetArrivalFlag().IsTrue());
}

// --- SaveMarker ---

void SaveMarker::Awake()
{
    animator = get_gameObject()->GetComponent<QuarnEngine::Animator>();
}

void SaveMarker::OnEnable()
{
    // Shows the finished pose at once; the animation from its start is kept for Replay.
    gates::JumpToStateEnd(animator, kSaveMarkerState);
    // Paired with the removal in OnDisable, so a disabled marker doesn't follow saves.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void SaveMarker::OnDisable()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

void SaveMarker::Replay()
{
    gates::PlayStateFromStart(animator, kSaveMarkerState);
}

// The name listed here must match the one in HandleEvent, or delivered events would be dropped
// there.
List<ManagedString*>* SaveMarker::GetEventTypes(ManagedObject*)
{
    return WorldEventTypes({"SavePointReached"});
}

void SaveMarker::HandleEvent(ManagedObject* self, GameEvent* event)
{
    SaveMarker* marker = static_cast<SaveMarker*>(self);
    // The result is the type's position in the list, so 0 means SavePointReached.
    if (WorldEventCase(event, mr::StaticsOf<SaveMarker, WorldEventStatics>().eventCases, {"SavePointReached"}) != 0)
        return;
    SavePoint* point = mr::As<SavePoint>(event->GetData());
    if (!gates::Live(point))
        return;
    // Uses the point's own position, not its respawn point, and moves before replaying so the
    // animation starts at the new place.
    marker->get_transform()->set_position(point->get_transform()->get_position());
    marker->Replay();
}

// --- RestartPoint ---

void RestartPoint::Construct(ManagedObject* self)
{
    static_cast<RestartPoint*>(self)->active = Bool::From(true);
}

void RestartPoint::Start()
{
    // The flag is read here but cleared when the notice is shown, so other restart points starting
    // in the meantime still see it set.
    if (LevelStateManager::Instance()->resumeAtCheckpoint.IsTrue())
        Invoke(gates::Text(kRestartNoticeMethod), kRestartNoticeDelay);
    HideRenderer();
}

void RestartPoint::HideRenderer()
{
    if (QuarnEngine::Renderer* renderer = GetComponent<QuarnEngine::Renderer>())
        renderer->set_enabled(Bool::From(false));
}

void RestartPoint::ShowRestartNotice()
{
    // The flag isn't tested here: with two points scheduled, the second finds it already clear and
    // still sends its notice.
    LevelStateManager::Instance()->resumeAtCheckpoint = Bool::From(false);
    EventHub::Instance()->SendFrom(WorldEventType("ShowNotice"), nullptr, gates::Text(kRestartNoticeKey));
}

void RestartPoint::StoreRestartPoint()
{
    if (!active.IsTrue())
        return;
    LevelStateManager* state = LevelStateManager::Instance();
    // Position and scale are stored independently. Without a live respawn point the earlier
    // checkpoint position stays, and without a hero the earlier scale does.
    if (gates::Live(respawnPoint))
    {
        const Vector3 at = respawnPoint->get_position();
        state->checkpointX = at.x;
        state->checkpointY = at.y;
        state->checkpointZ = at.z;
    }
    if (Hero* hero = gates::LevelHero())
    {
        const Vector3 scale = hero->get_transform()->get_localScale();
        state->checkpointScaleX = scale.x;
        state->checkpointScaleY = scale.y;
        state->checkpointScaleZ = scale.z;
    }
    SavePointLog(kRestartPointLog);
}

// --- The level exporter's view ---

bool IsSavePointObject(QuarnEngine::GameObject* object)
{
    return SavePointOn(object) != nullptr;
}

// The inverse of WorldSetSaveNodeValues: option B set there clears showVisuals, which is read back
// here as option B set. A record of another type gives false and nothing is written.
bool ReadSavePointElement(QuarnEngine::GameObject* object, ManagedObject* record)
{
    SavePoint* point = SavePointOn(object);
    SaveNodeData* data = mr::As<SaveNodeData>(record);
    if (point == nullptr || data == nullptr)
        return false;
    data->saveNodeID = point->savePointId;
    data->optionA = Bool::From(point->forceVisible.IsTrue());
    data->optionB = Bool::From(!point->showVisuals.IsTrue());
    return true;
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(SavePoint)
{
    using namespace gamecore;
    typedef SavePoint S;
    builder.Name("", "SavePoint").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&S::Construct);
    builder.Field("forceVisible", &S::forceVisible, kFieldAttrPublic).Field("savePointId", &S::savePointId, kFieldAttrPublic);
    builder.Field("usable", &S::usable, kFieldAttrPublic).Field("showVisuals", &S::showVisuals, kFieldAttrPublic);
    builder.Field("respawnPoint", &S::respawnPoint, kFieldAttrPublic);
    builder.Field("visualA", &S::visualA, kFieldAttrPublic).Field("visualB", &S::visualB, kFieldAttrPublic);
    builder.Field("hero", &S::hero);
    builder.Method("Start", &S::Start, kGamePrivate).Method("Refresh", &S::Refresh, kGamePublic);
    builder.Method("OnTriggerEnter2D", &S::OnTriggerEnter2D, kGamePrivate).Method("Reach", &S::Reach, kGamePublic);
    builder.Method("ShowsVisuals", &S::ShowsVisuals, kGamePublic);
    // These two are registered under the names WorldMessage builds, not their C++ names, so that
    // the messages reach them.
    builder.Method(WorldMessage("ActorFlagChanged"), &S::OnActorFlagChanged, kGamePublic);
    builder.Method(WorldMessage("RequirementsChanged"), &S::OnRequirementsChanged, kGamePublic);
    builder.Method("SetUsableFrom", &S::SetUsableFrom, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(SaveMarker)
{
    using namespace gamecore;
    typedef SaveMarker M;
    builder.Name("", "SaveMarker").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("animator", &M::animator);
    builder.Statics<WorldEventStatics>();
    // The table that HandleEvent hands to WorldEventCase, held once for the type and not per
    // marker.
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    builder.Implements<EventListener>(&kMarkerAsListener);
    builder.Method("Awake", &M::Awake, kGamePrivate).Method("OnEnable", &M::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &M::OnDisable, kGamePrivate).Method("Replay", &M::Replay, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(RestartPoint)
{
    using namespace gamecore;
    typedef RestartPoint R;
    builder.Name("", "RestartPoint").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&R::Construct);
    builder.Field("active", &R::active, kFieldAttrPublic).Field("respawnPoint", &R::respawnPoint, kFieldAttrPublic);
    builder.Method("Start", &R::Start, kGamePrivate).Method("HideRenderer", &R::HideRenderer, kGamePublic);
    builder.Method(kRestartNoticeMethod, &R::ShowRestartNotice, kGamePublic);
    builder.Method("StoreRestartPoint", &R::StoreRestartPoint, kGamePublic);
}

void AddSavePointClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SavePoint>();
    assembly.Add<SaveMarker>();
    assembly.Add<RestartPoint>();
}

// Writes these two entries and leaves the rest of the table alone.
void InstallSavePointEntries(GameWorldServices& table)
{
    table.describeSaveNode = &WorldDescribeSaveNode;
    table.setSaveNodeValues = &WorldSetSaveNodeValues;
}

void InstallSavePointRelayReceiver(ArrivalRelayReceivers& receivers)
{
    receivers.savePointSetUsableFrom = &RelaySavePointSetUsableFrom;
}
