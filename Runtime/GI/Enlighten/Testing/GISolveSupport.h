// Test support for the GI kit's solve: baked scenes read back into kit
// objects, a kit update manager on engine threads, a system added with its
// two outputs and its albedo, and the outputs decoded.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/EnlightenUpdateManager.h"
#include "Kits/GI/GeoRGBXTexture.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIKitHost.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/Enlighten/QuarnGPUTexture.h"
#include "Tools/GIBake/GIBake.h"

namespace GITest
{
// A baked scene's kit objects, read back from the bake's bytes.
struct BakedObjects
{
    // Kept for the object's whole life: the streams below read its byte arrays, and Guid() takes
    // the hash from it later.
    GIBakeResult baked;
    Enlighten::InputWorkspace* workspace = nullptr;
    Enlighten::RadSystemCore* core = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* albedoData = nullptr;
    Geo::GeoRGBXTexture* albedoTexture = nullptr;
    std::vector<Enlighten::RadProbeSetCore*> probeCores;
    std::vector<std::vector<float>> probePositions;

    // Each kit object is read through a stream over the baked bytes, so a solve runs on serialised
    // data and not on the baker's own structures.
    explicit BakedObjects(const GIBakeScene& scene)
    {
        InstallGIKitHost();
        std::string error;
        EXPECT_TRUE(BakeGIScene(scene, baked, error)) << error;
        Geo::MemoryStream iws(baked.iws.data(), baked.iws.size());
        workspace = ReadGIInputWorkspace(iws, kGIInputWorkspaceMask);
        Geo::MemoryStream rsc(baked.rsc.data(), baked.rsc.size());
        core = ReadGIRadSystemCore(rsc, kGIRadSystemCoreMask);
        Geo::MemoryStream caw(baked.caw.data(), baked.caw.size());
        albedoData = ReadGIClusterAlbedoWorkspaceMaterialData(caw);
        albedoTexture = Geo::GeoRGBXTexture::Create();
        Geo::MemoryStream rgb(baked.rgb.data(), baked.rgb.size());
        EXPECT_TRUE(albedoTexture->ReadFromStream(rgb));
        for (const GIBakeProbeSetResult& set : baked.probeSets)
        {
            Geo::MemoryStream rpc(set.rpc.data(), set.rpc.size());
            probeCores.push_back(ReadGIRadProbeSetCore(rpc, kGIRadProbeSetCoreMask));
            // The position bytes hold a 32-bit probe count followed by four floats, 16 bytes, for
            // each probe. Five probes thus give a vector of 20 floats, filled with the 80 bytes
            // that start at offset 4.
            uint32_t count = 0;
            std::memcpy(&count, set.pos.data(), 4);
            probePositions.emplace_back(static_cast<size_t>(count) * 4);
            std::memcpy(probePositions.back().data(), set.pos.data() + 4, static_cast<size_t>(count) * 16);
        }
        EXPECT_NE(workspace, nullptr);
        EXPECT_NE(core, nullptr);
        EXPECT_NE(albedoData, nullptr);
    }
    // A SolveRig hands these raw pointers to its manager, so a rig must be destroyed before the
    // objects it was built from.
    ~BakedObjects()
    {
        Enlighten::ReleaseInputWorkspace(workspace);
        Enlighten::ReleaseRadSystemCore(core);
        Enlighten::ReleaseClusterAlbedoWorkspaceMaterialData(albedoData);
        albedoTexture->Release();
        for (Enlighten::RadProbeSetCore* probeCore : probeCores)
            Enlighten::ReleaseRadProbeSetCore(probeCore);
    }
    // A copy would hold the same raw pointers and release them a second time.
    BakedObjects(const BakedObjects&) = delete;
    BakedObjects& operator=(const BakedObjects&) = delete;

