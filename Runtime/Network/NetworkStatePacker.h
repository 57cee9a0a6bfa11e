#pragma once

// NetworkStatePacker: the one object through which every typed value of a
// multiplayer bit stream is read or written (a view's synchronised state,
// call arguments, instantiation payloads, the scripts' BitStream). It reads
// or writes, chosen when it is made; isWriting is always !isReading.
//
// Plain mode writes (reads) each value's plain encoding:
//   bool 1 bit; char 8 bits; short, int 16 and 32 bits most significant
//   byte first; float its 32-bit pattern the same way; vector and
//   quaternion as 3 and 4 floats; view ID its bit form (NetworkViewID.h);
//   string through the kit's StringCompressor, at most 4,096 characters.
//
// Delta mode also holds the previous state image and builds the new one:
// a value equal to its previous one costs a single 0 bit (a float counts as
// equal within the max delta; the comparison is always against the value
// last sent, so slow drift never accumulates); a changed one costs a 1 bit
// and its plain encoding. A bool is always its one bit.
//
// State images are the values in order, in native little-endian form: bool
// and char one byte, short two, int and float four, a view ID twelve
// (prefix, ID, type), a string a 32-bit length and its bytes. Bytes past
// the previous image read as zero; a string whose length does not fit in
// what is left reads as empty and leaves the position where it was.
//
// A short stream never fails loudly: it clears the no-error flag and the
// caller decides what to do with the packet. Main thread only; a packer
// lives for one pass.

#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Network/NetworkViewID.h"

namespace RakNet
{
class BitStream;
}
struct Vector3f;
struct Quaternionf;

class NetworkStatePacker
{
public:
    // Plain mode.
    NetworkStatePacker(RakNet::BitStream* stream, bool reading);
    // Delta mode when newState is not null (previousState may be null).
    NetworkStatePacker(RakNet::BitStream* stream, dynamic_array<uint8_t>* newState, const uint8_t* previousState,
                       int previousSize, bool reading);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool NoError() const { return m_NoError; }
    bool HasChanged() const { return m_Changed; }
    bool IsDeltaMode() const { return m_NewState != nullptr; }
    RakNet::BitStream* GetStream() const { return m_Stream; }

    void Serialize(bool& value);
    void Serialize(char& value);
    void Serialize(int16_t& value);
    void Serialize(int32_t& value);
    void Serialize(float& value, float maxDelta);
    void Serialize(Vector3f& value, float maxDelta);
    void Serialize(Quaternionf& value, float maxDelta);
    void Serialize(NetworkViewID& value);
    void Serialize(std::string& value);
    // Reading only: the next length bytes into the buffer.
    void Serialize(char* buffer, int length);

    // The longest string read or written.
    static const int kMaximumStringBytes = 4096;

private:
    template<class T>
    T ReadOld();
    std::string ReadOldString();
    template<class T>
    void Append(const T& value);
    void AppendString(const std::string& value);

    // Plain encodings; a read returns false when too few bits are left.
    template<class T>
    void WritePlain(const T& value);
    template<class T>
    bool ReadPlain(T& value);

    template<class T, class Equal>
    void SerializeValue(T& value, Equal equal);

    RakNet::BitStream* m_Stream;
    int m_PreviousPosition;
    const uint8_t* m_PreviousState;
    int m_PreviousSize;
    dynamic_array<uint8_t>* m_NewState;
    bool m_Changed;
    bool m_Reading;
    bool m_NoError;
};
