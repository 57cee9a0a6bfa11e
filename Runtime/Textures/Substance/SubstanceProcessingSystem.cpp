/*
 * Runs the generation of procedural textures on one processing thread and moves the results back
 * to the main thread. Main-thread calls put snapshots of materials into m_Requests; Update hands
 * that queue over as m_Batch whenever the thread is not busy, and the thread links, computes and
 * posts into m_Results, which the next Update with a free lock processes. Finished pixels then
 * wait in m_UndeliveredMap until DeliverOutputs uploads them. Snapshots and pixel blocks have one
 * owner at a time, passed along with the requests. Three counters of queued requests, undelivered
 * outputs and fences tell WaitForIdle when everything is done.
 */
#include "Runtime/Textures/Substance/SubstanceProcessingSystem.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "Kits/Substance/Substance.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ProcessorCount.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Substance/SubstanceOutputCache.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
SubstanceProcessingSystem* gSystem = nullptr;

// ProcessRequest handles these kinds on both threads. Budget resets, links, computations, handle
// releases, fences and the enabling go through PostRequest to the processing thread; errors,
// adoptions, outputs, skips and kQueueBudgetReset come back through m_Results and run on the main
// thread, where they may look up live objects.
enum RequestKind : uint32_t
{
    kAddHandleUser = 0,
    kResetBudget = 1,
    kError = 2,
    kLinkPending = 3,
    kNothing = 4,
    kEnable = 5,
    kCompute = 6,
    kQueueBudgetReset = 7,
    kPendLink = 8,
    kAdoptLinked = 9,
    kReleaseHandle = 10,
    kAdoptProcessed = 11,
    kOutput = 12,
    kWaitFence = 13,
    kSkipped = 14,
};

// No progress for this long ends WaitForIdle with an error.
const auto kIdleWaitLimit = std::chrono::seconds(10);

// Requests carry instance IDs instead of pointers, because a material can disappear while its work
// is under way. Null also covers an ID that now belongs to another type, so callers must test the
// result.
ProceduralMaterial* LiveMaterial(int32_t id)
{
    return dynamic_cast<ProceduralMaterial*>(Object::IDToPointer(id));
}

// While the world plays, these behaviours are linked but not computed until
// kProceduralGenerationRequested is set; see LinkPending.
bool NotGeneratedUnlessAsked(int32_t behavior)
{
    return behavior == kLoadingNone || behavior == kLoadingNoneCached;
}

// Each entry tests gSystem when it is called, not when the table is built, so the table can
// outlive the system: calls then do nothing or return false, and only releaseEngineHandle still
// releases the handle directly. There is one table, so Destroy can recognise it by its address.
const ProceduralMaterialServices& SystemServices()
{
    static const ProceduralMaterialServices services = [] {
        ProceduralMaterialServices s;
        s.queueSubstance = [](ProceduralMaterial& m, int mode) {
            if (gSystem != nullptr)
                gSystem->QueueSubstance(m, mode);
        };
        s.queueLinking = [](ProceduralMaterial& m) { return gSystem != nullptr && gSystem->QueueLinking(m); };
        s.updateInput = [](ProceduralMaterial& m, SubstanceInput* input, const SubstanceValue& value) {
            if (gSystem != nullptr)
                gSystem->UpdateInput(m, input, value);
        };
        s.registerAnimated = [](ProceduralMaterial& m) {
            if (gSystem != nullptr)
                gSystem->RegisterAnimated(m);
        };
        s.unregisterAnimated = [](int32_t id) {
            if (gSystem != nullptr)
                gSystem->UnregisterAnimated(id);
        };
        s.removeHandleUser = [](substance::EngineHandle* handle, int32_t id) {
            return gSystem != nullptr && gSystem->RemoveHandleUser(handle, id);
        };
        s.waitForIdle = [] {
            if (gSystem != nullptr)
                gSystem->WaitForIdle(nullptr);
        };
        s.detachLinkedData = [](SubstanceLinkedData* linked) {
            if (gSystem != nullptr)
                gSystem->DetachLinkedData(linked);
        };
        s.releaseEngineHandle = [](substance::EngineHandle* handle) {
            if (gSystem != nullptr)
                gSystem->ReleaseEngineHandle(handle);
            else
                substance::HandleRelease(handle);
        };
        return s;
    }();
    return services;
}
}  // namespace

// ---------------------------------------------------------------------------
// Creation

SubstanceProcessingSystem::SubstanceProcessingSystem()
{
    m_WorkSemaphore.Create();
    m_LockSemaphore.Create();
    m_InputSemaphore.Create();
    substance::EngineCallbacks callbacks;
    callbacks.allocate = &SubstanceProcessingSystem::OnMalloc;
    // Must use the same label as OnMalloc, which allocates these blocks.
    callbacks.free = [](void* block) { QUARN_FREE(kMemSubstance, block); };
    callbacks.output = &SubstanceProcessingSystem::OnEngineOutput;
    callbacks.inputImage = &SubstanceProcessingSystem::OnEngineInputImage;
    // The engine passes this back as user, which is how the static callbacks reach the system.
    callbacks.user = this;
    m_EngineContext = substance::EngineContextCreate(callbacks);
    m_CacheStore = &GetBundleCacheStore();
    // The engine's counter is not reset for a new system, so Destroy reports the difference from
    // this value.
    m_ComputedAtStart = substance::GetComputedOutputCount();
}

