/*
 * Draws GI debug views over a finished camera: a framed texture near the viewport's corner, a
 * mesh's charts in wireframe on top of it, and a box around the renderer's bounds. GIDebugDisplay
 * drives this once per finished camera: it may step to the next renderer, makes its texture again
 * when the manager's hash for it changes, and then calls the drawing functions. The three
 * materials are shared and kept by instance ID, so one deleted elsewhere is noticed and made
 * again. A drawing function reports false when its material or shader pass is not available.
 */
#include "Runtime/GI/Enlighten/GIDebugDraw.h"

#include <cmath>
#include <new>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/TicksToNanoseconds.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIChangeHashes.h"
#include "Runtime/GI/Enlighten/GIModule.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// A debug material made once from the script mapper's shader (kept by its
// instance ID); null while the shader is not there.
Material* ResolveMaterial(InstanceID id)
{
    // The ID is looked up on every call, so a deleted material gives null and not a dangling
    // pointer. The class is checked before the static cast, which checks nothing itself.
    Object* object = id != kInstanceIDNone ? Object::IDToPointer(id) : nullptr;
    return object != nullptr && ClassRegistry::IsDerivedFrom(object->GetClassID(), CLASS_Material)
               ? static_cast<Material*>(object)
               : nullptr;
}

Material* DebugMaterial(const char* shaderName, InstanceID& slot)
{
    if (Material* material = ResolveMaterial(slot))
        return material;
    // Clears an ID that no longer leads to a material. A missing shader is not remembered either:
    // the slot stays empty, and the next call looks the shader up again.
    slot = kInstanceIDNone;
    ScriptMapper* mapper = static_cast<ScriptMapper*>(GetManagerContext().GetManager(ManagerContext::kScriptMapper));
    Shader* shader = mapper != nullptr ? mapper->LookupShaderByName(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::NewFromShader(shader, 0);
    slot = material != nullptr ? material->GetInstanceID() : kInstanceIDNone;
    return material;
}

InstanceID s_TextureView = kInstanceIDNone;
InstanceID s_FlatColour = kInstanceIDNone;
InstanceID s_ChartOutline = kInstanceIDNone;

Material* TextureViewMaterial() { return DebugMaterial("Hidden/GIDebug/TextureUV", s_TextureView); }
Material* FlatColourMaterial() { return DebugMaterial("Unlit/Color", s_FlatColour); }
Material* ChartOutlineMaterial() { return DebugMaterial("Hidden/GIDebug/UV1sAsPositions", s_ChartOutline); }

// Scale in x and y, offset in z and w. Both lightmap parameters get the same value, so it holds
// whichever of the two a shader reads.
void SetScaleOffset(const Vector4f& st)
{
    BuiltinShaderParamValues& builtins = GetGfxDevice().GetBuiltinParamValues();
    builtins.SetVectorParam(kShaderVecQuarnLightmapST, st);
    builtins.SetVectorParam(kShaderVecQuarnDynamicLightmapST, st);
}

// The unit quad (texture coordinates equal to the corners) with pass 0 of
// the material; false when the pass could not be set.
bool DrawUnitQuad(Material& material)
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return false;
    // The pass is activated before Begin, which needs the channel bindings it returns.
    const ShaderChannelBindings* bindings = material.ActivatePass(0, *context);
    if (bindings == nullptr)
        return false;
    ImmediateModeState& immediate = GetGfxDevice().GetImmediateModeState();
    immediate.Begin(kPrimitiveQuads, bindings);
    // The corners go around the square in order, as a quad needs; the diagonal order would give a
    // crossed shape.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& corner : corners)
    {
        ImmediateVertex& vertex = immediate.GetCurrentVertex();
        vertex.texCoords[0][0] = corner[0];
        vertex.texCoords[0][1] = corner[1];
        vertex.texCoords[0][2] = 0.0f;
        immediate.Vertex(corner[0], corner[1], 0.0f);
    }
    immediate.End();
    return true;
}
}  // namespace

