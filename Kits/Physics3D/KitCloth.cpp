// Cloth: the fabric cooker, the cloth actor's state and its step.
#include "Kits/Physics3D/KitCloth.h"

#include <algorithm>
#include <cstring>
#include <queue>
#include <utility>

#include "Kits/Physics3D/KitObjects.h"
#include "Kits/Physics3D/KitScene.h"

namespace physx
{
namespace
{
// Checked in setCollisionSpheres only. Capsules refer to these spheres by index, so they do not
// count towards the limit themselves.
const PxU32 kMaxClothCollisionSpheres = 32;

// Copies the bytes out instead of casting the pointer, because the caller's stride may leave an
// element unaligned for PxVec3. The index is widened to size_t before the multiplication so that a
// large mesh does not wrap at 32 bits.
PxVec3 ReadPoint(const PxBoundedData& data, PxU32 i)
{
    PxVec3 v;
    std::memcpy(&v, static_cast<const PxU8*>(data.data) + static_cast<size_t>(i) * data.stride, sizeof(PxVec3));
    return v;
}

// Reads one corner (0 to 2) of a triangle at either index width and returns it as 32 bits. Nothing
// is checked here: isValid has to accept the stride before the first call, and it uses this same
// function to test the index values.
PxU32 ReadIndex(const PxClothMeshDesc& desc, PxU32 triangle, PxU32 corner)
{
    const PxU8* base = static_cast<const PxU8*>(desc.triangles.data) + static_cast<size_t>(triangle) * desc.triangles.stride;
    if (desc.flags.isSet(PxMeshFlag::e16_BIT_INDICES))
    {
        PxU16 v;
        std::memcpy(&v, base + corner * sizeof(PxU16), sizeof(v));
        return v;
    }
    PxU32 v;
    std::memcpy(&v, base + corner * sizeof(PxU32), sizeof(v));
    return v;
}

// A mesh without inverse masses counts as all free particles of weight 1, so the cooker finds no
// fixed particle in it and makes no tethers.
PxReal ReadInvMass(const PxClothMeshDesc& desc, PxU32 i)
{
    if (desc.invMasses.data == nullptr)
        return 1.0f;
    PxReal w;
    std::memcpy(&w, static_cast<const PxU8*>(desc.invMasses.data) + static_cast<size_t>(i) * desc.invMasses.stride,
                sizeof(w));
    return w;
}

// The smaller index goes in the upper half, so both directions of an edge give one key: (5, 2) and
// (2, 5) both become 2 << 32 | 5. Two triangles that share an edge usually walk it in opposite
// directions, and this is what lets the cooker match them.
PxU64 EdgeKey(PxU32 a, PxU32 b)
{
    return a < b ? (static_cast<PxU64>(a) << 32) | b : (static_cast<PxU64>(b) << 32) | a;
}

PxQuat Nlerp(const PxQuat& a, const PxQuat& b, PxReal t)
{
    // q and -q are the same rotation. Flipping the end when the dot product is negative makes the
    // blend take the shorter arc and keeps the sum away from zero length before it is normalized.
    const PxQuat end = a.dot(b) < 0.0f ? -b : b;
    PxQuat q = a * (1.0f - t) + end * t;
    q.normalize();
    return q;
}

// Position is blended linearly and rotation through Nlerp. Step calls it with t = 1 on its last
// iteration, which lands on the target position.
PxTransform FrameAt(const PxTransform& from, const PxTransform& to, PxReal t)
{
    return PxTransform(from.p * (1.0f - t) + to.p * t, Nlerp(from.q, to.q, t));
}

bool InUnitRange(const PxVec3& v)
{
    return v.isFinite() && v.x >= 0.0f && v.y >= 0.0f && v.z >= 0.0f && v.x <= 1.0f && v.y <= 1.0f && v.z <= 1.0f;
}

// The point moved out of the sphere (c, r) when it is inside; true when it
// was. With swept, a point that passed through the sphere since `start`
// stops where it entered.
bool PushOutOfSphere(PxVec3& x, const PxVec3& start, const PxVec3& c, PxReal r, bool swept, PxReal friction)
{
    PxVec3 d = x - c;
    const PxReal d2 = d.magnitudeSquared();
    // Outside or exactly on the surface. Without swept there is nothing to do; with it, the path
    // since start may still have crossed the sphere.
    if (d2 >= r * r)
    {
        if (!swept)
            return false;
        // The segment start -> x against the sphere.
        const PxVec3 m = x - start;
        const PxReal a = m.magnitudeSquared();
        if (a <= 0.0f)
            return false;
        const PxVec3 s = start - c;
        const PxReal b = s.dot(m);
        const PxReal cc = s.magnitudeSquared() - r * r;
        // A start inside or on the sphere has no entry point, and b >= 0 means the motion does not
        // approach the centre. Neither case can give a valid entry.
        if (cc <= 0.0f || b >= 0.0f)
            return false;
        const PxReal disc = b * b - a * cc;
        if (disc < 0.0f)
            return false;
        // The smaller root of a*t^2 + 2*b*t + cc = 0 is the entry. From (-2,0,0) to (2,0,0)
        // against a unit sphere at the origin: a = 16, b = -8, cc = 3, disc = 16, so t = (8 - 4) /
        // 16 = 0.25 and the point stops at (-1,0,0).
        const PxReal t = (-b - PxSqrt(disc)) / a;
        if (t < 0.0f || t > 1.0f)
            return false;
        x = start + m * t;
        return true;
    }
    // A point exactly at the centre has no direction to be pushed in, and dividing by its length
    // would give NaN. It is left in place and reported as no hit.
    if (d2 <= 0.0f)
        return false;
    const PxReal length = PxSqrt(d2);
    const PxVec3 n = d * (1.0f / length);
    x = c + n * r;
    if (friction > 0.0f)
    {
        // Friction takes back a share of the sliding since start, measured after the push: 0 lets
        // the point slide freely, 1 leaves only the motion along the normal. The correction runs
        // in the tangent plane, so it cannot put the point back inside the sphere.
        PxVec3 moved = x - start;
        const PxVec3 tangential = moved - n * moved.dot(n);
        x -= tangential * friction;
    }
    return true;
}

// The nearest point of a capsule's axis to x as a sphere (centre, radius).
void CapsuleSphereAt(const PxClothCollisionSphere& a, const PxClothCollisionSphere& b, const PxVec3& x, PxVec3& c,
                     PxReal& r)
{
    const PxVec3 axis = b.pos - a.pos;
    const PxReal length2 = axis.magnitudeSquared();
    // Projects x on the axis and clamps to the two ends, so beyond an end the capsule acts as that
    // end's sphere. When both centres coincide the axis has no length and t stays 0, which avoids
    // a division by zero.
    PxReal t = length2 > 0.0f ? (x - a.pos).dot(axis) / length2 : 0.0f;
    t = PxClamp(t, 0.0f, 1.0f);
    c = a.pos + axis * t;
    // The radius is blended along the axis, so the two spheres may differ in size. With radii 1
    // and 2 and x level with the middle, the sphere tested has radius 1.5.
    r = a.radius + (b.radius - a.radius) * t;
}
}  // namespace

// The order matters: pointers and strides are accepted before the loop reads any index through
// them. Every index must be below the point count because the cooker uses them directly as array
// subscripts. A mesh with points and no triangles is valid.
bool PxClothMeshDesc::isValid() const
{
    if (points.count == 0 || points.data == nullptr || points.stride < sizeof(PxVec3))
        return false;
    if (invMasses.data != nullptr && invMasses.stride < sizeof(PxReal))
        return false;
    // A triangle needs three indices in one stride, so at least 6 bytes with 16-bit indices and 12
    // with 32-bit ones.
    const PxU32 indexSize = flags.isSet(PxMeshFlag::e16_BIT_INDICES) ? 2u : 4u;
    if (triangles.count > 0 && (triangles.data == nullptr || triangles.stride < 3 * indexSize))
        return false;
    for (PxU32 t = 0; t < triangles.count; ++t)
        for (PxU32 k = 0; k < 3; ++k)
            if (ReadIndex(*this, t, k) >= points.count)
                return false;
    return true;
}

// The result of cooking, held until createFabric copies it. Constraints are grouped by phase type.
// The two tether arrays are either both empty or hold one entry per particle.
struct PxClothFabricCooker::Cooked
{
    PxU32 particleCount = 0;
    kit::Array<kit::DistanceConstraint> phases[PxClothFabricPhaseType::eCOUNT];
    kit::Array<PxU32> tetherAnchors;
    kit::Array<PxReal> tetherLengths;
};

// All the cooking happens here. m_Cooked is assigned in the last statement, so a return on bad
// input never leaves a half-built result for createFabric to copy.
PxClothFabricCooker::PxClothFabricCooker(const PxClothMeshDesc& desc, const PxVec3& gravity, bool useGeodesicTether)
{
    using namespace kit;
    if (!desc.isValid() || !gravity.isFinite())
    {
        KIT_REPORT(eINVALID_PARAMETER,
                   "PxClothFabricCooker: the mesh description is not valid (points, strides, indices below the "
                   "point count, finite gravity)");
        return;
    }
    const PxU32 n = desc.points.count;
    Array<PxVec3> points(n);
    Array<PxReal> invMasses(n);
    for (PxU32 i = 0; i < n; ++i)
    {
        points[i] = ReadPoint(desc.points, i);
        invMasses[i] = ReadInvMass(desc, i);
        // Zero is a legal inverse mass and marks a fixed particle. The finite test matters for the
        // sort of distances later: a NaN length would break the comparisons that choose tethers.
        if (!points[i].isFinite() || !PxIsFinite(invMasses[i]) || invMasses[i] < 0.0f)
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxClothFabricCooker: point %u or its inverse mass is not valid", i);
            return;
        }
    }
    Cooked* cooked = New<Cooked>("PxClothFabric");
    if (cooked == nullptr)
        return;
    cooked->particleCount = n;

