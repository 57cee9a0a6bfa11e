/*
 * Builds, binds and tears down the runtime data that lets one component drive its object's
 * transforms and properties from a controller or from a playable tree given to Play. A build runs
 * in a fixed order: avatar data, then value bindings made from the collected clips, then the
 * controller playable, then the list of animated renderers; each step reads what the earlier ones
 * left. m_EvalConstant is the shared view of those bindings that the tree's nodes receive, so it
 * must be refilled after the bindings change and before node memory is allocated. Change messages
 * and deactivation only release the data; loading, setting a controller, EnsureRuntimeData or a
 * topology change builds it again.
 */
#include "Runtime/Animation/Animator/Animator.h"

#include <cstring>

#include "Runtime/Animation/Animator/AnimatorModule.h"
#include "Runtime/Animation/Bindings/AnimatorBindingSet.h"
#include "Runtime/Animation/Bindings/ClipSetBindings.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/Director/PlaybackState.h"
#include "Runtime/Animation/Evaluation/AvatarConstant.h"
#include "Runtime/Animation/Evaluation/MuscleCurveNames.h"
#include "Runtime/Animation/StateMachine/AnimatorControllerPlayable.h"
#include "Runtime/Animation/StateMachine/ControllerMemory.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Meshes/Renderer/Renderer.h"
#include "Runtime/Meshes/Renderer/RendererAnimationBinding.h"
#include "Runtime/Mono/ManagedClassLookup.h"
#include "Runtime/Serialize/TransferFunctions.h"

using namespace motari::animation;
namespace math = motari::math;

namespace
{
// The meta flag of the animator's four bools in its type tree.
constexpr TransferMetaFlags kAnimatorBoolMetaFlags = 0x800000;

math::float3 Lanes3(const Vector3f& v)
{
    // The fourth lane has no source component and is set to zero.
    return math::float3{v.x, v.y, v.z, 0.0f};
}

// The animation playable a playable stands for: itself, or the first one
// reached through pass-through playables (a non-zero kind) by their first
// input; null when the chain ends on anything else.
AnimationPlayable* AnimationPlayableThrough(Playable* node)
{
    while (node != nullptr && node->GetKind() != 0)
        node = node->GetInput(0);
    // A pass-through node without a first input leaves node null here, and dynamic_cast of null
    // gives null, so a broken chain and a chain ending on another type look the same to the
    // caller.
    return dynamic_cast<AnimationPlayable*>(node);
}

void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(data.GetInt());
}

void ReleaseRuntimeDataMessage(Object* receiver, int, MessageData&)
{
    static_cast<Animator*>(receiver)->ReleaseRuntimeData();
}

void OnDidAddComponentMessage(Object* receiver, int, MessageData& data)
{
    Object* added = data.GetObject();
    // The message arrives for any component; only a renderer can change what visibility tracking
    // has to watch.
    if (added != nullptr && ClassRegistry::IsDerivedFrom(added->GetClassID(), CLASS_Renderer))
        static_cast<Animator*>(receiver)->RefreshVisibilityTracking();
}

Object* ProduceAnimator(MemoryLabel label, ObjectCreationMode mode)
{
    return QUARN_NEW_ALIGNED(Animator, label, 16)(label, mode);
}

// InitializeClass and CleanupClass add and remove this function by its address, so both must keep
// naming the same one.
void ResetAllControllerBindingsCallback()
{
    Animator::ResetAllControllerBindings();
}
}  // namespace

// The animator starts with nothing bound: every runtime pointer is null, the delta rotation is the
// identity quaternion and the speed is 1. Both link members take this animator's address, so the
// object has to stay where it was constructed.
Animator::Animator(MemoryLabel label, ObjectCreationMode mode)
    : DirectorPlayer(label, mode), m_CullingMode(kCullAlwaysAnimate), m_UpdateMode(kUpdateNormal),
      m_ApplyRootMotion(false), m_LinearVelocityBlending(false), m_HasTransformHierarchy(true),
      m_AllowConstantClipSamplingOptimization(true), m_Visible(false), m_CallbackGuards(0),
      m_PlayableAllocator(kMemAnimation), m_ControllerBindings(nullptr), m_ClipBindings(nullptr),
      m_OwnClipBindings(nullptr), m_BindingAllocator(kMemAnimation), m_DeltaPosition(0.0f, 0.0f, 0.0f),
      m_DeltaRotation(0.0f, 0.0f, 0.0f, 1.0f), m_Velocity(0.0f, 0.0f, 0.0f), m_AngularVelocity(0.0f, 0.0f, 0.0f),
      m_Speed(1.0f), m_TrackedRenderers(kMemDynamicArray), m_AnimatedRenderers(kMemDynamicArray),
      m_AvatarLink(this), m_AssetLinks(this), m_EventQueue(kMemTempJobAlloc), m_ControllerPlayables(kMemAnimation),
      m_Clips(kMemDynamicArray), m_OwnControllerPlayable(nullptr), m_BoundPlayable(nullptr)
{
}

