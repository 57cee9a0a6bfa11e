/*
 * Builds the PhysX shapes of box and sphere colliders, keeps them in step with the fields and the
 * Transform, and works out sizes and poses for capsules. Create turns the stored size and the
 * lossy scale into geometry. After that the setters store their field and, if a shape exists, push
 * the change on through ScaleChanged or TransformChanged. TransformChanged ends in RePose, which
 * moves either the actor or the shape inside its body and refreshes the mass where needed. Scale
 * goes into the geometry and not into the pose, so a change of scale has to update both.
 */
#include "Runtime/Physics/PrimitiveColliders.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/TransferFunctions.h"

using namespace physx;

namespace
{
constexpr TransferMetaFlags kBoxHideFlags = 0x800;
constexpr TransferMetaFlags kVectorNodeFlags = 0x200000;
// Bits of the mask given to TransformChanged. RePose rebuilds the geometry for the scale bit
// alone, and updates the mass for the scale or the centre bit.
constexpr uint32_t kShapeChangeScale = 8;
constexpr uint32_t kShapeChangeCenter = 0x80000000u;
// The centre bit plus the two lowest bits. The scale bit is clear, so moving the centre re-poses
// the shape without touching its geometry.
constexpr uint32_t kCenterChangeMask = 0x80000003u;
// Lower limits that keep geometry above zero, which PhysX requires. A box of size 0 on one axis
// becomes very thin instead of invalid.
constexpr float kMinHalfExtent = 1.1920929e-7f;
constexpr float kMinRadius = 1e-5f;
constexpr const char* kNegativeSizeText =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is "
    "likely to give unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the "
    "convex MeshCollider.";

bool IsFiniteShapeVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The shape re-posed after a change of the collider's transform or centre:
// the shared rule of both kinds.
template<class Kind>
void RePose(Kind& collider, uint32_t mask)
{
    PxShape* shape = collider.GetShape();
    if (shape == nullptr)
        return;
    // The geometry comes first, so that the mass update at the end works with the new size.
    if ((mask & kShapeChangeScale) != 0)
        collider.ScaleChanged();
    if (collider.GetShape() == nullptr)
        return;
    PxRigidActor* actor = shape->getActor();
    // The actor's userData holds the Rigidbody. Null means the actor serves the collider without a
    // body, and then the actor itself is moved.
    Rigidbody* body = static_cast<Rigidbody*>(actor->userData);
    if (body == nullptr)
    {
        collider.FetchPoseFromTransform();
        return;
    }
    Matrix4x4f relative;
    // With a body, the actor follows the body and the shape is placed relative to it. If no
    // relative matrix can be worked out, the old local pose stays.
    if (body->GetTransformPtr() != nullptr && collider.CalculateRelativeMatrix(*body->GetTransformPtr(), relative))
    {
        shape->setLocalPose(PoseFromMatrix(relative));
        PxRigidDynamic* dynamic = actor->is<PxRigidDynamic>();
        // A sleeping body would not react to its moved shape. PhysX allows wakeUp only on a body
        // that is in a scene and not kinematic, hence the conditions.
        if (dynamic != nullptr && dynamic->getScene() != nullptr &&
            !dynamic->getRigidBodyFlags().isSet(PxRigidBodyFlag::eKINEMATIC))
            dynamic->wakeUp();
    }
    // A collider on another object than its body shifts the mass with any move. On the body's own
    // object a plain move changes nothing relative to the body, so only scale or centre counts.
    if ((mask & (kShapeChangeScale | kShapeChangeCenter)) != 0 || body->GetGameObjectPtr() != collider.GetGameObjectPtr())
        collider.UpdateMassOfRigidbody();
}

// The centre passes through the full transform, scale included, but the matrix holds no scale.
// With scale 2 at the origin and no rotation, centre (1, 0, 0) gives the translation (2, 0, 0).
Matrix4x4f CentredTransform(const Transform& transform, const Vector3f& center)
{
    Matrix4x4f m;
    m.SetTR(transform.TransformPoint(center), transform.GetRotation());
    return m;
}

// Moves the whole actor, not the shape within it, so this suits colliders without a Rigidbody. The
// old pose stays when the transform yields none.
void FetchCentredPose(Collider& collider, const Vector3f& center)
{
    PxShape* shape = collider.GetShape();
    if (shape == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    if (!collider.GetTransformPose(center, position, rotation) || shape->getActor() == nullptr)
        return;
    shape->getActor()->setGlobalPose(ToPxPose(position, rotation), true);
}
}  // namespace

// ---------------------------------------------------------------------------
// BoxCollider

BoxCollider::BoxCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(0.0f, 0.0f, 0.0f), m_Size(1.0f, 1.0f, 1.0f)
{
}

BoxCollider::~BoxCollider()
{
    // The queued message is a member of this object, so it is withdrawn before the memory goes,
    // whatever the waiting flag says.
    PhysicsManager::RemoveDeferredMessage(m_NegativeSizeWarning);
}

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // The first layout kept half sizes.
        Vector3f extents = m_Size * 0.5f;
        // The extents start from the current size, so if the transfer leaves them untouched,
        // doubling restores it: 1.0 becomes 0.5 and then 1.0 again.
        StoredVector3f stored{&extents};
        transfer.Transfer(stored, "m_Extents", kBoxHideFlags | kVectorNodeFlags);
        m_Size = extents * 2.0f;
    }
    else
    {
        StoredVector3f size{&m_Size};
        transfer.Transfer(size, "m_Size", kBoxHideFlags | kVectorNodeFlags);
    }
    StoredVector3f center{&m_Center};
    transfer.Transfer(center, "m_Center", kVectorNodeFlags);
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)