    // Edges with the point opposite them in each triangle, sorted by edge.
    struct EdgeUse
    {
        PxU64 key;
        PxU32 opposite;
        PxU32 triangle;
    };
    // One entry per triangle side, so an edge shared by two triangles appears twice. After sorting
    // by key its entries lie next to each other, and one pass can find both the unique edges and
    // their opposite points.
    Array<EdgeUse> uses;
    uses.reserve(desc.triangles.count * 3);
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
    {
        const PxU32 v[3] = {ReadIndex(desc, t, 0), ReadIndex(desc, t, 1), ReadIndex(desc, t, 2)};
        for (PxU32 k = 0; k < 3; ++k)
        {
            const PxU32 a = v[k], b = v[(k + 1) % 3], c = v[(k + 2) % 3];
            // A triangle that repeats an index has a side from a point to itself, which cannot be
            // a constraint. Its other sides are still used.
            if (a != b)
                uses.push_back({EdgeKey(a, b), c, t});
        }
    }
    std::sort(uses.begin(), uses.end(), [](const EdgeUse& x, const EdgeUse& y) {
        // The triangle number breaks ties, which makes the order of entries with equal keys, and
        // so the cooked constraints, the same on each run.
        return x.key != y.key ? x.key < y.key : x.triangle < y.triangle;
    });
    PxVec3 down = gravity;
    const PxReal g = down.magnitude();
    // Without gravity there is no vertical direction; the vector is left unscaled and every edge
    // goes to the horizontal phase.
    const bool hasGravity = g > 0.0f;
    if (hasGravity)
        down = down * (1.0f / g);
    Array<Array<std::pair<PxU32, PxReal>>> neighbours(n);
    for (size_t i = 0; i < uses.size();)
    {
        // i to j covers all uses of one edge. The edge gives a single stretch constraint however
        // many triangles share it.
        size_t j = i + 1;
        while (j < uses.size() && uses[j].key == uses[i].key)
            ++j;
        const PxU32 a = static_cast<PxU32>(uses[i].key >> 32), b = static_cast<PxU32>(uses[i].key & 0xFFFFFFFFu);
        const PxVec3 edge = points[b] - points[a];
        const PxReal length = edge.magnitude();
        // Vertical means within about 45 degrees of gravity, up or down, since the absolute value
        // is taken. With gravity along -y, the edge (1,-1,0) has dot 1 and length 1.414; 0.71 *
        // 1.414 is 1.004, so an exact diagonal still counts as horizontal.
        const bool vertical = hasGravity && length > 0.0f && PxAbs(edge.dot(down)) > 0.71f * length;
        cooked->phases[vertical ? PxClothFabricPhaseType::eVERTICAL : PxClothFabricPhaseType::eHORIZONTAL].push_back(
            {a, b, length});
        // Stored in both directions, since the tether search below may cross an edge from either
        // end.
        neighbours[a].push_back({b, length});
        neighbours[b].push_back({a, length});
        // Bending is resisted by a distance constraint between the two points facing each other
        // across a shared edge. Triangles (0,1,2) and (0,2,3) share edge 0-2, which gives the pair
        // 1 and 3; folding the quad brings them closer than their rest length. A border edge has
        // one use and gives none, and when more than two triangles share an edge only the first
        // two count.
        if (j - i >= 2 && uses[i].opposite != uses[i + 1].opposite)
        {
            const PxU32 p = uses[i].opposite, q = uses[i + 1].opposite;
            cooked->phases[PxClothFabricPhaseType::eBENDING].push_back(
                {p < q ? p : q, p < q ? q : p, (points[q] - points[p]).magnitude()});
        }
        i = j;
    }

