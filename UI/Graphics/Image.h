// Image ("QuarnEngine.UI.Image", menu "UI/Image"): a sprite drawn inside the
// rect transform, as one quad (Simple), a nine-slice grid keeping the
// sprite's borders unscaled (Sliced), repeated centre and edge tiles
// (Tiled), or a quad revealed by a fill amount along x or y or a radial
// sweep (Filled). A maskable graphic on the vertex-builder path.
//
// The drawn sprite is the override sprite while one is set, else the
// sprite. Sprite measures in pixels become rect units through the pixels-
// per-unit ratio (the sprite's pixels per unit over the canvas's reference
// pixels per unit, 100 for a missing one). A sprite whose alpha lives in a
// second texture draws with the canvas's alpha-split material and hands
// that texture to the renderer.
//
// Marks: a sprite change marks everything, a shape setting the geometry;
// the fill method resets the origin to 0; the fill amount is clamped to
// [0, 1]. Loading repairs the fill origin and amount.
//
// Layout input (priority 0): preferred size the sprite's minimum size for
// Sliced and Tiled, its rect otherwise, over the ratio; minimum 0, flexible
// -1. Alpha hit test (alphaHitTestMinimumThreshold): at most 0 hits without
// reading the texture, above 1 never hits; else the sprite's alpha under the
// point must reach it; an unreadable texture logs an error (context the
// image) and counts as a hit.
//
// Guards: a tiled mesh never passes kMaxTiledQuads quads (its tile step grows
// by one factor, one warning per image) and never loops on a step too small
// to advance; an image type outside 0..3 and a radial origin that names no
// corner draw nothing; a zero-sized sprite or texture rect or a ratio that is
// 0 or not finite never gives NaN geometry (fractions 0 and 1, ratio 1, a hit
// without sampling). Main thread only.
#pragma once

#include "ScriptingAPI/ManagedSprite.h"
#include "UI/Graphics/MaskableCanvasGraphic.h"

namespace QuarnEngine::UI
{
enum ImageType : int32_t
{
    kImageSimple = 0,
    kImageSliced = 1,
    kImageTiled = 2,
    kImageFilled = 3,
};
enum ImageFillMethod : int32_t
{
    kFillHorizontal = 0,
    kFillVertical = 1,
    kFillRadialQuarter = 2,
    kFillRadialHalf = 3,
    kFillRadialFull = 4,
};

struct Image;
struct ImageVTable : MaskableCanvasGraphicVTable
{
    void (*OnBeforeSerialize)(Image* self);
    void (*OnAfterDeserialize)(Image* self);
    void (*ComputeHorizontalInput)(Image* self);
    void (*ComputeVerticalInput)(Image* self);
    float (*GetMinWidth)(Image* self);
    float (*GetPreferredWidth)(Image* self);
    float (*GetFlexibleWidth)(Image* self);
    float (*GetMinHeight)(Image* self);
    float (*GetPreferredHeight)(Image* self);
    float (*GetFlexibleHeight)(Image* self);
    int32_t (*GetLayoutPriority)(Image* self);
    ::Bool (*IsLocationValid)(Image* self, Vector2 screenPoint, Camera* eventCamera);
};

struct Image : MaskableCanvasGraphic
{
    Sprite* sprite;
    Sprite* overrideSprite;
    int32_t imageType;
    ::Bool preserveAspect;
    ::Bool fillCenter;
    int32_t fillMethod;
    float fillAmount;
    ::Bool fillClockwise;
    int32_t fillOrigin;
    float alphaHitTestMinimumThreshold;
    // A tiled build that had to grow its tiles warned once.
    ::Bool tileLimitWarned;

    struct Statics
    {
        Material* alphaSplitDefaultMaterial;
    };

    // Quads of one tiled mesh at most (4 vertices each, under the mesh's
    // 65,000 vertices).
    static constexpr int32_t kMaxTiledQuads = 16000;

