/*
 * Forwards the 2D collider members to the engine's internal calls and describes the four collider
 * classes to the runtime. Each call is identified by a managed signature string and made through a
 * function type declared at the top. Flags, floats and references pass directly, while vectors
 * take two steps: the public accessor hands a private INTERNAL_ method to a helper, and that
 * method passes an address to the engine. A member's name therefore appears in its signature
 * string and again in the registration below, and the two have to agree.
 */
#include "ScriptingAPI/ManagedCollider2D.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace
{
// Function types for the calls below, with the object first and its arguments after it. Nothing
// here ties a type to its signature string, so change the two together.
typedef Bool ColliderGetBoolCall(Collider2D* self);
typedef void ColliderSetBoolCall(Collider2D* self, Bool value);
// Serves getter and setter alike: the engine writes through the pointer in one and reads through
// it in the other.
typedef void ColliderVectorCall(Collider2D* self, Vector2* value);
typedef Rigidbody2D* ColliderBodyCall(Collider2D* self);
typedef float CircleGetFloatCall(CircleCollider2D* self);
typedef void CircleSetFloatCall(CircleCollider2D* self, float value);
typedef void BoxVectorCall(BoxCollider2D* self, Vector2* value);
typedef void PolygonSetPathCall(PolygonCollider2D* self, int32_t index, ManagedArrayOf<Vector2>* points);
}  // namespace

Vector2 Collider2D::get_offset()
{
    // The internal call has no return value; it fills a Vector2 by reference, which the helper
    // then returns.
    return quarnapi::GetThroughAddress(this, &Collider2D::INTERNAL_get_offset);
}

void Collider2D::set_offset(const Vector2& value)
{
    // INTERNAL_set_offset takes a non-const reference, to which this const value cannot bind, so a
    // copy is passed instead.
    quarnapi::SetThroughCopy(this, &Collider2D::INTERNAL_set_offset, value);
}

Bool Collider2D::get_isTrigger()
{
    // The string holds class, method and parameter types. The object itself is not listed for an
    // instance method, hence the empty parentheses.
    return quarnapi::InternalCall<"QuarnEngine.Collider2D::get_isTrigger()", ColliderGetBoolCall>()(this);
}

void Collider2D::set_isTrigger(Bool value)
{
    // Parameter types carry their managed names: Bool is written System.Boolean here, as float is
    // System.Single in set_radius.
    quarnapi::InternalCall<"QuarnEngine.Collider2D::set_isTrigger(System.Boolean)", ColliderSetBoolCall>()(this, value);
}

void Collider2D::INTERNAL_get_offset(Vector2& value)
{
    // The & in the signature marks a by-reference parameter, which arrives at the engine as a
    // pointer.
    quarnapi::InternalCall<"QuarnEngine.Collider2D::INTERNAL_get_offset(QuarnEngine.Vector2&)", ColliderVectorCall>()(
        this, &value);
}

void Collider2D::INTERNAL_set_offset(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.Collider2D::INTERNAL_set_offset(QuarnEngine.Vector2&)", ColliderVectorCall>()(
        this, &value);
}

Rigidbody2D* Collider2D::get_attachedRigidbody()
{
    // The engine's answer is passed on unchecked, so callers must be ready for null.
    return quarnapi::InternalCall<"QuarnEngine.Collider2D::get_attachedRigidbody()", ColliderBodyCall>()(this);
}

float CircleCollider2D::get_radius()
{
    return quarnapi::InternalCall<"QuarnEngine.CircleCollider2D::get_radius()", CircleGetFloatCall>()(this);
}

void CircleCollider2D::set_radius(float value)
{
    quarnapi::InternalCall<"QuarnEngine.CircleCollider2D::set_radius(System.Single)", CircleSetFloatCall>()(this, value);
}

Vector2 BoxCollider2D::get_size()
{
    return quarnapi::GetThroughAddress(this, &BoxCollider2D::INTERNAL_get_size);
}

void BoxCollider2D::set_size(const Vector2& value)
{
    // Same route as the offset, but through the box's own internal call.
    quarnapi::SetThroughCopy(this, &BoxCollider2D::INTERNAL_set_size, value);
}

void BoxCollider2D::INTERNAL_get_size(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.BoxCollider2D::INTERNAL_get_size(QuarnEngine.Vector2&)", BoxVectorCall>()(
        this, &value);
}

void BoxCollider2D::INTERNAL_set_size(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.BoxCollider2D::INTERNAL_set_size(QuarnEngine.Vector2&)", BoxVectorCall>()(
        this, &value);
}

void PolygonCollider2D::SetPath(int32_t index, ManagedArrayOf<Vector2>* points)
{
    // Neither the index nor the array is checked here; the ArgumentException for a negative index
    // has to come out of this call. The array goes over as one managed object, not as a pointer to
    // its elements.
    quarnapi::InternalCall<"QuarnEngine.PolygonCollider2D::SetPath(System.Int32,QuarnEngine.Vector2[])",
                           PolygonSetPathCall>()(this, index, points);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Collider2D)
{
    typedef QuarnEngine::Collider2D C;
    // SpecialName is the metadata flag that .NET puts on property accessors.
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    // Left unsealed because the three shapes derive from it; they are sealed themselves.
    builder.Name("QuarnEngine", "Collider2D").Base<Behaviour>().Attributes(kTypeAttrPublic);
    // The offset accessors have C++ bodies that scripts call, so they are ordinary methods; the
    // macro below is for members the engine answers.
    builder.Method("get_offset", &C::get_offset, kAccessor).Method("set_offset", &C::set_offset, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_isTrigger", &C::get_isTrigger, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_isTrigger", &C::set_isTrigger, kAccessor);
    // Private, so scripts reach the offset only through the accessors above.
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_offset", &C::INTERNAL_get_offset, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_offset", &C::INTERNAL_set_offset, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_attachedRigidbody", &C::get_attachedRigidbody, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::CircleCollider2D)
{
    typedef QuarnEngine::CircleCollider2D C;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "CircleCollider2D").Base<Collider2D>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    QUARN_INTERNAL_CALL_METHOD("get_radius", &C::get_radius, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_radius", &C::set_radius, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::BoxCollider2D)
{
    typedef QuarnEngine::BoxCollider2D C;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "BoxCollider2D").Base<Collider2D>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("get_size", &C::get_size, kAccessor).Method("set_size", &C::set_size, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_size", &C::INTERNAL_get_size, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_size", &C::INTERNAL_set_size, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::PolygonCollider2D)
{
    typedef QuarnEngine::PolygonCollider2D C;
    builder.Name("QuarnEngine", "PolygonCollider2D").Base<Collider2D>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // A plain method rather than a property accessor, so it goes without SpecialName.
    QUARN_INTERNAL_CALL_METHOD("SetPath", &C::SetPath, kMethodAttrPublic);
}

namespace quarnapi
{
void AddCollider2DClasses(mr::AssemblyBuilder& assembly)
{
    // The base is listed ahead of the shapes that name it. A new shape needs a line here besides
    // its definition block.
    assembly.Add<QuarnEngine::Collider2D>();
    assembly.Add<QuarnEngine::CircleCollider2D>();
    assembly.Add<QuarnEngine::BoxCollider2D>();
    assembly.Add<QuarnEngine::PolygonCollider2D>();
}
}
