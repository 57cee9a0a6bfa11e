// The engine's side of the application, audio and animation façades: log
// entries handed to scripts from the main thread and from workers, the PCM
// reader invoked on a foreign thread, the animator's name hash against
// zlib's and the records' name tests over it, clip infos' objects, and
// operation handles released by finalizers on other threads.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Threads/MainThreadCallQueue.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/ScriptingHandleCalls.h"
#include "Runtime/Mono/ScriptingObjectServices.h"
#include "Runtime/Player/Services/AsyncOperation.h"
#include "Runtime/ScriptingAPI/AnimatorBindings.h"
#include "Runtime/ScriptingAPI/ApplicationLogForwarding.h"
#include "Runtime/ScriptingAPI/AsyncOperationBindings.h"
#include "Runtime/ScriptingAPI/AudioClipScriptCallbacks.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/ApplicationLog.h"
#include "Kits/ManagedRuntime/ManagedMarshal.h"
#include "ScriptingAPI/ManagedAnimation.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedAssets.h"

namespace qe = QuarnEngine;

namespace
{
// Guards additions to Seen(), since handlers run on workers as well as on the main thread. Reading
// and clearing take no lock, so a test may do either only while no other thread can be adding, for
// instance after join().
std::mutex s_SeenMutex;
std::vector<std::string>& Seen()
{
    static std::vector<std::string> seen;
    return seen;
}
void See(const std::string& line)
{
    std::lock_guard<std::mutex> lock(s_SeenMutex);
    Seen().push_back(line);
}

// Clears the shared record before each test, so lines left by an earlier test in the same process
// cannot enter the next comparison.
class ScriptingAPI_RuntimeFacades : public apitest::ScriptingAPITest
{
protected:
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        Seen().clear();
    }
};

// Writes the type as its number, so a warning logged on the main thread is recorded as "main from
// main 2".
void MainThreadHandler(ManagedString* condition, ManagedString*, qe::LogType type)
{
    See("main " + mr::StringToUtf8(condition) + " " + std::to_string(static_cast<int32_t>(type)));
}
// Records which thread it runs on, which shows that the threaded handler is called on the logging
// thread itself and not passed to the main one.
void ThreadedHandler(ManagedString* condition, ManagedString*, qe::LogType)
{
    See(std::string("threaded ") + mr::StringToUtf8(condition) + (Thread::CurrentThreadIsMainThread() ? " on main" : " on worker"));
}
}  // namespace

TEST_F(ScriptingAPI_RuntimeFacades, LogEntriesReachTheHandlersByTheThreadThatLoggedThem)
{
    // Forwarding is process-wide, so every test that installs it has to uninstall it again;
    // otherwise this check would fail in a later run in the same process.
    ASSERT_FALSE(IsApplicationLogForwardingInstalled());
    InstallApplicationLogForwarding();
    // The earlier hook is kept so that it can be put back before the test ends.
    ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&apitest::QuietConsole);

    // No handler: the entry goes nowhere on the managed side.
    DebugLog("unheard", 0, "", 0, kLogModeLog, 0);
    EXPECT_TRUE(Seen().empty());

    quarnapi::ApplicationRegisterLogCallback(mr::DelegateFromStatic<qe::ApplicationLogCallback>(&MainThreadHandler));
    quarnapi::ApplicationRegisterLogCallbackThreaded(mr::DelegateFromStatic<qe::ApplicationLogCallback>(&ThreadedHandler));
    DebugLog("from main", 0, "", 0, kLogModeWarning, 0);
    std::thread worker([] { DebugLog("from worker", 0, "", 0, kLogModeError, 0); });
    // Joined before the handlers are removed, so the worker's entry cannot arrive too late to be
    // heard.
    worker.join();

    // Null takes a handler off again, so the next test starts with none registered.
    quarnapi::ApplicationRegisterLogCallback(nullptr);
    quarnapi::ApplicationRegisterLogCallbackThreaded(nullptr);
    UninstallApplicationLogForwarding();
    DebugLog("after", 0, "", 0, kLogModeLog, 0);
    SetConsolePrintHook(previous);

    // The main thread's entry reaches both handlers, the main-thread one first, while the worker's
    // entry reaches only the threaded one. "unheard" and "after" are absent because no handler was
    // registered at either moment.
    EXPECT_EQ(Seen(), (std::vector<std::string>{"main from main 2", "threaded from main on main", "threaded from worker on worker"}));
}

