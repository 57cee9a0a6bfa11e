/*
 * Adapts cameras, UI elements and background layers to the screen and the level, and draws a
 * full-screen image effect. The components hold no pointers to each other and meet only in the
 * main camera: a fitter on it may narrow its orthographic size at start, and the UI fitter reads
 * that size 0.1 s later. Most of the work happens once in Start; parallax, dragging and the image
 * effect go on frame by frame. The blocks at the end register the types with the managed runtime,
 * which calls the methods by the names given there.
 */
#include "Game/Visuals/CameraFitting.h"
#include "Game/Tween/TweenSupport.h"

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Input.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/Screen.h"

using QuarnEngine::Vector3;

// Both names serve twice, in the delayed Invoke and in the registration. Sharing the constants
// keeps the two equal, as a call by name finds only a registered method.
const char* const kFitScaleMethod = "FitScale";
const char* const kFitPositionMethod = "FitPosition";
const char* const kEffectTextureProperty = "_EffectTex";

namespace
{
const float kLayoutHalfHeight = 7.68f;
const float kUiFitDelay = 0.1f;
// Hidden, never saved nor unloaded with unused assets.
const int32_t kEffectMaterialHideFlags = 61;

}  // namespace

// --- OrthoSizeFitter ---

void OrthoSizeFitter::Construct(ManagedObject* self) { static_cast<OrthoSizeFitter*>(self)->maxWidth = 20.48f; }

// The visible width is 2 x size x aspect. With size 7.68 and width 20.48, a 1920 x 1080 screen
// would show 27.3 units, so the size becomes 20.48 / (2 x 1.778) = 5.76. A 1536 x 2048 screen
// shows 11.52 units and keeps 7.68.
float OrthoSizeFitter::FittedSize(float size, float width, int32_t screenWidth, int32_t screenHeight)
{
    // Guards the division below.
    if (screenHeight <= 0)
        return size;
    const float aspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
    if (2.0f * size * aspect > width)
        return width / (2.0f * aspect);
    return size;
}

void OrthoSizeFitter::Start() { Fit(); }

// Starts from the camera's present size, so a second call on the same screen changes nothing of
// note, and a later, narrower screen does not bring back a larger size.
void OrthoSizeFitter::Fit()
{
    QuarnEngine::Camera* camera = mr::CheckNull(get_gameObject()->GetComponent<QuarnEngine::Camera>());
    const float size = camera->get_orthographicSize();
    const float fitted =
        FittedSize(size, maxWidth, QuarnEngine::Screen::get_width(), QuarnEngine::Screen::get_height());
    // The exact comparison is sound because FittedSize hands back the very same value when nothing
    // needs to change.
    if (fitted != size)
        camera->set_orthographicSize(fitted);
}

void OrthoSizeFitter::FitCamera(QuarnEngine::Camera* camera)
{
    // IsAlive is used instead of a null check because an engine object can be destroyed while a
    // pointer to it remains.
    if (!tweensupport::IsAlive(camera))
        return;
    OrthoSizeFitter* fitter = camera->get_gameObject()->GetComponent<OrthoSizeFitter>();
    if (tweensupport::IsAlive(fitter))
        fitter->Fit();
}

// --- CameraSizeUiFitter ---

void CameraSizeUiFitter::Construct(ManagedObject* self)
{
    // Both fits are on by default; values a scene has stored for the fields can switch either off.
    CameraSizeUiFitter* fitter = static_cast<CameraSizeUiFitter*>(self);
    fitter->fitPosition = Bool::From(true);
    fitter->fitScale = Bool::From(true);
}

void CameraSizeUiFitter::Start()
{
    // The delay gives an OrthoSizeFitter on the main camera time to run its Start first, so that
    // the size read here is the fitted one.
    if (fitScale.IsTrue())
        Invoke(mr::StringFromUtf8(kFitScaleMethod), kUiFitDelay);
    if (fitPosition.IsTrue())
        Invoke(mr::StringFromUtf8(kFitPositionMethod), kUiFitDelay);
}

float CameraSizeUiFitter::SizeFactor()
{
    return mr::CheckNull(QuarnEngine::Camera::get_main())->get_orthographicSize() / kLayoutHalfHeight;
}

void CameraSizeUiFitter::FitScale()
{
    // The scale is set outright, so the element's earlier scale does not count. At a camera size
    // of 5.76 the factor is 5.76 / 7.68 = 0.75.
    const float s = SizeFactor();
    get_transform()->set_localScale(Vector3(s, s, 1.0f));
}

void CameraSizeUiFitter::FitPosition()
{
    // Multiplies the position the element has now, so the step is meant to run once: at a factor
    // of 0.75 an x of 100 becomes 75, and a second run would make it 56.25.
    const float s = SizeFactor();
    const GameUiServices* ui = GetGameUiServices();
    float x = 0.0f, y = 0.0f;
    // A missing table, a missing entry or an element without a position ends in a null reference
    // exception, so x and y are used only after the call has filled them.
    if (ui == nullptr || ui->anchoredPosition == nullptr || ui->setAnchoredPosition == nullptr ||
        !ui->anchoredPosition(this, &x, &y))
        mr::RaiseNullReference();
    ui->setAnchoredPosition(this, x * s, y * s);
}

