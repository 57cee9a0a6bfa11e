/*
 * Scrolls a paged map by touch and lets it glide to a page. Positions and targets are measured in
 * pages: x runs from 0 down to -pageCount.x, y from 0 up to pageCount.y. Touch handlers move
 * position directly while a finger drags and record it in a short history; on release SnapTarget
 * turns that history into a target page and a starting velocity. StepFrame then eases position
 * towards targetPage, writes the transform and reports movement through the component's own events
 * and the hub. The end of the file registers this component together with the other visual
 * classes.
 */
#include "Game/Visuals/MapPanZoom.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/Visuals/SpriteStateSwitcher.h"

#include <cmath>
#include <cstdio>

#include "Game/Audio/GameAudio.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameCoreAssembly.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameUtil.h"
#include "Game/Visuals/AnimatorStateFollower.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/Visuals/HeroForms.h"
#include "Game/Visuals/ParticleEffectManager.h"
#include "Game/Visuals/LevelRelays.h"
#include "Game/Visuals/SceneReactions.h"
#include "Game/Visuals/SpriteHints.h"
#include "Game/Visuals/TextSequencePlayer.h"
#include "Game/Visuals/SplashBurstEmitter.h"
#include "Game/Visuals/TouchPickRouter.h"
#include "Game/Visuals/VisualServices.h"
#include "Game/Visuals/CameraRig.h"
#include "Game/Visuals/SpriteFaders.h"
#include "Game/Visuals/SpriteFlock.h"
#include "Game/Visuals/SequenceHelpers.h"
#include "Game/Visuals/WaterLine.h"
#include "Game/Visuals/Waterfall.h"
#include "Kits/Gestures/TouchManager.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/Screen.h"
#include "ScriptingAPI/ScriptDebug.h"

using QuarnEngine::Mathf;
using QuarnEngine::Rect;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

const char* const kMapMovingEvent = "MapMoving";
const char* const kMapSettledEvent = "MapSettled";
const char* const kMapTouchLogPrefix = "MapPanZoom: touch at ";
const char* const kMapScreenTooLowMessage =
    "MapPanZoom: the screen is less than 2 pixels high; the drag keeps its scale";

