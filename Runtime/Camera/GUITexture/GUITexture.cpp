/*
 * Draws textures as screen-aligned rectangles through the device's dynamic vertex buffer, either
 * as one quad or as a 4 x 4 grid whose borders keep their pixel size. A GUITexture element works
 * out its rectangle from its transform and pixel inset, and draws with the built-in shader and a
 * property sheet of its own. The free functions draw a given texture with a material instead and
 * set no matrices, so their callers choose the coordinate space. Both routes fill a chunk, release
 * it, then draw it once for each pass that activates. The built-in material and shader are shared
 * and made on demand by GetGUITextureMaterial, which has to run before the shader pointer is read.
 */
#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Camera/GUITexture/GraphicsBlit.h"

#include <cmath>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Materials/TextureObjectSource.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture.h"

namespace
{
const char* const kGUITextureShaderName = "Hidden/Internal-GUITexture";
const uint32_t kBuiltinHideFlags = 61;
const TransferMetaFlags kHintMetaFlags = 0x800;
// Position, colour and the first texture coordinate.
const uint32_t kGUIVertexChannels = 13;
const int kGridVertexCount = 16;
// Nine cells of two triangles with three indices each: 9 * 2 * 3 = 54.
const int kGridIndexCount = 54;
const int kQuadVertexCount = 4;
const int kQuadIndexCount = 6;
const ColorRGBAf kDefaultColor(0.5f, 0.5f, 0.5f, 0.5f);

// The field order is the memory layout that the vertex declaration describes, so a change here
// must go together with kGUIVertexChannels.
struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
// GetChunk passes this size to the buffer as the vertex stride: 12 bytes of position, 4 of colour
// and 8 of texture coordinate.
static_assert(sizeof(GUIVertex) == 24, "GUI vertices are 24 bytes");

StaticVertexFormatSlot s_GUIVertexFormat;
// The initializer of this constant performs the registration during static initialization. It must
// stay below s_GUIVertexFormat, since statics in one source file are initialized in order of
// definition.
[[maybe_unused]] const bool s_GUIVertexFormatRegistered =
    StaticVertexFormatSlot::Register(s_GUIVertexFormat, kGUIVertexChannels);

// Set together in GetGUITextureMaterial and cleared together in CleanupClass. They are object
// references and not raw pointers, so each use looks the object up again and has to handle null.
PPtr<Material> s_GUITextureMaterial;
PPtr<Shader> s_GUITextureShader;

FastPropertyName MainTexName()
{
    static const FastPropertyName name("_MainTex");
    return name;
}

// A power of two has a single bit set, so clearing the lowest one leaves zero: 64 & 63 is 0, while
// 100 & 99 is 96. Zero passes as well, which GetGUITextureScale meets when an element has not
// cached a size yet.
bool IsPowerOfTwo(int32_t value)
{
    return (value & (value - 1)) == 0;
}

// The global reduction drops top mip levels, so it counts only for textures that have mips.
int MipReductionOf(const Texture& texture)
{
    return texture.HasMipMap() ? Texture::GetGlobalMipReduction() : 0;
}

float Snap(float value)
{
    return std::floor(value + 0.5f);
}

// The nine cells of the 4 x 4 grid, two triangles each.
void WriteGridIndices(uint16_t* indices)
{
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            // The top-left index of the cell in row-major order. Row 1, column 2 gives a = 6 and
            // the triangles 6, 10, 7 and 7, 10, 11. The last cell has a = 10 and reaches a + 5 =
            // 15, the final grid vertex.
            const uint16_t a = static_cast<uint16_t>(4 * row + column);
            *indices++ = a;
            *indices++ = static_cast<uint16_t>(a + 4);
            *indices++ = static_cast<uint16_t>(a + 1);
            *indices++ = static_cast<uint16_t>(a + 1);
            *indices++ = static_cast<uint16_t>(a + 4);
            *indices++ = static_cast<uint16_t>(a + 5);
        }
    }
}

