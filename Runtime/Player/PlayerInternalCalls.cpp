/*
 * Binds managed method names to small native functions for quitting, the persistent data path and
 * number preferences. Each function converts its managed arguments, passes the call to an engine
 * service and converts any result back. Quit and CancelQuit write the same flag on the input
 * manager, so the later call decides.
 */
#include "Runtime/Player/PlayerInternalCalls.h"

#include <string>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ScriptingHandleCalls.h"
#include "Runtime/Mono/ScriptingLogCalls.h"
#include "Runtime/Player/Services/InputManager.h"
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"

namespace
{
// Only raises a flag and returns to the managed caller; nothing is shut down here. Without an
// input manager the request has no effect.
void ApplicationQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(true);
}

void ApplicationCancelQuit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(false);
}

ManagedString* ApplicationPersistentDataPath()
{
    return ManagedStringFromUtf8(GetPersistentDataPath().c_str());
}

Bool PlayerPrefsTrySetInt(ManagedString* key, int32_t value)
{
    // The key is turned into UTF-8 before it reaches the preferences, in the setters and getters
    // alike, so both look under the same key.
    return Bool::From(PlayerPrefs::SetInt(ManagedStringArgToUtf8(key), value));
}

Bool PlayerPrefsTrySetFloat(ManagedString* key, float value)
{
    return Bool::From(PlayerPrefs::SetFloat(ManagedStringArgToUtf8(key), value));
}

int32_t PlayerPrefsGetInt(ManagedString* key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(ManagedStringArgToUtf8(key), defaultValue);
}

float PlayerPrefsGetFloat(ManagedString* key, float defaultValue)
{
    return PlayerPrefs::GetFloat(ManagedStringArgToUtf8(key), defaultValue);
}

void PlayerPrefsSave()
{
    PlayerPrefs::Sync();
}
}  // namespace

// Names are plain strings, so a misspelt one still compiles. The two quit names end in "()", while
// the others carry no parameter list.
void RegisterPlayerInternalCalls()
{
    mr::RegisterInternalCallTyped("QuarnEngine.Application::Quit()", &ApplicationQuit);
    mr::RegisterInternalCallTyped("QuarnEngine.Application::CancelQuit()", &ApplicationCancelQuit);
    mr::RegisterInternalCallTyped("QuarnEngine.Application::get_persistentDataPath", &ApplicationPersistentDataPath);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::TrySetInt",
                                  &PlayerPrefsTrySetInt);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::TrySetFloat",
                                  &PlayerPrefsTrySetFloat);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::GetInt", &PlayerPrefsGetInt);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::GetFloat",
                                  &PlayerPrefsGetFloat);
    mr::RegisterInternalCallTyped("QuarnEngine.PlayerPrefs::Save", &PlayerPrefsSave);
    // The bridge's own calls are registered here too, so start-up needs just this one function.
    RegisterScriptingHandleCalls();
    RegisterScriptingLogCalls();
}
