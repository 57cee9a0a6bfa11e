// The definitions of GateDoubles.h; included by exactly one file per
// program, after GameplayHarnessDefinitions.h.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/DataTables.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/Testing/GateDoubles.h"
#include "Game/World/Testing/LevelTablesLoader.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Tools/DataBuilder/GameTableWriter.h"

QUARN_DEFINE_MANAGED_TYPE(gatetest::WalkPanelDouble)
{
    // The class is registered in the GameWorldTests namespace with both its fields. The field
    // names are strings, so renaming a C++ member doesn't change the name the runtime knows.
    typedef gatetest::WalkPanelDouble P;
    builder.Name("GameWorldTests", "WalkPanelDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("callback", &P::callback).Field("walks", &P::walks);
}

QUARN_DEFINE_MANAGED_TYPE(gatetest::GraphicDouble)
{
    builder.Name("GameWorldTests", "GraphicDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("color", &gatetest::GraphicDouble::color);
}

QUARN_DEFINE_MANAGED_TYPE(gatetest::ButtonDouble)
{
    builder.Name("GameWorldTests", "ButtonDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("interactable", &gatetest::ButtonDouble::interactable);
}

QUARN_DEFINE_MANAGED_TYPE(gatetest::StateChangeRecorder)
{
    builder.Name("GameWorldTests", "StateChangeRecorder").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // The method is registered under the name WorldMessage makes from "GateStateChanged", not
    // under its C++ name. That string has to stay the same as the message the gates send, or the
    // recorder logs nothing.
    builder.Method(WorldMessage("GateStateChanged"), &gatetest::StateChangeRecorder::OnGateStateChanged);
}

namespace gatetest
{
namespace
{
void AddGateDoubleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<WalkPanelDouble>();
    assembly.Add<GraphicDouble>();
    assembly.Add<ButtonDouble>();
    assembly.Add<StateChangeRecorder>();
}
// The comma expression runs the registration while the program's statics are initialised, so the
// classes are listed before main starts. The bool has no meaning beyond carrying that side effect.
const bool s_GateDoubleClassesAdded = (gameplaytest::AddGameplayTestClasses(&AddGateDoubleClasses), true);

// Set only while a GateDoubles lives. Log falls back to frame 0 without it, but AddWalkPanel and
// MakeRect use it unchecked, so they need a living GateDoubles.
gameplaytest::GameplayWorld* s_GateWorld = nullptr;
// There is one slot for the saved values, so two GateDoubles must not overlap: the second
// constructor would overwrite what the first one saved.
struct SavedLevelState
{
    int32_t currentLevel, currentGroup, targetLevel, targetGate, previousLevel;
};
SavedLevelState s_GateLevelState{};
// The table is installed by address, so it has static storage and stays valid for as long as the
// interface points at it.
GameUiServices s_GateUi{};
const GameUiServices* s_GateUiBefore = nullptr;

// Sizes are keyed by instance identifier, so the component itself needs no size field. Entries
// stay after their component is gone, until the next GateDoubles clears the map.
std::map<int32_t, std::pair<float, float>>& RectSizes()
{
    static std::map<int32_t, std::pair<float, float>> sizes;
    return sizes;
}

std::string NameOf(QuarnEngine::Component* component)
{
    return mr::StringToUtf8(component->get_gameObject()->get_name());
}

void Log(const std::string& what)
{
    // The frame number and a single space come first. GateLogTexts cuts at the first space and
    // relies on this form.
    GateLog().push_back(std::to_string(s_GateWorld != nullptr ? s_GateWorld->FrameNumber() : 0) + " " + what);
}

ManagedObject* DoubleFindPanel(QuarnEngine::GameObject* gate)
{
    return gate != nullptr ? gate->get_transform()->FindComponentInChildren<WalkPanelDouble>() : nullptr;
}

// Playing a walk only counts and logs it. The callback stays pending until the test calls
// FinishWalk, so a test can look at the state in between. A panel under an object named "Gate"
// logs "walk in Gate"; one without a parent logs its own name.
void DoublePlayWalk(ManagedObject* panel, bool entering)
{
    WalkPanelDouble* walk = mr::As<WalkPanelDouble>(panel);
    if (walk == nullptr)
        return;
    ++walk->walks;
    QuarnEngine::Transform* parent = walk->get_transform()->GetParent();
    Log(std::string(entering ? "walk in " : "walk out ") + (parent != nullptr ? NameOf(parent) : NameOf(walk)));
}

void DoubleSetWalkCallback(ManagedObject* panel, ManagedObject* callback)
{
    // The new callback replaces the earlier one, and a null one clears it, after which FinishWalk
    // does nothing.
    if (WalkPanelDouble* walk = mr::As<WalkPanelDouble>(panel))
        walk->callback = callback;
}

bool DoubleRectSize(QuarnEngine::Component* element, float* width, float* height)
{
    // An element without a stored size returns false and leaves width and height untouched, so the
    // caller must check the result before reading them.
    const auto found = RectSizes().find(element != nullptr ? element->GetInstanceIdentifier() : 0);
    if (found == RectSizes().end())
        return false;
    *width = found->second.first;
    *height = found->second.second;
    return true;
}

void DoubleSetRectSize(QuarnEngine::Component* element, float width, float height)
{
    // This adds an entry when there is none, so an element that MakeRect didn't create also has a
    // size from here on.
    if (element != nullptr)
        RectSizes()[element->GetInstanceIdentifier()] = {width, height};
}

QuarnEngine::Component* DoubleFindGraphic(QuarnEngine::GameObject* object)
{
    return object != nullptr ? object->GetComponent<GraphicDouble>() : nullptr;
}

bool DoubleSetGraphicColor(QuarnEngine::Component* graphic, QuarnEngine::Color color)
{
    GraphicDouble* found = mr::As<GraphicDouble>(graphic);
    if (found == nullptr)
        return false;
    found->color = color;
    // Four %g values of at most 13 characters, each with its space, and the terminator need 57
    // bytes, so 64 is enough. White at half alpha gives " 1 1 1 0.5".
    char text[64];
    std::snprintf(text, sizeof(text), " %g %g %g %g", color.r, color.g, color.b, color.a);
    Log("graphic " + NameOf(found) + text);
    return true;
}

bool DoubleSetButtonInteractable(QuarnEngine::GameObject* object, bool interactable)
{
    // Only a ButtonDouble on the object itself counts, not one on a child. False tells the caller
    // that there was nothing to switch, and no entry is logged.
    ButtonDouble* button = object != nullptr ? object->GetComponent<ButtonDouble>() : nullptr;
    if (button == nullptr)
        return false;
    button->interactable = Bool::From(interactable);
    Log("button " + mr::StringToUtf8(object->get_name()) + (interactable ? " on" : " off"));
    return true;
}
}  // namespace

std::vector<std::string>& GateLog()
{
    (void)s_GateDoubleClassesAdded;
    // Created on first use, so it exists whichever file's statics run first. The log outlives each
    // GateDoubles and can still be read after one has gone.
    static std::vector<std::string> log;
    return log;
}

std::vector<std::string> GateLogTexts()
{
    std::vector<std::string> texts;
    // For "12 walk in Gate" the space is at index 2, so the text from index 3, "walk in Gate", is
    // kept. The spaces inside the text don't matter.
    for (const std::string& line : GateLog())
        texts.push_back(line.substr(line.find(' ') + 1));
    return texts;
}

void WalkPanelDouble::FinishWalk()
{
    // The callback isn't cleared by the call, so a second FinishWalk invokes it again. A callback
    // that isn't a GameAction is ignored.
    if (GameAction* action = mr::As<GameAction>(callback))
        action->Invoke();
}

void StateChangeRecorder::OnGateStateChanged(MapGate* gate)
{
    // The state is read from the gate when the message arrives, so the entry shows what a listener
    // would see at that moment. The gate must not be null.
    Log("state " + NameOf(gate) + (gate->isOpen.IsTrue() ? " open" : " closed"));
}

GateDoubles::GateDoubles(gameplaytest::GameplayWorld& world)
{
    s_GateWorld = &world;
    LevelStateManager* state = LevelStateManager::Instance();
    s_GateLevelState = {state->currentLevel, state->currentGroup, state->targetLevel, state->targetGate, state->previousLevel};
    GateLog().clear();
    RectSizes().clear();
    // The previous table has to be fetched before ours is installed. Copying it keeps the entries
    // that aren't replaced below working as before; with no previous table they start out empty.
    s_GateUiBefore = GetGameUiServices();
    s_GateUi = s_GateUiBefore != nullptr ? *s_GateUiBefore : GameUiServices{};
    s_GateUi.findGateWalkPanel = &DoubleFindPanel;
    s_GateUi.playGateWalk = &DoublePlayWalk;
    s_GateUi.setGateWalkCallback = &DoubleSetWalkCallback;
    s_GateUi.rectSizeDelta = &DoubleRectSize;
    s_GateUi.setRectSize = &DoubleSetRectSize;
    s_GateUi.findGraphic = &DoubleFindGraphic;
    s_GateUi.setGraphicColor = &DoubleSetGraphicColor;
    s_GateUi.setButtonInteractable = &DoubleSetButtonInteractable;
    SetGameUiServices(&s_GateUi);
}

GateDoubles::~GateDoubles()
{
    // This puts back the very pointer found by the constructor, which may be null.
    SetGameUiServices(s_GateUiBefore);
    s_GateWorld = nullptr;
    LevelStateManager* state = LevelStateManager::Instance();
    state->currentLevel = s_GateLevelState.currentLevel;
    state->currentGroup = s_GateLevelState.currentGroup;
    state->targetLevel = s_GateLevelState.targetLevel;
    state->targetGate = s_GateLevelState.targetGate;
    state->previousLevel = s_GateLevelState.previousLevel;
}

WalkPanelDouble* GateDoubles::AddWalkPanel(QuarnEngine::GameObject* gate)
{
    // The panel gets the gate's own x and y, so it sits on the gate as well as under it.
    QuarnEngine::Vector3 at = gate->get_transform()->get_position();
    return s_GateWorld->MakeObject("WalkPanel", QuarnEngine::Vector2(at.x, at.y), gate)->AddComponent<WalkPanelDouble>();
}

QuarnEngine::RectTransform* GateDoubles::MakeRect(const char* name, float width, float height)
{
    // The portal reads and writes its opening only through the interface's
    // table, which keeps the sizes here.
    QuarnEngine::Transform* rect = s_GateWorld->MakeObject(name, QuarnEngine::Vector2(0.0f, 0.0f))->get_transform();
    RectSizes()[rect->GetInstanceIdentifier()] = {width, height};
    // The object behind this pointer is a plain transform. Use it as a key for the size functions,
    // not for RectTransform's own members.
    return static_cast<QuarnEngine::RectTransform*>(rect);
}

// Both getters look up with operator[], so an unknown rect reads as 0 and gets a zero entry.
float GateDoubles::RectWidth(QuarnEngine::Component* rect) { return RectSizes()[rect->GetInstanceIdentifier()].first; }
float GateDoubles::RectHeight(QuarnEngine::Component* rect) { return RectSizes()[rect->GetInstanceIdentifier()].second; }

void GateDoubles::LoadLevelTable(const std::vector<std::pair<int32_t, int32_t>>& levelGroups)
{
    std::vector<LevelInfoRow> levels;
    std::vector<GroupInfoRow> groups;
    std::set<int32_t> seen;
    for (const auto& [level, group] : levelGroups)
    {
        LevelInfoRow row;
        row.levelId = level;
        row.groupId = group;
        levels.push_back(row);
        // insert reports true only for a group's first appearance, which keeps group rows unique.
        // The pairs {10, 1}, {11, 1}, {20, 2} give three level rows and two group rows, and group
        // 1's row carries level 10.
        if (seen.insert(group).second)
            groups.push_back({group, 1, std::nullopt, level, 1});
    }
    gameplaytest::LoadLevelTables(levels, groups);
}
}  // namespace gatetest
