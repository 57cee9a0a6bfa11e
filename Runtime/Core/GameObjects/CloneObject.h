// Run-time copies of objects (the scripting API's Instantiate). A game object
// is copied with its whole subtree, a component by copying its game object's
// subtree, anything else alone. References inside the copied set are
// redirected to the copies; references to anything outside stay as they
// were. The copies of a subtree are linked into the parent's transform
// record directly, so none of them hears about a parent change; they wake
// together once all data is copied, and the returned copy's name gets
// "(Clone)" appended. Main thread only.
#pragma once

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class Object;
class Transform;

// Each returns null when nothing could be copied.
Object* CloneObject(Object& source);
// The copy of a game object's subtree goes under the parent; with keep world
// pose its root takes the source's world pose, otherwise the source's local
// values. The parent's game object then hears "OnTransformChildrenChanged".
Object* CloneObject(Object& source, Transform* parent, bool keepWorldPose);
Object* CloneObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
Object* CloneObject(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation);
