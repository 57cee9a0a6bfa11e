// The local player (sign-in, name, identifier, age, photo) and the loading
// of friends and other players with their photos.
#include <atomic>
#include <memory>
#include <unordered_set>

#include "Kits/Shell/ShellGameKit.h"
#include "Kits/Shell/ShellViewSystem.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Platform/iOS/GameCenter/GameCenterGlue.h"
#include "Runtime/Platform/iOS/GameCenter/GameCenterInternal.h"

namespace
{
// Photo loads finished, shared by friend and user loads.
std::atomic<int32_t> s_PhotoCount{0};
// True while the sign-in screen this layer presented is up.
std::atomic<bool> s_SignInScreenUp{false};

// A photo that arrives together with an error is still used; only a missing one gives the blank
// image, so callers get a picture object even when the load fails.
ManagedObject* PhotoToTexture(const ShellGKImage* photo, const ShellGKError& error)
{
    if (!error.empty() && photo == nullptr)
        return NewBlankUserImage();
    if (photo == nullptr)
        return NewBlankUserImage();
    return PlatformImageToTexture(*photo);
}

// The signal is queued while the records and pictures are sent at once, so scripts hear of the end
// after the data sent before it. Empty results and failed lookups end here too, so for friends the
// argument 1 tells that the load ended, not that it found someone.
void CompleteLoad(bool friends)
{
    if (friends)
        GameCenterQueueAnswer("TriggerFriendsCallbackWrapper", 1);
    else
        GameCenterQueueAnswer("TriggerUsersCallbackWrapper");
}

// The handler may run long after this call returns, so it captures its values by copy. The index
// is the player's place in the list and the only link between the picture and its record.
void LoadUserPhoto(const ShellGKPlayer& player, bool friends, int32_t index, int32_t total)
{
    ShellGK::PlayerLoadPhoto(player, GameCenterHandlerOnMainThread<ShellGKImage>(
        [friends, index, total](const ShellGKImage* photo, const ShellGKError& error) {
        ManagedObject* texture = PhotoToTexture(photo, error);
        GameCenterCallNowWithObject(friends ? "SetFriendImage" : "SetUserImage", texture, index);
        // The count is shared by every load under way: the load whose photo
        // brings it to its own total completes, and the count starts again.
        if (s_PhotoCount.fetch_add(1) + 1 == total)
        {
            s_PhotoCount = 0;
            CompleteLoad(friends);
        }
    }));
}

// Sends the list in two passes: each player's record goes out at once with a blank picture, and
// the photo follows by index when it arrives. The mark function supplies the friend flag, which is
// the only field that depends on how the list was obtained.
void ProcessUsers(const std::vector<ShellGKPlayer>& players, bool friends, const std::function<int32_t(const ShellGKPlayer&)>& mark)
{
    const int32_t total = static_cast<int32_t>(players.size());
    GameCenterCallNow(friends ? "ClearFriends" : "ClearUsers", total);
    for (int32_t i = 0; i < total; ++i)
    {
        const ShellGKPlayer& player = players[static_cast<size_t>(i)];
        GameCenterUserProfileRecord record;
        // A missing alias or identifier goes to scripts as null, not as an empty string.
        record.userName = player.hasAlias ? GameCenterString(player.alias) : nullptr;
        record.userID = player.hasPlayerID ? GameCenterString(player.playerID) : nullptr;
        record.isFriend = mark(player);
        record.image = NewBlankUserImage();
        GameCenterCallNowWithRecord(friends ? "SetFriends" : "SetUser", &record, i);
        // The photo is requested after the record is sent: on the main thread its handler may run
        // at once, and the picture would then reach scripts before the record it belongs to.
        LoadUserPhoto(player, friends, i, total);
    }
    // Without players no photo handler ever runs, so an empty list has to be completed here.
    if (total == 0)
        CompleteLoad(friends);
}

// Marks the users whose identifier is also in the friend list: with users A and B and friends B
// and C, the flags are 0 and 1. Players without an identifier cannot be matched and count as no
// friends.
void ProcessNonFriendUsers(const std::vector<ShellGKPlayer>& users, const std::vector<ShellGKPlayer>& friends)
{
    std::unordered_set<std::string> friendIDs;
    for (const ShellGKPlayer& player : friends)
    {
        if (player.hasPlayerID)
            friendIDs.insert(player.playerID);
    }
    // Capturing the set by reference works because ProcessUsers calls the mark only before it
    // returns, never from a photo handler.
    ProcessUsers(users, false, [&](const ShellGKPlayer& player) {
        return player.hasPlayerID && friendIDs.count(player.playerID) != 0 ? 1 : 0;
    });
}

void LoadUserIDs(const std::vector<std::string>& identifiers, bool friends)
{
    if (identifiers.empty())
        return CompleteLoad(friends);
    ShellGK::LoadPlayersForIdentifiers(identifiers, GameCenterHandlerOnMainThread<std::vector<ShellGKPlayer>>(
        [friends](const std::vector<ShellGKPlayer>* players, const ShellGKError& error) {
        // A failed lookup completes without a ClearFriends or ClearUsers call, so this path sends
        // no list at all.
        if (players == nullptr || !error.empty())
            return CompleteLoad(friends);
        if (friends)
            return ProcessUsers(*players, true, [](const ShellGKPlayer&) { return 1; });
        if (ShellGK::LocalPlayerRespondsToLoadFriendPlayers())
        {
            // The players are valid only during this handler, while the friend list comes in a
            // later one, so they are copied.
            const std::vector<ShellGKPlayer> users = *players;
            ShellGK::LocalPlayerLoadFriendPlayers(GameCenterHandlerOnMainThread<std::vector<ShellGKPlayer>>(
                [users](const std::vector<ShellGKPlayer>* friendPlayers, const ShellGKError&) {
                // If the friend list fails to load, the users are still delivered, all marked as
                // no friends.
                ProcessNonFriendUsers(users, friendPlayers != nullptr ? *friendPlayers : std::vector<ShellGKPlayer>());
            }));
            return;
        }
        ProcessUsers(*players, false, [](const ShellGKPlayer& player) { return player.isFriend ? 1 : 0; });
    }));
}

// Friends come either directly as players or, when the local player lacks that call, as
// identifiers that LoadUserIDs turns into players. A null result is treated as an empty list on
// both ways.
void LoadFriends()
{
    if (ShellGK::LocalPlayerRespondsToLoadFriendPlayers())
    {
        ShellGK::LocalPlayerLoadFriendPlayers(GameCenterHandlerOnMainThread<std::vector<ShellGKPlayer>>(
            [](const std::vector<ShellGKPlayer>* players, const ShellGKError&) {
            ProcessUsers(players != nullptr ? *players : std::vector<ShellGKPlayer>(), true,
                         [](const ShellGKPlayer&) { return 1; });
        }));
        return;
    }
    ShellGK::LocalPlayerLoadFriends(GameCenterHandlerOnMainThread<std::vector<std::string>>(
        [](const std::vector<std::string>* identifiers, const ShellGKError&) {
        LoadUserIDs(identifiers != nullptr ? *identifiers : std::vector<std::string>(), true);
    }));
}

// Success is answered only after the photo load has ended, so the user image is already stored
// when scripts hear of the sign-in. A failed photo stores a blank image and does not turn the
// sign-in into a failure.
void AuthenticationEnded()
{
    if (ShellGK::LocalPlayerIsAuthenticated())
    {
        ShellGK::PlayerLoadPhoto(ShellGK::LocalPlayer(), GameCenterHandlerOnMainThread<ShellGKImage>(
            [](const ShellGKImage* photo, const ShellGKError& error) {
            StoreGameCenterUserImage(PhotoToTexture(photo, error));
            GameCenterQueueAnswer("AuthenticateCallbackWrapper", 1);
        }));
    }
    else
        GameCenterQueueAnswer("AuthenticateCallbackWrapper", 0);
}

// A call with a screen means the user still has to sign in: the screen is shown and no answer is
// sent yet. A call without one ends the attempt, and the outcome is read from the local player's
// state, not from the error.
void AuthenticateHandler(ShellViewController* signInScreen, const ShellGKError&)
{
    if (signInScreen != nullptr)
    {
        s_SignInScreenUp = true;
        if (ShellViewController* root = ShellGetRootViewController())
            root->SetPresentedViewController(signInScreen);
        GameCenterSendFocus(false);
        return;
    }
    // The exchange reads and clears the flag in one step, so focus is given back only if a sign-in
    // screen had taken it.
    if (s_SignInScreenUp.exchange(false))
        GameCenterSendFocus(true);
    AuthenticationEnded();
}
}  // namespace

