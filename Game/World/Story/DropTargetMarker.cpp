/*
 * Moves a marker object from target to target as hub events arrive and plays its show and hide
 * states. OnEnable and OnDisable add and remove the hub listener, and the hub then calls the
 * static HandleEvent through the listener table registered with the type. A shown event re-parents
 * the marker before ShowAt runs, and the shown flag decides there whether it also moves and
 * replays. A cleared event goes to HideMarker, which resets that flag and so arms the next full
 * show.
 */
#include "Game/World/Story/DropTargetMarker.h"

#include "Game/Core/GameCorePrivate.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

using System::Collections::Generic::List;

const char* const kDropMarkerShowState = "DropMarkerShow";
const char* const kDropMarkerHideState = "DropMarkerHide";

namespace
{
const EventListenerVTable kDropMarkerAsListener = {&DropTargetMarker::HandleEvent, &DropTargetMarker::GetEventTypes};

// These values are positions in the name lists of GetEventTypes and HandleEvent: "DropTargetShown"
// stands first and gives 0, "DropTargetCleared" gives 1. Reorder the lists and this enum together.
enum DropMarkerCase
{
    kDropCaseShown = 0,
    kDropCaseCleared = 1,
};
}  // namespace

void DropTargetMarker::Awake()
{
    animator = get_gameObject()->GetComponent<QuarnEngine::Animator>();
}

void DropTargetMarker::OnEnable()
{
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
}

void DropTargetMarker::OnDisable()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

void DropTargetMarker::ShowAt(QuarnEngine::Vector2 point)
{
    // With targets at (3, 1) and then (6, 2) and no clear between, the second call ends here and
    // the marker stays at (3, 1).
    if (shown.IsTrue())
        return;
    shown = Bool::From(true);
    // Activation comes before the animator check, because an object that was never active runs
    // Awake during this call, and Awake fills animator.
    get_gameObject()->SetActive(Bool::From(true));
    if (LevelObjectAlive(animator))
        animator->Play(mr::StringFromUtf8(kDropMarkerShowState), -1, 0.0f);
    get_transform()->set_position(QuarnEngine::Vector3(point.x, point.y, 0.0f));
}

void DropTargetMarker::HideMarker()
{
    shown = Bool::From(false);
    if (LevelObjectAlive(animator))
        animator->Play(mr::StringFromUtf8(kDropMarkerHideState));
}

List<ManagedString*>* DropTargetMarker::GetEventTypes(ManagedObject*)
{
    return WorldEventTypes({"DropTargetShown", "DropTargetCleared"});
}

void DropTargetMarker::HandleEvent(ManagedObject* self, GameEvent* event)
{
    DropTargetMarker* marker = static_cast<DropTargetMarker*>(self);
    switch (WorldEventCase(event, mr::StaticsOf<DropTargetMarker, WorldEventStatics>().eventCases,
                           {"DropTargetShown", "DropTargetCleared"}))
    {
    case kDropCaseShown:
    {
        // Data of another type gives null from the cast, so the check below leaves the marker
        // under its present parent.
        WorldTouchController* target = mr::As<WorldTouchController>(event->GetData());
        if (!LevelObjectAlive(target))
            return;
        QuarnEngine::Transform* place = target->get_transform();
        marker->get_transform()->SetParent(place);
        const QuarnEngine::Vector3 at = place->get_position();
        // The position passed is the target's world position with z dropped, as ShowAt sets the
        // marker's world position whatever its parent is.
        marker->ShowAt(QuarnEngine::Vector2(at.x, at.y));
        return;
    }
    case kDropCaseCleared:
        marker->HideMarker();
        return;
    default:
        return;
    }
}

// GetEventTypes and HandleEvent are not listed as methods here; the hub reaches them through the
// EventListener table.
QUARN_DEFINE_MANAGED_TYPE(DropTargetMarker)
{
    using namespace gamecore;
    typedef DropTargetMarker D;
    builder.Name("", "DropTargetMarker").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("animator", &D::animator).Field("shown", &D::shown);
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    builder.Implements<EventListener>(&kDropMarkerAsListener);
    builder.Method("Awake", &D::Awake, kGamePrivate).Method("OnEnable", &D::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &D::OnDisable, kGamePrivate);
    builder.Method("ShowAt", &D::ShowAt, kGamePublic).Method("HideMarker", &D::HideMarker, kGamePublic);
}

void AddDropTargetMarkerClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<DropTargetMarker>();
}
