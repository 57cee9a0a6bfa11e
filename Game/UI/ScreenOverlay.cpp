/*
 * Slides or places two black bars over the top and bottom of the screen and switches world touches
 * and the HUD along with them. Callers reach the one overlay through Instance, which builds its
 * canvas and bars when the scene has none, and then pair each Show with a Hide. The show count
 * decides when the bars leave, while isShown records which side they are on or heading for, so
 * that a slide is not started twice. Bar positions are worked out from the current screen height
 * at each move, and the slides themselves run in the tween engine.
 */
#include "Game/UI/ScreenOverlay.h"

#include <string>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEasing.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/UI/UiEvents.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Screen.h"
#include "UI/Graphics/Image.h"

namespace qe = QuarnEngine;
using qe::Vector3;

namespace
{
const char kOverlayRootName[] = "ScreenOverlay";
const char kOverlayCanvasName[] = "ScreenOverlayCanvas";
const char kOverlayTopName[] = "ScreenOverlayTop";
const char kOverlayBottomName[] = "ScreenOverlayBottom";
// Sent by name when a slide ends, so the registration below uses this same constant for the
// method.
const char kOverlayMovedMessage[] = "OnOverlayMoved";

// The reference can outlast the overlay it points to, as a scene change destroys the object but
// does not clear this; Instance therefore tests it for life before use.
struct ScreenOverlayStatics
{
    ScreenOverlay* instance;
};

ScreenOverlay*& OverlayInstance() { return mr::StaticsOf<ScreenOverlay, ScreenOverlayStatics>().instance; }

qe::GameObject* OverlayObject(const char* name)
{
    qe::GameObject* object = mr::New<qe::GameObject>();
    object->Construct(mr::StringFromUtf8(name));
    return object;
}

void OverlayPost(const char* type) { EventHub::Instance()->Send(mr::StringFromUtf8(type)); }

template<class T>
ManagedObject* OverlayBox(T value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

// Makes one bar centred at (0, y) on the canvas. Position and size are set after the parenting,
// because SetParent keeps the world placement and would otherwise rewrite them.
qe::UI::Image* MakeBar(const char* name, qe::GameObject* canvas, float y, float width, float height)
{
    qe::GameObject* object = OverlayObject(name);
    qe::RectTransform* rect = object->AddComponent<qe::RectTransform>();
    object->AddComponent<qe::CanvasRenderer>();
    qe::UI::Image* image = object->AddComponent<qe::UI::Image>();
    rect->SetParent(canvas->get_transform(), Bool::From(true));
    image->SetColour(qe::Color(0.0f, 0.0f, 0.0f, 1.0f));
    rect->set_anchoredPosition(qe::Vector2(0.0f, y));
    rect->set_sizeDelta(qe::Vector2(width, height));
    return image;
}

// One local move tween of a bar to (0, y, z).
void SlideBar(ScreenOverlay* overlay, qe::UI::Image* bar, float y, float z)
{
    // A ScreenOverlay found in a scene may have no bars, as only Build makes them.
    if (!tweensupport::IsAlive(bar))
        return;
    // The callback key with the target suffix names the object that gets the completion message:
    // here the overlay's object and not the bar being moved.
    const std::string completeTarget = std::string(kTweenKeyCompleteCallback) + kTweenTargetSuffix;
    // Keys and values alternate, each key directly before its value, so entries are added or
    // removed in pairs.
    ManagedObject* pairs[] = {
        mr::StringFromUtf8(kTweenKeyPosition),       OverlayBox(Vector3(0.0f, y, z)),
        mr::StringFromUtf8(kTweenKeyEasing),         OverlayBox(static_cast<EasingKind>(kOverlaySlideEasing)),
        mr::StringFromUtf8(kTweenKeyDuration),       OverlayBox(kOverlaySlideSeconds),
        mr::StringFromUtf8(kTweenKeyUseLocal),       OverlayBox(Bool::From(true)),
        mr::StringFromUtf8(kTweenKeyCompleteCallback), mr::StringFromUtf8(kOverlayMovedMessage),
        mr::StringFromUtf8(completeTarget.c_str()),  overlay->get_gameObject(),
    };
    constexpr int32_t count = static_cast<int32_t>(sizeof(pairs) / sizeof(pairs[0]));
    auto* array = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), count));
    for (int32_t i = 0; i < count; ++i)
        array->Set(i, pairs[i]);
    TweenEngine::StartMoveTween(bar->get_gameObject(), TweenEngine::MakeArgTable(array));
}

// Integer division drops the odd pixel: a height of 769 gives 384.
float HalfHeight() { return static_cast<float>(qe::Screen::get_height() / 2); }
// The part of the screen one bar covers when shown, 76.8 at a height of 768. The bars are built
// twice as tall.
float BarReach(const ScreenOverlay* overlay) { return overlay->barFraction * static_cast<float>(qe::Screen::get_height()); }
}  // namespace

void ScreenOverlay::Construct(ManagedObject* self)
{
    // Set here and not in Build, so an overlay placed in a scene has a fraction too.
    static_cast<ScreenOverlay*>(self)->barFraction = kOverlayBarFraction;
}

