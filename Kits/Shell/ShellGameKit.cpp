/*
 * Plays the game-centre service from a world that the host installs: each request reads or changes
 * that world at once, then packs its answer into a closure for GameKitDeliver. The world's
 * delivery mode decides whether the closure runs inline, waits in a held list or goes to a
 * separate thread. Closures carry copies of the results, so later changes to the world do not
 * alter an answer already on its way. Without a world, requests return without calling their
 * handler and queries answer false or empty.
 */
#include "Kits/Shell/ShellGameKit.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace
{
// Borrowed from the host, which must keep it alive until another world or null is set.
ShellGameKitWorld* s_GameKitWorld = nullptr;
std::vector<std::function<void()>> s_GameKitHeld;

// The stand-in's own thread: handlers in the order they were given.
class GameKitCompletionThread
{
public:
    // Joining here matters because destroying a std::thread that is still joinable ends the
    // program.
    ~GameKitCompletionThread() { Stop(); }

    void Post(std::function<void()> handler)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The thread starts with the first handler, and again with the first one after a Stop. The
        // lock is held here, so Run cannot look at the queue before the handler is in it.
        if (!m_Thread.joinable())
            m_Thread = std::thread([this] { Run(); });
        m_Queue.push_back(std::move(handler));
        m_Wake.notify_all();
    }

    // Returns once the queue is empty and no handler is running. It must not be called from a
    // handler on this thread, which would wait for itself to finish.
    void WaitIdle()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Idle.wait(lock, [this] { return m_Queue.empty() && !m_Running; });
    }

    void Stop()
    {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Stopping = true;
            m_Wake.notify_all();
        }
        if (m_Thread.joinable())
            m_Thread.join();
        // Cleared after the join so that a later Post can start a new thread that keeps waiting
        // for work.
        m_Stopping = false;
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_Wake.wait(lock, [this] { return m_Stopping || !m_Queue.empty(); });
            // A stop takes effect only when the queue is empty, so handlers already queued still
            // run before the thread ends.
            if (m_Queue.empty())
                return;
            std::function<void()> handler = std::move(m_Queue.front());
            m_Queue.pop_front();
            // Set before the lock is released; otherwise WaitIdle could see an empty queue and
            // return while this handler is still running.
            m_Running = true;
            // The handler runs unlocked so that it can make requests that post further handlers.
            lock.unlock();
            handler();
            lock.lock();
            m_Running = false;
            m_Idle.notify_all();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<std::function<void()>> m_Queue;
    std::thread m_Thread;
    bool m_Running = false;
    bool m_Stopping = false;
};

GameKitCompletionThread& GameKitThread()
{
    static GameKitCompletionThread thread;
    return thread;
}

// Every answer to a request passes through here. In the inline mode the handler has run before the
// request returns, so callers finish their changes to the world first.
void GameKitDeliver(std::function<void()> handler)
{
    if (s_GameKitWorld == nullptr)
        return;
    switch (s_GameKitWorld->delivery)
    {
    case ShellGKDelivery::kInline:
        handler();
        break;
    case ShellGKDelivery::kHeld:
        s_GameKitHeld.push_back(std::move(handler));
        break;
    case ShellGKDelivery::kOwnThread:
        GameKitThread().Post(std::move(handler));
        break;
    }
}

const char* const kGameKitClassNames[] = {"GKLeaderboardViewController", "GKScore", "GKAchievement", "GKAchievementDescription",
                                   "GKLeaderboard", "GKPlayer", "GKAchievementViewController", "GKGameCenterViewController",
                                   "GKLocalPlayer"};

ShellGK::AuthenticateHandler s_GameKitAuthenticateHandler;
std::unique_ptr<ShellGKSignInViewController> s_GameKitSignInScreen;