// --- CameraOffsetByLevel ---

int32_t CameraOffsetByLevel::LayoutIndex(int32_t group)
{
    // The result is 0, 1 or 2 for any group, negative ones included, so layout arrays with three
    // entries cover every case.
    if (group < 4)
        return 0;
    if (group < 7)
        return 1;
    if (group < 10)
        return 2;
    return 0;
}

void CameraOffsetByLevel::Start()
{
    const int32_t index = LayoutIndex(LevelStateManager::Instance()->GetCurrentMusicGroup());
    QuarnEngine::Transform* own = get_transform();
    const Vector3 camera = mr::CheckNull(QuarnEngine::Camera::get_main())->get_transform()->get_position();
    const Vector3 position = own->get_position();
    // Adds the camera's x and y to the object's own place and keeps its depth. An object at (1, 2)
    // with the camera at (3, 0) goes to (4, 2).
    own->set_position(Vector3(position.x + camera.x, position.y + camera.y, position.z));
    QuarnEngine::Transform* layoutA = mr::CheckNull(mr::CheckNull(layoutSetA)->Get(index));
    mr::CheckNull(targetA)->set_localPosition(layoutA->get_localPosition());
    targetA->set_localScale(layoutA->get_localScale());
    QuarnEngine::Transform* layoutB = mr::CheckNull(mr::CheckNull(layoutSetB)->Get(index));
    // The second target takes over only the position; its scale stays as the scene has it.
    mr::CheckNull(targetB)->set_localPosition(layoutB->get_localPosition());
}

// --- CameraFollow ---

void CameraFollow::Start()
{
    cameraTransform = mr::CheckNull(QuarnEngine::Camera::get_main())->get_transform();
    // Taken at start so that the first step measures real travel and the layers do not jump by the
    // camera's whole position.
    lastPosition = cameraTransform->get_position();
}

// LateUpdate comes after the Update calls of the frame, so camera moves made there are already
// included.
void CameraFollow::LateUpdate() { StepLayers(QuarnEngine::Time::get_deltaTime()); }

void CameraFollow::StepLayers(float deltaTime)
{
    const Vector3 camera = mr::CheckNull(cameraTransform)->get_position();
    // The sign is turned round: a camera going right gives a negative dx and moves the layers left
    // when factor is positive. With the camera at rest dx is 0 and each layer stays where it is.
    const float dx = factor * (lastPosition.x - camera.x);
    ManagedArrayOf<QuarnEngine::Transform*>* list = mr::CheckNull(layers);
    const float t = speed * deltaTime;
    for (int32_t i = 0; i < list->length; ++i)
    {
        QuarnEngine::Transform* layer = mr::CheckNull(list->Get(i));
        const Vector3 p = layer->get_position();
        // Later layers travel further when layerStep is positive. With dx = -0.5 and layerStep =
        // 0.2, layer 0 aims 0.5 to the left and layer 2 aims 0.5 x 1.4 = 0.7; at t = 0.1 layer 2
        // moves 0.07 in this frame.
        const Vector3 goal(p.x + dx * (static_cast<float>(i) * layerStep + 1.0f), p.y, p.z);
        layer->set_position(Vector3::Lerp(p, goal, t));
    }
    // Stored after the loop, so that every layer is moved by the same travel.
    lastPosition = camera;
}

// --- CameraDragPan ---

void CameraDragPan::Construct(ManagedObject* self)
{
    CameraDragPan* pan = static_cast<CameraDragPan*>(self);
    pan->horizontalFactor = 4.0f;
    pan->verticalFactor = 4.0f;
    pan->depthFactor = 4.0f;
}

void CameraDragPan::Update()
{
    if (QuarnEngine::Input::GetMouseButtonDown(0).IsTrue())
    {
        QuarnEngine::Input::INTERNAL_get_mousePosition(dragStart);
        dragging = Bool::From(true);
    }
    if (!QuarnEngine::Input::GetMouseButton(0).IsTrue())
    {
        dragging = Bool::From(false);
        return;
    }
    // A button already held when the component starts has no recorded press, so nothing moves
    // until the next one.
    if (!dragging.IsTrue())
        return;
    Vector3 mouse;
    QuarnEngine::Input::INTERNAL_get_mousePosition(mouse);
    QuarnEngine::Camera* camera = mr::CheckNull(QuarnEngine::Camera::get_main());
    // The offset is measured from the press, not from the last frame, and dragStart stays put. The
    // object therefore keeps moving while the pointer is held away from the press point.
    const Vector3 v = camera->ScreenToViewportPoint(Vector3(mouse.x - dragStart.x, mouse.y - dragStart.y, mouse.z - dragStart.z));
    get_transform()->MoveBy(Vector3(v.x, v.y * verticalFactor, 0.0f), QuarnEngine::Space::Self);
}

// --- ImageEffectBase ---

