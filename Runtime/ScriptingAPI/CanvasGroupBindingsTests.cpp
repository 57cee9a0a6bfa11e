// The canvas group's internal calls from a script's side on a group built
// in code: the values reach the native group, alpha is clamped, the change
// message goes to the group's hierarchy only on a change, and a destroyed
// group refuses.
#include "Runtime/ScriptingAPI/CanvasGroupBindings.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Transform/TransformTestSupport.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/UI/CanvasGroup.h"
#include "ScriptingAPI/ManagedCanvas.h"

namespace qe = QuarnEngine;

namespace
{
// The probes of a test's panel and item write to one shared journal, so the number of entries
// tells how many objects heard a change. The journal has to be emptied between steps, or a count
// would mix several setter calls.
class ScriptingAPI_CanvasGroupBindings : public apitest::ScriptingAPITest
{
protected:
    void RegisterExtraClasses() override
    {
        UI::CanvasGroup::RegisterClass();
        transformtest::TransformProbe::RegisterClass();
    }
    void InitializeExtraClasses() override
    {
        UI::CanvasGroup::InitializeClass();
        // The handler is registered for the probe's class, not for one object, so this single
        // entry serves both probes of MakeGroup.
        GetMessageHandler().AddMessageHandler(transformtest::kTransformProbeClassID, kOnCanvasGroupChanged,
                                              &transformtest::TransformProbe::Handle, kMessageParameterNone);
    }
    void TearDown() override
    {
        // The base goes first, so that anything recorded while it tears down is cleared as well
        // and does not reach the next test.
        apitest::ScriptingAPITest::TearDown();
        transformtest::TransformJournal().clear();
    }

    // A group on an active panel with a child; both objects carry a probe.
    UI::CanvasGroup* MakeGroup()
    {
        Transform* panel = MakeNode("Panel");
        MakeNode("Item", panel);
        for (Transform* t : {panel, &panel->GetChild(0)})
        {
            transformtest::TransformProbe* probe = Make<transformtest::TransformProbe>();
            probe->label = t->GetGameObject().GetName();
            t->GetGameObject().AddComponentInternal(probe);
        }
        UI::CanvasGroup* group = Make<UI::CanvasGroup>();
        panel->GetGameObject().AddComponentInternal(group);
        // Drops whatever the setup itself recorded, so the first Told() counts just what the test
        // did.
        transformtest::TransformJournal().clear();
        return group;
    }

    // Returns the matching entries since the last clearing and empties the whole journal, other
    // messages included. A second call straight after gives 0.
    static size_t Told()
    {
        const size_t count = transformtest::TransformJournalWith("OnCanvasGroupChanged").size();
        transformtest::TransformJournal().clear();
        return count;
    }
};

TEST_F(ScriptingAPI_CanvasGroupBindings, ScriptValuesReachTheGroupAndChangesAreTold)
{
    UI::CanvasGroup* native = MakeGroup();
    qe::CanvasGroup* group = static_cast<qe::CanvasGroup*>(WrapperOf(native));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->get_alpha(), 1.0f);
    EXPECT_TRUE(group->get_interactable().IsTrue());
    EXPECT_TRUE(group->get_blocksRaycasts().IsTrue());
    EXPECT_FALSE(group->get_ignoreParentGroups().IsTrue());

    group->set_alpha(0.4f);
    EXPECT_EQ(native->GetAlpha(), 0.4f);
    EXPECT_EQ(group->get_alpha(), 0.4f);
    EXPECT_EQ(Told(), 2u) << "the panel and its item";
    // Equal to the stored value, so nothing is sent.
    group->set_alpha(0.4f);
    EXPECT_EQ(Told(), 0u);
    // 7 is clamped to 1, which differs from the stored 0.4, so this still counts as a change.
    group->set_alpha(7.0f);
    EXPECT_EQ(group->get_alpha(), 1.0f);
    EXPECT_EQ(Told(), 2u);

    group->set_interactable(Bool::From(false));
    EXPECT_FALSE(native->GetInteractable());
    EXPECT_EQ(Told(), 2u);
    group->set_interactable(Bool::From(false));
    EXPECT_EQ(Told(), 0u);
    group->set_blocksRaycasts(Bool::From(false));
    EXPECT_FALSE(group->get_blocksRaycasts().IsTrue());
    EXPECT_FALSE(group->IsRaycastLocationValid(qe::Vector2(0.0f, 0.0f), nullptr).IsTrue());
    EXPECT_EQ(Told(), 2u);

    // Set on the native side, since scripts can just read this flag.
    native->SetIgnoreParentGroups(true);
    EXPECT_TRUE(group->get_ignoreParentGroups().IsTrue());

    // Inactive: stored, not told.
    native->GetGameObject().SetActive(false);
    // Discards anything the deactivation recorded before the setter is measured.
    Told();
    group->set_alpha(0.1f);
    EXPECT_EQ(native->GetAlpha(), 0.1f);
    EXPECT_EQ(Told(), 0u);
}

TEST_F(ScriptingAPI_CanvasGroupBindings, ADestroyedGroupRefuses)
{
    UI::CanvasGroup* native = MakeGroup();
    qe::CanvasGroup* group = static_cast<qe::CanvasGroup*>(WrapperOf(native));
    ASSERT_NE(group, nullptr);
    // This destroys the native group with its panel; the wrapper is still held, and the setter
    // below goes through it.
    DestroyGameObjectHierarchy(native->GetGameObject());
    ManagedObject* raised = apitest::RaisedBy([&] { group->set_alpha(0.5f); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
}
}  // namespace
