/*
 * Turns sprite renderers into render nodes and draws those nodes, one by one or merged into
 * dynamic vertex chunks. A renderer keeps a resolved sprite pointer beside its serialized
 * reference; changing the sprite refreshes the property sheet, the bounds and the link through
 * which the sprite reports its destruction. The fill pass copies colour, flips and a counted
 * reference to the sprite's shared geometry into node memory, so drawing reads nodes and not
 * renderers. Draw callbacks transform vertices on the CPU, in batches through job records that
 * free themselves, and the cleanup callback gives the geometry reference back. Class setup
 * registers the fill callbacks, the rect fitting interface and the animation binding, and class
 * cleanup undoes this.
 */
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Geometry/BoundsUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/TransformKernels.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/AsyncCommands.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture2D.h"

namespace Quarn
{
// The one %s takes the game object's name, or an empty string when the renderer has no game
// object.
const char* const kSpriteRendererTooManyMaterialsFormat =
    "%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the SpriteRenderer's "
    "material list.";

namespace
{
// Both tables are indexed by the result of SelectSpriteFormat: bit 0 of the index adds a normal,
// bit 1 a tangent. Masks and strides must change together with the vertex writers. The base record
// is 12 bytes of position, 4 of colour and 8 of uv, so 24; a normal adds 12 (36), a tangent 16
// (40), and both give 52.
const uint32_t kFormatMasks[kSpriteFormatCount] = {13u, 15u, 141u, 143u};
const uint32_t kFormatStrides[kSpriteFormatCount] = {24u, 36u, 40u, 52u};

// The layout describes what is stored in the chunk and so comes from the format's mask, while
// passChannels narrows the declaration to what the pass asks for. The two can differ, because a
// format carries position, colour and uv whatever the pass reads.
VertexDeclaration* GetSpriteFormatDeclaration(int format, uint32_t passChannels)
{
    VertexChannelLayout layout;
    // Cleared first so that channels outside the mask do not start out with stack garbage.
    std::memset(&layout, 0, sizeof(layout));
    BuildChannelLayoutFromMask(kFormatMasks[format], DefaultVertexChannelFormats, layout.channels);
    return GetMeshVertexFormatManager().GetVertexFormat(layout)->GetVertexDeclaration(passChannels);
}

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

// Flips are folded into the matrix as a scale by -1, so the shared vertices stay untouched and
// renderers with different flips can use the same data. Flipping x alone, for example, scales by
// (-1, 1, 1).
Matrix4x4f FlipMatrix(const Matrix4x4f& base, bool flipX, bool flipY)
{
    Matrix4x4f m = base;
    if (flipX || flipY)
        m.Scale(Vector3f(flipX ? -1.0f : 1.0f, flipY ? -1.0f : 1.0f, 1.0f));
    return m;
}

// A 40-byte record (position, colour, uv, tangent) has no fast kernel.
void WritePositionColourUVTangent(const SpriteVertex* vertices, size_t count, const Matrix4x4f& m,
                                  const uint8_t colour[4], uint8_t* out)
{
    // The tangent is the matrix's first column, the direction that local x maps to, and is the
    // same for the whole sprite. It is not normalised, so it carries the matrix's x scale.
    const float tangent[4] = {m[0], m[1], m[2], -1.0f};
    for (size_t i = 0; i < count; ++i, out += 40)
    {
        const Vector3f& p = vertices[i].pos;
        // The matrix is column-major: elements 12 to 14 hold the translation.
        const float position[3] = {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                                   m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                                   m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
        std::memcpy(out, position, 12);
        std::memcpy(out + 12, colour, 4);
        std::memcpy(out + 16, &vertices[i].uv, 8);
        std::memcpy(out + 24, tangent, 16);
    }
}

// One sprite written into its own chunk and drawn (single draws, and a
// sprite too large for any batch).
void DrawSpriteGeometry(GfxDevice& device, const SharedSpriteRenderData& data, const Matrix4x4f& matrix,
                        const ColorRGBAf& color, ShaderPropertySheet* properties, const ShaderChannelBindings& bindings)
{
    // With no buffer or no chunk the sprite is skipped for this draw; nothing has been changed on
    // the device by then.
    DynamicVBO* vbo = device.GetOrCreateDynamicVBO();
    if (vbo == nullptr)
        return;
    const int format = SelectSpriteFormat(bindings.channelMask);
    const uint32_t stride = kFormatStrides[format];
    const uint32_t mask = kFormatMasks[format];
    const uint32_t vertexCount = static_cast<uint32_t>(data.vertices.size());
    const uint32_t indexCount = static_cast<uint32_t>(data.indices.size());
    DynamicVBOChunkHandle chunk;
    if (!vbo->GetChunk(stride, vertexCount, indexCount, DynamicVBO::kPrimitiveTriangles, chunk) ||
        chunk.vertexData == nullptr || chunk.indexData == nullptr)
        return;
    uint8_t colour[4];
    PackSpriteColor(color, IsLinearColorSpace(), colour);
    // The chunk holds this one sprite, so its indices start at vertex 0 and can be copied as they
    // are.
    WriteSpriteVertices(mask, matrix, data, colour, static_cast<uint8_t*>(chunk.vertexData),
                        static_cast<uint16_t*>(chunk.indexData), 0);
    // The chunk is handed back with its written counts before it is drawn; no write to its memory
    // may follow this call.
    vbo->ReleaseChunk(chunk, vertexCount, indexCount);
    if (properties != nullptr)
        device.UploadProgramConstantsFromBlock(*properties);
    vbo->DrawChunk(chunk, bindings, mask, GetSpriteFormatDeclaration(format, bindings.channelMask), nullptr, 0);
}

// One job's share of a batched draw. The device writes where the job's
// vertices and indices go into the record's output, which lives until the
// job has run: with a threaded device that happens on the render thread,
// after the drawing call has returned.
struct SpriteBatchJobRecord
{
    GfxAsyncCommandOutput output;
    struct Item
    {
        // A plain pointer without a reference of its own: the geometry has to stay alive until the
        // job has run, which the reference held by the render node provides for as long as the
        // node is not cleaned up.
        const SharedSpriteRenderData* data;
        Matrix4x4f matrix;
        uint8_t colour[4];
    };
    // The mask of the chosen format, not of the pass, so the job writes the same layout that the
    // draw call declares.
    uint32_t channelMask;
    // Number of vertices that earlier records of the same chunk contribute; the job adds it to its
    // indices.
    uint32_t baseVertex;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t spriteCount;
    Item items[kSpriteBatchRecordSprites];
};

// Writes the record's sprites back to back into the range the device assigned to it. With the
// 24-byte format, two quads of 4 vertices and a baseVertex of 8, the second quad starts 96 bytes
// in and its indices are raised by 12.
void FillSpriteBatchJob(GfxAsyncCommandOutput* output, void* userData)
{
    SpriteBatchJobRecord* record = static_cast<SpriteBatchJobRecord*>(userData);
    if (output != nullptr && output->vertexData != nullptr && output->indexData != nullptr)
    {
        uint8_t* vertices = static_cast<uint8_t*>(output->vertexData);
        uint16_t* indices = static_cast<uint16_t*>(output->indexData);
        // A format mask passed through SelectSpriteFormat yields that same format again, so the
        // stride matches the one given to the device.
        const uint32_t stride = GetSpriteFormatStride(SelectSpriteFormat(record->channelMask));
        uint32_t base = record->baseVertex;
        for (uint32_t i = 0; i < record->spriteCount; ++i)
        {
            const SpriteBatchJobRecord::Item& item = record->items[i];
            WriteSpriteVertices(record->channelMask, item.matrix, *item.data, item.colour, vertices, indices, base);
            const uint32_t count = static_cast<uint32_t>(item.data->vertices.size());
            vertices += static_cast<size_t>(count) * stride;
            indices += item.data->indices.size();
            base += count;
        }
    }
    // The job owns its record and frees it even when there was no output memory. The drawing code
    // must therefore not touch a record once the batch has been handed to the device.
    QUARN_FREE(kMemTempJobAlloc, record);
}

// Returns null both for a node without sprite data and for one whose geometry could not be
// retained, so callers need a single check before they dereference sharedData.
const SpriteNodeData* NodeSpriteData(const RenderNode& node)
{
    const SpriteNodeData* data = static_cast<const SpriteNodeData*>(node.customData);
    return data != nullptr && data->sharedData != nullptr ? data : nullptr;
}
}  // namespace

uint32_t GetSpriteFormatChannelMask(int format)
{
    return kFormatMasks[format];
}

uint32_t GetSpriteFormatStride(int format)
{
    return kFormatStrides[format];
}

// Picks the smallest format that holds what the pass reads beyond position, colour and uv. A pass
// with tangents but no normals gives 2, and one with both gives 3.
int SelectSpriteFormat(uint32_t passChannelMask)
{
    const bool normal = (passChannelMask & (1u << kShaderChannelNormal)) != 0;
    const bool tangent = (passChannelMask & (1u << kShaderChannelTangent)) != 0;
    return (tangent ? 2 : 0) + (normal ? 1 : 0);
}

// Converts the colour once on the CPU, to be repeated in each vertex. Alpha is left out of the
// gamma conversion because it is coverage, not light.
void PackSpriteColor(const ColorRGBAf& color, bool linearSpace, uint8_t outBytes[4])
{
    ColorRGBAf c = color;
    if (linearSpace)
    {
        c.r = GammaToLinearSpace(c.r);
        c.g = GammaToLinearSpace(c.g);
        c.b = GammaToLinearSpace(c.b);
    }
    ColorToPackedColor(c, outBytes);
}

// Writes one sprite in the layout named by channelMask. The caller must have room for the sprite's
// full vertex and index counts; a sprite without vertices leaves the vertex output alone.
void WriteSpriteVertices(uint32_t channelMask, const Matrix4x4f& matrix, const SharedSpriteRenderData& data,
                         const uint8_t colour[4], uint8_t* outVertices, uint16_t* outIndices, uint32_t baseVertex)
{
    const size_t vertexCount = data.vertices.size();
    if (vertexCount != 0)
    {
        const uint8_t* src = reinterpret_cast<const uint8_t*>(data.vertices.data());
        const uint8_t* end = src + vertexCount * sizeof(SpriteVertex);
        // The kernels take the colour as one 32-bit value; copying the bytes keeps their order in
        // memory whatever the byte order of the platform.
        uint32_t packed;
        std::memcpy(&packed, colour, 4);
        const bool normal = (channelMask & (1u << kShaderChannelNormal)) != 0;
        const bool tangent = (channelMask & (1u << kShaderChannelTangent)) != 0;
        if (tangent && normal)
            TransformSpriteVerticesNormalTangent(src, end, matrix, outVertices, packed);
        else if (normal)
            TransformSpriteVerticesNormal(src, end, matrix, outVertices, packed);
        else if (tangent)
            WritePositionColourUVTangent(data.vertices.data(), vertexCount, matrix, colour, outVertices);
        else
            TransformSpriteVertices(src, end, matrix, outVertices, packed);
    }
    const size_t indexCount = data.indices.size();
    // Sprites at the start of a chunk need no index offset, so a plain copy does.
    if (baseVertex == 0)
    {
        std::memcpy(outIndices, data.indices.data(), indexCount * sizeof(uint16_t));
        return;
    }
    for (size_t i = 0; i < indexCount; ++i)
        outIndices[i] = static_cast<uint16_t>(data.indices[i] + baseVertex);
}

// Draws one node in its local space: apart from the flips the vertices are not transformed, so the
// node's model matrix must already be set on the device.
void DrawSpriteNode(const RenderNode* nodes, int nodeIndex, const ShaderChannelBindings& bindings, int)
{
    const RenderNode& node = nodes[nodeIndex];
    const SpriteNodeData* data = NodeSpriteData(node);
    if (data == nullptr || !HasGfxDevice())
        return;
    Matrix4x4f identity;
    identity.SetIdentity();
    DrawSpriteGeometry(GetGfxDevice(), *data->sharedData, FlipMatrix(identity, data->flipX, data->flipY), data->color,
                       node.rendererData.customProperties, bindings);
}

// Splits a run into groups, each of which becomes one chunk and one draw call. A group is cut into
// records of up to kSpriteBatchRecordSprites sprites that jobs can fill independently, and it ends
// when its vertices or its records reach their limit. Node order is kept throughout, since sprites
// may overlap and blend.
void DrawSpriteNodesBatched(const RenderNode* nodes, const BatchRunRecord& run, const ShaderChannelBindings& bindings)
{
    if (!HasGfxDevice() || run.count <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // 1.
    Matrix4x4f identity;
    identity.SetIdentity();
    // Batched vertices are written in world space, so the model matrix has to be identity or the
    // transform would be applied twice. The sprites drawn alone below rely on it as well.
    device.SetModelMatrix(identity);
    DynamicVBO* vbo = device.GetOrCreateDynamicVBO();
    if (vbo == nullptr)
        return;
    // 2.
    const int format = SelectSpriteFormat(bindings.channelMask);
    const uint32_t stride = kFormatStrides[format];
    const uint32_t mask = kFormatMasks[format];
    VertexDeclaration* declaration = nullptr;
    const bool linear = IsLinearColorSpace();

    GfxAsyncCommandArgs args[kSpriteBatchMaxRecords];
    int position = 0;
    // Sprites in a row mostly share one colour: it is packed once for them.
    ColorRGBAf packedFrom;
    uint8_t packed[4] = {};
    bool havePacked = false;
    // 3.
    while (position < run.count)
    {
        // One handle ties together the jobs of one group. It is finished on both paths below,
        // including the one where no record was made.
        const uint32_t handle = device.AllocateAsyncCommandHandle();
        int entryCount = 0;
        SpriteBatchJobRecord* open = nullptr;
        uint32_t groupVertices = 0;
        uint32_t groupIndices = 0;
        const RenderNode* firstNode = nullptr;
        // Turns the open record into a job entry. The entry points at the output inside the record
        // itself, which is where the job later finds its memory.
        auto closeRecord = [&]() {
            GfxAsyncCommandArgs& entry = args[entryCount];
            entry = GfxAsyncCommandArgs();
            entry.handle = handle;
            entry.output = &open->output;
            entry.userData = open;
            entry.vertexStride = stride;
            entry.vertexCount = open->vertexCount;
            entry.indexCount = open->indexCount;
            ++entryCount;
            open = nullptr;
        };
        while (position < run.count && entryCount < static_cast<int>(kSpriteBatchMaxRecords))
        {
            const RenderNode& node = nodes[run.entries[position].nodeIndex];
            const SpriteNodeData* data = NodeSpriteData(node);
            // Nodes without geometry are passed over without ending the group.
            if (data == nullptr)
            {
                ++position;
                continue;
            }
            const SharedSpriteRenderData& shared = *data->sharedData;
            const uint32_t vertexCount = static_cast<uint32_t>(shared.vertices.size());
            // The sum is made in 64 bits so that a very large sprite cannot wrap around and seem
            // to fit.
            if (groupVertices + static_cast<uint64_t>(vertexCount) > kSpriteBatchMaxVertices)
            {
                // Position is not advanced here, so the sprite that did not fit becomes the first
                // one of the next group.
                if (groupVertices != 0)
                    break;
                // Larger than any batch: drawn alone in world space.
                DrawSpriteGeometry(device, shared,
                                   FlipMatrix(node.rendererData.worldMatrix, data->flipX, data->flipY), data->color,
                                   node.rendererData.customProperties, bindings);
                ++position;
                continue;
            }
            if (open == nullptr)
            {
                open = static_cast<SpriteBatchJobRecord*>(
                    QUARN_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SpriteBatchJobRecord), 16));
                // The memory comes without construction, so the fields are set by hand. Items past
                // spriteCount stay uninitialised and must not be read.
                open->output = GfxAsyncCommandOutput();
                open->channelMask = mask;
                open->baseVertex = groupVertices;
                open->vertexCount = 0;
                open->indexCount = 0;
                open->spriteCount = 0;
            }
            SpriteBatchJobRecord::Item& item = open->items[open->spriteCount++];
            item.data = &shared;
            item.matrix = FlipMatrix(node.rendererData.worldMatrix, data->flipX, data->flipY);
            // The comparison is bytewise: colours that are equal but differ in their bits, such as
            // 0 and -0, just cost another conversion. The havePacked flag covers the first sprite,
            // when packedFrom holds nothing useful yet.
            if (!havePacked || std::memcmp(&packedFrom, &data->color, sizeof(ColorRGBAf)) != 0)
            {
                packedFrom = data->color;
                PackSpriteColor(packedFrom, linear, packed);
                havePacked = true;
            }
            std::memcpy(item.colour, packed, sizeof(packed));
            open->vertexCount += vertexCount;
            open->indexCount += static_cast<uint32_t>(shared.indices.size());
            groupVertices += vertexCount;
            groupIndices += static_cast<uint32_t>(shared.indices.size());
            if (firstNode == nullptr)
                firstNode = &node;
            ++position;
            if (open->spriteCount == kSpriteBatchRecordSprites)
                closeRecord();
        }
        // The loop reaches the record limit just after a close, when no record is open, so a
        // record still open here has a free slot in args.
        if (open != nullptr)
            closeRecord();
        // This happens when the remaining nodes had no geometry or were drawn alone. Position has
        // moved on, so the outer loop still ends.
        if (entryCount == 0)
        {
            device.FinishAsyncCommand(handle);
            continue;
        }
        DynamicVBOChunkHandle chunk;
        device.RunAsyncCommandBatch(&FillSpriteBatchJob, args, entryCount, DynamicVBO::kPrimitiveTriangles, &chunk);
        device.FinishAsyncCommand(handle);
        // Without chunk memory nothing was written: nothing to draw.
        if (chunk.vertexData == nullptr || chunk.indexData == nullptr)
            continue;
        // The whole chunk is drawn with the property sheet of its first sprite, so the nodes of a
        // run have to agree on their properties.
        if (ShaderPropertySheet* properties = firstNode->rendererData.customProperties)
            device.UploadProgramConstantsFromBlock(*properties);
        // Looked up for the first chunk that is really drawn and then kept, as format and pass are
        // the same for the whole run.
        if (declaration == nullptr)
            declaration = GetSpriteFormatDeclaration(format, bindings.channelMask);
        vbo->DrawChunk(chunk, bindings, mask, declaration, nullptr, 0);
    }
}

// Gives back the geometry reference taken in SpriteDataRun::Take. The SpriteNodeData block itself
// came from the page allocator and is not freed here. Clearing customData makes a second call do
// nothing.
void ReleaseSpriteNodeData(RenderNode* nodes, int nodeIndex)
{
    RenderNode& node = nodes[nodeIndex];
    if (SpriteNodeData* data = static_cast<SpriteNodeData*>(node.customData))
    {
        // Through the thread's release scope, where the node queue opens one.
        ReleaseThreadShared(data->sharedData, kMemSprites);
        data->sharedData = nullptr;
    }
    node.customData = nullptr;
}

// ---------------------------------------------------------------------------
// SpriteRenderer

SpriteRenderer::SpriteRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererSprite, label, mode), m_Color(1.0f, 1.0f, 1.0f, 1.0f), m_FlipX(false), m_FlipY(false),
      m_ExternalAlpha(false), m_ResolvedSprite(nullptr), m_SpriteUserLink(this), m_LocalBoundsVersion(0),
      m_LocalBoundsFlips(0)
{
    // Shadow casting and receiving as well as both probe usages start switched off.
    m_RendererData.SetFlagField(kCastShadowsMask, kCastShadowsShift, 0);
    m_RendererData.SetFlag(kReceiveShadowsBit, false);
    m_RendererData.SetFlagField(kReflectionProbeUsageMask, kReflectionProbeUsageShift, 0);
    m_RendererData.SetFlagField(kLightProbeUsageMask, kLightProbeUsageShift, 0);
}

