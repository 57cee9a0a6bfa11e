/*
 * Carries calls from managed code over to the native camera or light behind the managed object.
 * Bodies with a receiver resolve it before they do anything else, so a refused call writes no
 * result. Plain values are returned, structures are written through an out pointer, and engine
 * objects go back through ObjectResult as managed references. The functions without a receiver
 * start from the tag search or the camera manager instead. Both ray casts pass the same distance,
 * direction and layer steps before a physics module is asked. Nothing is kept here between calls.
 */
#include "Runtime/ScriptingAPI/CameraBindings.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Player/Services/Physics2DModuleInterface.h"
#include "Runtime/Player/Services/RaycastModuleInterface.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"
#include "Runtime/ScriptingAPI/GameObjectBindings.h"

namespace
{
// The tag of the main camera's game object.
constexpr uint16_t kMainCameraTag = 5;
// The layer no camera ray ever hits ("Ignore Raycast").
constexpr uint32_t kIgnoreRaycastLayerBit = 1u << 2;
// Distances are compared with a strict "less than", so a cast of exactly this length still goes
// ahead.
constexpr float kFloatEpsilon = 1.1920929e-7f;

// Gives a reference, so the bodies need no null check of their own: a receiver that cannot be
// resolved raises inside RequireNativeObject and does not come back here.
Camera& Self(ManagedObject* self)
{
    return RequireNativeObject<Camera>(self);
}
}  // namespace

float CameraGetFieldOfView(ManagedObject* self) { return Self(self).GetFieldOfView(); }
float CameraGetNearClipPlane(ManagedObject* self) { return Self(self).GetNear(); }
float CameraGetFarClipPlane(ManagedObject* self) { return Self(self).GetFar(); }
float CameraGetOrthographicSize(ManagedObject* self) { return Self(self).GetOrthographicSize(); }
void CameraSetOrthographicSize(ManagedObject* self, float value) { Self(self).SetOrthographicSize(value); }
float CameraGetDepth(ManagedObject* self) { return Self(self).GetDepth(); }
float CameraGetAspect(ManagedObject* self) { return Self(self).GetAspect(); }
// The script sees a signed integer with the same bits, so a mask with all 32 layers set reads as
// -1.
int32_t CameraGetCullingMask(ManagedObject* self) { return static_cast<int32_t>(Self(self).GetCullingMask()); }
int32_t CameraGetEventMask(ManagedObject* self) { return static_cast<int32_t>(Self(self).GetEventMask()); }
int32_t CameraGetClearFlags(ManagedObject* self) { return Self(self).GetClearFlags(); }

void CameraGetPixelRect(ManagedObject* self, Rectf* out)
{
    *out = Self(self).GetPixelRect();
}

ManagedObject* CameraGetTargetTexture(ManagedObject* self)
{
    // The camera holds its target by instance ID, so the "none" ID is answered with null without a
    // lookup.
    const InstanceID texture = Self(self).GetTargetTexture();
    return texture != kInstanceIDNone ? ObjectResult(Object::IDToPointer(texture)) : nullptr;
}

void CameraSetTargetTexture(ManagedObject* self, ManagedObject* texture)
{
    // The receiver is resolved before the texture, so a destroyed camera raises even when the
    // texture is null. A null texture is a valid argument and clears the target.
    Camera& camera = Self(self);
    Object* target = OptionalNativeObject<Object>(texture);
    camera.SetTargetTexture(target != nullptr ? target->GetInstanceID() : kInstanceIDNone);
}

void CameraWorldToScreenPoint(ManagedObject* self, const Vector3f* position, Vector3f* out)
{
    *out = Self(self).WorldToScreenPoint(*position);
}

void CameraScreenToWorldPoint(ManagedObject* self, const Vector3f* position, Vector3f* out)
{
    *out = Self(self).ScreenToWorldPoint(*position);
}

void CameraScreenToViewportPoint(ManagedObject* self, const Vector3f* position, Vector3f* out)
{
    *out = Self(self).ScreenToViewportPoint(*position);
}

void CameraScreenPointToRay(ManagedObject* self, const Vector3f* position, Ray* out)
{
    *out = Self(self).ScreenPointToRay(*position);
}

ManagedObject* CameraGetMain()
{
    // The search goes on past a tagged object that has no camera or whose camera is disabled; it
    // ends with null only when the whole list is used up.
    dynamic_array<GameObject*> tagged;
    FindGameObjectsWithTagID(kMainCameraTag, tagged);
    for (GameObject* gameObject : tagged)
    {
        Camera* camera = gameObject->QueryComponent<Camera>();
        if (camera != nullptr && camera->GetEnabled())
            return ObjectResult(camera);
    }
    return nullptr;
}

