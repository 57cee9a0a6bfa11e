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
#include <utility>
#include <vector>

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
        Object* shape = CreateObjectOfClass<Object>(classID);
        BuildObjectTypeTree(*shape, *trees[slot], kNoTransferOptions);
        DeleteObject(shape);
    }
    return *trees[slot];
}

void Read(Object& object, const uint8_t* data, size_t size, Reader reader)
{
    ReadObject(object, StoredTree(object.GetClassID()), data, size, reader);
}

[[noreturn]] void CheckFailed(const char* what)
{
    Fail(what, "lighting asset check failed");
}

void CheckProbes(const LightProbes& probes)
{
    const LightProbeData& data = probes.GetData();
    const char* reason = "";
    if (!data.Validate(probes.GetBakedCoefficients().size(), probes.GetBakedLightOcclusion().size(), reason))
        CheckFailed(reason);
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
                CheckFailed("the walk left the cells");
        }
    }
}

void CheckSettings(const LightmapSettings& settings)
{
    const char* reason = "";
    if (!settings.GetEnlightenSceneMapping().Validate(reason))
        CheckFailed(reason);
    if (settings.GetSharedData().m_LightmapTextureIDs.size() != 0 &&
        settings.GetSharedData().m_LightmapTextureIDs.size() != settings.GetLightmaps().size())
        CheckFailed("texture IDs out of step");
}

void Check(Object& object)
{
    if (object.GetClassID() == CLASS_LightProbes)
        CheckProbes(static_cast<LightProbes&>(object));
    else
        CheckSettings(static_cast<LightmapSettings&>(object));
}

// The stored bytes as a byte-swapped reader expects them: every 32-bit
// word reversed (what the writer stores is whole words).
std::vector<uint8_t> SwapWords(std::vector<uint8_t> bytes)
{
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
    return bytes;
}

// One small valid object of each class, written for every reader.
int WriteSeeds(const char* folder)
{
    LightProbes* probes = CreateObjectOfClass<LightProbes>(CLASS_LightProbes);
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

    LightmapSettings* settings = CreateObjectOfClass<LightmapSettings>(CLASS_LightmapSettings);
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
    int written = 0;
    for (int kind = 0; kind < 2; ++kind)
    {
        // The class in bit 0, the reader above it.
        const std::vector<uint8_t> bytes = WriteObject(*objects[kind]);
        const std::vector<uint8_t> swapped = SwapWords(bytes);
        written += WriteReaderSeeds(folder, kind == 0 ? "probes" : "settings", bytes, &swapped,
                                    static_cast<uint8_t>(kind), 1);
    }
    DeleteObject(probes);
    DeleteObject(settings);
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget([] { RegisterClasses({&LightProbes::RegisterClass, &LightmapSettings::RegisterClass}); },
                &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int32_t classID = (data[0] & 1) == 0 ? CLASS_LightProbes : CLASS_LightmapSettings;
    const Reader reader = ReaderFromBits(data[0] >> 1);
    Object* object = CreateObjectOfClass<Object>(classID);
    Read(*object, data + 1, size - 1, reader);
    Check(*object);
    // What was read writes and reads back to the same state.
    const std::vector<uint8_t> written = WriteObject(*object);
    Object* again = CreateObjectOfClass<Object>(classID);
    Read(*again, written.data(), written.size(), kReaderBinary);
    Check(*again);
    if (WriteObject(*again) != written)
        CheckFailed("a written object did not read back the same");
    DeleteObject(object);
    DeleteObject(again);
    return 0;
}
