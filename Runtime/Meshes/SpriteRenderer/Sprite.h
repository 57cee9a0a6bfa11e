#pragma once

// Sprite (class 213): a rectangle of a texture drawn as a small indexed
// triangle mesh in local units. The rectangle, pivot, pixels-per-unit scale
// and nine-slice border are stored with the mesh positions and indices;
// texture coordinates are never stored but made from the positions
// (RefreshUVs) once the texture is loaded.
//
// The mesh lives in a counted SharedSpriteRenderData so that render nodes
// and batch jobs can keep drawing a frame's geometry while the sprite is
// rebuilt: every writer makes the record unique first (copy on write).
//
// Sprite data comes from files and scripts, so it is checked when it is
// read and when it is made: an index at or past the vertex count, an index
// count that is not a multiple of 3, pixels per unit not above 0 or a
// negative rectangle size make the sprite invalid. An invalid sprite is
// logged once and hands out no geometry (its renderers draw nothing).
//
// Main thread, except the counted shared record, which any thread may hold.

#include <cstdint>

#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Core/Transform/RectTransform.h"

class Texture2D;

namespace Quarn
{
class SpriteRenderer;
class SpriteOutline;

// A Vector2f stored as "Vector2f" ("x", "y").
struct SpriteVector2 : Vector2f
{
    SpriteVector2() : Vector2f(0.0f, 0.0f) {}
    SpriteVector2(const Vector2f& v) : Vector2f(v) {}
    SpriteVector2(float x, float y) : Vector2f(x, y) {}
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One mesh vertex: the position is stored; the texture coordinate is made
// from it. Stored as "SpriteVertex", version 2: "pos"; version 1 also
// carried "uv", which is read when the stored tree has it.
struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;

    static const char* GetTypeString() { return "SpriteVertex"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(SpriteVertex) == 20, "sprite vertices are position and uv, packed");

// The counted geometry record render nodes and jobs hold for a frame.
class SharedSpriteRenderData : public ThreadSharedObject
{
public:
    SharedSpriteRenderData();
    // A fresh record (count 1, label Sprites).
    static SharedSpriteRenderData* Create();
    // A copy with count 1 (the arrays keep their labels).
    SharedSpriteRenderData* Clone() const;
    // Drops one reference; the last one frees the record under Sprites.
    void Release() { ThreadSharedObject::Release(kMemSprites); }

    dynamic_array<SpriteVertex> vertices;
    dynamic_array<uint16_t> indices;
};

// settingsRaw bits.
enum SpriteSettingsBits : uint32_t
{
    kSpritePackedBit = 1u << 0,
    kSpritePackingModeRectangleBit = 1u << 1,
    kSpritePackingRotationShift = 2,
    kSpritePackingRotationMask = 0xFu << kSpritePackingRotationShift,
    kSpriteMeshTypeShift = 6,
    kSpriteMeshTypeBit = 1u << kSpriteMeshTypeShift,
};

enum SpriteMeshType : uint32_t
{
    kSpriteMeshTypeFullRect = 0,
    kSpriteMeshTypeTight = 1,
};

enum SpritePackingRotation : uint32_t
{
    kSpritePackingRotationNone = 0,
    kSpritePackingRotationFlipHorizontal = 1,
    kSpritePackingRotationFlipVertical = 2,
    kSpritePackingRotation180 = 3,
    kSpritePackingRotation90 = 4,
};

class SpriteRenderData
{
public:
    SpriteRenderData();
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    static const char* GetTypeString() { return "SpriteRenderData"; }
    static constexpr bool kMightContainPPtr = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The record (an empty one made when there is none).
    SharedSpriteRenderData& GetSharedData();
    const SharedSpriteRenderData* PeekSharedData() const { return m_Shared; }
    // The record with one more reference (the caller releases it).
    SharedSpriteRenderData* RetainSharedData();
    // Makes the record this data's own before it is written.
    void MakeUnique();

    // Texture coordinates of every vertex from its position, when they are
    // dirty or forced and the texture resolves; otherwise nothing changes.
    void RefreshUVs(const Vector2f& pivot, const Rectf& rect, bool force);
    // The full-rectangle mesh: four vertices, two triangles.
    void GenerateQuad(const Rectf& rect, const Vector2f& offset, float pixelsPerUnit);

    uint32_t GetPackingRotation() const
    {
        return (settingsRaw & kSpritePackingRotationMask) >> kSpritePackingRotationShift;
    }

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect;
    SpriteVector2 textureRectOffset;
    uint32_t settingsRaw;
    Vector4f uvTransform;
    bool uvDirty;

private:
    SharedSpriteRenderData* m_Shared;
};

// Texture coordinates of vertices from their positions (see RefreshUVs):
// W and H the texture's device size.
void GenerateSpriteUVs(SpriteVertex* vertices, size_t count, float textureWidth, float textureHeight,
                       const Vector2f& pivot, const Rectf& rect, const Vector4f& uvTransform, const Rectf& textureRect,
                       const Vector2f& textureRectOffset, uint32_t packingRotation);

class Sprite : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(Sprite, NamedObject, CLASS_Sprite)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    Sprite(MemoryLabel label, ObjectCreationMode mode);
    ~Sprite() override;