// Combines four column values with four row values into 16 vertices. The row * 4 + column order is
// what WriteGridIndices relies on, and the direction of ys decides whether v grows up or down the
// screen.
void WriteGridVertices(GUIVertex* vertices, const float xs[4], const float us[4], const float ys[4],
                       const float vs[4], ColorRGBA32 color)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            GUIVertex& vertex = vertices[row * 4 + column];
            vertex.x = xs[column];
            vertex.y = ys[row];
            vertex.z = 0.0f;
            vertex.color = color;
            vertex.u = us[column];
            vertex.v = vs[row];
        }
    }
}

// The declaration depends on which channels the active pass binds, so it is looked up for each
// pass. The result is null while the shared vertex format has not been created.
VertexDeclaration* DeclarationFor(const ShaderChannelBindings& bindings)
{
    return s_GUIVertexFormat.format != nullptr ? s_GUIVertexFormat.format->GetVertexDeclaration(bindings.channelMask)
                                               : nullptr;
}

// A chunk on the device's dynamic buffer; false when refused.
bool GetChunk(DynamicVBO*& outVBO, DynamicVBOChunkHandle& chunk, int vertexCount, int indexCount)
{
    // Callers write through both pointers without further checks, so a missing buffer, a refused
    // request and a null pointer all count as failure.
    outVBO = GetGfxDevice().GetOrCreateDynamicVBO();
    return outVBO != nullptr &&
           outVBO->GetChunk(sizeof(GUIVertex), vertexCount, indexCount, DynamicVBO::kPrimitiveTriangles, chunk) &&
           chunk.vertexData != nullptr && chunk.indexData != nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

Material* GetGUITextureMaterial()
{
    // The reference yields null once the material is gone, and the code below then builds a new
    // one.
    if (Material* material = s_GUITextureMaterial.Dereference())
        return material;
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        shader = mapper->LookupShaderByName(kGUITextureShaderName);
    // Nothing is cached on this path, so a later call tries the lookup again once the shader can
    // be found.
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::NewFromShader(shader, kBuiltinHideFlags);
    s_GUITextureMaterial = PPtr<Material>(material);
    // Taken from the material and not from the lookup, so the passes drawn later belong to the
    // shader the material really uses.
    s_GUITextureShader = PPtr<Shader>(material != nullptr ? material->GetShader() : nullptr);
    return material;
}

// Gives the part of the uploaded texture that holds the image. A 100 x 50 texture stored as 128 x
// 64 gives 100 / 128 = 0.78125 and 50 / 64 = 0.78125. The width and height arguments only take
// part in the power-of-two test; the ratio uses the texture's own sizes.
void GetGUITextureScale(const Texture& texture, int32_t width, int32_t height, float outScale[2])
{
    outScale[0] = 1.0f;
    outScale[1] = 1.0f;
    if (texture.GetDimension() != kTexDim2D || (IsPowerOfTwo(width) && IsPowerOfTwo(height)) ||
        texture.HasUnscaledTexture() || texture.GetUsageMode() == kTexUsagePadded)
        return;
    // Both sizes are shifted by the dropped mip levels so that the ratio describes the level in
    // use. A size that shifts down to zero keeps the scale of 1 and avoids a division by zero.
    const int m = MipReductionOf(texture);
    const int uploadedWidth = texture.GetGPUWidth() >> m;
    const int uploadedHeight = texture.GetGPUHeight() >> m;
    if (uploadedWidth >= 1)
        outScale[0] = static_cast<float>(texture.GetWidth() >> m) / static_cast<float>(uploadedWidth);
    if (uploadedHeight >= 1)
        outScale[1] = static_cast<float>(texture.GetHeight() >> m) / static_cast<float>(uploadedHeight);
}

// Sets texture and scale in one call, so the sheet never pairs a new texture with the scale of the
// previous one. An invalid source is stored as null.
void SetGUITextureMainTex(ShaderPropertySheet& sheet, Texture& texture)
{
    const TextureObjectSource source(texture.GetInstanceID());
    float scale[2];
    GetGUITextureScale(texture, texture.GetWidth(), texture.GetHeight(), scale);
    const float offset[2] = {0.0f, 0.0f};
    sheet.SetActiveTextureWithScaleOffset(MainTexName(), source.IsValid() ? &source : nullptr, scale, offset);
}

// ---------------------------------------------------------------------------
// GUITexture

GUITexture::GUITexture(MemoryLabel label, ObjectCreationMode mode)
    : GUIElement(label, mode),
      m_Color(kDefaultColor),
      m_PixelInset{0.0f, 0.0f, 0.0f, 0.0f},
      m_LeftBorder(0),
      m_RightBorder(0),
      m_TopBorder(0),
      m_BottomBorder(0),
      m_PropertySheet(nullptr),
      m_CachedWidth(0),
      m_CachedHeight(0),
      m_CachedMipReduction(Texture::GetGlobalMipReduction())
{
}

GUITexture::~GUITexture()
{
    // The sheet exists only after a successful UpdatePropertySheet, and is released with the same
    // memory label it was allocated with.
    if (m_PropertySheet != nullptr)
        m_PropertySheet->Release(GetMemoryLabel());
}

// The order and names of these fields are the stored format. The cached size, the mip reduction
// and the property sheet are left out because they are derived from the texture.
template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", kHintMetaFlags);
    transfer.Transfer(m_Color, "m_Color", kHintMetaFlags);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

void GUITexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The references must be read before the sheet is built from them. A newly loaded element
    // still has a cached size of 0 x 0, which gives a scale of 1; the first render sees the real
    // size and builds the sheet again.
    Super::AwakeFromLoad(mode);
    UpdatePropertySheet();
}

