// What the fuzz targets share: their start-up (the runtime on this thread,
// the classes they read, seed writing on request, a console hook that keeps
// refusals quiet), writing seed files, failing a check, and for targets of
// stored objects the four readers an input's option byte picks (plain,
// byte-swapped, tree-guided in either byte order), reading an object or a
// struct through any of them and writing it back.
//
// A tree-guided read walks the stored tree the target passes (normally the
// running code's own tree, so that the data alone is hostile); the
// byte-swapped tree-guided read adds kSwapEndianess to the options.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Core/Threads/Thread.h"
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

// Ends the run on a failed check, saying what failed (after the context,
// when there is one).
[[noreturn]] inline void Fail(const char* what, const char* context = nullptr)
{
    if (context != nullptr)
        std::fprintf(stderr, "%s: %s\n", context, what);
    else
        std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// What every target does before its first input: starts the runtime on this
// thread as the player does, runs the target's own preparation (its classes,
// device, trees), writes its seed files when QUARN_FUZZ_WRITE_SEEDS names a
// folder (writeSeeds answers how many it wrote), and then keeps the console
// quiet. Either function may be null.
inline void StartTarget(void (*prepare)(), int (*writeSeeds)(const char* folder))
{
    Thread::SetMainThreadID();
    InitMainThreadMemory();
    ExecuteRuntimeInitializations();
    if (prepare != nullptr)
        prepare();
    const char* folder = std::getenv("QUARN_FUZZ_WRITE_SEEDS");
    if (folder != nullptr && writeSeeds != nullptr)
        std::fprintf(stderr, "Wrote %d seed files to %s\n", writeSeeds(folder), folder);
    SetConsolePrintHook(&QuietConsole);
}

// Fresh class tables holding the classes whose registration functions are
// given, with their derived ranges built.
inline void RegisterClasses(std::initializer_list<void (*)()> registerClasses)
{
    ClassRegistry::ExchangeTables(ClassRegistry::CreateTables());
    for (void (*registerClass)() : registerClasses)
        registerClass();
    ClassRegistry::BuildDerivedRanges();
}

// A new object of a registered class.
template<class T>
T* CreateObjectOfClass(int32_t classID)
{
    return static_cast<T*>(
        ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
}

// The running code's tree of a registered object class, built over a fresh
// object. Owned by the caller.
template<class T>
TypeTree* NewObjectTypeTree(int32_t classID)
{
    TypeTree* tree = new TypeTree();
    T* shape = CreateObjectOfClass<T>(classID);
    TypeTreeBuildTransfer transfer(*tree, kNoTransferOptions, shape, static_cast<int32_t>(sizeof(T)));
    shape->Transfer_TypeTreeBuild(transfer);
    DeleteObject(shape);
    return tree;
}

// Writes one seed file; true when every byte was written.
inline bool WriteSeedFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    return written;
}

inline bool WriteSeedFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return WriteSeedFile(path, bytes.data(), bytes.size());
}

// One seed a reader, "<folder>/seed-<stem>-reader<N>.bin": the option byte
// (the reader's number shifted up by readerShift, or-ed with otherOptions),
// then `little` for the little-endian readers and `*big` for the
// byte-swapped ones. Without big bytes only the little-endian readers get a
// seed. Answers how many files were written.
inline int WriteReaderSeeds(const char* folder, const std::string& stem, const std::vector<uint8_t>& little,
                            const std::vector<uint8_t>* big = nullptr, uint8_t otherOptions = 0, int readerShift = 0)
{
    int written = 0;
    for (int reader = 0; reader < kReaderCount; ++reader)
    {
        const std::vector<uint8_t>* bytes = ReaderIsBigEndian(static_cast<Reader>(reader)) ? big : &little;
        if (bytes == nullptr)
            continue;
        std::vector<uint8_t> seed;
        seed.reserve(bytes->size() + 1);
        seed.push_back(static_cast<uint8_t>(otherOptions | (reader << readerShift)));
        seed.insert(seed.end(), bytes->begin(), bytes->end());
        const std::string path = std::string(folder) + "/seed-" + stem + "-reader" + std::to_string(reader) + ".bin";
        written += WriteSeedFile(path, seed) ? 1 : 0;
    }
    return written;
}
}  // namespace fuzzsupport
