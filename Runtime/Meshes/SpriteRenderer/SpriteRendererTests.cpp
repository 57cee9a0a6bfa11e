/*
 * Runs sprite renderers from node fill to draw and release, and checks their bounds, vertex
 * formats, serialized bytes, animation binding and default material on the way. Tests make sprites
 * and renderers with the fixture's helpers, fill render nodes either directly with FillRenderNode
 * or through the render node queue with Extract, then call the draw functions and inspect what the
 * test VBO recorded. Reference counts tie the steps together: a sprite's geometry record starts at
 * one, a filled node adds one, and the count must return to one at the end. Nodes filled directly
 * are released by hand with ReleaseRenderNode, while the queue gives its own back in Clear.
 */
#include <gtest/gtest.h>

#include <functional>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/AsyncCommands.h"
#include "Runtime/GfxDevice/GfxDeviceOperations.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/Meshes/SpriteRenderer/Testing/SpriteTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Testing/ConsoleTextCapture.h"

using namespace spritetest;
using namespace renderertest;

namespace
{
// Plays the part of a shader pass: the normal and tangent bits of the mask decide which vertex
// format a sprite draw writes. For example, kPosColourUV plus the normal bit gives channel mask 15
// and 36-byte vertices.
ShaderChannelBindings BindingsFor(uint32_t channelMask)
{
    ShaderChannelBindings bindings;
    bindings.channelMask = channelMask;
    return bindings;
}

// The channels common to the four sprite formats; the bits add up to 13, the smallest format's
// mask.
const uint32_t kPosColourUV = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
}  // namespace

// The vectors below are members because the culling lists built in Extract hold raw pointers into
// them.
class Sprites_SpriteRenderer : public SpriteTest
{
protected:
    // The nodes start as 0xCD bytes rather than zeros, so a field that the fill forgets to write
    // shows up as garbage instead of passing as null or 0. It also means that only a node whose
    // fill succeeded may go to ReleaseRenderNode, since the others hold meaningless pointers.
    std::vector<RenderNode> Nodes(size_t count)
    {
        std::vector<RenderNode> nodes(count);
        std::memset(static_cast<void*>(nodes.data()), 0xCD, sizeof(RenderNode) * count);
        return nodes;
    }

    // Sprites renderers in the scene's visible lists, filled by the queue.
    bool Extract(const std::vector<SpriteRenderer*>& renderers, RenderNodeQueue& queue, int workers = -1)
    {
        // Assigning fresh elements, rather than resizing, drops whatever an earlier Extract in the
        // same test left behind.
        sceneNodes.assign(renderers.size(), RendererSceneNode());
        bounds.assign(renderers.size(), AABB());
        indices.clear();
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            sceneNodes[i].renderer = renderers[i];
            sceneNodes[i].staticIndex = -1;
            // The visible list names every scene node in order, so nothing is culled and the node
            // count depends on the fills alone.
            indices.push_back(static_cast<int32_t>(i));
        }
        // Zeroed, so every culling list except the dynamic renderers' one is empty.
        CullingNodeList lists[kCullingListCount] = {};
        VisibleIndexList visible[kCullingListCount] = {};
        // From here until the extraction has ended the three vectors must not be resized, or these
        // pointers would dangle.
        lists[kCullingListDynamicRenderers] = CullingNodeList{bounds.data(), sceneNodes.data(), sceneNodes.size()};
        visible[kCullingListDynamicRenderers] = VisibleIndexList{indices.data(), static_cast<uint32_t>(indices.size())};
        // Begin and End run back to back, so the fills are over before the local list arrays go
        // out of scope.
        return ExtractRenderNodesEnd(
            ExtractRenderNodesBegin(queue, lists, visible, LODDataArray{nullptr, 0}, kExtractCameraFlags, workers));
    }

    // Node data of the direct fills is allocated here, so this has to stay alive until those nodes
    // have been released.
    NodeMemory memory;
    // Materials are looked up by a plain ID such as 501, and their shared reference counts can be
    // read back, which lets tests count the nodes that hold them.
    FakeMaterials materials;
    std::vector<RendererSceneNode> sceneNodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> indices;
};

// Covers the two refusals of a direct fill, both reported as -1, and the ownership rule between
// them: the node's geometry reference outlives a rebuild of the sprite.
TEST_F(Sprites_SpriteRenderer, TwoMaterialsOrNoSpriteGiveNoNodeAndANodeHoldsItsOwnGeometry)
{
    Texture2D* texture = MakeTexture(32, 32);
    Sprite* sprite = MakeSprite(texture, Rectf{0, 0, 32, 32});
    SpriteRenderer* renderer = MakeSpriteRenderer("Hero", sprite);
    std::vector<RenderNode> nodes = Nodes(1);
    const RenderNodeFillRequest request{renderer, 1.0f, 0, &memory.allocator};

    // Two slots are refused even though the sprite is valid; the console text is captured because
    // the warning names the game object and is part of the expected result.
    renderer->SetMaterialCount(2);
    {
        ConsoleTextCapture console;
        EXPECT_EQ(-1, renderer->FillRenderNode(nodes.data(), request));
        EXPECT_NE(std::string::npos,
                  console.Take().find("Hero has more than 1 material attached to its SpriteRenderer. Use Debug "
                                      "Inspector to reset the SpriteRenderer's material list."));
    }
    renderer->SetMaterialCount(1);
    // A successful fill returns the index of the node it wrote, here the 0 passed in the request.
    ASSERT_EQ(0, renderer->FillRenderNode(nodes.data(), request));
    const SpriteNodeData* data = static_cast<const SpriteNodeData*>(nodes[0].customData);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(sprite->GetRenderData().PeekSharedData(), data->sharedData);
    // One reference belongs to the sprite and one to the node.
    EXPECT_EQ(2, data->sharedData->GetRefCount());
    EXPECT_EQ(&Quarn::DrawSpriteNode, nodes[0].drawCallback);
    EXPECT_EQ(&Quarn::DrawSpriteNodesBatched, nodes[0].batchDrawCallback);
    EXPECT_EQ(static_cast<uint32_t>(kRenderNodeBatchable), nodes[0].nodeFlags);

    // Rebuilding the sprite during the frame leaves the node its record.
    const SharedSpriteRenderData* held = data->sharedData;
    // Builds new geometry with another rectangle and pivot while the node still holds the old
    // record.
    sprite->Initialize(texture, Rectf{0, 0, 8, 8}, Vector2f(0, 0), 100, 0, Quarn::kSpriteMeshTypeFullRect,
                       Vector4f(0, 0, 0, 0), false, -1, nullptr);
    EXPECT_EQ(held, data->sharedData);
    // Still the old left edge: half of 32 pixels at 100 pixels per unit is 0.16. The new rectangle
    // has its pivot at the corner and would start at 0.
    EXPECT_NEAR(-0.16f, held->vertices[0].pos.x, 1e-6f);
    // Last use of the held record: the node's reference may be the only one left after the
    // rebuild, so the pointer must not be read after this.
    ReleaseRenderNode(nodes.data(), 0);

    renderer->SetSprite(kInstanceIDNone);
    EXPECT_EQ(-1, renderer->FillRenderNode(nodes.data(), request));
}

