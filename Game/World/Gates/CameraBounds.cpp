/*
 * Gives the main and background cameras their rigs, places screen anchors, and registers both
 * component types with the managed runtime. Start looks up the two cameras and SetupRigs then
 * fills the rig fields, which pausing and resuming act on later through each rig's follow flag. A
 * pan of the main camera pauses both rigs and hands the movement to the tween engine; nothing here
 * resumes them afterwards, so the caller has to. Anchors work separately: Update keeps calling
 * TryPlace until the object has a parent and has been placed once.
 */
#include "Game/World/Gates/CameraBounds.h"

#include "Game/Core/GameCorePrivate.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Visuals/CameraRig.h"
#include "Game/World/Gates/GateSupport.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Screen.h"

using QuarnEngine::Vector3;

namespace
{
// Only x and y go to zero; the camera's own z is written back so that its depth in the scene does
// not change.
void PlaceAtOrigin(QuarnEngine::Camera* camera)
{
    if (!gates::Live(camera))
        return;
    QuarnEngine::Transform* transform = camera->get_transform();
    transform->set_position(Vector3(0.0f, 0.0f, transform->get_position().z));
}

// Flips the follow flag alone. The rig stays enabled and keeps its bounds, scale and offset, so
// following can resume without another SetupRigs.
void SetFollowing(CameraRig* rig, bool following)
{
    if (gates::Live(rig))
        rig->follow = Bool::From(following);
}
}  // namespace

// --- CameraBoundsTrigger ---

void CameraBoundsTrigger::Construct(ManagedObject* self)
{
    CameraBoundsTrigger* trigger = static_cast<CameraBoundsTrigger*>(self);
    // With these defaults the scroll range is (2048 - 2048) / 100 = 0 on x, and likewise on y, so
    // a trigger whose size is never set gives the rigs no room to move.
    trigger->levelWidth = kBoundsScreenWidth;
    trigger->levelHeight = kBoundsScreenHeight;
}

void CameraBoundsTrigger::Start()
{
    // Both lookups must come before SetupRigs, which reads these fields.
    mainCamera = QuarnEngine::Camera::get_main();
    backCamera = ComponentRefs::GetCamera();
    SetupRigs();
}

void CameraBoundsTrigger::SetupRigs()
{
    mainRig = CameraRig::Ensure(mainCamera);
    backRig = CameraRig::Ensure(backCamera);
    mainRig->set_enabled(Bool::From(true));
    backRig->set_enabled(Bool::From(true));
    // A 3048 x 2036 level gives ranges of 10 and 5 units, and 3 and 1.5 for the background. A
    // level smaller than the screen gives a negative range, which is passed on unclamped: 1024
    // wide yields -10.24.
    const float rangeX = (levelWidth - kBoundsScreenWidth) / kBoundsPixelsPerUnit;
    const float rangeY = (levelHeight - kBoundsScreenHeight) / kBoundsPixelsPerUnit;
    mainRig->SetBounds(0.0f, 0.0f, rangeX, rangeY);
    backRig->SetBounds(0.0f, 0.0f, kBackCameraShare * rangeX, kBackCameraShare * rangeY);
    // The main rig's targetScale is deliberately not written, so a value already set on that
    // camera's rig survives.
    backRig->targetScale = kBackCameraShare;
    mainRig->offset = cameraOffset;
    backRig->offset = cameraOffset;
    // Following begins only after bounds, scale and offset have been set on both rigs.
    mainRig->BeginFollow();
    backRig->BeginFollow();
}

// This moves the transform once. A rig that is still following will move the camera again on later
// frames, so pause the rigs first if it should stay at the origin.
void CameraBoundsTrigger::ResetMainCamera() { PlaceAtOrigin(mainCamera); }
void CameraBoundsTrigger::ResetBackCamera() { PlaceAtOrigin(backCamera); }

void CameraBoundsTrigger::PauseRigs()
{
    SetFollowing(mainRig, false);
    SetFollowing(backRig, false);
}

void CameraBoundsTrigger::ResumeRigs()
{
    SetFollowing(mainRig, true);
    SetFollowing(backRig, true);
}

void CameraBoundsTrigger::MoveMainCameraTo(float x, float y)
{
    PanMainCameraTo(x, y, kMainCameraMoveSeconds, kMainCameraMoveEasing);
}

void CameraBoundsTrigger::PanMainCameraTo(float x, float y, float seconds, int32_t easingKind)
{
    // Pausing comes first because a following rig would also write the camera's position and
    // compete with the tween. It also means the rigs end up paused even when there is no live main
    // camera to move.
    PauseRigs();
    if (!gates::Live(mainCamera))
        return;
    // The current world z is reused, so the glide changes x and y only.
    Vector3 target(x, y, mainCamera->get_transform()->get_position().z);
    const Bool local = Bool::From(false);
    const EasingKind easing = static_cast<EasingKind>(easingKind);
    // Eight slots hold four key and value pairs, keys at even indices and values at odd ones. The
    // array stores object references, so each plain value is boxed; a new option needs two more
    // slots.
    ManagedArrayOf<ManagedObject*>* pairs =
        static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 8));
    pairs->Set(0, gates::Text(kTweenKeyPosition));
    pairs->Set(1, mr::ValueBox(mr::ClassOf<Vector3>(), &target));
    pairs->Set(2, gates::Text(kTweenKeyDuration));
    pairs->Set(3, mr::ValueBox(mr::ClassOf<float>(), &seconds));
    pairs->Set(4, gates::Text(kTweenKeyUseLocal));
    pairs->Set(5, mr::ValueBox(mr::ClassOf<Bool>(), &local));
    pairs->Set(6, gates::Text(kTweenKeyEasing));
    pairs->Set(7, mr::ValueBox(mr::ClassOf<EasingKind>(), &easing));
    TweenEngine::StartMoveTween(mainCamera->get_gameObject(), TweenEngine::MakeArgTable(pairs));
}

