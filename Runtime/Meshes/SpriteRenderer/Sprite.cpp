/*
 * Builds, checks, loads and serves sprites: small indexed meshes in local units whose texture
 * coordinates are derived from positions rather than stored. Data arrives through Transfer or
 * Initialize, both of which leave uvDirty set; AwakeFromLoad then validates and calls RefreshUVs,
 * which clears the flag once the texture resolves. Code that changes geometry first calls
 * MakeUnique, so holders of a retained record keep the arrays they took. Live sprites are chained
 * in one mutex-guarded list, through which a texture re-upload marks them dirty. InitializeClass
 * hooks that invalidation and the physics outline source into the engine, and CleanupClass unhooks
 * them.
 */
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"

#include "Runtime/Meshes/SpriteGeometry/Polygon2D.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteShape.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace Quarn
{
const char* const kSpriteCreateRectOutsideFormat = "Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.";
const char* const kSpriteNotRectanglePackedMessage = "Sprite is not rectangle-packed. TextureRect is invalid.";
const char* const kSpriteNotPackedMessage = "Sprite is not packed.";

namespace
{
// Every live sprite, for MarkAllSpritesUVDirty. Sprites may be made on the
// loading thread, so the list has its own lock.
std::mutex s_AllSpritesMutex;
IntrusiveListNode<Sprite> s_AllSprites;

// Appends the link at the tail, just before the head, in a circular list.
void LinkSprite(IntrusiveListNode<Sprite>& link)
{
    std::lock_guard<std::mutex> lock(s_AllSpritesMutex);
    // A null prev means that no sprite has been linked yet. The head is closed on itself here,
    // under the lock, so the insertion below needs no special case for an empty list;
    // MarkAllSpritesUVDirty makes the same test.
    if (s_AllSprites.prev == nullptr)
    {
        s_AllSprites.prev = &s_AllSprites;
        s_AllSprites.next = &s_AllSprites;
    }
    link.prev = s_AllSprites.prev;
    link.next = &s_AllSprites;
    s_AllSprites.prev->next = &link;
    s_AllSprites.prev = &link;
}

void UnlinkSprite(IntrusiveListNode<Sprite>& link)
{
    // Removal also rewrites the neighbouring nodes, which belong to other sprites, so it needs the
    // same lock as insertion.
    std::lock_guard<std::mutex> lock(s_AllSpritesMutex);
    link.RemoveFromList();
}

template<class T>
void InitListHead(IntrusiveListNode<T>& head)
{
    head.prev = &head;
    head.next = &head;
}

// Detaches every node from a list head without touching the owners.
template<class T>
void DetachAll(IntrusiveListNode<T>& head)
{
    // The first node is read afresh on each pass because removing it changes head.next. The null
    // test covers a head that was never closed on itself.
    while (head.next != nullptr && head.next != &head)
        head.next->RemoveFromList();
}
}  // namespace

// ---------------------------------------------------------------------------
// Stored structs

template<class TransferFunction>
void SpriteVector2::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsBuildingTypeTree())
        transfer.GetCurrentNode()->m_MetaFlag |= 0x200000u;
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
}

template<class TransferFunction>
void SpriteVertex::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsBuildingTypeTree())
        transfer.GetCurrentNode()->m_MetaFlag |= 0x200000u;
    transfer.Transfer(pos, "pos");
    if constexpr (TransferFunction::IsReading())
    {
        // Version 1 data has the coordinate right after the position, so it has to be read here.
        // Its value lasts only until RefreshUVs overwrites it.
        if (transfer.IsOldVersion(1))
        {
            SpriteVector2 stored;
            transfer.Transfer(stored, "uv");
            uv = stored;
        }
    }
}

SharedSpriteRenderData::SharedSpriteRenderData() : vertices(kMemDynamicArray), indices(kMemDynamicArray) {}

SharedSpriteRenderData* SharedSpriteRenderData::Create()
{
    // The label must match the one Release passes when the last reference frees the record.
    void* memory = QUARN_MALLOC_ALIGNED(kMemSprites, sizeof(SharedSpriteRenderData), 16);
    return new (memory) SharedSpriteRenderData();
}

SharedSpriteRenderData* SharedSpriteRenderData::Clone() const
{
    SharedSpriteRenderData* copy = Create();
    // The label is set before the assign so that the copied vertices are allocated under it.
    copy->vertices.set_memory_label(vertices.get_memory_label());
    copy->vertices.assign(vertices.begin(), vertices.end());
    copy->indices.assign(indices.begin(), indices.end());
    return copy;
}