Animator::~Animator()
{
    // An animator deleted without unregistering still lets go of its
    // playables and records.
    if (m_OwnControllerPlayable != nullptr || m_AvatarData.built || m_ControllerBindings != nullptr ||
        !m_TrackedRenderers.empty())
        MainThreadCleanupAnimator();
}

// ---------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, so moving a field changes how existing data
    // is read.
    TransferDirectorPlayerBase(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kAnimatorBoolMetaFlags);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kAnimatorBoolMetaFlags);
    // This runs after m_UpdateMode was transferred and overwrites it. Version 2 data with
    // m_AnimatePhysics set ends as kUpdateAnimatePhysics; version 3 data skips the block and keeps
    // the stored mode.
    if (transfer.IsVersionSmallerOrEqual(2))
    {
        // Older layouts chose the physics update by a yes/no field; absent,
        // the update is the normal one.
        bool animatePhysics = false;
        transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        m_UpdateMode = animatePhysics ? kUpdateAnimatePhysics : kUpdateNormal;
    }
    // The bools before this point leave the stream at an uneven offset; the padding is part of the
    // layout and has to stay between the two groups of bools.
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kAnimatorBoolMetaFlags);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization",
                      kAnimatorBoolMetaFlags);
    transfer.Align();
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Animator)

void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = kCullAlwaysAnimate;
    m_ApplyRootMotion = false;
    m_UpdateMode = kUpdateNormal;
    m_HasTransformHierarchy = true;
}

uint32_t Animator::GetMessageInterest() const
{
    // Without this interest OnTransformChanged would not be told of moves, and the root pose in
    // the avatar state would stay as BuildAvatarData read it.
    return kInterestTransformChanged;
}

// ---------------------------------------------------------------------------
// Life

void Animator::MainThreadCleanupAnimator()
{
    // The renderers' listeners name this animator: they go before it does.
    StopTrackingRenderers();
    m_AvatarLink.Unlink();
    m_AssetLinks.UnlinkAll();
    ReleaseRuntimeData();
    // The own playable goes last because ReleaseRuntimeData still calls into it, to destroy its
    // contents and to take its controller away.
    DestroyOwnControllerPlayable();
}

// Cleanup comes before the base class unregisters, while the animator is still a complete,
// registered object.
void Animator::WillUnregister()
{
    MainThreadCleanupAnimator();
    DirectorPlayer::WillUnregister();
}

void Animator::DestroyOwnControllerPlayable()
{
    if (m_OwnControllerPlayable == nullptr)
        return;
    AnimatorControllerPlayable* own = m_OwnControllerPlayable;
    // Both members are cleared before the tree is taken down, so nothing reached from the
    // destruction can find the dying playable through this animator.
    m_OwnControllerPlayable = nullptr;
    if (m_BoundPlayable == own)
        m_BoundPlayable = nullptr;
    // OnDestroy over the tree, deepest first, then the node itself.
    struct LeavesFirst
    {
        // Inputs are visited before the node itself, so a node's Destroy runs after its animation
        // inputs have had theirs. Inputs that are not animation playables come back null and are
        // skipped.
        static void Run(AnimationPlayable& node)
        {
            for (int32_t i = 0; i < node.GetInputCount(); ++i)
                if (AnimationPlayable* input = node.FindAnimationInput(i))
                    Run(*input);
            static_cast<Playable&>(node).Destroy();
        }
    };
    LeavesFirst::Run(*own);
    // This frees the nodes, and must use m_PlayableAllocator because AttachControllerPlayable
    // created the playable from it.
    own->DestroyRecursive(m_PlayableAllocator);
}

void Animator::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // BuildRuntimeData returns before its own release when the object is missing or inactive, so
    // the old data is dropped here for that case.
    ReleaseRuntimeData();
    // Forgotten only after the release, which still needs the pointer to free the playable's
    // memory and behaviours. AttachControllerPlayable binds the own playable again if the loaded
    // fields name a controller.
    m_BoundPlayable = nullptr;
    BuildRuntimeData();
    RefreshVisibilityTracking();
}

void Animator::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    // ReleaseRuntimeData does not touch the list of animated renderers, so their property blocks
    // need this separate step.
    ClearAnimatedRendererProperties();
    ReleaseRuntimeData();
    StopTrackingRenderers();
}

void Animator::AddToManager()
{
    Super::AddToManager();
    // The base call may leave the animator unadded, and then nothing must start playing.
    if (!IsAddedToManager())
        return;
    if (m_OwnControllerPlayable != nullptr)
        Play(m_OwnControllerPlayable, nullptr);
    if (m_BoundPlayable != nullptr)
        AllocateTreeMemory(m_BoundPlayable);
}

void Animator::RemoveFromManager()
{
    Super::RemoveFromManager();
    // Tested after the base call, so playback stops only when the animator really left the
    // manager.
    if (!IsAddedToManager())
        Stop();
}

