/*
 * Lets scripts play and stop particle systems over a hierarchy and read or set emission rate and
 * shape box. Play and Stop hand a cached delegate to VisitSystems, which invokes it on this system
 * and then, if asked, walks the child transforms. The delegates wrap the static Internal_Play and
 * Internal_Stop and live in the class's statics. A module holds its ParticleSystem and passes it
 * to the native call, so a change through a module acts on that system directly. The closing
 * definitions describe these types to the managed runtime, and AddParticleClasses puts them in the
 * assembly.
 */
#include "ScriptingAPI/ManagedParticleSystem.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace QuarnEngine
{
namespace
{
typedef Bool GetBoolCall(ParticleSystem* self);
typedef void SetFloatCall(ParticleSystem* self, float value);
typedef Bool SystemCall(ParticleSystem* self);
// Structures cross by reference, matching the & in the name strings. One shape serves both
// directions: the setter's call reads the value and the getter's call fills it.
typedef void CurveCall(ParticleSystem* system, ParticleSystem::MinMaxCurve& curve);
typedef void BoxCall(ParticleSystem* system, Vector3& value);

ParticleSystem::Statics& ParticleStatics()
{
    return mr::StaticsOf<ParticleSystem, ParticleSystem::Statics>();
}

// The cached visitors: made on first use, kept in the class's statics.
ParticleSystem::ParticleSystemVisitor* PlayVisitor()
{
    // A reference, not a copy: the assignment below must land in the class's own static block, or
    // a new delegate would be made on each call.
    ParticleSystem::Statics& statics = ParticleStatics();
    if (statics.playVisitor == nullptr)
        statics.playVisitor = mr::DelegateFromStatic<ParticleSystem::ParticleSystemVisitor>(&ParticleSystem::Internal_Play);
    return statics.playVisitor;
}

ParticleSystem::ParticleSystemVisitor* StopVisitor()
{
    ParticleSystem::Statics& statics = ParticleStatics();
    if (statics.stopVisitor == nullptr)
        statics.stopVisitor = mr::DelegateFromStatic<ParticleSystem::ParticleSystemVisitor>(&ParticleSystem::Internal_Stop);
    return statics.stopVisitor;
}
}  // namespace

// --- Visitor ---

Bool ParticleSystem::ParticleSystemVisitor::EndInvoke(System::AsyncResult* result)
{
    // The order of the checks decides which error the caller sees. An exception stored by the
    // visitor is raised first; only when there is none does a missing result count as a null
    // error.
    mr::CheckNull(result);
    if (result->exception != nullptr)
        mr::Raise(result->exception);
    // A bool result comes back boxed; none cannot be unboxed.
    mr::CheckNull(result->result);
    return mr::DelegateOf<Bool, ParticleSystem*>::EndInvoke(result);
}

// --- Play and stop over the hierarchy ---

void ParticleSystem::Play()
{
    // Without an argument the children are included; pass false to act on this system alone.
    Play(Bool::From(true));
}

void ParticleSystem::Play(Bool withChildren)
{
    // The Bool that tells how the visit went is dropped, so a script learns nothing from Play
    // about whether a system started.
    VisitSystems(withChildren, PlayVisitor());
}

void ParticleSystem::Stop()
{
    Stop(Bool::From(true));
}

void ParticleSystem::Stop(Bool withChildren)
{
    VisitSystems(withChildren, StopVisitor());
}

Bool ParticleSystem::VisitSystems(Bool withChildren, ParticleSystemVisitor* visitor)
{
    // Checked before the first Invoke, so a null visitor raises an error before a system is
    // touched.
    mr::CheckNull(visitor);
    bool result = visitor->Invoke(this).IsTrue();
    // The child walk stands on the left of || so that it runs even when this system already
    // answered true. With the operands swapped, a true from the parent would short-circuit and the
    // children would never be visited. The result is true if either part gives true.
    if (withChildren.IsTrue())
        result = VisitChildSystems(get_transform(), visitor).IsTrue() || result;
    return Bool::From(result);
}

Bool ParticleSystem::VisitChildSystems(Transform* transform, ParticleSystemVisitor* visitor)
{
    // Only the children of this transform are looked at; its own system is the caller's business,
    // so VisitSystems does not visit it twice.
    mr::CheckNull(transform);
    // Read once on entry, so the loop keeps this bound even if a visitor adds children. A child or
    // game object that comes back null raises an error.
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* child = mr::CheckNull(transform->GetChild(i));
        GameObject* gameObject = mr::CheckNull(child->get_gameObject());
        ParticleSystem* system = gameObject->GetComponent<ParticleSystem>();
        // A child without a particle system ends this branch.
        if (!Object::op_Inequality(system, nullptr).IsTrue())
            continue;
        mr::CheckNull(visitor);
        // A true answer ends the loop at this child: neither its descendants nor its later
        // siblings are visited from here. Descendants are reached only through a child whose
        // visitor answered false.
        if (visitor->Invoke(system).IsTrue())
            return Bool::From(true);
        VisitChildSystems(child, visitor);
    }
    return Bool::From(false);
}

