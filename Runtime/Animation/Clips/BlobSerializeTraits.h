// The stored forms of the small value records that the animation blobs
// share (the muscle clip's and the controller's): float3 ("x", "y", "z";
// its fourth lane is never stored), float4, Vector2f and ValueConstant.
// They hold no references and allocate nothing.
#pragma once

#include "Runtime/Animation/Clips/MuscleClip.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Gives the flags that each specialization below inherits, so a new small record adds just its
// type string and its Transfer. kMightContainPPtr being false states that the record has no object
// reference in it; a record that gains one must not keep this base.
template<class T>
struct MuscleRecordTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsString = false;
    static constexpr bool kIsContainer = false;
    static constexpr bool kMightContainPPtr = false;
};

template<>
struct SerializeTraits<motari::math::float3> : MuscleRecordTraits<motari::math::float3>
{
    static const char* GetTypeString() { return "float3"; }
    template<class TransferFunction>
    static void Transfer(motari::math::float3& data, TransferFunction& transfer)
    {
        // Binary data is read back by position and type-tree data by the quoted names, so a
        // reordering here breaks the first and a renaming the second.
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

template<>
struct SerializeTraits<motari::math::float4> : MuscleRecordTraits<motari::math::float4>
{
    static const char* GetTypeString() { return "float4"; }
    template<class TransferFunction>
    static void Transfer(motari::math::float4& data, TransferFunction& transfer)
    {
        // Here w is a value of its own and is stored, so this form has one field more than
        // float3's.
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template<>
struct SerializeTraits<Vector2f> : MuscleRecordTraits<Vector2f>
{
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

template<>
struct SerializeTraits<motari::animation::ValueConstant> : MuscleRecordTraits<motari::animation::ValueConstant>
{
    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction>
    static void Transfer(motari::animation::ValueConstant& data, TransferFunction& transfer)
    {
        // The order of these calls is the stored order, whatever order the struct declares its
        // members in.
        transfer.Transfer(data.m_ID, "m_ID");
        transfer.Transfer(data.m_TypeID, "m_TypeID");
        transfer.Transfer(data.m_Type, "m_Type");
        transfer.Transfer(data.m_Index, "m_Index");
    }
};
