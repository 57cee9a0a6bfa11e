// The option word that travels with a transfer function, and the per-field
// meta flags that class routines give with each field and that type trees
// store. Both are part of the serialized file format.
#pragma once

#include <cstdint>

// TransferOptions: given to a transfer function when it is set up. The
// serialized file reader ORs the file's own option word in.
typedef uint32_t TransferOptions;
enum : TransferOptions
{
    kNoTransferOptions = 0,
    // References are file-local: a PPtr is stored as (m_FileID, m_PathID) and
    // converted through the persistent manager. Set for every object read
    // from or written to a serialized file.
    kReadWriteFromSerializedFile = 0x1,
    // Type-tree building: nodes flagged kIgnoredInIndexMask get no index.
    kSkipIndexOfIgnoredFields = 0x20,
    // Part of the option word of every opened serialized file.
    kSerializedFileOption = 0x100,
    // The stream is big-endian: readers byte-reverse every multi-byte value.
    kSwapEndianess = 0x200,
    // A type tree built only to compare it with a stored one.
    kBuildTypeTreeForComparison = 0x2000,
    // An in-memory copy: class routines skip fields that must not be copied.
    kSerializeForCopy = 0x4000,
    // One of the serialized file reader's load modes, passed through.
    kSerializedFileLoadMode = 0x800000,
};

// TransferMetaFlags: one word per field. Bits not named here are hints that
// pass through to the type tree untouched.
typedef uint32_t TransferMetaFlags;
enum : TransferMetaFlags
{
    kNoTransferFlags = 0,
    // Carried by the children of references and by the "Array" node of a
    // string.
    kHideInEditorMask = 0x1,
    // The reference is followed when dependencies are collected.
    kStrongPPtrMask = 0x40,
    // With kSkipIndexOfIgnoredFields the node gets no running index.
    kIgnoredInIndexMask = 0x1000,
    // After this field the stream is aligned to 4.
    kAlignBytesFlag = 0x4000,
    // Some descendant aligns, so the node's byte size cannot be trusted for
    // skipping.
    kAnyChildUsesAlignBytesFlag = 0x8000,
};

// TypeTreeReadTransfer::BeginTransfer option bit: accept the stored field
// whatever its type name (class roots, strings, struct fields).
enum : int32_t
{
    kTypeTreeAcceptAnyType = 0x1,
};
