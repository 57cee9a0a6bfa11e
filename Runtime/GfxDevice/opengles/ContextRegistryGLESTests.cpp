// The GL context registry on the GL fake, with render-target hooks that
// record what the registry asks of each context's manager.

#include "Runtime/GfxDevice/opengles/ContextRegistryGLES.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESBackendTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A stand-in manager: the hooks below treat RenderTargetManagerGLES
// pointers as these.
struct RecordingManagerGLES
{
    GLuint defaultFramebuffer;
    std::vector<void*> queued;
    int forgotten = 0;
};

// Kept in creation order, so index 0 belongs to the first context a test registers and index 1 to
// the second. Destroying a manager does not remove its pointer from here; the next fixture's
// constructor empties the list.
std::vector<RecordingManagerGLES*> s_RegistryManagers;
int s_RegistryManagersDestroyed = 0;

RecordingManagerGLES* AsRecording(RenderTargetManagerGLES* manager)
{
    return reinterpret_cast<RecordingManagerGLES*>(manager);
}

// The lambdas fill the table by position, so they must stay in the order of the struct's members:
// create, destroy, defaultFramebuffer, queueSurfaceDeletion, forgetContext. They capture nothing,
// which is what lets them convert to plain function pointers.
const RenderTargetHooksGLES kRecordingHooks = {
    [](GLInterfaceGLES&, ContextRecordGLES&) {
        // Each context's default framebuffer is told apart by its number.
        RecordingManagerGLES* manager = new RecordingManagerGLES{GLuint(100 + s_RegistryManagers.size()), {}, 0};
        // The number was taken from the list's size before this push, so the first manager answers
        // 100, the second 101 and the third 102.
        s_RegistryManagers.push_back(manager);
        return reinterpret_cast<RenderTargetManagerGLES*>(manager);
    },
    [](RenderTargetManagerGLES* manager) {
        ++s_RegistryManagersDestroyed;
        delete AsRecording(manager);
    },
    [](RenderTargetManagerGLES* manager) { return AsRecording(manager)->defaultFramebuffer; },
    [](RenderTargetManagerGLES* manager, void* surface) { AsRecording(manager)->queued.push_back(surface); },
    [](RenderTargetManagerGLES* manager) { ++AsRecording(manager)->forgotten; },
};

// One registry on its own GL fake, with the recording hooks installed for the fixture's lifetime.
// The member initializers run before the constructor body, so the registry exists before the hooks
// do; managers are made later, by MakeCurrent. The tests use level 3 for a context with vertex
// array objects and level 2 for one without.
struct RegistryFixtureGLES : glestest::FakeGLInterface
{
    explicit RegistryFixtureGLES(int level) : glestest::FakeGLInterface(level)
    {
        // The list and the counter are shared by all fixtures, so a second fixture in the same
        // test starts them over and a test must read them before it builds another.
        s_RegistryManagers.clear();
        s_RegistryManagersDestroyed = 0;
        // Remembering the previous hooks lets fixtures nest: an inner one saves the recording
        // hooks of the outer one and puts them back when it goes.
        previousHooks = SetRenderTargetHooksGLES(&kRecordingHooks);
    }
    ~RegistryFixtureGLES()
    {
        // The registry goes first, while the recording hooks are still installed, because its
        // managers were allocated by those hooks and have to be freed by them. A test that has
        // already deleted the registry sets the pointer to null, which makes this delete do
        // nothing.
        delete registry;
        SetRenderTargetHooksGLES(previousHooks);
    }

    ContextRegistryGLES* registry = new ContextRegistryGLES();
    const RenderTargetHooksGLES* previousHooks = nullptr;
};

// Makes a context handle out of a plain number; the tests only compare such handles and no real
// context stands behind them.
void* ContextHandle(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}
}

