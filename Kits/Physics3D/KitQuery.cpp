// Scene queries: the query tree, the filtering every query shares, rays,
// sweeps and overlaps, batched rays, and the single-geometry tests.
#include <algorithm>
#include <limits>

#include "Kits/Physics3D/KitGeometry.h"
#include "Kits/Physics3D/KitScene.h"

namespace physx
{
namespace kit
{
namespace
{
// The most entries a leaf holds. Four stay together in one leaf, while five are split into two and
// three.
const PxU32 kLeafSize = 4;

// Builds the subtree over count entries from first, reordering them in place, and returns its
// node's index. A leaf stores its first entry and its count. An inner node stores its children's
// indices and a count of 0, which is how Traverse tells the two apart, so count must be above 0
// here.
PxU32 BuildNode(QueryTree& tree, PxU32 first, PxU32 count)
{
    // The node takes its place before its children are built, so the root is always node 0, where
    // Traverse starts. It is filled in later by index, because the children's push_back can move
    // the array and would leave a reference dangling.
    const PxU32 index = static_cast<PxU32>(tree.nodes.size());
    tree.nodes.push_back(QueryTree::Node());
    // bounds covers the whole boxes and is what the node stores. centres covers only their middles
    // and serves to choose the axis, so one large box does not decide the split by its size.
    PxBounds3 bounds = PxBounds3::empty();
    PxBounds3 centres = PxBounds3::empty();
    for (PxU32 i = first; i < first + count; ++i)
    {
        bounds.include(tree.entries[i].bounds);
        centres.include(tree.entries[i].bounds.getCenter());
    }
    if (count <= kLeafSize)
    {
        tree.nodes[index] = {bounds, first, count, 0};
        return index;
    }
    // Split at the median of the centres along the widest axis; ties by
    // creation order, so the tree is the same for the same scene.
    const PxVec3 size = centres.getDimensions();
    // Equal widths go to the earlier axis: sizes (2, 2, 1) give x and (1, 3, 3) give y.
    const unsigned axis = size.x >= size.y && size.x >= size.z ? 0u : (size.y >= size.z ? 1u : 2u);
    auto begin = tree.entries.begin() + first;
    std::sort(begin, begin + count, [axis](const QueryTree::Entry& a, const QueryTree::Entry& b) {
        // Minimum plus maximum is twice the centre, which sorts the same as the centre itself.
        const PxReal ca = a.bounds.minimum[axis] + a.bounds.maximum[axis];
        const PxReal cb = b.bounds.minimum[axis] + b.bounds.maximum[axis];
        return ca < cb || (ca == cb && a.shape->id < b.shape->id);
    });
    // The split goes by count and not by position, so entries that share one centre are still
    // divided and the recursion ends. Nine entries become four and five, and the five become two
    // and three.
    const PxU32 half = count / 2;
    const PxU32 left = BuildNode(tree, first, half);
    const PxU32 right = BuildNode(tree, first + half, count - half);
    tree.nodes[index] = {bounds, left, 0, right};
    return index;
}

// The slab test of a ray (inverse direction given) against a box, within [0, maxT].
bool RayHitsBox(const PxBounds3& b, const PxVec3& o, const PxVec3& invDir, PxReal maxT)
{
    // t0 to t1 is the part of the ray inside every slab tested so far. Starting at 0 drops boxes
    // behind the origin. From 0 along +x, a box from 2 to 3 gives t0 = 2 and t1 = 3, but with maxT
    // = 1 it gives t1 = 1 and is missed.
    PxReal t0 = 0.0f, t1 = maxT;
    for (unsigned i = 0; i < 3; ++i)
    {
        // An infinite inverse marks a ray parallel to this slab, which only its origin can place
        // inside or outside. Multiplying instead would give 0 times infinity, a NaN, for an origin
        // exactly on a face.
        if (!PxIsFinite(invDir[i]))
        {
            if (o[i] < b.minimum[i] || o[i] > b.maximum[i])
                return false;
            continue;
        }
        PxReal ta = (b.minimum[i] - o[i]) * invDir[i];
        PxReal tb = (b.maximum[i] - o[i]) * invDir[i];
        // With a negative direction the ray meets the maximum side first.
        if (ta > tb)
            std::swap(ta, tb);
        t0 = PxMax(t0, ta);
        t1 = PxMin(t1, tb);
        // Equality still counts as a hit, so a ray that only grazes an edge or a corner reaches
        // the exact test.
        if (t0 > t1)
            return false;
    }
    return true;
}

// Lets a sweep be traced as a ray of the moving box's centre. With a half extent of 0.5, a box
// from 2 to 3 becomes 1.5 to 3.5, and the centre reaches 1.5 just as the mover's front face
// reaches 2.
PxBounds3 Grown(const PxBounds3& b, const PxVec3& by)
{
    return PxBounds3(b.minimum - by, b.maximum + by);
}

// Calls visit(entry) for every entry whose box, grown by grow, the ray
// (or with a null direction: the box query) meets.
template<class Visit>
void Traverse(const QueryTree& tree, const PxVec3& origin, const PxVec3* invDir, PxReal maxT, const PxVec3& grow,
              const PxBounds3* box, Visit visit)
{
    if (tree.nodes.empty())
        return;
    // Each level pops one node and pushes two, so the stack grows by one a level. Halving a 32-bit
    // count down to 4 takes at most 30 levels, which keeps it well under 64.
    PxU32 stack[64];
    PxU32 top = 0;
    stack[top++] = 0;
    while (top > 0)
    {
        const QueryTree::Node& node = tree.nodes[stack[--top]];
        const PxBounds3 bounds = Grown(node.bounds, grow);
        // A box selects the box query, and invDir is then not read and may be null. Without a box,
        // invDir must be given.
        const bool meets = box != nullptr ? bounds.intersects(*box) : RayHitsBox(bounds, origin, *invDir, maxT);
        if (!meets)
            continue;
        if (node.count > 0)
        {
            // Only the leaf's own box was tested, so visit gets every entry in it and has to make
            // the closer test itself.
            for (PxU32 i = node.first; i < node.first + node.count; ++i)
                visit(tree.entries[i]);
            continue;
        }
        // Pushed second child first, so that the first child is popped and visited first.
        stack[top++] = node.second;
        stack[top++] = node.first;
    }
}

// Zero components, -0.0f included, become plus infinity, the mark RayHitsBox reads as parallel.
// The direction (0, 1, 0) gives (infinity, 1, infinity).
PxVec3 InverseDirection(const PxVec3& d)
{
    const PxReal inf = std::numeric_limits<PxReal>::infinity();
    return PxVec3(d.x != 0.0f ? 1.0f / d.x : inf, d.y != 0.0f ? 1.0f / d.y : inf, d.z != 0.0f ? 1.0f / d.z : inf);
}

// A hit some query found, before the block and the touches are chosen.
template<class HitType>
struct Found
{
    HitType hit;
    PxQueryHitType::Enum type;
    // Settles ties between hits, so that the result does not depend on the tree's layout.
    PxU32 shapeId;
};

// A strict order by distance and then by shape id, used both to pick the block and to sort the
// touches. Of two hits at distance 2 with ids 7 and 3, the one with id 3 comes first on every run.
template<class HitType>
bool Nearer(const Found<HitType>& a, const Found<HitType>& b)
{
    return a.hit.distance < b.hit.distance || (a.hit.distance == b.hit.distance && a.shapeId < b.shapeId);
}

// The filtering every query shares, before the exact test: the answer for
// the shape (eNONE to skip it).
PxQueryHitType::Enum PreFilter(const Shape& shape, const PxQueryFilterData& filterData,
                               PxQueryFilterCallback* filterCall, PxHitFlags& hitFlags)
{
    // The tree holds every shape of the scene's actors, whatever its flags, so this is where
    // shapes closed to queries drop out.
    if (!shape.flags.isSet(PxShapeFlag::eSCENE_QUERY_SHAPE))
        return PxQueryHitType::eNONE;
    const PxQueryFlag::Enum kind = shape.owner->IsDynamic() ? PxQueryFlag::eDYNAMIC : PxQueryFlag::eSTATIC;
    if (!filterData.flags.isSet(kind))
        return PxQueryHitType::eNONE;
    const PxFilterData& q = filterData.data;
    const bool preFilter = filterCall != nullptr && filterData.flags.isSet(PxQueryFlag::ePREFILTER);
    // Query words that are all zero mean no filtering by data. When the pre-filter callback is
    // active this test is skipped altogether and the decision is left to the callback.
    if (!preFilter && (q.word0 != 0 || q.word1 != 0 || q.word2 != 0 || q.word3 != 0))
    {
        const PxFilterData& s = shape.queryFilter;
        // One common bit in one pair of matching words is enough. A query word0 of 1 accepts a
        // shape word0 of 3 and rejects 2, and word0 is not compared with word1.
        if (((q.word0 & s.word0) | (q.word1 & s.word1) | (q.word2 & s.word2) | (q.word3 & s.word3)) == 0)
            return PxQueryHitType::eNONE;
    }
    const PxQueryHitType::Enum plain =
        filterData.flags.isSet(PxQueryFlag::eNO_BLOCK) ? PxQueryHitType::eTOUCH : PxQueryHitType::eBLOCK;
    if (!preFilter)
        return plain;
    // hitFlags is passed by reference, so the callback can change the flags for this shape. The
    // callers pass a copy made for each shape, which keeps the change from reaching the next one.
    PxQueryHitType::Enum type = filterCall->preFilter(q, &shape, &shape.owner->px, hitFlags);
    // eNO_BLOCK outranks the callback: its block becomes a touch, while its touch or none stands.
    if (type == PxQueryHitType::eBLOCK && filterData.flags.isSet(PxQueryFlag::eNO_BLOCK))
        type = PxQueryHitType::eTOUCH;
    return type;
}

// Runs once the exact hit is known. The callback's answer replaces the earlier type outright, so
// it can drop a hit or turn a touch into a block. Without a callback or the flag, the type stays
// as it was.
template<class HitType>
PxQueryHitType::Enum PostFilter(PxQueryHitType::Enum type, const HitType& hit, const PxQueryFilterData& filterData,
                                PxQueryFilterCallback* filterCall)
{
    if (filterCall == nullptr || !filterData.flags.isSet(PxQueryFlag::ePOSTFILTER))
        return type;
    PxQueryHitType::Enum answer = filterCall->postFilter(filterData.data, hit);
    if (answer == PxQueryHitType::eBLOCK && filterData.flags.isSet(PxQueryFlag::eNO_BLOCK))
        answer = PxQueryHitType::eTOUCH;
    return answer;
}

// Hands the touches to the callback in batches of its buffer, until it
// asks to stop. True when it got any.
template<class HitType>
bool HandTouches(const Array<Found<HitType>>& touches, PxHitCallback<HitType>& hitCall)
{
    // Without a buffer the touches are dropped. A size of 0 must not get past here, since every
    // batch would be empty and the loop would not end.
    if (hitCall.touches == nullptr || hitCall.maxNbTouches == 0)
        return false;
    bool any = false;
    size_t next = 0;
    while (next < touches.size())
    {
        // Ten touches and a buffer of four give batches of 4, 4 and 2. nbTouches is left at the
        // size of the last batch handed over.
        const PxU32 n = static_cast<PxU32>(std::min<size_t>(touches.size() - next, hitCall.maxNbTouches));
        for (PxU32 i = 0; i < n; ++i)
            hitCall.touches[i] = touches[next + i].hit;
        hitCall.nbTouches = n;
        any = true;
        next += n;
        if (!hitCall.processTouches(hitCall.touches, n))
            break;
    }
    return any;
}

// Hands what was found to the callback: the nearest block, the touches not
// beyond it in batches. True when the callback got any hit.
template<class HitType>
bool Deliver(Array<Found<HitType>>& found, PxHitCallback<HitType>& hitCall)
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    const Found<HitType>* block = nullptr;
    for (const Found<HitType>& f : found)
    {
        if (f.type == PxQueryHitType::eBLOCK && (block == nullptr || Nearer(f, *block)))
            block = &f;
    }
    if (block != nullptr)
    {
        // Copied out now, because block points into found and the loop below overwrites found in
        // place. The limit is read before that loop for the same reason.
        hitCall.block = block->hit;
        hitCall.hasBlock = true;
    }
    const PxReal limit = block != nullptr ? block->hit.distance : PX_MAX_F32;
    size_t kept = 0;
    for (size_t i = 0; i < found.size(); ++i)
    {
        // A touch at exactly the block's distance is kept. Blocking hits other than the nearest
        // are dropped here. kept is never ahead of i, so no element is overwritten before it is
        // read.
        if (found[i].type == PxQueryHitType::eTOUCH && found[i].hit.distance <= limit)
            found[kept++] = found[i];
    }
    found.resize(kept);
    // Sorted before they are handed over, so a callback that stops early has already had the
    // nearest touches.
    std::sort(found.begin(), found.end(), Nearer<HitType>);
    const bool anyTouch = HandTouches(found, hitCall);
    hitCall.finalizeQuery();
    return hitCall.hasBlock || anyTouch;
}

bool CheckDirection(const PxVec3& unitDir, PxReal distance, const char* what)
{
    if (!unitDir.isFinite() || !unitDir.isNormalized())
    {
        KIT_REPORT(eINVALID_PARAMETER, "%s: the direction must be finite and of unit length", what);
        return false;
    }
    // Only a NaN differs from itself. Infinity passes, and the callers cut it down to PX_MAX_F32.
    if (distance != distance || distance < 0.0f)
    {
        KIT_REPORT(eINVALID_PARAMETER, "%s: the distance must be 0 or more", what);
        return false;
    }
    return true;
}

bool CheckQueryGeometry(const PxGeometry& geometry, const PxTransform& pose, const char* what)
{
    if (!pose.isValid())
    {
        KIT_REPORT(eINVALID_PARAMETER, "%s: the pose must be finite with a unit rotation", what);
        return false;
    }
    // Stays false for every type without a case below, so other geometries are refused before any
    // exact test sees them.
    bool valid = false;
    switch (geometry.getType())
    {
        case PxGeometryType::eSPHERE: valid = static_cast<const PxSphereGeometry&>(geometry).isValid(); break;
        case PxGeometryType::eBOX: valid = static_cast<const PxBoxGeometry&>(geometry).isValid(); break;
        case PxGeometryType::eCAPSULE: valid = static_cast<const PxCapsuleGeometry&>(geometry).isValid(); break;
        default: break;
    }
    if (!valid)
        KIT_REPORT(eINVALID_PARAMETER, "%s: the geometry must be a sphere, capsule or box of finite sizes above 0",
                   what);
    return valid;
}

// Called before PostFilter, so that a host's callback finds the shape and the actor in the hit.
void FillActorShape(PxQueryHit& hit, Shape* shape)
{
    hit.shape = shape;
    hit.actor = &shape->owner->px;
    hit.faceIndex = 0xFFFFFFFFu;
}
}  // namespace

// Rebuilds the tree on the first query after it went stale, and otherwise returns it without
// taking the lock. The caller goes on using the reference after the lock is released, so the scene
// must not change while a query still walks the tree.
const QueryTree& Scene::QueryShapes() const
{
    // Pairs with the release store at the end: a thread that reads false here also sees the
    // finished tree.
    if (!queryTreeStale.load(std::memory_order_acquire))
        return queryTree;
    std::lock_guard<std::mutex> lock(queryMutex);
    // Another thread may have rebuilt the tree while this one waited for the lock. The mutex
    // already orders the two, so a relaxed load is enough.
    if (!queryTreeStale.load(std::memory_order_relaxed))
        return queryTree;
    queryTree.nodes.clear();
    queryTree.entries.clear();
    for (ActorCore* actor : actors)
    {
        // The actor list can have empty places.
        if (actor == nullptr)
            continue;
        for (Shape* shape : actor->shapes)
            queryTree.entries.push_back({GeometryBounds(shape->geometry.any(), shape->GlobalPose()), shape});
    }
    // An empty scene gets no root. A root with a count of 0 would be read by Traverse as an inner
    // node.
    if (!queryTree.entries.empty())
        BuildNode(queryTree, 0, static_cast<PxU32>(queryTree.entries.size()));
    queryTreeStale.store(false, std::memory_order_release);
    return queryTree;
}

// Walks the tree along the ray and puts each shape through the pre-filter, the exact test and the
// post-filter. Hits that pass are collected in found, and Deliver then picks the nearest block and
// the touches. The filter comes before the exact test, so a pre-filter callback can be asked about
// shapes the ray turns out to miss.
bool Scene::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                    PxHitFlags hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall,
                    const PxQueryCache*) const
{
    // Cleared before any check, so that a refused query leaves no hit from an earlier one behind.
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    if (simulating)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxScene::raycast: not allowed while the scene is simulating");
        return false;
    }
    if (!origin.isFinite())
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxScene::raycast: the origin must be finite");
        return false;
    }
    if (!CheckDirection(unitDir, distance, "PxScene::raycast"))
        return false;
    const PxReal maxT = PxMin(distance, PX_MAX_F32);
    const QueryTree& tree = QueryShapes();
    const PxVec3 invDir = InverseDirection(unitDir);
    Array<Found<PxRaycastHit>> found;
    Traverse(tree, origin, &invDir, maxT, PxVec3(0.0f), nullptr, [&](const QueryTree::Entry& e) {
        PxHitFlags flags = hitFlags;
        const PxQueryHitType::Enum pre = PreFilter(*e.shape, filterData, filterCall, flags);
        if (pre == PxQueryHitType::eNONE)
            return;
        RayResult r;
        const GeomInstance g = GeomInstance::Make(e.shape->geometry.any(), e.shape->GlobalPose());
        // A hit at distance 0 or less is not reported, unlike in a sweep.
        if (!RaycastGeometry(g, origin, unitDir, maxT, r) || r.distance <= 0.0f)
            return;
        Found<PxRaycastHit> f;
        FillActorShape(f.hit, e.shape);
        // Keeps those requested flags that a ray can answer. The values below are filled in
        // whatever the flags say.
        f.hit.flags = flags & (PxHitFlags(PxHitFlag::ePOSITION) | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE |
                               PxHitFlag::eUV);
        f.hit.position = r.position;
        f.hit.normal = r.normal;
        f.hit.distance = r.distance;
        f.hit.u = r.u;
        f.hit.v = r.v;
        f.type = PostFilter(pre, f.hit, filterData, filterCall);
        f.shapeId = e.shape->id;
        if (f.type != PxQueryHitType::eNONE)
            found.push_back(f);
    });
    return Deliver(found, hitCall);
}

