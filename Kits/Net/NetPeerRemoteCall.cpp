// The transport-independent part of every peer: calls by name, the plugin
// list and packet records.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Kits/Net/NetKitPrivate.h"
#include "Kits/Net/NetPeer.h"
#include "Kits/Net/NetPlugin.h"

namespace RakNet
{
namespace
{
// The length of a name travels in one byte, so 255 is the longest that WriteRPC can announce and
// that HandleRPCPacket's buffer has to hold.
const size_t kMaximumCallName = 255;
}

PluginInterface2::~PluginInterface2()
{
    // The derived part of the plugin is already destroyed here, so the OnDetach that DetachPlugin
    // calls resolves to the empty base version. A plugin that needs its own OnDetach to run must
    // be detached before it is destroyed.
    if (m_Peer != nullptr)
        m_Peer->DetachPlugin(this);
}

SocketDescriptor::SocketDescriptor(uint16_t hostPort, const char* address) : port(hostPort)
{
    // A null address leaves the text empty.
    hostAddress[0] = 0;
    if (address != nullptr)
    {
        std::strncpy(hostAddress, address, sizeof(hostAddress) - 1);
        // strncpy writes no terminator when the address fills the space it was given, so the last
        // byte is set by hand and a longer address is cut.
        hostAddress[sizeof(hostAddress) - 1] = 0;
    }
}

RakPeerInterface::~RakPeerInterface()
{
    // Clears the back pointers without calling OnDetach. Otherwise a plugin that outlives its peer
    // would call DetachPlugin on a destroyed object from its destructor.
    for (PluginInterface2* plugin : m_Plugins)
        plugin->m_Peer = nullptr;
}

uint32_t RakPeerInterface::Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                                char orderingChannel, const SystemAddress& systemIdentifier, bool broadcast)
{
    if (bitStream == nullptr)
        return 0;
    // Sends whole bytes: a stream of 33 bits goes out as 5. The receiver can't tell the padding
    // from data, which is why WriteRPC puts the exact bit count in the message.
    return Send(reinterpret_cast<const char*>(bitStream->GetData()), static_cast<int>(bitStream->GetNumberOfBytesUsed()),
                priority, reliability, orderingChannel, systemIdentifier, broadcast);
}

Packet* RakPeerInterface::AllocatePacket(unsigned dataSize)
{
    // The record and its bytes share one block, with the data directly behind the Packet, so one
    // free releases both and data must never be freed by itself. An empty packet still gets one
    // byte, so data points inside the block.
    Packet* packet = static_cast<Packet*>(std::malloc(sizeof(Packet) + (dataSize > 0 ? dataSize : 1)));
    new (packet) Packet();
    packet->data = reinterpret_cast<unsigned char*>(packet + 1);
    packet->length = dataSize;
    packet->bitSize = dataSize * 8;
    return packet;
}

void RakPeerInterface::FreePacket(Packet* packet)
{
    // std::free runs no destructor, so Packet has to stay a type whose members need none.
    std::free(packet);
}

void RakPeerInterface::RegisterAsRemoteProcedureCall(const char* uniqueID, RPCFunction functionPointer, void* userData)
{
    if (uniqueID == nullptr || *uniqueID == 0 || std::strlen(uniqueID) > kMaximumCallName || functionPointer == nullptr)
        return;
    // A name registered twice keeps the later function and user data. The peer only stores
    // userData and hands it back to the handler, so the caller has to keep its target alive.
    m_Calls[uniqueID] = RemoteCall{functionPointer, userData};
}

void RakPeerInterface::UnregisterAsRemoteProcedureCall(const char* uniqueID)
{
    if (uniqueID != nullptr)
        m_Calls.erase(uniqueID);
}

bool RakPeerInterface::IsRemoteProcedureCallRegistered(const char* uniqueID) const
{
    return uniqueID != nullptr && m_Calls.count(uniqueID) != 0;
}

bool RakPeerInterface::WriteRPC(BitStream* out, const char* uniqueID, const BitStream* parameters,
                                const Time* includedTimestamp)
{
    // The name is checked before anything is written, so a refused call leaves out as it was.
    const size_t nameLength = uniqueID != nullptr ? std::strlen(uniqueID) : 0;
    if (nameLength == 0 || nameLength > kMaximumCallName)
        return false;
    if (includedTimestamp != nullptr)
    {
        out->Write(static_cast<uint8_t>(ID_TIMESTAMP));
        out->Write(static_cast<uint64_t>(*includedTimestamp));
    }
    out->Write(static_cast<uint8_t>(ID_RPC));
    // The message is the id, the name length, the name without a terminator, a 32-bit argument bit
    // count and then the bits. "Known" with 16 argument bits takes 1 + 1 + 5 + 4 + 2 = 13 bytes,
    // plus 9 in front when there is a timestamp.
    out->Write(static_cast<uint8_t>(nameLength));
    out->Write(uniqueID, nameLength);
    const BitSize_t bits = parameters != nullptr ? parameters->GetNumberOfBitsUsed() : 0;
    out->Write(static_cast<uint32_t>(bits));
    if (bits > 0)
        out->WriteBits(parameters->GetData(), bits, false);
    return true;
}

bool RakPeerInterface::RPC(const char* uniqueID, const BitStream* parameters, PacketPriority priority,
                           PacketReliability reliability, char orderingChannel, const SystemAddress& systemIdentifier,
                           bool broadcast, const Time* includedTimestamp, const BitStream* prefix)
{
    BitStream out;
    // The prefix goes first, so its first byte becomes the packet's id. The receiver must step
    // over it before HandleRPCPacket, which expects a timestamp or a call at byte 0.
    if (prefix != nullptr && prefix->GetNumberOfBitsUsed() > 0)
        out.WriteBits(prefix->GetData(), prefix->GetNumberOfBitsUsed(), false);
    if (!WriteRPC(&out, uniqueID, parameters, includedTimestamp))
        return false;
    return Send(&out, priority, reliability, orderingChannel, systemIdentifier, broadcast) != 0;
}