TEST_F(Sprites_SpriteRenderer, TransformTypeIsAlwaysNonUniformAndBoundsFollowTheFlips)
{
    Texture2D* texture = MakeTexture(64, 64);
    Sprite* sprite = MakeSprite(texture, Rectf{0, 0, 20, 10}, Vector2f(0.0f, 0.5f), 10);
    SpriteRenderer* renderer = MakeSpriteRenderer("Mirror", sprite);
    Transform& transform = *renderer->GetGameObject().QueryComponent<Transform>();
    // A negative scale would count as mirrored for an ordinary transform type; the sprite renderer
    // must report type 2 regardless.
    transform.SetLocalScale(Vector3f(-1, 1, 1));
    // The transform was changed through the plain setter, so the renderer is told by hand; the
    // later tests use SetLocalPositionNotify and do not need this.
    renderer->SetTransformDirty();
    renderer->SetFlipX(true);
    // SetFlipX only stores the flag, so the bounds have to be marked dirty separately.
    renderer->MarkBoundsDirty();
    renderer->UpdateTransformAndBounds();
    // The type sits in the low three bits of the field, hence the mask with 7.
    EXPECT_EQ(2u, renderer->GetRendererData().transformType & 7u);
    // Flipped in x: -2 to 0 locally; the mirrored transform puts it at 0 to 2.
    EXPECT_EQ(Vector3f(-1, 0, 0), renderer->GetRendererData().localAABB.m_Center);
    // 20 x 10 pixels at 10 pixels per unit is 2 x 1 units, so the half sizes are 1 and 0.5. The
    // flat sprite still gets a half depth of 0.1.
    EXPECT_EQ(Vector3f(1, 0.5f, 0.1f), renderer->GetRendererData().localAABB.m_Extent);
    EXPECT_EQ(Vector3f(1, 0, 0), renderer->GetRendererData().worldAABB.m_Center);
}

// A move keeps the local box it was computed from; a flip or a rebuilt
// rectangle seen at the next move gives the new one.
TEST_F(Sprites_SpriteRenderer, MovesKeepTheLocalBoxUntilTheFlipsOrTheRectangleChange)
{
    Texture2D* texture = MakeTexture(64, 64);
    Sprite* sprite = MakeSprite(texture, Rectf{0, 0, 20, 10}, Vector2f(0.0f, 0.5f), 10);
    SpriteRenderer* renderer = MakeSpriteRenderer("Walker", sprite);
    Transform& transform = *renderer->GetGameObject().QueryComponent<Transform>();
    // Moves and then asks for the world bounds, which refreshes them. The refresh is the point at
    // which a changed flip or rectangle is noticed.
    auto moveTo = [&](float x) {
        transform.SetLocalPositionNotify(Vector3f(x, 0, 0));
        return renderer->GetWorldBounds();
    };
    AABB world = moveTo(5);
    // The pivot is on the left edge, so the local box runs from 0 to 2 with its centre at 1, and 5
    // + 1 = 6.
    EXPECT_EQ(Vector3f(6, 0, 0), world.m_Center);
    EXPECT_EQ(Vector3f(1, 0.5f, 0.1f), world.m_Extent);
    world = moveTo(7);
    EXPECT_EQ(Vector3f(8, 0, 0), world.m_Center);

    // The flip alone refreshes nothing; the next move takes it.
    renderer->SetFlipX(true);
    world = moveTo(9);
    // 9 - 1 = 8, which equals the centre of the previous move (7 + 1). A stale box would therefore
    // pass this line, and the local centre is checked next to tell them apart.
    EXPECT_EQ(Vector3f(8, 0, 0), world.m_Center);
    EXPECT_EQ(Vector3f(-1, 0, 0), renderer->GetLocalBounds().m_Center);

    // So does a rectangle rebuilt in place, and a sprite that fails its
    // checks afterwards has the zero box.
    sprite->Initialize(texture, Rectf{0, 0, 40, 20}, Vector2f(0.0f, 0.5f), 10, 0, Quarn::kSpriteMeshTypeFullRect,
                       Vector4f(0, 0, 0, 0), false, -1, nullptr);
    world = moveTo(10);
    // The rectangle is now 4 units wide and still flipped, so the local box runs from -4 to 0 with
    // its centre at -2, and 10 - 2 = 8.
    EXPECT_EQ(Vector3f(8, 0, 0), world.m_Center);
    EXPECT_EQ(Vector3f(2, 1, 0.1f), world.m_Extent);
    // The pixels per unit of 0 is what makes the sprite fail its checks.
    sprite->Initialize(texture, Rectf{0, 0, 40, 20}, Vector2f(0.0f, 0.5f), 0, 0, Quarn::kSpriteMeshTypeFullRect,
                       Vector4f(0, 0, 0, 0), false, -1, nullptr);
    world = moveTo(11);
    EXPECT_EQ(Vector3f(0, 0, 0), renderer->GetLocalBounds().m_Extent);
    sprite->Initialize(texture, Rectf{0, 0, 20, 10}, Vector2f(0.0f, 0.5f), 10, 0, Quarn::kSpriteMeshTypeFullRect,
                       Vector4f(0, 0, 0, 0), false, -1, nullptr);
    // A valid rectangle after the failure must bring the box back: the local centre is -1 again,
    // so 12 - 1 = 11.
    world = moveTo(12);
    EXPECT_EQ(Vector3f(11, 0, 0), world.m_Center);
    EXPECT_EQ(Vector3f(1, 0.5f, 0.1f), world.m_Extent);
}

