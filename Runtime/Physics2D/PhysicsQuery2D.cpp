/*
 * Answers ray, circle-cast and overlap queries against the current Box2D world. An entry point
 * checks its input, builds a QueryFilter2D from its arguments and the loaded settings, and runs a
 * callback object that the broad phase feeds with fixtures or proxies. FilteredCollider decides
 * which fixtures count, and a collider with several fixtures yields a single result. Overlaps are
 * sorted by transform z and planar hits by fraction. The query objects hold the filter and the
 * result array by reference, so both must outlive the run.
 */
#include "Runtime/Physics2D/PhysicsQuery2D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <box2d/b2_body.h>
#include <box2d/b2_broad_phase.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_contact_manager.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_time_of_impact.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

namespace
{
// Stands in for infinity in depth ranges, so that their bounds stay finite.
const float kQueryLargestFloat = 3.4028235e38f;
// What an infinite (or otherwise unusable) distance becomes.
const float kQueryInfiniteDistance = 100000.0f;
// The library asserts on a ray of zero length; shorter rays are not cast.
const float kQueryMinRayLengthSquared = 1.4210855e-14f;
// A circle cast needs a radius above this; at or below it there are no hits.
const float kQueryMinCastRadius = 1e-4f;
// A circle overlap with a smaller radius is answered as a point overlap.
const float kQueryPointCircleRadius = 1e-5f;
// A box side at or below this is replaced by a side of this length, since a polygon needs some
// area.
const float kQueryMinBoxSize = 1e-4f;
const float kQueryMinBoxHalfExtent = 5e-5f;
const float kQueryDegreesToRadians = 0.017453292f;
// A cast touching this early and already overlapping starts inside.
const float kQueryStartTouchTime = 1.1920929e-6f;
// Two contact points whose separations differ by no more than this count as equally deep.
const float kQueryEqualSeparation = 2.5e-5f;
// A 3D ray whose z changes by no more than this is parallel to the collider planes and hits
// nothing.
const float kQueryParallelDepth = 1e-6f;

// What a fixture must satisfy to count in a query. The depth bounds are inclusive. startInside is
// read by rays and casts to decide whether colliders already covering the start are reported; the
// overlap queries do not look at it.
struct QueryFilter2D
{
    uint32_t layerMask;
    Physics2DDepthRange depth;
    bool hitTriggers;
    bool startInside;
};

// The caller can force start-inside hits on but not off: the argument is combined with the setting
// by a logical or.
QueryFilter2D MakeQueryFilter(int32_t layerMask, const Physics2DDepthRange& depth, bool forceStartInside)
{
    QueryFilter2D filter;
    // Keeps the bit pattern, so a mask of -1 selects all 32 layers.
    filter.layerMask = static_cast<uint32_t>(layerMask);
    filter.depth = depth;
    // The settings' defaults when no settings object is loaded.
    filter.hitTriggers = true;
    filter.startInside = true;
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
    {
        filter.hitTriggers = settings->GetQueriesHitTriggers();
        filter.startInside = settings->GetQueriesStartInColliders();
    }
    filter.startInside = filter.startInside || forceStartInside;
    return filter;
}

// A collider without a game object or transform counts as lying at z 0.
float ColliderDepth(const Collider2D& collider)
{
    GameObject* gameObject = collider.GetGameObjectPtr();
    Component* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? static_cast<Transform*>(transform)->GetPosition().z : 0.0f;
}

// The fixture's collider when the fixture passes the filter, else null.
Collider2D* FilteredCollider(b2Fixture& fixture, const QueryFilter2D& filter)
{
    if (fixture.IsSensor() && !filter.hitTriggers)
        return nullptr;
    // The user data is taken to be a Collider2D pointer or null, so a fixture that stores anything
    // else there would break the queries.
    Collider2D* collider = reinterpret_cast<Collider2D*>(fixture.GetUserData().pointer);
    if (collider == nullptr)
        return nullptr;
    GameObject* gameObject = collider->GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    // Masked to 31 so that an out-of-range layer never shifts past the word.
    if ((filter.layerMask & (1u << (gameObject->GetLayer() & 31u))) == 0)
        return nullptr;
    const float z = ColliderDepth(*collider);
    // Written as a negated range test so that a NaN depth, or a NaN bound, rejects the collider.
    if (!(z >= filter.depth.min && z <= filter.depth.max))
        return nullptr;
    return collider;
}

bool ContainsCollider(const Collider2DArray& colliders, const Collider2D* collider)
{
    return std::find(colliders.begin(), colliders.end(), collider) != colliders.end();
}

// The pointer refers into the array and is good only until the next push_back.
RaycastHit2D* FindHitOf(RaycastHit2DArray& hits, const Collider2D* collider)
{
    for (RaycastHit2D& hit : hits)
    {
        if (hit.collider == collider)
            return &hit;
    }
    return nullptr;
}

inline b2Vec2 ToB2(const Vector2f& v)
{
    return b2Vec2(v.x, v.y);
}

inline Vector2f FromB2(const b2Vec2& v)
{
    return Vector2f(v.x, v.y);
}

inline bool IsFiniteFloat(float value)
{
    return std::isfinite(value);
}

// Overlaps come out by transform z, smallest first; equal depths keep the
// order the world reported them in.
void SortCollidersByDepth(Collider2DArray& colliders)
{
    if (colliders.size() < 2)
        return;
    struct DepthEntry
    {
        float z;
        Collider2D* collider;
    };
    // Depths are read once per collider up front, so the sort does not walk to the transform on
    // each comparison.
    dynamic_array<DepthEntry> entries(kMemTempAlloc);
    entries.reserve(colliders.size());
    for (Collider2D* collider : colliders)
        entries.push_back(DepthEntry{ColliderDepth(*collider), collider});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DepthEntry& a, const DepthEntry& b) { return a.z < b.z; });
    for (size_t i = 0; i < entries.size(); ++i)
        colliders[i] = entries[i].collider;
}

