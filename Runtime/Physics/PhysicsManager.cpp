/*
 * Owns the kit's global objects and ties them to the player loop and to the project's physics
 * settings. InitializePhysicsModule fills s_Module from the foundation up to the scene and
 * installs the loop hooks; CleanupPhysicsModule withdraws the hooks first and then releases the
 * objects. The manager holds the settings and pushes them into the scene when it awakes or a
 * setter is called, while PhysicsFilterShader reads its layer matrix for pairs of shapes. After
 * scenes unload, ResetSceneAfterUnload may replace the kit scene, and the manager then applies its
 * settings again.
 */
#include "Runtime/Physics/PhysicsManager.h"

#include "Runtime/Physics/Cloth.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <utility>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsKitGlue.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Serialize/TransferFunctions.h"

using namespace physx;

namespace
{
constexpr TransferMetaFlags kHideInEditorFlags = 0x800;
constexpr TransferMetaFlags kMatrixMetaFlags = 0x1;
// One row of 32 bits per layer, where a set bit means that the two layers collide.
constexpr uint32_t kCollidesWithAll = 0xFFFFFFFFu;
const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);

// A null pointer means that the object was not created or is already released, which is why users
// of these fields test them first. The two flags record which kit libraries were opened and so
// must be closed.
struct PhysicsModule
{
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxCooking* cooking = nullptr;
    PxScene* scene = nullptr;
    PxScene* clothScene = nullptr;
    PxControllerManager* controllers = nullptr;
    PxMaterial* defaultMaterial = nullptr;
    PxMaterial* frictionless = nullptr;
    bool extensions = false;
    bool vehicles = false;
    // The vehicle support's per-scene objects.
    PxRaycastQueryResult* wheelResults = nullptr;
    PxBatchQuery* wheelQuery = nullptr;
    PxVehicleDrivableSurfaceToTireFrictionPairs* frictionPairs = nullptr;
};

PhysicsModule s_Module;

// Both iteration counts are held in 1 to 255: a stored 0 becomes 1 and 300 becomes 255.
int32_t ClampIterations(int32_t count)
{
    return std::clamp(count, 1, 255);
}

PxQueryHitType::Enum WheelRaycastPreFilter(PxFilterData query, PxFilterData shape, const void*, PxU32, PxHitFlags&)
{
    // The vehicle path of the fixed step: no vehicle registers in this
    // system, so no wheel ray is ever queued; a ray of another vehicle's
    // own shapes, of a trigger or with no collider named is skipped.
    const uint32_t queryVehicle = query.word2 >> 16, shapeVehicle = shape.word2 >> 16;
    // The upper 16 bits of word2 name the vehicle, and 0 means none. With 0x00030000 on both sides
    // the ray meets its own vehicle and is skipped; with 0 on both sides it goes on to the next
    // test.
    if (queryVehicle != 0 && queryVehicle == shapeVehicle)
        return PxQueryHitType::eNONE;
    if (query.word1 == 0 && query.word3 == 0)
        return PxQueryHitType::eNONE;
    return PxQueryHitType::eBLOCK;
}

// The two kit materials at their creation values.
void MakeMaterials()
{
    PxPhysics& physics = *s_Module.physics;
    // The materials are created once and given their values again for each later scene, so
    // pointers handed out by the getters stay valid when the scene is replaced.
    if (s_Module.defaultMaterial == nullptr)
        s_Module.defaultMaterial = physics.createMaterial(1.0f, 1.0f, 0.01f);
    else
    {
        s_Module.defaultMaterial->setStaticFriction(1.0f);
        s_Module.defaultMaterial->setDynamicFriction(1.0f);
        s_Module.defaultMaterial->setRestitution(0.01f);
    }
    if (s_Module.frictionless == nullptr)
        s_Module.frictionless = physics.createMaterial(0.0f, 0.0f, 1.0f);
    else
    {
        s_Module.frictionless->setStaticFriction(0.0f);
        s_Module.frictionless->setDynamicFriction(0.0f);
        s_Module.frictionless->setRestitution(1.0f);
    }
    s_Module.frictionless->setFlag(PxMaterialFlag::eDISABLE_FRICTION, true);
}

