#include "Kits/ManagedRuntime/InternalCallRegistry.h"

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
    EXPECT_EQ(reinterpret_cast<const void*>(&AddOne), mr::LookupInternalCall("Tests.Calls::Add()(x)"));
    EXPECT_EQ(nullptr, mr::LookupInternalCall("Tests.Calls::Ad"));
    EXPECT_EQ(nullptr, mr::LookupInternalCall("Tests.Calls::Other(int)"));
    EXPECT_EQ(nullptr, mr::LookupInternalCall(nullptr));

    // A name registered again keeps its entry and takes the new function.
    const size_t count = mr::InternalCallCount();
    mr::RegisterInternalCallTyped("Tests.Calls::Add", &AddThree);
    EXPECT_EQ(count, mr::InternalCallCount());
    EXPECT_EQ(13, mr::ResolveInternalCallTyped<int32_t(int32_t)>("Tests.Calls::Add(float)")(10));
}

TEST_F(ManagedRuntime_InternalCalls, ResolvingAnUnknownNameRaisesMissingMethodException)
{
    ManagedObject* exception = nullptr;
    EXPECT_FALSE(mr::CatchInto(&exception, [] { mr::ResolveInternalCall("Tests.Calls::Missing(int)"); }));
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(mr::ClassOf<System::MissingMethodException>(), exception->klass);
    EXPECT_EQ("Tests.Calls::Missing(int)", mr::StringToUtf8(mr::ExceptionGetMessage(exception)));
}