    // Tells every renderer of the sprite that it is gone, then empties the
    // renderer list.
    void WillUnregister() override;
    // Checks the data and makes the texture coordinates when the texture is
    // there.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Builds every field and the geometry (the tight path for meshType 1
    // with a large enough rectangle and readable pixels, or always for a
    // polygon); AwakeFromLoad afterwards makes the texture coordinates.
    // outline: caller paths in pixels about the rectangle's centre, or null.
    void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit,
                    unsigned extrude, SpriteMeshType meshType, const Vector4f& border, bool isPolygon, float detail,
                    const SpriteOutline* outline);

    // Local bounds of the rectangle (not the mesh), depth extent 0.1.
    AABB GetBounds(const Vector2f& offset, bool flipX, bool flipY) const;
    // (left u, bottom v, right u, top v); (0, 0, 1, 1) without texture.
    Vector4f GetOuterUV() const;
    Vector4f GetInnerUV() const;
    // (left, bottom, right, top) in pixels.
    Vector4f GetPadding() const;
    Vector2f GetMinSize() const { return Vector2f(m_Border.x + m_Border.z, m_Border.y + m_Border.w); }

    // Outline paths in units about the pivot (extrude < 0: the sprite's).
    // A polygon sprite gives its mesh boundary; otherwise a non-empty list
    // is taken as a caller outline, an empty one is traced from the pixels.
    void GenerateOutline(uint8_t alphaThreshold, bool holeDetection, SpriteOutline& inOut, int extrude, float detail);

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    unsigned GetExtrude() const { return m_Extrude; }
    bool IsPolygon() const { return m_IsPolygon; }
    bool IsPacked() const { return (m_RD.settingsRaw & kSpritePackedBit) != 0; }
    // False after a failed check: the sprite draws nothing.
    bool IsValid() const { return m_Valid; }
    // Re-runs the checks (and logs a failure once).
    bool Validate();
    // Changes whenever what GetBounds reads (rectangle, offset, pixels per
    // unit, validity) may have changed; unique among all sprites, never 0.
    uint32_t GetBoundsVersion() const { return m_BoundsVersion; }

    // The counted record when the sprite has vertices and indices and passed
    // its checks; else null.
    SharedSpriteRenderData* RetainDrawableData();

    // Renderers whose resolved sprite this is.
    void AddUser(IntrusiveListNode<SpriteRenderer>& link);
    size_t GetUserCount() const;

    // Every loaded sprite's texture coordinates become dirty (the textures
    // were uploaded again).
    static void MarkAllSpritesUVDirty();

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

private:
    void BoundsChanged();

    Rectf m_Rect;
    SpriteVector2 m_Offset;
    Vector4f m_Border;
    float m_PixelsToUnits;
    SpriteVector2 m_Pivot;
    uint32_t m_Extrude;
    bool m_IsPolygon;
    bool m_Valid;
    uint32_t m_BoundsVersion;
    SpriteRenderData m_RD;
    // Head of the renderer list (linked to itself when empty).
    IntrusiveListNode<SpriteRenderer> m_Users;
    IntrusiveListNode<Sprite> m_AllSpritesLink;
};

// What a renderer does when its sprite is destroyed: it forgets its
// resolved sprite (defined with the renderer).
void SpriteRendererSpriteDestroyed(SpriteRenderer& renderer);

// Messages.
extern const char* const kSpriteCreateRectOutsideFormat;  // "Could not create sprite (%f, %f, %f, %f) from a %dx%d texture."
extern const char* const kSpriteNotRectanglePackedMessage;  // "Sprite is not rectangle-packed. TextureRect is invalid."
extern const char* const kSpriteNotPackedMessage;           // "Sprite is not packed."

// Script creation: null for a null texture; a rectangle reaching past the
// texture's data size is refused with the message in outError (and null);
// otherwise a new registered sprite, initialised and woken.
Sprite* CreateSpriteFromScript(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit,
                               unsigned extrude, SpriteMeshType meshType, const Vector4f& border,
                               std::string* outError);

// The script getters that refuse: the texture rect of a tightly packed
// sprite, the packing mode and rotation of an unpacked one. False and the
// message when refused.
bool GetSpriteTextureRectForScript(const Sprite& sprite, Rectf& outRect, const char** outError);
bool GetSpritePackingModeForScript(const Sprite& sprite, uint32_t& outMode, const char** outError);
bool GetSpritePackingRotationForScript(const Sprite& sprite, uint32_t& outRotation, const char** outError);
}  // namespace Quarn

using Quarn::Sprite;
using Quarn::SpriteVertex;
using Quarn::SpriteRenderData;
using Quarn::SharedSpriteRenderData;
