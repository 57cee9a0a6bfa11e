// Achievements and their descriptions, progress reports, scores,
// leaderboards and the platform's game-centre screens.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "Kits/Shell/ShellGameKit.h"
#include "Kits/Shell/ShellViewSystem.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ScriptingObjectServices.h"
#include "Runtime/Platform/iOS/GameCenter/GameCenterGlue.h"
#include "Runtime/Platform/iOS/GameCenter/GameCenterInternal.h"

namespace
{
// The player's achievements by identifier; absent until an achievement load
// or a progress report fills it. Completion handlers and the main thread
// both reach it, so it has a lock of its own.
std::mutex s_CacheMutex;
// Null means that nothing has filled the cache yet. That differs from an empty map: a player
// without achievements still gets a map, and progress reports then stop loading first.
std::unique_ptr<std::map<std::string, ShellGKAchievement>> s_Cache;
std::atomic<bool> s_ShowCompletionBanner{false};
// Finished description-image loads, shared by overlapping loads.
std::atomic<int32_t> s_ImageCount{0};

// The screen shown now, one of each kind.
std::unique_ptr<ShellGKGameCenterViewController> s_AchievementsView;
std::unique_ptr<ShellGKGameCenterViewController> s_LeaderboardView;

// One per GcLeaderboard under load, found through the object's first field.
// A handle's generation is checked by a late answer: a board disposed before
// its answer came is not written through.
struct LeaderboardHandle
{
    std::shared_ptr<ShellGKLeaderboard> leaderboard;
    // Not a strong reference: the object's finaliser disposes the handle.
    ManagedObject* owner = nullptr;
    // Key of this handle in s_LiveHandles. Numbers are not reused, so an answer for a replaced
    // load cannot match the newer handle.
    uint64_t generation = 0;
};
std::mutex s_HandleMutex;
std::map<uint64_t, LeaderboardHandle*> s_LiveHandles;
// Starts at 1 because generation 0 marks a load made without a GcLeaderboard object.
uint64_t s_NextGeneration = 1;

int32_t Seconds(double since1970) { return static_cast<int32_t>(since1970); }


ManagedClass* CoreClass(ManagedClass* CoreManagedClasses::*member)
{
    const CoreManagedClasses* core = GetCoreManagedClassesIfBuilt();
    return core != nullptr ? core->*member : nullptr;
}

template<class Record>
Record* RecordAt(ManagedArray* array, int32_t index)
{
    return static_cast<Record*>(ManagedArrayElementAddress(array, index, sizeof(Record)));
}

GameCenterScoreRecord ScoreRecord(const ShellGKScore& score)
{
    GameCenterScoreRecord record;
    record.category = GameCenterString(score.leaderboardIdentifier);
    // The 64-bit score travels as two 32-bit halves, cast through unsigned so that the split works
    // on the plain bits: 4294967301 gives low 5 and high 1, and -1 gives -1 in both.
    const uint64_t value = static_cast<uint64_t>(score.value);
    record.valueLow = static_cast<int32_t>(static_cast<uint32_t>(value));
    record.valueHigh = static_cast<int32_t>(static_cast<uint32_t>(value >> 32));
    record.date = Seconds(score.date);
    record.formattedValue = GameCenterString(score.formattedValue);
    record.playerID = GameCenterString(score.playerID);
    record.rank = score.rank;
    return record;
}

// Called once per description, whether its image loaded or not. fetch_add returns the count before
// the addition, so with a total of 3 the calls see 0, 1 and 2, and the third, 2 + 1, resets the
// counter and queues the callback.
void FinishDescriptionImage(int32_t total)
{
    if (s_ImageCount.fetch_add(1) + 1 == total)
    {
        s_ImageCount = 0;
        GameCenterQueueAnswer("TriggerAchievementDescriptionCallback");
    }
}

void SendAchievement(const ShellGKAchievement& achievement)
{
    ShellGK::ReportAchievement(achievement, GameCenterHandlerOnMainThread([](const ShellGKError& error) {
        GameCenterQueueAnswer("ProgressCallbackWrapper", error.empty() ? 1 : 0);
    }));
}

// Needs a filled s_Cache, which it dereferences unchecked: callers first see HasCache return true
// or call FillCache. The cache is updated before the report is sent, so that a later call compares
// with the newest progress.
void ReportWithCache(const std::string& identifier, double progress)
{
    ShellGKAchievement achievement;
    {
        std::lock_guard<std::mutex> lock(s_CacheMutex);
        auto found = s_Cache->find(identifier);
        if (found != s_Cache->end())
        {
            // Progress does not go backwards: with 50 cached, 40 or 50 is answered 0 and not sent,
            // while 60 is stored and sent. An achievement at 100 accepts nothing more.
            if (found->second.percentComplete >= 100 || found->second.percentComplete >= progress)
            {
                GameCenterQueueAnswer("ProgressCallbackWrapper", 0);
                return;
            }
            found->second.showsCompletionBanner = s_ShowCompletionBanner;
            found->second.percentComplete = progress;
            achievement = found->second;
        }
        else
        {
            achievement.identifier = identifier;
            achievement.percentComplete = progress;
            achievement.showsCompletionBanner = s_ShowCompletionBanner;
            (*s_Cache)[identifier] = achievement;
        }
    }
    SendAchievement(achievement);
}

// onlyIfMissing serves the loads started by progress reports. Two reports made without a cache
// start two loads; if the first has stored 60 for an achievement, the second load's older 10 must
// not replace it.
void FillCache(const std::vector<ShellGKAchievement>& achievements, bool onlyIfMissing)
{
    std::lock_guard<std::mutex> lock(s_CacheMutex);
    if (onlyIfMissing && s_Cache != nullptr)
        return;
    auto cache = std::make_unique<std::map<std::string, ShellGKAchievement>>();
    for (const ShellGKAchievement& achievement : achievements)
        (*cache)[achievement.identifier] = achievement;
    s_Cache = std::move(cache);
}

bool HasCache()
{
    std::lock_guard<std::mutex> lock(s_CacheMutex);
    return s_Cache != nullptr;
}

// The handle of a GcLeaderboard, when it is still the one that started the
// load of the given generation.
ManagedObject* LiveOwner(uint64_t generation)
{
    std::lock_guard<std::mutex> lock(s_HandleMutex);
    // A missing entry means that the object was disposed or has started a newer load; the late
    // answer is then dropped.
    auto found = s_LiveHandles.find(generation);
    if (found == s_LiveHandles.end())
        return nullptr;
    return found->second->owner;
}

// Handles the answer of both kinds of load. Generation 0 has no object and goes to the script as
// one array; another generation belongs to a GcLeaderboard, which is filled through its setters
// before its callback is queued.
void ScoresLoaded(uint64_t generation, const std::shared_ptr<ShellGKLeaderboard>& leaderboard,
                  const std::vector<ShellGKScore>* scores, const ShellGKError& error)
{
    ScopedManagedThreadAttach attach;
    if (!attach.CanRunManagedCode())
        return;
    const bool waiting = generation != 0;
    const int32_t count = error.empty() && scores != nullptr ? static_cast<int32_t>(scores->size()) : 0;
    ManagedArray* array = ManagedArrayNew(CoreClass(&CoreManagedClasses::gcScoreData), count);
    if (!error.empty())
    {
        PrintConsole("Failed to load scores %s\n", error.c_str());
        // A failed load without an object goes on and delivers the empty array. With an object,
        // its scores are not touched and the answer is 0, or none when the object is gone.
        if (waiting)
        {
            if (LiveOwner(generation) != nullptr)
                GameCenterQueueAnswer("LeaderboardCallbackWrapper", 0);
            return;
        }
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const ShellGKScore& score = (*scores)[static_cast<size_t>(i)];
        // Player identifiers stay out of the log.
        PrintConsole("Nr %d: %s - %.0f\n", i, score.formattedValue.c_str(), score.date);
        if (array != nullptr)
            *RecordAt<GameCenterScoreRecord>(array, i) = ScoreRecord(score);
    }
    if (!waiting)
        return GameCenterCallNow("ScoreLoaderCallbackWrapper", array);
    ManagedObject* owner = LiveOwner(generation);
    if (owner == nullptr)
        return;
    // These setters run at once and the callback is queued after them, so the script finds the
    // object filled when it is told of the result.
    GameCenterCallOnObject(owner, "SetScores", reinterpret_cast<ManagedObject*>(array));
    if (leaderboard->hasLocalPlayerScore)
    {
        GameCenterScoreRecord local = ScoreRecord(leaderboard->localPlayerScore);
        GameCenterCallOnObjectWithRecord(owner, "SetLocalScore", &local);
    }
    GameCenterCallOnObjectWithInt(owner, "SetMaxRange", static_cast<int32_t>(static_cast<uint32_t>(leaderboard->maxRange)));
    GameCenterCallOnObject(owner, "SetTitle", reinterpret_cast<ManagedObject*>(GameCenterString(leaderboard->title)));
    GameCenterQueueAnswer("LeaderboardCallbackWrapper", 1);
}

// The handler holds the shared pointer, so the leaderboard outlives a handle that is disposed
// during the load.
void LoadLeaderboard(uint64_t generation, std::shared_ptr<ShellGKLeaderboard> leaderboard)
{
    ShellGK::LeaderboardLoadScores(leaderboard, GameCenterHandlerOnMainThread<std::vector<ShellGKScore>>(
        [generation, leaderboard](const std::vector<ShellGKScore>* scores, const ShellGKError& error) {
        ScoresLoaded(generation, leaderboard, scores, error);
    }));
}

// The slot keeps ownership and the root controller gets a plain pointer, so the screen must stay
// in its slot while it is shown. Without a root controller nothing is shown and no focus change is
// sent.
void PresentScreen(std::unique_ptr<ShellGKGameCenterViewController>& slot)
{
    ShellViewController* root = ShellGetRootViewController();
    if (root == nullptr)
        return;
    root->SetPresentedViewController(slot.get());
    GameCenterSendFocus(false);
}

void ScreenFinished(std::unique_ptr<ShellGKGameCenterViewController>& slot, ShellGKGameCenterViewController* screen)
{
    // Another screen may have taken this one's place, so the root is cleared only if it still
    // presents this screen.
    if (ShellViewController* root = ShellGetRootViewController(); root != nullptr && root->GetPresentedViewController() == screen)
        root->SetPresentedViewController(nullptr);
    // The handler runs inside the screen's own call: it goes after it.
    std::unique_ptr<ShellGKGameCenterViewController> finished = std::move(slot);
    // The slot is already empty here, so a show request made in response to the focus change
    // creates a new screen.
    GameCenterSendFocus(true);
    // Assigning to it destroys the screen that finished before and keeps the present one, whose
    // didFinish is still running, until another finishes.
    static std::unique_ptr<ShellGKGameCenterViewController> s_Retired;
    s_Retired = std::move(finished);
}

void ShowLeaderboards(const std::string* identifier, int32_t timeScope)
{
    if (GetGameKitClass(kGKGameCenterViewController) == nullptr)
        return;
    if (s_LeaderboardView == nullptr)
        s_LeaderboardView = std::make_unique<ShellGKGameCenterViewController>();
    s_LeaderboardView->viewState = 0;
    if (identifier != nullptr)
    {
        s_LeaderboardView->leaderboardIdentifier = *identifier;
        s_LeaderboardView->leaderboardTimeScope = timeScope;
    }
    s_LeaderboardView->didFinish = [](ShellGKGameCenterViewController* screen) { ScreenFinished(s_LeaderboardView, screen); };
    PresentScreen(s_LeaderboardView);
}
}  // namespace