// A move's refresh may run in a job only while the kept local box stands:
// whatever would read the sprite again, or a batch root, stays on the main
// thread.
TEST_F(Sprites_SpriteRenderer, OnlyARefreshThatKeepsTheLocalBoxMayRunOffTheMainThread)
{
    Texture2D* texture = MakeTexture(64, 64);
    Sprite* sprite = MakeSprite(texture, Rectf{0, 0, 20, 10}, Vector2f(0.0f, 0.5f), 10);
    SpriteRenderer* renderer = MakeSpriteRenderer("Walker", sprite);
    Transform& transform = *renderer->GetGameObject().QueryComponent<Transform>();
    // Computes the local box once and records what it came from. Without this the first step, a
    // plain move, would have no box to keep and could not run off the main thread.
    renderer->GetWorldBounds();

    // The steps run in order on one renderer and their changes add up; each expectation is about
    // the refresh that follows its own change.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool offMainThread;
    };
    const Step steps[] = {
        {"a move", [] {}, true},
        {"a flip", [&] { renderer->SetFlipY(true); }, false},
        {"a rectangle rebuilt in place",
         [&] {
             sprite->Initialize(texture, Rectf{0, 0, 40, 20}, Vector2f(0.0f, 0.5f), 10, 0,
                                Quarn::kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), false, -1, nullptr);
         },
         false},
        {"a sprite that fails its checks",
         [&] {
             sprite->Initialize(texture, Rectf{0, 0, 40, 20}, Vector2f(0.0f, 0.5f), 0, 0,
                                Quarn::kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), false, -1, nullptr);
         },
         false},
        {"no sprite", [&] { renderer->SetSprite(kInstanceIDNone); }, false},
        {"the sprite back", [&] { renderer->SetSprite(sprite->GetInstanceID()); }, false},
        {"a statically batched renderer", [&] { renderer->SetSubsetIndex(0, 0); }, false},
    };
    float x = 0.0f;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change();
        // A new position each time, so that every step has a real move to refresh.
        transform.SetLocalPositionNotify(Vector3f(x += 1.0f, 0, 0));
        // Asked after the change and the move but before the refresh, because the refresh takes
        // the change in and makes the kept box current again.
        EXPECT_EQ(step.offMainThread, renderer->CanRefreshBoundsOffMainThread());
        // Refreshes on the main thread, so the next step is measured against this step's state and
        // not against an older one.
        renderer->GetWorldBounds();
    }
}

// Checks the byte layout of each format with one vertex, whose position, normal and tangent all
// come out different from their local values.
TEST_F(Sprites_SpriteRenderer, VertexRecordsOfTheFourFormats)
{
    SharedSpriteRenderData* data = SharedSpriteRenderData::Create();
    data->vertices.push_back(SpriteVertex{Vector3f(1, 2, 0), Vector2f(0.25f, 0.75f)});
    data->indices.push_back(0);
    Matrix4x4f world;
    world.SetIdentity();
    // A quarter turn about z, with the z axis stretched to length 2. The turn shows swapped axes,
    // and the stretch shows whether the normal is normalised.
    world.SetAxes(Vector3f(0, 1, 0), Vector3f(-1, 0, 0), Vector3f(0, 0, 2));
    world.SetPosition(Vector3f(10, 20, 30));
    const uint8_t colour[4] = {1, 2, 3, 4};
    struct Case
    {
        uint32_t passChannels;
        uint32_t mask;
        uint32_t stride;
    };
    const uint32_t normal = 1u << kShaderChannelNormal, tangent = 1u << kShaderChannelTangent;
    // In format order: the index is 2 for tangents plus 1 for normals, so tangents alone select
    // format 2 with mask 141 and a stride of 40.
    const Case cases[] = {{kPosColourUV, 13, 24},
                          {kPosColourUV | normal, 15, 36},
                          {kPosColourUV | tangent, 141, 40},
                          {kPosColourUV | normal | tangent, 143, 52}};
    for (const Case& c : cases)
    {
        const int format = Quarn::SelectSpriteFormat(c.passChannels);
        EXPECT_EQ(c.mask, Quarn::GetSpriteFormatChannelMask(format));
        EXPECT_EQ(c.stride, Quarn::GetSpriteFormatStride(format));
        // Four spare bytes filled with 0xEE stand behind the record, so a write past the stride is
        // noticed.
        std::vector<uint8_t> out(c.stride + 4, 0xEE);
        uint16_t index = 0;
        // The stored index is 0 and the base vertex is 7, so 7 must come out.
        Quarn::WriteSpriteVertices(c.mask, world, *data, colour, out.data(), &index, 7);
        EXPECT_EQ(7, index);
        EXPECT_EQ(0xEE, out[c.stride]) << "nothing past the record";
        float f[13];
        std::memcpy(f, out.data(), 12);
        // The local point (1, 2, 0) goes to the position (10, 20, 30) plus 1 x (0, 1, 0) plus 2 x
        // (-1, 0, 0), which is (8, 21, 30).
        EXPECT_EQ(Vector3f(8, 21, 30), Vector3f(f[0], f[1], f[2]));
        // Running byte offset in the order position, normal, colour, uv, tangent. A format without
        // normals moves the later fields 12 bytes forward.
        size_t at = 12;
        if (c.mask & normal)
        {
            std::memcpy(f, out.data() + at, 12);
            // Minus the matrix's z axis, not normalised.
            EXPECT_EQ(Vector3f(0, 0, -2), Vector3f(f[0], f[1], f[2]));
            at += 12;
        }
        EXPECT_EQ(0, std::memcmp(out.data() + at, colour, 4));
        at += 4;
        std::memcpy(f, out.data() + at, 8);
        EXPECT_EQ(Vector2f(0.25f, 0.75f), Vector2f(f[0], f[1]));
        at += 8;
        if (c.mask & tangent)
        {
            std::memcpy(f, out.data() + at, 16);
            // The matrix's x axis, with w fixed at -1.
            EXPECT_EQ(Vector4f(0, 1, 0, -1), Vector4f(f[0], f[1], f[2], f[3]));
            at += 16;
        }
        // The fields must fill the stride exactly; for the largest format 12 + 12 + 4 + 8 + 16 =
        // 52.
        EXPECT_EQ(c.stride, at);
    }
    // Gives back the reference that Create returned, as no sprite owns this record.
    data->Release();
}

