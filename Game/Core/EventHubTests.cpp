/*
 * Drives the hub with probe listeners and checks what they hear, in which order, and what state
 * the hub is left in. Each probe writes to one shared record and then runs one shared reaction,
 * which a test replaces to act from inside a handler. The fixture gives each test a fresh hub,
 * kept alive by a strong handle, and clears the record and reaction first. Other threads come in
 * only to test whether the lock is free and to make hubs the collector can take.
 */
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/Core/Testing/GameCoreTestSupport.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "Runtime/Core/Memory/MemoryPoisoning.h"

#if QUARN_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

using System::Collections::Generic::List;

namespace
{
// A listener whose handler is the test's: it records "<name>:<type>" and
// then runs the test's reaction.
struct HubProbe : ManagedObject
{
    // ProbeTypes hands out this very list, so a test can set it to null or add a null type to
    // provoke a failure.
    List<ManagedString*>* types;
    ManagedString* name;
};

// Shared by the whole process, because the handler is a plain function in a static table and has
// no way to reach the running test. Each entry looks like "a:Door".
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}
// Tests store lambdas that capture their locals by reference, so the function must not be called
// once the test body has ended. SetUp and TearDown both empty it.
std::function<void(HubProbe*, GameEvent*)>& Reaction()
{
    static std::function<void(HubProbe*, GameEvent*)> reaction;
    return reaction;
}

void ProbeHandle(ManagedObject* self, GameEvent* event)
{
    HubProbe* probe = static_cast<HubProbe*>(self);
    Heard().push_back(mr::StringToUtf8(probe->name) + ":" + mr::StringToUtf8(event->GetEventType()));
    // Calling an empty std::function would throw, and several tests set no reaction.
    if (Reaction())
        Reaction()(probe, event);
}
List<ManagedString*>* ProbeTypes(ManagedObject* self) { return static_cast<HubProbe*>(self)->types; }
// The entries follow the slot order of EventListenerVTable: handler first, then the type list.
const EventListenerVTable kProbeAsListener = {&ProbeHandle, &ProbeTypes};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(HubProbe);
QUARN_DEFINE_MANAGED_TYPE(HubProbe)
{
    builder.Name("GameCoreTests", "HubProbe").Attributes(kTypeAttrPublic);
    builder.Field("types", &HubProbe::types).Field("name", &HubProbe::name);
    // Ties the table to the class, which is how the hub finds the handler of a probe.
    builder.Implements<EventListener>(&kProbeAsListener);
}

namespace
{
void RegisterProbeClasses(mr::AssemblyBuilder& assembly) { assembly.Add<HubProbe>(); }

class Game_EventHub : public gametest::GameCoreTest
{
protected:
    void SetUp() override
    {
        gametest::GameCoreTest::SetUp();
        // The static makes registration and loading happen once per process; later tests only
        // check the remembered result.
        static const bool loaded = [] {
            mr::RegisterAssembly("GameCoreProbes.dll", &RegisterProbeClasses);
            return mr::ImageLoad("GameCoreProbes") != nullptr;
        }();
        // A failure here skips the test body but not TearDown, which then finds no hub handle to
        // free.
        ASSERT_TRUE(loaded);
        Heard().clear();
        Reaction() = nullptr;
        UseHub(EventHub::NewHub());
    }
    void TearDown() override
    {
        Reaction() = nullptr;
        UseHub(nullptr);
    }

    // The fixture lives outside the collector's roots: the hub a test uses
    // is held by a strong handle meanwhile.
    void UseHub(EventHub* next)
    {
        // Zero stands for no handle. The previous hub's handle is given up first, so a test may
        // change hubs several times; passing null only lets go.
        if (m_HubHandle != 0)
            mr::GCHandleFree(m_HubHandle);
        m_HubHandle = next != nullptr ? mr::GCHandleNewStrong(reinterpret_cast<ManagedObject*>(next)) : 0;
        hub = next;
    }

