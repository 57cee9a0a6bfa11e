/*
 * Builds a Substance package in memory and shows its checker and noise outputs on textured quads
 * through three procedural materials. CreateSampleProcedural makes the empty objects first, then
 * gives the archive its bytes, and only then sets up the materials, because SetUpMaterial reads
 * the graph's inputs back out of the archive. Two materials show the checker and one the noise,
 * each with its own loading behaviour; the baked one also gets texels computed here. Textures and
 * graph outputs are matched by shared UIDs. A failure after the first object is made goes through
 * DestroySampleProcedural, which accepts a partly filled set.
 */
#include "Tools/SampleData/SampleProcedural.h"

#include <string>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/MeshFilter.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Substance/ProceduralMaterial.h"
#include "Runtime/Textures/Substance/ProceduralTexture.h"
#include "Runtime/Textures/Substance/SubstanceArchive.h"
#include "Tools/DataBuilder/SubstancePackageBuilder.h"
#include "Tools/SampleData/SampleRenderCorner.h"

namespace
{
void LogProceduralSampleError(const std::string& what)
{
    LogFormat(kLogModeError, kInstanceIDNone, "Procedural sample: %s", what.c_str());
}

// The cast is unchecked, so classID must name the class T. Returns null if the object cannot be
// created; otherwise the caller owns it and releases it with DeleteObject.
template<class T>
T* NewObject(int32_t classID, const char* name)
{
    T* object = static_cast<T*>(
        ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (object == nullptr)
        return nullptr;
    object->Reset();
    object->SetName(name);
    return object;
}

Mesh* MakeTexturedQuad()
{
    Mesh* mesh = NewObject<Mesh>(CLASS_Mesh, "ProceduralQuad");
    if (mesh == nullptr)
        return nullptr;
    const Vector3f positions[4] = {{-0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}};
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    // One (u, v) pair per vertex in the order of the positions: (0, 0) at the lower left, (1, 1)
    // at the upper right. The texture's first row therefore lies along the quad's bottom edge.
    const float uvs[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    if (!mesh->SetVertices(positions, 4) || !mesh->SetNormals(normals, 4) || !mesh->SetUVs(0, uvs, 2, 4) ||
        !mesh->SetTriangles(triangles, 6, 0, true))
    {
        DeleteObject(mesh);
        return nullptr;
    }
    return mesh;
}
}  // namespace

// Returns 0 for the first colour and 1 for the second. The square at the origin gives 0, its
// neighbour along x or y gives 1, and the diagonal one (1 + 1) % 2 = 0. Coordinates must not be
// negative, as % would then be able to give -1.
int SampleCheckerSquareAt(int x, int y)
{
    return ((x / kSampleCheckerSquare) + (y / kSampleCheckerSquare)) % 2;
}

// Makes the package anew on each call from constants alone: one graph with a checker output and a
// noise output.
std::vector<uint8_t> SampleProceduralPackage()
{
    using substance::PackageFormat::PackColor;
    SubstancePackageBuilder builder;
    SubstanceGraphBuilder& graph = builder.AddGraph("SampleTiles");
    graph.AddStandardInputs(100, 4, kSampleProceduralSeed);
    // The colour constants are narrowed to bytes, so they must lie in 0..255. The last argument is
    // the number of squares along a side; the size must be a multiple of the square for this to
    // agree with SampleCheckerSquareAt.
    const uint32_t checker = graph.Checker(
        PackColor(uint8_t(kSampleCheckerColorA[0]), uint8_t(kSampleCheckerColorA[1]), uint8_t(kSampleCheckerColorA[2]), 255),
        PackColor(uint8_t(kSampleCheckerColorB[0]), uint8_t(kSampleCheckerColorB[1]), uint8_t(kSampleCheckerColorB[2]), 255),
        kSampleCheckerSize / kSampleCheckerSquare);
    // The same UIDs are given to MakeOutputTexture, which is what ties a texture to its output;
    // change them in both places through the constants.
    graph.AddOutput(kSampleCheckerUID, 0, checker);
    graph.AddOutput(kSampleNoiseUID, 0, graph.Noise(4, 1));
    return builder.Write();
}

namespace
{
ProceduralTexture* MakeOutputTexture(const char* name, uint32_t uid)
{
    ProceduralTexture* texture = NewObject<ProceduralTexture>(kClassIDProceduralTexture, name);
    if (texture == nullptr)
        return nullptr;
    texture->GetOutputInfo().format = 1;  // raw
    // The output's UID goes into the upper 32 bits and the lower half stays zero: UID 3 becomes
    // 0x300000000. The cast must come before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    texture->GetOutputInfo().substanceTextureUID = static_cast<uint64_t>(uid) << 32;
    texture->GetOutputInfo().mipmaps = 1;
    // Alpha from the output's own alpha channel (opaque), not from its red.
    texture->GetOutputInfo().alphaSourceIsGrayscale = false;
    texture->GetSettings().m_FilterMode = 0;
    texture->GetSettings().m_WrapMode = 1;
    return texture;
}

// A material of the package's graph with its inputs as the package has
// them (identifiers, indices, defaults), showing the texture.
bool SetUpMaterial(ProceduralMaterial& material, const char* name, int32_t behavior, SubstanceArchive* package,
                   ProceduralTexture* texture, Shader* shader, uint8_t hashSeed)
{
    material.SetName(name);
    material.SetShader(shader);
    material.SetLoadingBehavior(behavior);
    material.SetSize(4, 4);
    material.SetGenerateMipmaps(false);
    material.SetSubstancePackage(package);
    // The texture has to be in the list before the flags are cleared below.
    material.GetTextures().push_back(PPtr<ProceduralTexture>(texture));
    // Created without textures it took itself for broken; it is not.
    material.SetFlags(0);
    // The same name as the graph that SampleProceduralPackage adds.
    material.GetData().m_PrototypeName = "SampleTiles";
    // Sixteen consecutive bytes from the seed. The seeds 1, 101 and 201 give 1..16, 101..116 and
    // 201..216, so the three materials have different hashes and no byte wraps past 255.
    for (int i = 0; i < 16; ++i)
        material.GetData().m_Hash.bytes[i] = static_cast<uint8_t>(hashSeed + i);
    std::vector<substance::PackageFormat::Graph> graphs;
    // Reads the archive's own bytes, so SetPackageBytes must have been called before. A package
    // without graphs counts as a failure too, because graphs[0] is used next. On false the
    // material is left half set up, for the caller to destroy.
    const dynamic_array<uint8_t>& bytes = package->GetPackageBytes();
    if (!substance::PackageFormat::ReadPackage(bytes.data(), bytes.size(), graphs) || graphs.empty())
        return false;
    const substance::PackageFormat::Graph& graph = graphs[0];
    for (size_t i = 0; i < graph.inputs.size(); ++i)
    {
        SubstanceInput input;
        input.name = graph.inputs[i].name;
        input.label = graph.inputs[i].name;
        input.internalType = static_cast<int32_t>(graph.inputs[i].type);
        input.internalIdentifier = graph.inputs[i].uid;
        // The index is the input's position in the graph, so inputs must be added in the graph's
        // order without gaps.
        input.internalIndex = static_cast<uint32_t>(i);
        // All four components are copied whatever the input's type.
        for (int c = 0; c < 4; ++c)
            input.value.scalar[c] = graph.inputs[i].defaults[c];
        // Each input is listed as altering every output of the graph, with no attempt to find out
        // which ones really depend on it.
        for (const substance::PackageFormat::Output& output : graph.outputs)
            input.alteredTexturesUID.insert(output.uid);
        material.GetData().m_Inputs.push_back(input);
    }
    // Links the texture back to its material; the material already lists the texture, so the two
    // now refer to each other.
    texture->SetSubstanceMaterial(&material);
    QuarnTexEnv env;
    env.m_Texture = PPtr<Texture>(texture);
    // The texture is written straight into the saved properties, so the shared data is rebuilt
    // after it and not before.
    material.GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")] = env;
    material.RebuildSharedData();
    return true;
}

// The defaults serve the two quads of the main view; the corner quads pass their own scale and
// layer. The object is recorded nowhere here, so the caller must keep the pointer to destroy it.
GameObject* MakeQuadObject(const char* name, const Vector3f& position, Mesh* mesh, Material* material,
                           float scale = 0.5f, uint32_t layer = 0)
{
    GameObject* object = CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    if (object == nullptr)
        return nullptr;
    Transform* transform = object->QueryComponent<Transform>();
    transform->SetLocalPositionNotify(position);
    transform->SetLocalScaleNotify(Vector3f(scale, scale, scale));
    object->SetLayer(layer);
    object->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    object->QueryComponent<MeshRenderer>()->SetSharedMaterial(material->GetInstanceID());
    return object;
}
}  // namespace

// The shader stays the caller's and must outlive the materials. The set passed in should be empty:
// its pointers are overwritten without release, and a failure before the quads are made still has
// DestroySampleProcedural look at the quad pointers.
bool CreateSampleProcedural(Shader* texturedShader, SampleProceduralAssets& out)
{
    if (texturedShader == nullptr)
    {
        LogProceduralSampleError("no textured shader");
        return false;
    }
    out.package = NewObject<SubstanceArchive>(kClassIDSubstanceArchive, "SampleTiles");
    out.checker = MakeOutputTexture("SampleChecker", kSampleCheckerUID);
    out.noise = MakeOutputTexture("SampleNoise", kSampleNoiseUID);
    out.material = ProceduralMaterial::Create(kAwakeFromLoadClone, kMemBaseObject);
    out.cachedMaterial = ProceduralMaterial::Create(kAwakeFromLoadClone, kMemBaseObject);
    // Has the same UID as the generated checker but is a separate texture, so baked and generated
    // texels can be shown side by side.
    out.bakedChecker = MakeOutputTexture("SampleBakedChecker", kSampleCheckerUID);
    out.bakedMaterial = ProceduralMaterial::Create(kAwakeFromLoadClone, kMemBaseObject);
    out.quad = MakeTexturedQuad();
    // One check for all eight objects; those that were made are released together.
    if (out.package == nullptr || out.checker == nullptr || out.noise == nullptr || out.material == nullptr ||
        out.cachedMaterial == nullptr || out.bakedChecker == nullptr || out.bakedMaterial == nullptr ||
        out.quad == nullptr)
    {
        LogProceduralSampleError("the procedural classes are not registered");
        DestroySampleProcedural(out);
        return false;
    }
    const std::vector<uint8_t> package = SampleProceduralPackage();
    out.package->SetPackageBytes(package.data(), package.size());
    // Runs in order and stops at the first failure. All three share the one archive, and each gets
    // a texture of its own because SetUpMaterial links the texture to a single material.
    if (!SetUpMaterial(*out.material, "SampleProcedural", kLoadingGenerate, out.package, out.checker, texturedShader, 1) ||
        !SetUpMaterial(*out.cachedMaterial, "SampleProceduralCached", kLoadingCached, out.package, out.noise,
                       texturedShader, 101) ||
        !SetUpMaterial(*out.bakedMaterial, "SampleProceduralBaked", kLoadingBakedKeep, out.package, out.bakedChecker,
                       texturedShader, 201))
    {
        LogProceduralSampleError("the package does not read");
        DestroySampleProcedural(out);
        return false;
    }
    // The baked checker's texels, rows from the bottom.
    std::vector<uint8_t> baked(static_cast<size_t>(kSampleCheckerSize) * kSampleCheckerSize * 4);
    for (int y = 0; y < kSampleCheckerSize; ++y)
        for (int x = 0; x < kSampleCheckerSize; ++x)
        {
            // Follows the same square pattern as the package's checker but with the baked pair of
            // colours, which tells the baked texels from generated ones.
            const int* colour = SampleCheckerSquareAt(x, y) == 0 ? kSampleBakedColorA : kSampleBakedColorB;
            // Rows are stored one after another: texel (2, 1) starts at byte (kSampleCheckerSize +
            // 2) * 4.
            uint8_t* texel = &baked[(static_cast<size_t>(y) * kSampleCheckerSize + x) * 4];
            for (int c = 0; c < 3; ++c)
                texel[c] = static_cast<uint8_t>(colour[c]);
            // Opaque, as the texture takes its alpha from this channel.
            texel[3] = 255;
        }
    out.bakedChecker->SetBakedData(baked.data(), baked.size(),
                                   TextureParameters{kSampleCheckerSize, kSampleCheckerSize, 1, kTexFormatRGBA32});
    out.quadObject = MakeQuadObject("ProceduralQuad", kSampleProceduralQuadPosition, out.quad, out.material);
    out.cachedQuadObject =
        MakeQuadObject("ProceduralCachedQuad", kSampleProceduralCachedQuadPosition, out.quad, out.cachedMaterial);
    // The three corner quads sit on the mirror layer of the render corner. Two of them reuse the
    // materials of the main quads, so a change to such a material shows in both places; the baked
    // material appears only here.
    out.cornerQuadObject = MakeQuadObject("CornerProceduralQuad", kSampleCornerProceduralQuadPosition, out.quad,
                                          out.material, kSampleCornerProceduralQuadScale, kSampleRenderCornerMirrorLayer);
    out.cornerCachedQuadObject =
        MakeQuadObject("CornerProceduralCachedQuad", kSampleCornerProceduralCachedQuadPosition, out.quad,
                       out.cachedMaterial, kSampleCornerProceduralQuadScale, kSampleRenderCornerMirrorLayer);
    out.cornerBakedQuadObject =
        MakeQuadObject("CornerProceduralBakedQuad", kSampleCornerProceduralBakedQuadPosition, out.quad,
                       out.bakedMaterial, kSampleCornerProceduralQuadScale, kSampleRenderCornerMirrorLayer);
    if (out.quadObject == nullptr || out.cachedQuadObject == nullptr || out.cornerQuadObject == nullptr ||
        out.cornerCachedQuadObject == nullptr || out.cornerBakedQuadObject == nullptr)
    {
        LogProceduralSampleError("the quads' game objects cannot be made");
        DestroySampleProcedural(out);
        return false;
    }
    return true;
}

// Takes a partly filled or empty set, and the reset at the end makes a second call harmless. The
// shader passed to CreateSampleProcedural is not touched.
void DestroySampleProcedural(SampleProceduralAssets& assets)
{
    // Quads go first, while the mesh and materials they show still exist.
    for (GameObject* object :
         {assets.quadObject, assets.cachedQuadObject, assets.cornerQuadObject, assets.cornerCachedQuadObject,
          assets.cornerBakedQuadObject})
        if (object != nullptr)
            DestroyGameObjectHierarchy(*object);
    // Materials go before their textures, and the archive they all share goes last. The casts give
    // the braced list a single element type, which the loop needs.
    for (Object* object : {static_cast<Object*>(assets.material), static_cast<Object*>(assets.cachedMaterial),
                           static_cast<Object*>(assets.checker), static_cast<Object*>(assets.noise),
                           static_cast<Object*>(assets.bakedMaterial), static_cast<Object*>(assets.bakedChecker),
                           static_cast<Object*>(assets.quad), static_cast<Object*>(assets.package)})
    {
        if (object != nullptr)
            DeleteObject(object);
    }
    assets = SampleProceduralAssets();
}
