#include <gtest/gtest.h>

#include <linux/filter.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Network/NetworkPing.h"

namespace
{
// Whether this machine lets the process open an ICMP socket at all (a
// datagram one, or a raw one with the right to).
bool IcmpSocketsAvailable()
{
    const int fd = OpenDefaultPingSocket(AF_INET);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// An echo socket that drops everything it receives: the host "never answers".
int OpenDeafSocket(int family)
{
    const int fd = OpenDefaultPingSocket(family);
    if (fd < 0)
        return fd;
    sock_filter dropAll = {BPF_RET | BPF_K, 0, 0, 0};
    sock_fprog program = {1, &dropAll};
    setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof(program));
    return fd;
}

class PingSocketScope
{
public:
    explicit PingSocketScope(PingSocketOpener opener) { SetPingSocketOpener(opener); }
    ~PingSocketScope() { SetPingSocketOpener(nullptr); }
};

// Runs one request through the manager's queue and waits for its worker
// (which gives up after its one second).
void RunThroughQueue(PingTime* request, int* time, bool* done)
{
    NetworkPingQueue queue;
    queue.Push(request);
    EXPECT_EQ(queue.QueuedCount(), 1u);
    queue.Update();
    EXPECT_EQ(queue.QueuedCount(), 0u);
    queue.WaitForWorker();
    ReadPingResult(request, time, done);
}
}  // namespace

// 127.0.0.1 answers: a time of at least 0 and done.
TEST(Network_Ping, LoopbackAnswers)
{
    if (!IcmpSocketsAvailable())
        GTEST_SKIP() << "this machine gives the process no ICMP socket (neither a datagram one nor a raw one)";
    PingTime* request = CreatePingRequest("127.0.0.1");
    int time = -1;
    bool done = false;
    RunThroughQueue(request, &time, &done);
    EXPECT_TRUE(done);
    EXPECT_GE(time, 0);
    EXPECT_EQ(request->referenceCount.load(), 1) << "the worker gave its reference back";
    ReleasePingRequest(request);
}

// A host that never answers: after one second, time -1 and done.
TEST(Network_Ping, SilenceIsATimeout)
{
    if (!IcmpSocketsAvailable())
        GTEST_SKIP() << "this machine gives the process no ICMP socket (neither a datagram one nor a raw one)";
    PingSocketScope deaf(&OpenDeafSocket);
    PingTime* request = CreatePingRequest("127.0.0.1");
    int time = 0;
    bool done = false;
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    RunThroughQueue(request, &time, &done);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(done);
    EXPECT_EQ(time, -1);
    EXPECT_LT(took, std::chrono::milliseconds(2000));
    EXPECT_NE(printed.find("Ping: Error receiving ICMP packet response. Possibly a timeout."), std::string::npos);
    ReleasePingRequest(request);
}

// Requests refused before anything is sent: time -1, done false, the error
// logged.
TEST(Network_Ping, RefusedRequests)
{
    struct Case
    {
        const char* address;
        const char* error;
    };
    const Case cases[] = {
        {"", "No IP present in PingTime structure."},
        {"::ffff:10.0.0.1", "Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses."},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.address);
        LogCapture log;
        PingTime* request = CreatePingRequest(test.address);
        int time = 0;
        bool done = true;
        RunThroughQueue(request, &time, &done);
        EXPECT_FALSE(done);
        EXPECT_EQ(time, -1);
        EXPECT_TRUE(log.Contains(test.error));
        ReleasePingRequest(request);
    }
}

// Requests still queued are released with the queue.
TEST(Network_Ping, QueueReleasesWhatIsLeft)
{
    PingTime* request = CreatePingRequest("127.0.0.1");
    {
        NetworkPingQueue queue;
        queue.Push(request);
        EXPECT_EQ(request->referenceCount.load(), 2);
    }
    EXPECT_EQ(request->referenceCount.load(), 1);
    ReleasePingRequest(request);
}