ScreenOverlay* ScreenOverlay::Instance()
{
    // A reference to the static itself, so the assignments below store what was found or made for
    // the next call.
    ScreenOverlay*& instance = OverlayInstance();
    if (tweensupport::IsAlive(instance))
        return instance;
    instance = qe::Object::FindFirstObjectOfType<ScreenOverlay>();
    if (tweensupport::IsAlive(instance))
        return instance;
    qe::GameObject* root = OverlayObject(kOverlayRootName);
    instance = root->AddComponent<ScreenOverlay>();
    instance->Build();
    return instance;
}

void ScreenOverlay::Build()
{
    const float width = static_cast<float>(qe::Screen::get_width());
    const float reach = BarReach(this);
    const float half = HalfHeight();
    qe::GameObject* canvasObject = OverlayObject(kOverlayCanvasName);
    overlayCanvas = canvasObject->AddComponent<qe::Canvas>();
    canvasObject->get_transform()->SetParent(get_transform(), Bool::From(true));
    overlayCanvas->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
    overlayCanvas->set_sortingOrder(kOverlaySortingOrder);
    topBar = MakeBar(kOverlayTopName, canvasObject, half + reach, width, 2.0f * reach);
    bottomBar = MakeBar(kOverlayBottomName, canvasObject, -half - reach, width, 2.0f * reach);
}

void ScreenOverlay::Show()
{
    showCount += 1;
    if (GameFlow::Settings()->IsFirstScene().IsTrue())
        SlideIn();
    else
        ShowAtOnce();
    TouchTarget::SetInputEnabled(Bool::From(false));
    OverlayPost(uievent::HideHud);
    OverlayPost(uievent::HidePointer);
    OverlayPost(uievent::HidePopup);
    OverlayPost(uievent::HideCursor);
}

void ScreenOverlay::Hide()
{
    // Without the clamp an unmatched Hide would leave the count negative, and the next Show would
    // be cancelled out. At 0 the rest still runs: touches go on and the events are posted, while
    // SlideOut returns at once.
    showCount = showCount > 0 ? showCount - 1 : 0;
    if (showCount > 0)
        return;
    SlideOut();
    TouchTarget::SetInputEnabled(Bool::From(true));
    OverlayPost(uievent::ShowHud);
    OverlayPost(uievent::ShowCursor);
}

// Has no test of isShown, unlike the slides; placing the bars again at the same spot changes
// nothing.
void ScreenOverlay::ShowAtOnce()
{
    isShown = Bool::From(true);
    const float z = get_transform()->get_localPosition().z;
    const float half = HalfHeight();
    if (tweensupport::IsAlive(topBar))
        topBar->get_transform()->set_localPosition(Vector3(0.0f, half, z));
    if (tweensupport::IsAlive(bottomBar))
        bottomBar->get_transform()->set_localPosition(Vector3(0.0f, -half, z));
}

void ScreenOverlay::SlideIn()
{
    if (isShown.IsTrue())
        return;
    // Set when the slide starts, not when it ends, so a second Show during the slide does not
    // start another tween.
    isShown = Bool::From(true);
    const float z = get_transform()->get_localPosition().z;
    const float half = HalfHeight();
    SlideBar(this, topBar, half, z);
    SlideBar(this, bottomBar, -half, z);
}

void ScreenOverlay::SlideOut()
{
    if (!isShown.IsTrue())
        return;
    // Cleared at the start for the same reason, so a Show that comes while the bars are leaving
    // can turn them round.
    isShown = Bool::From(false);
    const float z = get_transform()->get_localPosition().z;
    const float half = HalfHeight();
    const float reach = BarReach(this);
    SlideBar(this, topBar, half + reach, z);
    SlideBar(this, bottomBar, -half - reach, z);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(ScreenOverlay)
{
    using namespace gamecore;
    typedef ScreenOverlay O;
    builder.Name("", "ScreenOverlay").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&O::Construct);
    builder.Field("topBar", &O::topBar).Field("bottomBar", &O::bottomBar).Field("overlayCanvas", &O::overlayCanvas);
    builder.Field("barFraction", &O::barFraction).Field("isShown", &O::isShown).Field("showCount", &O::showCount);
    builder.Statics<ScreenOverlayStatics>();
    // The static field's type offers the same instance that OverlayInstance reads.
    builder.StaticField("instance", &ScreenOverlayStatics::instance);
    builder.Method("Instance", &O::Instance, kGamePublic);
    builder.Method("Build", &O::Build, kGamePrivate).Method("Show", &O::Show, kGamePublic).Method("Hide", &O::Hide, kGamePublic);
    builder.Method("IsShown", &O::IsShown, kGamePublic).Method("ShowAtOnce", &O::ShowAtOnce, kGamePrivate);
    builder.Method("SlideIn", &O::SlideIn, kGamePrivate).Method("SlideOut", &O::SlideOut, kGamePrivate);
    builder.Method(kOverlayMovedMessage, &O::OnOverlayMoved, kGamePrivate);
}

void AddScreenOverlayClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ScreenOverlay>();
}
