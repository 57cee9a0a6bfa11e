/*
 * Carries script calls for a multiplayer session to the engine: starting or joining one, asking
 * who a player is, and finding or calling a network view. A script-facing method does the small
 * managed part (a default, a comparison, a copy), then goes through quarnapi::InternalCall, which
 * takes the native function's managed name and a C++ signature. Nothing about the session is
 * cached here, so an answer is as fresh as the engine's own. The rest describes these types to the
 * managed runtime, and a method meant for scripts needs both a body and a line there.
 * AddNetworkClasses and the Describe functions are the ways in for registration.
 */
#include "ScriptingAPI/ManagedNetwork.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ScriptDebug.h"

#include <string>

using namespace QuarnEngine;

namespace
{
// Call shapes of the native functions. A shape is paired by hand with the name string at its call
// site, which spells the same parameters in managed terms: two int32_t and a ManagedString* go
// with (System.Int32,System.Int32,System.String). A change of parameters has to be made in the
// shape, the string and the method together.
typedef int32_t InitializeServerCall(int32_t connections, int32_t listenPort, ManagedString* bindAddress);
typedef int32_t ConnectCall(ManagedString* address, int32_t remotePort);
typedef void DisconnectCall(int32_t timeout);
// The enumeration is declared over int32_t, so the result has the width of a managed 32-bit
// enumeration.
typedef NetworkPeerType PeerTypeCall();
// An instance call takes its object as the first parameter, which the name string does not list. A
// parameter marked & in the string crosses as a pointer to the caller's value.
typedef void ViewIDCall(NetworkView* self, NetworkViewID* value);
typedef void RPCCall(NetworkView* view, ManagedString* name, RPCMode mode, ManagedArrayOf<ManagedObject*>* arguments);
typedef ManagedString* PlayerTextCall(int32_t index);
typedef int32_t PlayerNumberCall(int32_t index);
// The shapes without a parameter serve the external address and port as well as the local ones:
// there is no player to choose.
typedef ManagedString* LocalTextCall();
typedef int32_t LocalNumberCall();
typedef void ViewIDOutCall(NetworkViewID* value);
typedef Bool ViewIDTestCall(NetworkViewID* value);
typedef void ViewIDOwnerCall(NetworkViewID* value, NetworkPlayer* player);
typedef ManagedString* ViewIDTextCall(NetworkViewID* value);
typedef Bool ViewIDCompareCall(NetworkViewID* lhs, NetworkViewID* rhs);
typedef NetworkView* FindCall(NetworkViewID* value);
typedef NetworkView* NullViewCall();

// Only a boxed value of exactly this class counts.
template<class T>
const T* BoxedValue(ManagedObject* object)
{
    // Null is ruled out first, since a class can be read only from an object. The class must then
    // match exactly: a boxed System.Int32 holding 3 is not a NetworkPlayer with index 3, so the
    // answer is null and Equals gives false.
    if (object == nullptr || mr::ObjectGetClass(object) != mr::ClassOf<T>())
        return nullptr;
    // The class test above is what makes this cast valid.
    return static_cast<const T*>(mr::ObjectUnbox(object));
}
}  // namespace

namespace quarnapi
{
// A const pointer at namespace scope would be private to this source file by default. The extern
// declarations in ManagedNetwork.h, included above, give these two external linkage, so that
// include has to stay ahead of them.
const char* const kNetworkPlayerFromAddressError =
    "A NetworkPlayer cannot be made from an address and a port; the player with index 0 is made";
const char* const kMessageInfoWithoutViewError =
    "This message information has no network view: it names the unassigned view ID";
}

// --- NetworkPlayer ---

void NetworkPlayer::Construct(ManagedString* ip, int32_t port)
{
    (void)ip;
    (void)port;
    // The address and the port are dropped. After logging, the constructor still finishes with
    // index 0, so the script holds the record of player 0 and not the unassigned player, whose
    // index is -1.
    ScriptDebug::ReportError(mr::StringFromUtf8(quarnapi::kNetworkPlayerFromAddressError));
    index = 0;
}

// The engine keeps the local player's details behind separate calls. If the local index is 2, a
// record with index 2 reads Internal_GetLocalIP, and one with index 1 reads
// Internal_GetIPAddress(1). The local index is asked for at each read, so one record can switch
// sides when that index changes.
ManagedString* NetworkPlayer::get_ipAddress()
{
    return index == Internal_GetPlayerIndex() ? Internal_GetLocalIP() : Internal_GetIPAddress(index);
}