void BoxCollider::RegisterClass()
{
    RegisterObjectClass<BoxCollider>(true);
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
}

void BoxCollider::CheckConsistency()
{
    Super::CheckConsistency();
    // One bad component resets the whole vector: (NaN, 2, 2) becomes (1, 1, 1). Zero and negative
    // sizes pass here and are dealt with in PositiveHalfExtents.
    if (!IsFiniteShapeVector(m_Size))
        m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    if (!IsFiniteShapeVector(m_Center))
        m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void BoxCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The fields may have been loaded over a live shape. Running the setters with the fields' own
    // values carries them into it; without a shape, Create will read them later.
    if (GetShape() != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Super::AwakeFromLoad(mode);
}

// Half of size times scale, forced positive and above the minimum. Size (2, 1, 1) with scale (-3,
// 1, 0) gives (-3, 0.5, 0), which is returned as (3, 0.5, kMinHalfExtent) with negative set to
// true.
Vector3f BoxCollider::PositiveHalfExtents(const Vector3f& extra, bool& negative) const
{
    const Vector3f s = GetTransformLossyScale();
    Vector3f h(m_Size.x * (s.x * extra.x) * 0.5f, m_Size.y * (s.y * extra.y) * 0.5f,
               m_Size.z * (s.z * extra.z) * 0.5f);
    // NaN differs from itself and so also counts as negative, while -0.0 equals 0.0 and does not.
    negative = h.x != std::fabs(h.x) || h.y != std::fabs(h.y) || h.z != std::fabs(h.z);
    for (float* component : {&h.x, &h.y, &h.z})
    {
        *component = std::fabs(*component);
        // NaN fails this comparison and is passed on, which is why callers check the result for
        // finite values.
        if (*component <= kMinHalfExtent)
            *component = kMinHalfExtent;
    }
    return h;
}

void BoxCollider::WithdrawNegativeSizeWarning()
{
    if (!m_DeferredMessageMayWait)
        return;
    PhysicsManager::RemoveDeferredMessage(m_NegativeSizeWarning);
    m_DeferredMessageMayWait = false;
}

void BoxCollider::RepostNegativeSizeWarning(bool negative)
{
    // Withdrawn first, so that the same message is not queued twice and a corrected scale removes
    // a warning that still waits.
    WithdrawNegativeSizeWarning();
    if (GetShape() != nullptr && negative)
    {
        m_NegativeSizeWarning.text = kNegativeSizeText;
        m_NegativeSizeWarning.object = GetInstanceID();
        m_NegativeSizeWarning.warning = true;
        m_DeferredMessageMayWait = true;
        PhysicsManager::AddDeferredMessage(m_NegativeSizeWarning);
    }
}

// Not const, because asking for the extents also posts or withdraws the warning.
Vector3f BoxCollider::GetScaledHalfExtents(const Vector3f& extra)
{
    bool negative = false;
    const Vector3f h = PositiveHalfExtents(extra, negative);
    RepostNegativeSizeWarning(negative);
    return h;
}

void BoxCollider::Create(Rigidbody* ignoredBody)
{
    if (GetShape() != nullptr)
        Cleanup();
    bool negative = false;
    const Vector3f h = PositiveHalfExtents(Vector3f(1.0f, 1.0f, 1.0f), negative);
    // A scale that is not finite gives no shape (and no NaN geometry to the
    // kit): the pose check names the object.
    if (!IsFiniteShapeVector(h))
    {
        // There is no shape on this path, so the call can withdraw an older warning but not post
        // one.
        RepostNegativeSizeWarning(negative);
        Matrix4x4f ignored;
        if (Transform* transform = GetColliderTransform())
            CalculateRelativeMatrix(*transform, ignored);
        return;
    }
    CreateWithGeometry(PxBoxGeometry(ToPx(h)), ignoredBody);
    // The warning waits on a shape: posted once there is one.
    RepostNegativeSizeWarning(negative);
}

// Changes the geometry in place and leaves the mass to the caller. A scale that is not finite
// keeps the last good geometry.
void BoxCollider::ScaleChanged()
{
    PxBoxGeometry box;
    if (GetShape() == nullptr || !GetShape()->getBoxGeometry(box))
        return;
    const Vector3f h = GetScaledHalfExtents();
    if (!IsFiniteShapeVector(h))
        return;
    box.halfExtents = ToPx(h);
    GetShape()->setGeometry(box);
}

void BoxCollider::Cleanup()
{
    // The warning belongs to the shape and must not outlive it.
    WithdrawNegativeSizeWarning();
    Collider::Cleanup();
}

void BoxCollider::SetSize(const Vector3f& size)
{
    m_Size = size;
    if (GetShape() == nullptr)
        return;
    // The mass depends on the geometry, so the shape is resized before the body is updated.
    ScaleChanged();
    UpdateMassOfRigidbody();
}

// Takes the same path as a moved transform: TransformChanged leads to RePose, which places the
// shape and, because of the centre bit, updates the mass.
void BoxCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (GetShape() != nullptr)
        TransformChanged(kCenterChangeMask);
}

