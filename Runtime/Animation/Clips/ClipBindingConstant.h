// The binding constant of a clip: what each curve of its muscle clip
// animates. genericBindings follow the clip's curve index space, a Transform
// binding of attribute 1, 3 or 4 covering 3 curves, of attribute 2 covering 4,
// every other binding 1; pptrCurveMapping holds the objects of the
// object-reference curves.
//
// Stored form: SInt32 count, then per binding path, attribute (4 bytes
// each), script (SInt32 file ID, SInt64 path ID), classID (2), customType
// (1), isPPtrCurve (1): 24 bytes, no padding; then the SInt32 count of
// pptrCurveMapping and its references.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;

    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings{kMemDynamicArray};
    dynamic_array<PPtr<Object>> pptrCurveMapping{kMemDynamicArray};

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
