// Playing director players are destroyed through the batch-delete thread,
// round after round, while the main thread keeps stopping and playing other
// players and running the scheduler's phases. A player leaves the scheduler
// on the main thread when it is unregistered; its destructor on the thread
// must not walk the scheduler's lists again (ThreadSanitizer reports it
// otherwise). Bounded: a fixed number of rounds.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Director/Testing/DirectorTestSupport.h"
#include "Runtime/Serialize/BatchDelete.h"

using directortest::DirectorTest;
using directortest::RecordingPlayer;

namespace
{
constexpr int kRounds = 60;
constexpr int kPlayersPerRound = 32;
constexpr int kStayingPlayers = 8;

class Director_BatchDeleteStress : public DirectorTest
{
protected:
    void TearDown() override
    {
        StopBatchDeleteThread();
        DirectorTest::TearDown();
    }
};

TEST_F(Director_BatchDeleteStress, PlayersDestroyedOnTheDeleteThreadLeaveTheSchedulerOnTheMainThread)
{
    DirectorScheduler& scheduler = DirectorScheduler::Get();
    StartBatchDeleteThread();
    ASSERT_TRUE(IsBatchDeleteThreadRunning());

    std::vector<RecordingPlayer*> staying;
    for (int i = 0; i < kStayingPlayers; ++i)
    {
        staying.push_back(Player());
        staying.back()->Play(EngineNode(), nullptr);
    }

    for (int round = 0; round < kRounds; ++round)
    {
        std::vector<InstanceID> ids;
        for (int i = 0; i < kPlayersPerRound; ++i)
        {
            RecordingPlayer* player = QUARN_NEW(RecordingPlayer, kMemBaseObject)();
            Object::RegisterNewInstance(player);
            player->Play(EngineNode(), nullptr);
            ids.push_back(player->GetInstanceID());
        }
        ASSERT_EQ(scheduler.GetFrameTimePlayers().size(), staying.size() + kPlayersPerRound);
        DeleteObjectsBatched(ids.data(), ids.size());
        EXPECT_EQ(scheduler.GetFrameTimePlayers().size(), staying.size());

        // While the thread destroys them.
        for (RecordingPlayer* player : staying)
        {
            player->Stop();
            player->Play(EngineNode(), nullptr);
        }
        for (int32_t phase = 0; phase <= 5; ++phase)
            scheduler.RunPhase(phase);
    }
    StopBatchDeleteThread();

    EXPECT_EQ(scheduler.GetFrameTimePlayers().size(), staying.size());
    for (RecordingPlayer* player : staying)
        EXPECT_TRUE(player->IsPlaying());
}
}  // namespace