// An entry no registered handler would hear makes no managed call (nothing
// is allocated for it), and a thread the runtime did not start attaches at
// its first heard entry and stays attached until it ends.
TEST_F(ScriptingAPI_RuntimeFacades, OnlyHeardEntriesReachTheManagedSideAndAWorkerAttachesOnce)
{
    InstallApplicationLogForwarding();
    ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&apitest::QuietConsole);

    const size_t before = mr::GCTotalAllocatedBytes();
    for (int i = 0; i < 100; ++i)
        DebugLog("nobody listens", 0, "", 0, kLogModeLog, 0);
    // 1000 bytes over 100 entries is under 10 bytes each: some slack for unrelated allocations,
    // but too little for even one managed string per entry.
    EXPECT_LT(mr::GCTotalAllocatedBytes() - before, 1000u) << "entries nobody hears were handed to the managed side";
    // A main-thread handler does not hear a worker's entries: no call there.
    quarnapi::ApplicationRegisterLogCallback(mr::DelegateFromStatic<qe::ApplicationLogCallback>(&MainThreadHandler));
    // Starts as true, so the false expected below can only come from the worker's own check.
    bool attachedForUnheard = true;
    std::thread([&] {
        DebugLog("unheard on a worker", 0, "", 0, kLogModeLog, 0);
        attachedForUnheard = ManagedThreadCurrent() != nullptr;
    }).join();
    EXPECT_FALSE(attachedForUnheard);

    quarnapi::ApplicationRegisterLogCallbackThreaded(mr::DelegateFromStatic<qe::ApplicationLogCallback>(&ThreadedHandler));
    // Counted before the worker starts, so an equal count after join() shows that the attachment
    // ended with the thread.
    const int attachedBefore = mr::ThreadAttachedCount();
    bool stayed = false;
    std::thread worker([&] {
        DebugLog("first", 0, "", 0, kLogModeLog, 0);
        // Sampled between the two entries: being attached here shows that the attachment outlasts
        // the call that made it, and the second entry can use it again.
        stayed = ManagedThreadCurrent() != nullptr;
        DebugLog("second", 0, "", 0, kLogModeLog, 0);
    });
    worker.join();
    EXPECT_TRUE(stayed) << "the worker detached after its first entry";
    EXPECT_EQ(attachedBefore, mr::ThreadAttachedCount()) << "the worker stayed attached after it ended";

    quarnapi::ApplicationRegisterLogCallback(nullptr);
    quarnapi::ApplicationRegisterLogCallbackThreaded(nullptr);
    UninstallApplicationLogForwarding();
    SetConsolePrintHook(previous);
    // The main-thread handler was registered throughout both entries but adds no line, since both
    // came from a worker.
    EXPECT_EQ(Seen(), (std::vector<std::string>{"threaded first on worker", "threaded second on worker"}));
}

// --- PCM reader ---

namespace
{
void RampReader(ManagedArrayOf<float>* data)
{
    See(std::string("reader ") + std::to_string(mr::ArrayLength(data)) + (Thread::CurrentThreadIsMainThread() ? " main" : " worker"));
    for (int32_t i = 0; i < mr::ArrayLength(data); ++i)
        data->Set(i, 0.25f * static_cast<float>(i));
}
// Writes 99 before it raises, so a copy made in spite of the exception would show up in the
// caller's block.
void RaisingReader(ManagedArrayOf<float>* data)
{
    data->Set(0, 99.0f);
    mr::RaiseNamed("System", "InvalidOperationException", "reader failed");
}
void PositionReader(int32_t position)
{
    See("position " + std::to_string(position));
}
}  // namespace