// The stable sort keeps hits with equal fractions in the order they were found.
void SortHitsByFraction(RaycastHit2DArray& hits)
{
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
}

// ---------------------------------------------------------------------------
// Overlaps

class OverlapPointQuery2D : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const QueryFilter2D& filter, const b2Vec2& point, Collider2DArray& out)
        : m_Filter(filter), m_Point(point), m_Out(out)
    {
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = FilteredCollider(*fixture, m_Filter);
        // The broad phase reports boxes that are larger than the shapes, so TestPoint makes the
        // exact decision. The duplicate check comes before it and saves the test for a collider
        // that is already listed. Box2D edges and chains contain no points, so they are not found
        // by this query.
        if (collider != nullptr && !ContainsCollider(m_Out, collider) && fixture->TestPoint(m_Point))
            m_Out.push_back(collider);
        // Returning true keeps the query going; false would end it at the first fixture.
        return true;
    }

    void Run()
    {
        b2World* world = GetPhysics2DWorld();
        if (world == nullptr)
            return;
        // A box of zero size is enough, because the broad phase only has to find the proxies
        // around the point.
        b2AABB aabb;
        aabb.lowerBound = m_Point;
        aabb.upperBound = m_Point;
        world->QueryAABB(this, aabb);
        SortCollidersByDepth(m_Out);
    }

private:
    // Refers to the caller's filter, which must live until Run returns.
    const QueryFilter2D& m_Filter;
    b2Vec2 m_Point;
    Collider2DArray& m_Out;
};

// The circle and box overlaps: a shape at rest in world space, accepted
// against any child of the fixture's shape.
class OverlapShapeQuery2D : public b2QueryCallback
{
public:
    OverlapShapeQuery2D(const QueryFilter2D& filter, const b2Shape& shape, Collider2DArray& out)
        : m_Filter(filter), m_Shape(shape), m_Out(out)
    {
        // The shape already carries world coordinates, in the circle's centre or the box's
        // vertices, so its transform must add nothing.
        m_Transform.SetIdentity();
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = FilteredCollider(*fixture, m_Filter);
        // The world reports a fixture once per overlapping proxy, so a chain can arrive several
        // times. An accepted collider is skipped from then on.
        if (collider == nullptr || ContainsCollider(m_Out, collider))
            return true;
        const b2Shape* shape = fixture->GetShape();
        const b2Transform& bodyTransform = fixture->GetBody()->GetTransform();
        const int32 childCount = shape->GetChildCount();
        for (int32 child = 0; child < childCount; ++child)
        {
            // This is the exact test, shape radii included, where the broad phase compared only
            // bounding boxes. One overlapping child is enough to accept the collider.
            if (b2TestOverlap(&m_Shape, 0, shape, child, m_Transform, bodyTransform))
            {
                m_Out.push_back(collider);
                break;
            }
        }
        return true;
    }

    void Run()
    {
        b2World* world = GetPhysics2DWorld();
        if (world == nullptr)
            return;
        b2AABB aabb;
        m_Shape.ComputeAABB(&aabb, m_Transform, 0);
        world->QueryAABB(this, aabb);
        SortCollidersByDepth(m_Out);
    }

private:
    const QueryFilter2D& m_Filter;
    const b2Shape& m_Shape;
    b2Transform m_Transform;
    Collider2DArray& m_Out;
};

// Shared by the point overlaps and by rays that look for colliders around their start. It appends
// to the array without clearing it.
void OverlapPointFiltered(const QueryFilter2D& filter, const Vector2f& point, Collider2DArray& out)
{
    OverlapPointQuery2D query(filter, ToB2(point), out);
    query.Run();
}

