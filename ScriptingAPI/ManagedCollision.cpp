/*
 * Implements the rigid body, the 3D colliders and the two collision records, then describes them
 * to the runtime. Body and collider members go to the engine through internal calls picked by
 * signature string, with vectors, quaternions and bounds passed by address. The records work
 * differently: they answer from references they hold. Collision prefers its rigid body and falls
 * back to its collider, whereas ControllerColliderHit goes through its collider. The registration
 * half repeats the member names as scripts see them, and AddCollisionClasses puts the types into
 * the assembly.
 */
#include "ScriptingAPI/ManagedCollision.h"

#include "Kits/BaseLib/BaseLibClasses.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace
{
// In each of these types the object comes first, and a parameter marked & in the managed signature
// is a pointer. The type is chosen by hand at each call, so it must be kept in step with the
// string beside it.
typedef Rigidbody* Collider3DBodyCall(Collider* self);
typedef Bool Collider3DGetBoolCall(Collider* self);
typedef void Collider3DBoundsCall(Collider* self, Bounds* value);
typedef void BoxColliderVectorCall(BoxCollider* self, Vector3* value);
typedef float BodyGetFloatCall(Rigidbody* self);
typedef void BodySetFloatCall(Rigidbody* self, float value);
typedef void BodySetBoolCall(Rigidbody* self, Bool value);
typedef void BodySetConstraintsCall(Rigidbody* self, RigidbodyConstraints value);
// Shared by reading the position, where the engine writes through the pointer, and by
// MovePosition, where the pointer carries the input.
typedef void BodyVectorCall(Rigidbody* self, Vector3* value);
typedef void BodyQuaternionCall(Rigidbody* self, Quaternion* value);

// The record's rigid body while it is alive, else its collider (raising for
// a plain null one).
Component* BodyElseCollider(Rigidbody* body, Collider* collider)
{
    // Uses the engine's own inequality, not a pointer comparison, because a destroyed body can
    // still be a non-null pointer. With such a body and a live collider, the collider is the
    // result.
    if (Object::op_Inequality(body, nullptr).IsTrue())
        return body;
    // Raising here means the result is never null, so callers can use it at once. Only the pointer
    // is tested: a destroyed collider that is not null is still returned.
    return mr::CheckNull(collider);
}
}  // namespace

// --- Rigidbody ---

Vector3 Rigidbody::get_position()
{
    // The position comes back through a reference parameter; the helper turns that into a return
    // value.
    return quarnapi::GetThroughAddress(this, &Rigidbody::INTERNAL_get_position);
}

void Rigidbody::MovePosition(Vector3 position)
{
    // The argument was taken by value, so it is already a private copy whose address can be given
    // to the engine. That is why no copying helper is needed, unlike in BoxCollider::set_center.
    INTERNAL_CALL_MovePosition(this, position);
}

void Rigidbody::MoveRotation(Quaternion rotation)
{
    // As in MovePosition, the by-value parameter supplies the address.
    INTERNAL_CALL_MoveRotation(this, rotation);
}

float Rigidbody::get_mass()
{
    return quarnapi::InternalCall<"QuarnEngine.Rigidbody::get_mass()", BodyGetFloatCall>()(this);
}

void Rigidbody::set_mass(float value)
{
    // The value goes over as given; no range check is made on this side.
    quarnapi::InternalCall<"QuarnEngine.Rigidbody::set_mass(System.Single)", BodySetFloatCall>()(this, value);
}

void Rigidbody::set_isKinematic(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.Rigidbody::set_isKinematic(System.Boolean)", BodySetBoolCall>()(this, value);
}

void Rigidbody::set_constraints(RigidbodyConstraints value)
{
    // The signature names the enum type itself, not its underlying integer, so the string depends
    // on the enum's managed name.
    quarnapi::InternalCall<"QuarnEngine.Rigidbody::set_constraints(QuarnEngine.RigidbodyConstraints)",
                           BodySetConstraintsCall>()(this, value);
}

void Rigidbody::INTERNAL_get_position(Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.Rigidbody::INTERNAL_get_position(QuarnEngine.Vector3&)", BodyVectorCall>()(
        this, &value);
}

