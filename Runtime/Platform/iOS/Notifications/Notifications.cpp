/*
 * Takes in what the platform reports about notifications and does the native work behind the
 * scripts' notification objects. The two sides keep separate records. Incoming data is deep-copied
 * into one process-wide store, whose two lists are trimmed after each arrival; script calls
 * instead find their record through the native field of the managed object passed as self. A local
 * object gets its handle from LocalNotificationInitWrapper, and until that has run its setters
 * have no effect. A remote object needs a record from NewRemoteNotificationRecord placed in its
 * field by the caller. Repeat calendars are stored as identifier strings and translated to and
 * from script indexes on each call.
 */
#include "Runtime/Platform/iOS/Notifications/Notifications.h"

#include <cctype>
#include <cstring>
#include <deque>

#include "Kits/Shell/ShellAutoreleasePool.h"
#include "Kits/Shell/ShellDevice.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Platform/iOS/Notifications/PlistConversions.h"

namespace
{
// Never destroyed: the records may be reached until the process ends.
struct ReceivedNotifications
{
    // Both lists own their raw pointers, and a deque does not free what it points to. Code that
    // removes an entry must free it first, as Trim and ClearReceivedNotifications do.
    std::deque<LocalNotificationHandle*> local;
    std::deque<RemoteNotificationRecord*> remote;
    // Null until a token arrives, and null again after a null token or a clear.
    ShellPlistRef deviceToken;
    // Empty until the first error. A token that arrives later does not reset it, so text here does
    // not mean that the latest registration failed.
    std::string registrationError;
};

// Built on first use, so a callback that comes early finds the store ready whatever the order of
// static initialisation.
ReceivedNotifications& Received()
{
    static ReceivedNotifications* s_Received = new ReceivedNotifications();
    return *s_Received;
}

// The handle owns its notification, so both go together. A handle whose notification is null is
// valid input, since deleting null does nothing.
void FreeHandle(LocalNotificationHandle* handle)
{
    if (handle == nullptr)
        return;
    delete handle->notification;
    delete handle;
}

// --- Calendars ---

const char* const kCalendarIdentifiers[kCalendarIdentifierCount] = {
    "NSGregorianCalendar", "NSBuddhistCalendar",        "NSChineseCalendar", "NSHebrewCalendar",
    "NSIslamicCalendar",   "NSIslamicCivilCalendar",    "NSJapaneseCalendar", "NSRepublicOfChinaCalendar",
    "NSPersianCalendar",   "NSIndianCalendar",          "NSISO8601Calendar",
};
// Serves as a count too: below "4.0" the usable indexes are 0 to 6, which is seven entries. This
// works because the later calendars sit at the end of the table, so reordering the table would
// break it.
const int32_t kFirstCalendarOfSystem40 = 7;

// How many identifiers the running system has: all eleven from "4.0" on.
// Read again when the emulated device changes.
int32_t AvailableCalendarCount()
{
    static uint32_t s_ProfileVersion = 0;
    static int32_t s_Count = -1;
    const uint32_t profileVersion = ShellGetDeviceProfileVersion();
    // The test for a negative count forces the first computation even if the profile version
    // happens to equal the initial 0. Afterwards the version strings are compared again just when
    // the profile version has moved.
    if (s_Count < 0 || profileVersion != s_ProfileVersion)
    {
        s_ProfileVersion = profileVersion;
        s_Count = ShellCompareVersions(ShellGetSystemVersion(), "4.0") >= 0 ? kCalendarIdentifierCount : kFirstCalendarOfSystem40;
    }
    return s_Count;
}

// --- Objects ---

LocalNotificationHandle* HandleOf(ManagedObject* self)
{
    // The field is an untyped address, so the cast is right only for a LocalNotification object.
    // Passing a remote object here would read its record as a handle.
    return self != nullptr ? static_cast<LocalNotificationHandle*>(ManagedObjectGetNative(self)) : nullptr;
}

// Null covers three cases at once: no managed object, no handle yet (or one already destroyed),
// and a handle without a platform notification. The getters and setters below need just this one
// check.
ShellLocalNotification* NotificationOf(ManagedObject* self)
{
    LocalNotificationHandle* handle = HandleOf(self);
    return handle != nullptr ? handle->notification : nullptr;
}

RemoteNotificationRecord* RecordOf(ManagedObject* self)
{
    return self != nullptr ? static_cast<RemoteNotificationRecord*>(ManagedObjectGetNative(self)) : nullptr;
}

ManagedString* ToManagedString(const std::optional<std::string>& text)
{
    // An unset property becomes a null managed string, while a set but empty one still goes
    // through the conversion.
    return text.has_value() ? ManagedStringFromUtf8(text->c_str()) : nullptr;
}

std::optional<std::string> FromManagedString(ManagedString* text)
{
    // Null turns into "no value" and not into empty text, which is how a script clears a property
    // by assigning null.
    if (IsNullManagedString(text))
        return std::nullopt;
    return ManagedStringArgToUtf8(text);
}

// The string property of the notification in the handle, if any.
ManagedString* GetText(ManagedObject* self, std::optional<std::string> ShellLocalNotification::*member)
{
    ShellLocalNotification* notification = NotificationOf(self);
    return notification != nullptr ? ToManagedString(notification->*member) : nullptr;
}

// The member pointer selects which optional string to write, so the text properties share one rule
// for null. The time zone has its own setter because its name must be looked up first.
void SetText(ManagedObject* self, std::optional<std::string> ShellLocalNotification::*member, ManagedString* text)
{
    if (ShellLocalNotification* notification = NotificationOf(self))
        notification->*member = FromManagedString(text);
}

// Drops from the front, where the oldest entry is, so the one just appended survives. With a limit
// of 64, receiving 70 notifications numbered 0 to 69 leaves 6 to 69.
void Trim(std::deque<LocalNotificationHandle*>& list)
{
    while (list.size() > kReceivedNotificationLimit)
    {
        FreeHandle(list.front());
        list.pop_front();
    }
}

void Trim(std::deque<RemoteNotificationRecord*>& list)
{
    while (list.size() > kReceivedNotificationLimit)
    {
        delete list.front();
        list.pop_front();
    }
}
}  // namespace

