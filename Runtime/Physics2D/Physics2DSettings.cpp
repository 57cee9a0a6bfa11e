/*
 * Keeps the stored 2D physics settings and carries them to their two consumers: the live world,
 * which receives the gravity, and the shared s_Tuning, which receives the solver values with
 * angles turned into radians. InitializeClass creates the world with a default gravity, and
 * AwakeFromLoad later replaces it with the loaded one. CheckConsistency has to run before
 * AwakeFromLoad for the limits to hold, because WriteTuning copies the fields without clamping
 * them. Changing a field through a setter reaches neither consumer until AwakeFromLoad or
 * WriteTuning runs. The layer matrix stays in the object and is read from there.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <algorithm>
#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/PlayerLoopHookTable.h"
#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kMinTuning = 1e-4f;
constexpr float kMaxTuning = 1e6f;
constexpr TransferMetaFlags kGravityMetaFlags = 0x200000;
constexpr TransferMetaFlags kMatrixMetaFlags = 0x1;
// A set bit means the two layers collide, so all ones lets a layer meet all 32.
constexpr uint32_t kCollidesWithAll = 0xFFFFFFFFu;

// One copy shared by all settings objects: whichever calls WriteTuning last decides the values.
// Until then it holds the struct's own defaults.
Physics2DTuning s_Tuning;

// Presents a Vector2f to the serializer as a field with the type name "Vector2f" and children x
// and y. It points at the live value rather than holding a copy, so the same code serves reading
// and writing; the pointer must be set before Transfer runs.
struct GravityField
{
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
    }
    Vector2f* value;
};

// Limits a value to 1e-4..1e6: 0 and negative values become 1e-4, and infinity becomes 1e6. The
// negated comparison is what catches NaN, since every ordered comparison with NaN is false;
// writing it as value < kMinTuning would let NaN through.
float ClampTuning(float value)
{
    // NaN keeps the lower bound: a tuning value is never left unusable.
    if (!(value >= kMinTuning))
        return kMinTuning;
    return std::min(value, kMaxTuning);
}

// Fetches the interface on each call instead of caching it, so the hook does nothing while no 2D
// physics interface is available. InterpolateHook works the same way.
void SimulateHook()
{
    if (IPhysics2D* physics = GetIPhysics2D())
        physics->Simulate();
}

void InterpolateHook()
{
    if (IPhysics2D* physics = GetIPhysics2D())
        physics->Interpolate();
}
}  // namespace

const Physics2DTuning& GetPhysics2DTuning()
{
    return s_Tuning;
}

// These defaults are repeated in Reset, and the tuning ones also in the initialisers of
// Physics2DTuning, so a changed default has to be changed in each place. Constructing an object
// does not touch s_Tuning.
Physics2DSettings::Physics2DSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_Gravity(0.0f, -9.81f),
      m_VelocityIterations(8),
      m_PositionIterations(3),
      m_VelocityThreshold(1.0f),
      m_MaxLinearCorrection(0.2f),
      m_MaxAngularCorrection(8.0f),
      m_MaxTranslationSpeed(100.0f),
      m_MaxRotationSpeed(360.0f),
      m_MinPenetrationForPenalty(0.01f),
      m_BaumgarteScale(0.2f),
      m_BaumgarteTimeOfImpactScale(0.75f),
      m_TimeToSleep(0.5f),
      m_LinearSleepTolerance(0.01f),
      m_AngularSleepTolerance(2.0f),
      m_QueriesHitTriggers(true),
      m_QueriesStartInColliders(true),
      m_ChangeStopsCallbacks(false),
      m_LayerCollisionMatrix(label)
{
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, kCollidesWithAll);
}

Physics2DSettings::~Physics2DSettings() = default;

// The order of these calls is the order of the stored fields, so moving, adding or removing one
// changes the layout. A change of layout needs a higher version and a branch for the older data,
// like the one for version 1 below.
template<class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    GravityField gravity{&m_Gravity};
    transfer.Transfer(gravity, "m_Gravity", kGravityMetaFlags);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
    // For old data the same two fields are transferred again under their former names. This comes
    // after the current names, so a value found under the old name is the one that stays.
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // The first layout named the query policies after ray casts.
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_RaycastsStartInColliders");
    }
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    // The flags above are single bytes; the padding brings the stream back to its alignment before
    // the matrix.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kMatrixMetaFlags);
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Physics2DSettings)

void Physics2DSettings::RegisterClass()
{
    RegisterObjectClass<Physics2DSettings>(false);
}

// Sets up what the class needs before any settings object is loaded. The world exists before the
// step and interpolation hooks are installed, so the player loop cannot reach them ahead of it.
void Physics2DSettings::InitializeClass()
{
    RegisterAllowedNameConversion("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    EngineEventCallbackTable::EventList& unloaded = GetEngineEventCallbackTable().previousScenesUnloaded;
    // The check keeps the reset from being registered twice if class start-up runs again.
    if (!unloaded.Contains(&ResetPhysics2DWorldIfEmpty))
        unloaded.Register(&ResetPhysics2DWorldIfEmpty);
    // A starting value only, equal to the constructor's default; AwakeFromLoad sets the stored
    // gravity on this world.
    CreatePhysics2DState(Vector2f(0.0f, -9.81f));
    GetPlayerLoopHookTable().SetHook(kHookPhysics2DStep, &SimulateHook);
    GetPlayerLoopHookTable().SetHook(kHookPhysics2DInterpolate, &InterpolateHook);
}

void Physics2DSettings::CleanupClass()
{
    DestroyPhysics2DState();
}

// Restores the fields and publishes the tuning values at once, but leaves the world's gravity as
// it is; that changes only in AwakeFromLoad.
void Physics2DSettings::Reset()
{
    Super::Reset();
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    WriteTuning();
    // Emptying the matrix first matters: resizing fills only the entries it adds, so on a matrix
    // already holding 32 entries the old masks would survive.
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, kCollidesWithAll);
}

// Brings loaded values into the ranges the solver can work with. The angular fields are still in
// degrees here, so their limits apply to degrees and not to the radians in s_Tuning.
void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // At least one iteration of each kind is kept: 0 or a negative count becomes 1. There is no
    // upper limit.
    m_VelocityIterations = std::max(m_VelocityIterations, 1);
    m_PositionIterations = std::max(m_PositionIterations, 1);
    m_VelocityThreshold = ClampTuning(m_VelocityThreshold);
    m_MaxLinearCorrection = ClampTuning(m_MaxLinearCorrection);
    m_MaxAngularCorrection = ClampTuning(m_MaxAngularCorrection);
    m_MaxTranslationSpeed = ClampTuning(m_MaxTranslationSpeed);
    m_MaxRotationSpeed = ClampTuning(m_MaxRotationSpeed);
    // This value becomes the polygon skin radius, so it has a tighter ceiling than the others: a
    // stored 5 ends as 1, a stored 0 as 1e-4.
    m_MinPenetrationForPenalty = std::min(ClampTuning(m_MinPenetrationForPenalty), 1.0f);
    m_BaumgarteScale = ClampTuning(m_BaumgarteScale);
    m_BaumgarteTimeOfImpactScale = ClampTuning(m_BaumgarteTimeOfImpactScale);
    m_TimeToSleep = ClampTuning(m_TimeToSleep);
    m_LinearSleepTolerance = ClampTuning(m_LinearSleepTolerance);
    m_AngularSleepTolerance = ClampTuning(m_AngularSleepTolerance);
    // The filter reads entry A of any layer A in 0..31: a short stored
    // matrix must not leave entries to be read past its end.
    if (m_LayerCollisionMatrix.size() < static_cast<size_t>(kLayerCount))
        m_LayerCollisionMatrix.resize_initialized(kLayerCount, kCollidesWithAll);
}

void Physics2DSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (b2World* world = GetPhysics2DWorld())
    {
        const b2Vec2 gravity(m_Gravity.x, m_Gravity.y);
        // Gravity with a NaN or infinite component is not passed on, and the world keeps the one
        // it had.
        if (gravity.IsValid())
            world->SetGravity(gravity);
        // The library does not integrate sleeping bodies, so without waking them they would hang
        // where they rest and ignore the new gravity. With zero gravity there is nothing for them
        // to react to, and they may sleep on.
        if (m_Gravity.x != 0.0f || m_Gravity.y != 0.0f)
        {
            for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
            {
                // Only dynamic bodies with a non-zero gravity scale are affected by gravity, so
                // the rest are left as they are.
                if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
                    body->SetAwake(true);
            }
        }
    }
    // Stands outside the world check so that the tuning values are published even when there is no
    // world.
    WriteTuning();
}

// Const for the settings object, yet it overwrites the shared s_Tuning. Angles change from degrees
// to radians on the way: a correction of 8 degrees becomes about 0.1396.
void Physics2DSettings::WriteTuning() const
{
    Physics2DTuning& t = s_Tuning;
    t.polygonRadius = m_MinPenetrationForPenalty;
    t.velocityThreshold = m_VelocityThreshold;
    t.maxLinearCorrection = m_MaxLinearCorrection;
    t.maxAngularCorrection = m_MaxAngularCorrection * kDegreesToRadians;
    t.maxTranslation = m_MaxTranslationSpeed;
    t.maxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    t.maxRotation = m_MaxRotationSpeed * kDegreesToRadians;
    // Squares the converted value, not the field in degrees: 360 degrees becomes about 6.283
    // radians, and its square about 39.48.
    t.maxRotationSquared = t.maxRotation * t.maxRotation;
    t.baumgarte = m_BaumgarteScale;
    t.toiBaumgarte = m_BaumgarteTimeOfImpactScale;
    t.timeToSleep = m_TimeToSleep;
    t.linearSleepTolerance = m_LinearSleepTolerance;
    t.angularSleepTolerance = m_AngularSleepTolerance * kDegreesToRadians;
}

bool Physics2DSettings::GetIgnoreLayerCollision(int32_t layerA, int32_t layerB) const
{
    // Besides guarding the index, the range check on layerB keeps the shift below 32 bits, beyond
    // which its result would be undefined.
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        LogFormat(kLogModeError, 0, "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d",
                  kLayerCount - 1);
        return false;
    }
    // The matrix can be shorter than 32 entries until CheckConsistency has padded it; a layer
    // without an entry counts as colliding.
    if (static_cast<size_t>(layerA) >= m_LayerCollisionMatrix.size())
        return false;
    // Only layerA's entry is consulted. With entry 3 equal to 0xFFFFFFDF, bit 5 is clear, so (3,
    // 5) answers true, while (5, 3) depends on bit 3 of entry 5.
    return (m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0;
}

// Replaces the whole mask of one layer and leaves the other layers' entries alone, so a symmetric
// change takes a call for each layer involved. A layer outside the matrix is ignored without a
// message.
void Physics2DSettings::SetLayerCollisionEntry(int32_t layer, uint32_t mask)
{
    if (layer >= 0 && static_cast<size_t>(layer) < m_LayerCollisionMatrix.size())
        m_LayerCollisionMatrix[layer] = mask;
}

QUARN_IMPLEMENT_MANAGER_GETTERS(Physics2DSettings, ManagerContext::kPhysics2DSettings)
