/*
 * Connects serialization and rect transforms to script components, and installs the scripting side
 * of audio settings, log forwarding and culling groups along with them. The two query functions
 * check an object's class before casting and return false with their outputs untouched when
 * something is missing. Installing keeps the earlier range query and rect transform interface so
 * that uninstalling can put them back, and s_Installed makes a repeated call of either do nothing.
 */
#include "Runtime/Player/PlayerScriptingServices.h"

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/Loading/SerializedFile.h"
#include "Runtime/ScriptingAPI/ApplicationLogForwarding.h"
#include "Runtime/ScriptingAPI/AudioSettingsBindings.h"
#include "Runtime/ScriptingAPI/CullingGroupBindings.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
bool s_Installed = false;
ScriptInstanceRangeQuery s_PreviousRangeQuery = nullptr;

// The rect transforms' call into scripts: the managed static
// RectTransform.SendReapplyDrivenProperties of the core class table (looked
// up once by name when the table is built), with the transform's wrapper.
// Nothing while the table is not built (no scripts yet) or off the main
// thread.
class PlayerRectTransformScripting : public RectTransformScriptingInterface
{
public:
    void SendReapplyDrivenProperties(RectTransform& rectTransform) override
    {
        const CoreManagedClasses* core = GetCoreManagedClassesIfBuilt();
        if (core == nullptr || core->rectTransformSendReapplyDrivenProperties == nullptr ||
            !Thread::CurrentThreadIsMainThread())
            return;
        ScriptingInvocation invocation(core->rectTransformSendReapplyDrivenProperties);
        // The managed method takes the transform's script-side wrapper, not the native object.
        invocation.arguments.AddObject(static_cast<ManagedObject*>(ManagedWrapperForObject(&rectTransform)));
        invocation.contextInstanceID = rectTransform.GetInstanceID();
        invocation.Invoke(nullptr);
    }
};
PlayerRectTransformScripting s_RectTransformScripting;
RectTransformScriptingInterface* s_PreviousRectTransformScripting = nullptr;

// Compares the exact class ID, which is what makes the static cast valid; any other class gives
// null.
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
    // Finds the script only if it is in memory already, so one that is not loaded leaves the name
    // unresolved.
    Object* script = Object::IDToPointer(component->GetScriptID());
    if (script == nullptr || script->GetClassID() != CLASS_MonoScript)
        return false;
    const char* name = static_cast<MonoScript*>(script)->GetScriptClassName();
    // An empty name counts as not found, so that a report does not show a blank.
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
    // The class is asked for only when there is an instance, so the one check below covers both a
    // missing instance and a missing class.
    ManagedClass* klass = instance != nullptr ? component->GetManagedClass() : nullptr;
    if (klass == nullptr)
        return false;
    // The range starts at the managed object itself. With an instance at 0x1000 and a size of 48,
    // a field at 0x1018 lies inside it at offset 24.
    outBase = instance;
    outSize = static_cast<int32_t>(ManagedClassInstanceSize(klass));
    return true;
}

void InstallPlayerScriptingServices()
{
    // A second install would save GetScriptInstanceRange as its own predecessor, and uninstalling
    // would then restore it instead of removing it.
    if (s_Installed)
        return;
    SetScriptClassNameResolver(&ResolveLoadedScriptClassName);
    s_PreviousRangeQuery = SetScriptInstanceRangeQuery(&GetScriptInstanceRange);
    InstallAudioSettingsScripting();
    InstallApplicationLogForwarding();
    InstallCullingGroupScripting();
    s_PreviousRectTransformScripting = SetRectTransformScriptingInterface(&s_RectTransformScripting);
    s_Installed = true;
}

void UninstallPlayerScriptingServices()
{
    if (!s_Installed)
        return;
    SetScriptClassNameResolver(nullptr);
    // The setter's return value tells who was installed, so the earlier query goes in first. If
    // the one that came out is not this file's, somebody installed over it, and the next lines put
    // that one back.
    const ScriptInstanceRangeQuery current = SetScriptInstanceRangeQuery(s_PreviousRangeQuery);
    if (current != &GetScriptInstanceRange)
        SetScriptInstanceRangeQuery(current);
    s_PreviousRangeQuery = nullptr;
    UninstallAudioSettingsScripting();
    UninstallApplicationLogForwarding();
    UninstallCullingGroupScripting();
    // Here a getter exists, so the check can come before the change and a later replacement is
    // never disturbed.
    if (GetRectTransformScriptingInterface() == &s_RectTransformScripting)
        SetRectTransformScriptingInterface(s_PreviousRectTransformScripting);
    s_PreviousRectTransformScripting = nullptr;
    s_Installed = false;
}

bool ArePlayerScriptingServicesInstalled()
{
    return s_Installed;
}
