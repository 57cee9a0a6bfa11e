/*
 * Builds the nodes of a playable graph, joins them through ports and walks the result. A node
 * takes its port set from DirectorScheduler and gives it back on destruction; a managed object,
 * when held, is pinned and brings an index into the scheduler's callback records. Script calls
 * share one path: the index picks a method, arguments go into an invocation, and a missing method
 * means no call. Time and play state recurse down the inputs by themselves, while PrepareFrame and
 * ProcessFrame leave the descent to VisitGraph. Destroy has to precede FreeNode if the script is
 * to hear of it, as the destructor makes no script call.
 */
#include "Runtime/Animation/Director/Playable.h"

#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/Director/PlaybackState.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedMethodLookup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
constexpr uint64_t kTopologyHashMultiplier = 0x106689d45497fdb5ull;

inline uint64_t RotateLeft(uint64_t value, unsigned shift)
{
    // Masking keeps the shift within 0 to 63, and 0 is split off because shifting a 64-bit value
    // right by 64 is undefined. Example: 0x8000000000000001 rotated by 1 gives 3, the top bit
    // wrapping round to bit 0.
    shift &= 63u;
    return shift == 0 ? value : (value << shift) | (value >> (64u - shift));
}

ScriptFrameData MakeScriptFrame(const FrameInfo& frame)
{
    ScriptFrameData data;
    data.updateId = frame.frameId;
    data.time = frame.time;
    data.lastTime = frame.previousTime;
    data.timeScale = frame.timeScale;
    return data;
}

ManagedMethod* PlayableCallback(int16_t index, ScriptCallbackSlot slot)
{
    // A node without a managed object carries -1, and 0 is what ProcessFrame takes as a lookup
    // still due; neither names a record.
    if (index < 1)
        return nullptr;
    DirectorScheduler* scheduler = DirectorScheduler::GetPtr();
    const PlayableScriptCallbacks* record = scheduler != nullptr ? scheduler->GetCallbackRecord(index) : nullptr;
    return record != nullptr ? record->methods[slot] : nullptr;
}

// Calls the method on the object with what the list holds; an exception is
// logged by the invocation and the caller goes on. A method that takes
// fewer arguments gets the first ones; one that wants more is not called.
void InvokePlayableCallback(ManagedObject* target, ManagedMethod* method, ScriptingInvocation& invocation)
{
    // The caller has filled the argument list by now. The method must be set before the count is
    // adjusted, since the adjustment depends on how many arguments that method takes.
    invocation.target = target;
    invocation.method = method;
    invocation.AdjustArgumentCount();
    invocation.InvokeIfArgumentsMatch();
}
}  // namespace

// ---------------------------------------------------------------------------
// PortSet

PortSet::PortSet(int32_t level_) : link(nullptr), inputs(kMemDirector), outputs(kMemDirector), level(level_)
{
    // Level 0 reserves 4 ports, level 4 reserves 64. SetInputConnection reads this capacity back
    // to decide when to grow.
    const size_t capacity = static_cast<size_t>(4) << level_;
    inputs.reserve(capacity);
    outputs.reserve(capacity);
}

// ---------------------------------------------------------------------------
// Playable

Playable::Playable(int32_t kind)
    : m_ManagedObject(nullptr), m_Ports(nullptr), m_PlayState(kPlayStatePlaying), m_Kind(kind), m_HandleNode(nullptr),
      m_CallbackIndex(-1), m_GCHandle(0), m_Duration(0.0), m_LockFlags(0), m_StateBits(0)
{
    m_Ports = DirectorScheduler::Get().AcquirePortSet(0);
    // Output 0 has to exist from the start: SetOutputConnection fills existing ports and adds
    // none.
    m_Ports->outputs.push_back(OutputPort{nullptr});
}

Playable::Playable(ManagedClass* klass, int32_t kind) : Playable(kind)
{
    if (klass != nullptr)
        AttachManagedObject(ManagedObjectNew(klass), klass);
}

