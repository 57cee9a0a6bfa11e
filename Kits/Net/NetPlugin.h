#pragma once

// PluginInterface2: what a peer's plugins (the NAT clients, the database
// client, the facilitator and tester servers) are told. Everything runs on
// the thread that calls the peer's Receive.

#include "Kits/Net/NetTypes.h"

namespace RakNet
{
class RakPeerInterface;

enum PluginReceiveResult
{
    // The plugin took the packet: the peer frees it and goes on.
    RR_STOP_PROCESSING_AND_DEALLOCATE,
    // The packet goes on to the next plugin, then to the application.
    RR_CONTINUE_PROCESSING,
    // The plugin keeps the packet (and frees it later with DeallocatePacket).
    RR_STOP_PROCESSING
};

class PluginInterface2
{
public:
    virtual ~PluginInterface2();

    // The peer the plugin is attached to; null while detached.
    RakPeerInterface* GetRakPeerInterface() const { return m_Peer; }

    virtual void OnAttach() {}
    virtual void OnDetach() {}
    // Once per Receive, before any packet is handed out.
    virtual void Update() {}
    // Every packet, in arrival order, before the application sees it.
    virtual PluginReceiveResult OnReceive(Packet* packet) { return RR_CONTINUE_PROCESSING; }
    // The peer is shutting down.
    virtual void OnRakPeerShutdown() {}

private:
    friend class RakPeerInterface;
    RakPeerInterface* m_Peer = nullptr;
};
}  // namespace RakNet
