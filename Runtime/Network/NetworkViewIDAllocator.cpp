/*
 * Turns numbered batches into ranges of free IDs and maps an ID back to its owner by dividing by
 * the batch size. AllocateBatch only records an owner; the batch must then be fed to a peer before
 * AllocateViewID can draw from it. Both directions rely on one batch size, so Clear empties the
 * lists when it sets a new one.
 */
#include "Runtime/Network/NetworkViewIDAllocator.h"

#include <algorithm>

void NetworkViewIDAllocator::Clear(int32_t batchSize, int32_t minimumAvailable, NetworkPlayer serverPlayer,
                                   NetworkPlayer myPlayer)
{
    m_BatchOwners.clear();
    m_ReceivedBatches.clear();
    m_AvailableRanges.clear();
    m_BatchSize = batchSize;
    m_MinimumAvailable = minimumAvailable;
    m_PendingRequests = 0;
    m_ServerPlayer = serverPlayer;
    m_MyPlayer = myPlayer;
}

uint32_t NetworkViewIDAllocator::AllocateBatch(NetworkPlayer player)
{
    // The index is the batch number, so entries must keep their order.
    m_BatchOwners.push_back(player);
    return static_cast<uint32_t>(m_BatchOwners.size() - 1);
}

void NetworkViewIDAllocator::AddRange(uint32_t batch)
{
    if (m_BatchSize <= 0)
        return;
    // Multiplied in 64 bits, since a 32-bit product could wrap onto low IDs: batch 100000000 of
    // size 50 starts at 5000000000 and is dropped.
    const uint64_t first = static_cast<uint64_t>(batch) * static_cast<uint64_t>(m_BatchSize);
    if (first > 0xFFFFFFFFull)
        return;
    m_AvailableRanges.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(m_BatchSize)});
}

void NetworkViewIDAllocator::FeedAvailableBatchOnClient(uint32_t batch)
{
    // A repeated batch would hand out the same IDs twice.
    if (std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), batch) != m_ReceivedBatches.end())
        return;
    m_ReceivedBatches.push_back(batch);
    AddRange(batch);
}

void NetworkViewIDAllocator::FeedAvailableBatchOnServer(uint32_t batch)
{
    // Not recorded as received, because FindOwner consults the recorded owners only while that
    // list is empty.
    AddRange(batch);
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    while (!m_AvailableRanges.empty())
    {
        std::pair<uint32_t, uint32_t>& range = m_AvailableRanges.front();
        if (range.second == 0)
        {
            m_AvailableRanges.erase(m_AvailableRanges.begin());
            continue;
        }
        const uint32_t id = range.first++;
        --range.second;
        // ID 0, the first of batch 0, is used up but not returned.
        if (id == 0)
            continue;
        return NetworkViewID::Allocated(id);
    }
    return NetworkViewID::GetUnassigned();
}

int32_t NetworkViewIDAllocator::AvailableCount() const
{
    int64_t count = 0;
    for (const auto& range : m_AvailableRanges)
        count += range.second;
    return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

NetworkPlayer NetworkViewIDAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.IsSceneID())
        return m_ServerPlayer;
    // With size 50, ID 120 lies in batch 2.
    const uint32_t batch = m_BatchSize > 0 ? id.id / static_cast<uint32_t>(m_BatchSize) : 0;
    if (m_ReceivedBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : kNoPlayerIndex;
    return std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), batch) != m_ReceivedBatches.end()
               ? m_MyPlayer
               : m_ServerPlayer;
}

int32_t NetworkViewIDAllocator::BatchesForNewPlayer() const
{
    // Rounds up for a positive minimum: with size 50, 100 gives 2 batches and 101 gives 3.
    return (m_BatchSize != 0 ? (m_MinimumAvailable - 1) / m_BatchSize : 0) + 1;
}
