// Test support of the playable handles: a stand-in director registered under
// the eighteen internal-call names of QuarnEngine.Experimental.Director, and a
// managed sequence of handles whose enumerator counts its disposals.
//
// The stand-in keeps the engine's rules for handles: one handle record per
// node, records pooled for the whole process and never freed (a reused record
// gets a higher version), destruction raising the record's version; nodes
// with numbered weighted inputs and numbered outputs, a play state, time and
// duration, and the three refusal flags (inputs, weights, destruction) that
// log instead of acting. Its native bodies check handles as the engine's do.
//
// Tests reach the director through PlayableTestDirector, so that the same
// tests run over the engine's director once it is there.
//
// The managed classes of the sequence are defined here: include this header
// from one file of a program only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "ScriptingAPI/ManagedPlayables.h"

namespace playabletest
{
namespace director = QuarnEngine::Experimental::Director;

// Refusal flags of a node.
enum : uint32_t
{
    // Each flag has a bit of its own, so a node can carry several: kInputsLocked | kDestroyLocked
    // is 5. The native bodies test them; Connect and DestroyNode act without looking at them.
    kInputsLocked = 1,
    kWeightsLocked = 2,
    kDestroyLocked = 4,
};

// What the tests ask of a director beyond the managed API.
class PlayableTestDirector
{
public:
    virtual ~PlayableTestDirector() = default;
    // Installs the director's internal calls (once per process is enough).
    virtual void Install() = 0;
    // A node with the number of empty inputs and the refusal flags.
    virtual director::Playable CreateNode(int32_t inputCount, uint32_t flags = 0) = 0;
    // The engine's creation of a script playable of the class: the object
    // made without its constructor, the handle given through its managed
    // "SetHandle", then the constructor run. Null when that raised.
    virtual ManagedObject* CreateScriptPlayable(ManagedClass* klass) = 0;
    // Destroys every node the tests made.
    virtual void Reset() = 0;
    // Calls of the input getter since the last Reset (the bounds check no
    // longer gathers the inputs through it).
    virtual int InputGetterCalls() const = 0;
};

// --- The stand-in ---

struct StandInNode;
// The target of a handle. A handle holds this record's address and the version it had when the
// handle was made, so a stale handle can still be read after its node is gone and is recognised by
// the differing version.
struct StandInRecord
{
    // Null while the record waits in the pool's free list.
    StandInNode* node;
    int32_t version;
};
// Port and weight outlive the link: a disconnect, or the destruction of the connected node, clears
// only the node pointer, so the input count and the weight stay as they were.
struct StandInInput
{
    float weight;
    StandInNode* node;
};
// The links are plain pointers without ownership and are kept on both sides: an input names its
// source, and the source's outputs name the target. A change to one side needs the matching change
// to the other, or a later walk would follow a pointer to a freed node.
struct StandInNode
{
    StandInRecord* record = nullptr;
    director::PlayState state = director::PlayState::Paused;
    double time = 0.0;
    double duration = 0.0;
    std::vector<StandInInput> inputs;
    // A null entry is a free port. Entries are cleared and not erased, so that the numbers of the
    // other ports do not shift.
    std::vector<StandInNode*> outputs;
    uint32_t flags = 0;
    // Set by whoever makes the node: 0 by CreateNode, 1 by CreateScriptPlayable, 3 by the mixer
    // body.
    int32_t kind = 0;
    // A strong GC handle to the script object, or 0 for a node without one. DestroyNode frees it.
    uint32_t managedHandle = 0;
};

// The pool of records: never freed while the process runs.
struct StandInRecordPool
{
    // A deque, because push_back leaves the addresses of its elements unchanged; handles and nodes
    // keep pointers to these records.
    std::deque<StandInRecord> records;
    std::vector<StandInRecord*> free;