// ---------------------------------------------------------------------------
// SpriteRenderData

SpriteRenderData::SpriteRenderData()
    : textureRect{0, 0, 0, 0}, settingsRaw(0), uvTransform(1.0f, 0.0f, 1.0f, 0.0f), uvDirty(true),
      m_Shared(SharedSpriteRenderData::Create())
{
}

SpriteRenderData::~SpriteRenderData()
{
    // Drops only this object's reference; a render node or job that retained the record keeps it
    // alive.
    if (m_Shared != nullptr)
        m_Shared->Release();
}

SharedSpriteRenderData& SpriteRenderData::GetSharedData()
{
    if (m_Shared == nullptr)
        m_Shared = SharedSpriteRenderData::Create();
    return *m_Shared;
}

SharedSpriteRenderData* SpriteRenderData::RetainSharedData()
{
    // Goes through GetSharedData so that the result is never null, even when no record existed.
    SharedSpriteRenderData& shared = GetSharedData();
    shared.AddRef();
    return &shared;
}

// Copy on write. With a count of 3, the clone starts at 1, the old record falls to 2, and its two
// other holders go on reading unchanged arrays. This may replace m_Shared, so references from an
// earlier GetSharedData call must be fetched again afterwards.
void SpriteRenderData::MakeUnique()
{
    if (m_Shared == nullptr)
    {
        m_Shared = SharedSpriteRenderData::Create();
        return;
    }
    // A count of 1 is this object's own reference, so writing in place disturbs nobody.
    if (m_Shared->GetRefCount() == 1)
        return;
    // Clone before releasing: other holders may let go at any moment, which would make this
    // release the last one and free the source of the copy.
    SharedSpriteRenderData* copy = m_Shared->Clone();
    m_Shared->Release();
    m_Shared = copy;
}

template<class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    // Reading fills the arrays in place, so the record has to be unshared first, and before the
    // reference below is taken.
    if constexpr (TransferFunction::IsReading())
        MakeUnique();
    SharedSpriteRenderData& shared = GetSharedData();
    transfer.Transfer(shared.vertices, "vertices");
    transfer.Transfer(shared.indices, "indices");
    // Indices are two bytes each, so an odd count, such as 3 indices in 6 bytes, would leave the
    // four-byte fields that follow misaligned.
    transfer.Align();
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform");
    if constexpr (TransferFunction::IsReading())
        uvDirty = true;
}

// Maps each position back to a texture pixel and divides by the texture size. uvTransform holds x
// scale, pivot pixel x, y scale, pivot pixel y. For a rectangle (10, 20, 64, 32) with a centred
// pivot and 100 pixels per unit it is (100, 42, 100, 36), so the corner (-0.32, 0.16) lands on
// pixel (10, 52).
void GenerateSpriteUVs(SpriteVertex* vertices, size_t count, float W, float H, const Vector2f& pivot,
                       const Rectf& rect, const Vector4f& uvTransform, const Rectf& textureRect,
                       const Vector2f& textureRectOffset, uint32_t packingRotation)
{
    const float tx = uvTransform.x, px = uvTransform.y, ty = uvTransform.z, py = uvTransform.w;
    // The pivot pixel minus the pivot's distance into the rectangle gives the rectangle's edge;
    // the offset then moves it to the texture rectangle. In the example above with no offset, left
    // is 42 - 32 = 10 and right is 74.
    const float left = px - rect.width * pivot.x + textureRectOffset.x;
    const float right = left + textureRect.width;
    const float bottom = py - rect.height * pivot.y + textureRectOffset.y;
    const float top = bottom + textureRect.height;
    for (size_t i = 0; i < count; ++i)
    {
        SpriteVertex& v = vertices[i];
        const float u = (v.pos.x * tx + px) / W;
        const float w = (v.pos.y * ty + py) / H;
        switch (packingRotation)
        {
            case kSpritePackingRotationNone:
                v.uv = Vector2f(u, w);
                break;
            case kSpritePackingRotationFlipHorizontal:
                // Mirrors about the middle of the texture rectangle: with edges 10 and 74, pixel
                // 10 becomes 84 - 10 = 74.
                v.uv = Vector2f((left + right) / W - u, w);
                break;
            case kSpritePackingRotationFlipVertical:
                v.uv = Vector2f(u, (bottom + top) / H - w);
                break;
            case kSpritePackingRotation180:
                v.uv = Vector2f((left + right) / W - u, (bottom + top) / H - w);
                break;
            case kSpritePackingRotation90:
                // Swaps the position's axes before scaling; the pivot pixel stays on its own axis.
                v.uv = Vector2f((v.pos.y * tx + px) / W, (v.pos.x * ty + py) / H);
                break;
            default:
                // Rotations this build does not know keep what the vertex had.
                break;
        }
    }
}