namespace
{
const float kGoToPageDelay = 0.1f;
const float kIndicatorSpacing = 0.4f;
// The square of 15, compared with a squared distance to avoid a root. An offset of (9, 12) gives
// exactly 225 and does not yet move the map.
const float kDragThresholdSquared = 225.0f;
const float kSmoothTime = 0.3f;
// In pages, like the two distances below. Being wider than the arrival distance, it lets the hub
// hear that the map has settled before the Arrived event is raised.
const float kMovingDistance = 0.05f;
const float kArrivedDistance = 0.01f;
const float kRearmDistance = 0.2f;
const float kHistoryWeight = 0.2f;
const int32_t kTouchCapacity = 10;

typedef Dictionary<int32_t, ManagedObject*> TouchTable;

ManagedArrayOf<float>* NewHistory()
{
    return static_cast<ManagedArrayOf<float>*>(mr::ArrayNew(mr::ClassOf<float>(), MapPanZoom::kHistoryLength));
}

// Reads the matrix as 16 consecutive floats starting at m00. Negative zero counts as zero; a NaN
// does not.
bool IsZeroMatrix(const QuarnEngine::Matrix4x4& m)
{
    const float* values = &m.m00;
    for (int i = 0; i < 16; ++i)
        if (values[i] != 0.0f)
            return false;
    return true;
}

// Truncated toward zero, as a cast of the float.
int32_t Truncate(float value)
{
    return static_cast<int32_t>(value);
}

// An array of the standard length is scaled by a fixed weight; another length is divided by its
// count, and an empty one gives 0 instead of dividing by zero.
float HistoryAverage(const ManagedArrayOf<float>* history)
{
    const int32_t count = history->length;
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
        sum += history->Data()[i];
    if (count == MapPanZoom::kHistoryLength)
        return sum * kHistoryWeight;
    return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

void HistoryFill(ManagedArrayOf<float>* history, float value)
{
    for (int32_t i = 0; i < history->length; ++i)
        history->Data()[i] = value;
}

// Shifts from the far end so that no value is overwritten before it has been copied. The newest
// sample is at index 0 and the oldest drops out.
void HistoryPush(ManagedArrayOf<float>* history, float value)
{
    float* data = history->Data();
    for (int32_t i = history->length - 1; i > 0; --i)
        data[i] = data[i - 1];
    if (history->length > 0)
        data[0] = value;
}

// A null handler means that nobody has subscribed, which is normal for a managed event.
void RaiseMapEvent(MapEventHandler* handlers, MapPanZoom* sender)
{
    if (handlers != nullptr)
        handlers->Invoke(sender, mr::New<System::EventArgs>());
}

// The cast is unchecked, so the indicator lists may hold nothing but components. BuildIndicators
// adds the template and its clones.
QuarnEngine::Vector3 LocalPositionOf(ManagedObject* indicator)
{
    return static_cast<QuarnEngine::Component*>(indicator)->get_transform()->get_localPosition();
}

// The page of one axis after a release (the steps of SnapTarget for one
// axis); false when the axis is left as it is.
bool SnapAxis(bool isX, bool snapToPages, float position, float target, const ManagedArrayOf<float>* history,
              float tolerance, float flingThreshold, float& newTarget, float& newVelocity)
{
    // The projection carries the map on by as much as it is ahead of its recent average: at -1.4
    // with an average of -1.3 it gives -1.5.
    const float average = HistoryAverage(history);
    // The negated comparison also leaves the axis alone when a value is NaN. The two outputs are
    // written only when the function returns true.
    const float projected = position + (position - average);
    if (!(std::fabs(target - projected) > tolerance))
        return false;
    if (!snapToPages)
        newTarget = isX ? projected : position;
    else if (std::fabs(position - average) > flingThreshold)
        newTarget = target < position ? Mathf::Ceil(position) : Mathf::Floor(position);
    else
        newTarget = Mathf::Round(projected);
    newVelocity = position - average;
    return true;
}

void LinkApply(MapPanZoomLink* link)
{
    link->Apply();
}

void MapTouchesBegan(MapPanZoom* map, ManagedObject* sender, Gestures::TouchEventArgs* args)
{
    map->OnTouchesBegan(sender, args);
}
void MapTouchesMoved(MapPanZoom* map, ManagedObject* sender, Gestures::TouchEventArgs* args)
{
    map->OnTouchesMoved(sender, args);
}
void MapTouchesEnded(MapPanZoom* map, ManagedObject* sender, Gestures::TouchEventArgs* args)
{
    map->OnTouchesEnded(sender, args);
}
void MapTouchesCancelled(MapPanZoom* map, ManagedObject* sender, Gestures::TouchEventArgs* args)
{
    map->OnTouchesCancelled(sender, args);
}

// Builds a new delegate on each call. Removing a handler in WireTouches therefore depends on
// delegates being equal when target and function are equal, not on their being the same object.
Gestures::TouchEventHandler* MapHandler(MapPanZoom* map, void (*function)(MapPanZoom*, ManagedObject*, Gestures::TouchEventArgs*))
{
    return mr::DelegateFromFunction<Gestures::TouchEventHandler>(map, function);
}

// Adds (or removes) the map's four handlers, the manager fetched anew for
// each event; nothing without a manager.
void WireTouches(MapPanZoom* map, bool add)
{
    typedef void (Gestures::TouchManager::*Wire)(Gestures::TouchEventHandler*);
    struct Step
    {
        Wire add;
        Wire remove;
        void (*function)(MapPanZoom*, ManagedObject*, Gestures::TouchEventArgs*);
    };
    // Pairs each add with its remove and its function, so subscribing and unsubscribing can't
    // drift apart. A new touch event needs one row here.
    const Step steps[] = {
        {&Gestures::TouchManager::add_TouchesBegan, &Gestures::TouchManager::remove_TouchesBegan, &MapTouchesBegan},
        {&Gestures::TouchManager::add_TouchesMoved, &Gestures::TouchManager::remove_TouchesMoved, &MapTouchesMoved},
        {&Gestures::TouchManager::add_TouchesEnded, &Gestures::TouchManager::remove_TouchesEnded, &MapTouchesEnded},
        {&Gestures::TouchManager::add_TouchesCancelled, &Gestures::TouchManager::remove_TouchesCancelled,
         &MapTouchesCancelled},
    };
    for (const Step& step : steps)
    {
        Gestures::TouchManager* manager = Gestures::TouchManager::get_Instance();
        if (manager == nullptr)
            continue;
        (manager->*(add ? step.add : step.remove))(MapHandler(map, step.function));
    }
}

bool OverUi(Gestures::TouchPoint* touch)
{
    return GameUtil::IsPointerOverUi(touch->position.x, touch->position.y).IsTrue();
}
}  // namespace

// --- Construction and messages ---

void MapPanZoom::Construct(ManagedObject* self)
{
    MapPanZoom* map = static_cast<MapPanZoom*>(self);
    map->panEnabled = Bool::From(true);
    map->snapToPages = Bool::From(true);
    map->pageSize = Vector2(200.0f, 50.0f);
    map->pagesPerPixel = Vector2(1.0f, 1.0f);
    // Holds the last page of each axis, not the number of pages: 7 gives the y pages 0 to 7, eight
    // in all, and 0 leaves x with the single page 0.
    map->pageCount = Vector2(0.0f, 7.0f);
    map->touchMatrix = QuarnEngine::Matrix4x4::Identity();
    map->indicatorsX = mr::New<List<ManagedObject*>>();
    map->indicatorsY = mr::New<List<ManagedObject*>>();
    map->historyX = NewHistory();
    map->historyY = NewHistory();
    map->maxSpeed = Vector2(20.0f, 20.0f);
    map->overscroll = Vector2(0.12f, 0.0f);
    map->flingThreshold = 0.02f;
    map->activeTouches = mr::New<TouchTable>();
    (void)kTouchCapacity;
}

void MapPanZoom::Start()
{
    WireTouches(this, true);
    const int32_t width = QuarnEngine::Screen::get_width();
    const int32_t height = QuarnEngine::Screen::get_height();
    touchArea = Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));

    QuarnEngine::Camera* camera = QuarnEngine::Camera::get_main();
    if (!tweensupport::IsAlive(camera))
        mr::RaiseNullReference();
    // Integer division, so a height of 1 gives 0 and takes the warning branch, while 2 or 3 gives
    // 1.
    const int32_t halfHeight = height / 2;
    if (halfHeight != 0)
    {
        // Converts screen pixels to pages. With an orthographic size of 5 and a height of 1000,
        // unit is 5 * 100 / 500 = 1, so a page 200 wide gives 0.005 pages per pixel and one 50
        // high gives 0.02.
        const float unit = camera->get_orthographicSize() * 100.0f / static_cast<float>(halfHeight);
        pagesPerPixel = Vector2(1.0f / pageSize.x * unit, 1.0f / pageSize.y * unit);
    }
    else
    {
        // A screen under 2 pixels high has no half height to scale by: the
        // drag keeps the scale it had.
        QuarnEngine::ScriptDebug::ReportWarningWithContext(mr::StringFromUtf8(kMapScreenTooLowMessage), this);
    }

    // The map first stands on the rounded targetPage; the start page is requested with the short
    // delay and becomes the target after it, so the map glides there. JumpToStartPage is the way
    // to get there without a glide.
    position = Vector2(Mathf::Round(targetPage.x), Mathf::Round(targetPage.y));
    GoToPage(Bool::From(false), startPage.x, startPage.y);
    if (!(leftHalfArea == Rect(0.0f, 0.0f, 0.0f, 0.0f)))
        ComputeHalfAreas();
    // A matrix of zeros has no inverse, and TakeTouchPoint inverts this one for each point it
    // maps. The identity replaces it and leaves points unchanged.
    if (IsZeroMatrix(touchMatrix))
        touchMatrix = QuarnEngine::Matrix4x4::Identity().GetInverse();
    // The highlight is placed by indexing the lists, so they have to be filled first.
    BuildIndicators();
    UpdateIndicators();
}