// Follows the same path as raycast, with the moving geometry's box reduced to its centre and the
// tree's boxes grown by its half extents. SweepGeometry then tests the real shapes.
bool Scene::sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, PxReal distance,
                  PxSweepCallback& hitCall, PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                  PxQueryFilterCallback* filterCall, const PxQueryCache*, PxReal inflation) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    if (simulating)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxScene::sweep: not allowed while the scene is simulating");
        return false;
    }
    if (!CheckQueryGeometry(geometry, pose, "PxScene::sweep") || !CheckDirection(unitDir, distance, "PxScene::sweep"))
        return false;
    if (inflation != 0.0f)
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxScene::sweep: inflation is not supported and must be 0");
        return false;
    }
    const PxReal maxT = PxMin(distance, PX_MAX_F32);
    const GeomInstance moving = GeomInstance::Make(geometry, pose);
    const PxBounds3 start = moving.Bounds();
    const QueryTree& tree = QueryShapes();
    const PxVec3 invDir = InverseDirection(unitDir);
    Array<Found<PxSweepHit>> found;
    Traverse(tree, start.getCenter(), &invDir, maxT, start.getExtents(), nullptr, [&](const QueryTree::Entry& e) {
        PxHitFlags flags = hitFlags;
        const PxQueryHitType::Enum pre = PreFilter(*e.shape, filterData, filterCall, flags);
        if (pre == PxQueryHitType::eNONE)
            return;
        SweepResult r;
        const GeomInstance g = GeomInstance::Make(e.shape->geometry.any(), e.shape->GlobalPose());
        if (!SweepGeometry(moving, unitDir, maxT, g, r))
            return;
        Found<PxSweepHit> f;
        FillActorShape(f.hit, e.shape);
        f.hit.distance = r.distance;
        // The geometries touch or overlap at the start. The distance is reported as 0 and the
        // position as unset, with its flag left out. The normal faces against the motion, (-1, 0,
        // 0) for a sweep along +x, unless eMTD asks for the one SweepGeometry found.
        if (r.distance <= 0.0f)
        {
            f.hit.distance = 0.0f;
            f.hit.flags = flags & (PxHitFlags(PxHitFlag::eNORMAL) | PxHitFlag::eDISTANCE);
            f.hit.normal = flags.isSet(PxHitFlag::eMTD) ? r.normal : -unitDir;
            f.hit.position = PxVec3(0.0f);
        }
        else
        {
            f.hit.flags = flags & (PxHitFlags(PxHitFlag::ePOSITION) | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE);
            f.hit.normal = r.normal;
            f.hit.position = r.position;
        }
        f.type = PostFilter(pre, f.hit, filterData, filterCall);
        f.shapeId = e.shape->id;
        if (f.type != PxQueryHitType::eNONE)
            found.push_back(f);
    });
    return Deliver(found, hitCall);
}