// ---------------------------------------------------------------------------
// The director player's operations

void Animator::GetPhaseCallbacks(dynamic_array<PhaseCallbackRequest>& requests)
{
    // The update pass sits one phase before the evaluate pass: 0 and 1 for the physics update, 3
    // and 4 for the others. Unscaled time shares 3 and 4 with the normal update and differs only
    // in GetTimeMode.
    const bool physics = m_UpdateMode == kUpdateAnimatePhysics;
    requests.push_back(PhaseCallbackRequest{&Animator::UpdatePassCallback, physics ? 0 : 3});
    requests.push_back(PhaseCallbackRequest{&Animator::EvaluatePassCallback, physics ? 1 : 4});
}

int32_t Animator::GetTimeMode() const
{
    return m_UpdateMode == kUpdateUnscaledTime ? 2 : 1;
}

void Animator::ApplyPhaseIndex()
{
    // These indexes must match the update pass phases requested in GetPhaseCallbacks, or the
    // playback would be filed under a phase other than the one its callback runs in.
    if (m_Playback != nullptr)
        m_Playback->SetPhaseIndex(m_UpdateMode == kUpdateAnimatePhysics ? 0 : 3);
}

void Animator::Play(Playable* root, ManagedObject* userObject)
{
    DirectorPlayer::Play(root, userObject);
    // A null root leaves the bound playable as it is. A root that leads to no animation playable
    // binds null, which releases the runtime data of whatever was bound before.
    if (root != nullptr)
        SetBoundPlayable(AnimationPlayableThrough(root));
}

void Animator::OnGraphTopologyChanged(const FrameInfo&, Playable*, int32_t)
{
    // ReleaseControllerPlayables takes the controller from the own playable. Until
    // AttachControllerPlayable hands one back there is nothing to evaluate, so topology changes
    // are ignored.
    if (m_OwnControllerPlayable != nullptr && m_OwnControllerPlayable->GetController() == nullptr)
        return;
    if (m_BoundPlayable == nullptr)
        return;
    if (!IsRuntimeDataReady())
    {
        RestoreBoundProperties();
        BuildRuntimeData();
    }
    // Building can replace m_BoundPlayable, so the earlier null test no longer covers it.
    if (m_BoundPlayable == nullptr)
        return;
    // A rebind replaces clips, bindings and controller playables but keeps the avatar data. The
    // old values are written back first, because RestoreBoundProperties needs the binding set that
    // ReleaseGenericBindings destroys. ReleaseControllerPlayables also empties the controller
    // list, which makes AttachControllerPlayable collect it afresh.
    if (m_BoundPlayable->NeedsRebind())
    {
        RestoreBoundProperties();
        m_Clips.clear_dealloc();
        ReleaseGenericBindings();
        ReleaseControllerPlayables();
        BuildControllerBindings();
        AttachControllerPlayable();
    }
    // Nodes may have joined the tree without asking for a rebind, so the whole tree is given
    // memory on each path that gets here.
    if (m_BoundPlayable != nullptr)
        AllocateTreeMemory(m_BoundPlayable);
}

void Animator::BeforePreparationJob(Playable*)
{
    // The own playable is checked even if the collected list does not hold it; the loop then skips
    // it so it is not checked twice.
    if (m_OwnControllerPlayable != nullptr)
        m_OwnControllerPlayable->CheckConstant();
    for (AnimationPlayable* controller : m_ControllerPlayables)
    {
        if (controller != m_OwnControllerPlayable)
            static_cast<AnimatorControllerPlayable*>(controller)->CheckConstant();
    }
}

void Animator::OnTransformChanged(int32_t mask)
{
    // Changes that come before the data is built need no record, since BuildAvatarData reads the
    // full pose itself.
    if (!m_AvatarData.built || m_AvatarData.stateMemory == nullptr)
        return;
    Transform* transform = GetRootTransform();
    if (transform == nullptr)
        return;
    math::xform& root = m_AvatarData.stateMemory->m_AvatarX;
    // Bit 0x1 stands for position, 0x2 for rotation and 0x8 for scale. A mask of 0x9 updates
    // position and scale and leaves the stored rotation alone; 0x3 fetches position and rotation
    // in one call.
    if ((mask & 0x3) == 0x3)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        root.t = Lanes3(position);
        root.q = math::float4{rotation.x, rotation.y, rotation.z, rotation.w};
    }
    else if ((mask & 0x1) != 0)
        root.t = Lanes3(transform->GetPosition());
    else if ((mask & 0x2) != 0)
    {
        const Quaternionf rotation = transform->GetRotation();
        root.q = math::float4{rotation.x, rotation.y, rotation.z, rotation.w};
    }
    if ((mask & 0x8) != 0)
        root.s = Lanes3(transform->GetWorldScaleLossy());
}

