// One frame of the processing system that delivers 40 generated 256 x 256
// outputs (Update: the processed data adopted, each output uploaded into its
// procedural texture, the device fence asked for) against uploading the same
// 40 pixel blocks into 40 plain Texture2D through the same device call
// (Texture2D::LoadTexture2DWithMipSkip, in place as the procedural textures
// upload after their first output).
//
// Both run on a real OpenGL ES 3 device (llvmpipe here) when the machine has
// one; otherwise on the area's recording device, which both sides share.
// The computations run outside the timing: each iteration queues the 40
// materials again and runs the processing batch by hand (the system is made
// without its thread) before the timed frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Kits/Substance/Testing/SubstanceKitTestSupport.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"
#include "Runtime/Textures/Substance/SubstanceProcessingSystem.h"
#include "Runtime/Textures/Substance/Testing/ProceduralTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

using namespace proceduraltest;
using namespace substancetest;

namespace
{
const int kMaterials = SubstanceProcessingSystem::kMaxDeliveriesPerFrame;
const int kSizeLog2 = 8;
const int kSize = 1 << kSizeLog2;
const int kFrameLimit = 50;

// The world both benchmarks share, made once and kept until the program
// ends: the system without its thread, 40 materials over the kit's "Tiles"
// graph at 256 x 256 with one output each, and 40 plain textures holding a
// copy of each material's first output.
class DeliveryWorld : public ProceduralTest
{
public:
    void TestBody() override {}

    void Start()
    {
        SetUp();
        m_RealDevice = materialtest::OpenRealDeviceGLES(m_Real, m_GLES, 16, 16);
        m_System = SubstanceProcessingSystem::Create(false);
        m_System->SetCacheStore(nullptr);
        m_Archive = MakeArchive(TilesPackage(kSizeLog2, 7));
        for (int i = 0; i < kMaterials; ++i)
            m_Materials.push_back(TilesMaterial(("Bench" + std::to_string(i)).c_str()));
        for (ProceduralMaterial* material : m_Materials)
        {
            // Readable for the first delivery only, so that the plain
            // textures get the same pixels.
            material->SetFlags(material->GetFlags() | kProceduralReadable);
            material->AwakeFromLoad(kAwakeFromLoadFromFile);
        }
        for (int frame = 0; frame < kFrameLimit && !AllDelivered(); ++frame)
        {
            m_System->Update(0);
            m_System->ProcessBatch();
        }
        if (!AllDelivered())
        {
            m_Error = "the first outputs were not delivered";
            return;
        }
        for (ProceduralMaterial* material : m_Materials)
        {
            material->SetFlags(material->GetFlags() & ~kProceduralReadable);
            ProceduralTexture* texture = material->GetTextures()[0];
            if (texture->GetWidth() != kSize || texture->GetHeight() != kSize ||
                texture->GetBakedData().size() != static_cast<size_t>(kSize) * kSize * 4)
            {
                m_Error = "an output is not 256 x 256 RGBA32";
                return;
            }
            m_Blocks.push_back(texture->GetBakedData());
            Texture2D* plain = Make<Texture2D>(("Plain" + std::to_string(m_Plain.size())).c_str());
            m_Plain.push_back(plain);
        }
        // The plain textures' first upload makes their storage; the timed
        // ones replace the pixels in place.
        for (size_t i = 0; i < m_Plain.size(); ++i)
            UploadPlain(i, 2);
        // The fence the last delivery asked for.
        m_System->Update(0);
        m_System->ProcessBatch();
    }

    // The reverse of Start: the system's thread stopped and the system gone,
    // then what the world made deleted while the real device is current
    // (the textures give their device records back to it), then the devices.
    void Stop()
    {
        if (m_System != nullptr)
            m_System->WaitForIdle();
        SubstanceProcessingSystem::Destroy();
        m_System = nullptr;
        // The plain textures' pixels went to the device past the textures
        // (UploadPlain), which therefore do not free them themselves.
        if (HasGfxDevice())
        {
            for (Texture2D* plain : m_Plain)
                GetGfxDevice().FreeTexture(plain->GetTextureID());
        }
        DeleteMade();
        m_Materials.clear();
        m_Plain.clear();
        m_GLES.reset();
        ProceduralTest::TearDown();
        m_Real.reset();
    }

    // The 40 computations of the next frame, done and their results posted.
    bool PrepareFrame()
    {
        for (ProceduralMaterial* material : m_Materials)
        {
            material->SetFlags(material->GetFlags() | kProceduralRegenerateAll);
            material->QueueGeneration();
        }
        m_System->Update(0);
        m_System->ProcessBatch();
        for (ProceduralMaterial* material : m_Materials)
        {
            if (material->GetPendingComputations() != 1)
                return false;
        }
        return m_System->GetUndeliveredOutputs() == 0;
    }

