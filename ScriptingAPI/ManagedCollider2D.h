// QuarnEngine.Collider2D and its shapes (CircleCollider2D, BoxCollider2D,
// PolygonCollider2D) as scripts see them: thin wrappers of their internal
// calls (the engine's 2D colliders answer them). Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedRigidbody2D.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct Collider2D : Behaviour
{
    Vector2 get_offset();
    void set_offset(const Vector2& value);

    // Internal calls.
    Bool get_isTrigger();
    void set_isTrigger(Bool value);
    void INTERNAL_get_offset(Vector2& value);
    void INTERNAL_set_offset(Vector2& value);
    Rigidbody2D* get_attachedRigidbody();
};

struct CircleCollider2D : Collider2D
{
    float get_radius();
    void set_radius(float value);
};

struct BoxCollider2D : Collider2D
{
    Vector2 get_size();
    void set_size(const Vector2& value);

    void INTERNAL_get_size(Vector2& value);
    void INTERNAL_set_size(Vector2& value);
};

struct PolygonCollider2D : Collider2D
{
    // A negative index raises ArgumentException.
    void SetPath(int32_t index, ManagedArrayOf<Vector2>* points);
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Collider2D);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::CircleCollider2D);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::BoxCollider2D);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::PolygonCollider2D);

namespace quarnapi
{
void AddCollider2DClasses(mr::AssemblyBuilder& assembly);
}
