/*
 * Turns graphics device calls either into commands for a render thread or into direct calls on the
 * real device. Most methods choose by m_Serializing, while draws, batches and texture uploads ask
 * TableE() or TableF(). Callers hold client records: a command carries the record's address, and a
 * direct call unwraps the record first. BeginRecording points the writer and the current context
 * at a second, growable stream, and EndRecording makes a display list of it and returns to the
 * main one. Calls that need an answer write their command and block until the worker replies.
 * BindDeviceToCurrentThread and UnbindDeviceFromCurrentThread move the real device between the two
 * threads and switch m_Serializing with it.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/AsyncCommands.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/RenderCommandWriters.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclaration.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cstring>


namespace
{
// What a chunk named for the render thread points at on this side.
uint8_t s_RenderThreadChunkMarker = 0;
}  // namespace

namespace
{
// Given to the worker factory as its capacity argument.
const int kPlaybackLevels = 4;

// The factory used when the constructor is given none. The destructor ends the worker with a plain
// delete, so another factory has to return an object that can be deleted that way.
GfxDeviceWorker* MakeWorker(int capacity, ThreadedByteQueue* mainStream)
{
    return new GfxDeviceWorker(capacity, mainStream);
}

// A look-up that finds nothing: values of a pass set up without one.
class EmptyPropertyLookup : public ShaderPropertyLookup
{
public:
    // The three value look-ups answer alike: no pointer, a count of 0 and the default source. The
    // outputs are set even though nothing is found, so a caller can read them without testing the
    // result first.
    const float* FindFloat(int32_t, int32_t& outCount, uint64_t& outSource) const override { return Nothing(outCount, outSource); }
    const float* FindVector(int32_t, int32_t& outCount, uint64_t& outSource) const override { return Nothing(outCount, outSource); }
    const float* FindMatrix(int32_t, int32_t& outCount, uint64_t& outSource) const override { return Nothing(outCount, outSource); }
    bool FindTexture(int32_t, int32_t, int32_t unit, int32_t sampler, GfxTextureBinding& outBinding,
                     uint64_t& outSource) const override
    {
        // The unit and sampler asked for are kept, so the binding still says where it belongs; its
        // remaining field is 0.
        outBinding = GfxTextureBinding{unit, (uint32_t)sampler, 0};
        outSource = MakePropertySourceWord(kPropertySourceDefault, 0);
        return false;
    }
    bool FindBuffer(int32_t, uint32_t& outValue, uint64_t& outSource) const override
    {
        outValue = 0;
        outSource = MakePropertySourceWord(kPropertySourceDefault, 0);
        return false;
    }

private:
    static const float* Nothing(int32_t& outCount, uint64_t& outSource)
    {
        outCount = 0;
        outSource = MakePropertySourceWord(kPropertySourceDefault, 0);
        return nullptr;
    }
};

// The program kind a shader stage's programs have (0 none, 1 vertex,
// 2 fragment, 3 geometry, 4 hull, 5 domain).
int ProgramKindOfStage(ShaderStage stage)
{
    // The result indexes a context's stageFlags, which SetShadersMainThread fills by program kind.
    // Stages not named here fall through to 3, the geometry kind.
    switch (stage)
    {
    case kShaderStageVertex: return 1;
    case kShaderStageFragment: return 2;
    case kShaderStageHull: return 4;
    case kShaderStageDomain: return 5;
    default: return 3;
    }
}

// The next CPU fence number after `fence`: 0 is never a fence.
uint32_t NextFence(uint32_t fence)
{
    const uint32_t next = fence + 1;
    // The counter wraps past 0: after 0xFFFFFFFF the sum is 0 and the answer is 1. GetNextCpuFence
    // and InsertCpuFence can therefore use 0 to say that there is no fence.
    return next == 0 ? 1 : next;
}

// Prepared values of each stage with a program, one buffer.
struct StageValues
{
    // Not brace-initialised: a label in braces is the array's one element.
    dynamic_array<uint8_t> buffer = dynamic_array<uint8_t>(kMemTempAlloc);
    // Positions are kept as offsets and not as pointers, because appending a later stage can move
    // the buffer. If stage 1 adds 40 bytes and stage 2 adds 24, the offsets are 0, 0, 40, 64, 64,
    // 64 and the sizes 0, 40, 24, 0, 0, 0.
    size_t offsets[6] = {};
    uint32_t sizes[6] = {};
    // True as soon as one stage asks for it. SetShadersMainThread then marks the recording as not
    // reusable.
    bool perDrawTextures = false;
    // With patch lists: the first patch of each stage, per kind (entry 6
    // the end).
    size_t patchBegin[7][kParamPatchKindCount] = {};

    // Appends the prepared values of the stages one after another. With patch lists given, it also
    // notes how many patches existed before each stage, so that MovePatches can later tell whose
    // they are.
    void Write(const GpuProgramParameters* const* parameters, const ShaderPropertyLookup& lookup,
               ParamPatchLists* patches)
    {
        size_t estimate = 0;
        // A negative size counts as 0; converted to size_t as it stands it would become an
        // enormous reservation.
        for (int stage = 0; stage < 6; ++stage)
            estimate += parameters[stage] != nullptr ? (size_t)std::max(parameters[stage]->preparedValuesSize, 0) : 0;
        buffer.reserve(estimate);
        for (int stage = 0; stage < 6; ++stage)
        {
            // Set for stages without parameters too. They get size 0 and an offset at the end of
            // what was written so far, so At() still gives an address inside or just past the
            // buffer.
            offsets[stage] = buffer.size();
            // Marked before the stage writes its values, so its patches begin exactly at the mark.
            // A stage that writes none has the same mark as the one after it, which is an empty
            // range.
            MarkPatches(stage, patches);
            if (parameters[stage] != nullptr)
            {
                bool needsPerDraw = false;
                WritePreparedValues(*parameters[stage], lookup, buffer, patches, needsPerDraw);
                // Collected over the stages, since WritePreparedValues reports on one stage at a
                // time.
                perDrawTextures |= needsPerDraw;
            }
            sizes[stage] = (uint32_t)(buffer.size() - offsets[stage]);
        }
        // The closing mark: MovePatches reads entry stage + 1, which for stage 5 is this one.
        MarkPatches(6, patches);
    }
    const uint8_t* At(int stage) const { return buffer.data() + offsets[stage]; }
    // The patches of each stage were made against this buffer: they move
    // to where the stage's bytes went in the stream.
    void MovePatches(ParamPatchLists& patches, const int64_t streamOffsets[6]) const
    {
        // Patches that earlier calls added to the same lists lie before the first mark and are
        // left alone; they were moved by their own call.
        for (int stage = 0; stage < 6; ++stage)
        {
            for (int kind = 0; kind < kParamPatchKindCount; ++kind)
            {
                ParamPatchList& list = patches.lists[kind];
                // Takes off the stage's place in the buffer and adds its place in the stream. A
                // patch at 44 in a stage that starts at 40, written to the stream at 200, ends up
                // at 44 - 40 + 200 = 204.
                for (size_t i = patchBegin[stage][kind]; i < patchBegin[stage + 1][kind]; ++i)
                    list.patches[i].offset = list.patches[i].offset - offsets[stage] + (uint64_t)streamOffsets[stage];
            }
        }
    }

private:
    void MarkPatches(int stage, const ParamPatchLists* patches)
    {
        // Without patch lists the marks are all 0, so the ranges between them are empty.
        for (int kind = 0; kind < kParamPatchKindCount; ++kind)
            patchBegin[stage][kind] = patches != nullptr ? patches->lists[kind].patches.size() : 0;
    }
};
}  // namespace

// ---------------------------------------------------------------------------
// Recording contexts

RecordingContext::RecordingContext() : stream(QUARN_NEW_ALIGNED(ThreadedByteQueue, kMemGfxThread, 64)()) {}

// Gives back the references still held on called lists and then takes the stream down. The stream
// was made apart from the context, so it is destroyed and deleted by hand, under the same memory
// label it was allocated with.
RecordingContext::~RecordingContext()
{
    for (ThreadedDisplayList* list : calledLists)
        list->Release(kMemGfxDevice);
    stream->Destroy();
    QUARN_DELETE(stream, kMemGfxThread);
}

// Empties the context for the next recording. EndRecording calls it after the new list's
// constructor has had the buffer and the context, because the patches and the called lists are
// gone afterwards.
void RecordingContext::Reset()
{
    notReusable = false;
    shadersSet = false;
    for (bool& flag : stageFlags)
        flag = false;
    extraStencilRefBits = 0;
    stream->ResetPositions();
    // Patches and their element count go together: a count left standing would describe patches
    // that no longer exist.
    for (ParamPatchList& list : patches.lists)
    {
        list.patches.resize_uninitialized(0);
        list.elementCount = 0;
    }
    // The references have to go back before the array is emptied, as the array is the place where
    // they are remembered.
    for (ThreadedDisplayList* list : calledLists)
        list->Release(kMemGfxDevice);
    calledLists.resize_uninitialized(0);
}

// ---------------------------------------------------------------------------
// Construction and destruction

GfxDeviceClient::GfxDeviceClient(bool threaded, uint32_t flags, WorkerFactory makeWorker)
    : m_Flags(flags),
      m_Threaded(threaded),
      m_Serializing(threaded),
      m_CurrentContext(&m_Contexts[0]),
      m_Records(*this)
{
    GetRenderTargetState()[0] = -1;
    GetRenderTargetState()[1] = 0;
    // The main stream is created just for a threaded client. One that is not threaded starts with
    // m_Serializing false and calls the real device directly.
    if (threaded)
        m_Contexts[0].stream->Create(ThreadedByteQueue::kModeThreaded, kMainStreamCapacity);
    // The recording stream is created in either case, since a client without threads can record
    // display lists too. It is growable because nothing reads from it while it fills.
    m_Contexts[1].stream->Create(ThreadedByteQueue::kModeGrowable, 0);
    m_Writer.SetQueue(m_Contexts[0].stream);
    ResetTransformState();
    // A client made with either of these flags has no worker. Code that waits for the render
    // thread therefore tests m_Worker first and treats its absence like a worker that has stopped.
    if ((flags & (kGfxFactoryClientOnly | kGfxFactoryNotGlobal)) == 0)
        m_Worker = (makeWorker != nullptr ? makeWorker : &MakeWorker)(kPlaybackLevels, m_Contexts[0].stream);

    // The back-buffer records are client surface records; their real
    // surfaces come with the real device.
    GfxRenderSurface* color = GfxDevice::GetScreenColorSurface();
    GfxRenderSurface* depth = GfxDevice::GetScreenDepthSurface();
    color->format = 2;
    depth->format = 2;
    // The records need to know the two back-buffer records before the first binding or change of
    // screen surfaces. Their real pointers are filled in by AttachRealDevice.
    m_Records.SetBackBufferRecords(color, depth);
    // Acquired here and released in the destructor, one call for the other.
    m_Declarations = &AcquireThreadedVertexDeclarationCache();
}

// Order matters throughout: declarations are published, objects made through this device go while
// the real device can still serve them, then the render thread is told to quit, and the streams
// and the worker go last.
GfxDeviceClient::~GfxDeviceClient()
{
    // Published before the cache is released, because the pointer to it is given up right after.
    m_Declarations->PublishPending();
    ReleaseThreadedVertexDeclarationCache();
    m_Declarations = nullptr;

    // What the base device made through this device goes while the real
    // device still exists.
    ReleaseDynamicVBO();
    DestroyImmediateAndDefaultStreams();
    GetAsyncCommandTable().FinishAll(*this);

    // Without a real device no Quit is written. That is the case for a client without one, and for
    // a client deleted because its real device could not be created.
    if (m_Threaded && m_RealDevice != nullptr)
    {
        // The Quit has to reach the stream the render thread reads, whichever stream the writer
        // was last set to.
        m_Writer.SetQueue(m_Contexts[0].stream);
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_Quit);
        // Waits until the render thread has answered the Quit before the streams below are taken
        // from under it. A client that is not global has no worker here that could answer.
        if ((m_Flags & kGfxFactoryNotGlobal) == 0)
            WaitForReply();
    }
    // The writer lets go of the stream before the stream is destroyed.
    m_Writer.SetQueue(nullptr);
    for (RecordingContext& context : m_Contexts)
        context.stream->Destroy();
    m_CurrentContext = nullptr;
    delete m_Worker;
    m_Worker = nullptr;
}

// Called by CreateGfxDeviceClient once the worker has delivered the device. It copies what callers
// ask the client for, joins the back-buffer records to their real surfaces and finally hands the
// device over to the render thread.
void GfxDeviceClient::AttachRealDevice(GfxDevice* realDevice)
{
    m_RealDevice = realDevice;
    SetRenderer(realDevice->GetRenderer());
    // The call names the base class on purpose: the override would write a command or send the
    // value back to the device it has just come from.
    GfxDevice::SetDeviceValue(realDevice->GetDeviceValue());
    m_BackendValue = realDevice->QueryBackendValue();
    // From here on, direct calls that unwrap the back-buffer records find the real screen
    // surfaces.
    static_cast<ClientSurface*>(GfxDevice::GetScreenColorSurface())->real = realDevice->GetScreenColorSurface();
    static_cast<ClientSurface*>(GfxDevice::GetScreenDepthSurface())->real = realDevice->GetScreenDepthSurface();

    // The real device starts on this thread and goes to the render thread.
    BindDeviceToCurrentThread();
    // The answer also guards the cast: a device that applies prepared parameters is treated as a
    // GfxThreadableDevice here and in SetShadersMainThread, others are not.
    if (realDevice->AppliesPreparedParameters())
        static_cast<GfxThreadableDevice*>(realDevice)->SetDrivenByRenderThread(false);
    // Together with the bind above this makes one full exchange with the render thread, after
    // which the client is serializing again if it is threaded.
    UnbindDeviceFromCurrentThread();
}

// Sets the state of a client that will have no real device. The direct branches below test
// m_RealDevice and then do nothing or give a fixed answer.
void GfxDeviceClient::DetachWithoutRealDevice()
{
    m_RealDevice = nullptr;
    SetRenderer(kGfxRendererNone);
    // Goes to the base class, so no command is written for a device that is not there.
    GfxDevice::SetDeviceValue(1);
    m_BackendValue = 0;
}

// Made anew for each call, because its parts change: the serializing flag with ownership and
// recording, and the notReusable pointer with the current context. A target kept across
// BeginRecording would mark the wrong context.
ClientRecordTarget GfxDeviceClient::Target(bool serializing)
{
    ClientRecordTarget target;
    target.real = m_RealDevice;
    target.writer = &m_Writer;
    target.serializing = serializing;
    target.statsRecording = GetStats().IsRecording();
    target.notReusable = &m_CurrentContext->notReusable;
    return target;
}

// Blocks until the worker answers the command written just before. False means that no answer will
// come, so callers must have given their results a starting value that can be returned as it is.
bool GfxDeviceClient::WaitForReply()
{
    if (m_Worker != nullptr && m_Worker->WaitForReply())
        return true;
    NoteWorkerStopped();
    return false;
}

void GfxDeviceClient::NoteWorkerStopped()
{
    // Each later wait ends here too, so the message is logged once and not on every call.
    if (m_WorkerStopNoted)
        return;
    m_WorkerStopNoted = true;
    LogFormat(kLogModeError, 0,
              "GfxDeviceClient: the render thread has stopped; what is waited for from now on is not done");
}

// ---------------------------------------------------------------------------
// Display lists

bool GfxDeviceClient::BeginRecording()
{
    // One recording at a time: there is a single recording context, and starting again would mix
    // two lists in one stream.
    if (IsRecording())
    {
        LogFormat(kLogModeError, 0, "GfxDeviceClient: a display list is already being recorded");
        return false;
    }
    m_RecordingDepth = 1;
    RecordingContext& recording = m_Contexts[1];
    // Stages bound before the recording count as bound inside it as well, so HasBoundStage gives
    // the same answer right after the switch.
    std::memcpy(recording.stageFlags, m_Contexts[0].stageFlags, sizeof(recording.stageFlags));
    recording.shadersSet = false;
    recording.extraStencilRefBits = 0;
    // The context and the writer's stream change together. The context collects flags and patches
    // for the very commands that go into that stream.
    m_CurrentContext = &recording;
    m_Writer.SetQueue(recording.stream);
    // Remembered because a client that was calling directly has to write commands while recording
    // and go back to direct calls afterwards.
    m_SerializingBeforeRecording = m_Serializing;
    m_Serializing = true;
    return true;
}

bool GfxDeviceClient::EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet* sheet)
{
    // Cleared first, so on each of the failing returns below the caller finds null and not an old
    // list.
    if (outList != nullptr)
        *outList = nullptr;
    if (!IsRecording())
    {
        LogFormat(kLogModeError, 0, "GfxDeviceClient: no display list is being recorded");
        return false;
    }
    RecordingContext& recording = m_Contexts[1];
    // Written before the failure flag is read, so running out of memory on this last command
    // counts as well.
    RenderCommandWrite::Plain(m_Writer, kRenderCmd_EndDisplayList);
    const bool failed = m_Writer.HasFailed();
    // Read before Reset() clears it.
    const bool notReusable = recording.notReusable;
    ThreadedDisplayList* list = nullptr;
    // The list is built from the recording stream's bytes and its context, so this has to come
    // before the context is reset.
    if (!failed)
        list = QUARN_NEW(ThreadedDisplayList, kMemGfxDevice)(*this, recording.stream->GetBuffer(),
                                                             recording.stream->GetWriterPosition(), recording);
    recording.Reset();
    // The writer is shared with the main stream; a failure left standing would be blamed on later
    // commands that had nothing to do with the recording.
    m_Writer.ClearFailed();

    // Back to the state before BeginRecording. This comes before the replay, so that the replay
    // works with the main context and not with the one just emptied.
    m_RecordingDepth = 0;
    m_Serializing = m_SerializingBeforeRecording;
    m_CurrentContext = &m_Contexts[0];
    m_Writer.SetQueue(m_Contexts[0].stream);
    if (list == nullptr)
    {
        LogFormat(kLogModeError, 0, "GfxDeviceClient: the display list ran out of memory and is dropped");
        return false;
    }

    // While recording, the commands went into the list and nowhere else. This first replay is what
    // makes them happen, even when the list is not kept.
    list->Replay(sheet);
    // The commands have taken effect, but a second replay would repeat something that may happen
    // just once, such as freeing a program. The caller gets false and no list.
    if (notReusable)
    {
        list->Release(kMemGfxDevice);
        return false;
    }
    // The caller takes over the reference the list was made with. With no place to put it, the
    // reference is given back here, and the result is still true.
    if (outList != nullptr)
        *outList = list;
    else
        list->Release(kMemGfxDevice);
    return true;
}

// ---------------------------------------------------------------------------
// Answered by the client alone

void GfxDeviceClient::SetExtraStencilRefBits(int bits)
{
    GfxDevice::SetExtraStencilRefBits(bits);
    // Kept in the current context as well, so a recording has its own value; BeginRecording starts
    // it at 0.
    m_CurrentContext->extraStencilRefBits = bits;
}

bool GfxDeviceClient::HasBoundStage(ShaderStage stage)
{
    // Answered from the flags of the last SetShadersMainThread in this context, without asking the
    // render thread.
    return m_CurrentContext->stageFlags[ProgramKindOfStage(stage)];
}

VertexDeclaration* GfxDeviceClient::LookupVertexLayout(const VertexChannelLayout& layout)
{
    return m_Declarations->GetVertexDeclaration(layout);
}

void GfxDeviceClient::ResetBoundSurfacesContentsState()
{
    // The client alone keeps content states, so no command is written.
    m_Records.SetBoundContentState(kSurfaceContentUnknown, true, true);
}

void GfxDeviceClient::ResetSurfaceContentsState(GfxRenderSurface* surface)
{
    ClientResourceRecords::SetContentState(surface, kSurfaceContentUnknown);
}

int GfxDeviceClient::GetBoundTargetWidth()
{
    // Colour surface 0 stands for the whole set of targets. Nothing bound gives 0.
    GfxRenderSurface* surface = m_Records.GetBoundColorSurface(0);
    if (surface == nullptr)
        return 0;
    // A record with width 0 has not been given a size of its own; the real surface behind it is
    // asked instead, if there is one yet.
    if (surface->width != 0)
        return surface->width;
    GfxRenderSurface* real = GetRealSurface(surface);
    return real != nullptr ? real->width : 0;
}

int GfxDeviceClient::GetBoundTargetHeight()
{
    GfxRenderSurface* surface = m_Records.GetBoundColorSurface(0);
    if (surface == nullptr)
        return 0;
    // The same fallback as for the width, decided separately by the height.
    if (surface->height != 0)
        return surface->height;
    GfxRenderSurface* real = GetRealSurface(surface);
    return real != nullptr ? real->height : 0;
}

uint32_t GfxDeviceClient::GetNextCpuFence()
{
    // Tells which number the next InsertCpuFence will return, without using it up. If the last
    // fence was 7, this is 8 until a fence is inserted.
    return m_Threaded ? NextFence(m_CpuFence.load()) : 0;
}

void GfxDeviceClient::PrepareDraw()
{
    // Content states are followed just while statistics record, the same rule that
    // BindRenderTargets goes by.
    if (GetStats().IsRecording())
        m_Records.SetBoundContentState(kSurfaceContentDrawn, true, true);
}

void GfxDeviceClient::KickRenderThread()
{
    // A render thread that sleeps waiting for commands wakes when the next
    // ones are published; nothing is published here, and a render thread
    // woken without new commands would go back to sleep at once.
}

bool GfxDeviceClient::HasWritables()
{
    // The flag is set by BindWritableTexture and BindWritableBuffer and cleared by
    // UnbindWritables.
    return GetGraphicsCapabilities().hasComputeShaders && m_WritablesBound;
}

DynamicVBO* GfxDeviceClient::MakeDynamicVBO()
{
    return QUARN_NEW(ThreadedDynamicVBO, kMemGfxDevice)(*this);
}

void GfxDeviceClient::AdoptStateFrom(GfxDevice& client)
{
    // Adopting from itself would clear the mirror below and forget which targets are bound.
    if (&client == this)
        return;
    GfxDevice::AdoptStateFrom(client);
    // The surfaces bound on this client so far say nothing about the state just taken over, so the
    // mirror starts empty.
    m_Records.ClearBoundMirror();
    m_SRGBOutput = client.IsSRGBOutputEnabled();
}

// ---------------------------------------------------------------------------
// Always on the real device

int GfxDeviceClient::GetDeviceLevel()
{
    // Asked on the calling thread, without taking the device over and without a command. The same
    // goes for the other queries in this section that do not bind the device first.
    return m_RealDevice != nullptr ? m_RealDevice->GetDeviceLevel() : 0;
}

bool GfxDeviceClient::CanCreateRenderTargetOfSize(int width, int height)
{
    return m_RealDevice != nullptr ? m_RealDevice->CanCreateRenderTargetOfSize(width, height)
                                   : GfxDevice::CanCreateRenderTargetOfSize(width, height);
}

int GfxDeviceClient::PickDefaultRenderTextureFormat()
{
    return m_RealDevice != nullptr ? m_RealDevice->PickDefaultRenderTextureFormat()
                                   : GfxDevice::PickDefaultRenderTextureFormat();
}

int GfxDeviceClient::PickSRGBFormat()
{
    return m_RealDevice != nullptr ? m_RealDevice->PickSRGBFormat() : GfxDevice::PickSRGBFormat();
}

bool GfxDeviceClient::QueryBackendFlag()
{
    return m_RealDevice != nullptr ? m_RealDevice->QueryBackendFlag() : GfxDevice::QueryBackendFlag();
}

bool GfxDeviceClient::CanRenderFrame()
{
    // Answered without asking: the real device belongs to the render thread, and commands can be
    // written in any case.
    if (m_Threaded)
        return true;
    return m_RealDevice != nullptr ? m_RealDevice->CanRenderFrame() : true;
}

bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice != nullptr ? m_RealDevice->IsValidState() : true;
}

void GfxDeviceClient::BackendFrameHook()
{
    // The backend device can be this client itself; without the test the hook would call itself
    // without end.
    GfxDevice& backend = GetBackendGfxDevice();
    if (&backend != this)
        backend.BackendFrameHook();
}

void* GfxDeviceClient::GetNativeDevice()
{
    if (m_RealDevice == nullptr)
        return nullptr;
    // The native pointer is asked for while this thread owns the device. When threaded, that costs
    // two exchanges with the render thread, unless the caller already owns it.
    BindDeviceToCurrentThread();
    void* native = m_RealDevice->GetNativeDevice();
    UnbindDeviceFromCurrentThread();
    return native;
}

void* GfxDeviceClient::GetNativeTexture(GfxTextureId texture)
{
    if (m_RealDevice == nullptr)
        return nullptr;
    BindDeviceToCurrentThread();
    void* native = m_RealDevice->GetNativeTexture(texture);
    UnbindDeviceFromCurrentThread();
    return native;
}

// Lets the real device recover on this thread. Without a real device, or with a state that is
// still valid, there is nothing to do and the answer is true.
bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState() || m_RealDevice == nullptr)
        return true;
    // Asynchronous commands are finished first, while the frame they belong to is still open.
    FinishAllAsyncCommands();
    const bool insideFrame = IsInsideFrame();
    // An open frame is closed before the recovery and opened again after it. If the recovery
    // fails, the frame stays closed, and IsInsideFrame() tells the caller so.
    if (insideFrame)
        FinishFrame();
    BindDeviceToCurrentThread();
    const bool recovered = m_RealDevice->HandleInvalidState();
    UnbindDeviceFromCurrentThread();
    if (insideFrame && recovered)
    {
        StartFrame();
        return true;
    }
    return recovered;
}

// ---------------------------------------------------------------------------
// By the serializing flag: state

void GfxDeviceClient::ForgetCachedState()
{
    // The base class forgets first, then the transforms are reset on this side, and after that the
    // other side is told. Many methods below keep this order: local copy first, then either the
    // command or the direct call.
    GfxDevice::ForgetCachedState();
    ResetTransformState();
    if (m_Serializing)
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_ForgetCachedState);
    else if (m_RealDevice != nullptr)
        m_RealDevice->ForgetCachedState();
}

void GfxDeviceClient::SetDeviceValue(int value)
{
    // The base call keeps the value for queries on this side, which then need no answer from the
    // render thread.
    GfxDevice::SetDeviceValue(value);
    if (m_Serializing)
        RenderCommandWrite::Word(m_Writer, kRenderCmd_SetDeviceValue, (uint32_t)value);
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetDeviceValue(value);
}

void GfxDeviceClient::ClearTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    // Clearing depth or stencil alone is enough to mark the depth surface as cleared, since both
    // live in that one surface.
    if (GetStats().IsRecording())
        m_Records.SetBoundContentState(kSurfaceContentCleared, (clearFlags & kGfxClearColor) != 0,
                                       (clearFlags & (kGfxClearDepth | kGfxClearStencil)) != 0);
    if (m_Serializing)
    {
        ClearTargetPayload block = {clearFlags, {color.r, color.g, color.b, color.a}, depth, stencil};
        RenderCommandWrite::BlockCommand(m_Writer, kRenderCmd_ClearTarget, block, 4);
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->ClearTarget(clearFlags, color, depth, stencil);
    }
}

void GfxDeviceClient::SetFlipProjectionY(bool flip)
{
    // Setting the value it already has writes nothing. That holds because the base class's copy,
    // which this compares with, is changed just below and before the command.
    if (flip == IsProjectionFlipped())
        return;
    GfxDevice::SetFlipProjectionY(flip);
    if (m_Serializing)
        RenderCommandWrite::Word(m_Writer, kRenderCmd_SetFlipProjectionY, flip ? 1 : 0);
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetFlipProjectionY(flip);
}

void GfxDeviceClient::BlendBarrier()
{
    if (m_Serializing)
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_BlendBarrier);
    else if (m_RealDevice != nullptr)
        m_RealDevice->BlendBarrier();
}

const DeviceBlendState* GfxDeviceClient::MakeBlendStateObject(const GfxBlendStateDesc& desc)
{
    // What comes back is the client's record, which can be used at once. While serializing, the
    // real state inside it is filled later by the render thread.
    return m_Records.MakeBlendState(Target(m_Serializing), desc);
}

const DeviceDepthState* GfxDeviceClient::MakeDepthStateObject(const GfxDepthStateDesc& desc)
{
    return m_Records.MakeDepthState(Target(m_Serializing), desc);
}

const DeviceStencilState* GfxDeviceClient::MakeStencilStateObject(const GfxStencilStateDesc& desc)
{
    return m_Records.MakeStencilState(Target(m_Serializing), desc);
}

const DeviceRasterState* GfxDeviceClient::MakeRasterStateObject(const GfxRasterStateDesc& desc)
{
    return m_Records.MakeRasterState(Target(m_Serializing), desc);
}

void GfxDeviceClient::BindBlendState(const DeviceBlendState* state)
{
    // A state that these records did not make is reported and skipped, since both paths below
    // would follow its pointer.
    if (!m_Records.CheckRecord(state, "BindBlendState"))
        return;
    // The record's address is sent, not the real state: when this line runs, the render thread may
    // not have made the real state yet. On the direct path it exists and is taken out here.
    if (m_Serializing)
        RenderCommandWrite::Address(m_Writer, kRenderCmd_BindBlendState, state);
    else if (m_RealDevice != nullptr)
        m_RealDevice->BindBlendState(ClientResourceRecords::RealState(state));
}

void GfxDeviceClient::BindRasterState(const DeviceRasterState* state)
{
    if (!m_Records.CheckRecord(state, "BindRasterState"))
        return;
    if (m_Serializing)
        RenderCommandWrite::Address(m_Writer, kRenderCmd_BindRasterState, state);
    else if (m_RealDevice != nullptr)
        m_RealDevice->BindRasterState(ClientResourceRecords::RealState(state));
}

void GfxDeviceClient::BindDepthState(const DeviceDepthState* state)
{
    if (!m_Records.CheckRecord(state, "BindDepthState"))
        return;
    if (m_Serializing)
        RenderCommandWrite::Address(m_Writer, kRenderCmd_BindDepthState, state);
    else if (m_RealDevice != nullptr)
        m_RealDevice->BindDepthState(ClientResourceRecords::RealState(state));
}

void GfxDeviceClient::BindStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (!m_Records.CheckRecord(state, "BindStencilState"))
        return;
    // The reference value travels with the state, as it is not part of the description that the
    // record was made from.
    if (m_Serializing)
        RenderCommandWrite::BindStencilState(m_Writer, state, stencilRef);
    else if (m_RealDevice != nullptr)
        m_RealDevice->BindStencilState(ClientResourceRecords::RealState(state), stencilRef);
}

void GfxDeviceClient::EnableSRGBOutput(bool enable)
{
    // The client's own copy is set on both paths; AdoptStateFrom replaces it with the other
    // device's setting.
    m_SRGBOutput = enable;
    if (m_Serializing)
        RenderCommandWrite::Word(m_Writer, kRenderCmd_EnableSRGBOutput, enable ? 1 : 0);
    else if (m_RealDevice != nullptr)
        m_RealDevice->EnableSRGBOutput(enable);
}

void GfxDeviceClient::SetUserWindingFlip(bool flip)
{
    if (m_Serializing)
        RenderCommandWrite::Word(m_Writer, kRenderCmd_SetUserWindingFlip, flip ? 1 : 0);
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetUserWindingFlip(flip);
}

void GfxDeviceClient::OverrideCullMode(int mode)
{
    // The forced mode is also kept in the base device, so it can be read on this side.
    SetForcedCullMode(mode);
    if (m_Serializing)
        RenderCommandWrite::Word(m_Writer, kRenderCmd_OverrideCullMode, (uint32_t)mode);
    else if (m_RealDevice != nullptr)
        m_RealDevice->OverrideCullMode(mode);
}

void GfxDeviceClient::SetFillWireframe(bool wireframe)
{
    m_Wireframe = wireframe;
    if (m_Serializing)
        RenderCommandWrite::Word(m_Writer, kRenderCmd_SetFillWireframe, wireframe ? 1 : 0);
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetFillWireframe(wireframe);
}

// The three matrix setters share this. The id comes as a plain number and is turned back into a
// command id here.
void GfxDeviceClient::WriteMatrixCommand(uint32_t id, const Matrix4x4f& matrix)
{
    RenderCommandWrite::Matrix(m_Writer, (RenderCommandId)id, matrix.m_Data);
}

void GfxDeviceClient::SetModelMatrix(const Matrix4x4f& matrix)
{
    // The base class keeps its copy so the matrices can be read back here, however far behind the
    // render thread is.
    GfxDevice::SetModelMatrix(matrix);
    if (m_Serializing)
        WriteMatrixCommand(kRenderCmd_SetModelMatrix, matrix);
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetModelMatrix(matrix);
}

void GfxDeviceClient::SetCameraViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetCameraViewMatrix(matrix);
    if (m_Serializing)
        WriteMatrixCommand(kRenderCmd_SetCameraViewMatrix, matrix);
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetCameraViewMatrix(matrix);
}

void GfxDeviceClient::SetCameraProjection(const Matrix4x4f& matrix)
{
    GfxDevice::SetCameraProjection(matrix);
    if (m_Serializing)
        WriteMatrixCommand(kRenderCmd_SetCameraProjection, matrix);
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetCameraProjection(matrix);
}

void GfxDeviceClient::RecomputeViewProjection()
{
    // Both sides work out the product for themselves from matrices they have already been given,
    // so the command needs no payload. It has to follow the matrix commands it builds on.
    GfxDevice::RecomputeViewProjection();
    if (m_Serializing)
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_RecomputeViewProjection);
    else if (m_RealDevice != nullptr)
        m_RealDevice->RecomputeViewProjection();
}

void GfxDeviceClient::SetMirroredModelWinding(bool mirrored)
{
    if (m_Serializing)
        RenderCommandWrite::SetMirroredModelWinding(m_Writer, mirrored);
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetMirroredModelWinding(mirrored);
}

void GfxDeviceClient::SetViewportRect(int x, int y, int width, int height)
{
    // Kept in the client, so the rectangle can be read back without waiting for the render thread.
    m_Viewport = RectInt{x, y, width, height};
    if (m_Serializing)
    {
        const int32_t rect[4] = {x, y, width, height};
        RenderCommandWrite::Rect(m_Writer, kRenderCmd_SetViewportRect, rect);
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->SetViewportRect(x, y, width, height);
    }
}

void GfxDeviceClient::SetScissorBox(const RectInt& rect)
{
    // Rectangle and state are kept apart: TurnOffScissor sets just the state to 0 and leaves the
    // last rectangle in place.
    m_Scissor = rect;
    m_ScissorState = 1;
    if (m_Serializing)
    {
        const int32_t words[4] = {m_Scissor.x, m_Scissor.y, m_Scissor.width, m_Scissor.height};
        RenderCommandWrite::Rect(m_Writer, kRenderCmd_SetScissorBox, words);
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->SetScissorBox(rect);
    }
}

void GfxDeviceClient::TurnOffScissor()
{
    m_ScissorState = 0;
    if (m_Serializing)
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_TurnOffScissor);
    else if (m_RealDevice != nullptr)
        m_RealDevice->TurnOffScissor();
}

void GfxDeviceClient::BindTextureUnits(ShaderStage stage, int count, const GfxTextureBinding* bindings)
{
    // Textures go by id, which both sides share, so there is no record to check or unwrap.
    if (m_Serializing)
        RenderCommandWrite::BindTextureUnits(m_Writer, (int)stage, count, bindings);
    else if (m_RealDevice != nullptr)
        m_RealDevice->BindTextureUnits(stage, count, bindings);
}

void GfxDeviceClient::UploadProgramConstants(const ShaderPropertySheet& sheet)
{
    // An empty sheet would make a command that sets nothing, so none is written.
    if (sheet.GetPropertyCount() == 0)
        return;
    // The sheet is flattened straight into the room reserved in the stream, GetFlatSize() bytes,
    // without a buffer in between. Once this returns, the caller may change the sheet again.
    if (m_Serializing)
        RenderCommandWrite::UploadProgramConstants(m_Writer, sheet.GetFlatSize(),
                                                   [&](void* destination) { sheet.WriteFlat(destination); });
    else if (m_RealDevice != nullptr)
        m_RealDevice->UploadProgramConstants(sheet);
}

void GfxDeviceClient::UploadProgramConstantsFromBlock(const ShaderPropertySheet& sheet)
{
    if (m_Serializing)
    {
        // The render thread gives the reference back once it used the block.
        const_cast<ShaderPropertySheet&>(sheet).AddRef();
        // After this the sheet is shared with the render thread, so its contents should stay as
        // they are until the command has been played.
        RenderCommandWrite::Address(m_Writer, kRenderCmd_UploadProgramConstantsFromBlock, &sheet);
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->UploadProgramConstantsFromBlock(sheet);
    }
}

// Binds the programs of up to six stages along with their parameter values. The values are looked
// up now, on this thread, from the current pass, so later changes to the pass do not reach a
// command already written.
void GfxDeviceClient::SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* parameters)
{
    // The stages the programs bind, by program kind; a whole program (kind
    // 6) binds the vertex and fragment stages.
    RecordingContext& context = *m_CurrentContext;
    // The flags describe this call alone; a stage bound earlier and missing now must read as
    // unbound.
    for (bool& flag : context.stageFlags)
        flag = false;
    for (int stage = 0; stage < 6; ++stage)
    {
        if (programs[stage] == nullptr)
            continue;
        const int kind = programs[stage]->GetImplementationKind();
        // A program counts for a stage if its kind is that stage's index. One of kind 6 at index 1
        // sets flags 1 and 2, although index 2 may hold no program at all.
        if (kind == stage)
            context.stageFlags[stage] = true;
        if (kind == 6)
            context.stageFlags[1] = context.stageFlags[2] = true;
    }
    context.shadersSet = true;

    static const EmptyPropertyLookup s_Empty;
    const ShaderPropertyLookup* pass = GetPassPropertyLookup();
    // Outside a pass there is no look-up. The empty one answers with defaults, so the code below
    // need not tell the two cases apart.
    const ShaderPropertyLookup& lookup = pass != nullptr ? *pass : s_Empty;
    if (m_Serializing)
    {
        // While recording, every value from a source that changes between
        // calls becomes a patch of the list.
        ParamPatchLists* patches = IsRecording() ? &context.patches : nullptr;
        StageValues values;
        values.Write(parameters, lookup, patches);
        // Textures that change per draw cannot be put right by patches, so a list containing them
        // is replayed once and then dropped.
        if (values.perDrawTextures)
            MarkNotReusable();
        ShadersPayload block = {};
        const uint8_t* stageValues[6];
        for (int stage = 0; stage < 6; ++stage)
        {
            block.programs[stage] = programs[stage];
            block.parameters[stage] = parameters[stage];
            // Taken after Write() has finished, when the buffer no longer grows and the addresses
            // stay put.
            stageValues[stage] = values.At(stage);
        }
        // Filled in by the writer while recording: where each stage's values landed in the stream.
        // The patches were made against the temporary buffer and would point to the wrong bytes if
        // they were not moved.
        int64_t streamOffsets[6] = {};
        RenderCommandWrite::SetShadersMainThread(m_Writer, block, stageValues, values.sizes,
                                                 patches != nullptr ? streamOffsets : nullptr);
        if (patches != nullptr)
            values.MovePatches(*patches, streamOffsets);
        // The temporary values may go now, because the command has its own copy and the patches
        // refer to the stream.
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    // Such a device takes values in the same prepared form as the render thread would, so the
    // serializing and the direct path share StageValues. Other devices look the values up
    // themselves.
    if (m_RealDevice->AppliesPreparedParameters())
    {
        StageValues values;
        values.Write(parameters, lookup, nullptr);
        const uint8_t* stageValues[6];
        // A stage without parameters passes null here, where the stream version passes an address
        // with size 0.
        for (int stage = 0; stage < 6; ++stage)
            stageValues[stage] = parameters[stage] != nullptr ? values.At(stage) : nullptr;
        static_cast<GfxThreadableDevice*>(m_RealDevice)->ApplyGpuProgram(programs, parameters, stageValues);
    }
    else
    {
        m_RealDevice->SetShadersMainThread(programs, parameters);
    }
}

void GfxDeviceClient::FreeShaderSubProgram(Tintwork::SubProgram* subProgram)
{
    // Freeing can happen just once, so a list that contains it must not be replayed later.
    MarkNotReusable();
    if (m_Serializing)
        RenderCommandWrite::Address(m_Writer, kRenderCmd_FreeShaderSubProgram, subProgram);
    else if (m_RealDevice != nullptr)
        m_RealDevice->FreeShaderSubProgram(subProgram);
}

void GfxDeviceClient::WriteConstantBlock(int blockId, uint32_t size, const void* data)
{
    if (m_Serializing)
        RenderCommandWrite::WriteConstantBlock(m_Writer, blockId, size, data);
    else if (m_RealDevice != nullptr)
        m_RealDevice->WriteConstantBlock(blockId, size, data);
}

// ---------------------------------------------------------------------------
// By the serializing flag: buffers and surfaces

IndexBuffer* GfxDeviceClient::NewIndexBuffer()
{
    // Buffer and surface calls go through the records object, which makes the same choice between
    // command and direct call from the target it is given.
    return m_Records.NewIndexBuffer(Target(m_Serializing));
}

VertexBuffer* GfxDeviceClient::NewVertexBuffer()
{
    return m_Records.NewVertexBuffer(Target(m_Serializing));
}

void GfxDeviceClient::FillBuffer(GfxBuffer* buffer, int usage, int mode, uint64_t size, const void* data,
                                 uint32_t flags)
{
    m_Records.FillBuffer(Target(m_Serializing), buffer, usage, mode, size, data, flags);
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size)
{
    // While serializing, the memory returned is staging memory on this side. Its bytes are not
    // sent before FinishBufferWrite, so each begin needs its finish.
    return m_Records.BeginBufferWrite(Target(m_Serializing), buffer, offset, size);
}

void GfxDeviceClient::FinishBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten)
{
    // The byte count decides how much is sent: finishing with 0 frees the staging memory and
    // writes no command.
    m_Records.FinishBufferWrite(Target(m_Serializing), buffer, bytesWritten);
}

void GfxDeviceClient::FreeBuffer(GfxBuffer* buffer)
{
    m_Records.FreeBuffer(Target(m_Serializing), buffer);
}

void GfxDeviceClient::BindRenderTargets(const RenderTargetSetup& setup)
{
    // The records also keep the mirror of what is bound, which the width, height and content-state
    // methods above read.
    m_Records.BindRenderTargets(Target(m_Serializing), setup);
}

void GfxDeviceClient::ResolveMultisampledColor(GfxRenderSurface* source, GfxRenderSurface* destination)
{
    // Both surfaces are checked before either path starts, so a bad destination does not leave a
    // half-done command behind.
    if (!m_Records.CheckRecord(source, "ResolveMultisampledColor") ||
        !m_Records.CheckRecord(destination, "ResolveMultisampledColor"))
        return;
    if (m_Serializing)
        RenderCommandWrite::TwoAddresses(m_Writer, kRenderCmd_ResolveMultisampledColor, source, destination);
    else if (m_RealDevice != nullptr)
        m_RealDevice->ResolveMultisampledColor(GetRealSurface(source), GetRealSurface(destination));
}

void GfxDeviceClient::CopyDepthSurfaceToTexture(GfxRenderSurface* source, GfxRenderSurface* destination)
{
    if (!m_Records.CheckRecord(source, "CopyDepthSurfaceToTexture") ||
        !m_Records.CheckRecord(destination, "CopyDepthSurfaceToTexture"))
        return;
    // The pair of record addresses is written as one block; the real surfaces are looked up when
    // the command is played.
    if (m_Serializing)
        RenderCommandWrite::BlockCommand(m_Writer, kRenderCmd_CopyDepthSurfaceToTexture,
                                         SurfacePairPayload{source, destination}, 8);
    else if (m_RealDevice != nullptr)
        m_RealDevice->CopyDepthSurfaceToTexture(GetRealSurface(source), GetRealSurface(destination));
}

void GfxDeviceClient::ConfigureSurface(GfxRenderSurface* surface, uint32_t value, uint32_t mask)
{
    m_Records.ConfigureSurface(Target(m_Serializing), surface, value, mask);
}

void GfxDeviceClient::CopyScreenToRenderTexture(GfxRenderSurface* source, GfxRenderSurface* destination, int x, int y,
                                                int width, int height)
{
    if (!m_Records.CheckRecord(source, "CopyScreenToRenderTexture") ||
        !m_Records.CheckRecord(destination, "CopyScreenToRenderTexture"))
        return;
    // The rectangle is passed on as given; it is not clipped against either surface on this side.
    if (m_Serializing)
        RenderCommandWrite::BlockCommand(m_Writer, kRenderCmd_CopyScreenToRenderTexture,
                                         CopyScreenPayload{source, destination, x, y, width, height}, 8);
    else if (m_RealDevice != nullptr)
        m_RealDevice->CopyScreenToRenderTexture(GetRealSurface(source), GetRealSurface(destination), x, y, width,
                                                height);
}

void GfxDeviceClient::DropSurfaceContents(GfxRenderSurface* surface)
{
    m_Records.DropSurfaceContents(Target(m_Serializing), surface);
}

GfxRenderSurface* GfxDeviceClient::NewSurfaceRecord(bool isColor)
{
    return m_Records.NewSurfaceRecord(Target(m_Serializing), isColor);
}

void GfxDeviceClient::FreeSurfaceRecord(GfxRenderSurface* surface)
{
    m_Records.FreeSurfaceRecord(Target(m_Serializing), surface);
}

bool GfxDeviceClient::BackendCreateColorSurface(GfxRenderSurface* surface, uint32_t createFlags)
{
    // While serializing, true says that the command was written and not that the surface exists.
    // The direct path can give the real device's answer.
    return m_Records.BackendCreateSurface(Target(m_Serializing), surface, createFlags, true);
}

bool GfxDeviceClient::BackendCreateDepthSurface(GfxRenderSurface* surface, uint32_t createFlags)
{
    return m_Records.BackendCreateSurface(Target(m_Serializing), surface, createFlags, false);
}

void GfxDeviceClient::OnSurfaceTextureIdChanged(GfxRenderSurface* surface, GfxTextureId previousTextureID)
{
    m_Records.OnSurfaceTextureIdChanged(Target(m_Serializing), surface, previousTextureID);
}

void GfxDeviceClient::BackendDestroySurface(GfxRenderSurface* surface)
{
    m_Records.BackendDestroySurface(Target(m_Serializing), surface);
}

void GfxDeviceClient::ShareSurface(GfxRenderSurface* destination, const GfxRenderSurface* source)
{
    m_Records.ShareSurface(Target(m_Serializing), destination, source);
}

void GfxDeviceClient::SetScreenSurfaces(GfxRenderSurface* color, GfxRenderSurface* depth)
{
    // The records copy the new surfaces into the back-buffer records, so pointers that callers got
    // earlier from GetScreenColorSurface stay usable.
    m_Records.SetScreenSurfaces(Target(m_Serializing), color, depth);
}

// ---------------------------------------------------------------------------
// By the serializing flag: textures

void GfxDeviceClient::AdoptExternalTexture(GfxTextureId texture, void* nativeRecord, uint32_t value)
{
    if (m_Serializing)
        RenderCommandWrite::BlockCommand(m_Writer, kRenderCmd_AdoptExternalTexture,
                                         ExternalTexturePayload{texture, 0, (uint64_t)(uintptr_t)nativeRecord, value, 0},
                                         8);
    else if (m_RealDevice != nullptr)
        m_RealDevice->AdoptExternalTexture(texture, nativeRecord, value);
}

bool GfxDeviceClient::ForgetExternalTexture(GfxTextureId texture)
{
    if (m_Serializing)
    {
        RenderCommandWrite::Word(m_Writer, kRenderCmd_ForgetExternalTexture, texture);
        // The real answer comes too late for this call, which does not wait. True means that the
        // request was passed on.
        return true;
    }
    return m_RealDevice != nullptr && m_RealDevice->ForgetExternalTexture(texture);
}

void GfxDeviceClient::FreeTexture(GfxTextureId texture)
{
    // A job may still read from the texture.
    if (HasGfxDevice())
        GetGfxDevice().WaitAsyncJobFences();
    if (m_Serializing)
        RenderCommandWrite::Word(m_Writer, kRenderCmd_FreeTexture, texture);
    else if (m_RealDevice != nullptr)
        m_RealDevice->FreeTexture(texture);
}

GfxTileSize GfxDeviceClient::NewSparseTexture(GfxTextureId texture, int width, int height, int format, int mipCount,
                                              int colorSpace)
{
    MarkNotReusable();
    // The answer if there is no real device or the render thread has stopped: a tile of 1 by 1,
    // which callers can divide by without a test for 0.
    GfxTileSize result = {1, 1};
    if (m_Serializing)
    {
        RenderCommandWrite::BlockCommand(
            m_Writer, kRenderCmd_NewSparseTexture,
            SparseTexturePayload{texture, width, height, format, mipCount, colorSpace, &result}, 8);
        // The command holds the address of the local result, so this may not return before the
        // render thread has written to it.
        WaitForReply();
        return result;
    }
    return m_RealDevice != nullptr ? m_RealDevice->NewSparseTexture(texture, width, height, format, mipCount, colorSpace)
                                   : result;
}

void GfxDeviceClient::LoadSparseTextureTile(GfxTextureId texture, int tileX, int tileY, int mip, const void* pixels,
                                            size_t size, int value)
{
    MarkNotReusable();
    if (m_Serializing)
    {
        // Without pixels the size is sent as 0, whatever the caller passed, so the reading side
        // does not expect bytes that were never written.
        SparseTilePayload block = {texture, tileX, tileY, mip, pixels != nullptr ? (uint32_t)size : 0u, value};
        RenderCommandWrite::LoadSparseTextureTile(m_Writer, block, pixels);
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->LoadSparseTextureTile(texture, tileX, tileY, mip, pixels, size, value);
    }
}

// ---------------------------------------------------------------------------
// Frames

void GfxDeviceClient::StartFrame()
{
    // Set before the command goes out, as FinishFrame and HandleInvalidState go by this flag.
    SetInsideFrame(true);
    if (m_Serializing)
    {
        // At most one present ahead of the render thread.
        if (m_PresentPending)
        {
            if (m_Worker == nullptr || !m_Worker->WaitWorkerSemaphore(GfxDeviceWorker::kPresentDone))
                NoteWorkerStopped();
            m_PresentPending = false;
        }
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_StartFrame);
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->StartFrame();
    }
    // Read again at each frame start, on both paths, so that the copy follows the real device.
    if (m_RealDevice != nullptr)
        m_BackendValue = m_RealDevice->QueryBackendValue();
}

void GfxDeviceClient::FinishFrame()
{
    // Calling it outside a frame does nothing, so an extra call cannot put an unmatched
    // FinishFrame into the stream.
    if (!IsInsideFrame())
        return;
    SetInsideFrame(false);
    if (m_Serializing)
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_FinishFrame);
    else if (m_RealDevice != nullptr)
        m_RealDevice->FinishFrame();
    // Declarations collected during the frame are published at its end; the destructor does the
    // same for those left over.
    m_Declarations->PublishPending();
}

void GfxDeviceClient::ShowFrame()
{
    ShowFrameWithParams(nullptr);
}

void GfxDeviceClient::ShowFrameWithParams(const GfxPresentParams* params)
{
    // After a present, what the screen surfaces hold counts as unknown, whether or not statistics
    // record.
    ClientResourceRecords::SetContentState(GfxDevice::GetScreenColorSurface(), kSurfaceContentUnknown);
    ClientResourceRecords::SetContentState(GfxDevice::GetScreenDepthSurface(), kSurfaceContentUnknown);
    if (m_Serializing)
    {
        const bool wasPending = m_PresentPending;
        m_PresentPending = true;
        ++m_PresentCount;
        // Just the first present since StartFrame last waited is written with true. Two presents
        // without a StartFrame between them give true and then false, matching the single wait
        // StartFrame will make, while the count goes up for both.
        RenderCommandWrite::ShowFrame(m_Writer, !wasPending, m_PresentCount, params);
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    if (params != nullptr)
        m_RealDevice->ShowFrameWithParams(params);
    else
        m_RealDevice->ShowFrame();
}

void GfxDeviceClient::FlushGpu()
{
    if (m_Serializing)
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_FlushGpu);
    else if (m_RealDevice != nullptr)
        m_RealDevice->FlushGpu();
}

void GfxDeviceClient::FinishGpu()
{
    if (m_Serializing)
    {
        // The command alone would only queue the request; the wait makes the call return after the
        // render thread has dealt with it.
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_FinishGpu);
        WaitForReply();
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->FinishGpu();
    }
}

// ---------------------------------------------------------------------------
// Immediate mode

namespace
{
// Payload blocks for the immediate-mode commands: three floats for positions, normals and texture
// coordinates, four for colours.
struct Floats3
{
    float value[3];
};
struct Floats4
{
    float value[4];
};
}  // namespace

void GfxDeviceClient::ImmVertex(float x, float y, float z)
{
    // Every vertex is a command of its own when serializing, so large meshes are better drawn from
    // buffers.
    if (m_Serializing)
        RenderCommandWrite::BlockCommand(m_Writer, kRenderCmd_ImmVertex, Floats3{{x, y, z}}, 4);
    else if (m_RealDevice != nullptr)
        m_RealDevice->ImmVertex(x, y, z);
}

void GfxDeviceClient::ImmNormal(float x, float y, float z)
{
    if (m_Serializing)
        RenderCommandWrite::BlockCommand(m_Writer, kRenderCmd_ImmNormal, Floats3{{x, y, z}}, 4);
    else if (m_RealDevice != nullptr)
        m_RealDevice->ImmNormal(x, y, z);
}

void GfxDeviceClient::ImmColor(float r, float g, float b, float a)
{
    if (m_Serializing)
        RenderCommandWrite::BlockCommand(m_Writer, kRenderCmd_ImmColor, Floats4{{r, g, b, a}}, 4);
    else if (m_RealDevice != nullptr)
        m_RealDevice->ImmColor(r, g, b, a);
}

void GfxDeviceClient::ImmTexCoordAllUnits(float x, float y, float z)
{
    if (m_Serializing)
        RenderCommandWrite::BlockCommand(m_Writer, kRenderCmd_ImmTexCoordAllUnits, Floats3{{x, y, z}}, 4);
    else if (m_RealDevice != nullptr)
        m_RealDevice->ImmTexCoordAllUnits(x, y, z);
}

void GfxDeviceClient::ImmTexCoord(int unit, float x, float y, float z)
{
    if (m_Serializing)
        RenderCommandWrite::BlockCommand(m_Writer, kRenderCmd_ImmTexCoord, ImmTexCoordPayload{unit, {x, y, z}}, 4);
    else if (m_RealDevice != nullptr)
        m_RealDevice->ImmTexCoord(unit, x, y, z);
}

void GfxDeviceClient::ImmBegin(int primitive, const ShaderChannelBindings* bindings)
{
    // The pointer to the bindings is handed to the writer as it comes; this method does not look
    // into them.
    if (m_Serializing)
        RenderCommandWrite::ImmBegin(m_Writer, primitive, bindings);
    else if (m_RealDevice != nullptr)
        m_RealDevice->ImmBegin(primitive, bindings);
}

void GfxDeviceClient::ImmEnd()
{
    // The drawing takes place at the end of the sequence, so this is where the bound surfaces are
    // marked as drawn.
    PrepareDraw();
    if (m_Serializing)
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_ImmEnd);
    else if (m_RealDevice != nullptr)
        m_RealDevice->ImmEnd();
}

// ---------------------------------------------------------------------------
// Read-back, back buffer, statistics

bool GfxDeviceClient::ReadPixelsToImage(int x, int y, int width, int height, ImageRef& image)
{
    if (m_Serializing)
    {
        // Starts at 0, so a render thread that has stopped reads as failure. The block carries the
        // address of this local and of the caller's image, which is why the wait has to come
        // before the return.
        uint8_t result = 0;
        RenderCommandWrite::BlockCommand(m_Writer, kRenderCmd_ReadPixelsToImage,
                                         ReadPixelsToImagePayload{x, y, width, height, &image, &result}, 8);
        WaitForReply();
        return result != 0;
    }
    return m_RealDevice != nullptr && m_RealDevice->ReadPixelsToImage(x, y, width, height, image);
}

bool GfxDeviceClient::ReadPixelsToBuffer(void* destination, int x, int y, int width, int height, int value0,
                                         int value1)
{
    if (m_Serializing)
    {
        uint8_t result = 0;
        RenderCommandWrite::BlockCommand(
            m_Writer, kRenderCmd_ReadPixelsToBuffer,
            ReadPixelsToBufferPayload{destination, x, y, width, height, value0, value1, &result}, 8);
        // The destination memory is the caller's and is written by the render thread; after the
        // wait the caller has it to itself again.
        WaitForReply();
        return result != 0;
    }
    return m_RealDevice != nullptr &&
           m_RealDevice->ReadPixelsToBuffer(destination, x, y, width, height, value0, value1);
}

void GfxDeviceClient::OnBackBufferChanged(int value)
{
    GfxRenderSurface* color = GfxDevice::GetScreenColorSurface();
    GfxRenderSurface* depth = GfxDevice::GetScreenDepthSurface();
    if (m_Serializing)
    {
        m_Writer.BeginCommand(kRenderCmd_OnBackBufferChanged);
        // Widened with its sign, so -1 goes out as 0xFFFFFFFFFFFFFFFF and reads back as -1.
        m_Writer.Word64((uint64_t)(int64_t)value);
        // The records' addresses go along with the command, because their real surfaces may be
        // different ones after the change. The direct path below fetches them itself.
        m_Writer.Pointer(color);
        m_Writer.Pointer(depth);
        m_Writer.EndCommand(kRenderCmd_OnBackBufferChanged);
        // After the wait the caller can use the back-buffer records; without it, they might be
        // read while the other thread works on them.
        WaitForReply();
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    m_RealDevice->OnBackBufferChanged(value);
    // Fetched after the real device has handled the change, since the pointers held before may
    // belong to the old back buffer.
    static_cast<ClientSurface*>(color)->real = m_RealDevice->GetScreenColorSurface();
    static_cast<ClientSurface*>(depth)->real = m_RealDevice->GetScreenDepthSurface();
}

void GfxDeviceClient::ClearStats()
{
    // Both sides keep counts, so both are told: this side through the base class, the other
    // through the command or the call.
    GfxDevice::ClearStats();
    if (m_Serializing)
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_ClearStats);
    else if (m_RealDevice != nullptr)
        m_RealDevice->ClearStats();
}

void GfxDeviceClient::StartStatsFrame()
{
    // A new statistics frame starts with the screen contents unknown, so states from the frame
    // before do not count in it.
    ClientResourceRecords::SetContentState(GfxDevice::GetScreenColorSurface(), kSurfaceContentUnknown);
    ClientResourceRecords::SetContentState(GfxDevice::GetScreenDepthSurface(), kSurfaceContentUnknown);
    GfxDevice::StartStatsFrame();
    if (m_Serializing)
    {
        // The queue's waiting time is a running total. Keeping its value at the start lets
        // EndStatsFrame take out the part that belongs to this frame.
        m_WriterWaitAtFrameStart = m_Writer.GetQueue()->GetWriterWaitSeconds();
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_StartStatsFrame);
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->StartStatsFrame();
    }
}

void GfxDeviceClient::EndStatsFrame()
{
    // The base class has to finish first: it sets the frame time that is corrected below.
    GfxDevice::EndStatsFrame();
    if (m_Serializing)
    {
        // The frame time counts only what the main thread did, not its waits
        // for room in the stream.
        const double waited = m_Writer.GetQueue()->GetWriterWaitSeconds() - m_WriterWaitAtFrameStart;
        GetStats().SetMainThreadFrameTime(GetStats().GetMainThreadFrameTime() - (float)waited);
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_EndStatsFrame);
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->EndStatsFrame();
    }
}

void GfxDeviceClient::StashStats()
{
    // Stashing and unstashing are sent on in the same order as they are made here, so the two
    // sides' statistics stay in step.
    GfxDevice::StashStats();
    if (m_Serializing)
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_StashStats);
    else if (m_RealDevice != nullptr)
        m_RealDevice->StashStats();
}

void GfxDeviceClient::UnstashStats()
{
    GfxDevice::UnstashStats();
    if (m_Serializing)
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_UnstashStats);
    else if (m_RealDevice != nullptr)
        m_RealDevice->UnstashStats();
}

void GfxDeviceClient::SetDepthBiasOffset(float bias, float slopeBias)
{
    // The base device's copy is changed first, on both paths.
    GfxDevice::SetDepthBiasOffset(bias, slopeBias);
    if (m_Serializing)
        RenderCommandWrite::SetDepthBiasOffset(m_Writer, bias, slopeBias);
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetDepthBiasOffset(bias, slopeBias);
}

void GfxDeviceClient::SendPluginEvent(int eventId)
{
    // Sent in stream order, so the event takes place after the rendering commands written before
    // it.
    if (m_Serializing)
        RenderCommandWrite::Word(m_Writer, kRenderCmd_SendPluginEvent, (uint32_t)eventId);
    else if (m_RealDevice != nullptr)
        m_RealDevice->SendPluginEvent(eventId);
}

void GfxDeviceClient::CallNativeCallback(GfxNativeRenderEventFunc callback, int eventId)
{
    // The callback's address and the event id are written to the stream, so when serializing the
    // function is called later, when the command is played.
    if (m_Serializing)
        RenderCommandWrite::AddressAndWord(m_Writer, kRenderCmd_CallNativeCallback, (const void*)callback,
                                           (uint32_t)eventId);
    else if (m_RealDevice != nullptr)
        m_RealDevice->CallNativeCallback(callback, eventId);
}

// ---------------------------------------------------------------------------
// Compute

void GfxDeviceClient::WriteComputeBuffer(ComputeBufferID buffer, const void* data, size_t size)
{
    // A compute buffer upload is not meant to be repeated by a replay, so a recording that
    // contains one is played just once.
    MarkNotReusable();
    if (m_Serializing)
        RenderCommandWrite::LargeData(m_Writer, kRenderCmd_WriteComputeBuffer, buffer, data, size);
    else if (m_RealDevice != nullptr)
        m_RealDevice->WriteComputeBuffer(buffer, data, size);
}

void GfxDeviceClient::ReadComputeBuffer(ComputeBufferID buffer, void* destination, size_t size)
{
    if (m_Serializing)
    {
        RenderCommandWrite::ReadComputeBuffer(m_Writer, buffer, size, destination);
        // The render thread writes into the caller's memory, so the call has to last until that is
        // done.
        WaitForReply();
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->ReadComputeBuffer(buffer, destination, size);
    }
}

void GfxDeviceClient::SetComputeBufferCounter(ComputeBufferID buffer, uint32_t value)
{
    // Buffers are named by id, so the words can be written as they are, with nothing to unwrap.
    if (m_Serializing)
        RenderCommandWrite::Words(m_Writer, kRenderCmd_SetComputeBufferCounter, {buffer, value});
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetComputeBufferCounter(buffer, value);
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    if (m_Serializing)
        RenderCommandWrite::Words(m_Writer, kRenderCmd_CopyComputeBufferCount, {source, destination, offset});
    else if (m_RealDevice != nullptr)
        m_RealDevice->CopyComputeBufferCount(source, destination, offset);
}

void GfxDeviceClient::BindWritableTexture(int index, GfxTextureId texture)
{
    // Set on both paths and before the command is written, so HasWritables answers for what has
    // been asked for and not for what has been played.
    m_WritablesBound = true;
    if (m_Serializing)
        RenderCommandWrite::Words(m_Writer, kRenderCmd_BindWritableTexture, {(uint32_t)index, texture});
    else if (m_RealDevice != nullptr)
        m_RealDevice->BindWritableTexture(index, texture);
}

void GfxDeviceClient::BindWritableBuffer(int index, ComputeBufferID buffer)
{
    m_WritablesBound = true;
    if (m_Serializing)
        RenderCommandWrite::Words(m_Writer, kRenderCmd_BindWritableBuffer, {(uint32_t)index, buffer});
    else if (m_RealDevice != nullptr)
        m_RealDevice->BindWritableBuffer(index, buffer);
}

void GfxDeviceClient::UnbindWritables()
{
    // One call clears the flag however many textures and buffers were bound, as no per-slot record
    // is kept here.
    m_WritablesBound = false;
    if (m_Serializing)
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_UnbindWritables);
    else if (m_RealDevice != nullptr)
        m_RealDevice->UnbindWritables();
}

ComputeProgram* GfxDeviceClient::BuildComputeProgram(ComputeProgramHandle& handle, const void* code, size_t size)
{
    // The handle is passed by reference, so the records can put the program's record into the
    // caller's handle.
    return m_Records.BuildComputeProgram(Target(m_Serializing), handle, code, size);
}

void GfxDeviceClient::FreeComputeProgram(ComputeProgramHandle& handle)
{
    m_Records.FreeComputeProgram(Target(m_Serializing), handle);
}

void GfxDeviceClient::ReflectComputeProgram(ComputeProgram* program, uint64_t value0, uint64_t value1,
                                            uint64_t value2, bool flag)
{
    if (m_Serializing)
    {
        RenderCommandWrite::BlockCommand(m_Writer, kRenderCmd_ReflectComputeProgram,
                                         ReflectComputePayload{program, {value0, value1, value2}, flag ? (uint8_t)1 : (uint8_t)0, {}},
                                         8);
        // Waits for the render thread to finish with the three 64-bit values given by the caller,
        // which it cannot do once the caller has moved on.
        WaitForReply();
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    // RealProgram takes a handle, so the bare program pointer is wrapped in a temporary one.
    ComputeProgramHandle handle;
    handle.object = program;
    m_RealDevice->ReflectComputeProgram(ClientResourceRecords::RealProgram(handle), value0, value1, value2, flag);
}

void GfxDeviceClient::NewComputeConstantBlocks(int count, ComputeConstantBlock* blocks)
{
    // The direct path refuses more than sixteen blocks; while serializing, any count is written.
    m_Records.NewComputeConstantBlocks(Target(m_Serializing), count, blocks);
}

void GfxDeviceClient::FreeComputeConstantBlocks(int count, ComputeConstantBlock* blocks)
{
    m_Records.FreeComputeConstantBlocks(Target(m_Serializing), count, blocks);
}

void GfxDeviceClient::NewComputeBuffer(ComputeBufferID buffer, uint32_t count, uint32_t stride, uint32_t flags)
{
    if (m_Serializing)
        RenderCommandWrite::NewComputeBuffer(m_Writer, buffer, count, stride, flags);
    else if (m_RealDevice != nullptr)
        m_RealDevice->NewComputeBuffer(buffer, count, stride, flags);
}

void GfxDeviceClient::FreeComputeBuffer(ComputeBufferID buffer)
{
    // Id 0 names no buffer, so freeing it does nothing and writes no command.
    if (buffer == 0)
        return;
    if (m_Serializing)
        RenderCommandWrite::Word(m_Writer, kRenderCmd_FreeComputeBuffer, buffer);
    else if (m_RealDevice != nullptr)
        m_RealDevice->FreeComputeBuffer(buffer);
}

void GfxDeviceClient::BindComputeResources(int count, const ComputeResourceEntry* entries, uint32_t flags,
                                           size_t valueSize, const void* values)
{
    // The limit of sixteen entries on the direct path holds here as well; a refused call never
    // reaches the real device.
    m_Records.BindComputeResources(Target(m_Serializing), count, entries, flags, valueSize, values);
}

void GfxDeviceClient::RunComputeProgram(int tripleCount, const ComputeRunTriple* triples, int wordCount,
                                        const uint32_t* words, int resourceCount, const ComputeRunResource* resources,
                                        int bindingCount, const ComputeRunBinding* bindings)
{
    // Negative counts become 0 before they are made unsigned; -1 would otherwise be written as
    // 4294967295 elements. The direct call passes the counts on as they came.
    if (m_Serializing)
        RenderCommandWrite::RunComputeProgram(m_Writer, (uint32_t)std::max(tripleCount, 0), triples,
                                              (uint32_t)std::max(wordCount, 0), words,
                                              (uint32_t)std::max(resourceCount, 0), resources,
                                              (uint32_t)std::max(bindingCount, 0), bindings);
    else if (m_RealDevice != nullptr)
        m_RealDevice->RunComputeProgram(tripleCount, triples, wordCount, words, resourceCount, resources, bindingCount,
                                        bindings);
}

void GfxDeviceClient::ComputeProgramHook(ComputeProgramHandle& handle)
{
    // An empty handle is skipped without a message, and one holding a foreign record is skipped
    // with one.
    if (handle.object == nullptr || !m_Records.CheckRecord(handle.object, "ComputeProgramHook"))
        return;
    if (m_Serializing)
    {
        RenderCommandWrite::Address(m_Writer, kRenderCmd_ComputeProgramHook, handle.object);
    }
    else if (m_RealDevice != nullptr)
    {
        // A temporary handle carries the real program, so the caller's handle goes on holding the
        // client's record.
        ComputeProgramHandle real;
        real.object = ClientResourceRecords::RealProgram(handle);
        m_RealDevice->ComputeProgramHook(real);
    }
}

void GfxDeviceClient::DispatchCompute(ComputeProgramHandle& handle, uint32_t groupsX, uint32_t groupsY,
                                      uint32_t groupsZ)
{
    // The null test comes first because an empty handle is an ordinary case, for example after a
    // program was freed, and should not be reported as a foreign record.
    if (handle.object == nullptr || !m_Records.CheckRecord(handle.object, "DispatchCompute"))
        return;
    if (m_Serializing)
    {
        // The group counts are written as they come, zeros included.
        RenderCommandWrite::Dispatch(m_Writer, kRenderCmd_DispatchCompute, handle.object, {groupsX, groupsY, groupsZ});
    }
    else if (m_RealDevice != nullptr)
    {
        ComputeProgramHandle real;
        real.object = ClientResourceRecords::RealProgram(handle);
        m_RealDevice->DispatchCompute(real, groupsX, groupsY, groupsZ);
    }
}

void GfxDeviceClient::DispatchComputeIndirect(ComputeProgramHandle& handle, ComputeBufferID argumentBuffer,
                                              uint32_t offset)
{
    if (handle.object == nullptr || !m_Records.CheckRecord(handle.object, "DispatchComputeIndirect"))
        return;
    if (m_Serializing)
    {
        // Buffer id and byte offset take the place of the three group counts; the counts are read
        // from the buffer when the dispatch runs.
        RenderCommandWrite::Dispatch(m_Writer, kRenderCmd_DispatchComputeIndirect, handle.object,
                                     {argumentBuffer, offset});
    }
    else if (m_RealDevice != nullptr)
    {
        ComputeProgramHandle real;
        real.object = ClientResourceRecords::RealProgram(handle);
        m_RealDevice->DispatchComputeIndirect(real, argumentBuffer, offset);
    }
}

void GfxDeviceClient::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    // Topology and counts are all the draw needs, so there are no buffers or records to check.
    if (m_Serializing)
        RenderCommandWrite::Words(m_Writer, kRenderCmd_DrawNullGeometry,
                                  {(uint32_t)topology, (uint32_t)vertexCount, (uint32_t)instanceCount});
    else if (m_RealDevice != nullptr)
        m_RealDevice->DrawNullGeometry(topology, vertexCount, instanceCount);
}

void GfxDeviceClient::DrawNullGeometryIndirect(int topology, ComputeBufferID argumentBuffer, uint32_t offset)
{
    if (m_Serializing)
        RenderCommandWrite::Words(m_Writer, kRenderCmd_DrawNullGeometryIndirect,
                                  {(uint32_t)topology, argumentBuffer, offset});
    else if (m_RealDevice != nullptr)
        m_RealDevice->DrawNullGeometryIndirect(topology, argumentBuffer, offset);
}

void GfxDeviceClient::SetStereoTarget(int eye)
{
    if (m_Serializing)
        RenderCommandWrite::Word(m_Writer, kRenderCmd_SetStereoTarget, (uint32_t)eye);
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetStereoTarget(eye);
}

void GfxDeviceClient::SetCachedPassFlag(int value)
{
    // Compared with this side's copy, so repeated calls with the same value cost no command.
    if (value == GetPassMode())
        return;
    SetPassMode(value);
    if (m_Serializing)
        RenderCommandWrite::Word(m_Writer, kRenderCmd_SetCachedPassFlag, (uint32_t)value);
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetCachedPassFlag(value);
}

void GfxDeviceClient::ForwardToVRDevice(int value0, int value1)
{
    // Both values are passed through unread.
    if (m_Serializing)
        RenderCommandWrite::ForwardToVRDevice(m_Writer, value0, value1);
    else if (m_RealDevice != nullptr)
        m_RealDevice->ForwardToVRDevice(value0, value1);
}

void GfxDeviceClient::SetActiveDisplay(int displayIndex)
{
    if (m_Serializing)
        RenderCommandWrite::Word(m_Writer, kRenderCmd_SetActiveDisplay, (uint32_t)displayIndex);
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetActiveDisplay(displayIndex);
}

void GfxDeviceClient::LabelTexture(GfxTextureId texture, const char* name)
{
    // Labels mark a recording as not reusable before the path is chosen, as the four label methods
    // all do.
    MarkNotReusable();
    if (m_Serializing)
        RenderCommandWrite::Label(m_Writer, kRenderCmd_LabelTexture, texture, name);
    else if (m_RealDevice != nullptr)
        m_RealDevice->LabelTexture(texture, name);
}

void GfxDeviceClient::LabelSurface(GfxRenderSurface* surface, const char* name)
{
    // Comes before the record check, so the recording is marked even if the surface turns out to
    // be refused.
    MarkNotReusable();
    if (!m_Records.CheckRecord(surface, "LabelSurface"))
        return;
    // The label goes to the record by address when serializing and to the real surface when
    // direct.
    if (m_Serializing)
        RenderCommandWrite::Label(m_Writer, kRenderCmd_LabelSurface, (uint64_t)(uintptr_t)surface, name);
    else if (m_RealDevice != nullptr)
        m_RealDevice->LabelSurface(GetRealSurface(surface), name);
}

void GfxDeviceClient::LabelBuffer(GfxBuffer* buffer, const char* name)
{
    MarkNotReusable();
    if (!m_Records.CheckRecord(buffer, "LabelBuffer"))
        return;
    if (m_Serializing)
        RenderCommandWrite::Label(m_Writer, kRenderCmd_LabelBuffer, (uint64_t)(uintptr_t)buffer, name);
    else if (m_RealDevice != nullptr)
        m_RealDevice->LabelBuffer(ClientResourceRecords::RealBuffer(buffer), name);
}

void GfxDeviceClient::LabelProgram(GpuProgram* program, const char* name)
{
    MarkNotReusable();
    // Programs are not wrapped in client records: the same pointer is used on both paths, so there
    // is no check and no unwrapping.
    if (m_Serializing)
        RenderCommandWrite::Label(m_Writer, kRenderCmd_LabelProgram, (uint64_t)(uintptr_t)program, name);
    else if (m_RealDevice != nullptr)
        m_RealDevice->LabelProgram(program, name);
}

void GfxDeviceClient::ServiceAsyncUploads(int timeSliceMs, int bufferSizeMB)
{
    if (m_Serializing)
        RenderCommandWrite::Words(m_Writer, kRenderCmd_ServiceAsyncUploads, {(uint32_t)timeSliceMs, (uint32_t)bufferSizeMB});
    else if (m_RealDevice != nullptr)
        m_RealDevice->ServiceAsyncUploads(timeSliceMs, bufferSizeMB);
}

bool GfxDeviceClient::WaitAsyncUpload(GfxTextureId texture, AsyncUploadRequest* request, uint32_t generation,
                                      int bufferSizeMB)
{
    if (m_Serializing)
    {
        RenderCommandWrite::WaitAsyncUpload(m_Writer, texture, request, generation, bufferSizeMB);
        // While serializing, the result says that the render thread answered, not how the upload
        // went. It is false if the thread has stopped.
        return WaitForReply();
    }
    return m_RealDevice != nullptr && m_RealDevice->WaitAsyncUpload(texture, request, generation, bufferSizeMB);
}

// ---------------------------------------------------------------------------
// Written whenever threaded

void GfxDeviceClient::DrawFromBuffers(IndexBuffer* indexBuffer, const GfxVertexStream* streams, int streamCount,
                                      const GfxDrawRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                      const ShaderChannelBindings& bindings)
{
    // The index buffer and the stream buffers are checked before anything is written, so one bad
    // record drops the draw as a whole.
    if (!m_Records.CheckRecord(indexBuffer, "DrawFromBuffers"))
        return;
    for (int i = 0; i < streamCount; ++i)
    {
        if (!m_Records.CheckRecord(streams[i].buffer, "DrawFromBuffers"))
            return;
    }
    // From here on, the draw, batch, skinning and shared-data methods ask TableE() where the ones
    // above read m_Serializing.
    if (TableE())
    {
        // Zeroed first, so fields that are not set below have a known value in the stream.
        DrawFromBuffersPayload block = {};
        block.indexBuffer = indexBuffer;
        block.streamCount = streamCount;
        block.rangeCount = rangeCount;
        // The client's declaration pointer is sent as it is. The direct path resolves it for the
        // real device before the call.
        block.declaration = declaration;
        block.bindings = bindings;
        RenderCommandWrite::DrawFromBuffers(m_Writer, block, streams, ranges);
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    // Up to 8 streams use the array on the stack; with 9 or more, the temporary heap array is used
    // instead. The common small draw thus allocates nothing.
    GfxVertexStream stackStreams[8];
    dynamic_array<GfxVertexStream> heapStreams(kMemTempAlloc);
    GfxVertexStream* real = stackStreams;
    if (streamCount > 8)
    {
        heapStreams.resize_uninitialized((size_t)streamCount);
        real = heapStreams.data();
    }
    for (int i = 0; i < streamCount; ++i)
    {
        // The stream is copied whole and then just its buffer is replaced. The caller's array
        // keeps the client records and can be used for the next draw.
        real[i] = streams[i];
        real[i].buffer = static_cast<VertexBuffer*>(ClientResourceRecords::RealBuffer(streams[i].buffer));
    }
    m_RealDevice->DrawFromBuffers(static_cast<IndexBuffer*>(ClientResourceRecords::RealBuffer(indexBuffer)), real,
                                  streamCount, ranges, rangeCount, ResolveVertexDeclaration(declaration, *m_RealDevice),
                                  bindings);
}

void GfxDeviceClient::RunAsyncCommand(GfxAsyncCommandFunc function, const GfxAsyncCommandArgs* args, int count)
{
    // Nothing to run. The test also keeps a negative count from being turned into a huge size
    // further down.
    if (args == nullptr || count <= 0)
        return;
    if (TableE())
    {
        RenderCommandWrite::RunAsyncCommand(m_Writer, kRenderCmd_RunAsyncCommand, (const void*)function, count, args,
                                            sizeof(GfxAsyncCommandArgs), 0, nullptr);
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    // The arguments hold client buffers, which the function on the real device could not use. They
    // are swapped in a copy, so the caller's arguments stay unchanged.
    dynamic_array<GfxAsyncCommandArgs> real(kMemTempAlloc);
    real.resize_uninitialized((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        real[(size_t)i] = args[i];
        real[(size_t)i].vertexBuffer = ClientResourceRecords::RealBuffer(args[i].vertexBuffer);
        real[(size_t)i].indexBuffer = ClientResourceRecords::RealBuffer(args[i].indexBuffer);
    }
    m_RealDevice->RunAsyncCommand(function, real.data(), count);
}

void GfxDeviceClient::RunAsyncCommandBatch(GfxAsyncCommandFunc function, const GfxAsyncCommandArgs* args, int count,
                                           int topology, DynamicVBOChunkHandle* chunk)
{
    if (args == nullptr || count <= 0)
        return;
    if (TableE())
    {
        // The chunk is named on this side; the real dynamic VBO makes it
        // under the same number.
        DynamicVBOChunkHandle descriptor;
        if (DynamicVBO* vbo = GetOrCreateDynamicVBO())
            descriptor = vbo->NewChunkHandle();
        if (chunk != nullptr)
        {
            *chunk = descriptor;
            // The chunk's memory is had on the render thread: callers that
            // draw only a chunk with memory see it as had (they never write
            // through it; the jobs fill it there). Without a chunk number
            // there is none.
            if (descriptor.chunkId != -1)
            {
                chunk->vertexData = &s_RenderThreadChunkMarker;
                chunk->indexData = &s_RenderThreadChunkMarker;
            }
        }
        // Two commands share this writer method: the single form passes topology 0 and no chunk,
        // the batch form both.
        RenderCommandWrite::RunAsyncCommand(m_Writer, kRenderCmd_RunAsyncCommandBatch, (const void*)function, count,
                                            args, sizeof(GfxAsyncCommandArgs), (uint32_t)topology, &descriptor);
        return;
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->RunAsyncCommandBatch(function, args, count, topology, chunk);
}

void GfxDeviceClient::FinishAsyncCommand(uint32_t handle)
{
    AsyncCommandTable& table = GetAsyncCommandTable();
    // A handle that is no longer valid has nothing left to finish, so calling this twice with the
    // same one is harmless.
    if (!table.IsValidHandle(handle))
        return;
    table.Finish(*this, handle);
    // The low 24 bits are the index, so handle 0x02000005 gives 5. The other side's table has
    // handles of its own, and the index is the part that both tables share.
    const uint32_t index = handle & 0xFFFFFFu;
    if (TableE())
        RenderCommandWrite::Word(m_Writer, kRenderCmd_FinishAsyncCommand, index);
    else if (m_RealDevice != nullptr)
        m_RealDevice->GetAsyncCommandTable().FinishIndex(*m_RealDevice, index);
}

void GfxDeviceClient::FinishAllAsyncCommands()
{
    // This side's table is emptied first and then the other side is told, the same order as for a
    // single command.
    GetAsyncCommandTable().FinishAll(*this);
    if (TableE())
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_FinishAllAsyncCommands);
    else if (m_RealDevice != nullptr)
        m_RealDevice->FinishAllAsyncCommands();
}

void GfxDeviceClient::OpenDynamicBatch(const ShaderChannelBindings& bindings, uint32_t channelMask,
                                       uint32_t vertexStride, VertexDeclaration* declaration, uint32_t maxVertices,
                                       uint32_t maxIndices, int topology)
{
    if (TableE())
    {
        // The same pattern as in DrawFromBuffers: a zeroed block with the caller's values and the
        // client's declaration pointer.
        OpenDynamicBatchPayload block = {};
        block.bindings = bindings;
        block.channelMask = channelMask;
        block.vertexStride = vertexStride;
        block.declaration = declaration;
        block.maxVertices = maxVertices;
        block.maxIndices = maxIndices;
        block.topology = topology;
        RenderCommandWrite::BlockCommand(m_Writer, kRenderCmd_OpenDynamicBatch, block, 8);
        return;
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->OpenDynamicBatch(bindings, channelMask, vertexStride,
                                       ResolveVertexDeclaration(declaration, *m_RealDevice), maxVertices, maxIndices,
                                       topology);
}

void GfxDeviceClient::AppendDynamicBatchGeometry(const Matrix4x4f& transform, const VertexData& vertexData,
                                                 uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                                 uint32_t indexCount, uint32_t transformFlags)
{
    if (TableE())
    {
        AppendDynamicBatchPayload block = {};
        // The matrix is copied into the command, so the caller can reuse it right away.
        std::memcpy(block.transform, transform.m_Data, sizeof(block.transform));
        // Vertex data and indices are sent as addresses, not as copies. They have to stay in place
        // and unchanged until the render thread has appended them.
        block.vertexData = &vertexData;
        block.firstVertex = firstVertex;
        block.vertexCount = vertexCount;
        block.indices = indices;
        block.indexCount = indexCount;
        block.transformFlags = transformFlags;
        RenderCommandWrite::BlockCommand(m_Writer, kRenderCmd_AppendDynamicBatchGeometry, block, 8);
        return;
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->AppendDynamicBatchGeometry(transform, vertexData, firstVertex, vertexCount, indices, indexCount,
                                                 transformFlags);
}

void GfxDeviceClient::CloseDynamicBatch(uint32_t transformFlags)
{
    // Belongs to an OpenDynamicBatch written before it; the stream keeps the order of open, append
    // and close.
    if (TableE())
        RenderCommandWrite::Word(m_Writer, kRenderCmd_CloseDynamicBatch, transformFlags);
    else if (m_RealDevice != nullptr)
        m_RealDevice->CloseDynamicBatch(transformFlags);
}

void GfxDeviceClient::CountPassSetup()
{
    if (TableE())
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_CountPassSetup);
    else if (m_RealDevice != nullptr)
        m_RealDevice->CountPassSetup();
}

void GfxDeviceClient::DropSharedMeshData(ThreadSharedObject* data)
{
    // The drop is queued behind the commands already written, which may still use the data, so the
    // object does not go before they have been played.
    if (TableE())
        RenderCommandWrite::Address(m_Writer, kRenderCmd_DropSharedMeshData, data);
    else if (m_RealDevice != nullptr)
        m_RealDevice->DropSharedMeshData(data);
}

void GfxDeviceClient::DropSharedTextureData(ThreadSharedObject* data)
{
    if (TableE())
        RenderCommandWrite::Address(m_Writer, kRenderCmd_DropSharedTextureData, data);
    else if (m_RealDevice != nullptr)
        m_RealDevice->DropSharedTextureData(data);
}

void GfxDeviceClient::DropSharedObject(ThreadSharedObject* object)
{
    if (TableE())
        RenderCommandWrite::Address(m_Writer, kRenderCmd_DropSharedObject, object);
    else if (m_RealDevice != nullptr)
        m_RealDevice->DropSharedObject(object);
}

GPUSkinPoseBuffer* GfxDeviceClient::NewSkinMatrixBuffer()
{
    // The skinning methods give the records a target built with TableE() in place of
    // m_Serializing, so they choose their path in the same way as the draws around them.
    return m_Records.NewSkinMatrixBuffer(Target(TableE()));
}

void GfxDeviceClient::FreeSkinMatrixBuffer(GPUSkinPoseBuffer* buffer)
{
    m_Records.FreeSkinMatrixBuffer(Target(TableE()), buffer);
}

void GfxDeviceClient::WriteSkinMatrices(GPUSkinPoseBuffer* buffer, const Matrix4x4f* matrices, int count)
{
    // A null matrix pointer is passed on as null; taking m_Data from it would be wrong before the
    // count is even looked at.
    m_Records.WriteSkinMatrices(Target(TableE()), buffer, matrices != nullptr ? matrices->m_Data : nullptr, count);
}

void GfxDeviceClient::RunGpuSkinning(const GPUSkinningInfo& info, GfxBuffer* source, GPUSkinPoseBuffer* poseBuffer,
                                     GfxBuffer* destination, uint32_t vertexCount, uint32_t bonesPerVertex,
                                     uint32_t channelMask, bool runNow)
{
    m_Records.RunGpuSkinning(Target(TableE()), info, source, poseBuffer, destination, vertexCount, bonesPerVertex,
                             channelMask, runNow);
}

void GfxDeviceClient::BeginDynamicVBOFrame(uint32_t frameNumber)
{
    // The frame number is given to the render thread in order with the draws, so its dynamic
    // buffers change frames at the same point of the stream.
    if (TableE())
        RenderCommandWrite::Word(m_Writer, kRenderCmd_BeginDynamicVBOFrame, frameNumber);
    else if (m_RealDevice != nullptr)
        m_RealDevice->BeginDynamicVBOFrame(frameNumber);
}

uint32_t GfxDeviceClient::InsertCpuFence()
{
    // Without threads the work is done by the time a call returns, so there is nothing to fence
    // and the number is 0.
    if (!m_Threaded)
        return 0;
    // The command carries no number. The number is worked out and kept on this side, in
    // m_CpuFence, which GetNextCpuFence and WaitCpuFence read.
    RenderCommandWrite::Plain(m_Writer, kRenderCmd_InsertCpuFence);
    const uint32_t fence = NextFence(m_CpuFence.load());
    m_CpuFence.store(fence);
    return fence;
}

void GfxDeviceClient::WaitCpuFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    // A fence never handed out, or one so old that the difference wrapped.
    if ((int32_t)(fence - m_CpuFence.load()) > 0)
    {
        LogFormat(kLogModeError, 0, "CPU fence is invalid or very old!");
        return;
    }
    if (m_Worker == nullptr || !m_Worker->WaitUntilFenceReached(fence))
        NoteWorkerStopped();
}

// Takes the real device over from the render thread. Calls nest: just the outermost one does the
// exchange, the inner ones merely count.
void GfxDeviceClient::BindDeviceToCurrentThread()
{
    if (!m_Threaded)
        return;
    const int32_t previous = m_OwnershipDepth++;
    if (previous > 0)
        return;
    // Goes to the main stream even during a recording: the render thread has to act on it now, and
    // a list's stream is not played until later.
    m_Writer.SetQueue(m_Contexts[0].stream);
    RenderCommandWrite::Plain(m_Writer, kRenderCmd_BindDeviceToCurrentThread);
    // The device may be taken on this thread only after the render thread has answered the
    // command.
    if ((m_Flags & kGfxFactoryNotGlobal) == 0)
        WaitForReply();
    if (m_RealDevice != nullptr)
        m_RealDevice->BindDeviceToCurrentThread();
    SetBackendGfxDeviceThread();
    // From now on the methods that go by m_Serializing call the real device directly, until the
    // matching unbind.
    m_Serializing = false;
    // Back to the current context's stream, which is the recording one if a list is being made.
    m_Writer.SetQueue(m_CurrentContext->stream);
}

void GfxDeviceClient::UnbindDeviceFromCurrentThread()
{
    if (!m_Threaded)
        return;
    // The old value tells which call this is: going from 2 to 1 an outer holder remains and
    // nothing happens, going from 1 to 0 the device is handed back.
    const int32_t previous = m_OwnershipDepth--;
    if (previous > 1)
        return;
    // This thread lets go before the command below is written; the other way round, the device
    // could be owned by both threads for a moment.
    if (m_RealDevice != nullptr)
        m_RealDevice->UnbindDeviceFromCurrentThread();
    // Set before the command is written, so the client is serializing again by the time the render
    // thread gets the device.
    m_Serializing = true;
    m_Writer.SetQueue(m_Contexts[0].stream);
    RenderCommandWrite::Plain(m_Writer, kRenderCmd_UnbindDeviceFromCurrentThread);
    if ((m_Flags & kGfxFactoryNotGlobal) == 0)
        WaitForReply();
    m_Writer.SetQueue(m_CurrentContext->stream);
}

void GfxDeviceClient::SyncStats()
{
    if (m_Threaded)
    {
        // The copy is taken before the new request is written and there is no wait, so what this
        // call asks for shows up in a later SyncStats at the earliest.
        if (m_Worker != nullptr)
            m_Worker->CopyStatsOut(GetStats());
        RenderCommandWrite::Plain(m_Writer, kRenderCmd_SyncStats);
        return;
    }
    // Without threads the real device's statistics can be read on the spot.
    if (m_RealDevice != nullptr)
        GfxDeviceStats::CopyStatePart(GetStats(), m_RealDevice->GetStats());
}

// ---------------------------------------------------------------------------
// Written when threaded or serializing: textures

void GfxDeviceClient::ApplyTextureSampling(GfxTextureId texture, int dimension, int filterMode, int wrapMode,
                                           int anisotropy, float mipBias, bool hasMipMaps, int compareMode,
                                           int colorSpace)
{
    // Tests TableF() itself and does not go through WritesTextureCommand(), so setting the
    // sampling leaves a recording reusable, unlike the uploads below.
    if (TableF())
    {
        TextureSamplingPayload block = {texture, dimension, filterMode, wrapMode, anisotropy, mipBias,
                                        hasMipMaps ? (uint8_t)1 : (uint8_t)0, {}, compareMode, colorSpace};
        RenderCommandWrite::BlockCommand(m_Writer, kRenderCmd_ApplyTextureSampling, block, 4);
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->ApplyTextureSampling(texture, dimension, filterMode, wrapMode, anisotropy, mipBias, hasMipMaps,
                                           compareMode, colorSpace);
    }
}

// Answers which path to take and, if a command will be written, marks the recording as not
// reusable. Because of this second effect it belongs in the branch itself and is not a mere
// question.
bool GfxDeviceClient::WritesTextureCommand()
{
    if (!TableF())
        return false;
    MarkNotReusable();
    return true;
}

void GfxDeviceClient::LoadTexture2D(GfxTextureId texture, int dimension, const void* pixels, size_t size, int width,
                                    int height, int format, int mipCount, uint32_t uploadFlags, int usageMode,
                                    int colorSpace)
{
    if (WritesTextureCommand())
    {
        // The size is narrowed to 32 bits in the block, while the writer gets it in full as its
        // own argument.
        LoadTexture2DPayload block = {texture, dimension, (uint32_t)size, width, height, format, mipCount,
                                      uploadFlags, usageMode, colorSpace};
        // Bit 0 of the upload flags is also passed to the writer separately, as a plain yes or no.
        RenderCommandWrite::TextureUpload(m_Writer, kRenderCmd_LoadTexture2D, block, 4, pixels, size,
                                          (uploadFlags & 1) != 0);
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->LoadTexture2D(texture, dimension, pixels, size, width, height, format, mipCount, uploadFlags,
                                    usageMode, colorSpace);
    }
}

void GfxDeviceClient::PatchTexture2DRegion(GfxTextureId texture, const void* pixels, size_t size, int mipLevel, int x,
                                           int y, int width, int height, int format, int colorSpace)
{
    if (WritesTextureCommand())
    {
        PatchTexture2DPayload block = {texture, (uint32_t)size, mipLevel, x, y, width, height, format, colorSpace};
        // This call has no upload flags, so the writer's last argument is fixed at false.
        RenderCommandWrite::TextureUpload(m_Writer, kRenderCmd_PatchTexture2DRegion, block, 4, pixels, size, false);
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->PatchTexture2DRegion(texture, pixels, size, mipLevel, x, y, width, height, format, colorSpace);
    }
}

void GfxDeviceClient::LoadTextureCube(GfxTextureId texture, const void* pixels, size_t size, int faceSize, int format,
                                      int mipCount, int colorSpace, uint32_t uploadFlags, int value)
{
    if (WritesTextureCommand())
    {
        LoadTextureCubePayload block = {texture, (uint32_t)size, faceSize, format, mipCount, colorSpace, uploadFlags,
                                        value};
        // Same form as the 2D upload, bit 0 of the flags included; just the block differs.
        RenderCommandWrite::TextureUpload(m_Writer, kRenderCmd_LoadTextureCube, block, 4, pixels, size,
                                          (uploadFlags & 1) != 0);
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->LoadTextureCube(texture, pixels, size, faceSize, format, mipCount, colorSpace, uploadFlags,
                                      value);
    }
}

void GfxDeviceClient::LoadTexture3D(GfxTextureId texture, const void* pixels, size_t size, int width, int height,
                                    int depth, int format, int mipCount, uint32_t uploadFlags)
{
    if (WritesTextureCommand())
    {
        LoadTexture3DPayload block = {texture, (uint32_t)size, width, height, depth, format, mipCount, uploadFlags};
        // Depth is part of the block, but the byte count still covers the whole volume, as given
        // by the caller.
        RenderCommandWrite::TextureUpload(m_Writer, kRenderCmd_LoadTexture3D, block, 4, pixels, size,
                                          (uploadFlags & 1) != 0);
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->LoadTexture3D(texture, pixels, size, width, height, depth, format, mipCount, uploadFlags);
    }
}

void GfxDeviceClient::LoadTexture2DArray(GfxTextureId texture, const void* pixels, size_t sliceSize, int width,
                                         int height, int slices, int format, int mipCount, uint32_t uploadFlags,
                                         int colorSpace)
{
    if (WritesTextureCommand())
    {
        LoadTexture2DArrayPayload block = {};
        block.texture = texture;
        block.sliceSize = sliceSize;
        block.width = width;
        block.height = height;
        block.slices = slices;
        block.format = format;
        block.mipCount = mipCount;
        block.uploadFlags = uploadFlags;
        block.colorSpace = colorSpace;
        // The caller gives the size of one slice and the writer needs the total: 3 slices of 1024
        // bytes make 3072. A negative slice count becomes 0 and sends no bytes, where the bare
        // conversion to size_t would give a huge product.
        RenderCommandWrite::TextureUpload(m_Writer, kRenderCmd_LoadTexture2DArray, block, 8, pixels,
                                          sliceSize * (size_t)std::max(slices, 0), (uploadFlags & 1) != 0);
    }
    else if (m_RealDevice != nullptr)
    {
        m_RealDevice->LoadTexture2DArray(texture, pixels, sliceSize, width, height, slices, format, mipCount,
                                         uploadFlags, colorSpace);
    }
}

void GfxDeviceClient::CopyWholeTexture(GfxTextureId source, GfxTextureId destination)
{
    // A copy between textures marks a recording as not reusable just as an upload does, since it
    // asks the same method.
    if (WritesTextureCommand())
        RenderCommandWrite::CopyWholeTexture(m_Writer, source, destination);
    else if (m_RealDevice != nullptr)
        m_RealDevice->CopyWholeTexture(source, destination);
}

void GfxDeviceClient::CopyTextureElement(GfxTextureId source, int sourceElement, int sourceMip,
                                         GfxTextureId destination, int destinationElement, int destinationMip,
                                         int value0, int value1)
{
    // Elements, mips and the two trailing values are written as they come; they are not checked
    // against the textures here.
    if (WritesTextureCommand())
        RenderCommandWrite::BlockCommand(m_Writer, kRenderCmd_CopyTextureElement,
                                         CopyTextureElementPayload{source, sourceElement, sourceMip, destination,
                                                                   destinationElement, destinationMip, value0, value1},
                                         4);
    else if (m_RealDevice != nullptr)
        m_RealDevice->CopyTextureElement(source, sourceElement, sourceMip, destination, destinationElement,
                                         destinationMip, value0, value1);
}

void GfxDeviceClient::CopyTextureBox(GfxTextureId source, int sourceElement, int sourceMip, int sourceX, int sourceY,
                                     int width, int height, GfxTextureId destination, int destinationElement,
                                     int destinationMip, int destinationX, int destinationY, int value0, int value1)
{
    // Adds a source rectangle and a destination corner to the element copy. One width and height
    // serve both sides, so the copy does not scale.
    if (WritesTextureCommand())
        RenderCommandWrite::BlockCommand(
            m_Writer, kRenderCmd_CopyTextureBox,
            CopyTextureBoxPayload{source, sourceElement, sourceMip, sourceX, sourceY, width, height, destination,
                                  destinationElement, destinationMip, destinationX, destinationY, value0, value1},
            4);
    else if (m_RealDevice != nullptr)
        m_RealDevice->CopyTextureBox(source, sourceElement, sourceMip, sourceX, sourceY, width, height, destination,
                                     destinationElement, destinationMip, destinationX, destinationY, value0, value1);
}

// ---------------------------------------------------------------------------
// GPU programs

GpuProgram* GfxDeviceClient::BuildGpuProgram(int programType, std::string_view source, GpuProgramOutput& output)
{
    // Built on this thread if no other thread is involved: the client is not threaded, this thread
    // already has the device, or there is no worker. Queueing a request while owning the device
    // would mean waiting for a thread that has given it up.
    if (!m_Threaded || IsBackendDeviceThread() || m_Worker == nullptr)
        return m_RealDevice != nullptr ? m_RealDevice->BuildGpuProgram(programType, source, output)
                                       : GfxDevice::BuildGpuProgram(programType, source, output);
    // Tested before a request is queued, since a stopped render thread would not come to build it.
    if (m_Worker->HasStopped())
    {
        NoteWorkerStopped();
        return nullptr;
    }
    // The request keeps the address of this local, so the wait below has to come before the
    // return. If the build is not carried out, the caller gets null.
    GpuProgram* result = nullptr;
    ProgramBuildRequest* request = m_Worker->QueueProgramBuildRequest(programType, source, output, &result);
    // Always into the main stream, also while recording: the program is
    // built now, not when a list plays.
    RenderCommandWriter main(m_Contexts[0].stream);
    RenderCommandWrite::Plain(main, kRenderCmd_BuildGpuProgram);
    if (!m_Worker->WaitForProgramRequest(request))
        NoteWorkerStopped();
    // Freed after the wait, when the render thread is done with the request.
    GfxDeviceWorker::FreeProgramBuildRequest(request);
    return result;
}

void GfxDeviceClient::FreeGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // Sent in stream order, so draws already written that use the program are played before it
    // goes. If this thread has the device, the program is freed directly.
    if (m_Threaded && !IsBackendDeviceThread())
    {
        // A replay would free the same program again, so the recording cannot be kept.
        MarkNotReusable();
        RenderCommandWrite::Address(m_Writer, kRenderCmd_FreeGpuProgram, program);
        return;
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->FreeGpuProgram(program);
    else
        GfxDevice::FreeGpuProgram(program);
}

// ---------------------------------------------------------------------------
// Creation

GfxDevice* CreateGfxDeviceClient(GfxRendererType renderer, uint32_t flags)
{
    // Creates the client first and the real device second, because the worker that makes the real
    // device belongs to the client.
    const bool threaded = (flags & kGfxFactoryThreaded) != 0;
    GfxDeviceClient* client = QUARN_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(threaded, flags);
    // A client without a real device is complete at this point: its constructor made no worker,
    // and Detach sets the values callers will read.
    if ((flags & kGfxFactoryClientOnly) != 0)
    {
        client->DetachWithoutRealDevice();
        return client;
    }
    GfxDeviceWorker* worker = client->GetWorker();
    // A render thread is started just when the client is threaded and the flags do not rule it
    // out. Without a worker there is no real device, which ends in the failure branch below.
    GfxDevice* real = worker != nullptr
                          ? worker->CreateDeviceAndStart(renderer, threaded && (flags & kGfxFactoryNoRenderThread) == 0,
                                                         kGfxFactoryPassOn)
                          : nullptr;
    if (real == nullptr)
    {
        // The client has no real device yet, so its destructor writes no Quit and does not wait
        // for an answer.
        QUARN_DELETE(client, kMemGfxDevice);
        return nullptr;
    }
    client->AttachRealDevice(real);
    return client;
}

void InstallGfxDeviceClient()
{
    // Registers the creation function. Until this has run, the device factory does not know how to
    // make a client from this code.
    SetGfxDeviceClientCreateFunction(&CreateGfxDeviceClient);
}
