// The attribute classes of the scripting API that mark fields, parameters,
// methods and classes of managed code, and the small script classes beside
// them: the state-machine behaviour base with its empty handlers, and the
// attribute helper's required-component query. Attributes hold their
// constructor arguments and nothing else; the engine's field serialization
// looks up HideInInspector, FormerlySerializedAsAttribute
// ("QuarnEngine.Serialization"), SerializeField, SerializePrivateVariables
// and SharedBetweenAnimatorsAttribute by name (CoreClasses.h has those).
//
//   InspectorPropertyAttribute      base of the inspector attributes
//   InspectorHeaderAttribute (header), InspectorSpaceAttribute () height 8 /
//   (height), InspectorRangeAttribute (min, max), InspectorTextAreaAttribute
//   (minLines, maxLines), InspectorTooltipAttribute (tooltip)
//   HelpLinkAttribute (link), UndocumentedAttribute, ThreadSafeMarkerAttribute
//   ParameterDefaultAttribute (value)
//                                   Equals: false for null or another class;
//                                   a null value equals exactly a null value;
//                                   else the value's own Equals. GetHashCode:
//                                   the value's, or the attribute's own for null
//   ComponentRequirementAttribute (first[, second])
//                                   the required component types, the third
//                                   (and an absent second) null
//
//   SingleInstanceOnlyAttribute, EditModeExecutionAttribute
//                                   class markers read by the helper below
//
//   AttributeHelperEngine::GetRequiredComponents (type)
//                                   a direct script class with one
//                                   ComponentRequirementAttribute: its three
//                                   types, nulls kept; otherwise the types of
//                                   every such attribute declared on the class
//                                   and its bases below MonoBehaviour, most
//                                   derived first, nulls skipped; null when
//                                   there is none (callers skip null entries)
//   GetParentTypeDisallowingMultipleInclusion, CheckIsEditorScript (type)
//                                   the marked class nearest MonoBehaviour;
//                                   whether any class of the chain is marked
//   StateMachineBehaviour           fourteen overridable handlers, two each of
//                                   OnStateEnter, OnStateExit, OnStateUpdate,
//                                   OnStateMove, OnStateIK (animator, state
//                                   info, layer[, controller]) and
//                                   OnStateMachineEnter, OnStateMachineExit
//                                   (animator, path hash[, controller]); the
//                                   base versions do nothing
#pragma once

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct InspectorPropertyAttribute : System::Attribute
{
    void Construct() {}
};
struct InspectorHeaderAttribute : InspectorPropertyAttribute
{
    ManagedString* header;
    void Construct(ManagedString* text);
};
struct InspectorSpaceAttribute : InspectorPropertyAttribute
{
    float height;
    void Construct();
    void Construct(float value);
};
struct InspectorRangeAttribute : InspectorPropertyAttribute
{
    float min;
    float max;
    void Construct(float minimum, float maximum);
};
struct InspectorTextAreaAttribute : InspectorPropertyAttribute
{
    int32_t minLines;
    int32_t maxLines;
    void Construct(int32_t minimum, int32_t maximum);
};
struct InspectorTooltipAttribute : InspectorPropertyAttribute
{
    ManagedString* tooltip;
    void Construct(ManagedString* text);
};
struct HelpLinkAttribute : System::Attribute
{
    ManagedString* m_Link;
    void Construct(ManagedString* link);
};
struct UndocumentedAttribute : System::Attribute {};
struct ThreadSafeMarkerAttribute : System::Attribute {};
struct ParameterDefaultAttribute : System::Attribute
{
    ManagedObject* m_Value;
    void Construct(ManagedString* value);
    ManagedObject* get_Value() { return m_Value; }
    Bool Equals(ManagedObject* other);
    int32_t GetHashCode();
};
struct ComponentRequirementAttribute : System::Attribute
{
    System::Type* m_Type0;
    System::Type* m_Type1;
    System::Type* m_Type2;
    void Construct(System::Type* first);
    void Construct(System::Type* first, System::Type* second);
};
// A script class that allows one such component per game object.
struct SingleInstanceOnlyAttribute : System::Attribute {};
// A script class that runs in edit mode.
struct EditModeExecutionAttribute : System::Attribute {};

