/*
 * Stores a set of closed paths and turns them into Box2D polygon fixtures. Loading, resetting and
 * the path setters all write m_Points; the setters also drop non-finite values and then call
 * Recreate, while CreateShapes reads the paths when fixtures are to be built. CreateShapes finds
 * the body and its matrix first, has BuildPolygonColliderShapes cut the paths into convex pieces,
 * and passes these to CreateFixtures. Serialization goes through the small field structs below,
 * which fix the stored names and layout apart from the runtime Polygon2D type.
 */
#include "Runtime/Physics2D/PolygonCollider2D.h"

#include <algorithm>
#include <cmath>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2DRendererServices.h"
#include "Runtime/Physics2D/ColliderConvexPolygons.h"
#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// The sprite outline the collider fits to: alpha tolerance 200, holes
// detected, detail 0.25.
constexpr float kFitAlphaTolerance = 200.0f;
constexpr float kFitDetail = 0.25f;

// One stored point: "Vector2f" ("x", "y"), the node flagged 0x200000.
struct PolygonPathPoint
{
    float x = 0.0f;
    float y = 0.0f;

    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Only a type tree build has a current node to flag; the constexpr test keeps this access
        // out of the other transfer kinds.
        if constexpr (TransferFunction::IsBuildingTypeTree())
            transfer.GetCurrentNode()->m_MetaFlag |= kCollider2DVectorMetaFlags;
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

// The stored polygon: "Polygon2D" with "m_Paths", a vector of paths, each a
// vector of points (binary: path count, then per path its point count and
// float pairs).
struct PolygonPathsField
{
    static const char* GetTypeString() { return "Polygon2D"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(paths, "m_Paths");
    }
    dynamic_array<dynamic_array<PolygonPathPoint>> paths = dynamic_array<dynamic_array<PolygonPathPoint>>(kMemTempAlloc);
};
}  // namespace

PolygonCollider2D::PolygonCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode)
{
    m_Points.ClearPaths();
}

PolygonCollider2D::~PolygonCollider2D() = default;

// The paths are copied into a temporary field before the shared Transfer call when not reading,
// and copied back out after it when reading. Both directions therefore share one layout under the
// name "m_Points".
template<class TransferFunction>
void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    PolygonPathsField field;
    if constexpr (!TransferFunction::IsReading())
    {
        field.paths.reserve(m_Points.GetPathCount());
        for (const Polygon2D::TPath& path : m_Points.GetPaths())
        {
            dynamic_array<PolygonPathPoint>& stored = field.paths.emplace_back(kMemTempAlloc);
            stored.reserve(path.size());
            for (const Vector2f& p : path)
                stored.push_back(PolygonPathPoint{p.x, p.y});
        }
    }
    transfer.Transfer(field, "m_Points");
    if constexpr (TransferFunction::IsReading())
    {
        // The count is set first because SetPath reports an error for an index out of range. A
        // stored count of 0 leaves no paths.
        m_Points.SetPathCount(field.paths.size());
        Polygon2D::TPath path(kMemTempAlloc);
        for (size_t i = 0; i < field.paths.size(); ++i)
        {
            path.clear();
            for (const PolygonPathPoint& p : field.paths[i])
                path.push_back(Vector2f(p.x, p.y));
            m_Points.SetPath(static_cast<int>(i), path);
        }
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(PolygonCollider2D)

void PolygonCollider2D::RegisterClass()
{
    RegisterObjectClass<PolygonCollider2D>(true);
    // Data that holds the polygon under the name "m_Poly" is accepted for "m_Points".
    RegisterAllowedNameConversion("PolygonCollider2D", "m_Poly", "m_Points");
}

void PolygonCollider2D::Reset()
{
    Super::Reset();
    m_Points.ClearPaths();
}

void PolygonCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Points.RemoveInvalidPoints();
}

