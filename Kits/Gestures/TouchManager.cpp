/*
 * Turns touch records into events and gesture calls. Update and InjectTouch both end in
 * ProcessChanges, which first brings the table of tracked touches up to date for the whole batch
 * and only then calls out: the manager's event for a phase, then the gestures each touch captured
 * when it began. HitTest picks the object a touch belongs to and GesturesOn lists its gestures;
 * that choice holds until the touch ends. One static reference marks the active manager: Awake
 * claims it, OnDestroy gives it up, and Update does nothing in any other manager.
 */
#include "Kits/Gestures/TouchManager.h"

#include <cstdio>

#include "Kits/Gestures/Gesture.h"
#include "Kits/Gestures/GestureSupport.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

namespace Gestures
{
namespace
{
struct TouchManagerStatics
{
    TouchManager* instance;
};

// The struct asked for here must be the one the type's definition passes to Statics below.
TouchManagerStatics& ManagerStatics()
{
    return mr::StaticsOf<TouchManager, TouchManagerStatics>();
}

// One change of one touch as the frame reports it.
struct TouchChange
{
    int32_t id;
    QuarnEngine::TouchPhase phase;
    QuarnEngine::Vector2 position;
};

// The format must hold one %d and then one %s, as both arguments are passed each time; a caller
// with nothing to add passes "". Text beyond 159 characters is cut off.
void Warn(const char* format, int32_t id, const char* what)
{
    char text[160];
    std::snprintf(text, sizeof(text), format, static_cast<int>(id), what);
    QuarnEngine::ScriptDebug::ReportWarning(mr::StringFromUtf8(text));
}

// The words fit the warning for an unknown touch, as in "touch 4 was cancelled without beginning;
// dropped".
const char* PhaseWord(QuarnEngine::TouchPhase phase)
{
    switch (phase)
    {
        case QuarnEngine::TouchPhase::Moved: return "moved";
        case QuarnEngine::TouchPhase::Ended: return "ended";
        case QuarnEngine::TouchPhase::Canceled: return "was cancelled";
        default: return "changed";
    }
}

ManagedArrayOf<TouchPoint*>* NewTouchArray(int32_t length)
{
    return static_cast<ManagedArrayOf<TouchPoint*>*>(mr::ArrayNew(mr::ClassOf<TouchPoint>(), length));
}

ManagedArrayOf<Gesture*>* NewGestureArray(int32_t length)
{
    return static_cast<ManagedArrayOf<Gesture*>*>(mr::ArrayNew(mr::ClassOf<Gesture>(), length));
}

// The first `count` touches of the list as an event's arguments.
TouchEventArgs* ArgsOf(ManagedArrayOf<TouchPoint*>* list, int32_t count)
{
    // Handlers get an array of their own with the exact length, while the working lists are as
    // long as the whole batch. With 5 changes of which 2 are moves, the event carries 2 touches,
    // not 2 and three nulls. The TouchPoint objects themselves are shared with the table.
    TouchEventArgs* args = mr::New<TouchEventArgs>();
    args->touches = NewTouchArray(count);
    for (int32_t i = 0; i < count; ++i)
        args->touches->Set(i, list->Get(i));
    return args;
}

// At most one slot can match, since a touch that begins with a tracked id is dropped. Free slots
// are null, so that test comes before the id is read.
int32_t SlotOf(ManagedArrayOf<TouchPoint*>* tracked, int32_t id)
{
    for (int32_t i = 0; i < tracked->length; ++i)
    {
        TouchPoint* touch = tracked->Get(i);
        if (touch != nullptr && touch->id == id)
            return i;
    }
    return -1;
}

// Takes the lowest free slot: with 0 and 2 in use it returns 1. A slot number says nothing about
// the finger id; -1 means the table is full.
int32_t FreeSlot(ManagedArrayOf<TouchPoint*>* tracked)
{
    for (int32_t i = 0; i < tracked->length; ++i)
        if (tracked->Get(i) == nullptr)
            return i;
    return -1;
}

enum GestureCall
{
    kCallBegan,
    kCallMoved,
    kCallEnded,
    kCallCancelled,
};

// Tells the touch's gestures; one whose object is gone is let go.
void TellGestures(TouchPoint* touch, GestureCall call, bool overObject)
{
    // Null when the touch landed on nothing that holds gestures; such a touch reaches the
    // manager's events only.
    ManagedArrayOf<Gesture*>* gestures = touch->gestures;
    if (gestures == nullptr)
        return;
    for (int32_t i = 0; i < gestures->length; ++i)
    {
        Gesture* gesture = gestures->Get(i);
        if (gesture == nullptr)
            continue;
        if (!IsAlive(gesture))
        {
            // The list dates from the start of the touch, so a gesture may have been destroyed
            // since. Emptying its slot lets later changes of this touch pass over it. One that was
            // merely disabled since then is still told, as enabled is tested only when the list is
            // made.
            gestures->Set(i, nullptr);
            continue;
        }
        // Caught for each gesture, so one that raises does not keep the others on the object from
        // hearing the change.
        try
        {
            switch (call)
            {
                case kCallBegan: gesture->TouchBegan(touch); break;
                case kCallMoved: gesture->TouchMoved(touch); break;
                case kCallEnded: gesture->TouchEnded(touch, Bool::From(overObject)); break;
                case kCallCancelled: gesture->TouchCancelled(touch); break;
            }
        }
        catch (const mr::RaisedException& raised)
        {
            LogHandlerException(raised);
        }
    }
}

// The four lists belong to the call and only the table is shared. A handler that injects a touch
// therefore runs a complete inner call, events included, before the outer one goes on with its own
// lists.
void ProcessChanges(TouchManager* manager, const TouchChange* changes, int32_t count)
{
    // Made on first use. The length never changes afterwards, and that is what enforces the limit
    // of kMaxTouches.
    if (manager->tracked == nullptr)
        manager->tracked = NewTouchArray(TouchManager::kMaxTouches);
    ManagedArrayOf<TouchPoint*>* tracked = manager->tracked;
    // Each list has room for the whole batch, since all changes may be of one phase.
    ManagedArrayOf<TouchPoint*>* began = NewTouchArray(count);
    ManagedArrayOf<TouchPoint*>* moved = NewTouchArray(count);
    ManagedArrayOf<TouchPoint*>* ended = NewTouchArray(count);
    ManagedArrayOf<TouchPoint*>* cancelled = NewTouchArray(count);
    int32_t beganCount = 0, movedCount = 0, endedCount = 0, cancelledCount = 0;
    // Read once, so touches that begin in the same batch share one start time. Unscaled time keeps
    // running when the game's time scale is 0.
    const float now = QuarnEngine::Time::get_unscaledTime();

    // Touches that end free their slots before new ones take them.
    for (int32_t i = 0; i < count; ++i)
    {
        const TouchChange& change = changes[i];
        if (change.phase != QuarnEngine::TouchPhase::Ended && change.phase != QuarnEngine::TouchPhase::Canceled &&
            change.phase != QuarnEngine::TouchPhase::Moved)
            continue;
        const int32_t slot = SlotOf(tracked, change.id);
        if (slot < 0)
        {
            Warn("TouchManager: touch %d %s without beginning; dropped", change.id, PhaseWord(change.phase));
            continue;
        }
        TouchPoint* touch = tracked->Get(slot);
        // Must come before the new position is stored. A touch at (10, 10) that moves to (14, 10)
        // keeps (10, 10) as its previous position; a release updates both in the same way.
        touch->previousPosition = touch->position;
        touch->position = change.position;
        if (change.phase == QuarnEngine::TouchPhase::Moved)
        {
            moved->Set(movedCount++, touch);
            continue;
        }
        // The touch leaves the table here but lives on in its list, so the events and gestures
        // below still receive it.
        tracked->Set(slot, nullptr);
        if (change.phase == QuarnEngine::TouchPhase::Ended)
            ended->Set(endedCount++, touch);
        else
            cancelled->Set(cancelledCount++, touch);
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const TouchChange& change = changes[i];
        if (change.phase != QuarnEngine::TouchPhase::Began)
            continue;
        // The first pass has already freed the ended ids, so an id that ends and begins in one
        // batch is accepted and gets a new TouchPoint. Likewise, with ten touches down, one end
        // and one begin in the same batch both go through.
        if (SlotOf(tracked, change.id) >= 0)
        {
            Warn("TouchManager: touch %d began while already down; dropped%s", change.id, "");
            continue;
        }
        const int32_t slot = FreeSlot(tracked);
        if (slot < 0)
        {
            Warn("TouchManager: touch %d began with %s touches down; dropped", change.id, "the most");
            continue;
        }
        TouchPoint* touch = mr::New<TouchPoint>();
        touch->id = change.id;
        // All three start out equal, so the difference between current and previous position is
        // zero until the first move.
        touch->position = touch->previousPosition = touch->startPosition = change.position;
        touch->startTime = now;
        // Tested once, when the touch begins. Moving onto another object later changes neither the
        // target nor the gestures.
        touch->target = TouchManager::HitTest(change.position, manager->layerMask);
        touch->gestures = touch->target != nullptr ? TouchManager::GesturesOn(touch->target) : nullptr;
        tracked->Set(slot, touch);
        began->Set(beganCount++, touch);
    }

    // The manager's events, each followed by what the gestures hear.
    if (beganCount > 0)
    {
        // The table is already final for the batch when handlers run: in a TouchesEnded handler,
        // FindTouch returns null for the ended touch unless its id has begun again. Begins are
        // announced before moves, ends and cancellations, although ends were taken out of the
        // table first.
        RaiseTouchEvent(manager->touchesBegan, manager, ArgsOf(began, beganCount));
        for (int32_t i = 0; i < beganCount; ++i)
            TellGestures(began->Get(i), kCallBegan, true);
    }
    if (movedCount > 0)
    {
        RaiseTouchEvent(manager->touchesMoved, manager, ArgsOf(moved, movedCount));
        for (int32_t i = 0; i < movedCount; ++i)
            TellGestures(moved->Get(i), kCallMoved, true);
    }
    if (endedCount > 0)
    {
        RaiseTouchEvent(manager->touchesEnded, manager, ArgsOf(ended, endedCount));
        for (int32_t i = 0; i < endedCount; ++i)
        {
            TouchPoint* touch = ended->Get(i);
            // The release counts as over the object when the point still
            // hits the same holder.
            const bool over = touch->target != nullptr && IsAlive(touch->target) &&
                              TouchManager::HitTest(touch->position, manager->layerMask) == touch->target;
            // Only the ended call uses this flag; the other calls ignore the value they pass.
            TellGestures(touch, kCallEnded, over);
        }
    }
    if (cancelledCount > 0)
    {
        RaiseTouchEvent(manager->touchesCancelled, manager, ArgsOf(cancelled, cancelledCount));
        for (int32_t i = 0; i < cancelledCount; ++i)
            TellGestures(cancelled->Get(i), kCallCancelled, false);
    }
}
}  // namespace

void LogHandlerException(const mr::RaisedException& raised)
{
    QuarnEngine::ScriptDebug::ReportException(static_cast<System::Exception*>(raised.Exception()));
}

void RaiseTouchEvent(TouchEventHandler* handlers, ManagedObject* sender, TouchEventArgs* args)
{
    // An empty handler list does nothing. All handlers receive the same args object, so a change
    // one makes to it is visible to the next.
    ForEachDelegatePart(handlers, [&](System::Delegate* part) { TouchEventHandler::CallPart(part, sender, args); });
}

void TouchManager::Construct(ManagedObject* self)
{
    // All 32 bits set, so every layer is hit until a script narrows the mask.
    static_cast<TouchManager*>(self)->layerMask = -1;
}

TouchManager* TouchManager::get_Instance()
{
    TouchManagerStatics& statics = ManagerStatics();
    // A destroyed manager can still be referenced here. Clearing the reference gives callers a
    // true null, so plain pointer tests such as the one in Awake work.
    if (statics.instance != nullptr && !IsAlive(statics.instance))
        statics.instance = nullptr;
    return statics.instance;
}

void TouchManager::Awake()
{
    TouchManager* current = get_Instance();
    if (current != nullptr && current != this)
    {
        QuarnEngine::ScriptDebug::ReportWarningWithContext(
            mr::StringFromUtf8("TouchManager: another touch manager is active; this one stays idle"), this);
        // Leaves the reference with the first manager; Update compares against it and so never
        // reads the engine's touches for this one.
        return;
    }
    ManagerStatics().instance = this;
}

void TouchManager::OnDestroy()
{
    // Touches still down end as cancelled for the gestures, silently.
    if (tracked != nullptr)
    {
        for (int32_t i = 0; i < tracked->length; ++i)
        {
            TouchPoint* touch = tracked->Get(i);
            if (touch == nullptr)
                continue;
            // Cleared before the gestures are told, so code they run no longer finds the touch in
            // the table.
            tracked->Set(i, nullptr);
            TellGestures(touch, kCallCancelled, false);
        }
    }
    // An idle manager that is destroyed must not take the reference from the active one.
    if (ManagerStatics().instance == this)
        ManagerStatics().instance = nullptr;
}

void TouchManager::Update()
{
    // Without this test two managers would each report every engine touch.
    if (get_Instance() != this)
        return;
    ProcessEngineTouches();
}

void TouchManager::ProcessEngineTouches()
{
    const int32_t count = QuarnEngine::Input::get_touchCount();
    if (count <= 0)
        return;
    // The engine keeps at most 128 touches a frame.
    TouchChange changes[128];
    int32_t used = 0;
    for (int32_t i = 0; i < count && used < 128; ++i)
    {
        const QuarnEngine::Touch touch = QuarnEngine::Input::GetTouch(i);
        // Skipped records take no room in the buffer, and a frame of resting fingers alone ends
        // without making any lists.
        if (touch.m_Phase == QuarnEngine::TouchPhase::Stationary)
            continue;
        changes[used++] = TouchChange{touch.m_FingerId, touch.m_Phase, touch.m_Position};
    }
    if (used > 0)
        ProcessChanges(this, changes, used);
}

Bool TouchManager::InjectTouch(int32_t id, QuarnEngine::TouchPhase phase, QuarnEngine::Vector2 position)
{
    if (phase == QuarnEngine::TouchPhase::Stationary)
        return Bool::From(true);
    const int32_t before = get_ActiveTouchCount();
    // Looked up before the change is handled, because an end or a cancellation frees the slot and
    // the id could not be found afterwards.
    const bool known = tracked != nullptr && SlotOf(tracked, id) >= 0;
    const TouchChange change{id, phase, position};
    ProcessChanges(this, &change, 1);
    const int32_t after = get_ActiveTouchCount();
    // A dropped begin leaves the count as it was: with ten touches down an eleventh gives 10
    // before and 10 after, hence false.
    if (phase == QuarnEngine::TouchPhase::Began)
        return Bool::From(after == before + 1);
    return Bool::From(known);
}

int32_t TouchManager::get_ActiveTouchCount()
{
    int32_t count = 0;
    if (tracked != nullptr)
        for (int32_t i = 0; i < tracked->length; ++i)
            count += tracked->Get(i) != nullptr ? 1 : 0;
    return count;
}

TouchPoint* TouchManager::FindTouch(int32_t id)
{
    const int32_t slot = tracked != nullptr ? SlotOf(tracked, id) : -1;
    return slot >= 0 ? tracked->Get(slot) : nullptr;
}

Bool TouchManager::ScreenToWorld(QuarnEngine::Vector2 screen, QuarnEngine::Vector2& world)
{
    QuarnEngine::Camera* camera = QuarnEngine::Camera::get_main();
    // On failure world is left unset, so callers must check the result before using it.
    if (!IsAlive(camera))
        return Bool::From(false);
    // The depth of the world's plane z = 0 in front of the camera (an
    // orthographic camera ignores it).
    const QuarnEngine::Vector3 eye = camera->get_transform()->get_position();
    // A camera at z = -10 gives a depth of 10, which reaches the plane z = 0 when the camera looks
    // straight along the z axis.
    const QuarnEngine::Vector3 point = camera->ScreenToWorldPoint(QuarnEngine::Vector3(screen.x, screen.y, -eye.z));
    world = QuarnEngine::Vector2(point.x, point.y);
    return Bool::From(true);
}

ManagedArrayOf<Gesture*>* TouchManager::GesturesOn(QuarnEngine::GameObject* holder)
{
    ManagedArrayOf<QuarnEngine::Component*>* found =
        IsAlive(holder) ? holder->GetComponents(quarnapi::TypeOf<Gesture>()) : nullptr;
    const int32_t count = found != nullptr ? found->length : 0;
    // Counted first so that the array has no null slots: three gestures with one disabled give
    // length 2. Both loops must apply the same test, or the second could write past the end or
    // leave gaps.
    int32_t live = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        auto* gesture = static_cast<Gesture*>(found->Get(i));
        live += IsAlive(gesture) && gesture->get_enabled().IsTrue() ? 1 : 0;
    }
    ManagedArrayOf<Gesture*>* gestures = NewGestureArray(live);
    int32_t at = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        auto* gesture = static_cast<Gesture*>(found->Get(i));
        if (IsAlive(gesture) && gesture->get_enabled().IsTrue())
            gestures->Set(at++, gesture);
    }
    return gestures;
}