void SpriteRenderData::RefreshUVs(const Vector2f& pivot, const Rectf& rect, bool force)
{
    if (!uvDirty && !force)
        return;
    // With no texture the flag stays set, so a later call can still make the coordinates.
    Texture2D* tex = texture.Dereference();
    if (tex == nullptr)
        return;
    // Coordinates live in the shared vertices, so writing them counts as a change to the record.
    MakeUnique();
    SharedSpriteRenderData& shared = GetSharedData();
    GenerateSpriteUVs(shared.vertices.data(), shared.vertices.size(), static_cast<float>(tex->GetGPUWidth()),
                      static_cast<float>(tex->GetGPUHeight()), pivot, rect, uvTransform, textureRect,
                      textureRectOffset, GetPackingRotation());
    uvDirty = false;
}

// Places the rectangle's corners about the pivot; offset is the pivot's distance from the
// rectangle's centre in pixels. For a 64x32 rectangle with pivot (0, 0) the offset is (-32, -16),
// which puts the bottom left vertex at the origin. The scale is not checked here: Initialize
// validates afterwards and marks a sprite invalid when it is not above 0.
void SpriteRenderData::GenerateQuad(const Rectf& rect, const Vector2f& offset, float p)
{
    MakeUnique();
    const float a = rect.width * 0.5f;
    const float b = rect.height * 0.5f;
    const float ox = offset.x, oy = offset.y;
    // The centre plus the offset is the pivot in texture pixels, the inverse of the position
    // formula below; the two must change together or the coordinates drift off the rectangle.
    uvTransform = Vector4f(p, rect.x + a + ox, p, rect.y + b + oy);
    SharedSpriteRenderData& shared = GetSharedData();
    // The new elements hold no defined values, so all four must be assigned below.
    shared.vertices.resize_uninitialized(4);
    const Vector2f zero(0.0f, 0.0f);
    // Vertex order is top left, top right, bottom left, bottom right, which the index list relies
    // on.
    shared.vertices[0] = SpriteVertex{Vector3f((-a - ox) / p, (b - oy) / p, 0.0f), zero};
    shared.vertices[1] = SpriteVertex{Vector3f((a - ox) / p, (b - oy) / p, 0.0f), zero};
    shared.vertices[2] = SpriteVertex{Vector3f((-a - ox) / p, (-b - oy) / p, 0.0f), zero};
    shared.vertices[3] = SpriteVertex{Vector3f((a - ox) / p, (-b - oy) / p, 0.0f), zero};
    // The triangles share the diagonal from vertex 1 to vertex 2 and have the same winding,
    // clockwise with y up.
    static const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};
    shared.indices.assign(kQuadIndices, kQuadIndices + 6);
}

// ---------------------------------------------------------------------------
// Sprite

