// How the audio manager tells scripts that the audio configuration changed:
// the scripting layer installs an object that invokes the managed static
// "QuarnEngine.AudioSettings.InvokeOnAudioConfigurationChanged(bool)". With
// none installed (tools, tests of the layers below) scripts hear nothing.
#pragma once

class AudioScriptingInterface
{
public:
    virtual ~AudioScriptingInterface() {}
    virtual void InvokeOnAudioConfigurationChanged(bool deviceWasChanged) = 0;
};

// Returns the previous one; null uninstalls.
AudioScriptingInterface* SetAudioScriptingInterface(AudioScriptingInterface* value);
AudioScriptingInterface* GetAudioScriptingInterface();
