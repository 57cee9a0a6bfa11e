/*
 * The typed Serialize overloads move one value between the caller's variable and the bit stream,
 * in the direction fixed at construction. Given a new state image, a value is first looked up in
 * the previous image at a running position, then compared or read, and last appended to the new
 * image. That happens in both directions, so writer and reader must make the same calls in the
 * same order or their images drift apart. The changed flag only goes up and the no-error flag only
 * goes down, so both can be checked once, after the last value.
 */
#include "Runtime/Network/NetworkStatePacker.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "Kits/Net/NetBitStream.h"
#include "Kits/Net/NetStringCompressor.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

namespace
{
// Native little-endian images of the fixed-size kinds.
template<class T>
struct Image;

template<>
struct Image<bool>
{
    static const int kBytes = 1;
    static void Put(uint8_t* out, bool value) { out[0] = value ? 1 : 0; }
    static bool Get(const uint8_t* in) { return in[0] != 0; }
};
template<>
struct Image<char>
{
    static const int kBytes = 1;
    static void Put(uint8_t* out, char value) { out[0] = static_cast<uint8_t>(value); }
    static char Get(const uint8_t* in) { return static_cast<char>(in[0]); }
};
template<>
struct Image<int16_t>
{
    static const int kBytes = 2;
    static void Put(uint8_t* out, int16_t value)
    {
        // The shifts work on the unsigned pattern: -300 is 0xFED4 and is stored as D4 FE; Get
        // joins the two bytes and the narrowing cast restores the sign.
        const uint16_t bits = static_cast<uint16_t>(value);
        out[0] = static_cast<uint8_t>(bits);
        out[1] = static_cast<uint8_t>(bits >> 8);
    }
    static int16_t Get(const uint8_t* in) { return static_cast<int16_t>(in[0] | (in[1] << 8)); }
};
// Shifting rather than copying memory gives the same bytes on a host of any byte order: 70000,
// 0x00011170, is stored as 70 11 01 00.
void PutWord(uint8_t* out, uint32_t bits)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
}
uint32_t GetWord(const uint8_t* in)
{
    return uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
}
template<>
struct Image<int32_t>
{
    static const int kBytes = 4;
    static void Put(uint8_t* out, int32_t value) { PutWord(out, static_cast<uint32_t>(value)); }
    static int32_t Get(const uint8_t* in) { return static_cast<int32_t>(GetWord(in)); }
};
template<>
struct Image<float>
{
    static const int kBytes = 4;
    static void Put(uint8_t* out, float value)
    {
        uint32_t bits;
        // Copying the bit pattern avoids any numeric conversion: 2.5 is 0x40200000 and is stored
        // as 00 00 20 40.
        std::memcpy(&bits, &value, 4);
        PutWord(out, bits);
    }
    static float Get(const uint8_t* in)
    {
        const uint32_t bits = GetWord(in);
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
};
template<>
struct Image<NetworkViewID>
{
    static const int kBytes = NetworkViewID::kImageBytes;
    static void Put(uint8_t* out, const NetworkViewID& value)
    {
        PutWord(out, value.levelPrefix);
        PutWord(out + 4, value.id);
        PutWord(out + 8, value.type);
    }
    static NetworkViewID Get(const uint8_t* in) { return NetworkViewID(GetWord(in), GetWord(in + 4), GetWord(in + 8)); }
};
}  // namespace

NetworkStatePacker::NetworkStatePacker(RakNet::BitStream* stream, bool reading)
    : NetworkStatePacker(stream, nullptr, nullptr, 0, reading)
{
}

// Both images are borrowed, so they must outlive the packer. The new one is appended to, not
// cleared, and must not be the array that holds the previous one, whose storage could move during
// reading. A null previous image or a negative size becomes size zero.
NetworkStatePacker::NetworkStatePacker(RakNet::BitStream* stream, dynamic_array<uint8_t>* newState,
                                       const uint8_t* previousState, int previousSize, bool reading)
    : m_Stream(stream)
    , m_PreviousPosition(0)
    , m_PreviousState(previousState)
    , m_PreviousSize(previousState != nullptr && previousSize > 0 ? previousSize : 0)
    , m_NewState(newState)
    , m_Changed(false)
    , m_Reading(reading)
    , m_NoError(true)
{
}

