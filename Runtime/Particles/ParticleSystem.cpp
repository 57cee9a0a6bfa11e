#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Particles/ClampVelocityModule.h"
#include "Runtime/Particles/ColorModules.h"
#include "Runtime/Particles/ForceModules.h"
#include "Runtime/Particles/InheritVelocityModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/RotationModules.h"
#include "Runtime/Particles/SizeModules.h"
#include "Runtime/Particles/UVModule.h"
#include "Runtime/Particles/VelocityModule.h"
#include "Runtime/Particles/ParticleModuleBirth.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Awake mode passed after an animation binding wrote a value.
constexpr AwakeFromLoadMode kAwakeAfterPropertyBinding = 16;
constexpr AwakeFromLoadMode kAwakeDefault = 0;
// "OnTransformChanged" mask bits.
constexpr uint32_t kChangeThroughParent = 0x10;
constexpr uint32_t kChangeNewParent = 0x40;

constexpr float kMinLength = 0.1f;
constexpr float kMaxLength = 100000.0f;

void OnParticleSystemTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<ParticleSystem*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.GetInt()));
}

void SetConstantDelay(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMMCScalar;
    curve.scalar = value;
    curve.BuildPolynomials();
}

ParticleSystem* SystemOf(Transform& transform)
{
    return static_cast<ParticleSystem*>(transform.GetGameObject().GetComponentExactClass(CLASS_ParticleSystem));
}

}  // namespace

// ---------------------------------------------------------------------------
// Main settings and state

ParticleSystemMainSettings::ParticleSystemMainSettings()
{
    SetDefaults();
}

void ParticleSystemMainSettings::SetDefaults()
{
    SetConstantDelay(startDelay, 0.0f);
    lengthInSec = 5.0f;
    speed = 1.0f;
    randomSeed = 0;
    autoRandomSeed = true;
    looping = true;
    prewarm = false;
    playOnAwake = true;
    moveWithTransform = true;
    scalingMode = kParticleScaleLocalOnly;
}

void ParticleSystemMainSettings::CheckConsistency()
{
    // A value that is not a number takes the bound it fails.
    lengthInSec = !(lengthInSec >= kMinLength) ? kMinLength : std::min(lengthInSec, kMaxLength);
    startDelay.scalar = !(startDelay.scalar >= 0.0f) ? 0.0f : startDelay.scalar;
    startDelay.BuildPolynomials();
    speed = !(speed >= 0.0f) ? 0.0f : speed;
    if (!looping)
        prewarm = false;
    else if (prewarm)
        SetConstantDelay(startDelay, 0.0f);
}

ParticleSystemState::ParticleSystemState()
    : boundsMin(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                std::numeric_limits<float>::infinity()),
      boundsMax(-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                -std::numeric_limits<float>::infinity())
{
    localToWorld.SetIdentity();
    worldToLocal.SetIdentity();
}

// ---------------------------------------------------------------------------
// Construction

ParticleSystem::ParticleSystem(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode),
      m_Buffer(ParticleBuffer::Create()),
      m_Modules(nullptr),
      m_BirthModules(nullptr),
      m_OwnBirthModules(nullptr),
      m_FrameDelta(1.0f),
      m_LastCollisionQuality(0),
      m_CollisionSkipInterval(0),
      m_CollisionSkipCountdown(0),
      m_FrameCollisionBudget(0),
      m_UpdateListIndex(-1)
{
    m_Modules = QUARN_NEW(ParticleSystemModules, kMemParticles)(*m_Buffer);
    m_OwnBirthModules = QUARN_NEW(ParticleModuleBirth, kMemParticles)(*this);
    m_BirthModules = m_OwnBirthModules;
    m_Modules->shape.SetOwner(this);
}

ParticleSystem::~ParticleSystem()
{
    // A system destroyed while listed would leave the module's list (and a
    // job in flight) pointing at freed memory.
    if (m_UpdateListIndex != -1)
    {
        SyncJobs(false);
        RemoveFromUpdateList();
    }
    ReleaseUpdateData();
    QUARN_DELETE(m_OwnBirthModules, kMemParticles);
    QUARN_DELETE(m_Modules, kMemParticles);
    m_Buffer->Release();
}