TEST(GfxDeviceGLES_ContextRegistry, HandleOneNamesTheMasterOnlyOnceAContextExists)
{
    // Before any context, handle 1 is an ordinary handle that registers.
    {
        // The inner scope ends this registry and its managers before the second fixture starts
        // counting from zero.
        RegistryFixtureGLES f(3);
        ContextRecordGLES* one = f.registry->MakeCurrent(f.gl, ContextRegistryGLES::kMasterContextHandle);
        ASSERT_NE(nullptr, one);
        EXPECT_EQ(ContextRegistryGLES::kMasterContextHandle, one->handle);
        EXPECT_EQ(one, f.registry->GetMasterRecord());
        EXPECT_EQ(1, f.registry->GetRecordCount());
    }

    RegistryFixtureGLES f(3);
    ContextRecordGLES* first = f.registry->MakeCurrent(f.gl, ContextHandle(0x1000));
    ContextRecordGLES* second = f.registry->MakeCurrent(f.gl, ContextHandle(0x2000));
    EXPECT_NE(first, second);
    EXPECT_EQ(first, f.registry->GetMasterRecord()) << "the first context registered is the master";
    EXPECT_EQ(ContextHandle(0x1000), f.registry->GetMasterHandle());

    // Now handle 1 picks the master and registers nothing.
    EXPECT_EQ(first, f.registry->MakeCurrent(f.gl, ContextRegistryGLES::kMasterContextHandle));
    // The current handle is the master's own 0x1000, not the value 1 that was passed in.
    EXPECT_EQ(ContextHandle(0x1000), f.registry->GetCurrentHandle());
    EXPECT_EQ(2, f.registry->GetRecordCount());
    EXPECT_EQ(second, f.registry->MakeCurrent(f.gl, ContextHandle(0x2000))) << "a known handle is looked up";
    EXPECT_EQ(2, f.registry->GetRecordCount());

    // Each record has its own manager; the current one answers.
    ASSERT_EQ(2u, s_RegistryManagers.size());
    // The last MakeCurrent chose 0x2000, whose manager was created second, hence 100 + 1.
    EXPECT_EQ(101u, f.registry->GetCurrentDefaultFramebuffer());
    EXPECT_EQ(reinterpret_cast<RenderTargetManagerGLES*>(s_RegistryManagers[1]),
              f.registry->GetCurrentRenderTargetManager());
    // Deleted by hand so that the destroy count can be checked while the test is still running.
    // The null below keeps the fixture's destructor from deleting it again.
    delete f.registry;
    f.registry = nullptr;
    EXPECT_EQ(2, s_RegistryManagersDestroyed);
}

TEST(GfxDeviceGLES_ContextRegistry, EveryMakeCurrentResetsTheStateForThatContext)
{
    RegistryFixtureGLES f(3);
    // Fixes the first name the fake hands out, so the first context's vertex array is 40 and the
    // next one made is 41.
    f.fake.nextName = 40;
    f.registry->MakeCurrent(f.gl, ContextHandle(0x1000));
    EXPECT_TRUE(f.gl.IsCacheValid());
    EXPECT_EQ(100u, f.gl.GetBoundFramebuffer(0)) << "the context's default framebuffer is bound";
    EXPECT_EQ(40u, f.gl.GetBoundVertexArray()) << "and its default vertex array";

    // The same context again: the cache is reset again (a program made
    // current in between is forgotten and GL is told so).
    for (int time = 0; time < 2; ++time)
    {
        f.gl.UseProgram(7, false);
        // Drops the calls made so far, so the counts below cover only the MakeCurrent that
        // follows.
        f.fake.ClearCalls();
        f.registry->MakeCurrent(f.gl, ContextHandle(0x1000));
        EXPECT_EQ(0u, f.gl.GetCurrentProgram()) << time;
        EXPECT_GE(f.fake.Count("glPixelStorei"), 2) << time;
        // The context already has its vertex array in its record, so a repeated call must not make
        // another.
        EXPECT_EQ(0, f.fake.Count("glGenVertexArrays")) << time;
    }

    // Another context binds its own defaults.
    f.registry->MakeCurrent(f.gl, ContextHandle(0x2000));
    EXPECT_EQ(101u, f.gl.GetBoundFramebuffer(0));
    // 41 directly follows 40, which also shows that the repeated calls above used up no name.
    EXPECT_EQ(41u, f.gl.GetBoundVertexArray());
}

