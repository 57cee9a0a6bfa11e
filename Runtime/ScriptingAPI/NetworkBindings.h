// Native bodies of the multiplayer layer's scripting classes: NetworkPlayer
// (a player's address, port and GUID, this peer's own), NetworkViewID
// (unassigned, owner, mine, text, equality), NetworkView.Find,
// NetworkMessageInfo.NullNetworkView, and BitStream, the stream a script's
// OnSerializeNetworkView reads or writes through the view's packer (a
// stream whose packer is gone raises NullReferenceException "CHECK_PTR").
// Main thread only.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

ManagedString* NetworkPlayerInternalGetIPAddress(int32_t index);
int32_t NetworkPlayerInternalGetPort(int32_t index);
ManagedString* NetworkPlayerInternalGetExternalIP();
int32_t NetworkPlayerInternalGetExternalPort();
ManagedString* NetworkPlayerInternalGetLocalIP();
int32_t NetworkPlayerInternalGetLocalPort();
int32_t NetworkPlayerInternalGetPlayerIndex();
ManagedString* NetworkPlayerInternalGetGUID(int32_t index);
ManagedString* NetworkPlayerInternalGetLocalGUID();

ManagedObject* NetworkViewInternalCallFind(QuarnEngine::NetworkViewID* id);
void NetworkViewIDInternalGetUnassigned(QuarnEngine::NetworkViewID* out);
Bool NetworkViewIDInternalCallIsMine(QuarnEngine::NetworkViewID* id);
void NetworkViewIDInternalCallGetOwner(QuarnEngine::NetworkViewID* id, QuarnEngine::NetworkPlayer* out);
ManagedString* NetworkViewIDInternalCallGetString(QuarnEngine::NetworkViewID* id);
Bool NetworkViewIDInternalCallCompare(QuarnEngine::NetworkViewID* a, QuarnEngine::NetworkViewID* b);
ManagedObject* NetworkMessageInfoNullNetworkView();

void BitStreamSerializeb(QuarnEngine::BitStream* self, int32_t* value);
void BitStreamSerializec(QuarnEngine::BitStream* self, uint16_t* value);
void BitStreamSerializes(QuarnEngine::BitStream* self, int16_t* value);
void BitStreamSerializei(QuarnEngine::BitStream* self, int32_t* value);
void BitStreamSerializef(QuarnEngine::BitStream* self, float* value, float maxDelta);
void BitStreamInternalCallSerializeq(QuarnEngine::BitStream* self, QuarnEngine::Quaternion* value, float maxDelta);
void BitStreamInternalCallSerializev(QuarnEngine::BitStream* self, QuarnEngine::Vector3* value, float maxDelta);
void BitStreamInternalCallSerializen(QuarnEngine::BitStream* self, QuarnEngine::NetworkViewID* value);
Bool BitStreamGetIsReading(QuarnEngine::BitStream* self);
Bool BitStreamGetIsWriting(QuarnEngine::BitStream* self);
void BitStreamSerialize(QuarnEngine::BitStream* self, ManagedString** value);
