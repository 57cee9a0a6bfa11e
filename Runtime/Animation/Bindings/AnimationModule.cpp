/*
 * Creates the one MotariAnimation, hangs it and two functions into the engine's hooks, and undoes
 * this at clean-up. The object holds no data: bone and fence queries go on to the installed pose
 * access, registrations to the binding cache, and both answer false or null while their target is
 * absent. The callback lists filled by RegisterAnimationModule drive start-up and clean-up.
 */
#include "Runtime/Animation/Bindings/AnimationModule.h"

#include "Runtime/Animation/Bindings/AnimationEventDispatch.h"
#include "Runtime/Animation/Bindings/BindingCache.h"
#include "Runtime/Animation/Bindings/ClipSetBindings.h"
#include "Runtime/Animation/Clips/AnimationEvent.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/Services/ModuleInterfaces.h"

namespace
{
MotariAnimation* s_Module = nullptr;
// Borrowed: nothing here deletes it, so it must stay alive for as long as it is installed.
IAnimatorPoseAccess* s_PoseAccess = nullptr;

void AnimationModuleRegistered() {}
}  // namespace

IAnimatorPoseAccess* SetAnimatorPoseAccess(IAnimatorPoseAccess* access)
{
    // Handing back the previous access lets a caller restore it later.
    IAnimatorPoseAccess* previous = s_PoseAccess;
    s_PoseAccess = access;
    return previous;
}

IAnimatorPoseAccess* GetAnimatorPoseAccess()
{
    return s_PoseAccess;
}

bool MotariAnimation::ResolveSkeletonBones(Object* animator, const uint32_t* boneHashes, int32_t count,
                                           uint16_t* outBoneIndices)
{
    // Without an access the result is false and outBoneIndices is not written.
    return s_PoseAccess != nullptr && s_PoseAccess->ResolveSkeletonBones(animator, boneHashes, count, outBoneIndices);
}

JobFence* MotariAnimation::GetPoseReaderFence(Object* animator)
{
    return s_PoseAccess != nullptr ? s_PoseAccess->GetPoseReaderFence(animator) : nullptr;
}

bool MotariAnimation::RegisterBinding(int32_t classID, int32_t customKind, IAnimationBinding* binding)
{
    BindingCache* cache = GetBindingCache();
    return cache != nullptr && cache->RegisterBinding(classID, customKind, binding);
}

void MotariAnimation::RegisterCustomBinding(int32_t classID, int32_t customKind, IAnimationBinding* binding)
{
    // This form has no result, so a caller that must know whether the binding was accepted uses
    // RegisterBinding.
    RegisterBinding(classID, customKind, binding);
}

void MotariAnimation::UnregisterCustomBinding(int32_t classID, int32_t customKind, IAnimationBinding* binding)
{
    if (BindingCache* cache = GetBindingCache())
        cache->UnregisterBinding(classID, customKind, binding);
}

void InitializeAnimationModule()
{
    // A repeated start-up keeps the existing object and hooks.
    if (s_Module != nullptr)
        return;
    s_Module = QUARN_NEW_ALIGNED(MotariAnimation, kMemAnimation, 16)();
    SetIAnimation(s_Module);
    SetAnimationModuleInterface(s_Module);
    SetAnimationEventDispatcher(&DispatchAnimationEvent);
    SetControllerClipBindingsBuilder(&motari::animation::BuildControllerClipBindings);
}

void CleanupAnimationModule()
{
    if (s_Module == nullptr)
        return;
    // A hook is cleared only while it still holds this module's value, so a replacement installed
    // later survives. The object is deleted after the hooks are cleared, so none of them is left
    // pointing at freed memory.
    if (GetControllerClipBindingsBuilder() == &motari::animation::BuildControllerClipBindings)
        SetControllerClipBindingsBuilder(nullptr);
    if (GetAnimationEventDispatcher() == &DispatchAnimationEvent)
        SetAnimationEventDispatcher(nullptr);
    if (GetAnimationModuleInterface() == s_Module)
        SetAnimationModuleInterface(nullptr);
    if (GetIAnimation() == s_Module)
        SetIAnimation(nullptr);
    // Cleared without a comparison, because the callback was not installed here and there is no
    // own value to compare with.
    SetSkinningPoseCallback(nullptr);
    // Every binding came through the module; without it no owner could
    // take its binding back before freeing it.
    if (BindingCache* cache = GetBindingCache())
        cache->ClearBindings();
    QUARN_DELETE(s_Module, kMemAnimation);
    s_Module = nullptr;
}

void RegisterAnimationModule()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The Contains tests keep a second call from entering a function twice.
    if (!callbacks.initializedModule.Contains(&InitializeAnimationModule))
        callbacks.initializedModule.Register(&InitializeAnimationModule);
    if (!callbacks.registeredModule.Contains(&AnimationModuleRegistered))
        callbacks.registeredModule.Register(&AnimationModuleRegistered);
    if (!callbacks.cleanupModule.Contains(&CleanupAnimationModule))
        callbacks.cleanupModule.Register(&CleanupAnimationModule);
}
