// Test support for the GI runtime manager: a light world with the lightmap
// settings and light probes made current, an engine file system over a
// temporary folder holding baked GI data, and helpers that build the scene
// mapping of baked systems. Included by tests and benchmarks only.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIKitHost.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/LightmapSettingsServices.h"
#include "Runtime/Lighting/Lights/Testing/RenderSettingsTestSupport.h"
#include "Tools/GIBake/GIBake.h"

namespace GITest
{
inline Hash128 MakeHash(uint64_t a, uint64_t b)
{
    Hash128 hash;
    std::memcpy(hash.bytes, &a, 8);
    std::memcpy(hash.bytes + 8, &b, 8);
    return hash;
}

// A baked scene, kept for the whole process.
inline const GIBakeResult& Baked(const GIBakeScene& scene, std::unique_ptr<GIBakeResult>& slot)
{
    if (!slot)
    {
        slot = std::make_unique<GIBakeResult>();
        std::string error;
        EXPECT_TRUE(BakeGIScene(scene, *slot, error)) << error;
    }
    return *slot;
}

// The sample room (40 x 16 output, one probe set of five probes).
inline const GIBakeResult& Room()
{
    static std::unique_ptr<GIBakeResult> slot;
    return Baked(MakeGISampleRoom(), slot);
}

// One lit quad facing up (4 x 4 output), no probes.
inline const GIBakeResult& Quad()
{
    static std::unique_ptr<GIBakeResult> slot;
    GIBakeScene scene;
    GIBakeQuad quad;
    quad.origin = Vector3f(-1.0f, 0.0f, 1.0f);
    quad.edgeU = Vector3f(2.0f, 0.0f, 0.0f);
    quad.edgeV = Vector3f(0.0f, 0.0f, -2.0f);
    scene.quads = {quad};
    scene.raysPerPoint = 32;
    return Baked(scene, slot);
}

class GIRuntimeTest : public lightstest::RenderSettingsTest
{
protected:
    void SetUp() override
    {
        lightstest::RenderSettingsTest::SetUp();
        // A device of a back end (the material render then stops quietly for
        // want of a temporary target, instead of reporting no device).
        m_Device.SetRendererType(kGfxRendererOpenGLES3x);
        LightProbes::RegisterClass();
        LightmapSettings::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        InstallGIKitHost();
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/quarn-gi-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        m_Root = buffer.data();
        CreateFileSystem();
        FileSystem::SetCurrentDirectory("");
        m_Folder = m_Root + "/GI/Room";
        EXPECT_TRUE(WriteGIBakeFiles(Room(), m_Folder));
        EXPECT_TRUE(WriteGIBakeFiles(Quad(), m_Folder));
        m_PreviousSettings = GetManagerContext().GetManager(ManagerContext::kLightmapSettings);
        m_Settings = Make<LightmapSettings>();
        GetManagerContext().SetManager(ManagerContext::kLightmapSettings, m_Settings);
        m_PreviousBlack = SetBuiltinBlackTextureQuery(&BlackID);
        m_Manager = std::make_unique<EnlightenRuntimeManager>();
    }
    void TearDown() override
    {
        m_Manager.reset();
        SetBuiltinBlackTextureQuery(m_PreviousBlack);
        GetManagerContext().SetManager(ManagerContext::kLightmapSettings, m_PreviousSettings);
        FileSystem::SetCurrentDirectory("");
        DestroyFileSystem();
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
        lightstest::RenderSettingsTest::TearDown();
    }

    enum : GfxTextureId { kBlackID = 7 };
    static GfxTextureId BlackID() { return kBlackID; }

    EnlightenSceneMapping& Mapping() { return m_Settings->GetEnlightenSceneMapping(); }

    // Adds an atlas of the given size; returns its index.
    int AddAtlas(int size, uint64_t hashWord, int firstSystem)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = size;
        atlas.atlasHash = MakeHash(hashWord, 0xA71A5ull);
        atlas.firstSystemId = firstSystem;
        Mapping().m_SystemAtlases.push_back(atlas);
        return static_cast<int>(Mapping().m_SystemAtlases.size()) - 1;
    }
    // Adds a system of the baked scene in an atlas at (x, y).
    void AddSystem(const GIBakeResult& baked, int atlasIndex, int x = 0, int y = 0)
    {
        EnlightenSystemInformation system;
        system.atlasIndex = atlasIndex;
        system.atlasOffsetX = x;
        system.atlasOffsetY = y;
        system.inputSystemHash = baked.inputSystemHash;
        system.radiositySystemHash = baked.radiositySystemHash;
        Mapping().m_Systems.push_back(system);
    }
    // The room in a 64 x 64 atlas with its probe set.
    void MapRoom()
    {
        AddAtlas(64, 1, static_cast<int>(Mapping().m_Systems.size()));
        AddSystem(Room(), static_cast<int>(Mapping().m_SystemAtlases.size()) - 1);
        Mapping().m_Probesets.push_back(Room().probeSets[0].hash);
    }
    void ClearMapping()
    {
        Mapping().m_Systems.clear();
        Mapping().m_SystemAtlases.clear();
        Mapping().m_Probesets.clear();
    }

    // Light probes of `count` probes whose first probes are the room's probe
    // set from `offset` on, made the settings' probes.
    LightProbes* MakeProbes(int count, int offset)
    {
        LightProbes* probes = Make<LightProbes>();
        for (int i = 0; i < count; ++i)
            probes->GetData().m_Positions.push_back(Vector3f(static_cast<float>(i), 0.0f, 0.0f));
        ProbeSetIndex set;
        set.m_Hash = Room().probeSets[0].hash;
        set.m_Offset = offset;
        set.m_Size = 5;
        probes->GetData().m_ProbeSets.push_back(set);
        m_Settings->SetLightProbes(probes);
        return probes;
    }

    // Frames of the manager's update, each waiting for the kit's solve.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_Manager->Update();
            if (HLRTManager* kit = m_Manager->GetUpdateManager())
                kit->Flush();
        }
    }

    GIAtlasTextures* Atlas(uint64_t hashWord) const
    {
        auto found = m_Manager->GetAtlasMap().find(MakeHash(hashWord, 0xA71A5ull));
        return found == m_Manager->GetAtlasMap().end() ? nullptr : found->second;
    }

    size_t KitSystems() { return m_Manager->GetUpdateManager()->GetSystemCount(); }
    size_t KitProbeSets() { return m_Manager->GetUpdateManager()->GetProbeSetCount(); }

    std::string m_Root;
    std::string m_Folder;
    LightmapSettings* m_Settings = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> m_Manager;

private:
    Object* m_PreviousSettings = nullptr;
    BuiltinBlackTextureQuery m_PreviousBlack = nullptr;
};
}  // namespace GITest
