// Playable: a node of a playable graph. Nodes are joined through weighted
// input ports; every node has exactly one output port (target null until a
// consumer takes it). A graph is walked from its root through the inputs by
// VisitGraph (DirectorScheduler.h runs the walks once per phase).
//
// Ports live in pooled PortSets of capacity 4 << level (levels 0 to 4): the
// input that would fill a set moves the node to a set of the next level
// (ports, weights and the output kept); a level-4 set doubles in place.
//
// Scripts hold nodes through handles {HandleNode*, version}: a HandleNode is
// made on first request, stays allocated for the whole process and has its
// version raised whenever its node goes away, so a stale handle always reads
// a live record and fails validation (PlayableHandles.h).
//
// A node with a managed object looks its script callbacks up once per class
// ("PrepareFrame", "ProcessFrame", "OnSetTime", "OnSetPlayState",
// "OnDestroy"); a node without one (made by the engine) has none and may be
// prepared on a job. Everything but the port-set pool is main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

struct AtomicNode;
struct ManagedClass;
struct ManagedObject;
class DirectorPlayer;
class Playable;
struct FrameInfo;

struct InputPort
{
    float weight;
    Playable* source;
};

struct OutputPort
{
    Playable* target;
};

// A pooled pair of port arrays. The first word links the set on its pool's
// free stack.
struct PortSet
{
    AtomicNode* link;
    dynamic_array<InputPort> inputs;
    dynamic_array<OutputPort> outputs;
    int32_t level;

    explicit PortSet(int32_t level_);
    size_t GetCapacity() const { return inputs.capacity(); }
};

// The record a script handle points at. The first word links it on the
// scheduler's free stack of unused records.
struct HandleNode
{
    AtomicNode* link;
    int32_t version;
    Playable* node;
};

// A script handle: valid while node is set and its version equals version.
struct PlayableHandle
{
    HandleNode* node;
    int32_t version;
};

// lockFlags: what scripts may not do to a node.
enum PlayableLockFlags : uint32_t
{
    kPlayableInputsLocked = 1,   // "canChangeInputs" false
    kPlayableWeightsLocked = 2,  // "canSetWeights" false
    kPlayableDestroyLocked = 4,  // "canDestroy" false
};

// stateBits.
enum : uint16_t
{
    kPlayableDestroyRequested = 1,
};

// The play states as scripts see them.
enum : int32_t
{
    kPlayStatePaused = 0,
    kPlayStatePlaying = 1,
};

class Playable
{
public:
    // An engine-made node: no managed object and no script callbacks.
    explicit Playable(int32_t kind);
    // A node of a script class: a managed object of the class is made and
    // held, and the class's callbacks are looked up (a null class gives an
    // engine-made node).
    Playable(ManagedClass* klass, int32_t kind);
    // A node that holds an existing managed object (null: engine-made).
    Playable(ManagedObject* managedObject, int32_t kind);
    // Returns the port set to the pool; the handle record, when there is
    // one, gets a higher version and forgets the node.
    virtual ~Playable();

    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    virtual bool HasNoScriptCallbacks() const { return m_CallbackIndex == -1; }
    virtual void PrepareFrame(const FrameInfo& frame);
    virtual void SetDuration(double duration) { m_Duration = duration; }
    virtual double GetDuration() const { return m_Duration; }
    // "OnSetTime" with the time as float, then every input. A script class
    // without "OnSetTime" stops the call here.
    virtual void SetTime(double time);
    virtual double GetTime() const { return 0.0; }
    // Stores the state, "OnSetPlayState", then every input (stopped as SetTime).
    virtual void SetPlayState(int32_t state);
    virtual int32_t GetPlayState() const { return m_PlayState; }
    virtual void ForwardToInputs(void* a, void* b);
    // Looks the callbacks up when not done yet, then "ProcessFrame" with the
    // frame record and the frame's user object.
    virtual void ProcessFrame(int32_t port, const FrameInfo& frame, DirectorPlayer* player, void* extra);
    // The managed object's class, else the engine's default playable class.
    virtual ManagedClass* GetScriptClass() const;
    virtual bool IsOfClass(ManagedClass* klass) const { return klass == GetScriptClass(); }
    // "OnDestroy", then the managed object is let go.
    virtual void Destroy();
    // Runs the destructor and gives the node's storage back where it came
    // from. Engine and script nodes are made under the Director label; a
    // subclass made by an allocator of its own returns the node to it.
    virtual void FreeNode();
    // Port -1 appends an input of weight 1 (growing the set first when it
    // would fill); an existing port takes the source and keeps its weight.
    virtual bool SetInputConnection(Playable* source, int32_t port, void* extra);
    // Port -1 means 0; fails with a logged error for a missing port or one
    // that is already connected.
    virtual bool SetOutputConnection(Playable* target, int32_t port);

