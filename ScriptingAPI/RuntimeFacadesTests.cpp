// The managed façades of the application log, audio, animation events and
// the small runtime classes over stand-in natives: what each member passes
// to its internal call, and the members written in managed code. (The
// animator's and the animation curve's run over the engine's natives, in the
// scripting API's and the player's tests.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedMarshal.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedNativeCall.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ApplicationLog.h"
#include "ScriptingAPI/ManagedAnimation.h"
#include "ScriptingAPI/ManagedAudioSource.h"
#include "ScriptingAPI/ManagedCullingGroup.h"
#include "ScriptingAPI/Screen.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

namespace qe = QuarnEngine;

namespace
{
std::vector<std::string>& FacadeJournal()
{
    static std::vector<std::string> journal;
    return journal;
}
void Note(const std::string& line)
{
    FacadeJournal().push_back(line);
}
// A null string reads as "(null)", which keeps it apart from an empty one in an expectation.
std::string Text(const ManagedString* text)
{
    return text != nullptr ? mr::StringToUtf8(text) : "(null)";
}
ManagedString* Str(const char* text)
{
    return mr::StringFromUtf8(text);
}

int32_t g_RelativeMouseX = -1;
int32_t g_RelativeMouseY = -1;
int32_t g_SimulatedDisplay = 0;

void RegisterStandIns()
{
    static const bool registered = [] {
        using namespace qe;
        // Halving makes the values coming back differ from those passed in, so a test can tell the
        // two directions apart. The division drops the fraction: 20 gives 10, -3 gives -1.
        mr::RegisterInternalCallTyped<int32_t(int32_t, int32_t, int32_t&, int32_t&)>(
            "QuarnEngine.Display::RelativeMouseAtImpl", +[](int32_t x, int32_t y, int32_t& rx, int32_t& ry) {
                g_RelativeMouseX = x;
                g_RelativeMouseY = y;
                rx = x / 2;
                ry = y / 2;
                return g_SimulatedDisplay;
            });
        // The note and the cleared pointer have to come before the raise, since nothing after it
        // would run.
        mr::RegisterInternalCallTyped<void(CullingGroup*)>("QuarnEngine.CullingGroup::FinalizerFailure", +[](CullingGroup* self) {
            Note("FinalizerFailure");
            self->m_Ptr = nullptr;
            mr::RaiseNamed("System", "InvalidOperationException", "late dispose failed");
        });
        return true;
    }();
    (void)registered;
}

class ManagedAPI_RuntimeFacades : public ::testing::Test
{
protected:
    // If the load fails, the assertion leaves SetUp early and the test body is skipped. The
    // journal is emptied last, so each test starts with no lines.
    void SetUp() override
    {
        ASSERT_NE(nullptr, LoadQuarnEngineForTests());
        RegisterStandIns();
        FacadeJournal().clear();
    }
};

// --- Application ---

void MainHandler(ManagedString* condition, ManagedString* trace, qe::LogType type)
{
    // The type is noted as its number, so the test also pins the enum value: Warning is 2.
    Note("main " + Text(condition) + "|" + Text(trace) + "|" + std::to_string(static_cast<int32_t>(type)));
}
void ThreadedHandler(ManagedString* condition, ManagedString*, qe::LogType)
{
    Note("threaded " + Text(condition));
}
}  // namespace

// The last argument says whether the entry came from the main thread. The threaded handler hears
// both entries and the main handler only the first, so two calls leave three lines, with the main
// handler's line ahead.
TEST_F(ManagedAPI_RuntimeFacades, CallLogCallbackTellsTheMainThreadHandlerOnlyOfMainThreadEntriesAndItFirst)
{
    using quarnapi::ApplicationCallLogCallback;
    // With no handler nothing happens.
    ApplicationCallLogCallback(Str("quiet"), Str(""), qe::LogType::Log, Bool::From(true));
    // Holds only while no handler is left over from another test, which is why the tests here set
    // theirs back to null at the end.
    EXPECT_TRUE(FacadeJournal().empty());

    quarnapi::ApplicationRegisterLogCallback(mr::DelegateFromStatic<qe::ApplicationLogCallback>(&MainHandler));
    quarnapi::ApplicationRegisterLogCallbackThreaded(mr::DelegateFromStatic<qe::ApplicationLogCallback>(&ThreadedHandler));
    ApplicationCallLogCallback(Str("on main"), Str("trace"), qe::LogType::Warning, Bool::From(true));
    ApplicationCallLogCallback(Str("on worker"), Str("trace"), qe::LogType::Error, Bool::From(false));
    EXPECT_EQ(FacadeJournal(), (std::vector<std::string>{"main on main|trace|2", "threaded on main", "threaded on worker"}));

    // The core class table finds the method by name.
    EXPECT_NE(nullptr, mr::ClassFindMethod(mr::ClassOf<qe::Application>(), "CallLogCallback", 4));
    // The handlers outlive the test, so they are taken off here; otherwise a later log entry would
    // still reach them.
    quarnapi::ApplicationRegisterLogCallback(nullptr);
    quarnapi::ApplicationRegisterLogCallbackThreaded(nullptr);
}

