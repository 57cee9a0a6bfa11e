/*
 * Moves the state of one observed component between peers and keeps the per-player records that
 * decide who gets which message. On the way out SendState picks the players, Pack writes the
 * header and Serialize feeds the values to a NetworkStatePacker. On the way in ReceiveState runs
 * the same Serialize with a reading packer, so both ends walk the values in one order. In mode 1
 * both sides hold an image of the last state, m_LastPackState and m_LastUnpackState, and updates
 * are coded against it, which is why an initial state has to arrive first. AwakeFromLoad and
 * AddToManager register the view with the manager; the destructor undoes both.
 */
#include "Runtime/Network/NetworkView.h"

#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/NetPeer.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStatePacker.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// m_ViewID as stored: the number and the type (the level prefix is not).
struct StoredViewID
{
    static const char* GetTypeString() { return "NetworkViewID"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "m_ID");
        transfer.Transfer(type, "m_Type");
    }
    uint32_t id = 0;
    uint32_t type = 0;
};

// The scripting BitStream's layout: the packer it reads or writes through.
struct ManagedBitStream : ManagedObject
{
    // Native code writes this field straight into the managed object, so its place right after the
    // object header has to match the managed class.
    void* m_Ptr;
};

// An index outside the array reads as false, so a player with no entry yet counts as "not set".
// The range tests come first because operator[] does no bounds check.
bool IsSet(const std::vector<bool>& bits, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < bits.size() && bits[index];
}
}  // namespace

// A new view starts in mode 1 with no owner, and with empty scope and initial-state arrays that
// grow as player indices turn up.
NetworkView::NetworkView(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_Owner(0u, 0)
    , m_Group(0)
    , m_StateSynchronization(1)
    , m_HasReceivedInitialState(false)
{
}

// The manager is given this view's pointer in two places, by AddToManager and by AwakeFromLoad.
// Both have to be dropped here, or it could go on using a destroyed view.
NetworkView::~NetworkView()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        manager->RemoveView(this);
        manager->RemoveFromAllViews(this);
    }
}

void NetworkView::RegisterClass()
{
    ClassRegistry::EnsureClassRegistered(CLASS_Behaviour);
    RegisterObjectClass<NetworkView>(false);
}

void NetworkView::InitializeClass()
{
    InstallNetworkCallRegistration();
}

void NetworkView::CleanupClass()
{
    // Clears the callback only while this layer's own registration is installed, so one set by
    // somebody else is left alone.
    if (IsNetworkCallRegistrationInstalled())
        SetRPCMethodCallback(nullptr);
}

template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    // The ID goes through a local copy: writing fills the stream from it, and only a read copies
    // it back. The level prefix in m_ViewID is untouched either way.
    StoredViewID stored;
    stored.id = m_ViewID.id;
    stored.type = m_ViewID.type;
    transfer.Transfer(stored, "m_ViewID");
    if (transfer.IsReading())
    {
        m_ViewID.id = stored.id;
        m_ViewID.type = stored.type;
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(NetworkView)

void NetworkView::Reset()
{
    Super::Reset();
    // Tests the resolved component, not the stored reference, so a reference to something that no
    // longer exists is replaced too. A valid choice survives a reset.
    if (GetObserved() == nullptr && GetGameObjectPtr() != nullptr)
        m_Observed = GetGameObject().GetTransform();
}

void NetworkView::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    manager->AddToAllViews(this);
    // Only active objects outside play mode have their scene ID allocated or checked. During play
    // the ID is kept as it was loaded or set.
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && !IsWorldPlaying())
    {
        if (m_ViewID.IsUnassigned())
        {
            if (manager->GetDebugLevel() > 0)
                NetworkEngineLog(this, "Allocating scene view ID to new object");
            m_ViewID = manager->SceneViewIDForNewObject();
        }
        else
            m_ViewID = manager->ValidateSceneViewID(this, m_ViewID);
    }
    // The prefix is not serialised, so it has to be filled in from the manager after loading. This
    // comes after the allocation and validation above, which may have replaced the whole ID.
    if ((mode & 1) != 0 && m_ViewID.IsSceneID())
        m_ViewID.levelPrefix = manager->GetLevelPrefix();
}

