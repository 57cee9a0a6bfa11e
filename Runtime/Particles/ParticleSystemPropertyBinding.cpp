/*
 * Connects animation curves to module values of a particle system. At construction the binding has
 * its module objects append entries of path hash, owner, value kind and index to one table, which
 * it then sorts. A curve is bound through GenerateBinding, which turns a path into a hash, and
 * BindValue, which checks the target and reports the value kind. Afterwards GetFloatValue and
 * SetFloatValue look the hash up again and pass the stored index to the owner, which maps it to a
 * field or curve. One global instance is created and registered with the animation module, and
 * must be unregistered before it is deleted.
 */
#include "Runtime/Particles/ParticleSystemPropertyBinding.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Particles/ClampVelocityModule.h"
#include "Runtime/Particles/CollisionModule.h"
#include "Runtime/Particles/ForceModules.h"
#include "Runtime/Particles/InheritVelocityModule.h"
#include "Runtime/Particles/InitialModulePropertyBindings.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// The position of a path is the index its entry carries, so this order has to agree with
// ForceCurve and kForceRandomizePerFrame. A surplus path fails to compile, but a missing one
// leaves a null pointer at the end, which RegisterProperties would hash.
const char* const kForcePaths[ForceModulePropertyBindings::kCount] = {
    "ForceModule.x.scalar", "ForceModule.y.scalar", "ForceModule.z.scalar", "ForceModule.randomizePerFrame"};
const char* const kExternalForcesPaths[] = {"ExternalForcesModule.multiplier"};
// Same rule as above: positions 0 to 3 match the array in ClampCurve and position 4 is
// kClampDampen.
const char* const kClampVelocityPaths[ClampVelocityModulePropertyBindings::kCount] = {
    "ClampVelocityModule.x.scalar", "ClampVelocityModule.y.scalar", "ClampVelocityModule.z.scalar",
    "ClampVelocityModule.magnitude", "ClampVelocityModule.dampen"};
const char* const kInheritVelocityPaths[] = {"InheritVelocityModule.m_Curve.scalar"};

// Indices of the properties that are plain fields rather than curves; the accessors handle them
// before asking for a curve.
enum
{
    kForceRandomizePerFrame = 3,
    kClampDampen = 4,
};

// The cast is unchecked, so the index passed must be the slot that holds a module of type Module.
template<class Module>
Module& ModuleOf(ParticleSystem& system, int index)
{
    return static_cast<Module&>(system.GetModule(index));
}

void SetCurveScalar(MinMaxCurve& curve, float value)
{
    curve.scalar = value;
    // Has to follow the store, so that what is built from the curve reflects the new scalar.
    curve.BuildPolynomials();
}

// Maps 0, 1, 2 to x, y, z. Any other index gives null, including 3, which is the randomizePerFrame
// flag and has no curve.
MinMaxCurve* ForceCurve(ParticleSystem& system, int index)
{
    ForceModule& m = ModuleOf<ForceModule>(system, kParticleForceModule);
    MinMaxCurve* const curves[] = {&m.x, &m.y, &m.z};
    return index >= 0 && index < 3 ? curves[index] : nullptr;
}

MinMaxCurve* ClampCurve(ParticleSystem& system, int index)
{
    ClampVelocityModule& m = ModuleOf<ClampVelocityModule>(system, kParticleClampVelocityModule);
    MinMaxCurve* const curves[] = {&m.x, &m.y, &m.z, &m.magnitude};
    return index >= 0 && index < 4 ? curves[index] : nullptr;
}

// Owned here: set by RegisterParticleSystemPropertyBinding and deleted by
// CleanupParticleSystemPropertyBinding.
ParticleSystemPropertyBinding* s_Binding = nullptr;
}  // namespace

// ---------------------------------------------------------------------------
// Module binding classes

const char* ForceModulePropertyBindings::GetPath(int index)
{
    return index >= 0 && index < kCount ? kForcePaths[index] : "";
}

void ForceModulePropertyBindings::RegisterProperties(ParticlePropertyTable& table)
{
    for (int i = 0; i < kCount; ++i)
    {
        const int32_t kind = i == kForceRandomizePerFrame ? kParticlePropertyKindBool : kParticlePropertyKindFloat;
        // The entry keeps a raw pointer to this object, so the object must live as long as the
        // table is used. The index i comes back unchanged in GetValue and SetValue.
        table.push_back(ParticlePropertyEntry{HashParticlePropertyPath(kForcePaths[i]), this, kind, i});
    }
}

float ForceModulePropertyBindings::GetValue(ParticleSystem& system, int index)
{
    if (index == kForceRandomizePerFrame)
        return ModuleOf<ForceModule>(system, kParticleForceModule).randomizePerFrame ? 1.0f : 0.0f;
    MinMaxCurve* curve = ForceCurve(system, index);
    return curve != nullptr ? curve->scalar : 0.0f;
}

