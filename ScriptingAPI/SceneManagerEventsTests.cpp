/*
 * Checks that SceneManager's three scene events reach their subscribers when raised the way the
 * engine raises them, by method name through the runtime's invoke. Small listeners write what they
 * hear into one journal of strings shared by the tests, which compare it, or the escaping
 * exception, with what they expect. The events live in SceneManager's statics and so outlast a
 * test: a test that subscribes also removes its delegates, and the first test relies on finding
 * the events without subscribers.
 */
#include "ScriptingAPI/SceneManagerEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

using QuarnEngine::SceneManagement::LoadSceneMode;
using QuarnEngine::SceneManagement::Scene;
using QuarnEngine::SceneManagement::SceneManager;
using QuarnEngine::SceneManagement::SceneManagerStatics;
namespace Events = QuarnEngine::Events;
namespace SceneManagement = QuarnEngine::SceneManagement;

namespace
{
std::vector<std::string>& SceneEventJournal()
{
    // Made on first use and kept for the whole run, so entries of an earlier test stay until they
    // are cleared; the tests that read the journal clear it first.
    static std::vector<std::string> journal;
    return journal;
}

void JournalLoaded(Scene scene, LoadSceneMode mode)
{
    // The mode is written as its number: scene 5 loaded with Additive gives "loaded 5 1".
    SceneEventJournal().push_back("loaded " + std::to_string(scene.m_Handle) + " " + std::to_string(static_cast<int>(mode)));
}
void JournalUnloaded(Scene scene)
{
    SceneEventJournal().push_back("unloaded " + std::to_string(scene.m_Handle));
}
void JournalChanged(Scene previous, Scene next)
{
    SceneEventJournal().push_back("changed " + std::to_string(previous.m_Handle) + " " + std::to_string(next.m_Handle));
}
// Takes the same event as JournalChanged but writes another word, so the journal shows which of
// the two subscribers ran and in which order.
void JournalChangedAgain(Scene previous, Scene next)
{
    SceneEventJournal().push_back("again " + std::to_string(previous.m_Handle) + " " + std::to_string(next.m_Handle));
}

// Calls a raiser the way the engine does: found by name, invoked through the
// runtime; the escaping exception, if any.
ManagedObject* RaiseSceneEvent(const char* name, void** arguments, int count)
{
    ManagedMethod* method = mr::ClassFindMethod(mr::ClassOf<SceneManager>(), name, count);
    EXPECT_NE(nullptr, method) << name;
    // A function that returns a value cannot use ASSERT_NE, so the failure is recorded above and
    // the call is skipped here. The null returned in this case does not mean that a raiser ran
    // without an exception.
    if (method == nullptr)
        return nullptr;
    ManagedObject* exception = nullptr;
    mr::RuntimeInvoke(method, nullptr, arguments, count, &exception);
    return exception;
}

ManagedObject* RaiseActiveSceneChanged(int32_t previous, int32_t next)
{
    Scene from{previous};
    Scene to{next};
    // The invoke takes value-type arguments as pointers to their storage, so both scenes must stay
    // alive until it returns.
    void* arguments[] = {&from, &to};
    return RaiseSceneEvent("Internal_ActiveSceneChanged", arguments, 2);
}
}  // namespace

TEST(ManagedAPI_SceneManagerEvents, RaisersWithoutSubscribersDoNothing)
{
    ASSERT_NE(nullptr, LoadQuarnEngineForTests());
    SceneEventJournal().clear();
    Scene scene{3};
    LoadSceneMode mode = LoadSceneMode::Additive;
    void* loaded[] = {&scene, &mode};
    void* unloaded[] = {&scene};
    EXPECT_EQ(nullptr, RaiseSceneEvent("Internal_SceneLoaded", loaded, 2));
    EXPECT_EQ(nullptr, RaiseSceneEvent("Internal_SceneUnloaded", unloaded, 1));
    EXPECT_EQ(nullptr, RaiseActiveSceneChanged(0, 3));
    EXPECT_TRUE(SceneEventJournal().empty());
}