void GameCenterPlatform_Internal_LoadAchievementDescriptions()
{
    if (GetGameKitClass(kGKAchievementDescription) == nullptr)
        return;
    ShellGK::LoadAchievementDescriptions(GameCenterHandlerOnMainThread<std::vector<ShellGKAchievementDescription>>(
        [](const std::vector<ShellGKAchievementDescription>* descriptions, const ShellGKError& error) {
        if (!error.empty() || descriptions == nullptr)
        {
            PrintConsole("Failed to load achievement descriptions %s\n", error.c_str());
            GameCenterQueueAnswer("ClearAchievementDescriptions", 0);
            GameCenterQueueAnswer("TriggerAchievementDescriptionCallback");
            return;
        }
        const int32_t total = static_cast<int32_t>(descriptions->size());
        // Runs at once because the descriptions below are set by direct calls: a queued clear
        // would reach the script after them.
        GameCenterCallNow("ClearAchievementDescriptions", total);
        // With no descriptions no image handler runs, so the closing callback has to be queued
        // here.
        if (total == 0)
            GameCenterQueueAnswer("TriggerAchievementDescriptionCallback");
        for (int32_t i = 0; i < total; ++i)
        {
            const ShellGKAchievementDescription& description = (*descriptions)[static_cast<size_t>(i)];
            GameCenterAchievementDescriptionRecord record;
            record.identifier = GameCenterString(description.identifier);
            record.title = GameCenterString(description.title);
            record.image = nullptr;
            record.achievedDescription = GameCenterString(description.achievedDescription);
            record.unachievedDescription = GameCenterString(description.unachievedDescription);
            record.hidden = description.hidden ? 1 : 0;
            record.points = description.maximumPoints;
            GameCenterCallNowWithRecord("SetAchievementDescription", &record, i);
            // i and total are captured by value because the image can arrive after this loop has
            // ended. A failed image sets nothing but is still counted, otherwise the total would
            // not be reached and the closing callback would not come.
            ShellGK::DescriptionLoadImage(description, GameCenterHandlerOnMainThread<ShellGKImage>(
                [i, total](const ShellGKImage* image, const ShellGKError& imageError) {
                if (imageError.empty() && image != nullptr)
                    GameCenterCallNowWithObject("SetAchievementDescriptionImage", PlatformImageToTexture(*image), i);
                FinishDescriptionImage(total);
            }));
        }
    }));
}

