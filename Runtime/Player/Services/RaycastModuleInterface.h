// IRaycast: the 3D physics module's queries that other subsystems reach: the
// batched casts particle collisions and particle triggers use, and the single
// ray cast of the cameras' mouse events. The module publishes it through
// SetIRaycast (ModuleInterfaces.h); this engine has no 3D physics module, so
// the player leaves it null and every caller tests the getter (a player
// without the module simply has nothing to hit). Tests install doubles of
// their own. Main thread only.
//
// The batched operations keep the slot order of the module's interface: the
// two destructor slots, then the two particle queries, then the ray cast.
#pragma once

#include <cstdint>

#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Player/Services/Physics2DModuleInterface.h"

namespace Quarn
{
class Component;
}
class GameObject;

// The particle cast records are shared with the 2D module's circle casts:
// a query is (particle index, start, end, radius), a hit (query index,
// point, normal, collider instance ID, body instance ID; the body is the
// collider itself when it has no rigid body).
typedef BatchCircleCastRequest2D ParticleCastQuery;
typedef BatchCircleCastResult2D ParticleCastHit;

// One particle's trigger test: the segment it travelled this step, its
// radius and the flag a test sets when the particle touches a collider.
struct ParticleTriggerQuery
{
    int32_t index;
    Vector3f start;
    Vector3f end;
    float radius;
    uint8_t inside;
};

// The nearest hit of a 3D cast.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    // The mesh face hit, -1 when the collider has no face mapping.
    int32_t faceIndex = -1;
    float distance = 0.0f;
    Vector2f textureCoord;
    // The hit collider.
    Quarn::Component* collider = nullptr;
};

class IRaycast
{
public:
    virtual ~IRaycast() {}

    // Sphere casts from each query's start to its end against the colliders
    // in the layer mask (those of rigid bodies only when includeDynamic),
    // at most colliderLimit of them overlapping the segments' bounds; the
    // nearest hit of each query is written; returns the number written. With
    // interiorCollisions, a cast starting inside a collider hits there.
    virtual int32_t BatchSphereCast(const ParticleCastQuery* queries, int32_t queryCount, ParticleCastHit* outHits,
                                    uint32_t layerMask, bool includeDynamic, int32_t colliderLimit, int32_t reserved,
                                    bool interiorCollisions) = 0;
    // Sets the inside flag of each query whose swept sphere touches one of
    // the colliders (components deriving from the 3D collider class).
    virtual void TestTriggerQueries(ParticleTriggerQuery* queries, int32_t queryCount,
                                    Quarn::Component* const* colliders, int32_t colliderCount) = 0;
    // The nearest collider the ray (its direction normalised) meets within
    // the distance, on a layer of the mask; queryTriggerInteraction: 0 as
    // the physics settings say, 1 never hit triggers, 2 always. True when a
    // hit was written.
    virtual bool Raycast(const Ray& ray, float distance, int32_t layerMask, int32_t queryTriggerInteraction,
                         RaycastHit& outHit) = 0;
    // The game object of the hit collider; null without a collider.
    virtual GameObject* GetHitGameObject(const RaycastHit& hit) = 0;
};
