/*
 * Gives scripts the camera's properties, coordinate conversions, raycasts and render events, and
 * describes the Camera class to the managed runtime. Members that return a Rect, Vector3 or Ray by
 * value sit on top of INTERNAL_ members, which pass addresses to the native function and have it
 * write the result there. The remaining accessors and calls go straight to a native function
 * chosen by its managed signature string. The type description at the end registers both layers
 * under their managed names, so a member's name, signature string and function type have to be
 * kept in step.
 */
#include "ScriptingAPI/ManagedCamera.h"

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/CameraEvents.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace
{
// In these shapes self comes first for instance members, and structures travel as pointers. The
// signature strings carry no return type, so a wrong one here would not show in the string.
typedef float CameraGetFloatCall(Camera* self);
typedef void CameraSetFloatCall(Camera* self, float value);
typedef int32_t CameraGetIntCall(Camera* self);
typedef void CameraRectCall(Camera* self, Rect* value);
typedef RenderTexture* CameraGetTextureCall(Camera* self);
typedef void CameraSetTextureCall(Camera* self, RenderTexture* value);
// Both vectors are passed by address: position is the input and value receives the converted
// point.
typedef void CameraConvertCall(Camera* self, Vector3* position, Vector3* value);
typedef void CameraRayCall(Camera* self, Vector3* position, Ray* value);
// Static members have no self, so the list of parameters starts with the managed ones or is empty.
typedef Camera* CameraMainCall();
typedef int32_t CameraCountCall();
typedef int32_t CameraListCall(ManagedArrayOf<Camera*>* cameras);
typedef void CameraRenderCall(Camera* self);
typedef GameObject* CameraRaycastCall(Camera* self, Ray* ray, float distance, int32_t layerMask,
                                      QueryTriggerInteraction queryTriggerInteraction);
// The 2D form has no trigger argument, so it can't share CameraRaycastCall.
typedef GameObject* CameraRaycast2DCall(Camera* self, Ray* ray, float distance, int32_t layerMask);
}  // namespace

// --- Value forms and managed members ---

Rect Camera::get_pixelRect()
{
    // INTERNAL_get_pixelRect returns nothing and fills a Rect reference; the helper turns that
    // into a value returned to the caller.
    return quarnapi::GetThroughAddress(this, &Camera::INTERNAL_get_pixelRect);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& position)
{
    // The internal member is static and takes the camera, the input and the output in that order.
    // The helper is given the first two and returns the third as the result.
    return quarnapi::CallForResult(&Camera::INTERNAL_CALL_WorldToScreenPoint, this, position);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& position)
{
    return quarnapi::CallForResult(&Camera::INTERNAL_CALL_ScreenToWorldPoint, this, position);
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& position)
{
    return quarnapi::CallForResult(&Camera::INTERNAL_CALL_ScreenToViewportPoint, this, position);
}

Ray Camera::ScreenPointToRay(const Vector3& position)
{
    // Same pattern as the point conversions, except that the output, and so the type returned, is
    // a Ray.
    return quarnapi::CallForResult(&Camera::INTERNAL_CALL_ScreenPointToRay, this, position);
}

GameObject* Camera::RaycastTry(const Ray& ray, float distance, int32_t layerMask)
{
    // The internal call takes a non-const Ray reference, to which a const parameter can't bind.
    // The local copy provides one and keeps the caller's ray out of the native function's reach.
    Ray copy = ray;
    // The trigger setting is fixed to UseGlobal, so callers of this form can't choose another. For
    // example, a distance of 100 and a mask of 1 << 8 reach the native function as (this, &copy,
    // 100, 256, UseGlobal).
    return INTERNAL_CALL_RaycastTry(this, copy, distance, layerMask, QueryTriggerInteraction::UseGlobal);
}

GameObject* Camera::RaycastTry2D(const Ray& ray, float distance, int32_t layerMask)
{
    // Copied for the same reason as in RaycastTry; the copy lives until the call returns, which is
    // as long as its address may be used.
    Ray copy = ray;
    return INTERNAL_CALL_RaycastTry2D(this, copy, distance, layerMask);
}