bool Scene::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                    const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    if (simulating)
    {
        KIT_REPORT(eINVALID_OPERATION, "PxScene::overlap: not allowed while the scene is simulating");
        return false;
    }
    if (!CheckQueryGeometry(geometry, pose, "PxScene::overlap"))
        return false;
    const GeomInstance g = GeomInstance::Make(geometry, pose);
    const PxBounds3 box = g.Bounds();
    const QueryTree& tree = QueryShapes();
    Array<Found<PxOverlapHit>> found;
    // Giving a box makes Traverse ignore the origin, the inverse direction and the length, so
    // those are placeholders.
    Traverse(tree, PxVec3(0.0f), nullptr, 0.0f, PxVec3(0.0f), &box, [&](const QueryTree::Entry& e) {
        // The leaf's box can meet the query where this entry's does not. Checking first spares the
        // filter callback and the exact test.
        if (!e.bounds.intersects(box))
            return;
        PxHitFlags flags;
        const PxQueryHitType::Enum pre = PreFilter(*e.shape, filterData, filterCall, flags);
        if (pre == PxQueryHitType::eNONE)
            return;
        if (!Overlap(g, GeomInstance::Make(e.shape->geometry.any(), e.shape->GlobalPose())))
            return;
        Found<PxOverlapHit> f;
        FillActorShape(f.hit, e.shape);
        f.type = PostFilter(pre, f.hit, filterData, filterCall);
        f.shapeId = e.shape->id;
        if (f.type != PxQueryHitType::eNONE)
            found.push_back(f);
    });
    // Overlaps have no distance: the order is the creation order.
    std::sort(found.begin(), found.end(),
              [](const Found<PxOverlapHit>& a, const Found<PxOverlapHit>& b) { return a.shapeId < b.shapeId; });
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    bool any = false;
    Array<Found<PxOverlapHit>> touches;
    for (const Found<PxOverlapHit>& f : found)
    {
        // With no distances to compare, the blocking shape made first becomes the block and later
        // ones are dropped. Touches are all kept, since there is no block distance to cut them
        // off.
        if (f.type == PxQueryHitType::eBLOCK && !hitCall.hasBlock)
        {
            hitCall.block = f.hit;
            hitCall.hasBlock = true;
            any = true;
        }
        else if (f.type == PxQueryHitType::eTOUCH)
            touches.push_back(f);
    }
    // |= always evaluates the call. A short-circuiting || would skip the touches whenever a block
    // was found.
    any |= HandTouches(touches, hitCall);
    hitCall.finalizeQuery();
    return any;
}