SubstanceProcessingSystem::~SubstanceProcessingSystem()
{
    if (m_ThreadStarted)
    {
        // m_Quit has to be set before the signals. The thread may be sleeping in ThreadLoop or in
        // RequestTextureInput, so both semaphores are signalled; either wait then sees the flag.
        m_Quit.store(true);
        m_WorkSemaphore.Signal();
        m_InputSemaphore.Signal();
        m_Thread.WaitForExit(true);
    }
    // The thread has ended, or never ran, so the queues are read without their lock. Requests
    // still in them own their snapshot and their pixels.
    for (std::vector<SubstanceRequest>* queue : {&m_Requests, &m_Batch, &m_Results})
    {
        for (SubstanceRequest& request : *queue)
        {
            DestroyCopy(request.copy);
            if (request.record.pixels != nullptr)
                QUARN_FREE(kMemSubstance, request.record.pixels);
        }
        queue->clear();
    }
    for (ProceduralMaterialData* copy : m_PendingLinkList)
        DestroyCopy(copy);
    for (auto& entry : m_UndeliveredMap)
        for (auto& output : entry.second)
            if (output.second.pixels != nullptr)
                QUARN_FREE(kMemSubstance, output.second.pixels);
    // Holds blocks only when the last computation's outputs were never posted; RunComputation
    // clears the map after passing them on.
    for (auto& entry : m_Generated)
        if (entry.second.pixels != nullptr)
            QUARN_FREE(kMemSubstance, entry.second.pixels);
    substance::EngineContextRelease(m_EngineContext);
    m_WorkSemaphore.Destroy();
    m_LockSemaphore.Destroy();
    m_InputSemaphore.Destroy();
}

SubstanceProcessingSystem* SubstanceProcessingSystem::Create(bool startThread)
{
    // A second call returns the existing system and ignores startThread.
    if (gSystem != nullptr)
        return gSystem;
    gSystem = QUARN_NEW(SubstanceProcessingSystem, kMemSubstance)();
    SetSubstanceSystem(gSystem);
    SetProceduralMaterialServices(&SystemServices());
    // Without the thread, Update still hands batches over, but nothing happens to them until
    // ProcessBatch is called by other means.
    if (startThread)
    {
        gSystem->m_Thread.SetName("SubstanceProcessing");
        gSystem->m_Thread.Run(&SubstanceProcessingSystem::ThreadEntry, gSystem);
        gSystem->m_ThreadStarted = true;
    }
    // Computing starts once the processing thread has taken this.
    SubstanceRequest enable;
    enable.kind = kEnable;
    gSystem->PostRequest(std::move(enable));
    return gSystem;
}

void SubstanceProcessingSystem::Destroy()
{
    if (gSystem == nullptr)
        return;
    if (GetSubstanceSystem() == gSystem)
        SetSubstanceSystem(nullptr);
    if (GetProceduralMaterialServices() == &SystemServices())
        SetProceduralMaterialServices(nullptr);
    SubstanceProcessingSystem* system = gSystem;
    // Cleared before the deletion, so a service call made while the system is being destroyed
    // finds no system instead of a half-destroyed one.
    gSystem = nullptr;
    if (system->m_ThreadStarted)
        PrintConsole("SubstanceSystem: %llu procedural outputs computed, %llu read from the output cache\n",
                  static_cast<unsigned long long>(substance::GetComputedOutputCount() - system->m_ComputedAtStart),
                  static_cast<unsigned long long>(system->m_OutputsFromCache.load()));
    QUARN_DELETE(system, kMemSubstance);
}

SubstanceProcessingSystem* SubstanceProcessingSystem::Get()
{
    return gSystem;
}

void* SubstanceProcessingSystem::ThreadEntry(void* self)
{
    static_cast<SubstanceProcessingSystem*>(self)->ThreadLoop();
    return nullptr;
}

void SubstanceProcessingSystem::ThreadLoop()
{
    for (;;)
    {
        m_WorkSemaphore.WaitForSignal();
        // Tested after each wake-up, so quitting does not process a batch that was just handed
        // over; the destructor frees it.
        if (m_Quit.load())
            return;
        ProcessBatch();
    }
}

void SubstanceProcessingSystem::ProcessBatch()
{
    ProcessQueue(m_Batch);
    // Must be the last step. As soon as this is 0, Update may swap m_Batch, which ProcessQueue has
    // left empty.
    m_Busy.store(0, std::memory_order_seq_cst);
}

// ---------------------------------------------------------------------------
// Queues

void SubstanceProcessingSystem::PostRequest(SubstanceRequest&& request)
{
    // m_Requests has no lock, so this is for the main thread only; other threads use PostResult.
    // The count goes up before the request can be processed and comes down only in ProcessQueue.
    m_Outstanding.fetch_add(1, std::memory_order_seq_cst);
    m_Requests.push_back(std::move(request));
}

// A small lock made of two atomic words and a semaphore. It is not recursive: a holder that calls
// PostResult would wait for itself forever, which is why LinkPending and RunComputation push into
// m_Results directly.
void SubstanceProcessingSystem::LockResults()
{
    for (;;)
    {
        int32_t expected = 0;
        if (m_ResultsLock.compare_exchange_strong(expected, 1, std::memory_order_seq_cst))
            return;
        m_ResultsWaiter.store(1, std::memory_order_seq_cst);
        // Timed: a release between the failed exchange and the waiter word
        // signals nobody.
        m_LockSemaphore.WaitForSignal(2);
    }
}

void SubstanceProcessingSystem::UnlockResults()
{
    // The lock is released before the signal, so the woken thread can take it at once. Exchanging
    // the waiter word back to 0 gives one signal per announced wait.
    m_ResultsLock.store(0, std::memory_order_seq_cst);
    int32_t waiting = 1;
    if (m_ResultsWaiter.compare_exchange_strong(waiting, 0, std::memory_order_seq_cst))
        m_LockSemaphore.Signal();
}