    static EventListener* Probe(const char* name, std::initializer_list<const char*> types)
    {
        HubProbe* probe = mr::New<HubProbe>();
        probe->name = gametest::Text(name);
        probe->types = mr::New<List<ManagedString*>>();
        for (const char* type : types)
            probe->types->Add(gametest::Text(type));
        // HubProbe implements the interface in the managed type system only. The C++ structs are
        // unrelated apart from their base, hence the reinterpret_cast.
        return reinterpret_cast<EventListener*>(probe);
    }

    // Whether another thread can take the hub's lock now.
    bool LockIsFree() const
    {
        bool taken = false;
        // The attempt needs a second thread: the mutex is recursive, so try_lock on the calling
        // thread would succeed even if that thread still held it.
        std::thread other([&] {
            auto* lock = static_cast<std::recursive_mutex*>(hub->lock);
            taken = lock->try_lock();
            if (taken)
                lock->unlock();
        });
        // Joining first makes the other thread's write to taken visible here.
        other.join();
        return taken;
    }

    EventHub* hub = nullptr;
    uint32_t m_HubHandle = 0;
};

TEST_F(Game_EventHub, RegistrationsFollowAddsAndRemovesTypeByType)
{
    EventListener* a = Probe("a", {"Door", "Key"});
    EventListener* twice = Probe("t", {"Door", "Door"});

    // Nobody listens: nothing happens.
    hub->Send(gametest::Text("Door"));
    EXPECT_TRUE(Heard().empty());

    // Twice added: called twice; one removal leaves one registration.
    hub->AddListener(a);
    hub->AddListener(a);
    hub->Send(gametest::Text("Door"));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"a:Door", "a:Door"}));
    // The call takes one registration from "Door" and one from "Key", leaving one under each; the
    // send to "Key" confirms the second type.
    hub->RemoveListener(a);
    Heard().clear();
    hub->SendFrom(gametest::Text("Key"), nullptr, gametest::Text("7"));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"a:Key"}));

    // A list naming one type twice registers twice; one removal with that
    // list removes both.
    hub->AddListener(twice);
    // One left from a and two from the list that names "Door" twice.
    EXPECT_EQ(hub->CountListeners(gametest::Text("Door")), 3);
    hub->RemoveListener(twice);
    EXPECT_EQ(hub->CountListeners(gametest::Text("Door")), 1);

    // Types differ by case.
    Heard().clear();
    hub->Send(gametest::Text("door"));
    EXPECT_TRUE(Heard().empty());

    // The last removal drops the type's entry; a later add makes a new one.
    hub->RemoveListener(a);
    EXPECT_FALSE(hub->HasType(gametest::Text("Door")).IsTrue());
    EXPECT_FALSE(hub->HasType(gametest::Text("Key")).IsTrue());
    hub->RemoveListener(a); // not registered: nothing happens
    hub->AddListener(a);
    EXPECT_EQ(hub->CountListeners(gametest::Text("Door")), 1);
}

TEST_F(Game_EventHub, EventsCarryTheirDataAndArgument)
{
    EventListener* a = Probe("a", {"Picked"});
    hub->AddListener(a);
    // Serves only as some object to carry; it is never added as a listener.
    ManagedObject* data = mr::New<HubProbe>();
    std::vector<GameEvent*> seen;
    Reaction() = [&](HubProbe*, GameEvent* event) { seen.push_back(event); };
    hub->Send(gametest::Text("Picked"));
    hub->SendWithData(gametest::Text("Picked"), data);
    hub->SendFrom(gametest::Text("Picked"), nullptr, gametest::Text("12"));
    // Fatal on purpose, since the lines below index all three events.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0]->GetData(), nullptr);
    EXPECT_EQ(seen[0]->GetArgument(), nullptr);
    EXPECT_EQ(seen[1]->GetData(), data);
    EXPECT_EQ(seen[1]->GetArgument(), nullptr);
    EXPECT_EQ(seen[2]->GetData(), nullptr);
    EXPECT_EQ(gametest::Utf8(seen[2]->GetArgument()), "12");
}

