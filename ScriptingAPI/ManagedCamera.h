// QuarnEngine.Camera's members as scripts see them (the struct is declared
// in CoreClasses.h): thin wrappers of the camera's internal calls with the
// value forms around the INTERNAL_ ones, and the ray casts the engine's
// mouse-event sender uses. Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

namespace mr
{
class AssemblyBuilder;
}

namespace quarnapi
{
void AddCameraClasses(mr::AssemblyBuilder& assembly);
}
