// The on-screen keyboard from a script's side, against the shell's keyboard
// stand-in, which the headless host's script types into frame by frame.
#include "Runtime/ScriptingAPI/TouchScreenKeyboardBindings.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/HeadlessHost.h"
#include "Kits/Shell/ShellKeyboard.h"
#include "Runtime/Core/Threads/MainThreadCallQueue.h"
#include "Runtime/Player/Services/ShellServices.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/TouchScreenKeyboard.h"

using apitest::RaisedBy;
using QuarnEngine::TouchScreenKeyboard;
using QuarnEngine::TouchScreenKeyboardType;

namespace
{
// The shell's keyboard functions over the stand-in, as the player installs
// them.
ShellKeyboardServices StandInServices()
{
    // Each function looks the keyboard up when it is called and keeps no pointer to it. The show
    // function packs its loose arguments into one request and turns null strings into empty ones,
    // because std::string cannot be built from a null pointer.
    ShellKeyboardServices services;
    services.show = [](int32_t type, int32_t autocorrection, bool multiLine, bool secure, bool alert, const char* text,
                       const char* placeholder) {
        ShellKeyboardRequest request;
        request.type = type;
        request.autocorrection = autocorrection;
        request.multiLine = multiLine;
        request.secure = secure;
        request.alert = alert;
        request.text = text != nullptr ? text : "";
        request.placeholder = placeholder != nullptr ? placeholder : "";
        ShellGetKeyboard().Show(request);
    };
    services.resetVisibleState = [] { ShellGetKeyboard().ResetVisibleState(); };
    services.showNow = [] { ShellGetKeyboard().ShowNow(); };
    services.hide = [] { ShellGetKeyboard().Hide(); };
    services.setText = [](const char* text) { ShellGetKeyboard().SetText(text); };
    services.getText = [] { return ShellGetKeyboard().GetText(); };
    services.isActive = [] { return ShellGetKeyboard().IsActive(); };
    services.isDone = [] { return ShellGetKeyboard().IsDone(); };
    services.isCanceled = [] { return ShellGetKeyboard().IsCanceled(); };
    services.setInputHidden = [](bool hidden) { ShellGetKeyboard().SetInputHidden(hidden); };
    return services;
}

// Used by the last test only when no platform call is registered yet. 8 is one of the numbers that
// test lists as touch platforms.
int32_t PlatformOfThisPlayer()
{
    return 8;
}

// Gives each test a freshly reset keyboard behind the shell services, and counts records relative
// to the start of the test.
class ScriptingAPI_TouchScreenKeyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
        ShellGetKeyboard().Reset();
        SetShellKeyboardServices(StandInServices());
        // Records left alive by earlier tests are part of this number, and NewRecords subtracts
        // it, so a leak elsewhere does not fail the tests here.
        m_Records = GetLiveTouchScreenKeyboardRecordCount();
    }
    void TearDown() override
    {
        // The services are removed before the keyboard is reset, so nothing reaches it through
        // them between tests.
        ClearShellKeyboardServices();
        ShellGetKeyboard().Reset();
    }

    static ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }
    static std::string Of(ManagedString* text) { return mr::StringToUtf8(text); }
    static Bool B(bool value) { return Bool::From(value); }
    static TouchScreenKeyboard* OpenDefault(const char* text)
    {
        return TouchScreenKeyboard::Open(Text(text), TouchScreenKeyboardType::Default, B(true), B(false));
    }
    int32_t NewRecords() const { return GetLiveTouchScreenKeyboardRecordCount() - m_Records; }

private:
    int32_t m_Records = 0;
};
}  // namespace

