/*
 * Checks how a sprite's mesh, texture coordinates, bounds, stored bytes, validity and script
 * getters follow from its rectangle, pivot and pixels per unit. The loading tests build a byte
 * stream by hand, pass it through one of three readers (plain, byte-swapped, guided by a type
 * tree) and compare the resulting fields with the numbers that were written. Reading and
 * AwakeFromLoad are separate steps here, so a sprite can be examined between them, with its
 * texture coordinates not yet computed. Geometry is shared and reference counted: a test that
 * retains a record has to release it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/Testing/SpriteTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Testing/ConsoleTextCapture.h"

using namespace spritetest;
using Quarn::kSpriteMeshTypeBit;

namespace
{
// A stored sprite built field by field, in either byte order.
class SpriteStream
{
public:
    explicit SpriteStream(bool bigEndian) : m_Big(bigEndian) {}

    // A single byte has no order, so it goes in directly; the wider writers go through Put.
    void U8(uint8_t v) { m_Bytes.push_back(v); }
    void U16(uint16_t v) { Put(&v, 2); }
    void U32(uint32_t v) { Put(&v, 4); }
    void I64(int64_t v) { Put(&v, 8); }
    void F(float v) { Put(&v, 4); }
    // Alignment counts from the start of the stream, not of the field, so it is right only while
    // every earlier field has its exact size. At 5 bytes it adds 3; at a multiple of 4 it adds
    // nothing.
    void Pad()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    // Copies the value's bytes in the host's order, or reversed when m_Big is set, so the two
    // settings mean little and big endian on a little-endian host. U32(77) gives 4D 00 00 00 or 00
    // 00 00 4D. n must not exceed the 8 bytes of b.
    void Put(const void* v, size_t n)
    {
        uint8_t b[8];
        std::memcpy(b, v, n);
        for (size_t i = 0; i < n; ++i)
            m_Bytes.push_back(m_Big ? b[n - 1 - i] : b[i]);
    }
    bool m_Big;
    std::vector<uint8_t> m_Bytes;
};

// The stored form of a sprite named "S": rect (1, 2, 30, 40), offset (3, 4),
// border (5, 6, 7, 8), 50 pixels per unit, pivot (0.25, 0.75), extrude 2,
// polygon, texture instance 77, no alpha texture, three vertices, one
// triangle (the given indices), texture rect, offset, settings 0x41 and
// uvTransform.
std::vector<uint8_t> StoredSprite(bool bigEndian, const std::vector<uint16_t>& indices = {0, 2, 1})
{
    SpriteStream s(bigEndian);
    // A string is its length, its characters, then padding: 4 + 1 bytes, padded to 8.
    s.U32(1);
    s.U8('S');
    s.Pad();
    for (float v : {1.0f, 2.0f, 30.0f, 40.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 50.0f, 0.25f, 0.75f})
        s.F(v);
    s.U32(2);
    // The polygon flag takes one byte, so the padding after it brings the texture reference back
    // to a multiple of 4.
    s.U8(1);
    s.Pad();
    // An object reference is a 4-byte number followed by an 8-byte one; the second pair, all zero,
    // is the absent alpha texture.
    s.U32(77);
    s.I64(0);
    s.U32(0);
    s.I64(0);
    // The count is of vertices, not floats: the nine floats below are three positions of x, y, z.
    // Texture coordinates have no place in the stream.
    s.U32(3);
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f})
        s.F(v);
    // The count comes from the argument, so a caller can store a list that breaks the rules for
    // triangles while the rest of the stream stays well formed.
    s.U32(static_cast<uint32_t>(indices.size()));
    for (uint16_t i : indices)
        s.U16(i);
    // Needed because indices are 2 bytes wide: three take 6 bytes and get 2 of padding, four take
    // 8 and get none.
    s.Pad();
    for (float v : {1.0f, 2.0f, 30.0f, 40.0f, 0.0f, 0.0f})
        s.F(v);
    s.U32(0x41);
    for (float v : {50.0f, 16.0f, 50.0f, 22.0f})
        s.F(v);
    s.Pad();
    return s.Bytes();
}

// Runs the transfer alone, without AwakeFromLoad, so callers see the sprite exactly as read. The
// choice is made at compile time because each Transfer function takes its own transfer type; any
// type other than BinaryReadTransfer goes to the swapped one.
template<class ReadTransfer>
void ReadSprite(Sprite& sprite, const std::vector<uint8_t>& bytes)
{
    // Declared before the transfer so that it is destroyed after it: the cached reader works on
    // this source between Init and End.
    MemoryCacheReader source(bytes.data(), bytes.size());
    ReadTransfer transfer;
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    if constexpr (std::is_same_v<ReadTransfer, BinaryReadTransfer>)
        sprite.Transfer_BinaryRead(transfer);
    else
        sprite.Transfer_SwappedBinaryRead(transfer);
    transfer.GetCachedReader().End();
}

// Reads with the layout described by the tree rather than the one built into the reader. The tree
// must be complete before this call, since the transfer starts from its root.
void ReadSpriteWithTree(Sprite& sprite, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer(tree.Root(), 0, static_cast<int32_t>(bytes.size()), kNoTransferOptions);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    sprite.Transfer_TypeTreeRead(transfer);
    transfer.GetCachedReader().End();
}

// Expects the values StoredSprite writes with its default indices. The ASSERT on the vertex count
// guards the access to vertices[2]; when it fails it leaves only this function, and the calling
// test goes on.
void ExpectStoredSpriteFields(const Sprite& sprite)
{
    EXPECT_STREQ("S", sprite.GetName());
    EXPECT_EQ((Rectf{1, 2, 30, 40}), sprite.GetRect());
    EXPECT_EQ(Vector2f(3, 4), sprite.GetOffset());
    EXPECT_EQ(Vector4f(5, 6, 7, 8), sprite.GetBorder());
    EXPECT_EQ(50.0f, sprite.GetPixelsToUnits());
    EXPECT_EQ(Vector2f(0.25f, 0.75f), sprite.GetPivot());
    EXPECT_EQ(2u, sprite.GetExtrude());
    EXPECT_TRUE(sprite.IsPolygon());
    const SpriteRenderData& rd = sprite.GetRenderData();
    // Compares the stored number only; the reference does not have to lead to a loaded texture.
    EXPECT_EQ(77, rd.texture.GetInstanceID());
    ASSERT_EQ(3u, rd.PeekSharedData()->vertices.size());
    EXPECT_EQ(Vector3f(0, 1, 0.5f), rd.PeekSharedData()->vertices[2].pos);
    EXPECT_EQ((std::vector<uint16_t>{0, 2, 1}),
              std::vector<uint16_t>(rd.PeekSharedData()->indices.begin(), rd.PeekSharedData()->indices.end()));
    EXPECT_EQ((Rectf{1, 2, 30, 40}), rd.textureRect);
    EXPECT_EQ(0x41u, rd.settingsRaw);
    EXPECT_EQ(Vector4f(50, 16, 50, 22), rd.uvTransform);
    // Nothing has computed texture coordinates at this point, as the stream has none and
    // AwakeFromLoad has not run.
    EXPECT_TRUE(rd.uvDirty);
}
}  // namespace

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class Sprites_Sprite : public SpriteTest
{
};

TEST_F(Sprites_Sprite, QuadOfARectangleFollowsItsPivotAndItsTextureCoordinatesAreTheRectCorners)
{
    Texture2D* texture = MakeTexture(128, 64);
    struct Case
    {
        // Only two opposite corners are listed: vertex 0 is the top left and vertex 3 the bottom
        // right. At 100 pixels per unit 64 pixels are 0.64 units, so a middle pivot gives 0.32 to
        // each side.
        Vector2f pivot;
        Vector3f topLeft, bottomRight;
    };
    const Case cases[] = {
        {Vector2f(0.5f, 0.5f), Vector3f(-0.32f, 0.32f, 0), Vector3f(0.32f, -0.32f, 0)},
        // Pivot (0, 0): vertex 2 (bottom left) at the origin.
        {Vector2f(0.0f, 0.0f), Vector3f(0, 0.64f, 0), Vector3f(0.64f, 0, 0)},
        // Pivot (1, 1): vertex 1 (top right) at the origin.
        {Vector2f(1.0f, 1.0f), Vector3f(-0.64f, 0, 0), Vector3f(0, -0.64f, 0)},
    };
    for (const Case& c : cases)
    {
        Sprite* sprite = MakeSprite(texture, Rectf{16, 0, 64, 64}, c.pivot);
        const SharedSpriteRenderData& shared = *sprite->GetRenderData().PeekSharedData();
        ASSERT_EQ(4u, shared.vertices.size());
        EXPECT_NEAR(c.topLeft.x, shared.vertices[0].pos.x, 1e-6f);
        EXPECT_NEAR(c.topLeft.y, shared.vertices[0].pos.y, 1e-6f);
        EXPECT_NEAR(c.bottomRight.x, shared.vertices[3].pos.x, 1e-6f);
        EXPECT_NEAR(c.bottomRight.y, shared.vertices[3].pos.y, 1e-6f);
        EXPECT_EQ(0.0f, shared.vertices[1].pos.z);
        // Both triangles run clockwise with y up and share the diagonal from vertex 1 (top right)
        // to vertex 2 (bottom left).
        EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}),
                  std::vector<uint16_t>(shared.indices.begin(), shared.indices.end()));
        const Vector4f& uvt = sprite->GetRenderData().uvTransform;
        EXPECT_EQ(100.0f, uvt.x);
        // The transform takes a position back to texture pixels: scale, then add the pivot's
        // pixel. With the middle pivot that is 16 + 32 = 48, so vertex 0 at x = -0.32 lands on -32
        // + 48 = 16, the rectangle's left edge.
        EXPECT_FLOAT_EQ(16 + 64 * c.pivot.x, uvt.y);
        EXPECT_FLOAT_EQ(64 * c.pivot.y, uvt.w);
        // The texture coordinates are the rectangle's corners over the
        // texture's size, whatever the pivot.
        EXPECT_FALSE(sprite->GetRenderData().uvDirty);
        EXPECT_NEAR(16.0f / 128, shared.vertices[0].uv.x, 1e-6f);
        EXPECT_NEAR(1.0f, shared.vertices[0].uv.y, 1e-6f);
        EXPECT_NEAR(80.0f / 128, shared.vertices[3].uv.x, 1e-6f);
        EXPECT_NEAR(0.0f, shared.vertices[3].uv.y, 1e-6f);
    }
}

TEST_F(Sprites_Sprite, PackingRotationsMirrorOrExchangeTheCoordinatesAndUnknownOnesLeaveThem)
{
    // A 64 x 64 texture, rect (0, 0, 32, 16) with pivot (0, 0), 1 pixel per
    // unit: a vertex at (x, y) samples (x / 64, y / 64) unrotated.
    SharedSpriteRenderData* shared = SharedSpriteRenderData::Create();
    // The starting coordinates equal none of the computed results, so a vertex that was left alone
    // can be told from one that was rewritten.
    shared->vertices.push_back(SpriteVertex{Vector3f(8, 4, 0), Vector2f(0.5f, 0.25f)});
    const Rectf rect{0, 0, 32, 16};
    struct Case
    {
        uint32_t rotation;
        Vector2f uv;
    };
    // Mirroring happens inside the rectangle, not the texture: x = 8 becomes 32 - 8 = 24 and y = 4
    // becomes 16 - 4 = 12. Rotation 3 does both, and 4 exchanges x and y.
    const Case cases[] = {
        {0, Vector2f(8.0f / 64, 4.0f / 64)},
        {1, Vector2f(24.0f / 64, 4.0f / 64)},
        {2, Vector2f(8.0f / 64, 12.0f / 64)},
        {3, Vector2f(24.0f / 64, 12.0f / 64)},
        {4, Vector2f(4.0f / 64, 8.0f / 64)},
        // Rotations past 4 leave what the vertex had.
        {7, Vector2f(0.5f, 0.25f)},
        {15, Vector2f(0.5f, 0.25f)},
    };
    for (const Case& c : cases)
    {
        // Restored for each case; otherwise the rotations that write nothing would show the
        // previous case's result.
        shared->vertices[0].uv = Vector2f(0.5f, 0.25f);
        Quarn::GenerateSpriteUVs(shared->vertices.data(), 1, 64, 64, Vector2f(0, 0), rect, Vector4f(1, 0, 1, 0), rect,
                                 Vector2f(0, 0), c.rotation);
        EXPECT_FLOAT_EQ(c.uv.x, shared->vertices[0].uv.x) << c.rotation;
        EXPECT_FLOAT_EQ(c.uv.y, shared->vertices[0].uv.y) << c.rotation;
    }
    shared->Release();
}

TEST_F(Sprites_Sprite, BoundsFollowTheRectangleMirroredByTheFlipsWithADepthOfOneTenth)
{
    Texture2D* texture = MakeTexture(64, 64);
    Sprite* sprite = MakeSprite(texture, Rectf{0, 0, 40, 20}, Vector2f(0.0f, 0.5f), 10.0f);
    // Pivot at the left edge: x from 0 to 4, y from -1 to 1.
    AABB plain = sprite->GetBounds(Vector2f(0, 0), false, false);
    EXPECT_EQ(Vector3f(2, 0, 0), plain.m_Center);
    // Extents are half sizes: 40 x 20 pixels at 10 per unit are 4 x 2 units, hence 2 and 1.
    EXPECT_EQ(Vector3f(2, 1, 0.1f), plain.m_Extent);
    AABB flippedX = sprite->GetBounds(Vector2f(0, 0), true, false);
    EXPECT_EQ(Vector3f(-2, 0, 0), flippedX.m_Center);
    EXPECT_EQ(Vector3f(2, 1, 0.1f), flippedX.m_Extent);
    AABB both = sprite->GetBounds(Vector2f(1, 2), true, true);
    // The offset is added before the flips mirror the box: the centre (2, 0) moves by (1, 2) to
    // (3, 2) and is then negated to (-3, -2).
    EXPECT_EQ(Vector3f(-3, -2, 0), both.m_Center);
}

TEST_F(Sprites_Sprite, TightRequestsThatCannotBeTracedKeepTheQuadButRecordTheMeshType)
{
    Texture2D* readable = MakeTexture(64, 64, [](int, int) { return ColorRGBAf(1, 1, 1, 1); });
    Texture2D* unreadable = MakeTexture(64, 64, [](int, int) { return ColorRGBAf(1, 1, 1, 1); });
    // The second argument gives up the readable pixels. This texture is used with a 40 x 40
    // rectangle, large enough for a tight mesh, so size is not what keeps the quad there.
    unreadable->Apply(false, true);
    struct Case
    {
        Texture2D* texture;
        Rectf rect;
        size_t vertices;
    };
    const Case cases[] = {
        {readable, Rectf{0, 0, 31, 40}, 4},    // too narrow for a tight mesh
        {readable, Rectf{0, 0, 40, 31}, 4},    // too low
        {unreadable, Rectf{0, 0, 40, 40}, 4},  // no pixels kept
    };
    for (const Case& c : cases)
    {
        Sprite* sprite = MakeSprite(c.texture, c.rect, Vector2f(0.5f, 0.5f), 100, Quarn::kSpriteMeshTypeTight);
        EXPECT_EQ(c.vertices, sprite->GetRenderData().PeekSharedData()->vertices.size());
        // The bit records what was requested, not what was built, so it cannot be used to tell a
        // traced mesh from a quad.
        EXPECT_NE(0u, sprite->GetRenderData().settingsRaw & kSpriteMeshTypeBit);
        EXPECT_EQ(c.rect, sprite->GetRenderData().textureRect);
    }
    // A full-rectangle request records mesh type 0.
    Sprite* full = MakeSprite(readable, Rectf{0, 0, 40, 40});
    EXPECT_EQ(0u, full->GetRenderData().settingsRaw & kSpriteMeshTypeBit);
}

TEST_F(Sprites_Sprite, TheStreamLayoutIsExactAndEveryReaderTakesItBack)
{
    const std::vector<uint8_t> little = StoredSprite(false);
    const std::vector<uint8_t> big = StoredSprite(true);

    Sprite* plain = Make<Sprite>();
    ReadSprite<BinaryReadTransfer>(*plain, little);
    ExpectStoredSpriteFields(*plain);
    // Written back, the bytes are the same (texture coordinates are not in
    // the file).
    EXPECT_EQ(little, serializetest::WriteObjectBytes(*plain));

    // Stays in force to the end of the test, so failures in the tree part below are reported with
    // both traces.
    SCOPED_TRACE("swapped");
    Sprite* swapped = Make<Sprite>();
    ReadSprite<SwappedBinaryReadTransfer>(*swapped, big);
    ExpectStoredSpriteFields(*swapped);

    TypeTree tree;
    {
        Sprite* shape = Make<Sprite>();
        // Fills the tree by walking a sprite's fields; the sprite serves only to supply the
        // layout. The inner scope ends the build before the tree is used for reading.
        TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, shape, static_cast<int32_t>(sizeof(Sprite)));
        shape->Transfer_TypeTreeBuild(transfer);
    }
    SCOPED_TRACE("tree");
    Sprite* guided = Make<Sprite>();
    ReadSpriteWithTree(*guided, tree, little);
    ExpectStoredSpriteFields(*guided);
    // The index array node carries the align flag (not its children).
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
    {
        TypeTreeIterator node(&tree, i);
        if (std::strcmp(node.Name(), "indices") == 0)
            EXPECT_NE(0u, node.GetNode()->m_MetaFlag & kAlignBytesFlag);
        if (std::strcmp(node.Type(), "SpriteVertex") == 0)
        {
            EXPECT_NE(0u, node.GetNode()->m_MetaFlag & 0x200000u);
            EXPECT_EQ(2, node.GetNode()->m_Version);
        }
    }
}

TEST_F(Sprites_Sprite, TextureCoordinatesWaitForTheTextureAndRebuildingLeavesHoldersTheOldGeometry)
{
    Texture2D* texture = MakeTexture(64, 64);
    Sprite* source = MakeSprite(texture, Rectf{0, 0, 64, 64});
    std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*source);

    // Read with the texture gone: coordinates stay 0 and dirty.
    Sprite* loaded = Make<Sprite>();
    ReadSprite<BinaryReadTransfer>(*loaded, bytes);
    // Taken before the deletion because the pointer cannot be used after it. The sprite's
    // reference is expected to keep this number although the object is gone.
    const InstanceID textureID = texture->GetInstanceID();
    DeleteObject(texture);
    loaded->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_TRUE(loaded->GetRenderData().uvDirty);
    // Vertex 3 is the telling one: with the texture present its coordinates would be (1, 0), while
    // those of vertex 2, the bottom left, would be (0, 0) either way.
    EXPECT_EQ(Vector2f(0, 0), loaded->GetRenderData().PeekSharedData()->vertices[3].uv);
    EXPECT_EQ(textureID, loaded->GetRenderData().texture.GetInstanceID());

    // A holder (a render node) keeps the record it retained.
    Texture2D* other = MakeTexture(32, 32);
    Sprite* sprite = MakeSprite(other, Rectf{0, 0, 32, 32});
    SharedSpriteRenderData* held = sprite->RetainDrawableData();
    ASSERT_NE(nullptr, held);
    const Vector3f before = held->vertices[0].pos;
    // Builds new geometry in a new record instead of writing into the one that is held. Pivot (0,
    // 0) at 1 pixel per unit puts the new top left at (0, 8).
    sprite->Initialize(other, Rectf{0, 0, 16, 8}, Vector2f(0, 0), 1, 0, Quarn::kSpriteMeshTypeFullRect,
                       Vector4f(0, 0, 0, 0), false, -1, nullptr);
    EXPECT_EQ(before, held->vertices[0].pos);
    EXPECT_NE(held, sprite->GetRenderData().PeekSharedData());
    EXPECT_EQ(Vector3f(0, 8, 0), sprite->GetRenderData().PeekSharedData()->vertices[0].pos);
    // The sprite has given up its reference to the old record, so the holder's is the last one and
    // the Release below ends it.
    EXPECT_EQ(1, held->GetRefCount());
    held->Release();
}

TEST_F(Sprites_Sprite, UntrustedDataMakesTheSpriteInvalidLoggedAndWithoutGeometry)
{
    struct Case
    {
        const char* what;
        std::vector<uint16_t> indices;
    };
    // The stream has three vertices, so 2 is the highest index allowed and 3 is the first one past
    // them. Four indices leave a triangle incomplete even though each is in range.
    const Case cases[] = {
        {"an index past the vertices", {0, 1, 3}},
        {"an index count that is not a multiple of 3", {0, 1, 2, 0}},
    };
    for (const Case& c : cases)
    {
        Sprite* sprite = Make<Sprite>();
        ReadSprite<BinaryReadTransfer>(*sprite, StoredSprite(false, c.indices));
        EXPECT_FALSE(sprite->IsValid()) << c.what;
        // Done for each case, so that the second case's message is not held back as a repeat of
        // the first.
        ClearLogOnceMessages();
        ConsoleTextCapture console;
        sprite->AwakeFromLoad(kAwakeFromLoadFromFile);
        EXPECT_NE(std::string::npos, console.Take().find("will not be drawn")) << c.what;
        EXPECT_EQ(nullptr, sprite->RetainDrawableData()) << c.what;
        // The data is kept as read.
        EXPECT_EQ(c.indices.size(), sprite->GetRenderData().PeekSharedData()->indices.size());
    }

    // On creation: pixels per unit not above 0, a negative size.
    Texture2D* texture = MakeTexture(64, 64);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Made
    {
        Rectf rect;
        float pixelsPerUnit;
    };
    // Not a number belongs here because every ordered comparison with it is false: a check for "at
    // or below 0" would accept it, one for "not above 0" refuses it.
    const Made made[] = {
        {Rectf{0, 0, 8, 8}, 0.0f}, {Rectf{0, 0, 8, 8}, -1.0f}, {Rectf{0, 0, 8, 8}, nan}, {Rectf{0, 0, -8, 8}, 100.0f}};
    ConsoleTextCapture console;
    for (const Made& m : made)
    {
        Sprite* sprite = MakeSprite(texture, m.rect, Vector2f(0.5f, 0.5f), m.pixelsPerUnit);
        EXPECT_FALSE(sprite->IsValid());
        EXPECT_EQ(nullptr, sprite->RetainDrawableData());
    }
    Sprite* good = MakeSprite(texture, Rectf{0, 0, 8, 8});
    EXPECT_TRUE(good->IsValid());
    // RetainDrawableData hands its caller a reference, so a non-null result must be released.
    SharedSpriteRenderData* data = good->RetainDrawableData();
    ASSERT_NE(nullptr, data);
    data->Release();
}

TEST_F(Sprites_Sprite, ScriptCreationRefusesRectanglesPastTheTextureAndPackedGettersRefuseWithTheirMessages)
{
    Texture2D* texture = MakeTexture(64, 32);
    std::string error;
    EXPECT_EQ(nullptr, Quarn::CreateSpriteFromScript(nullptr, Rectf{0, 0, 8, 8}, Vector2f(0.5f, 0.5f), 100, 0,
                                                     Quarn::kSpriteMeshTypeTight, Vector4f(0, 0, 0, 0), &error));
    EXPECT_EQ("", error);
    // The origin is inside the texture but the far edge is not: 60 + 8 = 68, past the width of 64.
    EXPECT_EQ(nullptr, Quarn::CreateSpriteFromScript(texture, Rectf{60, 0, 8, 8}, Vector2f(0.5f, 0.5f), 100, 0,
                                                     Quarn::kSpriteMeshTypeTight, Vector4f(0, 0, 0, 0), &error));
    EXPECT_EQ("Could not create sprite (60.000000, 0.000000, 8.000000, 8.000000) from a 64x32 texture.", error);

    Sprite* sprite = Quarn::CreateSpriteFromScript(texture, Rectf{0, 0, 64, 32}, Vector2f(0.5f, 0.5f), 100, 0,
                                                   Quarn::kSpriteMeshTypeFullRect, Vector4f(1, 2, 3, 4), &error);
    ASSERT_NE(nullptr, sprite);
    Adopt(sprite);
    EXPECT_FALSE(sprite->GetRenderData().uvDirty);
    // The border's parts are left, bottom, right and top, so the smallest size is 1 + 3 = 4 by 2 +
    // 4 = 6. The inner coordinates below come in from each edge by the same parts: (64 - 3) / 64
    // and (32 - 4) / 32 at the far corner.
    EXPECT_EQ(Vector2f(4, 6), sprite->GetMinSize());
    EXPECT_EQ(Vector4f(0, 0, 1, 1), sprite->GetOuterUV());
    const Vector4f inner = sprite->GetInnerUV();
    EXPECT_FLOAT_EQ(1.0f / 64, inner.x);
    EXPECT_FLOAT_EQ(2.0f / 32, inner.y);
    EXPECT_FLOAT_EQ(61.0f / 64, inner.z);
    EXPECT_FLOAT_EQ(28.0f / 32, inner.w);

    const char* message = nullptr;
    uint32_t value = 0;
    Rectf rect{};
    EXPECT_FALSE(Quarn::GetSpritePackingModeForScript(*sprite, value, &message));
    EXPECT_STREQ("Sprite is not packed.", message);
    EXPECT_FALSE(Quarn::GetSpritePackingRotationForScript(*sprite, value, &message));
    EXPECT_STREQ("Sprite is not packed.", message);
    EXPECT_TRUE(Quarn::GetSpriteTextureRectForScript(*sprite, rect, &message));
    // Tightly packed: the texture rect is refused.
    sprite->GetRenderData().settingsRaw = Quarn::kSpritePackedBit | (4u << Quarn::kSpritePackingRotationShift);
    EXPECT_FALSE(Quarn::GetSpriteTextureRectForScript(*sprite, rect, &message));
    EXPECT_STREQ("Sprite is not rectangle-packed. TextureRect is invalid.", message);
    EXPECT_TRUE(Quarn::GetSpritePackingRotationForScript(*sprite, value, &message));
    EXPECT_EQ(4u, value);
}

TEST_F(Sprites_Sprite, DestroyingASpriteStopsItsRenderersAndTextureReloadsDirtyEverySprite)
{
    Texture2D* texture = MakeTexture(32, 32);
    Sprite* sprite = MakeSprite(texture, Rectf{0, 0, 32, 32});
    SpriteRenderer* a = MakeSpriteRenderer("A", sprite);
    SpriteRenderer* b = MakeSpriteRenderer("B", sprite);
    EXPECT_EQ(2u, sprite->GetUserCount());
    EXPECT_EQ(sprite, a->GetResolvedSprite());

    // Static: it reaches the sprite without being given it, which is how a texture reload can
    // affect sprites it does not know.
    Sprite::MarkAllSpritesUVDirty();
    EXPECT_TRUE(sprite->GetRenderData().uvDirty);

    // From here on the sprite pointer is dangling, so only the renderers are asked. Both must have
    // dropped it, and with no sprite there is no data to retain or release.
    DeleteObject(sprite);
    EXPECT_EQ(nullptr, a->GetResolvedSprite());
    EXPECT_EQ(nullptr, b->GetResolvedSprite());
    EXPECT_EQ(nullptr, a->RetainSpriteData());
}