TEST(ManagedAPI_SceneManagerEvents, SubscribersHearEachEventInTheOrderTheyWereAdded)
{
    ASSERT_NE(nullptr, LoadQuarnEngineForTests());
    SceneEventJournal().clear();
    Events::SceneChangeAction* first = mr::DelegateFromStatic<Events::SceneChangeAction>(&JournalChanged);
    Events::SceneChangeAction* second = mr::DelegateFromStatic<Events::SceneChangeAction>(&JournalChangedAgain);
    SceneManagement::SceneManagerAddActiveSceneChanged(first);
    SceneManagement::SceneManagerAddActiveSceneChanged(second);
    Events::SceneLoadModeAction* loadedListener = mr::DelegateFromStatic<Events::SceneLoadModeAction>(&JournalLoaded);
    Events::SceneAction* unloadedListener = mr::DelegateFromStatic<Events::SceneAction>(&JournalUnloaded);
    SceneManagement::SceneManagerAddSceneLoaded(loadedListener);
    SceneManagement::SceneManagerAddSceneUnloaded(unloadedListener);

    // The previous scene is 0 when there was none.
    EXPECT_EQ(nullptr, RaiseActiveSceneChanged(0, 5));
    Scene scene{5};
    LoadSceneMode mode = LoadSceneMode::Additive;
    void* loaded[] = {&scene, &mode};
    void* unloaded[] = {&scene};
    EXPECT_EQ(nullptr, RaiseSceneEvent("Internal_SceneLoaded", loaded, 2));
    EXPECT_EQ(nullptr, RaiseSceneEvent("Internal_SceneUnloaded", unloaded, 1));
    // One journal for all three events checks the order of subscribers and the order of raising
    // together. The extra parentheses keep the preprocessor from splitting the macro argument at
    // the commas inside the braces.
    EXPECT_EQ((std::vector<std::string>{"changed 0 5", "again 0 5", "loaded 5 1", "unloaded 5"}), SceneEventJournal());

    // Removing takes one subscriber out; removing the last leaves the event empty.
    SceneEventJournal().clear();
    SceneManagement::SceneManagerRemoveActiveSceneChanged(first);
    EXPECT_EQ(nullptr, RaiseActiveSceneChanged(5, 6));
    EXPECT_EQ((std::vector<std::string>{"again 5 6"}), SceneEventJournal());
    SceneManagement::SceneManagerRemoveActiveSceneChanged(second);
    // Empty means a null field here, not a delegate with no targets.
    EXPECT_EQ(nullptr, (mr::StaticsOf<SceneManager, SceneManagerStatics>().activeSceneChanged));
    SceneEventJournal().clear();
    EXPECT_EQ(nullptr, RaiseActiveSceneChanged(6, 7));
    EXPECT_TRUE(SceneEventJournal().empty());

    // The other two events are left as the test found them.
    SceneManagement::SceneManagerRemoveSceneLoaded(loadedListener);
    SceneManagement::SceneManagerRemoveSceneUnloaded(unloadedListener);
    EXPECT_EQ(nullptr, (mr::StaticsOf<SceneManager, SceneManagerStatics>().sceneLoaded));
    EXPECT_EQ(nullptr, (mr::StaticsOf<SceneManager, SceneManagerStatics>().sceneUnloaded));
}

TEST(ManagedAPI_SceneManagerEvents, AnExceptionOfASubscriberReachesTheEngineCaller)
{
    ASSERT_NE(nullptr, LoadQuarnEngineForTests());
    Events::SceneAction* throwing = mr::DelegateFromStatic<Events::SceneAction>(
        [](Scene) { mr::RaiseNamed("System", "InvalidOperationException", "listener failed"); });
    SceneManagement::SceneManagerAddSceneUnloaded(throwing);
    Scene scene{9};
    void* unloaded[] = {&scene};
    ManagedObject* exception = RaiseSceneEvent("Internal_SceneUnloaded", unloaded, 1);
    // Removed before the assertion that can end the test: on failure ASSERT_NE returns at once and
    // would leave the throwing listener in the static event for later tests.
    SceneManagement::SceneManagerRemoveSceneUnloaded(throwing);
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("InvalidOperationException", exception->klass->name);
}