const dynamic_array<InstanceID>* Animator::GetStateMachineBehaviours() const
{
    // The returned array belongs to the own playable, so callers must not hold it past that
    // playable's destruction. An animator driven only by an outside playable gets null.
    if (m_Controller.GetInstanceID() == kInstanceIDNone || m_OwnControllerPlayable == nullptr)
        return nullptr;
    return &m_OwnControllerPlayable->GetStateMachineBehaviours();
}

// ---------------------------------------------------------------------------
// Runtime data

void Animator::ReleaseAvatarData()
{
    AnimatorAvatarData& data = m_AvatarData;
    motari::memory::Allocator& allocator = data.avatarAllocator;
    // The constant is destroyed only when this animator created it. BuildAvatarData also calls
    // this function after a failed creation, so some of the pieces below can be null at that time.
    if (data.ownsAvatarConstant)
        DestroyAvatarConstant(data.avatarConstant, allocator);
    DestroyFrameInput(data.frameInput, allocator);
    DestroyAvatarWorkArea(data.workArea, allocator);
    DestroyAvatarStateMemory(data.stateMemory, allocator);
    DestroyAvatarResult(data.avatarResult, allocator);
    DestroyAvatarTransformBindings(data.transformBindings, allocator);
    data.avatarConstant = nullptr;
    data.frameInput = nullptr;
    data.workArea = nullptr;
    data.stateMemory = nullptr;
    data.avatarResult = nullptr;
    data.transformBindings = nullptr;
    data.ownsAvatarConstant = false;
    data.built = false;
}

void Animator::ReleaseGenericBindings()
{
    // m_ClipBindings is only a borrowed pointer, either to the controller's bindings or to
    // m_OwnClipBindings, so just the latter is destroyed. m_EvalConstant is not updated here:
    // FillEvaluationConstant has to run before the nodes are given it again.
    DestroyAnimatorBindingSet(m_ControllerBindings, m_BindingAllocator);
    m_ControllerBindings = nullptr;
    m_ClipBindings = nullptr;
    if (m_OwnClipBindings != nullptr)
        DestroyClipSetBindings(m_OwnClipBindings, m_PlayableAllocator);
    m_OwnClipBindings = nullptr;
}

void Animator::ReleaseControllerPlayables()
{
    // The own playable loses its contents and controller but the object itself stays, so
    // AttachControllerPlayable can reuse it. Its null controller is what OnGraphTopologyChanged
    // tests for.
    if (m_OwnControllerPlayable != nullptr)
    {
        static_cast<Playable*>(m_OwnControllerPlayable)->Destroy();
        m_OwnControllerPlayable->SetController(nullptr);
    }
    if (m_BoundPlayable != nullptr)
        m_BoundPlayable->DeallocateMemory();
    m_ControllerPlayables.clear_dealloc();
}

void Animator::ReleaseRuntimeData()
{
    // Listeners are told first, while the data still exists.
    InvokeEvent(kAnimatorEventRuntimeDataReleased);
    // Scheduled work may still be reading the pose, so it has to finish before the avatar data is
    // freed.
    if (m_PoseReaderFence.IsScheduled())
        SyncFence(m_PoseReaderFence);
    ReleaseAvatarData();
    m_Clips.clear_dealloc();
    ReleaseGenericBindings();
    ReleaseControllerPlayables();
    // The bound playable loses its memory and behaviours but stays bound, so a later build can
    // serve the same tree.
    if (m_BoundPlayable != nullptr)
        m_BoundPlayable->DestroyStateMachineBehaviours();
    if (!IsAddedToManager())
        Stop();
    m_AssetLinks.UnlinkAll();
    m_AvatarLink.Unlink();
    m_EventQueue.clear_dealloc();
}

void Animator::BuildRuntimeData()
{
    GameObject* gameObject = GetGameObjectPtr();
    // An inactive object gets no runtime data, and whatever it has is left untouched.
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    ReleaseRuntimeData();
    // The order matters: bindings need the avatar constant and work area, the playable's layers
    // read the bindings, and the renderer list is drawn from the bound curves.
    BuildAvatarData();
    BuildControllerBindings();
    AttachControllerPlayable();
    CollectAnimatedRenderers();
}

bool Animator::EnsureRuntimeData()
{
    if (!IsRuntimeDataReady())
        BuildRuntimeData();
    // The speed is written on every call, not just after a build, so the frame input follows
    // m_Speed as it is now.
    if (m_Controller.GetInstanceID() != kInstanceIDNone && m_OwnControllerPlayable != nullptr)
    {
        if (ControllerFrameInput* input = m_OwnControllerPlayable->GetFrameInput())
            input->speed = m_Speed;
    }
    return IsRuntimeDataReady();
}

