/*
 * Moves the game's cameras: a rig trails a tagged target inside bounds, a switch takes the main
 * and the secondary camera to a focus point and releases them, and a zoom drives that switch when
 * an actor flag is set. The switch gives both cameras a rig in Start, stops the rigs before it
 * moves the cameras and resumes them on release. The secondary camera reaches it through a static
 * that ComponentRefs fills in Awake, so that has to run first. Events arrive through the EventHub
 * between Start and OnDestroy. The definitions at the end register the types with the managed
 * runtime.
 */
#include "Game/Visuals/CameraRig.h"
#include "Game/Tween/TweenSupport.h"

#include <charconv>
#include <cmath>
#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveManager.h"
#include "Game/Tween/TweenEngine.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/Mathf.h"

using QuarnEngine::Mathf;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using System::Collections::Generic::List;

const char* const kCameraHeroTag = "Hero";
// HandleEvent compares with this name and the two below, and GetEventTypes subscribes with them,
// so the constants keep both in step.
const char* const kCameraSensorEvent = "CameraSwitchRequest";
const char* const kCameraStoryStarted = "StoryStarted";
const char* const kCameraStoryEnded = "StoryEnded";
const char* const kActorFlagMessage = "ActorFlagChanged";

namespace
{
const float kFollowStepLength = 0.4f;
const float kFollowStopFactor = 0.01f;
const float kFixedPointArrival = 0.001f;
// A focus at (10, 4) puts the secondary camera at (3, 1.2).
const float kSecondaryCameraShare = 0.3f;
const int32_t kFocusEasing = 21;
const float kZoomFocusDelay = 1.5f;
// Counted from the start of the move to the focus, not from the arrival: with a tweenTime of 2 s
// the camera rests there for about 1.5 s before the release.
const float kZoomHoldTime = 3.5f;

struct CameraZoomStatics
{
    Bool shownThisRun;
};

struct ComponentRefsCameraStatics
{
    QuarnEngine::Camera* camera;
};

ManagedObject* BoxFloat(float value) { return mr::ValueBox(mr::ClassOf<float>(), &value); }
ManagedObject* BoxBool(bool value)
{
    Bool flag = Bool::From(value);
    return mr::ValueBox(mr::ClassOf<Bool>(), &flag);
}
ManagedObject* BoxVector3(Vector3 value) { return mr::ValueBox(mr::ClassOf<Vector3>(), &value); }

// Stops the camera's tweens and starts its eased move to the point.
void StartFocusTween(QuarnEngine::Camera* camera, float x, float y, float seconds)
{
    QuarnEngine::GameObject* object = mr::CheckNull(camera)->get_gameObject();
    const Vector3 position(x, y, camera->get_transform()->get_position().z);
    // Four pairs, names in the even slots and values in the odd ones; a further argument needs two
    // more slots in the array's length.
    ManagedArrayOf<ManagedObject*>* pairs =
        static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 8));
    pairs->Set(0, mr::StringFromUtf8("position"));
    pairs->Set(1, BoxVector3(position));
    pairs->Set(2, mr::StringFromUtf8("duration"));
    pairs->Set(3, BoxFloat(seconds));
    pairs->Set(4, mr::StringFromUtf8("easing"));
    const EasingKind focusEasing = static_cast<EasingKind>(kFocusEasing);
    pairs->Set(5, mr::ValueBox(mr::ClassOf<EasingKind>(), &focusEasing));
    pairs->Set(6, mr::StringFromUtf8("useLocal"));
    pairs->Set(7, BoxBool(false));
    // An earlier move still running would go on writing the position against the new one, so it is
    // stopped first.
    TweenEngine::StopTweensOn(object);
    TweenEngine::StartMoveTween(object, TweenEngine::MakeArgTable(pairs));
}

void PlaceCamera(QuarnEngine::Camera* camera, float x, float y)
{
    QuarnEngine::Transform* transform = mr::CheckNull(camera)->get_transform();
    const Vector3 position = transform->get_position();
    transform->set_position(Vector3(x, y, position.z));
}

void ZoomShowFocus(CameraZoomByLevel* zoom) { zoom->ShowFocus(); }
void ZoomEndFocus(CameraZoomByLevel* zoom) { zoom->EndFocus(); }
}  // namespace

