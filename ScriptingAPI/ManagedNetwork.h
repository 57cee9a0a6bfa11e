// QuarnEngine's multiplayer session as scripts start it, and the network
// view's calls: Network (the server start, the client connection, the
// disconnection and the peer type) and NetworkView (its view ID and RPC).
// Each member is a thin wrapper of one internal call of the network
// manager; the records NetworkPlayer, NetworkViewID and NetworkMessageInfo
// are CoreClasses.h's.
//
//   Network.InitializeServer (connections, port)        any local address
//   Network.InitializeServer (connections, port, bind)  that address only
//   NetworkView.RPC (name, mode, arguments)             the arguments boxed,
//                                                       packed as the
//                                                       receiver decodes them
//
// Enumerations cross as 32-bit integers. Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
// Who receives a call: the low two bits choose, 4 asks the server to keep
// it for players who connect later.
enum class RPCMode : int32_t
{
    Server = 0,
    Others = 1,
    All = 2,
    OthersBuffered = 5,
    AllBuffered = 6,
};

enum class NetworkPeerType : int32_t
{
    Disconnected = 0,
    Server = 1,
    Client = 2,
};

struct Network : ManagedObject
{
    // 0 on success, -1 when the server did not start.
    static int32_t InitializeServer(int32_t connections, int32_t listenPort);
    static int32_t InitializeServer(int32_t connections, int32_t listenPort, ManagedString* bindAddress);
    // 0 when the connection is under way, -3 when it was refused at once.
    static int32_t Connect(ManagedString* address, int32_t remotePort);
    static Bool get_isServer();
    static Bool get_isClient();

    // Internal calls.
    static int32_t Internal_InitializeServer(int32_t connections, int32_t listenPort, ManagedString* bindAddress);
    static int32_t Internal_Connect(ManagedString* address, int32_t remotePort);
    static void Disconnect(int32_t timeout);
    static NetworkPeerType get_peerType();
};

struct NetworkView : Behaviour
{
    NetworkViewID get_viewID();
    void RPC(ManagedString* name, RPCMode mode, ManagedArrayOf<ManagedObject*>* arguments);

    // Internal calls.
    void INTERNAL_get_viewID(NetworkViewID& value);
    static void Internal_RPC(NetworkView* view, ManagedString* name, RPCMode mode, ManagedArrayOf<ManagedObject*>* arguments);
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RPCMode);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::NetworkPeerType);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Network);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::NetworkView);

namespace mr
{
class AssemblyBuilder;
}
namespace quarnapi
{
void AddNetworkClasses(mr::AssemblyBuilder& assembly);
}
