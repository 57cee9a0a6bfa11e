#pragma once

// SpriteRenderer (class 212, renderer type 3): draws one Sprite. It keeps no
// geometry: at draw time the sprite's shared vertices and indices go into
// the device's per-frame dynamic buffers, one sprite per draw, or whole runs
// of sprites transformed to world space by parallel jobs and drawn with one
// call (at most 32,767 vertices and 128 job records of 64 sprites per draw).
// The sprite's texture and alpha texture go into the renderer's property
// block; a sprite with an alpha texture has its nodes switch the
// "ETC1_EXTERNAL_ALPHA" keyword on for their own draws, never on the
// material, which other renderers may share.
//
// Each render node holds its own counted reference to the sprite's
// geometry, so a sprite rebuilt during the frame does not disturb nodes
// already filled. The job fill leaves renderers whose sprite's texture
// coordinates are dirty, whose transform or bounds are dirty, or whose
// materials are not ready to the main-thread fill.
//
// Main thread, except the job fill and the batch jobs.

#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Transform/AnimationBindingInterface.h"
#include "Runtime/Meshes/Renderer/Renderer.h"

struct ShaderChannelBindings;
struct RenderNodeFillJobRecord;
class Matrix4x4f;
class PageAllocator;

namespace Quarn
{
class Sprite;
class SharedSpriteRenderData;
class SpriteRenderer;

// A row of node fills on one thread whose renderers show one sprite: they
// share the first one's geometry record, and the row's further references
// are added in one step (when the sprite changes, at Flush and at the end).
class SpriteDataRun
{
public:
    SpriteDataRun() = default;
    ~SpriteDataRun() { Flush(); }
    SpriteDataRun(const SpriteDataRun&) = delete;
    SpriteDataRun& operator=(const SpriteDataRun&) = delete;

    // RetainSpriteData of the renderer, or the row's record with one more
    // reference to add.
    SharedSpriteRenderData* Take(SpriteRenderer& renderer);
    void Flush();
    // Flush, and no record is remembered any more.
    void Forget();

private:
    const Sprite* m_Sprite = nullptr;
    SharedSpriteRenderData* m_Data = nullptr;
    int32_t m_Pending = 0;
};

class SpriteRenderer : public Renderer
{
    QUARN_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer, CLASS_SpriteRenderer)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    SpriteRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    // Leaves the sprite's renderer list, then the renderer's clean-up.
    void WillUnregister() override;
    // The renderer's, then bounds dirty, the sprite's properties and the
    // resolved sprite.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Run after Reset for a sprite renderer made at run time: one material
    // slot holding the graphics settings' sprite material.
    void ResetFromContext() override;
    // As the renderer's, with transform type 2 (never uniform, never
    // mirrored) and world bounds from the 8 transformed corners.
    void UpdateTransformAndBounds() override;
    bool CanRefreshBoundsOffMainThread() const override;
    // The sprite's rectangle bounds with the flips; the zero box without a
    // sprite.
    void UpdateLocalBounds() override;
    // No node with two or more materials (a warning) or without a sprite.
    int FillRenderNode(RenderNode* nodes, const RenderNodeFillRequest& request) override;

    void SetSprite(InstanceID sprite);
    InstanceID GetSpriteID() const { return m_Sprite.GetInstanceID(); }
    Sprite* GetResolvedSprite() const { return m_ResolvedSprite; }
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    bool GetFlipX() const { return m_FlipX; }
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipX(bool flip) { m_FlipX = flip; }
    void SetFlipY(bool flip) { m_FlipY = flip; }

    // The resolved sprite's geometry with one more reference, or null
    // without a sprite, vertices or indices (or for an invalid sprite).
    SharedSpriteRenderData* RetainSpriteData();
    // The sprite is being destroyed: forget it (no list update needed).
    void OnSpriteDestroyed();

