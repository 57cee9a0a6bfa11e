/*
 * Forwards the audio manager's configuration-change notice to managed code through one static
 * object, which the install and uninstall functions put behind the audio scripting interface and
 * take away again.
 */
#include "Runtime/ScriptingAPI/AudioSettingsBindings.h"

#include "Runtime/Audio/AudioScriptingInterface.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
class AudioSettingsScripting : public AudioScriptingInterface
{
public:
    void InvokeOnAudioConfigurationChanged(bool deviceWasChanged) override
    {
        // Asks only for classes already built, so a notice arriving before that is dropped without
        // building them.
        const CoreManagedClasses* classes = GetCoreManagedClassesIfBuilt();
        if (classes == nullptr || classes->invokeOnAudioConfigurationChanged == nullptr)
            return;
        ScriptingInvocation invocation(classes->invokeOnAudioConfigurationChanged);
        invocation.arguments.AddBoolean(deviceWasChanged);
        invocation.logException = true;
        ManagedObject* exception = nullptr;
        invocation.Invoke(&exception);
    }
};

AudioSettingsScripting s_AudioSettingsScripting;
}  // namespace

void InstallAudioSettingsScripting()
{
    SetAudioScriptingInterface(&s_AudioSettingsScripting);
}

void UninstallAudioSettingsScripting()
{
    // Clears the interface only while it is still this object, so one installed later by other
    // code stays in place.
    if (GetAudioScriptingInterface() == &s_AudioSettingsScripting)
        SetAudioScriptingInterface(nullptr);
}
