/*
 * Moves an object's fields through a flat byte array, out with a binary write transfer and back
 * with a binary read transfer. Copying chains the two over a temporary array, after checking that
 * both objects agree on class and, where needed, on layout. Read and write errors are only logged,
 * so callers get no status back.
 */
#include "Runtime/Serialize/SerializedCopy.h"

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

void WriteObjectToVector(Object& object, dynamic_array<uint8_t>& bytes, TransferOptions options)
{
    bytes.clear_dealloc();
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(options, BinaryWriteTransfer::kCurrentTargetPlatform);
    CachedStreamWriter& writer = transfer.GetCachedWriter();
    writer.Init(&sink);
    object.Transfer_BinaryWrite(transfer);
    // Taken before completing, then compared with the array's final size: if 12 bytes were
    // transferred, the array must hold exactly 12.
    const uint64_t position = writer.GetPosition();
    const bool completed = writer.CompleteWriting();
    if (!completed || position != bytes.size())
        LogFormat(kLogModeError, object.GetInstanceID(), "Error while writing serialized data.");
}

void ReadObjectFromVector(Object& object, const dynamic_array<uint8_t>& bytes, TransferOptions options)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(options, object.GetMemoryLabel());
    CachedStreamReader& reader = transfer.GetCachedReader();
    reader.Init(&source, 0, bytes.size());
    object.Transfer_BinaryRead(transfer);
    const bool failed = reader.HasFailed();
    const uint64_t position = reader.End();
    // Only running past the end counts as an error: with 16 bytes, stopping at 12 passes and
    // reaching 20 is logged.
    if (failed || bytes.size() < position)
        LogFormat(kLogModeError, object.GetInstanceID(), "Error while reading serialized data.");
}

void CopySerialized(Object& source, Object& destination)
{
    if (source.GetCachedClassID() != destination.GetCachedClassID())
    {
        LogFormat(kLogModeError, destination.GetInstanceID(), "Source and Destination Types do not match");
        return;
    }
    if (source.HasVariableLayout())
    {
        // Two script components of one class may run different scripts.
        TypeTree sourceTree(kMemTypeTree);
        TypeTree destinationTree(kMemTypeTree);
        // Built with the same options as the copy below, so the trees compared describe the fields
        // that will be transferred.
        BuildObjectTypeTree(source, sourceTree, kSerializeForCopy);
        BuildObjectTypeTree(destination, destinationTree, kSerializeForCopy);
        if (!TypeTree::EqualLayout(sourceTree.Root(), destinationTree.Root()))
        {
            LogFormat(kLogModeError, destination.GetInstanceID(), "Source and Destination Types do not match");
            return;
        }
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(source, bytes, kSerializeForCopy);
    ReadObjectFromVector(destination, bytes, kSerializeForCopy);
    // Runs after all fields are read, and also after a logged read error.
    destination.CheckConsistency();
    destination.AwakeFromLoad(kAwakeFromLoadDefault);
}
