// libFuzzer target for the procedural kit's readers and the output cache's
// file reader. The first byte picks what the rest is: 0 a package (pushed
// into a linker, linked with an output of every graph output, and computed
// at a small size), 1 linked data (opened as an engine handle, its outputs
// pushed and computed), 2 a cache file (read as a material's cached output).
// Nothing may be read past the input; what was accepted must compute.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes the kit's sample package and its linked data there.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kits/Substance/Substance.h"
#include "Kits/Substance/Testing/SubstanceKitTestSupport.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Textures/Substance/SubstanceOutputCache.h"
#include "Runtime/Textures/Substance/Testing/SubstanceHostTestSupport.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;
using namespace substance;
using namespace substancetest;

namespace
{
std::string gFolder;

void ComputeAll(const uint8_t* linkedBytes, uint32_t size)
{
    std::vector<uint64_t> aligned((size + 7) / 8 + 1);
    if (size != 0)
        std::memcpy(aligned.data(), linkedBytes, size);
    Collected collected;
    EngineCallbacks callbacks = CollectingCallbacks(collected);
    // Image inputs read a pattern of their size.
    callbacks.inputImage = [](EngineHandle*, uint32_t, const uint8_t*, int width, int height, uint8_t* pixels, void*) {
        for (size_t i = 0; i < static_cast<size_t>(width) * height * 4; ++i)
            pixels[i] = static_cast<uint8_t>(i * 7);
        return true;
    };
    EngineContext* context = EngineContextCreate(callbacks);
    EngineHandle* handle = nullptr;
    if (HandleInit(&handle, context, aligned.data(), size, nullptr) == kOk)
    {
        // Small outputs only: every size input to 2 x 2; every image input
        // gets a descriptor.
        InputDesc input;
        for (uint32_t i = 0; HandleGetInputDesc(handle, i, &input) == kOk; ++i)
        {
            if (std::string(input.name) == "$outputsize" && input.type == 8)
            {
                const int32_t size2[2] = {1, 1};
                HandlePushSetInput(handle, 0, i, 8, size2, nullptr);
            }
            else if (input.type == kInputTypeImage)
            {
                const uint8_t descriptor[kImageDescriptorSize] = {};
                HandlePushSetInput(handle, 0, i, kInputTypeImage, descriptor, nullptr);
            }
        }
        OutputDesc output;
        for (uint32_t i = 0; i < 8 && HandleGetOutputDesc(handle, i, &output) == kOk; ++i)
            HandlePushOutputs(handle, kPushOutputsByUID, &output.uid, 1, nullptr);
        HandleStart(handle, 0);
        HandleRelease(handle);
    }
    EngineContextRelease(context);
}

void RunPackage(const uint8_t* data, size_t size)
{
    LinkerContext* context = nullptr;
    LinkerHandle* handle = nullptr;
    LinkerContextInit(&context, kLinkerApiVersion, kLinkerEngineIdentifier);
    LinkerHandleInit(&handle, context);
    if (LinkerHandlePushAssemblyMemory(handle, data, static_cast<uint32_t>(size)) == kOk)
    {
        std::vector<PackageFormat::Graph> graphs;
        if (!PackageFormat::ReadPackage(data, size, graphs))
            Fail("the linker took a package the reader refuses");
        for (const PackageFormat::Graph& graph : graphs)
            for (const PackageFormat::Output& output : graph.outputs)
            {
                uint32_t uid = 0;
                if (LinkerHandleCreateOutputCopy(handle, &uid, 0, 0, 2, Straight(output.uid)) == kOk)
                    LinkerHandleSelectOutputs(handle, kSelectSelect, uid);
            }
        const uint8_t* bytes = nullptr;
        uint32_t linkedSize = 0;
        if (LinkerHandleLink(handle, &bytes, &linkedSize) == kOk)
            ComputeAll(bytes, linkedSize);
    }
    LinkerHandleRelease(handle);
    LinkerContextRelease(context);
}

void RunCacheFile(const uint8_t* data, size_t size)
{
    const std::string path = gFolder + "/1.cache";
    if (!WriteBytesToFile(data, size, path.c_str()))
        return;
    substancehosttest::RecordingHost host;
    ProceduralMaterialData material;
    SubstanceOutputInfo info;
    info.textureID = 5;
    info.substanceTextureUID = static_cast<uint64_t>(1) << 32;
    info.textureFormat = kTexFormatRGBA32;
    info.mipmaps = 0;
    SubstanceOutputMap loaded;
    std::string read;
    if (ReadCachedOutput(material, read, loaded, gFolder, info, host, false))
    {
        const SubstanceOutputRecord& record = loaded[5];
        const uint64_t bytes = SubstanceOutputPixelSize(record);
        volatile uint8_t sink = 0;
        for (uint64_t i = 0; i < bytes; i += 64)
            sink = sink ^ record.pixels[i];
    }
    substancehosttest::RecordingHost::Free(loaded);
}

int WriteSeeds(const char* folder)
{
    int written = 0;
    std::vector<uint8_t> package = TilesPackage(3, 1);
    package.insert(package.begin(), 0);
    written += WriteSeedFile(std::string(folder) + "/seed-package.bin", package) ? 1 : 0;
    LinkRun run(TilesPackage(3, 1), {Straight(kCheckerOutput), Straight(kNormalOutput)}, 0);
    std::vector<uint8_t> linked(run.bytes, run.bytes + run.size);
    linked.insert(linked.begin(), 1);
    written += WriteSeedFile(std::string(folder) + "/seed-linked.bin", linked) ? 1 : 0;
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget([] {
        CreateFileSystem();
        char pattern[] = "/tmp/quarn-substance-fuzz-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            gFolder = pattern;
    }, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    switch (data[0] % 3)
    {
        case 0: RunPackage(data + 1, size - 1); break;
        case 1: ComputeAll(data + 1, static_cast<uint32_t>(size - 1)); break;
        default: RunCacheFile(data + 1, size - 1); break;
    }
    return 0;
}