ManagedString* GameCenterString(const std::string& text) { return ManagedStringFromUtf8(text.c_str()); }

// A null array gives the same empty list as an array without elements. The elements are cast
// unchecked, so the array must hold strings.
std::vector<std::string> GameCenterStringArray(ManagedArray* array)
{
    std::vector<std::string> texts;
    if (array == nullptr)
        return texts;
    const int32_t count = ManagedArrayLength(array);
    for (int32_t i = 0; i < count; ++i)
        texts.push_back(ManagedStringToUtf8(reinterpret_cast<ManagedString*>(ManagedArrayGetReference(array, i))));
    return texts;
}

void GameCenterPlatform_Internal_Authenticate()
{
    if (!GameKitAvailable())
        return GameCenterCallNow("AuthenticateCallbackWrapper", 0);
    if (ShellGK::LocalPlayerIsAuthenticated())
        return GameCenterCallNow("AuthenticateCallbackWrapper", 1);
    if (ShellGK::LocalPlayerRespondsToSetAuthenticateHandler())
        ShellGK::LocalPlayerSetAuthenticateHandler([](ShellViewController* signInScreen, const ShellGKError& error) {
            // Wrapped by hand because GameCenterHandlerOnMainThread would copy the object its
            // pointer leads to, and here the screen itself must be passed on.
            GameCenterRunOnMainThread([signInScreen, error]() { AuthenticateHandler(signInScreen, error); });
        });
    else
        ShellGK::LocalPlayerAuthenticate(GameCenterHandlerOnMainThread(
            [](const ShellGKError& error) { AuthenticateHandler(nullptr, error); }));
}

