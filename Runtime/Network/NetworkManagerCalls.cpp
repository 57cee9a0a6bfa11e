// The network manager's side of calls: relaying a client's call to the
// other players, the buffer of kept calls for players who connect later and
// its removal, network instantiation and destruction, and the view-ID
// batches the server hands out.
//
// Calls come from peers: every count is bounded by the bits left, and a
// call that creates or destroys views is taken only from the server or,
// on a server, from the player that owns the view IDs involved.

#include <algorithm>
#include <cstring>

#include "Kits/Net/NetMessageIdentifiers.h"
#include "Kits/Net/NetPeer.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/CloneObject.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/ScriptingObjectServices.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStatePacker.h"
#include "Runtime/Network/NetworkView.h"

// RegisterCalls binds the handlers to these strings, and a sender addresses a call by the same
// string. Changing one cuts off peers that still use the old name.
const char* const NetworkManager::kInstantiateCall = "__RPCNetworkInstantiate";
const char* const NetworkManager::kDestroyCall = "__RPCNetworkDestroy";
const char* const NetworkManager::kReceiveViewIDBatchCall = "__RPCReceiveViewIDBatch";
const char* const NetworkManager::kRequestViewIDBatchCall = "__RPCRequestViewIDBatch";

namespace
{
// Component index that asks for the game object itself to be cloned, which leaves 0 to 254 for
// real component indices.
const uint8_t kWholeGameObject = 255;
// Lower bound on the size of a serialized view ID, used to reject impossible counts. With 64
// unread bits, a count of 4 passes and 5 is refused.
const unsigned kMinimumViewIDBits = 16;

// The user data is the manager pointer that RegisterCalls handed to the peer. The handlers are
// static, so this is how they get back to their object.
NetworkManager* ManagerOf(RakNet::RPCParameters* call)
{
    return call != nullptr ? static_cast<NetworkManager*>(call->userData) : nullptr;
}

// The call's argument bits, read in place.
RakNet::BitStream ArgumentsOf(const RakNet::RPCParameters& call)
{
    // Bits are rounded up to whole bytes, and the write offset is then set back to the exact bit
    // count. For 13 bits the stream covers 2 bytes but ends after bit 13, so padding is not taken
    // for data. The result is usable only while the call's input exists.
    RakNet::BitStream stream(call.input, (call.numberOfBitsOfData + 7) / 8, false);
    stream.SetWriteOffset(call.numberOfBitsOfData);
    return stream;
}

// The stream's bits from the start (its read position is left alone).
RakNet::BitStream* CopyBits(const RakNet::BitStream& source)
{
    // The caller owns the copy. The false tells WriteBits that a partial last byte is
    // left-aligned, as a stream stores it; otherwise the tail of a 13-bit source would be copied
    // wrongly.
    RakNet::BitStream* copy = new RakNet::BitStream(source.GetNumberOfBytesUsed());
    if (source.GetNumberOfBitsUsed() > 0)
        copy->WriteBits(source.GetData(), source.GetNumberOfBitsUsed(), false);
    return copy;
}

// Depth first from the root: each game object's components in order, then
// its children in order.
template<class Visit>
void WalkHierarchy(GameObject& root, Visit&& visit)
{
    // A visitor that returns false cuts off the children of this object only. The walk still goes
    // on to its siblings, so a visitor that wants to stop has to keep returning false.
    if (!visit(root))
        return;
    Transform* transform = static_cast<Transform*>(root.GetTransform());
    if (transform == nullptr)
        return;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            WalkHierarchy(*child, visit);
}
}  // namespace

// Each handler receives this manager as its user data, so the manager must outlive any delivery of
// these calls by the peer.
void NetworkManager::RegisterCalls()
{
    m_Peer->RegisterAsRemoteProcedureCall(kInstantiateCall, &NetworkManager::RPCNetworkInstantiate, this);
    m_Peer->RegisterAsRemoteProcedureCall(kReceiveViewIDBatchCall, &NetworkManager::RPCReceiveViewIDBatch, this);
    m_Peer->RegisterAsRemoteProcedureCall(kRequestViewIDBatchCall, &NetworkManager::RPCRequestViewIDBatch, this);
    m_Peer->RegisterAsRemoteProcedureCall(kDestroyCall, &NetworkManager::RPCNetworkDestroy, this);
    RegisterKnownNetworkCalls(*m_Peer);
}