SpriteRenderer::~SpriteRenderer()
{
    m_SpriteUserLink.RemoveFromList();
}

// Unlinks from the sprite before the base class unregisters, so no destruction notice arrives
// afterwards and no raw pointer is left to a sprite that may go away.
void SpriteRenderer::WillUnregister()
{
    m_SpriteUserLink.RemoveFromList();
    m_ResolvedSprite = nullptr;
    Renderer::WillUnregister();
}

// Called while the sprite is being destroyed, so just the raw pointer is dropped. m_Sprite keeps
// its instance ID, and the fill passes skip the renderer until RefreshResolvedSprite finds a
// sprite again.
void SpriteRenderer::OnSpriteDestroyed()
{
    m_ResolvedSprite = nullptr;
}

void SpriteRendererSpriteDestroyed(SpriteRenderer& renderer)
{
    renderer.OnSpriteDestroyed();
}

void SpriteRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Needed even though RefreshResolvedSprite marks the bounds too: that call returns early when
    // the sprite is unchanged, while loading may have changed the flips alone.
    MarkBoundsDirty();
    UpdateSpriteProperties();
    RefreshResolvedSprite();
}

void SpriteRenderer::ResetFromContext()
{
    Super::ResetFromContext();
    const GraphicsSettings* settings = TryGetGraphicsSettings();
    SetMaterialAt(settings != nullptr ? settings->GetDefaultSpriteMaterial(0) : kInstanceIDNone, 0);
}

