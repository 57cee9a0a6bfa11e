// The engine's side of the 3D physics kit's host interfaces: kit memory
// under the Physics label, kit reports into the log, kit tasks as engine
// jobs, the completion task the main thread waits on while it helps the job
// queue, and the in-memory stream that mesh cooking writes and reads.
//
// The allocator, the error stream and the dispatcher keep no state and are
// called from the kit's threads; the rest is main-thread only.
#pragma once

#include <atomic>
#include <cstdint>

#include "Kits/Physics3D/PxPhysicsAPI.h"

class NovodexAllocator : public physx::PxAllocatorCallback
{
public:
    // 16-byte aligned blocks under the Physics label.
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* ptr) override;
};

class ErrorStream : public physx::PxErrorCallback
{
public:
    // Debug and performance warnings are dropped; debug information is
    // logged once as a plain log; anything else as an error with the kit's
    // file and line.
    void reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line) override;
};

class PhysxJobDispatcher : public physx::PxCpuDispatcher
{
public:
    // One job of the engine's queue per task: it runs the task, then releases it.
    void submitTask(physx::PxBaseTask& task) override;
    physx::PxU32 getWorkerCount() const override;
};

// The completion task of a step. Before simulate: Prepare; the task goes to
// simulate; after it, removeReference; then WaitHelping until the kit has
// run it.
class CompletionTask : public physx::PxLightCpuTask
{
public:
    void run() override { m_Done.store(true, std::memory_order_release); }
    const char* getName() const override { return "Completion Task"; }

    void Prepare(physx::PxScene& scene);
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    // The main thread runs one queued job at a time until the task has run.
    void WaitHelping();
    physx::PxScene* GetScene() const { return m_Scene; }

private:
    physx::PxScene* m_Scene = nullptr;
    std::atomic<bool> m_Done{false};
};

NovodexAllocator& GetNovodexAllocator();
ErrorStream& GetPhysicsErrorStream();
PhysxJobDispatcher& GetPhysxJobDispatcher();
// The main scene's completion task.
CompletionTask& GetPhysicsCompletionTask();
// The cloth scene's.
CompletionTask& GetClothCompletionTask();

// Bytes in memory: written into a buffer of its own (grown by 4096 bytes,
// or twice the write for larger ones), or read from a caller's buffer it
// does not own. Reads stop at what was written (an owned buffer) or at the
// caller's size.
class MemoryStream : public physx::PxOutputStream, public physx::PxInputStream
{
public:
    // Null data: an owned, empty buffer of `size` bytes (File label).
    MemoryStream(uint8_t* data, uint32_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    physx::PxU32 write(const void* source, physx::PxU32 count) override;
    physx::PxU32 read(void* destination, physx::PxU32 count) override;

    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetWrittenLength() const { return m_Written; }
    uint32_t GetCapacity() const { return m_Capacity; }
    void Rewind() { m_ReadPosition = 0; }

private:
    uint8_t* m_Data;
    bool m_Owns;
    uint32_t m_ReadPosition = 0;
    uint32_t m_Written = 0;
    uint32_t m_Capacity;
};