    Geo::GeoGuid Guid() const
    {
        Geo::GeoGuid guid;
        std::memcpy(&guid, baked.inputSystemHash.bytes, 16);
        return guid;
    }
};

// One quad facing up (+y), 4 x 4 points, nothing else.
inline GIBakeScene SingleQuad()
{
    GIBakeScene scene;
    GIBakeQuad quad;
    // The quad spans x and z from -1 to 1 around the origin. The cross product of edgeU and edgeV
    // is (0, 4, 0), so the face points up; swapping the edges would turn it down.
    quad.origin = Vector3f(-1.0f, 0.0f, 1.0f);
    quad.edgeU = Vector3f(2.0f, 0.0f, 0.0f);
    quad.edgeV = Vector3f(0.0f, 0.0f, -2.0f);
    quad.albedo = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    quad.pointsU = 4;
    quad.pointsV = 4;
    scene.quads = {quad};
    scene.raysPerPoint = 64;
    return scene;
}

// A kit update manager on `threads` engine worker threads (0: solves run on
// the kit's worker alone), with a system of the baked objects added, its two
// outputs bound to images of its own and its albedo taken from the baked
// texture.
class SolveRig
{
public:
    // The system is queued before its albedo, which refers to it by guid, and the probe sets come
    // last. Update is not called here, so a test can still queue lights and a sky before the first
    // one.
    SolveRig(BakedObjects& objects, int threads, bool addProbes = true)
        : m_Objects(objects)
    {
        if (threads > 0)
            m_Group = HLRTThreadGroup::Create(threads);
        Enlighten::UpdateManagerProperties properties;
        properties.m_ThreadGroup = m_Group;
        m_Manager = HLRTManager::Create(properties);
        m_Width = objects.core->m_Header.m_OutputWidth;
        m_Height = objects.core->m_Header.m_OutputHeight;
        // Sized once, before the textures below take their data pointers; growing either vector
        // afterwards could leave those pointers dangling.
        m_Irradiance.assign(static_cast<size_t>(m_Width) * m_Height, 0u);
        m_Direction.assign(static_cast<size_t>(m_Width) * m_Height, 0u);
        m_System = m_Manager->AllocateSystem(objects.workspace, nullptr, 1);
        EXPECT_NE(m_System, nullptr);
        // Output 0 is backed by m_Irradiance and output 1 by m_Direction, while the other two stay
        // null. A row is m_Width * 4 bytes because each texel is one uint32_t, so 16 bytes at a
        // width of 4.
        Enlighten::IGpuTexture* outputs[4] = {
            QuarnGPUTexture::Create(QuarnGPUTextureUpdater::Create(3, m_Width * 4, m_Irradiance.data(), m_Width, m_Height, 0, 5, 0)),
            QuarnGPUTexture::Create(QuarnGPUTextureUpdater::Create(3, m_Width * 4, m_Direction.data(), m_Width, m_Height, 0, 5, 1)),
            nullptr, nullptr};
        Enlighten::RadSystemSolutionSpace* space = m_Manager->AllocateSystemSolutionSpace(objects.core, outputs, 6);
        EXPECT_NE(space, nullptr);
        m_System->AttachSolutionSpace(space);
        EXPECT_TRUE(m_Manager->EnqueueAddSystem(m_System));
        // Albedo from the baked texture, no emission.
        m_WorkspaceMemory.resize(Enlighten::CalcDynamicMaterialWorkspaceSize(objects.albedoData) + 16);
        // The 16 spare bytes let Aligned move the start by up to 15 bytes and still leave the
        // computed size behind it.
        m_AlbedoMemory.resize(Enlighten::CalcAlbedoBufferSize(objects.workspace) + 16);
        m_EmissiveMemory.resize(Enlighten::CalcEmissiveBufferSize(objects.workspace) + 16);
        // These three objects are built inside the vectors' memory, so the vectors must not be
        // resized while the manager uses the buffers.
        m_MaterialWorkspace = Enlighten::CreateDynamicMaterialWorkspace(Aligned(m_WorkspaceMemory), objects.albedoData);
        m_Albedo = Enlighten::CreateAlbedoBuffer(Aligned(m_AlbedoMemory), objects.workspace);
        m_Emissive = Enlighten::CreateEmissiveBuffer(Aligned(m_EmissiveMemory), objects.workspace);
        const Enlighten::TextureParameters albedo = {objects.albedoTexture->GetTexels(), objects.albedoTexture->GetWidth(),
                                                     objects.albedoTexture->GetHeight(), objects.albedoTexture->GetWidth() * 4};
        EXPECT_TRUE(Enlighten::InitialiseAlbedoBufferFromTexture(m_MaterialWorkspace, objects.albedoData, albedo, 1, m_Albedo));
        Enlighten::SystemAlbedoData data;
        data.m_AlbedoBuffer = m_Albedo;
        data.m_EmissiveBuffer = m_Emissive;
        m_Manager->EnqueueSetSystemAlbedo(m_System->GetGuid(), data);
        Enlighten::UpdateManagerWorkerProperties settings;
        settings.m_Mode = 2;
        settings.m_BounceScale = 1.0f;
        settings.m_IndirectOutputScale = 1.0f;
        m_Manager->EnqueueSetWorkerProperties(settings);
        if (addProbes)
        {
            for (size_t i = 0; i < objects.probeCores.size(); ++i)
            {
                const uint32_t probes = objects.probeCores[i]->m_Header.m_ProbeCount;
                // Each probe gets 27 floats, three for each of the 9 passed to AllocateProbeSet,
                // so five probes take 135. Growing the outer vector moves the inner ones without
                // moving their heap storage, so pointers given to earlier sets stay valid.
                m_ProbeOutput.emplace_back(static_cast<size_t>(probes) * 27, 0.0f);
                Enlighten::BaseProbeSet* probeSet = m_Manager->AllocateProbeSet(
                    objects.probeCores[i], 0, objects.probePositions[i].data(), 9, m_ProbeOutput.back().data());
                EXPECT_NE(probeSet, nullptr);
                m_ProbeSets.push_back(probeSet);
                EXPECT_TRUE(m_Manager->EnqueueAddProbeSet(probeSet));
            }
        }
    }