// Expects the physics object to exist and s_Module.vehicles to be set already, since the wheel
// query is built only with vehicle support. If the kit gives no scene, s_Module.scene stays null
// and the rest is skipped.
void CreatePhysicsScene(bool adaptiveForce)
{
    PxPhysics& physics = *s_Module.physics;
    PxSceneDesc desc(physics.getTolerancesScale());
    desc.gravity = PxVec3(kDefaultGravity.x, kDefaultGravity.y, kDefaultGravity.z);
    desc.filterShader = &PhysicsFilterShader;
    desc.cpuDispatcher = &GetPhysxJobDispatcher();
    desc.flags = PxSceneFlags(PxSceneFlag::eENABLE_CCD);
    // Adaptive force is chosen when the scene is created, so a changed setting takes effect with
    // the next scene.
    if (adaptiveForce)
        desc.flags |= PxSceneFlag::eADAPTIVE_FORCE;
    s_Module.scene = physics.createScene(desc);
    if (s_Module.scene == nullptr)
        return;
    // A controller manager is bound to one scene, so an existing one is replaced. On the first
    // call there is none yet, and InitializePhysicsModule creates it afterwards.
    if (s_Module.controllers != nullptr)
    {
        s_Module.controllers->release();
        s_Module.controllers = PxCreateControllerManager(*s_Module.scene);
    }
    s_Module.scene->setGravity(desc.gravity);
    MakeMaterials();
    if (s_Module.vehicles)
    {
        s_Module.wheelResults = static_cast<PxRaycastQueryResult*>(
            MallocLabeled(sizeof(PxRaycastQueryResult) * 128, 16, kMemPhysics));
        // The memory comes raw from the allocator, so each of the 128 results is constructed in
        // place before the kit gets the buffer.
        for (int i = 0; i < 128; ++i)
            new (&s_Module.wheelResults[i]) PxRaycastQueryResult();
        // Room for 128 raycasts, matching the result buffer, and for no sweeps or overlaps.
        PxBatchQueryDesc wheels(128, 0, 0);
        wheels.queryMemory.userRaycastResultBuffer = s_Module.wheelResults;
        wheels.preFilterShader = &WheelRaycastPreFilter;
        s_Module.wheelQuery = s_Module.scene->createBatchQuery(wheels);
        s_Module.frictionPairs = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
        if (s_Module.frictionPairs != nullptr)
        {
            PxVehicleDrivableSurfaceType surface;
            surface.mType = 0;
            s_Module.frictionPairs->setup(1, 1, nullptr, &surface);
        }
    }
}

// The batch query goes first, because it points into the result buffer and belongs to the scene.
// The fields are nulled so that a second call does nothing.
void ReleasePhysicsScene()
{
    if (s_Module.wheelQuery != nullptr)
        s_Module.wheelQuery->release();
    if (s_Module.wheelResults != nullptr)
        FreeLabeled(s_Module.wheelResults, kMemPhysics);
    if (s_Module.frictionPairs != nullptr)
        s_Module.frictionPairs->release();
    s_Module.wheelQuery = nullptr;
    s_Module.wheelResults = nullptr;
    s_Module.frictionPairs = nullptr;
    if (s_Module.scene != nullptr)
    {
        // Waits for a step still running, since a scene must not be released in the middle of one.
        // With no step running it returns at once.
        s_Module.scene->fetchResults(true);
        s_Module.scene->release();
    }
    s_Module.scene = nullptr;
}

void TimeScaleZeroHook()
{
    // With the time standing still the step does nothing; the manager is
    // only looked up.
    (void)GetPhysicsManagerPtr();
}

void FixedStepHook()
{
    PhysicsManager::SimulateFixedStep();
}

void RestorePosesHook()
{
    PhysicsManager::RestoreSimulatedPoses();
}

void InterpolateHook()
{
    PhysicsManager::InterpolateBodies();
}

void ClothHook()
{
    PhysicsManager::UpdateClothScene();
    PhysicsManager::FinishClothSkinning();
}
}  // namespace

