// AnimatorControllerPlayable: one animator controller running inside a
// playable tree. It binds a RuntimeAnimatorController, makes the
// controller's per-animator records from its ControllerConstant (frame
// input, controller memory, workspace; ControllerMemory.h), builds its own
// sub-graph and runs the controller's state machines once per frame into it,
// sets the layer weights, and answers the animator's parameter, layer, state
// and clip queries, its state jumps, and the calls of the controller's state
// machine behaviours.
//
// Its graph, made through its own allocator, every node locked (7) so that
// scripts cannot edit it:
//
//   this (lock 3) <- layer mixer <- per layer a state-machine mixer M
//   M <- A (current state), B (next state), a pose playable (weights 1, 0, 0)
//   A, B <- one paused clip playable per leaf slot, then a pose playable
//
// A synced layer shares its state machine with the layer that owns it and
// drives the M of its own motion set. The motion-set table keeps per state
// machine its Ms, by motion set.
//
// Behaviours: CreateStateMachineBehaviours gives each animator its own
// clones (hide flags 61) of the controller's behaviours, except those whose
// class carries SharedBetweenAnimatorsAttribute; messages reach the enabled
// behaviours of one state (or sub-state machine) and layer, found by
// bisection of the controller's sorted behaviour ranges.
//
// Main thread, except Evaluate (the animator's evaluation job). A behaviour
// may unbind or replace the controller from inside a message: the playable
// then reads as not valid until the running update ends, and the update
// stops without touching the freed records.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Clips/AnimationEvent.h"
#include "Runtime/Animation/Playables/AnimationPlayable.h"
#include "Runtime/Animation/StateMachine/StateMachineBehaviourSender.h"

class RuntimeAnimatorController;

namespace motari
{
namespace animation
{
struct ControllerConstant;
struct ControllerFrameInput;
struct ControllerMemory;
struct ControllerWorkspace;
struct MotionSetPlayables;
struct StateMachineMemory;
struct StateMachineOutput;
}  // namespace animation
}  // namespace motari

// Result codes of the parameter accessors (bits).
enum ControllerParameterResult : int32_t
{
    kParameterDone = 1,
    kParameterTypeMismatch = 2,
    kParameterNotFound = 4,
    kParameterControllerInvalid = 8,
    kParameterCurveDriven = 16,  // writes only
};

// GetAnimatorStateInfo's choice of state.
enum AnimatorStateKind : int32_t
{
    kAnimatorCurrentState = 0,
    kAnimatorNextState = 1,
    kAnimatorExitState = 2,
};

class AnimatorControllerPlayable : public AnimationPlayable, public motari::animation::IStateMachineBehaviourSender
{
public:
    AnimatorControllerPlayable();
    // Frees the records, the graph and the behaviour clones still held.
    ~AnimatorControllerPlayable() override;

    // Nothing when unchanged; otherwise the controller is kept and Rebuild
    // runs. The owner unbinds it before the controller goes away (the
    // animator hears of that through its user link).
    void SetController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetController() const { return m_Controller; }
    // Frees the records and the graph, then makes them anew from the
    // controller's constant (a controller without a valid constant: the
    // warning "The Animator Controller (%s) you have used is not valid.
    // Animations will not play", and nothing).
    void Rebuild();
    // Rebuild when the controller no longer answers the constant held.
    // PrepareFrame does it too; a graph prepared on a job has it done on
    // the main thread before (Animator::BeforePreparationJob).
    void CheckConstant();

    // One frame of every state machine (the animator calls it with its own
    // delta; PrepareFrame with the frame's).
    void UpdateStateMachines(float deltaTime);
    // m_FirstEval 1 becomes 2.
    void MarkFirstEvaluationDone();

    // ---- Own operations, in table order ----

    // Each takes the parameter's name hash and answers a result code; a
    // failed read yields 0. Bool access takes bools and triggers alike.
    virtual int32_t GetFloat(uint32_t id, float& value) const;
    virtual int32_t SetFloat(uint32_t id, float value);
    virtual int32_t GetInteger(uint32_t id, int32_t& value) const;
    virtual int32_t SetInteger(uint32_t id, int32_t value);
    virtual int32_t GetBool(uint32_t id, bool& value) const;
    virtual int32_t SetBool(uint32_t id, bool value);
    virtual int32_t ResetTrigger(uint32_t id);
    virtual int32_t SetTrigger(uint32_t id);
    bool HasStateMachineBehaviours() const override { return !m_Behaviours.empty(); }
    const dynamic_array<InstanceID>& GetStateMachineBehaviours() const override { return m_Behaviours; }
    const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const override;
    // The controller memory exists (and was not replaced during the update
    // that is running).
    bool IsValid() const override;

    // ---- Layers ----

    // 0 when not valid.
    int32_t GetLayerCount() const;
    // True for 0 <= index < layer count; otherwise, when valid, the warning
    // "Invalid Layer Index '%d'" against the controller.
    bool ValidateLayerIndex(int32_t index) const;
    // An invalid index yields 1.0 for index 0 and 0.0 for any other.
    float GetLayerWeight(int32_t index) const;
    bool IsInTransition(int32_t layer) const;

    // ---- States and clips ----

    bool GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const;
    // False when the index is not one of the layer's states.
    bool GetStateInfo(int32_t layer, int32_t stateIndex, AnimatorStateInfo& info) const;
    // The clips of the current (or next) state with their weights in the
    // layer's blend; false for an invalid layer, for the current state of an
    // interrupted transition, or when the state's playable is missing.
    bool GetAnimatorClipInfo(int32_t layer, bool current, dynamic_array<AnimatorClipInfo>& clips) const;