void Rigidbody::INTERNAL_CALL_MovePosition(Rigidbody* self, Vector3& position)
{
    // This method is static, so the body is an explicit parameter and appears in the signature,
    // unlike in the instance calls, where it is left out.
    quarnapi::InternalCall<"QuarnEngine.Rigidbody::INTERNAL_CALL_MovePosition(QuarnEngine.Rigidbody,QuarnEngine.Vector3&)",
                           BodyVectorCall>()(self, &position);
}

void Rigidbody::INTERNAL_CALL_MoveRotation(Rigidbody* self, Quaternion& rotation)
{
    // Static like the call above, with a quaternion pointer in place of the vector.
    quarnapi::InternalCall<
        "QuarnEngine.Rigidbody::INTERNAL_CALL_MoveRotation(QuarnEngine.Rigidbody,QuarnEngine.Quaternion&)",
        BodyQuaternionCall>()(self, &rotation);
}

// --- Colliders ---

Bounds Collider::get_bounds()
{
    // Bounds travels like the vectors: filled by reference, then returned by value.
    return quarnapi::GetThroughAddress(this, &Collider::INTERNAL_get_bounds);
}

Rigidbody* Collider::get_attachedRigidbody()
{
    // A null answer is passed on as it is, and ControllerColliderHit::get_rigidbody hands it on in
    // turn.
    return quarnapi::InternalCall<"QuarnEngine.Collider::get_attachedRigidbody()", Collider3DBodyCall>()(this);
}

Bool Collider::get_isTrigger()
{
    return quarnapi::InternalCall<"QuarnEngine.Collider::get_isTrigger()", Collider3DGetBoolCall>()(this);
}

void Collider::INTERNAL_get_bounds(Bounds& value)
{
    quarnapi::InternalCall<"QuarnEngine.Collider::INTERNAL_get_bounds(QuarnEngine.Bounds&)", Collider3DBoundsCall>()(this,
                                                                                                                &value);
}

Vector3 BoxCollider::get_center()
{
    return quarnapi::GetThroughAddress(this, &BoxCollider::INTERNAL_get_center);
}

void BoxCollider::set_center(const Vector3& value)
{
    // The const argument cannot bind to the internal setter's non-const reference, so a copy goes
    // instead.
    quarnapi::SetThroughCopy(this, &BoxCollider::INTERNAL_set_center, value);
}

Vector3 BoxCollider::get_size()
{
    return quarnapi::GetThroughAddress(this, &BoxCollider::INTERNAL_get_size);
}

void BoxCollider::set_size(const Vector3& value)
{
    quarnapi::SetThroughCopy(this, &BoxCollider::INTERNAL_set_size, value);
}

void BoxCollider::INTERNAL_get_center(Vector3& value)
{
    // The four box calls share one function type, so the compiler cannot tell a getter's string
    // from a setter's, or center from size. Only the text of the string selects the right one.
    quarnapi::InternalCall<"QuarnEngine.BoxCollider::INTERNAL_get_center(QuarnEngine.Vector3&)", BoxColliderVectorCall>()(
        this, &value);
}

void BoxCollider::INTERNAL_set_center(Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.BoxCollider::INTERNAL_set_center(QuarnEngine.Vector3&)", BoxColliderVectorCall>()(
        this, &value);
}

void BoxCollider::INTERNAL_get_size(Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.BoxCollider::INTERNAL_get_size(QuarnEngine.Vector3&)", BoxColliderVectorCall>()(
        this, &value);
}

void BoxCollider::INTERNAL_set_size(Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.BoxCollider::INTERNAL_set_size(QuarnEngine.Vector3&)", BoxColliderVectorCall>()(
        this, &value);
}

// --- Collision records ---

Transform* Collision::get_transform()
{
    // With a live body this is the body's transform, even when the collider that was hit sits on a
    // child object. Without one it is the collider's, and a null collider raises.
    return BodyElseCollider(m_Rigidbody, m_Collider)->get_transform();
}

GameObject* Collision::get_gameObject()
{
    // Makes the same choice as get_transform, so the two describe the same object.
    return BodyElseCollider(m_Rigidbody, m_Collider)->get_gameObject();
}

Component* Collision::get_other()
{
    // Repeats the test of BodyElseCollider but without its null check: with neither a body nor a
    // collider this returns null, where get_transform raises.
    if (Object::op_Inequality(m_Rigidbody, nullptr).IsTrue())
        return m_Rigidbody;
    return m_Collider;
}