void MapPanZoom::OnDestroy()
{
    WireTouches(this, false);
}

void MapPanZoom::Update()
{
    if (panEnabled.IsTrue())
        StepFrame();
}

void MapPanZoom::StepFrame()
{
    // Real time does not follow the time scale, so the map keeps gliding while the game's time is
    // stopped.
    const float now = QuarnEngine::Time::get_realtimeSinceStartup();
    // During a drag the touch handlers own position; easing it here as well would pull the map
    // away from the finger.
    if (!dragging.IsTrue())
    {
        const float step = now - lastRealTime;
        position.x = Mathf::DampTowards(position.x, targetPage.x, velocity.x, kSmoothTime, maxSpeed.x, step);
        position.y = Mathf::DampTowards(position.y, targetPage.y, velocity.y, kSmoothTime, maxSpeed.y, step);
    }
    // Updated during a drag too, so the first easing step after the release covers one frame and
    // not the whole length of the drag.
    lastRealTime = now;

    QuarnEngine::Transform* transform = get_transform();
    Vector3 local = transform->get_localPosition();
    // An axis whose page size is 1 or less is not driven: the transform keeps the coordinate it
    // has there.
    if (pageSize.x > 1.0f)
        local.x = pageSize.x * position.x;
    if (pageSize.y > 1.0f)
        local.y = pageSize.y * position.y;
    transform->set_localPosition(local);

    const float awayX = std::fabs(position.x - targetPage.x);
    const float awayY = std::fabs(position.y - targetPage.y);
    if (awayX > kMovingDistance || awayY > kMovingDistance)
    {
        // The component's own event is raised on each frame spent away from the target, while the
        // hub event is sent once, when movement begins. The moving flag separates the two and
        // makes sure that the settled event follows a moving one.
        RaiseMapEvent(Moving, this);
        if (!moving.IsTrue())
        {
            moving = Bool::From(true);
            EventHub::Instance()->Send(mr::StringFromUtf8(kMapMovingEvent));
        }
    }
    else if (moving.IsTrue())
    {
        moving = Bool::From(false);
        EventHub::Instance()->Send(mr::StringFromUtf8(kMapSettledEvent));
    }

    if (dragging.IsTrue())
    {
        if (AxisDistance(Bool::From(true)) > kRearmDistance)
            arrived = Bool::From(false);
    }
    else if (std::fabs(position.x - targetPage.x) < kArrivedDistance &&
             std::fabs(position.y - targetPage.y) < kArrivedDistance && !arrived.IsTrue())
    {
        arrived = Bool::From(true);
        RaiseMapEvent(Arrived, this);
    }
}