int32_t NetworkPlayer::get_port()
{
    return index == Internal_GetPlayerIndex() ? Internal_GetLocalPort() : Internal_GetPort(index);
}

// Chooses between the local and the indexed call just as get_ipAddress does; the three getters
// have to keep the same test, or one record would mix details of two players.
ManagedString* NetworkPlayer::get_guid()
{
    return index == Internal_GetPlayerIndex() ? Internal_GetLocalGUID() : Internal_GetGUID(index);
}

// Takes no account of index: the engine call has no player parameter, so records of different
// players get their answer from the same source.
ManagedString* NetworkPlayer::get_externalIP()
{
    return Internal_GetExternalIP();
}

int32_t NetworkPlayer::get_externalPort()
{
    return Internal_GetExternalPort();
}

// Index -1 marks no player. Its text is "-1" and its hash is -1, and it equals only another record
// with index -1.
NetworkPlayer NetworkPlayer::get_unassigned()
{
    return NetworkPlayer{-1};
}

ManagedString* NetworkPlayer::ToString()
{
    return mr::StringFromUtf8(std::to_string(index).c_str());
}

// The index is the whole identity: records that Equals finds equal share an index and so a hash,
// as hashed collections require.
int32_t NetworkPlayer::GetHashCode()
{
    return index;
}

Bool NetworkPlayer::Equals(ManagedObject* other)
{
    // Null and objects of another class come back from BoxedValue as null, so they compare as
    // unequal instead of raising an error.
    const NetworkPlayer* player = BoxedValue<NetworkPlayer>(other);
    return Bool::From(player != nullptr && player->index == index);
}

ManagedString* NetworkPlayer::Internal_GetIPAddress(int32_t player)
{
    return quarnapi::InternalCall<"QuarnEngine.NetworkPlayer::Internal_GetIPAddress(System.Int32)", PlayerTextCall>()(
        player);
}

int32_t NetworkPlayer::Internal_GetPort(int32_t player)
{
    return quarnapi::InternalCall<"QuarnEngine.NetworkPlayer::Internal_GetPort(System.Int32)", PlayerNumberCall>()(
        player);
}

ManagedString* NetworkPlayer::Internal_GetExternalIP()
{
    return quarnapi::InternalCall<"QuarnEngine.NetworkPlayer::Internal_GetExternalIP()", LocalTextCall>()();
}

int32_t NetworkPlayer::Internal_GetExternalPort()
{
    return quarnapi::InternalCall<"QuarnEngine.NetworkPlayer::Internal_GetExternalPort()", LocalNumberCall>()();
}

ManagedString* NetworkPlayer::Internal_GetLocalIP()
{
    return quarnapi::InternalCall<"QuarnEngine.NetworkPlayer::Internal_GetLocalIP()", LocalTextCall>()();
}

int32_t NetworkPlayer::Internal_GetLocalPort()
{
    return quarnapi::InternalCall<"QuarnEngine.NetworkPlayer::Internal_GetLocalPort()", LocalNumberCall>()();
}

int32_t NetworkPlayer::Internal_GetPlayerIndex()
{
    return quarnapi::InternalCall<"QuarnEngine.NetworkPlayer::Internal_GetPlayerIndex()", LocalNumberCall>()();
}

ManagedString* NetworkPlayer::Internal_GetGUID(int32_t player)
{
    return quarnapi::InternalCall<"QuarnEngine.NetworkPlayer::Internal_GetGUID(System.Int32)", PlayerTextCall>()(
        player);
}

ManagedString* NetworkPlayer::Internal_GetLocalGUID()
{
    return quarnapi::InternalCall<"QuarnEngine.NetworkPlayer::Internal_GetLocalGUID()", LocalTextCall>()();
}

// --- NetworkViewID ---

NetworkViewID NetworkViewID::get_unassigned()
{
    // The value starts zeroed and is then filled in through its address. What counts as unassigned
    // is the engine's choice, so code should fetch it here and not build one by hand.
    NetworkViewID value{};
    INTERNAL_get_unassigned(value);
    return value;
}

Bool NetworkViewID::get_isMine()
{
    // The internal call takes a non-const reference. Handing it a copy means that nothing written
    // through that reference can reach this record; get_owner, ToString and Equals do the same.
    NetworkViewID copy = *this;
    return INTERNAL_CALL_Internal_IsMine(copy);
}