// Searches the listed players before the local player and ignores those without an identifier.
// Needs a world. The result points into that world, so callers copy the player before delivering
// it.
const ShellGKPlayer* FindGameKitPlayer(const std::string& identifier)
{
    for (const ShellGKPlayer& player : s_GameKitWorld->players)
    {
        if (player.hasPlayerID && player.playerID == identifier)
            return &player;
    }
    if (s_GameKitWorld->localPlayer.hasPlayerID && s_GameKitWorld->localPlayer.playerID == identifier)
        return &s_GameKitWorld->localPlayer;
    return nullptr;
}

void GameKitLog(const std::string& line)
{
    if (s_GameKitWorld != nullptr && s_GameKitWorld->log)
        s_GameKitWorld->log(line);
}

std::string GameKitNumber(double value)
{
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 50.0 gives "50" and 33.33333333
    // gives "33.3333".
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

void SetGameKitSignedIn(bool success)
{
    s_GameKitWorld->authenticated = success;
    GameKitLog(success ? "Game centre stand-in: signed in " + s_GameKitWorld->localPlayer.alias
                       : std::string("Game centre stand-in: the sign-in was refused"));
}

void RunGameKitSignIn()
{
    // With a screen to show, the handler gets the screen and the signed-in state stays as it was
    // until ShellGameKitFinishSignIn. With no handler to present the screen, the sign-in is
    // settled directly below.
    if (s_GameKitWorld->showsSignInScreen && s_GameKitAuthenticateHandler)
    {
        if (s_GameKitSignInScreen == nullptr)
            s_GameKitSignInScreen = std::make_unique<ShellGKSignInViewController>();
        // The closure holds its own copy, so the handler may replace the stored one while it runs.
        // The stored one stays for the second call, when the sign-in ends.
        ShellGK::AuthenticateHandler handler = s_GameKitAuthenticateHandler;
        ShellViewController* screen = s_GameKitSignInScreen.get();
        GameKitDeliver([handler, screen] { handler(screen, ShellGKError()); });
        return;
    }
    // The state changes before the delivery, so a handler that asks whether the player is signed
    // in gets the new answer.
    SetGameKitSignedIn(s_GameKitWorld->signInSucceeds);
    const ShellGKError error = s_GameKitWorld->signInSucceeds ? ShellGKError() : ShellGKError("The sign-in was refused.");
    if (s_GameKitAuthenticateHandler)
    {
        ShellGK::AuthenticateHandler handler = s_GameKitAuthenticateHandler;
        GameKitDeliver([handler, error] { handler(nullptr, error); });
    }
}
}  // namespace

void ShellGameKitSetWorld(ShellGameKitWorld* world)
{
    // The old world stays in place until its queued handlers have run, since they may still make
    // requests of it. Held handlers are dropped without running, and the sign-in handler and
    // screen go too, so nothing carries over to the new world.
    GameKitThread().WaitIdle();
    GameKitThread().Stop();
    s_GameKitHeld.clear();
    s_GameKitAuthenticateHandler = nullptr;
    s_GameKitSignInScreen.reset();
    s_GameKitWorld = world;
}

ShellGameKitWorld* ShellGameKitGetWorld() { return s_GameKitWorld; }

size_t ShellGameKitHeldCount() { return s_GameKitHeld.size(); }

bool ShellGameKitRunHeld(size_t index)
{
    if (index >= s_GameKitHeld.size())
        return false;
    // Taken out of the list before it runs, because the handler may hold new ones or run others
    // and so move the list's elements.
    std::function<void()> handler = std::move(s_GameKitHeld[index]);
    s_GameKitHeld.erase(s_GameKitHeld.begin() + static_cast<std::ptrdiff_t>(index));
    handler();
    return true;
}

void ShellGameKitRunAllHeld()
{
    // Oldest first, and the loop also runs handlers that get held along the way, so a handler that
    // always causes another keeps it going.
    while (!s_GameKitHeld.empty())
        ShellGameKitRunHeld(0);
}

void ShellGameKitWaitForThread() { GameKitThread().WaitIdle(); }