// --- CameraRig ---

void CameraRig::Construct(ManagedObject* self)
{
    // The bounds get no value here; they come from the serialized fields, SetBounds or
    // MainCameraRef, and the moves clamp to them.
    CameraRig* rig = static_cast<CameraRig*>(self);
    rig->deadZoneX = 3.0f;
    rig->deadZoneY = 3.0f;
    rig->speedX = 5.0f;
    rig->speedY = 1.0f;
    rig->targetScale = 1.0f;
    rig->targetTag = mr::StringFromUtf8(kCameraHeroTag);
}

CameraRig* CameraRig::Ensure(QuarnEngine::Camera* camera)
{
    QuarnEngine::GameObject* object = mr::CheckNull(camera)->get_gameObject();
    CameraRig* rig = object->GetComponent<CameraRig>();
    if (!tweensupport::IsAlive(rig))
        rig = object->AddComponent<CameraRig>();
    return rig;
}

// The target is looked up by tag when the held one is missing or destroyed, then kept, so the
// search does not run each frame. FollowStep and MoveTowardsTarget use the result without a test,
// so a search that finds nothing is caught by CheckNull here.
QuarnEngine::Transform* CameraRig::GetTarget()
{
    if (!tweensupport::IsAlive(target))
    {
        QuarnEngine::GameObject* found = QuarnEngine::GameObject::FindGameObjectWithTag(targetTag);
        target = mr::CheckNull(found)->get_transform();
    }
    return target;
}

void CameraRig::BeginFollow()
{
    if (tweensupport::IsAlive(GetTarget()))
    {
        follow = Bool::From(true);
        MoveTowardsTarget(Bool::From(false));
    }
}

void CameraRig::SnapToTarget() { MoveTowardsTarget(Bool::From(false)); }

void CameraRig::SetBounds(float minimumX, float minimumY, float maximumX, float maximumY)
{
    minX = minimumX;
    minY = minimumY;
    maxX = maximumX;
    maxY = maximumY;
}

void CameraRig::MoveTowardsTarget(Bool smooth)
{
    QuarnEngine::Transform* own = get_transform();
    const Vector3 p = own->get_position();
    const Vector3 t = GetTarget()->get_position();
    const float dt = QuarnEngine::Time::get_deltaTime();
    float x = p.x;
    if (std::fabs(p.x - (t.x + offset.x)) > deadZoneX / 100.0f)
        x = Mathf::Lerp(p.x, offset.x + targetScale * t.x, smooth.IsTrue() ? speedX * dt : 1.0f);
    float y = p.y;
    if (std::fabs(p.y - (t.y + offset.y)) > deadZoneY / 100.0f)
        y = Mathf::Lerp(p.y, offset.y + targetScale * t.y, smooth.IsTrue() ? speedY * dt : 1.0f);
    // Clamped whether or not the axis moved, so a camera outside the bounds is brought back even
    // inside the dead zone.
    x = Mathf::Clamp(x, minX, maxX);
    y = Mathf::Clamp(y, minY, maxY);
    own->set_position(Vector3(x, y, p.z));
}

// Goes straight towards the goal by at most kFollowStepLength and rests once it is nearer than the
// stop distance. Unlike MoveTowardsTarget it uses neither the dead zones nor the speeds. With the
// target at (10, 0), a scale of 0.3 and no offset, the goal is (3, 0) and the stop distance 0.003.
void CameraRig::FollowStep()
{
    QuarnEngine::Transform* own = get_transform();
    const Vector3 p = own->get_position();
    const Vector3 t = GetTarget()->get_position();
    // The goal in the camera's plane: the camera's depth never takes part.
    const Vector2 goal(targetScale * t.x + offset.x, targetScale * t.y + offset.y);
    const Vector2 d(goal.x - p.x, goal.y - p.y);
    const float remaining = std::sqrt(d.x * d.x + d.y * d.y);
    const float stop = targetScale * kFollowStopFactor;
    if (remaining < stop)
        return;
    Vector2 step(0.0f, 0.0f);
    // Keeps the division below from dividing by zero: with a targetScale of 0 the stop distance is
    // 0, and a remaining distance of 0 gets past the test above.
    if (remaining > 0.00001f)
    {
        const float length = remaining < kFollowStepLength ? remaining : kFollowStepLength;
        step = Vector2(d.x / remaining * length, d.y / remaining * length);
    }
    const float nx = Mathf::Clamp(p.x + step.x, minX, maxX);
    const float ny = Mathf::Clamp(p.y + step.y, minY, maxY);
    // Measured after the clamp: with the goal beyond maxX and the camera already at maxX, nothing
    // is left of the x step, so a camera held at its bound is not written again each frame.
    const float moved = std::sqrt((nx - p.x) * (nx - p.x) + (ny - p.y) * (ny - p.y));
    if (moved < stop)
        return;
    own->set_position(Vector3(nx, ny, p.z));
}