namespace
{
std::string g_NativeLog;
// A plain C function with no managed types. It copies both texts into a string at once, so the
// test does not read the pointers after the call.
void NativeLogHandler(const char* condition, const char* trace, int32_t type)
{
    g_NativeLog = std::string(condition) + "|" + trace + "|" + std::to_string(type);
}
}  // namespace

TEST_F(ManagedAPI_RuntimeFacades, ANativeLogHandlerGetsUtf8TextsAndTheTypeAsAnInteger)
{
    // Wraps a bare function pointer in a delegate, so invoking it has to turn the managed strings
    // into char pointers and the enum into an integer.
    quarnapi::ApplicationRegisterLogCallbackThreaded(
        mr::DelegateForFunctionPointer<qe::ApplicationLogCallback>(reinterpret_cast<void*>(&NativeLogHandler)));
    quarnapi::ApplicationCallLogCallback(Str("caf\xC3\xA9"), Str("at Start ()"), qe::LogType::Exception, Bool::From(false));
    quarnapi::ApplicationRegisterLogCallbackThreaded(nullptr);
    // The bytes C3 A9 are one accented letter in UTF-8 and have to arrive unchanged. The bar after
    // them also ends the hex escape; a hex digit there would be read as part of it.
    EXPECT_EQ("caf\xC3\xA9|at Start ()|4", g_NativeLog);
}

// --- Audio ---

// What the source's members do runs on the engine's natives: the scripting
// API's audio source tests.
TEST_F(ManagedAPI_RuntimeFacades, AudioSourceMembersAreMarkedInternalCalls)
{
    // Every call of the source is a marked wrapper: 60 of them.
    ManagedClass* marker = mr::ClassOf<qe::InternalCallMarkerAttribute>();
    ManagedClass* klass = mr::ClassOf<qe::AudioSource>();
    int marked = 0;
    for (int m = 0; m < mr::ClassGetMethodCount(klass); ++m)
        marked += mr::MethodHasAttribute(mr::ClassGetMethodAt(klass, m), marker) ? 1 : 0;
    // An exact count: a marked member added, or one losing its marker, fails here until the number
    // is brought in line.
    EXPECT_EQ(60, marked);
}

namespace
{
// Slot i gets the value i, which overwrites the 9 the test puts in slot 2 with a 2.
void ReaderFillsRamp(ManagedArrayOf<float>* data)
{
    for (int32_t i = 0; i < mr::ArrayLength(data); ++i)
        data->Set(i, static_cast<float>(i));
}
void PositionHeard(int32_t position)
{
    Note("position " + std::to_string(position));
}
void DeviceChanged(Bool changed)
{
    Note(std::string("changed ") + (changed.IsTrue() ? "true" : "false"));
}
}  // namespace