TEST_F(ScriptingAPI_RuntimeFacades, APCMReaderFillsTheKitsBlockFromAnAttachedThreadUnlessItRaises)
{
    // Done on the test's own thread, before the foreign thread makes its first call through these
    // methods.
    PrepareAudioScriptMethods();
    ASSERT_NE(nullptr, GetAudioScriptMethod(kAudioScriptPCMReader));
    ASSERT_NE(nullptr, GetAudioScriptMethod(kAudioScriptConfigurationChanged));
    qe::AudioClip* clip = mr::New<qe::AudioClip>();
    clip->pcmReaderCallback = mr::DelegateFromStatic<qe::PCMReaderCallback>(&RampReader);
    clip->pcmSetPositionCallback = mr::DelegateFromStatic<qe::PCMSetPositionCallback>(&PositionReader);

    float block[8];
    // The ramp never produces -1, so it marks the samples that were not written.
    std::fill(std::begin(block), std::end(block), -1.0f);
    bool filled = false;
    bool positioned = false;
    std::thread kit([&] {
        // The size is in bytes: 4 * sizeof(float) offers the reader four of the block's eight
        // samples. block[3] therefore becomes 0.75, and block[4] keeps its marker.
        filled = InvokeScriptPCMReader(clip, block, 4 * sizeof(float));
        positioned = InvokeScriptPCMSetPosition(clip, 1234);
    });
    kit.join();
    EXPECT_TRUE(filled);
    EXPECT_TRUE(positioned);
    EXPECT_EQ(0.0f, block[0]);
    EXPECT_EQ(0.75f, block[3]);
    EXPECT_EQ(-1.0f, block[4]);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"reader 4 worker", "position 1234"}));
    // The array went back to the cache for the next block.
    EXPECT_GE(ScriptPCMArrayCacheSize(), 1);

    // A raising reader leaves the block as it was (the exception is logged).
    clip->pcmReaderCallback = mr::DelegateFromStatic<qe::PCMReaderCallback>(&RaisingReader);
    // Filled again because the first read left the ramp in the block.
    std::fill(std::begin(block), std::end(block), -1.0f);
    ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&apitest::QuietConsole);
    // filled is still true from the first read, so the false expected below has to come from this
    // call.
    std::thread failing([&] { filled = InvokeScriptPCMReader(clip, block, 4 * sizeof(float)); });
    failing.join();
    SetConsolePrintHook(previous);
    EXPECT_FALSE(filled);
    EXPECT_EQ(-1.0f, block[0]);

    // No wrapper: nothing happens.
    EXPECT_FALSE(InvokeScriptPCMReader(nullptr, block, 4 * sizeof(float)));
}

// --- Animator ---

TEST_F(ScriptingAPI_RuntimeFacades, StringToHashIsZlibsCrc32OfTheUtf8Bytes)
{
    // The bytes \xC3\xA9 form one character in UTF-8, so a hash taken over the managed string's
    // UTF-16 units would differ from zlib's here. The longer names check that the result does not
    // depend on a short input.
    for (const char* name : {"Run", "Base Layer.Run", "Idle", "a", "Jump\xC3\xA9", "Base Layer.Locomotion.Blend Tree 2",
                             "Base Layer.Locomotion.Ground.Walking and running.Blend Tree of seventy"})
    {
        // zlib returns an unsigned value while the binding answers with a signed one, so hashes
        // with the top bit set compare equal only after the cast to int32_t.
        const uint32_t expected = static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(strlen(name))));
        EXPECT_EQ(static_cast<int32_t>(expected), AnimatorStringToHash(mr::StringFromUtf8(name))) << name;
    }
    EXPECT_EQ(0, AnimatorStringToHash(mr::StringFromUtf8("")));
    // A null string gives 0 and does not raise.
    EXPECT_EQ(0, AnimatorStringToHash(nullptr));
    EXPECT_EQ(nullptr, AnimatorClipInfoClipInstanceToScriptingObject(0));
}

