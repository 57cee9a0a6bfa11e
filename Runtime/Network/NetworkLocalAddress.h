#pragma once

// The multiplayer layer's operating-system services on POSIX sockets (not
// the network kit): this device's own IPv4 address, the addresses of its
// interfaces (reported to the master server when a host registers), and the
// resolution of a service's default host name. Main thread.

#include <cstddef>
#include <string>

#include "Kits/Net/NetTypes.h"

struct ifaddrs;

// The interface address block: ten slots of 16 bytes, each a dotted IPv4
// address ended by a zero byte; unused slots are zero.
const int kInterfaceAddressSlots = 10;
const int kInterfaceAddressSlotBytes = 16;
const int kInterfaceAddressBlockBytes = kInterfaceAddressSlots * kInterfaceAddressSlotBytes;

// The outside IPv4 address GetLocalIP's probe socket is connected to (port
// 80; nothing is sent): a setting, "192.0.2.1" unless changed.
void SetLocalAddressProbeTarget(const char* dottedAddress);
std::string GetLocalAddressProbeTarget();

// The local address of a UDP socket connected to the probe target; on
// failure the first interface address, at worst "0.0.0.0". Failures print
// "GetLocalIP: Error setting socket", "GetLocalIP: Error during connect" or
// "GetLocalIP: Error using getsockname" to the C error stream.
std::string GetLocalIP();

// Zeroes the block and writes the addresses of the interfaces that are up
// and IPv4 (127.0.0.1 skipped) into it, ten at most; the number written.
// The system's interface list failing prints "Error getting interface
// addresses" and gives none.
int GetInterfaceAddresses(char* block);
// The same over a given interface list (tests make their own).
int FillInterfaceAddresses(const ifaddrs* list, char* block);

// A service's address: an address already set (not 0 and not unassigned)
// is kept; otherwise the default host name is looked up through the kit's
// host-name lookup and stored (the port stays). No result logs the error
// text (at error level, whatever the multiplayer layer's log level). True
// when the address is set afterwards.
bool ResolveServiceAddress(RakNet::SystemAddress& address, const char* defaultHostName, const char* errorText);

// The internet checksum of RFC 1071: the one's-complement sum of the
// 16-bit words (a trailing odd byte alone), carries folded, complemented.
uint16_t InternetChecksum(const unsigned char* bytes, size_t length);