// Compares instance IDs without loading anything, so assigning the current sprite again costs next
// to nothing.
void SpriteRenderer::SetSprite(InstanceID sprite)
{
    if (sprite == m_Sprite.GetInstanceID())
        return;
    m_Sprite = PPtr<Sprite>::FromInstanceID(sprite);
    MarkBoundsDirty();
    UpdateSpriteProperties();
    RefreshResolvedSprite();
}

// Brings the cached pointer and the user link in line with m_Sprite. The old link is removed
// before the new one is added, because the single link node can sit in one sprite's list at a
// time.
void SpriteRenderer::RefreshResolvedSprite()
{
    Sprite* sprite = m_Sprite.Dereference();
    if (sprite == m_ResolvedSprite)
        return;
    m_ResolvedSprite = sprite;
    SetTransformDirty();
    MarkBoundsDirty();
    m_SpriteUserLink.RemoveFromList();
    if (sprite != nullptr)
        sprite->AddUser(m_SpriteUserLink);
}

void SpriteRenderer::UpdateSpriteProperties()
{
    Sprite* sprite = m_Sprite.Dereference();
    // Without a sprite the sheet and m_ExternalAlpha keep their last values. Nothing is drawn from
    // them, as a renderer without a resolved sprite produces no node.
    if (sprite == nullptr)
        return;
    ShaderPropertySheet& sheet = GetUniquePropertySheet();
    sheet.Reserve(3);
    const SpriteRenderData& rd = sprite->GetRenderData();
    Texture2D* texture = rd.texture.Dereference();
    static const FastPropertyName kMainTex("_MainTex");
    static const FastPropertyName kMainTexTexelSize("_MainTex_TexelSize");
    static const FastPropertyName kAlphaTex("_AlphaTex");
    sheet.SetTextureId(kMainTex, texture != nullptr ? texture->GetTextureID() : GfxTextureId(), 2);
    sheet.SetVector(kMainTexTexelSize,
                    texture != nullptr ? Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(),
                                                  static_cast<float>(texture->GetWidth()),
                                                  static_cast<float>(texture->GetHeight()))
                                       : Vector4f(0, 0, 0, 0));
    // The alpha texture follows this renderer's own sprite: a sprite without
    // one leaves no stale alpha texture of an earlier sprite behind.
    Texture2D* alpha = rd.alphaTexture.Dereference();
    sheet.SetTextureId(kAlphaTex, alpha != nullptr ? alpha->GetTextureID() : GfxTextureId(), 2);
    // So is the external-alpha shader variant, through this renderer's
    // nodes: the material may be shared with renderers of other sprites.
    m_ExternalAlpha = alpha != nullptr;
    // The hash covers the values set above, so it is computed after the last of them; a property
    // added later belongs before this call.
    sheet.ComputeHash();
}

