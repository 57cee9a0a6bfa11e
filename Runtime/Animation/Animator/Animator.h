// Animator (class 95): the component that plays an animator controller on a
// game object. It is a player of a playable graph (DirectorPlayer): what it
// evaluates is the tree of animation playables under the output it is bound
// to, normally the AnimatorControllerPlayable it makes itself from its
// controller asset.
//
// What it derives from its assets (the runtime data) is built lazily and
// dropped at once whenever the controller, one of its clips or the avatar
// says it changed (their user links reach it with a built-in message):
//
// - the avatar data set: the default avatar constant (the avatar class is
//   not registered, so m_Avatar never resolves and no humanoid path is
//   taken), the frame input, the work area, the state memory, the result
//   and the avatar's transform bindings;
// - the generic bindings: the controller's clip bindings tied to the objects
//   below the animator (AnimatorBindingSet), and the evaluation constant
//   every playable of the tree reads;
// - the controller playable and the list of controller playables of the
//   bound tree.
//
// Every frame the director hands the animators of a phase to ProcessBatch
// (AnimatorPipeline.cpp): an update pass (controller step jobs, animation
// events, root motion) in phase 3 and an evaluate pass (pose write jobs,
// property writes, transform change messages) in phase 4; phases 0 and 1
// with update mode 1. Everything here runs on the main thread; the two jobs
// read the runtime data while it stays unchanged.
//
// Scripts reach it through the parameter, state and play operations below
// (AnimatorControl.cpp): they go to the controller playables of the bound
// tree and answer neutral results without one. The behaviours of the
// controller's states hear of each frame's state changes
// (SendStateMachineMessages, AnimatorStateMachineMessages.cpp). With culling
// mode 1 or 2 the animator follows the visibility of the first renderer of
// each object below it (AnimatorVisibility.cpp): turning visible runs one
// forced update, and a completely culled controller is paused while no
// tracked renderer is seen.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Clips/MotariAllocator.h"
#include "Runtime/Animation/Clips/MutualLinkArray.h"
#include "Runtime/Animation/Director/DirectorPlayer.h"
#include "Runtime/Animation/Playables/AnimationPlayable.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class AnimatorControllerPlayable;
class RuntimeAnimatorController;
class Transform;
struct PhaseEntry;

namespace motari
{
namespace animation
{
struct AnimatorBindingSet;
struct AvatarResult;
struct AvatarStateMemory;
struct AvatarTransformBindings;
struct AvatarWorkArea;
struct ClipSetBindings;
}  // namespace animation
}  // namespace motari

// The avatar reference: its class is not registered in this engine, so it
// is kept as an instance ID and stored as any "PPtr<Avatar>".
struct AvatarReference
{
    InstanceID instanceID = kInstanceIDNone;

    static const char* GetTypeString() { return "PPtr<Avatar>"; }
    static constexpr bool kMightContainPPtr = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(instanceID);
    }
};

// The records every animator evaluates against, made by BuildAvatarData
// from avatarAllocator.
struct AnimatorAvatarData
{
    motari::animation::AvatarConstant* avatarConstant = nullptr;
    motari::animation::AnimatorFrameInput* frameInput = nullptr;
    motari::animation::AvatarWorkArea* workArea = nullptr;
    motari::animation::AvatarStateMemory* stateMemory = nullptr;
    motari::animation::AvatarResult* avatarResult = nullptr;
    motari::animation::AvatarTransformBindings* transformBindings = nullptr;
    bool ownsAvatarConstant = false;
    bool built = false;
    motari::memory::MotariAllocator avatarAllocator{kMemAnimation};
};

