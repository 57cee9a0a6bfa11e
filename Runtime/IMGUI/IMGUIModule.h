// The immediate-mode GUI module: the one object behind IIMGUI that the
// engine reaches through GetIIMGUI, the script components' GUI host
// (ScriptGUIHost) through which they join the GUI and run their OnGUI, and
// the GUI event dispatcher (GUIEventDispatcher.h) behind the player-loop
// hooks 19 (the queued input events, once per frame) and 44 (a repaint of
// each display after its cameras).
//
// RegisterIMGUIModule joins the engine's module start-up: at start-up the
// module is made, installed (SetIIMGUI, SetScriptGUIHost, the two hooks) and
// the eight display states created; at clean-up all of it is undone.
//
//   run component GUI   one component's GUI for the current event of a
//                       display: clip begun, component call begun,
//                       GUIUtility.BeginGUI, OnGUI, GUIUtility.EndGUI, the
//                       balance checks; an exception goes to
//                       GUIUtility.EndGUIFromException (logged against the
//                       component when that says it is not handled; the
//                       clip stack is emptied either way). True when the
//                       event ended used (12)
//   GUI target displays the mask of a script class's OnGUI from
//                       GUITargetAttribute.GetGUITargetAttrValue; 1 (display
//                       0) without the method, on an exception or for -1
//   query               always 0
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/IntrusiveListNode.h"
#include "Runtime/Core/GameObjects/BehaviourManager.h"
#include "Runtime/IMGUI/GUIState.h"

struct ManagedClass;
struct ManagedMethod;

// A script component's GUI state, made by the module on its first GUI call.
struct MonoBehaviourGUIState
{
    BehaviourGUIState state;
};

// What the dispatcher hands a component's GUI call (MonoBehaviour::DoGUI)
// and gets back.
struct GUICallArguments
{
    int32_t displayIndex = 0;
    // 0: no layout event; 1: the layout engine's passes.
    int32_t layoutType = 0;
    int32_t skinMode = 0;
    bool used = false;
    // The component's GUI state, set by the call.
    BehaviourGUIState* state = nullptr;
};

class IIMGUI
{
public:
    virtual ~IIMGUI() {}
    virtual bool RunComponentGUI(int32_t displayIndex, BehaviourGUIState& state, int32_t layoutType, int32_t skinMode,
                                 ManagedMethod* onGUI, InstanceID instanceID) = 0;
    virtual void AddGUIComponent(BehaviourListNode& node) = 0;
    virtual ManagedClass* GetGUIStyleClass() = 0;
    virtual int32_t Query() = 0;
    virtual int32_t GetGUITargetDisplays(ManagedClass* scriptClass) = 0;
};

// Joins the module's start-up and clean-up to the engine's module callbacks.
void RegisterIMGUIModule();
// The module's start-up and clean-up themselves (tests run them directly);
// each is done once however often it is called.
void InitializeIMGUIModule();
void CleanupIMGUIModule();
