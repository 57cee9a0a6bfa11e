// The view's side of calls: one handler registered under every name of a
// script method marked RPC finds the view of the call's view ID, relays the
// call as the manager does and calls the method on the first script of the
// view's game object that takes it, its arguments decoded by the method's
// parameter types.
//
// A call's arguments: the view ID (bit form), the 3-bit mode, for mode 3 a
// bit that asks the server to pass the call on to the player whose int32
// index follows, then the values.

#include <cstring>
#include <set>
#include <string>

#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/Net/NetPeer.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStatePacker.h"
#include "Runtime/Network/NetworkView.h"

namespace
{
// Sizes the argument arrays in InvokeRPCMethod; a method with more parameters is refused there
// before anything is decoded.
const int kMaximumParameters = 10;

// The names of every script method marked RPC seen so far; a manager made
// later registers them with its peer too.
std::set<std::string>& KnownCallNames()
{
    // Built on first use, so it is ready however early a script class is loaded. A name marked in
    // several classes is kept once.
    static std::set<std::string> names;
    return names;
}

void RegisterCallName(const char* name, ManagedMethod*)
{
    if (name == nullptr || *name == 0)
        return;
    // The name is kept even when there is no manager yet; RegisterKnownNetworkCalls hands it to a
    // later peer. The method itself is not kept, because CallRPCOnScripts looks it up by name on
    // the scripts of the view that is called.
    KnownCallNames().insert(name);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->GetPeer()->RegisterAsRemoteProcedureCall(name, &NetworkView::HandleRPC, nullptr);
}

// The size of one element of an array argument; 0 for an element class no
// call carries.
int ArrayElementSize(const ManagedClass* element, const CoreManagedClasses& core, const CommonManagedClasses& common)
{
    // Has to come first: a class that was not found is null in `core`, and a null element would
    // match it below.
    if (element == nullptr)
        return 0;
    if (element == common.boolean || element == common.byteClass)
        return 1;
    if (element == common.int32 || element == common.single || element == core.networkPlayer)
        return 4;
    if (element == core.networkViewID || element == core.vector3)
        return 12;
    if (element == core.quaternion)
        return 16;
    // Strings end up here too, so a string can be an argument but an array of strings cannot.
    return 0;
}
}  // namespace

void InstallNetworkCallRegistration()
{
    SetRPCMethodCallback(&RegisterCallName);
}

// Compares the installed callback with this file's own, so it is false again once another callback
// takes its place.
bool IsNetworkCallRegistrationInstalled()
{
    return GetRPCMethodCallback() == &RegisterCallName;
}

void RegisterKnownNetworkCalls(RakNet::RakPeerInterface& peer)
{
    for (const std::string& name : KnownCallNames())
        peer.RegisterAsRemoteProcedureCall(name.c_str(), &NetworkView::HandleRPC, nullptr);
}

