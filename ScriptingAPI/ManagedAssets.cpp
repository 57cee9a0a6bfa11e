/*
 * Describes the audio clip class and its two callback delegates and registers them for scripts;
 * the clip's members come from DescribeAudioClip.
 */
#include "ScriptingAPI/ManagedAssets.h"

#include "ScriptingAPI/ManagedAudioSource.h"

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::PCMReaderCallback)
{
    mr::DescribeDelegate(builder, "QuarnEngine", "PCMReaderCallback");
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::PCMSetPositionCallback)
{
    mr::DescribeDelegate(builder, "QuarnEngine", "PCMSetPositionCallback");
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AudioClip)
{
    builder.Name("QuarnEngine", "AudioClip").Base<QuarnEngine::Object>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    quarnapi::DescribeAudioClip(builder);
}

namespace quarnapi
{
void AddAssetClasses(mr::AssemblyBuilder& assembly)
{
    // The delegate types go in ahead of AudioClip, whose fields hold them.
    assembly.Add<QuarnEngine::PCMReaderCallback>();
    assembly.Add<QuarnEngine::PCMSetPositionCallback>();
    assembly.Add<QuarnEngine::AudioClip>();
}
}