    // Tethers to the nearest fixed particle.
    bool anyFixed = false, anyFree = false;
    for (PxU32 i = 0; i < n; ++i)
        (invMasses[i] == 0.0f ? anyFixed : anyFree) = true;
    // Tethers need something to hold on to and something to hold. If all particles are fixed or
    // all are free, the arrays stay empty and Step skips its tether pass.
    if (anyFixed && anyFree)
    {
        Array<PxReal> distance(n, PX_MAX_F32);
        Array<PxU32> anchor(n, PX_MAX_U32);
        if (useGeodesicTether)
        {
            typedef std::pair<PxReal, PxU32> Entry;
            // Shortest paths along the mesh edges from all fixed particles at once. std::greater
            // turns the queue into a min-heap, so the nearest open particle comes out first.
            std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
            for (PxU32 i = 0; i < n; ++i)
                if (invMasses[i] == 0.0f)
                {
                    distance[i] = 0.0f;
                    anchor[i] = i;
                    open.push({0.0f, i});
                }
            while (!open.empty())
            {
                const Entry e = open.top();
                open.pop();
                // An improved particle is pushed again and its old entry stays in the queue. Such
                // an entry carries a longer distance than the one stored and is dropped here.
                if (e.first > distance[e.second])
                    continue;
                for (const std::pair<PxU32, PxReal>& next : neighbours[e.second])
                {
                    const PxReal d = e.first + next.second;
                    // On equal distance the anchor with the lower index wins, so the result does
                    // not depend on the order of visits. Each update lowers the distance or the
                    // anchor index, so the search ends even across edges of zero length.
                    if (d < distance[next.first] ||
                        (d == distance[next.first] && anchor[e.second] < anchor[next.first]))
                    {
                        distance[next.first] = d;
                        anchor[next.first] = anchor[e.second];
                        open.push({d, next.first});
                    }
                }
            }
        }
        for (PxU32 i = 0; i < n; ++i)
        {
            // After the geodesic search only particles with no path to a fixed one are left.
            // Without that search every particle comes through here, at a cost of the particle
            // count times the number of particles that are fixed.
            if (anchor[i] != PX_MAX_U32)
                continue;
            // Straight lines (and particles the mesh does not join to a fixed one).
            for (PxU32 f = 0; f < n; ++f)
            {
                if (invMasses[f] != 0.0f)
                    continue;
                const PxReal d = (points[i] - points[f]).magnitude();
                // The strict comparison keeps the first of several equally distant fixed
                // particles, the one with the lowest index.
                if (d < distance[i])
                {
                    distance[i] = d;
                    anchor[i] = f;
                }
            }
        }
        cooked->tetherAnchors.resize(n);
        cooked->tetherLengths.resize(n);
        for (PxU32 i = 0; i < n; ++i)
        {
            // A fixed particle is its own anchor at length 0, whatever the search found for it.
            // Step recognizes that case by anchor == i and skips the particle.
            cooked->tetherAnchors[i] = invMasses[i] == 0.0f ? i : anchor[i];
            cooked->tetherLengths[i] = invMasses[i] == 0.0f ? 0.0f : distance[i];
        }
    }
    m_Cooked = cooked;
}

PxClothFabricCooker::~PxClothFabricCooker()
{
    kit::Delete(m_Cooked);
}

// Copies the cooked data into a new fabric, so one cooker can make several fabrics and none of
// them depends on the cooker's lifetime. Returns null when cooking failed.
PxClothFabric* PxClothFabricCooker::createFabric(PxPhysics& physics)
{
    if (m_Cooked == nullptr)
        return nullptr;
    kit::Fabric* fabric = kit::New<kit::Fabric>("PxClothFabric", static_cast<kit::Physics&>(physics));
    if (fabric == nullptr)
        return nullptr;
    fabric->particleCount = m_Cooked->particleCount;
    for (PxU32 p = 0; p < PxClothFabricPhaseType::eCOUNT; ++p)
        fabric->phases[p] = m_Cooked->phases[p];
    fabric->tetherAnchors = m_Cooked->tetherAnchors;
    fabric->tetherLengths = m_Cooked->tetherLengths;
    return fabric;
}

// The cooker lives only for this call, and the fabric keeps its own copies. An invalid description
// is reported by the constructor and comes back as null.
PxClothFabric* PxClothFabricCreate(PxPhysics& physics, const PxClothMeshDesc& desc, const PxVec3& gravity,
                                   bool useGeodesicTether)
{
    PxClothFabricCooker cooker(desc, gravity, useGeodesicTether);
    return cooker.createFabric(physics);
}

// The particle array must hold as many entries as the fabric has particles, since no count is
// passed to check against. Both the physics object and the fabric are cast to the kit's own
// classes, so they must have been made by this kit.
PxCloth* PxCreateCloth(PxPhysics& physics, const PxTransform& globalPose, PxClothFabric& fabric,
                       const PxClothParticle* particles, PxClothFlags flags)
{
    using namespace kit;
    if (!CheckPose(globalPose, "PxCreateCloth"))
        return nullptr;
    if (particles == nullptr)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCreateCloth: the particles are missing");
        return nullptr;
    }
    const PxU32 n = fabric.getNbParticles();
    for (PxU32 i = 0; i < n; ++i)
    {
        if (!particles[i].pos.isFinite() || !PxIsFinite(particles[i].invWeight) || particles[i].invWeight < 0.0f)
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxCreateCloth: particle %u is not valid", i);
            return nullptr;
        }
    }
    Physics& kitPhysics = static_cast<Physics&>(physics);
    Cloth* cloth = New<Cloth>("PxCloth", kitPhysics.nextActorId.fetch_add(1), kitPhysics, globalPose,
                              static_cast<Fabric&>(fabric), particles, flags);
    // Counted only once the cloth exists. Cloth::release takes it off again.
    if (cloth != nullptr)
        ++kitPhysics.actorCount;
    return cloth;
}

namespace kit
{
// --- fabric --------------------------------------------------------------------

void Fabric::release()
{
    RemoveReference();
}

void Fabric::RemoveReference()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes the writes of the other holders visible before the object is
    // destroyed.
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        Delete(this);
}