NetworkMessageInfo NetworkManager::MakeMessageInfo(const RakNet::SystemAddress& sender, const RakNet::Time* timestamp,
                                                   const NetworkViewID& viewID) const
{
    NetworkMessageInfo info;
    // Stamps are in milliseconds and scripts get seconds: 2500 becomes 2.5. A call without a stamp
    // is marked by -1.
    info.timestamp = timestamp != nullptr ? static_cast<double>(*timestamp) / 1000.0 : -1.0;
    info.sender = GetPlayerIndex(sender);
    info.viewID = viewID;
    return info;
}

// On a client the answer depends on the sender alone and the view ID is not looked at. On a server
// an unknown sender is refused before owners are compared, so the "no player" index can never
// count as an owner. In any other state everything is refused.
bool NetworkManager::SenderMayUseViewID(const RakNet::SystemAddress& sender, const NetworkViewID& viewID) const
{
    if (m_PeerType == kClient)
        return sender == m_ServerAddress;
    if (m_PeerType != kServer)
        return false;
    const int player = GetPlayerIndex(sender);
    return player != kNoPlayerIndex && GetOwner(viewID) == player;
}

void NetworkManager::RelayRPC(const char* name, int32_t mode, const NetworkViewID& viewID, int32_t group,
                              const RakNet::Time* timestamp, const RakNet::SystemAddress& sender,
                              RakNet::BitStream& arguments)
{
    // The mode packs the receiver choice and the buffered flag into one number, so the receivers
    // are masked out before comparing. For kRPCAll | kRPCBuffered this leaves kRPCAll.
    const int32_t receivers = mode & kRPCReceiverMask;
    NetworkLog("Relay RPC - name: %s - mode %d - sender %s", name, receivers, sender.ToString().c_str());
    if (m_PeerType != kServer)
        return;
    // "All" and "others" lead to the same broadcast, because the sender is excluded in both cases
    // and does not get its own call back.
    if (receivers == kRPCOthers || receivers == kRPCAll)
        BroadcastRPC(name, &arguments, RakNet::HIGH_PRIORITY, sender, timestamp, group);
    // Buffering does not depend on the receiver choice. The whole argument stream is stored,
    // whatever its read position is.
    if ((mode & kRPCBuffered) != 0)
        AddRPCToBuffer(name, GetPlayerIndex(sender), viewID, group, arguments);
}

// Sends to each connected player except the excluded address, those marked disconnected and those
// whose send mask lacks the group. A failed send is reported and the loop goes on, so one bad
// connection does not keep the call from the rest.
void NetworkManager::BroadcastRPC(const char* name, const RakNet::BitStream* arguments, RakNet::PacketPriority priority,
                                  const RakNet::SystemAddress& excluded, const RakNet::Time* timestamp, int32_t group)
{
    // Sending runs no handler, so the list stays as it is.
    for (const ConnectedPlayer& player : m_Players)
    {
        if (player.address == excluded || player.disconnected || (player.sendGroupMask & GroupBit(group)) == 0)
            continue;
        if (!SendRPCToPlayerAddress(name, arguments, priority, player.address, timestamp))
            NetworkError(player.relayed ? "Couldn't send RPC function '%s' through proxy\n"
                                        : "Couldn't send RPC function '%s'\n",
                         name);
    }
}

void NetworkManager::SendRPCToPlayer(const char* name, const RakNet::BitStream* arguments, NetworkPlayer player)
{
    const ConnectedPlayer* target = nullptr;
    // The search runs to the end, so the last record with this index would win. The pointer into
    // m_Players stays valid because nothing below changes the list.
    for (const ConnectedPlayer& record : m_Players)
        if (record.playerIndex == player)
            target = &record;
    if (target == nullptr)
    {
        NetworkError("Couldn't relay RPC call '%s' because the player %d is not connected", name, player);
        return;
    }
    // The call is stamped with the time of this send, as no earlier stamp is passed in.
    const RakNet::Time now = RakNet::GetTime();
    if (target->relayed)
        NetworkLog("Server sending proxied relay specific target RPC '%s' to %s", name,
                   target->address.ToString().c_str());
    if (!SendRPCToPlayerAddress(name, arguments, RakNet::HIGH_PRIORITY, target->address, &now))
        NetworkError("Couldn't relay RPC call '%s'", name);
}