    static void Construct(ManagedObject* self);
    static void InitStatics();
    const ImageVTable* ImageTable() const { return static_cast<const ImageVTable*>(klass->vtable); }

    Sprite* GetSprite() const { return sprite; }
    void SetSprite(Sprite* value);
    // The drawn sprite: the override while one is set.
    Sprite* GetOverrideSprite();
    void SetOverrideSprite(Sprite* value);
    int32_t GetImageType() const { return imageType; }
    void SetImageType(int32_t value);
    ::Bool GetPreserveAspect() const { return preserveAspect; }
    void SetPreserveAspect(::Bool value);
    ::Bool GetFillCenter() const { return fillCenter; }
    void SetFillCenter(::Bool value);
    int32_t GetFillMethod() const { return fillMethod; }
    void SetFillMethod(int32_t value);
    float GetFillAmount() const { return fillAmount; }
    void SetFillAmount(float value);
    ::Bool GetFillClockwise() const { return fillClockwise; }
    void SetFillClockwise(::Bool value);
    int32_t GetFillOrigin() const { return fillOrigin; }
    void SetFillOrigin(int32_t value);
    float GetAlphaHitTestMinimumThreshold() const { return alphaHitTestMinimumThreshold; }
    void SetAlphaHitTestMinimumThreshold(float value) { alphaHitTestMinimumThreshold = value; }
    // Deprecated form: 1 - the minimum threshold.
    float GetEventAlphaThreshold() const { return 1.0f - alphaHitTestMinimumThreshold; }
    void SetEventAlphaThreshold(float value) { alphaHitTestMinimumThreshold = 1.0f - value; }
    static Material* GetAlphaSplitDefaultMaterial();

    float PixelsPerUnitRatio();
    ::Bool HasBorder();
    // (xMin, yMin, xMax, yMax) of the sprite inside the pixel-snapped rect,
    // margins taken off; with a drawn sprite only.
    Vector4 ComputeDrawRect(bool shouldPreserveAspect);
    // A point of the rect (origin its lower-left corner) in sprite pixels.
    Vector2 MapLocalToSprite(Vector2 local, Rect rect);

    void OnAfterDeserialize() { ImageTable()->OnAfterDeserialize(this); }
    float GetPreferredWidth() { return ImageTable()->GetPreferredWidth(this); }
    float GetPreferredHeight() { return ImageTable()->GetPreferredHeight(this); }
    ::Bool IsLocationValid(Vector2 screenPoint, Camera* eventCamera)
    {
        return ImageTable()->IsLocationValid(this, screenPoint, eventCamera);
    }

    void BuildSimpleMesh(VertexHelper* builder, bool shouldPreserveAspect);
    void BuildSlicedMesh(VertexHelper* builder);
    void BuildTiledMesh(VertexHelper* builder);
    void BuildFilledMesh(VertexHelper* builder, bool shouldPreserveAspect);

    static void OnAfterDeserializeBase(Image* self);
    static float GetPreferredWidthBase(Image* self);
    static float GetPreferredHeightBase(Image* self);
    static ::Bool IsLocationValidBase(Image* self, Vector2 screenPoint, Camera* eventCamera);
    static Material* GetMaterialImage(CanvasGraphic* self);
    static Texture* GetPrimaryTextureImage(CanvasGraphic* self);
    static void ApplyMaterialImage(CanvasGraphic* self);
    static void OnPopulateMeshImage(CanvasGraphic* self, VertexHelper* builder);
    static void SnapToNativeSizeImage(CanvasGraphic* self);
};

// The borders (left, bottom, right, top) scaled down by one factor per axis
// where the rect is smaller than the two together.
Vector4 FitBordersToRect(Vector4 border, Rect rect);
// Cuts a quad's four points to the visible part of a radial sweep about
// one corner; false when nothing of it shows.
bool CutRadial(Vector3* points, Vector3* uvs, float fill, bool invert, int32_t corner);
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::Image);

namespace QuarnEngine::UI
{
void AddImageClasses(mr::AssemblyBuilder& assembly);
}