// The cloth scene is made on first demand and reused from then on. Without a physics object the
// result is null.
PxScene* PhysicsManager::GetOrCreateClothScene()
{
    if (s_Module.clothScene != nullptr || s_Module.physics == nullptr)
        return s_Module.clothScene;
    PxSceneDesc desc(s_Module.physics->getTolerancesScale());
    desc.gravity = PxVec3(kDefaultGravity.x, kDefaultGravity.y, kDefaultGravity.z);
    desc.filterShader = &PxDefaultSimulationFilterShader;
    desc.cpuDispatcher = &GetPhysxJobDispatcher();
    desc.flags = PxSceneFlags();
    s_Module.clothScene = s_Module.physics->createScene(desc);
    if (s_Module.clothScene == nullptr)
        return nullptr;
    // The manager may not exist yet; the default gravity then stands in for its setting.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const Vector3f gravity = manager != nullptr ? manager->GetGravity() : kDefaultGravity;
    s_Module.clothScene->setGravity(PxVec3(gravity.x, gravity.y, gravity.z));
    return s_Module.clothScene;
}

PxScene* PhysicsManager::GetClothScene()
{
    return s_Module.clothScene;
}

// Each pass has to take one cloth actor out of the scene, or the loop would not end. Actors are
// fetched one at a time from the start because releasing one changes the list.
void PhysicsManager::ReleaseClothScene()
{
    if (s_Module.clothScene == nullptr)
        return;
    PxScene& scene = *s_Module.clothScene;
    scene.fetchResults(true);
    // The cloths still in it let go of their kit cloths first.
    const PxActorTypeSelectionFlags clothActors(PxActorTypeSelectionFlag::eCLOTH);
    while (scene.getNbActors(clothActors) > 0)
    {
        PxActor* actor = nullptr;
        scene.getActors(clothActors, &actor, 1);
        // userData leads back to the engine's cloth. It releases the actor itself only if it still
        // names this one as its own; otherwise the actor is released directly.
        Cloth* cloth = static_cast<Cloth*>(actor->userData);
        if (cloth != nullptr && cloth->GetKitCloth() == actor)
            cloth->Release();
        else
            actor->release();
    }
    scene.release();
    s_Module.clothScene = nullptr;
}

PxPhysics* GetPxPhysics()
{
    return s_Module.physics;
}

PxScene* GetPxScene()
{
    return s_Module.scene;
}

PxCooking* GetPxCooking()
{
    return s_Module.cooking;
}

PxControllerManager* GetPxControllerManager()
{
    return s_Module.controllers;
}

PxMaterial* GetDefaultPxMaterial()
{
    return s_Module.defaultMaterial;
}

PxMaterial* GetFrictionlessPxMaterial()
{
    return s_Module.frictionless;
}

bool IsVisualDebuggerConnected()
{
    // The kit offers no debugger connection.
    return false;
}

