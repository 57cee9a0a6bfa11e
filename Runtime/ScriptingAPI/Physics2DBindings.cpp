/*
 * Turns each script call on 2D physics into one call on the query service or the manager, and the
 * native result into a managed one. Vectors and rays arrive as pointers to the script's values,
 * which must be valid, and the two depth limits are packed into a range. Queries for one collider
 * return its wrapper, single casts write into the script's own record, and the others gather a
 * native list first and convert it once its length is known. A collider must be replaced by its
 * wrapper exactly once before a script sees the record, since both pointers share one field.
 */
#include "Runtime/ScriptingAPI/Physics2DBindings.h"

#include <cstddef>
#include <cstring>

#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PhysicsQuery2D.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

// HitArray copies whole records into array elements, so the native and managed layouts have to
// agree byte for byte: 32 bytes of values and an 8-byte reference make 40.
static_assert(sizeof(RaycastHit2D) == 40, "the managed RaycastHit2D copies the record as it lies");
static_assert(offsetof(RaycastHit2D, collider) == 32, "the collider field follows the five value fields");

namespace
{
// The single casts pass the caller's one record as the output buffer, so the service must not
// write more than this.
const int32_t kSingleHit = 1;

// The collider pointer the query wrote into a managed record becomes the
// collider's wrapper.
void WrapHitCollider(RaycastHit2D& hit)
{
    // The native pointer is read before it is overwritten. Afterwards the field holds a managed
    // reference and must not be used as a Collider2D, nor passed through here again. The bytes are
    // copied because the field's declared type is the native one.
    ManagedObject* wrapper = ObjectResult(hit.collider);
    std::memcpy(reinterpret_cast<char*>(&hit) + offsetof(RaycastHit2D, collider), &wrapper, sizeof(wrapper));
}

// An array of the table's RaycastHit2D, one element per hit in list order,
// each collider as its wrapper.
ManagedArray* HitArray(const RaycastHit2DArray& hits)
{
    // The class is optional in the table. If it is absent the result is null, which differs from
    // the empty array given when nothing was hit.
    ManagedClass* hitClass = Physics2DScriptClassTable::Class(Physics2DScriptClasses::kRaycastHit2D);
    if (hitClass == nullptr)
        return nullptr;
    const int32_t count = static_cast<int32_t>(hits.size());
    ManagedArray* array = ManagedArrayNew(hitClass, count);
    // The step between elements comes from the managed class, while the copy below uses the native
    // record's size.
    const int32_t elementSize = ManagedClassElementSize(hitClass);
    for (int32_t i = 0; i < count; ++i)
    {
        void* element = ManagedArrayElementAddress(array, i, elementSize);
        std::memcpy(element, &hits[i], sizeof(RaycastHit2D));
        // The wrapper is put into the copied element, so the list keeps its native pointers.
        WrapHitCollider(*static_cast<RaycastHit2D*>(element));
    }
    return array;
}

// An array of the class the scripting manager gives for Collider2D, the
// colliders' wrappers in list order; spare elements stay null.
ManagedArray* ColliderArray(const Collider2DArray& colliders)
{
    // Without a managed Collider2D class the array falls back to plain objects, so the wrappers
    // can still be returned.
    ManagedClass* element = GetManagedClassForClassID(CLASS_Collider2D);
    if (element == nullptr)
        element = GetCoreManagedClasses().object;
    const int32_t count = static_cast<int32_t>(colliders.size());
    ManagedArray* array = ManagedArrayNew(element, count);
    for (int32_t i = 0; i < count; ++i)
        ManagedArraySetReference(array, i, ObjectResult(colliders[i]));
    return array;
}

Physics2DDepthRange Depths(float minDepth, float maxDepth)
{
    return Physics2DDepthRange(minDepth, maxDepth);
}
}  // namespace

void Physics2DIgnoreCollision(ManagedObject* collider1, ManagedObject* collider2, Bool ignore)
{
    // Without a manager there are no ignored pairs to change, and the call ends quietly.
    Physics2DManager* manager = GetPhysics2DManager();
    if (manager == nullptr)
        return;
    manager->IgnoreCollision(OptionalNativeObject<Collider2D>(collider1), OptionalNativeObject<Collider2D>(collider2),
                             BoolArgument(ignore));
}