Sprite::Sprite(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Rect{0, 0, 0, 0}, m_Border(0, 0, 0, 0), m_PixelsToUnits(100.0f), m_Extrude(0),
      m_IsPolygon(false), m_Valid(true), m_BoundsVersion(0), m_AllSpritesLink(this)
{
    // Takes a version at once, so that even an unloaded sprite never reports 0.
    BoundsChanged();
    InitListHead(m_Users);
    // Linked last: from here on MarkAllSpritesUVDirty can reach this sprite and write to m_RD.
    LinkSprite(m_AllSpritesLink);
}

Sprite::~Sprite()
{
    // The renderers' links would otherwise still point at the head inside this dying object.
    // Nobody is notified here; that is the work of WillUnregister.
    DetachAll(m_Users);
    UnlinkSprite(m_AllSpritesLink);
}

void Sprite::AddUser(IntrusiveListNode<SpriteRenderer>& link)
{
    // Leaves the current list first, so adding the same link twice keeps a single entry and a
    // renderer can move over from another sprite.
    link.RemoveFromList();
    link.prev = m_Users.prev;
    link.next = &m_Users;
    m_Users.prev->next = &link;
    m_Users.prev = &link;
}

// Walks the whole list, so the cost grows with the number of renderers.
size_t Sprite::GetUserCount() const
{
    size_t count = 0;
    for (const IntrusiveListNode<SpriteRenderer>* node = m_Users.next; node != &m_Users; node = node->next)
        ++count;
    return count;
}

void Sprite::BoundsChanged()
{
    // Sprites may load on another thread than the one that makes them.
    static std::atomic<uint32_t> s_LastVersion{0};
    // fetch_add returns the value before the addition, hence the + 1. Relaxed order is enough
    // because only the uniqueness of the number matters.
    uint32_t version = s_LastVersion.fetch_add(1, std::memory_order_relaxed) + 1;
    // When the counter wraps from 0xFFFFFFFF the result is 0, which is reserved, so the next
    // number, 1, is taken instead.
    if (version == 0)
        version = s_LastVersion.fetch_add(1, std::memory_order_relaxed) + 1;
    m_BoundsVersion = version;
}

// Reports the first fault found and stores the verdict in m_Valid. It takes a new bounds version
// on each call, even if nothing changed. Missing or empty geometry is not a fault here;
// RetainDrawableData deals with that.
bool Sprite::Validate()
{
    BoundsChanged();
    const SharedSpriteRenderData* shared = m_RD.PeekSharedData();
    const char* fault = nullptr;
    // The comparisons are negated so that NaN, which fails every ordering test, counts as a fault
    // too.
    if (!(m_PixelsToUnits > 0.0f))
        fault = "its pixels per unit are not above 0";
    else if (!(m_Rect.width >= 0.0f) || !(m_Rect.height >= 0.0f))
        fault = "its rectangle has a negative size";
    else if (shared != nullptr && shared->indices.size() % 3 != 0)
        fault = "its index count is not a multiple of 3";
    else if (shared != nullptr)
    {
        // With 0 vertices the very first index already fails; an index of 4 fails against 4
        // vertices.
        const size_t vertexCount = shared->vertices.size();
        for (uint16_t index : shared->indices)
        {
            if (index >= vertexCount)
            {
                fault = "an index refers past its last vertex";
                break;
            }
        }
    }
    m_Valid = fault == nullptr;
    if (!m_Valid)
    {
        // A long sprite name is cut off by snprintf rather than overrunning the buffer.
        char message[256];
        std::snprintf(message, sizeof(message), "Sprite '%s' is invalid and will not be drawn: %s.", GetName(),
                      fault);
        LogOnce(message, kLogModeWarning, GetInstanceID());
    }
    return m_Valid;
}

// Coordinates are refreshed whatever Validate returns; an invalid sprite is kept from drawing by
// RetainDrawableData.
void Sprite::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Validate();
    m_RD.RefreshUVs(m_Pivot, m_Rect, false);
}

void Sprite::WillUnregister()
{
    // SpriteRendererSpriteDestroyed must leave the renderer's link in place, because the loop
    // reads node->next after the call. The links are taken out together below.
    for (IntrusiveListNode<SpriteRenderer>* node = m_Users.next; node != &m_Users; node = node->next)
        SpriteRendererSpriteDestroyed(*node->owner);
    DetachAll(m_Users);
    Super::WillUnregister();
}

namespace
{
bool TextureKeepsPixels(const Texture2D& texture)
{
    const SharedTextureData* data = texture.GetTextureData();
    return data != nullptr && data->HasStorage();
}
}  // namespace

