// Test support for the animation clips: hand-written stored bytes, the
// big-endian form of a stream of 32-bit words, and a record read through any
// of the four readers.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Runtime/Serialize/SerializeTestHelpers.h"

namespace animtest
{
// Stored bytes written value by value, little-endian unless asked for the
// big-endian form (multi-byte values reversed; characters and single bytes
// as they are).
class StoredBytes
{
public:
    explicit StoredBytes(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    StoredBytes& I32(int32_t value) { return PutValue(&value, 4); }
    StoredBytes& U32(uint32_t value) { return PutValue(&value, 4); }
    StoredBytes& I64(int64_t value) { return PutValue(&value, 8); }
    StoredBytes& F32(float value) { return PutValue(&value, 4); }
    StoredBytes& Floats(std::initializer_list<float> values)
    {
        for (float value : values)
            F32(value);
        return *this;
    }
    StoredBytes& U8(uint8_t value) { return Put(&value, 1); }
    StoredBytes& Raw(std::initializer_list<uint8_t> values)
    {
        bytes.insert(bytes.end(), values.begin(), values.end());
        return *this;
    }
    // A string: SInt32 length, the characters, zero padding to 4.
    StoredBytes& String(const char* text)
    {
        const int32_t length = static_cast<int32_t>(std::strlen(text));
        I32(length);
        Put(text, static_cast<size_t>(length));
        return Align();
    }
    StoredBytes& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }

    std::vector<uint8_t> bytes;

private:
    StoredBytes& PutValue(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        if (!m_BigEndian)
            return Put(data, size);
        for (size_t i = size; i-- > 0;)
            bytes.push_back(p[i]);
        return *this;
    }
    StoredBytes& Put(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }

    bool m_BigEndian;
};

// Every 4-byte word of the bytes reversed: the big-endian form of a stream
// made only of 32-bit values.
inline std::vector<uint8_t> SwapWords(std::vector<uint8_t> bytes)
{
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
    return bytes;
}

enum Reader
{
    kReadBinary,
    kReadSwapped,
    kReadTypeTree,
    kReadTypeTreeSwapped,
};

inline const char* ReaderName(Reader reader)
{
    switch (reader)
    {
        case kReadBinary: return "binary";
        case kReadSwapped: return "swapped";
        case kReadTypeTree: return "type tree";
        default: return "type tree, swapped";
    }
}

// Reads value from little-endian bytes (the swapped readers get big,
// the same stream big-endian) through the reader; the tree-guided readers
// walk the running code's own tree of T.
template<class T>
serializetest::ReadResult ReadAs(Reader reader, const std::vector<uint8_t>& little, const std::vector<uint8_t>& big,
                                 T& value)
{
    using namespace serializetest;
    switch (reader)
    {
        case kReadBinary: return ReadBytes<BinaryReadTransfer>(little, value);
        case kReadSwapped: return ReadBytes<SwappedBinaryReadTransfer>(big, value);
        default:
        {
            T shape;
            TypeTree tree;
            BuildTypeTree(shape, tree);
            return reader == kReadTypeTree ? ReadWithTypeTree(tree, little, value)
                                           : ReadWithTypeTree(tree, big, value, kSwapEndianess);
        }
    }
}
}  // namespace animtest