void ShellGameKitFinishSignIn(bool success)
{
    if (s_GameKitWorld == nullptr)
        return;
    // Takes down the sign-in screen only if it is the one presented; any other screen stays up.
    if (ShellViewController* root = ShellGetRootViewController();
        root != nullptr && s_GameKitSignInScreen != nullptr && root->GetPresentedViewController() == s_GameKitSignInScreen.get())
        root->SetPresentedViewController(nullptr);
    SetGameKitSignedIn(success);
    // The second call of the handler for a sign-in with a screen: no screen this time, and an
    // error if it was cancelled.
    if (s_GameKitAuthenticateHandler)
    {
        ShellGK::AuthenticateHandler handler = s_GameKitAuthenticateHandler;
        const ShellGKError error = success ? ShellGKError() : ShellGKError("The sign-in was cancelled.");
        GameKitDeliver([handler, error] { handler(nullptr, error); });
    }
}

bool ShellGameKitFinishGameCenterScreen()
{
    ShellViewController* root = ShellGetRootViewController();
    if (root == nullptr)
        return false;
    // The cast gives null both when nothing is presented and when another kind of screen is. The
    // screen is not taken down here; that is left to didFinish.
    auto* screen = dynamic_cast<ShellGKGameCenterViewController*>(root->GetPresentedViewController());
    if (screen == nullptr || !screen->didFinish)
        return false;
    screen->didFinish(screen);
    return true;
}

bool ShellLoadFrameworkBundle(const char* path)
{
    // Nothing is loaded: the answer is true for exactly this path while a world is installed.
    return s_GameKitWorld != nullptr && path != nullptr && std::strcmp(path, "/System/Library/Frameworks/GameKit.framework") == 0;
}

const void* ShellGameKitLookUpClass(const char* name)
{
    if (s_GameKitWorld == nullptr || name == nullptr)
        return nullptr;
    // Bound by reference so that the address returned is that of the table entry, which stays
    // valid and differs for each name. It serves as a token for the class and must not be used as
    // an object.
    for (const char* const& known : kGameKitClassNames)
    {
        if (std::strcmp(known, name) == 0)
            return &known;
    }
    return nullptr;
}