TEST_F(ManagedAPI_RuntimeFacades, ClipCallbacksAndTheConfigurationEventRunOnlyWhenSet)
{
    qe::AudioClip* clip = mr::New<qe::AudioClip>();
    ManagedArrayOf<float>* data = static_cast<ManagedArrayOf<float>*>(mr::ArrayNew(mr::ClassOf<float>(), 3));
    // A marker value: it has to survive the call made without a reader and change once the reader
    // is set.
    data->Set(2, 9.0f);
    clip->InvokePCMReaderCallback_Internal(data);
    clip->InvokePCMSetPositionCallback_Internal(5);
    EXPECT_EQ(9.0f, data->Get(2));
    EXPECT_TRUE(FacadeJournal().empty());

    clip->pcmReaderCallback = mr::DelegateFromStatic<qe::PCMReaderCallback>(&ReaderFillsRamp);
    clip->pcmSetPositionCallback = mr::DelegateFromStatic<qe::PCMSetPositionCallback>(&PositionHeard);
    clip->InvokePCMReaderCallback_Internal(data);
    clip->InvokePCMSetPositionCallback_Internal(5);
    EXPECT_EQ(2.0f, data->Get(2));
    // The reader leaves no line of its own; its work shows in the array above, so only the
    // position appears here.
    EXPECT_EQ(FacadeJournal(), (std::vector<std::string>{"position 5"}));

    // No subscriber: nothing on the managed side.
    FacadeJournal().clear();
    quarnapi::AudioSettingsInvokeOnAudioConfigurationChanged(Bool::From(true));
    EXPECT_TRUE(FacadeJournal().empty());
    // Kept in a variable because the removal below passes the same delegate that was added.
    qe::AudioConfigurationChangedCallback* handler = mr::DelegateFromStatic<qe::AudioConfigurationChangedCallback>(&DeviceChanged);
    quarnapi::AudioSettingsAddOnAudioConfigurationChanged(handler);
    quarnapi::AudioSettingsInvokeOnAudioConfigurationChanged(Bool::From(true));
    // After this the raise with false finds no subscriber, so the journal holds only the first
    // one. It also leaves the shared event empty for later tests.
    quarnapi::AudioSettingsRemoveOnAudioConfigurationChanged(handler);
    quarnapi::AudioSettingsInvokeOnAudioConfigurationChanged(Bool::From(false));
    EXPECT_EQ(FacadeJournal(), (std::vector<std::string>{"changed true"}));
}

// --- Animation ---

TEST_F(ManagedAPI_RuntimeFacades, AnimationEventsStartEmptyHashAndReportTheWrongSource)
{
    qe::AnimationEvent* event = mr::New<qe::AnimationEvent>();
    // The checks below read the state right after this call: texts that are empty but not null,
    // and a time of 0, which the expected hash uses.
    event->Construct();
    ASSERT_NE(nullptr, event->get_functionName());
    EXPECT_EQ("", Text(event->get_functionName()));
    EXPECT_EQ("", Text(event->get_stringParameter()));
    // The hash is 33 times the name's hash plus the time's hash. It is worked out in unsigned 32
    // bits, where overflow wraps; in signed integers the overflow would be undefined.
    const uint32_t expected = 33u * static_cast<uint32_t>(mr::HashString(Str(""))) + static_cast<uint32_t>(mr::HashSingle(0.0f));
    EXPECT_EQ(static_cast<int32_t>(expected), event->GetHash());

    // Wrapping arithmetic for any name; null raises.
    event->set_functionName(Str("OnFootstepWithAVeryLongName"));
    event->set_time(1.5f);
    const uint32_t wrapped = 33u * static_cast<uint32_t>(mr::HashString(Str("OnFootstepWithAVeryLongName"))) +
                             static_cast<uint32_t>(mr::HashSingle(1.5f));
    EXPECT_EQ(static_cast<int32_t>(wrapped), event->GetHash());
    event->set_functionName(nullptr);
    // The name is hashed without a null check, so a cleared name raises instead of counting as
    // empty.
    EXPECT_EQ("NullReferenceException", ManagedClassNameOf(ManagedExceptionRaisedBy([&] { event->GetHash(); })));

    // data is the string parameter.
    event->set_data(Str("left"));
    EXPECT_EQ("left", Text(event->get_stringParameter()));

    // Marshalling stops at the object field.
    unsigned char native[256] = {};
    // Only the exception is checked, not what may have reached the buffer before it.
    ManagedObject* raised = ManagedExceptionRaisedBy([&] { mr::MarshalToNative(mr::ClassOf<qe::AnimationEvent>(), event, native); });
    EXPECT_EQ("MarshalDirectiveException", ManagedClassNameOf(raised));
    // The whole message is compared, so renaming the field or the class changes the expected text.
    EXPECT_EQ("Cannot marshal field 'm_ObjectReferenceParameter' of type 'AnimationEvent': Reference type field marshaling is not "
              "supported.",
              ManagedExceptionMessageOf(raised));
}

// --- Culling groups ---

namespace
{
// A listener receives only the event, so RecordThenClear reaches the group through this pointer.
// The test has to set it before sending.
qe::CullingGroup* g_Group = nullptr;

void RecordEvent(qe::CullingGroupEvent event)
{
    // std::to_string takes the states as integers, so 0x80 is written as 128 and not as a
    // character.
    Note("event " + std::to_string(event.m_Index) + " " + std::to_string(event.m_PrevState) + ">" + std::to_string(event.m_ThisState));
}
// Records first and clears second, so the event that does the clearing is still in the journal.
void RecordThenClear(qe::CullingGroupEvent event)
{
    RecordEvent(event);
    g_Group->m_OnStateChanged = nullptr;
}
}  // namespace

