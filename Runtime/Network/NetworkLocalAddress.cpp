/*
 * Asks the operating system for this device's IPv4 addresses, resolves a service's host name and
 * computes internet checksums. GetLocalIP lets the system's routing choose the address by
 * connecting a UDP socket to the probe target, and turns to the interface list when a step after
 * creating the socket fails. That list runs from getifaddrs through FillInterfaceAddresses into a
 * block the caller provides, which must hold kInterfaceAddressBlockBytes. The probe target is
 * shared by the whole process and guarded by a mutex.
 */
#include "Runtime/Network/NetworkLocalAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
std::mutex gProbeMutex;
std::string gProbeTarget = "192.0.2.1";

// The first slot begins the block and ends with a zero byte, so the block itself reads as a C
// string of the first address.
std::string FirstInterfaceAddressOrZero()
{
    char block[kInterfaceAddressBlockBytes];
    if (GetInterfaceAddresses(block) > 0)
        return std::string(block);
    return "0.0.0.0";
}
}  // namespace

void SetLocalAddressProbeTarget(const char* dottedAddress)
{
    std::lock_guard<std::mutex> lock(gProbeMutex);
    // A std::string cannot be assigned from a null pointer, so null is stored as an empty string.
    gProbeTarget = dottedAddress != nullptr ? dottedAddress : "";
}

std::string GetLocalAddressProbeTarget()
{
    std::lock_guard<std::mutex> lock(gProbeMutex);
    return gProbeTarget;
}

std::string GetLocalIP()
{
    std::string result = "0.0.0.0";
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        std::fprintf(stderr, "GetLocalIP: Error setting socket\n");
        return result;
    }
    sockaddr_in target;
    std::memset(&target, 0, sizeof(target));
    target.sin_family = AF_INET;
    target.sin_port = htons(80);
    const std::string probe = GetLocalAddressProbeTarget();
    // Connecting a datagram socket only fixes its remote end, which makes the system pick the
    // local address that getsockname reads below. A target that does not parse skips the connect.
    if (inet_pton(AF_INET, probe.c_str(), &target.sin_addr) != 1 ||
        connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0)
    {
        std::fprintf(stderr, "GetLocalIP: Error during connect\n");
        result = FirstInterfaceAddressOrZero();
        close(fd);
        return result;
    }
    sockaddr_in local;
    socklen_t length = sizeof(local);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    {
        std::fprintf(stderr, "GetLocalIP: Error using getsockname\n");
        result = FirstInterfaceAddressOrZero();
        close(fd);
        return result;
    }
    close(fd);
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text)) != nullptr)
        result = text;
    return result;
}

// count is both the next free slot and the result. It advances only when an address is kept, so
// the addresses lie packed from slot 0.
int FillInterfaceAddresses(const ifaddrs* list, char* block)
{
    std::memset(block, 0, kInterfaceAddressBlockBytes);
    int count = 0;
    for (const ifaddrs* entry = list; entry != nullptr && count < kInterfaceAddressSlots; entry = entry->ifa_next)
    {
        // An entry may come without an address, so the null test has to precede the family test.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 || entry->ifa_addr->sa_family != AF_INET)
            continue;
        char* slot = block + count * kInterfaceAddressSlotBytes;
        const in_addr& address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        // The longest dotted address has 15 characters, which with the ending zero exactly fills a
        // slot.
        if (inet_ntop(AF_INET, &address, slot, kInterfaceAddressSlotBytes) == nullptr)
        {
            std::memset(slot, 0, kInterfaceAddressSlotBytes);
            PrintConsole("%s: inet_ntop failed!\n", entry->ifa_name != nullptr ? entry->ifa_name : "");
            continue;
        }
        if (std::strcmp(slot, "127.0.0.1") == 0)
        {
            // The slot goes to the next address.
            std::memset(slot, 0, kInterfaceAddressSlotBytes);
            continue;
        }
        ++count;
    }
    return count;
}

int GetInterfaceAddresses(char* block)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        std::memset(block, 0, kInterfaceAddressBlockBytes);
        std::fprintf(stderr, "Error getting interface addresses\n");
        return 0;
    }
    const int count = FillInterfaceAddresses(list, block);
    freeifaddrs(list);
    return count;
}

bool ResolveServiceAddress(RakNet::SystemAddress& address, const char* defaultHostName, const char* errorText)
{
    if (address.binaryAddress != 0 && address.binaryAddress != 0xFFFFFFFFu)
        return true;
    uint32_t resolved = 0;
    if (defaultHostName != nullptr && RakNet::ResolveHostName(defaultHostName, &resolved))
    {
        address.binaryAddress = resolved;
        return true;
    }
    DebugLog(errorText != nullptr ? errorText : "", 0, "Runtime/Network/NetworkLocalAddress.cpp", 0, kLogModeError);
    return false;
}

uint16_t InternetChecksum(const unsigned char* bytes, size_t length)
{
    // Bytes pair up high byte first whatever the machine's byte order: 0x01, 0x02 adds 0x0102.
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
        sum += static_cast<uint32_t>((bytes[i] << 8) | bytes[i + 1]);
    // The odd byte is the high half of a word: 0x01, 0x02, 0x03 sums to 0x0102 + 0x0300 = 0x0402.
    if (i < length)
        sum += static_cast<uint32_t>(bytes[i] << 8);
    // A fold can itself carry, hence the loop. A sum of 0x2DDF0 folds to 0xDDF0 + 2 = 0xDDF2,
    // whose complement is 0x220D.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}