void ParticleSystem::WillUnregister()
{
    if (m_UpdateListIndex != -1)
    {
        SyncJobs(false);
        RemoveFromUpdateList();
    }
    ReleaseUpdateData();
    // The shape forgets its mesh as when the mesh goes (resolved again
    // should the system ever wake).
    m_Modules->shape.OnMeshDeleted();
    Super::WillUnregister();
}

void ParticleSystem::RegisterClass()
{
    RegisterObjectClass<ParticleSystem>(true);
}

void ParticleSystem::InitializeClass()
{
    if (MessageHandler* handler = GetMessageHandlerPtr())
    {
        if (handler->IsCollectingRegistrations())
        {
            handler->AddMessageHandler(CLASS_ParticleSystem, kOnTransformChanged, &OnParticleSystemTransformChanged,
                                       kMessageParameterInt);
            RegisterShapeMeshMessages(*handler);
        }
    }
    ParticlesModule::Startup();
}

void ParticleSystem::CleanupClass()
{
    ParticlesModule::Shutdown();
}

uint32_t ParticleSystem::GetMessageInterest() const
{
    return kInterestTransformChanged;
}

size_t ParticleSystem::GetParticleCount() const
{
    return m_Buffer->GetCount();
}

CollisionModule& ParticleSystem::GetCollisionModule()
{
    return static_cast<CollisionModule&>(m_Modules->Get(kParticleCollisionModule));
}

InitialModule& ParticleSystem::GetInitialModule()
{
    return static_cast<InitialModule&>(m_Modules->Get(kParticleInitialModule));
}

void ParticleSystem::UseOwnBirthModules()
{
    m_BirthModules = m_OwnBirthModules;
}

uint32_t ParticleSystem::GetMaxParticles() const
{
    return m_BirthModules != nullptr ? m_BirthModules->GetMaxParticles() : 0u;
}

// ---------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    const int32_t scalingModeBefore = m_Main.scalingMode;
    transfer.Transfer(m_Main.lengthInSec, "lengthInSec");
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // The first layouts stored the start delay as a plain number.
        float delay = m_Main.startDelay.scalar;
        transfer.Transfer(delay, "startDelay");
        SetConstantDelay(m_Main.startDelay, delay);
    }
    else
    {
        transfer.Transfer(m_Main.startDelay, "startDelay");
    }
    transfer.Transfer(m_Main.speed, "speed");
    transfer.Transfer(m_Main.looping, "looping");
    transfer.Transfer(m_Main.prewarm, "prewarm");
    transfer.Transfer(m_Main.playOnAwake, "playOnAwake");
    transfer.Transfer(m_Main.moveWithTransform, "moveWithTransform");
    transfer.Transfer(m_Main.autoRandomSeed, "autoRandomSeed");
    transfer.Align();
    if (transfer.IsVersionSmallerOrEqual(1))
        m_Main.scalingMode = kParticleScaleShapeOnly;
    else
        transfer.Transfer(m_Main.scalingMode, "scalingMode");
    int32_t seed = static_cast<int32_t>(m_Main.randomSeed);
    transfer.Transfer(seed, "randomSeed");
    m_Main.randomSeed = static_cast<uint32_t>(seed);
    if (transfer.IsReading())
    {
        // Before the automatic-seed switch, seed 0 meant a new seed each play.
        if (transfer.IsVersionSmallerOrEqual(3))
            m_Main.autoRandomSeed = seed == 0;
        m_Main.CheckConsistency();
    }
    m_Modules->Transfer(transfer);
    if (transfer.IsReading())
    {
        GetInitialModule().CheckConsistency();
        m_Modules->shape.CheckConsistency();
        m_Modules->emission.CheckConsistency();
        ParticleSharedModules& shared = m_Buffer->sharedModules;
        shared.uv->CheckConsistency();
        shared.sizeBySpeed->CheckConsistency();
        shared.rotationBySpeed->CheckConsistency();
        shared.colorBySpeed->CheckConsistency();
        static_cast<InheritVelocityModule&>(m_Modules->Get(kParticleInheritVelocityModule)).CheckConsistency();
        static_cast<ClampVelocityModule&>(m_Modules->Get(kParticleClampVelocityModule)).CheckConsistency();
        GetCollisionModule().CheckConsistency();
        static_cast<TriggerModule&>(m_Modules->Get(kParticleTriggerModule)).CheckConsistency();
        m_State.supportsProcedural = ComputeSupportsProcedural();
        m_State.proceduralInvalidated = true;
        if (m_Main.scalingMode != scalingModeBefore)
            m_State.transformChangePending = true;
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)