Matrix4x4f BoxCollider::CalculateTransform(const Transform& transform) const
{
    return CentredTransform(transform, m_Center);
}

void BoxCollider::PrefetchShapeInputs() const
{
    Collider::PrefetchShapeInputs();
    // Hints to the cache with no effect on results. They name the start of the centre and the end
    // of the size, in case the fields span two cache lines.
    __builtin_prefetch(&m_Center);
    __builtin_prefetch(&m_Size.z);
}

void BoxCollider::FetchPoseFromTransform()
{
    FetchCentredPose(*this, m_Center);
}

void BoxCollider::TransformChanged(uint32_t mask)
{
    Collider::TransformChanged(mask);
    RePose(*this, mask);
}

// ---------------------------------------------------------------------------
// SphereCollider

SphereCollider::SphereCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0.5f), m_Center(0.0f, 0.0f, 0.0f)
{
}

SphereCollider::~SphereCollider() = default;

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    // No branch on the version here: data of either version is read through the same two fields.
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius", kBoxHideFlags);
    StoredVector3f center{&m_Center};
    transfer.Transfer(center, "m_Center", kVectorNodeFlags);
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)

void SphereCollider::RegisterClass()
{
    RegisterObjectClass<SphereCollider>(true);
}

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void SphereCollider::CheckConsistency()
{
    Super::CheckConsistency();
    // A negative radius is kept as it is, since GetScaledRadius takes the absolute value.
    if (!std::isfinite(m_Radius))
        m_Radius = 0.5f;
    if (!IsFiniteShapeVector(m_Center))
        m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void SphereCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (GetShape() != nullptr)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Super::AwakeFromLoad(mode);
}

// A sphere cannot stretch, so the largest axis decides: radius 0.5 with scale (1, -3, 2) gives
// 1.5. The sign is dropped without a warning, and a scale of zero gives kMinRadius.
float SphereCollider::GetScaledRadius(const Vector3f& extra) const
{
    const Vector3f s = GetTransformLossyScale();
    const float largest = std::max({std::fabs(s.x * extra.x), std::fabs(s.y * extra.y), std::fabs(s.z * extra.z)});
    return std::max(std::fabs(m_Radius * largest), kMinRadius);
}

