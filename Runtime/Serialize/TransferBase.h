// What every transfer function has in common: its option word, the caller's
// user data, and the answers a class routine may ask of any of them. Each
// transfer function overrides the answers that differ.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFlags.h"

class TransferBase
{
public:
    explicit TransferBase(TransferOptions options = kNoTransferOptions) : m_Options(options), m_UserData(nullptr) {}

    TransferOptions GetFlags() const { return m_Options; }
    bool IsSerializingForCopy() const { return (m_Options & kSerializeForCopy) != 0; }
    bool NeedsInstanceIDRemapping() const { return (m_Options & kReadWriteFromSerializedFile) != 0; }

    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }

    // Defaults for data of the current version; the type-tree reader answers
    // from the stored tree.
    void SetVersion(int version) {}
    bool IsCurrentVersion() const { return true; }
    bool IsOldVersion(int version) const { return false; }
    bool IsVersionSmallerOrEqual(int version) const { return false; }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsBuildingTypeTree() { return false; }
    // Whether the transfer function has TransferStringBytes (the fast binary
    // readers).
    static constexpr bool GivesStringBytes() { return false; }
    bool ConvertEndianess() const { return false; }
    bool HasFailed() const { return false; }

protected:
    TransferOptions m_Options;
    void* m_UserData;
};

// Byte-reverses a value in place (1-byte values are left alone).
template<class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "only plain values are swapped");
    if constexpr (sizeof(T) == 2)
    {
        uint16_t v;
        std::memcpy(&v, &value, 2);
        v = __builtin_bswap16(v);
        std::memcpy(&value, &v, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t v;
        std::memcpy(&v, &value, 4);
        v = __builtin_bswap32(v);
        std::memcpy(&value, &v, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t v;
        std::memcpy(&v, &value, 8);
        v = __builtin_bswap64(v);
        std::memcpy(&value, &v, 8);
    }
}
