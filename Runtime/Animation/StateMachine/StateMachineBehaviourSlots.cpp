/*
 * Fills the script method slots of state machine behaviours, pairing each message name with a
 * checker that decides which script method may serve it. Registration walks the two name tables in
 * order from kSlotFirstAnimatorSlot, so a name's position gives its slot number. A checker takes
 * the method found by name, looks it up again below StateMachineBehaviour and accepts it only if
 * its parameter count and classes fit the message's form. A null result means the class has no
 * usable handler.
 */
#include "Runtime/Animation/StateMachine/StateMachineBehaviourSlots.h"

#include "Runtime/Animation/Bindings/AnimationScriptClasses.h"
#include "Runtime/Animation/Playables/AnimationPlayable.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedClassLookup.h"
#include "Runtime/Mono/ManagedMethodLookup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"

namespace
{
// Position fixes the slot: with five names here from 22 on, the next table starts at 27.
const char* const kStateSlotNames[] = {"OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove", "OnStateIK"};
const char* const kStateMachineSlotNames[] = {"OnStateMachineEnter", "OnStateMachineExit"};

ManagedClass* Int32Class()
{
    // Null without a scripting manager, which makes ParametersAre refuse the handler.
    const ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->GetCommonClasses().int32 : nullptr;
}

// Whether the method's parameters are exactly these classes.
bool ParametersAre(ManagedMethod* method, ManagedClass* const* expected, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // A null expected class counts as a mismatch, so an unresolved class can't match a
        // parameter whose own class comes back null.
        if (expected[i] == nullptr || ManagedClassFromType(ManagedMethodGetParameterType(method, i)) != expected[i])
            return false;
    }
    return true;
}

// The handler itself: the name looked up again below StateMachineBehaviour,
// whose empty handlers are not the script's.
ManagedMethod* FindHandler(ManagedMethod* method, ManagedClass* klass)
{
    if (method == nullptr || klass == nullptr)
        return nullptr;
    return FindManagedMethodInHierarchy(ManagedMethodGetName(method), klass, GetCoreManagedClasses().stateMachineBehaviour);
}
}  // namespace

ManagedMethod* CheckStateMessageMethod(ManagedMethod* method, ManagedClass* klass, InstanceID)
{
    ManagedMethod* handler = FindHandler(method, klass);
    if (handler == nullptr)
        return nullptr;
    ManagedClass* const expected[] = {GetCoreManagedClasses().animator,
                                      AnimationScriptClassTable::Class(AnimationScriptClasses::kAnimatorStateInfo),
                                      Int32Class(), GetAnimationPlayableClass(kAnimatorControllerPlayableClass)};
    // A handler of any other parameter count could not take the standard
    // arguments: it counts as absent.
    const int count = ManagedMethodParameterCount(handler);
    // The count decides how much of the list is compared: 3 leaves out the trailing playable, 4
    // includes it. It must not exceed the four entries of expected.
    if (count == 3 || count == 4)
        return ParametersAre(handler, expected, count) ? handler : nullptr;
    return nullptr;
}

ManagedMethod* CheckStateMachineMessageMethod(ManagedMethod* method, ManagedClass* klass, InstanceID)
{
    ManagedMethod* handler = FindHandler(method, klass);
    if (handler == nullptr)
        return nullptr;
    ManagedClass* const expected[] = {GetCoreManagedClasses().animator, Int32Class(),
                                      GetAnimationPlayableClass(kAnimatorControllerPlayableClass)};
    const int count = ManagedMethodParameterCount(handler);
    if (count == 2 || count == 3)
        return ParametersAre(handler, expected, count) ? handler : nullptr;
    return nullptr;
}

void RegisterStateMachineBehaviourSlots()
{
    int slot = kSlotFirstAnimatorSlot;
    for (const char* name : kStateSlotNames)
        RegisterScriptMessageSlot(slot++, &CheckStateMessageMethod, name);
    for (const char* name : kStateMachineSlotNames)
        RegisterScriptMessageSlot(slot++, &CheckStateMachineMessageMethod, name);
}

void UnregisterStateMachineBehaviourSlots()
{
    // Runs up to kScriptMethodSlotCount rather than over the name tables, so every slot from the
    // first animator one on is emptied.
    for (int slot = kSlotFirstAnimatorSlot; slot < kScriptMethodSlotCount; ++slot)
        RegisterScriptMessageSlot(slot, nullptr, nullptr);
}

void RegisterStateMachineBehaviourModule()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The Contains checks keep a repeated call from registering either function twice.
    if (!callbacks.initializedModule.Contains(&RegisterStateMachineBehaviourSlots))
        callbacks.initializedModule.Register(&RegisterStateMachineBehaviourSlots);
    if (!callbacks.cleanupModule.Contains(&UnregisterStateMachineBehaviourSlots))
        callbacks.cleanupModule.Register(&UnregisterStateMachineBehaviourSlots);
}