// --- Page commands ---

void MapPanZoom::GoToPage(Bool immediate, float x, float y)
{
    // Immediate refers to the target, not to the position: the map still glides there.
    // JumpToStartPage sets position as well, which is why it does not.
    if (immediate.IsTrue())
    {
        targetPage = Vector2(x, y);
        UpdateIndicators();
        return;
    }
    // The delayed action runs after this call has returned, so the page and the map are kept in an
    // object of their own. Separate requests do not share it, and a target set during the delay is
    // overwritten when the action runs.
    MapPanZoomLink* link = mr::New<MapPanZoomLink>();
    link->x = x;
    link->y = y;
    link->owner = this;
    GameAction* action = mr::DelegateFromFunction<GameAction>(link, &LinkApply);
    StartCoroutine(CoroutineHelpers::DelayedAction(this, action, kGoToPageDelay));
}

void MapPanZoomLink::Apply()
{
    MapPanZoom* map = mr::CheckNull(owner);
    map->targetPage = Vector2(x, y);
    map->UpdateIndicators();
}

void MapPanZoom::JumpToStartPage()
{
    position = Vector2(Mathf::Round(startPage.x), Mathf::Round(startPage.y));
    GoToPage(Bool::From(true), startPage.x, startPage.y);
}

// An axis of true means y and false x, here and in the methods below. The x result is zero or
// negative, so x page 2 is returned as -2.
int32_t MapPanZoom::GetTargetPage(Bool axis)
{
    return Truncate(axis.IsTrue() ? targetPage.y : targetPage.x);
}

void MapPanZoom::StepBack(Bool axis)
{
    // Back means towards page 0 on both axes, and x pages are negative: y goes from 3 to 2, but x
    // from -2 to -1. At page 0 the target stays where it is.
    if (axis.IsTrue())
    {
        if (targetPage.y > 0.0f)
            targetPage.y -= 1.0f;
    }
    else if (targetPage.x < 0.0f)
        targetPage.x += 1.0f;
    UpdateIndicators();
}

void MapPanZoom::StepForward(Bool axis)
{
    // The mirror of StepBack: y rises to pageCount.y and x falls to -pageCount.x, where the target
    // stops.
    if (axis.IsTrue())
    {
        if (targetPage.y < pageCount.y)
            targetPage.y += 1.0f;
    }
    else if (targetPage.x > -pageCount.x)
        targetPage.x -= 1.0f;
    UpdateIndicators();
}

