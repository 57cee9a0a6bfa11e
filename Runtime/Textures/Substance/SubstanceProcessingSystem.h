// The procedural processing system: the one object between the main thread
// and the processing thread "SubstanceProcessing". The main thread posts
// requests (link a material, compute it, reset a budget, release a handle);
// SubstanceProcessingSystem::Update hands them over in batches once a frame
// when the processing thread is idle; the processing thread links
// (PackSubstances) and computes (StartComputation) on data copies and posts
// results; the next Update takes the results: processed data adopted by
// the materials, generated outputs uploaded into their ProceduralTextures
// (at most 40 materials a frame, a device fence after the last), errors
// logged as "%s Material(%s) Error Code (%u)". It also feeds "$time" to
// animated materials, serves texture inputs the processing thread asks for
// (the engine's image callback asks for the texture an image input's
// descriptor names: the descriptor holds the texture's instance ID in bytes
// 0-3 and the material's in bytes 4-7, filled before each computation),
// and lets loading wait until all procedural work is done (WaitForIdle,
// bounded: after 10 s without progress it logs an error and returns). At
// its end the player's system logs how many outputs were computed and how
// many came from the output cache.
//
// The loading layer knows it as its SubstanceSystem (load counter, busy
// query, main-thread step); procedural materials reach it through the
// ProceduralMaterialServices it installs. At most one exists: Create makes
// it (engine context, thread, the request that enables computing) and
// installs both; Destroy stops the thread and removes them.
//
// Request kinds (SubstanceRequest::kind), who posts them and where they run:
//   0 add a material to a handle's users (processing thread)
//   1 a copy's linked data back to its default budget (processing)
//   2 an error to log (main)           3 link the pending copies (processing)
//   4 nothing                          5 enable computing (processing)
//   6 compute a copy (processing)      7 queue a budget reset (main)
//   8 a copy joins the pending links (processing)
//   9 adopt a linked copy, then compute it (main)
//  10 release an engine handle (processing)
//  11 adopt a processed copy (main)    12 an output to deliver (main)
//  13 wait for a device fence (processing)
//  14 a computation skipped: the material's pending count back (main)
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Serialize/Loading/LoadingServices.h"
#include "Runtime/Textures/Substance/ProceduralMaterial.h"
#include "Runtime/Textures/Substance/SubstanceProcessing.h"

class ImageBuffer;

struct SubstanceRequest
{
    uint32_t kind = 4;
    ProceduralMaterialData* copy = nullptr;  // label Substance
    int32_t materialID = 0;
    int32_t textureID = 0;
    SubstanceOutputRecord record;
    substance::EngineHandle* handle = nullptr;
    uint32_t fence = 0;
    uint32_t code = 0;
    std::string message;
};

class SubstanceProcessingSystem final : public SubstanceSystem, public SubstanceProcessingHost
{
public:
    enum : int
    {
        kMaxDeliveriesPerFrame = 40,
        kQueueKeepLimit = 33,
    };
    // The processor-usage setting: 1 processor 0 only, 2 half, other all.
    enum : int32_t
    {
        kProcessorsOne = 1,
        kProcessorsHalf = 2,
        kProcessorsAll = 3,
    };

    // Makes the system (when none exists) and installs it; startThread false
    // leaves the processing thread off (tests drive ProcessBatch).
    static SubstanceProcessingSystem* Create(bool startThread = true);
    static void Destroy();
    static SubstanceProcessingSystem* Get();

    // --- SubstanceSystem (the loading layer's view) ---
    void IncrementLoadCounter() override { m_LoadCounter.fetch_add(1, std::memory_order_seq_cst); }
    bool IsWorkInProgress() override { return IsBusy(); }
    void MainThreadStep(bool stopping) override { Update(0); }

    // --- Main thread ---
    void QueueSubstance(ProceduralMaterial& material, int mode);
    bool QueueLinking(ProceduralMaterial& material);
    void UpdateInput(ProceduralMaterial& material, SubstanceInput* input, const SubstanceValue& value);
    void RegisterAnimated(ProceduralMaterial& material);
    void UnregisterAnimated(int32_t materialID);
    bool RemoveHandleUser(substance::EngineHandle* handle, int32_t materialID);
    // Flags bit 0: skip the animation.
    void Update(uint32_t flags);
    bool IsBusy() const;
    // Progress: total and done counts, scale, the output (null: no record).
    struct Progress
    {
        int total = 0;
        int done = 0;
        float scale = 1.0f;
        float* out = nullptr;
    };
    void WaitForIdle(Progress* progress = nullptr);
    void ReleaseUserImageBuffers(substance::EngineHandle* handle);
    void ReleaseEngineHandle(substance::EngineHandle* handle);
    void DetachLinkedData(SubstanceLinkedData* linked);

    // --- Processing thread ---
    // The queue handed over (the thread's loop runs it; tests without the
    // thread call it).
    void ProcessBatch();
    // A texture input's pixels from the main thread into the destination
    // (its size, RGBA32, rows from the top): blocks until the next Update
    // serves it. On the main thread itself (a system without its thread) it
    // is served at once.
    void RequestTextureInput(int32_t materialID, int32_t textureID, ImageBuffer* destination);
    // The descriptor the engine hands back for an image input.
    static void WriteImageDescriptor(SubstanceImageInput& image, int32_t materialID);
    static void ReadImageDescriptor(const uint8_t* descriptor, int32_t& textureID, int32_t& materialID);

