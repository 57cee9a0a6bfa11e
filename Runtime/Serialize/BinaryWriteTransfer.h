// BinaryWriteTransfer: writes fields to a CachedStreamWriter in native
// (little-endian) byte order, with padding only where the class routine
// calls Align.
#pragma once

#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Serialize/CachedStreamWriter.h"
#include "Runtime/Serialize/TransferBase.h"

class BinaryWriteTransfer final : public TransferBase
{
public:
    // Every caller writes for the running platform.
    enum { kCurrentTargetPlatform = -2 };

    explicit BinaryWriteTransfer(TransferOptions options = kNoTransferOptions,
                                 int32_t targetPlatform = kCurrentTargetPlatform)
        : TransferBase(options), m_TargetPlatform(targetPlatform)
    {
    }

    static constexpr bool IsWriting() { return true; }

    CachedStreamWriter& GetCachedWriter() { return m_Cache; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        m_Cache.Write(data);
    }

    void Align() { m_Cache.Align(); }

    template<class StringType>
    void TransferString(StringType& data)
    {
        int32_t length = static_cast<int32_t>(data.size());
        m_Cache.Write(length);
        if (length > 0)
            m_Cache.Write(data.data(), static_cast<size_t>(length));
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data)
    {
        typedef typename Container::value_type Element;
        int32_t count = static_cast<int32_t>(data.size());
        m_Cache.Write(count);
        if constexpr (SerializeTraits<Element>::kIsBasicType)
        {
            if (count > 0)
                m_Cache.Write(data.data(), static_cast<size_t>(count) * sizeof(Element));
        }
        else
        {
            for (Element& element : data)
                Transfer(element, "data");
        }
    }

    // File-local references are written as the persistent manager's pair;
    // otherwise the instance ID itself and 0, so that an in-memory copy keeps
    // the same references.
    void TransferPPtr(InstanceID& id)
    {
        FileAndPathID pair;
        if ((m_Options & kReadWriteFromSerializedFile) != 0)
        {
            InstanceIDToFileAndPathID(id, pair);
        }
        else
        {
            pair.fileID = id;
            pair.pathID = 0;
        }
        m_Cache.Write(pair.fileID);
        m_Cache.Write(pair.pathID);
    }

    void TransferTypeless(int32_t* byteCount, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        m_Cache.Write(*byteCount);
    }

    // Writes the bytes and always pads to 4, also for an empty block.
    void TransferTypelessData(int32_t byteCount, const void* buffer)
    {
        if (byteCount > 0)
            m_Cache.Write(buffer, static_cast<size_t>(byteCount));
        m_Cache.Align();
    }

    void WriteDirect(const void* buffer, size_t size) { m_Cache.Write(buffer, size); }

private:
    CachedStreamWriter m_Cache;
    int32_t m_TargetPlatform;
};