// ---------------------------------------------------------------------------
// Rays

class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(const QueryFilter2D& filter, const Vector2f& start, const Vector2f& end, RaycastHit2DArray& hits)
        : m_Filter(filter), m_Start(start), m_End(end), m_Hits(hits)
    {
    }

    void Run()
    {
        const Vector2f path = m_End - m_Start;
        const float lengthSquared = SqrMagnitude(path);
        // Decides between a full ray and a mere point: a ray this short still reports the
        // colliders around its start but is not cast.
        const bool castable = lengthSquared > kQueryMinRayLengthSquared;
        // Box2D's ray cast gives no hit on a circle or polygon that already contains the start, so
        // a point overlap finds those first. Adding them before the cast also lets ReportFixture
        // see that such a collider is already listed.
        if (m_Filter.startInside)
        {
            Collider2DArray inside(kMemTempAlloc);
            OverlapPointFiltered(m_Filter, m_Start, inside);
            // There is no surface to take a normal from, so the hit faces back along the ray: a
            // ray from (0, 0) to (3, 0) gives (-1, 0). A ray too short to cast has no direction
            // and gives zero.
            const Vector2f normal = castable ? (m_Start - m_End) / std::sqrt(lengthSquared) : Vector2f::zero;
            for (Collider2D* collider : inside)
            {
                RaycastHit2D hit;
                hit.centroid = m_Start;
                hit.point = m_Start;
                hit.normal = normal;
                hit.collider = collider;
                m_Hits.push_back(hit);
            }
        }
        if (!castable)
            return;
        b2World* world = GetPhysics2DWorld();
        if (world == nullptr)
            return;
        world->RayCast(this, ToB2(m_Start), ToB2(m_End));
        SortHitsByFraction(m_Hits);
    }

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        Collider2D* collider = FilteredCollider(*fixture, m_Filter);
        // Box2D takes -1 as a request to ignore this fixture and carry on with the ray unchanged.
        if (collider == nullptr)
            return -1.0f;
        const Vector2f p = FromB2(point);
        const float distance = fraction > 0.0f ? Magnitude(p - m_Start) : 0.0f;
        // Box2D does not report fixtures in order along the ray, so a collider's hit is replaced
        // when a nearer fixture turns up. Reports at 0.6 and then 0.2 leave one hit at 0.2; in the
        // other order the second report changes nothing.
        if (RaycastHit2D* existing = FindHitOf(m_Hits, collider))
        {
            if (existing->fraction > fraction)
            {
                existing->centroid = p;
                existing->point = p;
                existing->normal = FromB2(normal);
                existing->distance = distance;
                existing->fraction = fraction;
            }
            return 1.0f;
        }
        RaycastHit2D hit;
        hit.centroid = p;
        hit.point = p;
        hit.normal = FromB2(normal);
        hit.distance = distance;
        hit.fraction = fraction;
        hit.collider = collider;
        m_Hits.push_back(hit);
        // Never clipped: every collider along the ray is found.
        return 1.0f;
    }

private:
    const QueryFilter2D& m_Filter;
    Vector2f m_Start;
    Vector2f m_End;
    RaycastHit2DArray& m_Hits;
};

// The end of a ray or cast: a zero direction stays zero, +infinity casts
// 100000 units, and so does any distance that leaves the end non-finite.
Vector2f QueryPathEnd(const Vector2f& origin, const Vector2f& unitDirection, float distance)
{
    // Handled before the multiplication because infinity times a zero component is NaN: the
    // direction (1, 0) would give an end with no usable y.
    if (distance == std::numeric_limits<float>::infinity())
        distance = kQueryInfiniteDistance;
    const Vector2f end = origin + distance * unitDirection;
    // Also catches a NaN or minus infinity distance; both then cast forwards along the direction.
    if (!IsFiniteFloat(Magnitude(end - origin)))
        return origin + kQueryInfiniteDistance * unitDirection;
    return end;
}

// The common path of Raycast and RaycastAll. A non-finite origin or direction leaves the array as
// it was, and the callers pass it in empty.
void RunRay(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask,
            const Physics2DDepthRange& depth, bool forceStartInside, RaycastHit2DArray& hits)
{
    if (!IsFinite(origin) || !IsFinite(direction))
        return;
    const Vector2f unit = NormalizeSafe(direction);
    const Vector2f end = QueryPathEnd(origin, unit, distance);
    const QueryFilter2D filter = MakeQueryFilter(layerMask, depth, forceStartInside);
    Raycast2DQuery query(filter, origin, end, hits);
    query.Run();
    // An unbounded ray reports fractions in world units: a hit at 0.00025 of the 100000 units
    // becomes 25. Other distances that fell back to the same length keep fractions from 0 to 1.
    // Scaling by a constant does not disturb the sorted order.
    if (distance == std::numeric_limits<float>::infinity())
    {
        for (RaycastHit2D& hit : hits)
            hit.fraction *= kQueryInfiniteDistance;
    }
}

