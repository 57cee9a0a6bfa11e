/*
 * Turns raw touch events into touch-down, touch-up and double-tap callbacks, and shows a marker
 * with a sound at double taps. SetListening binds the handlers to the touch manager through small
 * free functions. A began event passes the world and UI filters before it is stored in
 * activeTouches, and move and end events act only on touches found there. The start point and time
 * saved at the beginning, and the last quick tap saved at an end, are what later ends are judged
 * against. The blocks at the bottom describe the types to the managed runtime.
 */
#include "Game/Visuals/TouchPickRouter.h"
#include "Game/Tween/TweenSupport.h"

#include <cmath>

#include "Game/Audio/SoundPlayer.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/ResourceCache.h"
#include "Kits/Gestures/TouchManager.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedPhysics2D.h"

using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

const char* const kTouchPickPieceLayer = "Piece";
const char* const kTouchPickHeroLayer = "Hero";
const char* const kTapMarkerPrefabPath = "TapMarker";
const char* const kTapMarkerStateName = "TapMarkerShow";
const char* const kTapSoundName = "Tap";

namespace
{
// In screen pixels, from the touch's start to its end, so a finger that wanders and comes back
// still counts as unmoved. The limit itself is excluded: from (100, 100), an end at (101, 101) is
// 1.41 away and taps, while (102, 100) is exactly 2 away and does not.
const float kTapMoveLimit = 2.0f;
const float kDoubleTapSeconds = 0.5f;
// Measured between the start points of two separate touches, hence far looser than the limit
// within one touch.
const float kDoubleTapDistance = 80.0f;
const float kQuickTapSeconds = 0.2f;

typedef System::Collections::Generic::Dictionary<int32_t, ManagedObject*> RouterTouchTable;

float PixelDistance(Vector2 a, Vector2 b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The layer's bit, its index taken modulo 32 (a missing layer's -1 selects
// layer 31).
int32_t RouterLayerBit(const char* name)
{
    const int32_t layer = QuarnEngine::LayerMask::NameToLayer(mr::StringFromUtf8(name));
    // The shift is done unsigned because layer 31 would overflow a signed 1. Layer 8 gives 256.
    return static_cast<int32_t>(1u << (static_cast<uint32_t>(layer) & 31u));
}

// The delegates are built from plain functions that take their target as first argument, so each
// handler method has a forwarder of this shape.
void RouterTouchesBegan(TouchPickRouter* router, ManagedObject* sender, Gestures::TouchEventArgs* args)
{
    router->OnTouchesBegan(sender, args);
}
void RouterTouchesMoved(TouchPickRouter* router, ManagedObject* sender, Gestures::TouchEventArgs* args)
{
    router->OnTouchesMoved(sender, args);
}
void RouterTouchesEnded(TouchPickRouter* router, ManagedObject* sender, Gestures::TouchEventArgs* args)
{
    router->OnTouchesEnded(sender, args);
}
void RouterTouchesCancelled(TouchPickRouter* router, ManagedObject* sender, Gestures::TouchEventArgs* args)
{
    router->OnTouchesCancelled(sender, args);
}

// Adds (or removes) the router's four handlers, the manager fetched anew for
// each event; nothing without a manager.
void WireRouterTouches(TouchPickRouter* router, bool add)
{
    // Each row keeps an event's add, remove and handler together, so that removal names the same
    // function that was added.
    typedef void (Gestures::TouchManager::*Wire)(Gestures::TouchEventHandler*);
    struct Step
    {
        Wire add;
        Wire remove;
        void (*function)(TouchPickRouter*, ManagedObject*, Gestures::TouchEventArgs*);
    };
    const Step steps[] = {
        {&Gestures::TouchManager::add_TouchesBegan, &Gestures::TouchManager::remove_TouchesBegan, &RouterTouchesBegan},
        {&Gestures::TouchManager::add_TouchesMoved, &Gestures::TouchManager::remove_TouchesMoved, &RouterTouchesMoved},
        {&Gestures::TouchManager::add_TouchesEnded, &Gestures::TouchManager::remove_TouchesEnded, &RouterTouchesEnded},
        {&Gestures::TouchManager::add_TouchesCancelled, &Gestures::TouchManager::remove_TouchesCancelled,
         &RouterTouchesCancelled},
    };
    // A fresh delegate is built for removal as well as for adding, so unsubscribing relies on
    // delegates matching by target and function, not by object identity.
    for (const Step& step : steps)
    {
        Gestures::TouchManager* manager = Gestures::TouchManager::get_Instance();
        if (manager == nullptr)
            continue;
        (manager->*(add ? step.add : step.remove))(
            mr::DelegateFromFunction<Gestures::TouchEventHandler>(router, step.function));
    }
}

// Null args raise here, but the returned array may itself be null, which each handler tests for.
ManagedArrayOf<Gestures::TouchPoint*>* RouterTouchesOf(Gestures::TouchEventArgs* args)
{
    return mr::CheckNull(args)->touches;
}

// Whether a touch starting at the world point lands on a world piece that
// keeps it: one without a world touch controller, or one whose controller
// can be targeted itself.
bool OnSelfHandledPiece(Vector2 world)
{
    const int32_t mask = RouterLayerBit(kTouchPickPieceLayer) | RouterLayerBit(kTouchPickHeroLayer);
    QuarnEngine::Collider2D* hit = QuarnEngine::Physics2D::OverlapPoint(world, mask);
    // Nothing on either layer lies under the point, so no piece claims the touch.
    if (!tweensupport::IsAlive(hit))
        return false;
    const GameWorldServices* worldServices = GetGameWorldServices();
    bool canBeTargeted = false;
    // The order matters: the table and its entry are tested before the call, and canBeTargeted is
    // read only after the call has reported a controller.
    if (worldServices == nullptr || worldServices->worldTouchControllerAnswer == nullptr ||
        !worldServices->worldTouchControllerAnswer(hit->get_gameObject(), &canBeTargeted))
        return true;
    return canBeTargeted;
}
}  // namespace

// --- The marker ---

void TapMarker::Awake()
{
    animator = get_gameObject()->GetComponent<QuarnEngine::Animator>();
}

void TapMarker::ShowAt(Vector2 point)
{
    get_transform()->set_position(Vector3(point.x, point.y, 0.0f));
    // A marker without an animator is only moved.
    if (tweensupport::IsAlive(animator))
        animator->Play(mr::StringFromUtf8(kTapMarkerStateName), -1, 0.0f);
}

// --- The router ---

float TouchPickRouter::Now()
{
    // With startTime 100 and a game time of 100.5 this gives 0.5. Values are comparable only
    // within one router.
    return QuarnEngine::Time::get_time() - startTime;
}

void TouchPickRouter::Construct(ManagedObject* self)
{
    TouchPickRouter* router = static_cast<TouchPickRouter*>(self);
    router->showTapMarker = Bool::From(true);
    router->lastTapTime = -INFINITY;
    router->startTime = QuarnEngine::Time::get_time();
    // The handlers and SetListening use the table without a null test, so it has to exist before
    // either runs.
    router->activeTouches = mr::New<RouterTouchTable>();
}

TouchPickRouter* TouchPickRouter::NewRouter()
{
    return static_cast<TouchPickRouter*>(mr::ObjectNewConstructed(mr::ClassOf<TouchPickRouter>()));
}

void TouchPickRouter::SetListening(Bool listen, Bool skipUi, Bool skipWorldPiece)
{
    // Runs even when listening is about to start, since a second subscription would call each
    // handler twice per event.
    WireRouterTouches(this, false);
    // A touch still held at this moment gets no onTouchUp later. The last quick tap is not reset,
    // so it can still pair with a tap made after this call.
    activeTouches->Clear();
    if (listen.IsTrue())
        WireRouterTouches(this, true);
    skipUiTest = skipUi;
    skipWorldPieceTest = skipWorldPiece;
}

void TouchPickRouter::SetShowTapMarker(Bool show)
{
    showTapMarker = show;
}

// Gives 0 or 1, because an accepted touch clears the table before it is added.
int32_t TouchPickRouter::GetActiveTouchCount()
{
    return activeTouches->get_Count();
}

Vector2 TouchPickRouter::ScreenToWorld(Vector2 screen)
{
    QuarnEngine::Camera* camera = QuarnEngine::Camera::get_main();
    if (!tweensupport::IsAlive(camera))
        mr::RaiseNullReference();
    const Vector3 world = camera->ScreenToWorldPoint(Vector3(screen.x, screen.y, 0.0f));
    return Vector2(world.x, world.y);
}

void TouchPickRouter::ShowTapMarker(Vector2 world)
{
    // Tests for a live object, not just a non-null pointer, so a marker that has been destroyed is
    // cloned again.
    if (!tweensupport::IsAlive(tapMarker))
    {
        QuarnEngine::GameObject* prefab =
            ResourceCache::Instance()->Load(mr::StringFromUtf8(kTapMarkerPrefabPath), Bool::From(true));
        auto* clone = static_cast<QuarnEngine::GameObject*>(QuarnEngine::Object::Instantiate(prefab));
        tapMarker = mr::CheckNull(clone)->GetComponent<TapMarker>();
    }
    if (tweensupport::IsAlive(tapMarker))
        tapMarker->ShowAt(world);
    // No sound player (a scene without the game's audio): the tap stays silent.
    if (SoundPlayer* sounds = SoundPlayer::Instance(); tweensupport::IsAlive(sounds))
        sounds->PlaySfx(mr::StringFromUtf8(kTapSoundName));
}

void TouchPickRouter::OnTouchesBegan(ManagedObject*, Gestures::TouchEventArgs* args)
{
    ManagedArrayOf<Gestures::TouchPoint*>* touches = RouterTouchesOf(args);
    // Counts the touches in this event, not the fingers down. A second finger arriving in its own
    // event replaces the first, whose end then raises no onTouchUp.
    if (touches == nullptr || touches->length != 1)
        return;
    Gestures::TouchPoint* touch = mr::CheckNull(touches->Get(0));
    const Vector2 screen = touch->position;
    // Both filters run before any state changes, so a dropped touch leaves the tracked touch and
    // its start values as they were.
    if (!skipWorldPieceTest.IsTrue() && OnSelfHandledPiece(GameUtil::ScreenToWorld2D(screen.x, screen.y, 0.0f)))
        return;
    if (!skipUiTest.IsTrue() && GameUtil::IsPointerOverUi(screen.x, screen.y).IsTrue())
        return;
    // Add raises on a key already present, so without the clear a repeated id would fail.
    if (activeTouches->get_Count() != 0)
        activeTouches->Clear();
    activeTouches->Add(touch->id, touch);
    touchStartScreen = screen;
    touchStartTime = Now();
    // Called last, so a callback already finds the touch counted. The main camera is needed here
    // only when there is a callback to serve.
    if (onTouchDown != nullptr)
        onTouchDown->Invoke(ScreenToWorld(touchStartScreen));
}

void TouchPickRouter::OnTouchesMoved(ManagedObject*, Gestures::TouchEventArgs* args)
{
    ManagedArrayOf<Gestures::TouchPoint*>* touches = RouterTouchesOf(args);
    for (int32_t i = 0; touches != nullptr && i < touches->length; ++i)
    {
        Gestures::TouchPoint* touch = mr::CheckNull(touches->Get(i));
        // Unknown ids are not added, as they never passed the filters. Storing the newest object
        // keeps the identity test in OnTouchesEnded true if the kit sends another object for the
        // same id.
        if (activeTouches->ContainsKey(touch->id).IsTrue())
            activeTouches->set_Item(touch->id, touch);
    }
}

void TouchPickRouter::OnTouchesEnded(ManagedObject*, Gestures::TouchEventArgs* args)
{
    ManagedArrayOf<Gestures::TouchPoint*>* touches = RouterTouchesOf(args);
    for (int32_t i = 0; touches != nullptr && i < touches->length; ++i)
    {
        Gestures::TouchPoint* touch = mr::CheckNull(touches->Get(i));
        ManagedObject* held = nullptr;
        // The id alone is not enough: the stored object must be the very one that ended.
        const bool tracked = activeTouches->TryGetValue(touch->id, held).IsTrue() && held == touch;
        // Comes before the tap tests, so drags and long holds report their end too.
        if (tracked && onTouchUp != nullptr)
            onTouchUp->Invoke(Vector2(0.0f, 0.0f));
        // A touch the router did not accept neither taps nor double taps.
        if (!tracked)
            continue;
        if (PixelDistance(touchStartScreen, touch->position) >= kTapMoveLimit)
            continue;
        // Taps at 1.0 s and 1.3 s lying 200 pixels apart are no double tap, and the second is not
        // recorded either, since recording belongs to the other branch. A tap at 1.4 s near the
        // first still pairs with it. Because a double tap keeps the last tap, near taps at 1.0,
        // 1.2 and 1.4 s fire twice.
        if (Now() - lastTapTime < kDoubleTapSeconds)
        {
            if (PixelDistance(lastTapScreen, touchStartScreen) < kDoubleTapDistance)
            {
                // Converted now, so a camera that moved since the first tap gives the world point
                // currently under that screen position.
                const Vector2 point = ScreenToWorld(lastTapScreen);
                if (showTapMarker.IsTrue())
                    ShowTapMarker(point);
                if (onDoubleTap != nullptr)
                    onDoubleTap->Invoke(point);
            }
        }
        else if (Now() - touchStartTime < kQuickTapSeconds)
        {
            // Saves where the touch started but the time it ended, so the double-tap gap runs from
            // release to release.
            lastTapScreen = touchStartScreen;
            lastTapTime = Now();
        }
    }
    // A separate pass, because the loop above leaves many touches early through continue and their
    // entries must still go. Removing an id that is absent does nothing.
    for (int32_t i = 0; touches != nullptr && i < touches->length; ++i)
    {
        Gestures::TouchPoint* touch = touches->Get(i);
        if (touch != nullptr)
            activeTouches->Remove(touch->id);
    }
}

void TouchPickRouter::OnTouchesCancelled(ManagedObject* sender, Gestures::TouchEventArgs* args)
{
    // Sharing the end path also removes the entry, so a cancelled touch does not stay tracked.
    OnTouchesEnded(sender, args);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(TouchPointHandler)
{
    mr::DescribeDelegate(builder, "", "TouchPointHandler");
}

QUARN_DEFINE_MANAGED_TYPE(TapMarker)
{
    using namespace gamecore;
    typedef TapMarker M;
    // The marker is a component, so it can sit on a prefab and be found by GetComponent. The
    // router below names no base.
    builder.Name("", "TapMarker").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("animator", &M::animator);
    builder.Method("Awake", &M::Awake, kGamePrivate).Method("ShowAt", &M::ShowAt, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(TouchPickRouter)
{
    using namespace gamecore;
    typedef TouchPickRouter R;
    builder.Name("", "TouchPickRouter").Attributes(kGameClass);
    // NewRouter depends on this entry to have Construct run on the new object.
    builder.Constructor(&R::Construct);
    builder.Field("onTouchDown", &R::onTouchDown, kFieldAttrPublic).Field("onTouchUp", &R::onTouchUp, kFieldAttrPublic);
    builder.Field("onDoubleTap", &R::onDoubleTap, kFieldAttrPublic);
    builder.Field("touchStartScreen", &R::touchStartScreen).Field("lastTapScreen", &R::lastTapScreen);
    builder.Field("lastTapTime", &R::lastTapTime).Field("touchStartTime", &R::touchStartTime).Field("startTime", &R::startTime);
    builder.Field("tapMarker", &R::tapMarker).Field("showTapMarker", &R::showTapMarker, kFieldAttrPublic);
    builder.Field("skipWorldPieceTest", &R::skipWorldPieceTest).Field("skipUiTest", &R::skipUiTest);
    builder.Field("activeTouches", &R::activeTouches);
    builder.Method("SetListening", &R::SetListening, kGamePublic);
    builder.Method("SetShowTapMarker", &R::SetShowTapMarker, kGamePublic);
    builder.Method("GetActiveTouchCount", &R::GetActiveTouchCount, kGamePublic);
    builder.Method("ScreenToWorld", &R::ScreenToWorld, kGamePublic);
    builder.Method("ShowTapMarker", &R::ShowTapMarker, kGamePublic);
    // The touch manager reaches these through the forwarding functions above, not through the
    // names given here.
    builder.Method("OnTouchesBegan", &R::OnTouchesBegan, kGamePrivate).Method("OnTouchesMoved", &R::OnTouchesMoved, kGamePrivate);
    builder.Method("OnTouchesEnded", &R::OnTouchesEnded, kGamePrivate);
    builder.Method("OnTouchesCancelled", &R::OnTouchesCancelled, kGamePrivate);
}

// A managed type added to these sources needs both a definition block like those above and a line
// here.
void AddTouchPickClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TouchPointHandler>();
    assembly.Add<TapMarker>();
    assembly.Add<TouchPickRouter>();
}
