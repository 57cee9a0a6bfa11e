// Physics2DSettings (class 19, manager-context index 16): the project-wide
// settings of 2D physics, read once from the global managers file: the
// world's gravity, the solver's iteration counts, the library's tuning
// values, the queries' trigger and start-inside policies, the contact
// listener's callback-stop policy, the default material and the 32 x 32
// layer collision matrix.
//
// Its class start-up creates the 2D world and fills the player-loop slots
// of the step and the interpolation; its clean-up destroys the world
// (Physics2DManager.h). Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Serialize/SerializeMacros.h"

// This system has no 2D physics materials: the type only names the stored
// reference, which never resolves to an object.
class PhysicsMaterial2D
{
public:
    static const char* GetClassStringStatic() { return "PhysicsMaterial2D"; }
};

// The tuning values the settings hand to the 2D world, in the order they are
// written. The library we link keeps most of them as compile-time constants
// (docs/status.md): the polygon skin radius goes into every polygon the
// colliders build and the velocity threshold into every fixture; the others
// are recorded here for the readers that apply them.
struct Physics2DTuning
{
    float polygonRadius = 0.01f;
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = 0.2f;
    float maxAngularCorrection = 8.0f * 0.017453292f;
    float maxTranslation = 100.0f;
    float maxTranslationSquared = 10000.0f;
    float maxRotation = 360.0f * 0.017453292f;
    float maxRotationSquared = (360.0f * 0.017453292f) * (360.0f * 0.017453292f);
    float baumgarte = 0.2f;
    float toiBaumgarte = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepTolerance = 2.0f * 0.017453292f;
};

// The values last written by a settings object (the defaults before any).
const Physics2DTuning& GetPhysics2DTuning();

class Physics2DSettings : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager, CLASS_Physics2DSettings)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum : int32_t
    {
        kLayerCount = 32,
    };

    Physics2DSettings(MemoryLabel label, ObjectCreationMode mode);
    ~Physics2DSettings() override;

    // Sets the world's gravity, wakes the world's dynamic bodies when the
    // gravity is not (0, 0), then writes the tuning values.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The clamps of the stored values; a matrix of fewer than 32 entries is
    // padded with entries that collide with every layer.
    void CheckConsistency() override;
    // The defaults, the tuning values, then a matrix of 32 all-ones entries.
    void Reset() override;

    // True when bit B of entry A is clear. Layers outside 0..31 log
    // "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and
    // 31" and answer false.
    bool GetIgnoreLayerCollision(int32_t layerA, int32_t layerB) const;

    const Vector2f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector2f& gravity) { m_Gravity = gravity; }
    InstanceID GetDefaultMaterialInstanceID() const { return m_DefaultMaterial.GetInstanceID(); }
    int32_t GetVelocityIterations() const { return m_VelocityIterations; }
    int32_t GetPositionIterations() const { return m_PositionIterations; }
    float GetVelocityThreshold() const { return m_VelocityThreshold; }
    float GetMaxLinearCorrection() const { return m_MaxLinearCorrection; }
    float GetMaxAngularCorrection() const { return m_MaxAngularCorrection; }
    float GetMaxTranslationSpeed() const { return m_MaxTranslationSpeed; }
    float GetMaxRotationSpeed() const { return m_MaxRotationSpeed; }
    float GetMinPenetrationForPenalty() const { return m_MinPenetrationForPenalty; }
    float GetBaumgarteScale() const { return m_BaumgarteScale; }
    float GetBaumgarteTimeOfImpactScale() const { return m_BaumgarteTimeOfImpactScale; }
    float GetTimeToSleep() const { return m_TimeToSleep; }
    float GetLinearSleepTolerance() const { return m_LinearSleepTolerance; }
    float GetAngularSleepTolerance() const { return m_AngularSleepTolerance; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    bool GetQueriesStartInColliders() const { return m_QueriesStartInColliders; }
    bool GetChangeStopsCallbacks() const { return m_ChangeStopsCallbacks; }
    const dynamic_array<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    // For tests and tools that build settings in code.
    void SetIterations(int32_t velocityIterations, int32_t positionIterations)
    {
        m_VelocityIterations = velocityIterations;
        m_PositionIterations = positionIterations;
    }
    void SetMinPenetrationForPenalty(float value) { m_MinPenetrationForPenalty = value; }
    void SetChangeStopsCallbacks(bool stops) { m_ChangeStopsCallbacks = stops; }
    void SetQueriesHitTriggers(bool hit) { m_QueriesHitTriggers = hit; }
    void SetQueriesStartInColliders(bool startIn) { m_QueriesStartInColliders = startIn; }
    void SetLayerCollisionEntry(int32_t layer, uint32_t mask);

    // Writes the tuning values from the fields.
    void WriteTuning() const;

    static void RegisterClass();
    // Class start-up: the stored-name conversion, the scene-change reset of
    // the world, the world itself and the player-loop slots.
    static void InitializeClass();
    // Class clean-up: the world goes.
    static void CleanupClass();

private:
    Vector2f m_Gravity;
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    int32_t m_VelocityIterations;
    int32_t m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection;
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed;
    float m_MinPenetrationForPenalty;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance;
    bool m_QueriesHitTriggers;
    bool m_QueriesStartInColliders;
    bool m_ChangeStopsCallbacks;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
};

// The manager context's 2D physics settings (index 16).
QUARN_DECLARE_MANAGER_GETTERS(Physics2DSettings)
