// Asset classes scripts load by type (Resources.Load) before their members
// have bindings: QuarnEngine.AudioClip, an engine object with no members of
// its own yet.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct AudioClip : Object {};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AudioClip);

namespace quarnapi
{
void AddAssetClasses(mr::AssemblyBuilder& assembly);
}