template<class T>
T NetworkStatePacker::ReadOld()
{
    if (m_PreviousPosition >= 0 && m_PreviousPosition + Image<T>::kBytes <= m_PreviousSize)
    {
        const T value = Image<T>::Get(m_PreviousState + m_PreviousPosition);
        m_PreviousPosition += Image<T>::kBytes;
        return value;
    }
    // Bytes past the previous image read as zero.
    uint8_t bytes[Image<T>::kBytes] = {};
    // A value cut by the end of the image takes the bytes that are there: an int with only 34 12
    // left reads as 0x00001234, or 4660.
    for (int i = 0; i < Image<T>::kBytes; ++i)
    {
        const int at = m_PreviousPosition + i;
        if (at >= 0 && at < m_PreviousSize)
            bytes[i] = m_PreviousState[at];
    }
    m_PreviousPosition += Image<T>::kBytes;
    return Image<T>::Get(bytes);
}

std::string NetworkStatePacker::ReadOldString()
{
    const int start = m_PreviousPosition;
    // Read as unsigned, a negative length turns into a huge one and fails the fit test below; the
    // 64-bit comparison keeps such a length from wrapping.
    const uint32_t length = static_cast<uint32_t>(ReadOld<int32_t>());
    const int64_t left = static_cast<int64_t>(m_PreviousSize) - m_PreviousPosition;
    if (length == 0)
        return std::string();
    if (static_cast<int64_t>(length) > left)
    {
        m_PreviousPosition = start;
        return std::string();
    }
    std::string value(reinterpret_cast<const char*>(m_PreviousState + m_PreviousPosition), length);
    m_PreviousPosition += static_cast<int>(length);
    return value;
}

template<class T>
void NetworkStatePacker::Append(const T& value)
{
    const size_t at = m_NewState->size();
    m_NewState->resize_uninitialized(at + Image<T>::kBytes);
    Image<T>::Put(m_NewState->data() + at, value);
}

void NetworkStatePacker::AppendString(const std::string& value)
{
    Append(static_cast<int32_t>(value.size()));
    for (char c : value)
        m_NewState->push_back(static_cast<uint8_t>(c));
}

template<class T>
void NetworkStatePacker::WritePlain(const T& value)
{
    if constexpr (std::is_same<T, NetworkViewID>::value)
        value.Write(*m_Stream);
    else if constexpr (std::is_same<T, std::string>::value)
        RakNet::StringCompressor::Instance()->EncodeString(value, kMaximumStringBytes, m_Stream);
    else if constexpr (std::is_same<T, char>::value)
        m_Stream->Write(static_cast<uint8_t>(value));
    else
        m_Stream->Write(value);
}

// For every kind but the view ID the result goes through a local, so a failed read leaves the
// caller's value alone.
template<class T>
bool NetworkStatePacker::ReadPlain(T& value)
{
    if constexpr (std::is_same<T, NetworkViewID>::value)
        return value.Read(*m_Stream);
    else if constexpr (std::is_same<T, char>::value)
    {
        uint8_t byte;
        if (!m_Stream->Read(byte))
            return false;
        value = static_cast<char>(byte);
        return true;
    }
    else
    {
        T read;
        if (!m_Stream->Read(read))
            return false;
        value = read;
        return true;
    }
}

template<class T, class Equal>
void NetworkStatePacker::SerializeValue(T& value, Equal equal)
{
    if (m_NewState == nullptr)
    {
        if (m_Reading)
        {
            if (!ReadPlain(value))
                m_NoError = false;
        }
        else
        {
            WritePlain(value);
            m_Changed = true;
        }
        return;
    }
    const T old = ReadOld<T>();
    if (m_Reading)
    {
        bool changed = false;
        if (!m_Stream->Read(changed))
        {
            // Without a change bit the old value stands in, and it is still appended below, so the
            // image keeps its full layout after a short stream.
            m_NoError = false;
            value = old;
        }
        else if (changed)
        {
            if (!ReadPlain(value))
                m_NoError = false;
        }
        else
            value = old;
        Append(value);
        return;
    }
    if (equal(value, old))
    {
        m_Stream->Write0();
        // The old value is stored, not the new one. With a sent 1.0 and a max delta of 0.5, 1.5
        // costs a 0 bit and leaves 1.0 in the image, so a following 1.6 is 0.6 away and goes out.
        Append(old);
        return;
    }
    m_Stream->Write1();
    WritePlain(value);
    Append(value);
    m_Changed = true;
}

