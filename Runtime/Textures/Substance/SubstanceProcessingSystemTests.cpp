// The processing system with its real processing thread: queueing and
// merging, linking then computing, delivery over frames with the fence,
// errors, texture inputs, waiting, and the engine resource tables. Every
// wait is bounded by the system's own WaitForIdle limit or a frame count.
#include "Runtime/Textures/Substance/SubstanceProcessingSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "Kits/Substance/Testing/SubstanceKitTestSupport.h"
#include "Tools/DataBuilder/SubstancePackageBuilder.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Substance/Testing/ProceduralTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

using namespace proceduraltest;
using namespace substancetest;

namespace
{
// Each test gets a system of its own that has a processing thread and no cache store. A test that
// needs to step through the work destroys it, creates another with Create(false), and then calls
// ProcessBatch itself after each Update.
class Procedural_System : public ProceduralTest
{
protected:
    void SetUp() override
    {
        // The base goes first: it registers the classes and installs the journalling services, and
        // the system is created over that environment.
        ProceduralTest::SetUp();
        m_System = SubstanceProcessingSystem::Create(true);
        m_System->SetCacheStore(nullptr);
    }
    void TearDown() override
    {
        // Requests still outstanding are finished before the system goes away. The materials and
        // textures they refer to are deleted only later, by the base's TearDown.
        if (m_System != nullptr)
            m_System->WaitForIdle();
        SubstanceProcessingSystem::Destroy();
        ProceduralTest::TearDown();
    }

    // A material over the kit's "Tiles" graph (16 x 16), its inputs as the
    // package has them, one texture per output UID; not yet awakened.
    ProceduralMaterial* TilesMaterial(const char* name, int32_t behavior, std::vector<uint32_t> outputs)
    {
        // Built on first use and shared by all materials of one test. MakeArchive tracks it, so
        // the base deletes it with the other objects.
        if (m_Archive == nullptr)
            m_Archive = MakeArchive(TilesPackage(4, 7));
        std::vector<ProceduralTexture*> textures;
        for (uint32_t uid : outputs)
        {
            ProceduralTexture* texture = MakeTexture((std::string(name) + std::to_string(uid)).c_str(), uid);
            texture->GetOutputInfo().alphaSourceIsGrayscale = false;
            textures.push_back(texture);
        }
        std::vector<SubstanceInput> inputs;
        std::vector<substance::PackageFormat::Graph> graphs;
        // The inputs are read back from the package bytes rather than listed here, so identifiers,
        // types and defaults can't drift from what the package holds. The loop below takes the
        // first graph, which has to be the one named by m_PrototypeName.
        const dynamic_array<uint8_t>& bytes = m_Archive->GetPackageBytes();
        substance::PackageFormat::ReadPackage(bytes.data(), bytes.size(), graphs);
        for (size_t i = 0; i < graphs[0].inputs.size(); ++i)
        {
            SubstanceInput input = MakeInput(graphs[0].inputs[i].name.c_str(), (int32_t)graphs[0].inputs[i].type);
            input.internalIdentifier = graphs[0].inputs[i].uid;
            // The index is the input's position in the graph's own list, so the order of this loop
            // matters.
            input.internalIndex = (uint32_t)i;
            for (int c = 0; c < 4; ++c)
                input.value.scalar[c] = graphs[0].inputs[i].defaults[c];
            // MakeInput leaves the flags at 0, so the dirty bit has to be set after it.
            input.flags = kInputDirty;
            // Every input is declared to alter every listed output, so a change to any one of them
            // concerns all the textures of the material.
            input.alteredTexturesUID.insert(outputs.begin(), outputs.end());
            inputs.push_back(input);
        }
        ProceduralMaterial* material = MakeMaterial(name, behavior, textures, inputs, m_Archive);
        material->GetData().m_PrototypeName = "Tiles";
        // As every read leaves it: all outputs regenerated at first.
        material->SetFlags(kProceduralRegenerateAll);
        return material;
    }