// ---------------------------------------------------------------------------
// Shape casts

class Cast2DQueryBase : public b2QueryProxyCallback
{
public:
    // Collects candidates from the broad phase first and works out impacts afterwards in Run. An
    // instance is meant for one run, since the candidate list is not cleared.
    Cast2DQueryBase(const QueryFilter2D& filter, const Vector2f& start, const Vector2f& end, RaycastHit2DArray& hits)
        : m_Filter(filter), m_Start(start), m_End(end), m_Hits(hits), m_Candidates(kMemTempAlloc)
    {
    }

    // Works per proxy, not per fixture, so the child index of a chain segment is kept. Filtering
    // here means that the later steps deal only with fixtures that have a collider.
    bool ReportProxy(b2FixtureProxy* proxy) override
    {
        if (FilteredCollider(*proxy->fixture, m_Filter) != nullptr)
            m_Candidates.push_back(Candidate{proxy->fixture, proxy->childIndex, 0.0f});
        return true;
    }

    void Run();

protected:
    // The shape must be centred on its own origin, because the sweep moves that origin from start
    // to end. It must also stay alive for the whole run.
    virtual const b2Shape& GetCastShape() const = 0;

private:
    // One child of a fixture's shape. The time is 0 when collected, and the kept copies carry the
    // impact time as a fraction of the path.
    struct Candidate
    {
        b2Fixture* fixture;
        int32 childIndex;
        float time;
    };

    b2Sweep CastSweep() const;
    // The manifold between the cast shape at its impact transform and the
    // candidate at its body's; false when the manifold has no point.
    bool ContactDetails(const b2Transform& castTransform, const Candidate& candidate, b2Vec2& outPoint,
                        b2Vec2& outNormal) const;

    const QueryFilter2D& m_Filter;
    Vector2f m_Start;
    Vector2f m_End;
    RaycastHit2DArray& m_Hits;
    dynamic_array<Candidate> m_Candidates;
};

// A straight move from start to end without rotation. With a zero local centre, the position of a
// transform taken from the sweep is the centre of the cast shape.
b2Sweep Cast2DQueryBase::CastSweep() const
{
    b2Sweep sweep;
    sweep.localCenter.SetZero();
    sweep.c0 = ToB2(m_Start);
    sweep.c = ToB2(m_End);
    sweep.a0 = 0.0f;
    sweep.a = 0.0f;
    sweep.alpha0 = 0.0f;
    return sweep;
}

void Cast2DQueryBase::Run()
{
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return;
    const b2Shape& shape = GetCastShape();
    const b2Sweep sweep = CastSweep();
    b2Transform startTransform, endTransform;
    sweep.GetTransform(&startTransform, 0.0f);
    sweep.GetTransform(&endTransform, 1.0f);
    b2AABB aabb, endAabb;
    shape.ComputeAABB(&aabb, startTransform, 0);
    shape.ComputeAABB(&endAabb, endTransform, 0);
    // The shape does not turn, so the box around its start and end boxes covers everything it
    // passes through.
    aabb.Combine(endAabb);
    QueryPhysics2DProxies(*world, *this, aabb);

    b2TOIInput input;
    input.proxyA.Set(&shape, 0);
    input.sweepA = sweep;
    // Searches the whole path; the resulting time is then directly the hit's fraction.
    input.tMax = 1.0f;
    dynamic_array<Candidate> kept(kMemTempAlloc);
    for (const Candidate& candidate : m_Candidates)
    {
        const b2Body* body = candidate.fixture->GetBody();
        const b2Shape* other = candidate.fixture->GetShape();
        input.proxyB.Set(other, candidate.childIndex);
        // The body stands still for the cast, with equal start and end poses. GetPosition is the
        // body's origin, not its centre of mass, so the local centre must be zero to match.
        input.sweepB.localCenter.SetZero();
        input.sweepB.c0 = body->GetPosition();
        input.sweepB.c = body->GetPosition();
        input.sweepB.a0 = body->GetAngle();
        input.sweepB.a = body->GetAngle();
        input.sweepB.alpha0 = 0.0f;
        b2TOIOutput output;
        b2TimeOfImpact(&output, &input);
        bool keep = false;
        // Separated and failed results are dropped, as keep stays false.
        if (output.state == b2TOIOutput::e_touching)
        {
            // A touch later than the very start is a real hit. At the start it counts if inside
            // hits are wanted, or if the shapes do not truly overlap there and merely sit close to
            // each other.
            keep = output.t > kQueryStartTouchTime || m_Filter.startInside ||
                   !b2TestOverlap(&shape, 0, other, candidate.childIndex, startTransform, body->GetTransform());
        }
        else if (output.state == b2TOIOutput::e_overlapped)
        {
            // The shapes overlap at the start, and Box2D reports time 0 for that.
            keep = m_Filter.startInside;
        }
        if (keep)
            kept.push_back(Candidate{candidate.fixture, candidate.childIndex, output.t});
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Candidate& a, const Candidate& b) { return a.time < b.time; });

    for (const Candidate& candidate : kept)
    {
        // Cannot be null here, as ReportProxy let through only fixtures with a collider.
        Collider2D* collider = reinterpret_cast<Collider2D*>(candidate.fixture->GetUserData().pointer);
        // Sorted by time: an earlier fixture of the collider already won.
        if (FindHitOf(m_Hits, collider) != nullptr)
            continue;
        b2Transform castTransform;
        sweep.GetTransform(&castTransform, candidate.time);
        b2Vec2 point, normal;
        // Nothing is stored on failure, so a later fixture of the same collider can still supply
        // the hit.
        if (!ContactDetails(castTransform, candidate, point, normal))
            continue;
        RaycastHit2D hit;
        // The centroid is where the cast shape's centre stands at impact, and the distance is how
        // far that centre has travelled, not the distance to the contact point. A circle of radius
        // 0.5 cast from x 0 to 10 against a wall at 4.5 has its centroid near 4, its point near
        // 4.5, a distance near 4 and a fraction near 0.4.
        hit.centroid = FromB2(castTransform.p);
        hit.point = FromB2(point);
        hit.normal = FromB2(normal);
        hit.distance = Magnitude(hit.centroid - m_Start);
        hit.fraction = candidate.time;
        hit.collider = collider;
        m_Hits.push_back(hit);
    }
}

