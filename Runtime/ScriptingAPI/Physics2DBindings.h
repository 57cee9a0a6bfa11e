// Native bodies of the internal calls of QuarnEngine.Physics2D, over the 2D
// query service (Runtime/Physics2D/PhysicsQuery2D.h) and the manager's
// ignored collider pairs:
//
//   "IgnoreCollision"                       never raises: a null or destroyed
//                                           collider, or one collider twice,
//                                           does nothing
//   "INTERNAL_CALL_Internal_Raycast",       at most one hit, written in place
//   "INTERNAL_CALL_Internal_CircleCast"     with its collider replaced by the
//                                           wrapper; without a hit the record
//                                           keeps what the caller put there;
//                                           the hit count
//   "INTERNAL_CALL_RaycastAll",             arrays of the module table's
//   "INTERNAL_CALL_GetRayIntersectionAll"   RaycastHit2D, empty without hits
//   "INTERNAL_CALL_OverlapPoint", "..._OverlapCircle", "..._OverlapArea"
//                                           the collider with the smallest z,
//                                           as its wrapper, or null
//   "INTERNAL_CALL_OverlapCircleAll", "..._OverlapAreaAll"
//                                           arrays of Collider2D
//
// The result lists live in the 2D module's heap and are released on every
// way out, a managed exception too. Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Player/Services/Physics2DModuleInterface.h"
#include "Runtime/Mono/ModuleManagedTable.h"

// The managed classes the 2D natives name: Collision2D (required: a missing
// class is logged), ContactPoint2D and RaycastHit2D (optional).
struct Physics2DScriptClasses
{
    static constexpr ManagedMemberName kEntries[] = {
        {"QuarnEngine", "Collision2D", nullptr},
        {"QuarnEngine", "ContactPoint2D", nullptr, true},
        {"QuarnEngine", "RaycastHit2D", nullptr, true},
    };
    enum : size_t
    {
        kCollision2D = 0,
        kContactPoint2D = 1,
        kRaycastHit2D = 2,
    };
};
typedef ModuleManagedTable<Physics2DScriptClasses> Physics2DScriptClassTable;

void Physics2DIgnoreCollision(ManagedObject* collider1, ManagedObject* collider2, Bool ignore);
int32_t Physics2DInternalRaycast(const Vector2f* origin, const Vector2f* direction, float distance, int32_t layerMask,
                                 float minDepth, float maxDepth, RaycastHit2D* hit);
ManagedArray* Physics2DRaycastAll(const Vector2f* origin, const Vector2f* direction, float distance,
                                  int32_t layerMask, float minDepth, float maxDepth);
int32_t Physics2DInternalCircleCast(const Vector2f* origin, float radius, const Vector2f* direction, float distance,
                                    int32_t layerMask, float minDepth, float maxDepth, RaycastHit2D* hit);
// The query service's one value in both distance and fraction: the ray parameter at
// the crossing over the distance (the world distance along the ray when the
// distance is infinite).
ManagedArray* Physics2DGetRayIntersectionAll(const Physics2DRay* ray, float distance, int32_t layerMask);
ManagedObject* Physics2DOverlapPoint(const Vector2f* point, int32_t layerMask, float minDepth, float maxDepth);
ManagedObject* Physics2DOverlapCircle(const Vector2f* point, float radius, int32_t layerMask, float minDepth,
                                      float maxDepth);
ManagedArray* Physics2DOverlapCircleAll(const Vector2f* point, float radius, int32_t layerMask, float minDepth,
                                        float maxDepth);
ManagedObject* Physics2DOverlapArea(const Vector2f* pointA, const Vector2f* pointB, int32_t layerMask, float minDepth,
                                    float maxDepth);
ManagedArray* Physics2DOverlapAreaAll(const Vector2f* pointA, const Vector2f* pointB, int32_t layerMask,
                                      float minDepth, float maxDepth);
