/*
 * Builds the blurred mip chain of a cubemap or a flat texture by drawing quads back and forth
 * between two render textures; it also blends two cubemaps and copies a texture onto one cube
 * face. PlanCubemapConvolution works out an ordered list of draws without touching the device.
 * ConvolveCubemapMips and ConvolveCardMips run that list in order, since later draws read what
 * earlier ones wrote. Texture a supplies level 0 and receives the result, while b is the working
 * partner. Materials are created on first use and shared through s_Materials until
 * ForgetCubemapMaterials empties it.
 */
#include "Runtime/Camera/RenderLoops/CubemapConvolution.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/GUITexture/GraphicsBlit.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/RenderTexture.h"

// Rows follow the face index: +X, -X, +Y, -Y, +Z, -Z. Within a row the corners belong to the
// target positions (0,0), (1,0), (1,1) and (0,1). They are direction vectors of unequal use to a
// flat lookup: interpolating the first row across the quad gives (1,0,0) at its centre, the axis
// of that face.
const float kCubeFaceCorners[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

namespace
{
const uint32_t kCubeMaterialHideFlags = 61;
// The first face's depth; each face drawn by one convolution lies 2^-16
// nearer.
const float kFirstFaceDepth = 0.99998474f;
const float kFaceDepthStep = 1.0f / 65536.0f;
const int kFilterPoint = 0;
const int kFilterTrilinear = 2;

enum CubeMaterialKind
{
    kMaterialBlend = 0,
    kMaterialCopy = 1,
    kMaterialBlur = 2,
    kMaterialCardCopy = 3,
    kMaterialCardBlur = 4,
    kMaterialCount = 5,
};

// Indexed by CubeMaterialKind, so the order here has to match the enum.
const char* const kCubeShaderNames[kMaterialCount] = {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur",
                                                      "Hidden/CardCopy", "Hidden/CardBlur"};
PPtr<Material> s_Materials[kMaterialCount];

// Returns the cached material when its reference still resolves, and otherwise builds a new one
// and caches it. A shader that cannot be found gives null and leaves the cache entry unset, so the
// next call tries the lookup again.
Material* GetCubeMaterial(CubeMaterialKind kind)
{
    if (Material* material = s_Materials[kind].Dereference())
        return material;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->LookupShaderByName(kCubeShaderNames[kind]) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::NewFromShader(shader, kCubeMaterialHideFlags);
    s_Materials[kind] = PPtr<Material>(material);
    return material;
}

const FastPropertyName& MainTexName()
{
    static const FastPropertyName name("_MainTex");
    return name;
}

// The draw context of one blend or convolution: the material whose pass 0
// is current (made current again when its source texture changes), its
// channel bindings and the per-draw values.
class CubeDrawContext
{
public:
    explicit CubeDrawContext(GfxDevice& device) : m_Device(device), m_Sheet(kMemTempAlloc) {}

    // False when the pass yields no bindings.
    bool SetMaterial(Material& material, Texture* mainTexture)
    {
        // Activation is skipped when neither material nor source has changed, for example across
        // the six faces of one level. This relies on no other pass being activated while the
        // context is in use. Missing bindings force another attempt.
        if (&material == m_Material && mainTexture == m_MainTexture && m_Bindings != nullptr)
            return true;
        // The texture goes into the material before ActivatePass, so that the activated pass sees
        // the new source.
        if (mainTexture != nullptr)
            material.SetTexture(MainTexName(), mainTexture);
        ShaderPassContext* context = GetGlobalShaderPassContext();
        m_Material = &material;
        m_MainTexture = mainTexture;
        m_Bindings = context != nullptr ? material.ActivatePass(0, *context) : nullptr;
        return m_Bindings != nullptr;
    }
    ShaderPropertySheet& Values() { return m_Sheet; }

    // The face as one full-target quad; the per-draw values go to the
    // current programs first and the sheet is emptied.
    void DrawFace(RenderTexture* target, int mip, int face, float depth)
    {
        RenderTexture::SetActive(target, mip, face, 0, 0);
        // The half-texel shift depends on the pixel size of the target, which changes from level
        // to level, so the projection is set again after each switch of target.
        if (GetGraphicsCapabilities().usesHalfTexelOffset)
            SetPixelProjection(m_Device, -1.0f, 100.0f);
        // Values last for one draw: they are uploaded and cleared even when there are no bindings,
        // so nothing carries over to the next face. Callers therefore have to set every value
        // again before each draw.
        m_Device.UploadProgramConstants(m_Sheet);
        m_Sheet.Clear(true);
        if (m_Bindings == nullptr)
            return;
        const float(*corners)[3] = kCubeFaceCorners[face];
        m_Device.ImmBegin(kPrimitiveQuads, m_Bindings);
        // The quad is sent in the order (0,0), (0,1), (1,1), (1,0), which is why the table is read
        // as corners 0, 3, 2, 1.
        m_Device.ImmTexCoord(0, corners[0][0], corners[0][1], corners[0][2]);
        m_Device.ImmVertex(0.0f, 0.0f, depth);
        m_Device.ImmTexCoord(0, corners[3][0], corners[3][1], corners[3][2]);
        m_Device.ImmVertex(0.0f, 1.0f, depth);
        m_Device.ImmTexCoord(0, corners[2][0], corners[2][1], corners[2][2]);
        m_Device.ImmVertex(1.0f, 1.0f, depth);
        m_Device.ImmTexCoord(0, corners[1][0], corners[1][1], corners[1][2]);
        m_Device.ImmVertex(1.0f, 0.0f, depth);
        m_Device.ImmEnd();
    }
    // A level of a flat target as one full-target quad, texture coordinates
    // equal to the positions.
    void DrawLevel(RenderTexture* target, int mip, float depth)
    {
        // Face -1 stands for a target without cube faces.
        RenderTexture::SetActive(target, mip, -1, 0, 0);
        if (GetGraphicsCapabilities().usesHalfTexelOffset)
            SetPixelProjection(m_Device, -1.0f, 100.0f);
        m_Device.UploadProgramConstants(m_Sheet);
        m_Sheet.Clear(true);
        if (m_Bindings == nullptr)
            return;
        const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
        m_Device.ImmBegin(kPrimitiveQuads, m_Bindings);
        for (const float* corner : corners)
        {
            m_Device.ImmTexCoord(0, corner[0], corner[1], 0.0f);
            m_Device.ImmVertex(corner[0], corner[1], depth);
        }
        m_Device.ImmEnd();
    }

private:
    GfxDevice& m_Device;
    ShaderPropertySheet m_Sheet;
    Material* m_Material = nullptr;
    Texture* m_MainTexture = nullptr;
    const ShaderChannelBindings* m_Bindings = nullptr;
};

// The frame every blend and convolution draws in: the target's first face
// current, a 0..1 orthographic projection with an identity view; the screen
// and the matrices come back at the end.
class CubeDrawFrame
{
public:
    CubeDrawFrame(GfxDevice& device, RenderTexture* target) : m_Saved(device)
    {
        // The matrices were already saved by the member initializer, before the projection below
        // replaces them.
        RenderTexture::SetActive(target, 0, 0, 0, 0);
        SetPixelProjection(device, -1.0f, 100.0f);
    }
    ~CubeDrawFrame()
    {
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        m_Saved.Restore();
    }

private:
    SavedDeviceMatrices m_Saved;
};

bool InMask(uint32_t mask, int face)
{
    return (mask & (1u << face)) != 0;
}

// The index of the last mip level, where the size has been halved down to 1: 128 gives 7, 100
// gives 6 (100 >> 6 is 1), and 1 or less gives 0.
int MaxLevel(int32_t size)
{
    int level = 0;
    while (size > 1 && (size >> (level + 1)) >= 1)
        ++level;
    return level;
}
}  // namespace

// Picks the level of the blurred chain that final level 'level' is sampled from. The level is
// mapped through a power curve to x, and the result approximates log2(x) - 1. Size 128, level 1:
// (1/6)^1.9 is about 0.033, x is about 8.5, and the result about 2.06. Level 3 gives x of about
// 68.6 and a result of about 5.07.
float CubeResampleLevelOfDetail(int32_t size, int32_t level)
{
    if ((size >> level) <= 1)
        return 7.0f;
    float fraction = 0.0f;
    for (int i = 1; i <= level; ++i)
        fraction += 1.0f / 6.0f;
    const float r = std::pow(fraction, 1.9f);
    const float x = r * 2.0f * static_cast<float>(size);
    if (x < 1.0f)
        return 0.0f;
    // Finds the largest power of two not above x, with the exponent held to 0..8. For x of 8.5
    // this stops at e = 3.
    int e = 8;
    while (e > 0 && std::ldexp(1.0f, e) > x)
        --e;
    // Linear interpolation between powers of two: x = 8.5 gives 2 + 0.5/8. Above 512 the exponent
    // stays at 8 and the same line simply continues.
    const float p = std::ldexp(1.0f, e);
    return static_cast<float>(e - 1) + (x - p) / p;
}

// Level i is blurred from level i - 1 of the other texture, so no draw samples the texture it
// writes. With size 8, one face, all levels and finalize set, the plan blurs level 1 from a to b,
// 2 from b to a and 3 from a to b, copies levels 0 and 2 from a to b, then resamples levels 1 to 3
// from b into a: eight draws, with resampleStart at 5.
CubeConvolutionPlan PlanCubemapConvolution(int32_t size, uint32_t faceMask, uint32_t firstLevel, uint32_t lastLevel,
                                           bool finalize)
{
    CubeConvolutionPlan plan;
    const int maxLevel = size > 0 ? MaxLevel(size) : 0;
    int lastBlurred = -1;
    for (int i = 1; i <= maxLevel; ++i)
    {
        // The range is inclusive and may reach past the chain, because i stops at maxLevel. Level
        // 0 is a source and is not blurred, even when firstLevel is 0.
        if (static_cast<uint32_t>(i) < firstLevel || static_cast<uint32_t>(i) > lastLevel)
            continue;
        const int w = size >> i;
        const bool odd = (i & 1) != 0;
        for (int face = 0; face < 6; ++face)
        {
            if (!InMask(faceMask, face))
                continue;
            // All chosen faces of a level are queued before the next level, which reads them. The
            // texel size comes from the target level, so size 128 at level 3 gives 1/16; w is at
            // least 1 here.
            plan.draws.push_back(CubeFaceDraw{CubeFaceDraw::kBlur, odd ? 0 : 1, odd ? 1 : 0, i, face,
                                              static_cast<float>(i - 1), 1.0f / static_cast<float>(w)});
        }
        lastBlurred = i;
    }

    // Finalizing needs the smallest level to have been blurred in this very call. If lastLevel
    // stops earlier, the plan takes the lower branch even with finalize set.
    if (lastBlurred == maxLevel && maxLevel > 0 && finalize)
    {
        for (int j = 0; j <= maxLevel; ++j)
        {
            // Gathers the whole chain in b. Even levels were blurred into a, and levels below
            // firstLevel were left complete in a by earlier calls. With firstLevel 4 and size 128,
            // levels 0 to 4 and 6 are copied, while 5 and 7 are already in b.
            if (!(static_cast<uint32_t>(j) < firstLevel || (j & 1) == 0))
                continue;
            for (int face = 0; face < 6; ++face)
                if (InMask(faceMask, face))
                    plan.draws.push_back(CubeFaceDraw{CubeFaceDraw::kCopy, 0, 1, j, face, static_cast<float>(j), 0.0f});
        }
        // From this index on the draws read b at fractional levels, so the runner has to switch
        // its filter here.
        plan.resampleStart = static_cast<int32_t>(plan.draws.size());
        for (int i = 1; i <= maxLevel; ++i)
        {
            const float lod = CubeResampleLevelOfDetail(size, i);
            for (int face = 0; face < 6; ++face)
                if (InMask(faceMask, face))
                    plan.draws.push_back(CubeFaceDraw{CubeFaceDraw::kCopy, 1, 0, i, face, lod, 0.0f});
        }
        // Face 5 alone decides completion, so a caller that spreads the faces over several calls
        // should process it last.
        plan.result = InMask(faceMask, 5) ? kCubeConvolutionDone : kCubeConvolutionNotFinished;
        return plan;
    }

    // For a partial run, the odd levels that were blurred into b are copied back, which leaves a
    // with every level up to this point. A later call can then resume from the next level.
    int lastWidth = 0;
    for (int i = 1; i <= maxLevel; i += 2)
    {
        if (static_cast<uint32_t>(i) < firstLevel || static_cast<uint32_t>(i) > lastLevel)
            continue;
        for (int face = 0; face < 6; ++face)
            if (InMask(faceMask, face))
                plan.draws.push_back(CubeFaceDraw{CubeFaceDraw::kCopy, 1, 0, i, face, static_cast<float>(i), 0.0f});
        lastWidth = size >> i;
    }
    // Counts as done when the last odd level copied is one texel wide, as level 7 is for size 128.
    plan.result = lastWidth == 1 && InMask(faceMask, 5) ? kCubeConvolutionDone : kCubeConvolutionNotFinished;
    return plan;
}

bool CubemapBlend(Texture* a, Texture* b, RenderTexture* destination, float t)
{
    Material* material = GetCubeMaterial(kMaterialBlend);
    // A destination without surfaces would make the screen current instead.
    if (material == nullptr || a == nullptr || b == nullptr || destination == nullptr || !destination->IsCreated() ||
        !HasGfxDevice())
        return false;
    static const FastPropertyName texA("_TexA");
    static const FastPropertyName texB("_TexB");
    static const FastPropertyName value("_value");
    static const FastPropertyName levelName("_Level");
    material->SetTexture(texA, a);
    material->SetTexture(texB, b);
    // The weight is clamped, so a t outside 0..1 gives the nearer end of the range.
    material->SetFloat(value, std::clamp(t, 0.0f, 1.0f));

    GfxDevice& device = GetGfxDevice();
    CubeDrawFrame frame(device, destination);
    CubeDrawContext context(device);
    // The sources are bound as _TexA and _TexB above, so no main texture is passed.
    context.SetMaterial(*material, nullptr);
    const int width = destination->GetWidth();
    // A destination without mips gets level 0 alone; one with mips and width 128 gets eight
    // levels. A width of 0 draws nothing, because of the loop condition.
    const int levels = destination->GetMipmapCount() > 1 ? MaxLevel(width) + 1 : 1;
    for (int i = 0; i < levels && (width >> i) > 0; ++i)
    {
        for (int face = 0; face < 6; ++face)
        {
            context.Values().SetFloat(levelName, static_cast<float>(i));
            context.DrawFace(destination, i, face, kFirstFaceDepth);
        }
    }
    return true;
}

// The plan is made from the width of a alone, so b has to match a in size and mip chain. Failure
// is reported before any filter mode or target is changed.
CubeConvolutionResult ConvolveCubemapMips(RenderTexture* a, RenderTexture* b, uint32_t faceMask, uint32_t firstLevel,
                                          uint32_t lastLevel, bool finalize)
{
    if (a == nullptr || b == nullptr || !a->IsCreated() || !b->IsCreated() || !HasGfxDevice())
        return kCubeConvolutionFailed;
    Material* copy = GetCubeMaterial(kMaterialCopy);
    Material* blur = GetCubeMaterial(kMaterialBlur);
    if (copy == nullptr || blur == nullptr)
        return kCubeConvolutionFailed;
    const CubeConvolutionPlan plan = PlanCubemapConvolution(a->GetWidth(), faceMask, firstLevel, lastLevel, finalize);

    static const FastPropertyName texelName("_Texel");
    static const FastPropertyName scaleName("_Scale");
    static const FastPropertyName radiusName("_Radius");
    static const FastPropertyName levelName("_Level");

    // Blur and copy draws read whole-numbered levels, so point filtering keeps neighbouring levels
    // from mixing in.
    a->SetFilterMode(kFilterPoint);
    b->SetFilterMode(kFilterPoint);
    GfxDevice& device = GetGfxDevice();
    // A frame is finished below only if it was started here; a caller already inside a frame keeps
    // control of it.
    const bool startedFrame = !device.IsInsideFrame();
    if (startedFrame)
        device.StartFrame();
    {
        // The inner scope ends the draw frame first, so the screen and the matrices are back
        // before FinishFrame.
        CubeDrawFrame frame(device, a);
        CubeDrawContext context(device);
        float depth = kFirstFaceDepth;
        RenderTexture* const textures[2] = {a, b};
        for (size_t k = 0; k < plan.draws.size(); ++k)
        {
            // Resampling needs blending between levels: level 2.06 mixes levels 2 and 3 of b. The
            // source also changes from a to b at this draw, so SetMaterial activates the pass
            // again after the filter has changed.
            if (static_cast<int32_t>(k) == plan.resampleStart)
                b->SetFilterMode(kFilterTrilinear);
            const CubeFaceDraw& draw = plan.draws[k];
            Material& material = draw.kind == CubeFaceDraw::kBlur ? *blur : *copy;
            context.SetMaterial(material, textures[draw.source]);
            if (draw.kind == CubeFaceDraw::kBlur)
            {
                context.Values().SetFloat(texelName, draw.texel);
                context.Values().SetFloat(scaleName, 1.0f);
                context.Values().SetFloat(radiusName, 3.0f);
            }
            context.Values().SetFloat(levelName, draw.level);
            context.DrawFace(textures[draw.target], draw.mip, draw.face, depth);
            depth -= kFaceDepthStep;
        }
    }
    // Until the chain is done, a keeps point filtering, as a later call still has to read exact
    // levels from it.
    if (plan.result == kCubeConvolutionDone)
        a->SetFilterMode(kFilterTrilinear);
    if (startedFrame)
        device.FinishFrame();
    return plan.result;
}

// Runs the same steps as ConvolveCubemapMips with the card materials and one flat quad per level.
// The face stored in each draw is ignored, and b again has to match a in size and mip chain.
CubeConvolutionResult ConvolveCardMips(RenderTexture* a, RenderTexture* b, uint32_t firstLevel, uint32_t lastLevel,
                                       bool finalize)
{
    if (a == nullptr || b == nullptr || !a->IsCreated() || !b->IsCreated() || !HasGfxDevice())
        return kCubeConvolutionFailed;
    Material* copy = GetCubeMaterial(kMaterialCardCopy);
    Material* blur = GetCubeMaterial(kMaterialCardBlur);
    if (copy == nullptr || blur == nullptr)
        return kCubeConvolutionFailed;
    // The cube plan for one face: the last face's, so that a complete chain
    // counts as done.
    const CubeConvolutionPlan plan = PlanCubemapConvolution(a->GetWidth(), 1u << 5, firstLevel, lastLevel, finalize);

    static const FastPropertyName texelName("_Texel");
    static const FastPropertyName scaleName("_Scale");
    static const FastPropertyName radiusName("_Radius");
    static const FastPropertyName levelName("_Level");

    a->SetFilterMode(kFilterPoint);
    b->SetFilterMode(kFilterPoint);
    GfxDevice& device = GetGfxDevice();
    const bool startedFrame = !device.IsInsideFrame();
    if (startedFrame)
        device.StartFrame();
    {
        CubeDrawFrame frame(device, a);
        CubeDrawContext context(device);
        float depth = kFirstFaceDepth;
        RenderTexture* const textures[2] = {a, b};
        for (size_t k = 0; k < plan.draws.size(); ++k)
        {
            // As in the cube version, b turns trilinear exactly where the fractional levels begin.
            if (static_cast<int32_t>(k) == plan.resampleStart)
                b->SetFilterMode(kFilterTrilinear);
            const CubeFaceDraw& draw = plan.draws[k];
            Material& material = draw.kind == CubeFaceDraw::kBlur ? *blur : *copy;
            context.SetMaterial(material, textures[draw.source]);
            if (draw.kind == CubeFaceDraw::kBlur)
            {
                context.Values().SetFloat(texelName, draw.texel);
                context.Values().SetFloat(scaleName, 1.0f);
                context.Values().SetFloat(radiusName, 3.0f);
            }
            context.Values().SetFloat(levelName, draw.level);
            context.DrawLevel(textures[draw.target], draw.mip, depth);
            depth -= kFaceDepthStep;
        }
    }
    if (plan.result == kCubeConvolutionDone)
        a->SetFilterMode(kFilterTrilinear);
    if (startedFrame)
        device.FinishFrame();
    return plan.result;
}

// Invalid textures or a face outside 0..5 make this a silent no-op. The function does not itself
// reset the active target afterwards, so callers should set the one they need next.
void BlitToCubeFace(RenderTexture* source, RenderTexture* cube, int32_t face)
{
    if (source == nullptr || cube == nullptr || !cube->IsCreated() || face < 0 || face > 5)
        return;
    RenderTexture::SetActive(cube, 0, face, 0, 0);
    Graphics::BlitCopyToActiveTarget(source);
}

// Drops the cached references without destroying the materials. The next GetCubeMaterial call for
// a kind looks its shader up again and creates a new material.
void ForgetCubemapMaterials()
{
    for (PPtr<Material>& material : s_Materials)
        material = PPtr<Material>();
}