void Animator::BuildAvatarData()
{
    // m_Avatar names a class this engine does not register: it never
    // resolves, and the default avatar constant serves every animator.
    AnimatorAvatarData& data = m_AvatarData;
    motari::memory::Allocator& allocator = data.avatarAllocator;
    data.avatarConstant = CreateDefaultAvatarConstant(allocator);
    data.ownsAvatarConstant = data.avatarConstant != nullptr;
    if (data.avatarConstant == nullptr)
        return;
    const AvatarConstant& constant = *data.avatarConstant;
    data.stateMemory = CreateAvatarStateMemory(allocator);
    data.frameInput = CreateFrameInput(allocator);
    data.avatarResult = CreateAvatarResult(constant, allocator);
    data.workArea = CreateAvatarWorkArea(constant, m_HasTransformHierarchy, allocator);
    Transform* root = GetRootTransform();
    // The exposed-transforms form binds an avatar skeleton's nodes without
    // scene transforms; the default avatar has none, so only the hierarchy
    // form binds anything.
    if (root != nullptr && m_HasTransformHierarchy)
        data.transformBindings = BindAvatarTransforms(*root, constant, allocator);
    // transformBindings is left out of this test because null is a valid result: there may be no
    // root transform or no transform hierarchy. Any other missing piece undoes the whole build.
    if (data.stateMemory == nullptr || data.frameInput == nullptr || data.avatarResult == nullptr ||
        data.workArea == nullptr)
    {
        ReleaseAvatarData();
        return;
    }
    // Transform messages report only later changes, so the starting pose is read here in full.
    if (root != nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        root->GetPositionAndRotation(position, rotation);
        data.stateMemory->m_AvatarX.t = Lanes3(position);
        data.stateMemory->m_AvatarX.q = math::float4{rotation.x, rotation.y, rotation.z, rotation.w};
        data.stateMemory->m_AvatarX.s = Lanes3(root->GetWorldScaleLossy());
    }
    // Set last, so OnTransformChanged and BuildControllerBindings do not act on partly created
    // data.
    data.built = true;
}

void Animator::CollectClips()
{
    m_Clips.clear();
    if (m_BoundPlayable != nullptr)
    {
        // A bound playable takes precedence over the controller's clip list, because its tree
        // decides which clips are really played.
        m_BoundPlayable->CollectAnimationClips(m_Clips);
        return;
    }
    if (RuntimeAnimatorController* controller = GetController())
    {
        for (const PPtr<AnimationClip>& clip : controller->GetClipList())
            m_Clips.push_back(clip.Dereference());
    }
}

// Both callers release the generic bindings beforehand, which matters because m_OwnClipBindings is
// assigned without freeing an older set. With a controller, the clip bindings are borrowed from
// it; with only an outside playable, the animator builds and owns a set from the tree's clips.
// With neither it returns, and AttachControllerPlayable, which both callers run next, fills the
// evaluation constant.
void Animator::BuildControllerBindings()
{
    CollectClips();
    RuntimeAnimatorController* controller = GetController();
    const ControllerConstant* controllerConstant = nullptr;
    if (controller != nullptr)
    {
        controllerConstant = controller->GetControllerConstant(true);
        // A rebind builds again without unlinking first.
        m_AssetLinks.LinkArraysOnce(controller->GetUserLinks());
        m_ClipBindings = controller->GetClipBindings();
    }
    else if (m_BoundPlayable != nullptr && m_BoundPlayable != m_OwnControllerPlayable)
    {
        // (The own controller playable of a controller that went away binds
        // nothing: the animator stays without bindings until it has one.)
        if (m_Clips.empty())
            m_BoundPlayable->CollectAnimationClips(m_Clips);
        m_OwnClipBindings =
            BuildClipBindings(m_Clips.data(), static_cast<uint32_t>(m_Clips.size()), m_PlayableAllocator);
        m_ClipBindings = m_OwnClipBindings;
        // ReleaseRuntimeData undoes these links through UnlinkAll.
        m_BoundPlayable->AddObjectUser(m_AssetLinks);
        for (AnimationClip* clip : m_Clips)
            if (clip != nullptr)
                clip->LinkUser(m_AssetLinks);
    }
    else
        return;

    Transform* root = GetRootTransform();
    if (m_ClipBindings == nullptr || root == nullptr || !m_AvatarData.built)
        return;
    DestroyAnimatorBindingSet(m_ControllerBindings, m_BindingAllocator);
    m_ControllerBindings = nullptr;
    AvatarWorkArea& workArea = *m_AvatarData.workArea;
    // The work area's values are laid out by a binding set's value constant, so they are unbound
    // before a new set with another layout replaces the old one.
    UnbindWorkAreaValues(workArea, m_AvatarData.avatarAllocator);
    // Without a transform hierarchy the transforms below the animator are
    // not the skeleton's; the set still binds what lies below the root
    // (the pose write leaves transforms alone then).
    m_ControllerBindings =
        BuildAnimatorBindingSet(*m_ClipBindings, *root, *m_AvatarData.avatarConstant, controllerConstant,
                                m_AllowConstantClipSamplingOptimization, m_BindingAllocator);
    // A set without a value constant has nothing to evaluate and is treated like no set. The
    // evaluation constant is then cleared so that it keeps no pointer into the destroyed one.
    if (m_ControllerBindings == nullptr || m_ControllerBindings->memory.valueConstant == nullptr)
    {
        DestroyAnimatorBindingSet(m_ControllerBindings, m_BindingAllocator);
        m_ControllerBindings = nullptr;
        FillEvaluationConstant();
        return;
    }
    const AvatarConstant& avatar = *m_AvatarData.avatarConstant;
    const bool hasRootMotionCurves = m_ClipBindings->clipSet != nullptr && m_ClipBindings->clipSet->hasRootMotion;
    // One reason is enough. With m_ApplyRootMotion off, a non-human avatar and a bone index of -1,
    // a clip set that has root motion still gives true; so does bone index 0, since only -1 means
    // no bone.
    const bool withMotion =
        m_ApplyRootMotion || avatar.IsHuman() || avatar.m_RootMotionBoneIndex != -1 || hasRootMotionCurves;
    const AnimatorBindingMemory& memory = m_ControllerBindings->memory;
    // If the work area cannot be bound the set is dropped too, so a non-null m_ControllerBindings
    // left by this function means the work area holds matching values.
    if (!BindWorkAreaValues(workArea, withMotion, *memory.valueConstant, m_AvatarData.avatarAllocator))
    {
        DestroyAnimatorBindingSet(m_ControllerBindings, m_BindingAllocator);
        m_ControllerBindings = nullptr;
    }
    else if (memory.defaultValues != nullptr && workArea.m_Values != nullptr)
        CopyValueArray(*memory.defaultValues, *workArea.m_Values);
    FillEvaluationConstant();
}