// --- Internal calls ---

float Camera::get_fieldOfView()
{
    return quarnapi::InternalCall<"QuarnEngine.Camera::get_fieldOfView()", CameraGetFloatCall>()(this);
}

float Camera::get_nearClipPlane()
{
    return quarnapi::InternalCall<"QuarnEngine.Camera::get_nearClipPlane()", CameraGetFloatCall>()(this);
}

float Camera::get_farClipPlane()
{
    return quarnapi::InternalCall<"QuarnEngine.Camera::get_farClipPlane()", CameraGetFloatCall>()(this);
}

float Camera::get_orthographicSize()
{
    return quarnapi::InternalCall<"QuarnEngine.Camera::get_orthographicSize()", CameraGetFloatCall>()(this);
}

void Camera::set_orthographicSize(float value)
{
    quarnapi::InternalCall<"QuarnEngine.Camera::set_orthographicSize(System.Single)", CameraSetFloatCall>()(this, value);
}

float Camera::get_depth()
{
    return quarnapi::InternalCall<"QuarnEngine.Camera::get_depth()", CameraGetFloatCall>()(this);
}

float Camera::get_aspect()
{
    return quarnapi::InternalCall<"QuarnEngine.Camera::get_aspect()", CameraGetFloatCall>()(this);
}

int32_t Camera::get_cullingMask()
{
    return quarnapi::InternalCall<"QuarnEngine.Camera::get_cullingMask()", CameraGetIntCall>()(this);
}

int32_t Camera::get_eventMask()
{
    return quarnapi::InternalCall<"QuarnEngine.Camera::get_eventMask()", CameraGetIntCall>()(this);
}

void Camera::INTERNAL_get_pixelRect(Rect& value)
{
    // A managed by-reference parameter is written with a trailing & in the string and is a pointer
    // in the function type, hence the address taken here.
    quarnapi::InternalCall<"QuarnEngine.Camera::INTERNAL_get_pixelRect(QuarnEngine.Rect&)", CameraRectCall>()(this, &value);
}

RenderTexture* Camera::get_targetTexture()
{
    return quarnapi::InternalCall<"QuarnEngine.Camera::get_targetTexture()", CameraGetTextureCall>()(this);
}

void Camera::set_targetTexture(RenderTexture* value)
{
    quarnapi::InternalCall<"QuarnEngine.Camera::set_targetTexture(QuarnEngine.RenderTexture)", CameraSetTextureCall>()(this,
                                                                                                                    value);
}

int32_t Camera::get_clearFlags()
{
    // The flags are handed out as a plain 32-bit integer, not as an enumeration type.
    return quarnapi::InternalCall<"QuarnEngine.Camera::get_clearFlags()", CameraGetIntCall>()(this);
}

void Camera::INTERNAL_CALL_WorldToScreenPoint(Camera* self, Vector3& position, Vector3& value)
{
    // The adjacent literals join into one signature with nothing between them. The first piece
    // ends in a comma and the second starts directly with the type name, so a space or a lost
    // comma at the break would change the signature.
    quarnapi::InternalCall<"QuarnEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(QuarnEngine.Camera,QuarnEngine.Vector3&,"
                           "QuarnEngine.Vector3&)",
                           CameraConvertCall>()(self, &position, &value);
}

