/*
 * Implements the internal calls behind the 2D collider script classes. Each one resolves the
 * script object to its native collider with RequireNativeObject, asking for the type it works on,
 * and then forwards to that collider's getter or setter. Vectors pass by pointer, while booleans
 * and object references are converted on the way. Setting a polygon path also checks the index and
 * copies the points into a native path.
 */
#include "Runtime/ScriptingAPI/Collider2DBindings.h"

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

#include <cstdarg>

namespace
{
// Never returns, so a check that calls it needs no return of its own.
[[noreturn]] void RaiseColliderArgument(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseNamedManagedException("System", "ArgumentException", format, arguments);
}
}  // namespace

Bool Collider2DGetIsTrigger(ManagedObject* self)
{
    return BoolResult(RequireNativeObject<Collider2D>(self).GetIsTrigger());
}

void Collider2DSetIsTrigger(ManagedObject* self, Bool value)
{
    RequireNativeObject<Collider2D>(self).SetIsTrigger(BoolArgument(value));
}

void Collider2DGetOffset(ManagedObject* self, Vector2f* out)
{
    *out = RequireNativeObject<Collider2D>(self).GetOffset();
}

void Collider2DSetOffset(ManagedObject* self, const Vector2f* value)
{
    RequireNativeObject<Collider2D>(self).SetOffset(*value);
}

ManagedObject* Collider2DGetAttachedRigidbody(ManagedObject* self)
{
    return ObjectResult(RequireNativeObject<Collider2D>(self).GetAttachedRigidbody(true));
}

float CircleCollider2DGetRadius(ManagedObject* self)
{
    return RequireNativeObject<CircleCollider2D>(self).GetRadius();
}

void CircleCollider2DSetRadius(ManagedObject* self, float value)
{
    RequireNativeObject<CircleCollider2D>(self).SetRadius(value);
}

void BoxCollider2DGetSize(ManagedObject* self, Vector2f* out)
{
    *out = RequireNativeObject<BoxCollider2D>(self).GetSize();
}

void BoxCollider2DSetSize(ManagedObject* self, const Vector2f* value)
{
    RequireNativeObject<BoxCollider2D>(self).SetSize(*value);
}

void PolygonCollider2DSetPath(ManagedObject* self, int32_t index, ManagedArray* points)
{
    PolygonCollider2D& polygon = RequireNativeObject<PolygonCollider2D>(self);
    // Only negative indices are refused here; an index past the existing paths is left to the
    // polygon.
    if (index < 0)
        RaiseColliderArgument("Path %d does not exist; negative path index is invalid.",
                                        static_cast<int>(index));
    Polygon2D::TPath path(kMemTempAlloc);
    // With a null array the path stays empty and is still handed on, so it replaces the old
    // points.
    if (points != nullptr)
    {
        const int32_t count = mr::ArrayLength(points);
        // The elements are read in place as Vector2f, so the script's vector must have the same
        // layout of two floats.
        const Vector2f* data = static_cast<const Vector2f*>(points->Data());
        path.assign(data, data + count);
    }
    polygon.SetPath(index, path);
}
