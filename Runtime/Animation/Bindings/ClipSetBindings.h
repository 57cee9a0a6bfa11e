// The merge of several clips' bindings into one value layout
// (ClipSetBindings, laid out in Runtime/Animation/Controller/ClipBindingSet.h).
//
// Every distinct binding of the clips becomes one entry: a float, an object
// reference, or a transform channel (position, rotation, scale; a
// quaternion and an Euler rotation of one path are one rotation entry).
// Transform channels that every clip holding them keeps constant, at the
// same values byte for byte, sort behind the animated ones with their values
// in constantValues, so an animator may leave out those the scene already
// holds. Each entry gets a dense index per kind, and each clip 16-bit maps
// from those indexes to its own curves.
//
// A null clip, or one without a muscle clip, takes no part (no maps). A clip
// whose curve indexes do not fit the 16-bit maps (more than 32,767 curves) is
// left out with a warning naming it.
#pragma once

#include <cstdint>

#include "Runtime/Animation/Clips/MotariAllocator.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/ClipBindingSet.h"

namespace motari
{
namespace animation
{
struct ControllerConstant;

// The bindings of the clips (null entries allowed) for layerCount layers;
// with controller values, the parameter map of those values. Layer masks are
// left null. Null only when the allocator refused.
ClipSetBindings* BuildClipSetBindings(AnimationClip* const* clips, uint32_t clipCount, uint32_t layerCount,
                                      const ValueArrayConstant* controllerValues, memory::Allocator& allocator);
// The controller's form (installed as the controllers' clip-binding builder
// by the animation module): resolves the clip list (an unresolved entry
// stays null), builds for its layers and values, then fills each layer's
// value mask from its skeleton mask.
ClipSetBindings* BuildControllerClipBindings(const ControllerConstant& controller, const AnimationClipList& clips,
                                             memory::Allocator& allocator);
// One layer, no controller values (playable mixers without a controller).
ClipSetBindings* BuildClipBindings(AnimationClip* const* clips, uint32_t clipCount, memory::Allocator& allocator);
// Null is ignored.
void DestroyClipSetBindings(ClipSetBindings* bindings, memory::Allocator& allocator);

// The map entry kinds of a merged binding.
enum ClipBindingKind : int32_t
{
    kClipBindingFloat = 1,
    kClipBindingReference = 3,
    kClipBindingPosition = 6,
    kClipBindingRotation = 7,
    kClipBindingScale = 8,
    kClipBindingUnmapped = 10,
};
}  // namespace animation
}  // namespace motari