void Camera::INTERNAL_CALL_ScreenToWorldPoint(Camera* self, Vector3& position, Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(QuarnEngine.Camera,QuarnEngine.Vector3&,"
                           "QuarnEngine.Vector3&)",
                           CameraConvertCall>()(self, &position, &value);
}

void Camera::INTERNAL_CALL_ScreenToViewportPoint(Camera* self, Vector3& position, Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(QuarnEngine.Camera,"
                           "QuarnEngine.Vector3&,QuarnEngine.Vector3&)",
                           CameraConvertCall>()(self, &position, &value);
}

void Camera::INTERNAL_CALL_ScreenPointToRay(Camera* self, Vector3& position, Ray& value)
{
    quarnapi::InternalCall<"QuarnEngine.Camera::INTERNAL_CALL_ScreenPointToRay(QuarnEngine.Camera,QuarnEngine.Vector3&,"
                           "QuarnEngine.Ray&)",
                           CameraRayCall>()(self, &position, &value);
}

Camera* Camera::get_main()
{
    // No camera is passed, because this is a static property; the empty second pair of parentheses
    // is the native call itself.
    return quarnapi::InternalCall<"QuarnEngine.Camera::get_main()", CameraMainCall>()();
}

int32_t Camera::get_allCamerasCount()
{
    return quarnapi::InternalCall<"QuarnEngine.Camera::get_allCamerasCount()", CameraCountCall>()();
}

int32_t Camera::GetAllCameras(ManagedArrayOf<Camera*>* cameras)
{
    // The caller supplies the array, and it goes to the native function unchanged, without a check
    // here of its length or of null.
    return quarnapi::InternalCall<"QuarnEngine.Camera::GetAllCameras(QuarnEngine.Camera[])", CameraListCall>()(cameras);
}

void Camera::Render()
{
    quarnapi::InternalCall<"QuarnEngine.Camera::Render()", CameraRenderCall>()(this);
}

GameObject* Camera::INTERNAL_CALL_RaycastTry(Camera* self, Ray& ray, float distance, int32_t layerMask,
                                             QueryTriggerInteraction queryTriggerInteraction)
{
    // The order of the arguments has to follow the string: camera, ray address, distance, layer
    // mask, trigger setting.
    return quarnapi::InternalCall<"QuarnEngine.Camera::INTERNAL_CALL_RaycastTry(QuarnEngine.Camera,QuarnEngine.Ray&,"
                                  "System.Single,System.Int32,QuarnEngine.QueryTriggerInteraction)",
                                  CameraRaycastCall>()(self, &ray, distance, layerMask, queryTriggerInteraction);
}

GameObject* Camera::INTERNAL_CALL_RaycastTry2D(Camera* self, Ray& ray, float distance, int32_t layerMask)
{
    return quarnapi::InternalCall<"QuarnEngine.Camera::INTERNAL_CALL_RaycastTry2D(QuarnEngine.Camera,QuarnEngine.Ray&,"
                                  "System.Single,System.Int32)",
                                  CameraRaycast2DCall>()(self, &ray, distance, layerMask);
}

// Describes the enumeration by name and attributes; AddCameraClasses below is what puts it into an
// assembly.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::QueryTriggerInteraction)
{
    builder.Name("QuarnEngine", "QueryTriggerInteraction").Attributes(kTypeAttrPublic | kTypeAttrSealed);
}

// Builds Camera's managed description in three groups: the render events with their static
// storage, the members with a C++ body of their own, and the members that are internal calls.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Camera)
{
    typedef QuarnEngine::Camera C;
    const uint32_t kPublic = kMethodAttrPublic;
    // SpecialName is the runtime's mark for property and event accessors, so get_, set_, add_ and
    // remove_ methods take this value and ordinary methods take kPublic.
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    // Despite its name this is private visibility. It is used for the raisers and RaycastTry as
    // well as for the INTERNAL_ members, so it doesn't tell whether a method is an internal call.
    const uint32_t kInternal = kMethodAttrPrivate;
    builder.Name("QuarnEngine", "Camera").Base<Behaviour>().Attributes(kTypeAttrPublic | kTypeAttrSealed);

    // The script events the engine raises around each camera's render.
    builder.Statics<CameraStatics>();
    // The three handler fields live in CameraStatics, one set for the class and not one per
    // camera, so a handler is not tied to a particular camera.
    builder.StaticField("preCullHandlers", &CameraStatics::preCullHandlers);
    builder.StaticField("preRenderHandlers", &CameraStatics::preRenderHandlers);
    builder.StaticField("postRenderHandlers", &CameraStatics::postRenderHandlers);
    // The raisers are private in the managed class, while the add and remove accessors that follow
    // are public: scripts may subscribe, but raising is not part of the public surface.
    builder.Method("FireOnPreCull", &CameraFireOnPreCull, kInternal);
    builder.Method("FireOnPreRender", &CameraFireOnPreRender, kInternal);
    builder.Method("FireOnPostRender", &CameraFireOnPostRender, kInternal);
    builder.Method("add_preCullHandlers", &CameraAddPreCullHandlers, kAccessor);
    builder.Method("remove_preCullHandlers", &CameraRemovePreCullHandlers, kAccessor);
    builder.Method("add_preRenderHandlers", &CameraAddPreRenderHandlers, kAccessor);
    builder.Method("remove_preRenderHandlers", &CameraRemovePreRenderHandlers, kAccessor);
    builder.Method("add_postRenderHandlers", &CameraAddPostRenderHandlers, kAccessor);
    builder.Method("remove_postRenderHandlers", &CameraRemovePostRenderHandlers, kAccessor);

    // These are registered with Method and not with the internal call macro, since their C++
    // bodies do work before the native function is reached, such as copying a ray or returning a
    // result by value.
    builder.Method("get_pixelRect", &C::get_pixelRect, kAccessor);
    builder.Method("WorldToScreenPoint", &C::WorldToScreenPoint, kPublic);
    builder.Method("ScreenToWorldPoint", &C::ScreenToWorldPoint, kPublic);
    builder.Method("ScreenToViewportPoint", &C::ScreenToViewportPoint, kPublic);
    builder.Method("ScreenPointToRay", &C::ScreenPointToRay, kPublic);
    builder.Method("RaycastTry", &C::RaycastTry, kInternal);
    builder.Method("RaycastTry2D", &C::RaycastTry2D, kInternal);

    // Only the short name is given here; the full signature is in the member's own body, so
    // renaming a member means changing both places.
    QUARN_INTERNAL_CALL_METHOD("get_fieldOfView", &C::get_fieldOfView, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_nearClipPlane", &C::get_nearClipPlane, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_farClipPlane", &C::get_farClipPlane, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_orthographicSize", &C::get_orthographicSize, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_orthographicSize", &C::set_orthographicSize, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_depth", &C::get_depth, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_aspect", &C::get_aspect, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_cullingMask", &C::get_cullingMask, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_eventMask", &C::get_eventMask, kAccessor);
    // An instance member, unlike the INTERNAL_CALL_ members below, which are static and take the
    // camera as an explicit first parameter. The macro is therefore given a member function
    // pointer here and plain function pointers there.
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_pixelRect", &C::INTERNAL_get_pixelRect, kInternal);
    QUARN_INTERNAL_CALL_METHOD("get_targetTexture", &C::get_targetTexture, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_targetTexture", &C::set_targetTexture, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_clearFlags", &C::get_clearFlags, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_WorldToScreenPoint", &C::INTERNAL_CALL_WorldToScreenPoint, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_ScreenToWorldPoint", &C::INTERNAL_CALL_ScreenToWorldPoint, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_ScreenToViewportPoint", &C::INTERNAL_CALL_ScreenToViewportPoint, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_ScreenPointToRay", &C::INTERNAL_CALL_ScreenPointToRay, kInternal);
    // This and the next two are static in the managed class as well, as their functions take no
    // camera as self.
    QUARN_INTERNAL_CALL_METHOD("get_main", &C::get_main, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_allCamerasCount", &C::get_allCamerasCount, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("GetAllCameras", &C::GetAllCameras, kPublic);
    QUARN_INTERNAL_CALL_METHOD("Render", &C::Render, kPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_RaycastTry", &C::INTERNAL_CALL_RaycastTry, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_RaycastTry2D", &C::INTERNAL_CALL_RaycastTry2D, kInternal);
}

namespace quarnapi
{
// Adds just the enumeration. Camera is described above but is not added by this function.
void AddCameraClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::QueryTriggerInteraction>();
}
}