// --- batched rays ------------------------------------------------------------

namespace
{
// Puts a batch's pre-filter shader behind the scene queries' filter callback.
class BatchFilter final : public PxQueryFilterCallback
{
public:
    // Keeps only the pointer to the shader's data, so the data must stay alive while the batch
    // runs.
    BatchFilter(PxBatchQueryPreFilterShader shader, const void* block, PxU32 blockSize)
        : m_Shader(shader), m_Block(block), m_BlockSize(blockSize)
    {
    }
    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor*,
                                   PxHitFlags& queryFlags) override
    {
        // Called without a null check, because execute passes this filter on only when the batch
        // has a shader.
        return m_Shader(filterData, shape->getQueryFilterData(), m_Block, m_BlockSize, queryFlags);
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eBLOCK; }

private:
    PxBatchQueryPreFilterShader m_Shader;
    const void* m_Block;
    PxU32 m_BlockSize;
};

// Collects the touches of one batched ray into the batch's touch buffer.
struct BatchTouches final : PxHitCallback<PxRaycastHit>
{
    // With no touches asked for, touching hits are dropped.
    BatchTouches(bool wantTouches, PxRaycastHit* buffer, PxU32 room)
        : PxHitCallback<PxRaycastHit>(wantTouches ? &scratch : nullptr, wantTouches ? 1 : 0), out(buffer), room(room)
    {
    }
    // The base class is given room for one hit, so HandTouches calls this once for each touch.
    // That makes it possible to notice the first one that does not fit.
    PxAgain processTouches(const PxRaycastHit* buffer, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i)
        {
            // Filling the buffer exactly is no overflow; only a further touch is. With room for 2,
            // the third touch sets the flag and ends the delivery. With no room nothing is
            // written, so out may then be null.
            if (written == room)
            {
                overflow = true;
                return false;
            }
            out[written++] = buffer[i];
        }
        return true;
    }
    PxRaycastHit scratch;
    PxRaycastHit* out;
    PxU32 room;
    PxU32 written = 0;
    bool overflow = false;
};