    static void RegisterClass();
    // The render node queue's fills of renderer type 3, and the sprite fit
    // of rect transforms (SetSpriteFitInterface).
    static void InitializeClass();
    static void CleanupClass();

private:
    friend void FillSpriteRendererRun(RenderNodeFillJobRecord&, bool inJob);
    void RefreshResolvedSprite();
    void UpdateSpriteProperties();
    // The sprite fields of a filled node; false when node memory ran out.
    bool FillSpriteNodeFields(RenderNode& node, PageAllocator& allocator);
    bool FillSpriteNodeFields(RenderNode& node, PageAllocator& allocator, SpriteDataRun& run);

    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color;
    bool m_FlipX;
    bool m_FlipY;
    // The sprite has an alpha texture: its nodes ask for the external-alpha
    // shader variant.
    bool m_ExternalAlpha;
    Sprite* m_ResolvedSprite;
    IntrusiveListNode<SpriteRenderer> m_SpriteUserLink;
    // What the local bounds were last computed from: the sprite's bounds
    // version (0: none) and the flips (bit 0 x, bit 1 y). A move marks the
    // bounds dirty without changing either, and the box is kept.
    uint32_t m_LocalBoundsVersion;
    uint8_t m_LocalBoundsFlips;
};

// Per-frame node data (from the fill's page allocator).
struct SpriteNodeData
{
    SharedSpriteRenderData* sharedData;
    uint8_t flipX;
    uint8_t flipY;
    ColorRGBAf color;
};

// The four vertex formats by channel mask: 13 (position, colour, uv0), 15
// (adds normal), 141 (adds tangent), 143 (both); strides 24, 36, 40, 52.
enum : uint32_t
{
    kSpriteFormatCount = 4,
};
uint32_t GetSpriteFormatChannelMask(int format);
uint32_t GetSpriteFormatStride(int format);
// 2 x (the pass reads tangents) + (the pass reads normals).
int SelectSpriteFormat(uint32_t passChannelMask);

// Writes the sprite's vertices for a format (position through the matrix,
// normal minus its z axis, the colour, the uv, tangent its x axis with w -1)
// and its indices plus baseVertex.
void WriteSpriteVertices(uint32_t channelMask, const Matrix4x4f& matrix, const SharedSpriteRenderData& data,
                         const uint8_t colour[4], uint8_t* outVertices, uint16_t* outIndices, uint32_t baseVertex);
// The tint as drawn: r, g and b to linear in a linear colour space, packed.
void PackSpriteColor(const ColorRGBAf& color, bool linearSpace, uint8_t outBytes[4]);

// Node callbacks.
void DrawSpriteNode(const RenderNode* nodes, int nodeIndex, const ShaderChannelBindings& bindings, int subsetIndex);
void DrawSpriteNodesBatched(const RenderNode* nodes, const BatchRunRecord& run, const ShaderChannelBindings& bindings);
void ReleaseSpriteNodeData(RenderNode* nodes, int nodeIndex);

// The most vertices one batched draw carries.
enum : uint32_t
{
    kSpriteBatchMaxVertices = 32767,
    kSpriteBatchRecordSprites = 64,
    kSpriteBatchMaxRecords = 128,
};

extern const char* const kSpriteRendererTooManyMaterialsFormat;

// The sprite a renderer shows, animated by object-reference curves on
// "m_Sprite" (custom binding type 23 of class 212, registered by the class
// start-up when an animation module is installed).
enum : int32_t
{
    kSpriteRendererSpriteBinding = 23,
};
class SpriteRendererAnimationBinding : public ObjectReferenceAnimationBinding
{
public:
    // SetSprite on the bound renderer.
    void SetObjectReferenceValue(const AnimationBoundCurve& bound, InstanceID value) const override;
    // The bound renderer's sprite.
    InstanceID GetObjectReferenceValue(const AnimationBoundCurve& bound) const override;
    // Only "m_Sprite" on an object-reference curve (attribute 0).
    bool GenerateBinding(const char* attributeName, AnimationGenericBinding& inOutBinding) const override;
    // 213, the class of Sprite.
    int32_t BindValue(Object* target, const AnimationGenericBinding& binding, AnimationBoundCurve& outBound) const override
    {
        return BindAttributeValue(target, binding, outBound, CLASS_Sprite);
    }
};
// The registered binding; null when none is registered.
const SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding();

void FillSpriteRendererRun(RenderNodeFillJobRecord& record, bool inJob);
}  // namespace Quarn

using Quarn::SpriteRenderer;
using Quarn::SpriteNodeData;
