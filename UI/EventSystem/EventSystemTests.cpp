// The event system over real frames: which one is current, how its modules
// are chosen and processed, the selection and its guard, and the ordering
// of raycast hits.
#include "UI/Testing/UIHarness.h"
#include "UI/Testing/EventDoubles.h"

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/EventSystem/EventSystem.h"

namespace
{
using namespace uitest;
using QuarnEngine::UI::EventSystem;
using QuarnEngine::UI::RaycastResult;
using QuarnEngine::UI::UIEventKind;
typedef std::vector<std::string> Lines;

// Gives each test a fresh world and an empty event journal, with helpers that build labelled
// doubles. The labels show up in the journal lines, such as m1 for module 1 and e2 for receiver 2,
// so a test can compare the exact order of calls.
class UI_EventSystem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(StartUIPlayer(), "");
        m_World = std::make_unique<UIWorld>();
        ResetEventDoubles();
        // The current system is a static and outlives the world object of a test. One left behind
        // would keep the slot, and the systems made here would never become current or update.
        // This is why the tests destroy their systems at the end.
        ASSERT_EQ(EventSystem::get_current(), nullptr) << "no event system is left from another test";
    }
    void TearDown() override
    {
        ResetEventDoubles();
        m_World.reset();
    }

    EventSystem* MakeEventSystem(const char* name) { return m_World->MakeObject(name)->AddComponent<EventSystem>(); }
    ModuleDouble* Module(EventSystem* system, int32_t label)
    {
        ModuleDouble* module = system->get_gameObject()->AddComponent<ModuleDouble>();
        module->label = label;
        return module;
    }
    ReceiverScript* Receiver(const char* name, int32_t label)
    {
        ReceiverScript* script = m_World->MakeObject(name)->AddComponent<ReceiverScript>();
        script->label = label;
        return script;
    }
    // The journal is cleared first, so the returned copy holds only what this single frame wrote.
    Lines Frame()
    {
        EventJournal().clear();
        m_World->Frames(1);
        return EventJournal();
    }

    std::unique_ptr<UIWorld> m_World;
};

TEST_F(UI_EventSystem, TheFirstEnabledIsCurrentAndNoneIsAfterItIsDisabled)
{
    EventSystem* first = MakeEventSystem("first");
    EventSystem* second = MakeEventSystem("second");
    EXPECT_EQ(EventSystem::get_current(), first);
    EXPECT_TRUE(first->get_navigationEventsEnabled().IsTrue());
    EXPECT_EQ(first->get_dragThresholdPixels(), 5);
    // Disabling clears the slot without looking for a successor. The second system took its turn
    // when it was enabled and found the slot taken, so it has to be disabled and enabled again to
    // claim it.
    first->set_enabled(::Bool::From(false));
    EXPECT_EQ(EventSystem::get_current(), nullptr) << "the other one stays enabled but is not current";
    second->set_enabled(::Bool::From(false));
    second->set_enabled(::Bool::From(true));
    EXPECT_EQ(EventSystem::get_current(), second);
    // Enabling the former holder again does not win the slot back, as second holds it now.
    first->set_enabled(::Bool::From(true));
    EXPECT_EQ(EventSystem::get_current(), second);
    EXPECT_EQ(first->get_lastSelectedGameObject(), nullptr);
    EXPECT_EQ(mr::StringToUtf8(mr::ObjectToString(second)), "Selected: none\nNo module");
    // Destroying the object must release the slot just as disabling does.
    m_World->DestroyNow(second->get_gameObject());
    EXPECT_EQ(EventSystem::get_current(), nullptr);
    m_World->DestroyNow(first->get_gameObject());
}