// --- Receiving ---

void EngineReceiveLocalNotification(const ShellLocalNotification* notification)
{
    if (notification == nullptr)
        return;
    LocalNotificationHandle* handle = new LocalNotificationHandle{new ShellLocalNotification(*notification)};
    // Copying the struct copies just the reference to the user info. Without the deep copy, a
    // later change by the sender would show up in the kept notification.
    if (handle->notification->userInfo != nullptr)
        handle->notification->userInfo = handle->notification->userInfo->DeepCopy();
    Received().local.push_back(handle);
    Trim(Received().local);
}

void EngineReceiveRemoteNotification(const ShellPlist* payload)
{
    if (payload == nullptr)
        return;
    // The record is built from its own copy of the payload. A payload that is not a dictionary
    // still adds an entry, one that holds the defaults.
    Received().remote.push_back(NewRemoteNotificationRecord(payload));
    Trim(Received().remote);
}

void EngineReceiveDeviceToken(const ShellPlist* token)
{
    // A null token is not ignored: it wipes the one kept before.
    Received().deviceToken = token != nullptr ? token->DeepCopy() : nullptr;
}

void EngineReceiveRegistrationError(const ShellError* error)
{
    if (error != nullptr && error->localizedDescription.has_value())
        Received().registrationError = *error->localizedDescription;
    else
        Received().registrationError = "unknown error";
}

size_t GetReceivedLocalNotificationCount() { return Received().local.size(); }

// The pointer is borrowed. It stays good while newer entries arrive, until its own entry is
// trimmed or the store is cleared. An index past the end gives null.
const LocalNotificationHandle* GetReceivedLocalNotification(size_t index)
{
    return index < Received().local.size() ? Received().local[index] : nullptr;
}

size_t GetReceivedRemoteNotificationCount() { return Received().remote.size(); }

const RemoteNotificationRecord* GetReceivedRemoteNotification(size_t index)
{
    return index < Received().remote.size() ? Received().remote[index] : nullptr;
}

const ShellPlist* GetRemoteNotificationDeviceToken() { return Received().deviceToken.get(); }

// Returns the live string and not a snapshot, so a caller that holds the reference sees the next
// error's text.
const std::string& GetRemoteNotificationRegistrationError() { return Received().registrationError; }

