// The sample level and the game centre: as the game's title does, the level
// run signs the player in once through the game's achievement reporter, and
// once the level plays it reports the level's first progress through the
// world's table, as the game's pieces do. On Linux the framework is absent,
// so the report goes nowhere; with QUARN_FAKE_GAMECENTER=signed-in the
// shell's stand-in takes it and the reporter logs its answer.
#include "Game/Core/GameServices.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/World/Hero/AchievementReporter.h"
#include "Kits/ManagedRuntime/ManagedString.h"

const char* const kSampleLevelAchievementId = "sample.level101";

void ShowSampleGameCentre(int32_t update)
{
    if (!SampleLevelRun())
        return;
    if (update == 1)
        AchievementReporter::Instance()->SignIn();
    const GameWorldServices* world = GetGameWorldServices();
    if (update == kSampleLevelPlayUpdate && world != nullptr && world->reportAchievementProgress != nullptr)
        world->reportAchievementProgress(mr::StringFromUtf8(kSampleLevelAchievementId), 10.0);
}