// Runs for each arriving call, whatever its name. It reads the header, then either passes the call
// on to one player or relays it and runs it here. Each refusal logs and returns before any script
// code runs; only a missing manager or call returns silently.
void NetworkView::HandleRPC(RakNet::RPCParameters* call)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || call == nullptr)
        return;
    const char* name = call->functionName;
    // Wraps the received bytes without copying them, so the stream must not outlive the call. Bits
    // are rounded up to bytes: 19 bits need (19 + 7) / 8 = 3.
    RakNet::BitStream arguments(call->input, (call->numberOfBitsOfData + 7) / 8, false);
    // Sets the end to the exact bit count. Otherwise the padding of the last byte would count as
    // unread data, 5 bits too many for a 19-bit call, and the checks on unread bits would be off.
    arguments.SetWriteOffset(call->numberOfBitsOfData);
    NetworkViewID viewID;
    uint8_t mode = 0;
    if (!viewID.Read(arguments) || !arguments.ReadBits(&mode, 3, true))
    {
        NetworkError("Received a malformed RPC '%s' from %s", name, call->sender.ToString().c_str());
        return;
    }
    NetworkLog("Received RPC '%s'- mode %d - sender %s", name, mode & kRPCReceiverMask, call->sender.ToString().c_str());
    // Only a sender that already has a player index may call scripts or have a call relayed.
    if (manager->GetPlayerIndex(call->sender) == kNoPlayerIndex)
    {
        NetworkError("RPC '%s' from %s was ignored: the sender is not connected", name, call->sender.ToString().c_str());
        return;
    }
    const RakNet::Time* timestamp = call->hasTimestamp ? &call->remoteTimestamp : nullptr;
    // A mode 3 call that ends after the mode has no pass-on bit and is treated as meant for this
    // machine.
    if ((mode & kRPCReceiverMask) == kRPCSpecificPlayer && arguments.GetNumberOfUnreadBits() > 0)
    {
        bool passOn = false;
        arguments.Read(passOn);
        if (passOn)
        {
            int32_t target = 0;
            // Only a server can pass a call on; the same request arriving at a client is dropped.
            if (!arguments.Read(target) || !manager->IsServer())
            {
                NetworkError("RPC '%s' from %s for one player was ignored", name, call->sender.ToString().c_str());
                return;
            }
            NetworkLog("Relay RPC to specifc target - player ID %s", std::to_string(target).c_str());
            // The extra 15 bytes leave ample room for the new header, which takes at most 32 + 3 +
            // 1 = 36 bits.
            RakNet::BitStream out((call->numberOfBitsOfData + 7) / 8 + 15);
            viewID.Write(out);
            out.WriteBits(&mode, 3, true);
            // A 0 bit replaces the 1 bit and the target index, so the receiving player runs the
            // call itself instead of asking for it to be passed on again.
            out.Write0();
            out.Write(arguments);
            manager->SendRPCToPlayer(name, &out, target);
            return;
        }
    }
    NetworkView* view = dynamic_cast<NetworkView*>(manager->FindNetworkView(viewID));
    if (view == nullptr)
    {
        NetworkError("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name,
                     viewID.ToString().c_str());
        return;
    }
    // The group is known only from the view, so this check has to wait until the view is found. A
    // refused call is neither relayed nor run.
    if (!manager->MayReceiveGroup(call->sender, view->GetGroup()))
    {
        NetworkInfo("RPC %s is ignored since the group of the network view is disabled.", name);
        return;
    }
    // The relay gets the call from its first bit, header included, while the scripts need it from
    // the first value. The offset is therefore saved before the rewind and set again after the
    // relay, which may have moved it.
    const RakNet::BitSize_t values = arguments.GetReadOffset();
    arguments.ResetReadPointer();
    manager->RelayRPC(name, mode, viewID, view->GetGroup(), timestamp, call->sender, arguments);
    arguments.SetReadOffset(values);
    view->CallRPCOnScripts(name, arguments, call->sender, viewID, timestamp);
}

// Expects `arguments` to stand at the first value. Goes through the game object's scripts in
// component order and stops at the first that runs the method without an exception; a script whose
// parameters do not fit, or whose method throws, lets the next one try.
void NetworkView::CallRPCOnScripts(const char* name, RakNet::BitStream& arguments, const RakNet::SystemAddress& sender,
                                   const NetworkViewID& viewID, const RakNet::Time* timestamp)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    ManagedClass* rpc = GetCoreManagedClasses().rpc;
    const RakNet::BitSize_t start = arguments.GetReadOffset();
    bool found = false;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != CLASS_MonoBehaviour)
            continue;
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(&gameObject->GetComponentAtIndex(i));
        if (behaviour == nullptr)
            continue;
        ManagedClass* klass = behaviour->GetInstance() != nullptr ? behaviour->GetManagedClass() : nullptr;
        // The -1 accepts any number of parameters; whether they fit the values is found out while
        // decoding.
        ManagedMethod* method = klass != nullptr ? ManagedClassFindMethod(klass, name, -1) : nullptr;
        if (method == nullptr)
        {
            // A script without an instance ends the whole call, even if a later script has the
            // method; one that merely lacks the method is passed over.
            if (klass == nullptr)
            {
                NetworkEngineError(this, "RPC call failed because the script couldn't be loaded. The function was '%s'.",
                                   name);
                return;
            }
            continue;
        }
        // Set before the attribute and argument checks, so that the error after the loop is logged
        // only when no script has the method. Other failures log their own error.
        found = true;
        // Checked per method, because a name registered for one class may also belong to an
        // unmarked method of another. If the attribute class itself is missing, every call is
        // refused.
        if (rpc == nullptr || !ManagedMethodHasAttribute(method, rpc))
        {
            NetworkEngineError(this,
                               "RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You "
                               "need to add the RPC attribute in front of the function declaration",
                               name, ManagedClassGetName(klass));
            return;
        }
        // An earlier script may have read some of the values before failing, so each attempt
        // starts again at the first.
        arguments.SetReadOffset(start);
        if (InvokeRPCMethod(*behaviour, method, arguments, sender, viewID, timestamp))
            return;
    }
    if (!found)
        NetworkEngineError(this, "RPC call failed because the function '%s' does not exist in any script attached to'%s'",
                           name, gameObject->GetName());
}

