/*
 * Renders a system's surface albedo or emission into a lightmap-shaped image on the graphics
 * device and brings it back as RGBA bytes. RenderSystemAlbedo and RenderSystemEmission share one
 * path: RenderMetaPassImage sets up a temporary target and camera, DrawMetaPass draws the
 * renderers into it, the pixels are read back and reordered, and PostProcessGIImage may then fill
 * gaps and shrink the result. Alpha carries coverage all the way through: the target is cleared to
 * alpha 0, and dilation treats that value as empty. The material hash at the end works apart from
 * the rendering and only reads saved properties.
 */
#include "Runtime/GI/Enlighten/GIMetaPass.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/GI/Enlighten/GIChangeHashes.h"
#include "Runtime/GI/Enlighten/GIResources.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// This and the four accessors below build their property name on first use and hand out the same
// object afterwards.
FastPropertyName& VertexControlName()
{
    static FastPropertyName name("quarn_MetaVertexControl");
    return name;
}
FastPropertyName& FragmentControlName()
{
    static FastPropertyName name("quarn_MetaFragmentControl");
    return name;
}
FastPropertyName& OneOverBoostName()
{
    static FastPropertyName name("quarn_OneOverOutputBoost");
    return name;
}
FastPropertyName& MaxOutputName()
{
    static FastPropertyName name("quarn_MaxOutputValue");
    return name;
}
FastPropertyName& LinearSpaceName()
{
    static FastPropertyName name("quarn_UseLinearSpace");
    return name;
}

// The destination needs width x height x 4 bytes without post-processing, but only the reduced
// size with it, as the full-size work happens in buffers of its own. On failure the destination is
// left untouched.
bool RenderSystemImage(int mode, int width, int height, const GIMetaRendererRecord* records, size_t count,
                       uint8_t* destination, int downsampleSteps, int dilationPasses, uint32_t flags, bool postProcess,
                       const uint32_t* texelIds)
{
    std::vector<uint8_t> image;
    if (!RenderMetaPassImage(mode, width, height, records, count, flags, image))
        return false;
    if (postProcess)
        PostProcessGIImage(image.data(), width, height, downsampleSteps, dilationPasses, destination, texelIds);
    else
        std::memcpy(destination, image.data(), static_cast<size_t>(width) * height * 4);
    return true;
}

Hash128 ToHash(uint64_t a, uint64_t b)
{
    Hash128 hash;
    std::memcpy(hash.bytes, &a, 8);
    std::memcpy(hash.bytes + 8, &b, 8);
    return hash;
}

Hash128 HashNameAndValue(const char* name, const void* value, size_t size)
{
    // The name text continued with the value, as one message.
    std::vector<uint8_t> bytes(name, name + std::strlen(name));
    // The name goes in without its terminating zero, directly followed by the raw bytes of the
    // value.
    bytes.insert(bytes.end(), static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
    // SpookyHash reads these two as seeds before it writes the result to them, so they must start
    // from fixed values for the hash to be repeatable.
    uint64_t a = 0, b = 0;
    SpookyHash::Hash128(bytes.data(), bytes.size(), &a, &b);
    return ToHash(a, b);
}
}  // namespace

Vector4f GetMetaVertexControl(uint32_t flags)
{
    return (flags & kGIMetaVertexControlX) != 0 ? Vector4f(1.0f, 0.0f, 0.0f, 0.0f) : Vector4f(0.0f, 1.0f, 0.0f, 0.0f);
}

Vector4f GetMetaFragmentControl(uint32_t flags, int mode)
{
    // Albedo mode switches the first component on whatever the flags say, while the second follows
    // the emission flags in both modes. Emission mode with only the baked flag gives (0, 1, 0, 0).
    const float albedo = (flags & kGIMetaAlbedo) != 0 || mode == kGIMetaModeAlbedo ? 1.0f : 0.0f;
    const float emission = (flags & (kGIMetaBakedEmission | kGIMetaRealtimeEmission)) != 0 ? 1.0f : 0.0f;
    return Vector4f(albedo, emission, 0.0f, 0.0f);
}