void NetworkView::AddToManager()
{
    // Mode 0 passes false, any other mode true; that flag tells the manager whether the view is
    // one to synchronise.
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->AddView(this, m_StateSynchronization != 0);
}

void NetworkView::RemoveFromManager()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RemoveView(this);
}

void NetworkView::SetStateSynchronization(int32_t mode)
{
    m_StateSynchronization = mode;
    // Adding again makes the manager file the view under its new mode. The field has to be
    // assigned first because AddToManager reads it.
    if (IsAddedToManager())
        AddToManager();
}

Component* NetworkView::GetObserved() const
{
    return m_Observed.Dereference();
}

void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    NetworkLog("Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
               id.ToString().c_str());
    // Ownership is worked out afresh for the new ID. On a client, an ID it did not allocate leaves
    // the owner unassigned, since only a server looks up other players' addresses.
    m_Owner = RakNet::SystemAddress(0u, 0);
    if (manager != nullptr)
    {
        if (manager->WasViewIdAllocatedByMe(id))
            m_Owner = manager->GetPlayerAddress();
        else if (manager->IsServer())
        {
            const RakNet::SystemAddress owner = manager->GetPlayerAddress(manager->GetOwner(id));
            if (!owner.IsUnassigned())
                m_Owner = owner;
        }
        // Discards the scope settings made for the old ID and puts each index the manager
        // currently counts back in scope.
        m_Scope.assign(manager->GetScopeIndexCount(), true);
    }
    m_ViewID = id;
}

bool NetworkView::IsInScope(int32_t scopeIndex)
{
    if (scopeIndex < 0)
        return false;
    if (static_cast<size_t>(scopeIndex) < m_Scope.size())
        return m_Scope[scopeIndex];
    // First question about this index: SetScope records the answer, so a later call reads the
    // stored bit and SetScope can still turn it off.
    SetScope(scopeIndex, true);
    return true;
}

void NetworkView::SetScope(int32_t scopeIndex, bool inScope)
{
    // The upper bound, 1048576, limits how far a single bad index can make the array grow.
    // Anything beyond it is ignored.
    if (scopeIndex < 0 || scopeIndex > (1 << 20))
        return;
    if (static_cast<size_t>(scopeIndex) < m_Scope.size())
    {
        m_Scope[scopeIndex] = inScope;
        NetworkInfo("Scope index %d is now %s scope for %s", scopeIndex, inScope ? "in" : "out of",
                    m_ViewID.ToString().c_str());
        return;
    }
    m_Scope.resize(static_cast<size_t>(scopeIndex) + 1, false);
    m_Scope[scopeIndex] = inScope;
    NetworkInfo("New scope index %d is now %s scope for %s", scopeIndex, inScope ? "in" : "out of",
                m_ViewID.ToString().c_str());
}

void NetworkView::SetInitialStateSent(int32_t scopeIndex, bool sent)
{
    if (scopeIndex < 0 || scopeIndex > (1 << 20))
        return;
    if (static_cast<size_t>(scopeIndex) < m_InitialStateSent.size())
    {
        m_InitialStateSent[scopeIndex] = sent;
        NetworkInfo("Initial state being sent to index %d", scopeIndex);
        return;
    }
    // A missing entry already reads as false through GetInitialStateSent, so clearing one needs no
    // growth.
    if (!sent)
        return;
    m_InitialStateSent.resize(static_cast<size_t>(scopeIndex) + 1, false);
    m_InitialStateSent[scopeIndex] = true;
}

bool NetworkView::GetInitialStateSent(int32_t scopeIndex) const
{
    return IsSet(m_InitialStateSent, scopeIndex);
}

// With the flags gone, each player is due a full initial state again at the next SendState. The
// view ID and the scope array are kept.
void NetworkView::ClearNetworkState()
{
    m_InitialStateSent.clear();
    m_Owner = RakNet::SystemAddress(0u, 0);
}