void GameCenterPlatform_Internal_LoadAchievements()
{
    if (GetGameKitClass(kGKAchievement) == nullptr)
        return;
    ShellGK::LoadAchievements(GameCenterHandlerOnMainThread<std::vector<ShellGKAchievement>>(
        [](const std::vector<ShellGKAchievement>* achievements, const ShellGKError& error) {
        ScopedManagedThreadAttach attach;
        if (!attach.CanRunManagedCode())
            return;
        ManagedClass* recordClass = CoreClass(&CoreManagedClasses::gcAchievementData);
        if (!error.empty() || achievements == nullptr)
        {
            // A failure is answered with an empty array, so the script's callback still runs, and
            // the cache stays as it was.
            PrintConsole("Failed to load achievements %s\n", error.c_str());
            return GameCenterCallNow("AchievementCallbackWrapper", ManagedArrayNew(recordClass, 0));
        }
        FillCache(*achievements, false);
        const int32_t count = static_cast<int32_t>(achievements->size());
        ManagedArray* array = ManagedArrayNew(recordClass, count);
        for (int32_t i = 0; i < count; ++i)
        {
            const ShellGKAchievement& achievement = (*achievements)[static_cast<size_t>(i)];
            PrintConsole("Nr %d: %s - %d - %.0f\n", i, achievement.identifier.c_str(), achievement.IsCompleted() ? 1 : 0,
                         achievement.lastReportedDate);
            if (array == nullptr)
                continue;
            GameCenterAchievementRecord& record = *RecordAt<GameCenterAchievementRecord>(array, i);
            record.identifier = GameCenterString(achievement.identifier);
            record.percentCompleted = achievement.percentComplete;
            record.completed = achievement.IsCompleted() ? 1 : 0;
            record.hidden = achievement.hidden ? 1 : 0;
            record.lastReportedDate = Seconds(achievement.lastReportedDate);
        }
        GameCenterCallNow("AchievementCallbackWrapper", array);
    }));
}