void SpriteRenderer::UpdateLocalBounds()
{
    // The resolved sprite is the one m_Sprite names while it lives; the
    // reference is resolved again only without it.
    Sprite* sprite = m_ResolvedSprite != nullptr ? m_ResolvedSprite : m_Sprite.Dereference();
    if (sprite == nullptr || !sprite->IsValid())
    {
        // An empty box and version 0 replace the cached state, so that the old sprite's version
        // does not count as a match later.
        m_RendererData.localAABB = AABB();
        m_LocalBoundsVersion = 0;
        return;
    }
    // The box depends only on the sprite's rectangle, offset and pixels per
    // unit and on the flips: when none changed since it was computed, it
    // stands (moves mark the bounds dirty every frame).
    const uint32_t version = sprite->GetBoundsVersion();
    // Bit 0 is the x flip and bit 1 the y flip, so both together give 3.
    // CanRefreshBoundsOffMainThread builds the same value and must stay in step.
    const uint8_t flips = static_cast<uint8_t>((m_FlipX ? 1u : 0u) | (m_FlipY ? 2u : 0u));
    // The sprite itself is not compared, so the check rests on bounds versions telling sprites
    // apart.
    if (version == m_LocalBoundsVersion && flips == m_LocalBoundsFlips)
        return;
    m_RendererData.localAABB = sprite->GetBounds(Vector2f(0.0f, 0.0f), m_FlipX, m_FlipY);
    m_LocalBoundsVersion = version;
    m_LocalBoundsFlips = flips;
}

