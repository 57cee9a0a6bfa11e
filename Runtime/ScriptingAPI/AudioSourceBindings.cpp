#include "Runtime/ScriptingAPI/AudioSourceBindings.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

Bool AudioSourceGetIsPlaying(ManagedObject* self)
{
    return BoolResult(RequireNativeObject<AudioSource>(self).IsPlaying());
}

ManagedObject* AudioSourceGetClip(ManagedObject* self)
{
    return ObjectResult(RequireNativeObject<AudioSource>(self).GetClip());
}