// Both axes ease by speedX, and the bounds are not applied. Each call covers a fraction of the
// rest, so the point is approached rather than hit; coming within 0.001 on both axes counts as
// arrival and ends the following.
void CameraRig::MoveToFixedPoint()
{
    QuarnEngine::Transform* own = get_transform();
    const Vector3 p = own->get_position();
    const float t = speedX * QuarnEngine::Time::get_deltaTime();
    const float x = Mathf::Lerp(p.x, fixedPoint.x, t);
    const float y = Mathf::Lerp(p.y, fixedPoint.y, t);
    own->set_position(Vector3(x, y, p.z));
    if (std::fabs(x - fixedPoint.x) < kFixedPointArrival && std::fabs(y - fixedPoint.y) < kFixedPointArrival)
        follow = Bool::From(false);
}

void CameraRig::OnEnable() { EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this)); }

void CameraRig::OnDisable() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

void CameraRig::LateUpdate()
{
    // The follow flag is tested first, so a resting rig does not search for its target by tag.
    if (follow.IsTrue() && tweensupport::IsAlive(GetTarget()))
        FollowStep();
}

void CameraRig::HandleEvent(ManagedObject*, GameEvent*) {}

List<ManagedString*>* CameraRig::GetEventTypes(ManagedObject*) { return EventTypeList({}); }

// --- MainCameraRef and ComponentRefs ---

void MainCameraRef::Start()
{
    QuarnEngine::Camera* main = mr::CheckNull(QuarnEngine::Camera::get_main());
    QuarnEngine::GameObject* object = main->get_gameObject();
    // A camera that already has a rig keeps it as it is, bounds included.
    if (tweensupport::IsAlive(object->GetComponent<CameraRig>()))
        return;
    CameraRig* rig = object->AddComponent<CameraRig>();
    // Means 1 unit up or down before MoveTowardsTarget moves the camera; FollowStep does not look
    // at it.
    rig->deadZoneY = 100.0f;
    rig->maxX = maxX;
    rig->maxY = maxY;
    rig->minX = minX;
    rig->minY = minY;
}

// Null until an Awake has run, and again after the object whose camera is published has been
// destroyed.
QuarnEngine::Camera* ComponentRefs::GetCamera()
{
    return mr::StaticsOf<ComponentRefs, ComponentRefsCameraStatics>().camera;
}

void ComponentRefs::Awake()
{
    mr::StaticsOf<ComponentRefs, ComponentRefsCameraStatics>().camera = get_gameObject()->GetComponent<QuarnEngine::Camera>();
}

// Another object's references going away leave the published camera alone.
void ComponentRefs::OnDestroy()
{
    QuarnEngine::Camera*& camera = mr::StaticsOf<ComponentRefs, ComponentRefsCameraStatics>().camera;
    if (camera == get_gameObject()->GetComponent<QuarnEngine::Camera>())
        camera = nullptr;
}

// --- CameraTargetSwitch ---

void CameraTargetSwitch::Construct(ManagedObject* self) { static_cast<CameraTargetSwitch*>(self)->tweenTime = 2.0f; }