// Only looks up and makes nothing: null until the material has first been drawn with, and for an
// index outside 0 to 2. The order is texture view, flat colour, chart outline.
Material* GetGIDebugMaterial(int which)
{
    const InstanceID materials[3] = {s_TextureView, s_FlatColour, s_ChartOutline};
    return which >= 0 && which < 3 ? ResolveMaterial(materials[which]) : nullptr;
}

// The frame shows how the picture is sized: white when it is scaled to the screen, amber when it
// has the texture's own pixel size.
ColorRGBAf GetGIDebugFrameColor(float scale)
{
    return scale > 0.0f ? ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)
                        : ColorRGBAf(242.0f / 255.0f, 184.0f / 255.0f, 68.0f / 255.0f, 1.0f);
}

GITextureViewValues GetGITextureViewValues(int kind, bool gammaSpace)
{
    // Kinds not named below, such as 4, keep the defaults of GITextureViewValues. Kind 5 has the
    // same decode vector as kind 3 but leaves the conversion to linear at its default in both
    // colour spaces.
    GITextureViewValues values;
    if (kind == 0 || kind == 1)
        values.staticUV1 = 1.0f;
    else if (kind == 2)
    {
        values.decodeHDR = Vector4f(97.0f, 1.0f, 0.0f, 0.0f);
        values.convertToLinearSpace = gammaSpace ? 1.0f : 0.0f;
    }
    else if (kind == 3)
    {
        values.decodeHDR = Vector4f(5.0f, 1.0f, 0.0f, 0.0f);
        values.convertToLinearSpace = gammaSpace ? 1.0f : 0.0f;
    }
    else if (kind == 5)
        values.decodeHDR = Vector4f(5.0f, 1.0f, 0.0f, 0.0f);
    return values;
}

// Fits the texture into the scaled screen and keeps its aspect. A 512 x 256 texture on a 1930 x
// 1090 screen at scale 0.5 has room for 960 x 540; the width allows a height of 480, so 960 x 480
// is shown. A 256 x 512 texture is limited by the height instead and becomes 270 x 540.
void GetGIOverlaySize(int width, int height, int screenWidth, int screenHeight, float scale, int& shownWidth,
                      int& shownHeight)
{
    // A scale of zero or less asks for the texture's own size. The size checks also keep zero out
    // of both divisions by width and aspect below.
    if (scale <= 0.0f || width <= 0 || height <= 0)
    {
        shownWidth = width;
        shownHeight = height;
        return;
    }
    // The 10 leaves 5 pixels on each side at scale 1, which matches the picture's origin at (5,
    // 5).
    const int a = static_cast<int>((static_cast<float>(screenWidth - 10) + 0.5f) * scale);
    const int b = static_cast<int>((static_cast<float>(screenHeight - 10) + 0.5f) * scale);
    const float aspect = static_cast<float>(height) / static_cast<float>(width);
    shownHeight = std::min(b, static_cast<int>(static_cast<float>(a) * aspect));
    // The width is taken back from the chosen height, so the aspect holds, up to rounding down,
    // whichever side was the limit.
    shownWidth = static_cast<int>(static_cast<float>(shownHeight) / aspect);
}

GIOverlayResult DrawGITextureOverlay(Texture* texture, int uvSet, Quarn::Renderer* renderer, int kind, float scale)
{
    // The screen size matters only for a scale above zero; without a screen manager it is passed
    // as 0 by 0.
    ScreenManager* screen = GetScreenManagerPtr();
    return DrawGITextureOverlay(texture, uvSet, renderer, kind, scale, screen != nullptr ? screen->GetWidth() : 0,
                                screen != nullptr ? screen->GetHeight() : 0);
}