// Handlers run on the snapshot taken when the send began.
TEST_F(Game_EventHub, ChangesDuringADispatchTakeEffectFromTheNextSend)
{
    struct Case
    {
        const char* what;
        std::function<void(EventHub*, EventListener*, EventListener*, EventListener*)> reaction; // run by "a"
        // What is heard during the send in which a reacts, and during the same send repeated
        // afterwards.
        std::vector<std::string> first, second;
    };
    const Case cases[] = {
        {"a removes itself and b", [](EventHub* h, EventListener* a, EventListener* b, EventListener*) {
             // b still hears the running event from the snapshot. Both removals empty the "Tick"
             // entry, so the second send reaches nobody.
             h->RemoveListener(a);
             h->RemoveListener(b);
         },
         {"a:Tick", "b:Tick"}, {}},
        {"a adds c", [](EventHub* h, EventListener*, EventListener*, EventListener* c) { h->AddListener(c); },
         {"a:Tick", "b:Tick"}, {"a:Tick", "b:Tick", "c:Tick"}},
        {"a sends Tock, heard by c before b hears Tick",
         [](EventHub* h, EventListener*, EventListener*, EventListener* c) {
             // c is added before "Tock" goes out, so the nested send's own snapshot contains it,
             // while the outer snapshot of "Tick" does not.
             h->AddListener(c);
             h->Send(gametest::Text("Tock"));
         },
         {"a:Tick", "c:Tock", "b:Tick"}, {"a:Tick", "b:Tick", "c:Tick"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new hub for each case keeps the registrations of the previous one out.
        UseHub(EventHub::NewHub());
        EventListener* a = Probe("a", {"Tick"});
        EventListener* b = Probe("b", {"Tick"});
        EventListener* third = Probe("c", {"Tick", "Tock"});
        hub->AddListener(a);
        hub->AddListener(b);
        bool reacted = false;
        Reaction() = [&](HubProbe* probe, GameEvent*) {
            // The reaction runs once per case, and only for a. Without the flag the second "Tick"
            // would add c again and send "Tock" again, and the third case would hear more than it
            // expects.
            if (reacted || probe != reinterpret_cast<HubProbe*>(a))
                return;
            reacted = true;
            c.reaction(hub, a, b, third);
        };
        Heard().clear();
        hub->Send(gametest::Text("Tick"));
        EXPECT_EQ(Heard(), c.first);
        Heard().clear();
        hub->Send(gametest::Text("Tick"));
        EXPECT_EQ(Heard(), c.second);
    }
}

TEST_F(Game_EventHub, AHandlerThatRaisesEndsTheDispatchAndReachesTheSender)
{
    EventListener* a = Probe("a", {"Boom"});
    EventListener* b = Probe("b", {"Boom"});
    hub->AddListener(a);
    hub->AddListener(b);
    Reaction() = [&](HubProbe* probe, GameEvent*) {
        if (probe == reinterpret_cast<HubProbe*>(a))
            mr::RaiseNamed("System", "InvalidOperationException", "handler failed");
    };
    ManagedObject* raised = gametest::RaisedBy([&] { hub->Send(gametest::Text("Boom")); });
    EXPECT_EQ(gametest::ClassNameOf(raised), "InvalidOperationException");
    // b comes after a and is not called, yet both registrations remain.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"a:Boom"}));
    EXPECT_EQ(hub->CountListeners(gametest::Text("Boom")), 2);
    EXPECT_TRUE(LockIsFree());
}

TEST_F(Game_EventHub, NullListenersListsEventsAndTypesRaiseWithTheLockReleased)
{
    // A probe with an empty list first; setting the list to null makes GetEventTypes answer null.
    HubProbe* noList = reinterpret_cast<HubProbe*>(Probe("n", {}));
    noList->types = nullptr;
    HubProbe* nullType = reinterpret_cast<HubProbe*>(Probe("t", {"Early"}));
    nullType->types->Add(nullptr);
    nullType->types->Add(gametest::Text("Late"));
    // In order: a null listener, a null type list, a null event, a null type in a send, and a null
    // type in the middle of a list. The last call leaves a registration behind, which is checked
    // after the loop.
    const std::function<void()> calls[] = {
        [&] { hub->AddListener(nullptr); },
        [&] { hub->RemoveListener(nullptr); },
        [&] { hub->AddListener(reinterpret_cast<EventListener*>(noList)); },
        [&] { hub->RemoveListener(reinterpret_cast<EventListener*>(noList)); },
        [&] { hub->Dispatch(nullptr); },
        [&] { hub->Send(nullptr); },
        [&] { hub->AddListener(reinterpret_cast<EventListener*>(nullType)); },
    };
    for (size_t i = 0; i < std::size(calls); ++i)
    {
        // Names the failing call by its position in the array.
        SCOPED_TRACE(i);
        EXPECT_EQ(gametest::ClassNameOf(gametest::RaisedBy(calls[i])), "NullReferenceException");
        EXPECT_TRUE(LockIsFree());
    }
    // The add that failed part way kept the types before the null one.
    EXPECT_EQ(hub->CountListeners(gametest::Text("Early")), 1);
    EXPECT_EQ(hub->CountListeners(gametest::Text("Late")), 0);
}

TEST_F(Game_EventHub, TheProcessHasOneHubAndPostersSendThroughIt)
{
    EventHub* instance = EventHub::Instance();
    EXPECT_EQ(instance, EventHub::Instance());
    EventListener* a = Probe("a", {"Posted"});
    instance->AddListener(a);
    EventPoster* poster = mr::New<EventPoster>();
    // Construct stores the process's hub, so a listener added to that instance hears the post; the
    // fixture's own hub plays no part.
    poster->Construct();
    poster->Post(gametest::Text("Posted"), nullptr, gametest::Text("x"));
    // The process's hub outlives this test, so the probe has to be taken out again.
    instance->RemoveListener(a);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"a:Posted"}));
}
}  // namespace

