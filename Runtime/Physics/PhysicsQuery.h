// Questions about the physics scene without simulating it: the closest hit
// along a ray, every hit along a ray, the closest hit of a swept capsule,
// and the particle modules' batched sphere sweeps (through IRaycast).
//
// Every query filters shapes with the engine's rules: the layer mask (bit n
// accepts layer n), the trigger rule (0: the manager's queries-hit-triggers
// setting, 1: never, 2: always), bodies whose detect-collisions flag is off
// are invisible, and a hit at distance 0 (a start inside the shape) is not
// reported. Origins, directions, distances or radii that are not finite
// give no hit. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class Collider;
class IRaycast;

// The script-visible hit record (48 bytes): point, normal, face index (-1
// on primitives), distance, barycentric coordinates (0, 0 for sweeps) and
// the collider.
struct PhysicsRaycastHit
{
    Vector3f point;
    Vector3f normal;
    int32_t faceIndex = -1;
    float distance = 0.0f;
    Vector2f barycentric;
    Collider* collider = nullptr;
};
static_assert(sizeof(PhysicsRaycastHit) == 48, "the script reads the record's 48 bytes");

enum QueryTriggerInteraction : int32_t
{
    kQueryTriggersAsSettingsSay = 0,
    kQueryTriggersIgnore = 1,
    kQueryTriggersCollide = 2,
};

namespace PhysicsQuery
{
bool Raycast(const Vector3f& origin, const Vector3f& unitDirection, PhysicsRaycastHit& outHit, int32_t layerMask,
             int32_t triggerInteraction, float maxDistance);
// Every hit in the kit's order (not sorted); the list is valid until the
// next call.
const dynamic_array<PhysicsRaycastHit>& RaycastAll(const Vector3f& origin, const Vector3f& unitDirection,
                                                   int32_t layerMask, int32_t triggerInteraction, float maxDistance);
// A capsule between the two end-sphere centres swept along the direction;
// equal points sweep a sphere.
bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, const Vector3f& unitDirection,
                 PhysicsRaycastHit& outHit, int32_t layerMask, int32_t triggerInteraction, float radius,
                 float maxDistance);
}  // namespace PhysicsQuery

// The module's IRaycast, registered by the module's start-up and removed by
// its clean-up.
IRaycast& GetPhysXRaycast();
