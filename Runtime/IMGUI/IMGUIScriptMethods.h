// The managed classes and methods of the engine's API assembly that the
// immediate-mode GUI calls back, looked up by name once (ModuleManagedTable):
// Event.Internal_MakeMasterEventCurrent, GUI.CallWindowDelegate, the classes
// GUISkin and GUIStyle, GUITargetAttribute.GetGUITargetAttrValue,
// GUIUtility's EndGUIFromException, BeginGUI and EndGUI, and the class
// SliderState, in that order. A missing entry is null (and was logged);
// callers test before they invoke. The table is freed when the managed
// classes are dropped. Main thread.
#pragma once

#include "Runtime/Mono/ModuleManagedTable.h"

struct IMGUIScriptMethods
{
    enum Entry
    {
        kMakeMasterEventCurrent = 0,
        kCallWindowDelegate,
        kGUISkinClass,
        kGUIStyleClass,
        kGetGUITargetAttrValue,
        kEndGUIFromException,
        kBeginGUI,
        kEndGUI,
        kSliderStateClass,
    };
    static constexpr ManagedMemberName kEntries[] = {
        {"QuarnEngine", "Event", "Internal_MakeMasterEventCurrent"},
        {"QuarnEngine", "GUI", "CallWindowDelegate"},
        {"QuarnEngine", "GUISkin", nullptr},
        {"QuarnEngine", "GUIStyle", nullptr},
        {"QuarnEngine", "GUITargetAttribute", "GetGUITargetAttrValue"},
        {"QuarnEngine", "GUIUtility", "EndGUIFromException"},
        {"QuarnEngine", "GUIUtility", "BeginGUI"},
        {"QuarnEngine", "GUIUtility", "EndGUI"},
        {"QuarnEngine", "SliderState", nullptr},
    };
};

typedef ModuleManagedTable<IMGUIScriptMethods> IMGUIScriptTable;
