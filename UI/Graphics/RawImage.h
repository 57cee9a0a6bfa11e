// RawImage: a whole texture (not a sprite) drawn as one quad over the rect
// transform, through a UV rectangle (default (0, 0, 1, 1)) that picks the
// part shown. A maskable graphic on the vertex-builder path. Its texture is
// the one set, else the material's main texture, else the white texture;
// the quad's UVs are the rectangle's scaled by the texture's texel-size
// sign (a flipped texture flips them). An equal texture marks nothing, a
// new one geometry and material; a changed UV rectangle marks geometry
// only. SnapToNativeSize sizes the rect transform to the texture times the
// rectangle, halves rounded to even. Main thread only.
#pragma once

#include "UI/Graphics/MaskableCanvasGraphic.h"

namespace QuarnEngine::UI
{
struct RawImage : MaskableCanvasGraphic
{
    Texture* texture;
    Rect uvRect;

    static void Construct(ManagedObject* self);

    Texture* GetTexture() const { return texture; }
    void SetTexture(Texture* value);
    Rect GetUvRectangle() const { return uvRect; }
    void SetUvRectangle(Rect value);

    static Texture* GetPrimaryTextureRaw(CanvasGraphic* self);
    static void SnapToNativeSizeRaw(CanvasGraphic* self);
    static void OnPopulateMeshRaw(CanvasGraphic* self, VertexHelper* builder);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::RawImage);

namespace QuarnEngine::UI
{
void AddRawImageClasses(mr::AssemblyBuilder& assembly);
}