void ClearReceivedNotifications()
{
    ReceivedNotifications& received = Received();
    // The objects are freed before the lists are emptied, since clearing a deque of pointers would
    // lose the addresses. Pointers handed out by the getters above must not be used after this.
    for (LocalNotificationHandle* handle : received.local)
        FreeHandle(handle);
    for (RemoteNotificationRecord* record : received.remote)
        delete record;
    received.local.clear();
    received.remote.clear();
    received.deviceToken = nullptr;
    received.registrationError.clear();
}

void ParseRemoteNotificationPayload(const ShellPlist* payload, RemoteNotificationRecord& record)
{
    // Starting from a fresh record removes anything left from earlier use. It also fixes the
    // result for a null or non-dictionary payload: empty texts, badge 0, action true and null user
    // info.
    record = RemoteNotificationRecord();
    if (payload == nullptr || !payload->IsDictionary())
        return;
    for (const auto& entry : payload->entries)
    {
        const ShellPlist* key = entry.first.get();
        const ShellPlist* value = entry.second.get();
        if (key != nullptr && key->kind == ShellPlistKind::kString && key->text == "aps")
        {
            // An "aps" that is not a dictionary is skipped whole. It changes no field and does not
            // appear in the user info either.
            if (value == nullptr || !value->IsDictionary())
                continue;
            if (ShellPlistRef alert = value->Get("alert"))
            {
                if (alert->IsDictionary())
                {
                    if (ShellPlistRef body = alert->Get("body"))
                        record.alertBody = body->Utf8Text();
                    // The action flag changes only through this key. An alert given as plain text,
                    // or a dictionary without "show-view", leaves it true.
                    if (ShellPlistRef showView = alert->Get("show-view"))
                        record.hasAction = showView->BoolValue();
                }
                else
                    record.alertBody = alert->Utf8Text();
            }
            // The value need not be stored as a number: IntegerValue also reads text, so a badge
            // of "12" gives 12. An absent badge stays 0, the same as an explicit zero.
            if (ShellPlistRef badge = value->Get("badge"))
                record.badge = static_cast<int32_t>(badge->IntegerValue());
            if (ShellPlistRef sound = value->Get("sound"))
                record.soundName = sound->Utf8Text();
            continue;
        }
        // Created on the first key other than "aps", so null means that the payload had no extra
        // keys.
        if (record.userInfo == nullptr)
            record.userInfo = ShellPlist::Dictionary();
        // Key and value are shared with the payload and not copied. A caller that goes on changing
        // the payload must parse a copy, as NewRemoteNotificationRecord does.
        record.userInfo->Set(entry.first, entry.second);
    }
}

RemoteNotificationRecord* NewRemoteNotificationRecord(const ShellPlist* payload)
{
    RemoteNotificationRecord* record = new RemoteNotificationRecord();
    if (payload != nullptr)
    {
        // The local reference to the copy ends with this block, but the extra values live on
        // because the record's user info refers to them. A null payload skips this and gives a
        // record of defaults.
        ShellPlistRef copy = payload->DeepCopy();
        ParseRemoteNotificationPayload(copy.get(), *record);
    }
    return record;
}

// --- Calendars ---

const char* CalendarIdentifierForIndex(int32_t index)
{
    // Bounded by what the running system offers and not by the table size: index 8 gives null
    // under "3.2" and "NSPersianCalendar" under "9.0".
    if (index < 0 || index >= AvailableCalendarCount())
        return nullptr;
    return kCalendarIdentifiers[index];
}

int32_t CalendarIndexForIdentifier(const char* identifier)
{
    if (identifier == nullptr)
        return -1;
    // Searching only the available part keeps this the inverse of CalendarIndexForIdentifier's
    // counterpart above: an identifier that cannot be set on this system is not found either.
    const int32_t count = AvailableCalendarCount();
    for (int32_t i = 0; i < count; ++i)
    {
        if (std::strcmp(kCalendarIdentifiers[i], identifier) == 0)
            return i;
    }
    return -1;
}

// --- QuarnEngine.iOS.LocalNotification ---