float MapPanZoom::AxisDistance(Bool axis)
{
    return axis.IsTrue() ? std::fabs(position.y - targetPage.y) : std::fabs(position.x - targetPage.x);
}

// Signed and in the transform's local units, unlike AxisDistance, which is absolute and in pages.
// The x axis is used if it has more than one page, otherwise y: at 2.5 with target 3 and a page
// height of 50 the result is -25.
float MapPanZoom::RemainingScroll()
{
    if (pageCount.x > 0.0f)
        return pageSize.x * (position.x - targetPage.x);
    return pageSize.y * (position.y - targetPage.y);
}

void MapPanZoom::SetHalfAreas(Rect left, Rect right)
{
    leftHalfArea = left;
    rightHalfArea = right;
}

// Splits touchArea at the middle, so it depends on Start having set that to the screen: a width of
// 1000 gives two areas 500 wide that meet at 500.
void MapPanZoom::ComputeHalfAreas()
{
    const float half = touchArea.m_Width / 2.0f;
    leftHalfArea = Rect(touchArea.m_XMin, touchArea.m_YMin, half, touchArea.m_Height);
    rightHalfArea = Rect(touchArea.m_XMin + half, touchArea.m_YMin, half, touchArea.m_Height);
}

// --- Indicators ---

void MapPanZoom::BuildIndicators()
{
    if (!tweensupport::IsAlive(indicatorTemplate))
        return;
    QuarnEngine::Transform* templateTransform = indicatorTemplate->get_transform();
    QuarnEngine::Transform* parent = templateTransform->GetParent();
    const Vector3 origin = templateTransform->get_localPosition();
    // Captures by reference, which is fine because the lambda is used inside this method only.
    // Clones go under the template's parent, so offsets from the template's local position place
    // them in one row or column.
    auto clone = [&](float dx, float dy) {
        auto* copy = static_cast<QuarnEngine::Component*>(QuarnEngine::Object::Instantiate(indicatorTemplate));
        QuarnEngine::Transform* transform = mr::CheckNull(copy)->get_transform();
        transform->SetParentProperty(parent);
        transform->set_localPosition(Vector3(origin.x + dx, origin.y + dy, origin.z));
        return static_cast<ManagedObject*>(copy);
    };
    // The template itself is entry 0 of both lists, so an index equals a page number. With a
    // pageCount.y of 7 the column gets seven clones below it, that of page 2 at 0.8 under the
    // template.
    indicatorsX->Add(indicatorTemplate);
    for (int32_t n = 1; static_cast<float>(n) <= pageCount.x; ++n)
        indicatorsX->Add(clone(kIndicatorSpacing * static_cast<float>(n), 0.0f));
    indicatorsY->Add(indicatorTemplate);
    for (int32_t n = 1; static_cast<float>(n) <= pageCount.y; ++n)
        indicatorsY->Add(clone(0.0f, -kIndicatorSpacing * static_cast<float>(n)));
}

void MapPanZoom::UpdateIndicators()
{
    if (!tweensupport::IsAlive(indicatorHighlight))
        return;
    // Local positions are copied, so the highlight lines up with the indicators when both are
    // placed in the same parent space.
    QuarnEngine::Transform* highlight = indicatorHighlight->get_transform();
    // A page outside the ranges gives a negative index: skipped like one
    // past the end.
    if (pageCount.x > 0.0f)
    {
        // The sign is turned because x pages are negative: page -2 selects entry 2.
        const int32_t i = -Truncate(targetPage.x);
        if (i >= 0 && i < indicatorsX->size)
            highlight->set_localPosition(LocalPositionOf(indicatorsX->items->Data()[i]));
    }
    if (pageCount.y > 0.0f)
    {
        const int32_t j = Truncate(targetPage.y);
        if (j >= 0 && j < indicatorsY->size)
            highlight->set_localPosition(LocalPositionOf(indicatorsY->items->Data()[j]));
    }
}

// --- Release ---

void MapPanZoom::SnapTarget()
{
    const bool snap = snapToPages.IsTrue();
    float page = 0.0f;
    float speed = 0.0f;
    // An axis that SnapAxis leaves alone keeps both its target and its velocity. Sharing page and
    // speed between the two calls works because they are read only after a call that wrote them.
    if (SnapAxis(true, snap, position.x, targetPage.x, historyX, snapTolerance.x, flingThreshold, page, speed))
    {
        velocity.x = speed;
        // A fling at the edge may choose a page that does not exist, such as 1 after pulling page
        // 0 to 0.1. The clamp brings it back to 0.
        targetPage.x = Mathf::Clamp(page, -pageCount.x, 0.0f);
    }
    if (SnapAxis(false, snap, position.y, targetPage.y, historyY, snapTolerance.y, flingThreshold, page, speed))
    {
        velocity.y = speed;
        targetPage.y = Mathf::Clamp(page, 0.0f, pageCount.y);
    }
}

