// The native bodies of QuarnEngine.Camera's internal calls over the engine's
// cameras and camera manager. The receiver is required (null or destroyed
// raises NullReferenceException with an empty message).
//
//   the plain getters and setters   the camera's stored values; the
//                                   orthographic size's setter marks the
//                                   projection dirty, the target texture's
//                                   moves the camera between the manager's
//                                   screen and render-texture lists
//   the conversions                 world to screen, screen to world, screen
//                                   to viewport, the ray through a screen
//                                   point, written through the last address
//   get_main                        the enabled camera of the first game
//                                   object tagged "MainCamera" (tag 5) that
//                                   has one, else null
//   get_allCamerasCount             cameras in both manager lists
//   GetAllCameras                   the screen cameras, then the render-
//                                   texture cameras, each list in its order;
//                                   later elements set to null; the count.
//                                   A null array raises
//                                   NullReferenceException "(null)", a short
//                                   one ArgumentException
//   Render                          renders the camera now, outside the
//                                   frame loop
//   RaycastTry, RaycastTry2D        the game object of the nearest 3D (with
//                                   the trigger mode given) or 2D collider
//                                   along the normalised ray within the
//                                   distance, on the camera's culling and
//                                   event masks without layer 2 (the mask
//                                   argument takes no part); null for a
//                                   distance below the float epsilon or no
//                                   physics module (nothing is cast), and for
//                                   a ray of length at most 1e-5
//
// and of QuarnEngine.Light's colour (the light's shared data; the setter
// through the light's own).
#pragma once

#include <cstdint>

struct ManagedArray;
struct ManagedObject;
struct ColorRGBAf;
struct Ray;
struct Rectf;
struct Vector3f;

float CameraGetFieldOfView(ManagedObject* self);
float CameraGetNearClipPlane(ManagedObject* self);
float CameraGetFarClipPlane(ManagedObject* self);
float CameraGetOrthographicSize(ManagedObject* self);
void CameraSetOrthographicSize(ManagedObject* self, float value);
float CameraGetDepth(ManagedObject* self);
float CameraGetAspect(ManagedObject* self);
int32_t CameraGetCullingMask(ManagedObject* self);
int32_t CameraGetEventMask(ManagedObject* self);
void CameraGetPixelRect(ManagedObject* self, Rectf* out);
ManagedObject* CameraGetTargetTexture(ManagedObject* self);
void CameraSetTargetTexture(ManagedObject* self, ManagedObject* texture);
int32_t CameraGetClearFlags(ManagedObject* self);
void CameraWorldToScreenPoint(ManagedObject* self, const Vector3f* position, Vector3f* out);
void CameraScreenToWorldPoint(ManagedObject* self, const Vector3f* position, Vector3f* out);
void CameraScreenToViewportPoint(ManagedObject* self, const Vector3f* position, Vector3f* out);
void CameraScreenPointToRay(ManagedObject* self, const Vector3f* position, Ray* out);
ManagedObject* CameraGetMain();
int32_t CameraGetAllCamerasCount();
int32_t CameraGetAllCameras(ManagedArray* cameras);
void CameraRenderNow(ManagedObject* self);
ManagedObject* CameraRaycastTry(ManagedObject* self, const Ray* ray, float distance, int32_t layerMask,
                                int32_t queryTriggerInteraction);
ManagedObject* CameraRaycastTry2D(ManagedObject* self, const Ray* ray, float distance, int32_t layerMask);
void LightGetColor(ManagedObject* self, ColorRGBAf* out);
void LightSetColor(ManagedObject* self, const ColorRGBAf* color);
