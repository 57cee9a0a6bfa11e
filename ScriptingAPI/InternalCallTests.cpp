// The wrapper frame over test functions in the registry: resolution by the
// full or the cut name, slots following later registrations, the failure
// when neither is registered, the value
// forms around INTERNAL_get_, INTERNAL_set_ and INTERNAL_CALL_ wrappers, and
// first calls of one wrapper from several threads at once.
#include "ScriptingAPI/InternalCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

using QuarnEngine::Color;
using QuarnEngine::Vector3;

namespace
{
// What the test natives saw and what they write.
struct ValueFormJournal
{
    const ManagedObject* self = nullptr;
    Color seen{};
    Color seenSecond{};
    const void* address = nullptr;
    bool write = false;
    Color written{};
    int calls = 0;
};
ValueFormJournal g_ValueFormNative;

void NativeGetTint(ManagedObject* self, Color* value)
{
    ++g_ValueFormNative.calls;
    g_ValueFormNative.self = self;
    g_ValueFormNative.seen = *value;
    g_ValueFormNative.address = value;
    if (g_ValueFormNative.write)
        *value = g_ValueFormNative.written;
}

void NativeSetTint(ManagedObject* self, Color* value)
{
    ++g_ValueFormNative.calls;
    g_ValueFormNative.self = self;
    g_ValueFormNative.seen = *value;
    g_ValueFormNative.address = value;
    // A native may scribble on what it was given: it is the wrapper's copy.
    value->r = -1.0f;
}

void NativeMix(ManagedObject* self, Color* a, Color* b, Color* result)
{
    ++g_ValueFormNative.calls;
    g_ValueFormNative.self = self;
    g_ValueFormNative.seen = *a;
    g_ValueFormNative.seenSecond = *b;
    g_ValueFormNative.address = result;
    a->g = -1.0f;
    if (g_ValueFormNative.write)
        *result = Color{a->r + b->r, b->g, a->b + b->b, 1.0f};
    else
        g_ValueFormNative.written = *result;
}

void NativeStaticSpot(Vector3* value)
{
    ++g_ValueFormNative.calls;
    if (g_ValueFormNative.write)
        *value = Vector3{1.0f, 2.0f, 3.0f};
}

typedef void TintCall(ManagedObject* self, Color* value);
typedef void MixCall(ManagedObject* self, Color* a, Color* b, Color* result);
typedef void SpotCall(Vector3* value);

// A class of the API's shape: its INTERNAL_ wrappers, and the public members
// that reach them through the value forms.
struct Tinted : ManagedObject
{
    void INTERNAL_get_tint(Color& value)
    {
        quarnapi::InternalCall<"Tests.Tinted::INTERNAL_get_tint(QuarnEngine.Color&)", TintCall>()(this, &value);
    }
    void INTERNAL_set_tint(Color& value)
    {
        quarnapi::InternalCall<"Tests.Tinted::INTERNAL_set_tint(QuarnEngine.Color&)", TintCall>()(this, &value);
    }
    static void INTERNAL_CALL_Mix(Tinted* self, Color& a, Color& b, Color& value)
    {
        quarnapi::InternalCall<"Tests.Tinted::INTERNAL_CALL_Mix(Tests.Tinted,QuarnEngine.Color&,QuarnEngine.Color&,QuarnEngine.Color&)",
                               MixCall>()(self, &a, &b, &value);
    }
    static void INTERNAL_get_spot(Vector3& value)
    {
        quarnapi::InternalCall<"Tests.Tinted::INTERNAL_get_spot(QuarnEngine.Vector3&)", SpotCall>()(&value);
    }

    Color get_tint() { return quarnapi::GetThroughAddress(this, &Tinted::INTERNAL_get_tint); }
    void set_tint(const Color& value) { quarnapi::SetThroughCopy(this, &Tinted::INTERNAL_set_tint, value); }
    Color Mix(const Color& a, const Color& b) { return quarnapi::CallForResult(&Tinted::INTERNAL_CALL_Mix, this, a, b); }
    static Vector3 get_spot() { return quarnapi::GetThroughAddress(&Tinted::INTERNAL_get_spot); }
};

bool SameColorBits(const Color& a, const Color& b)
{
    return std::memcmp(&a, &b, sizeof(Color)) == 0;
}

class ScriptingAPI_InternalCall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, LoadQuarnEngineForTests());
        // Garbage of earlier tests is finalized first: a finalizer's report
        // would otherwise reach a log this test counts.
        mr::GCCollectAndFinalize();
        mr::GCWaitForPendingFinalizers();
        // Registered under the cut names, as the engine registers.
        mr::RegisterInternalCallTyped<TintCall>("Tests.Tinted::INTERNAL_get_tint", &NativeGetTint);
        mr::RegisterInternalCallTyped<TintCall>("Tests.Tinted::INTERNAL_set_tint", &NativeSetTint);
        mr::RegisterInternalCallTyped<MixCall>("Tests.Tinted::INTERNAL_CALL_Mix", &NativeMix);
        mr::RegisterInternalCallTyped<SpotCall>("Tests.Tinted::INTERNAL_get_spot", &NativeStaticSpot);
        g_ValueFormNative = ValueFormJournal();
    }
};
}  // namespace

