#include "Runtime/Player/PlayerScriptingServices.h"

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/Loading/SerializedFile.h"
#include "Runtime/ScriptingAPI/ApplicationLogForwarding.h"
#include "Runtime/ScriptingAPI/AudioSettingsBindings.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
bool s_Installed = false;
ScriptInstanceRangeQuery s_PreviousRangeQuery = nullptr;

MonoBehaviour* AsScriptComponent(Object& object)
{
    return object.GetClassID() == CLASS_MonoBehaviour ? static_cast<MonoBehaviour*>(&object) : nullptr;
}
}  // namespace

bool ResolveLoadedScriptClassName(Object& behaviour, std::string& outName)
{
    MonoBehaviour* component = AsScriptComponent(behaviour);
    if (component == nullptr)
        return false;
    Object* script = Object::IDToPointer(component->GetScriptID());
    if (script == nullptr || script->GetClassID() != CLASS_MonoScript)
        return false;
    const char* name = static_cast<MonoScript*>(script)->GetScriptClassName();
    if (name == nullptr || name[0] == '\0')
        return false;
    outName = name;
    return true;
}

bool GetScriptInstanceRange(Object& scriptComponent, const void*& outBase, int32_t& outSize)
{
    MonoBehaviour* component = AsScriptComponent(scriptComponent);
    if (component == nullptr)
        return false;
    ManagedObject* instance = component->GetInstance();
    ManagedClass* klass = instance != nullptr ? component->GetManagedClass() : nullptr;
    if (klass == nullptr)
        return false;
    outBase = instance;
    outSize = static_cast<int32_t>(ManagedClassInstanceSize(klass));
    return true;
}

void InstallPlayerScriptingServices()
{
    if (s_Installed)
        return;
    SetScriptClassNameResolver(&ResolveLoadedScriptClassName);
    s_PreviousRangeQuery = SetScriptInstanceRangeQuery(&GetScriptInstanceRange);
    InstallAudioSettingsScripting();
    InstallApplicationLogForwarding();
    s_Installed = true;
}

void UninstallPlayerScriptingServices()
{
    if (!s_Installed)
        return;
    SetScriptClassNameResolver(nullptr);
    const ScriptInstanceRangeQuery current = SetScriptInstanceRangeQuery(s_PreviousRangeQuery);
    if (current != &GetScriptInstanceRange)
        SetScriptInstanceRangeQuery(current);
    s_PreviousRangeQuery = nullptr;
    UninstallAudioSettingsScripting();
    UninstallApplicationLogForwarding();
    s_Installed = false;
}

bool ArePlayerScriptingServicesInstalled()
{
    return s_Installed;
}
