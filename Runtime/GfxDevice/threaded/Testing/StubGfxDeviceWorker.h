// Test support: a render-thread worker that decodes every command of the
// client's main stream with the mirror decoder instead of performing it, and
// gives the client what it waits for: a reply after every W command, the
// present signal, fences, the device hand-over (on the real device) and
// program builds (on the real device). It frees the client records that a
// freeing command hands to the render thread and gives back the references
// commands carry, as the render thread does. It keeps every decoded id and
// counts its replies. Included by tests and benchmarks only.
#pragma once

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/threaded/ClientResources.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/RenderCommandDecoder.h"
#include "Runtime/GfxDevice/threaded/RenderCommands.h"

#include <atomic>
#include <vector>

class StubGfxDeviceWorker : public GfxDeviceWorker
{
public:
    StubGfxDeviceWorker(int capacity, ThreadedByteQueue* mainStream) : GfxDeviceWorker(capacity, mainStream) {}

    static GfxDeviceWorker* Make(int capacity, ThreadedByteQueue* mainStream)
    {
        return new StubGfxDeviceWorker(capacity, mainStream);
    }

    // The worker stops (as on a command it cannot read) at the first command
    // with this id, instead of answering it.
    void StopAt(uint32_t id) { m_StopAt.store(id); }
    // Decoded commands are only counted, not kept (benchmarks).
    void SetKeeping(bool keeping) { m_Keeping = keeping; }

    std::vector<uint32_t> Ids()
    {
        MutexLock lock(m_Lock);
        return m_Ids;
    }
    std::vector<DecodedRenderCommand> Commands()
    {
        MutexLock lock(m_Lock);
        return m_Commands;
    }
    void ClearIds()
    {
        MutexLock lock(m_Lock);
        m_Ids.clear();
        m_Commands.clear();
    }
    int Replies() const { return m_Replies.load(); }
    int64_t Decoded() const { return m_Decoded.load(); }

    void ServiceLoop() override
    {
        RenderCommandReader reader(GetMainStream());
        while (!IsQuitting())
        {
            DecodedRenderCommand command;
            if (!DecodeRenderCommand(reader, command) || command.id == m_StopAt.load())
            {
                MarkStopped();
                return;
            }
            reader.ReleaseAtBoundary();
            Perform(command);
        }
    }

private:
    void Perform(const DecodedRenderCommand& command)
    {
        GfxDevice* real = GetRealDevice();
        switch (command.id)
        {
        case kRenderCmd_ShowFrame:
            if (command.units[0].bytes[0] != 0)
                Signal(kPresentDone);
            SetPresentedFrame(command.units[0].Word(4));
            break;
        case kRenderCmd_InsertCpuFence: AdvanceCompletedFence(); break;
        case kRenderCmd_BuildGpuProgram: ServeProgramRequests(); break;
        case kRenderCmd_SyncStats: SyncStatsIn(); break;
        case kRenderCmd_Quit: SetQuit(); break;
        case kRenderCmd_UnbindDeviceFromCurrentThread:
            real->BindDeviceToCurrentThread();
            SetBackendGfxDeviceThread();
            break;
        case kRenderCmd_BindDeviceToCurrentThread: real->UnbindDeviceFromCurrentThread(); break;
        case kRenderCmd_FreeBuffer: DestroyThreadedBuffer(Address<GfxBuffer>(command)); break;
        case kRenderCmd_FreeSurfaceRecord: QUARN_FREE(kMemGfxThread, Address<void>(command)); break;
        case kRenderCmd_FreeSkinMatrixBuffer:
            QUARN_DELETE(Address<ThreadedGPUSkinPoseBuffer>(command), kMemGfxThread);
            break;
        case kRenderCmd_FreeComputeProgram:
            QUARN_DELETE(Address<ThreadedComputeProgram>(command), kMemGfxThread);
            break;
        case kRenderCmd_FreeComputeConstantBlocks:
            for (size_t i = 1; i < command.units.size(); ++i)
                QUARN_DELETE((ThreadedConstantBlock*)(uintptr_t)command.units[i].Word64(), kMemGfxThread);
            break;
        case kRenderCmd_UploadProgramConstantsFromBlock:
            Address<ThreadSharedObject>(command)->Release(kMemShader);
            break;
        case kRenderCmd_DropSharedMeshData: Address<ThreadSharedObject>(command)->Release(kMemVertexData); break;
        case kRenderCmd_DropSharedTextureData: Address<ThreadSharedObject>(command)->Release(kMemTexture); break;
        case kRenderCmd_DropSharedObject: Address<ThreadSharedObject>(command)->Release(kMemTempJobAlloc); break;
        default: break;
        }
        if (m_Keeping)
        {
            MutexLock lock(m_Lock);
            m_Ids.push_back(command.id);
            m_Commands.push_back(command);
        }
        m_Decoded.fetch_add(1);
        if ((GetRenderCommandFlags(command.id) & kRenderCmdWait) != 0)
        {
            m_Replies.fetch_add(1);
            Signal(kReplyReady);
        }
    }

    template<class T> static T* Address(const DecodedRenderCommand& command)
    {
        return reinterpret_cast<T*>((uintptr_t)command.units[0].Word64());
    }

    Mutex m_Lock;
    std::vector<uint32_t> m_Ids;
    std::vector<DecodedRenderCommand> m_Commands;
    std::atomic<int> m_Replies{0};
    std::atomic<int64_t> m_Decoded{0};
    std::atomic<uint32_t> m_StopAt{0};
    bool m_Keeping = true;
};
