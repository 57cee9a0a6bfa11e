// libFuzzer target for the GI runtime manager's handling of the scene
// mapping: the input describes up to three atlases (size, hash, first
// system), up to seven systems (the bake tool's sample room, a small quad or
// a system without data; an atlas index, possibly out of range, and an atlas
// offset, possibly outside the atlas or negative), the room's probe set or
// none, and light probes (their count and the probe set's offset). The
// manager loads the mapping from a folder of baked files, runs frames of its
// update, loads it again, loses its first system, then everything. Checks:
// a system bound to an atlas finds that atlas in the manager's map, user
// counts never go below zero, nothing stays in the kit or the atlas map once
// the mapping is empty, and (under the address sanitizer) no output write
// reaches past an atlas texture or the probe output.
//
// Inputs are bounded by the run's -max_len (run-fuzz.sh gives 16384 bytes):
// only the first 64 bytes are read, atlases are at most 264 texels a side.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes a few mappings (the room alone, two systems sharing an atlas, a
// system past its atlas's edge). Built and run by run-fuzz.sh.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIKitHost.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/Fuzz/FuzzSupport.h"
#include "Tools/GIBake/GIBake.h"

using namespace fuzzsupport;

namespace
{
GIBakeResult s_Room;
GIBakeResult s_Quad;
std::string s_Folder;

void QuietKit(Geo::MessageSeverity, const char*) {}

// Reads bytes of the input; zero past its end.
class InputBytes
{
public:
    InputBytes(const uint8_t* data, size_t size) : m_Data(data), m_Size(size < 64 ? size : 64) {}
    uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    int16_t Short()
    {
        const uint16_t low = Byte();
        return static_cast<int16_t>(low | (static_cast<uint16_t>(Byte()) << 8));
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

void Prepare()
{
    RegisterClasses({&Texture::RegisterClass, &Texture2D::RegisterClass, &LightProbes::RegisterClass,
                     &LightmapSettings::RegisterClass});
    static NullGfxDevice* device = new NullGfxDevice();
    SetGfxDevice(device);
    CreateTextureIdMap();
    InstallGIKitHost();
    Geo::SetMessageHandler(&QuietKit);
    CreateFileSystem();
    char folder[] = "/tmp/quarn-gi-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        Fail("no temporary folder");
    s_Folder = folder;
    GIBakeScene quad;
    GIBakeQuad q;
    q.origin = Vector3f(-1.0f, 0.0f, 1.0f);
    q.edgeU = Vector3f(2.0f, 0.0f, 0.0f);
    q.edgeV = Vector3f(0.0f, 0.0f, -2.0f);
    quad.quads = {q};
    quad.raysPerPoint = 16;
    std::string error;
    if (!BakeGIScene(MakeGISampleRoom(), s_Room, error) || !BakeGIScene(quad, s_Quad, error) ||
        !WriteGIBakeFiles(s_Room, s_Folder) || !WriteGIBakeFiles(s_Quad, s_Folder))
        Fail("the GI rooms could not be baked", error.c_str());
}

int WriteSeeds(const char* folder)
{
    const std::vector<std::vector<uint8_t>> seeds = {
        // one atlas of 64, the room at (0, 0), probes 5 from 0
        {0x21, 64, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0},
        // one atlas of 64, room and quad sharing it
        {0x0A, 64, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 32, 0},
        // the room past the atlas's right edge
        {0x09, 48, 0, 1, 0, 0, 0, 30, 0, 0, 0},
    };
    int written = 0;
    for (size_t i = 0; i < seeds.size(); ++i)
        written += WriteSeedFile(std::string(folder) + "/seed-gi-mapping" + std::to_string(i) + ".bin", seeds[i]) ? 1 : 0;
    return written;
}

void CheckAtlases(EnlightenRuntimeManager& manager)
{
    for (const auto& entry : manager.GetAtlasMap())
    {
        if (entry.second->userCount.load() < 0)
            Fail("an atlas user count went below zero");
    }
    for (const auto& entry : manager.GetSystemMap())
    {
        GIAtlasTextures* atlas = entry.second->GetAtlas();
        if (atlas == nullptr)
            continue;
        bool found = false;
        for (const auto& record : manager.GetAtlasMap())
            found = found || record.second == atlas;
        if (!found)
            Fail("a system writes into an atlas the manager released");
    }
}

void Frames(EnlightenRuntimeManager& manager, int count)
{
    for (int i = 0; i < count; ++i)
    {
        manager.Update();
        if (HLRTManager* kit = manager.GetUpdateManager())
            kit->Flush();
        CheckAtlases(manager);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartTarget(&Prepare, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputBytes in(data, size);
    const uint8_t counts = in.Byte();
    const int systemCount = counts & 7;
    const int atlasCount = (counts >> 3) & 3;
    const bool probeSet = (counts & 0x20) != 0;

    LightmapSettings* settings = CreateObjectOfClass<LightmapSettings>(CLASS_LightmapSettings);
    GetManagerContext().SetManager(ManagerContext::kLightmapSettings, settings);
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    for (int i = 0; i < atlasCount; ++i)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = in.Short() % 272 - 8;
        atlas.atlasHash.bytes[0] = in.Byte();
        atlas.firstSystemId = static_cast<int8_t>(in.Byte());
        mapping.m_SystemAtlases.push_back(atlas);
    }
    for (int i = 0; i < systemCount; ++i)
    {
        EnlightenSystemInformation system;
        const uint8_t which = in.Byte();
        const GIBakeResult* baked = which % 3 == 0 ? &s_Room : (which % 3 == 1 ? &s_Quad : nullptr);
        if (baked != nullptr)
        {
            system.inputSystemHash = baked->inputSystemHash;
            system.radiositySystemHash = baked->radiositySystemHash;
        }
        else
        {
            system.inputSystemHash.bytes[0] = which;
            system.radiositySystemHash.bytes[1] = which;
        }
        system.atlasIndex = static_cast<int8_t>(in.Byte());
        system.atlasOffsetX = in.Short();
        system.atlasOffsetY = in.Short();
        mapping.m_Systems.push_back(system);
    }
    if (probeSet)
        mapping.m_Probesets.push_back(s_Room.probeSets[0].hash);
    const int probeCount = in.Byte() % 16;
    const int offset = static_cast<int8_t>(in.Byte());
    LightProbes* probes = nullptr;
    if (probeCount > 0)
    {
        probes = CreateObjectOfClass<LightProbes>(CLASS_LightProbes);
        for (int i = 0; i < probeCount; ++i)
            probes->GetData().m_Positions.push_back(Vector3f(static_cast<float>(i), 0.0f, 0.0f));
        ProbeSetIndex set;
        set.m_Hash = s_Room.probeSets[0].hash;
        set.m_Offset = offset;
        set.m_Size = 5;
        probes->GetData().m_ProbeSets.push_back(set);
        settings->SetLightProbes(probes);
    }

    {
        EnlightenRuntimeManager manager;
        manager.SetProcessorCount(2);
        manager.LoadSystems(s_Folder);
        CheckAtlases(manager);
        Frames(manager, 2);
        manager.LoadSystems(s_Folder);
        Frames(manager, 1);
        if (!mapping.m_Systems.empty())
            mapping.m_Systems.erase(mapping.m_Systems.begin());
        manager.LoadSystems(s_Folder);
        Frames(manager, 1);
        mapping.m_Systems.clear();
        mapping.m_SystemAtlases.clear();
        mapping.m_Probesets.clear();
        manager.LoadSystems("");
        Frames(manager, 1);
        if (manager.GetUpdateManager() != nullptr && manager.GetUpdateManager()->GetSystemCount() != 0)
            Fail("systems stayed in the kit after an empty mapping");
        if (!manager.GetAtlasMap().empty())
            Fail("an atlas stayed after its systems left");
    }
    GetManagerContext().SetManager(ManagerContext::kLightmapSettings, nullptr);
    if (probes != nullptr)
        DeleteObject(probes);
    DeleteObject(settings);
    return 0;
}