TEST_F(ScriptingAPI_InternalCall, AGetterPassesAClearedLocalAndGivesZeroWhenTheNativeWritesNothing)
{
    Tinted tinted{};
    g_ValueFormNative.write = false;
    // Whatever the stack held before, the native sees a cleared value.
    {
        volatile Color junk{7.0f, 7.0f, 7.0f, 7.0f};
        (void)junk;
    }
    const Color got = tinted.get_tint();
    EXPECT_EQ(1, g_ValueFormNative.calls);
    EXPECT_EQ(&tinted, g_ValueFormNative.self);
    EXPECT_TRUE(SameColorBits(Color{}, g_ValueFormNative.seen));
    EXPECT_TRUE(SameColorBits(Color{}, got));
    const Vector3 spot = Tinted::get_spot();
    EXPECT_TRUE(spot.x == 0.0f && spot.y == 0.0f && spot.z == 0.0f);

    g_ValueFormNative.write = true;
    g_ValueFormNative.written = Color{0.25f, 0.5f, 0.75f, 1.0f};
    EXPECT_TRUE(SameColorBits(g_ValueFormNative.written, tinted.get_tint()));
    const Vector3 written = Tinted::get_spot();
    EXPECT_TRUE(written.x == 1.0f && written.y == 2.0f && written.z == 3.0f);
}

TEST_F(ScriptingAPI_InternalCall, ASetterPassesTheAddressOfACopy)
{
    Tinted tinted{};
    const Color value{0.1f, 0.2f, 0.3f, 0.4f};
    tinted.set_tint(value);
    EXPECT_EQ(&tinted, g_ValueFormNative.self);
    EXPECT_TRUE(SameColorBits(value, g_ValueFormNative.seen));
    EXPECT_NE(static_cast<const void*>(&value), g_ValueFormNative.address);
    // The native wrote into the copy, not into the caller's value.
    EXPECT_EQ(0.1f, value.r);
}

TEST_F(ScriptingAPI_InternalCall, AMethodPassesTheInstanceCopiesAndAClearedResultByAddress)
{
    Tinted tinted{};
    const Color a{0.5f, 0.5f, 0.0f, 1.0f};
    const Color b{0.25f, 0.125f, 0.5f, 1.0f};
    g_ValueFormNative.write = false;
    g_ValueFormNative.written = Color{9.0f, 9.0f, 9.0f, 9.0f};
    EXPECT_TRUE(SameColorBits(Color{}, tinted.Mix(a, b)));
    EXPECT_TRUE(SameColorBits(Color{}, g_ValueFormNative.written)) << "the result is cleared before the call";
    EXPECT_EQ(&tinted, g_ValueFormNative.self);
    EXPECT_TRUE(SameColorBits(a, g_ValueFormNative.seen));
    EXPECT_TRUE(SameColorBits(b, g_ValueFormNative.seenSecond));

    g_ValueFormNative.write = true;
    const Color mixed = tinted.Mix(a, b);
    EXPECT_TRUE(SameColorBits((Color{0.75f, 0.125f, 0.5f, 1.0f}), mixed));
    EXPECT_EQ(0.5f, a.g) << "the native wrote into the wrapper's copy";
}

TEST_F(ScriptingAPI_InternalCall, AFullNameResolvesBeforeTheCutOneAndOnlyOnce)
{
    typedef int32_t CountCall();
    static int cutCalls = 0;
    static int fullCalls = 0;
    mr::RegisterInternalCallTyped<CountCall>("Tests.Resolve::Count", +[]() -> int32_t { return ++cutCalls; });
    mr::RegisterInternalCallTyped<CountCall>("Tests.Resolve::Count(System.Int32)", +[]() -> int32_t { return ++fullCalls; });
    // Two overloads: the exact text wins for one, the cut name serves the other.
    EXPECT_EQ(1, (quarnapi::InternalCall<"Tests.Resolve::Count(System.Int32)", CountCall>()()));
    EXPECT_EQ(1, (quarnapi::InternalCall<"Tests.Resolve::Count(System.Single)", CountCall>()()));
    // The slots follow the registry: a double registered over the cut name
    // reaches the wrapper that falls back on it (not the one whose full name
    // is registered) while it lives, and the earlier function after it.
    {
        mr::ScopedInternalCall double_("Tests.Resolve::Count", +[]() -> int32_t { return -1; });
        EXPECT_EQ(-1, (quarnapi::InternalCall<"Tests.Resolve::Count(System.Single)", CountCall>()()));
        EXPECT_EQ(2, (quarnapi::InternalCall<"Tests.Resolve::Count(System.Int32)", CountCall>()()));
    }
    EXPECT_EQ(2, (quarnapi::InternalCall<"Tests.Resolve::Count(System.Single)", CountCall>()()));
    EXPECT_EQ(3, (quarnapi::InternalCall<"Tests.Resolve::Count(System.Int32)", CountCall>()()));
}