void NetworkManager::AddRPCToBuffer(const char* name, NetworkPlayer sender, const NetworkViewID& viewID, int32_t group,
                                    const RakNet::BitStream& arguments)
{
    BufferedRPC entry;
    entry.name = name;
    entry.sender = sender;
    entry.viewID = viewID;
    entry.group = group;
    // A deep copy is needed because an incoming call's arguments are read in place from the peer's
    // memory, while the entry has to last until a later player connects or the call is removed.
    entry.arguments.reset(CopyBits(arguments));
    m_RPCBuffer.push_back(std::move(entry));
    NetworkInfo("Added RPC '%s' to buffer.", name);
}

// Replays the kept calls in the order they were added, so a kept instantiation arrives before
// later calls that rely on its views. All of them carry the time of this replay and not their
// original stamps. Groups are not filtered here, and a failed send does not stop the rest.
void NetworkManager::SendRPCBuffer(const ConnectedPlayer& player)
{
    const RakNet::Time now = RakNet::GetTime();
    for (const BufferedRPC& entry : m_RPCBuffer)
        if (!SendRPCToPlayerAddress(entry.name.c_str(), entry.arguments.get(), RakNet::HIGH_PRIORITY, player.address,
                                    &now))
            NetworkError(player.relayed ? "Couldn't send buffered RPCs to proxied client"
                                        : "Couldn't send buffered RPCs to client");
}

// On a client this only asks the server to do the removal and returns 0, whether or not the
// request could be sent. In any other state it edits the local buffer and returns the number of
// entries erased.
int NetworkManager::RemoveRPCs(NetworkPlayer player, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (m_PeerType == kClient)
    {
        RakNet::BitStream message;
        message.Write(static_cast<uint8_t>(kRemoveRPCsMessage));
        // The order of player, view ID and mask after the one-byte identifier must match the reads
        // in HandleRemoveRPCsMessage.
        message.Write(static_cast<int32_t>(player));
        viewID.Write(message);
        message.Write(groupMask);
        if (SendToAddress(message, m_ServerAddress))
            NetworkInfo("Sent remove RPCs player command to server");
        else
            NetworkError("Failed to send remove RPCs command to network");
        return 0;
    }
    int removed = 0;
    for (auto entry = m_RPCBuffer.begin(); entry != m_RPCBuffer.end();)
    {
        // An entry goes only if the group, view and player tests all pass. An unassigned view ID
        // and kNoPlayerIndex act as wildcards: player 2 with an unassigned ID removes player 2's
        // calls for every view, within the groups in the mask.
        if ((groupMask & GroupBit(entry->group)) != 0 && (viewID.IsUnassigned() || viewID == entry->viewID) &&
            (player == kNoPlayerIndex || player == entry->sender))
        {
            NetworkInfo("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", entry->name.c_str(),
                        entry->viewID.ToString().c_str(), entry->sender, entry->group);
            // erase returns the entry that follows, so the iterator is advanced only in the other
            // branch; doing both would skip an entry. The log line above must come first because
            // it reads the entry.
            entry = m_RPCBuffer.erase(entry);
            ++removed;
        }
        else
            ++entry;
    }
    NetworkInfo("%d RPC function were removed with RemoveRPC", removed);
    return removed;
}

void NetworkManager::HandleRemoveRPCsMessage(RakNet::Packet* packet)
{
    if (m_PeerType != kServer)
    {
        NetworkError("Unhandled message %d from %s", kRemoveRPCsMessage, packet->systemAddress.ToString().c_str());
        return;
    }
    RakNet::BitStream in(packet->data, packet->length, false);
    // Skips the message identifier, which the packet data still contains.
    in.IgnoreBits(8);
    int32_t player = 0;
    NetworkViewID viewID;
    uint32_t mask = 0;
    if (!in.Read(player) || !viewID.Read(in) || !in.Read(mask))
    {
        NetworkError("Received a malformed remove RPCs command from %s", packet->systemAddress.ToString().c_str());
        return;
    }
    // A client removes only its own calls, whatever player it names.
    const NetworkPlayer sender = GetPlayerIndex(packet->systemAddress);
    // This check must stay ahead of the removal: RemoveRPCs takes kNoPlayerIndex as "any player",
    // so an unknown sender would otherwise clear the calls of everyone.
    if (sender == kNoPlayerIndex)
    {
        NetworkError("Ignored a remove RPCs command from %s, which is not a connected player",
                     packet->systemAddress.ToString().c_str());
        return;
    }
    RemoveRPCs(sender, viewID, mask);
}