void LocalNotificationInitWrapper(ManagedObject* self)
{
    if (self == nullptr)
        return;
    // Frees a handle from an earlier call, so initialising twice does not leak. The native field
    // must therefore be null or hold a handle on entry.
    LocalNotificationDestroy(self);
    // The handle is made even if the class is absent. Its null notification is what turns the
    // later getters and setters into harmless defaults.
    LocalNotificationHandle* handle = new LocalNotificationHandle{nullptr};
    if (ShellClassExists("UILocalNotification"))
        handle->notification = new ShellLocalNotification();
    ManagedObjectSetNative(self, handle);
}

void LocalNotificationDestroy(ManagedObject* self)
{
    LocalNotificationHandle* handle = HandleOf(self);
    if (handle == nullptr)
        return;
    FreeHandle(handle);
    // Clearing the field makes a second call return early instead of freeing the handle again.
    ManagedObjectSetNative(self, nullptr);
}

double LocalNotificationGetFireDate(ManagedObject* self)
{
    ShellLocalNotification* notification = NotificationOf(self);
    // 0.0 stands both for "no date" and for a date set to 0.0; the result does not tell them
    // apart.
    return notification != nullptr && notification->fireDate.has_value() ? *notification->fireDate : 0.0;
}

// Stores whatever it is given, so passing 0.0 sets a date and does not clear it.
void LocalNotificationSetFireDate(ManagedObject* self, double secondsSinceReferenceDate)
{
    if (ShellLocalNotification* notification = NotificationOf(self))
        notification->fireDate = secondsSinceReferenceDate;
}

ManagedString* LocalNotificationGetTimeZone(ManagedObject* self)
{
    return GetText(self, &ShellLocalNotification::timeZone);
}

void LocalNotificationSetTimeZone(ManagedObject* self, ManagedString* name)
{
    ShellLocalNotification* notification = NotificationOf(self);
    if (notification == nullptr)
        return;
    if (IsNullManagedString(name))
    {
        notification->timeZone.reset();
        return;
    }
    // A name the system does not know makes no time zone.
    notification->timeZone = ShellTimeZoneNamed(ManagedStringArgToUtf8(name).c_str());
}

int32_t LocalNotificationGetRepeatInterval(ManagedObject* self)
{
    ShellLocalNotification* notification = NotificationOf(self);
    // The bits pass through uint32_t in both directions. A script value of -1 is stored as
    // 0xFFFFFFFF and reads back as -1, without being sign-extended if the field is wider than 32
    // bits.
    return notification != nullptr ? static_cast<int32_t>(static_cast<uint32_t>(notification->repeatInterval)) : 0;
}

void LocalNotificationSetRepeatInterval(ManagedObject* self, int32_t units)
{
    if (ShellLocalNotification* notification = NotificationOf(self))
        notification->repeatInterval = static_cast<uint32_t>(units);
}

int32_t LocalNotificationGetRepeatCalendar(ManagedObject* self)
{
    ShellLocalNotification* notification = NotificationOf(self);
    // A missing notification is treated like one without a repeat calendar: both fall back to the
    // device's current calendar.
    const char* identifier = notification != nullptr && notification->repeatCalendar.has_value() ? notification->repeatCalendar->c_str()
                                                                                                  : ShellCurrentCalendarIdentifier();
    const int32_t index = CalendarIndexForIdentifier(identifier);
    // An identifier that this system's part of the table lacks reads as 0, the Gregorian index. A
    // calendar set as 8 under "9.0" would read as 0 once the system is "3.2".
    return index >= 0 ? index : 0;
}

void LocalNotificationSetRepeatCalendar(ManagedObject* self, int32_t index)
{
    ShellLocalNotification* notification = NotificationOf(self);
    if (notification == nullptr || index < 0 || index >= kCalendarIdentifierCount)
        return;
    // The second filter, after the fixed range. Index 7 under "3.2" passes the range check but has
    // no identifier here, so the earlier calendar stays in place.
    if (const char* identifier = CalendarIdentifierForIndex(index))
        notification->repeatCalendar = std::string(identifier);
}

ManagedString* LocalNotificationGetAlertBody(ManagedObject* self) { return GetText(self, &ShellLocalNotification::alertBody); }
void LocalNotificationSetAlertBody(ManagedObject* self, ManagedString* text) { SetText(self, &ShellLocalNotification::alertBody, text); }
ManagedString* LocalNotificationGetAlertAction(ManagedObject* self) { return GetText(self, &ShellLocalNotification::alertAction); }
void LocalNotificationSetAlertAction(ManagedObject* self, ManagedString* text) { SetText(self, &ShellLocalNotification::alertAction, text); }