void CameraTargetSwitch::Start()
{
    mainCamera = QuarnEngine::Camera::get_main();
    secondaryCamera = ComponentRefs::GetCamera();
    mainRig = CameraRig::Ensure(mainCamera);
    secondaryRig = CameraRig::Ensure(secondaryCamera);
    bool snap = snapOnStart.IsTrue();
    if (arrivalGateId != 0 && arrivalGateId == LevelStateManager::Instance()->targetGate)
        snap = true;
    // A saveValue of 0 or less switches this case off, and the save is asked for its node only
    // when the level starts from it.
    if (saveValue > 0 && LevelStateManager::Instance()->startFromSave.IsTrue() &&
        SaveManager::Instance()->GetLastReachedNode() == saveValue)
        snap = true;
    if (snap)
        Focus(Bool::From(false));
    // Listening starts once the cameras and rigs are looked up, so HandleEvent does not run ahead
    // of them; the flag lets OnDestroy remove only a registration that was made.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    listening = Bool::From(true);
}

void CameraTargetSwitch::OnDestroy()
{
    if (listening.IsTrue())
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
    listening = Bool::From(false);
}

void CameraTargetSwitch::Focus(Bool tween)
{
    if (tweensupport::IsAlive(mainRig) && tweensupport::IsAlive(secondaryRig))
    {
        // A rig still following would pull its camera back to the target in LateUpdate, against
        // the tween or the placement.
        mainRig->StopFollow();
        secondaryRig->StopFollow();
    }
    const Vector3 focus = mr::CheckNull(focusPoint)->get_position();
    const float sx = kSecondaryCameraShare * focus.x;
    const float sy = kSecondaryCameraShare * focus.y;
    if (tween.IsTrue())
    {
        StartFocusTween(mainCamera, focus.x, focus.y, tweenTime);
        StartFocusTween(secondaryCamera, sx, sy, tweenTime);
    }
    else
    {
        PlaceCamera(mainCamera, focus.x, focus.y);
        PlaceCamera(secondaryCamera, sx, sy);
    }
}

// Moves nothing itself: the way back is left to the rigs' own steps.
void CameraTargetSwitch::Release()
{
    if (tweensupport::IsAlive(mainRig) && tweensupport::IsAlive(secondaryRig))
    {
        mainRig->ResumeFollow();
        secondaryRig->ResumeFollow();
    }
}

// Accepts only a text that is one whole decimal number in range: 7 and -7 pass, while 7a, +7, a
// leading space and an empty text fail. For 7a the value has already been written as 7, so the
// caller must check the result before using it.
bool CameraTargetSwitch::ParseSensorArgument(ManagedString* text, int32_t* value)
{
    if (text == nullptr)
        return false;
    const std::string utf8 = mr::StringToUtf8(text);
    if (utf8.empty())
        return false;
    const char* first = utf8.data();
    const char* last = first + utf8.size();
    const auto result = std::from_chars(first, last, *value);
    return result.ec == std::errc() && result.ptr == last;
}

void CameraTargetSwitch::HandleEvent(ManagedObject* self, GameEvent* event)
{
    CameraTargetSwitch* sw = static_cast<CameraTargetSwitch*>(self);
    if (!tweensupport::IsAlive(sw->watchedObject) || event == nullptr || event->type == nullptr)
        return;
    const std::string type = mr::StringToUtf8(event->type);
    if (type == kCameraSensorEvent)
    {
        int32_t value = 0;
        // The event must name the watched object itself and carry this switch's number, so
        // switches watching other sensors stay unmoved.
        if (event->data == static_cast<ManagedObject*>(sw->watchedObject) && ParseSensorArgument(event->argument, &value) &&
            value == sw->sensorValue)
            sw->Focus(Bool::From(true));
        return;
    }
    const bool started = type == kCameraStoryStarted;
    if (!started && type != kCameraStoryEnded)
        return;
    // Story events carry a component, not the object, so the world's table decides whether it
    // belongs to the watched object; without that table they are ignored.
    const GameWorldServices* world = GetGameWorldServices();
    if (world == nullptr || world->isStoryComponentOf == nullptr || !world->isStoryComponentOf(event->data, sw->watchedObject))
        return;
    if (started)
        sw->Focus(Bool::From(true));
    else
        sw->Release();
}

List<ManagedString*>* CameraTargetSwitch::GetEventTypes(ManagedObject*)
{
    return EventTypeList({kCameraSensorEvent, kCameraStoryStarted, kCameraStoryEnded});
}