QuarnEngine::GameObject* TouchManager::HitTest(QuarnEngine::Vector2 screen, int32_t layerMask)
{
    QuarnEngine::Vector2 world;
    if (!ScreenToWorld(screen, world).IsTrue())
        return nullptr;
    QuarnEngine::Collider2D* collider = QuarnEngine::Physics2D::OverlapPoint(world, layerMask);
    if (!IsAlive(collider))
        return nullptr;
    // Starts at the collider's own object and climbs until a holder is found or the root has no
    // parent.
    QuarnEngine::Transform* node = collider->get_gameObject()->get_transform();
    while (IsAlive(node))
    {
        QuarnEngine::GameObject* object = node->get_gameObject();
        ManagedArrayOf<QuarnEngine::Component*>* gestures = object->GetComponents(quarnapi::TypeOf<Gesture>());
        // Enabled is not tested here, so an object whose gestures are all disabled still ends the
        // climb. It becomes the target, and GesturesOn then returns an empty array for it.
        if (gestures != nullptr && gestures->length > 0)
            return object;
        node = node->GetParent();
    }
    return nullptr;
}
}  // namespace Gestures

QUARN_DEFINE_MANAGED_TYPE(Gestures::TouchPoint)
{
    typedef Gestures::TouchPoint T;
    builder.Name("Gestures", "TouchPoint").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("id", &T::id).Field("position", &T::position).Field("previousPosition", &T::previousPosition);
    builder.Field("startPosition", &T::startPosition).Field("startTime", &T::startTime);
    builder.Field("target", &T::target).Field("gestures", &T::gestures);
    builder.Method("get_Id", &T::get_Id).Method("get_Position", &T::get_Position);
    builder.Method("get_PreviousPosition", &T::get_PreviousPosition).Method("get_StartPosition", &T::get_StartPosition);
    builder.Method("get_StartTime", &T::get_StartTime).Method("get_Target", &T::get_Target);
}