void GUITexture::Reset()
{
    // The property sheet is left alone. With no texture RenderGUIElement returns before using it.
    Super::Reset();
    m_Texture = PPtr<Texture>();
    m_Color = kDefaultColor;
    m_PixelInset = Rectf{0.0f, 0.0f, 0.0f, 0.0f};
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

int GUITexture::GetEffectiveMipReduction(const Texture& texture) const
{
    return MipReductionOf(texture);
}

void GUITexture::SetTexture(Texture* texture)
{
    if (texture != nullptr)
    {
        m_Texture = PPtr<Texture>(texture);
        // UpdatePropertySheet computes the scale from the cached size, so these values have to be
        // stored before it runs.
        m_CachedWidth = texture->GetWidth();
        m_CachedHeight = texture->GetHeight();
        m_CachedMipReduction = GetEffectiveMipReduction(*texture);
    }
    else
    {
        m_Texture = PPtr<Texture>();
        m_CachedMipReduction = Texture::GetGlobalMipReduction();
    }
    // With a null texture this returns early and an existing sheet stays allocated until the next
    // rebuild or the destructor.
    UpdatePropertySheet();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture.Dereference();
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    UpdatePropertySheet();
}

void GUITexture::SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    // No sheet update is needed, since DrawSlicedRect reads the borders at each draw. They count
    // texels in the texture and the same number of pixels on screen.
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

// Replaces the element's sheet with a fresh copy of the shader's defaults plus the texture and its
// scale. If the texture, material or shader is missing, the previous sheet is kept as it was.
void GUITexture::UpdatePropertySheet()
{
    // Called before s_GUITextureShader is read, because this call is what fills it.
    Material* material = GetGUITextureMaterial();
    Texture* texture = m_Texture.Dereference();
    if (texture == nullptr)
        return;
    Shader* shader = s_GUITextureShader.Dereference();
    const Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (material == nullptr || runtime == nullptr)
        return;

    // All early exits that keep the old sheet lie above this point; from here on a new one always
    // takes its place.
    if (m_PropertySheet != nullptr)
        m_PropertySheet->Release(GetMemoryLabel());
    const MemoryLabel label = GetMemoryLabel();
    const ShaderPropertySheet* defaults = runtime->GetDefaultProperties();
    m_PropertySheet = defaults != nullptr ? QUARN_NEW(ShaderPropertySheet, label)(label, *defaults)
                                          : QUARN_NEW(ShaderPropertySheet, label)(label);

    const TextureObjectSource source(texture->GetInstanceID());
    m_PropertySheet->SetTexture(MainTexName(), source.IsValid() ? &source : nullptr);
    // A sheet without a _MainTex property has nowhere to put the scale, so it is left with what it
    // has.
    if (!m_PropertySheet->HasProperty(MainTexName()))
        return;
    float scale[2];
    GetGUITextureScale(*texture, m_CachedWidth, m_CachedHeight, scale);
    const float offset[2] = {0.0f, 0.0f};
    m_PropertySheet->SetActiveTextureWithScaleOffset(MainTexName(), source.IsValid() ? &source : nullptr, scale,
                                                     offset);
}

// Position and scale are fractions of the camera rect, and the inset adds pixels. With position
// 0.5, scale 0 and an inset of (-50, -20, 100, 40) in a 640 x 480 camera, x is 320 - 50 = 270, y
// is 240 - 20 = 220 and the size is 100 x 40. The camera rect's own x and y are not used, so the
// result is relative to its corner.
Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    Vector3f position(0.0f, 0.0f, 0.0f);
    Vector3f scale(1.0f, 1.0f, 1.0f);
    if (const Component* transform = GetGameObject().GetTransform())
    {
        position = static_cast<const Transform*>(transform)->GetPosition();
        scale = static_cast<const Transform*>(transform)->GetWorldScaleLossy();
    }
    const Rectf& i = m_PixelInset;
    Rectf rect;
    rect.x = (position.x - scale.x * 0.5f) * cameraRect.width + i.x;
    rect.y = (position.y - scale.y * 0.5f) * cameraRect.height + i.y;
    // The far edge is computed first and the near edge subtracted. At position 0.5, scale 0.5 and
    // no inset, 0.75 * 640 - 160 gives a width of 320.
    rect.width = (position.x + scale.x * 0.5f) * cameraRect.width + (i.x + i.width) - rect.x;
    rect.height = (position.y + scale.y * 0.5f) * cameraRect.height + (i.y + i.height) - rect.y;
    return rect;
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = m_Texture.Dereference();
    if (texture == nullptr)
        return;
    const int32_t width = texture->GetWidth();
    const int32_t height = texture->GetHeight();
    const int32_t mipReduction = GetEffectiveMipReduction(*texture);
    // A sheet never made (the shader arrived after the texture was set) is
    // made now too.
    if (width != m_CachedWidth || height != m_CachedHeight || mipReduction != m_CachedMipReduction ||
        m_PropertySheet == nullptr)
    {
        m_CachedWidth = width;
        m_CachedHeight = height;
        m_CachedMipReduction = mipReduction;
        UpdatePropertySheet();
    }

    GfxDevice& device = GetGfxDevice();
    // The matrices belong to the device and are shared with whatever draws next, so they are saved
    // before the projection changes and restored after the draw.
    SavedDeviceMatrices saved(device);
    // The projection starts at 0, 0 because GetScreenRect returns pixels relative to the camera
    // rect.
    SetPixelCorrectProjection(device, Rectf{0.0f, 0.0f, cameraRect.width, cameraRect.height}, true, false);
    // Whatever object drew last left its world matrix: the rectangle is in
    // pixels.
    device.SetModelMatrix(Matrix4x4f::identity);
    DrawSlicedRect(GetScreenRect(cameraRect));
    saved.Restore();
}

