#pragma once

// The ping worker: the round trip to a host by an ICMP echo, measured on a
// worker thread owned by the network manager (NetworkPingQueue).
//
// A request is shared between the requester and the worker and reference
// counted; time and done are written and read under its lock. Time is -1
// until measured; done is set when an answer (or a receive error, with time
// -1) was recorded. No answer within one second is a receive error. Every
// other failure leaves time -1 and done false.
//
// The echo goes over a datagram ICMP socket of the address's family,
// falling back to a raw socket where the system allows one.

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include "Runtime/Core/Threads/Thread.h"

struct PingTime
{
    std::atomic<int> referenceCount{1};
    std::mutex lock;
    int time = -1;
    bool done = false;
    std::string address;
};

// A request for an address (a numeric address or a name), holding one
// reference for its requester.
PingTime* CreatePingRequest(const char* address);
void RetainPingRequest(PingTime* request);
// Drops one reference; the last one destroys the request.
void ReleasePingRequest(PingTime* request);
// The request's time and done flag, read under its lock.
void ReadPingResult(PingTime* request, int* time, bool* done);

// The thread entry: pings the request's address and releases the reference
// the worker was given.
void* PingWorker(void* request);

// Opens the echo socket for an address family (AF_INET or AF_INET6), -1
// when none can be opened. Tests may install their own (null restores the
// default: a datagram ICMP socket, else a raw one).
typedef int (*PingSocketOpener)(int family);
void SetPingSocketOpener(PingSocketOpener opener);
int OpenDefaultPingSocket(int family);

// The manager's queue of requests and its one worker thread.
class NetworkPingQueue
{
public:
    NetworkPingQueue();
    // Waits for the worker and releases every request still queued.
    ~NetworkPingQueue();

    // Queues a request (the queue takes its own reference).
    void Push(PingTime* request);
    // Once per frame: when requests are queued and the worker is idle,
    // waits for the thread and starts it on the front request (which it
    // takes from the queue).
    void Update();
    void WaitForWorker();
    // Releases every queued request.
    void Clear();
    size_t QueuedCount() const { return m_Queue.size(); }

private:
    static void* WorkerEntry(void* self);

    std::deque<PingTime*> m_Queue;
    // The request the worker runs, and whether its thread started.
    PingTime* m_Current = nullptr;
    std::atomic<bool> m_Started{false};
    Thread m_Thread;
};