// Null can mean that the asset is unknown or that its entry yields no game object.
// InstantiateFromPayload looks in the map itself first to tell the two apart.
GameObject* NetworkManager::FindPrefab(const GUID& asset) const
{
    auto found = m_AssetToPrefab.find(asset);
    if (found == m_AssetToPrefab.end())
        return nullptr;
    return found->second;
}

// Tries the direct map by instance ID, then falls back to a linear search through the asset map.
// The output is left untouched when the result is false.
bool NetworkManager::GetAssetOfPrefab(const GameObject& prefab, GUID& asset) const
{
    auto found = m_PrefabToAsset.find(prefab.GetInstanceID());
    if (found == m_PrefabToAsset.end())
    {
        for (const auto& entry : m_AssetToPrefab)
            if (entry.second.GetInstanceID() == prefab.GetInstanceID())
            {
                asset = entry.first;
                return true;
            }
        return false;
    }
    asset = found->second;
    return true;
}

// Defines the payload layout that InstantiateFromPayload reads back field by field, so both must
// change together. The group has to stay first, since RPCNetworkInstantiate reads it alone before
// deciding whether to parse the rest.
void NetworkManager::WriteInstantiatePayload(RakNet::BitStream& out, int32_t group, const GUID& prefab,
                                             uint8_t component, const Vector3f& position, const Quaternionf& rotation,
                                             const std::vector<NetworkViewID>& viewIDs)
{
    NetworkStatePacker packer(&out, false);
    packer.Serialize(group);
    for (int i = 0; i < 4; ++i)
    {
        int32_t word = static_cast<int32_t>(prefab.data[i]);
        packer.Serialize(word);
    }
    // Serialize serves both reading and writing and works on a variable, so the const inputs are
    // copied into locals first. The loop over the IDs takes copies for the same reason.
    char index = static_cast<char>(component);
    packer.Serialize(index);
    Vector3f where = position;
    packer.Serialize(where, 0.0f);
    Quaternionf turn = rotation;
    packer.Serialize(turn, 0.0f);
    int32_t count = static_cast<int32_t>(viewIDs.size());
    packer.Serialize(count);
    for (NetworkViewID id : viewIDs)
        packer.Serialize(id);
}