const char* RakPeerInterface::HandleRPCPacket(const unsigned char* data, size_t length, const SystemAddress& sender)
{
    if (data == nullptr || length == 0 || length > kMaximumPacketBytes)
        return "Malformed remote procedure call: no data";
    BitStream in(data, length, false);
    uint8_t id = 0;
    in.Read(id);
    RPCParameters parameters;
    parameters.remoteTimestamp = 0;
    parameters.hasTimestamp = false;
    if (id == ID_TIMESTAMP)
    {
        uint64_t time = 0;
        // The id is read a second time because the call's own id follows the timestamp.
        if (!in.Read(time) || !in.Read(id))
            return "Malformed remote procedure call: short timestamp";
        parameters.remoteTimestamp = time;
        parameters.hasTimestamp = true;
    }
    if (id != ID_RPC)
        return "Malformed remote procedure call: not a call";
    uint8_t nameLength = 0;
    // The length byte can't exceed 255, so name[nameLength] is at most the last element of this
    // array and the terminator fits.
    char name[kMaximumCallName + 1];
    if (!in.Read(nameLength) || nameLength == 0 || !in.Read(name, nameLength))
        return "Malformed remote procedure call: bad name";
    name[nameLength] = 0;
    uint32_t bits = 0;
    // The count comes from the sender, so it is compared with what is left in the packet before a
    // buffer is sized from it.
    if (!in.Read(bits) || bits > in.GetNumberOfUnreadBits())
        return "Malformed remote procedure call: argument bits past the end";
    auto found = m_Calls.find(std::string(name, nameLength));
    if (found == m_Calls.end())
    {
        // Built in a member so that the returned pointer outlives this call. The next unknown name
        // overwrites it, while the other errors are literals.
        m_CallError = "Remote procedure call '";
        m_CallError.append(name, nameLength);
        m_CallError += "' is not registered";
        return m_CallError.c_str();
    }
    // The argument bits, realigned to start at bit 0.
    BitStream arguments(static_cast<size_t>((bits + 7) / 8));
    arguments.Write(in, bits);
    // Points at the map's own key, so it is good only while the name stays registered.
    parameters.functionName = found->first.c_str();
    parameters.input = arguments.GetData();
    parameters.numberOfBitsOfData = bits;
    parameters.sender = sender;
    parameters.recipient = this;
    parameters.userData = found->second.userData;
    // The handler runs before this method returns, and input points into the local stream above,
    // so it must copy whatever it wants to keep.
    found->second.function(&parameters);
    return nullptr;
}

void RakPeerInterface::AttachPlugin(PluginInterface2* plugin)
{
    if (plugin == nullptr || std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end())
        return;
    // A plugin belongs to one peer at a time, so attaching it here takes it away from its former
    // peer first.
    if (plugin->m_Peer != nullptr)
        plugin->m_Peer->DetachPlugin(plugin);
    m_Plugins.push_back(plugin);
    // Set before OnAttach so that the plugin can already reach its peer from there.
    plugin->m_Peer = this;
    plugin->OnAttach();
}

void RakPeerInterface::DetachPlugin(PluginInterface2* plugin)
{
    auto found = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
    if (found == m_Plugins.end())
        return;
    // Called while the plugin is still listed and m_Peer is still set, so it can use the peer to
    // clean up.
    plugin->OnDetach();
    // Looked up again because OnDetach may have changed m_Plugins, which would leave the earlier
    // iterator invalid.
    m_Plugins.erase(std::find(m_Plugins.begin(), m_Plugins.end(), plugin));
    plugin->m_Peer = nullptr;
}

void RakPeerInterface::UpdatePlugins()
{
    // A plugin may detach itself (or another) from its update: walk a copy.
    const std::vector<PluginInterface2*> plugins = m_Plugins;
    // The lookup compares pointers only, so a plugin that an earlier one detached is skipped
    // without being touched. One attached during the walk waits for the next update.
    for (PluginInterface2* plugin : plugins)
        if (std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end())
            plugin->Update();
}

// Returns true when the packet is still the caller's to hand out. After false the caller must not
// touch it, because it was either freed or kept by a plugin.
bool RakPeerInterface::PassThroughPlugins(Packet* packet)
{
    const std::vector<PluginInterface2*> plugins = m_Plugins;
    for (PluginInterface2* plugin : plugins)
    {
        if (std::find(m_Plugins.begin(), m_Plugins.end(), plugin) == m_Plugins.end())
            continue;
        switch (plugin->OnReceive(packet))
        {
            case RR_STOP_PROCESSING_AND_DEALLOCATE:
                DeallocatePacket(packet);
                return false;
            case RR_STOP_PROCESSING:
                return false;
            case RR_CONTINUE_PROCESSING:
                break;
        }
    }
    // Packets with an internal id are meant for plugins. One that no plugin took is freed here and
    // does not reach the application.
    if (packet->length > 0 && IsKitInternalIdentifier(packet->data[0]))
    {
        DeallocatePacket(packet);
        return false;
    }
    return true;
}

void RakPeerInterface::TellPluginsOfShutdown()
{
    const std::vector<PluginInterface2*> plugins = m_Plugins;
    for (PluginInterface2* plugin : plugins)
        plugin->OnRakPeerShutdown();
}
}  // namespace RakNet
