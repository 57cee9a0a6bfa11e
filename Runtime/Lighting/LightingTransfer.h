// Transfer helpers of the lighting assets. Private to the lighting sources:
// include from .cpp files that also include TransferFunctions.h.
//
// Arrays of stored elements of a known byte size are read by the binary
// readers with their count checked against count x element bytes left
// before anything is allocated (the generic reader can only check one byte
// per element); every other transfer function takes the generic path.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace LightingTransfer
{
template<class TransferFunction>
inline constexpr bool kIsBinaryReader = std::is_same_v<TransferFunction, BinaryReadTransfer> ||
                                        std::is_same_v<TransferFunction, SwappedBinaryReadTransfer>;

// Readers give an array that holds no storage yet the transfer's memory
// label (the object's own) when the asset asks for it.
enum ArrayLabel
{
    kKeepArrayLabel,
    kTakeTransferLabel,
};

// The count and the elements of an array (no field node of its own).
template<class TransferFunction, class T>
void TransferArrayBody(TransferFunction& transfer, dynamic_array<T>& data, size_t storedElementBytes,
                       ArrayLabel label = kKeepArrayLabel)
{
    if constexpr (TransferFunction::IsReading())
    {
        if (label == kTakeTransferLabel && data.capacity() == 0)
            data.set_memory_label(transfer.GetMemoryLabel());
    }
    if constexpr (kIsBinaryReader<TransferFunction>)
    {
        int32_t count = 0;
        transfer.TransferBasicData(count);
        if (!transfer.GetCachedReader().ValidateCount(count, storedElementBytes))
        {
            data.clear();
            return;
        }
        data.resize_initialized(static_cast<size_t>(count));
        if constexpr (std::is_same_v<T, Vector3f>)
        {
            // Plain floats: one block of count x 12 bytes.
            if (count > 0)
                transfer.ReadDirect(data.data(), static_cast<size_t>(count) * sizeof(Vector3f));
            if (transfer.ConvertEndianess())
            {
                for (Vector3f& v : data)
                {
                    SwapEndianBytes(v.x);
                    SwapEndianBytes(v.y);
                    SwapEndianBytes(v.z);
                }
            }
        }
        else
        {
            for (T& element : data)
                element.Transfer(transfer);
        }
    }
    else
    {
        transfer.TransferSTLStyleArray(data);
    }
}

// A "vector" field.
template<class TransferFunction, class T>
void TransferArray(TransferFunction& transfer, dynamic_array<T>& data, const char* name, size_t storedElementBytes,
                   ArrayLabel label = kKeepArrayLabel)
{
    if constexpr (TransferFunction::IsReading())
    {
        if (label == kTakeTransferLabel && data.capacity() == 0)
            data.set_memory_label(transfer.GetMemoryLabel());
    }
    if constexpr (kIsBinaryReader<TransferFunction>)
        TransferArrayBody(transfer, data, storedElementBytes, label);
    else
        transfer.Transfer(data, name);
}

// A "map" field kept as a flat array of pairs, read in stored order.
template<class Pair>
struct MapField
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kMightContainPPtr = Pair::kMightContainPPtr;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferArrayBody(transfer, *data, storedElementBytes, label);
    }
    dynamic_array<Pair>* data;
    size_t storedElementBytes;
    ArrayLabel label;
};

// A "staticvector" of capacity 1: written as count 1 and the value; a stored
// count of 0 leaves the value as it is, surplus values are read and dropped.
template<class T>
struct StaticVectorOfOne
{
    static const char* GetTypeString() { return "staticvector"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (kIsBinaryReader<TransferFunction>)
        {
            int32_t count = 0;
            transfer.TransferBasicData(count);
            if (!transfer.GetCachedReader().ValidateCount(count, sizeof(T)))
                return;
            for (int32_t i = 0; i < count; ++i)
            {
                T item{};
                transfer.TransferBasicData(item);
                if (i == 0)
                    *value = item;
            }
        }
        else
        {
            dynamic_array<T> items(kMemTempAlloc);
            items.push_back(*value);
            transfer.TransferSTLStyleArray(items);
            if (TransferFunction::IsReading() && !items.empty())
                *value = items[0];
        }
    }
    T* value;
};
}  // namespace LightingTransfer
