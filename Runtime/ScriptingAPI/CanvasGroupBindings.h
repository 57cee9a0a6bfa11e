// Native bodies of the internal calls of QuarnEngine.CanvasGroup over the
// native canvas group (a null or destroyed target raises
// NullReferenceException with an empty message, BindingSupport.h):
//
//   get_alpha, set_alpha            an equal value does nothing; another is
//                                   stored clamped into 0..1 and, while the
//                                   group's object is active, its hierarchy
//                                   gets "OnCanvasGroupChanged"
//   get_interactable, set_interactable, get_blocksRaycasts, set_blocksRaycasts
//                                   a changed value is stored and told the same
//                                   way; an equal one does nothing
//   get_ignoreParentGroups          read only
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"

float CanvasGroupGetAlpha(ManagedObject* self);
void CanvasGroupSetAlpha(ManagedObject* self, float alpha);
Bool CanvasGroupGetInteractable(ManagedObject* self);
void CanvasGroupSetInteractable(ManagedObject* self, Bool interactable);
Bool CanvasGroupGetBlocksRaycasts(ManagedObject* self);
void CanvasGroupSetBlocksRaycasts(ManagedObject* self, Bool blocksRaycasts);
Bool CanvasGroupGetIgnoreParentGroups(ManagedObject* self);
