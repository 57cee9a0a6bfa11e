/*
 * Carries networking calls from scripts to the native manager, views and stream packers,
 * converting strings, view IDs and boxed values on the way. Calls that need the manager fetch it
 * each time and give a fixed answer when there is none. Stream calls all reach their packer
 * through PackerOf, and one Serialize call serves both directions: the packer's mode decides
 * whether the script's value is sent or replaced. RPC arguments take a separate path, packed by
 * their runtime class into a local bit stream that is handed to the view.
 */
#include "Runtime/ScriptingAPI/NetworkBindings.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/ManagedExceptionRaise.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"
#include "Runtime/Network/NetworkLocalAddress.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStatePacker.h"
#include "Runtime/Network/NetworkView.h"

namespace
{
// A null pointer becomes a default-constructed ID, so callers can pass a script's pointer on
// unchecked. The signed words are converted to unsigned without a range check: -1 is passed as
// 4294967295.
NetworkViewID FromManaged(const ScriptNetworkViewID* id)
{
    if (id == nullptr)
        return NetworkViewID();
    return NetworkViewID(static_cast<uint32_t>(id->levelPrefix), static_cast<uint32_t>(id->id),
                         static_cast<uint32_t>(id->type));
}

ManagedString* Text(const std::string& text)
{
    return ManagedStringFromUtf8(text.c_str());
}

// Does not return: the raise leaves the function, and PackerOf relies on that when it dereferences
// the pointer straight after its check.
[[noreturn]] void RaiseMissingPacker(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseNullReferenceExceptionV(format, arguments);
}

NetworkStatePacker& PackerOf(ScriptBitStream* self)
{
    // Only null is detected, so m_Ptr has to be cleared before the packer it points to is
    // destroyed.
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
    // The local address comes from a free function, so unlike the external one it is available
    // without a manager.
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
    // Without a manager this gives kNoPlayerIndex, the same answer as the owner query below, where
    // the port queries give 0.
    return manager != nullptr ? manager->GetPlayerID() : kNoPlayerIndex;
}

ManagedString* NetworkPlayerInternalGetGUID(int32_t index)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // The fallback is the text "0", not an empty string as for the addresses; the local GUID query
    // does the same.
    return Text(manager != nullptr ? manager->GetPlayerGUID(index) : std::string("0"));
}

ManagedString* NetworkPlayerInternalGetLocalGUID()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return Text(manager != nullptr ? manager->GetLocalGUID() : std::string("0"));
}

ManagedObject* NetworkViewInternalCallFind(ScriptNetworkViewID* id)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // The cast gives null both when no view was found and when the object found is not a
    // NetworkView, so either case returns null to the script.
    NetworkView* view = dynamic_cast<NetworkView*>(manager->FindNetworkView(FromManaged(id)));
    return view != nullptr ? ManagedWrapperForObject(view) : nullptr;
}

namespace
{
// One boxed argument of a call, written as the receiving side's decoder
// reads it for the parameter of that type; false for a type no call
// carries.
bool PackArgument(NetworkStatePacker& packer, ManagedObject* argument, const CoreManagedClasses& core,
                  const CommonManagedClasses& common)
{
    // A null argument has no class to choose an encoding by, so even a null string is refused.
    if (argument == nullptr)
        return false;
    ManagedClass* klass = ManagedObjectGetClass(argument);
    void* value = ManagedObjectUnbox(argument);
    // A NetworkPlayer is sent as the plain int32 index it holds, so it takes the same branch as an
    // int.
    if (klass == common.int32 || klass == core.networkPlayer)
    {
        int32_t number = 0;
        std::memcpy(&number, value, sizeof(number));
        packer.Serialize(number);
    }
    else if (klass == common.single)
    {
        float number = 0.0f;
        std::memcpy(&number, value, sizeof(number));
        packer.Serialize(number, 0.0f);
    }
    else if (klass == common.boolean)
    {
        bool flag = *static_cast<const uint8_t*>(value) != 0;
        packer.Serialize(flag);
    }
    else if (klass == common.string)
    {
        // A string is a reference object, so the argument itself is converted and the unboxed
        // pointer is not used.
        std::string text = ManagedStringToUtf8(reinterpret_cast<ManagedString*>(argument));
        // The text is a local copy because Serialize works on a variable it could also read into.
        packer.Serialize(text);
    }
    else if (core.vector3 != nullptr && klass == core.vector3)
    {
        // The null test in this condition, and in the quaternion's, keeps a class entry that was
        // not filled in from counting as a match.
        float xyz[3];
        std::memcpy(xyz, value, sizeof(xyz));
        Vector3f vector(xyz[0], xyz[1], xyz[2]);
        packer.Serialize(vector, 0.0f);
    }
    else if (core.quaternion != nullptr && klass == core.quaternion)
    {
        // The boxed quaternion is read as four consecutive floats in the order x, y, z, w.
        float xyzw[4];
        std::memcpy(xyzw, value, sizeof(xyzw));
        Quaternionf rotation(xyzw[0], xyzw[1], xyzw[2], xyzw[3]);
        packer.Serialize(rotation, 0.0f);
    }
    else if (klass == core.networkViewID)
    {
        ScriptNetworkViewID words;
        std::memcpy(&words, value, sizeof(words));
        NetworkViewID id = FromManaged(&words);
        packer.Serialize(id);
    }
    else
        return false;
    return true;
}
}  // namespace

