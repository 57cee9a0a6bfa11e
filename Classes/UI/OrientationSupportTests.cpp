// The orientation functions: the orientation a rotation reaches, the
// transforms of the orientations, clamping, and the view notifications'
// registration.
#include "Classes/UI/OrientationSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Classes/Testing/LifeCycleTestSupport.h"
#include "Kits/Shell/ShellNotifications.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
ShellAffineTransform RotationByDegrees(double degrees)
{
    return ShellTransformMakeRotation(degrees * 3.14159265358979323846 / 180.0);
}

// Angles slightly off a quarter turn are included to pin the rounding to whole degrees: 89.6 must
// act as 90, -90.4 as -90 and 0.4 as no turn.
TEST(Shell_OrientationSupport, ARotationTurnsEachOrientationByTheTable)
{
    struct Case
    {
        double degrees;
        // Written out by hand instead of computed, so a mistake in the tables under test cannot
        // repeat itself here.
        int32_t after[4];  // for orientations 1, 2, 3, 4
    };
    const Case cases[] = {
        {0, {1, 2, 3, 4}},       {90, {3, 4, 2, 1}},      {-90, {4, 3, 1, 2}},     {180, {2, 1, 4, 3}},
        {-180, {2, 1, 4, 3}},    {89.6, {3, 4, 2, 1}},    {-90.4, {4, 3, 1, 2}},   {0.4, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        for (int32_t o = 1; o <= 4; ++o)
        {
            EXPECT_EQ(OrientationAfterTransform(o, RotationByDegrees(c.degrees)), c.after[o - 1])
                << c.degrees << " degrees from " << o;
        }
    }
    // The transforms between orientations reach the target.
    for (int32_t from = 1; from <= 4; ++from)
        for (int32_t to = 1; to <= 4; ++to)
            EXPECT_EQ(OrientationAfterTransform(from, TransformBetweenOrientations(from, to)), to) << from << "->" << to;
    // Content turned upside down stays turned by the same amount.
    EXPECT_EQ(OrientationAfterTransform(2, RotationByDegrees(90)), 4);
    // Orientation 4 already stands at -90 degrees; another -90 makes -180, which is orientation 2.
    EXPECT_EQ(OrientationAfterTransform(4, RotationByDegrees(-90)), 2);
}

TEST(Shell_OrientationSupport, NoRotationUnknownOrientationsAndOddAnglesKeepTheOrientation)
{
    // With a and b both 0 the angle is 0, so even orientations outside 1 to 4 come back before the
    // range check and nothing is printed.
    const ShellAffineTransform zero = {0, 0, 0, 0, 0, 0};
    for (int32_t o = 0; o <= 6; ++o)
        EXPECT_EQ(OrientationAfterTransform(o, zero), o) << "no coordinator, no turn";

    lifecycletest::PrintedLines printed;
    EXPECT_EQ(OrientationAfterTransform(5, RotationByDegrees(90)), 5);
    // The sine of -pi comes out as a tiny negative number, so the angle keeps its sign and prints
    // as -180.
    EXPECT_EQ(OrientationAfterTransform(0, RotationByDegrees(-180)), 0);
    EXPECT_EQ(printed.lines, (std::vector<std::string>{"rotation unhandled: 90", "rotation unhandled: -180"}));

    // 45 is no quarter turn, so this takes the assertion path; the text looked for is the
    // condition that the function logs.
    LogCapture log;
    EXPECT_EQ(OrientationAfterTransform(1, RotationByDegrees(45)), 1);
    EXPECT_TRUE(log.Contains("rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180"));
}

TEST(Shell_OrientationSupport, TransformsAndClamping)
{
    struct Case
    {
        int32_t orientation;
        double a, b;
    };
    // Orientations 0 and 7 stand for values outside the range, which get the identity.
    const Case cases[] = {{1, 1, 0}, {2, -1, 0}, {3, 0, 1}, {4, 0, -1}, {0, 1, 0}, {7, 1, 0}};
    for (const Case& c : cases)
    {
        const ShellAffineTransform t = TransformForOrientation(c.orientation);
        EXPECT_NEAR(t.a, c.a, 1e-12) << c.orientation;
        EXPECT_NEAR(t.b, c.b, 1e-12) << c.orientation;
        // A pure rotation has c = -b and d = a, so these two lines rule out scaling or mirroring.
        EXPECT_NEAR(t.c, -c.b, 1e-12) << c.orientation;
        EXPECT_NEAR(t.d, c.a, 1e-12) << c.orientation;
    }
    // From landscape right to landscape left is a half turn.
    const ShellAffineTransform between = TransformBetweenOrientations(3, 4);
    // The tolerance is needed because the sine and cosine of multiples of pi / 2 are not exact in
    // double.
    EXPECT_NEAR(between.a, -1.0, 1e-12);
    EXPECT_NEAR(between.b, 0.0, 1e-12);

    const int32_t clamped[][2] = {{0, 0}, {1, 1}, {4, 4}, {5, 1}, {6, 1}, {-1, -1}};
    for (const auto& c : clamped)
        EXPECT_EQ(ClampOrientation(c[0]), c[1]) << c[0];
}

TEST(Shell_OrientationSupport, OnlyTheHandlersAnObserverHasAreRegisteredAndAllGoTogether)
{
    struct Seen
    {
        static void Record(void* observer, void*) { ++*static_cast<int*>(observer); }
    };
    int count = 0;
    ViewNotificationHandlers handlers;
    handlers.observer = &count;
    handlers.viewDidAppear = &Seen::Record;
    handlers.interfaceDidChangeOrientation = &Seen::Record;
    // Counted relative to what is already registered, as other observers may be present for this
    // name.
    const int before = ShellGetNotificationObserverCount(kQuarnViewDidAppear);
    RegisterViewNotificationHandlers(&handlers);
    EXPECT_EQ(ShellGetNotificationObserverCount(kQuarnViewDidAppear), before + 1);
    // An absolute count: it holds only while nothing else in the process observes this name.
    EXPECT_EQ(ShellGetNotificationObserverCount(kQuarnViewWillAppear), 0);
    PostViewNotification(kQuarnViewDidAppear);
    PostViewNotification(kQuarnViewWillAppear);
    PostViewNotification(kQuarnInterfaceDidChangeOrientation);
    // Three posts but two calls, because there is no handler for viewWillAppear.
    EXPECT_EQ(count, 2);
    UnregisterViewNotificationHandlers(&handlers);
    // The record still holds its handler, so an unchanged count shows that the registration itself
    // is gone.
    PostViewNotification(kQuarnViewDidAppear);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(ShellGetNotificationObserverCount(kQuarnViewDidAppear), before);
}
}  // namespace
