/*
 * Turns interface orientation numbers into rotations and back, and connects observers to the view
 * notifications. The two directions have to agree: the angles in TransformForOrientation and the
 * turn tables in OrientationAfterTransform describe the same quarter turns, so a change to one
 * needs the same change in the other. For the notifications, an observer's record serves as the
 * registration key, and a small dispatcher for each name finds the observer's handler through that
 * key when the name is posted.
 */
#include "Classes/UI/OrientationSupport.h"

#include <cmath>

#include "Kits/Shell/ShellNotifications.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/PortableMath.h"

const char* const kQuarnViewDidLayoutSubviews = "kQuarnViewDidLayoutSubviews";
const char* const kQuarnViewDidDisappear = "kQuarnViewDidDisappear";
const char* const kQuarnViewWillDisappear = "kQuarnViewWillDisappear";
const char* const kQuarnViewDidAppear = "kQuarnViewDidAppear";
const char* const kQuarnViewWillAppear = "kQuarnViewWillAppear";
const char* const kQuarnInterfaceWillChangeOrientation = "kQuarnInterfaceWillChangeOrientation";
const char* const kQuarnInterfaceDidChangeOrientation = "kQuarnInterfaceDidChangeOrientation";

// Only the upper end is limited: 5 and 6 become 1, while 0 and -1 pass through unchanged and later
// get the identity transform.
int32_t ClampOrientation(int32_t orientation) { return orientation <= 4 ? orientation : 1; }

int32_t InterfaceOrientationOf(const ShellViewController& controller)
{
    return ClampOrientation(controller.GetInterfaceOrientation());
}

ShellAffineTransform TransformForOrientation(int32_t orientation)
{
    const double pi = 3.14159265358979323846;
    switch (orientation)
    {
        case 2: return ShellTransformMakeRotation(pi);
        case 3: return ShellTransformMakeRotation(pi / 2);
        case 4: return ShellTransformMakeRotation(-pi / 2);
        default: return ShellTransformIdentity();
    }
}

ShellAffineTransform TransformBetweenOrientations(int32_t from, int32_t to)
{
    // Undoing the old rotation first leaves only the difference: from 3 (90 degrees) to 4 (-90)
    // gives -90 - 90 = -180, a half turn.
    return ShellTransformConcat(ShellTransformInvert(TransformForOrientation(from)), TransformForOrientation(to));
}

int32_t OrientationAfterTransform(int32_t orientation, const ShellAffineTransform& transform)
{
    // Single precision as stored by the platform's layer; lround rounds
    // halves away from zero.
    const float angle = PortableAtan2f(static_cast<float>(transform.b), static_cast<float>(transform.a));
    const float degrees = angle * (180.0f / 3.14159265358979323846f);
    // Rounding absorbs the float error of the angle, so 89.6 counts as 90. An all-zero transform
    // gives angle 0 and keeps the orientation.
    const long rotDeg = std::lround(degrees);
    if (rotDeg == 0)
        return orientation;
    // Comes before the range check, so an odd angle is reported as an assertion even when the
    // orientation is out of range too.
    if (rotDeg != 90 && rotDeg != -90 && rotDeg != 180 && rotDeg != -180)
    {
        DebugLog("rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180", 0, __FILE__,
                 __LINE__, kLogModeAssert);
        return orientation;
    }
    // Guards the table lookups below, which are indexed by orientation - 1.
    if (orientation < 1 || orientation > 4)
    {
        PrintConsole("rotation unhandled: %d\n", static_cast<int>(rotDeg));
        return orientation;
    }
    // Entry i is the result for orientation i + 1. Turning 3 (90 degrees) by 90 more gives 180,
    // which is orientation 2, hence kAfter90[2] = 2.
    static const int32_t kAfter90[4] = {3, 4, 2, 1};
    static const int32_t kAfterMinus90[4] = {4, 3, 1, 2};
    static const int32_t kAfter180[4] = {2, 1, 4, 3};
    const int index = orientation - 1;
    if (rotDeg == 90)
        return kAfter90[index];
    if (rotDeg == -90)
        return kAfterMinus90[index];
    // Both 180 and -180 end here, since the sign of a half turn makes no difference to the result.
    return kAfter180[index];
}

void PostViewNotification(const char* name) { ShellPostNotification(name, ShellGetRootViewController()); }

namespace
{
typedef void (*ViewNotificationMember)(void* observer, void* object);

// Each member gets its own instantiation, so a plain function pointer is enough to tell the
// notifications apart.
template <ViewNotificationMember ViewNotificationHandlers::*Member>
void DispatchViewNotification(void* key, const ShellNotification& notification)
{
    // The handler is read from the record at each post, so the null check also covers a member
    // cleared after registration.
    const ViewNotificationHandlers* handlers = static_cast<const ViewNotificationHandlers*>(key);
    if (ViewNotificationMember handler = handlers->*Member)
        handler(handlers->observer, notification.object);
}
}  // namespace

void RegisterViewNotificationHandlers(const ViewNotificationHandlers* handlers)
{
    if (handlers == nullptr)
        return;
    // The cast only fits the key's type; the dispatcher reads the record as const.
    void* key = const_cast<ViewNotificationHandlers*>(handlers);
    struct Row
    {
        const char* name;
        ViewNotificationMember handler;
        ShellNotificationHandler dispatch;
    };
    const Row rows[] = {
        {kQuarnViewDidLayoutSubviews, handlers->viewDidLayoutSubviews,
         &DispatchViewNotification<&ViewNotificationHandlers::viewDidLayoutSubviews>},
        {kQuarnViewDidDisappear, handlers->viewDidDisappear,
         &DispatchViewNotification<&ViewNotificationHandlers::viewDidDisappear>},
        {kQuarnViewWillDisappear, handlers->viewWillDisappear,
         &DispatchViewNotification<&ViewNotificationHandlers::viewWillDisappear>},
        {kQuarnViewDidAppear, handlers->viewDidAppear,
         &DispatchViewNotification<&ViewNotificationHandlers::viewDidAppear>},
        {kQuarnViewWillAppear, handlers->viewWillAppear,
         &DispatchViewNotification<&ViewNotificationHandlers::viewWillAppear>},
        {kQuarnInterfaceWillChangeOrientation, handlers->interfaceWillChangeOrientation,
         &DispatchViewNotification<&ViewNotificationHandlers::interfaceWillChangeOrientation>},
        {kQuarnInterfaceDidChangeOrientation, handlers->interfaceDidChangeOrientation,
         &DispatchViewNotification<&ViewNotificationHandlers::interfaceDidChangeOrientation>},
    };
    for (const Row& row : rows)
        if (row.handler != nullptr)
            ShellAddNotificationObserver(key, row.name, row.dispatch);
}

void UnregisterViewNotificationHandlers(const ViewNotificationHandlers* handlers)
{
    if (handlers != nullptr)
        ShellRemoveNotificationObserver(const_cast<ViewNotificationHandlers*>(handlers));
}