void GUITexture::DrawSlicedRect(const Rectf& rect)
{
    // Called for its side effect: it fills s_GUITextureShader, which is read further down.
    GetGUITextureMaterial();
    uint8_t packed[4];
    ColorToPackedColor(m_Color, packed);
    const ColorRGBA32 color(packed[0], packed[1], packed[2], packed[3]);

    // The edges are snapped and not the size, so rectangles that share an edge still meet. With x
    // 10.4 and width 100 the edges are 10 and 110.
    const float xMin = Snap(rect.x);
    const float xMax = Snap(rect.x + rect.width);
    const float yMin = Snap(rect.y);
    const float yMax = Snap(rect.y + rect.height);

    DynamicVBO* vbo = nullptr;
    DynamicVBOChunkHandle chunk;
    if (!GetChunk(vbo, chunk, kGridVertexCount, kGridIndexCount))
        return;

    const float w = static_cast<float>(m_CachedWidth);
    const float h = static_cast<float>(m_CachedHeight);
    const float left = static_cast<float>(m_LeftBorder);
    const float right = static_cast<float>(m_RightBorder);
    const float top = static_cast<float>(m_TopBorder);
    const float bottom = static_cast<float>(m_BottomBorder);
    // The outer columns keep the border width while the middle one stretches. From 10 to 110 with
    // borders of 8 on a texture 64 wide, xs is 10, 18, 102, 110 and us is 0, 0.125, 0.875, 1. A
    // border of zero collapses its cells to no area.
    const float xs[4] = {xMin, xMin + left, xMax - right, xMax};
    const float us[4] = {0.0f, left / w, 1.0f - right / w, 1.0f};
    // The bottom row comes first with v = 0, so y grows upwards here, the opposite of
    // DrawGUITexture.
    const float ys[4] = {yMin, yMin + bottom, yMax - top, yMax};
    const float vs[4] = {0.0f, bottom / h, 1.0f - top / h, 1.0f};
    WriteGridVertices(static_cast<GUIVertex*>(chunk.vertexData), xs, us, ys, vs, color);
    WriteGridIndices(static_cast<uint16_t*>(chunk.indexData));
    // Writing ends here, before any pass draws from the chunk. The counts tell the buffer how much
    // was filled.
    vbo->ReleaseChunk(chunk, kGridVertexCount, kGridIndexCount);

    Shader* shader = s_GUITextureShader.Dereference();
    Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    Tintwork::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (subShader == nullptr || context == nullptr)
        return;
    for (int i = 0; i < subShader->GetPassCount(); ++i)
    {
        // The element's own sheet supplies the texture, so elements can share one shader without
        // changing the shared material. A pass that returns no bindings is skipped and the rest
        // still draw.
        const ShaderChannelBindings* bindings =
            subShader->GetPass(i)->MakeCurrent(0, m_PropertySheet, *context, shader, nullptr, nullptr);
        if (bindings == nullptr)
            continue;
        vbo->DrawChunk(chunk, *bindings, kGUIVertexChannels, DeclarationFor(*bindings), nullptr, 0);
    }
}

