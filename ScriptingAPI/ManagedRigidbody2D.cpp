#include "ScriptingAPI/ManagedRigidbody2D.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace
{
typedef void VectorCall(Rigidbody2D* self, Vector2* value);
typedef float GetFloatCall(Rigidbody2D* self);
typedef void SetFloatCall(Rigidbody2D* self, float value);
typedef void SetBoolCall(Rigidbody2D* self, Bool value);
}  // namespace

Vector2 Rigidbody2D::get_position()
{
    return quarnapi::GetThroughAddress(this, &Rigidbody2D::INTERNAL_get_position);
}

Vector2 Rigidbody2D::get_velocity()
{
    return quarnapi::GetThroughAddress(this, &Rigidbody2D::INTERNAL_get_velocity);
}

void Rigidbody2D::set_velocity(const Vector2& value)
{
    quarnapi::SetThroughCopy(this, &Rigidbody2D::INTERNAL_set_velocity, value);
}

void Rigidbody2D::INTERNAL_get_position(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.Rigidbody2D::INTERNAL_get_position(QuarnEngine.Vector2&)", VectorCall>()(this, &value);
}

void Rigidbody2D::INTERNAL_get_velocity(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.Rigidbody2D::INTERNAL_get_velocity(QuarnEngine.Vector2&)", VectorCall>()(this, &value);
}

void Rigidbody2D::INTERNAL_set_velocity(Vector2& value)
{
    quarnapi::InternalCall<"QuarnEngine.Rigidbody2D::INTERNAL_set_velocity(QuarnEngine.Vector2&)", VectorCall>()(this, &value);
}

float Rigidbody2D::get_mass()
{
    return quarnapi::InternalCall<"QuarnEngine.Rigidbody2D::get_mass()", GetFloatCall>()(this);
}

void Rigidbody2D::set_mass(float value)
{
    quarnapi::InternalCall<"QuarnEngine.Rigidbody2D::set_mass(System.Single)", SetFloatCall>()(this, value);
}

void Rigidbody2D::set_gravityScale(float value)
{
    quarnapi::InternalCall<"QuarnEngine.Rigidbody2D::set_gravityScale(System.Single)", SetFloatCall>()(this, value);
}

void Rigidbody2D::set_isKinematic(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.Rigidbody2D::set_isKinematic(System.Boolean)", SetBoolCall>()(this, value);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Rigidbody2D)
{
    typedef QuarnEngine::Rigidbody2D R;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "Rigidbody2D").Base<Component>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("get_position", &R::get_position, kAccessor);
    builder.Method("get_velocity", &R::get_velocity, kAccessor).Method("set_velocity", &R::set_velocity, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_position", &R::INTERNAL_get_position, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_velocity", &R::INTERNAL_get_velocity, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_set_velocity", &R::INTERNAL_set_velocity, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_mass", &R::get_mass, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_mass", &R::set_mass, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_gravityScale", &R::set_gravityScale, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_isKinematic", &R::set_isKinematic, kAccessor);
}

namespace quarnapi
{
void AddPhysics2DClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::Rigidbody2D>();
}
}