    // The manager goes first because it was created with the thread group and its outputs point
    // into the member vectors, which are destroyed only after this body has run.
    ~SolveRig()
    {
        m_Manager->Release();
        if (m_Group != nullptr)
            m_Group->Release();
    }
    SolveRig(const SolveRig&) = delete;
    SolveRig& operator=(const SolveRig&) = delete;

    // A uniform sky of one linear colour.
    void SetUniformSky(float r, float g, float b)
    {
        // Six faces of 8 x 8 texels with four floats each make 1536 floats; the loop steps by 4 to
        // fill one texel at a time.
        const int resolution = 8;
        std::vector<float> cube(static_cast<size_t>(6) * resolution * resolution * 4);
        for (size_t i = 0; i < cube.size(); i += 4)
        {
            cube[i] = r;
            cube[i + 1] = g;
            cube[i + 2] = b;
            cube[i + 3] = 1.0f;
        }
        Enlighten::UpdateEnvironmentInfo info = {Geo::GeoGuid{0, 8}, resolution, cube.data()};
        m_Manager->EnqueueUpdateEnvironment(info);
    }

    // The id becomes the light's guid, so separate lights need distinct ids. Direction and colour
    // are stored as given, without normalising.
    void AddDirectionalLight(uint64_t id, float dx, float dy, float dz, float r, float g, float b)
    {
        Enlighten::LightRecord light;
        light.m_Guid = Geo::GeoGuid{id, 0};
        light.m_Kind = Enlighten::kLightDirectional;
        light.m_Colour[0] = r;
        light.m_Colour[1] = g;
        light.m_Colour[2] = b;
        light.m_Colour[3] = 1.0f;
        light.m_Direction[0] = dx;
        light.m_Direction[1] = dy;
        light.m_Direction[2] = dz;
        m_Manager->EnqueueUpdateLight(light);
    }

    // Runs `count` updates, each waiting for its solve; a last update
    // commits the final solve.
    void RunUpdates(int count)
    {
        // RunUpdates(3) calls Update four times, and RunUpdates(0) still calls it once.
        for (int i = 0; i < count; ++i)
        {
            m_Manager->Update();
            m_Manager->Flush();
        }
        m_Manager->Update();
        m_Manager->Flush();
    }

    // The decoded irradiance of output texel (x, y).
    void Irradiance(int x, int y, float rgb[3]) const
    {
        // Texels lie row by row, so (1, 2) at a width of 4 reads element 9. The coordinates are
        // not checked and must lie inside the output.
        Enlighten::DecodeRGBM5(m_Irradiance[static_cast<size_t>(y) * m_Width + x], rgb);
    }

    HLRTManager& Manager() { return *m_Manager; }
    Enlighten::BaseSystem& System() { return *m_System; }
    const std::vector<uint32_t>& IrradiancePixels() const { return m_Irradiance; }
    const std::vector<uint32_t>& DirectionPixels() const { return m_Direction; }
    // Filled only when the rig was built with addProbes; otherwise there are no sets and no index
    // is valid, here or in ProbeSet.
    const std::vector<float>& ProbeOutput(size_t set) const { return m_ProbeOutput[set]; }
    Enlighten::BaseProbeSet& ProbeSet(size_t set) { return *m_ProbeSets[set]; }

private:
    static void* Aligned(std::vector<uint8_t>& memory)
    {
        // An address ending in hex 8 moves by 16 - 8 = 8 bytes. For a multiple of 16 the outer
        // mask turns 16 into 0, so the start stays where it is.
        const uintptr_t at = reinterpret_cast<uintptr_t>(memory.data());
        return memory.data() + ((16 - (at & 15)) & 15);
    }

    BakedObjects& m_Objects;
    HLRTThreadGroup* m_Group = nullptr;
    HLRTManager* m_Manager = nullptr;
    Enlighten::BaseSystem* m_System = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    std::vector<uint32_t> m_Irradiance;
    std::vector<uint32_t> m_Direction;
    std::vector<uint8_t> m_WorkspaceMemory, m_AlbedoMemory, m_EmissiveMemory;
    Enlighten::DynamicMaterialWorkspace* m_MaterialWorkspace = nullptr;
    Enlighten::AlbedoBuffer* m_Albedo = nullptr;
    Enlighten::EmissiveBuffer* m_Emissive = nullptr;
    std::vector<std::vector<float>> m_ProbeOutput;
    std::vector<Enlighten::BaseProbeSet*> m_ProbeSets;
};
}  // namespace GITest