void PolygonCollider2D::ResetFromContext()
{
    GameObject* gameObject = GetGameObjectPtr();
    Collider2DRendererServices* services = GetCollider2DRendererServices();
    if (gameObject != nullptr && services != nullptr)
    {
        if (Sprite* sprite = services->GetSpriteRendererSprite(*gameObject))
        {
            m_Points.GenerateFromSprite(*sprite, Vector2f(0.0f, 0.0f), kFitAlphaTolerance, true, kFitDetail);
            // A fit that yields no path falls through to the pentagon, so the collider does not
            // end up empty.
            if (m_Points.GetPathCount() > 0)
                return;
        }
    }
    Vector3f centre(0.0f, 0.0f, 0.0f), extent(0.0f, 0.0f, 0.0f);
    const bool bounds = gameObject != nullptr && services != nullptr &&
                        services->GetRendererLocalBounds(*gameObject, centre, extent);
    // The larger half-size is the radius on both axes: extents (2, 0.5) give a radius of 2, so the
    // pentagon can reach past the shorter side.
    float radius = bounds ? std::max(extent.x, extent.y) : 1.0f;
    // Written as a negated comparison so that NaN as well as zero falls back to 1. The centre of
    // the bounds is still used in that case.
    if (!(radius > 0.0f))
        radius = 1.0f;
    if (!bounds)
        centre = Vector3f(0.0f, 0.0f, 0.0f);
    m_Points.CreateRegularPolygon(5, Vector2f(radius, radius), Vector2f(centre.x, centre.y));
}

void PolygonCollider2D::SetPath(int index, const Polygon2D::TPath& points)
{
    m_Points.SetPath(index, points);
    m_Points.RemoveInvalidPoints();
    Recreate(true, nullptr);
}

void PolygonCollider2D::SetPaths(const Polygon2D::TPaths& paths)
{
    // Path count, paths and point cleanup all come before the single Recreate, so the fixtures are
    // built once from the complete outline and not once per path.
    m_Points.SetPathCount(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        m_Points.SetPath(static_cast<int>(i), paths[i]);
    m_Points.RemoveInvalidPoints();
    Recreate(true, nullptr);
}

// An empty polygon changes nothing. Paths of this collider after path 0 stay as they are.
void PolygonCollider2D::OnSetPolygon2D(const Polygon2D& polygon)
{
    if (polygon.GetPathCount() == 0)
        return;
    SetPath(0, polygon.GetPath(0));
}

void PolygonCollider2D::CreateShapes(const Rigidbody2D* excluded)
{
    if (!IsInActiveGameObject())
        return;
    const Polygon2D::TPaths& paths = m_Points.GetPaths();
    // Path 0 decides for the whole collider: with fewer than 3 points there, no fixture is made
    // even if later paths are valid.
    if (paths.empty() || paths[0].size() < 3)
        return;
    Matrix4x4f matrix;
    b2Body* body = CalculateBodyTransform(excluded, matrix);
    if (body == nullptr)
        return;
    dynamic_array<b2PolygonShape> shapes(kMemTempAlloc);
    size_t points = 0;
    if (!BuildPolygonColliderShapes(paths, m_Offset, matrix, GetPolygonSkinRadius(), shapes, &points))
    {
        const GameObject* gameObject = GetGameObjectPtr();
        LogFormat(kLogModeError, GetInstanceID(),
                  "Cannot create 2D polygon collider shapes on '%s' as its paths hold %zu points; at most %d are "
                  "taken.\n",
                  gameObject != nullptr ? gameObject->GetName() : "", points, static_cast<int>(kMaxColliderOutlinePoints));
        return;
    }
    // The build can succeed and still give no piece, which is not logged as an error.
    if (shapes.empty())
        return;
    // CreateFixtures takes an array of base pointers. They point into shapes, so shapes must not
    // grow or go away before that call has returned.
    dynamic_array<const b2Shape*> pieces(kMemTempAlloc);
    pieces.reserve(shapes.size());
    for (const b2PolygonShape& shape : shapes)
        pieces.push_back(&shape);
    b2FixtureDef def;
    CreateFixtures(matrix, def, body, pieces.data(), static_cast<int32_t>(pieces.size()));
}