// Chooses between a tight mesh and a quad, then derives the remaining fields from the result. A
// polygon is always tight; otherwise both sides must be at least 32 pixels and the texture must
// still have its pixel data, so a 64x16 rectangle that asks for tight gets the quad. Coordinates
// are left dirty for the next AwakeFromLoad.
void Sprite::Initialize(Texture2D* tex, const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit,
                        unsigned extrude, SpriteMeshType meshType, const Vector4f& border, bool isPolygon,
                        float detail, const SpriteOutline* outline)
{
    // 1.
    const bool tight = isPolygon || (meshType == kSpriteMeshTypeTight && rect.width >= 32.0f &&
                                     rect.height >= 32.0f && tex != nullptr && TextureKeepsPixels(*tex));
    // 2.
    m_Rect = rect;
    m_Pivot = pivot;
    // The pivot's distance from the rectangle's centre in pixels: a width of 64 with pivot 0.25
    // gives 16 - 32 = -16.
    m_Offset = Vector2f(rect.x + rect.width * pivot.x - (rect.x + rect.width * 0.5f),
                        rect.y + rect.height * pivot.y - (rect.y + rect.height * 0.5f));
    m_PixelsToUnits = pixelsPerUnit;
    m_Extrude = extrude;
    m_Border = border;
    m_IsPolygon = isPolygon;
    m_RD.texture = PPtr<Texture2D>(tex);
    if (tight)
    {
        // 3.
        Rectf tightRect{0, 0, 0, 0};
        GenerateTightMesh(m_RD, rect, m_Offset, extrude, isPolygon, pixelsPerUnit, detail, outline, tightRect);
        // tightRect comes back relative to the rectangle, so its origin is added to get texture
        // pixels.
        m_RD.textureRect = Rectf{tightRect.x + rect.x, tightRect.y + rect.y, tightRect.width, tightRect.height};
        // Set for polygons as well, even when meshType asked for a full rectangle.
        m_RD.settingsRaw |= kSpriteMeshTypeBit;
    }
    else
    {
        // 4.
        m_RD.GenerateQuad(rect, m_Offset, pixelsPerUnit);
        m_RD.textureRect = rect;
        // Stores the requested type, not the mesh that was built: a tight request that fell back
        // to the quad still sets the bit.
        m_RD.settingsRaw = (m_RD.settingsRaw & ~kSpriteMeshTypeBit) | ((meshType & 1u) << kSpriteMeshTypeShift);
    }
    // 5.
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);
    m_RD.uvDirty = true;
    // Needed after the fields change: it renews m_Valid and the bounds version.
    Validate();
}

AABB Sprite::GetBounds(const Vector2f& offset, bool flipX, bool flipY) const
{
    const float p = m_PixelsToUnits;
    const float w = m_Rect.width / p, h = m_Rect.height / p;
    const float ox = m_Offset.x / p, oy = m_Offset.y / p;
    float xmin = -w * 0.5f - ox + offset.x, xmax = w * 0.5f - ox + offset.x;
    float ymin = -h * 0.5f - oy + offset.y, ymax = h * 0.5f - oy + offset.y;
    // The flip comes after the offset is added, so the offset is mirrored too. Swapping the edges
    // keeps xmin at or below xmax.
    if (flipX)
    {
        const float t = xmin;
        xmin = -xmax;
        xmax = -t;
    }
    if (flipY)
    {
        const float t = ymin;
        ymin = -ymax;
        ymax = -t;
    }
    // The second vector holds half sizes.
    return AABB(Vector3f((xmin + xmax) * 0.5f, (ymin + ymax) * 0.5f, 0.0f),
                Vector3f((xmax - xmin) * 0.5f, (ymax - ymin) * 0.5f, 0.1f));
}

namespace
{
// Gives the size that pixel rectangles are divided by. On false the outputs are left unset, so
// callers must return before using them.
bool GetUVTextureSize(const PPtr<Texture2D>& texture, float& outW, float& outH)
{
    Texture2D* tex = texture.Dereference();
    if (tex == nullptr)
        return false;
    if (tex->HasUnscaledTexture())
    {
        outW = static_cast<float>(tex->GetWidth());
        outH = static_cast<float>(tex->GetHeight());
    }
    else
    {
        outW = static_cast<float>(tex->GetGPUWidth());
        outH = static_cast<float>(tex->GetGPUHeight());
    }
    return true;
}
}  // namespace

// The gap between the full rectangle and its texture rectangle on each side. A 64x32 rectangle
// with a 40x20 texture rectangle at offset (8, 4) gives (8, 4, 16, 8); a quad gives zeros.
Vector4f Sprite::GetPadding() const
{
    const Rectf& t = m_RD.textureRect;
    const Vector2f& d = m_RD.textureRectOffset;
    return Vector4f(d.x, d.y, m_Rect.width - (d.x + t.width), m_Rect.height - (d.y + t.height));
}

Vector4f Sprite::GetOuterUV() const
{
    float W, H;
    if (!GetUVTextureSize(m_RD.texture, W, H))
        return Vector4f(0, 0, 1, 1);
    const Rectf& t = m_RD.textureRect;
    return Vector4f(t.x / W, t.y / H, (t.x + t.width) / W, (t.y + t.height) / H);
}