void Animator::FillEvaluationConstant()
{
    // The constant only points at data owned by the binding set, the clip set and the avatar data,
    // and is valid no longer than they are.
    GraphEvaluationConstant& constant = m_EvalConstant;
    if (m_ControllerBindings == nullptr)
    {
        // The pointers and the clip count are cleared; the remaining settings keep their last
        // values and describe nothing while the pointers are null.
        constant.valueConstant = nullptr;
        constant.defaultValues = nullptr;
        constant.avatar = nullptr;
        constant.skeletonValueMap = nullptr;
        constant.clipBindings = nullptr;
        constant.clipBindingCount = 0;
        return;
    }
    const AnimatorBindingMemory& memory = m_ControllerBindings->memory;
    const ClipBindingSet* clipSet = m_ClipBindings != nullptr ? m_ClipBindings->clipSet : nullptr;
    constant.valueConstant = memory.valueConstant;
    constant.defaultValues = memory.defaultValues;
    constant.avatar = m_AvatarData.avatarConstant;
    constant.skeletonValueMap = memory.nodeValueIndexes;
    constant.clipBindings = clipSet != nullptr ? clipSet->clips : nullptr;
    constant.clipBindingCount = clipSet != nullptr ? clipSet->clipCount : 0;
    constant.gravityWeightIndex = clipSet != nullptr ? clipSet->gravityWeightIndex : -1;
    // A missing clip set, or a stride of 0 or less, falls back to kClipIntegerTableStride.
    constant.integerStride = clipSet != nullptr && clipSet->integerStride > 0 ? clipSet->integerStride
                                                                               : static_cast<int32_t>(kClipIntegerTableStride);
    // The entries' curve counts leave out the constant transform channels
    // after the last animated one: valid when the set left them all out.
    constant.entriesHaveCurveCount = m_ControllerBindings->allConstantsSkipped;
    constant.humanoid = IsHumanoid();
    // This reads the work area's root motion output, so the constant has to be filled after
    // BindWorkAreaValues has run. A humanoid never counts as generic, even when that output
    // exists.
    constant.genericRootMotion =
        !constant.humanoid && m_AvatarData.workArea != nullptr && m_AvatarData.workArea->m_RootMotionOutput != nullptr;
    constant.noSecondHumanPose = m_AvatarData.frameInput != nullptr && m_AvatarData.frameInput->m_NoSecondPose;
}

