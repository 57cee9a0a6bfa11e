/*
 * Spells out the stored fields of each curve record once, as templates that serve reading,
 * writing, reference remapping and type trees alike. Curves that point at objects read their keys
 * through a checked path in the binary readers. A compressed curve wraps its packed arrays in
 * small views, whose type decides which fields are stored. The templates' bodies stay here, so the
 * instantiations at the end are what other sources link against.
 */
#include "Runtime/Animation/Clips/ClipCurveRecords.h"

#include <type_traits>

#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Bytes a stored PPtrKeyframe takes: float32 time, SInt32 m_FileID, SInt64
// m_PathID.
constexpr size_t kStoredPPtrKeyframeSize = 16;

template<class TransferFunction>
constexpr bool IsBinaryReader()
{
    // Both byte orders count, as either reader takes its key count straight from the data.
    return std::is_same_v<TransferFunction, BinaryReadTransfer> ||
           std::is_same_v<TransferFunction, SwappedBinaryReadTransfer>;
}

// The keys of a PPtrCurve. The binary readers check the stored count against
// the bytes of whole stored keys before anything is allocated (a count that
// does not fit fails the read and leaves no keys); the other transfer
// functions take the array as it is.
template<class TransferFunction>
void TransferPPtrKeys(TransferFunction& transfer, dynamic_array<PPtrKeyframe>& keys)
{
    // The test is made at compile time, so GetCachedReader is needed just from the two binary
    // readers and the other branch is not built for them.
    if constexpr (IsBinaryReader<TransferFunction>())
    {
        int32_t count = 0;
        transfer.TransferBasicData(count);
        // A count of 4 needs 64 bytes; with 56 left it is refused. The clear matters because the
        // array may hold keys from before the read. PPtrCurve::Transfer still goes on to its next
        // fields afterwards.
        if (!transfer.GetCachedReader().ValidateCount(count, kStoredPPtrKeyframeSize))
        {
            keys.clear();
            return;
        }
        keys.resize_initialized(static_cast<size_t>(count));
        // The loop below runs over the array's real size, so a size other than the count ends with
        // no keys instead of a partly read curve.
        if (keys.size() != static_cast<size_t>(count))
        {
            keys.clear();
            return;
        }
        for (PPtrKeyframe& key : keys)
            key.Transfer(transfer);
    }
    else
    {
        transfer.Transfer(keys, "curve");
    }
}
}  // namespace

template<class TransferFunction>
void ClipCurveScript::Transfer(TransferFunction& transfer)
{
    // Goes through the reference call and not as a plain integer, so the ID is treated as an
    // object reference, stored as file ID and path ID.
    transfer.TransferPPtr(instanceID);
}

template<class TransferFunction>
void Vector3Curve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(path, "path");
}

template<class TransferFunction>
void FloatCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(curve, "curve");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(script, "script");
}

template<class TransferFunction>
void PPtrKeyframe::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value");
}

template<class TransferFunction>
void PPtrCurve::Transfer(TransferFunction& transfer)
{
    // The keys come first because the stored array precedes the names; the fields after it match
    // FloatCurve's.
    TransferPPtrKeys(transfer, curve);
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(path, "path");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(script, "script");
}

template<class TransferFunction>
void PackedRangeFloats::Transfer(TransferFunction& transfer)
{
    // The view has no data of its own: reads land directly in the vector it points to, which must
    // not be null.
    transfer.Transfer(vector->m_NumItems, "m_NumItems");
    transfer.Transfer(vector->m_Range, "m_Range");
    transfer.Transfer(vector->m_Start, "m_Start");
    transfer.Transfer(vector->m_Data, "m_Data");
    // The byte array can end at any offset, and m_BitSize is a single byte, so both are followed
    // by padding: 3 data bytes take 1 more, the bit size 3 more.
    transfer.Align();
    transfer.Transfer(vector->m_BitSize, "m_BitSize");
    transfer.Align();
}

template<class TransferFunction>
void PackedUnsignedInts::Transfer(TransferFunction& transfer)
{
    // Integers need no range or start, so those two members keep whatever the vector held before a
    // read.
    transfer.Transfer(vector->m_NumItems, "m_NumItems");
    transfer.Transfer(vector->m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(vector->m_BitSize, "m_BitSize");
    transfer.Align();
}

template<class TransferFunction>
void PackedUnitQuaternions::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vector->m_NumItems, "m_NumItems");
    transfer.Transfer(vector->m_Data, "m_Data");
    transfer.Align();
    // The stream is aligned already, so this adds no bytes. m_BitSize is not stored for this kind
    // and stays as it was after a read.
    transfer.Align();
}

template<class TransferFunction>
void TransferQuaternionCurve(TransferFunction& transfer, QuaternionCurve& record)
{
    transfer.Transfer(record.curve, "curve");
    transfer.Transfer(record.path, "path");
}

template<class TransferFunction>
void TransferCompressedAnimationCurve(TransferFunction& transfer, CompressedAnimationCurve& record)
{
    transfer.Transfer(record.m_Path, "m_Path");
    // The views are locals that live just as long as the transfer; what they read is kept in the
    // record's own members.
    PackedUnsignedInts times{&record.m_Times};
    transfer.Transfer(times, "m_Times");
    PackedUnitQuaternions values{&record.m_Values};
    transfer.Transfer(values, "m_Values");
    PackedRangeFloats slopes{&record.m_Slopes};
    transfer.Transfer(slopes, "m_Slopes");
    transfer.Transfer(record.m_PreInfinity, "m_PreInfinity");
    transfer.Transfer(record.m_PostInfinity, "m_PostInfinity");
}

// A record without an instantiation here still compiles where it is used, but its Transfer is not
// found when linking.
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(ClipCurveScript)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(Vector3Curve)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(FloatCurve)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(PPtrKeyframe)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(PPtrCurve)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(PackedRangeFloats)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(PackedUnsignedInts)
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(PackedUnitQuaternions)

#define QUARN_INSTANTIATE_RECORD_FUNCTION(FUNCTION, RECORD)                                   \
    template void FUNCTION<BinaryWriteTransfer>(BinaryWriteTransfer&, RECORD&);               \
    template void FUNCTION<BinaryReadTransfer>(BinaryReadTransfer&, RECORD&);                 \
    template void FUNCTION<SwappedBinaryReadTransfer>(SwappedBinaryReadTransfer&, RECORD&);   \
    template void FUNCTION<ReferenceRemapTransfer>(ReferenceRemapTransfer&, RECORD&);         \
    template void FUNCTION<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&, RECORD&);           \
    template void FUNCTION<TypeTreeReadTransfer>(TypeTreeReadTransfer&, RECORD&);

QUARN_INSTANTIATE_RECORD_FUNCTION(TransferQuaternionCurve, QuaternionCurve)
QUARN_INSTANTIATE_RECORD_FUNCTION(TransferCompressedAnimationCurve, CompressedAnimationCurve)