// --- Touches ---

Vector3 MapPanZoom::FlipScreenPoint(Vector2 screen)
{
    return Vector3(static_cast<float>(QuarnEngine::Screen::get_width()) - screen.x,
                   static_cast<float>(QuarnEngine::Screen::get_height()) - screen.y, 0.0f);
}

namespace
{
// Keeps the flipped point and its place in the map's touch space. With the identity matrix the two
// have the same x and y.
void TakeTouchPoint(MapPanZoom* map, Vector3 flipped)
{
    map->touchCurrent = flipped;
    const Vector3 mapped = map->touchMatrix.GetInverse().TransformPoint(flipped);
    map->touchMapPoint = Vector2(mapped.x, mapped.y);
}

ManagedArrayOf<Gestures::TouchPoint*>* TouchesOf(Gestures::TouchEventArgs* args)
{
    return mr::CheckNull(args)->touches;
}
}  // namespace

void MapPanZoom::OnTouchesBegan(ManagedObject*, Gestures::TouchEventArgs* args)
{
    ManagedArrayOf<Gestures::TouchPoint*>* touches = TouchesOf(args);
    for (int32_t t = 0; touches != nullptr && t < touches->length; ++t)
    {
        Gestures::TouchPoint* touch = mr::CheckNull(touches->Get(t));
        const Vector3 flipped = FlipScreenPoint(touch->position);
        if (!touchArea.Contains(flipped).IsTrue())
            continue;
        // Tracked before the interface check, so that a finger that went down over the interface
        // is still known when it moves or lifts, and counts among the remaining fingers in
        // OnTouchesEnded.
        activeTouches->Add(touch->id, touch);
        if (ignoreTouchesOverUi.IsTrue() && OverUi(touch))
            continue;
        TakeTouchPoint(this, flipped);
        touchStart = flipped;
        char line[160];
        std::snprintf(line, sizeof line, "%s(%.1f, %.1f)", kMapTouchLogPrefix, static_cast<double>(touchMapPoint.x),
                      static_cast<double>(touchMapPoint.y));
        QuarnEngine::ScriptDebug::LogToDefaultLogger(mr::StringFromUtf8(line));
        dragging = Bool::From(true);
        // Stores the sum of map position and finger position, which a drag keeps constant.
        // OnTouchesMoved subtracts the new finger position from it, so the map does not jump when
        // the drag takes hold.
        dragOrigin.x = position.x + touchMapPoint.x * pagesPerPixel.x;
        // Filling the history with the present position makes the average equal to it. A tap
        // without movement thus releases with no speed, and no samples of an earlier drag can
        // cause a fling.
        HistoryFill(historyX, position.x);
        dragOrigin.y = position.y + touchMapPoint.y * pagesPerPixel.y;
        HistoryFill(historyY, position.y);
    }
}

void MapPanZoom::OnTouchesMoved(ManagedObject*, Gestures::TouchEventArgs* args)
{
    ManagedArrayOf<Gestures::TouchPoint*>* touches = TouchesOf(args);
    for (int32_t t = 0; touches != nullptr && t < touches->length; ++t)
    {
        Gestures::TouchPoint* touch = mr::CheckNull(touches->Get(t));
        const Vector3 flipped = FlipScreenPoint(touch->position);
        ManagedObject* known = nullptr;
        if (!activeTouches->TryGetValue(touch->id, known).IsTrue())
            return;
        activeTouches->set_Item(touch->id, touch);
        if (ignoreTouchesOverUi.IsTrue() && OverUi(touch))
            continue;
        TakeTouchPoint(this, flipped);
        const float dx = touchMapPoint.x - touchStart.x;
        const float dy = touchMapPoint.y - touchStart.y;
        // Small movements leave the map still, so a tap does not shift it. The distance is taken
        // from the point of the first contact, not from the previous move.
        if (dx * dx + dy * dy > kDragThresholdSquared)
        {
            // With an identity matrix and 0.005 pages per pixel, a finger 40 pixels further right
            // lowers the flipped x by 40 and raises position by 0.2, which is 40 units for a page
            // 200 wide.
            position.x = dragOrigin.x - touchMapPoint.x * pagesPerPixel.x;
            position.y = dragOrigin.y - touchMapPoint.y * pagesPerPixel.y;
            // The map may be pulled past its ends by the overscroll: with the defaults 0.12 pages
            // on x and nothing on y. SnapTarget later clamps the target without that margin.
            position.x = Mathf::Clamp(position.x, -pageCount.x - overscroll.x, overscroll.x);
            position.y = Mathf::Clamp(position.y, -overscroll.y, pageCount.y + overscroll.y);
        }
        // Samples are taken per move event, even below the threshold, so the average covers the
        // last few events and not a fixed time.
        HistoryPush(historyX, position.x);
        HistoryPush(historyY, position.y);
    }
}