// Refreshes the matrix first, because the world box is derived from it. The dirty flags are read
// but not cleared; that is left to the caller, as FillSpriteRendererRun does.
void SpriteRenderer::UpdateTransformAndBounds()
{
    if (m_TransformDirty)
    {
        if (Transform* transform = GetTransformForRendering())
        {
            transform->GetLocalToWorldMatrixInto(m_RendererData.worldMatrix);
            // Replaces the low three bits of the transform type with 2 and keeps the rest: 13
            // becomes 8 and then 10.
            m_RendererData.transformType = (static_cast<uint32_t>(transform->GetWorldTransformType()) & ~7u) | 2u;
        }
        else
        {
            m_RendererData.worldMatrix.SetIdentity();
            m_RendererData.transformType = 2u;
        }
    }
    if (m_BoundsDirty)
        UpdateLocalBounds();
    TransformBoundsByCorners(m_RendererData.localAABB, m_RendererData.worldMatrix, m_RendererData.worldAABB);
}

// Tells whether UpdateTransformAndBounds could run without resolving a reference or recomputing
// the sprite's box. With dirty bounds that holds when version and flips still match, as
// UpdateLocalBounds then returns early.
bool SpriteRenderer::CanRefreshBoundsOffMainThread() const
{
    // A statically batched renderer draws with its batch root's transform,
    // a reference that may need resolving.
    if (!GetSubsetIndices().empty())
        return false;
    if (!m_BoundsDirty)
        return true;
    // The local box is recomputed only when the sprite changed it (see
    // UpdateLocalBounds); reading it again needs the sprite resolved.
    const Sprite* sprite = m_ResolvedSprite;
    if (sprite == nullptr || !sprite->IsValid())
        return false;
    const uint8_t flips = static_cast<uint8_t>((m_FlipX ? 1u : 0u) | (m_FlipY ? 2u : 0u));
    return sprite->GetBoundsVersion() == m_LocalBoundsVersion && flips == m_LocalBoundsFlips;
}