    // Frames until idle (at most `limit`); how many it took.
    int FramesUntilIdle(int limit = 2000)
    {
        // Reaching the limit is not reported as a failure, so a caller that depends on idleness
        // checks IsBusy afterwards. Only Update is called here: with a system made by
        // Create(false) nobody would process the batches, and those tests run their own loop.
        int frames = 0;
        while (m_System->IsBusy() && frames < limit)
        {
            m_System->Update(0);
            ++frames;
            // Gives the processing thread time to work. Without the pause the 2000 frames could be
            // used up before it has finished a single batch; with it they last at least 0.4
            // seconds.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return frames;
    }

    // Has to be reassigned whenever a test destroys the system and creates another, because
    // TearDown waits through this pointer.
    SubstanceProcessingSystem* m_System = nullptr;
    SubstanceArchive* m_Archive = nullptr;
};
}  // namespace

TEST_F(Procedural_System, AMaterialGeneratedWhenLoadedIsLinkedComputedAndDeliveredIntoItsTextures)
{
    EXPECT_EQ(GetSubstanceSystem(), m_System);
    EXPECT_NE(GetProceduralMaterialServices(), nullptr);
    ProceduralMaterial* material = TilesMaterial("Bricks", kLoadingGenerate, {kCheckerOutput, kNoiseOutput});
    material->AwakeFromLoad(kAwakeFromLoadFromFile);
    // The count goes by request, not by output: this material has two outputs and still waits for
    // one computation.
    EXPECT_EQ(material->GetPendingComputations(), 1);
    EXPECT_TRUE(m_System->IsBusy());
    FramesUntilIdle();
    // The frame loop may have stopped at its limit, and the checks below mean nothing while work
    // is still in progress.
    ASSERT_FALSE(m_System->IsBusy());
    EXPECT_TRUE(m_System->IsEnabled());
    EXPECT_EQ(material->GetPendingComputations(), 0);
    EXPECT_NE(material->GetEngineHandle(), nullptr);
    EXPECT_EQ(material->GetFlags() & kProceduralHoldsLinkUser, 0u) << "the user is removed with the first outputs";
    // Two counts are kept apart here. The user that linking put on the linked data is gone by now,
    // while the material stays registered as the one user of the engine handle until it is
    // deleted.
    EXPECT_EQ(material->GetData().linkedData->users.load(), 0);
    EXPECT_EQ(m_System->GetHandleUserCount(material->GetEngineHandle()), 1u);
    for (const PPtr<ProceduralTexture>& texture : material->GetTextures())
    {
        EXPECT_EQ(texture->GetOutputInfo().dataState, kProceduralDataGenerated);
        EXPECT_EQ(texture->GetWidth(), 16);
    }
    // A lower bound only, since the number of fences depends on how the two threads happened to
    // interleave.
    EXPECT_GE(m_System->GetFencesWaited(), 1u) << "a fence after the last delivery";

    // The material's clean-up takes it out of its handle's users.
    substance::EngineHandle* handle = material->GetEngineHandle();
    DeleteObject(material);
    EXPECT_EQ(m_System->GetHandleUserCount(handle), 0u);
}

TEST_F(Procedural_System, QueueingTwiceInAFrameMakesOneComputationAndAnUnlinkedPlayMaterialAsksForGeneration)
{
    ProceduralMaterial* material = TilesMaterial("Bricks", kLoadingGenerate, {kNoiseOutput});
    material->AwakeFromLoad(kAwakeFromLoadFromFile);
    FramesUntilIdle();
    // The counter belongs to the engine and not to this material, so the test compares against its
    // value after the first generation.
    const uint64_t before = substance::GetComputedOutputCount();
    material->QueueGeneration();
    material->QueueGeneration();
    EXPECT_EQ(material->GetPendingComputations(), 1) << "the second request replaced the first";
    EXPECT_EQ(m_System->GetQueuedRequestCount(), 1u);
    FramesUntilIdle();
    EXPECT_EQ(material->GetPendingComputations(), 0);
    // An upper bound: two separate computations of the one output would give before + 2, while a
    // request that needs no new output is accepted as well.
    EXPECT_LE(substance::GetComputedOutputCount(), before + 1);

    // Behaviour 0: not generated when loaded; queued during play it gains
    // the request bit, links and computes.
    ProceduralMaterial* idle = TilesMaterial("Idle", kLoadingNone, {kCheckerOutput});
    idle->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_FALSE(m_System->IsBusy());
    // QueueSubstance is called directly here, so the test raises the pending count itself. The 0
    // checked at the end shows that completion took it down again.
    idle->AddPendingComputations(1);
    m_System->QueueSubstance(*idle, 0);
    // Checked before any frame has run, so the bit comes from the queueing itself and not from a
    // later Update.
    EXPECT_NE(idle->GetFlags() & kProceduralGenerationRequested, 0u);
    FramesUntilIdle();
    EXPECT_NE(idle->GetEngineHandle(), nullptr);
    EXPECT_EQ(idle->GetTextures()[0]->GetOutputInfo().dataState, kProceduralDataGenerated);
    EXPECT_EQ(idle->GetPendingComputations(), 0);
}

TEST_F(Procedural_System, FortyOneMaterialsAreDeliveredOverTwoFramesAndTheFenceFollowsTheSecond)
{
    // Batches run by hand here, so that each frame's part is known.
    SubstanceProcessingSystem::Destroy();
    // With no thread, a batch runs only where the test calls ProcessBatch, so what each frame
    // takes and delivers is the same on every run.
    m_System = SubstanceProcessingSystem::Create(false);
    m_System->SetCacheStore(nullptr);
    std::vector<ProceduralMaterial*> materials;
    for (int i = 0; i < 41; ++i)
        materials.push_back(TilesMaterial(("M" + std::to_string(i)).c_str(), kLoadingGenerate, {kCheckerOutput}));
    for (ProceduralMaterial* material : materials)
        material->AwakeFromLoad(kAwakeFromLoadFromFile);
    int frames = 0;
    // Ends at the first frame that leaves an output undelivered. The 20 only bounds the loop: if
    // no output is ever left over, the assertion below sees 0 instead of 1 and fails.
    while (m_System->GetUndeliveredOutputs() == 0 && frames < 20)
    {
        m_System->Update(0);
        m_System->ProcessBatch();
        ++frames;
    }
    // The frame that took the 41 outputs delivered 40 of them.
    ASSERT_EQ(m_System->GetUndeliveredOutputs(), 1);
    // No fence is asked for while an output is still waiting, even though 40 have been delivered.
    EXPECT_EQ(m_System->GetOutstandingFences(), 0);
    int delivered = 0;
    // A material has been delivered when its pending count is back to 0. Each has one output, so
    // this counts outputs too: 40 of 41.
    for (ProceduralMaterial* material : materials)
        delivered += material->GetPendingComputations() == 0 ? 1 : 0;
    EXPECT_EQ(delivered, 40);
    // Delivery goes by ascending instance ID, not by the order of queueing, so the one left over
    // is found by its ID.
    ProceduralMaterial* last = *std::max_element(materials.begin(), materials.end(), [](auto* a, auto* b) {
        return a->GetInstanceID() < b->GetInstanceID();
    });
    EXPECT_EQ(last->GetPendingComputations(), 1) << "the highest instance ID waits";
    // The next frame delivers the last and asks for the fence.
    m_System->Update(0);
    EXPECT_EQ(m_System->GetUndeliveredOutputs(), 0);
    EXPECT_EQ(m_System->GetOutstandingFences(), 1);
    EXPECT_EQ(last->GetPendingComputations(), 0);
    // The fence asked for in the last frame is waited for in the next batch. One fence covers both
    // delivery frames, so the total is 1 and not 2.
    m_System->Update(0);
    m_System->ProcessBatch();
    EXPECT_EQ(m_System->GetOutstandingFences(), 0);
    EXPECT_EQ(m_System->GetFencesWaited(), 1u);
    EXPECT_FALSE(m_System->IsBusy());
}

TEST_F(Procedural_System, ErrorsAreLoggedWithTheMaterialsNameOrInvalid)
{
    ProceduralMaterial* material = TilesMaterial("Bricks", kLoadingBakedKeep, {kCheckerOutput});
    material->AwakeFromLoad(kAwakeFromLoadFromFile);
    // Opened after the material has awakened, so that just the two reported errors are captured.
    LogCapture log;
    m_System->ReportError("Failed to start substance computation", material->GetInstanceID(), 5);
    // No object has this ID, so there is no name to print and INVALID takes its place. The code is
    // printed even when it is 0.
    m_System->ReportError("Failed to apply substance input", 987654, 0);
    // The frames run before the log is read, so the check holds however late the messages are
    // written.
    FramesUntilIdle();
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "Failed to start substance computation Material(Bricks) Error Code (5)",
                                  "Failed to apply substance input Material(INVALID) Error Code (0)"}));
    EXPECT_EQ(log.Types(), (std::vector<LogType>{LogType_Error, LogType_Error}));
}