// ---------------------------------------------------------------------------
// Control

void ParticleSystem::ResetModuleSeeds()
{
    if (m_BirthModules != nullptr)
        m_BirthModules->ResetSeeds(m_Main.randomSeed);
    GetCollisionModule().ResetSeed(m_Main.randomSeed);
}

void ParticleSystem::RestartModules()
{
    ResetModuleSeeds();
    if (m_BirthModules == nullptr)
        return;
    for (int kind = 0; kind < kParticleSubEmitterKindCount; ++kind)
    {
        ParticleSystem* subs[2] = {nullptr, nullptr};
        const int count = std::min(m_BirthModules->GetSubEmitters(kind, subs), 2);
        for (int i = 0; i < count; ++i)
        {
            if (subs[i] != nullptr && subs[i] != this)
                subs[i]->ResetModuleSeeds();
        }
    }
}

void ParticleSystem::Play(bool restartPrewarm)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    if (m_State.isSubEmitter)
    {
        if (m_State.playing)
            return;
        m_State.playing = true;
        m_State.needsRestart = true;
        AddToUpdateList();
        return;
    }
    m_State.stopEmitting = false;
    m_State.playing = true;
    m_State.firstUpdate = true;
    if (m_State.needsRestart)
    {
        if (m_Main.autoRandomSeed)
        {
            if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
                m_Main.randomSeed = manager->generator.Next();
        }
        if (!m_Main.prewarm)
        {
            ParticleRandom random(m_Main.randomSeed);
            m_State.delayRemaining = m_Main.startDelay.Evaluate(0.0f, random.NextFloat());
        }
        else if (restartPrewarm && m_Main.looping)
        {
            SimulateFor(0.0f);
        }
        m_State.playing = true;
        m_State.time = 0.0f;
        m_State.loopCount = 0;
        m_State.proceduralInvalidated = false;
        m_State.supportsProcedural = ComputeSupportsProcedural();
        m_State.accumulatedDt = 0.0f;
        m_State.emissionState = EmissionState();
        m_State.needsRestart = false;
        RestartModules();
    }
    if (m_State.culled && CanRunProcedurally())
    {
        // Still unseen: it stays out of the update, from now on.
        if (m_RendererTraits.hasRenderer)
        {
            StoreEmitterTransform();
            HandBoundsToRenderer();
        }
        Cull();
        return;
    }
    AddToUpdateList();
    HandBoundsToRenderer();
}

void ParticleSystem::Stop()
{
    m_State.needsRestart = true;
    m_State.stopEmitting = true;
    m_State.stopTime = ReadParticleFrameClock().currentTime;
    if (m_Buffer->GetCount() == 0)
        ClearParticles(kClearUpdateBounds);
}

void ParticleSystem::ClearParticles(uint32_t flags)
{
    m_Buffer->Resize(0);
    m_Buffer->ClearTriggerLists();
    ParticleBitSet& bits = m_Buffer->triggerInsideBits;
    for (uint32_t w = 0; w < bits.wordCount; ++w)
        bits.words[w] = 0;
    m_State.emissionBatches.clear_dealloc();
    m_State.cullTime = 0.0;
    m_State.stopTime = 0.0;
    if (m_State.stopEmitting)
        m_State.playing = false;
    if ((flags & kClearUpdateBounds) != 0)
        UpdateBounds();
}

void ParticleSystem::SetTime(float t)
{
    if (!std::isfinite(t))
        return;
    m_State.time = t;
}

void ParticleSystem::SetStartDelay(float delay)
{
    m_Main.startDelay.scalar = delay;
    m_Main.startDelay.BuildPolynomials();
}

void ParticleSystem::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode == kAwakeAfterPropertyBinding)
        return;
    ResetModuleSeeds();
    if (ShapeModule::IsMeshType(m_Modules->shape.type))
    {
        SyncJobs(false);
        m_Modules->shape.RefreshMesh();
    }
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr)
        RefreshParticleRendererOf(*gameObject);
    if (gameObject == nullptr || (mode == kAwakeDefault && !gameObject->IsActive()))
        return;
    StoreEmitterTransform();
    m_State.proceduralInvalidated = false;
    m_State.supportsProcedural = ComputeSupportsProcedural();
    if (IsWorldPlaying() && m_Main.playOnAwake)
        Play(true);
    if (m_Buffer->GetCount() > 0 || m_State.playing)
        AddToUpdateList();
}