// Slot 0 is not a phase and is passed over. Empty phases are left out just as in getPhases, so
// this is the buffer size that getPhases needs.
PxU32 Fabric::getNbPhases() const
{
    PxU32 count = 0;
    for (PxU32 p = 1; p < PxClothFabricPhaseType::eCOUNT; ++p)
        count += phases[p].empty() ? 0 : 1;
    return count;
}

PxU32 Fabric::getPhases(PxClothFabricPhase* buffer, PxU32 bufferSize) const
{
    PxU32 written = 0;
    for (PxU32 p = 1; p < PxClothFabricPhaseType::eCOUNT && written < bufferSize; ++p)
    {
        if (phases[p].empty())
            continue;
        buffer[written].phaseType = static_cast<PxClothFabricPhaseType::Enum>(p);
        // Sets are numbered by output position, not by type. If only types 1 and 3 have
        // constraints, they come out as sets 0 and 1.
        buffer[written].setIndex = written;
        ++written;
    }
    return written;
}

PxU32 Fabric::getNbConstraints(PxClothFabricPhaseType::Enum phase) const
{
    if (phase <= PxClothFabricPhaseType::eINVALID || phase >= PxClothFabricPhaseType::eCOUNT)
        return 0;
    return static_cast<PxU32>(phases[phase].size());
}

// Either output may be null when only the other is wanted. Returns the number of entries written:
// 0 for a fabric without tethers, and at most bufferSize.
PxU32 Fabric::getTethers(PxU32* anchors, PxReal* lengths, PxU32 bufferSize) const
{
    const PxU32 n = PxMin(static_cast<PxU32>(tetherAnchors.size()), bufferSize);
    for (PxU32 i = 0; i < n; ++i)
    {
        if (anchors != nullptr)
            anchors[i] = tetherAnchors[i];
        if (lengths != nullptr)
            lengths[i] = tetherLengths[i];
    }
    return n;
}

// --- cloth ---------------------------------------------------------------------

Cloth& ClothOf(PxActor& actor)
{
    return static_cast<Cloth&>(actor);
}

// Takes a reference on the fabric, returned in the destructor, and reads one particle per fabric
// particle. The previous positions start equal to the current ones, which means the cloth starts
// at rest, since velocity is the difference between the two.
Cloth::Cloth(PxU32 actorId, Physics& owner, const PxTransform& pose, Fabric& clothFabric,
             const PxClothParticle* particles, PxClothFlags flags)
    : id(actorId), physics(owner), fabric(clothFabric), clothFlags(flags), globalPose(pose), targetPose(pose)
{
    fabric.AddReference();
    current.assign(particles, particles + fabric.particleCount);
    previous = current;
    lockData.owner = this;
}

Cloth::~Cloth()
{
    fabric.RemoveReference();
}

// Refused while the scene simulates. The cloth leaves its scene before it is deleted, so the scene
// is not left with a pointer to a destroyed actor.
void Cloth::release()
{
    if (scene != nullptr)
    {
        if (!Writable("PxCloth::release"))
            return;
        scene->RemoveCloth(*this);
    }
    --physics.actorCount;
    Delete(this);
}

PxScene* Cloth::getScene() const
{
    return scene;
}

// The gate used by the setters: the step reads and writes this state, so changes are rejected with
// a report while the scene simulates. A cloth without a scene can be changed at any time.
bool Cloth::Writable(const char* what) const
{
    if (scene == nullptr || !scene->IsSimulating())
        return true;
    KIT_REPORT(eINVALID_OPERATION, "%s: not allowed while the scene is simulating", what);
    return false;
}

PxBounds3 Cloth::getWorldBounds(PxReal inflation) const
{
    PxBounds3 bounds;
    // Particles are stored in the cloth's own frame, so each goes through the pose first. A cloth
    // without particles gets a box of zero size at its position, because an empty box cannot be
    // scaled.
    for (const PxClothParticle& p : current)
        bounds.include(globalPose.transform(p.pos));
    if (bounds.isEmpty())
        return PxBounds3::centerExtents(globalPose.p, PxVec3(0.0f));
    bounds.scaleFast(inflation);
    return bounds;
}

void Cloth::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    setActorFlags(WithFlag(actorFlags, flag, value));
}

void Cloth::setActorFlags(PxActorFlags flags)
{
    if (Writable("PxActor::setActorFlags"))
        actorFlags = flags;
}

// Hands out direct pointers to the particle arrays through the one lockData member, so there can
// be a single lock at a time. A second call returns null until unlock is called, even if both only
// read.
PxClothParticleData* Cloth::lockParticleData(PxDataAccessFlags flags)
{
    if (lockData.locked || (scene != nullptr && scene->IsSimulating()))
    {
        KIT_REPORT(eINVALID_OPERATION, "PxCloth::lockParticleData: the particle data is locked or being simulated");
        return nullptr;
    }
    lockData.locked = true;
    lockData.writable = flags.isSet(PxDataAccessFlag::eWRITABLE);
    lockData.particles = current.data();
    lockData.previousParticles = previous.data();
    return &lockData;
}

PxClothParticleData* Cloth::lockParticleData() const
{
    // A read lock still has to mark the cloth as locked, hence the cast. It does not set writable,
    // so unlocking it leaves a sleeping cloth asleep.
    return const_cast<Cloth*>(this)->lockParticleData(PxDataAccessFlags(PxDataAccessFlag::eREADABLE));
}

void ClothParticleData::unlock()
{
    if (!locked)
        return;
    locked = false;
    // A writable lock may have moved particles, so the cloth is woken for the next step to take
    // the change into account.
    if (writable)
        owner->wakeUp();
    particles = previousParticles = nullptr;
}

// Both arrays are checked in full before either is stored, so a bad particle leaves the cloth
// unchanged. Each array given must hold getNbParticles() entries.
void Cloth::setParticles(const PxClothParticle* currentParticles, const PxClothParticle* previousParticles)
{
    if (!Writable("PxCloth::setParticles"))
        return;
    const PxU32 n = getNbParticles();
    for (const PxClothParticle* set : {currentParticles, previousParticles})
    {
        if (set == nullptr)
            continue;
        for (PxU32 i = 0; i < n; ++i)
            if (!set[i].pos.isFinite() || !PxIsFinite(set[i].invWeight) || set[i].invWeight < 0.0f)
            {
                KIT_REPORT(eINVALID_PARAMETER, "PxCloth::setParticles: particle %u is not valid", i);
                return;
            }
    }
    if (currentParticles != nullptr)
        current.assign(currentParticles, currentParticles + n);
    // Without previous positions the current ones are used, which stops all motion. This must
    // follow the assignment to current above so that it copies the new positions. Passing null for
    // both keeps the shape and sets the velocity to zero.
    previous.assign(previousParticles != nullptr ? previousParticles : current.data(),
                    (previousParticles != nullptr ? previousParticles : current.data()) + n);
    wakeUp();
}

