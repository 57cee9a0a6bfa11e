/*
 * Checks the address functions with made-up interface lists, a temporary probe target and known
 * checksums. FakeInterfaces links ifaddrs entries in memory, so the filter and slot rules are
 * tested without the machine's own interfaces. ProbeTargetScope changes the process-wide probe
 * target and puts it back, so one test does not affect the next. The probe and host-name tests do
 * use the real system: they need a loopback network and a "localhost" that resolves to 127.0.0.1.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Network/NetworkLocalAddress.h"

namespace
{
// An interface list made by the test: entries linked in order.
class FakeInterfaces
{
public:
    // The text is parsed as IPv4 whatever the family, so an AF_INET6 entry still holds a
    // sockaddr_in. That is enough here, because the tested code skips it on the family alone.
    void Add(const char* name, const char* address, bool up = true, int family = AF_INET)
    {
        Entry entry;
        entry.name = name;
        std::memset(&entry.address, 0, sizeof(entry.address));
        entry.address.sin_family = static_cast<sa_family_t>(family);
        inet_pton(AF_INET, address, &entry.address.sin_addr);
        entry.flags = up ? IFF_UP : 0;
        m_Entries.push_back(entry);
    }
    // The links point into both vectors, so they are built here, after the entries are in place.
    // The list holds until the next Add or List call, either of which may move the storage.
    const ifaddrs* List()
    {
        m_Links.assign(m_Entries.size(), ifaddrs());
        for (size_t i = 0; i < m_Entries.size(); ++i)
        {
            std::memset(&m_Links[i], 0, sizeof(ifaddrs));
            // ifa_name is a plain char pointer in the system's struct; the tested code only reads
            // it.
            m_Links[i].ifa_name = const_cast<char*>(m_Entries[i].name.c_str());
            m_Links[i].ifa_flags = m_Entries[i].flags;
            m_Links[i].ifa_addr = reinterpret_cast<sockaddr*>(&m_Entries[i].address);
            m_Links[i].ifa_next = i + 1 < m_Entries.size() ? &m_Links[i + 1] : nullptr;
        }
        return m_Links.empty() ? nullptr : &m_Links[0];
    }

private:
    struct Entry
    {
        std::string name;
        sockaddr_in address;
        unsigned flags;
    };
    std::vector<Entry> m_Entries;
    std::vector<ifaddrs> m_Links;
};

// The old target is saved in the initialiser, before the constructor's body replaces it, and
// nested scopes undo themselves in reverse order.
class ProbeTargetScope
{
public:
    explicit ProbeTargetScope(const char* target) : m_Previous(GetLocalAddressProbeTarget())
    {
        SetLocalAddressProbeTarget(target);
    }
    ~ProbeTargetScope() { SetLocalAddressProbeTarget(m_Previous.c_str()); }

private:
    std::string m_Previous;
};
}  // namespace

// The probe socket connected to 127.0.0.2 answers with a loopback address;
// a probe target that cannot be connected to prints its error and falls
// back to the first interface address or "0.0.0.0".
TEST(Network_LocalAddress, LocalAddressOfTheProbeSocket)
{
    {
        ProbeTargetScope scope("127.0.0.2");
        const std::string local = GetLocalIP();
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(local.rfind("127.", 0), 0u) << local;
    }
    // The system refuses to connect a datagram socket to the broadcast address unless broadcasting
    // was enabled on it, which brings about the connect failure.
    ProbeTargetScope broadcast("255.255.255.255");
    testing::internal::CaptureStderr();
    const std::string fallback = GetLocalIP();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("GetLocalIP: Error during connect"), std::string::npos) << printed;
    // The expected value comes from the same interface lookup, so the test holds on machines with
    // and without a usable interface.
    char block[kInterfaceAddressBlockBytes];
    const int count = GetInterfaceAddresses(block);
    EXPECT_EQ(fallback, count > 0 ? std::string(block) : std::string("0.0.0.0"));
}

// Ten slots: eleven addresses give ten; 127.0.0.1, interfaces that are down
// and other families are skipped; unused slots stay zero.
TEST(Network_LocalAddress, InterfaceAddressesFillTenSlots)
{
    FakeInterfaces interfaces;
    interfaces.Add("lo", "127.0.0.1");
    interfaces.Add("down0", "10.9.9.9", false);
    interfaces.Add("v6", "10.8.8.8", true, AF_INET6);
    for (int i = 0; i < 11; ++i)
        interfaces.Add("eth", ("10.0.0." + std::to_string(i + 1)).c_str());
    char block[kInterfaceAddressBlockBytes];
    // The filler shows that the function itself zeroes the block.
    std::memset(block, 0x7F, sizeof(block));
    EXPECT_EQ(FillInterfaceAddresses(interfaces.List(), block), 10);
    for (int i = 0; i < 10; ++i)
    {
        const char* slot = block + i * kInterfaceAddressSlotBytes;
        EXPECT_EQ(std::string(slot), "10.0.0." + std::to_string(i + 1));
        for (size_t b = std::strlen(slot); b < kInterfaceAddressSlotBytes; ++b)
            EXPECT_EQ(slot[b], 0);
    }

    FakeInterfaces loopbackOnly;
    loopbackOnly.Add("lo", "127.0.0.1");
    loopbackOnly.Add("eth", "192.168.1.2");
    // The block still holds the ten addresses from above, so the zero checks below also show that
    // old contents are cleared.
    EXPECT_EQ(FillInterfaceAddresses(loopbackOnly.List(), block), 1);
    EXPECT_STREQ(block, "192.168.1.2") << "the loopback's slot goes to the next address";
    for (int i = 1; i < kInterfaceAddressSlots; ++i)
        EXPECT_EQ(block[i * kInterfaceAddressSlotBytes], 0);

    FakeInterfaces alone;
    alone.Add("lo", "127.0.0.1");
    EXPECT_EQ(FillInterfaceAddresses(alone.List(), block), 0);
}

// A service address already set is kept; an unset one takes the default
// host's address (the port stays); one that does not resolve logs the text.
TEST(Network_LocalAddress, ServiceAddressResolution)
{
    RakNet::SystemAddress set("10.1.2.3", 23466);
    EXPECT_TRUE(ResolveServiceAddress(set, "localhost", "unused"));
    EXPECT_EQ(set.ToString(), "10.1.2.3:23466");

    RakNet::SystemAddress unset(0u, 50005);
    EXPECT_TRUE(ResolveServiceAddress(unset, "localhost", "unused"));
    EXPECT_EQ(unset.ToString(), "127.0.0.1:50005");

    RakNet::SystemAddress unassigned;
    unassigned.port = 10746;
    LogCapture log;
    EXPECT_FALSE(ResolveServiceAddress(unassigned, "", "Cannot resolve proxy address"));
    // A failed lookup must leave the address unset, so that a later call tries again.
    EXPECT_TRUE(unassigned.IsUnassigned() || unassigned.binaryAddress == 0xFFFFFFFFu);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Cannot resolve proxy address");
    EXPECT_EQ(log.Entries()[0].type, LogType_Error);
}

// RFC 1071's example and an odd length.
TEST(Network_LocalAddress, InternetChecksum)
{
    const unsigned char example[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    EXPECT_EQ(InternetChecksum(example, sizeof(example)), 0x220D);
    const unsigned char odd[] = {0x01, 0x02, 0x03};
    EXPECT_EQ(InternetChecksum(odd, sizeof(odd)), static_cast<uint16_t>(~(0x0102 + 0x0300)));
    // A message with its checksum in place sums to zero.
    unsigned char echo[64];
    std::memset(echo, 'X', sizeof(echo));
    // The checksum's own bytes, 2 and 3, have to be zero while it is computed.
    std::memset(echo, 0, 8);
    echo[0] = 8;
    const uint16_t sum = InternetChecksum(echo, sizeof(echo));
    // Stored high byte first, as the function reads words. The folded sum of the whole message is
    // then 0xFFFF, whose complement is 0.
    echo[2] = static_cast<unsigned char>(sum >> 8);
    echo[3] = static_cast<unsigned char>(sum);
    EXPECT_EQ(InternetChecksum(echo, sizeof(echo)), 0);
}