TEST_F(Procedural_System, TextureInputsAreServedOnTheMainThreadAndMissingOrUndecodableOnesGetRed)
{
    Texture2D* readable = Make<Texture2D>("Readable");
    ASSERT_TRUE(readable->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1, nullptr));
    ImageRef pixels;
    ASSERT_TRUE(readable->GetWritableImageRef(0, 0, pixels));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* p = pixels.GetRowPtr(y) + x * 4;
            // Red tells the rows apart: 0, 60, 120 and 180 from y = 0 to y = 3. None of them is
            // 255, so a served texel can't be mistaken for the red fallback.
            p[0] = uint8_t(y * 60);
            p[1] = 9;
            p[2] = 7;
            p[3] = 255;
        }
    Texture2D* deleted = Make<Texture2D>("Deleted");
    // The ID has to be taken while the object still exists; the request is later made with an ID
    // that leads to nothing.
    const InstanceID deletedID = deleted->GetInstanceID();
    DeleteObject(deleted);
    // Never given a size or format, so it exists as an object but has no pixels in memory.
    Texture2D* empty = Make<Texture2D>("Empty");
    // Bytes in memory, but in a format no decoder here reads.
    Texture2D* undecodable = Make<Texture2D>("SingleChannelEAC");
    ASSERT_TRUE(undecodable->InitTexture(4, 4, kTexFormatEAC_R, 0, 1, 1, nullptr));
    // Makes sure this case fails on the format. Without pixels it would take the same path as the
    // empty texture and log the other message.
    ASSERT_NE(undecodable->GetTextureData(), nullptr);
    ProceduralMaterial* material = TilesMaterial("Bricks", kLoadingBakedKeep, {kCheckerOutput});

    struct Case
    {
        InstanceID texture;
        int firstRowRed;
        const char* message;
    };
    const Case cases[] = {
        {readable->GetInstanceID(), 180, nullptr},  // flipped: the top row comes first
        {deletedID, 255, nullptr},
        {empty->GetInstanceID(), 255, "ProceduralMaterial(Bricks): Unexpected error (Texture input is not in RAM), try a reimport"},
        {undecodable->GetInstanceID(), 255,
         "ProceduralMaterial(Bricks): Texture input is compressed in undecompressable format, you should switch it to RAW, "
         "then reimport the material"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.texture);
        ImageBuffer destination(4, 4, kTexFormatRGBA32);
        // A new capture for each case, so a message from one can't count for the next.
        LogCapture log;
        std::atomic<bool> served{false};
        // The request returns only once the main thread has served it. It is therefore made from a
        // second thread, while this one keeps calling Update.
        std::thread processing([&] {
            m_System->RequestTextureInput(material->GetInstanceID(), c.texture, &destination);
            served = true;
        });
        for (int frame = 0; frame < 100000 && !served; ++frame)
        {
            m_System->Update(1);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        // After the join the other thread can no longer touch the destination, so reading it here
        // is not a race.
        processing.join();
        EXPECT_EQ(destination.GetRowPtr(0)[0], c.firstRowRed);
        EXPECT_EQ(destination.GetRowPtr(0)[3], 255);
        if (c.message != nullptr)
            EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
        else
            EXPECT_EQ(log.Size(), 0u);
    }
}