bool Cast2DQueryBase::ContactDetails(const b2Transform& castTransform, const Candidate& candidate, b2Vec2& outPoint,
                                     b2Vec2& outNormal) const
{
    // The cast shape is a circle. The library pairs a circle with a circle
    // as given (the cast first) and puts polygons and edges first.
    const b2Shape& castShape = GetCastShape();
    // Any other cast shape gets no contact details, and Run then reports no hits for it.
    if (castShape.GetType() != b2Shape::e_circle)
        return false;
    const b2CircleShape& circle = static_cast<const b2CircleShape&>(castShape);
    const b2Shape* other = candidate.fixture->GetShape();
    const b2Transform& bodyTransform = candidate.fixture->GetBody()->GetTransform();
    b2Manifold manifold;
    b2WorldManifold worldManifold;
    // Records which shape the manifold treats as the first one, because that decides the direction
    // of its normal.
    bool castIsFirst = false;
    switch (other->GetType())
    {
        case b2Shape::e_circle:
            b2CollideCircles(&manifold, &circle, castTransform, static_cast<const b2CircleShape*>(other), bodyTransform);
            // Transforms and radii must be passed in the same order as in the collide call, or the
            // points and the normal come out for the wrong shapes.
            worldManifold.Initialize(&manifold, castTransform, circle.m_radius, bodyTransform, other->m_radius);
            castIsFirst = true;
            break;
        case b2Shape::e_polygon:
            b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(other), bodyTransform, &circle,
                                      castTransform);
            worldManifold.Initialize(&manifold, bodyTransform, other->m_radius, castTransform, circle.m_radius);
            break;
        case b2Shape::e_edge:
            b2CollideEdgeAndCircle(&manifold, static_cast<const b2EdgeShape*>(other), bodyTransform, &circle,
                                   castTransform);
            worldManifold.Initialize(&manifold, bodyTransform, other->m_radius, castTransform, circle.m_radius);
            break;
        case b2Shape::e_chain:
        {
            // A chain has no collide function of its own, so the candidate's segment is copied
            // into a temporary edge, which also supplies the radius.
            b2EdgeShape edge;
            static_cast<const b2ChainShape*>(other)->GetChildEdge(&edge, candidate.childIndex);
            b2CollideEdgeAndCircle(&manifold, &edge, bodyTransform, &circle, castTransform);
            worldManifold.Initialize(&manifold, bodyTransform, edge.m_radius, castTransform, circle.m_radius);
            break;
        }
        default:
            return false;
    }
    if (manifold.pointCount <= 0)
        return false;
    // A Box2D world normal points from the first shape to the second. The hit normal must point
    // from the collider towards the cast shape, so it is turned round when the cast shape came
    // first.
    outNormal = castIsFirst ? -worldManifold.normal : worldManifold.normal;
    if (manifold.pointCount == 1)
    {
        outPoint = worldManifold.points[0];
    }
    else
    {
        // The smaller separation is the deeper contact and wins: -0.01 against 0.002 picks the
        // first point. When the two are about equal, the midpoint is used, so the result does not
        // flip between the ends through rounding.
        const float s0 = worldManifold.separations[0];
        const float s1 = worldManifold.separations[1];
        if (std::fabs(s0 - s1) <= kQueryEqualSeparation)
            outPoint = 0.5f * (worldManifold.points[0] + worldManifold.points[1]);
        else
            outPoint = s0 < s1 ? worldManifold.points[0] : worldManifold.points[1];
    }
    return true;
}