    // --- SubstanceProcessingHost ---
    substance::EngineContext* GetEngineContext() override { return m_EngineContext; }
    void SetActiveLinkedData(SubstanceLinkedData* linked) override;
    void ReportError(const char* message, int32_t materialID, uint32_t code) override;
    void TakeCachedOutputs(const SubstanceOutputMap& outputs) override;
    std::map<uint32_t, SubstanceOutputInfo>& OutputInfoMap() override { return m_OutputInfoMap; }
    void* AllocateOutputPixels(size_t size, size_t alignment) override { return OnMalloc(size, alignment); }
    void FreeOutputPixels(void* block) override;
    SubstanceCacheStore* GetCacheStore() override { return m_CacheStore; }
    void SetCacheStore(SubstanceCacheStore* store) { m_CacheStore = store; }

    // --- Resources ---
    void SetMemoryBudget(SubstanceLinkedData* linked, bool active);
    static void* OnMalloc(size_t size, size_t alignment);
    void SetProcessorUsage(int32_t setting) { m_ProcessorUsage = setting; }
    // The engine resource record for a budget (processors by the setting and
    // the processor count).
    static substance::HardResources MakeResources(int32_t processorUsage, int processorCount, uint64_t budget);

    // --- Observation (tests, the player's report) ---
    int32_t GetLoadCounter() const { return m_LoadCounter.load(); }
    int32_t GetOutstandingRequests() const { return m_Outstanding.load(); }
    int32_t GetUndeliveredOutputs() const { return m_Undelivered.load(); }
    int32_t GetOutstandingFences() const { return m_OutstandingFences.load(); }
    bool IsEnabled() const { return m_Enabled.load() > 0; }
    size_t GetQueuedRequestCount() const { return m_Requests.size(); }
    const std::vector<int32_t>& GetAnimatedMaterials() const { return m_Animated; }
    size_t GetHandleUserCount(substance::EngineHandle* handle);
    uint64_t GetFencesWaited() const { return m_FencesWaited.load(); }

    // Through Create and Destroy only.
    SubstanceProcessingSystem();
    ~SubstanceProcessingSystem() override;

private:
    static void* ThreadEntry(void* self);
    void ThreadLoop();

    void PostRequest(SubstanceRequest&& request);
    void PostResult(SubstanceRequest&& request);
    void LockResults();
    void UnlockResults();
    void ProcessQueue(std::vector<SubstanceRequest>& queue);
    void ProcessRequest(SubstanceRequest& request);
    void LinkPending();
    void RunComputation(ProceduralMaterialData* copy);
    ProceduralMaterial* AdoptProcessedData(ProceduralMaterialData* copy);
    void ServeTextureInput();
    void DeliverOutputs();
    ProceduralMaterialData* NewSnapshot(const ProceduralMaterial& material);
    static void DestroyCopy(ProceduralMaterialData* copy);
    static void OnEngineOutput(substance::EngineHandle* handle, uint32_t uid, const substance::OutputRecord& record,
                               void* user);
    static bool OnEngineInputImage(substance::EngineHandle* handle, uint32_t uid, const uint8_t* descriptor, int width,
                                   int height, uint8_t* pixels, void* user);

    std::atomic<int32_t> m_LoadCounter{0};
    Semaphore m_WorkSemaphore;
    Semaphore m_LockSemaphore;
    std::atomic<int32_t> m_Outstanding{0};
    std::atomic<int32_t> m_Busy{0};
    std::vector<SubstanceRequest> m_Requests;
    std::vector<SubstanceRequest> m_Batch;
    std::vector<SubstanceRequest> m_Results;
    std::atomic<int32_t> m_ResultsLock{0};
    std::atomic<int32_t> m_ResultsWaiter{0};
    std::atomic<int32_t> m_PendingLinks{0};
    std::vector<ProceduralMaterialData*> m_PendingLinkList;
    bool m_Waiting = false;
    ProceduralMaterialData* m_CurrentCopy = nullptr;
    SubstanceOutputMap m_Generated;
    std::map<int32_t, std::vector<std::pair<int32_t, SubstanceOutputRecord>>> m_UndeliveredMap;
    std::atomic<int32_t> m_Undelivered{0};
    std::atomic<int32_t> m_OutstandingFences{0};
    std::atomic<uint64_t> m_FencesWaited{0};
    std::atomic<int32_t> m_Enabled{0};
    // The texture-input request: fields written before the flag is raised.
    int32_t m_InputMaterialID = 0;
    int32_t m_InputTextureID = 0;
    ImageBuffer* m_InputDestination = nullptr;
    std::atomic<int32_t> m_InputRequested{0};
    Semaphore m_InputSemaphore;
    std::vector<int32_t> m_Animated;
    std::atomic<SubstanceLinkedData*> m_Active{nullptr};
    int32_t m_ProcessorUsage = kProcessorsHalf;
    std::mutex m_HandleUsersMutex;
    std::map<substance::EngineHandle*, std::set<int32_t>> m_HandleUsers;
    std::map<uint32_t, SubstanceOutputInfo> m_OutputInfoMap;
    substance::EngineContext* m_EngineContext = nullptr;
    SubstanceCacheStore* m_CacheStore = nullptr;
    Thread m_Thread;
    std::atomic<bool> m_Quit{false};
    bool m_ThreadStarted = false;
    uint64_t m_ComputedAtStart = 0;
    std::atomic<uint64_t> m_OutputsFromCache{0};
};