GIOverlayResult DrawGITextureOverlay(Texture* texture, int uvSet, Quarn::Renderer* renderer, int kind, float scale,
                                     int screenWidth, int screenHeight)
{
    GIOverlayResult result;
    if (texture == nullptr || !HasGfxDevice())
        return result;
    GfxDevice& device = GetGfxDevice();
    // The viewport and the three matrices are saved here and put back at the end. There is no
    // return in between; one added there would have to restore them too.
    const RectInt viewport = device.GetViewportRect();
    const Matrix4x4f model = device.GetModelMatrix();
    const Matrix4x4f view = device.GetCameraViewMatrix();
    const Matrix4x4f projection = device.GetCameraProjection();
    GetGIOverlaySize(texture->GetWidth(), texture->GetHeight(), screenWidth, screenHeight, scale, result.shownWidth,
                     result.shownHeight);
    Matrix4x4f ortho;
    // Maps the unit square onto the whole viewport, so the quad fills whichever viewport is set
    // before it. The y range is given as 1 to 0, which turns the picture over vertically.
    ortho.SetOrtho(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
    device.SetCameraProjection(ortho);
    device.SetCameraViewMatrix(Matrix4x4f::identity);
    device.SetModelMatrix(Matrix4x4f::identity);

    if (Material* flat = FlatColourMaterial())
    {
        flat->SetColor(FastPropertyName("_Color"), GetGIDebugFrameColor(scale));
        // The frame is a filled quad drawn first, one pixel larger on every side: for a 960 x 480
        // picture, 962 x 482 at (4, 4). The picture then covers all but its border.
        device.SetViewportRect(4, 4, result.shownWidth + 2, result.shownHeight + 2);
        result.frame = DrawUnitQuad(*flat);
    }
    if (Material* viewMaterial = TextureViewMaterial())
    {
        // Any colour space other than 1 counts as gamma here.
        const GITextureViewValues values = GetGITextureViewValues(kind, GetActiveColorSpace() != 1);
        viewMaterial->SetTexture(FastPropertyName("_MainTex"), texture);
        viewMaterial->SetFloat(FastPropertyName("_StaticUV1"), values.staticUV1);
        viewMaterial->SetColor(FastPropertyName("_Decode_HDR"),
                               ColorRGBAf(values.decodeHDR.x, values.decodeHDR.y, values.decodeHDR.z, values.decodeHDR.w));
        viewMaterial->SetFloat(FastPropertyName("_ConvertToLinearSpace"), values.convertToLinearSpace);
        // Needed on each draw, because DrawRendererCharts leaves the last renderer's scale and
        // offset in these shared parameters.
        SetScaleOffset(Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
        device.SetViewportRect(5, 5, result.shownWidth, result.shownHeight);
        result.texture = DrawUnitQuad(*viewMaterial);
    }
    // The charts are drawn while the picture's viewport and projection are still set, which is
    // what places them on it. Without both the frame and the picture they are skipped.
    if (result.frame && result.texture && renderer != nullptr && scale > 0.0f &&
        renderer->GetClassID() == CLASS_MeshRenderer)
        result.charts = DrawRendererCharts(uvSet, *renderer);

    device.SetViewportRect(viewport.x, viewport.y, viewport.width, viewport.height);
    device.SetModelMatrix(model);
    device.SetCameraViewMatrix(view);
    device.SetCameraProjection(projection);
    return result;
}

// Draws into the viewport and matrices that are current, so the caller sets them up first.
bool DrawRendererCharts(int uvSet, Quarn::Renderer& renderer)
{
    if (uvSet < 0 || renderer.GetClassID() != CLASS_MeshRenderer)
        return false;
    Material* outline = ChartOutlineMaterial();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (outline == nullptr || context == nullptr)
        return false;
    // Identity stays in use when the renderer is not in the scene mapping, when its static
    // lightmap index is 0xFFFE or above, and for UV sets above 1.
    Vector4f st(1.0f, 1.0f, 0.0f, 0.0f);
    if (uvSet == 1)
    {
        LightmapSettings* settings = GetLightmapSettings();
        const EnlightenRendererInformation* info =
            settings != nullptr ? settings->GetEnlightenSceneMapping().FindRendererInformation(renderer.GetInstanceID())
                                : nullptr;
        if (info != nullptr)
            st = ComputeRendererLightmapST(nullptr, *info);
    }
    else if (uvSet == 0 && renderer.GetRendererData().lightmapIndex < 0xFFFE)
        st = renderer.GetRendererData().lightmapST;
    outline->SetColor(FastPropertyName("_Color"), kGIDebugOutlineColor);
    outline->SetFloat(FastPropertyName("_StaticUV1"), uvSet == 0 ? 1.0f : 0.0f);
    MeshRenderer& meshRenderer = static_cast<MeshRenderer&>(renderer);
    Object* meshObject = Object::IDToPointer(meshRenderer.GetSharedMeshID());
    if (meshObject == nullptr || !ClassRegistry::IsDerivedFrom(meshObject->GetClassID(), CLASS_Mesh))
        return false;
    Mesh& mesh = *static_cast<Mesh*>(meshObject);
    GfxDevice& device = GetGfxDevice();
    SetScaleOffset(st);
    // Switched on only after the last early return, so it is always switched off again below. It
    // is set to off there, not to its earlier state.
    device.SetFillWireframe(true);
    bool drawn = false;
    for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
    {
        const ShaderChannelBindings* bindings = outline->ActivatePass(0, *context);
        if (bindings == nullptr)
            continue;
        // A subset index past the end uses the last submesh: index 3 in a mesh of two submeshes
        // draws submesh 1.
        const int subMesh = std::min(renderer.GetSubsetIndex(slot), static_cast<int>(mesh.GetSubMeshCount()) - 1);
        // DrawMesh stands on the left of the || so that it runs for every slot; the other way
        // round, drawing would stop after the first success.
        drawn = DrawMesh(*bindings, mesh, subMesh) > 0 || drawn;
    }
    device.SetFillWireframe(false);
    return drawn;
}

bool DrawRendererBoundsBox(const AABB& bounds)
{
    Material* flat = FlatColourMaterial();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (flat == nullptr || context == nullptr || !HasGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f model = device.GetModelMatrix();
    // The bounds are in world space, so the model matrix must be identity, while the camera's view
    // and projection stay in use.
    device.SetModelMatrix(Matrix4x4f::identity);
    flat->SetColor(FastPropertyName("_Color"), kGIDebugOutlineColor);
    const ShaderChannelBindings* bindings = flat->ActivatePass(0, *context);
    if (bindings != nullptr)
    {
        const Vector3f c = bounds.m_Center;
        // One percent larger, which keeps the lines off surfaces that lie on the bounds
        // themselves.
        const Vector3f e = bounds.m_Extent * 1.01f;
        // Bit 0 of the index picks the side in x, bit 1 in z and bit 2 in y: corner 5 is +x, +y,
        // -z. The two ends of each edge in the table below differ in exactly one bit.
        const auto corner = [&](int i) {
            return Vector3f(c.x + ((i & 1) ? e.x : -e.x), c.y + ((i & 4) ? e.y : -e.y), c.z + ((i & 2) ? e.z : -e.z));
        };
        // Bottom face (y -), top face (y +), then the vertical edges.
        const int edges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7}, {7, 6}, {6, 4}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};
        ImmediateModeState& immediate = device.GetImmediateModeState();
        immediate.Begin(kPrimitiveLines, bindings);
        for (const auto& edge : edges)
        {
            for (int end = 0; end < 2; ++end)
            {
                const Vector3f p = corner(edge[end]);
                immediate.Vertex(p.x, p.y, p.z);
            }
        }
        immediate.End();
    }
    device.SetModelMatrix(model);
    return bindings != nullptr;
}

GIDebugDisplay::~GIDebugDisplay()
{
    // The texture may already have been deleted elsewhere, so the pointer is used only if its ID
    // still leads to the same object.
    if (m_DebugTexture != nullptr && Object::IDToPointer(m_DebugTextureID) == m_DebugTexture)
        DeleteObject(m_DebugTexture);
}

void GIDebugDisplay::Advance(int step)
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const int n = static_cast<int>(mapping.m_Renderers.size());
    if (n == 0)
        return;
    // The remainder is smaller than n in size, so one correction is enough: with 5 renderers,
    // index 4 and step 3 give 7, then 2; index 1 and step -7 give -1, then 4.
    int index = m_CurrentIndex + step % n;
    if (index >= n)
        index -= n;
    if (index < 0)
        index += n;
    // Matters when the list has become shorter since the last step: a kept index of 9 with 3
    // renderers and step 1 gives 7 after the wrap, which is cut to 2.
    index = std::clamp(index, 0, n - 1);
    // Stored before the renderer is looked up, so an entry whose renderer is gone is stepped past
    // next time, while the selection stays as it was.
    m_CurrentIndex = index;
    const EnlightenRendererInformation& entry = mapping.m_Renderers[index];
    Object* renderer = FindLiveObject(entry.renderer.GetInstanceID());
    if (renderer == nullptr)
        return;
    m_SelectedRenderer = renderer->GetInstanceID();
    if (entry.systemId >= 0 && static_cast<size_t>(entry.systemId) < mapping.m_Systems.size())
        m_SelectedSystem = mapping.m_Systems[entry.systemId].inputSystemHash;
}