TEST(GfxDeviceGLES_ContextRegistry, ALostDefaultVertexArrayIsMadeAgain)
{
    RegistryFixtureGLES f(3);
    f.fake.nextName = 10;
    ContextRecordGLES* record = f.registry->MakeCurrent(f.gl, ContextHandle(0x1000));
    EXPECT_EQ(10u, record->defaultVertexArray);
    f.fake.ClearCalls();
    // While GL still knows the array, the recorded name comes back and nothing is generated.
    EXPECT_EQ(10u, f.registry->GetCurrentDefaultVertexArray());
    EXPECT_EQ(0, f.fake.Count("glGenVertexArrays"));

    f.fake.isVertexArray = GL_FALSE;  // the context lost it
    f.fake.nextName = 11;
    EXPECT_EQ(11u, f.registry->GetCurrentDefaultVertexArray());
    // The record takes the new name too, so later callers get 11 and not the dead 10.
    EXPECT_EQ(11u, record->defaultVertexArray);
    EXPECT_EQ(1, f.fake.Count("glGenVertexArrays"));

    // Without vertex array objects there is none to lose.
    RegistryFixtureGLES es30(2);
    ContextRecordGLES* plain = es30.registry->MakeCurrent(es30.gl, ContextHandle(0x1000));
    // The fake would deny knowing any array, so a registry that asked would go on to make one. The
    // zero counts below show that it neither asks nor makes.
    es30.fake.isVertexArray = GL_FALSE;
    EXPECT_EQ(0u, plain->defaultVertexArray);
    EXPECT_EQ(0u, es30.registry->GetCurrentDefaultVertexArray());
    EXPECT_EQ(0, es30.fake.Count("glGenVertexArrays"));
    EXPECT_EQ(0, es30.fake.Count("glIsVertexArray"));
}

TEST(GfxDeviceGLES_ContextRegistry, SurfacesQueueInOtherContextsAndForgetAllKeepsTheRecords)
{
    RegistryFixtureGLES f(3);
    f.registry->MakeCurrent(f.gl, ContextHandle(0x1000));
    f.registry->MakeCurrent(f.gl, ContextHandle(0x2000));
    f.registry->MakeCurrent(f.gl, ContextHandle(0x3000));
    // Going back to the second context makes the current record neither the first nor the last, so
    // the test covers records on both sides of it. This is a lookup, so there are still three
    // managers.
    f.registry->MakeCurrent(f.gl, ContextHandle(0x2000));
    // Only the variable's address matters, as a surface pointer that can be recognised in the
    // queues.
    int surface = 0;
    f.registry->QueueSurfaceInOtherContexts(&surface);
    ASSERT_EQ(3u, s_RegistryManagers.size());
    EXPECT_EQ(std::vector<void*>{&surface}, s_RegistryManagers[0]->queued);
    EXPECT_TRUE(s_RegistryManagers[1]->queued.empty()) << "not in the current context";
    EXPECT_EQ(std::vector<void*>{&surface}, s_RegistryManagers[2]->queued);

    f.fake.ClearCalls();
    f.registry->ForgetAll(f.gl);
    // Unlike the surface queueing, forgetting reaches the manager of the current context as well.
    for (RecordingManagerGLES* manager : s_RegistryManagers)
        EXPECT_EQ(1, manager->forgotten);
    EXPECT_EQ(nullptr, f.registry->GetCurrentRecord());
    EXPECT_EQ(nullptr, f.registry->GetCurrentHandle());
    EXPECT_EQ(3, f.registry->GetRecordCount());
    EXPECT_EQ(0, f.fake.Count("glDeleteVertexArrays"));
    // The managers still exist and would answer 100 to 102, but with no current record there is
    // none to ask.
    EXPECT_EQ(0u, f.registry->GetCurrentDefaultFramebuffer());

    // The next make-current of a known context only resets the state.
    f.fake.ClearCalls();
    f.registry->MakeCurrent(f.gl, ContextHandle(0x1000));
    EXPECT_EQ(3, f.registry->GetRecordCount());
    EXPECT_EQ(3u, s_RegistryManagers.size());
    EXPECT_EQ(0, f.fake.Count("glGenVertexArrays"));
    // The first context is back with the manager it had before the loss, so its number is still
    // 100.
    EXPECT_EQ(100u, f.gl.GetBoundFramebuffer(0));
}
