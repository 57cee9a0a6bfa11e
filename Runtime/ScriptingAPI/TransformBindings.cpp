/*
 * Each function resolves the managed target to its native Transform, forwards to it, and returns
 * the result through an out pointer, a wrapper or a plain value. The target is resolved before the
 * other managed arguments, so a missing one ends the call before anything has changed. Setters go
 * through the Notify variants, while the getters and conversions only read. Object arguments are
 * either required or optional, and that choice decides whether a missing one raises or counts as
 * null.
 */
#include "Runtime/ScriptingAPI/TransformBindings.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

namespace
{
// The look-at rotation fails below this length of the direction.
constexpr float kLookAtMinimumDistance = 0.00001f;

// Returns a reference because a missing target has already raised here, so callers need no null
// check of their own.
Transform& Self(ManagedObject* self)
{
    return RequireNativeObject<Transform>(self);
}
}  // namespace

// Script setters announce the change at once, so that renderers and other
// listeners of the subtree see the new pose within the same frame.

void TransformGetPosition(ManagedObject* self, Vector3f* out)
{
    *out = Self(self).GetPosition();
}

void TransformSetPosition(ManagedObject* self, const Vector3f* value)
{
    Self(self).SetPositionNotify(*value);
}

void TransformGetLocalPosition(ManagedObject* self, Vector3f* out)
{
    *out = Self(self).GetLocalPosition();
}

void TransformSetLocalPosition(ManagedObject* self, const Vector3f* value)
{
    Self(self).SetLocalPositionNotify(*value);
}

void TransformGetRotation(ManagedObject* self, Quaternionf* out)
{
    *out = Self(self).GetRotation();
}

void TransformSetRotation(ManagedObject* self, const Quaternionf* value)
{
    Self(self).SetRotationNotify(*value);
}

void TransformGetLocalRotation(ManagedObject* self, Quaternionf* out)
{
    *out = Self(self).GetLocalRotation();
}

void TransformSetLocalRotation(ManagedObject* self, const Quaternionf* value)
{
    Self(self).SetLocalRotationNotify(*value);
}

void TransformGetLocalScale(ManagedObject* self, Vector3f* out)
{
    *out = Self(self).GetLocalScale();
}

void TransformSetLocalScale(ManagedObject* self, const Vector3f* value)
{
    Self(self).SetLocalScaleNotify(*value);
}

ManagedObject* TransformGetParentInternal(ManagedObject* self)
{
    return ObjectResult(Self(self).GetParent());
}

void TransformSetParentInternal(ManagedObject* self, ManagedObject* parent)
{
    Transform& transform = Self(self);
    transform.SetParent(OptionalNativeObject<Transform>(parent), Transform::kWorldPositionStays);
}

void TransformSetParent(ManagedObject* self, ManagedObject* parent, Bool keepWorldPose)
{
    Transform& transform = Self(self);
    // The parent goes through the optional lookup, so a null or destroyed wrapper reaches
    // SetParent as null and detaches the transform.
    transform.SetParent(OptionalNativeObject<Transform>(parent),
                        BoolArgument(keepWorldPose) ? Transform::kWorldPositionStays : Transform::kLocalPositionStays);
}

void TransformGetWorldToLocalMatrix(ManagedObject* self, Matrix4x4f* out)
{
    *out = Self(self).GetWorldToLocalMatrix();
}

void TransformLookAt(ManagedObject* self, const Vector3f* worldPosition, const Vector3f* up)
{
    Transform& transform = Self(self);
    // Both points are in world space, as is the rotation set below, so the parent's pose needs no
    // conversion here.
    const Vector3f direction = *worldPosition - transform.GetPosition();
    Quaternionf rotation;
    // Fails for example with the transform at the origin, the point at (0, -3, 0) and up (0, 1,
    // 0): direction and up lie on one line. The distance is then 3, and the fallback turns (0, 0,
    // 1) onto (0, -1, 0).
    if (LookRotationToQuaternion(direction, *up, &rotation))
    {
        transform.SetRotationNotify(rotation);
        return;
    }
    // No rotation fits the up vector: turn the forward axis onto the
    // direction alone, or keep the rotation when there is no direction.
    const float distance = Magnitude(direction);
    // The guard also keeps the division below away from a zero length.
    if (distance > kLookAtMinimumDistance)
        transform.SetRotationNotify(FromToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), direction / distance));
}

void TransformTransformDirection(ManagedObject* self, const Vector3f* direction, Vector3f* out)
{
    *out = Self(self).TransformDirection(*direction);
}

void TransformInverseTransformDirection(ManagedObject* self, const Vector3f* direction, Vector3f* out)
{
    *out = Self(self).InverseTransformDirection(*direction);
}

void TransformTransformPoint(ManagedObject* self, const Vector3f* position, Vector3f* out)
{
    *out = Self(self).TransformPoint(*position);
}

void TransformInverseTransformPoint(ManagedObject* self, const Vector3f* position, Vector3f* out)
{
    *out = Self(self).InverseTransformPoint(*position);
}

ManagedObject* TransformGetRoot(ManagedObject* self)
{
    return ObjectResult(&Self(self).GetRoot());
}

int32_t TransformGetChildCount(ManagedObject* self)
{
    return static_cast<int32_t>(Self(self).GetChildrenCount());
}

void TransformSetAsFirstSibling(ManagedObject* self)
{
    Transform& transform = Self(self);
    // A root has no parent whose child list could be reordered.
    if (transform.GetParent() != nullptr)
        transform.SetSiblingIndex(0, true);
}

ManagedObject* TransformFind(ManagedObject* self, ManagedString* name)
{
    Transform& transform = Self(self);
    // Conversion and search stay in one expression, so a temporary string behind c_str() lives
    // until FindRelative returns.
    return ObjectResult(transform.FindRelative(StringArgument(name).c_str()));
}

Bool TransformIsChildOf(ManagedObject* self, ManagedObject* parent)
{
    Transform& transform = Self(self);
    // Unlike in SetParent, a missing parent raises here instead of counting as null, so the caller
    // never gets a plain false for it.
    return BoolResult(transform.IsChildOf(RequireNativeObject<Transform>(parent)));
}

ManagedObject* TransformGetChild(ManagedObject* self, int32_t index)
{
    Transform& transform = Self(self);
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which is
    // above a count of 3, and index 3 fails as equal to it. With no children every index is
    // refused.
    if (static_cast<uint32_t>(index) >= transform.GetChildrenCount())
        RaiseQuarnException("Transform child out of bounds");
    return ObjectResult(&transform.GetChild(static_cast<size_t>(index)));
}
