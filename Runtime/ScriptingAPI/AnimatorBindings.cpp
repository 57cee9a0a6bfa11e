#include "Runtime/ScriptingAPI/AnimatorBindings.h"

#include <string>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Mono/ScriptingObjectServices.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

int32_t AnimatorStringToHash(ManagedString* name)
{
    if (IsNullManagedString(name))
        return 0;
    const std::string bytes = StringArgument(name);
    return static_cast<int32_t>(CRC32End(CRC32Update(CRC32Begin(), bytes.data(), bytes.size())));
}

float AnimationClipGetLength(ManagedObject* self)
{
    return RequireNativeObject<AnimationClip>(self).ClipLength();
}

ManagedObject* AnimatorClipInfoClipInstanceToScriptingObject(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return ObjectResult(FindLiveObjectByInstanceID(InstanceID(instanceID)));
}
