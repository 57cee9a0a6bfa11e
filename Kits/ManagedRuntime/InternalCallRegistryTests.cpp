/*
 * Exercises the name-to-function registry: lookup by exact name and by the name cut before its
 * signature, the exception for an unknown name, and slots that the registry keeps up to date. The
 * three small functions differ only in what they add, so a stored address or a call's result tells
 * which one was chosen. Entry counts are compared with a value taken inside the same test, so
 * entries registered elsewhere do not matter.
 */
#include "Kits/ManagedRuntime/InternalCallRegistry.h"

#include <atomic>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/ManagedRuntimeTestSupport.h"

namespace
{
class ManagedRuntime_InternalCalls : public ManagedRuntimeFixture {};

int32_t AddOne(int32_t value) { return value + 1; }
int32_t AddTwo(int32_t value) { return value + 2; }
int32_t AddThree(int32_t value) { return value + 3; }
}

TEST_F(ManagedRuntime_InternalCalls, LookupTriesTheExactNameThenTheNameCutBeforeTheSignature)
{
    mr::RegisterInternalCallTyped("Tests.Calls::Add", &AddOne);
    mr::RegisterInternalCallTyped("Tests.Calls::Add(int,int)", &AddTwo);

    EXPECT_EQ(reinterpret_cast<const void*>(&AddOne), mr::LookupInternalCall("Tests.Calls::Add"));
    EXPECT_EQ(reinterpret_cast<const void*>(&AddTwo), mr::LookupInternalCall("Tests.Calls::Add(int,int)"));
    EXPECT_EQ(reinterpret_cast<const void*>(&AddOne), mr::LookupInternalCall("Tests.Calls::Add(single)"));
    // The cut falls before the first parenthesis: cut before the last one, this would be
    // Tests.Calls::Add(), which has no entry.
    EXPECT_EQ(reinterpret_cast<const void*>(&AddOne), mr::LookupInternalCall("Tests.Calls::Add()(x)"));
    // A shorter name is no match: the fallback drops a signature, it does not search by prefix.
    EXPECT_EQ(nullptr, mr::LookupInternalCall("Tests.Calls::Ad"));
    EXPECT_EQ(nullptr, mr::LookupInternalCall("Tests.Calls::Other(int)"));
    EXPECT_EQ(nullptr, mr::LookupInternalCall(nullptr));

    // A name registered again keeps its entry and takes the new function.
    const size_t count = mr::InternalCallCount();
    mr::RegisterInternalCallTyped("Tests.Calls::Add", &AddThree);
    EXPECT_EQ(count, mr::InternalCallCount());
    // Add(float) has no entry of its own, so the cut name serves and the replaced function
    // answers: 10 + 3 = 13.
    EXPECT_EQ(13, mr::ResolveInternalCallTyped<int32_t(int32_t)>("Tests.Calls::Add(float)")(10));
}

TEST_F(ManagedRuntime_InternalCalls, ResolvingAnUnknownNameRaisesMissingMethodException)
{
    ManagedObject* exception = nullptr;
    // CatchInto returns false when the body raised, and leaves the exception in the pointer.
    EXPECT_FALSE(mr::CatchInto(&exception, [] { mr::ResolveInternalCall("Tests.Calls::Missing(int)"); }));
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(mr::ClassOf<System::MissingMethodException>(), exception->klass);
    EXPECT_EQ("Tests.Calls::Missing(int)", mr::StringToUtf8(mr::ExceptionGetMessage(exception)));
}

TEST_F(ManagedRuntime_InternalCalls, AKeptSlotFollowsEveryRegistrationOfItsNameAndAScopedOneIsUndone)
{
    const void* const one = reinterpret_cast<const void*>(&AddOne);
    const void* const two = reinterpret_cast<const void*>(&AddTwo);
    const void* const three = reinterpret_cast<const void*>(&AddThree);
    // Kept for the rest of the process, like a wrapper's slot.
    static std::atomic<const void*> slot{nullptr};
    // A value that is not null goes in first, so the null read below shows that keeping the slot
    // writes it at once, even with no entry to serve it.
    slot.store(three);
    mr::KeepInternalCallSlot("Tests.Kept::Add(int)", &slot);
    EXPECT_EQ(nullptr, slot.load()) << "nothing registered yet";
    mr::KeepInternalCallSlot("Tests.Kept::Add(int)", &slot);

    const size_t count = mr::InternalCallCount();
    mr::RegisterInternalCallTyped("Tests.Kept::Add", &AddOne);
    EXPECT_EQ(one, slot.load()) << "the cut name serves";
    mr::RegisterInternalCallTyped("Tests.Kept::Add(int)", &AddTwo);
    EXPECT_EQ(two, slot.load()) << "the exact name wins";
    mr::RegisterInternalCallTyped("Tests.Kept::Add", &AddThree);
    EXPECT_EQ(two, slot.load()) << "a new cut entry does not reach a slot its exact one serves";
    mr::RegisterInternalCallTyped("Tests.Kept::Addition", &AddOne);
    EXPECT_EQ(two, slot.load()) << "another name";

    // A double for one scope, over an entry and over none.
    {
        mr::ScopedInternalCall standIn("Tests.Kept::Add(int)", &AddOne);
        EXPECT_EQ(one, slot.load());
        EXPECT_EQ(one, mr::LookupInternalCallExact("Tests.Kept::Add(int)"));
    }
    EXPECT_EQ(two, slot.load());
    {
        mr::ScopedInternalCall fresh("Tests.Kept::Fresh", &AddTwo);
        EXPECT_EQ(two, mr::LookupInternalCall("Tests.Kept::Fresh(int)"));
    }
    EXPECT_EQ(nullptr, mr::LookupInternalCallExact("Tests.Kept::Fresh")) << "gone with its scope";
    // The three are Add, Add(int) and Addition; replacing Add and both scoped doubles left no
    // further entry.
    EXPECT_EQ(count + 3, mr::InternalCallCount());

    // A null function removes the entry: the slot falls back on the cut name.
    mr::RegisterInternalCall("Tests.Kept::Add(int)", nullptr);
    EXPECT_EQ(nullptr, mr::LookupInternalCallExact("Tests.Kept::Add(int)"));
    EXPECT_EQ(three, slot.load());
    // With the exact entry already gone, removing the cut one leaves nothing to serve the slot,
    // and the count returns to where it started.
    mr::RegisterInternalCall("Tests.Kept::Add", nullptr);
    mr::RegisterInternalCall("Tests.Kept::Addition", nullptr);
    EXPECT_EQ(nullptr, slot.load());
    EXPECT_EQ(count, mr::InternalCallCount());
}
