/*
 * Computes rotations and a matrix inverse for script calls, passing conversions between forms to
 * the engine's math routines and handling degenerate input here. A too short axis, look direction
 * or quaternion to convert ends in identity, not in a division by nearly zero. The functions share
 * no mutable state, and they store the result last or work from a copy, so an output may overlap
 * an input.
 */
#include "Runtime/ScriptingAPI/MathBindings.h"

#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Core/Math/Quaternion.h"

const char* const kLookRotationZeroMessage = "Look rotation viewing vector is zero";

namespace
{
// Where the zero look direction is reported from: a plain log message with
// this line and no file name.
const int kLookRotationZeroLine = 82;
}  // namespace

void QuaternionInternalAngleAxis(float angle, const Vector3f* axis, Quaternionf* value)
{
    const float length = Magnitude(*axis);
    // Written as a negated comparison so that a NaN length takes this branch too.
    if (!(length > 0.000001f))
    {
        *value = Quaternionf::identity();
        return;
    }
    // For 180 degrees this gives 1.5707964, half the turn in radians. Regrouping the factors could
    // change the last bits, which the tests compare.
    const float half = angle / 360.0f * 2.0f * 3.1415927f * 0.5f;
    const float s = PortableSinf(half);
    const float c = PortableCosf(half);
    *value = Quaternionf(axis->x * (s / length), axis->y * (s / length), axis->z * (s / length), c);
}

void QuaternionInternalLookRotation(const Vector3f* forward, const Vector3f* up, Quaternionf* value)
{
    Quaternionf rotation = Quaternionf::identity();
    if (!LookRotationToQuaternion(*forward, *up, &rotation))
    {
        const float length = Magnitude(*forward);
        if (length > 0.00001f)
            rotation = FromToQuaternion(Vector3f::zAxis, *forward / length);
        else
            DebugLog(kLookRotationZeroMessage, 0, "", kLookRotationZeroLine, kLogModeLog);
    }
    *value = rotation;
}

void QuaternionInternalLerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* value)
{
    // q and -q are the same rotation, so a negative dot product means the other sign lies nearer.
    // After the flip, two unit inputs blend to a length of at least about 0.707, so the division
    // below has a usable divisor.
    Quaternionf target = *b;
    if (Dot(*a, *b) < 0.0f)
        target = -target;
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    const Quaternionf r = *a + (target - *a) * t;
    const float length = std::sqrt(r.w * r.w + (r.z * r.z + (r.y * r.y + r.x * r.x)));
    *value = r / length;
}

void QuaternionInternalInverse(const Quaternionf* rotation, Quaternionf* value)
{
    *value = Quaternionf(-rotation->x, -rotation->y, -rotation->z, rotation->w);
}

void QuaternionInternalToEulerRad(const Quaternionf* rotation, Vector3f* value)
{
    const float length = Magnitude(*rotation);
    const Quaternionf unit = length < 0.00001f ? Quaternionf::identity() : *rotation / length;
    *value = QuaternionToEuler(unit, kOrderZXY);
}

void QuaternionInternalFromEulerRad(const Vector3f* euler, Quaternionf* value)
{
    *value = EulerToQuaternion(*euler, kOrderZXY);
}

void Matrix4x4InternalInverse(const float* m, float* value)
{
    float copy[16];
    for (int i = 0; i < 16; ++i)
        copy[i] = m[i];
    InvertMatrix4x4Full(copy, value);
}
