/*
 * Forwards each script call to the native 2D body behind its managed wrapper. The wrapper is
 * resolved again on every call, before the native method runs, and nothing is kept between calls.
 * Values are passed on without range checks, so limits and refusals are up to the native setters.
 */
#include "Runtime/ScriptingAPI/Rigidbody2DBindings.h"

#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

namespace
{
// Gives a reference, so the callers need no null test: a wrapper without a live object raises
// before anything is returned.
Rigidbody2D& Self(ManagedObject* self)
{
    return RequireNativeObject<Rigidbody2D>(self);
}
}  // namespace

void Rigidbody2DGetPosition(ManagedObject* self, Vector2f* out)
{
    *out = Self(self).GetPosition();
}

void Rigidbody2DGetVelocity(ManagedObject* self, Vector2f* out)
{
    *out = Self(self).GetVelocity();
}

void Rigidbody2DSetVelocity(ManagedObject* self, const Vector2f* value)
{
    Self(self).SetVelocity(*value);
}

float Rigidbody2DGetMass(ManagedObject* self)
{
    return Self(self).GetMass();
}

void Rigidbody2DSetMass(ManagedObject* self, float value)
{
    Self(self).SetMass(value);
}

void Rigidbody2DSetGravityScale(ManagedObject* self, float value)
{
    Self(self).SetGravityScale(value);
}

void Rigidbody2DSetIsKinematic(ManagedObject* self, Bool value)
{
    Self(self).SetIsKinematic(BoolArgument(value));
}
