/*
 * Converts addresses and GUIDs to and from text, and supplies the kit's clock, name lookup,
 * refusal counters and random 64-bit values. The parsers work on local values and assign the
 * result last, so a failed parse leaves its target alone. The clock source and counters are
 * process-wide atomics: the source may be swapped while other threads read the time, and the kit's
 * counting functions feed what GetKitCounters reports.
 */
#include "Kits/Net/NetTypes.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Kits/Net/NetKitPrivate.h"

namespace RakNet
{
// The header's extern declarations give these constants external linkage; a const at namespace
// scope would otherwise be private to this source.
const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;
const RakNetGUID UNASSIGNED_RAKNET_GUID;

namespace
{
// Null selects the steady clock.
std::atomic<ClockSource> gClockSource{nullptr};
std::atomic<uint64_t> gRefusedPackets{0};
std::atomic<uint64_t> gOverReads{0};
std::atomic<uint64_t> gRefusedStrings{0};
std::atomic<uint64_t> gDamagedDatagrams{0};

Time SteadyMilliseconds()
{
    // The first call fixes the start, so time begins near 0. It is set before the second reading
    // of the clock, so the difference cannot be negative.
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return static_cast<Time>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}
}  // namespace

// Delegating to the default constructor first sets all address bits, which is what remains when
// the text is null or does not parse.
SystemAddress::SystemAddress(const char* dottedAddress, uint16_t hostPort) : SystemAddress()
{
    port = hostPort;
    if (dottedAddress != nullptr)
        SetBinaryAddress(dottedAddress);
}

bool SystemAddress::SetBinaryAddress(const char* dottedAddress)
{
    in_addr parsed;
    // inet_pton returns 1 on success alone; 0 means malformed text. The port is not touched here.
    if (dottedAddress == nullptr || inet_pton(AF_INET, dottedAddress, &parsed) != 1)
        return false;
    binaryAddress = parsed.s_addr;
    return true;
}

std::string SystemAddress::ToString(bool writePort) const
{
    char text[32];
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&binaryAddress);
    if (writePort)
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", bytes[0], bytes[1], bytes[2], bytes[3], unsigned(port));
    else
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}

bool SystemAddress::FromString(const char* text)
{
    if (text == nullptr)
        return false;
    const char* colon = std::strchr(text, ':');
    // Without a colon the present port is kept.
    if (colon == nullptr)
        return SetBinaryAddress(text);
    const size_t addressLength = static_cast<size_t>(colon - text);
    if (addressLength == 0 || addressLength >= 16)
        return false;
    char address[16];
    std::memcpy(address, text, addressLength);
    address[addressLength] = 0;
    char* end = nullptr;
    const unsigned long parsedPort = std::strtoul(colon + 1, &end, 10);
    // An unmoved end means no number was found, and a non-zero byte at end means text follows it.
    // On overflow strtoul returns its largest value, which the range test refuses.
    if (end == colon + 1 || *end != 0 || parsedPort > 65535)
        return false;
    in_addr parsed;
    if (inet_pton(AF_INET, address, &parsed) != 1)
        return false;
    binaryAddress = parsed.s_addr;
    port = static_cast<uint16_t>(parsedPort);
    return true;
}

std::string RakNetGUID::ToString() const
{
    char text[24];
    // 64 bits need at most 20 digits, so 24 bytes are enough.
    std::snprintf(text, sizeof(text), "%" PRIu64, g);
    return text;
}

bool RakNetGUID::FromString(const char* text)
{
    // The first character is tested here so that empty text is refused; the loop below would
    // accept it as 0.
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    uint64_t value = 0;
    for (const char* c = text; *c != 0; ++c)
    {
        if (*c < '0' || *c > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(*c - '0');
        // Tests for overflow before multiplying. With value 1844674407370955161 a digit of 5 gives
        // exactly UINT64_MAX and passes, while 6 lowers the limit by one and is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    g = value;
    return true;
}

Time GetTime()
{
    // The pointer is loaded once, so a source reset to null between the test and the call does no
    // harm.
    if (ClockSource source = gClockSource.load(std::memory_order_acquire))
        return source();
    return SteadyMilliseconds();
}

void SetClockSource(ClockSource source)
{
    gClockSource.store(source, std::memory_order_release);
}

bool ResolveHostName(const char* hostName, uint32_t* binaryAddressNetworkOrder)
{
    if (hostName == nullptr || *hostName == 0)
        return false;
    in_addr parsed;
    // Numeric text is answered here without asking the resolver, which may block on the network.
    if (inet_pton(AF_INET, hostName, &parsed) == 1)
    {
        *binaryAddressNetworkOrder = parsed.s_addr;
        return true;
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing the same address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    bool resolved = false;
    for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next)
    {
        // The first IPv4 entry wins. Its size is checked before the cast, and the address is
        // copied out before the list is freed.
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in))
        {
            *binaryAddressNetworkOrder = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
            resolved = true;
            break;
        }
    }
    freeaddrinfo(found);
    return resolved;
}

std::string DomainNameToIP(const char* hostName)
{
    uint32_t address;
    // The address has no value until the lookup succeeds, so the result must be tested before use.
    if (!ResolveHostName(hostName, &address))
        return std::string();
    return SystemAddress(address, 0).AddressText();
}

KitCounters GetKitCounters()
{
    // The four loads are separate, so counts made meanwhile may show in one field and not in
    // another.
    KitCounters counters;
    counters.refusedPackets = gRefusedPackets.load();
    counters.overReads = gOverReads.load();
    counters.refusedStrings = gRefusedStrings.load();
    counters.damagedDatagrams = gDamagedDatagrams.load();
    return counters;
}

namespace kit
{
void CountRefusedPacket()
{
    // Relaxed order is enough, as the counters do not guard other data.
    gRefusedPackets.fetch_add(1, std::memory_order_relaxed);
}
void CountOverRead()
{
    gOverReads.fetch_add(1, std::memory_order_relaxed);
}
void CountRefusedString()
{
    gRefusedStrings.fetch_add(1, std::memory_order_relaxed);
}
void CountDamagedDatagram()
{
    gDamagedDatagrams.fetch_add(1, std::memory_order_relaxed);
}

namespace
{
// The kernel's generator (the one OpenSSL's seeds from): a peer's GUID is
// made when the network manager is, at every start, and the first call of
// OpenSSL's generator would load its configuration and providers first.
bool KernelRandomBytes(unsigned char* bytes, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // continues from what has been filled.
        const ssize_t got = getrandom(bytes + done, count - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}
}  // namespace

uint64_t RandomU64()
{
    for (;;)
    {
        unsigned char bytes[8];
        if (!KernelRandomBytes(bytes, sizeof(bytes)))
        {
            // The generator failing is unrecoverable for the handshake's
            // nonces: never fall back to a predictable value.
            std::fprintf(stderr, "network kit: the random generator failed\n");
            std::abort();
        }
        const uint64_t value = GetU64(bytes);
        // All bits set is the value of an unassigned RakNetGUID, so it is drawn again rather than
        // returned.
        if (value != 0xFFFFFFFFFFFFFFFFull)
            return value;
    }
}
}  // namespace kit
}  // namespace RakNet
