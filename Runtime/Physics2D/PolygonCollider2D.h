// PolygonCollider2D (class 60): any number of closed paths (`m_Points`),
// read with the odd winding rule and cut into convex pieces of at most 8
// vertices (ColliderConvexPolygons.h), one Box2D polygon fixture each.
#pragma once

#include "Runtime/Meshes/SpriteGeometry/Polygon2D.h"
#include "Runtime/Physics2D/Collider2D.h"

class PolygonCollider2D : public Collider2D
{
    QUARN_DECLARE_OBJECT_CLASS(PolygonCollider2D, Collider2D, CLASS_PolygonCollider2D)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    PolygonCollider2D(MemoryLabel label, ObjectCreationMode mode);
    ~PolygonCollider2D() override;

    // Non-finite points become (0, 0).
    void CheckConsistency() override;
    // No paths.
    void Reset() override;
    // The sprite renderer's sprite outline when it gives a path; else a
    // regular pentagon over the renderer bounds (radius 1 at the origin
    // without them).
    void ResetFromContext() override;
    void CreateShapes(const Rigidbody2D* excluded) override;
    // Path 0 becomes the given polygon's path 0.
    void OnSetPolygon2D(const Polygon2D& polygon) override;
    virtual const Polygon2D& GetPolygon() const { return m_Points; }

    // Polygon2D::SetPath (its error for an index out of range), then every
    // non-finite point becomes (0, 0) and the collider is rebuilt.
    void SetPath(int index, const Polygon2D::TPath& points);
    size_t GetPathCount() const { return m_Points.GetPathCount(); }
    // Replaces every path (for loading tools and tests), then as SetPath.
    void SetPaths(const Polygon2D::TPaths& paths);

    static void RegisterClass();

private:
    Polygon2D m_Points;
};
