#include "ScriptingAPI/ManagedNetwork.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace
{
typedef int32_t InitializeServerCall(int32_t connections, int32_t listenPort, ManagedString* bindAddress);
typedef int32_t ConnectCall(ManagedString* address, int32_t remotePort);
typedef void DisconnectCall(int32_t timeout);
typedef NetworkPeerType PeerTypeCall();
typedef void ViewIDCall(NetworkView* self, NetworkViewID* value);
typedef void RPCCall(NetworkView* view, ManagedString* name, RPCMode mode, ManagedArrayOf<ManagedObject*>* arguments);
}  // namespace

int32_t Network::InitializeServer(int32_t connections, int32_t listenPort)
{
    return Internal_InitializeServer(connections, listenPort, mr::StringFromUtf8(""));
}

int32_t Network::InitializeServer(int32_t connections, int32_t listenPort, ManagedString* bindAddress)
{
    return Internal_InitializeServer(connections, listenPort, bindAddress);
}

int32_t Network::Connect(ManagedString* address, int32_t remotePort)
{
    return Internal_Connect(address, remotePort);
}

Bool Network::get_isServer()
{
    return Bool::From(get_peerType() == NetworkPeerType::Server);
}

Bool Network::get_isClient()
{
    return Bool::From(get_peerType() == NetworkPeerType::Client);
}

int32_t Network::Internal_InitializeServer(int32_t connections, int32_t listenPort, ManagedString* bindAddress)
{
    return quarnapi::InternalCall<"QuarnEngine.Network::Internal_InitializeServer(System.Int32,System.Int32,System.String)",
                                  InitializeServerCall>()(connections, listenPort, bindAddress);
}

int32_t Network::Internal_Connect(ManagedString* address, int32_t remotePort)
{
    return quarnapi::InternalCall<"QuarnEngine.Network::Internal_Connect(System.String,System.Int32)", ConnectCall>()(
        address, remotePort);
}

void Network::Disconnect(int32_t timeout)
{
    quarnapi::InternalCall<"QuarnEngine.Network::Disconnect(System.Int32)", DisconnectCall>()(timeout);
}

NetworkPeerType Network::get_peerType()
{
    return quarnapi::InternalCall<"QuarnEngine.Network::get_peerType()", PeerTypeCall>()();
}

NetworkViewID NetworkView::get_viewID()
{
    return quarnapi::GetThroughAddress(this, &NetworkView::INTERNAL_get_viewID);
}

void NetworkView::INTERNAL_get_viewID(NetworkViewID& value)
{
    quarnapi::InternalCall<"QuarnEngine.NetworkView::INTERNAL_get_viewID(QuarnEngine.NetworkViewID&)", ViewIDCall>()(
        this, &value);
}

void NetworkView::RPC(ManagedString* name, RPCMode mode, ManagedArrayOf<ManagedObject*>* arguments)
{
    Internal_RPC(this, name, mode, arguments);
}

void NetworkView::Internal_RPC(NetworkView* view, ManagedString* name, RPCMode mode,
                               ManagedArrayOf<ManagedObject*>* arguments)
{
    quarnapi::InternalCall<"QuarnEngine.NetworkView::Internal_RPC(QuarnEngine.NetworkView,System.String,QuarnEngine.RPCMode,System.Object[])",
                           RPCCall>()(view, name, mode, arguments);
}

namespace
{
const uint32_t kPublic = kMethodAttrPublic;
const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
const uint32_t kInternal = kMethodAttrPrivate;
const uint32_t kPublicEnum = kTypeAttrPublic | kTypeAttrSealed;
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::RPCMode)
{
    builder.Name("QuarnEngine", "RPCMode").Attributes(kPublicEnum);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::NetworkPeerType)
{
    builder.Name("QuarnEngine", "NetworkPeerType").Attributes(kPublicEnum);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Network)
{
    typedef Network S;
    builder.Name("QuarnEngine", "Network").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("InitializeServer", static_cast<int32_t (*)(int32_t, int32_t)>(&S::InitializeServer), kPublic);
    builder.Method("InitializeServer", static_cast<int32_t (*)(int32_t, int32_t, ManagedString*)>(&S::InitializeServer),
                   kPublic);
    builder.Method("Connect", &S::Connect, kPublic);
    builder.Method("get_isServer", &S::get_isServer, kAccessor).Method("get_isClient", &S::get_isClient, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("Internal_InitializeServer", &S::Internal_InitializeServer, kInternal);
    QUARN_INTERNAL_CALL_METHOD("Internal_Connect", &S::Internal_Connect, kInternal);
    QUARN_INTERNAL_CALL_METHOD("Disconnect", &S::Disconnect, kPublic);
    QUARN_INTERNAL_CALL_METHOD("get_peerType", &S::get_peerType, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::HostData)
{
    typedef HostData S;
    builder.Name("QuarnEngine", "HostData").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSequentialLayout);
    builder.Field("m_Nat", &S::m_Nat).Field("m_GameType", &S::m_GameType).Field("m_GameName", &S::m_GameName);
    builder.Field("m_ConnectedPlayers", &S::m_ConnectedPlayers).Field("m_PlayerLimit", &S::m_PlayerLimit);
    builder.Field("m_IP", &S::m_IP).Field("m_Port", &S::m_Port).Field("m_PasswordProtected", &S::m_PasswordProtected);
    builder.Field("m_Comment", &S::m_Comment).Field("m_GUID", &S::m_GUID);
    builder.Method(".ctor", &S::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("get_useNat", &S::get_useNat, kAccessor).Method("set_useNat", &S::set_useNat, kAccessor);
    builder.Method("get_gameType", &S::get_gameType, kAccessor).Method("set_gameType", &S::set_gameType, kAccessor);
    builder.Method("get_gameName", &S::get_gameName, kAccessor).Method("set_gameName", &S::set_gameName, kAccessor);
    builder.Method("get_connectedPlayers", &S::get_connectedPlayers, kAccessor)
        .Method("set_connectedPlayers", &S::set_connectedPlayers, kAccessor);
    builder.Method("get_playerLimit", &S::get_playerLimit, kAccessor)
        .Method("set_playerLimit", &S::set_playerLimit, kAccessor);
    builder.Method("get_ip", &S::get_ip, kAccessor).Method("set_ip", &S::set_ip, kAccessor);
    builder.Method("get_port", &S::get_port, kAccessor).Method("set_port", &S::set_port, kAccessor);
    builder.Method("get_passwordProtected", &S::get_passwordProtected, kAccessor)
        .Method("set_passwordProtected", &S::set_passwordProtected, kAccessor);
    builder.Method("get_comment", &S::get_comment, kAccessor).Method("set_comment", &S::set_comment, kAccessor);
    builder.Method("get_guid", &S::get_guid, kAccessor).Method("set_guid", &S::set_guid, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::NetworkView)
{
    typedef QuarnEngine::NetworkView S;
    builder.Name("QuarnEngine", "NetworkView").Base<Behaviour>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("get_viewID", &S::get_viewID, kAccessor).Method("RPC", &S::RPC, kPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_viewID", &S::INTERNAL_get_viewID, kInternal);
    QUARN_INTERNAL_CALL_METHOD("Internal_RPC", &S::Internal_RPC, kInternal);
}

namespace quarnapi
{
void AddNetworkClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<RPCMode>();
    assembly.Add<NetworkPeerType>();
    assembly.Add<Network>();
    assembly.Add<HostData>();
    assembly.Add<NetworkView>();
}
}