class CircleCast2DQuery : public Cast2DQueryBase
{
public:
    // The base constructor runs before m_Circle exists, but it does not ask for the shape; Run
    // fetches it later through GetCastShape.
    CircleCast2DQuery(const QueryFilter2D& filter, const Vector2f& start, const Vector2f& end, float radius,
                      RaycastHit2DArray& hits)
        : Cast2DQueryBase(filter, start, end, hits)
    {
        m_Circle.m_radius = radius;
        m_Circle.m_p.SetZero();
    }

protected:
    const b2Shape& GetCastShape() const override { return m_Circle; }

private:
    b2CircleShape m_Circle;
};

// Gives b2BroadPhase::Query the QueryCallback member it expects and turns the proxy id into the
// fixture proxy stored as its user data. The callback's result is passed on, so returning false
// ends the query.
struct BroadPhaseProxyAdapter
{
    bool QueryCallback(int32 proxyId)
    {
        return callback->ReportProxy(static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId)));
    }
    const b2BroadPhase* broadPhase;
    b2QueryProxyCallback* callback;
};

// The overlap arrays are sorted by depth, so this is the collider with the smallest z, or null
// when nothing overlaps.
Collider2D* FirstCollider(const Collider2DArray& colliders)
{
    return colliders.empty() ? nullptr : colliders[0];
}
}  // namespace

// Reports fixture proxies, and with them the child index, which b2World::QueryAABB does not pass
// on. The test is against the enlarged broad-phase boxes, so a reported proxy need not touch the
// area.
void QueryPhysics2DProxies(const b2World& world, b2QueryProxyCallback& callback, const b2AABB& aabb)
{
    const b2BroadPhase& broadPhase = world.GetContactManager().m_broadPhase;
    BroadPhaseProxyAdapter adapter{&broadPhase, &callback};
    broadPhase.Query(&adapter, aabb);
}

// Accepts any finite depth.
Physics2DDepthRange::Physics2DDepthRange() : min(-kQueryLargestFloat), max(kQueryLargestFloat)
{
}

Physics2DDepthRange::Physics2DDepthRange(float minDepth, float maxDepth)
{
    // Infinite bounds become the largest finite float of the same sign, whichever argument they
    // arrive in.
    const float infinity = std::numeric_limits<float>::infinity();
    if (minDepth == -infinity)
        minDepth = -kQueryLargestFloat;
    else if (minDepth == infinity)
        minDepth = kQueryLargestFloat;
    if (maxDepth == -infinity)
        maxDepth = -kQueryLargestFloat;
    else if (maxDepth == infinity)
        maxDepth = kQueryLargestFloat;
    // The bounds may come in either order: (5, -2) is stored as min -2 and max 5. A NaN bound is
    // kept, and the filter then rejects every collider.
    if (minDepth < maxDepth)
    {
        min = minDepth;
        max = maxDepth;
    }
    else
    {
        min = maxDepth;
        max = minDepth;
    }
}

// ---------------------------------------------------------------------------
// PhysicsQuery2D

int32_t PhysicsQuery2D::Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask,
                                const Physics2DDepthRange& depth, bool forceStartInside, RaycastHit2D* outHits,
                                int32_t maximum)
{
    if (maximum <= 0 || outHits == nullptr)
        return 0;
    RaycastHit2DArray hits(kMemTempAlloc);
    RunRay(origin, direction, distance, layerMask, depth, forceStartInside, hits);
    // The hits are sorted by fraction, so when the buffer is too small the farthest ones are lost.
    const int32_t count = std::min(maximum, static_cast<int32_t>(hits.size()));
    std::copy(hits.begin(), hits.begin() + count, outHits);
    return count;
}

void PhysicsQuery2D::RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask,
                                const Physics2DDepthRange& depth, bool forceStartInside, RaycastHit2DArray& outHits)
{
    // Cleared before anything can return early, so the caller never sees results of an earlier
    // query.
    outHits.clear();
    RunRay(origin, direction, distance, layerMask, depth, forceStartInside, outHits);
}