float GetMetaOneOverOutputBoost()
{
    LightmapSettings* settings = GetLightmapSettings();
    const float boost = settings != nullptr ? settings->GetGISettings().m_AlbedoBoost : 1.0f;
    // A boost of 4 gives 0.25; without lightmap settings the result is 1.
    return 1.0f / boost;
}

bool RenderSystemAlbedo(int width, int height, const GIMetaRendererRecord* records, size_t count, uint8_t* destination,
                        int downsampleSteps, int dilationPasses, uint32_t flags, bool postProcess,
                        const uint32_t* texelIds)
{
    // A null renderer counts as having no device, since it would draw nothing to read back.
    if (!HasGfxDevice() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
    {
        LogFormat(kLogModeError, 0, "Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    return RenderSystemImage(kGIMetaModeAlbedo, width, height, records, count, destination, downsampleSteps,
                             dilationPasses, flags, postProcess, texelIds);
}

bool RenderSystemEmission(int width, int height, const GIMetaRendererRecord* records, size_t count, uint8_t* destination,
                          int downsampleSteps, int dilationPasses, uint32_t flags, bool postProcess,
                          const uint32_t* texelIds)
{
    return RenderSystemImage(kGIMetaModeEmission, width, height, records, count, destination, downsampleSteps,
                             dilationPasses, flags, postProcess, texelIds);
}

bool RenderMetaPassImage(int mode, int width, int height, const GIMetaRendererRecord* records, size_t count,
                         uint32_t flags, std::vector<uint8_t>& image)
{
    if (width <= 0 || height <= 0 || !HasGfxDevice())
        return false;
    image.assign(static_cast<size_t>(width) * height * 4, 0);
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    // Emission asks for a linear target and albedo for the default one, and the sRGB output state
    // below is taken from whichever target comes back.
    RenderTexture* target =
        pool != nullptr ? pool->GetTempBuffer(width, height, 0, 0, 0,
                                              mode == kGIMetaModeEmission ? kTempBufferReadWriteLinear
                                                                          : kTempBufferReadWriteDefault,
                                              0, 1)
                        : nullptr;
    if (target == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    // The pass may be called inside a frame or outside one. Only a frame opened here is finished
    // here, so a caller's frame stays open.
    const bool startedFrame = !device.IsInsideFrame();
    if (startedFrame)
        device.StartFrame();
    const bool sRGBOutput = device.IsSRGBOutputEnabled();
    device.EnableSRGBOutput(target->GetSRGBReadWrite());
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    // Alpha 0 marks the texels that no triangle reaches, and dilation later looks for exactly that
    // value.
    device.ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);

    // The caller may be in the middle of its own drawing, so its three matrices are kept and put
    // back after the read-back.
    const Matrix4x4f model = device.GetModelMatrix();
    const Matrix4x4f view = device.GetCameraViewMatrix();
    const Matrix4x4f projection = device.GetCameraProjection();
    Matrix4x4f ortho;
    // The unit square of lightmap space covers the whole target. A record with scale 0.5 and
    // offset (0.5, 0) therefore lands in the x range 0.5 to 1 and the y range 0 to 0.5.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    device.SetFlipProjectionY(false);
    device.SetCameraProjection(ortho);
    device.SetCameraViewMatrix(Matrix4x4f::identity);
    device.SetModelMatrix(Matrix4x4f::identity);

    DrawMetaPass(flags, records, count, mode);
    // Again as wireframe: triangles thinner than a texel still cover it.
    const bool wireframe = device.GetFillWireframe();
    device.SetFillWireframe(true);
    DrawMetaPass(flags, records, count, mode);
    device.SetFillWireframe(wireframe);

    // Wraps the memory of the image vector, so the read-back writes straight into the result. The
    // vector must not be resized while this is in use.
    ImageRef readBack(width, height, width * 4, kTexFormatARGB32, image.data());
    // The outcome is held until the end rather than returned at once, so that a failed read still
    // restores the matrices, releases the target and closes the frame.
    const bool read = device.ReadPixelsToImage(0, 0, width, height, readBack);
    device.SetModelMatrix(model);
    device.SetCameraViewMatrix(view);
    device.SetCameraProjection(projection);
    pool->ReleaseTempBuffer(target);
    if (startedFrame)
        device.FinishFrame();
    // Dilation and the callers expect alpha in byte 3, while the ARGB32 read-back has it in byte
    // 0.
    ReorderReadBackTexels(image.data(), static_cast<size_t>(width) * height);
    device.EnableSRGBOutput(sRGBOutput);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    return read;
}

void DrawMetaPass(uint32_t flags, const GIMetaRendererRecord* records, size_t count, int mode)
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return;
    Material* defaultMaterial = Material::GetDefaultMaterial();
    // Looked up once, because any material slot below may fall back to it.
    const int defaultPass = FindMetaPassIndex(defaultMaterial);
    context->properties.SetVector(VertexControlName(), GetMetaVertexControl(flags));
    context->properties.SetVector(FragmentControlName(), GetMetaFragmentControl(flags, mode));
    context->properties.SetFloat(OneOverBoostName(), GetMetaOneOverOutputBoost());
    context->properties.SetFloat(MaxOutputName(), 0.97f);
    context->properties.SetFloat(LinearSpaceName(), GetActiveColorSpace() == 1 ? 1.0f : 0.0f);
    GfxDevice& device = GetGfxDevice();
    for (size_t i = 0; i < count; ++i)
    {
        // Records hold instance IDs, not pointers, so a renderer may have gone since the record
        // was made; it is then left out and the others are still drawn.
        Object* object = FindLiveMeshRenderer(records[i].renderer);
        if (object == nullptr)
            continue;
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(object);
        // An ID is resolved and its class checked before the cast; an object of another class is
        // treated like a missing one.
        Object* meshObject = Object::IDToPointer(renderer.GetSharedMeshID());
        Mesh* mesh = meshObject != nullptr && ClassRegistry::IsDerivedFrom(meshObject->GetClassID(), CLASS_Mesh)
                         ? static_cast<Mesh*>(meshObject)
                         : nullptr;
        // The extra vertex streams are optional: a null is passed on to the draw, whereas a
        // missing mesh skips the renderer.
        Object* streamsObject = Object::IDToPointer(renderer.GetAdditionalVertexStreamsID());
        Mesh* streams = streamsObject != nullptr && ClassRegistry::IsDerivedFrom(streamsObject->GetClassID(), CLASS_Mesh)
                            ? static_cast<Mesh*>(streamsObject)
                            : nullptr;
        if (mesh == nullptr || renderer.GetMaterialCount() == 0)
            continue;
        BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
        // Both lightmap parameters get the record's real-time placement, so a shader that reads
        // either of them lands in the system's layout.
        builtins.SetVectorParam(kShaderVecQuarnLightmapST, records[i].lightmapST);
        builtins.SetVectorParam(kShaderVecQuarnDynamicLightmapST, records[i].lightmapST);
        for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        {
            Object* materialObject = Object::IDToPointer(renderer.GetMaterialID(slot));
            Material* material =
                materialObject != nullptr && ClassRegistry::IsDerivedFrom(materialObject->GetClassID(), CLASS_Material)
                    ? static_cast<Material*>(materialObject)
                    : nullptr;
            int pass = FindMetaPassIndex(material);
            // A slot with no usable meta pass is drawn with the default material, so its surface
            // still counts as covered.
            if (pass < 0)
            {
                material = defaultMaterial;
                pass = defaultPass;
            }
            if (material == nullptr || pass < 0)
            {
                PrintConsole("GI: material does not have Meta pass, and could not find default material. Object will "
                             "not be affecting GI.\n");
                // Gives up on this slot only; the renderer's other materials are still drawn.
                continue;
            }
            // Each emission kind needs both the material's flag and the caller's. A material with
            // only lightmap flag 2 is drawn when kGIMetaRealtimeEmission is set and skipped when
            // only kGIMetaBakedEmission is. The test comes after the fallback, so a replaced slot
            // is judged by the default material's flags.
            if (mode == kGIMetaModeEmission &&
                !((MaterialHasGIEmission(*material, 0) && (flags & kGIMetaBakedEmission) != 0) ||
                  (MaterialHasGIEmission(*material, 1) && (flags & kGIMetaRealtimeEmission) != 0)))
                continue;
            const ShaderChannelBindings* bindings = material->ActivatePass(pass, *context);
            if (bindings == nullptr)
                continue;
            // A renderer can have more material slots than the mesh has sub-meshes. The surplus
            // slots draw the last one again: index 3 on a mesh with two sub-meshes becomes 1.
            const int subMesh = std::min(renderer.GetSubsetIndex(slot), static_cast<int>(mesh->GetSubMeshCount()) - 1);
            DrawMesh(*bindings, *mesh, subMesh, streams);
        }
    }
}

void PostProcessGIImage(const uint8_t* image, int width, int height, int downsampleSteps, int dilationPasses,
                        uint8_t* destination, const uint32_t* texelIds)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    // Each pass reads only from a and writes only to b. A texel filled in this pass therefore
    // cannot feed its neighbours until the next one, and coverage grows by one texel per pass in
    // every direction.
    std::vector<uint8_t> a(image, image + bytes);
    std::vector<uint8_t> b(bytes, 0);
    for (int pass = 0; pass < dilationPasses; ++pass)
    {
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const size_t at = (static_cast<size_t>(y) * width + x) * 4;
                // Rendered texels are copied unchanged; dilation only fills empty ones.
                if (a[at + 3] != 0)
                {
                    std::memcpy(&b[at], &a[at], 4);
                    continue;
                }
                float sum[3] = {0, 0, 0};
                float weights = 0.0f;
                int opaque = 0;
                for (int dy = -1; dy <= 1; ++dy)
                {
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                            continue;
                        const size_t n = static_cast<size_t>(ny) * width + nx;
                        // Keeps colour from spreading between areas that lie side by side in the
                        // layout but have different identifiers.
                        if (texelIds != nullptr && texelIds[n] != texelIds[static_cast<size_t>(y) * width + x])
                            continue;
                        const uint8_t alpha = a[n * 4 + 3];
                        if (alpha == 0)
                            continue;
                        const float weight = alpha / 255.0f;
                        for (int c = 0; c < 3; ++c)
                            sum[c] += weight * (a[n * 4 + c] / 255.0f);
                        weights += weight;
                        ++opaque;
                    }
                }
                // With no covered neighbour the weights are 0, so this also guards the division
                // below. The texel stays empty, and a later pass may reach it.
                if (opaque == 0)
                {
                    std::memcpy(&b[at], &a[at], 4);
                    continue;
                }
                // Two neighbours with red 200 at alpha 255 and red 100 at alpha 100 weigh 1 and
                // about 0.392, which gives 239.2 / 1.392, cut down to 171.
                for (int c = 0; c < 3; ++c)
                    b[at + c] = static_cast<uint8_t>(static_cast<int>(sum[c] / weights * 255.0f));
                // The mean alpha of the neighbours that contributed, not of all nine: alpha 255
                // and 100 give 177. Being non-zero, it lets this texel feed the next pass.
                b[at + 3] = static_cast<uint8_t>(static_cast<int>(weights / static_cast<float>(opaque) * 255.0f));
            }
        }
        // Leaves the newest image in a, which also holds the untouched input when no pass is asked
        // for.
        std::swap(a, b);
    }
    int w = width, h = height;
    // Stops early once either side is below 2, so the final size can be larger than the step count
    // suggests: 8 x 2 with three steps ends at 4 x 1.
    for (int step = 0; step < downsampleSteps && w >= 2 && h >= 2; ++step)
    {
        // An odd side loses its last column or row: 5 becomes 2.
        const int nw = w / 2, nh = h / 2;
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    const auto texel = [&](int tx, int ty) { return static_cast<int>(a[(static_cast<size_t>(ty) * w + tx) * 4 + c]); };
                    const int total = texel(2 * x, 2 * y) + texel(2 * x + 1, 2 * y) + texel(2 * x, 2 * y + 1) +
                                      texel(2 * x + 1, 2 * y + 1);
                    // Works in place. The reduced texel lands at or before the first texel of its
                    // own block, and blocks are visited in ascending order, so nothing is
                    // overwritten before it has been read. The average is cut down, not rounded:
                    // 255, 255, 255 and 0 give 191.
                    a[(static_cast<size_t>(y) * nw + x) * 4 + c] = static_cast<uint8_t>(total >> 2);
                }
        w = nw;
        h = nh;
    }
    // Copies the reduced size only: 64 x 32 after two steps is 16 x 8, or 512 bytes.
    std::memcpy(destination, a.data(), static_cast<size_t>(w) * h * 4);
}