// Decodes one value per parameter, in declaration order, then invokes the method. The types are
// not in the stream, so the declaration alone decides how the bits are read. Returns false both
// when the arguments do not fit and when the method throws.
bool NetworkView::InvokeRPCMethod(MonoBehaviour& behaviour, ManagedMethod* method, RakNet::BitStream& arguments,
                                  const RakNet::SystemAddress& sender, const NetworkViewID& viewID,
                                  const RakNet::Time* timestamp)
{
    const CoreManagedClasses& core = GetCoreManagedClasses();
    MonoManager* scripting = GetMonoManagerPtr();
    NetworkManager* manager = GetNetworkManagerPtr();
    const int count = ManagedMethodParameterCount(method);
    // Guards all that follows: the parameter count must fit the arrays, and `common` is null
    // exactly when this is false, which is why the loop tests `matched` first.
    bool matched = scripting != nullptr && manager != nullptr && count <= kMaximumParameters;
    const CommonManagedClasses* common = matched ? &scripting->GetCommonClasses() : nullptr;

    // The decoded values stay on this stack frame (where the collector sees
    // the strings and arrays) until the call returns.
    alignas(8) uint8_t values[kMaximumParameters][24];
    // What the invoke takes for each parameter: the address of the slot for a value type, but the
    // object itself for a string or an array.
    void* pointers[kMaximumParameters] = {};
    NetworkStatePacker packer(&arguments, true);
    for (int i = 0; matched && i < count; ++i)
    {
        const ManagedType* type = mr::MethodGetParameterType(method, i);
        // Parameters passed by reference get no class here and so count as a mismatch.
        ManagedClass* klass = type != nullptr && !type->byRef ? mr::ClassFromType(type) : nullptr;
        void* slot = values[i];
        pointers[i] = slot;
        if (klass == nullptr)
            matched = false;
        else if (klass == common->boolean)
        {
            bool value = false;
            packer.Serialize(value);
            *static_cast<uint8_t*>(slot) = value ? 1 : 0;
        }
        else if (klass == common->int32 || klass == core.networkPlayer)
        {
            int32_t value = 0;
            packer.Serialize(value);
            std::memcpy(slot, &value, sizeof(value));
        }
        else if (klass == common->single)
        {
            float value = 0.0f;
            packer.Serialize(value, 0.0f);
            std::memcpy(slot, &value, sizeof(value));
        }
        else if (klass == common->string)
        {
            std::string value;
            packer.Serialize(value);
            // Replaces the slot address set above. The text goes over as a C string, so it ends at
            // the first zero character.
            pointers[i] = ManagedStringFromUtf8(value.c_str());
        }
        else if (klass == core.networkViewID)
        {
            NetworkViewID value;
            packer.Serialize(value);
            const ScriptViewID managed = ToScriptViewID(value);
            std::memcpy(slot, &managed, sizeof(managed));
        }
        else if (core.vector3 != nullptr && klass == core.vector3)
        {
            Vector3f value(0.0f, 0.0f, 0.0f);
            packer.Serialize(value, 0.0f);
            // Copied by component, so the slot holds x, y, z in that order whatever the layout of
            // the native type.
            const float xyz[3] = {value.x, value.y, value.z};
            std::memcpy(slot, xyz, sizeof(xyz));
        }
        else if (core.quaternion != nullptr && klass == core.quaternion)
        {
            Quaternionf value(0.0f, 0.0f, 0.0f, 1.0f);
            packer.Serialize(value, 0.0f);
            const float xyzw[4] = {value.x, value.y, value.z, value.w};
            std::memcpy(slot, xyzw, sizeof(xyzw));
        }
        else if (klass == core.networkMessageInfo)
        {
            // Takes nothing from the stream: it is built from the call's time, sender and view, so
            // a method may declare it at any position and the caller sends no value for it.
            // Milliseconds become seconds, 2500 giving 2.5, and a call without a timestamp gets 0.
            const ScriptMessageInfo info{timestamp != nullptr ? static_cast<double>(*timestamp) / 1000.0 : 0.0,
                                         manager->GetPlayerIndex(sender), ToScriptViewID(m_ViewID)};
            std::memcpy(slot, &info, sizeof(info));
        }
        else if (type->kind == kManagedTypeSZArray)
        {
            ManagedClass* element = mr::TypeGetElementClass(type);
            // The size serves twice, for the length check and for the raw read, so it must equal
            // the managed element's size. For 100 vectors the check asks for 100 * 12 * 8 = 9600
            // unread bits; it is done in 64 bits so that a huge length cannot wrap.
            const int size = ArrayElementSize(element, core, *common);
            int32_t length = 0;
            packer.Serialize(length);
            // A count the arguments cannot hold is refused before the array
            // is made.
            if (size == 0 || !packer.NoError() || length < 0 ||
                static_cast<uint64_t>(length) * size * 8 > arguments.GetNumberOfUnreadBits())
                matched = false;
            else
            {
                ManagedArray* array = ManagedArrayNew(element, length);
                if (array == nullptr)
                    matched = false;
                else
                {
                    // Reads all elements as one block straight into the array's storage. An empty
                    // array has no element 0 to take the address of, so the read is skipped and
                    // the method gets an empty array, not null.
                    if (length > 0)
                        packer.Serialize(static_cast<char*>(ManagedArrayElementAddress(array, 0, size)), length * size);
                    pointers[i] = array;
                }
            }
        }
        else
            matched = false;
    }
    ManagedObject* instance = behaviour.GetInstance();
    // The packer's error state is checked once for all parameters, so values decoded from a stream
    // that ran out never reach the method. Bits left over are no error: a method may take fewer
    // values than were sent.
    if (!matched || !packer.NoError() || instance == nullptr)
    {
        NetworkEngineError(this,
                           "Failed to invoke arriving RPC method because the parameters didn't match the function "
                           "declaration. '%s' of '%s'.",
                           ManagedMethodGetName(method), behaviour.GetScriptClassName().c_str());
        return false;
    }
    ManagedObject* exception = nullptr;
    ManagedObject* result =
        mr::RuntimeInvoke(method, mr::ObjectInvokeTarget(method, instance), pointers, count, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, behaviour.GetInstanceID());
        return false;
    }
    // A method that returns an enumerator goes on as a coroutine of the script; one that returns
    // nothing gives null here.
    if (result != nullptr)
        behaviour.StartCoroutineFromEnumerator(method, result);
    return true;
}

