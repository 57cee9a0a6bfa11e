// QuarnEngine.Rigidbody2D: the 2D rigid body as scripts see it, thin
// wrappers of its internal calls (the engine's Rigidbody2D answers them).
// Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct Rigidbody2D : Component
{
    Vector2 get_position();
    Vector2 get_velocity();
    void set_velocity(const Vector2& value);

    // Internal calls.
    void INTERNAL_get_position(Vector2& value);
    void INTERNAL_get_velocity(Vector2& value);
    void INTERNAL_set_velocity(Vector2& value);
    float get_mass();
    void set_mass(float value);
    void set_gravityScale(float value);
    void set_isKinematic(Bool value);
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Rigidbody2D);

namespace quarnapi
{
void AddPhysics2DClasses(mr::AssemblyBuilder& assembly);
}