namespace
{
// Takes the expected hashes straight from zlib and not from the engine, so the record tests below
// compare two independent results.
int32_t ZlibHash(const char* name)
{
    return static_cast<int32_t>(crc32(0L, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(strlen(name))));
}
ManagedString* Str(const char* text)
{
    return mr::StringFromUtf8(text);
}
}  // namespace

// The records' name tests hash through the engine's StringToHash.
TEST_F(ScriptingAPI_RuntimeFacades, StateAndTransitionRecordsMatchNamesByTheirHashes)
{
    const int32_t shortName = ZlibHash("Run");
    const int32_t path = ZlibHash("Base.Run");
    const int32_t full = ZlibHash("Base Layer.Locomotion.Run");
    qe::AnimatorStateInfo state{};
    state.m_Name = shortName;
    state.m_Path = path;
    state.m_FullPath = full;
    state.m_Tag = ZlibHash("Moving");
    struct NameCase
    {
        const char* name;
        bool matches;
    };
    // A match with any one of the three stored hashes is enough: "Run" equals only m_Name,
    // "Base.Run" only m_Path, and the longest name only m_FullPath.
    for (const NameCase& row : {NameCase{"Run", true}, NameCase{"Base.Run", true}, NameCase{"Base Layer.Locomotion.Run", true},
                                NameCase{"Walk", false}, NameCase{"", false}})
        EXPECT_EQ(row.matches, state.IsName(Str(row.name)).IsTrue()) << row.name;
    EXPECT_TRUE(state.IsTag(Str("Moving")).IsTrue());
    EXPECT_FALSE(state.IsTag(Str("Idle")).IsTrue());
    EXPECT_FALSE(state.get_loop().IsTrue());
    // Seven and not 1 shows that the flag is tested for being nonzero, not for equality with 1.
    state.m_Loop = 7;
    EXPECT_TRUE(state.get_loop().IsTrue());

    struct TransitionCase
    {
        int32_t type;
        bool entry;
        bool exit;
    };
    // The type is read as bits: 2 marks an entry and 4 an exit. So 6 answers yes to both, and 1,
    // which has neither bit, answers no to both.
    for (const TransitionCase& row : {TransitionCase{0, false, false}, TransitionCase{2, true, false}, TransitionCase{4, false, true},
                                      TransitionCase{6, true, true}, TransitionCase{1, false, false}})
    {
        qe::AnimatorTransitionInfo transition{};
        transition.m_TransitionType = row.type;
        EXPECT_EQ(row.entry, transition.get_entry().IsTrue()) << row.type;
        EXPECT_EQ(row.exit, transition.get_exit().IsTrue()) << row.type;
    }
    qe::AnimatorTransitionInfo transition{};
    // m_Name holds the hash of "Base.Run" here, so plain "Run" matches neither this field nor
    // m_FullPath and is refused below. The user name is compared by its own method.
    transition.m_Name = path;
    transition.m_FullPath = full;
    transition.m_UserName = ZlibHash("ToRun");
    EXPECT_TRUE(transition.IsName(Str("Base.Run")).IsTrue());
    EXPECT_TRUE(transition.IsName(Str("Base Layer.Locomotion.Run")).IsTrue());
    EXPECT_FALSE(transition.IsName(Str("Run")).IsTrue());
    EXPECT_TRUE(transition.IsUserName(Str("ToRun")).IsTrue());

    // The transition's native form holds anyState as a 32-bit integer.
    ManagedClass* klass = mr::ClassOf<qe::AnimatorTransitionInfo>();
    transition.m_AnyState = Bool::From(true);
    unsigned char native[64] = {};
    // An ASSERT, because marshalling into a buffer that is too small would write past its end.
    ASSERT_LE(mr::MarshalNativeSize(klass), sizeof(native));
    mr::MarshalToNative(klass, &transition, native);
    int32_t anyState = 0;
    // The flag lies at byte 16 of the native form. Copying four bytes reads the whole integer, so
    // a wrong byte anywhere in it would make the value differ from 1; memcpy avoids reading the
    // byte buffer through an int pointer.
    std::memcpy(&anyState, native + 16, sizeof(anyState));
    EXPECT_EQ(1, anyState);
}