// Runs the script callback for sending and receiving alike; the packer's direction decides which.
// Returns false before calling anything when the object is inactive, the script has no instance or
// callback, or the stream object cannot be made.
bool NetworkView::SerializeScript(MonoBehaviour& behaviour, NetworkStatePacker& packer, const NetworkMessageInfo& info)
{
    ManagedObject* instance = behaviour.GetInstance();
    ManagedMethod* method = behaviour.GetMethod(kSlotOnSerializeNetworkView);
    ManagedClass* streamClass = GetCoreManagedClasses().bitStream;
    if (behaviour.GetGameObjectPtr() == nullptr || !behaviour.GetGameObject().IsActive() || instance == nullptr ||
        method == nullptr || streamClass == nullptr)
        return false;
    // The stream points at the packer for this call only: a script that
    // keeps it gets "CHECK_PTR" afterwards.
    ManagedBitStream* stream = static_cast<ManagedBitStream*>(ManagedObjectNew(streamClass));
    if (stream == nullptr)
        return false;
    stream->m_Ptr = &packer;
    ScriptMessageInfo value = ToScriptMessageInfo(info);
    void* arguments[] = {stream, &value};
    ManagedObject* exception = nullptr;
    // The argument count comes from the method itself, so a callback that declares only the stream
    // parameter is not handed the message information.
    mr::RuntimeInvoke(method, mr::ObjectInvokeTarget(method, instance), arguments, ManagedMethodParameterCount(method),
                      &exception);
    // Must happen before returning, also after an exception: the packer is a local of the caller
    // and dies soon after, while the script may still hold the stream.
    stream->m_Ptr = nullptr;
    if (exception != nullptr)
        LogManagedException(exception, behaviour.GetInstanceID());
    return packer.HasChanged();
}

bool NetworkView::SerializeRigidbody(Component& rigidbody, NetworkStatePacker& packer)
{
    // The body's state through the physics module: written as fetched, read
    // values applied together afterwards.
    IPhysics* physics = GetIPhysics();
    RigidbodyState state;
    // Reading fetches too, so that a value the message leaves out keeps the
    // body's own.
    if (physics == nullptr || (!physics->GetRigidbodyState(rigidbody, state) && !packer.IsReading()))
    {
        NetworkError("Network View synchronization of %s needs the physics module, which is not running",
                     rigidbody.GetClassName());
        return false;
    }
    // These four calls, in this order, are the message layout for a rigid body. Reordering or
    // adding one breaks exchange with peers that run the old order.
    packer.Serialize(state.position, 0.00001f);
    packer.Serialize(state.rotation, 0.0001f);
    packer.Serialize(state.velocity, 0.00001f);
    packer.Serialize(state.angularVelocity, 0.00001f);
    if (packer.IsReading())
        physics->SetRigidbodyState(rigidbody, state);
    return packer.HasChanged();
}

// Shared by Pack and ReceiveState. The result is the packer's changed flag, or false when there is
// nothing it can synchronise; SendState uses it to skip updates.
bool NetworkView::Serialize(NetworkStatePacker& packer, const NetworkMessageInfo& info, bool sending)
{
    Component* observed = GetObserved();
    if (observed == nullptr)
    {
        if (!sending)
            NetworkEngineLog(this, "Receiving state for an object whose network view exists but the observed object no longer exists");
        return false;
    }
    if (ClassRegistry::IsDerivedFrom(observed->GetClassID(), CLASS_Rigidbody))
        return SerializeRigidbody(*observed, packer);
    if (Transform* observedTransform = dynamic_cast<Transform*>(observed))
    {
        Transform& transform = *observedTransform;
        // The current values are loaded even for a read, so each variable has a sensible value
        // before the packer touches it. They are local to the parent, so both peers need matching
        // parents to get the same world position.
        Vector3f position = transform.GetLocalPosition();
        Quaternionf rotation = transform.GetLocalRotation();
        Vector3f scale = transform.GetLocalScale();
        packer.Serialize(position, 0.00001f);
        packer.Serialize(rotation, 0.0001f);
        packer.Serialize(scale, 0.00001f);
        // Applied in one call after all three values are read, so the transform never holds a mix
        // of old and new parts.
        if (packer.IsReading())
            transform.SetLocalTRS(position, rotation, scale);
        return packer.HasChanged();
    }
    if (MonoBehaviour* script = dynamic_cast<MonoBehaviour*>(observed))
        return SerializeScript(*script, packer, info);
    if (sending)
        NetworkError("Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                     observed->GetClassName());
    else
        NetworkEngineError(this, "Network View synchronization error. Received packet but the observed class is not "
                                 "supported as a synchronization type");
    return false;
}

// Builds a complete message in the stream. The header is written even when the result is false, so
// the caller has to decide whether to send it.
bool NetworkView::Pack(RakNet::BitStream& stream, uint8_t messageID, const dynamic_array<uint8_t>* previous,
                       dynamic_array<uint8_t>* newState)
{
    // SendState packs updates and initial states into one stream object, so what the previous call
    // wrote has to go first.
    stream.Reset();
    // A client behind the proxy marks its state for relaying.
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && manager->IsProxiedClient())
        stream.Write(static_cast<uint8_t>(kProxyStateUpdateMessage));
    // RakNet recognises a timestamp only at the front of a message, followed directly by the time,
    // and then converts it to the receiver's clock. The view's own message identifier therefore
    // comes after both.
    stream.Write(static_cast<uint8_t>(RakNet::ID_TIMESTAMP));
    stream.Write(static_cast<uint64_t>(RakNet::GetTime()));
    stream.Write(messageID);
    m_ViewID.Write(stream);
    NetworkStatePacker packer(&stream, newState, previous != nullptr ? previous->data() : nullptr,
                              previous != nullptr ? static_cast<int>(previous->size()) : 0, false);
    // The sender's own callback sees the defaults, timestamp -1 and sender -1, since no message
    // has arrived.
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    return Serialize(packer, info, true);
}

