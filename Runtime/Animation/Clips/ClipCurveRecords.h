// The curve records of an animation clip and their stored forms: each names
// what it animates by a path below the animated root (and, for properties
// other than the transform's, by class ID, attribute and script).
//
//   QuaternionCurve        "curve" (quaternion keys), "path"
//   Vector3Curve           "curve" (3-vector keys), "path"
//   FloatCurve             "curve" (float keys), "attribute", "path",
//                          "classID", "script"
//   PPtrCurve              "curve" (PPtrKeyframe keys), "attribute", "path",
//                          "classID", "script"
//   CompressedAnimationCurve  "m_Path", "m_Times" (unsigned integers),
//                          "m_Values" (unit quaternions), "m_Slopes" (ranged
//                          floats), "m_PreInfinity", "m_PostInfinity"
//
// Strings align to 4 after their bytes. The three kinds of packed arrays are
// all stored as "PackedBitVector", told apart only by their fields; their
// bytes are never swapped. Packing and unpacking belong to the meshes'
// PackedBitVector and CompressQuaternionCurve / DecompressQuaternionCurve.
//
// QuaternionCurve and CompressedAnimationCurve are the meshes' types (the
// rotation compression works on them); their stored forms are declared here
// through SerializeTraits. Every routine is instantiated for all six
// transfer functions.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/SmallString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Meshes/CompressedRotationCurve.h"
#include "Runtime/Serialize/SerializeTraits.h"

// The script of a script component's property: "PPtr<MonoScript>" (the
// script class lives with the scripting bridge, above the clips).
struct ClipCurveScript
{
    InstanceID instanceID = kInstanceIDNone;

    static const char* GetTypeString() { return "PPtr<MonoScript>"; }
    static constexpr bool kMightContainPPtr = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct Vector3Curve
{
    AnimationCurveVec3 curve{kMemDynamicArray};
    SmallString path{kMemAnimation};

    static const char* GetTypeString() { return "Vector3Curve"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct FloatCurve
{
    AnimationCurve curve{kMemDynamicArray};
    SmallString attribute{kMemAnimation};
    SmallString path{kMemAnimation};
    int32_t classID = 0;
    ClipCurveScript script;

    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PPtrCurve
{
    // Read key by key: every reference is resolved as it is read.
    dynamic_array<PPtrKeyframe> curve{kMemDynamicArray};
    SmallString attribute{kMemAnimation};
    SmallString path{kMemAnimation};
    int32_t classID = 0;
    ClipCurveScript script;

    static const char* GetTypeString() { return "PPtrCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The three stored kinds of a PackedBitVector, as fields.
struct PackedRangeFloats
{
    // m_NumItems, m_Range, m_Start, m_Data, align, m_BitSize, align.
    PackedBitVector* vector;

    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PackedUnsignedInts
{
    // m_NumItems, m_Data, align, m_BitSize, align.
    PackedBitVector* vector;

    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PackedUnitQuaternions
{
    // m_NumItems, m_Data, align, align: 32 bits a quaternion, no bit size.
    PackedBitVector* vector;

    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template<class TransferFunction>
void TransferQuaternionCurve(TransferFunction& transfer, QuaternionCurve& record);
template<class TransferFunction>
void TransferCompressedAnimationCurve(TransferFunction& transfer, CompressedAnimationCurve& record);

template<>
struct SerializeTraits<QuaternionCurve>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsString = false;
    static constexpr bool kIsContainer = false;
    static constexpr bool kMightContainPPtr = false;
    static const char* GetTypeString() { return "QuaternionCurve"; }
    template<class TransferFunction>
    static void Transfer(QuaternionCurve& data, TransferFunction& transfer)
    {
        TransferQuaternionCurve(transfer, data);
    }
};

template<>
struct SerializeTraits<CompressedAnimationCurve>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsString = false;
    static constexpr bool kIsContainer = false;
    static constexpr bool kMightContainPPtr = false;
    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<class TransferFunction>
    static void Transfer(CompressedAnimationCurve& data, TransferFunction& transfer)
    {
        TransferCompressedAnimationCurve(transfer, data);
    }
};
