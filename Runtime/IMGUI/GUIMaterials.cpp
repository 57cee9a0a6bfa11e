/*
 * Creates the GUI's three materials and its clip texture on first use, and draws clipped textures
 * and text with them. The getters share one cache of object pointers; an entry that no longer
 * resolves is built again, so callers should ask each time and not keep the result. Creating a
 * material also creates and publishes the clip texture. ReleaseGUIMaterials empties the cache,
 * after which the getters can fill it again.
 */
#include "Runtime/IMGUI/GUIMaterials.h"

#include <vector>

#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/GUITextGenerator.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The values index both the shader names and the cached materials, so a new kind goes before the
// count and needs a name at the same position.
enum GUIMaterialKind
{
    kGUIBlit = 0,
    kGUIClip = 1,
    kGUIClipText = 2,
    kGUIMaterialCount = 3,
};

const char* const kShaderNames[kGUIMaterialCount] = {
    "Hidden/Internal-GUITextureBlit",
    "Hidden/Internal-GUITextureClip",
    "Hidden/Internal-GUITextureClipText",
};

PPtr<Material> s_Materials[kGUIMaterialCount];
PPtr<Texture2D> s_ClipTexture;

// Builds a square alpha texture that is opaque except for a ring one texel wide at its edge. Gives
// null when the object cannot be created or its storage cannot be set up; in the second case the
// object is deleted first.
Texture2D* MakeClipTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(
        ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemTexture, ObjectCreationMode::CreateDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    if (!texture->InitTexture(kGUIClipTextureSize, kGUIClipTextureSize, kTexFormatAlpha8, 0, 1, 1, nullptr))
    {
        DeleteObject(texture);
        return nullptr;
    }
    texture->SetStoredColorSpace(0);
    texture->SetName("QuarnGUIClip");
    texture->SetHideFlags(kGUIHideFlags);
    texture->SetAnisoLevel(0);
    std::vector<ColorRGBAf> texels(kGUIClipTextureSize * kGUIClipTextureSize);
    for (int y = 0; y < kGUIClipTextureSize; ++y)
    {
        for (int x = 0; x < kGUIClipTextureSize; ++x)
        {
            // False for the first and last row and column. That transparent ring is what look-ups
            // outside the clip read, so without it nothing would be cut off.
            const bool inside = x > 0 && x < kGUIClipTextureSize - 1 && y > 0 && y < kGUIClipTextureSize - 1;
            // Rows follow one another: texel (2, 1) is at index kGUIClipTextureSize + 2.
            texels[y * kGUIClipTextureSize + x] = ColorRGBAf(1.0f, 1.0f, 1.0f, inside ? 1.0f : 0.0f);
        }
    }
    texture->SetPixels(0, 0, kGUIClipTextureSize, kGUIClipTextureSize, static_cast<int>(texels.size()), texels.data(),
                       0, 0);
    texture->Apply(false, false);
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    return texture;
}

// Sets the texture as a global shader property, not on each material. Without a pass context
// nothing is set, and a later GetGUIClipTexture call publishes it.
void PublishClipTexture(Texture2D& texture)
{
    if (ShaderPassContext* context = GetGlobalShaderPassContext())
        context->properties.SetTextureId(FastPropertyName("_GUIClipTexture"), texture.GetTextureID(),
                                         texture.GetDimension());
}

Material* GetMaterial(GUIMaterialKind kind)
{
    // Gives null for a kind not made yet and for a material destroyed since, so both are built
    // below.
    if (Material* material = s_Materials[kind].Dereference())
        return material;
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        shader = mapper->LookupShaderByName(kShaderNames[kind]);
    Material* material = Material::NewFromShader(shader, kGUIHideFlags);
    s_Materials[kind] = PPtr<Material>(material);
    // Called for its side effect: the new material's shader reads the clip texture, which must
    // exist and be published before the first draw.
    GetGUIClipTexture();
    return material;
}
}  // namespace

Material* GetGUIBlitMaterial()
{
    return GetMaterial(kGUIBlit);
}

Material* GetGUIClipMaterial()
{
    return GetMaterial(kGUIClip);
}

