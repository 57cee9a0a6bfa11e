// What the fuzz targets of stored objects share: the four readers an input's
// option byte picks (plain, byte-swapped, tree-guided in either byte order),
// reading an object or a struct through any of them, writing it back, a
// console hook that keeps refusals quiet, and writing seed files.
//
// A tree-guided read walks the stored tree the target passes (normally the
// running code's own tree, so that the data alone is hostile); the
// byte-swapped tree-guided read adds kSwapEndianess to the options.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"

namespace fuzzsupport
{
enum Reader
{
    kReaderBinary,
    kReaderSwapped,
    kReaderTypeTree,
    kReaderTypeTreeSwapped,
    kReaderCount
};

// The reader named by the two low bits of an option byte.
inline Reader ReaderFromBits(uint8_t bits)
{
    return static_cast<Reader>(bits & 3);
}

inline bool ReaderIsBigEndian(Reader reader)
{
    return reader == kReaderSwapped || reader == kReaderTypeTreeSwapped;
}

// Runs read(transfer) with the reader's transfer function over the bytes,
// then ends the reader (its failure flag and position are not looked at:
// the targets check what was read instead).
template<class ReadFunction>
void ReadThrough(Reader reader, const uint8_t* data, size_t size, const TypeTree& storedTree,
                 TransferOptions options, ReadFunction&& read)
{
    MemoryCacheReader source(data, size);
    switch (reader)
    {
        case kReaderBinary:
        {
            BinaryReadTransfer transfer(options);
            transfer.GetCachedReader().Init(&source, 0, size);
            read(transfer);
            transfer.GetCachedReader().End();
            break;
        }
        case kReaderSwapped:
        {
            SwappedBinaryReadTransfer transfer(options);
            transfer.GetCachedReader().Init(&source, 0, size);
            read(transfer);
            transfer.GetCachedReader().End();
            break;
        }
        case kReaderTypeTree:
        case kReaderTypeTreeSwapped:
        {
            const TransferOptions treeOptions = options | (reader == kReaderTypeTreeSwapped ? static_cast<TransferOptions>(kSwapEndianess) : 0u);
            TypeTreeReadTransfer transfer(storedTree.Root(), 0, static_cast<int32_t>(size), treeOptions);
            transfer.GetCachedReader().Init(&source, 0, size);
            read(transfer);
            transfer.GetCachedReader().End();
            break;
        }
        default:
            break;
    }
}

// An object through the reader's entry point of the object.
inline void ReadObject(Object& object, const TypeTree& storedTree, const uint8_t* data, size_t size, Reader reader,
                       TransferOptions options = kNoTransferOptions)
{
    ReadThrough(reader, data, size, storedTree, options, [&object](auto& transfer) {
        using Transfer = std::decay_t<decltype(transfer)>;
        if constexpr (std::is_same_v<Transfer, BinaryReadTransfer>)
            object.Transfer_BinaryRead(transfer);
        else if constexpr (std::is_same_v<Transfer, SwappedBinaryReadTransfer>)
            object.Transfer_SwappedBinaryRead(transfer);
        else
            object.Transfer_TypeTreeRead(transfer);
    });
}

// A struct with its own Transfer routine; the tree-guided readers read it as
// the root "Base" of the stored tree.
template<class T>
void ReadStruct(T& value, const TypeTree& storedTree, const uint8_t* data, size_t size, Reader reader,
                TransferOptions options = kNoTransferOptions)
{
    ReadThrough(reader, data, size, storedTree, options, [&value](auto& transfer) {
        using Transfer = std::decay_t<decltype(transfer)>;
        if constexpr (std::is_same_v<Transfer, TypeTreeReadTransfer>)
        {
            ConversionFunction* converter = nullptr;
            if (transfer.BeginTransfer("Base", T::GetTypeString(), &converter, kTypeTreeAcceptAnyType) > 0)
            {
                value.Transfer(transfer);
                transfer.EndTransfer();
            }
        }
        else
        {
            value.Transfer(transfer);
        }
    });
}

// The running code's tree of a struct, rooted at "Base" (what ReadStruct
// expects). Owned by the caller.
template<class T>
TypeTree* NewStructTypeTree()
{
    TypeTree* tree = new TypeTree();
    T shape;
    TypeTreeBuildTransfer transfer(*tree);
    transfer.BeginTransfer("Base", T::GetTypeString(), &shape, kNoTransferFlags);
    shape.Transfer(transfer);
    transfer.EndTransfer();
    return tree;
}

// The little-endian bytes the write transfer stores.
inline std::vector<uint8_t> WriteObject(Object& object)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Init(&sink);
    object.Transfer_BinaryWrite(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

template<class T>
std::vector<uint8_t> WriteStruct(T& value)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Init(&sink);
    value.Transfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A console print hook that prints nothing: refusals log, and printing
// would slow every run down.
inline int QuietConsole(int, const char*, va_list)
{
    return 0;
}

// Writes one seed file; true when every byte was written.
inline bool WriteSeedFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return written;
}
}  // namespace fuzzsupport
