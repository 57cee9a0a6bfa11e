/*
 * Draws a texture, or the part of it chosen by a UV rectangle, as one quad, and registers the
 * component as a managed class. The setters store a changed value and mark what depends on it; the
 * populate override later builds the quad from the fields. Populating and native sizing both ask
 * GetPrimaryTexture, so they work from the same fallback order. The overrides are static functions
 * reached through a function table, which the type definition at the end attaches to the class.
 */
#include "UI/Graphics/RawImage.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/Graphics/VertexHelper.h"

namespace QuarnEngine::UI
{
namespace
{
// Uses the engine's own test, which is false for null and also for a destroyed object whose
// pointer is still set. A plain pointer check would miss the second case.
bool RawLive(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

// Begins as a copy of the parent's table, so the slots not replaced here keep the maskable
// graphic's behaviour.
const MaskableCanvasGraphicVTable kRawImageTable = [] {
    MaskableCanvasGraphicVTable table = MaskableCanvasGraphic::MakeTable();
    table.GetPrimaryTexture = &RawImage::GetPrimaryTextureRaw;
    table.SnapToNativeSize = &RawImage::SnapToNativeSizeRaw;
    table.OnPopulateMesh = &RawImage::OnPopulateMeshRaw;
    return table;
}();
}  // namespace

void RawImage::Construct(ManagedObject* self)
{
    RawImage* image = static_cast<RawImage*>(self);
    // Shows the whole texture by default. A rectangle of zero size would give all four corners the
    // same UV and a native size of 0 by 0.
    image->uvRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    MaskableCanvasGraphic::Construct(self);
    // Follows the base constructor so that nothing set there can override it.
    image->SetUsesLegacyMeshPath(::Bool::From(false));
}

void RawImage::SetTexture(Texture* value)
{
    // Engine equality treats a destroyed texture as null. Assigning null over one therefore
    // returns here, and the old reference stays in the field.
    if (Object::op_Equality(texture, value).IsTrue())
        return;
    texture = value;
    // Geometry depends on the texture too: the sign of its texel size enters the UVs, and without
    // a live texture there is no quad.
    MarkGeometryDirty();
    MarkMaterialDirty();
}

void RawImage::SetUvRectangle(Rect value)
{
    if (value.GetX() == uvRect.GetX() && value.GetY() == uvRect.GetY() && value.GetWidth() == uvRect.GetWidth() &&
        value.GetHeight() == uvRect.GetHeight())
        return;
    uvRect = value;
    MarkGeometryDirty();
}

Texture* RawImage::GetPrimaryTextureRaw(CanvasGraphic* self)
{
    RawImage* image = static_cast<RawImage*>(self);
    if (RawLive(image->texture))
        return image->texture;
    Material* material = image->GetMaterial();
    if (RawLive(material))
    {
        Texture* main = material->get_mainTexture();
        if (RawLive(main))
            return main;
    }
    return CanvasGraphic::GetPrimaryTextureBase(self);
}

void RawImage::SnapToNativeSizeRaw(CanvasGraphic* self)
{
    RawImage* image = static_cast<RawImage*>(self);
    Texture* tex = image->GetPrimaryTexture();
    if (!RawLive(tex))
        return;
    // A texture 5 wide under a rectangle 0.5 wide gives 2.5 and so 2, while 7 wide gives 3.5 and
    // so 4.
    const int32_t w = Mathf::RoundToInteger(static_cast<float>(tex->get_width()) * image->uvRect.GetWidth());
    const int32_t h = Mathf::RoundToInteger(static_cast<float>(tex->get_height()) * image->uvRect.GetHeight());
    RectTransform* rect = mr::CheckNull(image->GetRectTransform());
    // The size delta is added to the span between the anchors, so it equals the real size only
    // once they coincide.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(Vector2(static_cast<float>(w), static_cast<float>(h)));
}

void RawImage::OnPopulateMeshRaw(CanvasGraphic* self, VertexHelper* builder)
{
    RawImage* image = static_cast<RawImage*>(self);
    Texture* tex = image->GetPrimaryTexture();
    // Clearing comes before the texture check, so the early return leaves an empty mesh and not
    // the builder's former contents.
    builder->Reset();
    if (!RawLive(tex))
        return;
    const Rect r = image->GetPixelSnappedRect();
    const float x0 = r.GetX();
    const float y0 = r.GetY();
    const float x1 = r.GetX() + r.GetWidth();
    const float y1 = r.GetY() + r.GetHeight();
    const Vector2 texel = tex->get_texelSize();
    // The texel size is one over the width, so the product is 1, or -1 when it is negative: 256 x
    // 1/256 = 1.
    const float sx = static_cast<float>(tex->get_width()) * texel.x;
    const float sy = static_cast<float>(tex->get_height()) * texel.y;
    const Color32 c = Color32::FromColor(image->GetColour());
    const Rect uv = image->uvRect;
    const float u0 = uv.GetX() * sx;
    const float u1 = (uv.GetX() + uv.GetWidth()) * sx;
    const float v0 = uv.GetY() * sy;
    const float v1 = (uv.GetY() + uv.GetHeight()) * sy;
    // The corners run bottom left, top left, top right, bottom right. The two triangles below rely
    // on this order and share corners 0 and 2.
    builder->AppendVertex(Vector3(x0, y0, 0.0f), c, Vector2(u0, v0));
    builder->AppendVertex(Vector3(x0, y1, 0.0f), c, Vector2(u0, v1));
    builder->AppendVertex(Vector3(x1, y1, 0.0f), c, Vector2(u1, v1));
    builder->AppendVertex(Vector3(x1, y0, 0.0f), c, Vector2(u1, v0));
    builder->AppendTriangle(0, 1, 2);
    builder->AppendTriangle(2, 3, 0);
}

void AddRawImageClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<RawImage>();
}

// Gives the type definition, which lies outside this namespace, access to the file-local table.
const MaskableCanvasGraphicVTable* RawImageTable()
{
    return &kRawImageTable;
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::RawImage)
{
    typedef QuarnEngine::UI::RawImage R;
    builder.Name("QuarnEngine.UI", "RawImage").Base<QuarnEngine::UI::MaskableCanvasGraphic>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("UI/Raw Image", 12);
    builder.VTable(QuarnEngine::UI::RawImageTable());
    builder.Constructor(&R::Construct);
    builder.Field("m_Texture", &R::texture)
        .Attribute<QuarnEngine::SerializeField>()
        .Attribute<QuarnEngine::Serialization::FormerlySerializedAsAttribute>("m_Tex");
    builder.Field("m_UVRect", &R::uvRect).Attribute<QuarnEngine::SerializeField>();
    builder.Method("GetTexture", &R::GetTexture).Method("SetTexture", &R::SetTexture);
    builder.Method("GetUvRectangle", &R::GetUvRectangle).Method("SetUvRectangle", &R::SetUvRectangle);
}