void GameCenterPlatform_Internal_ReportProgress(ManagedString* identifier, double progress)
{
    if (GetGameKitClass(kGKAchievement) == nullptr)
        return;
    const std::string text = ManagedStringToUtf8(identifier);
    // With a cache the report is decided at once. Without one the achievements are loaded first,
    // because the new value is compared with the player's present progress. The handler can run
    // later, so it holds the identifier as native text.
    if (HasCache())
        return ReportWithCache(text, progress);
    ShellGK::LoadAchievements(GameCenterHandlerOnMainThread<std::vector<ShellGKAchievement>>(
        [text, progress](const std::vector<ShellGKAchievement>* achievements, const ShellGKError& error) {
        // Nothing is reported, but the report still gets its one answer, so
        // that later answers reach their own reports' callbacks.
        if (!error.empty() || achievements == nullptr)
            return GameCenterQueueAnswer("ProgressCallbackWrapper", 0);
        FillCache(*achievements, true);
        ReportWithCache(text, progress);
    }));
}

void GameCenterPlatform_Internal_ResetAllAchievements()
{
    if (GetGameKitClass(kGKAchievement) == nullptr)
        return;
    ShellGK::ResetAchievements(GameCenterHandlerOnMainThread([](const ShellGKError& error) {
        GameCenterQueueAnswer("TriggerResetAchievementCallback", error.empty() ? 1 : 0);
    }));
}