TEST_F(Sprites_SpriteRenderer, TintsGoToLinearSpaceBeforePackingAndAlphaStays)
{
    uint8_t bytes[4];
    Quarn::PackSpriteColor(ColorRGBAf(0.5f, 1.0f, 0.0f, 0.5f), true, bytes);
    // 0.5 in sRGB is about 0.214 in linear space, and 0.214 x 255 rounds to 55. The end points 1
    // and 0 map to themselves.
    EXPECT_EQ(55, bytes[0]);
    EXPECT_EQ(255, bytes[1]);
    EXPECT_EQ(0, bytes[2]);
    // Alpha is not converted: 0.5 x 255 = 127.5 rounds up to 128 in both colour spaces.
    EXPECT_EQ(128, bytes[3]);
    Quarn::PackSpriteColor(ColorRGBAf(0.5f, 1.0f, 0.0f, 0.5f), false, bytes);
    EXPECT_EQ(128, bytes[0]);
}

// Mixes renderers that a job can fill, renderers that need the main thread and renderers that give
// no node, and expects the queue to come out complete.
TEST_F(Sprites_SpriteRenderer, TheQueueFillsInJobsAndLeavesDirtyTexturesAndTransformsToTheMainThread)
{
    Texture2D* texture = MakeTexture(32, 32);
    Sprite* clean = MakeSprite(texture, Rectf{0, 0, 32, 32});
    Sprite* dirty = MakeSprite(texture, Rectf{0, 0, 16, 16});
    materials.Add(501);
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 300; ++i)
    {
        // Every third renderer has no sprite, so the 300 renderers give 100 nodes of the clean
        // sprite, 100 of the dirty one and none for the rest.
        SpriteRenderer* renderer = MakeSpriteRenderer("S", i % 3 == 2 ? nullptr : (i % 3 == 0 ? clean : dirty));
        renderer->SetMaterialCount(1);
        renderer->SetMaterialAt(501, 0);
        renderer->UpdateTransformAndBounds();
        renderer->GetRendererData();
        renderers.push_back(renderer);
    }
    // Transforms computed once: nothing left for the main thread but the
    // sprite whose coordinates are dirty.
    for (SpriteRenderer* renderer : renderers)
    {
        std::vector<RenderNode> nodes = Nodes(1);
        const RenderNodeFillRequest request{renderer, 1.0f, 0, &memory.allocator};
        if (renderer->FillRenderNode(nodes.data(), request) >= 0)
            ReleaseRenderNode(nodes.data(), 0);
    }
    // Set only after the warm-up fills, so that the queue is the first to meet the dirty flag.
    dirty->GetRenderData().uvDirty = true;

    RenderNodeQueue queue(kMemTempJobAlloc);
    ASSERT_TRUE(Extract(renderers, queue, 4));
    EXPECT_EQ(200u, queue.GetNodeCount());
    int withDirty = 0;
    for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        const SpriteNodeData* data = static_cast<const SpriteNodeData*>(node.customData);
        ASSERT_NE(nullptr, data);
        ASSERT_NE(nullptr, data->sharedData);
        // The record's address tells which sprite a node shows, as each sprite has its own.
        if (data->sharedData == dirty->GetRenderData().PeekSharedData())
            ++withDirty;
        EXPECT_EQ(1, node.materialCount);
    }
    EXPECT_EQ(100, withDirty);
    // The fills never regenerate texture coordinates.
    EXPECT_TRUE(dirty->GetRenderData().uvDirty);
    // The clean sprite's record has its own reference plus 100 nodes, so 101, and the 100 dirty
    // nodes make 201.
    EXPECT_EQ(201, clean->GetRenderData().PeekSharedData()->GetRefCount() + withDirty);
    // Cleared explicitly, because the counts below must be read after the references are back and
    // while the sprites still exist.
    queue.Clear();
    EXPECT_EQ(1, clean->GetRenderData().PeekSharedData()->GetRefCount());
    EXPECT_EQ(0, materials.TotalRefCount());
}

// Renderers in a row of one sprite and one material share their records:
// every node still holds one reference to each, whichever job filled it, and
// the queue gives all of them back.
TEST_F(Sprites_SpriteRenderer, RowsOfOneSpriteAndMaterialHoldOneReferencePerNodeAndGiveThemBack)
{
    Texture2D* texture = MakeTexture(32, 32);
    Sprite* first = MakeSprite(texture, Rectf{0, 0, 32, 32});
    Sprite* second = MakeSprite(texture, Rectf{0, 0, 16, 16});
    materials.Add(501);
    materials.Add(502);
    // Rows: 120 of (first, 501), 80 of (first, 502), 60 of (second, 502),
    // 40 of (first, 501), then one without a sprite and one with two slots.
    struct Row
    {
        int count;
        Sprite* sprite;
        InstanceID material;
    };
    // The first sprite and material 501 return in the last row, so a run that ended earlier has to
    // be taken up again without mixing the counts. Material 502 spans two sprites, which makes the
    // sprite and material runs end at different places.
    const Row rows[] = {{120, first, 501}, {80, first, 502}, {60, second, 502}, {40, first, 501}};
    std::vector<SpriteRenderer*> renderers;
    for (const Row& row : rows)
    {
        for (int i = 0; i < row.count; ++i)
        {
            SpriteRenderer* renderer = MakeSpriteRenderer("S", row.sprite);
            renderer->SetMaterialCount(1);
            renderer->SetMaterialAt(row.material, 0);
            renderer->UpdateTransformAndBounds();
            renderers.push_back(renderer);
        }
    }
    SpriteRenderer* none = MakeSpriteRenderer("None", nullptr);
    none->SetMaterialCount(1);
    none->SetMaterialAt(501, 0);
    renderers.push_back(none);
    // Unlike in a direct FillRenderNode, the queue does give this renderer a node, with both
    // materials in it. It therefore counts once for the first sprite and once for each material.
    SpriteRenderer* twoSlots = MakeSpriteRenderer("Two", first);
    twoSlots->SetMaterialCount(2);
    twoSlots->SetMaterialAt(501, 0);
    twoSlots->SetMaterialAt(502, 1);
    twoSlots->UpdateTransformAndBounds();
    renderers.push_back(twoSlots);

    // Repeats the extraction with another worker count; how the renderers are split up must not
    // change any total.
    for (int workers : {4, 0})
    {
        SCOPED_TRACE(workers);
        RenderNodeQueue queue(kMemTempJobAlloc);
        ASSERT_TRUE(Extract(renderers, queue, workers));
        // 120 + 80 + 60 + 40 nodes from the rows plus the two-slot renderer; the one without a
        // sprite adds none.
        ASSERT_EQ(301u, queue.GetNodeCount());
        // The sprite's own reference plus 120 + 80 + 40 + 1 nodes.
        EXPECT_EQ(1 + 241, first->GetRenderData().PeekSharedData()->GetRefCount());
        EXPECT_EQ(1 + 60, second->GetRenderData().PeekSharedData()->GetRefCount());
        // 120 + 40 from the rows plus the two-slot renderer. Material 502 has 80 + 60 + 1 in the
        // same way.
        EXPECT_EQ(161, materials.materials[501].shared->refCount.load());
        EXPECT_EQ(141, materials.materials[502].shared->refCount.load());
        for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
        {
            const RenderNode& node = queue.GetNode(i);
            const SpriteRenderer* renderer = static_cast<const SpriteRenderer*>(node.renderer);
            const SpriteNodeData* data = static_cast<const SpriteNodeData*>(node.customData);
            ASSERT_NE(nullptr, data);
            EXPECT_EQ(renderer->GetResolvedSprite()->GetRenderData().PeekSharedData(), data->sharedData);
            ASSERT_EQ(renderer->GetMaterialCount(), node.materialCount);
            // Material references are shared along a row, so each slot is compared with its
            // renderer's own ID to catch a record carried over into the next row.
            for (int slot = 0; slot < node.materialCount; ++slot)
                EXPECT_EQ(renderer->GetMaterialID(slot), FromShared(node.materials[slot].sharedData)->material);
        }
        queue.Clear();
        // Back to the sprite's own reference, which is also the starting point the next worker
        // count relies on.
        EXPECT_EQ(1, first->GetRenderData().PeekSharedData()->GetRefCount());
        EXPECT_EQ(1, second->GetRenderData().PeekSharedData()->GetRefCount());
        EXPECT_EQ(0, materials.TotalRefCount());
    }
}