    // Ignored for a negative or NaN weight or a port without an input.
    void SetInputWeight(int32_t port, float weight);
    // -1 for a port without an input.
    float GetInputWeight(int32_t port) const;
    int32_t GetInputCount() const { return static_cast<int32_t>(m_Ports->inputs.size()); }
    int32_t GetOutputCount() const { return static_cast<int32_t>(m_Ports->outputs.size()); }
    // Null for a port without an input (or without a source).
    Playable* GetInput(int32_t port) const;
    Playable* GetOutput(int32_t port) const;
    const PortSet& GetPorts() const { return *m_Ports; }

    // The node's handle; its record is made on first use.
    PlayableHandle GetHandle();
    HandleNode* GetHandleNode() const { return m_HandleNode; }
    // A managed object of the class holding this node's handle, or null
    // when the node is not of that class.
    ManagedObject* CastTo(ManagedClass* klass);

    ManagedObject* GetManagedObject() const { return m_ManagedObject; }
    int32_t GetKind() const { return m_Kind; }
    int16_t GetCallbackIndex() const { return m_CallbackIndex; }
    uint32_t GetLockFlags() const { return m_LockFlags; }
    void SetLockFlags(uint32_t flags) { m_LockFlags = flags; }
    uint16_t GetStateBits() const { return m_StateBits; }
    void SetStateBits(uint16_t bits) { m_StateBits = bits; }

    // Joins source's output port to target's input port (-1: a new input).
    // A null target changes nothing and succeeds. A failed input connection
    // undoes the output connection. A connection that would close a loop is
    // refused with a logged error.
    static bool Connect(Playable* source, Playable* target, int32_t sourceOutputPort, int32_t targetInputPort);
    // Empties the input port (its weight stays) and the former source's
    // output 0; a port without an input logs an error.
    static void Disconnect(Playable* node, int32_t inputPort);

private:
    void AttachManagedObject(ManagedObject* object, ManagedClass* klass);
    void LookUpCallbacksNow();
    friend class DirectorScheduler;

    // In the order of the node's record.
    ManagedObject* m_ManagedObject;
    PortSet* m_Ports;
    int32_t m_PlayState;
    int32_t m_Kind;
    HandleNode* m_HandleNode;
    int16_t m_CallbackIndex;
    uint32_t m_GCHandle;

protected:
    // For subclasses whose play state reaches neither scripts nor inputs.
    void StorePlayState(int32_t state) { m_PlayState = state; }

    // Subclasses set their duration and lock flags.
    double m_Duration;
    uint32_t m_LockFlags;

private:
    uint16_t m_StateBits;
};

// The script-visible frame record of "PrepareFrame" and "ProcessFrame", laid
// out as the scripting API's FrameData.
struct ScriptFrameData
{
    int32_t updateId;
    double time;
    double lastTime;
    float timeScale;
};

// A graph walk. The callback gets (frame, node, parent, a, b, c).
typedef void (*GraphVisitorCallback)(const FrameInfo& frame, Playable* node, Playable* parent, intptr_t a, void* b,
                                     void* c);
struct GraphVisitor
{
    GraphVisitorCallback callback;
    uint8_t allNoScript;
    uint64_t hash;
    uint8_t visitPlayingAtZeroWeight;
};

// Depth first, parents before inputs. At the root (parent null) the hash is
// reset and allNoScript set, then every visited node is asked
// HasNoScriptCallbacks until one answers false. The callback runs for a node
// reached with a positive weight. Input k (from 1) mixes
// rotl(source * 0x106689d45497fdb5, k mod 64) into the hash; an input is
// walked with port weight * weight when that is positive, or when its source
// is playing and visitPlayingAtZeroWeight is set.
void VisitGraph(GraphVisitor& visitor, const FrameInfo& frame, Playable* node, Playable* parent, intptr_t a, void* b,
                void* c, float weight);

// The callbacks of the two walks: PrepareFrame, and ProcessFrame with
// (a = output port, b = player, c = extra).
void PrepareFrameVisit(const FrameInfo& frame, Playable* node, Playable* parent, intptr_t a, void* b, void* c);
void ProcessFrameVisit(const FrameInfo& frame, Playable* node, Playable* parent, intptr_t a, void* b, void* c);