// The border counts from the full rectangle, so the trimmed margins are added back first. With a
// texture rectangle at x 18, width 40, offset 8, right padding 16 and borders of 6, the left edge
// is 18 - 8 + 6 = 16 and the right edge is 18 + 40 + 16 - 6 = 68, both divided by the width.
Vector4f Sprite::GetInnerUV() const
{
    float W, H;
    if (!GetUVTextureSize(m_RD.texture, W, H))
        return Vector4f(0, 0, 1, 1);
    const Rectf& t = m_RD.textureRect;
    const Vector2f& d = m_RD.textureRectOffset;
    const Vector4f padding = GetPadding();
    return Vector4f((t.x - d.x + m_Border.x) / W, (t.y - d.y + m_Border.y) / H,
                    (t.x + t.width + padding.z - m_Border.z) / W, (t.y + t.height + padding.w - m_Border.w) / H);
}

// The caller owns the added reference and must release it. While it is held, the sprite's own
// rebuilds go to a copy, so the returned arrays stay as they are.
SharedSpriteRenderData* Sprite::RetainDrawableData()
{
    if (!m_Valid)
        return nullptr;
    SharedSpriteRenderData& shared = m_RD.GetSharedData();
    if (shared.vertices.empty() || shared.indices.empty())
        return nullptr;
    shared.AddRef();
    return &shared;
}

void Sprite::MarkAllSpritesUVDirty()
{
    // Held for the whole walk, so a sprite being destroyed on another thread waits in UnlinkSprite
    // and no node vanishes under the loop. Only flags are set; the coordinates are remade at each
    // sprite's next RefreshUVs.
    std::lock_guard<std::mutex> lock(s_AllSpritesMutex);
    if (s_AllSprites.prev == nullptr)
        return;
    for (IntrusiveListNode<Sprite>* node = s_AllSprites.next; node != &s_AllSprites; node = node->next)
        node->owner->m_RD.uvDirty = true;
}

// The order of the calls is the stored layout, so reading and writing must share it.
template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Pivot, "m_Pivot");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon");
    // The bool before this takes one byte, so the stream is aligned again for m_RD.
    transfer.Align();
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // Checked here without a message; AwakeFromLoad reports it.
        const SharedSpriteRenderData* shared = m_RD.PeekSharedData();
        // Must accept and refuse the same data as Validate. The comparisons are not negated here,
        // yet NaN still gives false and so an invalid sprite.
        bool valid = m_PixelsToUnits > 0.0f && m_Rect.width >= 0.0f && m_Rect.height >= 0.0f;
        if (valid && shared != nullptr)
        {
            valid = shared->indices.size() % 3 == 0;
            for (size_t i = 0; valid && i < shared->indices.size(); ++i)
                valid = shared->indices[i] < shared->vertices.size();
        }
        m_Valid = valid;
        // The rectangle, offset and scale were just replaced, so bounds cached under the old
        // version must not match.
        BoundsChanged();
    }
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(Sprite)

void Sprite::RegisterClass()
{
    RegisterObjectClass<Sprite>(false);
}

namespace
{
// The physics outline of a sprite for 2D polygon colliders: the sprite's
// own outline (its mesh boundary for a polygon sprite, else traced from its
// pixels), in units.
class SpritePhysicsOutlineSource : public SpritePhysicsOutlineInterface
{
public:
    void GetPhysicsOutline(Sprite& sprite, float alphaTolerance, bool holeDetection, Polygon2D::TPaths& outPaths,
                           int extrude, float detail) override
    {
        // Limits the tolerance to 0 to 255 before the cast, since converting an out-of-range float
        // to uint8_t is undefined. 300 becomes 255, -5 becomes 0, and NaN fails the first test and
        // becomes 0.
        const float clamped = alphaTolerance >= 0.0f ? (alphaTolerance <= 255.0f ? alphaTolerance : 255.0f) : 0.0f;
        SpriteOutline outline;
        // The outline is passed in empty, so GenerateOutline does not take it for a caller's
        // outline. An extrude of 0 is raised to 1, while a negative one passes through and selects
        // the sprite's own.
        sprite.GenerateOutline(static_cast<uint8_t>(clamped), holeDetection, outline, extrude == 0 ? 1 : extrude,
                               detail);
        for (size_t i = 0; i < outline.GetPathCount(); ++i)
        {
            const dynamic_array<Vector2f>& path = outline.GetPath(i);
            if (path.empty())
                continue;
            // Copies the points, because the outline dies with this call. Paths are appended;
            // whatever outPaths already held stays.
            outPaths.emplace_back(kMemPhysics2D).assign(path.begin(), path.end());
        }
    }
};

SpritePhysicsOutlineSource s_SpritePhysicsOutlineSource;
}  // namespace