Rigidbody* ControllerColliderHit::get_rigidbody()
{
    // A null collider raises, but a collider without a body is a normal case and gives null.
    return mr::CheckNull(m_Collider)->get_attachedRigidbody();
}

GameObject* ControllerColliderHit::get_gameObject()
{
    // Does not prefer the rigid body as Collision does: for a collider on a child of the body's
    // object, this is the child.
    return mr::CheckNull(m_Collider)->get_gameObject();
}

Transform* ControllerColliderHit::get_transform()
{
    return mr::CheckNull(m_Collider)->get_transform();
}

// --- Registration ---

namespace
{
// Flags for the property accessors in all the definitions below; ordinary methods such as
// MovePosition use kMethodAttrPublic alone.
const uint32_t kCollisionAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::RigidbodyConstraints)
{
    // Only the name and attributes are given in this block; sealed, as .NET enums are.
    builder.Name("QuarnEngine", "RigidbodyConstraints").Attributes(kTypeAttrPublic | kTypeAttrSealed);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Rigidbody)
{
    typedef QuarnEngine::Rigidbody B;
    // Derives from Component directly, so it does not have the members of Behaviour.
    builder.Name("QuarnEngine", "Rigidbody").Base<Component>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // This and the two Move methods have C++ bodies and are registered as ordinary methods. Each
    // leads to one of the private internal calls at the end of this block.
    builder.Method("get_position", &B::get_position, kCollisionAccessor);
    builder.Method("MovePosition", &B::MovePosition, kMethodAttrPublic);
    builder.Method("MoveRotation", &B::MoveRotation, kMethodAttrPublic);
    QUARN_INTERNAL_CALL_METHOD("get_mass", &B::get_mass, kCollisionAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_mass", &B::set_mass, kCollisionAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_isKinematic", &B::set_isKinematic, kCollisionAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_constraints", &B::set_constraints, kCollisionAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_position", &B::INTERNAL_get_position, kMethodAttrPrivate);
    // The first parameter of the static form is the body, so its registered shape differs from
    // that of the public MovePosition.
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_MovePosition", &B::INTERNAL_CALL_MovePosition, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_MoveRotation", &B::INTERNAL_CALL_MoveRotation, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Collider)
{
    typedef QuarnEngine::Collider C;
    // A Component here, while Collider2D is a Behaviour. It stays unsealed for BoxCollider and
    // CharacterController.
    builder.Name("QuarnEngine", "Collider").Base<Component>().Attributes(kTypeAttrPublic);
    builder.Method("get_bounds", &C::get_bounds, kCollisionAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_attachedRigidbody", &C::get_attachedRigidbody, kCollisionAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_isTrigger", &C::get_isTrigger, kCollisionAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_bounds", &C::INTERNAL_get_bounds, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::BoxCollider)
{
    typedef QuarnEngine::BoxCollider C;
    builder.Name("QuarnEngine", "BoxCollider").Base<Collider>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("get_center", &C::get_center, kCollisionAccessor).Method("set_center", &C::set_center, kCollisionAccessor);
    builder.Method("get_size", &C::get_size, kCollisionAccessor).Method("set_size", &C::set_size, kCollisionAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_center", &C::INTERNAL_get_center, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_center", &C::INTERNAL_set_center, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_size", &C::INTERNAL_get_size, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_size", &C::INTERNAL_set_size, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::CharacterController)
{
    // Adds no members of its own; scripts get bounds, the attached body and the trigger flag from
    // Collider.
    builder.Name("QuarnEngine", "CharacterController").Base<Collider>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ContactPoint)
{
    typedef QuarnEngine::ContactPoint C;
    // Sequential layout keeps fields in their declared order, so inserting or moving one shifts
    // the offsets of those after it.
    builder.Name("QuarnEngine", "ContactPoint").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSequentialLayout);
    builder.Field("m_Point", &C::m_Point).Field("m_Normal", &C::m_Normal);
    // The two collider IDs are registered as fields, but no accessor for them is registered here.
    builder.Field("m_ThisColliderInstanceID", &C::m_ThisColliderInstanceID);
    builder.Field("m_OtherColliderInstanceID", &C::m_OtherColliderInstanceID);
    builder.Field("m_Separation", &C::m_Separation);
    builder.Method("get_point", &C::get_point, kCollisionAccessor).Method("get_normal", &C::get_normal, kCollisionAccessor);
    builder.Method("get_separation", &C::get_separation, kCollisionAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Collision)
{
    typedef QuarnEngine::Collision C;
    builder.Name("QuarnEngine", "Collision").Attributes(kTypeAttrPublic | kTypeAttrSequentialLayout);
    builder.Field("m_Impulse", &C::m_Impulse).Field("m_RelativeVelocity", &C::m_RelativeVelocity);
    // These two references decide what get_transform, get_gameObject and get_other return.
    builder.Field("m_Rigidbody", &C::m_Rigidbody).Field("m_Collider", &C::m_Collider);
    builder.Field("m_Contacts", &C::m_Contacts);
    builder.Method("get_impulse", &C::get_impulse, kCollisionAccessor);
    builder.Method("get_relativeVelocity", &C::get_relativeVelocity, kCollisionAccessor);
    builder.Method("get_rigidbody", &C::get_rigidbody, kCollisionAccessor).Method("get_collider", &C::get_collider, kCollisionAccessor);
    builder.Method("get_contacts", &C::get_contacts, kCollisionAccessor);
    builder.Method("get_transform", &C::get_transform, kCollisionAccessor).Method("get_gameObject", &C::get_gameObject, kCollisionAccessor);
    // The attribute is chained after the method it marks. Obsolete members stay callable, and the
    // text is what a script's author sees as the warning.
    builder.Method("get_legacyImpactForce", &C::get_legacyImpactForce, kCollisionAccessor)
        .Attribute<System::ObsoleteAttribute>("Use Collision.relativeVelocity instead.");
    builder.Method("get_legacyFrictionForce", &C::get_legacyFrictionForce, kCollisionAccessor)
        .Attribute<System::ObsoleteAttribute>("Will always return zero.");
    builder.Method("get_other", &C::get_other, kCollisionAccessor)
        .Attribute<System::ObsoleteAttribute>(
            "Please use Collision.rigidbody, Collision.transform or Collision.collider instead");
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ControllerColliderHit)
{
    typedef QuarnEngine::ControllerColliderHit H;
    builder.Name("QuarnEngine", "ControllerColliderHit").Attributes(kTypeAttrPublic | kTypeAttrSequentialLayout);
    builder.Field("m_Controller", &H::m_Controller).Field("m_Collider", &H::m_Collider);
    builder.Field("m_Point", &H::m_Point).Field("m_Normal", &H::m_Normal);
    builder.Field("m_MoveDirection", &H::m_MoveDirection).Field("m_MoveLength", &H::m_MoveLength);
    // Push is the one field of this record with a registered setter; the others have getters only.
    builder.Field("m_Push", &H::m_Push);
    builder.Method("get_controller", &H::get_controller, kCollisionAccessor).Method("get_collider", &H::get_collider, kCollisionAccessor);
    builder.Method("get_rigidbody", &H::get_rigidbody, kCollisionAccessor);
    builder.Method("get_gameObject", &H::get_gameObject, kCollisionAccessor).Method("get_transform", &H::get_transform, kCollisionAccessor);
    builder.Method("get_point", &H::get_point, kCollisionAccessor).Method("get_normal", &H::get_normal, kCollisionAccessor);
    builder.Method("get_moveDirection", &H::get_moveDirection, kCollisionAccessor);
    builder.Method("get_moveLength", &H::get_moveLength, kCollisionAccessor);
    builder.Method("get_push", &H::get_push, kCollisionAccessor).Method("set_push", &H::set_push, kCollisionAccessor);
}

namespace quarnapi
{
void AddCollisionClasses(mr::AssemblyBuilder& assembly)
{
    // Collider comes before BoxCollider and CharacterController, which name it as their base. A
    // type defined above also needs its line here.
    assembly.Add<QuarnEngine::RigidbodyConstraints>();
    assembly.Add<QuarnEngine::Rigidbody>();
    assembly.Add<QuarnEngine::Collider>();
    assembly.Add<QuarnEngine::BoxCollider>();
    assembly.Add<QuarnEngine::CharacterController>();
    assembly.Add<QuarnEngine::ContactPoint>();
    assembly.Add<QuarnEngine::Collision>();
    assembly.Add<QuarnEngine::ControllerColliderHit>();
}
}