// A clip info's clip: none for instance ID 0, the wrapper of the object with
// the ID while it lives, none once it is gone.
TEST_F(ScriptingAPI_RuntimeFacades, AClipInfoGivesTheObjectOfItsInstanceWhileItLives)
{
    qe::AnimatorClipInfo none{0, 1.0f};
    EXPECT_EQ(nullptr, none.get_clip());
    GameObject* holder = MakeGameObject("Holder");
    qe::AnimatorClipInfo live{holder->GetInstanceID(), 0.5f};
    EXPECT_EQ(WrapperOf(holder), live.get_clip());
    EXPECT_EQ(0.5f, live.get_weight());
    // Read before the destruction, because holder must not be touched afterwards.
    const InstanceID id = holder->GetInstanceID();
    DestroyObjectWithChecks(holder);
    qe::AnimatorClipInfo gone{id, 0.5f};
    EXPECT_EQ(nullptr, gone.get_clip());
}

// --- Operation handles ---

namespace
{
// Atomic because a destructor running on a finalizer thread, the very case the test watches for,
// would update them at the same time as the main thread.
std::atomic<int> s_DeletedOffMain{0};
std::atomic<int> s_Deleted{0};

// Reports itself done from the start, so nothing has to drive it; its destructor does the
// counting, including which deletions ran off the main thread.
class CountingOperation : public AsyncOperation
{
public:
    ~CountingOperation() override
    {
        if (!Thread::CurrentThreadIsMainThread())
            ++s_DeletedOffMain;
        ++s_Deleted;
    }
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }
};
}  // namespace

// Four threads finalize 64 handles each while the main thread runs its call queue. All 256
// operations must be deleted, and none of them on a finalizer thread.
TEST_F(ScriptingAPI_RuntimeFacades, OperationsReleasedByFinalizersOnOtherThreadsGoOnTheMainThread)
{
    // A handle without an operation refuses every call.
    ManagedObject* empty = apitest::KeepForProcess(mr::New<qe::AsyncOperation>());
    // No native pointer was ever set on this handle, so the call raises and gives no answer.
    ManagedObject* raised = apitest::RaisedBy([&] { AsyncOperationGetIsDone(empty); });
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(raised));
    EXPECT_EQ("GetRef", apitest::MessageOf(raised));

    enum
    {
        kThreads = 4,
        kPerThread = 64
    };
    // The counters are static, so they are set back here for a repeated run in the same process.
    s_Deleted = 0;
    s_DeletedOffMain = 0;
    std::vector<ManagedObject*> handles;
    for (int i = 0; i < kThreads * kPerThread; ++i)
    {
        CountingOperation* operation = new CountingOperation();
        // Finalized below by the test itself.
        ManagedObject* handle = apitest::KeepForProcess(mr::New<qe::AsyncOperation>());
        ManagedObjectSetNative(handle, operation);  // the handle's reference
        handles.push_back(handle);
    }
    std::atomic<int> finished{0};
    std::vector<std::thread> finalizers;
    for (int t = 0; t < kThreads; ++t)
        finalizers.emplace_back([&handles, &finished, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                // Each thread has its own stretch of 64 handles, for example 64 to 127 for t = 1,
                // so no handle is finalized twice.
                ManagedObject* handle = handles[static_cast<size_t>(t * kPerThread + i)];
                // Calls the class's finalizer directly, so the test controls the thread and the
                // moment and does not depend on a collection.
                handle->klass->finalizer(handle);
            }
            // Raised after the thread's last finalizer call, so once the count reaches four no
            // further deletion can be posted.
            ++finished;
        });
    // The main thread drains the queue while the finalizers post to it.
    while (finished.load() < kThreads)
    {
        GetMainThreadCallQueue().RunPending();
        std::this_thread::yield();
    }
    for (std::thread& finalizer : finalizers)
        finalizer.join();
    // A last pass is needed: a thread can post and finish between the latest RunPending() and the
    // loop's test, which would leave its deletions in the queue and the count below 256.
    GetMainThreadCallQueue().RunPending();
    EXPECT_EQ(kThreads * kPerThread, s_Deleted.load());
    EXPECT_EQ(0, s_DeletedOffMain.load());
    // Finalizing also clears the native pointer, so no handle is left pointing to a deleted
    // operation.
    for (ManagedObject* handle : handles)
        EXPECT_EQ(nullptr, ManagedObjectGetNative(handle));
}