// --- Internal calls of the system ---

Bool ParticleSystem::get_isPlaying()
{
    return quarnapi::InternalCall<"QuarnEngine.ParticleSystem::get_isPlaying()", GetBoolCall>()(this);
}

void ParticleSystem::set_time(float value)
{
    quarnapi::InternalCall<"QuarnEngine.ParticleSystem::set_time(System.Single)", SetFloatCall>()(this, value);
}

Bool ParticleSystem::Internal_Play(ParticleSystem* self)
{
    return quarnapi::InternalCall<"QuarnEngine.ParticleSystem::Internal_Play(QuarnEngine.ParticleSystem)", SystemCall>()(self);
}

Bool ParticleSystem::Internal_Stop(ParticleSystem* self)
{
    return quarnapi::InternalCall<"QuarnEngine.ParticleSystem::Internal_Stop(QuarnEngine.ParticleSystem)", SystemCall>()(self);
}

// --- Emission module ---

ParticleSystem::MinMaxCurve ParticleSystem::EmissionModule::get_rate()
{
    MinMaxCurve curve;
    // Cleared before the call so that a field the engine leaves unwritten reads as zero and not as
    // leftover stack contents.
    quarnapi::ClearValue(curve);
    GetRate(m_ParticleSystem, curve);
    return curve;
}

void ParticleSystem::EmissionModule::set_rate(const MinMaxCurve& value)
{
    // The call takes a non-const reference, so it gets a copy and the script's curve cannot be
    // altered by it.
    MinMaxCurve copy = value;
    SetRate(m_ParticleSystem, copy);
}

void ParticleSystem::EmissionModule::SetRate(ParticleSystem* system, MinMaxCurve& curve)
{
    // The slash is the managed notation for a nested type: EmissionModule inside ParticleSystem.
    // The two literals join into one name, so nothing may be added at the seam.
    quarnapi::InternalCall<"QuarnEngine.ParticleSystem/EmissionModule::SetRate(QuarnEngine.ParticleSystem,"
                           "QuarnEngine.ParticleSystem/MinMaxCurve&)",
                           CurveCall>()(system, curve);
}

void ParticleSystem::EmissionModule::GetRate(ParticleSystem* system, MinMaxCurve& curve)
{
    quarnapi::InternalCall<"QuarnEngine.ParticleSystem/EmissionModule::GetRate(QuarnEngine.ParticleSystem,"
                           "QuarnEngine.ParticleSystem/MinMaxCurve&)",
                           CurveCall>()(system, curve);
}

// --- Shape module ---

Vector3 ParticleSystem::ShapeModule::get_box()
{
    return GetBox(m_ParticleSystem);
}

void ParticleSystem::ShapeModule::set_box(const Vector3& value)
{
    SetBox(m_ParticleSystem, value);
}

Vector3 ParticleSystem::ShapeModule::GetBox(ParticleSystem* system)
{
    // The internal call returns nothing and writes the box through its second parameter.
    // CallForResult supplies that Vector3 and returns it.
    return quarnapi::CallForResult(&INTERNAL_CALL_GetBox, system);
}

void ParticleSystem::ShapeModule::SetBox(ParticleSystem* system, const Vector3& value)
{
    // The public side takes a const reference and the internal call a non-const one; the copy
    // bridges the two and keeps the caller's vector unchanged.
    Vector3 copy = value;
    INTERNAL_CALL_SetBox(system, copy);
}