SharedSpriteRenderData* SpriteRenderer::RetainSpriteData()
{
    return m_ResolvedSprite != nullptr ? m_ResolvedSprite->RetainDrawableData() : nullptr;
}

// For a single node: the run sees one Take, so its reference comes straight from the sprite and
// none is left pending.
bool SpriteRenderer::FillSpriteNodeFields(RenderNode& node, PageAllocator& allocator)
{
    SpriteDataRun run;
    return FillSpriteNodeFields(node, allocator, run);
}

// Hands out one reference per call but counts repeats of the same sprite instead of touching the
// shared counter. For five renderers in a row with one sprite, the first retains the data and the
// other four raise m_Pending to 4, which Flush adds in one step.
SharedSpriteRenderData* SpriteDataRun::Take(SpriteRenderer& renderer)
{
    const Sprite* sprite = renderer.GetResolvedSprite();
    if (sprite != nullptr && sprite == m_Sprite && m_Data != nullptr)
    {
        ++m_Pending;
        return m_Data;
    }
    Forget();
    m_Data = renderer.RetainSpriteData();
    // A failed retain is not remembered, so the next renderer with this sprite tries again.
    m_Sprite = m_Data != nullptr ? sprite : nullptr;
    return m_Data;
}

void SpriteDataRun::Flush()
{
    if (m_Pending > 0 && m_Data != nullptr)
        m_Data->AddRef(m_Pending);
    m_Pending = 0;
}

void SpriteDataRun::Forget()
{
    // Pending references must be added while m_Data still names the record they belong to.
    Flush();
    m_Sprite = nullptr;
    m_Data = nullptr;
}

bool SpriteRenderer::FillSpriteNodeFields(RenderNode& node, PageAllocator& allocator, SpriteDataRun& run)
{
    void* memory = AllocateRenderNodeMemory(allocator, sizeof(SpriteNodeData));
    // The node has not been touched at this point, so the caller can release it without any sprite
    // data in it.
    if (memory == nullptr)
        return false;
    SpriteNodeData* data = new (memory) SpriteNodeData();
    // May be null when the sprite has no drawable data; the node is still made, and NodeSpriteData
    // makes the draw callbacks skip it.
    data->sharedData = run.Take(*this);
    data->flipX = m_FlipX ? 1 : 0;
    data->flipY = m_FlipY ? 1 : 0;
    data->color = m_Color;
    node.customData = data;
    node.drawCallback = &DrawSpriteNode;
    node.alternateDrawCallback = nullptr;
    node.batchDrawCallback = &DrawSpriteNodesBatched;
    node.cleanupCallback = &ReleaseSpriteNodeData;
    node.nodeFlags = kRenderNodeBatchable;
    node.keywordMask = m_ExternalAlpha ? 1u << kKeywordEtc1ExternalAlpha : 0u;
    return true;
}