void NetworkViewInternalRPC(ManagedObject* view, ManagedString* name, int32_t mode, ManagedArray* arguments)
{
    NetworkView& native = RequireNativeObject<NetworkView>(view);
    MonoManager* scripting = GetMonoManagerPtr();
    // Argument types are recognised by comparing with the manager's common classes, so without a
    // manager the call is dropped with no message.
    if (scripting == nullptr)
        return;
    const CoreManagedClasses& core = GetCoreManagedClasses();
    const CommonManagedClasses& common = scripting->GetCommonClasses();
    RakNet::BitStream values;
    // The packer writes into values, which is declared first and so is destroyed after it.
    NetworkStatePacker packer(&values, false);
    // A null array counts as no arguments: the loop is skipped and the RPC is still sent, with an
    // empty stream.
    const int32_t count = arguments != nullptr ? ManagedArrayLength(arguments) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        ManagedObject* argument = ManagedArrayGetReference(arguments, i);
        // Packing finishes before anything is sent. For the arguments (7, null) the 7 is already
        // in values when index 1 fails; the error names argument 1, counted from zero, and the
        // return discards the stream.
        if (!PackArgument(packer, argument, core, common))
        {
            NetworkError("RPC argument %d of type '%s' cannot be sent", i,
                         argument != nullptr ? ManagedClassGetName(ManagedObjectGetClass(argument)) : "null");
            return;
        }
    }
    // Neither the loop nor PackArgument adds a count or type tag, so the receiver depends on the
    // arguments' order and types matching its parameters.
    native.SendRPC(ManagedStringArgToUtf8(name).c_str(), mode, values);
}

void NetworkViewInternalGetViewID(ManagedObject* self, ScriptNetworkViewID* out)
{
    // The view is resolved before out is tested, so an invalid view is handled the same way even
    // when there is nowhere to write the ID.
    const NetworkViewID id = RequireNativeObject<NetworkView>(self).GetViewID();
    if (out != nullptr)
        *out = ScriptNetworkViewID{static_cast<int32_t>(id.levelPrefix), static_cast<int32_t>(id.id),
                                   static_cast<int32_t>(id.type)};
}

int32_t NetworkInternalInitializeServer(int32_t connections, int32_t port, ManagedString* bindAddress)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // A missing manager gives the same -1 as a failed start, so a script cannot tell the two
    // apart; Connect does likewise with -3.
    if (manager == nullptr)
        return -1;
    return manager->InitializeServer(connections, port, ManagedStringArgToUtf8(bindAddress).c_str());
}

int32_t NetworkInternalConnect(ManagedString* address, int32_t port)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return -3;
    return manager->Connect(ManagedStringArgToUtf8(address).c_str(), port);
}

void NetworkDisconnect(int32_t timeoutMs)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->Disconnect(timeoutMs, true);
}

int32_t NetworkGetPeerType()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? static_cast<int32_t>(manager->GetPeerType()) : static_cast<int32_t>(kDisconnected);
}

void NetworkViewIDInternalGetUnassigned(ScriptNetworkViewID* out)
{
    if (out != nullptr)
        *out = ScriptNetworkViewID{0, 0, 0};
}

Bool NetworkViewIDInternalCallIsMine(ScriptNetworkViewID* id)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // The manager is tested first, so without one no ID is looked up and the answer is false.
    return Bool{static_cast<uint8_t>(manager != nullptr && manager->WasViewIdAllocatedByMe(FromManaged(id)) ? 1 : 0)};
}

