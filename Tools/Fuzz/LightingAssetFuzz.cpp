// libFuzzer target for the readers of the baked lighting assets: the input
// is one selector byte (bit 0: LightProbes or LightmapSettings; bits 1-2:
// binary, byte-swapped, tree-guided or tree-guided swapped reader) and the
// stored fields. After a read the object must hold together: every cell and
// neighbour index of the light probes in range and the walk safe from any
// start, the scene mapping's cross indices in range; then it is written back
// and read again.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes inputs of both classes for every reader there, then runs as
// usual. Built and run by run-fuzz.sh.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
const TypeTree& StoredTree(int32_t classID)
{
    static TypeTree* trees[2] = {nullptr, nullptr};
    const int slot = classID == CLASS_LightProbes ? 0 : 1;
    if (trees[slot] == nullptr)
    {
        trees[slot] = new TypeTree();
        Object* shape = ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject,
                                                    ObjectCreationMode::CreateDefault);
        BuildObjectTypeTree(*shape, *trees[slot], kNoTransferOptions);
        DeleteObject(shape);
    }
    return *trees[slot];
}

void Read(Object& object, const uint8_t* data, size_t size, Reader reader)
{
    ReadObject(object, StoredTree(object.GetClassID()), data, size, reader);
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "lighting asset check failed: %s\n", what);
    std::abort();
}

void CheckProbes(const LightProbes& probes)
{
    const LightProbeData& data = probes.GetData();
    const char* reason = "";
    if (!data.Validate(probes.GetBakedCoefficients().size(), probes.GetBakedLightOcclusion().size(), reason))
        Fail(reason);
    // The walk from a few starts, inside and outside.
    const int32_t count = static_cast<int32_t>(data.m_Tetrahedralization.m_Tetrahedra.size());
    const Vector3f points[] = {Vector3f(0, 0, 0), Vector3f(1e3f, -2.5f, 7), Vector3f(-0.5f, 0.25f, 3)};
    for (const Vector3f& point : points)
    {
        for (int32_t start : {-1, 0, count / 2, count})
        {
            int32_t cell = start;
            Vector4f weights;
            float t = 0;
            data.FindTetrahedron(point, cell, weights, t);
            if (count > 0 && (cell < 0 || cell >= count))
                Fail("the walk left the cells");
        }
    }
}

void CheckSettings(const LightmapSettings& settings)
{
    const char* reason = "";
    if (!settings.GetEnlightenSceneMapping().Validate(reason))
        Fail(reason);
    if (settings.GetSharedData().m_LightmapTextureIDs.size() != 0 &&
        settings.GetSharedData().m_LightmapTextureIDs.size() != settings.GetLightmaps().size())
        Fail("texture IDs out of step");
}

void Check(Object& object)
{
    if (object.GetClassID() == CLASS_LightProbes)
        CheckProbes(static_cast<LightProbes&>(object));
    else
        CheckSettings(static_cast<LightmapSettings&>(object));
}

// One small valid object of each class, written for every reader.
void WriteSeeds(const char* folder)
{
    LightProbes* probes = static_cast<LightProbes*>(
        ClassRegistry::CreateObject(CLASS_LightProbes, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    LightProbeData& data = probes->GetData();
    for (int i = 0; i < 4; ++i)
    {
        data.m_Positions.push_back(Vector3f(i & 1 ? 1.0f : 0.0f, i & 2 ? 1.0f : 0.0f, i == 3 ? 1.0f : 0.0f));
        data.m_Tetrahedralization.m_HullRays.push_back(Vector3f(0, 0, 1));
        probes->GetBakedCoefficients().push_back(SphericalHarmonicsL2());
        probes->GetBakedLightOcclusion().push_back(LightProbeOcclusion());
    }
    Tetrahedron inner;
    for (int i = 0; i < 4; ++i)
    {
        inner.indices[i] = i;
        inner.neighbors[i] = 1;
    }
    Tetrahedron hull = inner;
    hull.indices[3] = -1;
    hull.neighbors[3] = 0;
    data.m_Tetrahedralization.m_Tetrahedra.push_back(inner);
    data.m_Tetrahedralization.m_Tetrahedra.push_back(hull);
    data.m_ProbeSets.push_back(ProbeSetIndex());
    data.m_NonTetrahedralizedProbeSetIndexMap.push_back(ProbeSetHashIndexPair());

    LightmapSettings* settings = static_cast<LightmapSettings*>(ClassRegistry::CreateObject(
        CLASS_LightmapSettings, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    mapping.m_Renderers.push_back(EnlightenRendererInformation());
    EnlightenSystemInformation system;
    system.rendererSize = 1;
    mapping.m_Systems.push_back(system);
    mapping.m_Probesets.push_back(Hash128());
    mapping.m_SystemAtlases.push_back(EnlightenSystemAtlasInformation());
    mapping.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation());
    dynamic_array<LightmapData> lightmaps;
    lightmaps.push_back(LightmapData());
    settings->AppendLightmaps(1, lightmaps);

    Object* objects[2] = {probes, settings};
    for (int kind = 0; kind < 2; ++kind)
    {
        std::vector<uint8_t> bytes = WriteObject(*objects[kind]);
        for (int reader = 0; reader < 4; ++reader)
        {
            std::vector<uint8_t> input;
            input.push_back(static_cast<uint8_t>(kind | (reader << 1)));
            const bool swap = ReaderIsBigEndian(static_cast<Reader>(reader));
            for (size_t i = 0; i < bytes.size(); i += 4)
            {
                for (int k = 0; k < 4 && i + k < bytes.size(); ++k)
                    input.push_back(bytes[swap ? i + 3 - k : i + k]);
            }
            const std::string path = std::string(folder) + "/seed-" + (kind == 0 ? "probes" : "settings") + "-reader" +
                                     std::to_string(reader) + ".bin";
            WriteSeedFile(path, input);
        }
    }
    DeleteObject(probes);
    DeleteObject(settings);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Thread::SetMainThreadID();
    InitMainThreadMemory();
    ExecuteRuntimeInitializations();
    ClassRegistry::ExchangeTables(ClassRegistry::CreateTables());
    LightProbes::RegisterClass();
    LightmapSettings::RegisterClass();
    ClassRegistry::BuildDerivedRanges();
    if (const char* folder = std::getenv("QUARN_FUZZ_WRITE_SEEDS"))
        WriteSeeds(folder);
    // Refusals log; the console would slow every run down.
    SetConsolePrintHook(&QuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int32_t classID = (data[0] & 1) == 0 ? CLASS_LightProbes : CLASS_LightmapSettings;
    const Reader reader = ReaderFromBits(data[0] >> 1);
    Object* object = ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject,
                                                 ObjectCreationMode::CreateDefault);
    Read(*object, data + 1, size - 1, reader);
    Check(*object);
    // What was read writes and reads back to the same state.
    const std::vector<uint8_t> written = WriteObject(*object);
    Object* again = ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject,
                                                ObjectCreationMode::CreateDefault);
    Read(*again, written.data(), written.size(), kReaderBinary);
    Check(*again);
    if (WriteObject(*again) != written)
        Fail("a written object did not read back the same");
    DeleteObject(object);
    DeleteObject(again);
    return 0;
}
