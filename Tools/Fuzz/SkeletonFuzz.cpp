// libFuzzer target for the skeleton-animation kit's readers: the input is a
// skeleton JSON file and an atlas text file (files are untrusted: any
// bytes). Its first byte splits the rest: the first (byte * length / 255)
// bytes are the skeleton, the others the atlas. Each reader must accept or
// refuse without a fault, and a refusal leaves its output empty with a
// reason. When both are accepted and every attachment finds its region, the
// skeleton plays each animation for a few steps and builds its mesh, whose
// triangles must index its vertices and whose channels must agree in length.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Kits/Skeleton/SkeletonAnimationState.h"
#include "Kits/Skeleton/SkeletonData.h"
#include "Kits/Skeleton/SkeletonPose.h"
#include "Kits/Skeleton/Testing/SkeletonTestFiles.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
std::vector<uint8_t> SkeletonSeed(const std::string& json, const std::string& atlas)
{
    std::vector<uint8_t> bytes;
    const size_t total = json.size() + atlas.size();
    bytes.push_back(static_cast<uint8_t>(total > 0 ? (json.size() * 255 + total - 1) / total : 0));
    bytes.insert(bytes.end(), json.begin(), json.end());
    bytes.insert(bytes.end(), atlas.begin(), atlas.end());
    return bytes;
}

int WriteSeeds(const char* folder)
{
    const std::string json = skeltest::SmallSkeletonJson();
    const std::string atlas = skeltest::SmallAtlas();
    int written = 0;
    written += WriteSeedFile(std::string(folder) + "/seed-small", SkeletonSeed(json, atlas)) ? 1 : 0;
    written += WriteSeedFile(std::string(folder) + "/seed-json-only", SkeletonSeed(json, "")) ? 1 : 0;
    written += WriteSeedFile(std::string(folder) + "/seed-atlas-only", SkeletonSeed("", atlas)) ? 1 : 0;
    return written;
}

void CheckMesh(const skel::SkeletonMesh& mesh)
{
    const size_t count = mesh.VertexCount();
    if (mesh.positions.size() != count * 3 || mesh.uvs.size() != count * 2 || mesh.colors.size() != count * 4)
        Fail("the mesh's channels differ in length");
    if (mesh.triangles.size() % 3 != 0)
        Fail("the mesh's triangles are not in threes");
    for (int32_t index : mesh.triangles)
        if (index < 0 || static_cast<size_t>(index) >= count)
            Fail("a triangle indexes a vertex that is not there");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget(nullptr, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t rest = size - 1;
    const size_t split = static_cast<size_t>(data[0]) * rest / 255;
    const char* text = reinterpret_cast<const char*>(data + 1);

    auto skeleton = std::make_shared<skel::SkeletonData>();
    auto atlas = std::make_shared<skel::AtlasData>();
    std::string skeletonError, atlasError;
    const bool skeletonRead = skel::ReadSkeletonJson(text, split, *skeleton, skeletonError);
    const bool atlasRead = skel::ReadAtlas(text + split, rest - split, *atlas, atlasError);
    if (!skeletonRead && (skeletonError.empty() || !skeleton->bones.empty() || !skeleton->animations.empty()))
        Fail("a refused skeleton left data or no reason");
    if (!atlasRead && (atlasError.empty() || !atlas->pages.empty() || !atlas->regions.empty()))
        Fail("a refused atlas left data or no reason");
    if (!skeletonRead || !atlasRead)
        return 0;

    std::string error;
    std::unique_ptr<skel::SkeletonPose> pose = skel::SkeletonPose::Create(skeleton, atlas, error);
    if (pose == nullptr)
    {
        if (error.empty())
            Fail("a refused pose gave no reason");
        return 0;
    }
    skel::SkeletonAnimationState state(skeleton);
    skel::SkeletonMesh mesh;
    pose->BuildMesh(mesh);
    CheckMesh(mesh);
    const size_t animations = std::min<size_t>(skeleton->animations.size(), 8);
    for (size_t a = 0; a < animations; ++a)
    {
        state.SetAnimation(0, static_cast<int32_t>(a), a % 2 == 0);
        state.AddAnimation(0, static_cast<int32_t>((a + 1) % skeleton->animations.size()), false, 0.0f);
        for (int step = 0; step < 4; ++step)
        {
            state.Update(0.3f);
            state.Deliver([](const skel::StateEvent&) {});
            state.Apply(*pose);
            pose->UpdateWorldTransform();
            pose->BuildMesh(mesh);
            CheckMesh(mesh);
        }
    }
    return 0;
}
