// ControllerWriter: animator controllers built in code, for fixtures and the
// sample data. A description gives the parameters, the layers (each with its
// own state machine of states, a default state and optional transitions)
// and the clip list; the writer lays the controller blob out in the
// controller's allocator as the engine's reader leaves it (every record the
// evaluators follow present), fills the string table with every name and
// the clip list, so that the serialized file builder writes the controller
// through the engine's write transfer like any other asset.
//
// IDs are the CRC-32 of names: a state's name ID of its name, its path and
// full path IDs of "<layer name>.<state name>", a parameter's of its name.
// Each state plays one clip of the list through a blend tree of one leaf
// (or nothing, clip -1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AnimationClip;
class AnimatorController;

struct ControllerParameterDesc
{
    std::string name;
    uint32_t type;  // the value types of ValueArray.h: 1 float, 3 int, 4 bool, 9 trigger
    float defaultValue = 0.0f;  // bools and triggers: non-zero is true
};

struct ControllerConditionDesc
{
    uint32_t mode;  // the condition modes of the state machine: 1 if, 2 if not, 3 greater, 4 less, ...
    std::string parameter;
    float threshold = 0.0f;
};

struct ControllerTransitionDesc
{
    std::string destination;  // a state of the same layer
    std::vector<ControllerConditionDesc> conditions;
    float duration = 0.0f;
    bool hasExitTime = false;
    float exitTime = 0.0f;
    // Which lists may interrupt the transition while it runs: 0 none, 1 the
    // source state's (the transitions before this one), 2 the destination's,
    // 3 and 4 both in either order.
    int32_t interruptionSource = 0;
};

struct ControllerStateDesc
{
    std::string name;
    int32_t clip = -1;  // index into the clip list; -1 plays nothing
    float speed = 1.0f;
    bool loop = false;
    std::vector<ControllerTransitionDesc> transitions;
    std::string tag;  // empty: none
};

struct ControllerLayerDesc
{
    std::string name = "Base Layer";
    float defaultWeight = 1.0f;
    std::vector<ControllerStateDesc> states;
    std::string defaultState;  // empty: the first state
};

struct ControllerDesc
{
    std::string name;
    std::vector<ControllerParameterDesc> parameters;
    std::vector<ControllerLayerDesc> layers;
    std::vector<AnimationClip*> clips;
};

// Fills the controller (given fresh, as the class registry makes it). False,
// with the reason, for a layer without states, a state or parameter name
// that is unknown where it is referred to, or a clip index outside the clip
// list.
bool WriteAnimatorController(const ControllerDesc& desc, AnimatorController& controller,
                             std::string* error = nullptr);
