#include "ScriptingAPI/ManagedCanvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "ScriptingAPI/ManagedText.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

using QuarnEngine::Camera;
using QuarnEngine::Canvas;
using QuarnEngine::CanvasGroup;
using QuarnEngine::CanvasRenderer;

namespace
{
std::vector<std::string>& CanvasJournal()
{
    // Built on first use and handed out by reference: handlers take no arguments, so this is how
    // they and the tests reach the same list.
    static std::vector<std::string> journal;
    return journal;
}

// --- Stand-in of the canvas group's native ---

Bool s_BlocksRaycasts = Bool::From(true);

// Reads the flag on each call, so a test changes the answer without registering the native again.
Bool StandInBlocksRaycasts(CanvasGroup*) { return s_BlocksRaycasts; }

// --- Will-render handlers ---

Canvas::WillRenderCanvases* s_LateHandler = nullptr;

void FirstHandler() { CanvasJournal().push_back("first"); }
void SecondHandler() { CanvasJournal().push_back("second"); }
void LateHandler() { CanvasJournal().push_back("late"); }
// Adds the late handler while the event fires.
void AddingHandler()
{
    CanvasJournal().push_back("adding");
    // The send under way is expected to keep to the handlers it started with; this one counts from
    // the next send.
    Canvas::add_willRenderCanvases(s_LateHandler);
}

// The engine's call: by name, through the runtime; the escaping exception.
ManagedObject* SendByName()
{
    ManagedMethod* method = mr::ClassFindMethod(mr::ClassOf<Canvas>(), "SendWillRenderCanvases", 0);
    EXPECT_NE(nullptr, method);
    // Stays null unless an exception escapes the invoked method, so a null result means a clean
    // send.
    ManagedObject* exception = nullptr;
    // EXPECT_NE records a failure but does not return, hence the guard before the invoke.
    if (method != nullptr)
        mr::RuntimeInvoke(method, nullptr, nullptr, 0, &exception);
    return exception;
}

class ManagedAPI_Canvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, which could not find its classes.
        ASSERT_NE(nullptr, LoadQuarnEngineForTests());
        auto standIn = [](const char* name, auto function) {
            mr::RegisterInternalCall(name, reinterpret_cast<const void*>(function));
        };
        standIn("QuarnEngine.CanvasGroup::get_blocksRaycasts", &StandInBlocksRaycasts);
        CanvasJournal().clear();
    }
    // The event lives in the class's statics, so handlers left by one test would otherwise fire in
    // the next.
    void TearDown() override { mr::StaticsOf<Canvas, Canvas::Statics>().willRenderCanvases = nullptr; }
};
}  // namespace

TEST_F(ManagedAPI_Canvas, WillRenderHandlersRunInOrderAndAHandlerAddedWhileFiringWaitsForTheNextFrame)
{
    // Nobody listening: nothing happens, nothing raises.
    EXPECT_EQ(nullptr, SendByName());
    Canvas::ForceUpdateCanvases();
    EXPECT_TRUE(CanvasJournal().empty());

    typedef Canvas::WillRenderCanvases Handler;
    s_LateHandler = mr::DelegateFromStatic<Handler>(&LateHandler);
    Handler* adding = mr::DelegateFromStatic<Handler>(&AddingHandler);
    Canvas::add_willRenderCanvases(mr::DelegateFromStatic<Handler>(&FirstHandler));
    // Placed between the other two, so the addition happens while a handler is still waiting to
    // run.
    Canvas::add_willRenderCanvases(adding);
    Canvas::add_willRenderCanvases(mr::DelegateFromStatic<Handler>(&SecondHandler));
    EXPECT_EQ(nullptr, SendByName());
    // "late" is missing although it was added during this very send.
    EXPECT_EQ((std::vector<std::string>{"first", "adding", "second"}), CanvasJournal());

    // The next frame sees the late handler; ForceUpdateCanvases runs the
    // same handlers at once.
    Canvas::remove_willRenderCanvases(adding);
    CanvasJournal().clear();
    Canvas::ForceUpdateCanvases();
    // The list held first, adding, second, late; taking out adding leaves these three in their
    // order of addition.
    EXPECT_EQ((std::vector<std::string>{"first", "second", "late"}), CanvasJournal());
}

TEST_F(ManagedAPI_Canvas, AnExceptionOfAWillRenderHandlerReachesTheEngineCaller)
{
    // The lambda captures nothing, so it converts to the plain function pointer that a static
    // delegate needs.
    Canvas::add_willRenderCanvases(mr::DelegateFromStatic<Canvas::WillRenderCanvases>(
        [] { mr::RaiseNamed("System", "InvalidOperationException", "layout failed"); }));
    ManagedObject* exception = SendByName();
    EXPECT_EQ("InvalidOperationException", ManagedClassNameOf(exception));
    EXPECT_EQ("layout failed", ManagedExceptionMessageOf(exception));
}

// The renderer's managed members run over the real natives in the scripting
// API's tests (Runtime/ScriptingAPI/CanvasBindingsTests.cpp).

TEST_F(ManagedAPI_Canvas, ARaycastLocationIsValidExactlyWhenTheGroupBlocksRaycasts)
{
    CanvasGroup* group = mr::New<CanvasGroup>();
    // Both values are tried, so an answer that ignored the flag would fail one round.
    for (const bool blocks : {true, false})
    {
        s_BlocksRaycasts = Bool::From(blocks);
        EXPECT_EQ(blocks, group->IsRaycastLocationValid(QuarnEngine::Vector2(10.0f, 20.0f), nullptr).IsTrue());
        // A far-off point and a real camera must give the same answer as the ordinary point with
        // no camera.
        EXPECT_EQ(blocks, group->IsRaycastLocationValid(QuarnEngine::Vector2(-1e9f, 3.0f), mr::New<Camera>()).IsTrue());
    }
}

TEST_F(ManagedAPI_Canvas, TheCanvasClassesDeriveAsTheirEngineObjects)
{
    // A canvas and a canvas group can be switched on and off (the engine's
    // are behaviours); a canvas renderer is a plain component.
    EXPECT_TRUE(mr::ClassIsSubclassOf(mr::ClassOf<QuarnEngine::Canvas>(), mr::ClassOf<QuarnEngine::Behaviour>()));
    EXPECT_TRUE(mr::ClassIsSubclassOf(mr::ClassOf<CanvasGroup>(), mr::ClassOf<QuarnEngine::Behaviour>()));
    // The negative check matters: a renderer derived from Behaviour would still pass the Component
    // check below.
    EXPECT_FALSE(mr::ClassIsSubclassOf(mr::ClassOf<CanvasRenderer>(), mr::ClassOf<QuarnEngine::Behaviour>()));
    EXPECT_TRUE(mr::ClassIsSubclassOf(mr::ClassOf<CanvasRenderer>(), mr::ClassOf<QuarnEngine::Component>()));
}
