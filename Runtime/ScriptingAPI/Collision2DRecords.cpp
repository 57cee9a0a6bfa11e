/*
 * Builds the managed collision object for one receiver of a 2D contact. The instance fields of
 * both managed classes are listed first and then addressed by position, so their declaration order
 * is the contract and their names play no part. The contact points are written straight into a new
 * managed array, which is then stored in the collision object along with the other party, the
 * velocity and the enabled flag. A class that does not fit gives null before anything is created.
 */
#include "Runtime/ScriptingAPI/Collision2DRecords.h"

#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/ScriptingAPI/Physics2DBindings.h"

namespace
{
// The instance fields in declaration order.
void InstanceFieldsOf(const ManagedClass* klass, dynamic_array<ManagedField*>& out)
{
    dynamic_array<ManagedField*> all(kMemTempAlloc);
    ManagedClassGetFields(klass, all);
    for (ManagedField* field : all)
    {
        // Statics are dropped because they hold no place in an instance and would shift the
        // positions the builder relies on.
        if ((ManagedFieldGetAttributes(field) & kFieldAttrStatic) == 0)
            out.push_back(field);
    }
}

// Copies the pointer itself, not the object behind it, to a byte offset from base.
void WriteReference(char* base, uint32_t offset, ManagedObject* value)
{
    std::memcpy(base + offset, &value, sizeof(value));
}

void WriteVector(char* base, uint32_t offset, const Vector2f& value)
{
    const float xy[2] = {value.x, value.y};
    std::memcpy(base + offset, xy, sizeof(xy));
}

// A null object stays null, as for an other party without a rigid body.
ManagedObject* WrapperOf(Object* object)
{
    return object != nullptr ? GetOrCreateManagedWrapper(object) : nullptr;
}
}  // namespace

ManagedObject* BuildManagedCollision2D(ManagedClass* collisionClass, ManagedClass* pointClass,
                                       const Collision2DView& view)
{
    if (collisionClass == nullptr || pointClass == nullptr)
        return nullptr;
    dynamic_array<ManagedField*> fields(kMemTempAlloc), pointFields(kMemTempAlloc);
    InstanceFieldsOf(collisionClass, fields);
    InstanceFieldsOf(pointClass, pointFields);
    // Fields beyond the fifth and the fourth are allowed and left unwritten, but neither names nor
    // types are compared. The point class must be a value type because its fields are written
    // inside the array's own elements.
    if (fields.size() < 5 || pointFields.size() < 4 || !ManagedClassIsValueType(pointClass))
        return nullptr;

    // Fetched once, before the loop, since every point and the collision itself refer to the same
    // wrappers.
    ManagedObject* otherCollider = WrapperOf(view.otherCollider);
    ManagedObject* receivingCollider = WrapperOf(view.receivingCollider);
    const int32_t count = view.pointCount;
    ManagedArray* points = ManagedArrayNew(pointClass, count);
    const int32_t elementSize = ManagedClassElementSize(pointClass);
    for (int32_t i = 0; i < count; ++i)
    {
        // Value-type field offsets count the boxed header.
        char* element = static_cast<char*>(ManagedArrayElementAddress(points, i, elementSize)) - kManagedObjectHeaderSize;
        // A field whose offset equals the header size therefore lands on the element's first byte.
        WriteVector(element, ManagedFieldGetOffset(pointFields[0]), view.points[i]);
        WriteVector(element, ManagedFieldGetOffset(pointFields[1]), view.normal);
        WriteReference(element, ManagedFieldGetOffset(pointFields[2]), otherCollider);
        WriteReference(element, ManagedFieldGetOffset(pointFields[3]), receivingCollider);
    }

    ManagedObject* collision = ManagedObjectNew(collisionClass);
    if (collision == nullptr)
        return nullptr;
    char* base = reinterpret_cast<char*>(collision);
    WriteReference(base, ManagedFieldGetOffset(fields[0]), WrapperOf(view.otherRigidbody));
    WriteReference(base, ManagedFieldGetOffset(fields[1]), otherCollider);
    WriteReference(base, ManagedFieldGetOffset(fields[2]), reinterpret_cast<ManagedObject*>(points));
    WriteVector(base, ManagedFieldGetOffset(fields[3]), view.relativeVelocity);
    // Converted to Bool first, so that the bytes copied have the size and form of the managed
    // field.
    const Bool enabled = Bool::From(view.enabled);
    std::memcpy(base + ManagedFieldGetOffset(fields[4]), &enabled, sizeof(enabled));
    return collision;
}

// A class that comes back null from the table leads to a null result through the check in
// BuildManagedCollision2D.
ManagedObject* CreateManagedCollision2D(const Collision2DView& view)
{
    return BuildManagedCollision2D(Physics2DScriptClassTable::Class(Physics2DScriptClasses::kCollision2D),
                                   Physics2DScriptClassTable::Class(Physics2DScriptClasses::kContactPoint2D), view);
}