namespace
{
// A missing property block and a block without the property both give the default ID, so callers
// can compare with GfxTextureId() to mean no alpha texture.
GfxTextureId AlphaTextureOf(const SpriteRenderer& renderer)
{
    const ShaderPropertySheet* sheet = renderer.GetPropertyBlock();
    if (sheet == nullptr)
        return GfxTextureId();
    const int offset = sheet->FindValueOffset(FastPropertyName("_AlphaTex"), kShaderPropTexture);
    return offset >= 0 ? sheet->GetTextureEntryAt(offset)->textureId : GfxTextureId();
}
}  // namespace

TEST_F(Sprites_SpriteRenderer, AnAlphaTextureSwitchesTheExternalAlphaKeywordOnForItsOwnNodesOnly)
{
    Texture2D* texture = MakeTexture(32, 32);
    Texture2D* alpha = MakeTexture(32, 32);
    Sprite* split = Make<Sprite>();
    // Set before Initialize, which has to leave it in place; the assertion after the load confirms
    // that it did.
    split->GetRenderData().alphaTexture = PPtr<Texture2D>::FromInstanceID(alpha->GetInstanceID());
    split->Initialize(texture, Rectf{0, 0, 32, 32}, Vector2f(0.5f, 0.5f), 100, 0, Quarn::kSpriteMeshTypeFullRect,
                      Vector4f(0, 0, 0, 0), false, -1.0f, nullptr);
    split->AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_EQ(alpha->GetInstanceID(), split->GetRenderData().alphaTexture.GetInstanceID());
    Sprite* plain = MakeSprite(texture, Rectf{0, 0, 32, 32});
    materials.Add(501);
    // Both renderers share one material.
    SpriteRenderer* withAlpha = MakeSpriteRenderer("Split", split);
    SpriteRenderer* without = MakeSpriteRenderer("Plain", plain);
    for (SpriteRenderer* renderer : {withAlpha, without})
    {
        renderer->SetMaterialCount(1);
        renderer->SetMaterialAt(501, 0);
        renderer->UpdateTransformAndBounds();
    }
    // The keyword's number is its bit position in the node's mask.
    const uint32_t externalAlpha = 1u << kKeywordEtc1ExternalAlpha;
    // The texture is in the property block before any node is filled, so it comes from setting the
    // sprite and not from the fill.
    EXPECT_EQ(alpha->GetTextureID(), AlphaTextureOf(*withAlpha));
    EXPECT_EQ(GfxTextureId(), AlphaTextureOf(*without));

    // The main-thread fill and the job fill agree.
    std::vector<RenderNode> nodes = Nodes(2);
    for (int i = 0; i < 2; ++i)
    {
        SpriteRenderer* renderer = i == 0 ? withAlpha : without;
        const RenderNodeFillRequest request{renderer, 1.0f, static_cast<uint32_t>(i), &memory.allocator};
        ASSERT_EQ(i, renderer->FillRenderNode(nodes.data(), request));
    }
    EXPECT_EQ(externalAlpha, nodes[0].keywordMask);
    // Both nodes use material 501, so a keyword switched on at the material would show up here as
    // well.
    EXPECT_EQ(0u, nodes[1].keywordMask);
    ReleaseRenderNode(nodes.data(), 0);
    ReleaseRenderNode(nodes.data(), 1);
    {
        RenderNodeQueue queue(kMemTempJobAlloc);
        ASSERT_TRUE(Extract({withAlpha, without}, queue, 2));
        ASSERT_EQ(2u, queue.GetNodeCount());
        for (uint32_t i = 0; i < 2; ++i)
        {
            const RenderNode& node = queue.GetNode(i);
            // The node is recognised by its renderer, so the order in which the queue stores the
            // two does not matter.
            EXPECT_EQ(node.renderer == withAlpha ? externalAlpha : 0u, node.keywordMask) << i;
        }
    }

    // Another sprite without an alpha texture takes both away again.
    withAlpha->SetSprite(plain->GetInstanceID());
    EXPECT_EQ(GfxTextureId(), AlphaTextureOf(*withAlpha));
    const RenderNodeFillRequest request{withAlpha, 1.0f, 0, &memory.allocator};
    ASSERT_EQ(0, withAlpha->FillRenderNode(nodes.data(), request));
    // This node slot carried the keyword in the earlier fill, so the fill must write the mask anew
    // and not add to what is there.
    EXPECT_EQ(0u, nodes[0].keywordMask);
    ReleaseRenderNode(nodes.data(), 0);
}

