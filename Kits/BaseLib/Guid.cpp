/*
 * Makes random GUIDs and writes them as text. NewGuid draws sixteen bytes in text order and packs
 * them into the fields; GetBytesInTextOrder undoes that packing, and WriteText and ToString build
 * on it. The two must stay mirror images, or the version and variant digits would move in the
 * text.
 */
#include "Kits/BaseLib/Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "Kits/BaseLib/BaseLibRegistration.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace
{
// Blocks only until the kernel's pool is first initialised.
void FillRandomBytes(uint8_t* out, size_t size)
{
    size_t filled = 0;
    while (filled < size)
    {
        // getrandom may deliver fewer bytes than asked, so each round continues at filled. A call
        // interrupted by a signal is simply repeated.
        const ssize_t got = getrandom(out + filled, size - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            mr::RaiseNamed("System", "InvalidOperationException", "The system's random source cannot be read.");
        }
        filled += static_cast<size_t>(got);
    }
}
}  // namespace

namespace System
{
Guid Guid::NewGuid()
{
    uint8_t bytes[16];
    FillRandomBytes(bytes, sizeof(bytes));
    // Byte 6 gets 4 as its upper half and byte 8 gets 10 as its top two bits: 0xab becomes 0x4b,
    // 0xff becomes 0xbf. The text's third group therefore starts with 4, its fourth with 8, 9, a
    // or b.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);
    Guid guid{};
    guid.a = static_cast<int32_t>((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3]);
    guid.b = static_cast<int16_t>((bytes[4] << 8) | bytes[5]);
    guid.c = static_cast<int16_t>((bytes[6] << 8) | bytes[7]);
    // The fields d to k are eight single bytes in a row, so one copy fills them all.
    memcpy(&guid.d, bytes + 8, 8);
    return guid;
}

void Guid::GetBytesInTextOrder(uint8_t out[16]) const
{
    const uint32_t first = static_cast<uint32_t>(a);
    out[0] = static_cast<uint8_t>(first >> 24);
    out[1] = static_cast<uint8_t>(first >> 16);
    out[2] = static_cast<uint8_t>(first >> 8);
    out[3] = static_cast<uint8_t>(first);
    out[4] = static_cast<uint8_t>(static_cast<uint16_t>(b) >> 8);
    out[5] = static_cast<uint8_t>(b);
    out[6] = static_cast<uint8_t>(static_cast<uint16_t>(c) >> 8);
    out[7] = static_cast<uint8_t>(c);
    memcpy(out + 8, &d, 8);
}

void Guid::WriteText(char out[36]) const
{
    static const char kDigits[] = "0123456789abcdef";
    uint8_t bytes[16];
    GetBytesInTextOrder(bytes);
    int at = 0;
    for (int i = 0; i < 16; ++i)
    {
        // Hyphens go before bytes 4, 6, 8 and 10: 32 digits and 4 hyphens fill the 36 characters
        // exactly.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out[at++] = '-';
        out[at++] = kDigits[bytes[i] >> 4];
        out[at++] = kDigits[bytes[i] & 0x0f];
    }
}

ManagedString* Guid::ToString()
{
    char text[36];
    WriteText(text);
    return mr::StringFromUtf8(text, sizeof(text));
}
}  // namespace System

QUARN_DEFINE_MANAGED_TYPE(System::Guid)
{
    typedef System::Guid G;
    builder.Name("System", "Guid").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    builder.Field("_a", &G::a).Field("_b", &G::b).Field("_c", &G::c).Field("_d", &G::d).Field("_e", &G::e);
    builder.Field("_f", &G::f).Field("_g", &G::g).Field("_h", &G::h).Field("_i", &G::i).Field("_j", &G::j).Field("_k", &G::k);
    builder.Method("NewGuid", &G::NewGuid, kMethodAttrPublic | kMethodAttrStatic);
    builder.Method("ToString", &G::ToString, kMethodAttrPublic);
}

namespace baselib
{
void AddGuid(mr::AssemblyBuilder& assembly)
{
    assembly.Add<System::Guid>();
}
}