// Fills the attach table first, so the reader's thread finds no slot. The call must then fail
// without running the script's reader or changing the block.
TEST_F(ScriptingAPI_RuntimeFacades, AReaderOnAThreadThatCannotAttachLeavesTheBlock)
{
    PrepareAudioScriptMethods();
    qe::AudioClip* clip = mr::New<qe::AudioClip>();
    clip->pcmReaderCallback = mr::DelegateFromStatic<qe::PCMReaderCallback>(&RampReader);

    // Four other threads hold every slot of the attach table.
    std::atomic<int> attached{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> holders;
    for (int i = 0; i < kManagedThreadAttachSlots; ++i)
        holders.emplace_back([&] {
            // Only a successful attach is counted, so the wait below ends when every slot is
            // really taken.
            if (AttachManagedThreadCounted(ManagedDomainGet()) != nullptr)
                ++attached;
            // An attachment belongs to its thread, so each holder has to stay alive to keep its
            // slot and then detach itself.
            while (!release.load())
                std::this_thread::yield();
            DetachManagedThreadCounted();
        });
    // The table must be full before the reader's thread starts, or that thread could still find a
    // free slot.
    while (attached.load() < kManagedThreadAttachSlots)
        std::this_thread::yield();

    float block[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    bool filled = true;
    std::thread kit([&] { filled = InvokeScriptPCMReader(clip, block, sizeof(block)); });
    kit.join();
    // Set only after the reader's thread has ended, since an earlier release would free slots
    // during its call. The holders spin until they see it, so it must also come before their
    // join().
    release = true;
    for (std::thread& holder : holders)
        holder.join();
    EXPECT_FALSE(filled);
    EXPECT_EQ(-1.0f, block[0]);
    // An empty record shows that the reader never ran, and not merely that its samples were
    // dropped.
    EXPECT_TRUE(Seen().empty());
}

TEST_F(ScriptingAPI_RuntimeFacades, AnEventFromTheWrongSourceLogsAnErrorAndStillAnswers)
{
    qe::AnimationEvent* event = mr::New<qe::AnimationEvent>();
    event->Construct();
    // Marks the event as fired by an animator, which makes the clip info getter the right one to
    // ask and the animation state getter the wrong one.
    event->m_Source = qe::AnimationEvent::kSourceAnimator;
    event->m_AnimatorClipInfo.m_Weight = 0.5f;
    LogCapture log;
    ConsolePrintHook previous = GetConsolePrintHook();
    SetConsolePrintHook(&apitest::QuietConsole);
    EXPECT_EQ(0.5f, event->get_animatorClipInfo().m_Weight);
    EXPECT_EQ(nullptr, event->get_animationState());
    SetConsolePrintHook(previous);
    // Exactly one message for two getter calls: the matching getter logs nothing, and the other
    // logs its error and still returns null.
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_NE(std::string::npos, log.Messages()[0].find("not fired by the legacy Animation component"));
    EXPECT_EQ(LogType_Error, log.Types()[0]);
}