void MapPanZoom::OnTouchesEnded(ManagedObject*, Gestures::TouchEventArgs* args)
{
    ManagedArrayOf<Gestures::TouchPoint*>* touches = TouchesOf(args);
    for (int32_t t = 0; touches != nullptr && t < touches->length; ++t)
    {
        Gestures::TouchPoint* touch = mr::CheckNull(touches->Get(t));
        ManagedObject* known = nullptr;
        if (!activeTouches->TryGetValue(touch->id, known).IsTrue())
            return;
        // Removed before the count is read below; otherwise the last finger would still count
        // itself and the drag would not end there.
        activeTouches->Remove(touch->id);
        if (ignoreTouchesOverUi.IsTrue() && OverUi(touch))
        {
            // The last tracked finger lifting over the interface still ends
            // the drag: otherwise the map would hang where it was left.
            if (dragging.IsTrue() && activeTouches->get_Count() == 0)
            {
                dragging = Bool::From(false);
                SnapTarget();
                UpdateIndicators();
            }
            continue;
        }
        TakeTouchPoint(this, FlipScreenPoint(touch->position));
        // Position keeps the value of the last move. SnapTarget chooses the page from it, and the
        // indicators come after that because they show the new target.
        dragging = Bool::From(false);
        SnapTarget();
        UpdateIndicators();
    }
}

// A cancelled touch ends like a lifted one, so the map still snaps to a page instead of staying
// between two.
void MapPanZoom::OnTouchesCancelled(ManagedObject* sender, Gestures::TouchEventArgs* args)
{
    OnTouchesEnded(sender, args);
}

// --- Registration ---

namespace
{
void AddVisualClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<MapEventHandler>();
    assembly.Add<MapPanZoom>();
    assembly.Add<MapPanZoomLink>();
    AddFadeUtilClasses(assembly);
    AddTouchPickClasses(assembly);
    AddSpriteStateSwitcherClasses(assembly);
    AddWaterfallClasses(assembly);
    AddWaterLineClasses(assembly);
    AddSpriteFlockClasses(assembly);
    AddSpriteFaderClasses(assembly);
    AddHeroFormClasses(assembly);
    AddAnimatorStateFollowerClasses(assembly);
    AddParticleEffectManagerClasses(assembly);
    AddSplashBurstEmitterClasses(assembly);
    AddSceneReactionClasses(assembly);
    AddSpriteHintClasses(assembly);
    AddLevelRelayClasses(assembly);
    AddTextSequenceClasses(assembly);
}
}  // namespace

void RegisterGameVisuals()
{
    // The router's tap sound plays through the game's sound player.
    RegisterGameAudio();
    AddGameAssemblyExtension(&AddVisualClasses);
    // The level scripts: sequences, level-state visuals, the result screen.
    AddGameAssemblyExtension(&AddLevelScriptClasses);
    InstallGameVisualServices();
    AddGameAssemblyExtension(&AddCameraVisualClasses);
}

QUARN_DEFINE_MANAGED_TYPE(MapEventHandler)
{
    mr::DescribeDelegate(builder, "", "MapEventHandler");
}

