// Conversions between the engine's vectors, rotations and matrices and the
// physics kit's. Kit poses need a unit rotation: PoseFromMatrix normalises
// the rotation it reads from a matrix.
#pragma once

#include "Kits/Physics3D/PxMath.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

inline physx::PxVec3 ToPx(const Vector3f& v)
{
    return physx::PxVec3(v.x, v.y, v.z);
}

inline physx::PxQuat ToPx(const Quaternionf& q)
{
    return physx::PxQuat(q.x, q.y, q.z, q.w);
}

inline Vector3f FromPx(const physx::PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

inline Quaternionf FromPx(const physx::PxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

inline physx::PxTransform ToPxPose(const Vector3f& position, const Quaternionf& rotation)
{
    return physx::PxTransform(ToPx(position), ToPx(NormalizeSafe(rotation)));
}

// The rotation part of a rotation-and-translation matrix as a unit
// quaternion, and its translation column.
inline physx::PxTransform PoseFromMatrix(const Matrix4x4f& m)
{
    Quaternionf rotation;
    MatrixToQuaternion(m, rotation);
    return ToPxPose(m.GetPosition(), rotation);
}

// A Vector3f as the physics classes store it: "Vector3f" with "x", "y", "z".
struct StoredVector3f
{
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
        transfer.Transfer(value->z, "z");
    }
    Vector3f* value;
};