void SubstanceProcessingSystem::PostResult(SubstanceRequest&& request)
{
    LockResults();
    m_Outstanding.fetch_add(1, std::memory_order_seq_cst);
    m_Results.push_back(std::move(request));
    UnlockResults();
}

void SubstanceProcessingSystem::ProcessQueue(std::vector<SubstanceRequest>& queue)
{
    // Nothing is added to the queue during the loop: work on the processing thread posts to
    // m_Results, and work on the main thread posts to m_Requests while it runs through a local
    // vector.
    for (size_t i = 0; i < queue.size(); ++i)
    {
        ProcessRequest(queue[i]);
        // Lowered after the request has run, so whatever it posted is already counted and IsBusy
        // does not drop to false between the two.
        m_Outstanding.fetch_sub(1, std::memory_order_seq_cst);
    }
    // Taken before clear, which sets the size to 0 but keeps the memory. Only an unusually long
    // queue gives its memory back.
    const bool large = queue.size() >= kQueueKeepLimit;
    queue.clear();
    if (large)
        queue.shrink_to_fit();
}

// Each case that consumes r.copy destroys it or passes it on and then clears the pointer; clearing
// the queue afterwards frees nothing by itself.
void SubstanceProcessingSystem::ProcessRequest(SubstanceRequest& r)
{
    switch (r.kind)
    {
        case kAddHandleUser:
        {
            // The map is used by both threads: LinkPending adds users on the processing thread
            // while materials remove themselves on the main thread.
            std::lock_guard<std::mutex> lock(m_HandleUsersMutex);
            m_HandleUsers[r.handle].insert(r.materialID);
            break;
        }
        case kResetBudget:
            if (r.copy != nullptr && r.copy->linkedData != nullptr && r.copy->linkedData->engineHandle != nullptr)
                SetMemoryBudget(r.copy->linkedData, false);
            DestroyCopy(r.copy);
            r.copy = nullptr;
            break;
        case kError:
        {
            // The material may be gone by the time the error arrives; the message is then logged
            // with the name INVALID and no object.
            ProceduralMaterial* material = LiveMaterial(r.materialID);
            LogFormat(kLogModeError, material != nullptr ? r.materialID : 0, "%s Material(%s) Error Code (%u)",
                      r.message.c_str(), material != nullptr ? material->GetName() : "INVALID", r.code);
            break;
        }
        case kLinkPending: LinkPending(); break;
        case kEnable: m_Enabled.store(1, std::memory_order_seq_cst); break;
        case kCompute:
            RunComputation(r.copy);
            r.copy = nullptr;
            break;
        case kQueueBudgetReset:
            if (ProceduralMaterial* material = LiveMaterial(r.materialID))
                QueueSubstance(*material, 1);
            break;
        case kPendLink:
            m_PendingLinkList.push_back(r.copy);
            r.copy = nullptr;
            break;
        case kAdoptLinked:
        {
            ProceduralMaterial* material = AdoptProcessedData(r.copy);
            r.copy = nullptr;
            // The material now has its linked data. Once it has an engine handle, QueueSubstance
            // posts a computation instead of another link.
            if (material != nullptr)
                QueueSubstance(*material, 0);
            break;
        }
        case kReleaseHandle: substance::HandleRelease(r.handle); break;
        case kAdoptProcessed:
            AdoptProcessedData(r.copy);
            r.copy = nullptr;
            break;
        case kOutput:
            // The map owns the pixels from here on, so the request's pointer is cleared.
            // m_Undelivered rises before ProcessQueue lowers m_Outstanding, which keeps IsBusy
            // true across the change.
            m_UndeliveredMap[r.materialID].push_back(std::make_pair(r.textureID, r.record));
            r.record.pixels = nullptr;
            m_Undelivered.fetch_add(1, std::memory_order_seq_cst);
            break;
        case kWaitFence:
            // The wait for the graphics device happens on the processing thread, so the main
            // thread does not stall. Without a device only the counters move.
            if (HasGfxDevice())
                GetGfxDevice().WaitCpuFence(r.fence);
            m_FencesWaited.fetch_add(1);
            m_OutstandingFences.fetch_sub(1, std::memory_order_seq_cst);
            break;
        case kSkipped:
            if (ProceduralMaterial* material = LiveMaterial(r.materialID))
                material->AddPendingComputations(-1);
            break;
        default: break;
    }
}

// The processing thread works on this copy and not on the live material. Whoever holds the pointer
// has to end it with DestroyCopy, or pass it on in a request.
ProceduralMaterialData* SubstanceProcessingSystem::NewSnapshot(const ProceduralMaterial& material)
{
    ProceduralMaterialData* copy = QUARN_NEW(ProceduralMaterialData, kMemSubstance)();
    ProceduralMaterialData::Snapshot(*copy, material);
    return copy;
}

void SubstanceProcessingSystem::DestroyCopy(ProceduralMaterialData* copy)
{
    if (copy != nullptr)
        QUARN_DELETE(copy, kMemSubstance);
}

// ---------------------------------------------------------------------------
// Main thread: requests