void ForceModulePropertyBindings::SetValue(ParticleSystem& system, int index, float value)
{
    // Besides ignoring bad indices before any wait for jobs, this makes the dereference below
    // valid: of 0 to 3, the flag branch takes 3, and ForceCurve returns a curve for 0 to 2.
    if (index < 0 || index >= kCount)
        return;
    ParticleSystem::SyncJobs(true);
    // The float is reduced to a flag, so writing 0.25 switches it on and a later read returns 1.
    if (index == kForceRandomizePerFrame)
        ModuleOf<ForceModule>(system, kParticleForceModule).randomizePerFrame = value != 0.0f;
    else
        SetCurveScalar(*ForceCurve(system, index), value);
}

ExternalForcesModulePropertyBindings::ExternalForcesModulePropertyBindings()
    : ParticleModuleFloatBindings(kExternalForcesPaths, 1)
{
}

// The single path makes the index irrelevant. The address goes into plain, not curve, because
// multiplier is no MinMaxCurve.
ParticleModuleFloatBindings::Target ExternalForcesModulePropertyBindings::Resolve(ParticleSystem& system, int)
{
    Target target;
    target.plain = &ModuleOf<ExternalForcesModule>(system, kParticleExternalForcesModule).multiplier;
    return target;
}

const char* ClampVelocityModulePropertyBindings::GetPath(int index)
{
    return index >= 0 && index < kCount ? kClampVelocityPaths[index] : "";
}

void ClampVelocityModulePropertyBindings::RegisterProperties(ParticlePropertyTable& table)
{
    for (int i = 0; i < kCount; ++i)
        table.push_back(
            ParticlePropertyEntry{HashParticlePropertyPath(kClampVelocityPaths[i]), this, kParticlePropertyKindFloat, i});
}

float ClampVelocityModulePropertyBindings::GetValue(ParticleSystem& system, int index)
{
    if (index == kClampDampen)
        return ModuleOf<ClampVelocityModule>(system, kParticleClampVelocityModule).dampen;
    MinMaxCurve* curve = ClampCurve(system, index);
    return curve != nullptr ? curve->scalar : 0.0f;
}

void ClampVelocityModulePropertyBindings::SetValue(ParticleSystem& system, int index, float value)
{
    if (index < 0 || index >= kCount)
        return;
    ParticleSystem::SyncJobs(true);
    // Dampen is written through its setter because the range limit is applied there; storing into
    // the field would bypass it. The remaining indices 0 to 3 all have a curve, so the dereference
    // below cannot meet null.
    if (index == kClampDampen)
        ModuleOf<ClampVelocityModule>(system, kParticleClampVelocityModule).SetDampen(value);
    else
        SetCurveScalar(*ClampCurve(system, index), value);
}

InheritVelocityModulePropertyBindings::InheritVelocityModulePropertyBindings()
    : ParticleModuleFloatBindings(kInheritVelocityPaths, 1)
{
}

ParticleModuleFloatBindings::Target InheritVelocityModulePropertyBindings::Resolve(ParticleSystem& system, int)
{
    Target target;
    target.curve = &ModuleOf<InheritVelocityModule>(system, kParticleInheritVelocityModule).m_Curve;
    return target;
}

void InitialModulePropertyBindingsObject::RegisterProperties(ParticlePropertyTable& table)
{
    for (int i = 0; i < InitialModulePropertyBindings::kCount; ++i)
    {
        // Path, kind and later access all use the same index i of InitialModulePropertyBindings,
        // so this object needs no path list of its own.
        table.push_back(ParticlePropertyEntry{HashParticlePropertyPath(InitialModulePropertyBindings::GetPath(i)), this,
                                              InitialModulePropertyBindings::GetValueKind(i), i});
    }
}

float InitialModulePropertyBindingsObject::GetValue(ParticleSystem& system, int index)
{
    return InitialModulePropertyBindings::GetValue(system, index);
}

void InitialModulePropertyBindingsObject::SetValue(ParticleSystem& system, int index, float value)
{
    InitialModulePropertyBindings::SetValue(system, index, value);
}

// ---------------------------------------------------------------------------
// The binding

