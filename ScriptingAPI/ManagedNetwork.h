// QuarnEngine's multiplayer session as scripts start it, and the network
// view's calls: Network (the server start, the client connection, the
// disconnection and the peer type), NetworkView (its view ID and RPC) and
// HostData, a master server's host record.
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

// One host of a master server's host list as scripts see it. It only holds
// values (the host list reaches no script yet); it cannot cross to native
// code by value: its address array cannot be marshalled.
struct HostData : ManagedObject
{
    int32_t m_Nat;
    ManagedString* m_GameType;
    ManagedString* m_GameName;
    int32_t m_ConnectedPlayers;
    int32_t m_PlayerLimit;
    ManagedArrayOf<ManagedString*>* m_IP;
    int32_t m_Port;
    int32_t m_PasswordProtected;
    ManagedString* m_Comment;
    ManagedString* m_GUID;

    void Construct() {}
    // The two flags are numbers read as booleans: non-zero is true, true
    // stores 1.
    Bool get_useNat() { return Bool::From(m_Nat != 0); }
    void set_useNat(Bool value) { m_Nat = value.IsTrue() ? 1 : 0; }
    ManagedString* get_gameType() { return m_GameType; }
    void set_gameType(ManagedString* value) { m_GameType = value; }
    ManagedString* get_gameName() { return m_GameName; }
    void set_gameName(ManagedString* value) { m_GameName = value; }
    int32_t get_connectedPlayers() { return m_ConnectedPlayers; }
    void set_connectedPlayers(int32_t value) { m_ConnectedPlayers = value; }
    int32_t get_playerLimit() { return m_PlayerLimit; }
    void set_playerLimit(int32_t value) { m_PlayerLimit = value; }
    ManagedArrayOf<ManagedString*>* get_ip() { return m_IP; }
    void set_ip(ManagedArrayOf<ManagedString*>* value) { m_IP = value; }
    int32_t get_port() { return m_Port; }
    void set_port(int32_t value) { m_Port = value; }
    Bool get_passwordProtected() { return Bool::From(m_PasswordProtected != 0); }
    void set_passwordProtected(Bool value) { m_PasswordProtected = value.IsTrue() ? 1 : 0; }
    ManagedString* get_comment() { return m_Comment; }
    void set_comment(ManagedString* value) { m_Comment = value; }
    ManagedString* get_guid() { return m_GUID; }
    void set_guid(ManagedString* value) { m_GUID = value; }
};

struct NetworkView : Behaviour
{
    // The view of the ID, or null (the manager logs the miss).
    static NetworkView* Find(NetworkViewID viewID);
    NetworkViewID get_viewID();
    void RPC(ManagedString* name, RPCMode mode, ManagedArrayOf<ManagedObject*>* arguments);

    // Internal calls.
    static NetworkView* INTERNAL_CALL_Find(NetworkViewID& viewID);
    void INTERNAL_get_viewID(NetworkViewID& value);
    static void Internal_RPC(NetworkView* view, ManagedString* name, RPCMode mode, ManagedArrayOf<ManagedObject*>* arguments);
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RPCMode);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::NetworkPeerType);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Network);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::HostData);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::NetworkView);

namespace mr
{
class AssemblyBuilder;
template<class T>
class ClassBuilderOf;
}
namespace quarnapi
{
void AddNetworkClasses(mr::AssemblyBuilder& assembly);
// The members of the records CoreClasses.cpp registers.
void DescribeNetworkPlayer(mr::ClassBuilderOf<QuarnEngine::NetworkPlayer>& builder);
void DescribeNetworkViewID(mr::ClassBuilderOf<QuarnEngine::NetworkViewID>& builder);
void DescribeNetworkMessageInfo(mr::ClassBuilderOf<QuarnEngine::NetworkMessageInfo>& builder);
// The text of the error NetworkPlayer's address constructor logs, and of a
// message information's view when it has none.
extern const char* const kNetworkPlayerFromAddressError;
extern const char* const kMessageInfoWithoutViewError;
}