Playable::Playable(ManagedObject* managedObject, int32_t kind) : Playable(kind)
{
    if (managedObject != nullptr)
        AttachManagedObject(managedObject, ManagedObjectGetClass(managedObject));
}

void Playable::AttachManagedObject(ManagedObject* object, ManagedClass* klass)
{
    // Without an object the node stays as the delegated constructor left it, with callback index
    // -1 and no GC handle, and so behaves as engine-made.
    if (object == nullptr)
        return;
    m_ManagedObject = object;
    // The node keeps a bare pointer, so the pinned handle is what holds the object alive and at
    // one address until Destroy or the destructor frees it.
    m_GCHandle = mr::GCHandleNewPinned(object);
    m_CallbackIndex = DirectorScheduler::Get().GetScriptCallbacks(klass);
}

Playable::~Playable()
{
    if (m_HandleNode != nullptr)
    {
        // Every copy of the handle turns invalid; the record itself stays.
        __atomic_add_fetch(&m_HandleNode->version, 1, __ATOMIC_RELEASE);
        // Cleared after the version is raised, and ValidateHandle tests both. A handle taken at
        // version 12 now finds 13 and is refused.
        m_HandleNode->node = nullptr;
        m_HandleNode = nullptr;
    }
    // Destroy zeroes this field, so a node that was destroyed first does not free its handle
    // twice.
    if (m_GCHandle != 0)
    {
        mr::GCHandleFree(m_GCHandle);
        m_GCHandle = 0;
    }
    if (m_Ports != nullptr)
    {
        // Outliving the scheduler (at shut-down), the set goes straight back
        // to memory.
        if (DirectorScheduler* scheduler = DirectorScheduler::GetPtr())
            scheduler->ReleasePortSet(m_Ports);
        else
            QUARN_DELETE(m_Ports, kMemDirector);
        m_Ports = nullptr;
    }
}

void Playable::LookUpCallbacksNow()
{
    // Storing -1 for a node without an object also makes HasNoScriptCallbacks answer true from
    // here on.
    m_CallbackIndex = m_ManagedObject != nullptr
                          ? DirectorScheduler::Get().GetScriptCallbacks(ManagedObjectGetClass(m_ManagedObject))
                          : static_cast<int16_t>(-1);
}

// Affects this node alone; VisitGraph brings the call to the inputs. With index -1 it returns
// before touching the scheduler or the managed runtime, which is what lets an engine-made node be
// prepared on a job.
void Playable::PrepareFrame(const FrameInfo& frame)
{
    ManagedMethod* method = PlayableCallback(m_CallbackIndex, kScriptPrepareFrame);
    if (method == nullptr)
        return;
    ScriptFrameData data = MakeScriptFrame(frame);
    ScriptingInvocation invocation;
    invocation.arguments.AddStruct(&data);
    InvokePlayableCallback(m_ManagedObject, method, invocation);
}

void Playable::SetTime(double time)
{
    // Index 0 or -1 skips the script and goes straight to the inputs, so an engine-made node
    // passes the time through.
    if (m_CallbackIndex >= 1)
    {
        ManagedMethod* method = PlayableCallback(m_CallbackIndex, kScriptOnSetTime);
        if (method == nullptr)
            return;
        ScriptingInvocation invocation;
        // Narrowing to float loses precision for large times: 16777217.0 reaches the script as
        // 16777216. The inputs below still get the double.
        invocation.arguments.AddFloat(static_cast<float>(time));
        InvokePlayableCallback(m_ManagedObject, method, invocation);
    }
    // Port weights play no part here, so inputs of weight 0 get the time too. m_Ports is read
    // again on each pass because a script called further down may replace the set.
    for (size_t i = 0; i < m_Ports->inputs.size(); ++i)
        if (Playable* source = m_Ports->inputs[i].source)
            source->SetTime(time);
}