    // Prefers the record freed last. Destruction has raised the version once and reuse raises it
    // again: a record first handed out with version 1 has 2 while free and 3 for its next node, so
    // old handles with version 1 do not match either state.
    StandInRecord* Take(StandInNode* node)
    {
        StandInRecord* record;
        if (!free.empty())
        {
            record = free.back();
            free.pop_back();
            ++record->version;
        }
        else
        {
            // Versions start at 1 because the handle checks take version 0 for a handle that was
            // never created.
            records.push_back(StandInRecord{nullptr, 1});
            record = &records.back();
        }
        record->node = node;
        return record;
    }
};
inline StandInRecordPool& RecordPool()
{
    // Held by pointer and never deleted, so no destructor invalidates the records while the
    // process exits.
    static StandInRecordPool* const pool = new StandInRecordPool;
    return *pool;
}

// Owns the nodes and holds the operations on them. The native bodies below are free functions that
// turn a handle into a node through CheckPlayable or CheckArgument, test the refusal flags and
// then work on the node or call back into this class.
class StandInDirector final : public PlayableTestDirector
{
public:
    static StandInDirector& Instance()
    {
        static StandInDirector* const director = new StandInDirector;
        return *director;
    }

    void Install() override;
    // The node starts with inputCount empty ports of weight 0 and no outputs; outputs appear when
    // a connection asks for any port. inputCount must not be negative, since it is cast to size_t.
    director::Playable CreateNode(int32_t inputCount, uint32_t flags = 0) override
    {
        StandInNode* node = NewNode(0);
        node->inputs.assign(static_cast<size_t>(inputCount), StandInInput{0.0f, nullptr});
        node->flags = flags;
        return HandleOf(node);
    }
    ManagedObject* CreateScriptPlayable(ManagedClass* klass) override;
    // Goes straight to DestroyNode, so nodes with kDestroyLocked are removed too, without a log.
    // The loop ends because each call takes its node out of m_Nodes.
    void Reset() override
    {
        while (!m_Nodes.empty())
            DestroyNode(m_Nodes.back().get());
        m_InputGetterCalls = 0;
    }
    int InputGetterCalls() const override { return m_InputGetterCalls; }

    // Ties node and record to each other; the node is usable for HandleOf from here on.
    StandInNode* NewNode(int32_t kind)
    {
        m_Nodes.push_back(std::make_unique<StandInNode>());
        StandInNode* node = m_Nodes.back().get();
        node->kind = kind;
        node->record = RecordPool().Take(node);
        return node;
    }
    // Captures the version of this moment, so the handle matches until the node is destroyed. The
    // node must be alive.
    static director::Playable HandleOf(const StandInNode* node) { return director::Playable{node->record, node->record->version}; }
    // The nonzero version matters: CheckPlayable lets it past the version test and raises the
    // NullReferenceException for the null pointer, where a zeroed handle gets the
    // InvalidOperationException.
    static director::Playable NullHandle() { return director::Playable{nullptr, 10}; }

