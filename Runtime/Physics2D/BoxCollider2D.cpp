/*
 * Holds a rectangle's size in the collider's local units and turns it, together with the base
 * class's offset, into one four-point Box2D polygon. SetSize and the polygon message change the
 * values and go through Recreate, which removes the old fixtures and comes back to CreateShapes.
 * There the corners are moved into the space of the body chosen by CalculateBodyTransform, and
 * CreateFixtures attaches the result. Transform scale enters only in that step, so the stored size
 * doesn't change with it.
 */
#include "Runtime/Physics2D/BoxCollider2D.h"

#include <algorithm>
#include <cmath>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Meshes/SpriteGeometry/Polygon2D.h"
#include "Runtime/Physics2D/Collider2DRendererServices.h"
#include "Runtime/Physics2D/ColliderConvexPolygons.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr float kMinBoxSide = 1e-4f;
// Compared with a squared length, so it stands for a change of about 1e-5 units.
constexpr float kBoxSizeChangeSquared = 9.9999994e-11f;
}  // namespace

BoxCollider2D::BoxCollider2D(MemoryLabel label, ObjectCreationMode mode)
    : Collider2D(label, mode), m_Size(1.0f, 1.0f)
{
}

BoxCollider2D::~BoxCollider2D() = default;

template<class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The wrapper holds a pointer to m_Size, so reading through it writes straight into the
    // member.
    Collider2DVector size{&m_Size};
    transfer.Transfer(size, "m_Size", kCollider2DVectorMetaFlags);
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // The first layout kept the offset as a centre.
        Collider2DVector centre{&m_Offset};
        transfer.Transfer(centre, "m_Center");
        if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
            m_Offset = Vector2f(0.0f, 0.0f);
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider2D)

void BoxCollider2D::RegisterClass()
{
    RegisterObjectClass<BoxCollider2D>(true);
}

void BoxCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1.0f, 1.0f);
}

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // One side that is not finite resets both, so a size of (NaN, 3) becomes (1, 1), while (0, 3)
    // becomes (1e-4, 3).
    if (std::isfinite(m_Size.x) && std::isfinite(m_Size.y))
    {
        m_Size.x = std::max(m_Size.x, kMinBoxSide);
        m_Size.y = std::max(m_Size.y, kMinBoxSide);
    }
    else
    {
        m_Size = Vector2f(1.0f, 1.0f);
    }
}

void BoxCollider2D::ResetFromContext()
{
    Collider2DRendererServices* services = GetCollider2DRendererServices();
    GameObject* gameObject = GetGameObjectPtr();
    Vector3f centre, extent;
    // Without services, a game object or renderer bounds, the size and offset keep the values they
    // had.
    if (services == nullptr || gameObject == nullptr || !services->GetRendererLocalBounds(*gameObject, centre, extent))
        return;
    m_Size = Vector2f(2.0f * extent.x, 2.0f * extent.y);
    m_Offset = Vector2f(centre.x, centre.y);
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    const float dx = size.x - m_Size.x;
    const float dy = size.y - m_Size.y;
    // Written as a negated comparison so that a NaN size also returns here. A step of 0.000005 on
    // one side squares to 2.5e-11 and is ignored; 0.00002 squares to 4e-10 and rebuilds.
    if (!(dx * dx + dy * dy > kBoxSizeChangeSquared))
        return;
    m_Size = Vector2f(std::max(size.x, kMinBoxSide), std::max(size.y, kMinBoxSide));
    Recreate(true, nullptr);
}

void BoxCollider2D::OnSetPolygon2D(const Polygon2D& polygon)
{
    bool any = false;
    Vector2f low, high;
    for (const Polygon2D::TPath& path : polygon.GetPaths())
    {
        for (const Vector2f& p : path)
        {
            // The first point seeds both corners, so no artificial starting bounds are needed.
            // Points (0, 0), (4, 1) and (2, 3) give an offset of (2, 1.5) and a size of (4, 3).
            if (!any)
            {
                low = high = p;
                any = true;
                continue;
            }
            low = Vector2f(std::min(low.x, p.x), std::min(low.y, p.y));
            high = Vector2f(std::max(high.x, p.x), std::max(high.y, p.y));
        }
    }
    // A polygon without points leaves the collider as it was.
    if (!any)
        return;
    SetOffset(Vector2f((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f));
    SetSize(Vector2f(high.x - low.x, high.y - low.y));
}

void BoxCollider2D::CreateShapes(const Rigidbody2D* excluded)
{
    if (!IsInActiveGameObject())
        return;
    Matrix4x4f matrix;
    b2Body* body = CalculateBodyTransform(excluded, matrix);
    if (body == nullptr)
        return;
    // The corners run counter-clockwise from the lower left. A size of (2, 1) at offset (0.5, 0)
    // gives (-0.5, -0.5), (1.5, -0.5), (1.5, 0.5) and (-0.5, 0.5) before the matrix is applied.
    const float hw = m_Size.x * 0.5f;
    const float hh = m_Size.y * 0.5f;
    const Vector2f corners[4] = {
        Vector2f(m_Offset.x - hw, m_Offset.y - hh),
        Vector2f(m_Offset.x + hw, m_Offset.y - hh),
        Vector2f(m_Offset.x + hw, m_Offset.y + hh),
        Vector2f(m_Offset.x - hw, m_Offset.y + hh),
    };
    Vector2f points[4];
    for (int i = 0; i < 4; ++i)
    {
        const Vector2f& c = corners[i];
        points[i] = Vector2f(matrix.Get(0, 0) * c.x + matrix.Get(0, 1) * c.y + matrix.Get(0, 3),
                             matrix.Get(1, 0) * c.x + matrix.Get(1, 1) * c.y + matrix.Get(1, 3));
    }
    // Corners the matrix has collapsed or bent into an unacceptable polygon produce no fixture;
    // the collider then simply has none until a later rebuild succeeds.
    if (!IsAcceptedConvexPolygon(points, 4))
        return;
    // The shape can live on the stack because Box2D clones it when the fixture is created.
    b2PolygonShape shape;
    SetAcceptedPolygonShape(shape, points, 4, GetPolygonSkinRadius());
    b2FixtureDef def;
    def.shape = &shape;
    CreateFixtures(matrix, def, body, nullptr, 0);
}