// Builds the call in the form HandleRPC reads, sends it according to this machine's role, and runs
// it here too if the mode includes this machine. True means it was handed on or run here, not that
// anyone received it.
bool NetworkView::SendRPC(const char* name, int32_t mode, const RakNet::BitStream& values, NetworkPlayer target)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || name == nullptr || *name == 0)
        return false;
    const int32_t receivers = mode & kRPCReceiverMask;
    // Keeps only the bits that fit the 3-bit field; others in `mode` are dropped.
    const uint8_t modeBits = static_cast<uint8_t>(mode & (kRPCReceiverMask | kRPCBuffered));
    RakNet::BitStream call;
    m_ViewID.Write(call);
    call.WriteBits(&modeBits, 3, true);
    if (receivers == kRPCSpecificPlayer)
    {
        // A client asks the server to pass the call on; the server sends it
        // to the player itself.
        if (manager->IsClient())
        {
            call.Write1();
            call.Write(static_cast<int32_t>(target));
        }
        else
            call.Write0();
    }
    // Marks where the values begin, for the local run at the end.
    const RakNet::BitSize_t header = call.GetWriteOffset();
    call.WriteBits(values.GetData(), values.GetNumberOfBitsUsed(), false);
    NetworkLog("Sending RPC '%s' - mode %d - view ID '%s'", name, receivers, m_ViewID.ToString().c_str());

    // kRPCAll runs here in any role, even without a connection. kRPCServer runs here only on the
    // server; a client sends it instead.
    const bool runHere = receivers == kRPCAll || (receivers == kRPCServer && manager->IsServer());
    bool sent = false;
    if (manager->IsServer())
    {
        const RakNet::Time now = RakNet::GetTime();
        if (receivers == kRPCOthers || receivers == kRPCAll)
            manager->BroadcastRPC(name, &call, RakNet::HIGH_PRIORITY, RakNet::UNASSIGNED_SYSTEM_ADDRESS, &now, m_Group);
        else if (receivers == kRPCSpecificPlayer)
            manager->SendRPCToPlayer(name, &call, target);
        // A buffered call is kept whole, header included. Calls to one player or to the server
        // alone are never kept.
        if ((mode & kRPCBuffered) != 0 && receivers != kRPCSpecificPlayer && receivers != kRPCServer)
            manager->AddRPCToBuffer(name, manager->GetPlayerID(), m_ViewID, m_Group, call);
        sent = true;
    }
    else if (manager->IsClient())
    {
        const RakNet::Time now = RakNet::GetTime();
        // A client sends to the server alone, whatever the receivers; HandleRPC there does the
        // relaying.
        if (!manager->GetPeer()->RPC(name, &call, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                                     manager->GetServerAddress(), false, &now))
            NetworkError("Couldn't send RPC function '%s'\n", name);
        else
            sent = true;
    }
    else if (!runHere)
    {
        NetworkError("Can't send RPC function '%s' since no connection was started", name);
        return false;
    }
    if (runHere)
    {
        // Skips the header, as CallRPCOnScripts expects. The local run comes after the send, so
        // calls made by the script itself are sent after this one.
        call.SetReadOffset(header);
        const RakNet::Time now = RakNet::GetTime();
        CallRPCOnScripts(name, call, manager->GetPlayerAddress(), m_ViewID, &now);
        sent = true;
    }
    return sent;
}