TEST_F(Procedural_System, AGraphsImageInputReadsItsTextureThroughTheMainThreadAndADeletedOneReadsRed)
{
    // A 4 x 4 graph whose one output is its image input.
    SubstancePackageBuilder builder;
    SubstanceGraphBuilder& graph = builder.AddGraph("Picture");
    graph.AddStandardInputs(kSizeInput, 2, 0);
    graph.AddInput(110, substance::kInputTypeImage, "picture");
    // The 300 ties three things together: this output, the UID given to MakeTexture, and the
    // alteredTexturesUID entry of every input below.
    graph.AddOutput(300, 0, graph.ImageInput(110));
    SubstanceArchive* archive = MakeArchive(builder.Write());

    Texture2D* readable = Make<Texture2D>("Readable");
    ASSERT_TRUE(readable->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1, nullptr));
    ImageRef pixels;
    ASSERT_TRUE(readable->GetWritableImageRef(0, 0, pixels));
    // Every texel differs and so do its channels, which exposes swapped rows, columns or channels.
    // For example, (3, 2) gives 150, 120, 7, 205. The largest value is 206, so all of them fit a
    // byte.
    auto texel = [](int x, int y) { return std::vector<int>{x * 50, y * 60, 7, 200 + x + y}; };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                pixels.GetRowPtr(y)[x * 4 + c] = uint8_t(texel(x, y)[c]);
    Texture2D* deleted = Make<Texture2D>("Deleted");
    // Given valid pixels before it is deleted, so the red in that case comes from the missing
    // object and not from an empty texture, which would also log a message.
    ASSERT_TRUE(deleted->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1, nullptr));

    struct Case
    {
        const char* name;
        Texture2D* texture;
        bool deleteIt;
    };
    // The last case runs without the processing thread: batches run on the
    // main thread, which serves the input itself.
    const Case cases[] = {{"Framed", readable, false}, {"Gone", deleted, true}, {"Threadless", readable, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool threadless = std::string(c.name) == "Threadless";
        if (threadless)
        {
            // The case before ended with an assertion that the system is idle, so no request is
            // lost when it is replaced.
            SubstanceProcessingSystem::Destroy();
            m_System = SubstanceProcessingSystem::Create(false);
            m_System->SetCacheStore(nullptr);
        }
        ProceduralTexture* output = MakeTexture((std::string(c.name) + "Out").c_str(), 300);
        output->GetOutputInfo().alphaSourceIsGrayscale = false;
        std::vector<SubstanceInput> inputs;
        const char* names[3] = {"$outputsize", "$randomseed", "picture"};
        const int32_t types[3] = {8, 4, substance::kInputTypeImage};
        for (int i = 0; i < 3; ++i)
        {
            SubstanceInput input = MakeInput(names[i], types[i]);
            // Gives kSizeInput, kSizeInput + 1 and kSizeInput + 10. The last must equal 110, the
            // identifier the graph gave its picture input, or the texture would not reach it.
            input.internalIdentifier = uint32_t(kSizeInput + (i < 2 ? i : 10));
            input.internalIndex = uint32_t(i);
            input.flags = kInputDirty;
            input.alteredTexturesUID.insert(300);
            inputs.push_back(input);
        }
        // The size is given as a power of two for each axis: 2 stands for 4 texels, which matches
        // the 4 x 4 images compared below.
        inputs[0].value.scalar[0] = inputs[0].value.scalar[1] = 2;
        inputs[2].value.texture = PPtr<Texture2D>(c.texture);
        ProceduralMaterial* material = MakeMaterial(c.name, kLoadingGenerate, {output}, inputs, archive);
        material->GetData().m_PrototypeName = "Picture";
        // The readable flag is added, unlike in TilesMaterial, because this test reads the pixels
        // back with ExtractImage.
        material->SetFlags(kProceduralRegenerateAll | kProceduralReadable);
        const InstanceID textureID = c.texture->GetInstanceID();
        // Deleted after the input has taken its reference but before the material awakens, so the
        // material wakes up with a reference to an object that is gone.
        if (c.deleteIt)
            DeleteObject(c.texture);
        LogCapture log;
        material->AwakeFromLoad(kAwakeFromLoadFromFile);
        // Awakening collects the image inputs, which is one of the three; the size and the seed
        // are not among them.
        ASSERT_EQ(material->GetData().imageInputs.size(), 1u);
        if (!c.deleteIt)
        {
            EXPECT_EQ(material->GetData().imageInputs[0].textureID, textureID);
        }
        if (threadless)
        {
            // Update alone would make no progress without a thread, so each round also runs a
            // batch. Twelve rounds are the bound, and the assertion after the loop catches work
            // that needs more.
            for (int i = 0; i < 12 && m_System->IsBusy(); ++i)
            {
                m_System->Update(0);
                m_System->ProcessBatch();
            }
        }
        else
            FramesUntilIdle();
        ASSERT_FALSE(m_System->IsBusy());
        ASSERT_EQ(output->GetOutputInfo().dataState, kProceduralDataGenerated);
        ImageBuffer shown(4, 4, kTexFormatRGBA32);
        ASSERT_TRUE(output->ExtractImage(shown, 0, 0));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const uint8_t* p = shown.GetRowPtr(y) + x * 4;
                // The rows are expected in the source's own order. The input is served with its
                // top row first, so that flip has to be undone by the time the output is read
                // back.
                EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}),
                          c.deleteIt ? (std::vector<int>{255, 0, 0, 255}) : texel(x, y))
                    << x << ", " << y;
            }
        EXPECT_EQ(log.Size(), 0u) << "a deleted texture reads red without a message";
    }
}

