// Field adaptors for the transform classes' transfer routines: the math
// types are described as "Vector2f", "Vector3f" and "Quaternionf" structs of
// "float" fields, and transform references stored as pointers travel as
// PPtr<Transform>. Private to the transform sources: include it from .cpp
// files that also include TransferFunctions.h.
#pragma once

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/TransferFlags.h"

class Transform;

namespace TransformTransfer
{
struct Vector2fField
{
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
    }
    Vector2f* value;
};

struct Vector3fField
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

struct QuaternionfField
{
    static const char* GetTypeString() { return "Quaternionf"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
        transfer.Transfer(value->z, "z");
        transfer.Transfer(value->w, "w");
    }
    Quaternionf* value;
};

template<class TransferFunction>
void TransferVector2(TransferFunction& transfer, Vector2f& value, const char* name,
                     TransferMetaFlags metaFlags = kNoTransferFlags)
{
    Vector2fField field{&value};
    transfer.Transfer(field, name, metaFlags);
}

template<class TransferFunction>
void TransferVector3(TransferFunction& transfer, Vector3f& value, const char* name,
                     TransferMetaFlags metaFlags = kNoTransferFlags)
{
    Vector3fField field{&value};
    transfer.Transfer(field, name, metaFlags);
}

template<class TransferFunction>
void TransferQuaternion(TransferFunction& transfer, Quaternionf& value, const char* name,
                        TransferMetaFlags metaFlags = kNoTransferFlags)
{
    QuaternionfField field{&value};
    transfer.Transfer(field, name, metaFlags);
}
}  // namespace TransformTransfer