void SubstanceProcessingSystem::QueueSubstance(ProceduralMaterial& material, int mode)
{
    // With an engine handle, mode 1 asks for the default memory budget and any other mode for a
    // computation. Without a handle the material has to be linked first, and the computation
    // follows when the linked data is adopted.
    if (material.IsBroken())
        return;
    material.CheckNotFrozen("QueueSubstance");
    const bool playing = IsWorldPlaying();
    substance::EngineHandle* handle = material.GetEngineHandle();
    if (handle != nullptr)
    {
        if (mode == 1)
        {
            ReleaseUserImageBuffers(handle);
            // Materials linked together share their linked data, so one queued reset serves them
            // all; the comparison is by linked data, not by material.
            for (const SubstanceRequest& r : m_Requests)
            {
                if (r.kind == kResetBudget && r.copy != nullptr && r.copy->linkedData == material.GetData().linkedData)
                    return;
            }
            SubstanceRequest request;
            request.kind = kResetBudget;
            request.copy = NewSnapshot(material);
            PostRequest(std::move(request));
            return;
        }
        // A computation not yet handed over only gets a fresh snapshot, so several changes in a
        // frame cost one run with the latest values. A computation already in m_Batch is out of
        // reach and gets a successor instead.
        for (SubstanceRequest& r : m_Requests)
        {
            if (r.kind == kCompute && r.copy != nullptr && r.copy->materialID == material.GetInstanceID())
            {
                DestroyCopy(r.copy);
                r.copy = NewSnapshot(material);
                // Two calls now share one request, so the pending computation of this call is
                // given back here; the queued one gives back its own when it ends.
                material.AddPendingComputations(-1);
                return;
            }
        }
        SubstanceRequest request;
        request.kind = kCompute;
        request.copy = NewSnapshot(material);
        PostRequest(std::move(request));
        return;
    }
    // Set before QueueLinking takes its snapshot, since LinkPending reads the flag from the copy
    // to decide whether a computation follows.
    if (playing && NotGeneratedUnlessAsked(material.GetLoadingBehavior()))
        material.SetFlags(material.GetFlags() | kProceduralGenerationRequested);
    // QueueLinking stands first in the condition, so the link is queued for every behaviour. It
    // returns true only if a link of this material was already waiting, and then this call adds no
    // computation of its own.
    if (QueueLinking(material) && !(playing && material.GetLoadingBehavior() == kLoadingBakeAndDiscard))
        material.AddPendingComputations(-1);
}

// The result true means an earlier link request is still queued. False covers three cases: a new
// request was posted, the material is broken, or it already has a handle.
bool SubstanceProcessingSystem::QueueLinking(ProceduralMaterial& material)
{
    if (material.IsBroken() || material.GetEngineHandle() != nullptr)
        return false;
    for (const SubstanceRequest& r : m_Requests)
    {
        if (r.kind == kPendLink && r.copy != nullptr && r.copy->materialID == material.GetInstanceID())
            return true;
    }
    SubstanceRequest request;
    request.kind = kPendLink;
    request.copy = NewSnapshot(material);
    PostRequest(std::move(request));
    // Only counts. Update turns any count above 0 into a single kLinkPending request, and
    // WaitForIdle reads it for its progress.
    m_PendingLinks.fetch_add(1, std::memory_order_seq_cst);
    return false;
}

void SubstanceProcessingSystem::UpdateInput(ProceduralMaterial& material, SubstanceInput* input,
                                            const SubstanceValue& value)
{
    if (!material.IsBroken())
        material.ApplyInputValue(input, value);
}

void SubstanceProcessingSystem::RegisterAnimated(ProceduralMaterial& material)
{
    if ((material.GetFlags() & kProceduralAnimated) == 0)
        return;
    // Kept as IDs and without duplicates, so that a material is advanced once per frame however
    // often it registers.
    if (std::find(m_Animated.begin(), m_Animated.end(), material.GetInstanceID()) == m_Animated.end())
        m_Animated.push_back(material.GetInstanceID());
}

void SubstanceProcessingSystem::UnregisterAnimated(int32_t materialID)
{
    auto found = std::find(m_Animated.begin(), m_Animated.end(), materialID);
    if (found != m_Animated.end())
        m_Animated.erase(found);
}

// True only when the material was registered for the handle. The last removal leaves an empty set
// behind, which DetachLinkedData erases.
bool SubstanceProcessingSystem::RemoveHandleUser(substance::EngineHandle* handle, int32_t materialID)
{
    std::lock_guard<std::mutex> lock(m_HandleUsersMutex);
    auto users = m_HandleUsers.find(handle);
    if (users == m_HandleUsers.end())
        return false;
    return users->second.erase(materialID) != 0;
}

size_t SubstanceProcessingSystem::GetHandleUserCount(substance::EngineHandle* handle)
{
    std::lock_guard<std::mutex> lock(m_HandleUsersMutex);
    auto users = m_HandleUsers.find(handle);
    return users != m_HandleUsers.end() ? users->second.size() : 0;
}

bool SubstanceProcessingSystem::IsBusy() const
{
    // Work passes through the three counters in turn: requests, outputs waiting for upload, then
    // the fence after the last upload. Only when none is left is the system idle.
    return m_Outstanding.load() > 0 || m_Undelivered.load() > 0 || m_OutstandingFences.load() > 0;
}

void SubstanceProcessingSystem::ReleaseUserImageBuffers(substance::EngineHandle* handle)
{
    // Copied under the lock and walked without it. std::mutex is not recursive, so a release that
    // led back to the user map would otherwise deadlock.
    std::set<int32_t> users;
    {
        std::lock_guard<std::mutex> lock(m_HandleUsersMutex);
        auto found = m_HandleUsers.find(handle);
        if (found != m_HandleUsers.end())
            users = found->second;
    }
    for (int32_t id : users)
    {
        if (ProceduralMaterial* material = LiveMaterial(id))
            material->GetData().ReleaseImageBuffers();
    }
}

void SubstanceProcessingSystem::ReleaseEngineHandle(substance::EngineHandle* handle)
{
    if (handle == nullptr)
        return;
    // While a batch is running the engine may be using the handle, so the release waits its turn
    // in the next batch. On the processing thread, or when no batch runs, it happens at once.
    if (Thread::CurrentThreadIsMainThread() && m_Busy.load() != 0)
    {
        SubstanceRequest request;
        request.kind = kReleaseHandle;
        request.handle = handle;
        PostRequest(std::move(request));
        return;
    }
    substance::HandleRelease(handle);
}