void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(bool value) { s_ShowCompletionBanner = value; }

void GameCenterPlatform_Internal_ReportScore(int64_t score, ManagedString* leaderboardID)
{
    if (GetGameKitClass(kGKScore) == nullptr)
        return;
    ShellGKScore record;
    record.leaderboardIdentifier = ManagedStringToUtf8(leaderboardID);
    record.value = score;
    // Not passed through GameCenterHandlerOnMainThread: the handler merely appends to the locked
    // queue, which other threads may do, and the call into managed code happens when the queue is
    // drained.
    auto done = [](const ShellGKError& error) { GameCenterQueueAnswer("ScoreCallbackWrapper", error.empty() ? 1 : 0); };
    if (ShellGK::RespondsToReportScores())
        ShellGK::ReportScores({record}, done);
    else
        ShellGK::ReportScore(record, done);
}

void GameCenterPlatform_Internal_LoadScores(ManagedString* leaderboardID)
{
    if (GetGameKitClass(kGKLeaderboard) == nullptr)
        return;
    // No object waits for this load, so it runs as generation 0 and its result goes to
    // ScoreLoaderCallbackWrapper. The range asks for a single score.
    auto leaderboard = std::make_shared<ShellGKLeaderboard>();
    leaderboard->identifier = ManagedStringToUtf8(leaderboardID);
    leaderboard->timeScope = 2;
    leaderboard->rangeFrom = 1;
    leaderboard->rangeLength = 1;
    LoadLeaderboard(0, leaderboard);
}

void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    if (GetGameKitClass(kGKGameCenterViewController) == nullptr)
        return;
    if (s_AchievementsView == nullptr)
        s_AchievementsView = std::make_unique<ShellGKGameCenterViewController>();
    s_AchievementsView->viewState = 1;
    s_AchievementsView->didFinish = [](ShellGKGameCenterViewController* screen) { ScreenFinished(s_AchievementsView, screen); };
    PresentScreen(s_AchievementsView);
}

void GameCenterPlatform_Internal_ShowLeaderboardUI() { ShowLeaderboards(nullptr, 2); }

void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(ManagedString* leaderboardID, int32_t timeScope)
{
    const std::string identifier = ManagedStringToUtf8(leaderboardID);
    ShowLeaderboards(&identifier, timeScope);
}