TEST_F(ManagedAPI_RuntimeFacades, SendEventsDeliversEachRecordAndStopsWhenTheCallbackIsCleared)
{
    qe::CullingGroup* group = mr::New<qe::CullingGroup>();
    g_Group = group;
    const qe::CullingGroupEvent records[3] = {{4, 0, 0x80, {}}, {7, 0x80, 1, {}}, {9, 2, 3, {}}};
    // The sender takes a plain void pointer, hence the cast; it has to point at whole records laid
    // out one after another.
    void* address = const_cast<qe::CullingGroupEvent*>(records);

    // An empty callback or a count of 0 does nothing.
    quarnapi::CullingGroupSendEvents(group, address, 3);
    group->m_OnStateChanged = mr::DelegateFromStatic<qe::CullingGroupStateChanged>(&RecordEvent);
    quarnapi::CullingGroupSendEvents(group, address, 0);
    EXPECT_TRUE(FacadeJournal().empty());

    quarnapi::CullingGroupSendEvents(group, address, 3);
    EXPECT_EQ(FacadeJournal(), (std::vector<std::string>{"event 4 0>128", "event 7 128>1", "event 9 2>3"}));

    // A listener clears the callback: the next record raises.
    FacadeJournal().clear();
    group->m_OnStateChanged = mr::DelegateFromStatic<qe::CullingGroupStateChanged>(&RecordThenClear);
    // The raise shows that the callback is read again for each record and not held from the start.
    // Records 7 and 9 are therefore not delivered, and the journal stops at 4.
    ManagedObject* raised = ManagedExceptionRaisedBy([&] { quarnapi::CullingGroupSendEvents(group, address, 3); });
    EXPECT_EQ("NullReferenceException", ManagedClassNameOf(raised));
    EXPECT_EQ(FacadeJournal(), (std::vector<std::string>{"event 4 0>128"}));
    EXPECT_EQ("NullReferenceException",
              ManagedClassNameOf(ManagedExceptionRaisedBy([&] { quarnapi::CullingGroupSendEvents(nullptr, address, 3); })));
}

TEST_F(ManagedAPI_RuntimeFacades, AnUndisposedGroupReportsFromItsFinalizerAndTheBaseFinalizerStillRuns)
{
    qe::CullingGroup* disposed = mr::New<qe::CullingGroup>();
    quarnapi::CullingGroupFinalize(disposed);
    EXPECT_TRUE(FacadeJournal().empty());

    qe::CullingGroup* kept = mr::New<qe::CullingGroup>();
    static int nativeGroup = 0;
    kept->m_Ptr = &nativeGroup;
    ManagedObject* raised = ManagedExceptionRaisedBy([&] { quarnapi::CullingGroupFinalize(kept); });
    EXPECT_EQ("InvalidOperationException", ManagedClassNameOf(raised));
    EXPECT_EQ(FacadeJournal(), (std::vector<std::string>{"FinalizerFailure"}));
    EXPECT_EQ(nullptr, kept->m_Ptr);
}

// --- Displays ---

namespace
{
void DisplaysUpdated()
{
    // Notes the length of the list at the time of the event, which shows that listeners already
    // see the new one.
    Note("displays updated " + std::to_string(mr::ArrayLength(qe::Display::get_displays())));
}
}  // namespace