QUARN_DEFINE_MANAGED_TYPE(Gestures::TouchEventArgs)
{
    typedef Gestures::TouchEventArgs A;
    builder.Name("Gestures", "TouchEventArgs").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("touches", &A::touches);
    builder.Method("get_Touches", &A::get_Touches);
}

QUARN_DEFINE_MANAGED_TYPE(Gestures::TouchEventHandler)
{
    mr::DescribeDelegate(builder, "Gestures", "TouchEventHandler");
}

QUARN_DEFINE_MANAGED_TYPE(Gestures::TouchManager)
{
    typedef Gestures::TouchManager M;
    builder.Name("Gestures", "TouchManager").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Constructor(&M::Construct);
    builder.Statics<Gestures::TouchManagerStatics>();
    builder.StaticField("instance", &Gestures::TouchManagerStatics::instance);
    builder.Field("layerMask", &M::layerMask, kFieldAttrPublic).Field("tracked", &M::tracked);
    builder.Field("touchesBegan", &M::touchesBegan).Field("touchesMoved", &M::touchesMoved);
    builder.Field("touchesEnded", &M::touchesEnded).Field("touchesCancelled", &M::touchesCancelled);
    // The static methods pass their attributes explicitly; the instance methods use the builder's
    // default.
    builder.Method("get_Instance", &M::get_Instance, kMethodAttrPublic);
    builder.Method("Awake", &M::Awake).Method("OnDestroy", &M::OnDestroy).Method("Update", &M::Update);
    builder.Method("InjectTouch", &M::InjectTouch).Method("get_ActiveTouchCount", &M::get_ActiveTouchCount);
    builder.Method("FindTouch", &M::FindTouch);
    builder.Method("get_LayerMask", &M::get_LayerMask).Method("set_LayerMask", &M::set_LayerMask);
    builder.Method("add_TouchesBegan", &M::add_TouchesBegan).Method("remove_TouchesBegan", &M::remove_TouchesBegan);
    builder.Method("add_TouchesMoved", &M::add_TouchesMoved).Method("remove_TouchesMoved", &M::remove_TouchesMoved);
    builder.Method("add_TouchesEnded", &M::add_TouchesEnded).Method("remove_TouchesEnded", &M::remove_TouchesEnded);
    builder.Method("add_TouchesCancelled", &M::add_TouchesCancelled);
    builder.Method("remove_TouchesCancelled", &M::remove_TouchesCancelled);
    builder.Method("HitTest", &M::HitTest, kMethodAttrPublic);
    builder.Method("GesturesOn", &M::GesturesOn, kMethodAttrPublic);
}