void Animator::AttachControllerPlayable()
{
    if (RuntimeAnimatorController* controller = GetController())
    {
        // Created once and then kept across releases, so later builds only give it a controller
        // again.
        if (m_OwnControllerPlayable == nullptr)
            m_OwnControllerPlayable = NewAnimationPlayable<AnimatorControllerPlayable>(m_PlayableAllocator);
        if (m_OwnControllerPlayable != nullptr)
        {
            m_OwnControllerPlayable->SetController(controller);
            m_BoundPlayable = m_OwnControllerPlayable;
            m_OwnControllerPlayable->CreateStateMachineBehaviours(this);
            // m_BoundPlayable is set before this call on purpose of order: SetBoundPlayable,
            // reached through Play, then finds the same playable and returns instead of releasing
            // the data being built.
            if (IsAddedToManager())
                Play(m_OwnControllerPlayable, nullptr);
            AnimationLayerMixerPlayable* layerMixer = m_OwnControllerPlayable->GetLayerMixer();
            const ClipBindingSet* clipSet = m_ClipBindings != nullptr ? m_ClipBindings->clipSet : nullptr;
            for (int32_t l = 0; layerMixer != nullptr && m_ControllerBindings != nullptr && l < layerMixer->GetInputCount();
                 ++l)
            {
                AnimationLayerInfo& info = layerMixer->GetLayerInfo(l);
                const AnimatorBindingMemory& memory = m_ControllerBindings->memory;
                // A mixer can have more inputs than the bindings describe. With layerCount 2,
                // input 2 gets no root motion; with maskCount 1, input 0 gets masks[0] and input 1
                // gets a null mask.
                info.rootMotionAllowed =
                    static_cast<uint32_t>(l) < memory.layerCount && memory.layerActsOnRoot[l];
                info.valueMask = clipSet != nullptr && static_cast<uint32_t>(l) < clipSet->maskCount ? clipSet->masks[l]
                                                                                                  : nullptr;
            }
        }
    }
    else if (m_BoundPlayable != nullptr)
        m_BoundPlayable->CreateStateMachineBehaviours(this);
    // Refilled here because BuildControllerBindings has paths that return without doing so, and
    // AllocateTreeMemory below hands the constant to the nodes.
    FillEvaluationConstant();
    if (m_BoundPlayable != nullptr)
    {
        AllocateTreeMemory(m_BoundPlayable);
        // ReleaseControllerPlayables empties the list, so a full one is still current and
        // collecting again would append duplicates.
        if (m_ControllerPlayables.empty())
            m_BoundPlayable->CollectControllerPlayables(m_ControllerPlayables);
    }
}

void Animator::CollectAnimatedRenderers()
{
    m_AnimatedRenderers.clear();
    if (m_ControllerBindings == nullptr)
        return;
    const Object* previous = nullptr;
    auto walk = [&](const BoundCurve* curves, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
        {
            const BoundCurve& curve = curves[i];
            // Only runs of curves on the same renderer are merged: A, A, B is stored as A, B,
            // while A, B, A keeps all three. A repeat just means the property block is cleared
            // twice.
            if (curve.type != kRendererMaterialPropertyBinding || curve.object == nullptr || curve.object == previous)
                continue;
            previous = curve.object;
            // Stored as an instance ID, not a pointer, so ClearAnimatedRendererProperties can look
            // it up again and skip a renderer that no longer resolves.
            m_AnimatedRenderers.push_back(curve.object->GetInstanceID());
        }
    };
    walk(m_ControllerBindings->floatCurves, m_ControllerBindings->floatCount);
    walk(m_ControllerBindings->referenceCurves, m_ControllerBindings->referenceCount);
}

void Animator::ClearAnimatedRendererProperties()
{
    for (InstanceID id : m_AnimatedRenderers)
    {
        if (Renderer* renderer = dynamic_cast<Renderer*>(Object::IDToPointer(id)))
            renderer->ClearPropertyBlock();
    }
    m_AnimatedRenderers.clear_dealloc();
}

void Animator::AllocateTreeMemory(AnimationPlayable* root)
{
    if (root == nullptr)
        return;
    // A node is served before its inputs, and an input that is no animation playable ends its
    // branch at the null test above. Topology changes run this again over nodes that already have
    // memory, so AllocateMemory must cope with repeated calls.
    root->AllocateMemory(m_EvalConstant);
    for (int32_t i = 0; i < root->GetInputCount(); ++i)
        AllocateTreeMemory(root->FindAnimationInput(i));
}

void Animator::RestoreBoundProperties()
{
    if (m_ControllerBindings == nullptr)
        return;
    const AnimatorBindingSet& set = *m_ControllerBindings;
    AvatarWorkArea* workArea = m_AvatarData.workArea;
    // Floats and references are written from the work area's current values, whereas transforms
    // below go back to the defaults recorded at bind time.
    if (workArea != nullptr && workArea->m_Values != nullptr)
    {
        WriteFloatValues(set, *workArea->m_Values);
        WriteReferenceValues(set, *workArea->m_Values);
    }
    if (set.memory.defaultValues != nullptr)
    {
        WriteTransformValues(set, *set.memory.defaultValues, nullptr);
        // Flushed once from the root, after all the transform values are written.
        if (Transform* root = GetRootTransform())
            root->FlushChangeMasks();
    }
}

void Animator::SetBoundPlayable(AnimationPlayable* playable)
{
    // This early return is what lets AttachControllerPlayable call Play in the middle of a build.
    if (playable == m_BoundPlayable)
        return;
    // Released before the switch, because the release still has to reach the old playable's memory
    // and behaviours.
    ReleaseRuntimeData();
    if (m_OwnControllerPlayable != nullptr && m_BoundPlayable == m_OwnControllerPlayable)
    {
        // An outside playable replaces the controller for good. Were m_Controller kept, the next
        // build would prefer it and AttachControllerPlayable would bind the own playable again.
        m_Controller = PPtr<RuntimeAnimatorController>();
        DestroyOwnControllerPlayable();
    }
    // Nothing is built here; OnGraphTopologyChanged builds the data once it finds the new playable
    // without any.
    m_BoundPlayable = playable;
}

