#pragma once

// The owner of view IDs made at run time. The server hands out batches of
// allocated IDs (batch b holds b * batchSize to b * batchSize + batchSize - 1)
// and records who got each; a client keeps the batches it received and
// allocates IDs from them.
//
// Owner of a view ID: a scene ID belongs to the server's index; an allocated
// ID's batch is ID / batch size (0 when the batch size is 0). While no batch
// was received (the server) the owner is the recorded owner of the batch,
// -1 beyond the recorded batches; on a client it is this peer's index for a
// batch it received, else the server's. Main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Network/NetworkTypes.h"

class NetworkViewIDAllocator
{
public:
    NetworkViewIDAllocator() = default;

    // Forgets every batch.
    void Clear(int32_t batchSize, int32_t minimumAvailable, NetworkPlayer serverPlayer, NetworkPlayer myPlayer);

    // Server: the next batch number, now owned by the player.
    uint32_t AllocateBatch(NetworkPlayer player);
    // Its IDs become available to this peer; a client also records it as
    // received (so its IDs are this peer's).
    void FeedAvailableBatchOnClient(uint32_t batch);
    void FeedAvailableBatchOnServer(uint32_t batch);

    // The next free allocated ID (never the unassigned ID 0), or the
    // unassigned ID when none is left.
    NetworkViewID AllocateViewID();
    int32_t AvailableCount() const;

    NetworkPlayer FindOwner(const NetworkViewID& id) const;

    // How many batches a new player gets: (minimum - 1) / batch size + 1
    // (1 with a batch size of 0).
    int32_t BatchesForNewPlayer() const;

    int32_t GetBatchSize() const { return m_BatchSize; }
    int32_t GetMinimumAvailable() const { return m_MinimumAvailable; }
    void SetMinimumAvailable(int32_t minimum) { m_MinimumAvailable = minimum; }
    NetworkPlayer GetMyPlayer() const { return m_MyPlayer; }
    NetworkPlayer GetServerPlayer() const { return m_ServerPlayer; }
    int32_t GetPendingRequests() const { return m_PendingRequests; }
    void AddPendingRequest() { ++m_PendingRequests; }
    void ReceivedRequestedBatch() { if (m_PendingRequests > 0) --m_PendingRequests; }
    const std::vector<NetworkPlayer>& GetBatchOwners() const { return m_BatchOwners; }
    const std::vector<uint32_t>& GetReceivedBatches() const { return m_ReceivedBatches; }

private:
    void AddRange(uint32_t batch);

    std::vector<NetworkPlayer> m_BatchOwners;
    std::vector<uint32_t> m_ReceivedBatches;
    std::vector<std::pair<uint32_t, uint32_t>> m_AvailableRanges;
    int32_t m_BatchSize = 50;
    int32_t m_MinimumAvailable = 100;
    int32_t m_PendingRequests = 0;
    NetworkPlayer m_MyPlayer = kNoPlayerIndex;
    NetworkPlayer m_ServerPlayer = 0;
};
