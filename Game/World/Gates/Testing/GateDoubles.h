// Stand-ins of the interface around the gates for their tests and
// benchmark: the walk-through panel, a UI graphic and a button as script
// components of the tests' assembly, reached by the gates through a copy of
// the interface's table that GateDoubles installs (the panels found among a
// gate's children, rect sizes kept per component), and a recorder of the
// gates' GateStateChanged.
//
// What the stand-ins were told goes to GateLog() as "<frame> <what>":
// "walk in <gate>", "walk out <gate>", "state <gate> open|closed",
// "graphic <object> <r> <g> <b> <a>", "button <object> on|off".
//
// Include after GameplayHarness.h; GateDoublesDefinitions.h is included by
// exactly one file per program, which also adds the classes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Game/World/Testing/GameplayHarness.h"

struct GameAction;
struct MapGate;

namespace gatetest
{
std::vector<std::string>& GateLog();
// The log's entries without their frame numbers.
std::vector<std::string> GateLogTexts();

struct WalkPanelDouble : QuarnEngine::MonoBehaviour
{
    ManagedObject* callback;  // GameAction
    int32_t walks;

    // The walk's end: the completion callback, when one is set.
    void FinishWalk();
};

struct GraphicDouble : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Color color;
};

struct ButtonDouble : QuarnEngine::MonoBehaviour
{
    Bool interactable;
};

struct StateChangeRecorder : QuarnEngine::MonoBehaviour
{
    void OnGateStateChanged(MapGate* gate);
};

// Installs the interface's table copy while it lives (the previous one
// after) and clears the log; the level state's current level and group,
// target and previous level are given back when it goes.
class GateDoubles
{
public:
    explicit GateDoubles(gameplaytest::GameplayWorld& world);
    ~GateDoubles();
    GateDoubles(const GateDoubles&) = delete;
    GateDoubles& operator=(const GateDoubles&) = delete;

    // A walk-through panel as a child of the gate object.
    WalkPanelDouble* AddWalkPanel(QuarnEngine::GameObject* gate);
    // A rectangle (a plain object's transform) of the size.
    QuarnEngine::RectTransform* MakeRect(const char* name, float width, float height);
    static float RectWidth(QuarnEngine::Component* rect);
    static float RectHeight(QuarnEngine::Component* rect);
    // The level-info table read from tables of these levels, each in its
    // music group (and one group table row per group).
    static void LoadLevelTable(const std::vector<std::pair<int32_t, int32_t>>& levelGroups);
};
}  // namespace gatetest

QUARN_DECLARE_MANAGED_TYPE(gatetest::WalkPanelDouble);
QUARN_DECLARE_MANAGED_TYPE(gatetest::GraphicDouble);
QUARN_DECLARE_MANAGED_TYPE(gatetest::ButtonDouble);
QUARN_DECLARE_MANAGED_TYPE(gatetest::StateChangeRecorder);