void Cloth::setGlobalPose(const PxTransform& pose)
{
    if (!Writable("PxCloth::setGlobalPose") || !CheckPose(pose, "PxCloth::setGlobalPose"))
        return;
    // A jump: particles keep their local positions and are carried along, and with the target
    // dropped the step sees no frame motion to turn into inertia.
    globalPose = targetPose = pose;
    hasTarget = false;
}

// The pose is reached over the next step, where the motion acts on the particles through the
// inertia scales. Setting the same pose again does not wake the cloth, so a caller may do it each
// frame and the cloth can still fall asleep.
void Cloth::setTargetPose(const PxTransform& pose)
{
    if (!Writable("PxCloth::setTargetPose") || !CheckPose(pose, "PxCloth::setTargetPose"))
        return;
    targetPose = pose;
    hasTarget = true;
    if (pose.p != globalPose.p || pose.q != globalPose.q)
        wakeUp();
}

// Takes the pending pose and the current spheres as already reached, so the next step neither
// sweeps the frame nor interpolates the colliders.
void Cloth::clearInterpolation()
{
    if (!Writable("PxCloth::clearInterpolation"))
        return;
    if (hasTarget)
        globalPose = targetPose;
    hasTarget = false;
    lastSpheres = spheres;
}

namespace
{
bool CheckConstraints(const PxClothParticleMotionConstraint* constraints, PxU32 n, const char* what)
{
    // Only finiteness is required. A radius of zero or less is accepted, and for motion
    // constraints Step treats it as a pin to the centre.
    for (PxU32 i = 0; i < n; ++i)
        if (!constraints[i].pos.isFinite() || !PxIsFinite(constraints[i].radius))
        {
            KIT_REPORT(eINVALID_PARAMETER, "%s: constraint %u is not finite", what, i);
            return false;
        }
    return true;
}
}  // namespace

// The array holds one constraint per particle, in particle order, and null removes them all. Step
// tells the cases apart by whether the array is empty.
void Cloth::setMotionConstraints(const PxClothParticleMotionConstraint* constraints)
{
    if (!Writable("PxCloth::setMotionConstraints"))
        return;
    if (constraints == nullptr)
    {
        motion.clear();
        return;
    }
    if (!CheckConstraints(constraints, getNbParticles(), "PxCloth::setMotionConstraints"))
        return;
    motion.assign(constraints, constraints + getNbParticles());
    wakeUp();
}

// The buffer must hold getNbParticles() entries. It is left untouched when false is returned.
bool Cloth::getMotionConstraints(PxClothParticleMotionConstraint* buffer) const
{
    if (motion.empty())
        return false;
    std::copy(motion.begin(), motion.end(), buffer);
    return true;
}

void Cloth::setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints)
{
    if (!Writable("PxCloth::setSeparationConstraints"))
        return;
    if (constraints == nullptr)
    {
        separation.clear();
        return;
    }
    if (!CheckConstraints(constraints, getNbParticles(), "PxCloth::setSeparationConstraints"))
        return;
    separation.assign(constraints, constraints + getNbParticles());
    wakeUp();
}

bool Cloth::getSeparationConstraints(PxClothParticleSeparationConstraint* buffer) const
{
    if (separation.empty())
        return false;
    std::copy(separation.begin(), separation.end(), buffer);
    return true;
}

void Cloth::setCollisionSpheres(const PxClothCollisionSphere* values, PxU32 count)
{
    if (!Writable("PxCloth::setCollisionSpheres"))
        return;
    if (count > kMaxClothCollisionSpheres || (count > 0 && values == nullptr))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCloth::setCollisionSpheres: at most %u spheres", kMaxClothCollisionSpheres);
        return;
    }
    for (PxU32 i = 0; i < count; ++i)
        if (!values[i].pos.isFinite() || !PxIsFinite(values[i].radius) || values[i].radius < 0.0f)
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxCloth::setCollisionSpheres: sphere %u is not valid", i);
            return;
        }
    // The sizes are compared first, so std::equal never runs past the end of the stored spheres.
    // Setting identical spheres again does not wake the cloth.
    const bool changed = count != spheres.size() ||
                         !std::equal(values, values + count, spheres.begin(), [](const PxClothCollisionSphere& a,
                                                                                  const PxClothCollisionSphere& b) {
                             return a.pos == b.pos && a.radius == b.radius;
                         });
    // With a new count the old and new spheres can no longer be paired, so the new ones also
    // become the starting point and do not appear to move. With the same count lastSpheres is
    // kept, and the next step sweeps from the old positions to the new ones.
    if (count != spheres.size())
        lastSpheres.assign(values, values + count);
    spheres.assign(values, values + count);
    // Drops capsules that refer to a removed sphere and closes the gaps in place; kept never
    // overtakes i. With count 3, the pairs (0,1)(1,3)(1,2) become (0,1)(1,2). Without this, Step
    // would index past the end of its spheres.
    size_t kept = 0;
    for (size_t i = 0; i + 1 < capsules.size(); i += 2)
    {
        if (capsules[i] >= count || capsules[i + 1] >= count)
            continue;
        capsules[kept++] = capsules[i];
        capsules[kept++] = capsules[i + 1];
    }
    capsules.resize(kept);
    if (changed)
        wakeUp();
}

void Cloth::getCollisionSpheres(PxClothCollisionSphere* buffer) const
{
    std::copy(spheres.begin(), spheres.end(), buffer);
}

// Joins two existing spheres, so the spheres have to be set first. Each capsule takes two entries
// in the flat array, which Step and setCollisionSpheres walk in pairs.
void Cloth::addCollisionCapsule(PxU32 first, PxU32 second)
{
    if (!Writable("PxCloth::addCollisionCapsule"))
        return;
    if (first >= spheres.size() || second >= spheres.size() || first == second)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCloth::addCollisionCapsule: spheres %u and %u do not make a capsule", first,
                   second);
        return;
    }
    capsules.push_back(first);
    capsules.push_back(second);
    wakeUp();
}

