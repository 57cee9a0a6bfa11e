// libFuzzer target for the GI kit's data readers: the input's first byte
// picks the reader (bits 0-2: input workspace, radiosity core, probe-set
// core, cluster albedo data, visibility data, texel block, RGBX texture,
// probe positions) and, for the block containers, whether the engine's mask
// or every block is loaded (bit 3); the rest is the file. An object a reader
// accepts is checked: its blocks hold data exactly when their length is
// positive, and no block, texel or position count reaches past the input.
// Inputs are bounded by the run's -max_len (run-fuzz.sh gives 16384 bytes),
// and every length is checked against the bytes left before it is
// allocated, so no input makes a reader allocate more than it holds.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes the bake tool's sample-room files under each reader's option byte,
// then runs as usual.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/GeoRGBXTexture.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIKitHost.h"
#include "Runtime/GI/Enlighten/GITexelBlock.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Tools/Fuzz/FuzzSupport.h"
#include "Tools/GIBake/GIBake.h"

using namespace fuzzsupport;

namespace
{
void QuietKit(Geo::MessageSeverity, const char*) {}

void CheckBlock(const Enlighten::DataBlock& block, size_t size, const char* what)
{
    if (block.m_Length < 0 || static_cast<size_t>(block.m_Length) > size)
        Fail("a block's length reaches past the input", what);
    if ((block.m_DataStart != nullptr) != (block.m_Length > 0))
        Fail("a block's data does not match its length", what);
}

int WriteSeeds(const char* folder)
{
    GIBakeScene scene = MakeGISampleRoom();
    // Small enough for the run's input limit.
    for (GIBakeQuad& quad : scene.quads)
    {
        quad.pointsU = 2;
        quad.pointsV = 2;
    }
    scene.outputWidth = 0;
    scene.raysPerPoint = 16;
    scene.probeSets[0].raysPerProbe = 16;
    GIBakeResult room;
    std::string error;
    if (!BakeGIScene(scene, room, error))
        Fail(error.c_str(), "baking the seeds");
    const std::vector<uint8_t>* files[] = {&room.iws, &room.rsc, &room.probeSets[0].rpc, &room.caw,
                                           &room.vis, &room.ecm, &room.rgb, &room.probeSets[0].pos};
    int written = 0;
    for (uint8_t reader = 0; reader < 8; ++reader)
    {
        std::vector<uint8_t> seed(1, reader);
        seed.insert(seed.end(), files[reader]->begin(), files[reader]->end());
        written += WriteSeedFile(std::string(folder) + "/seed-gi-reader" + std::to_string(reader) + ".bin", seed) ? 1 : 0;
    }
    return written;
}

void Prepare()
{
    InstallGIKitHost();
    Geo::SetMessageHandler(&QuietKit);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (StartTarget(&Prepare, &WriteSeeds), true);
    (void)started;
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    const uint8_t* file = data + 1;
    const size_t length = size - 1;
    const bool allBlocks = (options & 8) != 0;
    Geo::MemoryStream stream(file, length);
    switch (options & 7)
    {
        case 0:
        {
            Enlighten::InputWorkspace* object = ReadGIInputWorkspace(stream, allBlocks ? Enlighten::kAllBlocks : kGIInputWorkspaceMask);
            if (object != nullptr)
            {
                for (const Enlighten::DataBlock* block : {&object->m_Points, &object->m_SkyTransfer, &object->m_SystemInfo, &object->m_PointTexels})
                    CheckBlock(*block, length, "input workspace");
            }
            Enlighten::ReleaseInputWorkspace(object);
            break;
        }
        case 1:
        {
            Enlighten::RadSystemCore* object = ReadGIRadSystemCore(stream, allBlocks ? Enlighten::kAllBlocks : kGIRadSystemCoreMask);
            if (object != nullptr)
            {
                for (const Enlighten::DataBlock* block : {&object->m_FormFactors, &object->m_TexelWeights, &object->m_BakeStatistics})
                    CheckBlock(*block, length, "radiosity core");
                if (!allBlocks && object->m_BakeStatistics.m_DataStart != nullptr)
                    Fail("the engine's mask loaded the skipped block");
            }
            Enlighten::ReleaseRadSystemCore(object);
            break;
        }
        case 2:
        {
            Enlighten::RadProbeSetCore* object = ReadGIRadProbeSetCore(stream, allBlocks ? Enlighten::kAllBlocks : kGIRadProbeSetCoreMask);
            if (object != nullptr)
            {
                for (const Enlighten::DataBlock* block : {&object->m_EntryOffsets, &object->m_Entries, &object->m_SkyTransfer,
                                                          &object->m_ProbeInfo, &object->m_BakeStatistics})
                    CheckBlock(*block, length, "probe-set core");
            }
            Enlighten::ReleaseRadProbeSetCore(object);
            break;
        }
        case 3:
        {
            Enlighten::ClusterAlbedoWorkspaceMaterialData* object = ReadGIClusterAlbedoWorkspaceMaterialData(stream);
            if (object != nullptr)
            {
                CheckBlock(object->m_AlbedoLayout, length, "cluster albedo data");
                CheckBlock(object->m_AlbedoWeights, length, "cluster albedo data");
            }
            Enlighten::ReleaseClusterAlbedoWorkspaceMaterialData(object);
            break;
        }
        case 4:
        {
            Enlighten::VisibilityData* object = ReadGIVisibilityData(stream);
            if (object != nullptr && (object->m_Length < 0 || static_cast<size_t>(object->m_Length) > length))
                Fail("the visibility data reaches past the input");
            Enlighten::ReleaseVisibilityData(object);
            break;
        }
        case 5:
        {
            GITexelBlock* block = GITexelBlock::Create(0, 0);
            if (block->Read(stream) && block->data != nullptr &&
                static_cast<uint64_t>(block->width) * static_cast<uint64_t>(block->height) * 4u > length)
                Fail("the texel block reaches past the input");
            GITexelBlock::Release(block);
            break;
        }
        case 6:
        {
            Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
            if (texture->ReadFromStream(stream) &&
                static_cast<uint64_t>(texture->GetWidth()) * static_cast<uint64_t>(texture->GetHeight()) * 4u > length)
                Fail("the RGBX texture reaches past the input");
            texture->Release();
            break;
        }
        default:
        {
            ProbeSetPositions* positions = ProbeSetPositions::Create();
            if (positions->Read(stream) && positions->GetPositions().size() * 16u > length)
                Fail("the probe positions reach past the input");
            ProbeSetPositions::Destroy(positions);
            break;
        }
    }
    return 0;
}