const AvatarConstant* Animator::GetAvatarConstant()
{
    // Builds the avatar data alone, without bindings or playables. The result is null if creation
    // failed, and is valid only until ReleaseAvatarData runs.
    if (!m_AvatarData.built)
        BuildAvatarData();
    return m_AvatarData.avatarConstant;
}

Transform* Animator::GetRootTransform() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

RuntimeAnimatorController* Animator::GetController() const
{
    return m_Controller.Dereference();
}

void Animator::SetController(RuntimeAnimatorController* controller)
{
    if (controller == GetController())
        return;
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
    // BuildRuntimeData does nothing for an inactive object, so the data of the previous controller
    // is released here in either case.
    ReleaseRuntimeData();
    if (controller == nullptr)
    {
        // Without a controller the own playable has no further use. An outside playable, if one is
        // bound, stays bound.
        Stop();
        DestroyOwnControllerPlayable();
        return;
    }
    BuildRuntimeData();
}

void Animator::SetCullingMode(int32_t mode)
{
    m_CullingMode = mode;
    RefreshVisibilityTracking();
    // A controller paused while culled completely plays again under another
    // mode (no event would come to wake it).
    if (mode != kCullCompletely)
        ControllerPrepareEnabled();
}

// ---------------------------------------------------------------------------
// Class

void Animator::ResetAllControllerBindings()
{
    dynamic_array<Object*> animators(kMemTempAlloc);
    FindObjectsOfClass(CLASS_Animator, animators, false);
    for (Object* object : animators)
    {
        Animator* animator = static_cast<Animator*>(object);
        // Avatar data and playables stay; only clips and bindings go. FillEvaluationConstant then
        // finds no binding set and clears the pointers, so the shared constant does not refer to
        // freed bindings.
        animator->m_Clips.clear_dealloc();
        animator->ReleaseGenericBindings();
        animator->FillEvaluationConstant();
    }
}

void Animator::RegisterClass()
{
    // Registered by address, so the record needs static lifetime.
    static ClassRecord s_Record;
    // The director player is this class's base: it is registered first when
    // the registry does not know it yet.
    const ClassRecord* base = ClassRegistry::EnsureClassRegistered(CLASS_DirectorPlayer);
    ClassRegistry::RegisterClassType(CLASS_Animator, &s_Record, base, GetClassStringStatic(),
                                     static_cast<int32_t>(sizeof(Animator)), &ProduceAnimator, false, false);
}

void Animator::InitializeClass()
{
    if (MessageHandler* handler = GetMessageHandlerPtr())
    {
        // Handlers are added only while the message handler is collecting registrations; at other
        // times this part is skipped and the rest of the setup still runs.
        if (handler->IsCollectingRegistrations())
        {
            handler->AddMessageHandler(CLASS_Animator, kOnTransformChanged, &OnTransformChangedMessage,
                                       kMessageParameterInt);
            // A changed controller, motion or avatar, or a deleted motion, only drops the runtime
            // data. Several such messages in a row therefore cost no rebuilds in between.
            handler->AddMessageHandler(CLASS_Animator, kOnDidModifyAnimatorController, &ReleaseRuntimeDataMessage,
                                       kMessageParameterNone);
            handler->AddMessageHandler(CLASS_Animator, kOnDidModifyMotion, &ReleaseRuntimeDataMessage,
                                       kMessageParameterNone);
            handler->AddMessageHandler(CLASS_Animator, kOnDidDeleteMotion, &ReleaseRuntimeDataMessage,
                                       kMessageParameterNone);
            handler->AddMessageHandler(CLASS_Animator, kOnDidModifyAvatar, &ReleaseRuntimeDataMessage,
                                       kMessageParameterNone);
            handler->AddMessageHandler(CLASS_Animator, kOnDidAddComponent, &OnDidAddComponentMessage, CLASS_Component);
        }
    }
    // The controller's and the avatar's former field names, the muscle
    // curve names and the clips' value lookup.
    RegisterControllerBlobNameConversions();
    InitializeAnimatorClassTables();
    InstallAnimatorModuleHooks();
    ManagedClassesCallbackList& resets = GetManagedClassesCleanupCallbacks();
    // The test keeps a repeated InitializeClass from registering the callback a second time.
    if (!resets.Contains(&ResetAllControllerBindingsCallback))
        resets.Register(&ResetAllControllerBindingsCallback);
}

void Animator::CleanupClass()
{
    // Undone in the reverse order of InitializeClass: the callback, then the module hooks, then
    // the class tables.
    GetManagedClassesCleanupCallbacks().Unregister(&ResetAllControllerBindingsCallback);
    RemoveAnimatorModuleHooks();
    CleanupAnimatorClassTables();
}