void Cloth::setVirtualParticles(PxU32 numParticles, const PxU32* indices, PxU32 numWeights, const PxVec3* weights)
{
    if (!Writable("PxCloth::setVirtualParticles"))
        return;
    if ((numParticles > 0 && indices == nullptr) || (numWeights > 0 && weights == nullptr))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCloth::setVirtualParticles: the arrays are missing");
        return;
    }
    const PxU32 n = getNbParticles();
    for (PxU32 i = 0; i < numParticles; ++i)
    {
        // Four numbers describe one virtual particle: three particle indices and the index of its
        // weights. For example, (4, 5, 9, 0) blends particles 4, 5 and 9 with weights[0]. All are
        // checked here because Step uses them without further tests.
        const PxU32* v = indices + 4 * i;
        if (v[0] >= n || v[1] >= n || v[2] >= n || v[3] >= numWeights)
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxCloth::setVirtualParticles: virtual particle %u is out of range", i);
            return;
        }
    }
    for (PxU32 i = 0; i < numWeights; ++i)
        if (!weights[i].isFinite())
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxCloth::setVirtualParticles: weight %u is not finite", i);
            return;
        }
    virtualIndices.assign(indices, indices + 4 * static_cast<size_t>(numParticles));
    virtualWeights.assign(weights, weights + numWeights);
}

void Cloth::setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config)
{
    if (!Writable("PxCloth::setStretchConfig"))
        return;
    // The comparisons are written as negated ranges so that NaN fails them too. A compression
    // limit of at most 1 and a stretch limit of at least 1 keep the rest length inside the range
    // that Step treats softly.
    if (type <= PxClothFabricPhaseType::eINVALID || type >= PxClothFabricPhaseType::eCOUNT ||
        !(config.stiffness >= 0.0f && config.stiffness <= 1.0f) ||
        !(config.stiffnessMultiplier >= 0.0f && config.stiffnessMultiplier <= 1.0f) ||
        !(config.compressionLimit >= 0.0f && config.compressionLimit <= 1.0f) ||
        !(config.stretchLimit >= 1.0f && PxIsFinite(config.stretchLimit)))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCloth::setStretchConfig: the phase type or a value is out of range");
        return;
    }
    stretch[type] = config;
}

PxClothStretchConfig Cloth::getStretchConfig(PxClothFabricPhaseType::Enum type) const
{
    if (type <= PxClothFabricPhaseType::eINVALID || type >= PxClothFabricPhaseType::eCOUNT)
        return PxClothStretchConfig();
    return stretch[type];
}

void Cloth::setTetherConfig(const PxClothTetherConfig& config)
{
    if (!Writable("PxCloth::setTetherConfig"))
        return;
    // A stretch limit below 1 would pull particles closer to the anchor than they were cooked, so
    // it is rejected. NaN fails these tests as well.
    if (!(config.stiffness >= 0.0f && config.stiffness <= 1.0f) ||
        !(config.stretchLimit >= 1.0f && PxIsFinite(config.stretchLimit)))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCloth::setTetherConfig: a value is out of range");
        return;
    }
    tether = config;
}

void Cloth::setDampingCoefficient(const PxVec3& value)
{
    if (!Writable("PxCloth::setDampingCoefficient"))
        return;
    if (!InUnitRange(value))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCloth::setDampingCoefficient: each component must be in 0..1");
        return;
    }
    damping = value;
}

void Cloth::setLinearInertiaScale(const PxVec3& value)
{
    if (!Writable("PxCloth::setLinearInertiaScale"))
        return;
    if (!InUnitRange(value))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCloth::setLinearInertiaScale: each component must be in 0..1");
        return;
    }
    linearInertia = value;
}

void Cloth::setAngularInertiaScale(const PxVec3& value)
{
    if (!Writable("PxCloth::setAngularInertiaScale"))
        return;
    if (!InUnitRange(value))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCloth::setAngularInertiaScale: each component must be in 0..1");
        return;
    }
    angularInertia = value;
}

void Cloth::setFrictionCoefficient(PxReal value)
{
    if (!Writable("PxCloth::setFrictionCoefficient"))
        return;
    if (!(value >= 0.0f && value <= 1.0f))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCloth::setFrictionCoefficient: the value must be in 0..1");
        return;
    }
    friction = value;
}

void Cloth::setCollisionMassScale(PxReal value)
{
    if (Writable("PxCloth::setCollisionMassScale") && CheckNonNegative(value, "PxCloth::setCollisionMassScale"))
        collisionMassScale = value;
}

void Cloth::setClothFlag(PxClothFlag::Enum flag, bool value)
{
    if (Writable("PxCloth::setClothFlag"))
        clothFlags = WithFlag(clothFlags, flag, value);
}

// Solver iterations per second. Step turns it into a whole number of iterations for its dt and
// runs at least one.
void Cloth::setSolverFrequency(PxReal value)
{
    if (!Writable("PxCloth::setSolverFrequency"))
        return;
    if (!(PxIsFinite(value) && value > 0.0f))
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxCloth::setSolverFrequency: the value must be finite and above 0");
        return;
    }
    solverFrequency = value;
}

void Cloth::setSleepLinearVelocity(PxReal value)
{
    if (Writable("PxCloth::setSleepLinearVelocity") && CheckNonNegative(value, "PxCloth::setSleepLinearVelocity"))
        sleepVelocity = value;
}

// Has no simulation check of its own; the callers in this class make theirs first. Clearing
// slowTime means the cloth has to be slow for the full period again before it sleeps.
void Cloth::wakeUp()
{
    sleeping = false;
    slowTime = 0.0f;
}

void Cloth::putToSleep()
{
    if (!Writable("PxCloth::putToSleep"))
        return;
    sleeping = true;
    slowTime = 0.0f;
    // Removes the remaining velocity, so the cloth starts from rest when it is woken.
    previous = current;
}

// --- the step ------------------------------------------------------------------