void ParticleSystem::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    SyncJobs(true);
    Stop();
    ClearParticles(kClearNone);
    RemoveFromUpdateList();
}

void ParticleSystem::Reset()
{
    Super::Reset();
    m_Main.SetDefaults();
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        m_Main.randomSeed = manager->generator.Next();
    for (int i = 0; i < kParticleModuleCount; ++i)
        m_Modules->Get(i).enabled = IsParticleModuleEnabledByDefault(i);
    GetInitialModule().CopySettingsFrom(InitialModule());
    m_Modules->shape.CopyFrom(ShapeModule());
    m_Modules->emission.CopySettingsFrom(EmissionModule());
    ParticleSharedModules& shared = m_Buffer->sharedModules;
    shared.size->ResetSettings();
    shared.rotation->ResetSettings();
    shared.color->ResetSettings();
    shared.uv->ResetSettings();
    shared.sizeBySpeed->ResetSettings();
    shared.rotationBySpeed->ResetSettings();
    shared.colorBySpeed->ResetSettings();
    static_cast<VelocityModule&>(m_Modules->Get(kParticleVelocityModule)).ResetSettings();
    static_cast<InheritVelocityModule&>(m_Modules->Get(kParticleInheritVelocityModule)).ResetSettings();
    static_cast<ForceModule&>(m_Modules->Get(kParticleForceModule)).ResetSettings();
    static_cast<ExternalForcesModule&>(m_Modules->Get(kParticleExternalForcesModule)).ResetSettings();
    static_cast<ClampVelocityModule&>(m_Modules->Get(kParticleClampVelocityModule)).ResetSettings();
    GetCollisionModule().ResetSettings();
    static_cast<TriggerModule&>(m_Modules->Get(kParticleTriggerModule)).ResetSettings();
    static_cast<SubModule&>(m_Modules->Get(kParticleSubModule)).ResetSettings();
}

// ---------------------------------------------------------------------------
// Update list

void ParticleSystem::AddToUpdateList()
{
    if (m_UpdateListIndex != -1)
        return;
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& systems = manager->systems;
    if (systems.size() == systems.capacity())
        systems.reserve(systems.capacity() == 0 ? size_t(ParticleSystemManager::kInitialCapacity)
                                                : systems.capacity() * 2);
    m_UpdateListIndex = static_cast<int32_t>(systems.size());
    systems.push_back(this);
    const uint32_t estimate = std::min<uint32_t>(EstimateMaxParticles(), kReserveLimit);
    const uint64_t wanted = std::min<uint32_t>(GetMaxParticles(), estimate);
    m_Buffer->Reserve(static_cast<size_t>((wanted + 63u) & ~uint64_t(63u)));
}

void ParticleSystem::RemoveFromUpdateList()
{
    if (m_UpdateListIndex == -1)
        return;
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (manager == nullptr)
    {
        m_UpdateListIndex = -1;
        return;
    }
    dynamic_array<ParticleSystem*>& systems = manager->systems;
    const size_t index = static_cast<size_t>(m_UpdateListIndex);
    ParticleSystem* last = systems.back();
    systems[index] = last;
    last->m_UpdateListIndex = static_cast<int32_t>(index);
    m_UpdateListIndex = -1;
    systems.pop_back();
}

uint32_t ParticleSystem::EstimateMaxParticles() const
{
    if (m_BirthModules == nullptr)
        return 0;
    const ParticleEmissionRanges ranges = m_BirthModules->GetEmissionRanges();
    const double lifetime = ranges.startLifetimeMax;
    double steady = std::ceil(static_cast<double>(ranges.rateMax) * lifetime);
    // Ranges read from data may hold anything: keep the estimate a count.
    if (!(steady > 0.0))
        steady = 0.0;
    steady = std::min(steady, double(kReserveLimit));
    uint64_t largestBurst = 0;
    const int burstCount = std::clamp<int32_t>(ranges.burstCount, 0, ParticleEmissionRanges::kMaxBursts);
    for (int i = 0; i < burstCount; ++i)
    {
        uint64_t sum = ranges.burstCountMax[i];
        const double until = static_cast<double>(ranges.burstTime[i]) + lifetime;
        for (int j = i + 1; j < burstCount && static_cast<double>(ranges.burstTime[j]) <= until; ++j)
            sum += ranges.burstCountMax[j];
        largestBurst = std::max(largestBurst, sum);
    }
    const uint64_t total = static_cast<uint64_t>(steady) + largestBurst;
    return static_cast<uint32_t>(std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max()));
}