void Sprite::InitializeClass()
{
    SetSpriteRenderDataInvalidator(&Sprite::MarkAllSpritesUVDirty);
    SetSpritePhysicsOutlineInterface(&s_SpritePhysicsOutlineSource);
}

void Sprite::CleanupClass()
{
    SetSpriteRenderDataInvalidator(nullptr);
    // Clears the interface only if it is still this one, so a source installed later by other code
    // is left alone.
    if (GetSpritePhysicsOutlineInterface() == &s_SpritePhysicsOutlineSource)
        SetSpritePhysicsOutlineInterface(nullptr);
}

// ---------------------------------------------------------------------------
// Script-facing entry points

Sprite* CreateSpriteFromScript(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit,
                               unsigned extrude, SpriteMeshType meshType, const Vector4f& border,
                               std::string* outError)
{
    // A null texture gives null without writing outError, so callers cannot rely on a message for
    // each failure.
    if (texture == nullptr)
        return nullptr;
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    // The far edges may touch the texture's border: x 32 with width 32 fits a 64 pixel texture,
    // while width 33 is refused.
    if (rect.x + rect.width > static_cast<float>(width) || rect.y + rect.height > static_cast<float>(height))
    {
        if (outError != nullptr)
        {
            char message[256];
            std::snprintf(message, sizeof(message), kSpriteCreateRectOutsideFormat, rect.x, rect.y, rect.width,
                          rect.height, width, height);
            *outError = message;
        }
        return nullptr;
    }
    Sprite* sprite = static_cast<Sprite*>(
        ClassRegistry::CreateObject(CLASS_Sprite, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (sprite == nullptr)
        return nullptr;
    // The object is brought to a complete default state before Initialize fills it. The second
    // AwakeFromLoad is still required, because Initialize leaves the coordinates dirty and
    // AwakeFromLoad is what refreshes them.
    sprite->Reset();
    sprite->AwakeFromLoad(kAwakeFromLoadClone);
    sprite->Initialize(texture, rect, pivot, pixelsPerUnit, extrude, meshType, border, false, -1.0f, nullptr);
    sprite->AwakeFromLoad(kAwakeFromLoadClone);
    return sprite;
}

bool GetSpriteTextureRectForScript(const Sprite& sprite, Rectf& outRect, const char** outError)
{
    const uint32_t bits = sprite.GetRenderData().settingsRaw;
    // Only packed without the rectangle bit is refused: low bits 01 fail, while 00 (unpacked) and
    // 11 pass. On refusal outRect is untouched, and outError must not be null.
    if ((bits & kSpritePackedBit) != 0 && (bits & kSpritePackingModeRectangleBit) == 0)
    {
        *outError = kSpriteNotRectanglePackedMessage;
        return false;
    }
    outRect = sprite.GetRenderData().textureRect;
    return true;
}

bool GetSpritePackingModeForScript(const Sprite& sprite, uint32_t& outMode, const char** outError)
{
    const uint32_t bits = sprite.GetRenderData().settingsRaw;
    if ((bits & kSpritePackedBit) == 0)
    {
        *outError = kSpriteNotPackedMessage;
        return false;
    }
    // Reports 1 for rectangle packing and 0 for tight packing.
    outMode = (bits & kSpritePackingModeRectangleBit) != 0 ? 1u : 0u;
    return true;
}

bool GetSpritePackingRotationForScript(const Sprite& sprite, uint32_t& outRotation, const char** outError)
{
    const uint32_t bits = sprite.GetRenderData().settingsRaw;
    if ((bits & kSpritePackedBit) == 0)
    {
        *outError = kSpriteNotPackedMessage;
        return false;
    }
    // The rotation sits in bits 2 to 5: settingsRaw 0x0D is packed, and (0x0D & 0x3C) >> 2 gives
    // 3, the 180 degree rotation.
    outRotation = sprite.GetRenderData().GetPackingRotation();
    return true;
}
}  // namespace Quarn
