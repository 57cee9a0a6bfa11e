/*
 * Scales a text's backdrop and a captured view to the size they must cover, passes on a sorting
 * order, and registers these components with the managed runtime. The text path sets a vertical
 * fit on Start and again after a short delay, when the laid out height is read and turned into a
 * scale. The capture path requests a screenshot and joins the event hub on Start; the completion
 * builds a sprite and disables the camera, and hub events then drive the material's level. Both of
 * those later steps read the camera's orthographic size, so its reference must stay set.
 */
#include "Game/Visuals/ScreenFitting.h"
#include "Game/Tween/TweenSupport.h"

#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/Preferences.h"
#include "Game/Visuals/CameraFitting.h"
#include "Game/Visuals/CameraRig.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"

using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using System::Collections::Generic::List;

const char* const kBackdropLevelEvent = "MarkTransform";
const char* const kBackdropLevelProperty = "_Level";

namespace
{
const float kRefitDelay = 0.1f;
const int32_t kPreferredHeightFit = 2;
const float kBackdropArtHeight = 127.0f;
// Used both to create the sprite and to work out its scale; the fit holds only while the two
// agree.
const float kBackdropPixelsPerUnit = 100.0f;
const int32_t kFullRectMesh = 1;

// The tests run left to right, so a missing table or entry raises before the label is looked at. A
// call that answers false raises the same null reference.
void SetFit(QuarnEngine::Component* label)
{
    const GameUiServices* ui = GetGameUiServices();
    if (ui == nullptr || ui->setVerticalFit == nullptr || !ui->setVerticalFit(mr::CheckNull(label), kPreferredHeightFit))
        mr::RaiseNullReference();
}

void RefitAction(UiScaleToFit* fit) { fit->Refit(); }
}  // namespace

// --- UiScaleToFit ---

float UiScaleToFit::WidthFactor(int32_t language) { return language == 0 || language == 3 ? 0.6f : 1.0f; }

void UiScaleToFit::Start()
{
    SetFit(label);
    GameAction* refit = mr::DelegateFromFunction<GameAction>(this, &RefitAction);
    // The first fit is set at once, but the backdrop is not scaled until Refit runs after the
    // delay.
    StartCoroutine(CoroutineHelpers::DelayedAction(this, refit, kRefitDelay));
}

// The order matters: the fit is set, the layout refreshed, and only then is the height read, or
// the backdrop could be scaled to an outdated height.
void UiScaleToFit::Refit()
{
    const float w = WidthFactor(Preferences::Instance()->GetLanguage());
    SetFit(label);
    // SetFit has already raised if the table is missing, so only the entries are tested from here
    // on.
    const GameUiServices* ui = GetGameUiServices();
    if (ui->refreshLayout != nullptr)
        ui->refreshLayout(label);
    float width = 0.0f, height = 0.0f;
    if (ui->rectSizeDelta == nullptr || !ui->rectSizeDelta(label, &width, &height))
        mr::RaiseNullReference();
    // Width depends on the language alone and height on the text alone. In language 3 a label 254
    // high gives a scale of (0.6, 2, 1), since 254 / 127 = 2.
    mr::CheckNull(backdrop)->get_transform()->set_localScale(Vector3(w, height / kBackdropArtHeight, 1.0f));
}

// --- ScreenshotBackdrop ---

float ScreenshotBackdrop::BackdropScale(float orthographicSize, int32_t textureHeight)
{
    // A view of size 5 is 10 units high. A texture 500 pixels high makes a sprite of 5 units, and
    // 10 / 500 * 100 = 2 stretches it to fill the view.
    return 2.0f * orthographicSize / static_cast<float>(textureHeight) * kBackdropPixelsPerUnit;
}

void ScreenshotBackdrop::Start()
{
    viewCamera = get_gameObject()->GetComponent<QuarnEngine::Camera>();
    // The view is captured once (0.2 s in, at the end of a frame) and then
    // stands behind the backdrop.
    StartCoroutine(GameFlow::CaptureScreenshot(
        viewCamera, mr::DelegateFromFunction<ScreenshotCallback>(this, &ScreenshotBackdrop::OnViewCaptured)));
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    // Records that the hub holds this object, so OnDestroy removes the listener only if Start got
    // as far as adding it.
    listening = Bool::From(true);
}

void ScreenshotBackdrop::OnDestroy()
{
    if (listening.IsTrue())
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
    listening = Bool::From(false);
}

// Runs some time after Start, so the component may have been destroyed meanwhile; the engine's own
// liveness test on self covers that, which a plain pointer test would not.
void ScreenshotBackdrop::OnViewCaptured(ScreenshotBackdrop* self)
{
    // A capture that made no texture (no camera to render) leaves the view
    // as it is.
    QuarnEngine::Texture2D* screenshot = GameFlow::GetLastScreenshot();
    if (screenshot != nullptr && QuarnEngine::Object::op_Implicit(self).IsTrue())
        self->BuildBackdrop(screenshot);
}

void ScreenshotBackdrop::BuildBackdrop(QuarnEngine::Texture2D* screenshot)
{
    QuarnEngine::Texture2D* texture = mr::CheckNull(screenshot);
    const int32_t width = texture->get_width();
    const int32_t height = texture->get_height();
    // The rectangle spans the whole texture and the pivot is its centre, so scaling grows the
    // sprite evenly around the backdrop's position.
    QuarnEngine::Sprite* sprite = QuarnEngine::Sprite::Create(
        texture, QuarnEngine::Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)),
        Vector2(0.5f, 0.5f), kBackdropPixelsPerUnit, 0, kFullRectMesh, QuarnEngine::Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    mr::CheckNull(backdrop)->set_sprite(sprite);
    const float s = BackdropScale(mr::CheckNull(viewCamera)->get_orthographicSize(), height);
    // One factor serves both axes, which keeps the picture's proportions; only the height is
    // matched to the view.
    backdrop->get_transform()->set_localScale(Vector3(s, s, 1.0f));
    viewCamera->set_enabled(Bool::From(false));
}

