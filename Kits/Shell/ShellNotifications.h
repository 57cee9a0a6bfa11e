#pragma once

// The application's notification centre: observers register for a
// notification name (any sender) and are called, in registration order,
// when the host or the shell posts it. The application life-cycle names
// are the platform's ("UIApplicationDidBecomeActiveNotification", ...).
//
// Main thread only.

struct ShellNotification
{
    const char* name;
    void* object;
};

typedef void (*ShellNotificationHandler)(void* observer, const ShellNotification& notification);

// An observer may register for several names, and for one name once per
// handler.
void ShellAddNotificationObserver(void* observer, const char* name, ShellNotificationHandler handler);
// Removes every registration of the observer.
void ShellRemoveNotificationObserver(void* observer);
void ShellPostNotification(const char* name, void* object);
int ShellGetNotificationObserverCount(const char* name);