void PhysicsQuery2D::GetRayIntersectionAll(const Physics2DRay& ray, float distance, int32_t layerMask,
                                           RaycastHit2DArray& outHits)
{
    outHits.clear();
    if (!IsFinite(ray.origin) || !IsFinite(ray.direction))
        return;
    // With a unit direction, the ray parameter is a length in world units.
    const Vector3f direction = NormalizeSafe(ray.direction);
    // Any non-finite distance casts the fallback length with fractions in
    // world units.
    const bool unbounded = !IsFiniteFloat(distance);
    const float length = unbounded ? kQueryInfiniteDistance : distance;
    // Turns a length along the ray into a fraction: with a length of 50, a parameter of 20 gives
    // 0.4. A length of zero makes this infinite, but the parallel test below returns before it is
    // used.
    const float scale = unbounded ? 1.0f : 1.0f / length;
    const float endZ = ray.origin.z + length * direction.z;
    // Past this test direction.z cannot be zero, which the division further down relies on. The
    // negated form also returns when a depth is NaN.
    if (!(std::fabs(ray.origin.z - endZ) > kQueryParallelDepth))
        return;

    // Colliders are flat shapes at their transform's z. The ray is first projected onto the xy
    // plane to collect candidates, and each candidate is then tested where the ray meets its
    // plane.
    const Vector2f start(ray.origin.x, ray.origin.y);
    const Vector2f planar(direction.x, direction.y);
    const Vector2f end = start + length * planar;
    // The range constructor puts the two depths in order, so rays towards smaller z work as well.
    // Start-inside hits are forced on because a ray straight along z projects to a single point,
    // where only the overlap part of the query finds anything.
    const QueryFilter2D filter = MakeQueryFilter(layerMask, Physics2DDepthRange(ray.origin.z, endZ), true);
    RaycastHit2DArray hits(kMemTempAlloc);
    Raycast2DQuery query(filter, start, end, hits);
    query.Run();

    // Nearest plane along the ray first.
    struct DepthHit
    {
        float z;
        size_t index;
    };
    dynamic_array<DepthHit> order(kMemTempAlloc);
    order.reserve(hits.size());
    for (size_t i = 0; i < hits.size(); ++i)
        order.push_back(DepthHit{ColliderDepth(*hits[i].collider), i});
    // The sort follows the ray: when it runs towards larger z, the collider with the smallest z is
    // met first.
    const bool ascending = ray.origin.z < endZ;
    std::stable_sort(order.begin(), order.end(), [ascending](const DepthHit& a, const DepthHit& b) {
        return ascending ? a.z < b.z : a.z > b.z;
    });

    for (const DepthHit& entry : order)
    {
        // The depth filter keeps the plane between the ray's ends, so the ray
        // meets it at a parameter from 0 to the length.
        const float t = (entry.z - ray.origin.z) / direction.z;
        // Drops a parameter that is negative or NaN.
        if (!(t >= 0.0f))
            continue;
        // Example: from z -10 with direction.z 0.8, a collider at z 0 is met at t = 10 / 0.8 =
        // 12.5, and the point lies 12.5 times the planar direction from the start.
        const Vector2f point = start + t * planar;
        // Centroid and normal stay as the planar query left them; the point, distance and fraction
        // are overwritten below.
        RaycastHit2D hit = hits[entry.index];
        // The projected path crossing a collider does not mean that the ray pierces it, as it may
        // pass over that spot at another depth. This tests the actual piercing point.
        if (!hit.collider->OverlapPoint(point))
            continue;
        hit.point = point;
        hit.distance = scale * t;
        hit.fraction = scale * t;
        outHits.push_back(hit);
    }
}

int32_t PhysicsQuery2D::CircleCast(const Vector2f& origin, const Vector2f& direction, float radius, float distance,
                                   int32_t layerMask, const Physics2DDepthRange& depth, bool forceStartInside,
                                   RaycastHit2D* outHits, int32_t maximum)
{
    // The negated comparison refuses a NaN radius too; an infinite one is caught by the next
    // check.
    if (!(radius > kQueryMinCastRadius) || maximum <= 0 || outHits == nullptr)
        return 0;
    if (!IsFiniteFloat(radius) || !IsFinite(origin) || !IsFinite(direction))
        return 0;
    const Vector2f end = QueryPathEnd(origin, NormalizeSafe(direction), distance);
    const QueryFilter2D filter = MakeQueryFilter(layerMask, depth, forceStartInside);
    RaycastHit2DArray hits(kMemTempAlloc);
    CircleCast2DQuery query(filter, origin, end, radius, hits);
    query.Run();
    const int32_t count = std::min(maximum, static_cast<int32_t>(hits.size()));
    // As for rays, only a distance of plus infinity reports fractions in world units.
    const bool inWorldUnits = distance == std::numeric_limits<float>::infinity();
    // Run leaves the hits in order of impact time, so a short buffer receives the earliest ones.
    for (int32_t i = 0; i < count; ++i)
    {
        outHits[i] = hits[i];
        if (inWorldUnits)
            outHits[i].fraction *= kQueryInfiniteDistance;
    }
    return count;
}