void SubstanceProcessingSystem::DetachLinkedData(SubstanceLinkedData* linked)
{
    {
        // Drops all users of the handle together; later RemoveHandleUser calls for it return
        // false.
        std::lock_guard<std::mutex> lock(m_HandleUsersMutex);
        m_HandleUsers.erase(linked->engineHandle);
    }
    // compare_exchange writes into its first argument on a mismatch, hence the separate variable.
    // m_Active is cleared only if it still names this data, so that SetActiveLinkedData does not
    // reach through a detached pointer later.
    SubstanceLinkedData* expected = linked;
    m_Active.compare_exchange_strong(expected, nullptr, std::memory_order_seq_cst);
}

// ---------------------------------------------------------------------------
// Main thread: the frame

void SubstanceProcessingSystem::Update(uint32_t flags)
{
    // 1. Link trigger.
    if (m_PendingLinks.exchange(0, std::memory_order_seq_cst) > 0)
    {
        // The kPendLink requests are already in m_Requests, ahead of this one. The thread
        // therefore collects all snapshots first and then links them together: three new materials
        // give three kPendLink and one kLinkPending.
        SubstanceRequest request;
        request.kind = kLinkPending;
        PostRequest(std::move(request));
    }
    // 2. Results, when the lock is free.
    int32_t expected = 0;
    // Tried once and never waited for; if the thread holds the lock, the results are taken in a
    // later frame.
    if (m_ResultsLock.compare_exchange_strong(expected, 1, std::memory_order_seq_cst))
    {
        std::vector<SubstanceRequest> results;
        // The swap keeps the lock short. Processing runs after the unlock, so the thread can post
        // new results meanwhile.
        results.swap(m_Results);
        UnlockResults();
        ProcessQueue(results);
    }
    // 3. Hand-over.
    int32_t idle = 0;
    // The busy flag is tried only when there is something to hand over, since nothing but
    // ProcessBatch sets it back to 0.
    if (!m_Requests.empty() && m_Busy.compare_exchange_strong(idle, 1, std::memory_order_seq_cst))
    {
        m_Batch.swap(m_Requests);
        m_WorkSemaphore.Signal();
    }
    // 4. Texture inputs.
    ServeTextureInput();
    // 5. "$time" of animated materials.
    if (!m_Waiting && (flags & 1) == 0 && IsWorldPlaying())
    {
        TimeManager* time = GetTimeManager();
        const float now = time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
        // The index moves on only past a live material, because erase shifts the next one into its
        // place: if the second of A, B, C is gone, C is visited next at index 1.
        for (size_t i = 0; i < m_Animated.size();)
        {
            if (ProceduralMaterial* material = LiveMaterial(m_Animated[i]))
            {
                material->UpdateAnimation(now);
                ++i;
            }
            else
                m_Animated.erase(m_Animated.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // 6-7. Delivery and the fence.
    DeliverOutputs();
}

// Uploads the waiting outputs, material by material. The limit per call counts materials, not
// textures, so one material's waiting outputs appear in the same frame.
void SubstanceProcessingSystem::DeliverOutputs()
{
    int delivered = 0;
    while (delivered < kMaxDeliveriesPerFrame && !m_UndeliveredMap.empty())
    {
        auto entry = m_UndeliveredMap.begin();
        ProceduralMaterial* material = LiveMaterial(entry->first);
        std::vector<uint8_t*> kept;
        for (auto& output : entry->second)
        {
            // Textures are not looked up once their material is gone; their pixels are freed
            // unused.
            ProceduralTexture* texture = material != nullptr
                                             ? dynamic_cast<ProceduralTexture*>(Object::IDToPointer(output.first))
                                             : nullptr;
            if (texture != nullptr)
            {
                texture->UploadGeneratedOutput(output.second);
                kept.push_back(output.second.pixels);
            }
            else if (output.second.pixels != nullptr)
                QUARN_FREE(kMemSubstance, output.second.pixels);
            m_Undelivered.fetch_sub(1, std::memory_order_seq_cst);
        }
        if (material != nullptr)
        {
            ProceduralMaterialData& data = material->GetData();
            // The flag is cleared along with the user, so the user held since linking is dropped
            // once, on the first delivery, however many follow.
            if ((data.m_Flags & kProceduralHoldsLinkUser) != 0)
            {
                data.m_Flags &= ~kProceduralHoldsLinkUser;
                if (data.linkedData != nullptr)
                    data.linkedData->RemoveUser();
            }
            material->AddPendingComputations(-1);
        }
        for (uint8_t* pixels : kept)
            if (pixels != nullptr)
                QUARN_FREE(kMemSubstance, pixels);
        m_UndeliveredMap.erase(entry);
        ++delivered;
    }
    // One fence covers all uploads since the map last ran empty. Its counter rises before the
    // request is posted and falls in kWaitFence, so IsBusy covers the wait too.
    if (delivered > 0 && m_Undelivered.load() == 0)
    {
        m_OutstandingFences.fetch_add(1, std::memory_order_seq_cst);
        SubstanceRequest request;
        request.kind = kWaitFence;
        request.fence = HasGfxDevice() ? GetGfxDevice().InsertCpuFence() : 0;
        PostRequest(std::move(request));
    }
}

// Runs the frame step itself until no work is left. Merely sleeping would never end, because
// results, uploads and texture inputs depend on the main thread. It is meant for the main thread
// for the same reason.
void SubstanceProcessingSystem::WaitForIdle(Progress* progress)
{
    if (!IsBusy())
        return;
    // Stops the animation step of Update for as long as the wait lasts.
    m_Waiting = true;
    int count = static_cast<int>(m_PendingLinks.load());
    if (progress != nullptr)
        progress->total += count;
    auto lastProgress = std::chrono::steady_clock::now();
    int32_t lastState = -1;
    while (IsBusy())
    {
        Update(0);
        if (progress != nullptr)
        {
            const int now = static_cast<int>(m_PendingLinks.load());
            // Progress counts links taken over by Update: with 5 pending, the first pass resets
            // the counter to 0 and done rises by 5. Links queued during the wait make the
            // difference negative and take done back.
            progress->done = std::min(progress->total, progress->done + (count - now));
            if (progress->out != nullptr)
                *progress->out = progress->total == 0 ? 1.0f : progress->done * progress->scale / progress->total;
            count = now;
        }
        // Packs the three counters into one number so that one comparison notices a change: 2, 3
        // and 1 give 131072 + 48 + 1 = 131121. Only a difference from the last pass matters, not
        // the value.
        const int32_t state = m_Outstanding.load() * 65536 + m_Undelivered.load() * 16 + m_OutstandingFences.load();
        if (state != lastState)
        {
            lastState = state;
            lastProgress = std::chrono::steady_clock::now();
        }
        else if (std::chrono::steady_clock::now() - lastProgress > kIdleWaitLimit)
        {
            LogFormat(kLogModeError, 0,
                      "SubstanceSystem: procedural work made no progress for 10 seconds; waiting stops");
            // Leaves the remaining work queued; later Update calls go on with it.
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_Waiting = false;
}

// ---------------------------------------------------------------------------
// Processing thread

void SubstanceProcessingSystem::LinkPending()
{
    if (m_PendingLinkList.empty())
        return;
    std::vector<ProceduralMaterialData*> list;
    list.swap(m_PendingLinkList);
    // All waiting materials are linked in one call, so that they can share linked data. Failed
    // ones come back marked broken and take the first branch below.
    PackSubstances(list, m_EngineContext);
    const bool playing = IsWorldPlaying();
    bool remembered = false;
    int32_t lastMaterial = 0;
    // Held over the whole loop, so the main thread sees the batch complete or not at all.
    // m_HandleUsersMutex is taken inside this lock; code that took the two in the opposite order
    // could deadlock.
    LockResults();
    for (ProceduralMaterialData* copy : list)
    {
        SubstanceRequest request;
        request.copy = copy;
        // Broken materials, and those that wait to be asked while playing, only get their data
        // back. For the others kAdoptLinked also queues the computation.
        if (copy->IsBroken() ||
            ((copy->m_Flags & kProceduralGenerationRequested) == 0 && playing && NotGeneratedUnlessAsked(copy->m_LoadingBehavior)))
            request.kind = kAdoptProcessed;
        else
        {
            request.kind = kAdoptLinked;
            remembered = remembered || !NotGeneratedUnlessAsked(copy->m_LoadingBehavior);
            if (copy->GetEngineHandle() != nullptr)
            {
                std::lock_guard<std::mutex> lock(m_HandleUsersMutex);
                // Registered before the result becomes visible, so the material is already a user
                // when the main thread adopts the handle.
                m_HandleUsers[copy->GetEngineHandle()].insert(copy->materialID);
            }
        }
        lastMaterial = copy->materialID;
        m_Outstanding.fetch_add(1, std::memory_order_seq_cst);
        m_Results.push_back(std::move(request));
    }
    if (remembered)
    {
        SubstanceRequest request;
        // Placed behind the adoptions, which queue their computations first. The reset that this
        // leads to is therefore posted after them and the handle returns to its default budget
        // when they are done.
        request.kind = kQueueBudgetReset;
        request.materialID = lastMaterial;
        m_Outstanding.fetch_add(1, std::memory_order_seq_cst);
        m_Results.push_back(std::move(request));
    }
    UnlockResults();
}

void SubstanceProcessingSystem::RunComputation(ProceduralMaterialData* copy)
{
    if (copy == nullptr)
        return;
    if (m_Enabled.load() < 1)
    {
        // The snapshot is dropped, but the main thread still has to hear of it, or the material's
        // pending count would never come down.
        SubstanceRequest skipped;
        skipped.kind = kSkipped;
        skipped.materialID = copy->materialID;
        PostResult(std::move(skipped));
        DestroyCopy(copy);
        return;
    }
    m_CurrentCopy = copy;
    // The engine's image callback receives only the descriptor bytes, so the IDs have to be in
    // them before the computation starts.
    for (SubstanceImageInput& image : copy->imageInputs)
        WriteImageDescriptor(image, copy->materialID);
    // Blocks left from a run whose outputs were not posted are freed here, before the new run
    // fills the map.
    for (auto& entry : m_Generated)
        if (entry.second.pixels != nullptr)
            QUARN_FREE(kMemSubstance, entry.second.pixels);
    m_Generated.clear();
    // The map fills in two ways during this call: OnEngineOutput adds computed outputs and
    // TakeCachedOutputs replaces it with cached ones.
    const bool computed = StartComputation(*copy, m_Generated, *this);
    const int32_t materialID = copy->materialID;
    // One lock covers the adoption and all outputs, in that order, so the material has its
    // processed data before any output of this run can be delivered. The copy belongs to the main
    // thread after the push.
    LockResults();
    SubstanceRequest processed;
    processed.kind = kAdoptProcessed;
    processed.copy = copy;
    m_Outstanding.fetch_add(1, std::memory_order_seq_cst);
    m_Results.push_back(std::move(processed));
    // A computation that delivered nothing gives the pending count back as a
    // skipped one does; otherwise it would wait for outputs forever.
    if (computed && !m_Generated.empty())
    {
        for (auto& entry : m_Generated)
        {
            SubstanceRequest output;
            output.kind = kOutput;
            output.materialID = materialID;
            output.textureID = entry.first;
            output.record = entry.second;
            m_Outstanding.fetch_add(1, std::memory_order_seq_cst);
            m_Results.push_back(std::move(output));
        }
        // The requests own the pixels now. Clearing without freeing keeps the next run from
        // freeing them a second time.
        m_Generated.clear();
    }
    else
    {
        SubstanceRequest skipped;
        skipped.kind = kSkipped;
        skipped.materialID = materialID;
        m_Outstanding.fetch_add(1, std::memory_order_seq_cst);
        m_Results.push_back(std::move(skipped));
    }
    UnlockResults();
    m_CurrentCopy = nullptr;
}

// Consumes the copy whether or not the material still exists; callers must forget the pointer.
// Null tells them that nobody took the data.
ProceduralMaterial* SubstanceProcessingSystem::AdoptProcessedData(ProceduralMaterialData* copy)
{
    ProceduralMaterial* material = copy != nullptr ? LiveMaterial(copy->materialID) : nullptr;
    if (material != nullptr)
        material->TakeProcessedData(*copy);
    DestroyCopy(copy);
    return material;
}

void SubstanceProcessingSystem::OnEngineOutput(substance::EngineHandle*, uint32_t uid,
                                               const substance::OutputRecord& record, void* user)
{
    SubstanceProcessingSystem& system = *static_cast<SubstanceProcessingSystem*>(user);
    auto info = system.m_OutputInfoMap.find(uid);
    // The pixels were allocated through OnMalloc and pass to the system with this call, so an
    // output nobody knows has to be freed here.
    if (info == system.m_OutputInfoMap.end())
    {
        QUARN_FREE(kMemSubstance, record.pixels);
        return;
    }
    SubstanceOutputRecord& into = system.m_Generated[info->second.textureID];
    // A second output for the same texture replaces the first, whose block would otherwise leak.
    if (into.pixels != nullptr)
        QUARN_FREE(kMemSubstance, into.pixels);
    into.pixels = record.pixels;
    into.width = record.width;
    into.height = record.height;
    into.format = record.format;
    into.formatExtra = record.formatExtra;
    into.mipCount = record.mipCount;
}

// Takes the results lock through PostResult, so it must not be called while that lock is held.
void SubstanceProcessingSystem::ReportError(const char* message, int32_t materialID, uint32_t code)
{
    SubstanceRequest request;
    request.kind = kError;
    request.materialID = materialID;
    request.code = code;
    request.message = message;
    PostResult(std::move(request));
}

void SubstanceProcessingSystem::TakeCachedOutputs(const SubstanceOutputMap& outputs)
{
    // With the map itself as argument, the loop below would free the very blocks it is meant to
    // keep.
    if (&outputs == &m_Generated)
        return;
    m_OutputsFromCache.fetch_add(outputs.size());
    for (auto& entry : m_Generated)
        if (entry.second.pixels != nullptr)
            QUARN_FREE(kMemSubstance, entry.second.pixels);
    // Copies the pointers, not the pixels: the system owns the blocks from now on, and the caller
    // must not free them.
    m_Generated = outputs;
}

void SubstanceProcessingSystem::FreeOutputPixels(void* block)
{
    // The same label as the engine's blocks, so cached and computed pixels can be mixed in
    // m_Generated and freed alike.
    if (block != nullptr)
        QUARN_FREE(kMemSubstance, block);
}

// ---------------------------------------------------------------------------
// Texture inputs

void SubstanceProcessingSystem::RequestTextureInput(int32_t materialID, int32_t textureID, ImageBuffer* destination)
{
    // The fields are filled before the flag is stored, and ServeTextureInput reads them only after
    // it has taken the flag. There is one set of fields, so one request at a time.
    m_InputMaterialID = materialID;
    m_InputTextureID = textureID;
    m_InputDestination = destination;
    m_InputRequested.store(1, std::memory_order_seq_cst);
    // Nobody else would serve it.
    if (Thread::CurrentThreadIsMainThread())
        ServeTextureInput();
    // Blocks until Update or WaitForIdle serves the request, or the destructor signals. When
    // served just above on the main thread, the signal is already there and the wait returns at
    // once.
    m_InputSemaphore.WaitForSignal();
}

void SubstanceProcessingSystem::WriteImageDescriptor(SubstanceImageInput& image, int32_t materialID)
{
    // Layout: bytes 0 to 3 hold the texture ID, bytes 4 to 7 the material ID, the rest is zero.
    // memcpy needs no alignment, and the native byte order is fine because ReadImageDescriptor
    // runs in the same process.
    std::memset(image.descriptor, 0, sizeof(image.descriptor));
    std::memcpy(image.descriptor, &image.textureID, 4);
    std::memcpy(image.descriptor + 4, &materialID, 4);
}

void SubstanceProcessingSystem::ReadImageDescriptor(const uint8_t* descriptor, int32_t& textureID, int32_t& materialID)
{
    std::memcpy(&textureID, descriptor, 4);
    std::memcpy(&materialID, descriptor + 4, 4);
}

// Called by the engine when it needs the pixels of an image input. The image is fetched by the
// main thread while this one waits, and false tells the engine that there is none.
bool SubstanceProcessingSystem::OnEngineInputImage(substance::EngineHandle*, uint32_t, const uint8_t* descriptor,
                                                   int width, int height, uint8_t* pixels, void* user)
{
    SubstanceProcessingSystem& system = *static_cast<SubstanceProcessingSystem*>(user);
    if (system.m_Quit.load())
        return false;
    int32_t textureID = 0, materialID = 0;
    ReadImageDescriptor(descriptor, textureID, materialID);
    ImageBuffer buffer(width, height, kTexFormatRGBA32);
    if (buffer.GetImageData() == nullptr)
        return false;
    system.RequestTextureInput(materialID, textureID, &buffer);
    // Tested again because the destructor's signal ends the wait without the buffer having been
    // filled.
    if (system.m_Quit.load())
        return false;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // Copied row by row into tightly packed rows, 1024 bytes each for a width of 256, so the
    // buffer's own row spacing does not matter.
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels + rowBytes * y, buffer.GetRowPtr(y), rowBytes);
    return true;
}

void SubstanceProcessingSystem::ServeTextureInput()
{
    int32_t requested = 1;
    // The exchange takes a request exactly once and makes a call without one return immediately.
    if (!m_InputRequested.compare_exchange_strong(requested, 0, std::memory_order_seq_cst))
        return;
    ImageBuffer& destination = *m_InputDestination;
    Texture2D* texture = dynamic_cast<Texture2D*>(Object::IDToPointer(m_InputTextureID));
    // Image 0 of the store, into the destination's size and format.
    if (texture != nullptr && texture->GetTextureData() != nullptr && texture->ExtractImage(destination, 2, 0))
    {
        if (texture->GetUsageMode() == 3)
            UnpackNormalMapImage(destination);
        destination.FlipImageY();
        // Must come last: the buffer lives on the waiting thread's stack and may be gone right
        // after the signal.
        m_InputSemaphore.Signal();
        return;
    }
    // A texture that no longer exists is passed over silently; one that exists but cannot be read
    // is reported with its cause.
    if (texture != nullptr)
    {
        ProceduralMaterial* material = LiveMaterial(m_InputMaterialID);
        const char* name = material != nullptr ? material->GetName() : "";
        const SharedTextureData* store = texture->GetTextureData();
        if (store == nullptr || store->GetData() == nullptr)
            LogFormat(kLogModeError, texture->GetInstanceID(),
                      "ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport", name);
        else
            LogFormat(kLogModeError, texture->GetInstanceID(),
                      "ProceduralMaterial(%s): Texture input is compressed in undecompressable format, you should switch "
                      "it to RAW, then reimport the material",
                      name);
    }
    // The waiting thread needs defined pixels in either case, so the computation goes on with
    // solid red, which makes the failure visible.
    destination.ClearImage(ColorRGBA32(255, 0, 0, 255), 3);
    m_InputSemaphore.Signal();
}

// ---------------------------------------------------------------------------
// Resources

substance::HardResources SubstanceProcessingSystem::MakeResources(int32_t processorUsage, int processorCount,
                                                                  uint64_t budget)
{
    // Bytes 4 to 35 describe 32 processors, one byte each. Half of 6 processors marks the first 3
    // with 9 and the others with 1; at least one is always marked, even if the processor count is
    // unknown.
    substance::HardResources resources;
    int used = 32;
    if (processorUsage == kProcessorsOne)
        used = 1;
    else if (processorUsage == kProcessorsHalf)
        used = processorCount <= 0 ? 1 : std::max(1, processorCount / 2);
    for (int i = 0; i < 32; ++i)
        resources.bytes[4 + i] = i < used ? 9 : 1;
    // The budget goes into bytes 72 to 79 with the lowest byte first: 0x4000000 puts a 4 into byte
    // 75 and zeros into the rest.
    for (int i = 0; i < 8; ++i)
        resources.bytes[72 + i] = static_cast<uint8_t>(budget >> (8 * i));
    return resources;
}

void SubstanceProcessingSystem::SetMemoryBudget(SubstanceLinkedData* linked, bool active)
{
    if (linked == nullptr || linked->engineHandle == nullptr)
        return;
    uint64_t budget;
    if (active)
    {
        budget = SubstanceMemoryBudgetForLevel(linked->budgetLevel);
        // A level whose budget is 1 gets 64 MiB while its data is active; the default level below
        // is used as it is.
        if (budget == 1)
            budget = 0x4000000ull;
    }
    else
        budget = SubstanceMemoryBudgetForLevel(linked->defaultBudgetLevel);
    const substance::HardResources resources = MakeResources(m_ProcessorUsage, GetProcessorCount(), budget);
    // Setting and applying are separate steps. A failure of the first is logged and the second is
    // still tried.
    if (substance::HandleSetHardResources(linked->engineHandle, 0, &resources, nullptr, 0) != 0)
        LogFormat(kLogModeError, 0, "Failed to set substance memory budget");
    if (substance::HandleApplyHardResources(linked->engineHandle, 0) != 0)
        LogFormat(kLogModeError, 0, "Failed to update substance memory budget");
}

void SubstanceProcessingSystem::SetActiveLinkedData(SubstanceLinkedData* linked)
{
    // The active entry stays null while the budgets change, so a DetachLinkedData in between finds
    // nothing to clear.
    SubstanceLinkedData* previous = m_Active.exchange(nullptr, std::memory_order_seq_cst);
    // When both share one engine handle, resetting the old data would be pointless, as the next
    // call sets that handle's budget anyway.
    if (previous != nullptr && linked != nullptr && previous->engineHandle != linked->engineHandle)
        SetMemoryBudget(previous, false);
    SetMemoryBudget(linked, true);
    m_Active.store(linked, std::memory_order_seq_cst);
}

void* SubstanceProcessingSystem::OnMalloc(size_t size, size_t alignment)
{
    // The alignment is raised to at least 16. Exhausted memory gives null to the engine, after a
    // message, instead of ending the program.
    void* block = MallocLabeled(size, alignment < 16 ? 16 : alignment, kMemSubstance,
                                kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (block == nullptr)
        LogFormat(kLogModeError, 0, "Could not allocate %d bytes in OnMalloc (SubstanceSystem)", static_cast<int>(size));
    return block;
}