void Playable::SetPlayState(int32_t state)
{
    // Stored before the script is looked up, so the state holds even when a class without the
    // callback ends the call early, and the callback already sees the new value.
    m_PlayState = state;
    if (m_CallbackIndex >= 1)
    {
        ManagedMethod* method = PlayableCallback(m_CallbackIndex, kScriptOnSetPlayState);
        if (method == nullptr)
            return;
        ScriptingInvocation invocation;
        invocation.arguments.AddEnum(state);
        InvokePlayableCallback(m_ManagedObject, method, invocation);
    }
    for (size_t i = 0; i < m_Ports->inputs.size(); ++i)
        if (Playable* source = m_Ports->inputs[i].source)
            source->SetPlayState(state);
}

// The base node passes both pointers on unread; with no inputs the call does nothing. An effect
// has to come from an override.
void Playable::ForwardToInputs(void* a, void* b)
{
    for (size_t i = 0; i < m_Ports->inputs.size(); ++i)
        if (Playable* source = m_Ports->inputs[i].source)
            source->ForwardToInputs(a, b);
}

void Playable::ProcessFrame(int32_t, const FrameInfo& frame, DirectorPlayer*, void*)
{
    // Index 0 is resolved here, at the first processed frame; PrepareFrame does not do this and
    // makes no call for such a node.
    if (m_CallbackIndex == 0)
        LookUpCallbacksNow();
    ManagedMethod* method = PlayableCallback(m_CallbackIndex, kScriptProcessFrame);
    if (method == nullptr)
        return;
    ScriptFrameData data = MakeScriptFrame(frame);
    ScriptingInvocation invocation;
    invocation.arguments.AddStruct(&data);
    // Added second, so that a method taking just the frame record has this argument trimmed.
    invocation.arguments.AddObject(frame.userObject);
    InvokePlayableCallback(m_ManagedObject, method, invocation);
}

ManagedClass* Playable::GetScriptClass() const
{
    if (m_ManagedObject != nullptr)
        return ManagedObjectGetClass(m_ManagedObject);
    const CoreManagedClasses* classes = GetCoreManagedClassesIfBuilt();
    // A null answer cannot pass for a match in CastTo, which rejects a null class before
    // comparing.
    if (classes == nullptr)
        return nullptr;
    // A mixer made from script answers as its own wrapper class.
    return m_Kind == 3 ? classes->genericMixerPlayable : classes->playable;
}

void Playable::Destroy()
{
    // The script is called first, while the object is still held. Ports and the handle record are
    // left alone, so script handles stay valid until the destructor runs.
    if (ManagedMethod* method = PlayableCallback(m_CallbackIndex, kScriptOnDestroy))
    {
        ScriptingInvocation invocation;
        InvokePlayableCallback(m_ManagedObject, method, invocation);
    }
    if (m_GCHandle != 0)
    {
        mr::GCHandleFree(m_GCHandle);
        m_GCHandle = 0;
    }
    m_ManagedObject = nullptr;
}

void Playable::FreeNode()
{
    // The node is gone after this line; neither an override nor a caller may touch its members
    // afterwards.
    QUARN_DELETE(this, kMemDirector);
}

bool Playable::SetInputConnection(Playable* source, int32_t port, void*)
{
    if (port == -1)
    {
        // Grows one step early, so a set is never quite full: with capacity 4, the fourth input
        // finds 3 + 1 >= 4 and moves the node first. The returned set must replace m_Ports, and
        // references into the old ports must not be used past this point.
        if (m_Ports->inputs.size() + 1 >= m_Ports->GetCapacity())
            m_Ports = DirectorScheduler::Get().GrowPortSet(m_Ports);
        m_Ports->inputs.push_back(InputPort{1.0f, source});
        return true;
    }
    // A port equal to the input count is refused, not appended; -1 is the one way to add an input.
    if (port >= 0 && port < GetInputCount())
    {
        m_Ports->inputs[port].source = source;
        return true;
    }
    return false;
}