// A bool skips SerializeValue because a change bit would cost as much as the value itself. The old
// one decides only the changed flag, yet it is read in either direction to step over its byte.
void NetworkStatePacker::Serialize(bool& value)
{
    if (m_NewState == nullptr)
    {
        if (m_Reading)
        {
            if (!m_Stream->Read(value))
                m_NoError = false;
        }
        else
        {
            m_Stream->Write(value);
            m_Changed = true;
        }
        return;
    }
    const bool old = ReadOld<bool>();
    if (m_Reading)
    {
        if (!m_Stream->Read(value))
            m_NoError = false;
        Append(value);
        return;
    }
    m_Stream->Write(value);
    Append(value);
    if (value != old)
        m_Changed = true;
}

void NetworkStatePacker::Serialize(char& value)
{
    SerializeValue(value, [](char a, char b) { return a == b; });
}

void NetworkStatePacker::Serialize(int16_t& value)
{
    SerializeValue(value, [](int16_t a, int16_t b) { return a == b; });
}

void NetworkStatePacker::Serialize(int32_t& value)
{
    SerializeValue(value, [](int32_t a, int32_t b) { return a == b; });
}

void NetworkStatePacker::Serialize(float& value, float maxDelta)
{
    // A difference that is not a number fails the comparison: changed.
    SerializeValue(value, [maxDelta](float a, float b) { return std::fabs(a - b) <= maxDelta; });
}

// Each axis has its own change bit and is held to the max delta by itself, not by distance: in
// delta mode a move along one axis costs 1 + 33 + 1 = 35 bits.
void NetworkStatePacker::Serialize(Vector3f& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
}

void NetworkStatePacker::Serialize(Quaternionf& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
    Serialize(value.w, maxDelta);
}

void NetworkStatePacker::Serialize(NetworkViewID& value)
{
    if (m_Reading && m_NewState == nullptr)
    {
        // A short read leaves the unassigned ID.
        if (!value.Read(*m_Stream))
            m_NoError = false;
        return;
    }
    if (!m_Reading && !value.FitsBitForm())
    {
        // What travels is the unassigned ID: the image records that, so the
        // reader's image stays the writer's.
        NetworkViewID sent = NetworkViewID::GetUnassigned();
        SerializeValue(sent, [](const NetworkViewID& a, const NetworkViewID& b) { return a == b; });
        return;
    }
    SerializeValue(value, [](const NetworkViewID& a, const NetworkViewID& b) { return a == b; });
}

void NetworkStatePacker::Serialize(std::string& value)
{
    RakNet::StringCompressor* compressor = RakNet::StringCompressor::Instance();
    if (m_NewState == nullptr)
    {
        if (m_Reading)
        {
            // A failed decode (a short stream too) gives the empty string
            // and leaves the no-error flag as it is.
            std::string decoded;
            if (!compressor->DecodeString(&decoded, kMaximumStringBytes, m_Stream))
                decoded.clear();
            value = decoded;
        }
        else
        {
            compressor->EncodeString(value, kMaximumStringBytes, m_Stream);
            m_Changed = true;
        }
        return;
    }
    const std::string old = ReadOldString();
    if (m_Reading)
    {
        // A missing change bit or a failed decode keeps the old string and
        // leaves the no-error flag as it is.
        bool changed = false;
        // The result starts as the old string and is replaced only by a successful decode; the
        // image then records the same string the caller gets.
        std::string result = old;
        if (m_Stream->Read(changed) && changed)
        {
            std::string decoded;
            if (compressor->DecodeString(&decoded, kMaximumStringBytes, m_Stream))
                result = decoded;
        }
        value = result;
        AppendString(value);
        return;
    }
    if (value == old)
    {
        m_Stream->Write0();
        AppendString(old);
        return;
    }
    m_Stream->Write1();
    compressor->EncodeString(value, kMaximumStringBytes, m_Stream);
    // The image must hold what the reader can decode, not the full value: a string of 5,000 bytes
    // is stored as length 4096 and its first 4,096 bytes.
    AppendString(value.size() > static_cast<size_t>(kMaximumStringBytes) ? value.substr(0, kMaximumStringBytes) : value);
    m_Changed = true;
}

// Raw bytes bypass the images and change bits, even in delta mode. When writing, or with a null
// buffer or a length of zero or less, nothing is read and the no-error flag stays as it is.
void NetworkStatePacker::Serialize(char* buffer, int length)
{
    if (!m_Reading || buffer == nullptr || length <= 0)
        return;
    if (!m_Stream->Read(buffer, static_cast<size_t>(length)))
        m_NoError = false;
}