// --- CameraZoomByLevel ---

Bool CameraZoomByLevel::IsShownThisRun() { return mr::StaticsOf<CameraZoomByLevel, CameraZoomStatics>().shownThisRun; }

void CameraZoomByLevel::SetShownThisRun(Bool shown)
{
    mr::StaticsOf<CameraZoomByLevel, CameraZoomStatics>().shownThisRun = Bool::From(shown.IsTrue());
}

// Each missing link answers false: the table, its entry, the ids or the level's record. True needs
// the whole id list set in the record of the current level.
bool CameraZoomByLevel::ItemsPresent(QuarnEngine::GameObject* object)
{
    const GameWorldServices* world = GetGameWorldServices();
    if (world == nullptr || world->actorFlagItemIds == nullptr)
        return false;
    ManagedArrayOf<int32_t>* ids = world->actorFlagItemIds(object);
    if (ids == nullptr)
        return false;
    LevelStateManager* state = LevelStateManager::Instance();
    LevelRecord* record = state->GetLevelRecord(state->GetCurrentLevelId());
    return record != nullptr && record->AllSet(ids).IsTrue();
}

// Items already set when the object starts count as a focus already shown, so it is not played
// again. The flag is static and shared by the instances, and one that is already up is left alone.
void CameraZoomByLevel::Start()
{
    if (!IsShownThisRun().IsTrue())
        SetShownThisRun(Bool::From(ItemsPresent(get_gameObject())));
}

void CameraZoomByLevel::ActorFlagChanged(ManagedObject* flag)
{
    const GameWorldServices* world = GetGameWorldServices();
    bool isSet = false;
    if (world == nullptr || world->readActorFlag == nullptr || !world->readActorFlag(flag, &isSet))
        return;
    if (!isSet || IsShownThisRun().IsTrue())
        return;
    GameAction* show = mr::DelegateFromFunction<GameAction>(this, &ZoomShowFocus);
    StartCoroutine(CoroutineHelpers::DelayedAction(this, show, kZoomFocusDelay));
}

void CameraZoomByLevel::ShowFocus()
{
    // Focus comes before the mark, so a missing targetSwitch, caught by CheckNull, leaves the
    // focus unshown.
    mr::CheckNull(targetSwitch)->Focus(Bool::From(true));
    SetShownThisRun(Bool::From(true));
    GameAction* end = mr::DelegateFromFunction<GameAction>(this, &ZoomEndFocus);
    StartCoroutine(CoroutineHelpers::DelayedAction(this, end, kZoomHoldTime));
}

void CameraZoomByLevel::EndFocus() { mr::CheckNull(targetSwitch)->Release(); }

// --- Registration ---

