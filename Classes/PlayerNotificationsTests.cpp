/*
 * Feeds the player's engine object a remote notification, a local one, a device token and a
 * registration error, then reads all four back through the global getters, so it covers the path
 * from the delegate's calls to the stored state.
 */
#include <gtest/gtest.h>

#include "Classes/QuarnAppController.h"
#include "Kits/Shell/ShellPropertyList.h"
#include "Runtime/Platform/iOS/Notifications/Notifications.h"

// The player's engine keeps what the application delegate receives.
TEST(Shell_PlayerNotifications, ThePlayersEngineKeepsReceivedNotificationsTokensAndErrors)
{
    // The counts below expect exactly one entry of each kind, so the store has to start empty.
    ClearReceivedNotifications();
    AppControllerEngine& engine = GetPlayerAppControllerEngine();

    ShellPlistRef payload = ShellPlist::Dictionary();
    ShellPlistRef aps = ShellPlist::Dictionary();
    aps->Set(ShellPlist::String("alert"), ShellPlist::String("Your energy is full"));
    payload->Set(ShellPlist::String("aps"), aps);
    engine.ReceiveRemoteNotification(payload.get());
    ShellLocalNotification local;
    local.alertBody = std::string("Daily chest");
    engine.ReceiveLocalNotification(&local);
    ShellPlistRef token = ShellPlist::Data({0xAB, 0xCD});
    engine.ReceiveDeviceToken(token.get());
    ShellError error;
    engine.ReceiveRegistrationError(&error);

    // The counts are asserted, not merely expected, because entry 0 is dereferenced right after
    // them.
    ASSERT_EQ(GetReceivedRemoteNotificationCount(), 1u);
    EXPECT_EQ(GetReceivedRemoteNotification(0)->alertBody, "Your energy is full");
    ASSERT_EQ(GetReceivedLocalNotificationCount(), 1u);
    EXPECT_EQ(*GetReceivedLocalNotification(0)->notification->alertBody, "Daily chest");
    EXPECT_TRUE(ShellPlistEqual(GetRemoteNotificationDeviceToken(), token.get()));
    EXPECT_EQ(GetRemoteNotificationRegistrationError(), "unknown error");
    ClearReceivedNotifications();
}