void ScreenshotBackdrop::SetLevel(float level)
{
    QuarnEngine::Material* material = mr::CheckNull(backdrop)->get_material();
    mr::CheckNull(material)->SetFloat(QuarnEngine::Shader::PropertyToID(mr::StringFromUtf8(kBackdropLevelProperty)), level);
}

void ScreenshotBackdrop::HandleEvent(ManagedObject* self, GameEvent* event)
{
    ScreenshotBackdrop* shot = static_cast<ScreenshotBackdrop*>(self);
    if (mr::CheckNull(event)->type == nullptr || mr::StringToUtf8(event->type) != kBackdropLevelEvent)
        return;
    QuarnEngine::Transform* mark = mr::As<QuarnEngine::Transform>(event->data);
    if (!tweensupport::IsAlive(mark))
        return;
    const float o = mr::CheckNull(shot->viewCamera)->get_orthographicSize();
    // Maps the mark's world height to a level, taking the view as centred on y = 0. With size 5, y
    // = -5 gives 0, y = 0 gives 0.5 and y = 5 gives 1. Nothing is clamped, so a mark outside the
    // view gives a level below 0 or above 1.
    shot->SetLevel((mark->get_position().y + o) / (2.0f * o));
}

// Names the same event that HandleEvent tests for; the two must change together.
List<ManagedString*>* ScreenshotBackdrop::GetEventTypes(ManagedObject*) { return EventTypeList({kBackdropLevelEvent}); }

// --- SortingOrderFromLevel and EmptyBehaviourE ---

void SortingOrderFromLevel::Start()
{
    QuarnEngine::Renderer* renderer = get_gameObject()->GetComponent<QuarnEngine::Renderer>();
    // Without a live renderer the field keeps the value it already had, and Apply still passes
    // that on.
    if (tweensupport::IsAlive(renderer))
        sortingOrder = renderer->get_sortingOrder();
    Apply();
}

// Does nothing while the world's table or this entry is missing, and does not try again later by
// itself.
void SortingOrderFromLevel::Apply()
{
    const GameWorldServices* world = GetGameWorldServices();
    if (world != nullptr && world->applyZoneOrder != nullptr)
        world->applyZoneOrder(sortingOrder);
}

// Makes number start at -1 instead of zero.
void EmptyBehaviourE::Construct(ManagedObject* self) { static_cast<EmptyBehaviourE*>(self)->number = -1; }

// --- Registration ---

namespace
{
const EventListenerVTable kBackdropAsListener = {&ScreenshotBackdrop::HandleEvent, &ScreenshotBackdrop::GetEventTypes};
}  // namespace

// Puts the camera classes and the four components above into one assembly; the definitions below
// describe the names, fields and methods of those four.
void AddCameraVisualClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<CameraRig>();
    assembly.Add<MainCameraRef>();
    assembly.Add<ComponentRefs>();
    assembly.Add<CameraTargetSwitch>();
    assembly.Add<CameraZoomByLevel>();
    assembly.Add<OrthoSizeFitter>();
    assembly.Add<CameraSizeUiFitter>();
    assembly.Add<CameraOffsetByLevel>();
    assembly.Add<CameraFollow>();
    assembly.Add<CameraDragPan>();
    assembly.Add<ImageEffectBase>();
    assembly.Add<UiScaleToFit>();
    assembly.Add<ScreenshotBackdrop>();
    assembly.Add<SortingOrderFromLevel>();
    assembly.Add<EmptyBehaviourE>();
}

QUARN_DEFINE_MANAGED_TYPE(UiScaleToFit)
{
    using namespace gamecore;
    typedef UiScaleToFit U;
    builder.Name("", "UiScaleToFit").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("label", &U::label, kFieldAttrPublic).Field("backdrop", &U::backdrop, kFieldAttrPublic);
    builder.Method("Start", &U::Start, kGamePrivate).Method("Refit", &U::Refit, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(ScreenshotBackdrop)
{
    using namespace gamecore;
    typedef ScreenshotBackdrop S;
    builder.Name("", "ScreenshotBackdrop").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    // Ties the listener interface to the two static handlers. The casts to EventListener in Start
    // and OnDestroy rely on it.
    builder.Implements<EventListener>(&kBackdropAsListener);
    builder.Field("viewCamera", &S::viewCamera, kFieldAttrPublic).Field("backdrop", &S::backdrop, kFieldAttrPublic);
    builder.Field("listening", &S::listening);
    builder.Method("Start", &S::Start, kGamePrivate).Method("OnDestroy", &S::OnDestroy, kGamePrivate);
    builder.Method("BuildBackdrop", &S::BuildBackdrop, kGamePublic).Method("SetLevel", &S::SetLevel, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(SortingOrderFromLevel)
{
    using namespace gamecore;
    typedef SortingOrderFromLevel S;
    builder.Name("", "SortingOrderFromLevel").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("sortingOrder", &S::sortingOrder, kFieldAttrPublic);
    builder.Method("Start", &S::Start, kGamePrivate).Method("Apply", &S::Apply, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(EmptyBehaviourE)
{
    using namespace gamecore;
    typedef EmptyBehaviourE E;
    builder.Name("", "EmptyBehaviourE").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&E::Construct);
    builder.Field("number", &E::number, kFieldAttrPublic);
    builder.Method("Start", &E::Start, kGamePrivate);
}
