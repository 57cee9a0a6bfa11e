// IRaycast: the batched queries of the 3D physics module that particle
// collisions and particle triggers use. The module publishes it through
// SetIRaycast (ModuleInterfaces.h); this engine has no 3D physics module, so
// the player leaves it null and every caller tests the getter. Tests install
// doubles of their own.
//
// The operations keep the slot order of the module's interface: the two
// destructor slots, then the two queries below.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Player/Services/Physics2DModuleInterface.h"

namespace Quarn
{
class Component;
}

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
};