TEST_F(Procedural_System, WaitingReturnsAtOnceWhenIdleAndWritesOneForAnEmptyTotal)
{
    float out = -1.0f;
    SubstanceProcessingSystem::Progress progress;
    progress.out = &out;
    // The result of this wait is not checked, as it depends on how far the thread has come. The
    // frames that follow make sure the system is idle.
    m_System->WaitForIdle(&progress);  // the enabling request is outstanding
    FramesUntilIdle();
    // Resets the marker, since the first wait may have written to it. A value of -1 can't be
    // mistaken for progress.
    out = -1.0f;
    m_System->WaitForIdle(&progress);
    EXPECT_EQ(out, -1.0f) << "idle: the output untouched";

    ProceduralMaterial* material = TilesMaterial("Bricks", kLoadingBakedKeep, {kCheckerOutput});
    material->AwakeFromLoad(kAwakeFromLoadFromFile);
    material->QueueGeneration();
    // A new Progress, with nothing but the output pointer set, so its total is empty. The system
    // is busy this time, and the wait ends by writing 1 for finished instead of dividing by that
    // total.
    SubstanceProcessingSystem::Progress empty;
    empty.out = &out;
    m_System->WaitForIdle(&empty);
    EXPECT_FALSE(m_System->IsBusy());
    EXPECT_EQ(out, 1.0f);
}

