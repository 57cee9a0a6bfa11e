// ENet's functions the network kit calls, each forwarding to the function
// of libenet opened at the first call (see LibraryOnFirstUse.h).
#include <enet/enet.h>

#include "Kits/SystemLibraries/LibraryOnFirstUse.h"

// Defines the ENet functions under the library's own names and routes them through EnetLibrary().
// ENet's own rules still hold: enet_initialize comes before hosts are created, and hosts and peers
// pass through as the library's own pointers.
#define QUARN_ENET(result, name, parameters, arguments)                                                         \
    QUARN_FIRST_USE_FORWARD(EnetLibrary(), result, name, parameters, arguments)

extern "C" {

// Ownership of a packet follows ENet: a successful enet_peer_send hands it to the library, while
// after a negative result the caller still has to destroy it. enet_host_service returns a positive
// number for an event, 0 for none and a negative one for an error. Of the ways to end a
// connection, reset drops the peer without telling the other side, and disconnect_later first lets
// queued packets go out.
QUARN_ENET(int, enet_initialize, (void), ())
QUARN_ENET(void, enet_deinitialize, (void), ())
QUARN_ENET(int, enet_socket_get_address, (ENetSocket socket, ENetAddress* address), (socket, address))
QUARN_ENET(int, enet_socket_send,
           (ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers, size_t bufferCount),
           (socket, address, buffers, bufferCount))
QUARN_ENET(ENetPacket*, enet_packet_create, (const void* data, size_t length, enet_uint32 flags), (data, length, flags))
QUARN_ENET(void, enet_packet_destroy, (ENetPacket * packet), (packet))
QUARN_ENET(enet_uint32, enet_crc32, (const ENetBuffer* buffers, size_t bufferCount), (buffers, bufferCount))
QUARN_ENET(ENetHost*, enet_host_create,
           (const ENetAddress* address, size_t peerCount, size_t channelLimit, enet_uint32 incomingBandwidth,
            enet_uint32 outgoingBandwidth),
           (address, peerCount, channelLimit, incomingBandwidth, outgoingBandwidth))
QUARN_ENET(void, enet_host_destroy, (ENetHost * host), (host))
QUARN_ENET(ENetPeer*, enet_host_connect,
           (ENetHost * host, const ENetAddress* address, size_t channelCount, enet_uint32 data),
           (host, address, channelCount, data))
QUARN_ENET(int, enet_host_service, (ENetHost * host, ENetEvent* event, enet_uint32 timeout), (host, event, timeout))
QUARN_ENET(void, enet_host_flush, (ENetHost * host), (host))
QUARN_ENET(int, enet_peer_send, (ENetPeer * peer, enet_uint8 channel, ENetPacket* packet), (peer, channel, packet))
QUARN_ENET(void, enet_peer_timeout,
           (ENetPeer * peer, enet_uint32 limit, enet_uint32 minimum, enet_uint32 maximum),
           (peer, limit, minimum, maximum))
QUARN_ENET(void, enet_peer_reset, (ENetPeer * peer), (peer))
QUARN_ENET(void, enet_peer_disconnect, (ENetPeer * peer, enet_uint32 data), (peer, data))
QUARN_ENET(void, enet_peer_disconnect_later, (ENetPeer * peer, enet_uint32 data), (peer, data))

}  // extern "C"