NetworkPlayer NetworkViewID::get_owner()
{
    NetworkViewID copy = *this;
    // An out parameter for the engine to fill. The zeroed start is index 0, not the unassigned -1,
    // so the answer rests on the call writing it.
    NetworkPlayer player{};
    INTERNAL_CALL_Internal_GetOwner(copy, player);
    return player;
}

ManagedString* NetworkViewID::ToString()
{
    NetworkViewID copy = *this;
    return INTERNAL_CALL_Internal_GetString(copy);
}

int32_t NetworkViewID::GetHashCode()
{
    // Exclusive or ignores the order of the three numbers: 1, 2, 3 and 3, 2, 1 both give 0. Such
    // collisions are allowed for a hash, and Equals still has to tell the IDs apart.
    return a ^ b ^ c;
}

Bool NetworkViewID::Equals(ManagedObject* other)
{
    const NetworkViewID* id = BoxedValue<NetworkViewID>(other);
    if (id == nullptr)
        return Bool::From(false);
    // The boxed ID is reached through a const pointer, so it too must be copied before it can bind
    // to the non-const reference. The engine makes the comparison, and the three numbers are not
    // compared here.
    NetworkViewID lhs = *this;
    NetworkViewID rhs = *id;
    return INTERNAL_CALL_Internal_Compare(lhs, rhs);
}

void NetworkViewID::INTERNAL_get_unassigned(NetworkViewID& value)
{
    quarnapi::InternalCall<"QuarnEngine.NetworkViewID::INTERNAL_get_unassigned(QuarnEngine.NetworkViewID&)",
                           ViewIDOutCall>()(&value);
}

Bool NetworkViewID::INTERNAL_CALL_Internal_IsMine(NetworkViewID& value)
{
    return quarnapi::InternalCall<"QuarnEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine(QuarnEngine.NetworkViewID&)",
                                  ViewIDTestCall>()(&value);
}

void NetworkViewID::INTERNAL_CALL_Internal_GetOwner(NetworkViewID& value, NetworkPlayer& player)
{
    // The adjacent literals join into one name, with no space after the comma. Splitting them is
    // only for line length; a character added at the seam would change the name that is asked for.
    quarnapi::InternalCall<"QuarnEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner(QuarnEngine.NetworkViewID&,"
                           "QuarnEngine.NetworkPlayer&)",
                           ViewIDOwnerCall>()(&value, &player);
}

ManagedString* NetworkViewID::INTERNAL_CALL_Internal_GetString(NetworkViewID& value)
{
    return quarnapi::InternalCall<
        "QuarnEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString(QuarnEngine.NetworkViewID&)", ViewIDTextCall>()(
        &value);
}

Bool NetworkViewID::INTERNAL_CALL_Internal_Compare(NetworkViewID& lhs, NetworkViewID& rhs)
{
    return quarnapi::InternalCall<"QuarnEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare(QuarnEngine.NetworkViewID&,"
                                  "QuarnEngine.NetworkViewID&)",
                                  ViewIDCompareCall>()(&lhs, &rhs);
}

// --- NetworkMessageInfo and NetworkView.Find ---

NetworkView* NetworkMessageInfo::get_networkView()
{
    // The engine's unassigned ID is fetched for each read and compared by the engine, the same
    // test the equality operators use. It comes before Find so that a message without a view gets
    // the specific error and is never looked up.
    NetworkViewID unassigned = NetworkViewID::get_unassigned();
    if (NetworkViewID::INTERNAL_CALL_Internal_Compare(m_ViewID, unassigned).IsTrue())
    {
        ScriptDebug::ReportError(mr::StringFromUtf8(quarnapi::kMessageInfoWithoutViewError));
        // The null view also comes from an engine call instead of a plain nullptr, so the script
        // gets whatever the engine uses for a missing view.
        return NullNetworkView();
    }
    return NetworkView::Find(m_ViewID);
}

NetworkView* NetworkMessageInfo::NullNetworkView()
{
    return quarnapi::InternalCall<"QuarnEngine.NetworkMessageInfo::NullNetworkView()", NullViewCall>()();
}

NetworkView* NetworkView::Find(NetworkViewID viewID)
{
    // viewID is a by-value parameter, so the internal call receives the address of this function's
    // copy and the caller's ID cannot be changed through it.
    return INTERNAL_CALL_Find(viewID);
}