void ReorderReadBackTexels(uint8_t* texels, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t* t = texels + i * 4;
        // Saved first, since the shift below overwrites byte 0. Bytes (255, 10, 20, 30) become
        // (10, 20, 30, 255); a second call on the same texels would rotate them again.
        const uint8_t alpha = t[0];
        t[0] = t[1];
        t[1] = t[2];
        t[2] = t[3];
        t[3] = alpha;
    }
}

bool MaterialHasGIEmission(const Material& material, int kind)
{
    const uint32_t flags = material.GetLightmapFlags();
    // Flag 4 overrules the other two: flags 5 emit for neither kind, flags 3 for both.
    if ((flags & 4) != 0)
        return false;
    return kind == 0 ? (flags & 1) != 0 : (flags & 2) != 0;
}

Hash128 HashMaterialGIProperties(const Material& material)
{
    const QuarnPropertySheet& sheet = material.GetSavedProperties();
    std::vector<Hash128> hashes;
    for (const auto& entry : sheet.m_TexEnvs)
    {
        // Copied into a plain array so that the hashed bytes have a fixed order.
        const float values[4] = {entry.second.m_Scale.x, entry.second.m_Scale.y, entry.second.m_Offset.x,
                                 entry.second.m_Offset.y};
        hashes.push_back(HashNameAndValue(entry.first.GetName(), values, sizeof(values)));
    }
    for (const auto& entry : sheet.m_Floats)
        hashes.push_back(HashNameAndValue(entry.first.GetName(), &entry.second, sizeof(float)));
    for (const auto& entry : sheet.m_Colors)
    {
        const float values[4] = {entry.second.r, entry.second.g, entry.second.b, entry.second.a};
        hashes.push_back(HashNameAndValue(entry.first.GetName(), values, sizeof(values)));
    }
    // Each property has its own hash, and sorting these makes the result independent of the order
    // in which the sheet stores its entries.
    std::sort(hashes.begin(), hashes.end(), Hash128Less);
    uint64_t a = 0, b = 0;
    // From here each call takes the previous result as its seed, so the final pair depends on all
    // three parts. A material without properties starts the flags from zero seeds.
    if (!hashes.empty())
        SpookyHash::Hash128(hashes.data(), hashes.size() * sizeof(Hash128), &a, &b);
    const uint32_t flags = material.GetLightmapFlags();
    SpookyHash::Hash128(&flags, sizeof(flags), &a, &b);
    const SmallString& keywords = material.GetShaderKeywords();
    // The keywords are hashed as one string, so the same words in another order give a different
    // hash.
    SpookyHash::Hash128(keywords.c_str(), keywords.size(), &a, &b);
    return ToHash(a, b);
}
