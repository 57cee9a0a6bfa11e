// A recording stand-in for the 3D physics module's particle queries, for
// tests and benchmarks only: installed as IRaycast while it lives, it keeps
// every call's arguments and answers sphere casts against one scripted floor
// (the plane y = floorY, normal up): a query whose sphere reaches the floor
// along its segment hits it where the sphere first touches. Trigger tests
// mark the queries whose segment passes below triggerBelowY. Never used by
// the player.
#pragma once

#include <algorithm>
#include <vector>

#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/RaycastModuleInterface.h"

namespace particlestest
{
class RecordingRaycast : public IRaycast
{
public:
    struct CastCall
    {
        int32_t queryCount;
        uint32_t layerMask;
        bool includeDynamic;
        int32_t colliderLimit;
        bool interiorCollisions;
    };

    float floorY = 0.0f;
    int32_t colliderInstanceID = 77;
    int32_t bodyInstanceID = 78;
    float triggerBelowY = 0.0f;
    std::vector<CastCall> castCalls;
    std::vector<ParticleCastQuery> queries;
    int triggerCalls = 0;

    RecordingRaycast() { m_Previous = SetIRaycast(this); }
    ~RecordingRaycast() override { SetIRaycast(m_Previous); }
    RecordingRaycast(const RecordingRaycast&) = delete;
    RecordingRaycast& operator=(const RecordingRaycast&) = delete;

    int32_t BatchSphereCast(const ParticleCastQuery* in, int32_t count, ParticleCastHit* out, uint32_t layerMask,
                            bool includeDynamic, int32_t colliderLimit, int32_t, bool interior) override
    {
        castCalls.push_back(CastCall{count, layerMask, includeDynamic, colliderLimit, interior});
        if (colliderLimit <= 0)
            return 0;
        int32_t written = 0;
        for (int32_t k = 0; k < count; ++k)
        {
            const ParticleCastQuery& query = in[k];
            queries.push_back(query);
            const float touch = floorY + query.radius;
            if (std::min(query.start.y, query.end.y) > touch)
                continue;
            float t = 0.0f;
            if (query.start.y > touch && query.start.y != query.end.y)
                t = (query.start.y - touch) / (query.start.y - query.end.y);
            const Vector3f centre = query.start + (query.end - query.start) * t;
            ParticleCastHit& hit = out[written++];
            hit.id = query.id;
            hit.position = Vector3f(centre.x, floorY, centre.z);
            hit.normal = Vector3f(0.0f, 1.0f, 0.0f);
            hit.colliderInstanceID = colliderInstanceID;
            hit.bodyInstanceID = bodyInstanceID;
        }
        return written;
    }

    // The single ray cast of the cameras' mouse events: particles never ask it.
    bool Raycast(const Ray&, float, int32_t, int32_t, RaycastHit&) override { return false; }
    GameObject* GetHitGameObject(const RaycastHit&) override { return nullptr; }
    void TestTriggerQueries(ParticleTriggerQuery* in, int32_t count, Quarn::Component* const*, int32_t) override
    {
        ++triggerCalls;
        for (int32_t k = 0; k < count; ++k)
        {
            if (std::min(in[k].start.y, in[k].end.y) < triggerBelowY)
                in[k].inside = 1;
        }
    }

private:
    IRaycast* m_Previous = nullptr;
};
}  // namespace particlestest