// Each stage needs the one before it: foundation, physics, kit libraries, scene, controllers. A
// failure to create the foundation or the physics object is logged and leaves the later pointers
// null, yet the raycast interface and the hooks are installed all the same.
void InitializePhysicsModule()
{
    // Lets data stored under the misspelled name load into m_BounceThreshold.
    RegisterAllowedNameConversion("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    SetIRaycast(&GetPhysXRaycast());
    s_Module.foundation = PxCreateFoundation(PX_PHYSICS_VERSION, GetNovodexAllocator(), GetPhysicsErrorStream());
    if (s_Module.foundation == nullptr)
        LogFormat(kLogModeError, 0, "Couldn't load physics");
    else
        s_Module.foundation->setErrorLevel(static_cast<PxErrorCode::Enum>(
            PxErrorCode::eMASK_ALL & ~(PxErrorCode::eDEBUG_WARNING | PxErrorCode::ePERF_WARNING)));
    if (s_Module.foundation != nullptr)
    {
        // Gets the same default tolerances that the scenes and the cooking parameters later read
        // back from the physics object.
        s_Module.physics = PxCreatePhysics(PX_PHYSICS_VERSION, *s_Module.foundation, PxTolerancesScale(), false, nullptr);
        if (s_Module.physics == nullptr)
            LogFormat(kLogModeError, 0, "Couldn't load physics");
    }
    if (s_Module.physics != nullptr)
    {
        PxRegisterArticulations(*s_Module.physics);
        PxRegisterHeightFields(*s_Module.physics);
        PxRegisterCloth(*s_Module.physics);
        PxRegisterParticles(*s_Module.physics);
        s_Module.extensions = PxInitExtensions(*s_Module.physics);
        if (!s_Module.extensions)
            LogFormat(kLogModeError, 0, "PxInitExtensions failed!");
        PxCookingParams params(s_Module.physics->getTolerancesScale());
        params.targetPlatform = PxPlatform::eARM;
        s_Module.cooking = PxCreateCooking(PX_PHYSICS_VERSION, *s_Module.foundation, params);
        // Must come before CreatePhysicsScene, which looks at this flag to decide on the wheel
        // query.
        s_Module.vehicles = PxInitVehicleSDK(*s_Module.physics, nullptr);
        CreatePhysicsScene(false);
        if (s_Module.scene != nullptr)
            s_Module.controllers = PxCreateControllerManager(*s_Module.scene);
    }
    // The physics interface is offered only when there is a physics object behind it.
    if (s_Module.physics != nullptr)
        SetIPhysics(&GetPhysicsModuleInterface());
    PlayerLoopHookTable& hooks = GetPlayerLoopHookTable();
    hooks.SetHook(kHookPhysicsSimulate, &FixedStepHook);
    hooks.SetHook(kHookPhysicsTimeScaleZero, &TimeScaleZeroHook);
    hooks.SetHook(kHookPhysicsSyncTransforms, &RestorePosesHook);
    hooks.SetHook(kHookPhysicsMoveTransforms, &InterpolateHook);
    hooks.SetHook(kHookClothUpdate, &ClothHook);
    EngineEventCallbackTable::EventList& unloaded = GetEngineEventCallbackTable().previousScenesUnloaded;
    // The check keeps a repeated initialisation from registering the callback twice.
    if (!unloaded.Contains(&PhysicsManager::ResetSceneAfterUnload))
        unloaded.Register(&PhysicsManager::ResetSceneAfterUnload);
}

// Cuts the engine's ways into the module first, then releases the kit objects roughly in reverse
// order of creation. Each pointer and flag is cleared, so calling it again releases nothing twice.
void CleanupPhysicsModule()
{
    // An interface is withdrawn only if it is still this module's own; one installed by others
    // since then stays.
    if (GetIRaycast() == &GetPhysXRaycast())
        SetIRaycast(nullptr);
    if (GetIPhysics() == &GetPhysicsModuleInterface())
        SetIPhysics(nullptr);
    PlayerLoopHookTable& hooks = GetPlayerLoopHookTable();
    hooks.SetHook(kHookPhysicsSimulate, nullptr);
    hooks.SetHook(kHookPhysicsTimeScaleZero, nullptr);
    hooks.SetHook(kHookPhysicsSyncTransforms, nullptr);
    hooks.SetHook(kHookPhysicsMoveTransforms, nullptr);
    hooks.SetHook(kHookClothUpdate, nullptr);
    PhysicsManager::ClearStepRecords();
    EngineEventCallbackTable::EventList& unloaded = GetEngineEventCallbackTable().previousScenesUnloaded;
    if (unloaded.Contains(&PhysicsManager::ResetSceneAfterUnload))
        unloaded.Unregister(&PhysicsManager::ResetSceneAfterUnload);
    if (s_Module.physics != nullptr)
    {
        if (s_Module.controllers != nullptr)
            s_Module.controllers->release();
        s_Module.controllers = nullptr;
        // Releasing the scene fetches pending results, which can send simulation events; with the
        // callback cleared, none reaches the manager during shutdown.
        if (s_Module.scene != nullptr)
            s_Module.scene->setSimulationEventCallback(nullptr);
        PhysicsManager::ReleaseClothScene();
        ReleasePhysicsScene();
        if (s_Module.defaultMaterial != nullptr)
            s_Module.defaultMaterial->release();
        if (s_Module.frictionless != nullptr)
            s_Module.frictionless->release();
        s_Module.defaultMaterial = s_Module.frictionless = nullptr;
        if (s_Module.cooking != nullptr)
            s_Module.cooking->release();
        s_Module.cooking = nullptr;
        // The extensions and the vehicle library were opened on the physics object and must be
        // closed before it is released.
        if (s_Module.extensions)
            PxCloseExtensions();
        s_Module.extensions = false;
        if (s_Module.vehicles)
            PxCloseVehicleSDK(nullptr);
        s_Module.vehicles = false;
        s_Module.physics->release();
        s_Module.physics = nullptr;
    }
    if (s_Module.foundation != nullptr)
        s_Module.foundation->release();
    s_Module.foundation = nullptr;
}

// Decides for a pair of shapes whether the kit handles it and what it reports. The rejections come
// first: collisions switched off on either shape, layers that ignore each other, then pairs
// ignored by their filter data. pairFlags is written only for pairs that pass.
PxFilterFlags PhysicsFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                  PxFilterObjectAttributes attributes1, PxFilterData filterData1, PxPairFlags& pairFlags)
{
    constexpr uint32_t kCollisionsOff = 0x10;
    if ((filterData0.word2 & kCollisionsOff) != 0 || (filterData1.word2 & kCollisionsOff) != 0)
        return PxFilterFlags(PxFilterFlag::eSUPPRESS);
    // The low byte of word0 is the layer. With no manager the layer test is left out, so layers
    // alone reject nothing.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr &&
        manager->GetIgnoreLayerCollision(static_cast<int32_t>(filterData0.word0 & 0xFFu),
                                         static_cast<int32_t>(filterData1.word0 & 0xFFu)))
        return PxFilterFlags(PxFilterFlag::eSUPPRESS);
    if (PhysicsManager::IsPairIgnoredByFilterData(filterData0, filterData1))
        return PxFilterFlags(PxFilterFlag::eSUPPRESS);
    // The 16 bits above the layer byte are the pair flags a shape asks for, and a request from
    // either side counts. For word0 values 0x0405 (layer 5) and 0x1003 (layer 3) the result is
    // 0x14.
    uint32_t flags = ((filterData0.word0 | filterData1.word0) >> 8) & 0xFFFFu;
    // One trigger is enough to make it a trigger pair. It gets bits 4 and 16, while other pairs
    // get 1 and 1024.
    if (PxFilterObjectIsTrigger(attributes0) || PxFilterObjectIsTrigger(attributes1))
        flags |= 20u;
    else
        flags |= 1025u;
    // One shape's bits, shifted down by two, must meet the other's unshifted bits, and both
    // directions are tried. With word2 of 0x4 and 0x1 the first gives 1 and the pair gets 2049;
    // with 0x4 on both sides nothing meets.
    const uint32_t continuous =
        (((filterData0.word2 >> 2) & filterData1.word2) | ((filterData1.word2 >> 2) & filterData0.word2)) & 0x3FF3u;
    if (continuous != 0)
        flags |= 2049u;
    pairFlags = PxPairFlags(static_cast<PxU16>(flags));
    return PxFilterFlags();
}