// raycast only queues a ray. execute runs the queue through Scene::raycast, writes the answers to
// the host's buffers in the order of queueing and empties the queue. The batch refers to its scene
// and so must not be used after the scene is gone.
class BatchQuery final : public PxBatchQuery
{
public:
    BatchQuery(const Scene& scene, const PxBatchQueryDesc& desc) : m_Scene(scene), m_Desc(desc) {}

    void execute() override
    {
        const PxBatchQueryMemory& memory = m_Desc.queryMemory;
        BatchFilter filter(m_Desc.preFilterShader, m_Desc.filterShaderData, m_Desc.filterShaderDataSize);
        PxU32 touchesUsed = 0;
        for (size_t i = 0; i < m_Rays.size(); ++i)
        {
            const Ray& ray = m_Rays[i];
            // Result i belongs to ray i. The index stays in range because raycast and
            // setUserMemory keep the queue no longer than the result buffer.
            PxRaycastQueryResult& result = memory.userRaycastResultBuffer[i];
            result = PxRaycastQueryResult();
            result.userData = ray.userData;
            PxQueryFilterData filterData = ray.filterData;
            // Switching the pre-filter on also switches off the word-by-word test in PreFilter, so
            // the shader alone decides.
            if (m_Desc.preFilterShader != nullptr)
                filterData.flags |= PxQueryFlag::ePREFILTER;
            PxRaycastHit* touches =
                memory.userRaycastTouchBuffer != nullptr ? memory.userRaycastTouchBuffer + touchesUsed : nullptr;
            // A ray gets its own limit or what the earlier rays left, whichever is less: with 10
            // places, 7 used and a limit of 5, it gets 3. No ray writes more than its room, so the
            // subtraction cannot wrap.
            const PxU32 room =
                touches != nullptr ? std::min<PxU32>(ray.maxTouchHits, memory.raycastTouchBufferSize - touchesUsed) : 0;
            // A limit of 0 means no touches are wanted, and dropping them is no overflow. With a
            // limit but no room left, the first touch counts as one.
            BatchTouches collect(ray.maxTouchHits > 0, touches, room);
            m_Scene.raycast(ray.origin, ray.unitDir, ray.distance, collect, ray.hitFlags, filterData,
                            m_Desc.preFilterShader != nullptr ? &filter : nullptr, nullptr);
            result.hasBlock = collect.hasBlock;
            if (collect.hasBlock)
                result.block = collect.block;
            result.touches = collect.written > 0 ? touches : nullptr;
            result.nbTouches = collect.written;
            result.queryStatus = collect.overflow ? PxBatchQueryStatus::eOVERFLOW : PxBatchQueryStatus::eSUCCESS;
            touchesUsed += collect.written;
        }
        m_Rays.clear();
    }
    PxBatchQueryPreFilterShader getPreFilterShader() const override { return m_Desc.preFilterShader; }
    const void* getFilterShaderData() const override { return m_Desc.filterShaderData; }
    PxU32 getFilterShaderDataSize() const override { return m_Desc.filterShaderDataSize; }
    void setUserMemory(const PxBatchQueryMemory& memory) override
    {
        // The new memory is tried on a copy, so a refused one leaves the batch with the buffers it
        // had.
        PxBatchQueryDesc next = m_Desc;
        next.queryMemory = memory;
        if (!next.isValid())
        {
            KIT_REPORT(eINVALID_PARAMETER, "PxBatchQuery::setUserMemory: the memory is not valid");
            return;
        }
        m_Desc.queryMemory = memory;
        // Drops the rays queued last when the new buffer is smaller: of 10 queued rays, a buffer
        // for 6 keeps the first 6.
        if (m_Rays.size() > memory.raycastResultBufferSize)
            m_Rays.resize(memory.raycastResultBufferSize);
    }
    const PxBatchQueryMemory& getUserMemory() override { return m_Desc.queryMemory; }
    // Matches the New in createBatchQuery. The object is gone when this returns.
    void release() override { Delete(this); }
    // The direction and distance are not checked here but in Scene::raycast, when execute runs the
    // ray.
    void raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxU16 maxTouchHits, PxHitFlags hitFlags,
                 const PxQueryFilterData& filterData, void* userData, const PxQueryCache*) override
    {
        if (m_Rays.size() >= m_Desc.queryMemory.raycastResultBufferSize)
        {
            KIT_REPORT(eINVALID_OPERATION, "PxBatchQuery::raycast: the result buffer holds no more rays");
            return;
        }
        m_Rays.push_back({origin, unitDir, distance, maxTouchHits, hitFlags, filterData, userData});
    }

    ~BatchQuery() override {}