void NetworkViewIDInternalCallGetOwner(ScriptNetworkViewID* id, int32_t* outPlayer)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // A non-null outPlayer is written on both paths, so the script does not see a stale index.
    if (outPlayer != nullptr)
        *outPlayer = manager != nullptr ? manager->GetOwner(FromManaged(id)) : kNoPlayerIndex;
}

ManagedString* NetworkViewIDInternalCallGetString(ScriptNetworkViewID* id)
{
    return Text(FromManaged(id).ToString());
}

Bool NetworkViewIDInternalCallCompare(ScriptNetworkViewID* a, ScriptNetworkViewID* b)
{
    // Null pointers take part as default IDs and are not an error.
    return Bool{static_cast<uint8_t>(FromManaged(a) == FromManaged(b) ? 1 : 0)};
}

ManagedObject* NetworkMessageInfoNullNetworkView()
{
    return nullptr;
}

void BitStreamSerializeb(ScriptBitStream* self, int32_t* value)
{
    NetworkStatePacker& packer = PackerOf(self);
    // The script's flag is a 32-bit int, so it passes through a real bool. It is written back in
    // both directions, which normalises it: sending 5 leaves 1 in the variable.
    bool flag = *value != 0;
    packer.Serialize(flag);
    *value = flag ? 1 : 0;
}

void BitStreamSerializec(ScriptBitStream* self, uint16_t* value)
{
    NetworkStatePacker& packer = PackerOf(self);
    // Only the low byte of the 16-bit character travels, so 0x0141 is sent as 0x41.
    char low = static_cast<char>(*value & 0xFF);
    packer.Serialize(low);
    // Reading replaces the low byte and keeps the high one: 0x41 read into 0x0100 gives 0x0141.
    // The uint8_t cast prevents sign extension, which for a byte such as 0xE9 would overwrite the
    // high byte with ones where char is signed.
    if (packer.IsReading())
        *value = static_cast<uint16_t>((*value & 0xFF00u) | static_cast<uint8_t>(low));
}

void BitStreamSerializes(ScriptBitStream* self, int16_t* value)
{
    // The script's variable is passed directly, so a reading packer stores its result there; the
    // int, float, quaternion and vector calls work the same way.
    PackerOf(self).Serialize(*value);
}

void BitStreamSerializei(ScriptBitStream* self, int32_t* value)
{
    PackerOf(self).Serialize(*value);
}

void BitStreamSerializef(ScriptBitStream* self, float* value, float maxDelta)
{
    PackerOf(self).Serialize(*value, maxDelta);
}

void BitStreamInternalCallSerializeq(ScriptBitStream* self, Quaternionf* value, float maxDelta)
{
    PackerOf(self).Serialize(*value, maxDelta);
}

void BitStreamInternalCallSerializev(ScriptBitStream* self, Vector3f* value, float maxDelta)
{
    PackerOf(self).Serialize(*value, maxDelta);
}

void BitStreamInternalCallSerializen(ScriptBitStream* self, ScriptNetworkViewID* value)
{
    NetworkStatePacker& packer = PackerOf(self);
    // The packer needs its own ID type, so the value is converted to a local and all three words
    // are copied back afterwards, whichever way the stream runs.
    NetworkViewID id = FromManaged(value);
    packer.Serialize(id);
    *value = ScriptNetworkViewID{static_cast<int32_t>(id.levelPrefix), static_cast<int32_t>(id.id),
                                        static_cast<int32_t>(id.type)};
}

Bool BitStreamGetIsReading(ScriptBitStream* self)
{
    // A stream without a packer raises here and does not answer false, so a script cannot use this
    // call to test whether its stream is still usable.
    return Bool{static_cast<uint8_t>(PackerOf(self).IsReading() ? 1 : 0)};
}

Bool BitStreamGetIsWriting(ScriptBitStream* self)
{
    return Bool{static_cast<uint8_t>(PackerOf(self).IsWriting() ? 1 : 0)};
}

void BitStreamSerialize(ScriptBitStream* self, ManagedString** value)
{
    NetworkStatePacker& packer = PackerOf(self);
    // The script's string is converted only for writing; when reading, its old content is ignored
    // and the text starts empty.
    std::string text = packer.IsWriting() ? ManagedStringArgToUtf8Copy(*value) : std::string();
    packer.Serialize(text);
    // Reading points the script's reference at a newly made string, while writing leaves the
    // reference as it was.
    if (packer.IsReading())
        *value = Text(text);
}