// --- the manager ---------------------------------------------------------------

PhysicsManager::PhysicsManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_Gravity(kDefaultGravity),
      m_SleepThreshold(0.005f),
      m_DefaultContactOffset(0.01f),
      m_BounceThreshold(2.0f),
      m_QueriesHitTriggers(true),
      m_EnableAdaptiveForce(false),
      m_SolverIterationCount(6),
      m_SolverVelocityIterations(1),
      m_LayerCollisionMatrix(label)
{
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, kCollidesWithAll);
    // Made on the loading thread, the manager reaches the kit only when it
    // is awoken on the main thread.
    if (s_Module.physics != nullptr && mode == ObjectCreationMode::CreateDefault)
        AttachToScene();
}

// The callback is cleared only if it is still this manager. Left in place, the scene would keep a
// pointer to a destroyed object; cleared blindly, it would cut off a newer manager.
PhysicsManager::~PhysicsManager()
{
    if (s_Module.scene != nullptr && s_Module.scene->getSimulationEventCallback() == this)
        s_Module.scene->setSimulationEventCallback(nullptr);
}

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    StoredVector3f gravity{&m_Gravity};
    transfer.Transfer(gravity, "m_Gravity", kHideInEditorFlags);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kHideInEditorFlags);
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold", kHideInEditorFlags);
    // These settings pass through locals, so a read does not change the members until the checks
    // below accept the values. When writing, the locals carry the current members.
    float sleepThreshold = m_SleepThreshold;
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    float contactOffset = m_DefaultContactOffset;
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    int32_t iterations = m_SolverIterationCount, velocityIterations = m_SolverVelocityIterations;
    transfer.Transfer(iterations, "m_SolverIterationCount");
    transfer.Transfer(velocityIterations, "m_SolverVelocityIterations");
    transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    // Data of version 1 holds this setting under its former name, so it is read into the same
    // member.
    if (transfer.IsVersionSmallerOrEqual(1))
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kMatrixMetaFlags);
    if (transfer.IsReading())
    {
        // Taken only with a physics object, as the kit would get them.
        if (s_Module.physics != nullptr)
        {
            m_SleepThreshold = sleepThreshold;
            m_SolverIterationCount = ClampIterations(iterations);
            m_SolverVelocityIterations = ClampIterations(velocityIterations);
        }
        // Goes through the setter, so a stored zero or negative offset is logged and the previous
        // value stays.
        SetDefaultContactOffset(contactOffset);
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

void PhysicsManager::RegisterClass()
{
    if (ClassRegistry::FindClass(CLASS_GlobalGameManager) == nullptr)
        GlobalGameManager::RegisterClass();
    RegisterObjectClass<PhysicsManager>(false);
}

// Takes the callback over whoever holds it, whereas AwakeFromLoad takes it only when it is free.
void PhysicsManager::AttachToScene()
{
    ApplyDefaultMaterial();
    if (s_Module.scene != nullptr)
    {
        s_Module.scene->setSimulationEventCallback(nullptr);
        s_Module.scene->setSimulationEventCallback(this);
    }
}

// Hands the loaded settings to the scene. It also runs after a scene is replaced, because a new
// scene starts with the default gravity and the creation values of the materials.
void PhysicsManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (s_Module.scene != nullptr && s_Module.scene->getSimulationEventCallback() == nullptr)
        s_Module.scene->setSimulationEventCallback(this);
    if (s_Module.scene != nullptr)
    {
        SetGravity(m_Gravity);
        // A negative threshold is not passed on; the scene keeps the one it has.
        if (m_BounceThreshold >= 0.0f)
            s_Module.scene->setBounceThresholdVelocity(m_BounceThreshold);
    }
    // The default material is shared by the whole module, so only the manager registered in the
    // context may set its values.
    if (GetManagerContext().GetManager(ManagerContext::kPhysicsManager) == this)
        ApplyDefaultMaterial();
}

