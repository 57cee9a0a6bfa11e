/*
 * Each function turns the script-side object into its native canvas group through
 * RequireNativeObject and then makes one getter or setter call on it, so clamping, change
 * detection and messages stay with the group. Flags enter through BoolArgument and leave through
 * BoolResult, while alpha passes through as it is.
 */
#include "Runtime/ScriptingAPI/CanvasGroupBindings.h"

#include "Runtime/ScriptingAPI/BindingSupport.h"
#include "Runtime/UI/CanvasGroup.h"

using UI::CanvasGroup;

float CanvasGroupGetAlpha(ManagedObject* self)
{
    return RequireNativeObject<CanvasGroup>(self).GetAlpha();
}

void CanvasGroupSetAlpha(ManagedObject* self, float alpha)
{
    RequireNativeObject<CanvasGroup>(self).SetAlpha(alpha);
}

Bool CanvasGroupGetInteractable(ManagedObject* self)
{
    return BoolResult(RequireNativeObject<CanvasGroup>(self).GetInteractable());
}

void CanvasGroupSetInteractable(ManagedObject* self, Bool interactable)
{
    RequireNativeObject<CanvasGroup>(self).SetInteractable(BoolArgument(interactable));
}

Bool CanvasGroupGetBlocksRaycasts(ManagedObject* self)
{
    return BoolResult(RequireNativeObject<CanvasGroup>(self).GetBlocksRaycasts());
}

void CanvasGroupSetBlocksRaycasts(ManagedObject* self, Bool blocksRaycasts)
{
    RequireNativeObject<CanvasGroup>(self).SetBlocksRaycasts(BoolArgument(blocksRaycasts));
}

Bool CanvasGroupGetIgnoreParentGroups(ManagedObject* self)
{
    return BoolResult(RequireNativeObject<CanvasGroup>(self).GetIgnoreParentGroups());
}