TEST_F(ScriptingAPI_TouchScreenKeyboard, OpenPreparesTheShellsKeyboardAndTheNextRepaintShowsIt)
{
    ShellKeyboard& shell = ShellGetKeyboard();
    // The longest form of Open, with autocorrection, secure and alert on and multiline off. The
    // mixed flags would expose two arguments swapped on the way, if one of them were multiline.
    TouchScreenKeyboard* keyboard = TouchScreenKeyboard::Open(Text("1234"), TouchScreenKeyboardType::NumberPad, B(true), B(false), B(true),
                                                              B(true), Text("PIN"));
    ASSERT_NE(nullptr, keyboard->m_Ptr);
    EXPECT_EQ(1, NewRecords());
    // The object's first field is the record itself, so the test can read it directly and then
    // compare the shell's request with the same values.
    const TouchScreenKeyboardRecord* record = static_cast<const TouchScreenKeyboardRecord*>(keyboard->m_Ptr);
    EXPECT_EQ(4, record->keyboardType);
    EXPECT_EQ("PIN", record->placeholder);
    EXPECT_TRUE(record->autocorrection && record->secure && record->alert);
    EXPECT_FALSE(record->multiline);
    const ShellKeyboardRequest& request = shell.GetRequest();
    EXPECT_EQ(4, request.type);
    EXPECT_EQ(1, request.autocorrection);
    EXPECT_TRUE(request.secure && request.alert);
    EXPECT_EQ("1234", request.text);
    EXPECT_EQ("PIN", request.placeholder);

    // Active while it opens; shown by the shell's next repaint, once.
    EXPECT_TRUE(keyboard->get_active().IsTrue());
    // Opening already counts as active, so a script that polls right after Open does not take the
    // keyboard for closed.
    EXPECT_EQ(ShellKeyboard::kOpening, shell.GetVisibleState());
    EXPECT_TRUE(IsKeyboardShowRequested());
    // Plays the part of the shell's repaint. It shows the keyboard and also clears the request, so
    // a later repaint has nothing left to show.
    EngineFlushKeyboardRequest();
    EXPECT_EQ(ShellKeyboard::kShown, shell.GetVisibleState());
    EXPECT_FALSE(IsKeyboardShowRequested());

    // The shorter forms: not secure, no alert, an empty placeholder.
    TouchScreenKeyboard* url = TouchScreenKeyboard::Open(Text(""), TouchScreenKeyboardType::URL, B(false), B(true), B(true));
    EXPECT_TRUE(shell.GetRequest().secure);
    EXPECT_FALSE(shell.GetRequest().alert);
    EXPECT_EQ("", shell.GetRequest().placeholder);
    EXPECT_TRUE(shell.GetRequest().multiLine);
    TouchScreenKeyboard* plain = OpenDefault("x");
    EXPECT_FALSE(shell.GetRequest().secure);
    EXPECT_FALSE(shell.GetRequest().multiLine);
    EXPECT_EQ(0, shell.GetRequest().type);
    EXPECT_EQ("x", shell.GetRequest().text);
    // Three objects hold three records although the shell has one keyboard, so each needs its own
    // Destroy before the count returns to 0.
    for (TouchScreenKeyboard* made : {keyboard, url, plain})
        made->Destroy();
    EXPECT_EQ(0, NewRecords());
}

TEST_F(ScriptingAPI_TouchScreenKeyboard, EveryKeyboardObjectReadsTheOneKeyboardUntilItIsDestroyed)
{
    HeadlessHost host(HeadlessHostConfig{});
    // Each step names a frame, an action and its text. Nothing happens until the test delivers
    // that frame, so the checks can stand between the steps.
    const HeadlessKeyboardStep steps[] = {
        {2, kHeadlessKeyboardType, "Ada"},
        {3, kHeadlessKeyboardDone, nullptr},
        {5, kHeadlessKeyboardType, " Lovelace"},
        {6, kHeadlessKeyboardCancel, nullptr},
    };
    host.ScriptKeyboard(steps, sizeof(steps) / sizeof(steps[0]));

    TouchScreenKeyboard* first = OpenDefault("");
    TouchScreenKeyboard* second = OpenDefault("");
    // One flush serves both objects: the request is for the shared keyboard, not for the object
    // that opened it.
    EngineFlushKeyboardRequest();
    host.DeliverInputForFrame(2);
    EXPECT_EQ("Ada", Of(first->get_text()));
    EXPECT_EQ("Ada", Of(second->get_text()));
    EXPECT_FALSE(first->get_done().IsTrue());
    host.DeliverInputForFrame(3);
    // Done ends the active state for both objects and is not a cancel, so the text typed so far
    // stays readable.
    EXPECT_TRUE(first->get_done().IsTrue());
    EXPECT_TRUE(second->get_done().IsTrue());
    EXPECT_FALSE(first->get_active().IsTrue());
    EXPECT_FALSE(first->get_wasCanceled().IsTrue());

    // Destroyed: nothing to read, while the other still reads the shell.
    second->Destroy();
    EXPECT_EQ(nullptr, second->m_Ptr);
    // One record is left, that of the first object.
    EXPECT_EQ(1, NewRecords());
    EXPECT_EQ("", Of(second->get_text()));
    EXPECT_FALSE(second->get_done().IsTrue());
    EXPECT_EQ("Ada", Of(first->get_text()));
    // The second Destroy finds the field already cleared and does nothing.
    second->Destroy();
    // What a destroyed keyboard is told changes nothing.
    second->set_text(Text("ignored"));
    // Were this to reach the shell, the first object would read as active again; the check below
    // shows that it does not.
    second->set_active(B(true));
    EXPECT_EQ("Ada", Of(first->get_text()));
    EXPECT_FALSE(first->get_active().IsTrue());

    // Shown again, typed into and cancelled: the text is the initial one.
    first->set_active(B(true));
    EXPECT_TRUE(first->get_active().IsTrue());
    host.DeliverInputForFrame(5);
    EXPECT_EQ("Ada Lovelace", Of(first->get_text()));
    host.DeliverInputForFrame(6);
    EXPECT_TRUE(first->get_wasCanceled().IsTrue());
    // Both keyboards were opened with an empty text, so cancelling brings back the empty string
    // and drops everything typed.
    EXPECT_EQ("", Of(first->get_text()));
    first->Destroy();
}