bool Playable::SetOutputConnection(Playable* target, int32_t port)
{
    if (port == -1)
        port = 0;
    if (port < 0 || port >= GetOutputCount())
    {
        LogFormat(kLogModeError, 0, "attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    OutputPort& output = m_Ports->outputs[port];
    // An output feeds one consumer at a time. The loop check in Connect follows this single link
    // upwards, so a taken port is refused, not overwritten.
    if (output.target != nullptr)
    {
        LogFormat(kLogModeError, 0,
                  "Cannot connect output %d, it is already connected, the tree topology will be invalid. Disconnect it first",
                  port);
        return false;
    }
    output.target = target;
    return true;
}

void Playable::SetInputWeight(int32_t port, float weight)
{
    // (A NaN weight fails the test too: it would reach every mixer below.)
    if (!(weight >= 0.0f) || port < 0 || port >= GetInputCount())
        return;
    m_Ports->inputs[port].weight = weight;
}

float Playable::GetInputWeight(int32_t port) const
{
    // SetInputWeight lets no negative weight in, so -1 cannot be mistaken for one it stored.
    if (port < 0 || port >= GetInputCount())
        return -1.0f;
    return m_Ports->inputs[port].weight;
}

Playable* Playable::GetInput(int32_t port) const
{
    return port >= 0 && port < GetInputCount() ? m_Ports->inputs[port].source : nullptr;
}

Playable* Playable::GetOutput(int32_t port) const
{
    return port >= 0 && port < GetOutputCount() ? m_Ports->outputs[port].target : nullptr;
}

PlayableHandle Playable::GetHandle()
{
    // Later calls reuse the record, so all handles of a living node share one record and version.
    if (m_HandleNode == nullptr)
    {
        m_HandleNode = DirectorScheduler::Get().AcquireHandleNode();
        m_HandleNode->node = this;
    }
    return PlayableHandle{m_HandleNode, __atomic_load_n(&m_HandleNode->version, __ATOMIC_ACQUIRE)};
}

ManagedObject* Playable::CastTo(ManagedClass* klass)
{
    if (klass == nullptr || !IsOfClass(klass))
        return nullptr;
    ManagedObject* object = ManagedObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    const PlayableHandle handle = GetHandle();
    // A value type gets the handle written straight into its unboxed fields; a class gets it
    // through its own method, with the version first, the reverse of the field order.
    if (ManagedClassIsValueType(klass))
    {
        // The handle record's address, then its version.
        struct
        {
            void* node;
            int32_t version;
        }* fields = static_cast<decltype(fields)>(ManagedObjectUnbox(object));
        fields->node = handle.node;
        fields->version = handle.version;
    }
    else if (ManagedMethod* setHandle = FindManagedMethodFilteredInHierarchy(klass, "SetHandle", kManagedMethodRejectStatic))
    {
        ScriptingInvocation invocation(object, setHandle);
        invocation.arguments.AddInt(handle.version);
        invocation.arguments.AddIntPtr(handle.node);
        invocation.InvokeIfArgumentsMatch();
    }
    ManagedObject* exception = nullptr;
    // Run after the handle is in place, so the constructor can already use it. An exception lands
    // in the local and the object is still returned.
    ManagedObjectConstructCatch(object, &exception);
    return object;
}

namespace
{
// Whether `to` is reached walking output 0 up from `from` (`from` itself
// included): joining `to` into `from`'s inputs would then close a loop, and
// every graph walk would recurse without end.
bool ReachesThroughOutputs(const Playable* from, const Playable* to)
{
    // The limit of 1048576 steps ends the walk even if the outputs already form a loop.
    for (int guard = 0; from != nullptr && guard < (1 << 20); ++guard)
    {
        if (from == to)
            return true;
        from = from->GetOutput(0);
    }
    return false;
}
}  // namespace

bool Playable::Connect(Playable* source, Playable* target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    if (target == nullptr)
        return true;
    // The walk starts at the target, so a node joined to itself is caught on the first step. With
    // A feeding B, joining B into A walks from A to B and is refused.
    if (source != nullptr && ReachesThroughOutputs(target, source))
    {
        LogFormat(kLogModeError, 0, "Cannot connect a playable into its own inputs: the graph would loop");
        return false;
    }
    // The output side goes first because it can refuse without having changed anything; only a
    // failure on the input side then needs undoing.
    if (source != nullptr && !source->SetOutputConnection(target, sourceOutputPort))
        return false;
    if (target->SetInputConnection(source, targetInputPort, nullptr))
        return true;
    if (source != nullptr)
    {
        // Maps -1 to 0 just as SetOutputConnection did, so the port cleared is the one it filled.
        const int32_t port = sourceOutputPort == -1 ? 0 : sourceOutputPort;
        source->m_Ports->outputs[port].target = nullptr;
    }
    return false;
}

void Playable::Disconnect(Playable* node, int32_t inputPort)
{
    if (node == nullptr)
        return;
    // The unsigned comparison covers both ends at once: -1 becomes 4294967295 and fails like any
    // port past the end.
    if (static_cast<uint32_t>(inputPort) >= static_cast<uint32_t>(node->GetInputCount()))
    {
        LogFormat(kLogModeError, 0, "Attempt to disconnect invalid input (%d)", inputPort);
        return;
    }
    InputPort& input = node->m_Ports->inputs[inputPort];
    if (Playable* source = input.source)
    {
        if (source->GetOutputCount() > 0)
            source->m_Ports->outputs[0].target = nullptr;
    }
    // The port stays in the array, so the numbers of later inputs do not shift.
    input.source = nullptr;
}

// ---------------------------------------------------------------------------
// Graph walks

void VisitGraph(GraphVisitor& visitor, const FrameInfo& frame, Playable* node, Playable* parent, intptr_t a, void* b,
                void* c, float weight)
{
    if (node == nullptr)
        return;
    // Hash and flag build up over the whole recursion, so they are reset at the root alone. A null
    // root returns earlier and leaves the previous values standing.
    if (parent == nullptr)
    {
        visitor.hash = 0;
        visitor.allNoScript = 1;
    }
    if (visitor.allNoScript != 0 && !node->HasNoScriptCallbacks())
        visitor.allNoScript = 0;
    // The weight is the product along the path: 0.5 under 0.5 arrives as 0.25. At 0 the callback
    // is skipped, yet the node still counts for the hash and allNoScript.
    if (weight > 0.0f)
        visitor.callback(frame, node, parent, a, b, c);
    // The ports are read afresh for every input: a script callback below may
    // have given the node a grown port set.
    for (size_t i = 0; i < node->GetPorts().inputs.size(); ++i)
    {
        // A copy, since a reference into the ports could dangle once a callback in the recursion
        // grows the set.
        const InputPort input = node->GetPorts().inputs[i];
        const uint64_t source = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(input.source));
        // Mixed in before the weight test, so unwalked inputs count too. The rotation makes order
        // matter: input 0 turns by 1, input 1 by 2, so swapping two sources generally changes the
        // hash, which a plain XOR would miss. A null source adds 0.
        visitor.hash ^= RotateLeft(source * kTopologyHashMultiplier, static_cast<unsigned>((i + 1) % 64));
        const bool playing = input.source != nullptr && input.source->GetPlayState() == kPlayStatePlaying &&
                             visitor.visitPlayingAtZeroWeight != 0;
        // The test uses the port's own weight, not the product, so below a node reached at weight
        // 0 the walk goes on without callbacks.
        if (playing || input.weight > 0.0f)
            VisitGraph(visitor, frame, input.source, node, a, b, c, input.weight * weight);
    }
}

void PrepareFrameVisit(const FrameInfo& frame, Playable* node, Playable*, intptr_t, void*, void*)
{
    node->PrepareFrame(frame);
}

void ProcessFrameVisit(const FrameInfo& frame, Playable* node, Playable*, intptr_t a, void* b, void* c)
{
    // The casts are unchecked: whoever starts this walk must pass an output port that fits 32 bits
    // as a and a DirectorPlayer as b.
    node->ProcessFrame(static_cast<int32_t>(a), frame, static_cast<DirectorPlayer*>(b), c);
}
