// Native bodies of the internal calls of QuarnEngine.Quaternion and
// QuarnEngine.Matrix4x4 (value types by pointer, results through the last
// pointer; angles of the Euler calls in radians, z applied first, then x,
// then y):
//
//   INTERNAL_CALL_AngleAxis (angle in degrees, &axis, &out)
//                              identity for an axis of length 1e-6 or less
//   INTERNAL_CALL_LookRotation (&forward, &up, &out)
//                              the engine's look rotation; where it fails the
//                              turn of the z axis onto forward; for a forward
//                              not longer than 1e-5 identity and the log
//                              message "Look rotation viewing vector is zero"
//   INTERNAL_CALL_Lerp (&a, &b, t, &out)
//                              b negated on a negative dot product, t clamped
//                              to [0, 1], then normalised
//   INTERNAL_CALL_Inverse (&q, &out)
//                              (-x, -y, -z, w)
//   INTERNAL_CALL_Internal_ToEulerRad (&q, &out)
//                              q normalised (identity below a length of 1e-5),
//                              then the engine's conversion
//   INTERNAL_CALL_Internal_FromEulerRad (&angles, &out)
//   Matrix4x4 INTERNAL_CALL_Inverse (&m, &out)
//                              the engine's general inversion; the all-zero
//                              matrix for a singular one
#pragma once

struct Vector3f;
struct Quaternionf;

extern const char* const kLookRotationZeroMessage;

void QuaternionInternalAngleAxis(float angle, const Vector3f* axis, Quaternionf* value);
void QuaternionInternalLookRotation(const Vector3f* forward, const Vector3f* up, Quaternionf* value);
void QuaternionInternalLerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* value);
void QuaternionInternalInverse(const Quaternionf* rotation, Quaternionf* value);
void QuaternionInternalToEulerRad(const Quaternionf* rotation, Vector3f* value);
void QuaternionInternalFromEulerRad(const Vector3f* euler, Quaternionf* value);
// The matrices as 16 column-major floats.
void Matrix4x4InternalInverse(const float* m, float* value);