// Sorts the eligible players into those who already have an initial state and those who do not,
// then packs at most one message per group and sends it to each member.
void NetworkView::SendState(const RakNet::SystemAddress& target, bool broadcast)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    // The two lists below point into this local vector, so it must stay alive and unchanged until
    // the last send, even if a script callback alters the manager's players while packing.
    const std::vector<ConnectedPlayer> players = manager->GetPlayers();
    std::vector<const ConnectedPlayer*> updates;
    std::vector<const ConnectedPlayer*> initials;
    for (const ConnectedPlayer& player : players)
    {
        // A client skips the group and target filters, because its list holds the server.
        // Elsewhere the group bit decides first: group 3 gives bit 8, so a player whose send mask
        // is 0xFFFFFFF7 is passed over.
        if (!manager->IsClient())
        {
            if ((player.sendGroupMask & GroupBit(m_Group)) == 0)
                continue;
            // With players A, B and C and target B, a broadcast goes to A and C, otherwise only to
            // B. SendStateToOthers passes the owner as target, so owners don't get their own state
            // back.
            if (broadcast ? player.address == target : player.address != target)
                continue;
        }
        if (!IsInScope(player.scopeIndex))
            continue;
        if (GetInitialStateSent(player.scopeIndex))
            updates.push_back(&player);
        else
        {
            initials.push_back(&player);
            // Marked while sorting, so the next call puts this player among the updates.
            SetInitialStateSent(player.scopeIndex, true);
        }
    }
    RakNet::BitStream stream;
    // Mode 1 codes updates against the last state, so a lost or reordered message would leave the
    // receiver with a different base; hence reliable ordered delivery. Other modes pack without a
    // base and can afford to lose messages.
    const bool reliable = m_StateSynchronization == 1;
    // Updates have to be packed before the initial states: they are coded against m_LastPackState,
    // which the block below overwrites with an image these players have not received.
    if (!updates.empty())
    {
        dynamic_array<uint8_t> image;
        image.reserve(m_LastPackState.capacity());
        const bool changed = Pack(stream, kStateUpdateMessage, reliable ? &m_LastPackState : nullptr,
                                  reliable ? &image : nullptr);
        // An unchanged state sends nothing and leaves the base as it was, so sender and receivers
        // still agree on it.
        if (changed)
        {
            for (const ConnectedPlayer* player : updates)
            {
                const bool sent = manager->SendToPlayerAddress(
                    stream, player->address, reliable ? RakNet::RELIABLE_ORDERED : RakNet::UNRELIABLE_SEQUENCED);
                if (player->relayed)
                {
                    if (!sent)
                        NetworkError("Failed to send relayed state update");
                    NetworkLog("Sending state update relay message through proxy, destination is %s",
                               player->address.ToString().c_str());
                }
                else if (!sent)
                    NetworkError("Failed to send state update");
            }
            NetworkLog("Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                       m_ViewID.ToString().c_str());
            if (reliable)
                m_LastPackState = image;
        }
    }
    if (!initials.empty())
    {
        dynamic_array<uint8_t> image;
        // No previous state is passed and the result is ignored: a new player needs the whole
        // state even if nothing has moved.
        Pack(stream, kInitialStateMessage, nullptr, reliable ? &image : nullptr);
        for (const ConnectedPlayer* player : initials)
        {
            const bool sent = manager->SendToPlayerAddress(stream, player->address, RakNet::RELIABLE_ORDERED);
            if (player->relayed)
            {
                if (!sent)
                    NetworkError("Failed to send relayed initial update");
                NetworkLog("Sending initial state relay message through proxy, destination is %s",
                           player->address.ToString().c_str());
            }
            else if (!sent)
                NetworkError("Failed to send initial update");
        }
        NetworkLog("Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                   m_ViewID.ToString().c_str());
        // Later updates build on this image, matching what the new players now hold. In unreliable
        // modes the image is empty, so no stale base remains.
        m_LastPackState = image;
    }
}

// The receiving side of SendState. It expects the stream just past the view ID and keeps the base
// in step with the sender's.
void NetworkView::ReceiveState(RakNet::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID)
{
    const bool delta = m_StateSynchronization == 1;
    if (messageID == kInitialStateMessage)
    {
        m_HasReceivedInitialState = true;
        // An initial state was packed without a base, so it must be read without one; values left
        // over from earlier messages would be wrong here.
        m_LastUnpackState.clear();
    }
    else if (!m_HasReceivedInitialState && delta)
    {
        NetworkError("Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                     m_ViewID.ToString().c_str());
        return;
    }
    dynamic_array<uint8_t> image;
    if (delta)
        image.reserve(m_LastUnpackState.size());
    // The packer reads against the old image and fills a new one, so the old one must stay intact
    // until Serialize is done.
    NetworkStatePacker packer(&stream, delta ? &image : nullptr, delta ? m_LastUnpackState.data() : nullptr,
                              delta ? static_cast<int>(m_LastUnpackState.size()) : 0, true);
    Serialize(packer, info, false);
    NetworkLog("Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    // Becomes the base for the next update. Outside mode 1 the packer was given no image to fill,
    // so this empties it.
    m_LastUnpackState = image;
}

ScriptViewID ToScriptViewID(const NetworkViewID& id)
{
    // The order follows the fields of ScriptViewID. The casts are needed because braces refuse an
    // implicit unsigned to signed conversion.
    return {static_cast<int32_t>(id.levelPrefix), static_cast<int32_t>(id.id), static_cast<int32_t>(id.type)};
}

ScriptMessageInfo ToScriptMessageInfo(const NetworkMessageInfo& info)
{
    return {info.timestamp, info.sender, ToScriptViewID(info.viewID)};
}

void CallNetworkInstantiate(GameObject& gameObject, const NetworkMessageInfo& info)
{
    // The count is read again on each pass, because a callback may add or remove components while
    // the loop runs.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != CLASS_MonoBehaviour)
            continue;
        MonoBehaviour* script = dynamic_cast<MonoBehaviour*>(&gameObject.GetComponentAtIndex(i));
        if (script == nullptr)
            continue;
        MonoBehaviour& behaviour = *script;
        ManagedObject* instance = behaviour.GetInstance();
        // A script without an instance or class is logged and skipped, so the remaining scripts
        // still get their call.
        if (instance == nullptr || behaviour.GetManagedClass() == nullptr)
        {
            NetworkEngineError(&gameObject, "Network instantiated object, %s, has a missing script component attached",
                               gameObject.GetName());
            continue;
        }
        ManagedMethod* method = behaviour.GetMethod(kSlotOnNetworkInstantiate);
        if (method == nullptr)
            continue;
        // Built anew for each script, so a callback that changes its argument cannot affect the
        // next one.
        ScriptMessageInfo value = ToScriptMessageInfo(info);
        void* arguments[] = {&value};
        ManagedObject* exception = nullptr;
        mr::RuntimeInvoke(method, mr::ObjectInvokeTarget(method, instance), arguments, 1, &exception);
        // An exception is logged against the script that threw it and does not stop the loop.
        if (exception != nullptr)
            LogManagedException(exception, behaviour.GetInstanceID());
    }
}
