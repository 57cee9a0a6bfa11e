// CircleCollider2D (class 58): a circle of `m_Radius` about the collider's
// offset, scaled by the larger of the transform's lossy world scale's |x|
// and |y|, one Box2D circle in body space.
#pragma once

#include "Runtime/Physics2D/Collider2D.h"

class CircleCollider2D : public Collider2D
{
    QUARN_DECLARE_OBJECT_CLASS(CircleCollider2D, Collider2D, CLASS_CircleCollider2D)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    CircleCollider2D(MemoryLabel label, ObjectCreationMode mode);
    ~CircleCollider2D() override;

    // Radius clamped to [1e-4, 1e6].
    void CheckConsistency() override;
    void Reset() override;
    // With renderer bounds: radius the larger extent, offset their centre.
    void ResetFromContext() override;
    void CreateShapes(const Rigidbody2D* excluded) override;

    float GetRadius() const { return m_Radius; }
    // Changes of at most 1e-6 do nothing; the radius is clamped to
    // [1e-4, 1e6] and the collider rebuilt only when it has fixtures.
    void SetRadius(float radius);

    static void RegisterClass();

private:
    float m_Radius;
};