TEST_F(UI_EventSystem, AFrameThatSwitchesModulesProcessesNothing)
{
    EventSystem* system = MakeEventSystem("events");
    ModuleDouble* waiting = Module(system, 1);
    waiting->activates = ::Bool::From(false);
    ModuleDouble* ready = Module(system, 2);
    ASSERT_EQ(system->inputModules->get_Count(), 2);

    // Both modules are ticked, but the first refuses to activate, so the search goes on to the
    // second. The switch uses up this frame, and m2:process appears only in the next one.
    EXPECT_EQ(Frame(), (Lines{"m1:tick", "m2:tick", "m2:activate"}));
    EXPECT_EQ(system->get_currentInputModule(), ready);
    EXPECT_EQ(Frame(), (Lines{"m1:tick", "m2:tick", "m2:process"}));
    // The first module now wins because it stands earlier in the list, although the second is
    // still willing. The old module is deactivated before the new one is activated.
    waiting->activates = ::Bool::From(true);
    EXPECT_EQ(Frame(), (Lines{"m1:tick", "m2:tick", "m2:deactivate", "m1:activate"}));
    EXPECT_EQ(Frame(), (Lines{"m1:tick", "m2:tick", "m1:process"}));

    // With none willing, the first supported one becomes current.
    waiting->activates = ::Bool::From(false);
    ready->activates = ::Bool::From(false);
    waiting->supported = ::Bool::From(false);
    // Dropping the current module by hand is needed to reach the fallback, which runs only when
    // there is none. Module 1 is then skipped as unsupported, and module 2 is taken although it
    // does not ask to be active.
    system->ChangeModule(nullptr);
    EXPECT_EQ(Frame(), (Lines{"m1:tick", "m2:tick", "m2:activate"}));

    // A disabled module leaves the list; disabling the system deactivates
    // its module.
    ready->set_enabled(::Bool::From(false));
    EXPECT_EQ(system->inputModules->get_Count(), 1);
    EXPECT_EQ(system->inputModules->get_Item(0), waiting);
    EXPECT_FALSE(system->IsPointerOverObject().IsTrue());
    EventJournal().clear();
    system->set_enabled(::Bool::From(false));
    EXPECT_EQ(EventJournal(), (Lines{"m2:deactivate"}));
    EXPECT_EQ(system->get_currentInputModule(), nullptr);
    EXPECT_EQ(Frame(), Lines{}) << "an event system that is not current does nothing";
    m_World->DestroyNow(system->get_gameObject());
}

TEST_F(UI_EventSystem, SelectionSendsDeselectThenSelectAndRefusesASelectionFromInsideOne)
{
    EventSystem* system = MakeEventSystem("events");
    ReceiverScript* a = Receiver("a", 1);
    ReceiverScript* b = Receiver("b", 2);
    ReceiverScript* c = Receiver("c", 3);
    // Nothing was selected before, so a single line is written, for the Select to a.
    system->SetSelectedObject(a->get_gameObject());
    EXPECT_EQ(EventJournal(), (Lines{"e1:12"}));
    EventJournal().clear();
    system->SetSelectedObject(a->get_gameObject());
    EXPECT_TRUE(EventJournal().empty()) << "re-selecting sends nothing";
    // The hook runs inside each event. While b is being selected it tries to select c through the
    // record, which must end at the guard: no event reaches c, b stays selected, and one error
    // names c.
    ReceiverHook() = [&](ReceiverScript* script, UIEventKind kind, QuarnEngine::UI::EventRecordBase* record) {
        EXPECT_TRUE(system->IsSelecting().IsTrue());
        if (script->label == 2 && kind == UIEventKind::Select)
            record->SetSelectedObject(c->get_gameObject());
    };
    system->SetSelectedObject(b->get_gameObject());
    EXPECT_EQ(EventJournal(), (Lines{"e1:13", "e2:12"}));
    EXPECT_EQ(system->get_currentSelectedObject(), b->get_gameObject());
    ASSERT_EQ(LoggedErrors().size(), 1u);
    EXPECT_NE(LoggedErrors()[0].find("c cannot be selected"), std::string::npos) << LoggedErrors()[0];
    // The refused attempt must not clear the flag early or leave it set once the outer selection
    // is done.
    EXPECT_FALSE(system->IsSelecting().IsTrue());
    // The hook refers to locals of this test, so it is removed before the next selection is made.
    ReceiverHook() = nullptr;
    EventJournal().clear();
    // Selecting null sends only the event to the old object, as there is no new one to receive a
    // Select.
    system->SetSelectedObject(nullptr);
    EXPECT_EQ(EventJournal(), (Lines{"e2:13"}));
    EXPECT_EQ(system->GetEventRecordCache(), system->GetEventRecordCache());
    EXPECT_EQ(system->GetEventRecordCache()->ownerSystem, system);
    m_World->DestroyNow(system->get_gameObject());
}

