#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Meshes/SpriteRenderer/SpriteShape.h"
#include "Runtime/Meshes/SpriteRenderer/Testing/SpriteTestSupport.h"
#include "Runtime/Textures/Testing/ConsoleTextCapture.h"

using namespace spritetest;
using Quarn::kSpriteMeshTypeBit;

class Sprites_SpriteShape : public SpriteTest
{
protected:
    // A texture with an opaque square [x0, x1) x [y0, y1).
    Texture2D* MakeSquareTexture(int size, int x0, int y0, int x1, int y1)
    {
        return MakeTexture(size, size, [=](int x, int y) {
            return x >= x0 && x < x1 && y >= y0 && y < y1 ? ColorRGBAf(1, 1, 1, 1) : ColorRGBAf(0, 0, 0, 0);
        });
    }

    Sprite* MakeTightSprite(Texture2D* texture, const Rectf& rect, unsigned extrude = 0, float ppu = 1.0f)
    {
        Sprite* sprite = Make<Sprite>();
        sprite->Initialize(texture, rect, Vector2f(0.5f, 0.5f), ppu, extrude, Quarn::kSpriteMeshTypeTight,
                           Vector4f(0, 0, 0, 0), false, 1.0f, nullptr);
        sprite->AwakeFromLoad(kAwakeFromLoadDefault);
        return sprite;
    }
};

