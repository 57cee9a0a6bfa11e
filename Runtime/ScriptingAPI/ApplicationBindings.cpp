#include "Runtime/ScriptingAPI/ApplicationBindings.h"

#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Player/Services/InputManager.h"
#include "Runtime/Serialize/Loading/PlayerFolderPaths.h"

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

ManagedString* ApplicationGetPersistentDataPath()
{
    return ManagedStringFromUtf8(GetPersistentDataPath().c_str());
}
