/*
 * Checks the camera events from both sides: subscribers are added through the C++ functions, while
 * the raisers are called by managed name through the runtime. The handlers write to one static
 * journal, from which the tests read who was called and in what order. The event fields and the
 * journal outlive a test, so each test removes what it added and the journal is cleared before it
 * is read.
 */
#include "ScriptingAPI/CameraEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

using QuarnEngine::Camera;
using QuarnEngine::CameraCallback;
using QuarnEngine::CameraStatics;

namespace
{
// A function-local static, because the handlers are plain functions and have no other way to reach
// a test's data.
std::vector<std::string>& CameraEventJournal()
{
    static std::vector<std::string> journal;
    return journal;
}

void JournalFirst(Camera* camera) { CameraEventJournal().push_back(camera != nullptr ? "first" : "first null"); }
void JournalSecond(Camera* camera) { CameraEventJournal().push_back(camera != nullptr ? "second" : "second null"); }

// Calls a raiser the way the engine does: found by name, invoked through the
// runtime with the camera; the escaping exception, if any.
ManagedObject* Fire(const char* name, Camera* camera)
{
    // The 1 is the parameter count, part of the lookup along with the name.
    ManagedMethod* method = mr::ClassFindMethod(mr::ClassOf<Camera>(), name, 1);
    EXPECT_NE(nullptr, method) << name;
    // EXPECT_NE only records the failure and carries on, so this return keeps a null method from
    // being invoked.
    if (method == nullptr)
        return nullptr;
    void* arguments[] = {camera};
    ManagedObject* exception = nullptr;
    // The null second argument stands for the instance, as the raisers are static.
    mr::RuntimeInvoke(method, nullptr, arguments, 1, &exception);
    return exception;
}
}  // namespace

TEST(ManagedAPI_CameraEvents, EachRaiserCallsItsOwnSubscribersInOrderAndNothingWithoutThem)
{
    ASSERT_NE(nullptr, LoadQuarnEngineForTests());
    Camera* camera = mr::New<Camera>();
    CameraEventJournal().clear();
    for (const char* name : {"FireOnPreCull", "FireOnPreRender", "FireOnPostRender"})
        EXPECT_EQ(nullptr, Fire(name, camera)) << name;
    EXPECT_TRUE(CameraEventJournal().empty());

    CameraCallback* first = mr::DelegateFromStatic<CameraCallback>(&JournalFirst);
    CameraCallback* second = mr::DelegateFromStatic<CameraCallback>(&JournalSecond);
    QuarnEngine::CameraAddPreCullHandlers(first);
    QuarnEngine::CameraAddPreCullHandlers(second);
    QuarnEngine::CameraAddPostRenderHandlers(second);
    EXPECT_EQ(nullptr, Fire("FireOnPreCull", camera));
    EXPECT_EQ(nullptr, Fire("FireOnPreRender", camera));
    EXPECT_EQ(nullptr, Fire("FireOnPostRender", camera));
    // Pre-cull gives "first", "second" in the order of adding, pre-render has no subscriber and
    // gives nothing, and post-render gives the last "second".
    EXPECT_EQ((std::vector<std::string>{"first", "second", "second"}), CameraEventJournal());

    // Removing the last subscriber leaves the event empty.
    QuarnEngine::CameraRemovePreCullHandlers(first);
    QuarnEngine::CameraRemovePreCullHandlers(second);
    QuarnEngine::CameraRemovePostRenderHandlers(second);
    CameraStatics& statics = mr::StaticsOf<Camera, CameraStatics>();
    EXPECT_EQ(nullptr, statics.preCullHandlers);
    EXPECT_EQ(nullptr, statics.postRenderHandlers);
    CameraEventJournal().clear();
    EXPECT_EQ(nullptr, Fire("FireOnPreCull", camera));
    EXPECT_TRUE(CameraEventJournal().empty());
}

TEST(ManagedAPI_CameraEvents, AnExceptionOfASubscriberReachesTheEngineCaller)
{
    ASSERT_NE(nullptr, LoadQuarnEngineForTests());
    CameraCallback* throwing = mr::DelegateFromStatic<CameraCallback>(
        [](Camera*) { mr::RaiseNamed("System", "InvalidOperationException", "listener failed"); });
    QuarnEngine::CameraAddPreRenderHandlers(throwing);
    // The null camera is harmless here because the handler ignores its argument.
    ManagedObject* exception = Fire("FireOnPreRender", nullptr);
    // Removal comes before the assertions, since a failing ASSERT returns at once and would leave
    // the throwing handler subscribed for later tests.
    QuarnEngine::CameraRemovePreRenderHandlers(throwing);
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("InvalidOperationException", exception->klass->name);
}