// Starts a load for one GcLeaderboard. The handle is registered first, then player identifiers are
// resolved if there are any, and configure fills in the request and starts the score load. Past
// the first check, each path calls configure once, directly or from the players handler.
void GcLeaderboard_Internal_LoadScores(ManagedObject* self, ManagedString* leaderboardID, int32_t from, int32_t count,
                                       ManagedArray* playerIDs, int32_t playerScope, int32_t timeScope)
{
    if (self == nullptr || GetGameKitClass(kGKLeaderboard) == nullptr)
        return;
    // Ends an earlier load of the same object. If that one had generation 4, its entry is erased,
    // the new handle gets 5 or more, and the late answer for 4 finds no owner.
    GcLeaderboard_Dispose(self);
    auto* handle = new LeaderboardHandle();
    handle->owner = self;
    {
        std::lock_guard<std::mutex> lock(s_HandleMutex);
        handle->generation = s_NextGeneration++;
        s_LiveHandles[handle->generation] = handle;
    }
    ManagedObjectSetNative(self, handle);
    const std::vector<std::string> identifiers = GameCenterStringArray(playerIDs);
    auto leaderboard = std::make_shared<ShellGKLeaderboard>();
    // May run after this function has returned, so it holds copies: native text instead of the
    // managed string, and the generation instead of the handle, which can be deleted by then.
    const auto configure = [leaderboardID = ManagedStringToUtf8(leaderboardID), from, count, playerScope, timeScope,
                            generation = handle->generation](std::shared_ptr<ShellGKLeaderboard> made) {
        {
            std::lock_guard<std::mutex> lock(s_HandleMutex);
            auto found = s_LiveHandles.find(generation);
            // The object was disposed while the players were loading: no score load is started and
            // no answer is sent.
            if (found == s_LiveHandles.end())
                return;
            // Set under the lock because GcLeaderboard_Loading reads it there; until this point
            // that function returns false.
            found->second->leaderboard = made;
        }
        made->identifier = leaderboardID;
        made->timeScope = timeScope;
        made->playerScope = playerScope;
        made->rangeFrom = from;
        made->rangeLength = count;
        LoadLeaderboard(generation, made);
    };
    if (identifiers.empty())
        return configure(leaderboard);
    if (!ShellGK::RespondsToLoadPlayersForIdentifiers())
    {
        leaderboard->playerIDs = identifiers;
        return configure(leaderboard);
    }
    ShellGK::LoadPlayersForIdentifiers(identifiers, GameCenterHandlerOnMainThread<std::vector<ShellGKPlayer>>(
        [leaderboard, configure](const std::vector<ShellGKPlayer>* players, const ShellGKError& error) {
        if (!error.empty() || players == nullptr)
        {
            // The load goes on without player identifiers, so an object that is still waiting gets
            // its answer.
            PrintConsole("Failed to init leaderboard with player ids %s\n", error.c_str());
            return configure(leaderboard);
        }
        for (const ShellGKPlayer& player : *players)
            leaderboard->playerIDs.push_back(player.playerID);
        leaderboard->madeWithPlayers = true;
        configure(leaderboard);
    }));
}

bool GcLeaderboard_Loading(ManagedObject* self)
{
    auto* handle = static_cast<LeaderboardHandle*>(ManagedObjectGetNative(self));
    if (handle == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(s_HandleMutex);
    return handle->leaderboard != nullptr && handle->leaderboard->isLoading;
}

void GcLeaderboard_Dispose(ManagedObject* self)
{
    if (self == nullptr)
        return;
    auto* handle = static_cast<LeaderboardHandle*>(ManagedObjectGetNative(self));
    if (handle == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(s_HandleMutex);
        // The entry goes first. Completion handlers reach a handle through the map and under its
        // lock, so once it is erased none of them can touch the memory deleted below.
        s_LiveHandles.erase(handle->generation);
    }
    // The cleared field makes a second dispose, such as the finaliser's after an explicit one,
    // return at the null check.
    ManagedObjectSetNative(self, nullptr);
    delete handle;
}

void ResetGameCenterAchievementsForTests()
{
    {
        std::lock_guard<std::mutex> lock(s_CacheMutex);
        s_Cache.reset();
    }
    // Leaderboard handles and the generation counter are left alone: the handles belong to their
    // objects, and restarted numbers could match a late answer.
    s_ShowCompletionBanner = false;
    s_ImageCount = 0;
    s_AchievementsView.reset();
    s_LeaderboardView.reset();
}
