// BoxCollider2D (class 61): a rectangle of `m_Size` about the collider's
// offset, one Box2D polygon (with the settings' skin radius) in body space.
#pragma once

#include "Runtime/Physics2D/Collider2D.h"

class BoxCollider2D : public Collider2D
{
    QUARN_DECLARE_OBJECT_CLASS(BoxCollider2D, Collider2D, CLASS_BoxCollider2D)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    BoxCollider2D(MemoryLabel label, ObjectCreationMode mode);
    ~BoxCollider2D() override;

    // Both sides raised to at least 1e-4 when finite; otherwise (1, 1).
    void CheckConsistency() override;
    void Reset() override;
    // With renderer bounds: size twice their extent, offset their centre.
    void ResetFromContext() override;
    void CreateShapes(const Rigidbody2D* excluded) override;
    // The bounding rectangle of every point of every path: offset its
    // centre, size its width and height.
    void OnSetPolygon2D(const Polygon2D& polygon) override;

    const Vector2f& GetSize() const { return m_Size; }
    // Changes of a squared length of at most 1e-10 do nothing; each side is
    // raised to at least 1e-4.
    void SetSize(const Vector2f& size);

    static void RegisterClass();

private:
    Vector2f m_Size;
};