private:
    struct Ray
    {
        PxVec3 origin, unitDir;
        PxReal distance;
        PxU16 maxTouchHits;
        PxHitFlags hitFlags;
        PxQueryFilterData filterData;
        void* userData;
    };
    const Scene& m_Scene;
    PxBatchQueryDesc m_Desc;
    Array<Ray> m_Rays;
};
}  // namespace

// Returns null for an invalid descriptor and also when the host gives no memory. The caller ends
// the batch with release.
PxBatchQuery* Scene::createBatchQuery(const PxBatchQueryDesc& desc)
{
    if (!desc.isValid())
    {
        KIT_REPORT(eINVALID_PARAMETER, "PxScene::createBatchQuery: the descriptor is not valid");
        return nullptr;
    }
    return New<BatchQuery>("batch query", *this, desc);
}
}  // namespace kit

bool PxBatchQueryDesc::isValid() const
{
    // The batch answers rays only, so room for sweep or overlap results makes the descriptor
    // invalid. For rays, a size above 0 needs its buffer, while a size of 0 may go with null.
    if (queryMemory.sweepResultBufferSize != 0 || queryMemory.overlapResultBufferSize != 0)
        return false;
    if (queryMemory.raycastResultBufferSize > 0 && queryMemory.userRaycastResultBuffer == nullptr)
        return false;
    if (queryMemory.raycastTouchBufferSize > 0 && queryMemory.userRaycastTouchBuffer == nullptr)
        return false;
    return filterShaderDataSize == 0 || filterShaderData != nullptr;
}

