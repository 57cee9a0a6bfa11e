// What the serialization layers ask of the scripting bridge, answered by the
// player over script components:
// - the class name of a script component's script, for the report of a
//   script whose stored layout does not match (only a script that is loaded
//   already is named: nothing is loaded while a file is read);
// - where a script component's managed instance lies (its address and its
//   managed class's instance size, header included), so that type trees
//   built from a live component give its script fields their offsets.
//
// And what the rect transforms ask of scripts: that the listeners of the
// managed RectTransform.SendReapplyDrivenProperties learn of a transform
// whose driven properties must be applied again.
//
// The player's start-up installs all three and its shut-down removes them.
// Main thread.
#pragma once

#include <string>

class Object;

bool ResolveLoadedScriptClassName(Object& behaviour, std::string& outName);
bool GetScriptInstanceRange(Object& scriptComponent, const void*& outBase, int32_t& outSize);

void InstallPlayerScriptingServices();
void UninstallPlayerScriptingServices();
bool ArePlayerScriptingServicesInstalled();