int32_t Physics2DInternalRaycast(const Vector2f* origin, const Vector2f* direction, float distance, int32_t layerMask,
                                 float minDepth, float maxDepth, RaycastHit2D* hit)
{
    const int32_t count = PhysicsQuery2D::Raycast(*origin, *direction, distance, layerMask,
                                                  Depths(minDepth, maxDepth), false, hit, kSingleHit);
    // The collider is wrapped only after a hit. Without one the record still holds what the script
    // put there, and its collider field would be taken for a native pointer.
    if (count == 1)
        WrapHitCollider(*hit);
    return count;
}

ManagedArray* Physics2DRaycastAll(const Vector2f* origin, const Vector2f* direction, float distance,
                                  int32_t layerMask, float minDepth, float maxDepth)
{
    RaycastHit2DArray hits(kMemPhysics2D);
    PhysicsQuery2D::RaycastAll(*origin, *direction, distance, layerMask, Depths(minDepth, maxDepth), false, hits);
    return HitArray(hits);
}

int32_t Physics2DInternalCircleCast(const Vector2f* origin, float radius, const Vector2f* direction, float distance,
                                    int32_t layerMask, float minDepth, float maxDepth, RaycastHit2D* hit)
{
    // The service takes the direction before the radius, the reverse of this function's own order.
    const int32_t count = PhysicsQuery2D::CircleCast(*origin, *direction, radius, distance, layerMask,
                                                     Depths(minDepth, maxDepth), false, hit, kSingleHit);
    if (count == 1)
        WrapHitCollider(*hit);
    return count;
}

ManagedArray* Physics2DGetRayIntersectionAll(const Physics2DRay* ray, float distance, int32_t layerMask)
{
    RaycastHit2DArray hits(kMemPhysics2D);
    // A ray through the 2D scene takes no depth range, unlike the other queries here.
    PhysicsQuery2D::GetRayIntersectionAll(*ray, distance, layerMask, hits);
    return HitArray(hits);
}

ManagedObject* Physics2DOverlapPoint(const Vector2f* point, int32_t layerMask, float minDepth, float maxDepth)
{
    return ObjectResult(PhysicsQuery2D::OverlapPoint(*point, layerMask, Depths(minDepth, maxDepth)));
}

ManagedObject* Physics2DOverlapCircle(const Vector2f* point, float radius, int32_t layerMask, float minDepth,
                                      float maxDepth)
{
    return ObjectResult(PhysicsQuery2D::OverlapCircle(*point, radius, layerMask, Depths(minDepth, maxDepth)));
}

ManagedArray* Physics2DOverlapCircleAll(const Vector2f* point, float radius, int32_t layerMask, float minDepth,
                                        float maxDepth)
{
    Collider2DArray colliders(kMemPhysics2D);
    PhysicsQuery2D::OverlapCircleAll(*point, radius, layerMask, Depths(minDepth, maxDepth), colliders);
    return ColliderArray(colliders);
}

// The service's unturned box between the two corners: centre (A + B) / 2,
// size (|A.x - B.x|, |A.y - B.y|).
ManagedObject* Physics2DOverlapArea(const Vector2f* pointA, const Vector2f* pointB, int32_t layerMask, float minDepth,
                                    float maxDepth)
{
    // The corners may come in any order. For A (3, 1) and B (1, 5) the box has its centre at (2,
    // 3) and the size (2, 4), the same as with A and B exchanged.
    return ObjectResult(PhysicsQuery2D::OverlapArea(*pointA, *pointB, layerMask, Depths(minDepth, maxDepth)));
}

ManagedArray* Physics2DOverlapAreaAll(const Vector2f* pointA, const Vector2f* pointB, int32_t layerMask,
                                      float minDepth, float maxDepth)
{
    Collider2DArray colliders(kMemPhysics2D);
    PhysicsQuery2D::OverlapAreaAll(*pointA, *pointB, layerMask, Depths(minDepth, maxDepth), colliders);
    return ColliderArray(colliders);
}
