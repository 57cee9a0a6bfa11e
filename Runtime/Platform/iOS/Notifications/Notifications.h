// The engine's side of the platform's notifications.
//
// Receiving: the application delegate hands every local notification,
// remote-notification payload, device token and registration error to the
// Engine* entry points below. Notifications are kept in arrival order (the
// newest kReceivedNotificationLimit of each kind: nothing reads them back,
// so the lists do not grow without end); a new device token replaces the
// old; an error without a description is kept as "unknown error". Tokens and
// payloads are never logged.
//
// Objects: the native bodies of the scripting layer's two notification
// classes (QuarnEngine.iOS.LocalNotification and RemoteNotification). Each
// takes the managed object, which keeps the address of its native record in
// its first field: a LocalNotificationHandle (a cell holding the platform
// notification, or null when the platform lacks the local-notification
// class) or a RemoteNotificationRecord. With a handle that holds null, every
// getter answers its default (0, false, null) and every setter does nothing.
// User info converts through PlistConversions.h and raises its
// QuarnException on values it cannot convert.
//
// Main thread: the entry points from the delegate's callbacks, the object
// operations from scripts. Nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Kits/ManagedRuntime/ManagedTypes.h"
#include "Kits/Shell/ShellPropertyList.h"

enum
{
    kReceivedNotificationLimit = 64,
};

struct LocalNotificationHandle
{
    ShellLocalNotification* notification;
};

struct RemoteNotificationRecord
{
    std::string alertBody;
    bool hasAction = true;
    int32_t badge = 0;
    std::string soundName;
    ShellPlistRef userInfo;
};

// --- Receiving ---

void EngineReceiveLocalNotification(const ShellLocalNotification* notification);
void EngineReceiveRemoteNotification(const ShellPlist* payload);
void EngineReceiveDeviceToken(const ShellPlist* token);
void EngineReceiveRegistrationError(const ShellError* error);

// What was received (tests; later readers): the kept records, oldest first.
size_t GetReceivedLocalNotificationCount();
const LocalNotificationHandle* GetReceivedLocalNotification(size_t index);
size_t GetReceivedRemoteNotificationCount();
const RemoteNotificationRecord* GetReceivedRemoteNotification(size_t index);
const ShellPlist* GetRemoteNotificationDeviceToken();
const std::string& GetRemoteNotificationRegistrationError();
// Frees every kept record and forgets the token and the error.
void ClearReceivedNotifications();

// Fills a record from the payload: "aps" sets the alert body (a string
// "alert", or the "body" and "show-view" of an "alert" dictionary), the
// badge and the sound; every other key goes into the user info unconverted.
void ParseRemoteNotificationPayload(const ShellPlist* payload, RemoteNotificationRecord& record);
// A new record filled from a copy of the payload (freed with
// RemoteNotificationDestroy by the managed object that owns it).
RemoteNotificationRecord* NewRemoteNotificationRecord(const ShellPlist* payload);

// --- Calendars ---

enum
{
    kCalendarIdentifierCount = 11,
};
// The platform identifier of the scripting enumeration's index, null when
// the running system lacks it (indexes 7 to 10 below system "4.0") or the
// index is outside 0 to 10.
const char* CalendarIdentifierForIndex(int32_t index);
// The index of the identifier; -1 when it is not in the table.
int32_t CalendarIndexForIdentifier(const char* identifier);

// --- QuarnEngine.iOS.LocalNotification ---

void LocalNotificationInitWrapper(ManagedObject* self);
void LocalNotificationDestroy(ManagedObject* self);
double LocalNotificationGetFireDate(ManagedObject* self);
void LocalNotificationSetFireDate(ManagedObject* self, double secondsSinceReferenceDate);
ManagedString* LocalNotificationGetTimeZone(ManagedObject* self);
void LocalNotificationSetTimeZone(ManagedObject* self, ManagedString* name);
int32_t LocalNotificationGetRepeatInterval(ManagedObject* self);
void LocalNotificationSetRepeatInterval(ManagedObject* self, int32_t units);
int32_t LocalNotificationGetRepeatCalendar(ManagedObject* self);
void LocalNotificationSetRepeatCalendar(ManagedObject* self, int32_t index);
ManagedString* LocalNotificationGetAlertBody(ManagedObject* self);
void LocalNotificationSetAlertBody(ManagedObject* self, ManagedString* text);
ManagedString* LocalNotificationGetAlertAction(ManagedObject* self);
void LocalNotificationSetAlertAction(ManagedObject* self, ManagedString* text);
Bool LocalNotificationGetHasAction(ManagedObject* self);
void LocalNotificationSetHasAction(ManagedObject* self, Bool value);
ManagedString* LocalNotificationGetAlertLaunchImage(ManagedObject* self);
void LocalNotificationSetAlertLaunchImage(ManagedObject* self, ManagedString* text);
int32_t LocalNotificationGetApplicationIconBadgeNumber(ManagedObject* self);
void LocalNotificationSetApplicationIconBadgeNumber(ManagedObject* self, int32_t value);
ManagedString* LocalNotificationGetSoundName(ManagedObject* self);
void LocalNotificationSetSoundName(ManagedObject* self, ManagedString* text);
ManagedString* LocalNotificationGetDefaultSoundName();
ManagedObject* LocalNotificationGetUserInfo(ManagedObject* self);
void LocalNotificationSetUserInfo(ManagedObject* self, ManagedObject* dictionary);

// --- QuarnEngine.iOS.RemoteNotification ---

ManagedString* RemoteNotificationGetAlertBody(ManagedObject* self);
Bool RemoteNotificationGetHasAction(ManagedObject* self);
int32_t RemoteNotificationGetApplicationIconBadgeNumber(ManagedObject* self);
ManagedString* RemoteNotificationGetSoundName(ManagedObject* self);
ManagedObject* RemoteNotificationGetUserInfo(ManagedObject* self);
void RemoteNotificationDestroy(ManagedObject* self);
