#include "ScriptingAPI/ManagedGUILayout.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace
{
typedef void WindowRectCall(int32_t windowID, Rect& rect);
}  // namespace

Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowID)
{
    Rect rect;
    quarnapi::ClearValue(rect);
    INTERNAL_CALL_Internal_GetWindowRect(windowID, rect);
    return rect;
}

void GUILayoutUtility::Internal_MoveWindow(int32_t windowID, Rect rect)
{
    INTERNAL_CALL_Internal_MoveWindow(windowID, rect);
}

void GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(int32_t windowID, Rect& out)
{
    quarnapi::InternalCall<"QuarnEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(System.Int32,QuarnEngine.Rect&)",
                           WindowRectCall>()(windowID, out);
}

void GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(int32_t windowID, Rect& rect)
{
    quarnapi::InternalCall<"QuarnEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,QuarnEngine.Rect&)",
                           WindowRectCall>()(windowID, rect);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::GUILayoutUtility)
{
    typedef GUILayoutUtility L;
    builder.Name("QuarnEngine", "GUILayoutUtility").Attributes(kTypeAttrPublic);
    builder.Method("Internal_GetWindowRect", &L::Internal_GetWindowRect, kMethodAttrPrivate);
    builder.Method("Internal_MoveWindow", &L::Internal_MoveWindow, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_GetWindowRect", &L::INTERNAL_CALL_Internal_GetWindowRect,
                               kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_Internal_MoveWindow", &L::INTERNAL_CALL_Internal_MoveWindow, kMethodAttrPrivate);
}

namespace quarnapi
{
void AddGUILayoutClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<GUILayoutUtility>();
}
}