int32_t CameraGetAllCamerasCount()
{
    CameraManager* cameras = GetCameraManagerPtr();
    // Without a camera manager the count is 0, and CameraGetAllCameras takes the same view, so an
    // array sized by this count fits.
    return cameras != nullptr ? static_cast<int32_t>(cameras->GetCameraCount()) : 0;
}

int32_t CameraGetAllCameras(ManagedArray* array)
{
    // Checked before the length is read, and also when there are no cameras at all.
    if (array == nullptr)
        RaiseNullReferenceException("(null)");
    CameraManager* cameras = GetCameraManagerPtr();
    const int32_t count = cameras != nullptr ? static_cast<int32_t>(cameras->GetCameraCount()) : 0;
    const int32_t length = ManagedArrayLength(array);
    // Refused before the first element is written: with 3 cameras an array of 2 keeps its old
    // contents.
    if (length < count)
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                               "Camera.allCamerasCount to get the needed size.");
    int32_t written = 0;
    if (cameras != nullptr)
    {
        // The index runs on across both lists, so the second list starts right after the last
        // element of the first.
        for (const CameraManager::CameraList* list : {&cameras->GetOnscreenCameras(), &cameras->GetOffscreenCameras()})
        {
            for (InstanceID id : *list)
                ManagedArraySetReference(array, written++, ObjectResult(Object::IDToPointer(id)));
        }
    }
    // Clears what an earlier, longer fill may have left. With 3 cameras and 5 elements, indices 3
    // and 4 become null and 3 is returned.
    for (int32_t i = written; i < length; ++i)
        ManagedArraySetReference(array, i, nullptr);
    return written;
}

namespace
{
// The cast's direction normalised; false for one of length at most 1e-5.
bool NormalisedCastDirection(const Vector3f& direction, Vector3f& outDirection)
{
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Keeps the divisions below away from zero. On refusal outDirection stays as it was, so
    // callers must not use it; (0, 0, 4) has length 4 and becomes (0, 0, 1).
    if (length <= 1e-5f)
        return false;
    outDirection = Vector3f(direction.x / length, direction.y / length, direction.z / length);
    return true;
}

// The layers a camera's mouse rays may hit: its culling and event masks
// without "Ignore Raycast".
int32_t CameraRayMask(const Camera& camera)
{
    // A layer has to be in both masks: culling 0x0F and event 0x36 share 0x06, and taking out bit
    // 2 (0x04) leaves 0x02, which is layer 1 alone.
    return static_cast<int32_t>(camera.GetCullingMask() & camera.GetEventMask() & ~kIgnoreRaycastLayerBit);
}
}  // namespace

void CameraRenderNow(ManagedObject* self)
{
    // Into the camera's own target (its target texture, else the screen),
    // as the player's frame renders it.
    CameraRender::RenderOnDemand(Self(self), kRenderFlagSetTarget, kInstanceIDNone, nullptr);
}

ManagedObject* CameraRaycastTry(ManagedObject* self, const Ray* ray, float distance, int32_t,
                                int32_t queryTriggerInteraction)
{
    // Resolved before the early returns, so a destroyed camera raises even for a distance of 0 or
    // without physics.
    Camera& camera = Self(self);
    IRaycast* physics = GetIRaycast();
    if (distance < kFloatEpsilon || physics == nullptr)
        return nullptr;
    Ray cast;
    cast.origin = ray->origin;
    // Since the direction is brought to length 1, the distance counts in world units: (0, 0, 4)
    // with distance 10 reaches 10 units, not 40.
    if (!NormalisedCastDirection(ray->direction, cast.direction))
        return nullptr;
    RaycastHit hit;
    if (!physics->Raycast(cast, distance, CameraRayMask(camera), queryTriggerInteraction, hit))
        return nullptr;
    // The hit is read only after the cast reported one.
    return ObjectResult(physics->GetHitGameObject(hit));
}

ManagedObject* CameraRaycastTry2D(ManagedObject* self, const Ray* ray, float distance, int32_t)
{
    // Keeps to the order of the 3D cast, but has no trigger mode to pass on and takes the distance
    // as the last argument.
    Camera& camera = Self(self);
    IPhysics2D* physics = GetIPhysics2D();
    if (distance < kFloatEpsilon || physics == nullptr)
        return nullptr;
    Physics2DRay cast;
    cast.origin = ray->origin;
    if (!NormalisedCastDirection(ray->direction, cast.direction))
        return nullptr;
    RaycastHit2D hit{};
    if (!physics->GetRayIntersection(cast, CameraRayMask(camera), hit, distance))
        return nullptr;
    return ObjectResult(physics->GetHitGameObject(hit));
}

// Self resolves cameras only, so the two light bodies name their own type in the receiver check.
void LightGetColor(ManagedObject* self, ColorRGBAf* out)
{
    *out = RequireNativeObject<Light>(self).GetColor();
}

void LightSetColor(ManagedObject* self, const ColorRGBAf* color)
{
    RequireNativeObject<Light>(self).SetColor(*color);
}