NetworkView* NetworkView::INTERNAL_CALL_Find(NetworkViewID& viewID)
{
    return quarnapi::InternalCall<"QuarnEngine.NetworkView::INTERNAL_CALL_Find(QuarnEngine.NetworkViewID&)", FindCall>()(
        &viewID);
}

int32_t Network::InitializeServer(int32_t connections, int32_t listenPort)
{
    // Both overloads end in Internal_InitializeServer, so their results mean the same; this one
    // supplies the bind address itself.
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
    // Reads the peer type anew. While disconnected both get_isServer and get_isClient are false,
    // so "not a server" must not be taken to mean "a client".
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
    // The internal call writes the ID through an address; GetThroughAddress turns that into a
    // return value for the script property.
    return quarnapi::GetThroughAddress(this, &NetworkView::INTERNAL_get_viewID);
}

void NetworkView::INTERNAL_get_viewID(NetworkViewID& value)
{
    quarnapi::InternalCall<"QuarnEngine.NetworkView::INTERNAL_get_viewID(QuarnEngine.NetworkViewID&)", ViewIDCall>()(
        this, &value);
}

void NetworkView::RPC(ManagedString* name, RPCMode mode, ManagedArrayOf<ManagedObject*>* arguments)
{
    // The internal call is static, so the view travels as an ordinary first argument and appears
    // in the name string as QuarnEngine.NetworkView. The name, mode and boxed arguments pass
    // through as they are.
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
// The special-name flag is how managed metadata marks property accessors and operators. With it
// get_port is seen as part of a property; the op_Equality and op_Inequality entries below use this
// constant for the same reason.
const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
// Internal calls behind a wrapper are described as private, so scripts go through the public
// method.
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
    // InitializeServer is overloaded, so its bare address would be ambiguous. The cast names the
    // signature and picks one overload for each entry.
    builder.Method("InitializeServer", static_cast<int32_t (*)(int32_t, int32_t)>(&S::InitializeServer), kPublic);
    builder.Method("InitializeServer", static_cast<int32_t (*)(int32_t, int32_t, ManagedString*)>(&S::InitializeServer),
                   kPublic);
    builder.Method("Connect", &S::Connect, kPublic);
    builder.Method("get_isServer", &S::get_isServer, kAccessor).Method("get_isClient", &S::get_isClient, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("Internal_InitializeServer", &S::Internal_InitializeServer, kInternal);
    QUARN_INTERNAL_CALL_METHOD("Internal_Connect", &S::Internal_Connect, kInternal);
    // Disconnect and get_peerType are internal calls with no wrapper; scripts call them directly,
    // so they are described with public access, unlike the two above.
    QUARN_INTERNAL_CALL_METHOD("Disconnect", &S::Disconnect, kPublic);
    QUARN_INTERNAL_CALL_METHOD("get_peerType", &S::get_peerType, kAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::HostData)
{
    typedef HostData S;
    builder.Name("QuarnEngine", "HostData").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSequentialLayout);
    // Sequential layout keeps fields in the order they are declared, and this list follows the
    // order of the struct in ManagedNetwork.h. A new field belongs at the same place in both.
    builder.Field("m_Nat", &S::m_Nat).Field("m_GameType", &S::m_GameType).Field("m_GameName", &S::m_GameName);
    builder.Field("m_ConnectedPlayers", &S::m_ConnectedPlayers).Field("m_PlayerLimit", &S::m_PlayerLimit);
    builder.Field("m_IP", &S::m_IP).Field("m_Port", &S::m_Port).Field("m_PasswordProtected", &S::m_PasswordProtected);
    builder.Field("m_Comment", &S::m_Comment).Field("m_GUID", &S::m_GUID);
    builder.Method(".ctor", &S::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    // The property is called useNat while the field is m_Nat, an integer. The accessors convert
    // between the two, so scripts see a Bool and the stored field keeps its number.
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
    builder.Method("Find", &S::Find, kPublic);
    builder.Method("get_viewID", &S::get_viewID, kAccessor).Method("RPC", &S::RPC, kPublic);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Find", &S::INTERNAL_CALL_Find, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_viewID", &S::INTERNAL_get_viewID, kInternal);
    QUARN_INTERNAL_CALL_METHOD("Internal_RPC", &S::Internal_RPC, kInternal);
}

namespace quarnapi
{
void DescribeNetworkPlayer(mr::ClassBuilderOf<NetworkPlayer>& builder)
{
    typedef NetworkPlayer S;
    builder.Method(".ctor", &S::Construct, kPublic | kMethodAttrSpecialName);
    builder.Method("get_ipAddress", &S::get_ipAddress, kAccessor).Method("get_port", &S::get_port, kAccessor);
    builder.Method("get_guid", &S::get_guid, kAccessor).Method("get_externalIP", &S::get_externalIP, kAccessor);
    builder.Method("get_externalPort", &S::get_externalPort, kAccessor);
    builder.Method("get_unassigned", &S::get_unassigned, kAccessor);
    builder.Method("ToString", &S::ToString, kPublic).Method("GetHashCode", &S::GetHashCode, kPublic);
    builder.Method("Equals", &S::Equals, kPublic);
    // The operators take both records by value and compare their indices directly, with no boxing,
    // and agree with Equals. The plus sign turns the lambda into an ordinary function pointer,
    // which has a signature the builder can read.
    builder.Method("op_Equality", +[](NetworkPlayer lhs, NetworkPlayer rhs) { return Bool::From(lhs.index == rhs.index); },
                   kAccessor);
    builder.Method("op_Inequality",
                   +[](NetworkPlayer lhs, NetworkPlayer rhs) { return Bool::From(lhs.index != rhs.index); }, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetIPAddress", &S::Internal_GetIPAddress, kInternal);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetPort", &S::Internal_GetPort, kInternal);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetExternalIP", &S::Internal_GetExternalIP, kInternal);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetExternalPort", &S::Internal_GetExternalPort, kInternal);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetLocalIP", &S::Internal_GetLocalIP, kInternal);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetLocalPort", &S::Internal_GetLocalPort, kInternal);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetPlayerIndex", &S::Internal_GetPlayerIndex, kInternal);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetGUID", &S::Internal_GetGUID, kInternal);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetLocalGUID", &S::Internal_GetLocalGUID, kInternal);
}