void GUITexture::RegisterClass()
{
    RegisterObjectClass<GUITexture>(false);
}

void GUITexture::InitializeClass()
{
    // The first call creates the function's static name, so it exists before anything is drawn.
    MainTexName();
}

void GUITexture::CleanupClass()
{
    // Only the references are dropped here. A later GetGUITextureMaterial would find them empty
    // and look the shader up again.
    s_GUITextureMaterial = PPtr<Material>();
    s_GUITextureShader = PPtr<Shader>();
    Graphics::ForgetBlitCopyMaterial();
}

// ---------------------------------------------------------------------------
// Drawing a texture anywhere

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int32_t leftBorder,
                    int32_t rightBorder, int32_t topBorder, int32_t bottomBorder, ColorRGBA32 color,
                    Material* material)
{
    // Fetched even when the caller passes a material; it is used only if that argument is null.
    Material* builtin = GetGUITextureMaterial();
    if (texture == nullptr)
    {
        LogFormat(kLogModeError, 0, "%s", "DrawGUITexture: texture is null");
        return;
    }
    const float w = static_cast<float>(texture->GetWidth());
    const float h = static_cast<float>(texture->GetHeight());
    const float xMin = Snap(screenRect.x);
    const float xMax = Snap(screenRect.x + screenRect.width);
    const float yMin = Snap(screenRect.y);
    const float yMax = Snap(screenRect.y + screenRect.height);
    const float uFrom = sourceRect.x;
    const float vFrom = sourceRect.y;
    const float uTo = sourceRect.x + sourceRect.width;
    const float vTo = sourceRect.y + sourceRect.height;
    // One non-zero border is enough to need the grid. Without borders a single quad gives the same
    // picture with 4 vertices instead of 16.
    const bool sliced = leftBorder != 0 || rightBorder != 0 || topBorder != 0 || bottomBorder != 0;
    const int vertexCount = sliced ? kGridVertexCount : kQuadVertexCount;
    const int indexCount = sliced ? kGridIndexCount : kQuadIndexCount;

    DynamicVBO* vbo = nullptr;
    DynamicVBOChunkHandle chunk;
    if (!GetChunk(vbo, chunk, vertexCount, indexCount))
        return;
    GUIVertex* vertices = static_cast<GUIVertex*>(chunk.vertexData);
    uint16_t* indices = static_cast<uint16_t*>(chunk.indexData);
    if (sliced)
    {
        const float left = static_cast<float>(leftBorder);
        const float right = static_cast<float>(rightBorder);
        const float top = static_cast<float>(topBorder);
        const float bottom = static_cast<float>(bottomBorder);
        const float xs[4] = {xMin, xMin + left, xMax - right, xMax};
        // Borders are turned into texture fractions and measured inwards from the source
        // rectangle, so slicing also works on a part of a texture. A source from 0.5 to 1 with
        // borders of 8 on a width of 64 gives 0.5, 0.625, 0.875, 1.
        const float us[4] = {uFrom, uFrom + left / w, uTo - right / w, uTo};
        // The lowest v goes with yMax, so y grows downwards and the bottom border sits at the
        // largest y. For y 20, height 50, top 4 and bottom 6 the rows are 70, 64, 24, 20.
        const float ys[4] = {yMax, yMax - bottom, yMin + top, yMin};
        const float vs[4] = {vFrom, vFrom + bottom / h, vTo - top / h, vTo};
        WriteGridVertices(vertices, xs, us, ys, vs, color);
        WriteGridIndices(indices);
    }
    else
    {
        vertices[0] = GUIVertex{xMin, yMax, 0.0f, color, uFrom, vFrom};
        vertices[1] = GUIVertex{xMax, yMax, 0.0f, color, uTo, vFrom};
        vertices[2] = GUIVertex{xMin, yMin, 0.0f, color, uFrom, vTo};
        vertices[3] = GUIVertex{xMax, yMin, 0.0f, color, uTo, vTo};
        // The same winding as a grid cell, with the second row starting at vertex 2.
        const uint16_t quad[kQuadIndexCount] = {0, 2, 1, 1, 2, 3};
        for (int i = 0; i < kQuadIndexCount; ++i)
            indices[i] = quad[i];
    }
    vbo->ReleaseChunk(chunk, vertexCount, indexCount);

    Material* drawWith = material != nullptr ? material : builtin;
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (drawWith == nullptr || context == nullptr)
        return;
    // The shared data must be built before it is made unique and its sheet is written.
    const SharedMaterialData* data = drawWith->GetSharedData();
    if (data == nullptr || !data->IsBuilt())
        drawWith->RebuildSharedData();
    // Materials can share one data record. Without this step, setting the texture below would show
    // up in the other materials that use it.
    drawWith->MakeDataUnique();
    if (SharedMaterialData* unique = const_cast<SharedMaterialData*>(drawWith->GetSharedData()))
    {
        // The record is the material's own now: write its sheet in place.
        SetGUITextureMainTex(unique->properties, *texture);
        // The sheet was written directly and not through the material's setter, so the material
        // has to be told about the change. The texture stays set on the material after the draw.
        drawWith->OnPropertyChanged(MainTexName());
    }

    const int passCount = drawWith->GetActivePassCount();
    for (int i = 0; i < passCount; ++i)
    {
        const ShaderChannelBindings* bindings = drawWith->ActivatePass(i, *context);
        if (bindings == nullptr)
            continue;
        vbo->DrawChunk(chunk, *bindings, kGUIVertexChannels, DeclarationFor(*bindings), nullptr, 0);
    }
}