TEST_F(Procedural_System, ComputingWaitsForTheEnablingRequest)
{
    SubstanceProcessingSystem::Destroy();
    m_System = SubstanceProcessingSystem::Create(false);
    m_System->SetCacheStore(nullptr);
    ProceduralMaterial* material = TilesMaterial("Bricks", kLoadingGenerate, {kCheckerOutput});
    // Linked and computed by hand, batch by batch; the enabling request is
    // the first of the first batch, so a computation always follows it.
    material->AwakeFromLoad(kAwakeFromLoadFromFile);
    // Bounded at 12 rounds; if they don't suffice, the texture's state below shows it.
    for (int i = 0; i < 12 && m_System->IsBusy(); ++i)
    {
        m_System->Update(0);
        m_System->ProcessBatch();
    }
    EXPECT_TRUE(m_System->IsEnabled());
    EXPECT_EQ(material->GetTextures()[0]->GetOutputInfo().dataState, kProceduralDataGenerated);
}

TEST(Procedural_SystemResources, ProcessorsAndBudgetsFollowTheSettingsAndLevels)
{
    struct Case
    {
        int32_t setting;
        int processors;
        int used;
    };
    // Setting 2 uses half the processors and at least one: 6 gives 3, while 1, 0 and -3 all give
    // 1. Setting 1 uses one whatever the machine has, and settings 3 and 0 fill all 32 entries.
    const Case cases[] = {{2, 6, 3}, {2, 1, 1}, {2, 0, 1}, {2, -3, 1}, {1, 8, 1}, {3, 4, 32}, {0, 4, 32}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.setting) + " on " + std::to_string(c.processors));
        const substance::HardResources r = SubstanceProcessingSystem::MakeResources(c.setting, c.processors, 0x4000000);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(r.bytes[4 + i], i < c.used ? 9 : 1) << i;
        EXPECT_EQ(r.bytes[0], 0);
        // The budget 0x4000000 is stored low byte first, so its only nonzero byte, 0x04, is the
        // fourth of the eight.
        EXPECT_EQ(r.bytes[72 + 3], 4) << "64 MiB at bytes 72-79";
        EXPECT_EQ(r.bytes[111], 0);
    }

    // Level 7 active: 64 MiB; its default level 4 inactive: 1 byte. The same
    // linked data activated twice keeps the active budget.
    SubstanceProcessingSystem* system = SubstanceProcessingSystem::Create(false);
    LinkRun run(TilesPackage(), {Straight(kNoiseOutput)});
    // Held in 64-bit words so that the linked data is aligned. The length passed to HandleInit is
    // therefore run.size in bytes, not the number of elements in this vector.
    std::vector<uint64_t> bytes = run.AlignedCopy();
    SubstanceLinkedData* a = SubstanceLinkedData::Create();
    SubstanceLinkedData* b = SubstanceLinkedData::Create();
    for (SubstanceLinkedData* linked : {a, b})
    {
        ASSERT_EQ(substance::HandleInit(&linked->engineHandle, system->GetEngineContext(), bytes.data(), run.size, nullptr), 0);
        linked->budgetLevel = 7;
    }
    system->SetActiveLinkedData(a);
    EXPECT_EQ(substance::HandleGetMemoryBudget(a->engineHandle), 0x4000000u);
    // The data that is already active must not be taken for the one being replaced, or it would be
    // dropped to 1 byte here.
    system->SetActiveLinkedData(a);
    EXPECT_EQ(substance::HandleGetMemoryBudget(a->engineHandle), 0x4000000u);
    system->SetActiveLinkedData(b);
    EXPECT_EQ(substance::HandleGetMemoryBudget(a->engineHandle), 1u) << "dropped to its default level 4";
    EXPECT_EQ(substance::HandleGetMemoryBudget(b->engineHandle), 0x4000000u);
    // The level is changed while b is already active, so activating it again has to apply the new
    // level and can't simply return because the pointer is the same.
    b->budgetLevel = 3;
    system->SetActiveLinkedData(b);
    EXPECT_EQ(substance::HandleGetMemoryBudget(b->engineHandle), 0u) << "level 3: no limit";
    // Both are released while the system still exists, because their handles were made from its
    // engine context.
    a->Release();
    b->Release();
    SubstanceProcessingSystem::Destroy();

    LogCapture log;
    // A request for 2^62 bytes can't be met, so this takes the failure path: a null result and one
    // logged message. The function is static and works here after the system has been destroyed.
    EXPECT_EQ(SubstanceProcessingSystem::OnMalloc(size_t(1) << 62, 16), nullptr);
    EXPECT_EQ(log.Count("in OnMalloc (SubstanceSystem)"), 1);
}