void PhysicsManager::CheckConsistency()
{
    Super::CheckConsistency();
    m_SolverIterationCount = ClampIterations(m_SolverIterationCount);
    m_SolverVelocityIterations = ClampIterations(m_SolverVelocityIterations);
    // The filter shader reads row A of any layer A in 0..31: a short stored
    // matrix must not leave rows to be read past its end.
    if (m_LayerCollisionMatrix.size() < static_cast<size_t>(kLayerCount))
        m_LayerCollisionMatrix.resize_initialized(kLayerCount, kCollidesWithAll);
}

// Without a physics object the settings here stay as they are. The layer matrix is only filled up
// to 32 rows, so existing collision choices survive. The scene is not touched here; it gets the
// values with the next AwakeFromLoad.
void PhysicsManager::Reset()
{
    Super::Reset();
    if (s_Module.physics == nullptr)
        return;
    m_Gravity = kDefaultGravity;
    m_BounceThreshold = 2.0f;
    if (m_LayerCollisionMatrix.size() < static_cast<size_t>(kLayerCount))
        m_LayerCollisionMatrix.resize_initialized(kLayerCount, kCollidesWithAll);
    m_SolverIterationCount = 6;
    m_SolverVelocityIterations = 1;
}

// A layer outside 0 to 31 is logged and answered with false, which means that the layers collide.
bool PhysicsManager::GetIgnoreLayerCollision(int32_t layer1, int32_t layer2) const
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        LogFormat(kLogModeError, 0, "layer numbers must be between 0 and %d", kLayerCount - 1);
        return false;
    }
    // A stored matrix may be short until CheckConsistency has filled it; a row not there counts as
    // colliding.
    if (static_cast<size_t>(layer1) >= m_LayerCollisionMatrix.size())
        return false;
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

