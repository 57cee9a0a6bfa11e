// The two fast binary readers: BinaryReadTransfer reads a little-endian
// stream whose layout equals the running code's; SwappedBinaryReadTransfer
// reads the same layout from a big-endian stream, byte-reversing every
// multi-byte value as a whole (an 8-byte value is reversed as 8 bytes;
// bools and bytes are never touched). Every bool read, alone or in an array,
// is 0 or 1 whatever byte was stored (see CachedStreamReader.h).
//
// Counts of arrays, strings and typeless blocks come from the data: a count
// that is negative or larger than the bytes left fails the read (see
// CachedStreamReader::ValidateCount) and nothing is read for it.
#pragma once

#include <type_traits>

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/CachedStreamReader.h"
#include "Runtime/Serialize/TransferBase.h"

template<class Derived, bool kSwap>
class BinaryReadTransferT : public TransferBase
{
public:
    explicit BinaryReadTransferT(TransferOptions options = kNoTransferOptions, MemoryLabel label = kMemBaseObject)
        : TransferBase(options), m_MemoryLabel(label)
    {
    }

    static constexpr bool IsReading() { return true; }
    static constexpr bool GivesStringBytes() { return true; }
    bool ConvertEndianess() const { return kSwap; }
    bool HasFailed() const { return m_Cache.HasFailed(); }

    CachedStreamReader& GetCachedReader() { return m_Cache; }
    // Containers read into the object allocate under its label.
    MemoryLabel GetMemoryLabel() const { return m_MemoryLabel; }
    void SetMemoryLabel(MemoryLabel label) { m_MemoryLabel = label; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, Self());
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        m_Cache.Read(data);
        if constexpr (kSwap)
            SwapEndianBytes(data);
    }

    void Align() { m_Cache.Align(); }

    // SInt32 length, then the characters; the caller aligns.
    template<class StringType>
    void TransferString(StringType& data)
    {
        int32_t length;
        TransferBasicData(length);
        if (!m_Cache.ValidateCount(length, 1))
        {
            data.resize(0);
            return;
        }
        data.resize(static_cast<size_t>(length));
        if (length > 0)
            m_Cache.Read(&data[0], static_cast<size_t>(length));
    }

    // SInt32 length, then the characters, given to take(chars, length):
    // straight from the stream's block when they lie in it (valid for the
    // call only), else from a copy. take is not called when the read fails
    // (the length does not fit in the bytes left, or the reader failed
    // before). The caller aligns.
    template<class Take>
    void TransferStringBytes(Take&& take)
    {
        int32_t length;
        TransferBasicData(length);
        if (!m_Cache.ValidateCount(length, 1))
            return;
        const size_t size = static_cast<size_t>(length);
        if (const uint8_t* bytes = m_Cache.TakeInBlock(size))
        {
            take(reinterpret_cast<const char*>(bytes), size);
            return;
        }
        dynamic_array<char> copy(kMemTempAlloc);
        copy.resize_uninitialized(size);
        m_Cache.Read(copy.data(), size);
        if (!m_Cache.HasFailed())
            take(copy.data(), size);
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data)
    {
        typedef typename Container::value_type Element;
        typedef SerializeTraits<Container> ContainerTraits;
        int32_t count;
        TransferBasicData(count);
        const size_t minElementSize = SerializeTraits<Element>::kIsBasicType ? sizeof(Element) : 1;
        if (!m_Cache.ValidateCount(count, minElementSize))
        {
            ContainerTraits::Resize(data, 0);
            return;
        }
        ContainerTraits::Resize(data, static_cast<size_t>(count));
        if (data.size() != static_cast<size_t>(count))
            return;
        if constexpr (SerializeTraits<Element>::kIsBasicType)
        {
            // Fixed-size elements without alignment: one block read.
            if (count > 0)
                m_Cache.Read(data.data(), static_cast<size_t>(count) * sizeof(Element));
            if constexpr (std::is_same_v<Element, bool>)
                NormalizeStoredBools(data.data(), static_cast<size_t>(count));
            if constexpr (kSwap && sizeof(Element) > 1)
            {
                for (Element& element : data)
                    SwapEndianBytes(element);
            }
        }
        else
        {
            for (Element& element : data)
                Transfer(element, "data");
        }
    }

    // (SInt32 m_FileID, SInt64 m_PathID). File-local references resolve
    // through the persistent manager; otherwise m_FileID is the instance ID.
    // In the persistent manager's load mode, returns what the reference
    // names (live, already made for this load, or made now; null when
    // nothing can be), so that a routine need not look it up again; null in
    // every other mode.
    Object* TransferPPtr(InstanceID& id)
    {
        int32_t fileID;
        int64_t pathID;
        TransferBasicData(fileID);
        TransferBasicData(pathID);
        if ((m_Options & kReadWriteFromSerializedFile) != 0)
        {
            FileAndPathID pair;
            pair.fileID = fileID;
            pair.pathID = pathID;
            // While the persistent manager reads an object, what it refers to
            // is only created here; the manager reads it afterwards in one
            // loop, so reading never recurses into another read.
            if ((m_Options & kSerializedFileLoadMode) != 0)
                return LoadObjectByFileAndPathIDThreaded(pair, id);
            FileAndPathIDToInstanceID(pair, id);
        }
        else
        {
            id = fileID;
        }
        return nullptr;
    }

    // The byte count of a typeless block.
    void TransferTypeless(int32_t* byteCount, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        TransferBasicData(*byteCount);
        if (!m_Cache.ValidateCount(*byteCount, 1))
            *byteCount = 0;
    }

    // Nothing when the count is 0; otherwise copies (or, without a buffer,
    // skips) the bytes, then aligns.
    void TransferTypelessData(int32_t byteCount, void* buffer)
    {
        if (byteCount <= 0)
            return;
        if (buffer != nullptr)
            m_Cache.Read(buffer, static_cast<size_t>(byteCount));
        else
            m_Cache.Skip(byteCount);
        m_Cache.Align();
    }

    void ReadDirect(void* buffer, size_t size) { m_Cache.Read(buffer, size); }

protected:
    Derived& Self() { return static_cast<Derived&>(*this); }

    CachedStreamReader m_Cache;
    MemoryLabel m_MemoryLabel;
};

class BinaryReadTransfer final : public BinaryReadTransferT<BinaryReadTransfer, false>
{
public:
    using BinaryReadTransferT::BinaryReadTransferT;
};

class SwappedBinaryReadTransfer final : public BinaryReadTransferT<SwappedBinaryReadTransfer, true>
{
public:
    using BinaryReadTransferT::BinaryReadTransferT;
};