namespace
{
// The entries follow the order of EventListenerVTable; Implements takes the tables' addresses, so
// they have static storage.
const EventListenerVTable kRigAsListener = {&CameraRig::HandleEvent, &CameraRig::GetEventTypes};
const EventListenerVTable kSwitchAsListener = {&CameraTargetSwitch::HandleEvent, &CameraTargetSwitch::GetEventTypes};
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(CameraRig)
{
    using namespace gamecore;
    typedef CameraRig R;
    const uint32_t kSerialized = kFieldAttrPublic;
    builder.Name("", "CameraRig").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&R::Construct);
    builder.Implements<EventListener>(&kRigAsListener);
    builder.Field("deadZoneX", &R::deadZoneX, kSerialized).Field("deadZoneY", &R::deadZoneY, kSerialized);
    builder.Field("speedX", &R::speedX, kSerialized).Field("speedY", &R::speedY, kSerialized);
    builder.Field("minX", &R::minX, kSerialized).Field("minY", &R::minY, kSerialized);
    builder.Field("maxX", &R::maxX, kSerialized).Field("maxY", &R::maxY, kSerialized);
    builder.Field("targetScale", &R::targetScale, kSerialized).Field("targetTag", &R::targetTag, kSerialized);
    builder.Field("target", &R::target, kSerialized).Field("follow", &R::follow, kSerialized);
    builder.Field("offset", &R::offset, kSerialized).Field("fixedPoint", &R::fixedPoint, kSerialized);
    builder.Method("GetTarget", &R::GetTarget, kGamePublic).Method("BeginFollow", &R::BeginFollow, kGamePublic);
    builder.Method("SnapToTarget", &R::SnapToTarget, kGamePublic).Method("StopFollow", &R::StopFollow, kGamePublic);
    builder.Method("ResumeFollow", &R::ResumeFollow, kGamePublic);
    builder.Method("MoveTowardsTarget", &R::MoveTowardsTarget, kGamePublic).Method("FollowStep", &R::FollowStep, kGamePublic);
    builder.Method("MoveToFixedPoint", &R::MoveToFixedPoint, kGamePublic).Method("SetBounds", &R::SetBounds, kGamePublic);
    builder.Method("OnEnable", &R::OnEnable, kGamePrivate).Method("OnDisable", &R::OnDisable, kGamePrivate);
    builder.Method("LateUpdate", &R::LateUpdate, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(MainCameraRef)
{
    using namespace gamecore;
    typedef MainCameraRef M;
    const uint32_t kSerialized = kFieldAttrPublic;
    builder.Name("", "MainCameraRef").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("maxX", &M::maxX, kSerialized).Field("maxY", &M::maxY, kSerialized);
    builder.Field("minX", &M::minX, kSerialized).Field("minY", &M::minY, kSerialized);
    builder.Method("Start", &M::Start, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(ComponentRefs)
{
    using namespace gamecore;
    typedef ComponentRefs C;
    builder.Name("", "ComponentRefs").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Statics<ComponentRefsCameraStatics>();
    builder.StaticField("camera", &ComponentRefsCameraStatics::camera);
    builder.Method("GetCamera", &C::GetCamera, kGamePublic).Method("Awake", &C::Awake, kGamePrivate);
    builder.Method("OnDestroy", &C::OnDestroy, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(CameraTargetSwitch)
{
    using namespace gamecore;
    typedef CameraTargetSwitch S;
    const uint32_t kSerialized = kFieldAttrPublic;
    builder.Name("", "CameraTargetSwitch").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&S::Construct);
    builder.Implements<EventListener>(&kSwitchAsListener);
    builder.Field("focusPoint", &S::focusPoint, kSerialized).Field("watchedObject", &S::watchedObject, kSerialized);
    builder.Field("sensorValue", &S::sensorValue, kSerialized).Field("snapOnStart", &S::snapOnStart, kSerialized);
    builder.Field("arrivalGateId", &S::arrivalGateId, kSerialized).Field("tweenTime", &S::tweenTime, kSerialized);
    builder.Field("saveValue", &S::saveValue, kSerialized);
    // Registered without the public attribute, since Start fills these and they are not settings.
    builder.Field("mainCamera", &S::mainCamera).Field("secondaryCamera", &S::secondaryCamera);
    builder.Field("mainRig", &S::mainRig).Field("secondaryRig", &S::secondaryRig).Field("listening", &S::listening);
    builder.Method("Start", &S::Start, kGamePrivate).Method("OnDestroy", &S::OnDestroy, kGamePrivate);
    builder.Method("Focus", &S::Focus, kGamePublic).Method("Release", &S::Release, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(CameraZoomByLevel)
{
    using namespace gamecore;
    typedef CameraZoomByLevel Z;
    builder.Name("", "CameraZoomByLevel").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Statics<CameraZoomStatics>();
    builder.StaticField("shownThisRun", &CameraZoomStatics::shownThisRun);
    builder.Field("targetSwitch", &Z::targetSwitch, kFieldAttrPublic);
    builder.Method("Start", &Z::Start, kGamePrivate);
    // The registered name has the same text as kActorFlagMessage; change the two together.
    builder.Method("ActorFlagChanged", &Z::ActorFlagChanged, kGamePublic);
    builder.Method("ShowFocus", &Z::ShowFocus, kGamePrivate).Method("EndFocus", &Z::EndFocus, kGamePrivate);
    builder.Method("IsShownThisRun", &Z::IsShownThisRun, kGamePublic);
    builder.Method("SetShownThisRun", &Z::SetShownThisRun, kGamePublic);
}
