// Native bodies of the multiplayer layer's scripting classes: NetworkPlayer
// (a player's address, port and GUID, this peer's own), NetworkViewID
// (unassigned, owner, mine, text, equality), NetworkView.Find,
// NetworkMessageInfo.NullNetworkView, and BitStream, the stream a script's
// OnSerializeNetworkView reads or writes through the view's packer (a
// stream whose packer is gone raises NullReferenceException "CHECK_PTR").
// Main thread only.
//
// Our own entry points for starting a session from a script: the server
// start (bound to an address, any when empty) and the client connection
// answer the manager's results (0, or -1 for a server that did not start, -3
// for a refused connection); Disconnect waits up to its timeout in
// milliseconds; the peer type is 0 disconnected, 1 server, 2 client. A
// view's RPC packs its arguments (int, float, bool, string, Vector3,
// Quaternion, NetworkPlayer, NetworkViewID) and sends the call; an argument
// of another type sends nothing and logs "RPC argument %d of type '%s'
// cannot be sent".
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

struct Vector3f;
struct Quaternionf;

// The scripting records as they cross: a view ID's three words (level
// prefix, ID, type), a player's index, and the stream's packer pointer.
struct ScriptNetworkViewID
{
    int32_t levelPrefix;
    int32_t id;
    int32_t type;
};
struct ScriptBitStream : ManagedObject
{
    void* m_Ptr;
};

ManagedString* NetworkPlayerInternalGetIPAddress(int32_t index);
int32_t NetworkPlayerInternalGetPort(int32_t index);
ManagedString* NetworkPlayerInternalGetExternalIP();
int32_t NetworkPlayerInternalGetExternalPort();
ManagedString* NetworkPlayerInternalGetLocalIP();
int32_t NetworkPlayerInternalGetLocalPort();
int32_t NetworkPlayerInternalGetPlayerIndex();
ManagedString* NetworkPlayerInternalGetGUID(int32_t index);
ManagedString* NetworkPlayerInternalGetLocalGUID();

ManagedObject* NetworkViewInternalCallFind(ScriptNetworkViewID* id);
void NetworkViewInternalRPC(ManagedObject* view, ManagedString* name, int32_t mode, ManagedArray* arguments);
void NetworkViewInternalGetViewID(ManagedObject* self, ScriptNetworkViewID* out);

int32_t NetworkInternalInitializeServer(int32_t connections, int32_t port, ManagedString* bindAddress);
int32_t NetworkInternalConnect(ManagedString* address, int32_t port);
void NetworkDisconnect(int32_t timeoutMs);
int32_t NetworkGetPeerType();
void NetworkViewIDInternalGetUnassigned(ScriptNetworkViewID* out);
Bool NetworkViewIDInternalCallIsMine(ScriptNetworkViewID* id);
void NetworkViewIDInternalCallGetOwner(ScriptNetworkViewID* id, int32_t* outPlayer);
ManagedString* NetworkViewIDInternalCallGetString(ScriptNetworkViewID* id);
Bool NetworkViewIDInternalCallCompare(ScriptNetworkViewID* a, ScriptNetworkViewID* b);
ManagedObject* NetworkMessageInfoNullNetworkView();

void BitStreamSerializeb(ScriptBitStream* self, int32_t* value);
void BitStreamSerializec(ScriptBitStream* self, uint16_t* value);
void BitStreamSerializes(ScriptBitStream* self, int16_t* value);
void BitStreamSerializei(ScriptBitStream* self, int32_t* value);
void BitStreamSerializef(ScriptBitStream* self, float* value, float maxDelta);
void BitStreamInternalCallSerializeq(ScriptBitStream* self, Quaternionf* value, float maxDelta);
void BitStreamInternalCallSerializev(ScriptBitStream* self, Vector3f* value, float maxDelta);
void BitStreamInternalCallSerializen(ScriptBitStream* self, ScriptNetworkViewID* value);
Bool BitStreamGetIsReading(ScriptBitStream* self);
Bool BitStreamGetIsWriting(ScriptBitStream* self);
void BitStreamSerialize(ScriptBitStream* self, ManagedString** value);