// --- single geometries -------------------------------------------------------

bool PxGeometryQuery::sweep(const PxVec3& unitDir, PxReal maxDist, const PxGeometry& geom0, const PxTransform& pose0,
                            const PxGeometry& geom1, const PxTransform& pose1, PxSweepHit& sweepHit,
                            PxHitFlags hitFlags, PxReal inflation)
{
    // The checks stop at the first one that fails, so at most one is reported. A nonzero inflation
    // is refused without a report, unlike in Scene::sweep.
    if (!kit::CheckQueryGeometry(geom0, pose0, "PxGeometryQuery::sweep") ||
        !kit::CheckQueryGeometry(geom1, pose1, "PxGeometryQuery::sweep") ||
        !kit::CheckDirection(unitDir, maxDist, "PxGeometryQuery::sweep") || inflation != 0.0f)
        return false;
    kit::SweepResult r;
    // geom0 is the one that moves, and geom1 stands still. On a miss sweepHit is left as the
    // caller gave it.
    if (!kit::SweepGeometry(kit::GeomInstance::Make(geom0, pose0), unitDir, PxMin(maxDist, PX_MAX_F32),
                            kit::GeomInstance::Make(geom1, pose1), r))
        return false;
    sweepHit.distance = PxMax(0.0f, r.distance);
    // The same rule for a start in contact as in Scene::sweep, so both give the same answer for
    // the same pair.
    if (r.distance <= 0.0f)
    {
        sweepHit.flags = hitFlags & (PxHitFlags(PxHitFlag::eNORMAL) | PxHitFlag::eDISTANCE);
        sweepHit.normal = hitFlags.isSet(PxHitFlag::eMTD) ? r.normal : -unitDir;
        sweepHit.position = PxVec3(0.0f);
    }
    else
    {
        sweepHit.flags = hitFlags & (PxHitFlags(PxHitFlag::ePOSITION) | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE);
        sweepHit.normal = r.normal;
        sweepHit.position = r.position;
    }
    sweepHit.faceIndex = 0xFFFFFFFFu;
    return true;
}

