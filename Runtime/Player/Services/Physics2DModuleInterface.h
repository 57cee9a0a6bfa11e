// IPhysics2D: the 2D physics module as the player loop, the scripting bridge,
// the camera's 2D mouse events and the particle system reach it. The module
// publishes its manager through SetIPhysics2D (ModuleInterfaces.h); every
// caller tests the getter for null, so a player without the module simply
// has no 2D world.
//
// The operations keep the slot order of the module's interface: the two
// destructor slots, then the ten operations below. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Scripting/ScriptingTypes.h"

class Collider2D;
class GameObject;

// The hit record of the 2D queries.
struct RaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance = 0.0f;
    float fraction = 0.0f;
    Collider2D* collider = nullptr;
};

// A 3D ray (origin and direction).
struct Physics2DRay
{
    Vector3f origin;
    Vector3f direction;
};

// The particle system's circle-cast request and result records.
struct BatchCircleCastRequest2D
{
    int32_t id;
    Vector3f start;
    Vector3f end;
    float radius;
};

struct BatchCircleCastResult2D
{
    int32_t id;
    Vector3f position;
    Vector3f normal;
    int32_t colliderInstanceID;
    int32_t bodyInstanceID;
};

// The particle system's trigger-test record.
struct ParticleSegment2D
{
    int32_t id;
    Vector3f start;
    Vector3f end;
    uint32_t unused;
    uint8_t result;
};

class IPhysics2D
{
public:
    virtual ~IPhysics2D() {}

    // One fixed step (player-loop slot 15).
    virtual void Simulate() = 0;
    // Once per frame after the fixed steps (player-loop slot 18).
    virtual void Interpolate() = 0;
    // The script Collision2D of a native collision report record.
    virtual ScriptingObjectPtr CreateScriptCollision2D(const void* collisionRecord) = 0;
    // The nearest collider a 3D ray meets at the collider's own depth; true
    // when exactly one hit was written.
    virtual bool GetRayIntersection(const Physics2DRay& ray, int32_t layerMask, RaycastHit2D& outHit,
                                    float distance) = 0;
    // The game object of the hit collider's rigid body, else of the
    // collider; null without a collider.
    virtual GameObject* GetHitGameObject(const RaycastHit2D& hit) = 0;
    // Circle casts for particles; the number of results written.
    virtual int32_t BatchCircleCast(const BatchCircleCastRequest2D* requests, int32_t requestCount,
                                    BatchCircleCastResult2D* outResults, int32_t layerMask, int32_t limit) = 0;
    // The first collider of each live object's game object; the number written.
    virtual int32_t CollidersFromInstanceIDs(const int32_t* instanceIDs, int32_t count,
                                             Collider2D** outColliders) = 0;
    // Marks the segments that start in or cross one of the colliders.
    virtual void TestSegmentsAgainstColliders(ParticleSegment2D* segments, int32_t segmentCount,
                                              Collider2D* const* colliders, int32_t colliderCount) = 0;
};