void Cloth::Step(PxReal dt, const PxVec3& sceneGravity, PxReal wakeCounterReset)
{
    const PxU32 n = getNbParticles();
    // A sleeping cloth still takes over its target pose, so it stays attached to whatever moves
    // it, but its particles are not touched.
    if (sleeping || n == 0)
    {
        if (hasTarget)
            globalPose = targetPose;
        hasTarget = false;
        return;
    }
    // Rounds up, with a minimum of one: dt = 0.02 at a frequency of 130 wants 2.6 iterations and
    // gets 3, so h never exceeds what was asked for. Above the cap of 1024 the iterations grow
    // longer instead.
    const PxReal iterationsWanted = dt * solverFrequency;
    PxU32 iterations = iterationsWanted < 1.0f ? 1u : static_cast<PxU32>(iterationsWanted);
    if (static_cast<PxReal>(iterations) < iterationsWanted)
        ++iterations;
    if (iterations > 1024)
        iterations = 1024;
    const PxReal h = dt / static_cast<PxReal>(iterations);
    const PxTransform start = globalPose;
    const PxTransform end = hasTarget ? targetPose : globalPose;
    const bool moves = hasTarget && (start.p != end.p || start.q != end.q);
    const bool gravityOn = !actorFlags.isSet(PxActorFlag::eDISABLE_GRAVITY);
    // The damping coefficient is the share of velocity lost per 1/60 second and is scaled to the
    // iteration. With damping 0.2 and h = 1/300, the step factor is 0.2 and 0.96 of the velocity
    // is kept. The cap of 1 stops long iterations from reversing the velocity.
    const PxReal dampingStep = PxMin(1.0f, h * 60.0f);
    const PxVec3 keep(1.0f - damping.x * dampingStep, 1.0f - damping.y * dampingStep, 1.0f - damping.z * dampingStep);
    const bool swept = clothFlags.isSet(PxClothFlag::eSWEPT_CONTACT);
    const bool hasColliders = !spheres.empty();
    const bool interpolateSpheres = lastSpheres.size() == spheres.size();
    // Makes particles in contact count as heavier in the fabric pass: a scale of 1 halves their
    // inverse mass, so their neighbours give way more than they do. A scale of 0 changes nothing.
    const PxReal massScale = 1.0f / (1.0f + collisionMassScale);
    iterationStart.resize(n);
    // Cleared once per step, not per iteration: the collider pass sets the flags, and the fabric
    // pass of the following iteration reads them.
    colliding.assign(n, 0);
    Array<PxClothCollisionSphere> stepSpheres(spheres.size());

    PxTransform frame = start;
    for (PxU32 it = 0; it < iterations; ++it)
    {
        // Runs up to exactly 1: with four iterations 0.25, 0.5, 0.75 and 1, so frame and colliders
        // both arrive at their end positions in this step.
        const PxReal t = static_cast<PxReal>(it + 1) / static_cast<PxReal>(iterations);
        const PxTransform next = moves ? FrameAt(start, end, t) : end;

        // The frame's move: what inertia keeps of the particles' world motion.
        if (moves)
        {
            // turn and linear together give the local coordinates, in the new frame, of a point
            // that stayed still in the world. If the frame moves by +1 in x, linear is (-1,0,0); a
            // linear inertia scale of 0.25 then shifts the particle by -0.25 locally, so it
            // follows the frame for 0.75 of the way.
            const PxVec3 linear = next.q.rotateInv(frame.p - next.p);
            const PxQuat turn = next.q.getConjugate() * frame.q;
            for (PxU32 i = 0; i < n; ++i)
            {
                // Fixed particles keep their local position and so follow the frame completely.
                if (current[i].invWeight == 0.0f)
                    continue;
                // Both positions are shifted, so the frame's move itself does not show up as
                // particle velocity.
                for (PxVec3* p : {&current[i].pos, &previous[i].pos})
                {
                    const PxVec3 turned = turn.rotate(*p);
                    *p += angularInertia.multiply(turned - *p) + linearInertia.multiply(linear);
                }
            }
        }
        // Only now may the old frame be replaced, since the shift above needed both. Gravity is
        // then turned into the new local frame and scaled by h squared, which makes it a
        // displacement per iteration.
        frame = next;

        // Prediction.
        const PxVec3 g = gravityOn ? frame.q.rotateInv(sceneGravity) * (h * h) : PxVec3(0.0f);
        for (PxU32 i = 0; i < n; ++i)
        {
            PxClothParticle& p = current[i];
            // Kept as the start of the path for the swept test and for friction in the collider
            // pass.
            iterationStart[i] = p.pos;
            if (p.invWeight == 0.0f)
            {
                // A fixed particle may have been moved from outside. Matching the previous
                // position gives it no velocity and keeps it out of the sleep test.
                previous[i].pos = p.pos;
                continue;
            }
            // Verlet integration: velocity is the last displacement, not a stored value. It must
            // be read before previous is overwritten, and every correction made below changes the
            // next iteration's velocity by itself.
            const PxVec3 velocity = (p.pos - previous[i].pos).multiply(keep);
            previous[i].pos = p.pos;
            p.pos += velocity + g;
        }

        // The fabric, phase by phase.
        for (PxU32 phase = PxClothFabricPhaseType::eVERTICAL; phase < PxClothFabricPhaseType::eCOUNT; ++phase)
        {
            const PxClothStretchConfig& config = stretch[phase];
            if (config.stiffness <= 0.0f && config.stiffnessMultiplier <= 0.0f)
                continue;
            for (const DistanceConstraint& c : fabric.phases[phase])
            {
                PxClothParticle& a = current[c.first];
                PxClothParticle& b = current[c.second];
                PxReal wa = a.invWeight * (colliding[c.first] ? massScale : 1.0f);
                PxReal wb = b.invWeight * (colliding[c.second] ? massScale : 1.0f);
                const PxReal w = wa + wb;
                // Both ends are fixed, so nothing can move and the division by w further down
                // would fail.
                if (w <= 0.0f)
                    continue;
                const PxVec3 d = b.pos - a.pos;
                const PxReal length = d.magnitude();
                if (length <= 1e-12f)
                    continue;
                // Within the limits the constraint is softened by the multiplier; outside them it
                // gets the full stiffness. With rest length 1, limits 0.9 and 1.1, stiffness 1 and
                // multiplier 0.5, k is 0.5 at length 1.05 and 1 at length 1.2.
                const bool inside =
                    length >= c.restLength * config.compressionLimit && length <= c.restLength * config.stretchLimit;
                const PxReal k = inside ? config.stiffness * config.stiffnessMultiplier : config.stiffness;
                if (k <= 0.0f)
                    continue;
                // Splits the correction by inverse mass. With rest length 1, length 1.2, k = 1 and
                // equal weights of 1, each end moves 0.1 and the length is 1 again. Results are
                // written at once and the next constraint sees them, so the order of constraints
                // affects the outcome.
                const PxVec3 delta = d * (k * (length - c.restLength) / (length * w));
                a.pos += delta * wa;
                b.pos -= delta * wb;
            }
        }

        // Tethers.
        if (tether.stiffness > 0.0f && !fabric.tetherAnchors.empty())
        {
            for (PxU32 i = 0; i < n; ++i)
            {
                const PxU32 anchor = fabric.tetherAnchors[i];
                if (anchor == i || current[i].invWeight == 0.0f)
                    continue;
                // A tether only pulls, and is slack below its limit. With a cooked length of 2 and
                // a stretch limit of 1.1 it acts beyond 2.2; a particle at 2.5 with stiffness 1 is
                // moved 0.3 towards its anchor. The anchor itself is not moved.
                const PxReal limit = fabric.tetherLengths[i] * tether.stretchLimit;
                const PxVec3 d = current[i].pos - current[anchor].pos;
                const PxReal length = d.magnitude();
                if (length > limit && length > 0.0f)
                    current[i].pos -= d * (tether.stiffness * (length - limit) / length);
            }
        }

        // Colliders.
        if (hasColliders)
        {
            for (size_t s = 0; s < spheres.size(); ++s)
            {
                // Without a matching earlier set there is nothing to interpolate from, and the
                // current spheres are used for the whole step.
                if (!interpolateSpheres)
                {
                    stepSpheres[s] = spheres[s];
                    continue;
                }
                stepSpheres[s].pos = lastSpheres[s].pos * (1.0f - t) + spheres[s].pos * t;
                stepSpheres[s].radius = lastSpheres[s].radius * (1.0f - t) + spheres[s].radius * t;
            }
            // Tests one point against all spheres and then all capsules. Each push changes x, so
            // later shapes see the corrected point. The |= evaluates its right side every time, so
            // an early hit does not skip the rest.
            auto collide = [&](PxVec3& x, const PxVec3& from) {
                bool hit = false;
                for (const PxClothCollisionSphere& s : stepSpheres)
                    hit |= PushOutOfSphere(x, from, s.pos, s.radius, swept, friction);
                for (size_t c = 0; c + 1 < capsules.size(); c += 2)
                {
                    PxVec3 centre;
                    PxReal radius;
                    // The capsule is reduced to the sphere at the axis point nearest to x, so one
                    // routine handles both shapes.
                    CapsuleSphereAt(stepSpheres[capsules[c]], stepSpheres[capsules[c + 1]], x, centre, radius);
                    hit |= PushOutOfSphere(x, from, centre, radius, swept, friction);
                }
                return hit;
            };
            for (PxU32 i = 0; i < n; ++i)
            {
                if (current[i].invWeight == 0.0f)
                    continue;
                colliding[i] = collide(current[i].pos, iterationStart[i]) ? 1 : 0;
            }
            // Virtual particles add contact points between the real ones, so a collider is also
            // caught inside a triangle. They have no state of their own, and a hit is passed on to
            // their three particles.
            for (size_t v = 0; v + 3 < virtualIndices.size(); v += 4)
            {
                const PxU32 i0 = virtualIndices[v], i1 = virtualIndices[v + 1], i2 = virtualIndices[v + 2];
                const PxVec3& w = virtualWeights[virtualIndices[v + 3]];
                const PxReal w0 = w.x * current[i0].invWeight, w1 = w.y * current[i1].invWeight,
                             w2 = w.z * current[i2].invWeight;
                // The divisor that makes the blended point move by exactly the push. With weights
                // (0.5, 0.5, 0) and inverse masses 1 and 0 for the first two, it is 0.25; a push
                // of 0.1 gives a delta of 0.4, the first particle moves 0.2 and the point moves
                // 0.1. Zero means no particle involved can move.
                const PxReal denominator = w.x * w0 + w.y * w1 + w.z * w2;
                if (denominator <= 0.0f)
                    continue;
                const PxVec3 x = current[i0].pos * w.x + current[i1].pos * w.y + current[i2].pos * w.z;
                // The same weights applied to the positions before prediction give the point a
                // path for the swept and friction tests.
                const PxVec3 from = iterationStart[i0] * w.x + iterationStart[i1] * w.y + iterationStart[i2] * w.z;
                PxVec3 pushed = x;
                if (!collide(pushed, from))
                    continue;
                const PxVec3 delta = (pushed - x) * (1.0f / denominator);
                current[i0].pos += delta * w0;
                current[i1].pos += delta * w1;
                current[i2].pos += delta * w2;
            }
        }
        // Motion and separation constraints, last: they hold whatever else moved.
        if (!motion.empty())
        {
            for (PxU32 i = 0; i < n; ++i)
            {
                if (current[i].invWeight == 0.0f)
                    continue;
                const PxClothParticleMotionConstraint& c = motion[i];
                // A radius of zero or less pins the particle to the centre.
                if (c.radius <= 0.0f)
                {
                    current[i].pos = c.pos;
                    continue;
                }
                const PxVec3 d = current[i].pos - c.pos;
                const PxReal d2 = d.magnitudeSquared();
                // Outside the sphere the particle is pulled back to the surface along its own
                // direction. The test also ensures that the square root is above zero.
                if (d2 > c.radius * c.radius)
                    current[i].pos = c.pos + d * (c.radius / PxSqrt(d2));
            }
        }
        // The reverse of the motion constraint: particles are kept out of the sphere. It runs
        // second, so where the two conflict, separation wins. A particle exactly at the centre has
        // no direction and stays.
        if (!separation.empty())
        {
            for (PxU32 i = 0; i < n; ++i)
            {
                if (current[i].invWeight == 0.0f)
                    continue;
                const PxClothParticleSeparationConstraint& c = separation[i];
                const PxVec3 d = current[i].pos - c.pos;
                const PxReal d2 = d.magnitudeSquared();
                if (d2 > 0.0f && d2 < c.radius * c.radius)
                    current[i].pos = c.pos + d * (c.radius / PxSqrt(d2));
            }
        }

    }
    globalPose = end;
    hasTarget = false;
    // The next step interpolates from here. If the spheres are not set again, both sets are equal
    // and the colliders stand still.
    lastSpheres = spheres;

    // Sleep.
    PxReal fastest2 = 0.0f;
    // previous holds the positions at the start of the last iteration, so this is the largest
    // displacement within one h, corrections included. A single fast particle keeps the whole
    // cloth awake.
    for (PxU32 i = 0; i < n; ++i)
        fastest2 = PxMax(fastest2, (current[i].pos - previous[i].pos).magnitudeSquared());
    // The threshold velocity becomes a distance per iteration: 0.1 with h = 0.005 allows 0.0005.
    // The comparison is strict, so a sleep velocity of 0 never lets the cloth sleep.
    const PxReal limit = sleepVelocity * h;
    if (fastest2 < limit * limit)
    {
        slowTime += dt;
        // The cloth must stay slow for the whole period, because one faster step sets the time
        // back to zero. On falling asleep the leftover velocity is removed, as in putToSleep.
        if (slowTime >= wakeCounterReset)
        {
            sleeping = true;
            previous = current;
        }
    }
    else
        slowTime = 0.0f;
}
}  // namespace kit
}  // namespace physx