ParticleSystemPropertyBinding::ParticleSystemPropertyBinding() : m_Table(kMemParticles)
{
    // The order matters if two properties share a hash: the stable sort keeps registration order
    // and Find returns the first match, so the module listed earlier wins.
    IParticleSystemModulePropertyBindings* const modules[] = {
        &m_ClampVelocity, &m_Collision, &m_ColorBySpeed, &m_Color,       &m_ExternalForces, &m_Force,
        &m_InheritVelocity, &m_Initial, &m_RotationBySpeed, &m_Rotation, &m_SizeBySpeed,    &m_Size, &m_Velocity};
    for (IParticleSystemModulePropertyBindings* module : modules)
        module->RegisterProperties(m_Table);
    std::stable_sort(m_Table.begin(), m_Table.end(), [](const ParticlePropertyEntry& a, const ParticlePropertyEntry& b) {
        // Must be the same signed order that Find searches with. For example, 0xFFFFFFFF counts as
        // -1 and sorts before 0x00000001; an unsigned comparison on either side would make the
        // binary search miss entries.
        return static_cast<int32_t>(a.hash) < static_cast<int32_t>(b.hash);
    });
}

ParticleSystemPropertyBinding::~ParticleSystemPropertyBinding() = default;

const ParticlePropertyEntry* ParticleSystemPropertyBinding::Find(uint32_t hash) const
{
    const int32_t key = static_cast<int32_t>(hash);
    const ParticlePropertyEntry* it =
        std::lower_bound(m_Table.begin(), m_Table.end(), key,
                         [](const ParticlePropertyEntry& e, int32_t k) { return static_cast<int32_t>(e.hash) < k; });
    // The search may stop at the next larger hash or at the end, so equality is checked. With
    // hashes 10 and 20, a key of 15 lands on 20 and yields null.
    return it != m_Table.end() && it->hash == hash ? it : nullptr;
}

float ParticleSystemPropertyBinding::GetFloatValue(const AnimationBoundCurve& bound) const
{
    const ParticlePropertyEntry* entry = Find(bound.attribute);
    if (entry == nullptr || bound.targetObject == nullptr)
        return 0.0f;
    // The cast does not check the type; it relies on BindValue having turned away targets of any
    // other class.
    return entry->owner->GetValue(*static_cast<ParticleSystem*>(bound.targetObject), entry->index);
}

void ParticleSystemPropertyBinding::SetFloatValue(const AnimationBoundCurve& bound, float value) const
{
    const ParticlePropertyEntry* entry = Find(bound.attribute);
    if (entry == nullptr || bound.targetObject == nullptr)
        return;
    entry->owner->SetValue(*static_cast<ParticleSystem*>(bound.targetObject), entry->index, value);
}

bool ParticleSystemPropertyBinding::GenerateBinding(const char* attributeName,
                                                    AnimationGenericBinding& inOutBinding) const
{
    // Written before the lookup, so the caller's binding changes even when the result is false. A
    // null name is hashed as an empty string.
    inOutBinding.attribute = HashParticlePropertyPath(attributeName != nullptr ? attributeName : "");
    const ParticlePropertyEntry* entry = Find(inOutBinding.attribute);
    // A kind of -1 counts as not bindable, matching the value BindValue returns for failure.
    return entry != nullptr && entry->valueKind != -1;
}

int32_t ParticleSystemPropertyBinding::BindValue(Object* target, const AnimationGenericBinding& binding,
                                                 AnimationBoundCurve& outBound) const
{
    // Values here are floats or booleans carried as floats, so object-reference curves are refused
    // before the lookup.
    if ((binding.flags & AnimationGenericBinding::kObjectReferenceCurve) != 0)
        return -1;
    const ParticlePropertyEntry* entry = Find(binding.attribute);
    if (entry == nullptr)
        return -1;
    // Only particle systems carry these properties.
    if (target == nullptr || target->GetClassID() != CLASS_ParticleSystem)
        return -1;
    return BindAttributeValue(target, binding, outBound, entry->valueKind, entry->index);
}

void RegisterParticleSystemPropertyBinding()
{
    IAnimationModule* module = GetAnimationModuleInterface();
    // Repeated calls keep the existing instance and do not register it twice.
    if (module == nullptr || s_Binding != nullptr)
        return;
    s_Binding = QUARN_NEW(ParticleSystemPropertyBinding, kMemParticles)();
    module->RegisterCustomBinding(CLASS_ParticleSystem, kParticleSystemAnimationBindingType, s_Binding);
}

void CleanupParticleSystemPropertyBinding()
{
    if (s_Binding != nullptr)
    {
        // Unregistering comes first, while the pointer is still valid; the other order would leave
        // the animation side holding a deleted object.
        UnregisterCustomAnimationBinding(CLASS_ParticleSystem, kParticleSystemAnimationBindingType, s_Binding);
        QUARN_DELETE(s_Binding, kMemParticles);
        // Lets a second cleanup do nothing and a later registration create a new instance.
        s_Binding = nullptr;
    }
}

ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding()
{
    return s_Binding;
}