// Follows one batched draw from its split into job records to the vertices and indices that reach
// the buffer.
TEST_F(Sprites_SpriteRenderer, TwoHundredSpritesAreWrittenByFourJobRecordsAndDrawnOnce)
{
    Texture2D* texture = MakeTexture(32, 32);
    // 32 pixels at 32 pixels per unit with the pivot at the corner: a unit quad from (0, 0) to (1,
    // 1), which keeps the expected positions simple.
    Sprite* sprite = MakeSprite(texture, Rectf{0, 0, 32, 32}, Vector2f(0, 0), 32);
    std::vector<RenderNode> nodes = Nodes(200);
    std::vector<BatchRunEntry> entries;
    for (int i = 0; i < 200; ++i)
    {
        SpriteRenderer* renderer = MakeSpriteRenderer("S", sprite);
        renderer->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(float(i), 0, 0));
        renderer->SetFlipY(i == 1);
        renderer->UpdateTransformAndBounds();
        const RenderNodeFillRequest request{renderer, 1.0f, static_cast<uint32_t>(i), &memory.allocator};
        ASSERT_EQ(i, renderer->FillRenderNode(nodes.data(), request));
        entries.push_back(BatchRunEntry{static_cast<uint32_t>(i), 0});
    }
    std::vector<uint32_t> records;
    // Notes the size of each record and then passes the batch on to the base class, so the
    // vertices are still written. The qualified call is needed, as a plain one would be dispatched
    // back to the test device.
    device.scripts.RunAsyncCommandBatch = [&](GfxAsyncCommandFunc function, const GfxAsyncCommandArgs* args, int count,
                                              int topology, DynamicVBOChunkHandle* chunk) {
        for (int i = 0; i < count; ++i)
            records.push_back(args[i].vertexCount / 4);
        device.GfxDevice::RunAsyncCommandBatch(function, args, count, topology, chunk);
    };
    const uint32_t normal = 1u << kShaderChannelNormal;
    Quarn::DrawSpriteNodesBatched(nodes.data(), BatchRunRecord{entries.data(), 200, true},
                                  BindingsFor(kPosColourUV | normal));
    // 200 sprites in records of 64 are three full ones and a rest of 8.
    EXPECT_EQ((std::vector<uint32_t>{64, 64, 64, 8}), records);
    ASSERT_EQ(1u, VBO().draws.size());
    const SpriteTestVBO::Draw& draw = VBO().draws[0];
    // 4 vertices and 6 indices per sprite, all in a single draw.
    EXPECT_EQ(800u, draw.vertexCount);
    EXPECT_EQ(1200u, draw.indexCount);
    EXPECT_EQ(36u, draw.stride);
    EXPECT_EQ(15u, draw.channels);
    // Sprite i's vertices are world positions, its indices offset by 4 i.
    for (int i : {0, 1, 63, 64, 199})
    {
        float f[6];
        // 24 bytes cover the position and the normal behind it; the stride is 36.
        std::memcpy(f, draw.vertices.data() + static_cast<size_t>(i * 4 + 3) * 36, 24);
        // Vertex 3 is the bottom right corner, (1, 0) locally.
        EXPECT_FLOAT_EQ(float(i) + 1.0f, f[0]) << i;
        // The normal is minus the world z axis.
        EXPECT_EQ(Vector3f(0, 0, -1), Vector3f(f[3], f[4], f[5])) << i;
        std::memcpy(f, draw.vertices.data() + static_cast<size_t>(i * 4) * 36, 12);
        EXPECT_FLOAT_EQ(i == 1 ? -1.0f : 1.0f, f[1]) << "the top left corner, mirrored for sprite 1";
        // Indices count through the whole draw and not from the start of a record: sprite 64 opens
        // the second record, yet its indices start at 256.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(sprite->GetRenderData().PeekSharedData()->indices[k] + 4 * i, draw.indices[i * 6 + k]);
    }
    for (int i = 0; i < 200; ++i)
        ReleaseRenderNode(nodes.data(), i);
    EXPECT_EQ(1, sprite->GetRenderData().PeekSharedData()->GetRefCount());
}

TEST_F(Sprites_SpriteRenderer, BatchesStopAtTheVertexAndRecordLimitsAndOversizedSpritesDrawAlone)
{
    Texture2D* texture = MakeTexture(32, 32);
    // A triangle sprite (3 vertices) and a sprite of 40,000 vertices.
    Sprite* small = Make<Sprite>();
    small->Initialize(texture, Rectf{0, 0, 4, 4}, Vector2f(0, 0), 1, 0, Quarn::kSpriteMeshTypeFullRect,
                      Vector4f(0, 0, 0, 0), false, -1, nullptr);
    // The geometry is edited in place after Initialize, as another Initialize would build the quad
    // again.
    SharedSpriteRenderData& tri = small->GetRenderData().GetSharedData();
    // The new elements have no defined contents, so the loop below has to write every one of them.
    tri.vertices.resize_uninitialized(3);
    tri.indices.resize_uninitialized(3);
    for (uint16_t k = 0; k < 3; ++k)
    {
        tri.vertices[k] = SpriteVertex{Vector3f(k, 0, 0), Vector2f(0, 0)};
        tri.indices[k] = k;
    }
    Sprite* huge = Make<Sprite>();
    huge->Initialize(texture, Rectf{0, 0, 4, 4}, Vector2f(0, 0), 1, 0, Quarn::kSpriteMeshTypeFullRect,
                     Vector4f(0, 0, 0, 0), false, -1, nullptr);
    // More than the 32,767 vertices a batch may carry, so this sprite can only be drawn alone.
    huge->GetRenderData().GetSharedData().vertices.resize_initialized(40000, SpriteVertex{Vector3f(0, 0, 0), Vector2f()});
    SpriteRenderer* smallRenderer = MakeSpriteRenderer("Small", small);
    SpriteRenderer* hugeRenderer = MakeSpriteRenderer("Huge", huge);
    smallRenderer->UpdateTransformAndBounds();
    hugeRenderer->UpdateTransformAndBounds();
    // 8,192 triangles fill 128 records of 64; the huge sprite comes after.
    const int kSmall = 8193;
    std::vector<RenderNode> nodes = Nodes(2);
    ASSERT_EQ(0, smallRenderer->FillRenderNode(nodes.data(), RenderNodeFillRequest{smallRenderer, 1, 0, &memory.allocator}));
    ASSERT_EQ(1, hugeRenderer->FillRenderNode(nodes.data(), RenderNodeFillRequest{hugeRenderer, 1, 1, &memory.allocator}));
    // Every entry names node 0; a run may repeat a node, which saves filling thousands of them.
    std::vector<BatchRunEntry> entries(kSmall, BatchRunEntry{0, 0});
    entries.push_back(BatchRunEntry{1, 0});
    entries.push_back(BatchRunEntry{0, 0});
    Quarn::DrawSpriteNodesBatched(nodes.data(), BatchRunRecord{entries.data(), static_cast<int>(entries.size()), true},
                                  BindingsFor(kPosColourUV));
    // The full batch of 8,192, the one small sprite left over, the huge sprite alone, and the
    // small sprite behind it. The order of the run is kept, so the two single small sprites are
    // not joined across the huge one.
    ASSERT_EQ(4u, VBO().draws.size());
    EXPECT_EQ(8192u * 3, VBO().draws[0].vertexCount);
    EXPECT_EQ(3u, VBO().draws[1].vertexCount);
    EXPECT_EQ(40000u, VBO().draws[2].vertexCount);
    EXPECT_EQ(3u, VBO().draws[3].vertexCount);
    ReleaseRenderNode(nodes.data(), 0);
    ReleaseRenderNode(nodes.data(), 1);
}