void GIDebugDisplay::OnCameraFinished() { OnCameraFinishedAt(GetMonotonicSeconds()); }

// Takes the time as an argument, so the cycling can be driven by a clock other than the real one.
void GIDebugDisplay::OnCameraFinishedAt(double now)
{
    EnlightenRuntimeManager* manager = GIModule::GetManager();
    if (!IsWorldPlaying() || manager == nullptr)
        return;
    if (m_Cycling && !m_Paused && now > m_NextSwitchTime)
    {
        // Counted from now and not from the missed time, so a long gap leads to one step and not
        // to a burst of them.
        m_NextSwitchTime = now + m_CycleInterval;
        Advance(1);
    }
    Object* selected = FindLiveObject(m_SelectedRenderer);
    // The cast to Renderer further down relies on this class check.
    if (selected == nullptr || !ClassRegistry::IsDerivedFrom(selected->GetClassID(), CLASS_Renderer))
        return;
    const Hash128 key = manager->GetDebugTextureHash(m_SelectedSystem, m_TextureKind);
    // The hash stands for the selected system and kind, so the texture is made again only when it
    // changes. The new key is stored even when creation returned null, and the attempt is not
    // repeated for the same key.
    if (!(key == m_CachedKey))
    {
        m_CachedKey = Hash128();
        if (m_DebugTexture != nullptr && Object::IDToPointer(m_DebugTextureID) == m_DebugTexture)
            DeleteObject(m_DebugTexture);
        m_DebugTexture = manager->CreateDebugTexture(m_SelectedSystem, m_TextureKind);
        m_DebugTextureID = m_DebugTexture != nullptr ? m_DebugTexture->GetInstanceID() : kInstanceIDNone;
        m_CachedKey = key;
    }
    if (m_DebugTexture == nullptr || Object::IDToPointer(m_DebugTextureID) != m_DebugTexture)
        return;
    // The texture's own filter mode is put back after the draw, so the display mode lasts only for
    // the overlay.
    const int filter = m_DebugTexture->GetFilterMode();
    m_DebugTexture->SetFilterMode(m_DisplayFilterMode);
    Quarn::Renderer& renderer = *static_cast<Quarn::Renderer*>(selected);
    if (FindLiveMeshRenderer(m_SelectedRenderer) != nullptr)
        DrawRendererBoundsBox(renderer.GetWorldBounds());
    // UV set 1 takes the charts' scale and offset from the scene mapping, and scale 1 fits the
    // picture to the screen.
    DrawGITextureOverlay(m_DebugTexture, 1, &renderer, m_TextureKind, 1.0f);
    m_DebugTexture->SetFilterMode(filter);
}

namespace
{
GIDebugDisplay* s_Display = nullptr;
}

void CreateGIDebugDisplay()
{
    if (s_Display != nullptr)
        return;
    // Labelled memory with placement new, so the display must be ended by an explicit destructor
    // call and FreeLabeled with the same label, never by delete.
    void* block = MallocLabeled(sizeof(GIDebugDisplay), alignof(GIDebugDisplay), kMemGI, kAllocateOptionNone, __FILE__,
                                __LINE__);
    s_Display = new (block) GIDebugDisplay();
}

void DestroyGIDebugDisplay()
{
    if (s_Display == nullptr)
        return;
    GIDebugDisplay* display = s_Display;
    // Cleared before the destructor runs, so code reached while the texture is being deleted
    // already finds no display.
    s_Display = nullptr;
    display->~GIDebugDisplay();
    FreeLabeled(display, kMemGI);
}

bool HasGIDebugDisplay() { return s_Display != nullptr; }

GIDebugDisplay* GetGIDebugDisplay() { return s_Display; }