// Parses the whole payload, checks the sender and finds the prefab before it clones anything, so a
// refusal up to that point leaves no object behind. A null result also tells RPCNetworkInstantiate
// not to relay the call.
GameObject* NetworkManager::InstantiateFromPayload(RakNet::BitStream& arguments, const RakNet::SystemAddress& sender,
                                                   const RakNet::Time* timestamp)
{
    NetworkStatePacker packer(&arguments, true);
    int32_t group = 0;
    packer.Serialize(group);
    GUID asset;
    for (int i = 0; i < 4; ++i)
    {
        int32_t word = 0;
        packer.Serialize(word);
        asset.data[i] = static_cast<uint32_t>(word);
    }
    char indexByte = 0;
    packer.Serialize(indexByte);
    // char may be signed, in which case the byte 255 arrives as -1. The cast turns it back into
    // 255, so the comparison with kWholeGameObject holds.
    const uint8_t componentIndex = static_cast<uint8_t>(indexByte);
    Vector3f position(0.0f, 0.0f, 0.0f);
    packer.Serialize(position, 0.0f);
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    packer.Serialize(rotation, 0.0f);
    int32_t count = 0;
    packer.Serialize(count);
    // Bounded by what the arguments can hold before any array is made.
    if (!packer.NoError() || count < 0 ||
        static_cast<uint64_t>(count) * kMinimumViewIDBits > arguments.GetNumberOfUnreadBits())
    {
        NetworkError("Network.Instantiate received a malformed payload from %s", sender.ToString().c_str());
        return nullptr;
    }
    std::vector<NetworkViewID> viewIDs(static_cast<size_t>(count));
    for (NetworkViewID& id : viewIDs)
        packer.Serialize(id);
    // The earlier bound assumes the smallest ID size, so longer IDs can still run past the end of
    // the arguments. This catches that before any ID is used.
    if (!packer.NoError())
    {
        NetworkError("Network.Instantiate received a malformed payload from %s", sender.ToString().c_str());
        return nullptr;
    }
    // Views are made only by the server, or on a server by the player that
    // owns every ID involved.
    for (const NetworkViewID& id : viewIDs)
        if (!SenderMayUseViewID(sender, id))
        {
            NetworkError("Network.Instantiate from %s refused: the view ID %s is not the sender's",
                         sender.ToString().c_str(), id.ToString().c_str());
            return nullptr;
        }
    // With an empty ID list the loop above tests nothing, so a client needs this separate check to
    // accept instantiation from its server alone.
    if (m_PeerType == kClient && sender != m_ServerAddress)
    {
        NetworkError("Network.Instantiate from %s refused: it is not the server", sender.ToString().c_str());
        return nullptr;
    }

    if (m_AssetToPrefab.find(asset) == m_AssetToPrefab.end())
    {
        NetworkError("Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    GameObject* prefab = FindPrefab(asset);
    if (prefab == nullptr)
    {
        NetworkError("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    if (componentIndex != kWholeGameObject)
    {
        // The index comes from the sender and must be checked against this prefab before the
        // component is fetched.
        if (componentIndex >= prefab->GetComponentCount())
        {
            NetworkError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = &prefab->GetComponentAtIndex(componentIndex);
    }
    Object* clone = CloneObject(*source, position, rotation);
    if (clone == nullptr)
        return nullptr;
    // Cloning a component yields a component, so its game object is taken as the root. Both cases
    // then walk the same kind of hierarchy.
    GameObject* root = ClassRegistry::IsDerivedFrom(clone->GetClassID(), CLASS_GameObject) ? static_cast<GameObject*>(clone)
                                                              : static_cast<Component*>(clone)->GetGameObjectPtr();
    if (root == nullptr)
        return nullptr;

    // next is the ID to hand out and left counts those still unused, with -1 for too few. Given 3
    // IDs, a clone with 2 views ends with left at 1, and one with 4 views ends at -1. IDs follow
    // the walk order, so the sender must list them in that order too.
    size_t next = 0;
    int32_t left = count;
    WalkHierarchy(*root, [&](GameObject& gameObject) {
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (gameObject.GetComponentClassIDAtIndex(i) != CLASS_NetworkView)
                continue;
            if (next >= viewIDs.size())
            {
                left = -1;
                return false;
            }
            static_cast<NetworkView&>(gameObject.GetComponentAtIndex(i)).SetViewID(viewIDs[next++]);
            --left;
        }
        return true;
    });
    // A mismatch is reported but not undone: the clone stays, the IDs already assigned remain, and
    // the root is still returned.
    if (left != 0)
        NetworkError("Network.Instantiate received non-matching number of view id's as contained in prefab");

    // The callbacks run in a second walk so that the view IDs are assigned throughout the
    // hierarchy before any script code sees it.
    const NetworkMessageInfo info = MakeMessageInfo(sender, timestamp, NetworkViewID());
    WalkHierarchy(*root, [&](GameObject& gameObject) {
        CallNetworkInstantiate(gameObject, info);
        return true;
    });
    return root;
}

// Runs on clients and servers alike. The object is created locally first and the call is relayed
// only if that worked; RelayRPC itself does nothing unless this is a server.
void NetworkManager::RPCNetworkInstantiate(RakNet::RPCParameters* call)
{
    NetworkManager* manager = ManagerOf(call);
    if (manager == nullptr)
        return;
    RakNet::BitStream arguments = ArgumentsOf(*call);
    int32_t group = 0;
    if (!arguments.Read(group))
    {
        NetworkError("Network.Instantiate received a malformed payload from %s", call->sender.ToString().c_str());
        return;
    }
    // Returning here also skips the relay and the buffer, so a call for a disabled group goes no
    // further.
    if (!manager->MayReceiveGroup(call->sender, group))
    {
        NetworkInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // The group was read only as a preview. The payload parser starts from the first bit and reads
    // it again.
    arguments.ResetReadPointer();
    const RakNet::Time* timestamp = call->hasTimestamp ? &call->remoteTimestamp : nullptr;
    if (manager->InstantiateFromPayload(arguments, call->sender, timestamp) == nullptr)
        return;
    arguments.ResetReadPointer();
    // Adding the buffered flag keeps the call for players who connect later, so they create the
    // object as well.
    manager->RelayRPC(call->functionName, kRPCAll | kRPCBuffered, NetworkViewID(), group, timestamp, call->sender,
                      arguments);
}

void NetworkManager::RPCNetworkDestroy(RakNet::RPCParameters* call)
{
    NetworkManager* manager = ManagerOf(call);
    if (manager == nullptr)
        return;
    RakNet::BitStream arguments = ArgumentsOf(*call);
    NetworkViewID viewID;
    if (!viewID.Read(arguments))
    {
        NetworkError("Received a malformed Network.Destroy from %s", call->sender.ToString().c_str());
        return;
    }
    // Ownership is checked before the view is looked up, so a refused sender neither destroys
    // anything here nor causes a broadcast.
    if (!manager->SenderMayUseViewID(call->sender, viewID))
    {
        NetworkError("Network.Destroy of view ID '%s' from %s refused: the sender does not own it",
                     viewID.ToString().c_str(), call->sender.ToString().c_str());
        return;
    }
    NetworkLog("Network destroying view ID '%s'", viewID.ToString().c_str());
    // Group 0 is what the broadcast uses when the view cannot be found here.
    int32_t group = 0;
    NetworkViewLink* view = nullptr;
    // Both lists are searched because the view may be in either. The null test keeps the first
    // match, as the loops do not break.
    for (std::vector<NetworkViewLink*>* list : {&manager->m_SyncViews, &manager->m_NonSyncViews})
        for (NetworkViewLink* candidate : *list)
            if (view == nullptr && candidate->GetViewID() == viewID)
                view = candidate;
    if (view != nullptr)
    {
        // The group is fetched before the destruction, since the view belongs to the object that
        // is about to go and the broadcast below still needs its group.
        group = view->GetGroup();
        if (GameObject* gameObject = view->GetViewGameObject())
            DestroyObjectFromScripting(gameObject->GetInstanceID(), -1.0f);
    }
    else
        NetworkError("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                     viewID.ToString().c_str());
    // The server passes the call on even if it did not find the view itself, so other players can
    // still destroy their copies. The sender is left out, and the call is neither stamped nor
    // buffered.
    if (manager->m_PeerType == kServer)
    {
        arguments.ResetReadPointer();
        manager->BroadcastRPC(call->functionName, &arguments, RakNet::HIGH_PRIORITY, call->sender, nullptr, group);
    }
}

// The request carries no arguments that are read here; the sender's address alone decides which
// player the batch is for. Peers that are not servers ignore it silently.
void NetworkManager::RPCRequestViewIDBatch(RakNet::RPCParameters* call)
{
    NetworkManager* manager = ManagerOf(call);
    if (manager == nullptr || manager->m_PeerType != kServer)
        return;
    const NetworkPlayer player = manager->GetPlayerIndex(call->sender);
    if (player == kNoPlayerIndex)
    {
        NetworkError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    // The batch is assigned to the player before the reply goes out, so the server already has it
    // on record when the client starts using its IDs.
    const uint32_t batch = manager->m_Allocator.AllocateBatch(player);
    RakNet::BitStream out;
    // Sent as a signed 32-bit number because the receiver reads it that way and refuses negative
    // values.
    out.Write(static_cast<int32_t>(batch));
    if (manager->SendRPCToPlayerAddress(kReceiveViewIDBatchCall, &out, RakNet::HIGH_PRIORITY, call->sender, nullptr))
        NetworkLog("Sent batch %d of size %d to %d\n", static_cast<int>(batch), manager->m_Allocator.GetBatchSize(),
                   player);
    else
        NetworkError("Failed to send RPC batch to client!");
}

void NetworkManager::RPCReceiveViewIDBatch(RakNet::RPCParameters* call)
{
    NetworkManager* manager = ManagerOf(call);
    if (manager == nullptr)
        return;
    RakNet::BitStream arguments = ArgumentsOf(*call);
    int32_t batch = 0;
    // The batch is accepted only from the known server. The unassigned test matters when there is
    // no server address yet, because a sender with an equally unassigned address would otherwise
    // compare as equal.
    if (!arguments.Read(batch) || manager->m_ServerAddress.IsUnassigned() || call->sender != manager->m_ServerAddress ||
        batch < 0)
    {
        NetworkError("Failed receiving RPC batch index");
        return;
    }
    // The batch is added first and the request is marked as answered afterwards. On any failure
    // above neither happens, so a bad reply does not count as the answer.
    manager->m_Allocator.FeedAvailableBatchOnClient(static_cast<uint32_t>(batch));
    manager->m_Allocator.ReceivedRequestedBatch();
}