TEST_F(Sprites_SpriteRenderer, SingleDrawsMirrorTheQuadAndRefusedChunksDrawNothing)
{
    Texture2D* texture = MakeTexture(32, 32);
    // The pivot is at the middle of the left edge, so the unflipped quad runs from 0 to 1 in x and
    // from -0.5 to 0.5 in y.
    Sprite* sprite = MakeSprite(texture, Rectf{0, 0, 32, 32}, Vector2f(0, 0.5f), 32);
    SpriteRenderer* renderer = MakeSpriteRenderer("Flip", sprite);
    renderer->SetFlipX(true);
    renderer->SetColor(ColorRGBAf(1, 0, 0, 0.5f));
    renderer->UpdateTransformAndBounds();
    std::vector<RenderNode> nodes = Nodes(2);
    ASSERT_EQ(0, renderer->FillRenderNode(nodes.data(), RenderNodeFillRequest{renderer, 1, 0, &memory.allocator}));
    const uint32_t normal = 1u << kShaderChannelNormal;
    Quarn::DrawSpriteNode(nodes.data(), 0, BindingsFor(kPosColourUV | normal), 0);
    ASSERT_EQ(1u, VBO().draws.size());
    const SpriteTestVBO::Draw& draw = VBO().draws[0];
    EXPECT_EQ(36u, draw.stride);
    EXPECT_EQ(4u, draw.vertexCount);
    EXPECT_EQ(6u, draw.indexCount);
    float f[6];
    // Vertex 1 (top right, (1, 0.5) unflipped) is at (-1, 0.5).
    std::memcpy(f, draw.vertices.data() + 36, 24);
    EXPECT_EQ(Vector3f(-1, 0.5f, 0), Vector3f(f[0], f[1], f[2]));
    EXPECT_EQ(Vector3f(0, 0, -1), Vector3f(f[3], f[4], f[5]));
    // Vertex 1 starts at byte 36 and its colour follows 12 bytes of position and 12 of normal.
    // Byte 24 is red, and byte 27 is the alpha of 0.5 packed to 128.
    EXPECT_EQ(255, draw.vertices[36 + 24]);
    EXPECT_EQ(128, draw.vertices[36 + 27]);
    // The mirrored quad keeps the sprite's index order; only the positions change, which reverses
    // the winding of its triangles.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), draw.indices);

    // No chunk memory: nothing is drawn, singly or in a batch.
    VBO().refuseChunks = true;
    Quarn::DrawSpriteNode(nodes.data(), 0, BindingsFor(kPosColourUV), 0);
    const BatchRunEntry entries[2] = {{0, 0}, {0, 0}};
    Quarn::DrawSpriteNodesBatched(nodes.data(), BatchRunRecord{entries, 2, true}, BindingsFor(kPosColourUV));
    EXPECT_EQ(1u, VBO().draws.size());
    // One request from the draw that worked, one from the refused single draw and one from the
    // refused batch. The batch asks once for both sprites and does not fall back to single draws.
    EXPECT_EQ(3, VBO().chunkRequests);
    ReleaseRenderNode(nodes.data(), 0);
}

TEST_F(Sprites_SpriteRenderer, SteadySingleDrawsAllocateNothing)
{
    Texture2D* texture = MakeTexture(32, 32);
    Sprite* sprite = MakeSprite(texture, Rectf{0, 0, 32, 32});
    std::vector<RenderNode> nodes = Nodes(16);
    for (uint32_t i = 0; i < 16; ++i)
    {
        SpriteRenderer* renderer = MakeSpriteRenderer("S", sprite);
        renderer->UpdateTransformAndBounds();
        ASSERT_EQ(int(i), renderer->FillRenderNode(nodes.data(), RenderNodeFillRequest{renderer, 1, i, &memory.allocator}));
    }
    // Keeping copies of the draws would itself allocate and spoil the count.
    VBO().keepDraws = false;
    const ShaderChannelBindings bindings = BindingsFor(kPosColourUV);
    auto frame = [&] {
        for (int i = 0; i < 16; ++i)
            Quarn::DrawSpriteNode(nodes.data(), i, bindings, 0);
        // Ends the dynamic buffers' frame, so each call of the lambda stands for a whole frame and
        // later ones can reuse the buffers.
        VBO().EndFrame(DynamicVBO::AdvanceFrame());
    };
    // The first frames grow the buffers and cache the declaration.
    frame();
    frame();
    // The counter belongs to this thread, which suffices because the single draws are issued from
    // it.
    const uint64_t before = GetThreadAllocationCount();
    frame();
    EXPECT_EQ(before, GetThreadAllocationCount());
    for (int i = 0; i < 16; ++i)
        ReleaseRenderNode(nodes.data(), i);
}

namespace
{
// Stands in for the animation module and only notes what is registered. The binding pointer is
// borrowed and must not be used once CleanupClass has run.
struct SpriteBindingModule : IAnimationModule
{
    void RegisterCustomBinding(int32_t classID, int32_t type, IAnimationBinding* binding) override
    {
        registered.push_back({classID, type});
        last = binding;
    }
    std::vector<std::pair<int32_t, int32_t>> registered;
    IAnimationBinding* last = nullptr;
};
}  // namespace