void SphereCollider::Create(Rigidbody* ignoredBody)
{
    if (GetShape() != nullptr)
        Cleanup();
    const float r = GetScaledRadius();
    if (!std::isfinite(r))
    {
        // Called for its check of the pose, as in the box; the matrix itself is not used.
        Matrix4x4f ignored;
        if (Transform* transform = GetColliderTransform())
            CalculateRelativeMatrix(*transform, ignored);
        return;
    }
    CreateWithGeometry(PxSphereGeometry(r), ignoredBody);
}

void SphereCollider::ScaleChanged()
{
    PxSphereGeometry sphere;
    if (GetShape() == nullptr || !GetShape()->getSphereGeometry(sphere))
        return;
    const float r = GetScaledRadius();
    // The shape keeps its previous radius when the new one is not finite.
    if (!std::isfinite(r))
        return;
    sphere.radius = r;
    GetShape()->setGeometry(sphere);
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (GetShape() == nullptr)
        return;
    ScaleChanged();
    UpdateMassOfRigidbody();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (GetShape() != nullptr)
        TransformChanged(kCenterChangeMask);
}

// Worked out from the transform and not from the shape's pose, so it does not depend on the actor
// having been moved yet. Radius 0.5 at scale 2 reaches 1 unit from the centre each way.
AABB SphereCollider::GetBounds() const
{
    Transform* transform = GetColliderTransform();
    if (GetShape() == nullptr || transform == nullptr)
        return Collider::GetBounds();
    const float r = GetScaledRadius();
    return AABB(transform->TransformPoint(m_Center), Vector3f(r, r, r));
}

Matrix4x4f SphereCollider::CalculateTransform(const Transform& transform) const
{
    return CentredTransform(transform, m_Center);
}

void SphereCollider::FetchPoseFromTransform()
{
    FetchCentredPose(*this, m_Center);
}

void SphereCollider::TransformChanged(uint32_t mask)
{
    Collider::TransformChanged(mask);
    RePose(*this, mask);
}

// ---------------------------------------------------------------------------
// Capsules

namespace CapsuleGeometry
{
// The height is measured from tip to tip, and the length is what remains between the two end
// spheres. Height 2, radius 0.5, direction 1 and scale (1, 3, 2) give h = 6 and r = 0.5 * 2 = 1,
// so the length is 4. If the end spheres use up the height, the length falls to kMinRadius and the
// capsule is almost a sphere.
void GetScaledRadiusAndLength(const CapsuleRecord& capsule, const Vector3f& scale, float& outRadius, float& outLength)
{
    const float s[3] = {scale.x, scale.y, scale.z};
    // Clamped so that the axis stays a valid index into s.
    const int32_t d = std::clamp(capsule.direction, 0, 2);
    const float h = std::max(std::fabs(capsule.height * s[d]), kMinRadius);
    const float r = capsule.radius * std::max(std::fabs(s[(d + 1) % 3]), std::fabs(s[(d + 2) % 3]));
    outLength = std::max(h - 2.0f * r, kMinRadius);
    outRadius = std::max(r, kMinRadius);
}

// PhysX capsules lie along their local x axis, so direction 0 needs no turn. Direction 1 turns by
// -90 degrees about z and direction 2 by 90 degrees about y. The axis ends up pointing to the
// negative side, which makes no difference to a symmetric capsule.
Quaternionf GetDirectionRotation(const CapsuleRecord& capsule)
{
    switch (capsule.direction)
    {
        case 1:
            return Quaternionf(0.0f, 0.0f, -0.70710677f, 0.70710677f);
        case 2:
            return Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
        default:
            return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    }
}

Matrix4x4f GetWorldPose(const CapsuleRecord& capsule, const Transform& transform)
{
    Matrix4x4f pose;
    // The order matters: the capsule is first turned onto its axis and then by the object's
    // rotation. Scale affects the centre here, while the size takes it in
    // GetScaledRadiusAndLength.
    pose.SetTR(transform.TransformPoint(capsule.center), transform.GetRotation() * GetDirectionRotation(capsule));
    return pose;
}
}  // namespace CapsuleGeometry
