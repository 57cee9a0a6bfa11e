#include "ScriptingAPI/ManagedAssets.h"

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AudioClip)
{
    builder.Name("QuarnEngine", "AudioClip").Base<QuarnEngine::Object>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
}

namespace quarnapi
{
void AddAssetClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::AudioClip>();
}
}