// Returns the index of the filled node, or a negative value when the renderer contributes none.
// Both checks come before the base call, so nothing has to be undone when they fail.
int SpriteRenderer::FillRenderNode(RenderNode* nodes, const RenderNodeFillRequest& request)
{
    // 1.
    if (GetMaterialCount() >= 2)
    {
        LogFormat(kLogModeWarning, 0, kSpriteRendererTooManyMaterialsFormat,
                  GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : "");
        return -1;
    }
    // 2.
    if (m_ResolvedSprite == nullptr)
        return -1;
    // 3.
    const int index = BaseRenderer::FillRenderNode(nodes, request);
    if (index < 0)
        return index;
    if (!FillSpriteNodeFields(nodes[index], *request.allocator))
    {
        // The base class has already filled the node, so what it acquired is given back before the
        // failure is reported.
        ReleaseRenderNode(nodes, index);
        return -1;
    }
    return index;
}

// The render node queue's fills of the sprite renderers in a run of the
// visible list. The job fill leaves to the main thread what needs loading or
// recomputing; the main-thread fill always succeeds unless node memory ran
// out.
void FillSpriteRendererRun(RenderNodeFillJobRecord& record, bool inJob)
{
    const bool castersOnly = (record.flags & kExtractShadowCastersOnly) != 0;
    // Renderers in a row that show one sprite with one material share the
    // records of the first one's node: their references are added in one
    // step each (before any node of the row is released, and at the end).
    SpriteDataRun sprites;
    RenderNodeMaterialRun materials;
    // Each renderer's property sheet is its own allocation, seldom in the
    // cache: the renderers' fields of a few positions ahead are fetched, then
    // the sheets of those nearer.
    constexpr uint32_t kRenderersAhead = 16;
    constexpr uint32_t kSheetsAhead = 8;
    while (record.position < record.end)
    {
        if (record.position + kRenderersAhead < record.end)
        {
            if (const BaseRenderer* ahead = record.RendererAt(record.position + kRenderersAhead))
                __builtin_prefetch(&ahead->GetRendererData().customProperties);
        }
        if (record.position + kSheetsAhead < record.end)
        {
            if (const BaseRenderer* ahead = record.RendererAt(record.position + kSheetsAhead))
                __builtin_prefetch(ahead->GetRendererData().customProperties, 1);
        }
        SpriteRenderer* renderer = static_cast<SpriteRenderer*>(record.CurrentRenderer());
        // Skipped renderers use up no node: nodeIndex advances on success alone, so the filled
        // nodes stay contiguous.
        if (renderer == nullptr || renderer->m_ResolvedSprite == nullptr ||
            (castersOnly && renderer->GetRendererData().GetCastShadows() == 0))
        {
            ++record.position;
            continue;
        }
        const bool dirty = renderer->m_TransformDirty != 0 || renderer->m_BoundsDirty != 0;
        if (inJob && (dirty || renderer->m_ResolvedSprite->GetRenderData().uvDirty))
        {
            // The loop does not advance position itself after deferring and relies on
            // DeferRenderNodeFill to move the record on.
            DeferRenderNodeFill(record);
            continue;
        }
        // Reached on the main thread alone, since a job has deferred dirty renderers above.
        if (dirty)
        {
            renderer->UpdateTransformAndBounds();
            renderer->m_TransformDirty = 0;
            renderer->m_BoundsDirty = 0;
        }
        RenderNode& node = record.nodes[record.nodeIndex];
        CopyToRenderNode(*renderer, node, 0.0f);
        ClearRenderNodeProbes(node);
        // Until FillSpriteNodeFields sets the callback there is no sprite data to clean up, so a
        // release on the failure paths must not find one.
        node.cleanupCallback = nullptr;
        if (inJob)
        {
            if (!FillRenderNodeMaterialsNoLoad(*renderer, *record.allocator, node, materials))
            {
                // Cleared so that the release below sees no material array from the attempt that
                // failed.
                node.materials = nullptr;
                node.materialCount = 0;
                ReleaseRenderNode(record.nodes, static_cast<int>(record.nodeIndex));
                DeferRenderNodeFill(record);
                continue;
            }
        }
        else
        {
            FillRenderNodeMaterials(*renderer, *record.allocator, node, materials);
        }
        if (!renderer->FillSpriteNodeFields(node, *record.allocator, sprites))
        {
            // The node may hold references of the rows not added yet.
            materials.Flush();
            sprites.Flush();
            ReleaseRenderNode(record.nodes, static_cast<int>(record.nodeIndex));
            // Releasing the node may have dropped the last reference to the records the runs
            // remember, so the next renderer has to fetch its own.
            materials.Forget();
            sprites.Forget();
            if (inJob)
                DeferRenderNodeFill(record);
            else
                ++record.position;
            continue;
        }
        ++record.nodeIndex;
        ++record.position;
    }
}