void DrawGUITextureSimple(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material)
{
    // The unit source rectangle covers the whole texture, and four zero borders select the single
    // quad.
    DrawGUITexture(screenRect, texture, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, 0, 0, 0, 0, color, material);
}

void DrawGUITextureBordered(const Rectf& screenRect, Texture* texture, int32_t leftBorder, int32_t rightBorder,
                            int32_t topBorder, int32_t bottomBorder, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, leftBorder, rightBorder, topBorder,
                   bottomBorder, color, material);
}

// Draws one quad with corners exactly as given, without snapping, in whatever space the device's
// matrices define. Passes firstPass up to but not including firstPass + passCount are used, so 1
// and 2 draw passes 1 and 2.
void DrawQuadWithMaterialPasses(float x0, float y0, float x1, float y1, float z, float u0, float v0, float u1,
                                float v1, Texture* texture, Material& material, int firstPass, int passCount)
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr || passCount <= 0)
        return;
    DynamicVBO* vbo = nullptr;
    DynamicVBOChunkHandle chunk;
    if (!GetChunk(vbo, chunk, kQuadVertexCount, kQuadIndexCount))
        return;
    // White vertex colours leave the result unchanged in a shader that multiplies by them.
    const ColorRGBA32 white(255, 255, 255, 255);
    GUIVertex* vertices = static_cast<GUIVertex*>(chunk.vertexData);
    vertices[0] = GUIVertex{x0, y0, z, white, u0, v0};
    vertices[1] = GUIVertex{x1, y0, z, white, u1, v0};
    vertices[2] = GUIVertex{x0, y1, z, white, u0, v1};
    vertices[3] = GUIVertex{x1, y1, z, white, u1, v1};
    uint16_t* indices = static_cast<uint16_t*>(chunk.indexData);
    const uint16_t quad[kQuadIndexCount] = {0, 2, 1, 1, 2, 3};
    for (int i = 0; i < kQuadIndexCount; ++i)
        indices[i] = quad[i];
    vbo->ReleaseChunk(chunk, kQuadVertexCount, kQuadIndexCount);

    // The source stands in for the material's own texture only while the
    // passes draw.
    const bool swapTexture = texture != nullptr && material.HasProperty(MainTexName());
    // Read before the swap, since SetTexture overwrites it. A material without _MainTex is left
    // alone and draws with its own properties.
    Texture* previous = swapTexture ? material.GetTexture(MainTexName()) : nullptr;
    if (swapTexture)
        material.SetTexture(MainTexName(), texture);
    for (int i = firstPass; i < firstPass + passCount; ++i)
    {
        const ShaderChannelBindings* bindings = material.ActivatePass(i, *context);
        if (bindings == nullptr)
            continue;
        vbo->DrawChunk(chunk, *bindings, kGUIVertexChannels, DeclarationFor(*bindings), nullptr, 0);
    }
    // Has to run after the last pass. The loop skips failed passes with continue and never
    // returns, so the material always gets its own texture back, even if that was null.
    if (swapTexture)
        material.SetTexture(MainTexName(), previous);
}