TEST_F(Sprites_SpriteRenderer, TheAnimationBindingSwapsSpritesOnlyThroughMSpriteObjectCurves)
{
    // The fixture's start-up ran without a module: nothing registered.
    EXPECT_EQ(nullptr, Quarn::GetSpriteRendererAnimationBinding());
    SpriteBindingModule module;
    // The module must be installed before InitializeClass, which registers the binding only when
    // it finds one. The previous module is put back right after, since this one lives on the
    // stack.
    IAnimationModule* previous = SetAnimationModuleInterface(&module);
    // The fixture has already started the class up, so that start-up is undone before it is run
    // again.
    SpriteRenderer::CleanupClass();
    SpriteRenderer::InitializeClass();
    SetAnimationModuleInterface(previous);
    ASSERT_EQ((std::vector<std::pair<int32_t, int32_t>>{{212, 23}}), module.registered);
    const IAnimationBinding& binding = *module.last;

    struct Case
    {
        const char* name;
        bool objectCurve;
        bool accepted;
    };
    const Case cases[] = {{"m_Sprite", true, true},
                          {"m_Sprite", false, false},
                          {"m_Color", true, false},
                          {"m_Sprite.x", true, false},
                          {"", true, false}};
    for (const Case& c : cases)
    {
        // The attribute starts at 77, so an accepted name must visibly set it to 0.
        AnimationGenericBinding generic{c.objectCurve ? AnimationGenericBinding::kObjectReferenceCurve : 0u, 77u};
        EXPECT_EQ(c.accepted, binding.GenerateBinding(c.name, generic)) << c.name;
        if (c.accepted)
            EXPECT_EQ(0u, generic.attribute);
    }
    AnimationBoundCurve probe;
    // Works with a null target because the answer here is the bound value's class, 213, and no
    // renderer is read.
    EXPECT_EQ(213, binding.BindValue(nullptr, AnimationGenericBinding{1u, 0u}, probe));

    Texture2D* texture = MakeTexture(16, 16);
    Sprite* first = MakeSprite(texture, Rectf{0, 0, 16, 16});
    Sprite* second = MakeSprite(texture, Rectf{0, 0, 8, 8});
    SpriteRenderer* renderer = MakeSpriteRenderer("Animated", first);
    const AnimationBoundCurve bound{renderer, 0};
    EXPECT_EQ(first->GetInstanceID(), binding.GetObjectReferenceValue(bound));
    binding.SetObjectReferenceValue(bound, second->GetInstanceID());
    EXPECT_EQ(second, renderer->GetResolvedSprite());
    // Swapping through the binding also moves the renderer from the old sprite's user list to the
    // new one's, as a direct SetSprite does.
    EXPECT_EQ(0u, first->GetUserCount());
    EXPECT_EQ(1u, second->GetUserCount());
    EXPECT_TRUE(renderer->IsBoundsDirty());
    SpriteRenderer::CleanupClass();
    EXPECT_EQ(nullptr, Quarn::GetSpriteRendererAnimationBinding());
}

TEST_F(Sprites_SpriteRenderer, ItsFieldsFollowTheRendererFieldsAndReadBack)
{
    Texture2D* texture = MakeTexture(16, 16);
    Sprite* sprite = MakeSprite(texture, Rectf{0, 0, 16, 16});
    SpriteRenderer* renderer = MakeSpriteRenderer("Stored", sprite);
    renderer->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    renderer->SetFlipY(true);
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*renderer);
    // The last 32 bytes: the sprite reference (int32 file ID, int64 path
    // ID), four colour floats, the two flips and two bytes of padding.
    ASSERT_GE(bytes.size(), 32u);
    const uint8_t* tail = bytes.data() + bytes.size() - 32;
    // Offsets in the tail: file ID at 0, path ID at 4, colour at 12, flips at 28 and padding at
    // 30, which makes 32 bytes.
    int32_t fileID = 0;
    std::memcpy(&fileID, tail, 4);
    // In these bytes the file ID is simply the sprite's instance ID, which is why the copy below
    // can find the sprite again.
    EXPECT_EQ(sprite->GetInstanceID(), fileID);
    float colour[4];
    std::memcpy(colour, tail + 12, 16);
    EXPECT_EQ(0.5f, colour[1]);
    // Flip x is stored before flip y, and only y was set.
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 0, 0}), std::vector<uint8_t>(tail + 28, tail + 32));

    // Read into a fresh renderer and woken, it resolves the same sprite.
    SpriteRenderer* copy = MakeSpriteRenderer("Copy", nullptr);
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    copy->Transfer_BinaryRead(transfer);
    transfer.GetCachedReader().End();
    // The read fills in the stored fields only; this call resolves the sprite, enters the copy in
    // its user list and sets the texture properties.
    copy->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(sprite, copy->GetResolvedSprite());
    EXPECT_TRUE(copy->GetFlipY());
    EXPECT_FALSE(copy->GetFlipX());
    // The stored renderer and its copy.
    EXPECT_EQ(2u, sprite->GetUserCount());
    // The texture went into its property block.
    ASSERT_NE(nullptr, copy->GetPropertyBlock());
}

// With the graphics settings manager classes registered as well.
class Sprites_SpriteRendererDefaults : public Sprites_SpriteRenderer
{
protected:
    void RegisterExtraClasses() override
    {
        Sprites_SpriteRenderer::RegisterExtraClasses();
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        GraphicsSettings::RegisterClass();
    }
    void TearDown() override
    {
        // The manager context outlives the test, so its pointer to the settings object is cleared
        // before the base fixture is torn down.
        GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, nullptr);
        Sprites_SpriteRenderer::TearDown();
    }
};

TEST_F(Sprites_SpriteRendererDefaults, ARendererAddedAtRunTimeGetsOneSlotWithTheDefaultSpriteMaterial)
{
    // Without a graphics settings manager the single slot stays empty.
    SpriteRenderer* bare = MakeSpriteRenderer("Bare", nullptr);
    // The slot exists even though there is no material to put into it.
    ASSERT_EQ(1, bare->GetMaterialCount());
    EXPECT_EQ(kInstanceIDNone, bare->GetMaterialID(0));

    GraphicsSettings* settings = Make<GraphicsSettings>();
    // Just an ID; no such material is created, as the renderer only has to take the reference
    // over.
    settings->m_SpritesDefaultMaterial = MaterialReference(4242);
    GetManagerContext().SetManager(ManagerContext::kGraphicsSettings, settings);
    // Made after the manager was installed, because the default material is looked up when the
    // renderer is set up and not on later use.
    SpriteRenderer* renderer = MakeSpriteRenderer("Fresh", nullptr);
    ASSERT_EQ(1, renderer->GetMaterialCount());
    EXPECT_EQ(4242, renderer->GetMaterialID(0));
    // Renderers already set up keep their materials.
    EXPECT_EQ(kInstanceIDNone, bare->GetMaterialID(0));
}