namespace
{
void FillSpriteRenderersMainThread(RenderNodeFillJobRecord& record)
{
    FillSpriteRendererRun(record, false);
}

void FillSpriteRenderersInJob(RenderNodeFillJobRecord& record)
{
    FillSpriteRendererRun(record, true);
}
}  // namespace

// The field names and their order, with the alignment after the colour and after the two flips,
// define the stored form, so changing them affects data already saved. The resolved sprite, the
// external-alpha flag and the cached bounds are not stored; AwakeFromLoad and later bounds updates
// rebuild them.
template<class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
    transfer.Align();
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(SpriteRenderer)

// ---------------------------------------------------------------------------
// Animation binding

namespace
{
// Created in InitializeClass when an animation module exists and deleted in CleanupClass; null
// outside that span.
SpriteRendererAnimationBinding* s_SpriteBinding = nullptr;

// What a rect transform added beside a sprite renderer fits itself to: the
// rectangle, pixels per unit and bounds of the sprite its reference names.
class SpriteRendererFit : public SpriteFitInterface
{
public:
    bool GetSpriteFitInfo(Component& spriteRenderer, SpriteFitInfo& outInfo) override
    {
        // Guards the downcast below, as the interface accepts a component of another class.
        if (spriteRenderer.GetClassID() != CLASS_SpriteRenderer)
            return false;
        const InstanceID id = static_cast<SpriteRenderer&>(spriteRenderer).GetSpriteID();
        Sprite* sprite = static_cast<Sprite*>(DereferenceInstanceIDOfClass(id, CLASS_Sprite));
        if (sprite == nullptr)
            return false;
        // Measured without flips and at a zero offset, so the fit does not depend on how this
        // renderer mirrors the sprite.
        const AABB bounds = sprite->GetBounds(Vector2f(0.0f, 0.0f), false, false);
        outInfo.rectWidth = sprite->GetRect().width;
        outInfo.rectHeight = sprite->GetRect().height;
        outInfo.pixelsToUnits = sprite->GetPixelsToUnits();
        outInfo.boundsCenter = bounds.m_Center;
        outInfo.boundsExtent = bounds.m_Extent;
        return true;
    }
};
SpriteRendererFit s_SpriteFit;
}  // namespace

// Goes through SetSprite so that properties, bounds and the user link follow the animated sprite.
// A curve that repeats its value ends at the ID comparison there. The target must be a
// SpriteRenderer, as the cast is not checked.
void SpriteRendererAnimationBinding::SetObjectReferenceValue(const AnimationBoundCurve& bound, InstanceID value) const
{
    static_cast<SpriteRenderer*>(bound.targetObject)->SetSprite(value);
}

InstanceID SpriteRendererAnimationBinding::GetObjectReferenceValue(const AnimationBoundCurve& bound) const
{
    return static_cast<const SpriteRenderer*>(bound.targetObject)->GetSpriteID();
}

// Accepts just an object reference curve on "m_Sprite". In other cases it returns false and leaves
// the binding as it was.
bool SpriteRendererAnimationBinding::GenerateBinding(const char* attributeName,
                                                     AnimationGenericBinding& inOutBinding) const
{
    if ((inOutBinding.flags & AnimationGenericBinding::kObjectReferenceCurve) == 0 || attributeName == nullptr ||
        std::strcmp(attributeName, "m_Sprite") != 0)
        return false;
    inOutBinding.attribute = 0;
    return true;
}

// Null before class setup, after class cleanup, and whenever setup found no animation module.
const SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding()
{
    return s_SpriteBinding;
}

void SpriteRenderer::RegisterClass()
{
    RegisterObjectClass<SpriteRenderer>(true);
}

void SpriteRenderer::InitializeClass()
{
    SetSpriteFitInterface(&s_SpriteFit);
    RenderNodeQueue::RegisterFillCallbacks(kRendererSprite, &FillSpriteRenderersMainThread, &FillSpriteRenderersInJob);
    IAnimationModule* module = GetAnimationModuleInterface();
    // The second condition keeps a repeated call from creating and registering another binding.
    if (module != nullptr && s_SpriteBinding == nullptr)
    {
        s_SpriteBinding = QUARN_NEW_ALIGNED(SpriteRendererAnimationBinding, kMemAnimation, 16)();
        module->RegisterCustomBinding(CLASS_SpriteRenderer, kSpriteRendererSpriteBinding, s_SpriteBinding);
    }
}

void SpriteRenderer::CleanupClass()
{
    // Another owner may have installed its own interface since, and that one must be left in
    // place.
    if (GetSpriteFitInterface() == &s_SpriteFit)
        SetSpriteFitInterface(nullptr);
    RenderNodeQueue::UnregisterFillCallbacks(kRendererSprite);
    if (s_SpriteBinding != nullptr)
    {
        // Unregistered before it is deleted, so the animation side does not keep a pointer to
        // freed memory.
        UnregisterCustomAnimationBinding(CLASS_SpriteRenderer, kSpriteRendererSpriteBinding, s_SpriteBinding);
        QUARN_DELETE(s_SpriteBinding, kMemAnimation);
    }
    s_SpriteBinding = nullptr;
}
}  // namespace Quarn