    bool AllDelivered() const
    {
        for (ProceduralMaterial* material : m_Materials)
        {
            if (material->GetPendingComputations() != 0 ||
                material->GetTextures()[0]->GetOutputInfo().dataState != kProceduralDataGenerated)
                return false;
        }
        return m_System->GetUndeliveredOutputs() == 0;
    }

    void UploadPlain(size_t i, uint32_t uploadKind)
    {
        Texture2D* plain = m_Plain[i];
        const std::vector<uint8_t>& block = m_Blocks[i];
        // The colour space the texture itself gives the device.
        const int colorSpace = GetActiveColorSpace() == 1 ? plain->GetStoredColorSpace() : 0;
        Texture2D::LoadTexture2DWithMipSkip(GetGfxDevice(), plain->GetTextureID(), block.data(),
                                            static_cast<int>(block.size()), kSize, kSize, 1, kTexFormatRGBA32,
                                            uploadKind, plain->GetUsageMode(), colorSpace,
                                            Texture::GetGlobalMipReduction());
    }

    SubstanceProcessingSystem& System() { return *m_System; }
    size_t PlainCount() const { return m_Plain.size(); }
    const std::string& Error() const { return m_Error; }
    bool RealDevice() const { return m_RealDevice; }

private:
    // A material over the shared package, its inputs as the package has
    // them, one texture for the checker output; not yet awakened.
    ProceduralMaterial* TilesMaterial(const char* name)
    {
        ProceduralTexture* texture = MakeTexture((std::string(name) + "Checker").c_str(), kCheckerOutput);
        texture->GetOutputInfo().alphaSourceIsGrayscale = false;
        std::vector<SubstanceInput> inputs;
        std::vector<substance::PackageFormat::Graph> graphs;
        const dynamic_array<uint8_t>& bytes = m_Archive->GetPackageBytes();
        substance::PackageFormat::ReadPackage(bytes.data(), bytes.size(), graphs);
        for (size_t i = 0; i < graphs[0].inputs.size(); ++i)
        {
            SubstanceInput input = MakeInput(graphs[0].inputs[i].name.c_str(), (int32_t)graphs[0].inputs[i].type);
            input.internalIdentifier = graphs[0].inputs[i].uid;
            input.internalIndex = (uint32_t)i;
            for (int c = 0; c < 4; ++c)
                input.value.scalar[c] = graphs[0].inputs[i].defaults[c];
            input.flags = kInputDirty;
            input.alteredTexturesUID.insert(kCheckerOutput);
            inputs.push_back(input);
        }
        ProceduralMaterial* material = MakeMaterial(name, kLoadingGenerate, {texture}, inputs, m_Archive);
        material->GetData().m_PrototypeName = "Tiles";
        material->SetFlags(kProceduralRegenerateAll);
        return material;
    }

    std::unique_ptr<glestest::RealDeviceGLES> m_Real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> m_GLES;
    bool m_RealDevice = false;
    SubstanceProcessingSystem* m_System = nullptr;
    SubstanceArchive* m_Archive = nullptr;
    std::vector<ProceduralMaterial*> m_Materials;
    std::vector<std::vector<uint8_t>> m_Blocks;
    std::vector<Texture2D*> m_Plain;
    std::string m_Error;
};

DeliveryWorld& World()
{
    static DeliveryWorld* world = [] {
        auto* made = new DeliveryWorld();
        made->Start();
        TearDownAtBenchmarkProgramEnd([made] {
            made->Stop();
            delete made;
        });
        return made;
    }();
    return *world;
}

void BM_ProceduralDelivery_FortyOutputs256InOneFrame(benchmark::State& state)
{
    DeliveryWorld& world = World();
    if (!world.Error().empty())
    {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    state.SetLabel(world.RealDevice() ? "OpenGL ES" : "recording device");
    for (auto _ : state)
    {
        state.PauseTiming();
        const bool prepared = world.PrepareFrame();
        state.ResumeTiming();
        if (!prepared)
        {
            state.SkipWithError("the 40 computations did not post their outputs");
            break;
        }
        world.System().Update(0);
        state.PauseTiming();
        const bool delivered = world.AllDelivered();
        state.ResumeTiming();
        if (!delivered)
        {
            state.SkipWithError("the frame did not deliver all 40 outputs");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMaterials * kSize * kSize * 4);
}
// Each iteration computes 40 outputs outside the timing; a fixed count keeps
// the run short.
BENCHMARK(BM_ProceduralDelivery_FortyOutputs256InOneFrame)->Iterations(40);

void BM_ProceduralDelivery_SamePixelsIntoFortyPlainTextures(benchmark::State& state)
{
    DeliveryWorld& world = World();
    if (!world.Error().empty())
    {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    state.SetLabel(world.RealDevice() ? "OpenGL ES" : "recording device");
    for (auto _ : state)
    {
        for (size_t i = 0; i < world.PlainCount(); ++i)
            world.UploadPlain(i, 0);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMaterials * kSize * kSize * 4);
}
BENCHMARK(BM_ProceduralDelivery_SamePixelsIntoFortyPlainTextures);
}  // namespace