void PhysicsManager::SetIgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore)
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        LogFormat(kLogModeError, 0, "layer numbers must be between 0 and %d", kLayerCount - 1);
        return;
    }
    // Fills a short matrix first, so both rows exist before they are indexed.
    CheckConsistency();
    // The getter reads only the row of its first argument, so both mirrored bits are changed to
    // give the same answer in either order. Ignoring 3 and 5 clears bit 5 in row 3 and bit 3 in
    // row 5. For a layer paired with itself the same bit is written twice.
    for (const auto& [row, bit] : {std::pair<int32_t, int32_t>{layer1, layer2}, {layer2, layer1}})
    {
        if (ignore)
            m_LayerCollisionMatrix[row] &= ~(1u << bit);
        else
            m_LayerCollisionMatrix[row] |= 1u << bit;
    }
}

void PhysicsManager::SetDefaultContactOffset(float value)
{
    if (s_Module.physics == nullptr)
        return;
    // Written as a negated comparison so that NaN is refused too; a test for value <= 0 would let
    // it through.
    if (!(value > 0.0f))
    {
        LogFormat(kLogModeError, 0, "The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = value;
}

// The value is kept even without a scene, and AwakeFromLoad passes it on once there is one.
void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    m_Gravity = gravity;
    if (s_Module.scene != nullptr)
        s_Module.scene->setGravity(PxVec3(gravity.x, gravity.y, gravity.z));
}

void PhysicsManager::ApplyDefaultMaterial()
{
    // No physics material class is registered, so the reference never
    // resolves: the default kit material gets the values of no material.
    if (s_Module.defaultMaterial == nullptr)
        return;
    // Replaces the friction of 1.0 and restitution of 0.01 that MakeMaterials sets, so it has to
    // run after each call of that function.
    s_Module.defaultMaterial->setDynamicFriction(0.6f);
    s_Module.defaultMaterial->setStaticFriction(0.6f);
    s_Module.defaultMaterial->setRestitution(0.0f);
}

// Replaces the scene by a new one once the unloaded scenes have left it without rigid bodies. Any
// running step is finished first.
void PhysicsManager::ResetSceneAfterUnload()
{
    if (s_Module.physics == nullptr || s_Module.scene == nullptr)
        return;
    s_Module.scene->fetchResults(true);
    PxActorTypeSelectionFlags rigid = PxActorTypeSelectionFlags(PxActorTypeSelectionFlag::eRIGID_STATIC) |
                                      PxActorTypeSelectionFlag::eRIGID_DYNAMIC;
    // Rigid actors that outlived the unload still belong to this scene, so it is then kept as it
    // is.
    if (s_Module.scene->getNbActors(rigid) != 0)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    s_Module.scene->setSimulationEventCallback(nullptr);
    // The step records are cleared while the old scene still exists, before its release.
    ClearStepRecords();
    ReleasePhysicsScene();
    CreatePhysicsScene(manager != nullptr && manager->GetEnableAdaptiveForce());
    if (s_Module.scene != nullptr && manager != nullptr)
    {
        s_Module.scene->setSimulationEventCallback(manager);
        // Gives the new scene the manager's gravity and bounce threshold, and the default material
        // its usual values, all of which CreatePhysicsScene has just set to creation defaults.
        manager->AwakeFromLoad(kAwakeFromLoadDefault);
    }
}

QUARN_IMPLEMENT_MANAGER_GETTERS(PhysicsManager, ManagerContext::kPhysicsManager)
