#pragma once

// Orientation helpers shared by the game view, the view controllers and the
// launch screen: clamping the platform's orientation values, the transform
// of each interface orientation and between two of them, the orientation
// reached by a rotation transform, and the view notifications the base
// controller posts. Orientations: 1 portrait, 2 portrait upside down,
// 3 landscape right, 4 landscape left.
//
// Main thread only.

#include <cstdint>

#include "Kits/Shell/ShellViewSystem.h"

class ShellViewController;

// o when o is at most 4, else 1 (face up and face down become portrait).
int32_t ClampOrientation(int32_t orientation);
// The controller's interface orientation, clamped.
int32_t InterfaceOrientationOf(const ShellViewController& controller);
// 2 -> rotation by pi, 3 -> pi/2, 4 -> -pi/2, anything else -> identity.
ShellAffineTransform TransformForOrientation(int32_t orientation);
// The inverse of the from-orientation's transform, then the to-orientation's.
ShellAffineTransform TransformBetweenOrientations(int32_t from, int32_t to);
// The orientation reached from o by the transform's rotation: the angle
// atan2(b, a) in single precision, in whole degrees (halves away from zero);
// 0 keeps o; 90, -90 and +-180 turn it. An o outside 1..4 prints
// "rotation unhandled: %d\n" with the angle and is kept; any other angle is
// a broken precondition (reported as an assertion; o is kept).
int32_t OrientationAfterTransform(int32_t orientation, const ShellAffineTransform& transform);

// The view notifications.
extern const char* const kQuarnViewDidLayoutSubviews;
extern const char* const kQuarnViewDidDisappear;
extern const char* const kQuarnViewWillDisappear;
extern const char* const kQuarnViewDidAppear;
extern const char* const kQuarnViewWillAppear;
extern const char* const kQuarnInterfaceWillChangeOrientation;
extern const char* const kQuarnInterfaceDidChangeOrientation;

// Posts the name with the window's root view controller as object.
void PostViewNotification(const char* name);

// The handlers an observer may have for the view notifications (null: it
// does not answer that one).
struct ViewNotificationHandlers
{
    void* observer = nullptr;
    void (*viewDidLayoutSubviews)(void* observer, void* object) = nullptr;
    void (*viewDidDisappear)(void* observer, void* object) = nullptr;
    void (*viewWillDisappear)(void* observer, void* object) = nullptr;
    void (*viewDidAppear)(void* observer, void* object) = nullptr;
    void (*viewWillAppear)(void* observer, void* object) = nullptr;
    void (*interfaceWillChangeOrientation)(void* observer, void* object) = nullptr;
    void (*interfaceDidChangeOrientation)(void* observer, void* object) = nullptr;
};
// Adds the handlers' observer for every name it has a handler for; the
// record is the registration's key and must outlive it.
void RegisterViewNotificationHandlers(const ViewNotificationHandlers* handlers);
// Removes the registration from all seven names.
void UnregisterViewNotificationHandlers(const ViewNotificationHandlers* handlers);