bool PxGeometryQuery::overlap(const PxGeometry& geom0, const PxTransform& pose0, const PxGeometry& geom1,
                              const PxTransform& pose1)
{
    if (!kit::CheckQueryGeometry(geom0, pose0, "PxGeometryQuery::overlap") ||
        !kit::CheckQueryGeometry(geom1, pose1, "PxGeometryQuery::overlap"))
        return false;
    return kit::Overlap(kit::GeomInstance::Make(geom0, pose0), kit::GeomInstance::Make(geom1, pose1));
}

// Writes at most one hit, to rayHits[0], however large maxHits is, and returns how many it wrote.
// The hit's shape and actor are not set, since there is no scene behind this test.
PxU32 PxGeometryQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geom,
                               const PxTransform& pose, PxReal maxDist, PxHitFlags hitFlags, PxU32 maxHits,
                               PxRaycastHit* rayHits)
{
    // No room for a hit or an origin that is not finite returns 0 without a report. The later
    // checks report what they refuse.
    if (maxHits == 0 || rayHits == nullptr || !origin.isFinite() ||
        !kit::CheckQueryGeometry(geom, pose, "PxGeometryQuery::raycast") ||
        !kit::CheckDirection(unitDir, maxDist, "PxGeometryQuery::raycast"))
        return 0;
    kit::RayResult r;
    if (!kit::RaycastGeometry(kit::GeomInstance::Make(geom, pose), origin, unitDir, PxMin(maxDist, PX_MAX_F32), r) ||
        r.distance <= 0.0f)
        return 0;
    PxRaycastHit& hit = rayHits[0];
    hit.flags = hitFlags & (PxHitFlags(PxHitFlag::ePOSITION) | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE |
                            PxHitFlag::eUV);
    hit.position = r.position;
    hit.normal = r.normal;
    hit.distance = r.distance;
    hit.u = r.u;
    hit.v = r.v;
    hit.faceIndex = 0xFFFFFFFFu;
    return 1;
}

PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geom, const PxTransform& pose, PxReal inflation)
{
    PxBounds3 bounds = kit::GeometryBounds(geom, pose);
    // The inflation is a factor about the box's centre and not a distance: 1 keeps the size, and
    // 1.5 turns a side from 0 to 2 into one from -0.5 to 2.5.
    bounds.scaleFast(inflation);
    return bounds;
}
}  // namespace physx