TEST_F(ScriptingAPI_TouchScreenKeyboard, TextActiveAndHideInputReachTheShell)
{
    ShellKeyboard& shell = ShellGetKeyboard();
    // Set while no keyboard is open. The setting belongs to the shell and not to an object, so it
    // must still hold after the Open that follows.
    TouchScreenKeyboard::set_hideInput(B(true));
    TouchScreenKeyboard* keyboard = OpenDefault("start");
    EngineFlushKeyboardRequest();
    EXPECT_TRUE(shell.IsInputHidden());
    TouchScreenKeyboard::set_hideInput(B(false));
    EXPECT_FALSE(shell.IsInputHidden());
    keyboard->set_text(Text("replaced"));
    EXPECT_EQ("replaced", shell.GetText());
    // Hiding from the script ends the input like a finished one: done becomes true and active
    // false.
    keyboard->set_active(B(false));
    EXPECT_TRUE(keyboard->get_done().IsTrue());
    EXPECT_FALSE(keyboard->get_active().IsTrue());
    keyboard->Destroy();
}

TEST_F(ScriptingAPI_TouchScreenKeyboard, TheFinalizerOnItsOwnThreadLeavesTheRecordToTheMainThread)
{
    TouchScreenKeyboard* keyboard = OpenDefault("");
    EXPECT_EQ(1, NewRecords());
    std::thread finalizer([keyboard] { quarnapi::TouchScreenKeyboardFinalize(keyboard); });
    // The join comes before the checks, so the field is read only after the other thread has
    // finished writing it.
    finalizer.join();
    EXPECT_EQ(nullptr, keyboard->m_Ptr);
    // The object has let go of its record, but the record still counts as alive because it only
    // waits in the main thread's queue.
    EXPECT_EQ(1, NewRecords());
    // Running the queue by hand frees the waiting record, and the count drops from 1 to 0.
    GetMainThreadCallQueue().RunPending();
    EXPECT_EQ(0, NewRecords());
    // On the main thread the record goes at once.
    TouchScreenKeyboard* other = OpenDefault("");
    // No queue run follows this call, so a count of 0 proves that the record was freed directly.
    quarnapi::TouchScreenKeyboardFinalize(other);
    EXPECT_EQ(0, NewRecords());
}

TEST_F(ScriptingAPI_TouchScreenKeyboard, TheKeyboardIsSupportedOnTouchPlatformsThisOneAmongThem)
{
    // The range starts below zero and goes past 31, the highest number listed, so unknown
    // platforms on either side must answer false.
    for (int32_t platform = -1; platform < 40; ++platform)
    {
        const bool touch = platform == 8 || platform == 11 || platform == 21 || platform == 23 || platform == 26 || platform == 30 ||
                           platform == 31;
        EXPECT_EQ(touch, quarnapi::IsKeyboardSupportedOnPlatform(platform)) << platform;
    }
    // This player reports platform 8 (the application bindings give it).
    if (mr::LookupInternalCall("QuarnEngine.Application::get_platform") == nullptr)
        mr::RegisterInternalCall("QuarnEngine.Application::get_platform", reinterpret_cast<const void*>(&PlatformOfThisPlayer));
    EXPECT_TRUE(TouchScreenKeyboard::IsSupported().IsTrue());
}