namespace ShellGK
{
bool LocalPlayerIsAuthenticated() { return s_GameKitWorld != nullptr && s_GameKitWorld->authenticated; }

const ShellGKPlayer& LocalPlayer()
{
    // Static, so the reference returned without a world stays valid. With a world, the reference
    // is to its live record and lasts only as long as that world.
    static const ShellGKPlayer kNobody;
    return s_GameKitWorld != nullptr ? s_GameKitWorld->localPlayer : kNobody;
}

bool LocalPlayerIsUnderage() { return s_GameKitWorld != nullptr && s_GameKitWorld->underage; }

bool LocalPlayerRespondsToSetAuthenticateHandler() { return s_GameKitWorld != nullptr && s_GameKitWorld->respondsToSetAuthenticateHandler; }

void LocalPlayerSetAuthenticateHandler(AuthenticateHandler handler)
{
    if (s_GameKitWorld == nullptr)
        return;
    // Setting a handler starts a sign-in at once. An empty handler is accepted too: it gets no
    // call, but the sign-in is still settled.
    s_GameKitAuthenticateHandler = std::move(handler);
    RunGameKitSignIn();
}

void LocalPlayerAuthenticate(ErrorHandler handler)
{
    if (s_GameKitWorld == nullptr)
        return;
    // This way in shows no screen and leaves the stored authenticate handler alone; only the
    // handler passed here hears the result.
    SetGameKitSignedIn(s_GameKitWorld->signInSucceeds);
    const ShellGKError error = s_GameKitWorld->signInSucceeds ? ShellGKError() : ShellGKError("The sign-in was refused.");
    GameKitDeliver([handler, error] { handler(error); });
}

bool LocalPlayerRespondsToLoadFriendPlayers() { return s_GameKitWorld != nullptr && s_GameKitWorld->respondsToLoadFriendPlayers; }

void LocalPlayerLoadFriendPlayers(PlayersHandler handler)
{
    if (s_GameKitWorld == nullptr)
        return;
    std::vector<ShellGKPlayer> friends;
    for (const std::string& identifier : s_GameKitWorld->friendIDs)
    {
        // Identifiers without a known player are left out, so the list can be shorter than the one
        // LocalPlayerLoadFriends gives.
        if (const ShellGKPlayer* player = FindGameKitPlayer(identifier))
            friends.push_back(*player);
    }
    GameKitDeliver([handler, friends] { handler(&friends, ShellGKError()); });
}

void LocalPlayerLoadFriends(IdentifiersHandler handler)
{
    if (s_GameKitWorld == nullptr)
        return;
    const std::vector<std::string> identifiers = s_GameKitWorld->friendIDs;
    GameKitDeliver([handler, identifiers] { handler(&identifiers, ShellGKError()); });
}

void PlayerLoadPhoto(const ShellGKPlayer& player, PhotoHandler handler)
{
    if (s_GameKitWorld == nullptr)
        return;
    // The player may be gone by the time the answer is delivered, so its fields are copied now.
    // Photo and error are independent here: a player with both set delivers both.
    const bool hasPhoto = player.hasPhoto;
    const ShellGKImage photo = player.photo;
    const ShellGKError error = player.photoError;
    GameKitDeliver([handler, hasPhoto, photo, error] { handler(hasPhoto ? &photo : nullptr, error); });
}

bool RespondsToLoadPlayersForIdentifiers() { return s_GameKitWorld != nullptr && s_GameKitWorld->respondsToLoadPlayersForIdentifiers; }

void LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers, PlayersHandler handler)
{
    if (s_GameKitWorld == nullptr)
        return;
    const ShellGKError error = s_GameKitWorld->playerLookupError;
    std::vector<ShellGKPlayer> players;
    // On an error the handler gets a null list. Otherwise unknown identifiers are skipped, so
    // results must be matched by playerID and not by position.
    if (error.empty())
    {
        for (const std::string& identifier : identifiers)
        {
            if (const ShellGKPlayer* player = FindGameKitPlayer(identifier))
                players.push_back(*player);
        }
    }
    GameKitDeliver([handler, players, error] { handler(error.empty() ? &players : nullptr, error); });
}

void LoadAchievementDescriptions(DescriptionsHandler handler)
{
    if (s_GameKitWorld == nullptr)
        return;
    const ShellGKError error = s_GameKitWorld->descriptionsError;
    const std::vector<ShellGKAchievementDescription> descriptions = s_GameKitWorld->descriptions;
    GameKitDeliver([handler, descriptions, error] { handler(error.empty() ? &descriptions : nullptr, error); });
}

void DescriptionLoadImage(const ShellGKAchievementDescription& description, PhotoHandler handler)
{
    if (s_GameKitWorld == nullptr)
        return;
    const ShellGKImage image = description.image;
    const ShellGKError error = description.imageError;
    GameKitDeliver([handler, image, error] { handler(error.empty() ? &image : nullptr, error); });
}

void LoadAchievements(AchievementsHandler handler)
{
    if (s_GameKitWorld == nullptr)
        return;
    const ShellGKError error = s_GameKitWorld->achievementsError;
    const std::vector<ShellGKAchievement> achievements = s_GameKitWorld->achievements;
    GameKitDeliver([handler, achievements, error] { handler(error.empty() ? &achievements : nullptr, error); });
}

void ReportAchievement(const ShellGKAchievement& achievement, ErrorHandler handler)
{
    if (s_GameKitWorld == nullptr)
        return;
    const ShellGKError error = s_GameKitWorld->reportError;
    GameKitLog("Game centre stand-in: progress of " + achievement.identifier + " reported: " +
               GameKitNumber(achievement.percentComplete) + (error.empty() ? "" : " (refused)"));
    if (error.empty())
    {
        // Every accepted report is appended here, while achievements keeps one entry per
        // identifier. Reporting a new achievement at 25 and then at 50 leaves two reports and one
        // achievement at 50.
        s_GameKitWorld->reportedAchievements.push_back(achievement);
        auto stored = std::find_if(s_GameKitWorld->achievements.begin(), s_GameKitWorld->achievements.end(),
                                   [&](const ShellGKAchievement& a) { return a.identifier == achievement.identifier; });
        if (stored != s_GameKitWorld->achievements.end())
            stored->percentComplete = achievement.percentComplete;
        else
            s_GameKitWorld->achievements.push_back(achievement);
    }
    GameKitDeliver([handler, error] { handler(error); });
}