TEST_F(ScriptingAPI_InternalCall, AnUnresolvedNameRaisesMissingMethodWithTheFullTextAndLogsNothing)
{
    typedef void NoCall();
    LogCapture log;
    const struct
    {
        std::string text;
        ManagedObject* (*call)();
    } cases[] = {
        {"Tests.Unbound::Init(QuarnEngine.Keyframe[])",
         [] { return ManagedExceptionRaisedBy([] { quarnapi::InternalCall<"Tests.Unbound::Init(QuarnEngine.Keyframe[])", NoCall>()(); }); }},
        {"Tests.Unbound::INTERNAL_get_center(QuarnEngine.Vector3&)",
         [] {
             return ManagedExceptionRaisedBy(
                 [] { quarnapi::InternalCall<"Tests.Unbound::INTERNAL_get_center(QuarnEngine.Vector3&)", NoCall>()(); });
         }},
        {"Tests.Unbound::set_compatibilityChecks(Tests.Unbound/CompatibilityCheck)",
         [] {
             return ManagedExceptionRaisedBy(
                 [] { quarnapi::InternalCall<"Tests.Unbound::set_compatibilityChecks(Tests.Unbound/CompatibilityCheck)", NoCall>()(); });
         }},
        {"Tests.Unbound::get_main()",
         [] { return ManagedExceptionRaisedBy([] { quarnapi::InternalCall<"Tests.Unbound::get_main()", NoCall>()(); }); }},
    };
    for (const auto& c : cases)
    {
        // Every call looks again, and raises again.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            ManagedObject* raised = c.call();
            EXPECT_EQ("MissingMethodException", ManagedClassNameOf(raised)) << c.text;
            EXPECT_STREQ("System", raised != nullptr ? raised->klass->nameSpace : "") << c.text;
            EXPECT_EQ(c.text, ManagedExceptionMessageOf(raised));
        }
    }
    EXPECT_EQ(0u, log.Size());

    // Once something is registered under the cut name, the next call resolves.
    static int bound = 0;
    mr::RegisterInternalCallTyped<NoCall>("Tests.Unbound::get_main", +[] { ++bound; });
    EXPECT_EQ(nullptr, cases[3].call());
    EXPECT_EQ(1, bound);
}

// Run under ThreadSanitizer: the first calls of one wrapper race to fill its
// slot, and of one unresolvable wrapper to raise.
TEST_F(ScriptingAPI_InternalCall, FirstCallsFromSeveralThreadsResolveOneSlot)
{
    typedef int32_t AddCall(int32_t a, int32_t b);
    static std::atomic<int> nativeCalls{0};
    mr::RegisterInternalCallTyped<AddCall>("Tests.Race::Add", +[](int32_t a, int32_t b) -> int32_t {
        nativeCalls.fetch_add(1, std::memory_order_relaxed);
        return a + b;
    });
    const int kThreads = 8;
    const int kCallsPerThread = 200;
    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};
    std::atomic<int> missing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            ManagedThread* attached = mr::ThreadAttach(mr::DomainGet());
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (int i = 0; i < kCallsPerThread; ++i)
            {
                if (quarnapi::InternalCall<"Tests.Race::Add(System.Int32,System.Int32)", AddCall>()(t, i) != t + i)
                    wrong.fetch_add(1);
                if (i % 50 == 0)
                {
                    ManagedObject* raised = ManagedExceptionRaisedBy(
                        [] { quarnapi::InternalCall<"Tests.Race::Absent(System.Int32,System.Int32)", AddCall>()(0, 0); });
                    if (ManagedClassNameOf(raised) == "MissingMethodException")
                        missing.fetch_add(1);
                }
            }
            mr::ThreadDetach(attached);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(kThreads * kCallsPerThread, nativeCalls.load());
    EXPECT_EQ(kThreads * (kCallsPerThread / 50), missing.load());
}