Material* GetGUIClipTextMaterial()
{
    return GetMaterial(kGUIClipText);
}

Texture2D* GetGUIClipTexture()
{
    Texture2D* texture = s_ClipTexture.Dereference();
    if (texture == nullptr)
    {
        texture = MakeClipTexture();
        s_ClipTexture = PPtr<Texture2D>(texture);
    }
    // Published on each call, not just on creation, so that a context which appeared later also
    // gets it.
    if (texture != nullptr)
        PublishClipTexture(*texture);
    return texture;
}

bool HasGUIClipTexture()
{
    // Checks without creating, unlike GetGUIClipTexture.
    return s_ClipTexture.Dereference() != nullptr;
}

void ReleaseGUIMaterials()
{
    for (PPtr<Material>& pointer : s_Materials)
    {
        // Something else may have destroyed the material already; only one that still resolves is
        // deleted, and the pointer is cleared either way.
        if (Material* material = pointer.Dereference())
            DeleteObject(material);
        pointer = PPtr<Material>();
    }
    if (Texture2D* texture = s_ClipTexture.Dereference())
        DeleteObject(texture);
    s_ClipTexture = PPtr<Texture2D>();
}

void DrawGUIClippedTexture(const Rectf& rect, Texture* texture, const ColorRGBAf& color, int32_t leftBorder,
                           int32_t rightBorder, int32_t topBorder, int32_t bottomBorder)
{
    Material* material = GetGUIClipMaterial();
    if (material == nullptr)
        return;
    // The source rectangle from 0 to 1 takes the whole texture; the borders are passed on as
    // given.
    DrawGUITexture(rect, texture, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, leftBorder, rightBorder, topBorder, bottomBorder,
                   ColorRGBA32(color), material);
}

void DrawGUIText(const void* text, const Rectf& textRect, const ColorRGBAf& color, TextRenderingPrivate::Font* font)
{
    GUITextLayout& layout = GetGUITextLayout();
    Mesh* mesh = layout.GetMesh(text);
    ShaderPassContext* context = GetGlobalShaderPassContext();
    // Tested before the material is fetched, so empty text or a missing device creates no
    // material.
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || context == nullptr || !HasGfxDevice())
        return;
    Material* material = GetGUIClipTextMaterial();
    if (material == nullptr)
        return;
    const SharedMaterialData* data = material->GetSharedData();
    if (data == nullptr || !data->IsBuilt())
        material->RebuildSharedData();
    // Comes before the colour and texture are set, so that those writes go to data belonging to
    // this material alone.
    material->MakeDataUnique();
    material->SetColor(FastPropertyName("_Color"), color);
    if (font != nullptr)
    {
        const InstanceID fontTexture = font->ResolveTexture();
        if (Texture* texture = PPtr<Texture>::FromInstanceID(fontTexture).Dereference())
            material->SetTexture(FastPropertyName("_MainTex"), texture);
    }

    GfxDevice& device = GetGfxDevice();
    // Both matrices are device state that later draws rely on. They are put back at the end, so
    // nothing between here and there may return early.
    const Matrix4x4f savedView = device.GetCameraViewMatrix();
    const Matrix4x4f savedModel = device.GetModelMatrix();
    const Vector2f origin = layout.GetDrawOffset(text, textRect);
    Matrix4x4f view;
    // The text's position goes into the view matrix and the mesh stays as it is: with an origin of
    // (12, 8), a vertex at (3, 2) is drawn at (15, 10).
    view.SetTranslate(Vector3f(origin.x, origin.y, 0.0f));
    device.SetCameraViewMatrix(view);
    device.SetModelMatrix(Matrix4x4f::identity);
    const int passCount = material->GetActivePassCount();
    for (int i = 0; i < passCount; ++i)
    {
        const ShaderChannelBindings* bindings = material->ActivatePass(i, *context);
        // A pass without bindings is skipped, and the remaining passes and the restore below still
        // run.
        if (bindings == nullptr)
            continue;
        DrawMeshImmediate(*bindings, *mesh);
    }
    device.SetCameraViewMatrix(savedView);
    device.SetModelMatrix(savedModel);
}
