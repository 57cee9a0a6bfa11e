/*
 * Stores a local radius and builds one Box2D circle from it in the space of the collider's body.
 * The centre goes through the matrix from CalculateBodyTransform, while the radius is scaled
 * separately because a circle can't follow uneven scale. Radii pass through the same clamp when
 * checked, set, fitted to a renderer or scaled for the shape. Rebuilds run through the base
 * class's Recreate, which calls CreateShapes again.
 */
#include "Runtime/Physics2D/CircleCollider2D.h"

#include <algorithm>
#include <cmath>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2DRendererServices.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
constexpr float kMinCircleRadius = 1e-4f;
constexpr float kMaxCircleRadius = 1e6f;
constexpr float kRadiusChange = 1e-6f;

float ClampCircleRadius(float radius)
{
    // The negated test also catches NaN, which compares false with everything, so NaN, zero and
    // negative radii all become 1e-4.
    if (!(radius >= kMinCircleRadius))
        return kMinCircleRadius;
    return std::min(radius, kMaxCircleRadius);
}
}  // namespace

CircleCollider2D::CircleCollider2D(MemoryLabel label, ObjectCreationMode mode)
    : Collider2D(label, mode), m_Radius(0.5f)
{
}

CircleCollider2D::~CircleCollider2D() = default;

template<class TransferFunction>
void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius");
    // Older data reads its centre into the base class's offset, replacing whatever the base
    // transfer put there.
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        // The first layout kept the offset as a centre.
        Collider2DVector centre{&m_Offset};
        transfer.Transfer(centre, "m_Center");
        if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
            m_Offset = Vector2f(0.0f, 0.0f);
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(CircleCollider2D)

void CircleCollider2D::RegisterClass()
{
    RegisterObjectClass<CircleCollider2D>(true);
}

void CircleCollider2D::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
}

void CircleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Radius = ClampCircleRadius(m_Radius);
}

void CircleCollider2D::ResetFromContext()
{
    Collider2DRendererServices* services = GetCollider2DRendererServices();
    GameObject* gameObject = GetGameObjectPtr();
    Vector3f centre, extent;
    if (services == nullptr || gameObject == nullptr || !services->GetRendererLocalBounds(*gameObject, centre, extent))
        return;
    // The bounds' extent is half their size, so it serves as a radius directly: extents of (2, 1)
    // give 2, and the circle reaches the farther sides but not the corners.
    m_Radius = ClampCircleRadius(std::max(extent.x, extent.y));
    m_Offset = Vector2f(centre.x, centre.y);
}

void CircleCollider2D::SetRadius(float radius)
{
    // A NaN radius fails this comparison, goes on to the clamp and is stored as 1e-4.
    if (std::fabs(radius - m_Radius) <= kRadiusChange)
        return;
    m_Radius = ClampCircleRadius(radius);
    // Without fixtures the new radius is only stored, and the next CreateShapes picks it up.
    if (HasFixtures())
        Recreate(true, nullptr);
}

void CircleCollider2D::CreateShapes(const Rigidbody2D* excluded)
{
    if (!IsInActiveGameObject())
        return;
    Matrix4x4f matrix;
    b2Body* body = CalculateBodyTransform(excluded, matrix);
    if (body == nullptr)
        return;
    const Vector2f centre(matrix.Get(0, 0) * m_Offset.x + matrix.Get(0, 1) * m_Offset.y + matrix.Get(0, 3),
                          matrix.Get(1, 0) * m_Offset.x + matrix.Get(1, 1) * m_Offset.y + matrix.Get(1, 3));
    const Vector3f scale = GetColliderTransform()->GetWorldScaleLossy();
    // The larger axis wins and mirroring is ignored: a radius of 0.5 under a scale of (2, -3)
    // becomes 1.5.
    const float scaled = m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
    // A centre or radius that is not finite would reach the broad phase.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(scaled))
        return;
    // Clamped only after the finite check, because the clamp would turn an infinite radius into
    // 1e6 and NaN into 1e-4 and so hide them.
    const float radius = ClampCircleRadius(scaled);
    // Box2D copies the shape into the fixture, so a local one is enough.
    b2CircleShape shape;
    shape.m_p.Set(centre.x, centre.y);
    shape.m_radius = radius;
    b2FixtureDef def;
    def.shape = &shape;
    CreateFixtures(matrix, def, body, nullptr, 0);
}
