#include "Runtime/ScriptingAPI/NetworkBindings.h"

#include <cstdarg>
#include <string>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/ManagedExceptionRaise.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Network/NetworkLocalAddress.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStatePacker.h"
#include "Runtime/Network/NetworkView.h"

namespace
{
NetworkViewID FromManaged(const QuarnEngine::NetworkViewID* id)
{
    if (id == nullptr)
        return NetworkViewID();
    return NetworkViewID(static_cast<uint32_t>(id->a), static_cast<uint32_t>(id->b), static_cast<uint32_t>(id->c));
}

ManagedString* Text(const std::string& text)
{
    return ManagedStringFromUtf8(text.c_str());
}

[[noreturn]] void RaiseMissingPacker(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseNullReferenceExceptionV(format, arguments);
}

NetworkStatePacker& PackerOf(QuarnEngine::BitStream* self)
{
    if (self == nullptr || self->m_Ptr == nullptr)
        RaiseMissingPacker("%s", "CHECK_PTR");
    return *static_cast<NetworkStatePacker*>(self->m_Ptr);
}
}  // namespace

ManagedString* NetworkPlayerInternalGetIPAddress(int32_t index)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return Text(manager != nullptr ? manager->GetPlayerIPAddress(index) : std::string());
}

int32_t NetworkPlayerInternalGetPort(int32_t index)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPlayerPort(index) : 0;
}

ManagedString* NetworkPlayerInternalGetExternalIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return Text(manager != nullptr ? manager->GetExternalIP() : std::string());
}

int32_t NetworkPlayerInternalGetExternalPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetExternalPort() : 0;
}

ManagedString* NetworkPlayerInternalGetLocalIP()
{
    return Text(GetLocalIP());
}

int32_t NetworkPlayerInternalGetLocalPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetLocalPort() : 0;
}

int32_t NetworkPlayerInternalGetPlayerIndex()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPlayerID() : kNoPlayerIndex;
}

ManagedString* NetworkPlayerInternalGetGUID(int32_t index)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return Text(manager != nullptr ? manager->GetPlayerGUID(index) : std::string("0"));
}

ManagedString* NetworkPlayerInternalGetLocalGUID()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return Text(manager != nullptr ? manager->GetLocalGUID() : std::string("0"));
}

ManagedObject* NetworkViewInternalCallFind(QuarnEngine::NetworkViewID* id)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return nullptr;
    NetworkView* view = dynamic_cast<NetworkView*>(manager->FindNetworkView(FromManaged(id)));
    return view != nullptr ? ManagedWrapperForObject(view) : nullptr;
}

void NetworkViewIDInternalGetUnassigned(QuarnEngine::NetworkViewID* out)
{
    if (out != nullptr)
        *out = QuarnEngine::NetworkViewID{0, 0, 0};
}

Bool NetworkViewIDInternalCallIsMine(QuarnEngine::NetworkViewID* id)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return Bool{static_cast<uint8_t>(manager != nullptr && manager->WasViewIdAllocatedByMe(FromManaged(id)) ? 1 : 0)};
}

void NetworkViewIDInternalCallGetOwner(QuarnEngine::NetworkViewID* id, QuarnEngine::NetworkPlayer* out)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (out != nullptr)
        out->index = manager != nullptr ? manager->GetOwner(FromManaged(id)) : kNoPlayerIndex;
}

ManagedString* NetworkViewIDInternalCallGetString(QuarnEngine::NetworkViewID* id)
{
    return Text(FromManaged(id).ToString());
}

Bool NetworkViewIDInternalCallCompare(QuarnEngine::NetworkViewID* a, QuarnEngine::NetworkViewID* b)
{
    return Bool{static_cast<uint8_t>(FromManaged(a) == FromManaged(b) ? 1 : 0)};
}

ManagedObject* NetworkMessageInfoNullNetworkView()
{
    return nullptr;
}

void BitStreamSerializeb(QuarnEngine::BitStream* self, int32_t* value)
{
    NetworkStatePacker& packer = PackerOf(self);
    bool flag = *value != 0;
    packer.Serialize(flag);
    *value = flag ? 1 : 0;
}

void BitStreamSerializec(QuarnEngine::BitStream* self, uint16_t* value)
{
    NetworkStatePacker& packer = PackerOf(self);
    char low = static_cast<char>(*value & 0xFF);
    packer.Serialize(low);
    if (packer.IsReading())
        *value = static_cast<uint16_t>((*value & 0xFF00u) | static_cast<uint8_t>(low));
}

void BitStreamSerializes(QuarnEngine::BitStream* self, int16_t* value)
{
    PackerOf(self).Serialize(*value);
}

void BitStreamSerializei(QuarnEngine::BitStream* self, int32_t* value)
{
    PackerOf(self).Serialize(*value);
}

void BitStreamSerializef(QuarnEngine::BitStream* self, float* value, float maxDelta)
{
    PackerOf(self).Serialize(*value, maxDelta);
}

void BitStreamInternalCallSerializeq(QuarnEngine::BitStream* self, QuarnEngine::Quaternion* value, float maxDelta)
{
    NetworkStatePacker& packer = PackerOf(self);
    Quaternionf q(value->x, value->y, value->z, value->w);
    packer.Serialize(q, maxDelta);
    *value = QuarnEngine::Quaternion{q.x, q.y, q.z, q.w};
}

void BitStreamInternalCallSerializev(QuarnEngine::BitStream* self, QuarnEngine::Vector3* value, float maxDelta)
{
    NetworkStatePacker& packer = PackerOf(self);
    Vector3f v(value->x, value->y, value->z);
    packer.Serialize(v, maxDelta);
    value->x = v.x;
    value->y = v.y;
    value->z = v.z;
}

void BitStreamInternalCallSerializen(QuarnEngine::BitStream* self, QuarnEngine::NetworkViewID* value)
{
    NetworkStatePacker& packer = PackerOf(self);
    NetworkViewID id = FromManaged(value);
    packer.Serialize(id);
    *value = QuarnEngine::NetworkViewID{static_cast<int32_t>(id.levelPrefix), static_cast<int32_t>(id.id),
                                        static_cast<int32_t>(id.type)};
}

Bool BitStreamGetIsReading(QuarnEngine::BitStream* self)
{
    return Bool{static_cast<uint8_t>(PackerOf(self).IsReading() ? 1 : 0)};
}

Bool BitStreamGetIsWriting(QuarnEngine::BitStream* self)
{
    return Bool{static_cast<uint8_t>(PackerOf(self).IsWriting() ? 1 : 0)};
}

void BitStreamSerialize(QuarnEngine::BitStream* self, ManagedString** value)
{
    NetworkStatePacker& packer = PackerOf(self);
    std::string text = packer.IsWriting() ? ManagedStringArgToUtf8Copy(*value) : std::string();
    packer.Serialize(text);
    if (packer.IsReading())
        *value = Text(text);
}