bool GameCenterPlatform_Internal_Authenticated() { return GameKitAvailable() && ShellGK::LocalPlayerIsAuthenticated(); }

ManagedString* GameCenterPlatform_Internal_UserName()
{
    const ShellGKPlayer& player = ShellGK::LocalPlayer();
    return GameCenterString(GameKitAvailable() && player.hasAlias ? player.alias : std::string());
}

ManagedString* GameCenterPlatform_Internal_UserID()
{
    const ShellGKPlayer& player = ShellGK::LocalPlayer();
    return GameCenterString(GameKitAvailable() && player.hasPlayerID ? player.playerID : std::string());
}

bool GameCenterPlatform_Internal_Underage() { return GameKitAvailable() && ShellGK::LocalPlayerIsUnderage(); }

// A blank image made here is stored as well, so later calls while signed in return that same
// object until another one is stored.
ManagedObject* GameCenterPlatform_Internal_UserImage()
{
    if (GameCenterPlatform_Internal_Authenticated())
    {
        if (ManagedObject* stored = GameCenterStoredUserImage())
            return stored;
    }
    ManagedObject* blank = NewBlankUserImage();
    StoreGameCenterUserImage(blank);
    return blank;
}

void GameCenterPlatform_Internal_LoadFriends()
{
    if (!GameCenterPlatform_Internal_Authenticated())
        return GameCenterCallNow("TriggerFriendsCallbackWrapper", 0);
    LoadFriends();
}

void GameCenterPlatform_Internal_LoadUsers(ManagedArray* identifiers)
{
    const std::vector<std::string> texts = GameCenterStringArray(identifiers);
    // Without the framework a load with identifiers goes to a missing class
    // and never completes; one without completes at once.
    if (!GameKitAvailable() && !texts.empty())
        return;
    LoadUserIDs(texts, false);
}

void ResetGameCenterPlayersForTests()
{
    s_PhotoCount = 0;
    s_SignInScreenUp = false;
}
