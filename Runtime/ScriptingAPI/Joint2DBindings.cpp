/*
 * Each body resolves its managed receiver to the native joint type it needs, then forwards to that
 * joint; only the connected body needs translating, between a managed object and an instance ID.
 */
#include "Runtime/ScriptingAPI/Joint2DBindings.h"

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

// The limits are read straight through a pointer to the managed struct, so both sides must agree
// on the size.
static_assert(sizeof(JointAngleLimits2D) == 8, "the managed limits copy two floats");

ManagedObject* Joint2DGetConnectedBody(ManagedObject* self)
{
    const InstanceID id = RequireNativeObject<Joint2D>(self).GetConnectedBodyInstanceID();
    if (id == kInstanceIDNone)
        return nullptr;
    // Going through a PPtr lets a body that is not live be loaded from its ID.
    PPtr<Rigidbody2D> body;
    body.SetInstanceID(id);
    return ObjectResult(body);
}

void Joint2DSetConnectedBody(ManagedObject* self, ManagedObject* body)
{
    Joint2D& joint = RequireNativeObject<Joint2D>(self);
    joint.SetConnectedBody(GetInstanceIDFromManagedObject(body));
}

void AnchoredJoint2DSetConnectedAnchor(ManagedObject* self, const Vector2f* value)
{
    RequireNativeObject<AnchoredJoint2D>(self).SetConnectedAnchor(*value);
}

void HingeJoint2DSetUseLimits(ManagedObject* self, Bool value)
{
    RequireNativeObject<HingeJoint2D>(self).SetUseLimits(BoolArgument(value));
}

void HingeJoint2DSetLimits(ManagedObject* self, const JointAngleLimits2D* value)
{
    RequireNativeObject<HingeJoint2D>(self).SetLimits(*value);
}