TEST_F(Game_EventHub, ACollectedHubTakesItsLockAlong)
{
#if QUARN_ADDRESS_SANITIZER
    // Hubs made on a thread that is gone, watched through weak handles only:
    // the collector takes them, and the leak checker, told of every block
    // the collector still holds, finds no lock left behind.
    constexpr int kHubs = 16;
    uint32_t handles[kHubs] = {};
    std::thread([&handles] {
        // The thread attaches before it creates managed objects and detaches before it ends.
        ManagedThread* self = mr::ThreadAttach(mr::DomainGet());
        for (uint32_t& handle : handles)
            handle = mr::GCHandleNewWeak(EventHub::NewHub());
        mr::ThreadDetach(self);
    }).join();
    int collected = 0;
    // Up to five rounds, stopping after the first in which at least one hub is gone.
    for (int attempt = 0; attempt < 5 && collected == 0; ++attempt)
    {
        mr::GCCollectAndFinalize();
        for (uint32_t handle : handles)
            collected += mr::GCHandleGetTarget(handle) == nullptr ? 1 : 0;
    }
    // Freed before the assertion, which would leave the test early.
    for (uint32_t handle : handles)
        mr::GCHandleFree(handle);
    // One collected hub is enough: if its finalizer left the mutex behind, nothing would point to
    // that block any more and the check below would report it.
    ASSERT_GT(collected, 0);
    mr::HeapRegisterWithLeakChecker();
    // The recoverable check returns nonzero on a leak instead of ending the process, so a leak
    // shows up as an ordinary test failure.
    EXPECT_EQ(0, __lsan_do_recoverable_leak_check());
#else
    GTEST_SKIP() << "not an AddressSanitizer build";
#endif
}
