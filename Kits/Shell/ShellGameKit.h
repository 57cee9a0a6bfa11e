#pragma once

// Our stand-in for the platform's game-centre framework. It is absent by
// default: its bundle does not load and every class look-up finds nothing,
// which is what a device without the framework answers. A test, or the
// player when QUARN_FAKE_GAMECENTER asks for it, makes it present with a
// scripted world (ShellGameKitWorld): a local player, the other players by
// identifier with their photos, achievements and their descriptions with
// images, leaderboards with scores, and an error for any request.
//
// Requests end in completion handlers as the framework's do. Where they run
// is the world's delivery: inside the request, held until the test runs
// them (in any order, so photos can finish out of order), or on a thread of
// the stand-in's own, in request order.
//
// The world is set and read on the main thread; the stand-in's thread only
// runs the handlers it was given.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kits/Shell/ShellViewSystem.h"

// A picture as the framework hands it over: its size in points and its PNG
// encoding.
struct ShellGKImage
{
    double width = 0;
    double height = 0;
    std::vector<uint8_t> png;
};

// An error's localized description; "" means no error.
typedef std::string ShellGKError;

struct ShellGKPlayer
{
    std::string playerID;
    std::string alias;
    // Null platform strings: the player's alias or identifier is missing.
    bool hasAlias = true;
    bool hasPlayerID = true;
    // The player's own friend mark (the older list of users).
    bool isFriend = false;
    // The photo: none (an empty image) or one; a photo load may also fail,
    // with or without a picture.
    ShellGKImage photo;
    bool hasPhoto = true;
    ShellGKError photoError;
};

struct ShellGKAchievementDescription
{
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int32_t maximumPoints = 0;
    ShellGKImage image;
    ShellGKError imageError;
};

struct ShellGKAchievement
{
    std::string identifier;
    double percentComplete = 0;
    bool hidden = false;
    // Seconds since 1970-01-01 UTC.
    double lastReportedDate = 0;
    bool showsCompletionBanner = false;
    bool IsCompleted() const { return percentComplete >= 100; }
};

struct ShellGKScore
{
    std::string leaderboardIdentifier;
    int64_t value = 0;
    double date = 0;
    std::string formattedValue;
    std::string playerID;
    int32_t rank = 0;
};

struct ShellGKLeaderboardData
{
    std::string title;
    std::vector<ShellGKScore> scores;
    bool hasLocalPlayerScore = false;
    ShellGKScore localPlayerScore;
    uint64_t maxRange = 0;
};

// The platform leaderboard a score load is made on.
struct ShellGKLeaderboard
{
    std::string identifier;
    int32_t timeScope = 2;
    int32_t playerScope = 0;
    int32_t rangeFrom = 1;
    int32_t rangeLength = 10;
    // Made with players or player identifiers (empty: a plain leaderboard).
    std::vector<std::string> playerIDs;
    bool madeWithPlayers = false;
    // Set by a finished load.
    std::atomic<bool> isLoading{false};
    bool loaded = false;
    bool hasLocalPlayerScore = false;
    ShellGKScore localPlayerScore;
    uint64_t maxRange = 0;
    std::string title;
};

// The game-centre screen the framework shows.
class ShellGKGameCenterViewController : public ShellViewController
{
public:
    // 0 leaderboards, 1 achievements.
    int32_t viewState = 0;
    std::string leaderboardIdentifier;
    int32_t leaderboardTimeScope = 2;
    // The delegate's finish call (set by whoever presents the screen).
    std::function<void(ShellGKGameCenterViewController*)> didFinish;
};

// The framework's sign-in screen.
class ShellGKSignInViewController : public ShellViewController
{
};

enum class ShellGKDelivery
{
    kInline,     // inside the request
    kHeld,       // until ShellGameKitRunHeld
    kOwnThread,  // on the stand-in's thread, in request order
};

struct ShellGameKitWorld
{
    ShellGKDelivery delivery = ShellGKDelivery::kInline;

    // The local player.
    ShellGKPlayer localPlayer;
    bool authenticated = false;
    bool underage = false;
    // Whether the local player answers the newer sign-in call (a handler
    // with a sign-in screen) or only the older completion call.
    bool respondsToSetAuthenticateHandler = true;
    // The newer call first hands over a sign-in screen; the player signs in
    // when the test finishes it (ShellGameKitFinishSignIn).
    bool showsSignInScreen = false;
    // Without a screen, what the sign-in gives.
    bool signInSucceeds = true;
    // Whether the local player answers the newer friend call (players) or
    // only the older one (identifiers).
    bool respondsToLoadFriendPlayers = true;
    std::vector<std::string> friendIDs;
    // Every player known by identifier, friends included.
    std::vector<ShellGKPlayer> players;
    ShellGKError playerLookupError;
    bool respondsToLoadPlayersForIdentifiers = true;

