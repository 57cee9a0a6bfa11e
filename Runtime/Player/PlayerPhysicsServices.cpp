/*
 * Registers the function that makes a script object from a 3D collision record, and on removal
 * clears the slot only while it still holds that function.
 */
#include "Runtime/Player/PlayerPhysicsServices.h"

#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Mono/ScriptComponentHosts.h"
#include "Runtime/ScriptingAPI/Physics3DBindings.h"

void InstallPlayerPhysicsServices()
{
    SetScriptCollisionRecordFunction(kMessageParameterCollision, &ScriptCollisionOfRecord);
}

void UninstallPlayerPhysicsServices()
{
    if (GetScriptCollisionRecordFunction(kMessageParameterCollision) == &ScriptCollisionOfRecord)
        SetScriptCollisionRecordFunction(kMessageParameterCollision, nullptr);
}
