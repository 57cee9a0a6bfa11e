// The collider kinds of this system: BoxCollider (class 65) and
// SphereCollider (class 135). Each turns its stored size (radius) and
// centre, with the world scale of its Transform, into kit geometry and keeps
// the shape's geometry and pose in step with later changes. The box posts
// its negative-size warning for the next fixed step.
//
// CapsuleGeometry holds the capsule rules other parts apply to capsule
// records (no capsule collider class is registered). Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Physics/Collider.h"

class BoxCollider : public Collider
{
    QUARN_DECLARE_OBJECT_CLASS(BoxCollider, Collider, CLASS_BoxCollider)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    BoxCollider(MemoryLabel label, ObjectCreationMode mode);
    // Withdraws both warnings.
    ~BoxCollider() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    // A size that is not finite becomes (1, 1, 1).
    void CheckConsistency() override;
    void Create(Rigidbody* ignoredBody) override;
    void ScaleChanged() override;
    void Cleanup() override;
    Matrix4x4f CalculateTransform(const Transform& transform) const override;
    void TransformChanged(uint32_t mask) override;
    void FetchPoseFromTransform() override;

    const Vector3f& GetSize() const { return m_Size; }
    const Vector3f& GetCenter() const { return m_Center; }
    // With a shape the geometry is replaced and the mass updated, also when
    // the value did not change.
    void SetSize(const Vector3f& size);
    void SetCenter(const Vector3f& center);
    // m_Size x lossy scale x extra / 2, made positive (the negative-size
    // warning posted when that changed anything) and at least 2^-23.
    Vector3f GetScaledHalfExtents(const Vector3f& extra = Vector3f(1.0f, 1.0f, 1.0f));
    const DeferredPhysicsMessage& GetNegativeSizeWarning() const { return m_NegativeSizeWarning; }

    static void RegisterClass();

protected:
    void PrefetchShapeInputs() const override;

private:
    // The half extents as GetScaledHalfExtents gives them; negative tells
    // whether making them positive changed anything.
    Vector3f PositiveHalfExtents(const Vector3f& extra, bool& negative) const;
    // Drops the negative-size warning, posted again when negative and the
    // collider has a shape.
    void RepostNegativeSizeWarning(bool negative);
    void WithdrawNegativeSizeWarning();

    Vector3f m_Center;
    Vector3f m_Size;
    DeferredPhysicsMessage m_NegativeSizeWarning;
};

class SphereCollider : public Collider
{
    QUARN_DECLARE_OBJECT_CLASS(SphereCollider, Collider, CLASS_SphereCollider)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    SphereCollider(MemoryLabel label, ObjectCreationMode mode);
    ~SphereCollider() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    // A radius or centre that is not finite becomes the default.
    void CheckConsistency() override;
    AABB GetBounds() const override;
    void Create(Rigidbody* ignoredBody) override;
    void ScaleChanged() override;
    Matrix4x4f CalculateTransform(const Transform& transform) const override;
    void TransformChanged(uint32_t mask) override;
    void FetchPoseFromTransform() override;

    float GetRadius() const { return m_Radius; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius);
    void SetCenter(const Vector3f& center);
    // |radius x the largest absolute scale component|, at least 1e-5.
    float GetScaledRadius(const Vector3f& extra = Vector3f(1.0f, 1.0f, 1.0f)) const;

    static void RegisterClass();

private:
    float m_Radius;
    Vector3f m_Center;
};

// A capsule as stored: radius, full height including both caps, direction
// (0 X, 1 Y, 2 Z) and centre.
struct CapsuleRecord
{
    float radius = 0.5f;
    float height = 2.0f;
    int32_t direction = 1;
    Vector3f center = Vector3f(0.0f, 0.0f, 0.0f);
};

namespace CapsuleGeometry
{
// The scaled radius and cylinder length (height - 2 r), each at least 1e-5;
// scale is the lossy world scale times the extra scale.
void GetScaledRadiusAndLength(const CapsuleRecord& capsule, const Vector3f& scale, float& outRadius,
                              float& outLength);
// The rotation that turns the kit's X-axis capsule onto the direction.
Quaternionf GetDirectionRotation(const CapsuleRecord& capsule);
// The capsule's world pose on the transform: at the transformed centre,
// turned by the transform's rotation and then the direction's, so that its
// first axis runs along the capsule.
Matrix4x4f GetWorldPose(const CapsuleRecord& capsule, const Transform& transform);
}  // namespace CapsuleGeometry