    // Achievements.
    std::vector<ShellGKAchievementDescription> descriptions;
    ShellGKError descriptionsError;
    std::vector<ShellGKAchievement> achievements;
    ShellGKError achievementsError;
    ShellGKError reportError;
    ShellGKError resetError;
    // What reached the platform, in order.
    std::vector<ShellGKAchievement> reportedAchievements;
    int resetCount = 0;

    // Scores and leaderboards by identifier.
    std::map<std::string, ShellGKLeaderboardData> leaderboards;
    ShellGKError scoreError;
    ShellGKError loadScoresError;
    std::vector<ShellGKScore> reportedScores;
    // Whether GKScore answers the class call that reports an array.
    bool respondsToReportScores = true;

    // Where the stand-in says what reached it (a sign-in, a report); null
    // says nothing.
    std::function<void(const std::string& line)> log;
};

// --- For tests and the player ---

// Makes the stand-in present with the world (not owned; it must live until
// it is taken away) or, with null, absent again; waits for the stand-in's
// thread to finish what it was given and drops held handlers.
void ShellGameKitSetWorld(ShellGameKitWorld* world);
ShellGameKitWorld* ShellGameKitGetWorld();
// Held handlers: how many wait, and running one (by its position, oldest 0)
// or all of them in order. Run on the calling thread.
size_t ShellGameKitHeldCount();
bool ShellGameKitRunHeld(size_t index);
void ShellGameKitRunAllHeld();
// Waits until the stand-in's thread has run every handler it was given.
void ShellGameKitWaitForThread();
// The sign-in screen is finished: the local player is signed in or not and
// the sign-in handler runs again without a screen.
void ShellGameKitFinishSignIn(bool success);
// The game-centre screen's done button: its delegate's finish call.
bool ShellGameKitFinishGameCenterScreen();

// --- What the engine calls (the framework's classes and messages) ---

// Loads the framework bundle at the path: false while absent.
bool ShellLoadFrameworkBundle(const char* path);
// A non-null token for a class of the framework while it is present.
const void* ShellGameKitLookUpClass(const char* name);

namespace ShellGK
{
typedef std::function<void(ShellViewController* signInScreen, const ShellGKError& error)> AuthenticateHandler;
typedef std::function<void(const ShellGKError& error)> ErrorHandler;
typedef std::function<void(const ShellGKImage* photo, const ShellGKError& error)> PhotoHandler;
typedef std::function<void(const std::vector<ShellGKPlayer>* players, const ShellGKError& error)> PlayersHandler;
typedef std::function<void(const std::vector<std::string>* identifiers, const ShellGKError& error)> IdentifiersHandler;
typedef std::function<void(const std::vector<ShellGKAchievementDescription>* descriptions, const ShellGKError& error)>
    DescriptionsHandler;
typedef std::function<void(const std::vector<ShellGKAchievement>* achievements, const ShellGKError& error)>
    AchievementsHandler;
typedef std::function<void(const std::vector<ShellGKScore>* scores, const ShellGKError& error)> ScoresHandler;

// GKLocalPlayer.
bool LocalPlayerIsAuthenticated();
const ShellGKPlayer& LocalPlayer();
bool LocalPlayerIsUnderage();
bool LocalPlayerRespondsToSetAuthenticateHandler();
void LocalPlayerSetAuthenticateHandler(AuthenticateHandler handler);
void LocalPlayerAuthenticate(ErrorHandler handler);
bool LocalPlayerRespondsToLoadFriendPlayers();
void LocalPlayerLoadFriendPlayers(PlayersHandler handler);
void LocalPlayerLoadFriends(IdentifiersHandler handler);
// GKPlayer.
void PlayerLoadPhoto(const ShellGKPlayer& player, PhotoHandler handler);
bool RespondsToLoadPlayersForIdentifiers();
void LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers, PlayersHandler handler);
// GKAchievementDescription and its images.
void LoadAchievementDescriptions(DescriptionsHandler handler);
void DescriptionLoadImage(const ShellGKAchievementDescription& description, PhotoHandler handler);
// GKAchievement.
void LoadAchievements(AchievementsHandler handler);
void ReportAchievement(const ShellGKAchievement& achievement, ErrorHandler handler);
void ResetAchievements(ErrorHandler handler);
// GKScore: the class call with an array or the score's own call.
bool RespondsToReportScores();
void ReportScores(const std::vector<ShellGKScore>& scores, ErrorHandler handler);
void ReportScore(const ShellGKScore& score, ErrorHandler handler);
// GKLeaderboard: the board's fields are filled by a finished load.
void LeaderboardLoadScores(std::shared_ptr<ShellGKLeaderboard> leaderboard, ScoresHandler handler);
}  // namespace ShellGK
