// Polygon2D: the editable shape of the polygon 2D collider, a list of closed
// paths of 2D points in the collider's local space (a path's last point
// joins its first). A new one holds the square (-1,-1), (-1,1), (1,1), (1,-1).
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"

namespace Quarn
{
class Sprite;
}
using Quarn::Sprite;

class Polygon2D
{
public:
    typedef dynamic_array<Vector2f> TPath;
    typedef dynamic_array<TPath> TPaths;

    Polygon2D();

    // One path: the default square.
    void Reset();

    // Replaces path 'index' by a copy of points. Index 0 of a polygon without
    // paths creates its first path; any other index outside 0..count-1 logs
    // "Failed setting path. Index is out of bounds." and changes nothing.
    void SetPath(int index, const TPath& points);

    size_t GetPathCount() const { return m_Paths.size(); }
    const TPath& GetPath(size_t index) const { return m_Paths[index]; }
    size_t GetTotalPointCount() const;
    const TPaths& GetPaths() const { return m_Paths; }
    // Removes every path (last first).
    void ClearPaths();
    // Appends empty paths or drops paths from the end.
    void SetPathCount(size_t count);

    // Replaces the paths by the sprite's physics outline (its stored physics
    // shape, else an outline traced from its pixels, in units) and adds the
    // offset to every point unless it is exactly (0,0). Extrude 0 is passed
    // (the sprite takes it as 1). Without an installed outline source the
    // polygon is left without paths.
    void GenerateFromSprite(Sprite& sprite, const Vector2f& offset, float alphaTolerance, bool holeDetection,
                            float detail);

    // One path of n points around centre, the first straight above it and the
    // rest clockwise (x grows first): point i is
    // centre + (scale.x * sin(a_i), scale.y * cos(a_i)) with a_0 = 0 and the
    // step 2 * pi / n accumulated in float. n < 1 leaves the path empty.
    void CreateRegularPolygon(int n, const Vector2f& scale, const Vector2f& centre);

    // Every point with a NaN or infinite coordinate becomes (0,0).
    void RemoveInvalidPoints();

private:
    TPaths m_Paths;
};

// What Polygon2D asks of the sprite: its physics outline. The sprite layer
// installs itself; while none is installed GenerateFromSprite yields no
// paths.
class SpritePhysicsOutlineInterface
{
public:
    virtual ~SpritePhysicsOutlineInterface() {}
    // Fills outPaths (given empty) with the sprite's stored physics shape, or
    // with the outline traced from its texture rectangle (extrude 0 becoming
    // 1, detail as given), every point in units.
    virtual void GetPhysicsOutline(Sprite& sprite, float alphaTolerance, bool holeDetection,
                                   Polygon2D::TPaths& outPaths, int extrude, float detail) = 0;
};

// Installs the outline source (null uninstalls); returns the previous one.
SpritePhysicsOutlineInterface* SetSpritePhysicsOutlineInterface(SpritePhysicsOutlineInterface* source);
SpritePhysicsOutlineInterface* GetSpritePhysicsOutlineInterface();