Bool LocalNotificationGetHasAction(ManagedObject* self)
{
    ShellLocalNotification* notification = NotificationOf(self);
    return Bool::From(notification != nullptr && notification->hasAction);
}

void LocalNotificationSetHasAction(ManagedObject* self, Bool value)
{
    if (ShellLocalNotification* notification = NotificationOf(self))
        notification->hasAction = value.IsTrue();
}

ManagedString* LocalNotificationGetAlertLaunchImage(ManagedObject* self)
{
    return GetText(self, &ShellLocalNotification::alertLaunchImage);
}

void LocalNotificationSetAlertLaunchImage(ManagedObject* self, ManagedString* text)
{
    SetText(self, &ShellLocalNotification::alertLaunchImage, text);
}

int32_t LocalNotificationGetApplicationIconBadgeNumber(ManagedObject* self)
{
    ShellLocalNotification* notification = NotificationOf(self);
    return notification != nullptr ? static_cast<int32_t>(notification->applicationIconBadgeNumber) : 0;
}

void LocalNotificationSetApplicationIconBadgeNumber(ManagedObject* self, int32_t value)
{
    if (ShellLocalNotification* notification = NotificationOf(self))
        notification->applicationIconBadgeNumber = value;
}

ManagedString* LocalNotificationGetSoundName(ManagedObject* self) { return GetText(self, &ShellLocalNotification::soundName); }
void LocalNotificationSetSoundName(ManagedObject* self, ManagedString* text) { SetText(self, &ShellLocalNotification::soundName, text); }

ManagedString* LocalNotificationGetDefaultSoundName()
{
    const char* name = ShellLocalNotificationDefaultSoundName();
    return name != nullptr ? ManagedStringFromUtf8(name) : nullptr;
}

ManagedObject* LocalNotificationGetUserInfo(ManagedObject* self)
{
    ShellLocalNotification* notification = NotificationOf(self);
    if (notification == nullptr)
        return nullptr;
    // A notification without user info still goes to the converter, which gives scripts an empty
    // table. The null above is kept for the case of no notification.
    return PlatformDictionaryToHashtable(notification->userInfo.get());
}

void LocalNotificationSetUserInfo(ManagedObject* self, ManagedObject* dictionary)
{
    ShellLocalNotification* notification = NotificationOf(self);
    if (notification == nullptr)
        return;
    ShellAutoreleasePool pool;
    // Converted whole before it replaces the old dictionary: a raise keeps it.
    ShellPlistRef userInfo = ManagedDictionaryToPlatform(dictionary);
    notification->userInfo = userInfo;
}

// --- QuarnEngine.iOS.RemoteNotification ---

ManagedString* RemoteNotificationGetAlertBody(ManagedObject* self)
{
    RemoteNotificationRecord* record = RecordOf(self);
    // Unlike the local getters, missing text reads as an empty string and not as null.
    return ManagedStringFromUtf8(record != nullptr ? record->alertBody.c_str() : "");
}

Bool RemoteNotificationGetHasAction(ManagedObject* self)
{
    RemoteNotificationRecord* record = RecordOf(self);
    return Bool::From(record != nullptr && record->hasAction);
}

int32_t RemoteNotificationGetApplicationIconBadgeNumber(ManagedObject* self)
{
    RemoteNotificationRecord* record = RecordOf(self);
    return record != nullptr ? record->badge : 0;
}

ManagedString* RemoteNotificationGetSoundName(ManagedObject* self)
{
    RemoteNotificationRecord* record = RecordOf(self);
    return ManagedStringFromUtf8(record != nullptr ? record->soundName.c_str() : "");
}

ManagedObject* RemoteNotificationGetUserInfo(ManagedObject* self)
{
    RemoteNotificationRecord* record = RecordOf(self);
    return PlatformDictionaryToHashtable(record != nullptr ? record->userInfo.get() : nullptr);
}

// For records owned by a managed object. Those in the received list belong to that list, so
// attaching one to an object would free it twice.
void RemoteNotificationDestroy(ManagedObject* self)
{
    RemoteNotificationRecord* record = RecordOf(self);
    if (record == nullptr)
        return;
    delete record;
    ManagedObjectSetNative(self, nullptr);
}