TEST_F(ManagedAPI_RuntimeFacades, DisplayListsAreReplacedWholeAndTheListenersHearOfIt)
{
    // Needs the list to hold one display at the start, the main one.
    ASSERT_EQ(1, mr::ArrayLength(qe::Display::get_displays()));
    EXPECT_EQ(qe::Display::get_displays()->Get(0), qe::Display::get_main());
    qe::Display* before = qe::Display::get_main();

    ManagedArrayOf<void*>* handles = static_cast<ManagedArrayOf<void*>*>(mr::ArrayNew(mr::ClassOf<void*>(), 2));
    int first = 0;
    int second = 0;
    // Two locals lend their addresses as handles; they only need to differ so that the displays
    // can be told apart.
    handles->Set(0, &first);
    handles->Set(1, &second);
    qe::Display::RecreateDisplayList(handles);
    ASSERT_EQ(2, mr::ArrayLength(qe::Display::get_displays()));
    EXPECT_EQ(&first, qe::Display::get_main()->nativeDisplay);
    EXPECT_EQ(&second, qe::Display::get_displays()->Get(1)->nativeDisplay);
    // The main display is a new object taken from the new list, so a pointer to the old one no
    // longer names the main display.
    EXPECT_NE(before, qe::Display::get_main());

    qe::Display::FireDisplaysUpdated();
    EXPECT_TRUE(FacadeJournal().empty());
    // The add method is looked up by name and invoked through the runtime, so the test also covers
    // its metadata.
    ManagedMethod* add = mr::ClassFindMethod(mr::ClassOf<qe::Display>(), "add_onDisplaysUpdated", 1);
    ASSERT_NE(nullptr, add);
    void* arguments[] = {mr::DelegateFromStatic<qe::DisplaysUpdatedAction>(&DisplaysUpdated)};
    ManagedObject* exception = nullptr;
    mr::RuntimeInvoke(add, nullptr, arguments, 1, &exception);
    ASSERT_EQ(nullptr, exception);
    qe::Display::FireDisplaysUpdated();
    EXPECT_EQ(FacadeJournal(), (std::vector<std::string>{"displays updated 2"}));

    // An empty list replaces the list, then raises.
    ManagedObject* raised = ManagedExceptionRaisedBy(
        [&] { qe::Display::RecreateDisplayList(static_cast<ManagedArrayOf<void*>*>(mr::ArrayNew(mr::ClassOf<void*>(), 0))); });
    EXPECT_EQ("IndexOutOfRangeException", ManagedClassNameOf(raised));
    EXPECT_EQ(0, mr::ArrayLength(qe::Display::get_displays()));

    // Puts a list of one display back after the empty one, the length the test's first line asks
    // for.
    ManagedArrayOf<void*>* one = static_cast<ManagedArrayOf<void*>*>(mr::ArrayNew(mr::ClassOf<void*>(), 1));
    qe::Display::RecreateDisplayList(one);
    ManagedMethod* remove = mr::ClassFindMethod(mr::ClassOf<qe::Display>(), "remove_onDisplaysUpdated", 1);
    // Passes the same argument array, so the delegate removed is the one added. Without this the
    // listener would stay on the static event.
    mr::RuntimeInvoke(remove, nullptr, arguments, 1, &exception);
}

TEST_F(ManagedAPI_RuntimeFacades, RelativeMouseAtTruncatesAndSaturatesTheCoordinates)
{
    struct MouseCase
    {
        float x;
        float y;
        int32_t passedX;
        int32_t passedY;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The fraction is dropped toward zero, so -3.9 gives -3 and not -4. NaN gives 0, and values
    // beyond the integer range stop at its ends. A plain C++ cast of NaN or 1e20 would be
    // undefined, so these rows hold the conversion to fixed results.
    for (const MouseCase& row : {MouseCase{10.7f, 20.2f, 10, 20}, MouseCase{-3.9f, 0.5f, -3, 0}, MouseCase{nan, 1e20f, 0, INT32_MAX},
                                 MouseCase{-1e20f, 7.0f, INT32_MIN, 7}})
    {
        g_SimulatedDisplay = 1;
        const qe::Vector3 result = qe::Display::RelativeMouseAt(qe::Vector3{row.x, row.y, 0.0f});
        EXPECT_EQ(row.passedX, g_RelativeMouseX);
        EXPECT_EQ(row.passedY, g_RelativeMouseY);
        EXPECT_EQ(static_cast<float>(row.passedX / 2), result.x);
        EXPECT_EQ(static_cast<float>(row.passedY / 2), result.y);
        // z carries the display number that the internal call returned.
        EXPECT_EQ(1.0f, result.z);
    }
}

// --- Attributes and the drive tracker ---

TEST_F(ManagedAPI_RuntimeFacades, TheComponentMenuAttributeKeepsItsPathAndOrder)
{
    qe::ComponentMenuAttribute* plain = mr::New<qe::ComponentMenuAttribute>();
    plain->Construct(Str("UI/Button"));
    EXPECT_EQ("UI/Button", Text(plain->get_componentMenu()));
    // The constructor without an order leaves it at 0.
    EXPECT_EQ(0, plain->get_componentOrder());
    qe::ComponentMenuAttribute* ordered = mr::New<qe::ComponentMenuAttribute>();
    ordered->ConstructWithOrder(Str("Layout/Grid Layout Group"), 152);
    EXPECT_EQ(152, ordered->get_componentOrder());
    qe::RectDriveTracker tracker{};
    // No expectation follows: the test only needs Add with null arguments, and then Clear, to
    // return normally.
    tracker.Add(nullptr, nullptr, 3);
    tracker.Clear();
}