TEST_F(Sprites_SpriteShape, PixelRectanglesAreWholePixelsWithOnePixelOfOverhangAccepted)
{
    struct Case
    {
        Rectf rect;
        bool outside;
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        // Half-pixel origin: pixels 10 to 30, 21 columns.
        {Rectf{10.5f, 0, 20, 20}, false, 10, 0, 31, 20},
        // One pixel past the right edge: accepted and clamped.
        {Rectf{40, 0, 25, 10}, false, 40, 0, 64, 10},
        {Rectf{40, 0, 24.5f, 64.5f}, false, 40, 0, 64, 64},
        // Two pixels past it, a negative origin: nothing.
        {Rectf{40, 0, 26, 10}, true, 0, 0, 0, 0},
        {Rectf{-0.5f, 0, 10, 10}, true, 0, 0, 0, 0},
        // Not finite, or nothing left inside.
        {Rectf{NAN, 0, 10, 10}, true, 0, 0, 0, 0},
        {Rectf{0, 0, INFINITY, 10}, true, 0, 0, 0, 0},
        {Rectf{64.5f, 0, 0, 10}, true, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        const bool outside = Quarn::ComputeSpritePixelRect(64, 64, c.rect, x0, y0, x1, y1);
        EXPECT_EQ(c.outside, outside) << c.rect.x << " " << c.rect.width;
        if (!c.outside && !outside)
        {
            EXPECT_EQ(c.x0, x0);
            EXPECT_EQ(c.y0, y0);
            EXPECT_EQ(c.x1, x1);
            EXPECT_EQ(c.y1, y1);
        }
    }
}

TEST_F(Sprites_SpriteShape, ATightMeshCoversTheOpaquePixelsOnWholePixelsWithItsTightRectangle)
{
    // An opaque 20 x 10 block at (20, 30) of a 64 x 64 texture.
    Texture2D* texture = MakeSquareTexture(64, 20, 30, 40, 40);
    Sprite* sprite = MakeTightSprite(texture, Rectf{0, 0, 64, 64});
    const SharedSpriteRenderData& shared = *sprite->GetRenderData().PeekSharedData();
    ASSERT_GE(shared.vertices.size(), 3u);
    EXPECT_EQ(0u, shared.indices.size() % 3);
    EXPECT_NE(0u, sprite->GetRenderData().settingsRaw & kSpriteMeshTypeBit);
    // Pivot in the middle, 1 pixel per unit: positions + 32 are texture
    // pixels, all whole, all around the block grown by the outline.
    for (const SpriteVertex& v : shared.vertices)
    {
        const float x = v.pos.x + 32, y = v.pos.y + 32;
        EXPECT_EQ(std::floor(x), x);
        EXPECT_EQ(std::floor(y), y);
        EXPECT_GE(x, 17.0f);
        EXPECT_LE(x, 43.0f);
        EXPECT_GE(y, 27.0f);
        EXPECT_LE(y, 43.0f);
    }
    const Rectf& tight = sprite->GetRenderData().textureRect;
    EXPECT_LE(tight.x, 20.0f);
    EXPECT_GE(tight.x + tight.width, 40.0f);
    EXPECT_LE(tight.y, 30.0f);
    EXPECT_GE(tight.y + tight.height, 40.0f);
    EXPECT_LT(tight.width, 64.0f);
    EXPECT_EQ(Vector2f(tight.x, tight.y), sprite->GetRenderData().textureRectOffset);
    // Texture coordinates follow the positions.
    EXPECT_FLOAT_EQ((shared.vertices[0].pos.x + 32) / 64, shared.vertices[0].uv.x);
}

TEST_F(Sprites_SpriteShape, ExtrudeIsClampedBetweenOneAndThirtyTwoPixels)
{
    Texture2D* texture = MakeSquareTexture(128, 60, 60, 68, 68);
    auto tightRect = [&](unsigned extrude) { return MakeTightSprite(texture, Rectf{0, 0, 128, 128}, extrude)->GetRenderData().textureRect; };
    EXPECT_EQ(tightRect(1), tightRect(0));
    EXPECT_EQ(tightRect(32), tightRect(100));
    EXPECT_NE(tightRect(1), tightRect(2));
}

TEST_F(Sprites_SpriteShape, UnreadablePixelsLogTheErrorAndKeepTheMesh)
{
    Texture2D* texture = MakeSquareTexture(64, 8, 8, 56, 56);
    texture->Apply(false, true);
    Sprite* sprite = MakeSprite(texture, Rectf{0, 0, 64, 64});
    SpriteOutline outline;
    ConsoleTextCapture console;
    sprite->GenerateOutline(200, true, outline, 0, 0.25f);
    EXPECT_NE(std::string::npos,
              console.Take().find("Sprite outline generation failed - could not read texture pixel data. Did you "
                                  "forget to make the texture readable?"));
    EXPECT_EQ(0u, outline.GetPathCount());

    // A polygon built with the tight path on unreadable pixels keeps the
    // quad the sprite had.
    sprite->Initialize(texture, Rectf{0, 0, 64, 64}, Vector2f(0.5f, 0.5f), 100, 0, Quarn::kSpriteMeshTypeFullRect,
                       Vector4f(0, 0, 0, 0), true, -1, nullptr);
    EXPECT_NE(std::string::npos, console.Take().find("could not read texture pixel data"));
    EXPECT_EQ(4u, sprite->GetRenderData().PeekSharedData()->vertices.size());
    EXPECT_NE(0u, sprite->GetRenderData().settingsRaw & kSpriteMeshTypeBit);
    EXPECT_EQ((Rectf{0, 0, 0, 0}), sprite->GetRenderData().textureRect);
}

TEST_F(Sprites_SpriteShape, ACallerOutlineGivesVerticesExactlyAtItsPointsAndItsBoundaryBack)
{
    Texture2D* texture = MakeTexture(64, 64);
    // A triangle in pixels about the rectangle's centre, off the pixel grid.
    SpriteOutline outline;
    outline.Resize(1);
    outline.GetPath(0).push_back(Vector2f(-10.25f, -10.5f));
    outline.GetPath(0).push_back(Vector2f(10.75f, -10.5f));
    outline.GetPath(0).push_back(Vector2f(0.5f, 12.25f));
    Sprite* sprite = Make<Sprite>();
    sprite->Initialize(texture, Rectf{0, 0, 64, 64}, Vector2f(0.5f, 0.5f), 2.0f, 0, Quarn::kSpriteMeshTypeFullRect,
                       Vector4f(0, 0, 0, 0), true, -1, &outline);
    EXPECT_NE(0u, sprite->GetRenderData().settingsRaw & kSpriteMeshTypeBit);
    const SharedSpriteRenderData& shared = *sprite->GetRenderData().PeekSharedData();
    ASSERT_EQ(3u, shared.vertices.size());
    ASSERT_EQ(3u, shared.indices.size());
    std::vector<Vector2f> found;
    for (const SpriteVertex& v : shared.vertices)
        found.push_back(Vector2f(v.pos.x * 2, v.pos.y * 2));
    for (const Vector2f& point : outline.GetPath(0))
        EXPECT_NE(found.end(), std::find(found.begin(), found.end(), point)) << point.x << ", " << point.y;

    // The collider's outline of a polygon sprite is its mesh's boundary in
    // units.
    SpriteOutline back;
    sprite->GenerateOutline(200, true, back, 0, 0.25f);
    ASSERT_EQ(1u, back.GetPathCount());
    EXPECT_EQ(3u, back.GetPath(0).size());
}

TEST_F(Sprites_SpriteShape, TheMeshBoundaryLeavesSharedEdgesOutAndChainsTheRest)
{
    // Two triangles sharing the edge 1-2 of a unit square.
    const SpriteVertex vertices[4] = {{Vector3f(0, 0, 0), Vector2f()},
                                      {Vector3f(1, 0, 0), Vector2f()},
                                      {Vector3f(0, 1, 0), Vector2f()},
                                      {Vector3f(1, 1, 0), Vector2f()}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    dynamic_array<Vector2f> path(kMemTempAlloc);
    path.push_back(Vector2f(9, 9));
    Quarn::BuildOutlineFromMesh(indices, 6, vertices, 4, path);
    ASSERT_EQ(4u, path.size());
    // Each point follows the previous one along a square edge.
    for (size_t i = 0; i < 4; ++i)
    {
        const Vector2f& a = path[i];
        const Vector2f& b = path[(i + 1) % 4];
        EXPECT_EQ(1.0f, std::fabs(a.x - b.x) + std::fabs(a.y - b.y)) << i;
    }
    // Unchecked indices past the vertices give no point and no fault.
    const uint16_t wild[3] = {0, 1, 900};
    Quarn::BuildOutlineFromMesh(wild, 3, vertices, 4, path);
    EXPECT_EQ(2u, path.size());
}
