// Test support for the serialization area: writing a value to bytes, a
// value stored in them, and reading it back through any reading transfer
// function. Included by tests
// only.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace serializetest
{
template<class T>
std::vector<uint8_t> WriteBytes(T& value, TransferOptions options = kNoTransferOptions)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(options);
    transfer.GetCachedWriter().Init(&sink);
    value.Transfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// An object's fields as its binary write transfer stores them.
inline std::vector<uint8_t> WriteObjectBytes(Object& object, TransferOptions options = kNoTransferOptions)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(options);
    transfer.GetCachedWriter().Init(&sink);
    object.Transfer_BinaryWrite(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The T stored at offset in the bytes, in the machine's byte order.
template<class T>
T StoredAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

struct ReadResult
{
    uint64_t endPosition;
    bool failed;
    // Tree-guided reads: the reader's skip steps (GetSkipStepCount).
    uint64_t skipSteps;
};

// Reads value with the reading transfer function ReadTransfer (binary or
// swapped) from the bytes.
template<class ReadTransfer, class T>
ReadResult ReadBytes(const std::vector<uint8_t>& bytes, T& value, TransferOptions options = kNoTransferOptions)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    ReadTransfer transfer(options);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    value.Transfer(transfer);
    const bool failed = transfer.GetCachedReader().HasFailed();
    const uint64_t end = transfer.GetCachedReader().End();
    return ReadResult{end, failed, 0};
}

template<class T>
void BuildTypeTree(T& value, TypeTree& tree, const char* rootName = "Base",
                   TransferOptions options = kNoTransferOptions)
{
    tree.Reset();
    TypeTreeBuildTransfer transfer(tree, options, &value, static_cast<int32_t>(sizeof(T)));
    transfer.BeginTransfer(rootName, T::GetTypeString(), &value, kNoTransferFlags);
    value.Transfer(transfer);
    transfer.EndTransfer();
}

// Reads value, whose stored layout is storedTree, from the bytes.
template<class T>
ReadResult ReadWithTypeTree(const TypeTree& storedTree, const std::vector<uint8_t>& bytes, T& value,
                            TransferOptions options = kNoTransferOptions, const char* rootName = "Base")
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    TypeTreeReadTransfer transfer(storedTree.Root(), 0, static_cast<int32_t>(bytes.size()), options);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    ConversionFunction* converter = nullptr;
    if (transfer.BeginTransfer(rootName, T::GetTypeString(), &converter, kTypeTreeAcceptAnyType) > 0)
    {
        value.Transfer(transfer);
        transfer.EndTransfer();
    }
    const bool failed = transfer.GetCachedReader().HasFailed();
    const uint64_t end = transfer.GetCachedReader().End();
    return ReadResult{end, failed, transfer.GetSkipStepCount()};
}
}  // namespace serializetest
