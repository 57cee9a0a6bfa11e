#include "ScriptingAPI/ManagedAudioSource.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/InternalCall.h"

namespace QuarnEngine
{
namespace
{
typedef Bool GetSourceBoolCall(AudioSource* self);
typedef AudioClip* GetSourceClipCall(AudioSource* self);
}  // namespace

Bool AudioSource::get_isPlaying()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_isPlaying()", GetSourceBoolCall>()(this);
}

AudioClip* AudioSource::get_clip()
{
    return quarnapi::InternalCall<"QuarnEngine.AudioSource::get_clip()", GetSourceClipCall>()(this);
}
}  // namespace QuarnEngine

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AudioBehaviour)
{
    builder.Name("QuarnEngine", "AudioBehaviour").Base<QuarnEngine::Behaviour>().Attributes(kTypeAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AudioSource)
{
    typedef QuarnEngine::AudioSource S;
    const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("QuarnEngine", "AudioSource").Base<QuarnEngine::AudioBehaviour>().Attributes(kTypeAttrPublic |
                                                                                             kTypeAttrSealed);
    QUARN_INTERNAL_CALL_METHOD("get_isPlaying", &S::get_isPlaying, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_clip", &S::get_clip, kAccessor);
}

namespace quarnapi
{
void AddAudioSourceClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<QuarnEngine::AudioBehaviour>();
    assembly.Add<QuarnEngine::AudioSource>();
}
}
