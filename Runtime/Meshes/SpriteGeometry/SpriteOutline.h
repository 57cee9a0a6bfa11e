// Sprite outlines: closed paths traced around the opaque pixels of an RGBA32
// pixel array (outer contours and, optionally, holes), in pixel-corner
// coordinates (pixel (x, y) spans the corners (x, y) to (x + 1, y + 1); row y
// counts from the first row of the array). Each path is reduced to its
// corners, pushed one pixel outwards along its vertex normals and simplified
// to a detail level; the result is rounded to whole corners.
//
// The sprite code runs OutlineGenerator::Generate on a fresh generator with
// its texture rectangle's pixels, then reads the paths as polygon paths
// (CopyOutlinePathWithoutRedundantPoints), as a triangle list
// (TriangulateOutlinePaths, SpriteOutlineTriangulation.h) and as a rectangle
// (GetOutlinePathsBounds). Everything runs on the caller's thread; nothing is
// kept between runs.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"

struct ColorRGBA32;
struct Rectf;

// A bit per cell of a width x height grid; cell (x, y) is bit x + y * width,
// held in 32-bit words (bits past the last cell stay 0). Every accessor
// ignores coordinates outside the grid (Test answers false there).
class OutlineBitGrid
{
public:
    OutlineBitGrid();

    // Sets the grid to width x height cells, all clear. False (and an empty
    // grid) when a side is negative.
    bool Resize(int width, int height);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

    void Set(int x, int y);
    void Toggle(int x, int y);
    void Clear(int x, int y);
    bool Test(int x, int y) const;
    // The lowest set bit index (x + y * width), or -1 when no bit is set.
    int64_t FindFirstSet() const;

    // Builds the corner grid of a pixel array: a pixel is solid when its
    // alpha is above alphaTolerance; with extrude > 0 every pixel within that
    // city-block distance of a solid one becomes solid; the grid then has
    // (width + 1) x (height + 1) corners, each solid pixel setting its four.
    // False (and an empty grid) for an empty or missing pixel array.
    bool Build(const ColorRGBA32* pixels, int width, int height, uint8_t alphaTolerance, int extrude);

private:
    int m_Width;
    int m_Height;
    dynamic_array<uint32_t> m_Bits;
};

struct OutlineVertex
{
    Vector2f position;
    Vector2f normal;
    int32_t side = 0;        // +1: on the outer side of its neighbours' chord (cut off), -1: moved away
    float error = 0.0f;      // accumulated cost of the neighbours removed next to it
    float cost = 0.0f;       // cost of removing it; negative: not removable now
    float move = 0.0f;       // distance its neighbours move when it is removed by moving
};

enum
{
    kOutlineOuter = '+',
    kOutlineHole = '-',
};

class OutlinePath
{
public:
    explicit OutlinePath(MemoryLabel label = kMemDefault);
    // Builds a path from traced corner points: corner reduction, chord
    // subdivision, vertex normals, the move by normal * offset, bounds, and
    // the saved copy simplification restarts from.
    OutlinePath(const Vector2f* points, size_t count, int imageWidth, int imageHeight, int kind, float area,
                float offset, MemoryLabel label = kMemDefault);

    // Stores the image size and recomputes the bounds.
    void SetSize(int width, int height);
    // Makes the path of given points as they are (a caller's outline, not a
    // traced one): no reduction, no move; the saved vertices follow.
    void SetPoints(const Vector2f* points, size_t count, int width, int height);
    void CalculateBounds();
    void CalculateVertexNormal(int i);

    // Simplification (mode 1 is the only mode; detail in 0..1): starts again
    // from the saved vertices each time.
    void Simplify(int mode, float detail);
    void CalculateVertexSide(int i);
    void CalculateCutCost(int i);
    void CalculateMoveCost(int i);
    int FindCheapestVertex() const;
    bool RemoveCheapestVertex();
    bool SegmentCrossesPath(const Vector2f& p, const Vector2f& q) const;
    void ClipToBounds();

    dynamic_array<OutlineVertex> vertices;
    int imageWidth = 0;
    int imageHeight = 0;
    int kind = kOutlineOuter;
    float area = 0.0f;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    dynamic_array<OutlineVertex> savedVertices;
    dynamic_array<int32_t> queue;

private:
    void ReduceToCorners(const Vector2f* points, int count, dynamic_array<int32_t>& outCorners) const;
};

typedef dynamic_array<OutlinePath> OutlinePaths;

class OutlineGenerator
{
public:
    OutlineGenerator();

    // Appends the traced, simplified and rounded paths of a width x height
    // pixel array (rows one after another; only alpha is read). detail < 0
    // picks the detail from the outlines (and drops holes under a quarter of
    // the image); offset moves every vertex that far outwards before
    // simplification (the sprite code passes 1).
    void Generate(const ColorRGBA32* pixels, int width, int height, uint8_t alphaTolerance, bool holeDetection,
                  int extrude, int mode, float detail, float offset = 1.0f);

    // The steps of Generate, for callers that trace without simplifying:
    // builds the reference and the working corner grids...
    bool BuildGrids(const ColorRGBA32* pixels, int width, int height, uint8_t alphaTolerance, int extrude);
    // ...then traces the next contour of the working grid and removes it
    // from there (its holes appear as set corners). False when none is left.
    // Contours of |area| < 4 come back with no points. Outer contours come
    // back with positive shoelace area, holes with negative; outArea >= 0.
    bool TraceNextContour(dynamic_array<Vector2f>& outPoints, int& outKind, float& outArea);

    OutlinePaths& GetPaths() { return m_Paths; }
    const OutlinePaths& GetPaths() const { return m_Paths; }

    // The working grid (for tests of the contour clearing).
    const OutlineBitGrid& GetWorkingGrid() const { return m_Working; }

private:
    bool FindNextContourPoint(const Vector2f& previous, const Vector2f& current, Vector2f& outNext) const;
    void ClearTracedContour(const dynamic_array<Vector2f>& points);

    OutlinePaths m_Paths;
    OutlineBitGrid m_Reference;
    OutlineBitGrid m_Working;
};

// The outline as the sprite code asks for it, from its rectangle's pixels:
// extrude clamped to 1..32 (0 gives 1), and the user's detail (0: fewest
// vertices, 1: most) turned into the generator's, 1 - clamp(detail, 0, 1),
// while a negative detail asks for automatic detail. Offset 1.
void GenerateSpriteOutline(OutlineGenerator& generator, const ColorRGBA32* pixels, int width, int height,
                           uint8_t alphaTolerance, bool holeDetection, unsigned extrude, int mode, float userDetail);

// The detail automatic detail picks for paths whose signed area (outer
// positive, holes negative) adds up to totalArea.
float CalculateAutomaticOutlineDetail(const OutlinePaths& paths, float totalArea);

// The rectangle around every path's bounds; false (rectangle untouched) when
// there is no path.
bool GetOutlinePathsBounds(const OutlinePaths& paths, Rectf& outRect);