class Animator : public DirectorPlayer
{
    QUARN_DECLARE_OBJECT_CLASS(Animator, DirectorPlayer, CLASS_Animator)
    // Version 3: the director player's part, m_Avatar, m_Controller,
    // m_CullingMode, m_UpdateMode, m_ApplyRootMotion,
    // m_LinearVelocityBlending, align, m_HasTransformHierarchy,
    // m_AllowConstantClipSamplingOptimization, align; the four bools carry
    // the meta flag 0x800000. Version 2 and older stored m_AnimatePhysics
    // after m_LinearVelocityBlending (true: update mode 1).
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    enum CullingMode : int32_t
    {
        kCullAlwaysAnimate = 0,
        kCullUpdateTransforms = 1,
        kCullCompletely = 2,
    };
    enum UpdateMode : int32_t
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2,
    };
    // callbackGuards.
    enum : uint32_t
    {
        kGuardRootMotion = 0x2,
        kGuardIK = 0x4,
        kGuardEvents = 0x8,
    };
    // The event the animator raises on itself when it drops its runtime
    // data (listeners holding indexes into its skeleton drop them).
    enum : int32_t
    {
        kAnimatorEventRuntimeDataReleased = 3,
    };

    Animator(MemoryLabel label, ObjectCreationMode mode);
    ~Animator() override;

    // ---- Object ----

    // The links undone, the runtime data released, the own controller
    // playable destroyed; then the director player's clean-up.
    void WillUnregister() override;
    // The behaviour's wake; then the runtime data rebuilt from scratch.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}
    // The transform's changes reach the avatar's root.
    uint32_t GetMessageInterest() const override;
    // Culling mode 0, no root motion, update mode 0, a transform hierarchy.
    void Reset() override;

    // ---- Component and Behaviour ----

    void Deactivate(int32_t mode) override;
    // Plays the own controller playable in a fresh graph.
    void AddToManager() override;
    // Stops the graph.
    void RemoveFromManager() override;

    // ---- DirectorPlayer ----

    // The update pass in phase 3 and the evaluate pass in phase 4 (phases 0
    // and 1 with update mode 1).
    void GetPhaseCallbacks(dynamic_array<PhaseCallbackRequest>& requests) override;
    // The graph changed its structure: the runtime data is rebuilt when it
    // is not ready, and the bindings when the tree asks for a rebind; the
    // tree's memory is allocated. Main thread (the director calls it after
    // the phase's preparation jobs).
    void OnGraphTopologyChanged(const FrameInfo& frame, Playable* root, int32_t outputPort) override;
    // Controller playables whose controller's constant was replaced are
    // rebuilt here, on the main thread, rather than in their preparation on
    // the job.
    void BeforePreparationJob(Playable* root) override;
    // 2 with update mode 2, else 1.
    int32_t GetTimeMode() const override;
    // The base play; then the animation playable the root stands for (the
    // root itself, or the first reached through pass-through playables)
    // becomes the bound playable.
    void Play(Playable* root, ManagedObject* userObject) override;
    // Phase 0 with update mode 1, else 3.
    void ApplyPhaseIndex() override;

    // ---- Animator ----

    // The root transform's changes reach the avatar's root in the state
    // memory (only while the avatar data set is built).
    virtual void OnTransformChanged(int32_t mask);
    // The behaviours of the own controller playable; null without a
    // controller or that playable.
    virtual const dynamic_array<InstanceID>* GetStateMachineBehaviours() const;

    // ---- Runtime data ----

    // Drops everything derived from the assets.
    void ReleaseRuntimeData();
    // Avatar data, bindings and the controller playable; nothing when the
    // game object is missing or inactive.
    void BuildRuntimeData();
    // Builds when not ready; writes the animator's speed into the own
    // controller playable; whether the runtime data is ready.
    bool EnsureRuntimeData();
    bool IsRuntimeDataReady() const { return m_AvatarData.built && m_ControllerBindings != nullptr; }
    // Binds the playable (nothing when already bound): the runtime data is
    // released, and binding another than the own controller playable clears
    // m_Controller and destroys that playable.
    void SetBoundPlayable(AnimationPlayable* playable);
    // Builds the avatar data set when needed.
    const motari::animation::AvatarConstant* GetAvatarConstant();
    // The game object's own transform (no avatar resolves).
    Transform* GetRootTransform() const;
    bool IsHumanoid() const { return false; }
    RuntimeAnimatorController* GetController() const;
    // Replaces the controller: the runtime data is rebuilt for it (null
    // stops the graph and destroys the own controller playable).
    void SetController(RuntimeAnimatorController* controller);
    // The reference alone, as a read stores it (nothing is built).
    void SetControllerID(InstanceID controller) { m_Controller.SetInstanceID(controller); }

    // ---- Visibility (AnimatorVisibility.cpp) ----

    // The flag culling modes 1 and 2 test (always true with culling mode 0).
    // Turning visible in a playing world with time moving runs one forced
    // batch (the update pass only with culling mode 2 or a first
    // evaluation pending, the evaluate pass always); then the bound
    // playable plays, or pauses when culled completely and unseen.
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }
    // Culling mode 0: visible, nothing tracked. Otherwise the first renderer
    // of each game object from the animator's down, depth first, is tracked
    // (its visibility and destruction events reach the animator) and the
    // flag says whether one of them is seen now. Nothing for an animator
    // without an active game object.
    void RefreshVisibilityTracking();
    // Every tracked renderer loses the animator's listener; the list is
    // freed.
    void StopTrackingRenderers();
    // The bound playable plays, unless the animator culls completely and is
    // not seen: then it is paused and its state machines stop.
    void ControllerPrepareEnabled();
    const dynamic_array<InstanceID>& GetTrackedRenderers() const { return m_TrackedRenderers; }
    // Each renderer of the animated-renderer list that still exists drops
    // its property block; then the list is emptied.
    void ClearAnimatedRendererProperties();

    // ---- State machine behaviours (AnimatorStateMachineMessages.cpp) ----

    // The state messages of this frame whose bits are in the mask (enter,
    // exit, update; move; IK), to the behaviours of the current and next
    // states of every layer of every controller playable that has been
    // stepped; stops as soon as the runtime data is gone. Whether one
    // behaviour method ran without an exception.
    bool SendStateMachineMessages(int32_t mask);

    // ---- Parameters and states (AnimatorControl.cpp) ----

    // What a parameter setter answers: the controller playable's result
    // codes ORed over the playables, or one of these.
    enum : int32_t
    {
        kParameterNoBoundPlayable = 64,
        kParameterNoControllerPlayable = 0,
    };
    // The name hash of parameters and states: the CRC-32 of the name's bytes
    // (zlib's), 0 for none.
    static int32_t StringToHash(const char* bytes, size_t count);
    // The bool (or trigger) on every controller playable.
    int32_t SetBoolByHash(int32_t id, bool value);
    // The trigger (or bool) on the first controller playable.
    int32_t SetTriggerByHash(int32_t id);
    int32_t ResetTriggerByHash(int32_t id);
    // The first controller playable's layer count; 0 without one.
    int32_t GetLayerCount();
    // Its layer's weight; -1 without one (an index outside its layers logs
    // "Invalid Layer Index '%d'" and gives 1 for 0, else 0).
    float GetLayerWeight(int32_t layer);
    // The current (or next) state of the layer; false, with the record left
    // alone, without a controller playable or such a state.
    bool GetAnimatorStateInfo(int32_t layer, bool next, AnimatorStateInfo& info);
    // The clips of the layer's current (or next) state with their weights;
    // nothing without a controller playable.
    void GetAnimatorClipInfo(int32_t layer, bool next, dynamic_array<AnimatorClipInfo>& clips);
    // Jumps every controller playable to the state (layer -1: the first that
    // has it), from a normalized time or from a time in seconds; only while
    // the animator plays a controller of its own.
    void PlayState(int32_t stateHash, int32_t layer, float normalizedTime);
    void PlayStateFixed(int32_t stateHash, int32_t layer, float fixedTime);

    // Engine-wide reset of the cached bindings (the managed classes are
    // about to change): every animator drops its clip list and generic
    // bindings.
    static void ResetAllControllerBindings();

    // ---- The frame (AnimatorPipeline.cpp) ----

    // One batch of the director's records: the update pass, the evaluate
    // pass, or with forced the passes of an animator outside the phases.
    static void ProcessBatch(dynamic_array<PhaseEntry>& records, bool doUpdate, bool doEvaluate, bool forced);
    static void UpdatePassCallback(dynamic_array<PhaseEntry>& records);
    static void EvaluatePassCallback(dynamic_array<PhaseEntry>& records);

    // ---- Settings ----

    int32_t GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int32_t mode);
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode) { m_UpdateMode = mode; }
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    void SetLinearVelocityBlending(bool blending) { m_LinearVelocityBlending = blending; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool has) { m_HasTransformHierarchy = has; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    void SetAllowConstantClipSamplingOptimization(bool allow) { m_AllowConstantClipSamplingOptimization = allow; }
    InstanceID GetAvatarID() const { return m_Avatar.instanceID; }
    InstanceID GetControllerID() const { return m_Controller.GetInstanceID(); }
    float GetSpeed() const { return m_Speed; }

    // ---- What tests and other modules read ----

    AnimatorControllerPlayable* GetOwnControllerPlayable() const { return m_OwnControllerPlayable; }
    AnimationPlayable* GetBoundPlayable() const { return m_BoundPlayable; }
    const dynamic_array<AnimationPlayable*>& GetControllerPlayables() const { return m_ControllerPlayables; }
    const motari::animation::AnimatorBindingSet* GetControllerBindings() const { return m_ControllerBindings; }
    const AnimatorAvatarData& GetAvatarData() const { return m_AvatarData; }
    const GraphEvaluationConstant& GetEvaluationConstant() const { return m_EvalConstant; }
    const dynamic_array<InstanceID>& GetAnimatedRenderers() const { return m_AnimatedRenderers; }
    JobFence& GetPoseReaderFence() { return m_PoseReaderFence; }
    Vector3f GetDeltaPosition() const { return m_DeltaPosition; }
    Quaternionf GetDeltaRotation() const { return m_DeltaRotation; }
    Vector3f GetVelocity() const { return m_Velocity; }
    Vector3f GetAngularVelocity() const { return m_AngularVelocity; }
    uint32_t GetCallbackGuards() const { return m_CallbackGuards; }
    const MutualLinkArray& GetAssetLinks() const { return m_AssetLinks; }

    static void RegisterClass();
    // Message handlers, the animation tables the class owns, the engine
    // reset and the animator's side of the animation module.
    static void InitializeClass();
    static void CleanupClass();

private:
    friend struct AnimatorFrame;

    void MainThreadCleanupAnimator();
    void DestroyOwnControllerPlayable();
    void ReleaseAvatarData();
    void ReleaseGenericBindings();
    void BuildAvatarData();
    void BuildControllerBindings();
    void CollectClips();
    void AttachControllerPlayable();
    void CollectAnimatedRenderers();
    void FillEvaluationConstant();
    void AllocateTreeMemory(AnimationPlayable* root);
    void RestoreBoundProperties();
    void ReleaseControllerPlayables();
    // The controller playables of the bound tree, collected first when the
    // list is empty.
    const dynamic_array<AnimationPlayable*>& ControllerPlayables();
    AnimatorControllerPlayable* FirstControllerPlayable();
    // Whether a tracked renderer is in the renderer scene and seen.
    bool AnyTrackedRendererVisible() const;
    static void OnTrackedRendererEvent(void* userData, Object* sender, int32_t eventKind);

    // ---- Serialized ----
    AvatarReference m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode;
    int32_t m_UpdateMode;
    bool m_ApplyRootMotion;
    bool m_LinearVelocityBlending;
    bool m_HasTransformHierarchy;
    bool m_AllowConstantClipSamplingOptimization;

    // ---- Runtime ----
    GraphEvaluationConstant m_EvalConstant;
    bool m_Visible;
    uint32_t m_CallbackGuards;
    motari::memory::MotariAllocator m_PlayableAllocator;
    AnimatorAvatarData m_AvatarData;
    motari::animation::AnimatorBindingSet* m_ControllerBindings;
    const motari::animation::ClipSetBindings* m_ClipBindings;
    // Clip bindings built here for a bound tree without a controller (in the
    // playable allocator, freed with the generic bindings).
    motari::animation::ClipSetBindings* m_OwnClipBindings;
    motari::memory::MotariAllocator m_BindingAllocator;
    JobFence m_PoseReaderFence;
    Vector3f m_DeltaPosition;
    Quaternionf m_DeltaRotation;
    Vector3f m_Velocity;
    Vector3f m_AngularVelocity;
    float m_Speed;
    dynamic_array<InstanceID> m_TrackedRenderers;
    dynamic_array<InstanceID> m_AnimatedRenderers;
    MutualLink m_AvatarLink;
    MutualLinkArray m_AssetLinks;
    dynamic_array<ClipEventInfo> m_EventQueue;
    dynamic_array<AnimationPlayable*> m_ControllerPlayables;
    dynamic_array<AnimationClip*> m_Clips;
    AnimatorControllerPlayable* m_OwnControllerPlayable;
    AnimationPlayable* m_BoundPlayable;
};