void DescribeNetworkViewID(mr::ClassBuilderOf<NetworkViewID>& builder)
{
    typedef NetworkViewID S;
    builder.Method("get_unassigned", &S::get_unassigned, kAccessor).Method("get_isMine", &S::get_isMine, kAccessor);
    builder.Method("get_owner", &S::get_owner, kAccessor).Method("ToString", &S::ToString, kPublic);
    builder.Method("GetHashCode", &S::GetHashCode, kPublic).Method("Equals", &S::Equals, kPublic);
    // The by-value parameters are copies with addresses of their own, which is why they can be
    // passed straight to a call that wants non-const references.
    builder.Method("op_Equality",
                   +[](NetworkViewID lhs, NetworkViewID rhs) { return S::INTERNAL_CALL_Internal_Compare(lhs, rhs); },
                   kAccessor);
    builder.Method("op_Inequality",
                   +[](NetworkViewID lhs, NetworkViewID rhs) {
                       // Negates the very call op_Equality makes, so the two operators rest on one
                       // rule. Bool is unwrapped with IsTrue before the negation and wrapped again
                       // after it.
                       return Bool::From(!S::INTERNAL_CALL_Internal_Compare(lhs, rhs).IsTrue());
                   },
                   kAccessor);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_get_unassigned", &S::INTERNAL_get_unassigned, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_IsMine", &S::INTERNAL_CALL_Internal_IsMine, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_GetOwner", &S::INTERNAL_CALL_Internal_GetOwner, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_GetString", &S::INTERNAL_CALL_Internal_GetString, kInternal);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_Compare", &S::INTERNAL_CALL_Internal_Compare, kInternal);
}

void DescribeNetworkMessageInfo(mr::ClassBuilderOf<NetworkMessageInfo>& builder)
{
    typedef NetworkMessageInfo S;
    builder.Method("get_timestamp", &S::get_timestamp, kAccessor).Method("get_sender", &S::get_sender, kAccessor);
    builder.Method("get_networkView", &S::get_networkView, kAccessor);
    // get_networkView is the way scripts reach this call, so it stays private.
    QUARN_INTERNAL_CALL_METHOD("NullNetworkView", &S::NullNetworkView, kInternal);
}

void AddNetworkClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<RPCMode>();
    assembly.Add<NetworkPeerType>();
    assembly.Add<Network>();
    assembly.Add<HostData>();
    assembly.Add<NetworkView>();
}
}
