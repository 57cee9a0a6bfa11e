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
#include <string>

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

class Collider;
class Rigidbody;
class Object;

// A warning or error a component posts for the next fixed step (the box's
// negative-size warning): embedded in the component, linked into the
// manager's list at most once, logged once and unlinked by the step.
struct DeferredPhysicsMessage
{
    std::string text;
    InstanceID object = kInstanceIDNone;
    bool warning = true;
    bool linked = false;
};

// One stored contact point of a reported pair.
struct ContactPointRecord
{
    Collider* colliders[2];
    Vector3f point;
    Vector3f normal;
    float separation;
};

// One reported contact pair between the kit's report and the messages it
// becomes (parameter type 100004). flipped names the participant a message
// is being delivered to (0 the first, 1 the second).
struct CollisionRecord
{
    enum : int32_t
    {
        kMaxContacts = 16,
    };
    int32_t events = 0;
    bool flipped = false;
    Rigidbody* bodies[2] = {nullptr, nullptr};
    Collider* colliders[2] = {nullptr, nullptr};
    Vector3f impulse;
    Vector3f relativeVelocity;
    int32_t contactCount = 0;
    ContactPointRecord contacts[kMaxContacts];
};

// A collision record as one participant's script sees it (flipped false:
// the first participant): the other side's body and collider, the relative
// velocity negated for the first participant, and for the second the
// normals negated and the collider IDs swapped. A missing collider has
// instance ID 0.
struct ScriptContactView
{
    Vector3f point;
    Vector3f normal;
    int32_t thisColliderInstanceID;
    int32_t otherColliderInstanceID;
    float separation;
};

struct ScriptCollisionView
{
    Vector3f impulse;
    Vector3f relativeVelocity;
    Rigidbody* otherBody = nullptr;
    Collider* otherCollider = nullptr;
    int32_t contactCount = 0;
    ScriptContactView contacts[CollisionRecord::kMaxContacts];
};

ScriptCollisionView ViewCollisionFor(const CollisionRecord& record, bool flipped);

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
    void SetQueriesHitTriggers(bool hit) { m_QueriesHitTriggers = hit; }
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

    // Ignored collider pairs: both colliders' lists, then, with resetFiltering,
    // the kit asked again about the pairs of both actors.
    static void IgnoreCollision(Collider& a, Collider& b, bool ignore, bool resetFiltering = true);
    // The second collider named by the filter data is in the first one's
    // ignore list.
    static bool IsPairIgnoredByFilterData(const physx::PxFilterData& a, const physx::PxFilterData& b);

    // The step's running side (player-loop slots 14, 10 and 17).
    static void SimulateFixedStep();
    static void RestoreSimulatedPoses();
    static void InterpolateBodies();
    // The interpolation at a time past the last fixed step.
    static void InterpolateBodiesAt(float sinceLastFixedStep, float fixedDeltaTime);

    // "OnTransformChanged" for the collider classes; off while the step
    // writes poses back.
    static bool AreTransformMessagesEnabled();
    static void SetTransformMessagesEnabled(bool enabled);

    // Write-back order: bodies by hierarchy depth (0..63; deeper ones go in
    // the last bucket with an error).
    static void SetRigidbodyDepth(int32_t depth, Rigidbody& body);
    static void RemoveFromDepthList(Rigidbody& body);
    static void AddInterpolatedBody(Rigidbody& body);
    static void RemoveInterpolatedBody(Rigidbody& body);

    static void AddDeferredMessage(DeferredPhysicsMessage& message);
    static void RemoveDeferredMessage(DeferredPhysicsMessage& message);

    // Trigger pairs: copied into the stay map when a participant starts
    // wanting stay messages; ended without exit messages when a collider or
    // body goes.
    static void AddStayPairsForCollider(Collider* collider);
    static void AddStayPairsForRigidbody(Rigidbody* body);
    static void RemoveTriggerPairsOfCollider(Collider* collider);
    static void RemoveTriggerPairsOfRigidbody(Rigidbody* body);
    // Every step record and trigger pair forgotten (the scene was made anew).
    static void ClearStepRecords();

    // The separate scene cloth simulates in: made at the first request like
    // the main scene but with the kit's default filter shader, no scene
    // flags and the manager's gravity; null without the kit.
    static physx::PxScene* GetOrCreateClothScene();
    static physx::PxScene* GetClothScene();
    // Player-loop slot 34, every frame: the smoothed frame time; with a
    // cloth scene the cloth skinning of the skinned renderers (their
    // vertices go to their cloths), then, when the scene holds cloth
    // actors, the step (while playing, with the frame's delta time above
    // 0) and every cloth's results written back; a scene without cloth
    // actors is released.
    static void UpdateClothScene();
    // Then the skinned vertices go to the renderers' vertex buffers.
    static void FinishClothSkinning();
    static float GetSmoothedClothDeltaTime();
    // The cloths in the scene release their kit cloths, then the scene goes.
    static void ReleaseClothScene();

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

// One fixed step of the scene (hook 14): the deferred messages and the
// previous poses; nothing more while the scene has no dynamic bodies;
// otherwise simulate with the completion task, help the job queue until it
// has run, fetch, write the poses back and dispatch the messages.
void PhysicsFixedStep(float deltaTime);
// The cloth step of slot 34 over a frame of deltaTime (the hook passes the
// time manager's delta time).
void PhysicsClothStep(float deltaTime);