void ParticleSystem::ShapeModule::INTERNAL_CALL_SetBox(ParticleSystem* system, Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.ParticleSystem/ShapeModule::INTERNAL_CALL_SetBox(QuarnEngine.ParticleSystem,"
                           "QuarnEngine.Vector3&)",
                           BoxCall>()(system, value);
}

void ParticleSystem::ShapeModule::INTERNAL_CALL_GetBox(ParticleSystem* system, Vector3& value)
{
    quarnapi::InternalCall<"QuarnEngine.ParticleSystem/ShapeModule::INTERNAL_CALL_GetBox(QuarnEngine.ParticleSystem,"
                           "QuarnEngine.Vector3&)",
                           BoxCall>()(system, value);
}
}  // namespace QuarnEngine

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ParticleSystem::ParticleSystemVisitor)
{
    // The namespace is empty because a nested type has none of its own in managed metadata;
    // NestedIn ties it to ParticleSystem instead. The curve and both modules are described the
    // same way.
    mr::DescribeDelegate(builder, "", "ParticleSystemVisitor");
    builder.NestedIn<QuarnEngine::ParticleSystem>();
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ParticleSystem::MinMaxCurve)
{
    typedef QuarnEngine::ParticleSystem::MinMaxCurve C;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("", "MinMaxCurve").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    builder.NestedIn<QuarnEngine::ParticleSystem>();
    // Curves cross to the engine by address as whole structures, so these fields are shared with
    // native code. Changing one means changing the engine's view of the structure too.
    builder.Field("m_Mode", &C::m_Mode).Field("m_CurveMultiplier", &C::m_CurveMultiplier);
    builder.Field("m_CurveMin", &C::m_CurveMin).Field("m_CurveMax", &C::m_CurveMax);
    builder.Field("m_ConstantMin", &C::m_ConstantMin).Field("m_ConstantMax", &C::m_ConstantMax);
    builder.Method("get_constantMax", &C::get_constantMax, kAccessor);
    builder.Method("set_constantMax", &C::set_constantMax, kAccessor);
    builder.Method("set_constantMin", &C::set_constantMin, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ParticleSystem::EmissionModule)
{
    typedef QuarnEngine::ParticleSystem::EmissionModule M;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("", "EmissionModule").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.NestedIn<QuarnEngine::ParticleSystem>();
    // The single field described for a module is its system. Module values hold no settings of
    // their own, so a copy of a module still acts on the same system.
    builder.Field("m_ParticleSystem", &M::m_ParticleSystem);
    builder.Method("get_rate", &M::get_rate, kAccessor).Method("set_rate", &M::set_rate, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("SetRate", &M::SetRate, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetRate", &M::GetRate, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ParticleSystem::ShapeModule)
{
    typedef QuarnEngine::ParticleSystem::ShapeModule M;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("", "ShapeModule").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.NestedIn<QuarnEngine::ParticleSystem>();
    builder.Field("m_ParticleSystem", &M::m_ParticleSystem);
    builder.Method("get_box", &M::get_box, kAccessor).Method("set_box", &M::set_box, kAccessor);
    // GetBox and SetBox have C++ bodies and are described as ordinary private methods. Only the
    // INTERNAL_CALL_ pair below them goes straight to the engine and needs the internal-call
    // macro.
    builder.Method("GetBox", &M::GetBox, kMethodAttrPrivate).Method("SetBox", &M::SetBox, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_SetBox", &M::INTERNAL_CALL_SetBox, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetBox", &M::INTERNAL_CALL_GetBox, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ParticleSystem)
{
    typedef QuarnEngine::ParticleSystem P;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "ParticleSystem").Base<QuarnEngine::Component>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // The static block must be declared for the class, since ParticleStatics fetches it by this
    // type. Its two fields are the delegates that PlayVisitor and StopVisitor fill on first use,
    // so they are null until then.
    builder.Statics<P::Statics>();
    builder.StaticField("s_PlayVisitor", &P::Statics::playVisitor);
    builder.StaticField("s_StopVisitor", &P::Statics::stopVisitor);
    builder.Method("get_emission", &P::get_emission, kAccessor).Method("get_shape", &P::get_shape, kAccessor);
    // Play and Stop are both overloaded, so the casts select the version with or without the Bool.
    builder.Method("Play", static_cast<void (P::*)()>(&P::Play), kMethodAttrPublic);
    builder.Method("Play", static_cast<void (P::*)(Bool)>(&P::Play), kMethodAttrPublic);
    builder.Method("Stop", static_cast<void (P::*)()>(&P::Stop), kMethodAttrPublic);
    builder.Method("Stop", static_cast<void (P::*)(Bool)>(&P::Stop), kMethodAttrPublic);
    builder.Method("VisitSystems", &P::VisitSystems, kMethodAttrPrivate);
    builder.Method("VisitChildSystems", &P::VisitChildSystems, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_isPlaying", &P::get_isPlaying, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_time", &P::set_time, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("Internal_Play", &P::Internal_Play, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Internal_Stop", &P::Internal_Stop, kMethodAttrPrivate);
}

namespace quarnapi
{
// Nested types do not come in with ParticleSystem by themselves here: the delegate, the curve and
// the two modules have their own Add lines, and a new nested type needs one too.
void AddParticleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::ParticleSystem>();
    assembly.Add<QuarnEngine::ParticleSystem::ParticleSystemVisitor>();
    assembly.Add<QuarnEngine::ParticleSystem::MinMaxCurve>();
    assembly.Add<QuarnEngine::ParticleSystem::EmissionModule>();
    assembly.Add<QuarnEngine::ParticleSystem::ShapeModule>();
}
}