// What a state-machine handler receives of the state (the animator fills it).
struct AnimatorStateInfo
{
    int32_t m_Name;
    int32_t m_Path;
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    int32_t m_Loop;

    // The managed members (ManagedAnimator.h).
    Bool IsName(ManagedString* name) const;
    Bool IsTag(ManagedString* tag) const;
    Bool get_loop() const { return Bool::From(m_Loop != 0); }
};

struct StateMachineBehaviourVTable : mr::ObjectVTable
{
    void (*OnStateEnter)(ManagedObject* self, Animator* animator, AnimatorStateInfo stateInfo, int32_t layerIndex);
    void (*OnStateUpdate)(ManagedObject* self, Animator* animator, AnimatorStateInfo stateInfo, int32_t layerIndex);
    void (*OnStateExit)(ManagedObject* self, Animator* animator, AnimatorStateInfo stateInfo, int32_t layerIndex);
    void (*OnStateMove)(ManagedObject* self, Animator* animator, AnimatorStateInfo stateInfo, int32_t layerIndex);
    void (*OnStateIK)(ManagedObject* self, Animator* animator, AnimatorStateInfo stateInfo, int32_t layerIndex);
    void (*OnStateMachineEnter)(ManagedObject* self, Animator* animator, int32_t stateMachinePathHash);
    void (*OnStateMachineExit)(ManagedObject* self, Animator* animator, int32_t stateMachinePathHash);
    void (*OnStateEnterWithController)(ManagedObject* self, Animator* animator, AnimatorStateInfo stateInfo, int32_t layerIndex,
                                       Experimental::Director::AnimatorControllerPlayable controller);
    void (*OnStateUpdateWithController)(ManagedObject* self, Animator* animator, AnimatorStateInfo stateInfo, int32_t layerIndex,
                                        Experimental::Director::AnimatorControllerPlayable controller);
    void (*OnStateExitWithController)(ManagedObject* self, Animator* animator, AnimatorStateInfo stateInfo, int32_t layerIndex,
                                      Experimental::Director::AnimatorControllerPlayable controller);
    void (*OnStateMoveWithController)(ManagedObject* self, Animator* animator, AnimatorStateInfo stateInfo, int32_t layerIndex,
                                      Experimental::Director::AnimatorControllerPlayable controller);
    void (*OnStateIKWithController)(ManagedObject* self, Animator* animator, AnimatorStateInfo stateInfo, int32_t layerIndex,
                                    Experimental::Director::AnimatorControllerPlayable controller);
    void (*OnStateMachineEnterWithController)(ManagedObject* self, Animator* animator, int32_t stateMachinePathHash,
                                              Experimental::Director::AnimatorControllerPlayable controller);
    void (*OnStateMachineExitWithController)(ManagedObject* self, Animator* animator, int32_t stateMachinePathHash,
                                             Experimental::Director::AnimatorControllerPlayable controller);
};
// The base's table: every handler empty. A script class's table copies it
// and sets the handlers it overrides.
extern const StateMachineBehaviourVTable kStateMachineBehaviourTable;
}

namespace quarnapi
{
ManagedArrayOf<System::Type*>* AttributeHelperGetRequiredComponents(System::Type* klass);
// The class nearest MonoBehaviour on the chain from klass (MonoBehaviour not
// included) that carries SingleInstanceOnlyAttribute itself; null when none.
System::Type* AttributeHelperGetParentTypeDisallowingMultipleInclusion(System::Type* klass);
// True when a class on that chain carries EditModeExecutionAttribute itself.
Bool AttributeHelperCheckIsEditorScript(System::Type* klass);

// Adds the attribute classes and gives StateMachineBehaviour its handlers
// (after AddCoreClasses).
void AddAttributeClasses(mr::AssemblyBuilder& assembly);
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::InspectorPropertyAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::InspectorHeaderAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::InspectorSpaceAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::InspectorRangeAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::InspectorTextAreaAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::InspectorTooltipAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::HelpLinkAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UndocumentedAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ThreadSafeMarkerAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ParameterDefaultAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ComponentRequirementAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SingleInstanceOnlyAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::EditModeExecutionAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AnimatorStateInfo);
