/*
 * Pins down who hears which event, and how often, by letting delegates write to a shared log and
 * by counting observers in the notification centre. One test nests delegates in an array and
 * follows them through to their destruction; the other checks that the base class alone registers
 * for no life-cycle event.
 */
#include "Classes/Quarn/RenderPluginDelegate.h"

#include "Classes/Quarn/DisplayManager.h"
#include "Kits/Shell/ShellNotifications.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Writes every event it receives into a shared log with its name.
class LoggingDelegate : public RenderPluginDelegate
{
public:
    // The log is held by reference and must outlive the delegate.
    LoggingDelegate(const char* name, std::vector<std::string>& log, uint32_t events)
        : m_Name(name), m_Log(log), m_Events(events)
    {
    }
    uint32_t AnsweredEvents() const override { return m_Events; }
    void MainDisplayInited(QuarnDisplaySurfaceBase* surface) override
    {
        m_Log.push_back(m_Name + " inited");
        // The base call is what stores the surface and registers the delegate; without it only the
        // array's forwarding would reach it.
        RenderPluginDelegate::MainDisplayInited(surface);
    }
    void OnFrameResolved() override { m_Log.push_back(m_Name + " resolved"); }
    void DidBecomeActive(const ShellNotification&) override { m_Log.push_back(m_Name + " active"); }
    void WillTerminate(const ShellNotification&) override { m_Log.push_back(m_Name + " terminate"); }

private:
    std::string m_Name;
    std::vector<std::string>& m_Log;
    uint32_t m_Events;
};

// Bits 0 to 9, one for each of the ten events.
const uint32_t kAllPluginEvents = 0x3FF;
}

TEST(Shell_RenderPluginDelegate, ANestedDelegateHearsEachLifeCycleEventTwice)
{
    std::vector<std::string> log;
    QuarnDisplaySurfaceBase surface = {};
    {
        LoggingDelegate nested("nested", log, kAllPluginEvents);
        LoggingDelegate silent("silent", log, 0);
        // Declared after its elements, so it is destroyed before them and never holds a dangling
        // pointer.
        RenderPluginArrayDelegate array;
        array.SetDelegateArray(dynamic_array<RenderPluginDelegate*>({&nested, &silent}, kMemDefault));

        array.MainDisplayInited(&surface);
        EXPECT_EQ(array.GetMainDisplaySurface(), &surface);
        EXPECT_EQ(nested.GetMainDisplaySurface(), &surface);
        EXPECT_EQ(silent.GetMainDisplaySurface(), nullptr) << "answers nothing: skipped";
        // The one observer is the nested delegate itself; the silent one was never registered.
        EXPECT_EQ(ShellGetNotificationObserverCount("UIApplicationDidFinishLaunchingNotification"), 1)
            << "the array has no didFinishLaunching:";

        log.clear();
        ShellPostNotification("UIApplicationDidBecomeActiveNotification", nullptr);
        // One entry comes from the delegate's own registration and one from the array's
        // forwarding.
        EXPECT_EQ(log, (std::vector<std::string>{"nested active", "nested active"}));

        log.clear();
        array.OnFrameResolved();
        ShellPostNotification("UIApplicationWillTerminateNotification", nullptr);
        // The resolved event is a direct call on the array and is logged once; the terminate event
        // is posted and arrives by both routes.
        EXPECT_EQ(log, (std::vector<std::string>{"nested resolved", "nested terminate", "nested terminate"}));
    }
    // Destroyed delegates are no longer observers.
    log.clear();
    ShellPostNotification("UIApplicationDidBecomeActiveNotification", nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ShellGetNotificationObserverCount("UIApplicationDidBecomeActiveNotification"), 0);
}

TEST(Shell_RenderPluginDelegate, ThePlainDelegateRegistersOnlyForWhatItAnswers)
{
    RenderPluginDelegate plain;
    QuarnDisplaySurfaceBase surface = {};
    plain.MainDisplayInited(&surface);
    // The base mask holds only bit 0, which matches no row of the life-cycle table. The counts are
    // for the whole process, so observers left by another test would show up here.
    for (const char* name : {"UIApplicationDidFinishLaunchingNotification", "UIApplicationDidBecomeActiveNotification",
                             "UIApplicationWillResignActiveNotification", "UIApplicationDidEnterBackgroundNotification",
                             "UIApplicationWillEnterForegroundNotification", "UIApplicationWillTerminateNotification"})
        EXPECT_EQ(ShellGetNotificationObserverCount(name), 0) << name;
}