void ImageEffectBase::Start()
{
    if (!QuarnEngine::SystemInfo::get_supportsImageEffects().IsTrue())
    {
        set_enabled(Bool::From(false));
        return;
    }
    // A missing shader does not disable the component, since OnRenderImage then passes the picture
    // on as it is.
    if (tweensupport::IsAlive(shader) && !shader->get_isSupported().IsTrue())
        set_enabled(Bool::From(false));
}

QuarnEngine::Material* ImageEffectBase::GetMaterial()
{
    if (!tweensupport::IsAlive(material))
    {
        material = quarnapi::NewMaterial(shader);
        // With these flags the engine does not clean the material up by itself, which is why
        // OnDisable destroys it.
        material->set_hideFlags(static_cast<QuarnEngine::HideFlags>(kEffectMaterialHideFlags));
    }
    return material;
}

void ImageEffectBase::OnRenderImage(QuarnEngine::RenderTexture* source, QuarnEngine::RenderTexture* destination)
{
    if (!tweensupport::IsAlive(shader))
    {
        // The destination has to be filled even without an effect, or the camera's picture would
        // be lost.
        QuarnEngine::Graphics::Blit(source, destination);
        return;
    }
    QuarnEngine::Material* effect = GetMaterial();
    // Set on every call, so a texture exchanged at run time shows in the next picture.
    effect->SetTexture(mr::StringFromUtf8(kEffectTextureProperty), texture);
    QuarnEngine::Graphics::Internal_BlitMaterial(source, destination, effect, -1, Bool::From(true));
}

void ImageEffectBase::OnDisable()
{
    if (material != nullptr)
    {
        QuarnEngine::Object::DestroyNow(material);
        // Cleared so that GetMaterial makes a new material if the component is enabled again.
        material = nullptr;
    }
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(OrthoSizeFitter)
{
    using namespace gamecore;
    typedef OrthoSizeFitter F;
    builder.Name("", "OrthoSizeFitter").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&F::Construct);
    builder.Field("maxWidth", &F::maxWidth, kFieldAttrPublic);
    builder.Method("Start", &F::Start, kGamePrivate).Method("Fit", &F::Fit, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(CameraSizeUiFitter)
{
    using namespace gamecore;
    typedef CameraSizeUiFitter F;
    builder.Name("", "CameraSizeUiFitter").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&F::Construct);
    builder.Field("fitPosition", &F::fitPosition, kFieldAttrPublic).Field("fitScale", &F::fitScale, kFieldAttrPublic);
    builder.Method("Start", &F::Start, kGamePrivate);
    builder.Method(kFitScaleMethod, &F::FitScale, kGamePrivate).Method(kFitPositionMethod, &F::FitPosition, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(CameraOffsetByLevel)
{
    using namespace gamecore;
    typedef CameraOffsetByLevel C;
    const uint32_t kSerialized = kFieldAttrPublic;
    builder.Name("", "CameraOffsetByLevel").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("layoutSetA", &C::layoutSetA, kSerialized).Field("layoutSetB", &C::layoutSetB, kSerialized);
    builder.Field("targetA", &C::targetA, kSerialized).Field("targetB", &C::targetB, kSerialized);
    builder.Method("Start", &C::Start, kGamePrivate).Method("LayoutIndex", &C::LayoutIndex, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(CameraFollow)
{
    using namespace gamecore;
    typedef CameraFollow C;
    const uint32_t kSerialized = kFieldAttrPublic;
    builder.Name("", "CameraFollow").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("layers", &C::layers, kSerialized).Field("factor", &C::factor, kSerialized);
    builder.Field("layerStep", &C::layerStep, kSerialized).Field("speed", &C::speed, kSerialized);
    // Registered without kSerialized, unlike the fields above, because Start fills both at run
    // time.
    builder.Field("cameraTransform", &C::cameraTransform).Field("lastPosition", &C::lastPosition);
    builder.Method("Start", &C::Start, kGamePrivate).Method("LateUpdate", &C::LateUpdate, kGamePrivate);
    builder.Method("StepLayers", &C::StepLayers, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(CameraDragPan)
{
    using namespace gamecore;
    typedef CameraDragPan C;
    const uint32_t kSerialized = kFieldAttrPublic;
    builder.Name("", "CameraDragPan").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&C::Construct);
    builder.Field("horizontalFactor", &C::horizontalFactor, kSerialized);
    builder.Field("verticalFactor", &C::verticalFactor, kSerialized).Field("depthFactor", &C::depthFactor, kSerialized);
    builder.Field("dragStart", &C::dragStart).Field("dragging", &C::dragging);
    builder.Method("Update", &C::Update, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(ImageEffectBase)
{
    using namespace gamecore;
    typedef ImageEffectBase E;
    const uint32_t kSerialized = kFieldAttrPublic;
    builder.Name("", "ImageEffectBase").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("shader", &E::shader, kSerialized).Field("texture", &E::texture, kSerialized);
    // Also left without kSerialized: GetMaterial creates the material on demand.
    builder.Field("material", &E::material);
    builder.Method("Start", &E::Start, kGamePrivate).Method("GetMaterial", &E::GetMaterial, kGamePublic);
    builder.Method("OnRenderImage", &E::OnRenderImage, kGamePrivate).Method("OnDisable", &E::OnDisable, kGamePrivate);
}