void ResetAchievements(ErrorHandler handler)
{
    if (s_GameKitWorld == nullptr)
        return;
    const ShellGKError error = s_GameKitWorld->resetError;
    if (error.empty())
    {
        // The reports already recorded stay; only the current achievements are cleared.
        ++s_GameKitWorld->resetCount;
        s_GameKitWorld->achievements.clear();
    }
    GameKitDeliver([handler, error] { handler(error); });
}

bool RespondsToReportScores() { return s_GameKitWorld != nullptr && s_GameKitWorld->respondsToReportScores; }

void ReportScores(const std::vector<ShellGKScore>& scores, ErrorHandler handler)
{
    if (s_GameKitWorld == nullptr)
        return;
    const ShellGKError error = s_GameKitWorld->scoreError;
    for (const ShellGKScore& score : scores)
        GameKitLog("Game centre stand-in: score " + std::to_string(score.value) + " reported to " +
                   score.leaderboardIdentifier + (error.empty() ? "" : " (refused)"));
    // The scores are recorded as a whole or not at all. An empty list logs and records nothing,
    // but its handler is still called.
    if (error.empty())
        s_GameKitWorld->reportedScores.insert(s_GameKitWorld->reportedScores.end(), scores.begin(), scores.end());
    GameKitDeliver([handler, error] { handler(error); });
}

void ReportScore(const ShellGKScore& score, ErrorHandler handler) { ReportScores({score}, std::move(handler)); }

void LeaderboardLoadScores(std::shared_ptr<ShellGKLeaderboard> leaderboard, ScoresHandler handler)
{
    if (s_GameKitWorld == nullptr || leaderboard == nullptr)
        return;
    // Set at once, whereas the results reach the leaderboard only on delivery, so with held
    // delivery a caller can see the loading state.
    leaderboard->isLoading = true;
    const ShellGKError error = s_GameKitWorld->loadScoresError;
    std::vector<ShellGKScore> scores;
    ShellGKLeaderboardData data;
    // An unknown leaderboard is no error: it loads with default data and no scores.
    if (auto found = s_GameKitWorld->leaderboards.find(leaderboard->identifier); found != s_GameKitWorld->leaderboards.end())
        data = found->second;
    if (error.empty())
    {
        const int64_t from = leaderboard->rangeFrom;
        // The end is exclusive: a range from 1 with length 10 keeps ranks 1 to 10.
        const int64_t end = from + leaderboard->rangeLength;
        for (const ShellGKScore& score : data.scores)
        {
            if (score.rank < from || score.rank >= end)
                continue;
            // An empty list of players means no filter.
            if (!leaderboard->playerIDs.empty() &&
                std::find(leaderboard->playerIDs.begin(), leaderboard->playerIDs.end(), score.playerID) ==
                    leaderboard->playerIDs.end())
                continue;
            scores.push_back(score);
        }
    }
    // The shared pointer in the closure keeps the leaderboard alive until delivery. Its fields are
    // filled in before the handler runs, so the handler can read them; after an error they keep
    // their old values and only isLoading is cleared.
    GameKitDeliver([leaderboard, handler, scores, error, data] {
        if (error.empty())
        {
            leaderboard->title = data.title;
            leaderboard->maxRange = data.maxRange;
            leaderboard->hasLocalPlayerScore = data.hasLocalPlayerScore;
            leaderboard->localPlayerScore = data.localPlayerScore;
            leaderboard->loaded = true;
        }
        leaderboard->isLoading = false;
        handler(error.empty() ? &scores : nullptr, error);
    });
}
}  // namespace ShellGK