// ---------------------------------------------------------------------------
// Transform

Matrix4x4f ParticleSystem::ComputeEmitterTransform(Vector3f& outShapeScale, Vector3f& outEmitterScale) const
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    outShapeScale = Vector3f(1.0f, 1.0f, 1.0f);
    outEmitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? static_cast<Transform*>(gameObject->GetTransform()) : nullptr;
    if (transform == nullptr)
        return matrix;
    switch (m_Main.scalingMode)
    {
        case kParticleScaleLocalOnly:
            outEmitterScale = transform->GetLocalScale();
            matrix = transform->GetLocalToWorldMatrixNoScale();
            matrix.Scale(outEmitterScale);
            break;
        case kParticleScaleShapeOnly:
            matrix = transform->GetLocalToWorldMatrixNoScale();
            outShapeScale = transform->GetWorldScaleLossy();
            break;
        default:
            matrix = transform->GetLocalToWorldMatrix();
            outEmitterScale =
                Vector3f(Magnitude(matrix.GetAxisX()), Magnitude(matrix.GetAxisY()), Magnitude(matrix.GetAxisZ()));
            break;
    }
    return matrix;
}

void ParticleSystem::StoreEmitterTransform()
{
    m_State.localToWorld = ComputeEmitterTransform(m_State.shapeScale, m_State.emitterScale);
    if (!InvertMatrix3x4(m_State.localToWorld, m_State.worldToLocal))
        m_State.worldToLocal.SetIdentity();
}

void ParticleSystem::HandBoundsToRenderer()
{
    if (!m_RendererTraits.hasRenderer)
        return;
    m_RendererTraits.worldBounds = GetWorldBounds();
    if (GameObject* gameObject = GetGameObjectPtr())
        SetParticleRendererWorldBounds(*gameObject, m_RendererTraits.worldBounds);
}

AABB ParticleSystem::GetWorldBounds() const
{
    const Vector3f centre = (m_State.boundsMin + m_State.boundsMax) * 0.5f;
    const Vector3f extent = (m_State.boundsMax - m_State.boundsMin) * 0.5f;
    AABB box(centre, extent);
    if (m_Main.moveWithTransform)
    {
        AABB world;
        TransformBounds(box, m_State.localToWorld, world);
        return world;
    }
    return box;
}

void ParticleSystem::CopyPlayOnAwakeDown(Transform& node, bool playOnAwake)
{
    if (ParticleSystem* system = SystemOf(node))
        system->m_Main.playOnAwake = playOnAwake;
    for (size_t i = 0; i < node.GetChildrenCount(); ++i)
        CopyPlayOnAwakeDown(node.GetChild(i), playOnAwake);
}

void ParticleSystem::OnTransformChanged(uint32_t changeMask)
{
    SyncJobs(false);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    Transform* transform = static_cast<Transform*>(gameObject->GetTransform());
    if (transform != nullptr && (changeMask & kChangeNewParent) != 0 && (changeMask & kChangeThroughParent) == 0)
    {
        Transform* root = transform;
        for (Transform* parent = root->GetParent(); parent != nullptr && SystemOf(*parent) != nullptr;
             parent = parent->GetParent())
            root = parent;
        CopyPlayOnAwakeDown(*root, SystemOf(*root)->m_Main.playOnAwake);
    }
    if (gameObject->IsActive() && m_RendererTraits.hasRenderer)
    {
        Vector3f shapeScale, emitterScale;
        const Matrix4x4f matrix = ComputeEmitterTransform(shapeScale, emitterScale);
        Matrix4x4f moved;
        MultiplyAffineMatrices(matrix, m_State.worldToLocal, moved);
        AABB box = GetWorldBounds();
        TransformBounds(GetWorldBounds(), moved, box);
        m_RendererTraits.worldBounds = box;
        SetParticleRendererWorldBounds(*gameObject, box);
    }
}
