/*
 * Reads a script object's fields through a struct that mirrors its memory layout, copies both
 * strings into the caller's record and turns the image reference into an instance ID. The filled
 * record therefore holds no pointer into the managed object.
 */
#include "Runtime/ScriptingAPI/GUIContentConversion.h"

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"

namespace
{
// The managed content's fields, as its class lays them out.
struct ManagedGUIContentLayout : ManagedObject
{
    // GUIContentFromScript casts to this struct without a check, so order and types must match the
    // managed class's fields, or the wrong memory is read.
    ManagedString* text;
    ManagedObject* image;
    ManagedString* tooltip;
};

void CopyText(const ManagedString* from, std::u16string& to)
{
    if (from == nullptr)
        to.clear();
    else
        to.assign(from->Chars(), static_cast<size_t>(from->Length()));
}
}  // namespace

GUIContent& GUIContentFromScript(ManagedObject* content, GUIContent& target)
{
    if (content == nullptr)
    {
        DebugLog("GUIContent is null. Use GUIContent.none.", 0, __FILE__, __LINE__, kLogModeWarning);
        target.Clear();
        return target;
    }
    const ManagedGUIContentLayout* fields = static_cast<const ManagedGUIContentLayout*>(content);
    CopyText(fields->text, target.text);
    CopyText(fields->tooltip, target.tooltip);
    const Object* image = static_cast<const Object*>(ManagedObjectGetNative(fields->image));
    target.image = image != nullptr ? image->GetInstanceID() : kInstanceIDNone;
    return target;
}
