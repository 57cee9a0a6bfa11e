// The payload of "OnAnimatorMoveBuiltin" (parameter type
// kMessageParameterAnimatorMoveBuiltin), sent by pointer: the root motion of
// one animator update for the physics bodies of its game object. A receiver
// that applies it sets the handled flag, and later receivers leave it alone.
#pragma once

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

struct AnimatorMoveBuiltinData
{
    Vector3f deltaPosition;
    Quaternionf rotation;
    float gravityWeight = 0.0f;
    bool handled = false;
};
