/*
 * Turns calls on managed animator and clip wrappers into calls on the native objects, and shapes
 * the answers as plain values, records, arrays or wrappers. The setters that take a name go
 * through the same hashing helper as the script's own hash call, so both give one number for one
 * name. The current and next forms of the state query share a helper and differ by one flag, and
 * so do those of the clip query. Nothing is remembered between calls.
 */
#include "Runtime/ScriptingAPI/AnimatorBindings.h"

#include <cstring>
#include <string>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Bindings/AnimationScriptClasses.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Mono/ScriptingObjectServices.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

namespace
{
// Two paths, one result: the short path must hash exactly the bytes the UTF-8 conversion would
// give, or a name's hash would depend on its length. A null name gives the same 0 as an empty one.
int32_t HashOf(ManagedString* name)
{
    if (IsNullManagedString(name))
        return 0;
    // Parameter and state names are short ASCII nearly always: their UTF-8
    // bytes are their code units, hashed from a buffer on the stack.
    constexpr int32_t kShortName = 64;
    const int32_t length = name->Length();
    if (length <= kShortName)
    {
        // Has no terminator: the length is passed along, so a name of exactly 64 characters still
        // fits.
        char bytes[kShortName];
        const char16_t* chars = name->Chars();
        int32_t i = 0;
        // Stops at the first code unit that is not ASCII. For "Läuft" it stops with i at 1, which
        // is not the length 5, so the partial copy is dropped and the whole name is converted
        // below.
        for (; i < length && chars[i] < 0x80; ++i)
            bytes[i] = static_cast<char>(chars[i]);
        if (i == length)
            return Animator::StringToHash(bytes, static_cast<size_t>(length));
    }
    const std::string bytes = StringArgument(name);
    return Animator::StringToHash(bytes.data(), bytes.size());
}

AnimatorStateInfo StateInfoOf(ManagedObject* self, int32_t layer, bool next)
{
    Animator& animator = RequireNativeObject<Animator>(self);
    AnimatorStateInfo info;
    std::memset(&info, 0, sizeof(info));
    // A failed query may have written part of the record, so it is cleared again to give scripts
    // all zeros.
    if (!animator.GetAnimatorStateInfo(layer, next, info))
        std::memset(&info, 0, sizeof(info));
    return info;
}

// The script's array, entry by entry; a clip neither live nor loadable any
// more is instance ID 0.
ManagedArray* ClipInfosOf(ManagedObject* self, int32_t layer, bool next)
{
    Animator& animator = RequireNativeObject<Animator>(self);
    dynamic_array<AnimatorClipInfo> clips(kMemTempAlloc);
    animator.GetAnimatorClipInfo(layer, next, clips);
    // (The engine's API assembly always has the class: an assembly without
    // it gets no array.)
    ManagedClass* element = AnimationScriptClassTable::Class(AnimationScriptClasses::kAnimatorClipInfo);
    if (element == nullptr)
        return nullptr;
    ManagedArray* array = ManagedArrayNew(element, static_cast<int32_t>(clips.size()));
    // The step between entries is the managed class's element size, while the copy below takes the
    // native record's size; the two layouts must agree.
    const int32_t size = ManagedClassElementSize(element);
    for (size_t i = 0; i < clips.size(); ++i)
    {
        // The ID is cleared in a copy, which leaves the rest of the entry, such as its weight, as
        // the animator reported it.
        AnimatorClipInfo entry = clips[i];
        if (!DoesObjectWithInstanceIDExist(entry.m_ClipInstanceID))
            entry.m_ClipInstanceID = kInstanceIDNone;
        std::memcpy(ManagedArrayElementAddress(array, static_cast<int32_t>(i), size), &entry, sizeof(entry));
    }
    return array;
}
}  // namespace

int32_t AnimatorStringToHash(ManagedString* name)
{
    return HashOf(name);
}

void AnimatorSetBoolString(ManagedObject* self, ManagedString* name, Bool value)
{
    // Unwrapped before the name is hashed, so a bad animator raises whatever the name is. A null
    // name does not raise here: it goes on as hash 0.
    Animator& animator = RequireNativeObject<Animator>(self);
    animator.SetBoolByHash(HashOf(name), BoolArgument(value));
}

void AnimatorSetTriggerString(ManagedObject* self, ManagedString* name)
{
    Animator& animator = RequireNativeObject<Animator>(self);
    animator.SetTriggerByHash(HashOf(name));
}

void AnimatorResetTriggerString(ManagedObject* self, ManagedString* name)
{
    Animator& animator = RequireNativeObject<Animator>(self);
    animator.ResetTriggerByHash(HashOf(name));
}

int32_t AnimatorGetLayerCount(ManagedObject* self)
{
    return RequireNativeObject<Animator>(self).GetLayerCount();
}

float AnimatorGetLayerWeight(ManagedObject* self, int32_t layerIndex)
{
    return RequireNativeObject<Animator>(self).GetLayerWeight(layerIndex);
}

AnimatorStateInfo AnimatorGetCurrentAnimatorStateInfo(ManagedObject* self, int32_t layerIndex)
{
    return StateInfoOf(self, layerIndex, false);
}

AnimatorStateInfo AnimatorGetNextAnimatorStateInfo(ManagedObject* self, int32_t layerIndex)
{
    return StateInfoOf(self, layerIndex, true);
}

ManagedArray* AnimatorGetCurrentAnimatorClipInfo(ManagedObject* self, int32_t layerIndex)
{
    return ClipInfosOf(self, layerIndex, false);
}

ManagedArray* AnimatorGetNextAnimatorClipInfo(ManagedObject* self, int32_t layerIndex)
{
    return ClipInfosOf(self, layerIndex, true);
}

void AnimatorPlayInFixedTime(ManagedObject* self, int32_t stateNameHash, int32_t layer, float fixedTime)
{
    RequireNativeObject<Animator>(self).PlayStateFixed(stateNameHash, layer, fixedTime);
}

void AnimatorPlay(ManagedObject* self, int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    RequireNativeObject<Animator>(self).PlayState(stateNameHash, layer, normalizedTime);
}

ManagedObject* AnimatorGetRuntimeAnimatorController(ManagedObject* self)
{
    return ObjectResult(RequireNativeObject<Animator>(self).GetController());
}

float AnimationClipGetLength(ManagedObject* self)
{
    return RequireNativeObject<AnimationClip>(self).ClipLength();
}

ManagedObject* AnimatorClipInfoClipInstanceToScriptingObject(int32_t instanceID)
{
    // Answered before the lookup, so the ID that stands for no clip never starts a search or a
    // load.
    if (instanceID == 0)
        return nullptr;
    return ObjectResult(FindLiveObjectByInstanceID(InstanceID(instanceID)));
}