QUARN_DEFINE_MANAGED_TYPE(MapPanZoom)
{
    using namespace gamecore;
    typedef MapPanZoom M;
    // Marks the fields that belong to the component's settings. State that arises while running,
    // such as dragging, position, the histories and activeTouches, is registered without it.
    const uint32_t kSerialized = kFieldAttrPublic;
    builder.Name("", "MapPanZoom").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&M::Construct);
    builder.Field("panEnabled", &M::panEnabled, kSerialized).Field("snapToPages", &M::snapToPages, kSerialized);
    builder.Field("pageSize", &M::pageSize, kSerialized).Field("pagesPerPixel", &M::pagesPerPixel, kSerialized);
    builder.Field("startPage", &M::startPage, kSerialized).Field("targetPage", &M::targetPage, kSerialized);
    builder.Field("pageCount", &M::pageCount, kSerialized).Field("touchArea", &M::touchArea, kSerialized);
    builder.Field("leftHalfArea", &M::leftHalfArea, kSerialized).Field("rightHalfArea", &M::rightHalfArea, kSerialized);
    builder.Field("touchMatrix", &M::touchMatrix, kSerialized);
    builder.Field("indicatorTemplate", &M::indicatorTemplate, kSerialized);
    builder.Field("indicatorHighlight", &M::indicatorHighlight, kSerialized);
    builder.Field("indicatorsX", &M::indicatorsX, kSerialized).Field("indicatorsY", &M::indicatorsY, kSerialized);
    builder.Field("dragging", &M::dragging).Field("moving", &M::moving).Field("arrived", &M::arrived);
    builder.Field("touchStart", &M::touchStart).Field("position", &M::position).Field("dragOrigin", &M::dragOrigin);
    builder.Field("snapTolerance", &M::snapTolerance, kSerialized);
    builder.Field("historyX", &M::historyX).Field("historyY", &M::historyY);
    builder.Field("lastRealTime", &M::lastRealTime).Field("velocity", &M::velocity);
    builder.Field("maxSpeed", &M::maxSpeed, kSerialized);
    builder.Field("touchCurrent", &M::touchCurrent).Field("touchMapPoint", &M::touchMapPoint);
    builder.Field("overscroll", &M::overscroll, kSerialized).Field("flingThreshold", &M::flingThreshold, kSerialized);
    builder.Field("ignoreTouchesOverUi", &M::ignoreTouchesOverUi, kSerialized);
    builder.Field("activeTouches", &M::activeTouches);
    builder.Field("Moving", &M::Moving).Field("Arrived", &M::Arrived);
    builder.Method("Start", &M::Start, kGamePrivate).Method("OnDestroy", &M::OnDestroy, kGamePrivate);
    builder.Method("Update", &M::Update, kGamePrivate);
    builder.Method("GoToPage", &M::GoToPage, kGamePublic).Method("JumpToStartPage", &M::JumpToStartPage, kGamePublic);
    builder.Method("GetTargetPage", &M::GetTargetPage, kGamePublic);
    builder.Method("StepBack", &M::StepBack, kGamePublic).Method("StepForward", &M::StepForward, kGamePublic);
    builder.Method("AxisDistance", &M::AxisDistance, kGamePublic).Method("RemainingScroll", &M::RemainingScroll, kGamePublic);
    builder.Method("SetHalfAreas", &M::SetHalfAreas, kGamePublic).Method("ComputeHalfAreas", &M::ComputeHalfAreas, kGamePublic);
    builder.Method("BuildIndicators", &M::BuildIndicators, kGamePublic);
    builder.Method("UpdateIndicators", &M::UpdateIndicators, kGamePublic).Method("SnapTarget", &M::SnapTarget, kGamePublic);
    builder.Method("OnTouchesBegan", &M::OnTouchesBegan, kGamePrivate).Method("OnTouchesMoved", &M::OnTouchesMoved, kGamePrivate);
    builder.Method("OnTouchesEnded", &M::OnTouchesEnded, kGamePrivate);
    builder.Method("OnTouchesCancelled", &M::OnTouchesCancelled, kGamePrivate);
    builder.Method("add_Moving", &M::add_Moving, kGamePublic).Method("remove_Moving", &M::remove_Moving, kGamePublic);
    builder.Method("add_Arrived", &M::add_Arrived, kGamePublic).Method("remove_Arrived", &M::remove_Arrived, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(MapPanZoomLink)
{
    using namespace gamecore;
    typedef MapPanZoomLink L;
    builder.Name("", "MapPanZoomLink").Attributes(kGameClass);
    builder.Field("x", &L::x).Field("y", &L::y).Field("owner", &L::owner);
    builder.Method("Apply", &L::Apply, kGamePublic);
}
