// BlobBuildTransfer: lays a graph of plain structures out as one contiguous,
// relocatable byte block. Every OffsetPtr in the block holds the distance
// from its own position to its target, so the block can be copied anywhere
// (callers copy it into a 16-byte-aligned allocation) and used in place.
//
// A structure's transfer routine is the same one the other transfer
// functions run; the blob writer places its primitive fields at their
// natural alignment (relative to the block start) inside the storage the
// structure reserved, and each non-null OffsetPtr hands over to its target,
// which reserves its storage at the end of the block:
//
//   struct Clip
//   {
//       QUARN_DECLARE_SERIALIZE(Clip)
//       float length;
//       uint32_t curveCount;
//       OffsetPtr<Curve> curves;            // curveCount curves
//       OffsetPtr<ClipEvents> events;       // may be null
//   };
//   template<class TransferFunction>
//   void Clip::Transfer(TransferFunction& transfer)
//   {
//       transfer.Transfer(length, "length");
//       transfer.Transfer(curveCount, "curveCount");
//       transfer.TransferBlobArray(curves, curveCount, "curves");
//       transfer.Transfer(events, "events");
//   }
//
//   dynamic_array<uint8_t> blob(kMemTempAlloc);
//   BlobBuildTransfer transfer(blob);
//   transfer.Transfer(clip, "Base");
//
// The result is depth first, every target after the structure that points
// at it. For the result to be usable in place, the routine must describe
// every field of the structure in declaration order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/TransferBase.h"

// A pointer stored as the signed distance in bytes from the pointer's own
// address to its target; 0 is null. Survives copying the whole block, not
// copying the pointer alone (hence no copy operations).
template<class T>
class OffsetPtr
{
public:
    OffsetPtr() : m_Offset(0) {}
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    bool IsNull() const { return m_Offset == 0; }
    T* Get() { return m_Offset == 0 ? nullptr : reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(this) + m_Offset); }
    const T* Get() const
    {
        return m_Offset == 0 ? nullptr
                             : reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(this) + m_Offset);
    }
    void Set(T* target)
    {
        m_Offset = target == nullptr ? 0 : reinterpret_cast<uint8_t*>(target) - reinterpret_cast<uint8_t*>(this);
    }
    int64_t GetOffset() const { return m_Offset; }

    T* operator->() { return Get(); }
    const T* operator->() const { return Get(); }
    T& operator*() { return *Get(); }
    T& operator[](size_t i) { return Get()[i]; }
    const T& operator[](size_t i) const { return Get()[i]; }

private:
    int64_t m_Offset;
};

// Where an offset pointer was written: its own position, its target's
// position, and the block length at that moment; all kNullOffsetPosition
// for a null pointer.
struct BlobOffsetRecord
{
    size_t pointerPosition;
    size_t targetPosition;
    size_t outputLength;
};

class BlobBuildTransfer : public TransferBase
{
public:
    enum : int32_t
    {
        kCurrentTargetPlatform = -2,
    };
    enum : size_t
    {
        kNullOffsetPosition = 0xfffff,
        kContextsPerChunk = 128,
    };

    // The block is appended to output (not owned). Options 0x200 byte-swap
    // every value; target platform -2 (the running one) has 8-byte offsets.
    explicit BlobBuildTransfer(dynamic_array<uint8_t>& output, TransferOptions options = kNoTransferOptions,
                               int32_t targetPlatform = kCurrentTargetPlatform);
    ~BlobBuildTransfer();
    BlobBuildTransfer(const BlobBuildTransfer&) = delete;
    BlobBuildTransfer& operator=(const BlobBuildTransfer&) = delete;

    static constexpr bool IsWriting() { return true; }

    // A field. When the previous step asked for it (the root, the target of
    // an offset pointer), the value first reserves its own storage at the end
    // of the block.
    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        const bool reserve = m_AllocateNext;
        if (reserve)
            Reserve(sizeof(T), &data, alignof(T));
        SerializeTraits<T>::Transfer(data, *this);
        if (reserve)
            PopContext();
    }

    // An offset pointer to one value.
    template<class T>
    void Transfer(OffsetPtr<T>& pointer, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        const bool reserve = m_AllocateNext;
        if (reserve)
            Reserve(sizeof(OffsetPtr<T>), &pointer, alignof(OffsetPtr<T>));
        AlignCursor(8);
        BlobOffsetRecord record;
        WriteOffsetPtr(!pointer.IsNull(), record, alignof(T));
        if (!pointer.IsNull())
            Transfer(*pointer.Get(), "data");
        if (reserve)
            PopContext();
    }

    // An offset pointer to count values, reserved as one range.
    template<class T>
    void TransferBlobArray(OffsetPtr<T>& pointer, uint32_t count, const char* name,
                           TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        AlignCursor(8);
        const bool present = count > 0 && !pointer.IsNull();
        BlobOffsetRecord record;
        WriteOffsetPtr(present, record, alignof(T));
        if (!present)
            return;
        Reserve(sizeof(T) * count, pointer.Get(), alignof(T));
        for (uint32_t i = 0; i < count; ++i)
        {
            SetCursor(sizeof(T) * i);
            SerializeTraits<T>::Transfer(pointer.Get()[i], *this);
        }
        PopContext();
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        WriteValue(&data, sizeof(T));
    }

    // Fields sit at their natural alignment already.
    void Align() {}

    // The three primitive steps.
    // Rounds the block length up to alignment (a power of two), opens a
    // context there for size bytes (zero-filled) and clears the
    // allocate-next flag.
    void Reserve(size_t size, const void* address, size_t alignment);
    // Moves the cursor to the next multiple of width (relative to the block
    // start) and stores the value there.
    void WriteValue(const void* value, size_t width);
    // At the cursor (aligned to 8 by the caller): the distance to where the
    // next reservation of that alignment will start, or 0 when null. Sets
    // the allocate-next flag to nonNull.
    void WriteOffsetPtr(bool nonNull, BlobOffsetRecord& outRecord, size_t alignment);

    // Closes the innermost context.
    void PopContext();
    void AlignCursor(size_t alignment);
    // Moves the innermost context's cursor to offset bytes after its base.
    void SetCursor(size_t offset);

    bool GetAllocateNext() const { return m_AllocateNext; }
    size_t GetContextDepth() const { return m_ContextCount; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }

private:
    struct Context
    {
        uint64_t base;
        uint64_t cursor;
        const void* address;
        uint64_t size;
    };
    static_assert(sizeof(Context) * kContextsPerChunk == 4096, "contexts live in 4096-byte chunks");

    Context* Top();
    bool PushContext(const Context& context);
    void Store(size_t position, const void* value, size_t width);

    dynamic_array<uint8_t>& m_Output;
    int32_t m_TargetPlatform;
    bool m_AllocateNext;
    bool m_Merge;
    bool m_WideOffsets;
    bool m_Swap;
    // The context stack: chunks of kContextsPerChunk records, so that pushing
    // never moves the records of open contexts.
    dynamic_array<Context*> m_Chunks;
    size_t m_ContextCount;
    // Reservations whose context could not be allocated; their fields are
    // dropped.
    size_t m_LostContexts;
};
