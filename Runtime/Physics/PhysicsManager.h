// PhysicsManager (class 55, manager-context index 9): the settings of 3D
// physics, read once from the global managers file (gravity, the default
// material, thresholds, solver counts, the query and adaptive-force
// switches, the 32 x 32 layer collision matrix), and the link to the
// physics kit: the module's start-up makes the kit's foundation, physics,
// cooking and extension objects, the vehicle support, one scene with its
// two materials, and the character-controller manager; its clean-up
// releases them in turn. Main thread only, except the layer lookup, which
// the filter shader makes on the kit's workers during a step.
#pragma once

#include <cstdint>

#include "Kits/Physics3D/PxPhysicsAPI.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/SerializeMacros.h"

// This system registers no physics material class: the type only names the
// stored reference, which never resolves (docs/status.md).
class PhysicMaterial
{
public:
    static const char* GetClassStringStatic() { return "PhysicMaterial"; }
};

class PhysicsManager : public GlobalGameManager, public physx::PxSimulationEventCallback
{
    QUARN_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager, CLASS_PhysicsManager)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum : int32_t
    {
        kLayerCount = 32,
    };

    PhysicsManager(MemoryLabel label, ObjectCreationMode mode);
    // Leaves the scene without an event callback.
    ~PhysicsManager() override;

    // The scene's gravity and bounce threshold from the fields, then the
    // default material.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Solver counts into 1..255; a stored matrix of fewer than 32 rows is
    // padded with rows that collide with every layer.
    void CheckConsistency() override;
    void Reset() override;

    // True when the two layers do not collide. Layers outside 0..31 log
    // "layer numbers must be between 0 and 31" and answer false.
    bool GetIgnoreLayerCollision(int32_t layer1, int32_t layer2) const;
    void SetIgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore);

    // Above 0; otherwise "The default contact offset must be greater than zero" and the old value stays.
    void SetDefaultContactOffset(float value);
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetBounceThreshold() const { return m_BounceThreshold; }
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    int32_t GetSolverIterationCount() const { return m_SolverIterationCount; }
    int32_t GetSolverVelocityIterations() const { return m_SolverVelocityIterations; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    const dynamic_array<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    // Resolves m_DefaultMaterial and updates the default kit material (0.6,
    // 0.6 and no bounce when it does not resolve).
    void ApplyDefaultMaterial();

    // After a scene change: a scene left without rigid actors is made anew.
    static void ResetSceneAfterUnload();

    // The kit scene's reports. Nothing in the engine makes shapes yet, so
    // none arrive; wake and sleep mean nothing to the engine.
    void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count) override;
    void onWake(physx::PxActor** actors, physx::PxU32 count) override;
    void onSleep(physx::PxActor** actors, physx::PxU32 count) override;
    void onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs,
                   physx::PxU32 count) override;
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override;

    static void RegisterClass();

private:
    // The default material, and the manager as the scene's event callback.
    void AttachToScene();

    Vector3f m_Gravity;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    float m_BounceThreshold;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    int32_t m_SolverIterationCount;
    int32_t m_SolverVelocityIterations;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
};

QUARN_DECLARE_MANAGER_GETTERS(PhysicsManager)

// The module: start-up in the order the kit needs (the field rename,
// foundation, physics, extensions, cooking, vehicle support, scene,
// controller manager, then the player-loop hooks and the scene-change
// reset); clean-up releases in reverse. "Couldn't load physics" when the
// foundation or the physics object cannot be made: the engine then runs
// without 3D physics.
void InitializePhysicsModule();
void CleanupPhysicsModule();

// The module's kit objects; null before start-up and after a failure.
physx::PxPhysics* GetPxPhysics();
physx::PxScene* GetPxScene();
physx::PxCooking* GetPxCooking();
physx::PxControllerManager* GetPxControllerManager();
physx::PxMaterial* GetDefaultPxMaterial();
physx::PxMaterial* GetFrictionlessPxMaterial();
bool IsVisualDebuggerConnected();

// The scene's filter shader: a pair of shapes on layers that do not collide
// (the low byte of filter word 0) is suppressed; trigger pairs report touches
// found and lost; others make contacts and report them.
physx::PxFilterFlags PhysicsFilterShader(physx::PxFilterObjectAttributes attributes0, physx::PxFilterData filterData0,
                                         physx::PxFilterObjectAttributes attributes1, physx::PxFilterData filterData1,
                                         physx::PxPairFlags& pairFlags);

// One fixed step of the scene (hook 14): nothing while the scene has no
// dynamic bodies; otherwise simulate with the completion task, help the job
// queue until it has run, and fetch.
void PhysicsFixedStep(float deltaTime);