void CameraBoundsTrigger::Awake() {}
void CameraBoundsTrigger::OnEnable() {}
void CameraBoundsTrigger::OnDisable() {}
void CameraBoundsTrigger::OnDestroy() {}

// --- ScreenEdgeAnchor ---

void ScreenEdgeAnchor::Update() { TryPlace(); }
void ScreenEdgeAnchor::Awake() {}
void ScreenEdgeAnchor::Start() {}

void ScreenEdgeAnchor::TryPlace()
{
    if (placed.IsTrue() || get_transform()->GetParent() == nullptr)
        return;
    // Place itself neither reads nor sets this flag, so calling Place directly repositions the
    // anchor again, while TryPlace does so once at most.
    placed = Bool::From(true);
    Place();
}

void ScreenEdgeAnchor::Place()
{
    const Vector3 point = AnchorPoint(anchorIndex);
    QuarnEngine::Transform* transform = get_transform();
    const float z = transform->get_localPosition().z;
    // The point is relative to the parent. The local z is kept and anchorOffset.z is ignored.
    transform->set_localPosition(Vector3(point.x + anchorOffset.x, point.y + anchorOffset.y, z));
}

Vector3 ScreenEdgeAnchor::GetAnchorPoint() { return AnchorPoint(anchorIndex); }

Vector3 ScreenEdgeAnchor::AnchorPoint(int32_t index)
{
    return AnchorPointOn(index, QuarnEngine::Screen::get_width(), QuarnEngine::Screen::get_height());
}

Vector3 ScreenEdgeAnchor::AnchorPointOn(int32_t index, int32_t width, int32_t height)
{
    // C++ division truncates toward zero, as the game's integer division
    // does, for negative indices as well.
    const int32_t column = index % 3;
    // Index 5 gives column 2 and row 1; on a 1024 x 768 screen that is x = 512 / 100 = 5.12 and y
    // = 0, the middle of the right edge.
    const int32_t row = index / 3;
    // The product is widened to 64 bits so that extreme indices or sizes cannot overflow it.
    // Truncation toward zero keeps opposite edges symmetric: a width of 1025 gives -512 and 512.
    const int64_t halfWidth = (static_cast<int64_t>(column - 1) * width) / 2;
    const int64_t halfHeight = (static_cast<int64_t>(1 - row) * height) / 2;
    return Vector3(static_cast<float>(static_cast<double>(halfWidth) / 100.0),
                   static_cast<float>(static_cast<double>(halfHeight) / 100.0), 0.0f);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(CameraBoundsTrigger)
{
    using namespace gamecore;
    typedef CameraBoundsTrigger T;
    builder.Name("", "CameraBoundsTrigger").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&T::Construct);
    builder.Field("levelWidth", &T::levelWidth, kFieldAttrPublic).Field("levelHeight", &T::levelHeight, kFieldAttrPublic);
    builder.Field("cameraOffset", &T::cameraOffset, kFieldAttrPublic);
    builder.Field("mainCamera", &T::mainCamera).Field("backCamera", &T::backCamera);
    builder.Field("mainRig", &T::mainRig).Field("backRig", &T::backRig);
    builder.Method("Start", &T::Start, kGamePrivate).Method("SetupRigs", &T::SetupRigs, kGamePublic);
    builder.Method("ResetMainCamera", &T::ResetMainCamera, kGamePublic).Method("ResetBackCamera", &T::ResetBackCamera, kGamePublic);
    builder.Method("PauseRigs", &T::PauseRigs, kGamePublic).Method("ResumeRigs", &T::ResumeRigs, kGamePublic);
    builder.Method("MoveMainCameraTo", &T::MoveMainCameraTo, kGamePublic);
    builder.Method("PanMainCameraTo", &T::PanMainCameraTo, kGamePublic);
    builder.Method("Awake", &T::Awake, kGamePrivate).Method("OnEnable", &T::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &T::OnDisable, kGamePrivate).Method("OnDestroy", &T::OnDestroy, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(ScreenEdgeAnchor)
{
    using namespace gamecore;
    typedef ScreenEdgeAnchor T;
    builder.Name("", "ScreenEdgeAnchor").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("anchorIndex", &T::anchorIndex, kFieldAttrPublic).Field("anchorOffset", &T::anchorOffset, kFieldAttrPublic);
    builder.Field("placed", &T::placed);
    builder.Method("Update", &T::Update, kGamePrivate).Method("Awake", &T::Awake, kGamePrivate);
    builder.Method("Start", &T::Start, kGamePrivate).Method("TryPlace", &T::TryPlace, kGamePublic);
    builder.Method("Place", &T::Place, kGamePublic).Method("GetAnchorPoint", &T::GetAnchorPoint, kGamePublic);
    builder.Method("AnchorPoint", &T::AnchorPoint, kGamePublic);
}

void AddCameraBoundsClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<CameraBoundsTrigger>();
    assembly.Add<ScreenEdgeAnchor>();
}