    // Removes the node from its neighbours first, while the pointers still lead somewhere, then
    // retires the record and frees the node last. The caller's pointer is dangling afterwards.
    void DestroyNode(StandInNode* node)
    {
        for (StandInInput& input : node->inputs)
            if (input.node != nullptr)
                Unlink(input.node->outputs, node);
        // Clears each input that names this node, as one target may be fed by it through several
        // ports.
        for (StandInNode* output : node->outputs)
            if (output != nullptr)
                for (StandInInput& input : output->inputs)
                    if (input.node == node)
                        input.node = nullptr;
        // Ends the strong hold on the script object, which the collector may then reclaim once
        // nothing else refers to it.
        if (node->managedHandle != 0)
            mr::GCHandleFree(node->managedHandle);
        node->record->node = nullptr;
        // Makes the handles given out so far stale at once, before the record can be handed to
        // another node.
        ++node->record->version;
        RecordPool().free.push_back(node->record);
        for (size_t i = 0; i < m_Nodes.size(); ++i)
            if (m_Nodes[i].get() == node)
            {
                // Erasing the unique_ptr deletes the node, so nothing may touch it after this
                // point. The break is needed because the erase shifts the remaining elements.
                m_Nodes.erase(m_Nodes.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
    // Clears one entry only, since each connection has an entry of its own. With a source bound
    // twice to the same target, outputs {T, T} become {null, T} and the second link stays.
    static void Unlink(std::vector<StandInNode*>& list, const StandInNode* node)
    {
        for (StandInNode*& entry : list)
            if (entry == node)
            {
                entry = nullptr;
                return;
            }
    }

    // The handle checks of the native bodies.
    static StandInNode* CheckPlayable(const director::Playable* handle)
    {
        // The order of the tests decides the exception: version 0 is reported before a null
        // pointer, and the record is read only once the pointer is known not to be null.
        if (handle->m_Version == 0)
            mr::RaiseNamed("System", "InvalidOperationException",
                           "This playable is invalid. To create a valid playable, please use the Create method for your playable type");
        if (handle->m_Handle == nullptr)
            mr::RaiseNamed("System", "NullReferenceException",
                           "This playable is null. Call IsValid() on playables to verify that they are valid before calling methods on them.");
        // Reading the record is possible even for a destroyed node, as records are not freed; the
        // version test then catches the stale handle.
        const StandInRecord* record = static_cast<const StandInRecord*>(handle->m_Handle);
        if (record->version != handle->m_Version)
            mr::RaiseNamed("System", "InvalidOperationException", "This playable is invalid. It may have been deleted.");
        return record->node;
    }
    // Unlike CheckPlayable, a null pointer with a nonzero version is accepted and returned as a
    // null node, which Connect takes as "no source". Version 0 and stale handles still raise.
    static StandInNode* CheckArgument(const director::Playable* handle)
    {
        if (handle->m_Version == 0)
            mr::RaiseNamed("System", "ArgumentException",
                           "The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method");
        if (handle->m_Handle == nullptr)
            return nullptr;
        const StandInRecord* record = static_cast<const StandInRecord*>(handle->m_Handle);
        if (record->version != handle->m_Version)
            mr::RaiseNamed("System", "InvalidOperationException", "The playable passed as an argument is invalid. It may have been deleted.");
        return record->node;
    }

    // Binds the source's output port, then the target's input port; a refused
    // input port clears the output port again.
    static bool Connect(StandInNode* source, StandInNode* target, int32_t sourcePort, int32_t targetPort)
    {
        // Remembers the output port taken, so that it can be given back if the input side refuses;
        // -1 means that none was taken.
        int32_t boundOutput = -1;
        if (source != nullptr)
        {
            // Any output: the first free one, else a new one.
            for (size_t i = 0; sourcePort == -1 && i < source->outputs.size(); ++i)
                if (source->outputs[i] == nullptr)
                    sourcePort = static_cast<int32_t>(i);
            // No free port was found. For outputs {A, null, B} the loop has chosen port 1; for {A,
            // B} this appends port 2.
            if (sourcePort == -1)
            {
                source->outputs.push_back(nullptr);
                sourcePort = static_cast<int32_t>(source->outputs.size()) - 1;
            }
            // Only -1 can create an output port. An explicit port must exist and be free: on a new
            // node, port 0 is refused until a connection with -1 has made it.
            if (sourcePort < 0 || sourcePort >= static_cast<int32_t>(source->outputs.size()) || source->outputs[sourcePort] != nullptr)
                return false;
            source->outputs[sourcePort] = target;
            boundOutput = sourcePort;
        }
        if (targetPort == -1)
        {
            // A target port of -1 always appends and does not look for an empty input. The new
            // input has weight 0 and passes the test below.
            target->inputs.push_back(StandInInput{0.0f, nullptr});
            targetPort = static_cast<int32_t>(target->inputs.size()) - 1;
        }
        if (targetPort < 0 || targetPort >= static_cast<int32_t>(target->inputs.size()) || target->inputs[targetPort].node != nullptr)
        {
            // The port is emptied and not removed, so an output appended above remains and the
            // source's output count has grown by one even though the connection failed.
            if (boundOutput >= 0)
                source->outputs[boundOutput] = nullptr;
            return false;
        }
        // With a null source the call still succeeds: the input has to be empty beforehand and
        // stays so, though target port -1 has added one.
        target->inputs[targetPort].node = source;
        return true;
    }

    // Public because the native getter StandInGetInput, a free function, raises it.
    int m_InputGetterCalls = 0;

private:
    // The sole owner of the nodes; pointers in links and records are valid as long as the node is
    // listed here.
    std::vector<std::unique_ptr<StandInNode>> m_Nodes;
};

// The native bodies.
inline Bool StandInIsValid(director::Playable* handle)
{
    // The one body that takes a handle without raising: null, stale and zeroed handles all give
    // false.
    if (handle->m_Handle == nullptr)
        return Bool::From(false);
    return Bool::From(static_cast<const StandInRecord*>(handle->m_Handle)->version == handle->m_Version);
}
// The property bodies share one pattern: CheckPlayable raises for a bad handle before the field is
// read or written, and setters store the value as given.
inline director::PlayState StandInGetPlayState(director::Playable* handle) { return StandInDirector::CheckPlayable(handle)->state; }
inline void StandInSetPlayState(director::Playable* handle, director::PlayState value) { StandInDirector::CheckPlayable(handle)->state = value; }
inline double StandInGetTime(director::Playable* handle) { return StandInDirector::CheckPlayable(handle)->time; }
inline void StandInSetTime(director::Playable* handle, double value) { StandInDirector::CheckPlayable(handle)->time = value; }
inline double StandInGetDuration(director::Playable* handle) { return StandInDirector::CheckPlayable(handle)->duration; }
inline void StandInSetDuration(director::Playable* handle, double value) { StandInDirector::CheckPlayable(handle)->duration = value; }
// Counts ports, connected or not: a node created with three inputs reports 3 before anything is
// connected.
inline int32_t StandInGetInputCount(director::Playable* handle)
{
    return static_cast<int32_t>(StandInDirector::CheckPlayable(handle)->inputs.size());
}
inline int32_t StandInGetOutputCount(director::Playable* handle)
{
    return static_cast<int32_t>(StandInDirector::CheckPlayable(handle)->outputs.size());
}
inline void StandInGetInput(director::Playable* handle, int32_t index, director::Playable* result)
{
    const StandInNode* node = StandInDirector::CheckPlayable(handle);
    // Counted after the handle check, so a call that raises is not counted, while one with an
    // index out of range is.
    ++StandInDirector::Instance().m_InputGetterCalls;
    // An index out of range and an empty port look the same to the caller: both give the null
    // handle and neither raises.
    const bool present = index >= 0 && index < static_cast<int32_t>(node->inputs.size()) && node->inputs[index].node != nullptr;
    *result = present ? StandInDirector::HandleOf(node->inputs[index].node) : StandInDirector::NullHandle();
}
inline void StandInGetOutput(director::Playable* handle, int32_t index, director::Playable* result)
{
    const StandInNode* node = StandInDirector::CheckPlayable(handle);
    const bool present = index >= 0 && index < static_cast<int32_t>(node->outputs.size()) && node->outputs[index] != nullptr;
    *result = present ? StandInDirector::HandleOf(node->outputs[index]) : StandInDirector::NullHandle();
}
inline void StandInSetInputWeight(director::Playable* handle, int32_t index, float weight)
{
    StandInNode* node = StandInDirector::CheckPlayable(handle);
    // The lock is tested before the index, so a locked node logs even for an index that does not
    // exist.
    if ((node->flags & kWeightsLocked) != 0)
    {
        LogFormat(kLogModeError, 0, "Cannot change weights on playables where canSetWeights is false.");
        return;
    }
    // An index out of range is ignored without a log. The port need not be connected to take a
    // weight.
    if (index >= 0 && index < static_cast<int32_t>(node->inputs.size()))
        node->inputs[index].weight = weight;
}
// Gives 0 for an index out of range, which a caller cannot tell from an existing input whose
// weight is 0.
inline float StandInGetInputWeight(director::Playable* handle, int32_t index)
{
    const StandInNode* node = StandInDirector::CheckPlayable(handle);
    return index >= 0 && index < static_cast<int32_t>(node->inputs.size()) ? node->inputs[index].weight : 0.0f;
}
// Writes the new node's handle into the caller's playable; the node begins without inputs or
// outputs.
inline void StandInCreateMixer(director::GenericMixerPlayable* playable)
{
    playable->handle = StandInDirector::HandleOf(StandInDirector::Instance().NewNode(3));
}
// Takes pointer and version apart instead of a handle, and so makes its own checks. The outcomes
// differ: a null pointer raises, a stale version returns null, and an object of another class
// raises InvalidCastException.
inline ManagedObject* StandInCastTo(System::Type* type, void* handle, int32_t version)
{
    if (handle == nullptr)
        mr::RaiseNamed("System", "NullReferenceException", "(null)");
    const StandInRecord* record = static_cast<const StandInRecord*>(handle);
    if (record->version != version)
        return nullptr;
    // Reached when the version passed equals that of a record lying free, for example 2 after the
    // first destruction.
    if (record->node == nullptr)
        mr::RaiseNamed("System", "NullReferenceException", "(null)");
    // Nodes made by CreateNode or the mixer body have no managed object, so a cast of them ends in
    // the InvalidCastException below.
    ManagedObject* managed = record->node->managedHandle != 0 ? mr::GCHandleGetTarget(record->node->managedHandle) : nullptr;
    const ManagedClass* requested = static_cast<const ManagedClass*>(mr::CheckNull(type)->impl);
    if (managed != nullptr && mr::IsInstance(managed, requested) != nullptr)
        return managed;
    mr::RaiseNamed("System", "InvalidCastException", "Invalid cast between unrelated Playable types");
}
// A locked node logs and stays, with its handles still valid. Otherwise the handles to it are
// stale when this returns, and a second call with the same one raises in CheckPlayable.
inline void StandInDestroy(director::Playable* handle)
{
    StandInNode* node = StandInDirector::CheckPlayable(handle);
    if ((node->flags & kDestroyLocked) != 0)
    {
        LogFormat(kLogModeError, 0, "Cannot destroy playables where canDestroy is false.");
        return;
    }
    StandInDirector::Instance().DestroyNode(node);
}
inline Bool StandInConnect(director::Playable* source, director::Playable* target, int32_t sourcePort, int32_t targetPort)
{
    // The target is checked before the source, so with two bad handles the target's exception is
    // the one raised. The lock comes last: a bad source raises even when the target is locked.
    StandInNode* targetNode = StandInDirector::CheckPlayable(target);
    StandInNode* sourceNode = StandInDirector::CheckArgument(source);
    if ((targetNode->flags & kInputsLocked) != 0)
    {
        LogFormat(kLogModeError, 0, "Cannot change inputs on playables where canChangeInputs is false.");
        return Bool::From(false);
    }
    return Bool::From(StandInDirector::Connect(sourceNode, targetNode, sourcePort, targetPort));
}
inline void StandInDisconnect(director::Playable* target, int32_t port)
{
    StandInNode* node = StandInDirector::CheckPlayable(target);
    if ((node->flags & kInputsLocked) != 0)
    {
        LogFormat(kLogModeError, 0, "Cannot change inputs on playables where canChangeInputs is false.");
        return;
    }
    // The port must be a real index here; -1 has no special meaning and is logged as invalid.
    if (port < 0 || port >= static_cast<int32_t>(node->inputs.size()))
    {
        LogFormat(kLogModeError, 0, "Attempt to disconnect invalid input (%d)", port);
        return;
    }
    // The source's output entry is cleared while the input still names the source. An empty port
    // skips this and the call has no effect.
    if (StandInNode* input = node->inputs[port].node)
        StandInDirector::Unlink(input->outputs, node);
    node->inputs[port].node = nullptr;
}

// The full signature name of a method as its metadata gives it: the class's
// full name, "::", the method name and the parameter type names.
inline std::string StandInSignatureOf(const ManagedMethod* method)
{
    // The text has no spaces after the commas, giving the form "Class::Method(A,B)". It has to
    // equal the text a wrapper looks up, character for character.
    char className[512];
    mr::ClassGetFullName(method->klass, className, sizeof(className));
    std::string signature = std::string(className) + "::" + method->name + "(";
    for (int i = 0; i < method->parameterCount; ++i)
    {
        char* typeName = mr::TypeGetName(mr::MethodGetParameterType(method, i));
        signature += (i > 0 ? "," : "") + std::string(typeName != nullptr ? typeName : "?");
        // The name was copied into the signature above, so the runtime's buffer can be released
        // here.
        mr::MetadataFree(typeName);
    }
    return signature + ")";
}

// Registers each body under the full signature name of its wrapper's
// metadata only (the engine registers the names cut before "("), so that a
// wrapper whose own signature text differs from its metadata finds nothing.
inline void StandInDirector::Install()
{
    // The function is held as an untyped pointer, so the compiler does not compare a body's
    // parameters with its wrapper's; a changed wrapper signature has to be followed in the body by
    // hand.
    struct Body
    {
        ManagedClass* klass;
        const char* method;
        const void* function;
    };
    ManagedClass* playable = mr::ClassOf<director::Playable>();
    ManagedClass* playables = mr::ClassOf<director::Playables>();
    const Body bodies[] = {
        {playable, "INTERNAL_CALL_IsValidInternal", reinterpret_cast<const void*>(&StandInIsValid)},
        {playable, "INTERNAL_CALL_GetPlayStateInternal", reinterpret_cast<const void*>(&StandInGetPlayState)},
        {playable, "INTERNAL_CALL_SetPlayStateInternal", reinterpret_cast<const void*>(&StandInSetPlayState)},
        {playable, "INTERNAL_CALL_GetTimeInternal", reinterpret_cast<const void*>(&StandInGetTime)},
        {playable, "INTERNAL_CALL_SetTimeInternal", reinterpret_cast<const void*>(&StandInSetTime)},
        {playable, "INTERNAL_CALL_GetDurationInternal", reinterpret_cast<const void*>(&StandInGetDuration)},
        {playable, "INTERNAL_CALL_SetDurationInternal", reinterpret_cast<const void*>(&StandInSetDuration)},
        {playable, "INTERNAL_CALL_GetInputCountInternal", reinterpret_cast<const void*>(&StandInGetInputCount)},
        {playable, "INTERNAL_CALL_GetOutputCountInternal", reinterpret_cast<const void*>(&StandInGetOutputCount)},
        {playable, "INTERNAL_CALL_GetInputInternal", reinterpret_cast<const void*>(&StandInGetInput)},
        {playable, "INTERNAL_CALL_GetOutputInternal", reinterpret_cast<const void*>(&StandInGetOutput)},
        {playable, "INTERNAL_CALL_SetInputWeightFromIndexInternal", reinterpret_cast<const void*>(&StandInSetInputWeight)},
        {playable, "INTERNAL_CALL_GetInputWeightInternal", reinterpret_cast<const void*>(&StandInGetInputWeight)},
        {mr::ClassOf<director::GenericMixerPlayable>(), "InternalCreate", reinterpret_cast<const void*>(&StandInCreateMixer)},
        {playables, "CastToInternal", reinterpret_cast<const void*>(&StandInCastTo)},
        {playables, "INTERNAL_CALL_InternalDestroy", reinterpret_cast<const void*>(&StandInDestroy)},
        {playables, "INTERNAL_CALL_ConnectInternal", reinterpret_cast<const void*>(&StandInConnect)},
        {playables, "INTERNAL_CALL_DisconnectInternal", reinterpret_cast<const void*>(&StandInDisconnect)},
    };
    // A name that the class's metadata lacks is passed over without a message, so that call stays
    // unregistered.
    for (const Body& body : bodies)
        if (const ManagedMethod* method = mr::ClassFindMethod(body.klass, body.method, -1))
            mr::RegisterInternalCall(StandInSignatureOf(method).c_str(), body.function);
}

// The order matters: SetHandle runs before the constructor, so that the constructor already finds
// a working handle in the object.
inline ManagedObject* StandInDirector::CreateScriptPlayable(ManagedClass* klass)
{
    StandInNode* node = NewNode(1);
    ManagedObject* object = mr::ObjectNew(klass);
    // The node keeps the object alive from here until DestroyNode, even if the caller drops it.
    node->managedHandle = mr::GCHandleNewStrong(object);
    ManagedMethod* setHandle = mr::ClassFindMethod(klass, "SetHandle", 2);
    // Copied into locals because the invocation takes the addresses of its arguments, in the order
    // version, then pointer.
    int32_t version = node->record->version;
    void* pointer = node->record;
    void* arguments[] = {&version, &pointer};
    ManagedObject* exception = nullptr;
    mr::RuntimeInvoke(setHandle, object, arguments, 2, &exception);
    // The constructor is run only if SetHandle did not raise. On either failure the caller gets
    // null, while the node stays in m_Nodes until it is destroyed, at the latest by Reset.
    if (exception != nullptr || !mr::ObjectConstructCatch(object, &exception))
        return nullptr;
    return object;
}

// --- A managed sequence of handles ---

// Counts of what the sequences' enumerators did.
struct SequenceCounts
{
    int disposals = 0;
};
inline SequenceCounts& Counts()
{
    // One counter for all sequences, which keeps its value from test to test; a test expecting an
    // exact number must start from a known count.
    static SequenceCounts counts;
    return counts;
}

// A System.Collections.IEnumerable over an array of handles, each given as a
// boxed Playable; its enumerator raises InvalidOperationException when it
// reaches the index failAt (-1: never).
struct HandleSequence : ManagedObject
{
    ManagedArrayOf<director::Playable>* items;
    int32_t failAt;

    // The new sequence, as the operations that walk it take it.
    static System::Collections::IEnumerable* New(const std::vector<director::Playable>& handles, int32_t failAt = -1);
};
// Each walk has an enumerator of its own, so several can run over one sequence without disturbing
// each other's index.
struct HandleSequenceEnumerator : ManagedObject
{
    HandleSequence* sequence;
    int32_t index;
};
}  // namespace playabletest

// Placed outside the namespace with qualified names, and ahead of the functions below that call
// ClassOf on the two types.
QUARN_DECLARE_MANAGED_TYPE(playabletest::HandleSequence);
QUARN_DECLARE_MANAGED_TYPE(playabletest::HandleSequenceEnumerator);

namespace playabletest
{
inline System::Collections::IEnumerator* SequenceGetEnumerator(ManagedObject* self)
{
    auto* enumerator = static_cast<HandleSequenceEnumerator*>(mr::ObjectNew(mr::ClassOf<HandleSequenceEnumerator>()));
    enumerator->sequence = static_cast<HandleSequence*>(self);
    // One before the first element, as MoveNext advances before it tests.
    enumerator->index = -1;
    return reinterpret_cast<System::Collections::IEnumerator*>(enumerator);
}
inline Bool SequenceMoveNext(ManagedObject* self)
{
    auto* enumerator = static_cast<HandleSequenceEnumerator*>(self);
    // Advancing first lets failAt name the element that fails: with failAt 1, the first call
    // returns true for element 0 and the second raises. The default -1 is not met, since the first
    // index tested is 0.
    ++enumerator->index;
    if (enumerator->index == enumerator->sequence->failAt)
        mr::RaiseNamed("System", "InvalidOperationException", "The sequence failed.");
    // The failure test comes before this one, so failAt equal to the length raises at the end of
    // the walk instead of returning false.
    return Bool::From(enumerator->index < enumerator->sequence->items->length);
}
// Boxes a new copy at each call. Requires a preceding MoveNext that returned true, because the
// index is used as it is.
inline ManagedObject* SequenceCurrent(ManagedObject* self)
{
    auto* enumerator = static_cast<HandleSequenceEnumerator*>(self);
    return mr::ValueBox(mr::ClassOf<director::Playable>(), &enumerator->sequence->items->Data()[enumerator->index]);
}
inline void SequenceReset(ManagedObject* self) { static_cast<HandleSequenceEnumerator*>(self)->index = -1; }
// Only counts; the enumerator holds nothing to release. Tests read the count to see that a walk
// disposed of its enumerator, also after a failure.
inline void SequenceDispose(ManagedObject*) { ++Counts().disposals; }

// The tables are filled by position, so the functions must stand in the order of the interface's
// slots.
const System::Collections::IEnumerableVTable kSequenceEnumerable = {&SequenceGetEnumerator};
const System::Collections::IEnumeratorVTable kSequenceEnumerator = {&SequenceMoveNext, &SequenceCurrent, &SequenceReset};
const System::IDisposableVTable kSequenceDisposable = {&SequenceDispose};

// Copies the handles into a managed array, so the vector may go away afterwards. Stale or null
// handles are taken as they are; an empty vector gives a sequence whose first MoveNext returns
// false, or raises with failAt 0.
inline System::Collections::IEnumerable* HandleSequence::New(const std::vector<director::Playable>& handles, int32_t failAt)
{
    auto* sequence = static_cast<HandleSequence*>(mr::ObjectNew(mr::ClassOf<HandleSequence>()));
    sequence->items = static_cast<ManagedArrayOf<director::Playable>*>(
        mr::ArrayNew(mr::ClassOf<director::Playable>(), static_cast<int32_t>(handles.size())));
    for (size_t i = 0; i < handles.size(); ++i)
        sequence->items->Data()[i] = handles[i];
    sequence->failAt = failAt;
    return reinterpret_cast<System::Collections::IEnumerable*>(sequence);
}
}  // namespace playabletest

QUARN_DEFINE_MANAGED_TYPE(playabletest::HandleSequence)
{
    builder.Name("PlayableTests", "HandleSequence").Attributes(kTypeAttrPublic);
    builder.Field("items", &playabletest::HandleSequence::items).Field("failAt", &playabletest::HandleSequence::failAt);
    builder.Implements<System::Collections::IEnumerable>(&playabletest::kSequenceEnumerable);
}
// Implements two interfaces on one class, so that code walking the sequence can find IDisposable
// on the enumerator it got and dispose of it.
QUARN_DEFINE_MANAGED_TYPE(playabletest::HandleSequenceEnumerator)
{
    builder.Name("PlayableTests", "HandleSequenceEnumerator").Attributes(kTypeAttrPublic);
    builder.Field("sequence", &playabletest::HandleSequenceEnumerator::sequence);
    builder.Field("index", &playabletest::HandleSequenceEnumerator::index);
    builder.Implements<System::Collections::IEnumerator>(&playabletest::kSequenceEnumerator);
    builder.Implements<System::IDisposable>(&playabletest::kSequenceDisposable);
}