Collider2D* PhysicsQuery2D::OverlapPoint(const Vector2f& point, int32_t layerMask, const Physics2DDepthRange& depth)
{
    Collider2DArray colliders(kMemTempAlloc);
    OverlapPointAll(point, layerMask, depth, colliders);
    return FirstCollider(colliders);
}

void PhysicsQuery2D::OverlapPointAll(const Vector2f& point, int32_t layerMask, const Physics2DDepthRange& depth,
                                     Collider2DArray& outColliders)
{
    outColliders.clear();
    if (!IsFinite(point))
        return;
    // The last argument has no effect on the result, because overlaps do not read startInside.
    OverlapPointFiltered(MakeQueryFilter(layerMask, depth, false), point, outColliders);
}

Collider2D* PhysicsQuery2D::OverlapCircle(const Vector2f& centre, float radius, int32_t layerMask,
                                          const Physics2DDepthRange& depth)
{
    Collider2DArray colliders(kMemTempAlloc);
    OverlapCircleAll(centre, radius, layerMask, depth, colliders);
    return FirstCollider(colliders);
}

void PhysicsQuery2D::OverlapCircleAll(const Vector2f& centre, float radius, int32_t layerMask,
                                      const Physics2DDepthRange& depth, Collider2DArray& outColliders)
{
    outColliders.clear();
    if (!IsFinite(centre) || !IsFiniteFloat(radius))
        return;
    // Takes in negative radii as well, so the circle shape below has a positive radius.
    if (radius < kQueryPointCircleRadius)
    {
        OverlapPointAll(centre, layerMask, depth, outColliders);
        return;
    }
    b2CircleShape circle;
    circle.m_radius = radius;
    // The centre goes into the shape itself, since OverlapShapeQuery2D leaves the transform at
    // identity.
    circle.m_p = ToB2(centre);
    const QueryFilter2D filter = MakeQueryFilter(layerMask, depth, false);
    OverlapShapeQuery2D query(filter, circle, outColliders);
    query.Run();
}

Collider2D* PhysicsQuery2D::OverlapBox(const Vector2f& centre, const Vector2f& size, float angle, int32_t layerMask,
                                       const Physics2DDepthRange& depth)
{
    Collider2DArray colliders(kMemTempAlloc);
    OverlapBoxAll(centre, size, angle, layerMask, depth, colliders);
    return FirstCollider(colliders);
}

void PhysicsQuery2D::OverlapBoxAll(const Vector2f& centre, const Vector2f& size, float angle, int32_t layerMask,
                                   const Physics2DDepthRange& depth, Collider2DArray& outColliders)
{
    outColliders.clear();
    if (!IsFinite(centre) || !IsFinite(size) || !IsFiniteFloat(angle))
        return;
    // A side of 3 gives a half extent of 1.5, while a zero or negative side gives 5e-5, so
    // SetAsBox does not receive a flat or inverted box.
    const float halfX = size.x > kQueryMinBoxSize ? size.x * 0.5f : kQueryMinBoxHalfExtent;
    const float halfY = size.y > kQueryMinBoxSize ? size.y * 0.5f : kQueryMinBoxHalfExtent;
    b2PolygonShape box;
    box.SetAsBox(halfX, halfY, ToB2(centre), angle * kQueryDegreesToRadians);
    // Replaces Box2D's built-in polygon radius with the one from the current settings. The overlap
    // test counts this radius, so the box reaches slightly beyond its sides.
    box.m_radius = GetPhysics2DTuning().polygonRadius;
    const QueryFilter2D filter = MakeQueryFilter(layerMask, depth, false);
    OverlapShapeQuery2D query(filter, box, outColliders);
    query.Run();
}

Collider2D* PhysicsQuery2D::OverlapArea(const Vector2f& cornerA, const Vector2f& cornerB, int32_t layerMask,
                                        const Physics2DDepthRange& depth)
{
    Collider2DArray colliders(kMemTempAlloc);
    OverlapAreaAll(cornerA, cornerB, layerMask, depth, colliders);
    return FirstCollider(colliders);
}

void PhysicsQuery2D::OverlapAreaAll(const Vector2f& cornerA, const Vector2f& cornerB, int32_t layerMask,
                                    const Physics2DDepthRange& depth, Collider2DArray& outColliders)
{
    // The corners may be any two opposite ones: (4, 1) and (0, 3) give the centre (2, 2) and the
    // size (4, 2). Non-finite corners are turned away by OverlapBoxAll, which also clears the
    // output.
    const Vector2f centre = (cornerA + cornerB) * 0.5f;
    const Vector2f size(std::fabs(cornerA.x - cornerB.x), std::fabs(cornerA.y - cornerB.y));
    OverlapBoxAll(centre, size, 0.0f, layerMask, depth, outColliders);
}