TEST_F(UI_EventSystem, RaycastResultsAreOrderedByTheirRaycastersThenTheirOwnValues)
{
    // The layers are listed from back to front, and their ids do not follow that order: 7 is
    // behind 0. Sorting has to go by position.
    m_World->SetSortingLayers({{"Back", 7}, {"Default", 0}, {"Front", 9}});
    auto raycaster = [&](const char* name, QuarnEngine::Camera* camera, int32_t sort, int32_t render) {
        RaycasterDouble* made = m_World->MakeObject(name)->AddComponent<RaycasterDouble>();
        made->camera = camera;
        made->sortPriority = sort;
        made->renderPriority = render;
        return made;
    };
    // The names do not matter here, only the depths: far has 5 and near has 1, so hits seen
    // through far come first.
    QuarnEngine::Camera* near = m_World->MakeCamera("near", 1.0f);
    QuarnEngine::Camera* far = m_World->MakeCamera("far", 5.0f);
    // The values are chosen so that each pair meets at one step. For instance, r2 has the deeper
    // camera but the lowest priorities, r3 and r4 share a sort priority but not a render priority,
    // and r5 and r6 are equal in everything that belongs to a raycaster.
    RaycasterDouble* r1 = raycaster("r1", near, 0, 0);
    RaycasterDouble* r2 = raycaster("r2", far, -10, -10);
    RaycasterDouble* r3 = raycaster("r3", nullptr, 3, 0);
    RaycasterDouble* r4 = raycaster("r4", nullptr, 3, 8);
    RaycasterDouble* r5 = raycaster("r5", far, 0, 0);
    RaycasterDouble* r6 = raycaster("r6", far, 0, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto hit = [](RaycasterDouble* from, int32_t layer, int32_t order, int32_t depth, float distance, float index) {
        RaycastResult result{};
        result.raycaster = from;
        result.m_GameObject = from->get_gameObject();
        result.sortingLayerId = layer;
        result.sortingOrder = order;
        result.depth = depth;
        result.distance = distance;
        result.insertionIndex = index;
        return result;
    };
    // The first hit must sort before the second.
    struct Case
    {
        const char* what;
        RaycastResult first, second;
    };
    // The losing hit is often better in a later step, so a step taken out of order shows. In the
    // first row the loser has sorting order 5 against 0, depth 9 against 0 and the earlier index,
    // yet its layer puts it behind. Likewise r3 beats r1 on priority 3 against 0 despite a layer
    // further back, since r3 has no camera to compare.
    const Case cases[] = {
        {"one raycaster: the front sorting layer first", hit(r1, 9, 0, 0, 0, 1), hit(r1, 7, 5, 9, 0, 0)},
        {"one raycaster: the higher sorting order first", hit(r1, 0, 2, 0, 0, 1), hit(r1, 0, 1, 9, 0, 0)},
        {"one raycaster: the higher depth first", hit(r1, 0, 0, 3, 9, 1), hit(r1, 0, 0, 2, 0, 0)},
        {"one raycaster: the nearer first", hit(r1, 0, 0, 0, 1, 1), hit(r1, 0, 0, 0, 2, 0)},
        {"one raycaster: an undefined distance before a number", hit(r1, 0, 0, 0, nan, 1), hit(r1, 0, 0, 0, 0, 0)},
        {"one raycaster: two undefined distances by insertion", hit(r1, 0, 0, 0, nan, 0), hit(r1, 0, 0, 0, nan, 1)},
        {"one raycaster: the earlier inserted first", hit(r1, 0, 0, 0, 0, 0), hit(r1, 0, 0, 0, 0, 1)},
        {"different cameras: the deeper camera first, over priorities and layers", hit(r2, 7, 0, 0, 0, 1),
         hit(r1, 9, 0, 0, 0, 0)},
        {"a raycaster without camera: the higher sort priority first", hit(r3, 7, 0, 0, 0, 1), hit(r1, 9, 0, 0, 0, 0)},
        {"equal sort priorities: the higher render priority first", hit(r4, 7, 0, 0, 0, 1), hit(r3, 9, 0, 0, 0, 0)},
        {"equal cameras and priorities: the hits' own values", hit(r5, 9, 0, 0, 0, 1), hit(r6, 7, 0, 0, 0, 0)},
        {"equal camera depth, then the sort priority", hit(r5, 7, 0, 0, 0, 1), hit(r2, 9, 0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        // Both directions are checked because a sort relies on the sign flipping when the operands
        // are swapped.
        EXPECT_LT(EventSystem::CompareRaycastResults(c.first, c.second), 0) << c.what;
        EXPECT_GT(EventSystem::CompareRaycastResults(c.second, c.first), 0) << c.what;
    }
    // Only hits equal in every compared value give 0.
    EXPECT_EQ(EventSystem::CompareRaycastResults(hit(r1, 0, 0, 0, 1, 2), hit(r1, 0, 0, 0, 1, 2)), 0);
}

TEST_F(UI_EventSystem, HitsComeFromEveryActiveRaycasterAndAreSorted)
{
    EventSystem* system = MakeEventSystem("events");
    auto raycaster = [&](const char* name, int32_t hits, int32_t sort) {
        RaycasterDouble* made = m_World->MakeObject(name)->AddComponent<RaycasterDouble>();
        made->hits = hits;
        made->sortPriority = sort;
        return made;
    };
    RaycasterDouble* low = raycaster("low", 2, 1);
    RaycasterDouble* off = raycaster("off", 1, 9);
    RaycasterDouble* high = raycaster("high", 1, 5);
    RaycasterDouble* asleep = raycaster("asleep", 1, 9);
    // Both excluded raycasters have priority 9, above the others, so if either got in, its hit
    // would come first and be noticed. One is off by its own switch, the other through its
    // inactive object.
    off->set_enabled(::Bool::From(false));
    asleep->get_gameObject()->SetActive(::Bool::From(false));
    System::Collections::Generic::List<QuarnEngine::UI::RaycasterBase*>* all = QuarnEngine::UI::RaycasterRegistry::GetAll();
    ASSERT_EQ(all->get_Count(), 2) << "disabled raycasters leave the registry";
    EXPECT_EQ(all->get_Item(0), low);
    EXPECT_EQ(all->get_Item(1), high);

    QuarnEngine::UI::RaycastResultList* results = mr::New<QuarnEngine::UI::RaycastResultList>();
    // This leftover entry must be cleared by the collection: the expected count of 3 is the two
    // hits of low and the one of high.
    results->Add(RaycastResult{});
    system->CollectRaycastHits(QuarnEngine::UI::PointerEventRecord::New(system), results);
    ASSERT_EQ(results->get_Count(), 3);
    // The registry lists low first, but high has sort priority 5 against 1 and moves to the front.
    // The two hits of low share a raycaster, so the insertion index keeps them in order, 0 before
    // 1.
    EXPECT_EQ(results->get_Item(0).raycaster, high);
    EXPECT_EQ(results->get_Item(1).raycaster, low);
    EXPECT_EQ(results->get_Item(1).insertionIndex, 0.0f);
    EXPECT_EQ(results->get_Item(2).insertionIndex, 1.0f);
    m_World->DestroyNow(system->get_gameObject());
}
}  // namespace