    // A request to jump to a state (layer -1: the first layer that has the
    // state); whether one was made. With negative infinity as the time the
    // normalized form starts from the beginning, unless the state is
    // already current, which requests nothing.
    bool GotoState(int32_t layer, uint32_t stateHash, float normalizedTime, float transitionDuration,
                   float transitionTime);
    bool GotoStateFixedTime(int32_t layer, uint32_t stateHash, float fixedTime, float transitionDuration,
                            float transitionTime);

    // ---- Messages to the behaviours ----

    // The behaviours of the state (its full path hash) on the layer get the
    // message (one of the seven bits); whether one method ran without an
    // exception.
    bool SendStateMessage(Object* animator, const AnimatorStateInfo& info, int32_t layerIndex, int32_t message);
    bool SendStateMachineMessage(Object* animator, uint32_t pathHash, int32_t layerIndex, int32_t message);
    bool SendStateMachineMessage(uint32_t pathHash, int32_t layerIndex, int32_t message) override;
    Object* GetBehaviourAnimator() const { return m_Context.animator; }

    // ---- Playable operations ----

    // The controller's IsMultiThreadedStateMachine; false without one.
    bool HasNoScriptCallbacks() const override;
    // Only while playing: the constant re-checked, m_FirstEval 0 -> 1 on a
    // moving frame, then UpdateStateMachines.
    void PrepareFrame(const FrameInfo& frame) override;
    // Stored only: inputs and scripts are not told.
    void SetPlayState(int32_t state) override;
    // When allocated and bound: unbound and rebuilt (records and graph
    // gone); then the base behaviour.
    void Destroy() override;

    // ---- Animation operations ----

    // The inputs, then the values of the animation curves that drive
    // parameters copied into those parameters.
    void Evaluate(const GraphEvaluationConstant& constant, const EvaluationInput& input,
                  EvaluationOutput& output) override;
    const char* GetTypeName() const override { return "AnimatorControllerPlayable"; }
    // Every clip of the controller's clip list (null for those that do not
    // resolve).
    void CollectAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    void PrepareEvaluation(const GraphEvaluationConstant& constant, const PlayableOutputState* layerState) override;
    void CollectControllerPlayables(dynamic_array<AnimationPlayable*>& controllers) override;
    void CreateStateMachineBehaviours(Object* animator) override;
    void DestroyStateMachineBehaviours() override;
    void DeallocateMemory() override;
    void AddObjectUser(MutualLinkArray& userLinks) override;
    Object* GetSourceAsset() const override;
    // Its own graph goes through its own allocator, then the node.
    void DestroyRecursive(motari::memory::Allocator& allocator) override;
    void Destroy(motari::memory::Allocator& allocator) override;

    // ---- Records, for the animator and tests ----

    const motari::animation::ControllerConstant* GetConstant() const { return m_Constant; }
    motari::animation::ControllerMemory* GetControllerMemory() const { return m_ControllerMemory; }
    motari::animation::ControllerFrameInput* GetFrameInput() const { return m_FrameInput; }
    motari::animation::ControllerWorkspace* GetWorkspace() const { return m_Workspace; }
    // Null for a state machine index outside the constant.
    motari::animation::StateMachineMemory* GetStateMachineMemory(uint32_t stateMachine) const;
    motari::animation::StateMachineOutput* GetStateMachineOutput(uint32_t stateMachine) const;
    // The state-machine mixer of a layer's motion set; null before the graph.
    Playable* GetLayerStateMachineMixer(int32_t layer) const;
    AnimationLayerMixerPlayable* GetLayerMixer() const;
    uint32_t GetMotionSetTableCount() const { return m_MotionSetTableCount; }
    const motari::animation::MotionSetPlayables* GetMotionSetTable() const { return m_MotionSetTable; }

protected:
    AnimationPlayableClass GetAnimationClass() const override { return kAnimatorControllerPlayableClass; }

private:
    struct BehaviourContext
    {
        Object* animator;
        AnimatorControllerPlayable* playable;
        motari::animation::IStateMachineBehaviourSender* sender;
    };

    void DestroyRecords();
    void FreeMotionSetTable();
    void BuildGraph();
    void DestroyGraph();
    void ReleaseEverything();
    bool ValidateGotoState(int32_t& layer, uint32_t stateHash) const;
    // The layer's state machine memory; null for a layer outside the
    // constant or a state machine index outside it.
    motari::animation::StateMachineMemory* LayerMemory(int32_t layer) const;
    bool Dispatch(Object* animator, uint32_t stateID, int32_t layerIndex, int32_t message, bool stateForm,
                  const AnimatorStateInfo* info, uint32_t pathHash);
    // The value entry of a parameter, after the valid, found, curve-driven
    // and type checks; a result code.
    int32_t FindParameter(uint32_t id, bool write, bool boolAccess, uint32_t type, uint32_t& index) const;

    RuntimeAnimatorController* m_Controller;
    // The controller's records, made together from m_Constant.
    const motari::animation::ControllerConstant* m_Constant;
    motari::animation::ControllerFrameInput* m_FrameInput;
    motari::animation::ControllerMemory* m_ControllerMemory;
    motari::animation::ControllerWorkspace* m_Workspace;
    dynamic_array<InstanceID> m_Behaviours;
    BehaviourContext m_Context;
    motari::animation::MotionSetPlayables* m_MotionSetTable;
    uint32_t m_MotionSetTableCount;
    // Updates running (a behaviour may start another), and whether the
    // records were replaced during one.
    int32_t m_UpdateDepth;
    bool m_RebuiltDuringUpdate;
};
