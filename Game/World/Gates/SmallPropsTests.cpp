// The small props on real frames of the gameplay harness: the rotator's
// quarter turn a second at 90 over frames of uneven length, the sorting
// setter's apply and restore with and without a renderer of its own and
// after an extra renderer, its hub event, and the link button's layout
// through the player's GUI module with its click and its refusal of an
// address that is not http or https.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/EventHub.h"
#include "Game/World/Gates/SmallProps.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/ShellOpenURL.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "Runtime/IMGUI/GUIDefaults.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "ScriptingAPI/ManagedBehaviour.h"
#include "ScriptingAPI/ManagedGUILayout.h"
#include "ScriptingAPI/ManagedGUISkin.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;

namespace
{
class World_SmallProps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
    }
    void TearDown() override { world.reset(); }

    QuarnEngine::Renderer* MakeRenderer(const char* name, int32_t order, QuarnEngine::GameObject* parent = nullptr)
    {
        QuarnEngine::GameObject* object = world->MakeObject(name, Vector2(0.0f, 0.0f), parent);
        QuarnEngine::SpriteRenderer* renderer = object->AddComponent<QuarnEngine::SpriteRenderer>();
        renderer->set_sortingOrder(order);
        return renderer;
    }

    std::unique_ptr<GameplayWorld> world;
};
}  // namespace

TEST_F(World_SmallProps, TheRotatorTurnsAQuarterASecondAt90WhateverTheFrameLengths)
{
    QuarnEngine::GameObject* object = world->MakeObject("spinner", Vector2(0.0f, 0.0f));
    Rotator* rotator = object->AddComponent<Rotator>();
    EXPECT_FLOAT_EQ(rotator->degreesPerSecond, 1.0f);
    rotator->degreesPerSecond = 90.0f;
    world->Frames(1);
    const float start = object->get_transform()->GetLocalEulerAngles().z;
    // 0.5 s at 20 frames a second, 0.25 s at 100, 0.25 s at 20: one second.
    world->FramesAtRate(10, 20);
    world->FramesAtRate(25, 100);
    world->FramesAtRate(5, 20);
    EXPECT_NEAR(object->get_transform()->GetLocalEulerAngles().z - start, 90.0f, 0.01f);
    // And at the harness's 50 frames a second.
    world->Frames(50);
    EXPECT_NEAR(object->get_transform()->GetLocalEulerAngles().z - start, 180.0f, 0.01f);
}

TEST_F(World_SmallProps, TheSortingSetterAppliesAndRestoresItsOwnAndTheExtraRenderer)
{
    struct Case
    {
        bool ownRenderer;
        bool extra;
        int32_t restoredOwn;    // -1: none
        int32_t restoredExtra;  // -1: none
    };
    // Own saved at 3; an extra renderer (at 5) replaces the saved values.
    const Case cases[] = {{true, false, 3, -1}, {true, true, 5, 5}, {false, true, -1, 5}};
    for (const Case& c : cases)
    {
        QuarnEngine::GameObject* object = world->MakeObject("setter", Vector2(0.0f, 0.0f));
        QuarnEngine::Renderer* own = nullptr;
        if (c.ownRenderer)
            own = MakeRenderer("child", 3, object);
        SortingLayerSetter* setter = object->AddComponent<SortingLayerSetter>();
        setter->layerName = mr::StringFromUtf8("Default");
        setter->order = 9;
        EXPECT_EQ(setter->hasRenderer.IsTrue(), c.ownRenderer);
        QuarnEngine::Renderer* extra = c.extra ? MakeRenderer("extra", 5) : nullptr;
        if (extra != nullptr)
        {
            setter->SetExtraRenderer(extra);
            EXPECT_EQ(setter->savedOrder, 5);
        }
        setter->Apply();
        if (own != nullptr)
            EXPECT_EQ(own->get_sortingOrder(), 9);
        if (extra != nullptr)
            EXPECT_EQ(extra->get_sortingOrder(), 9);
        setter->Restore();
        if (own != nullptr)
        {
            EXPECT_EQ(own->get_sortingOrder(), c.restoredOwn) << c.extra;
            EXPECT_EQ(own->get_sortingLayerID(), 0);
        }
        if (extra != nullptr)
            EXPECT_EQ(extra->get_sortingOrder(), c.restoredExtra) << c.ownRenderer;
    }
}

TEST_F(World_SmallProps, TheSortingSetterAppliesOnItsHubEventOnlyWhenAskedAndWhileEnabled)
{
    const char* type = worldnames::TextOf(worldnames::EventTypes(), "SortingApplyEvent");
    ASSERT_NE(type, nullptr);
    QuarnEngine::GameObject* object = world->MakeObject("setter", Vector2(0.0f, 0.0f));
    QuarnEngine::Renderer* own = MakeRenderer("child", 2, object);
    SortingLayerSetter* setter = object->AddComponent<SortingLayerSetter>();
    setter->order = 11;
    EventHub::Instance()->Send(mr::StringFromUtf8(type));
    EXPECT_EQ(own->get_sortingOrder(), 2) << "applyOnEvent not set";
    setter->applyOnEvent = Bool::From(true);
    EventHub::Instance()->Send(mr::StringFromUtf8(type));
    EXPECT_EQ(own->get_sortingOrder(), 11);
    own->set_sortingOrder(2);
    setter->set_enabled(Bool::From(false));
    EventHub::Instance()->Send(mr::StringFromUtf8(type));
    EXPECT_EQ(own->get_sortingOrder(), 2) << "off the hub while disabled";
}

TEST_F(World_SmallProps, TheLinkButtonLaysOutItsRowAndOpensOnlyAWebAddressWhenClicked)
{
    QuarnEngine::GameObject* object = world->MakeObject("link", Vector2(0.0f, 0.0f));
    LinkButton* button = object->AddComponent<LinkButton>();
    ShellClearOpenedURLs();
    const ShellURLOpener previousOpener = ShellSetURLOpener(nullptr);
    GUIEventDispatcher* gui = GetGUIEventDispatcher();
    ASSERT_NE(gui, nullptr) << "the player installs the GUI module";
    // The harness has no built-in resources: a skin of its own, whose button
    // has a size without a font.
    QuarnEngine::GUISkin* skin = QuarnEngine::ScriptableObject::CreateInstance<QuarnEngine::GUISkin>();
    ASSERT_NE(skin, nullptr);
    skin->get_button()->set_fixedWidth(80.0f);
    skin->get_button()->set_fixedHeight(20.0f);
    SetGUIDefaultSkin(GetInstanceIDFromManagedObject(skin));
    auto dispatch = [&](int32_t type, Vector2f at) {
        InputEventRecord event(0);
        event.type = type;
        event.mousePosition = at;
        gui->Dispatch(event, type != InputEventRecord::kRepaint);
        return event.type;
    };

    // A repaint lays out the title, then a row of the caption and the button.
    dispatch(InputEventRecord::kRepaint, Vector2f(0.0f, 0.0f));
    QuarnEngine::GUILayoutCache* cache =
        QuarnEngine::GUILayoutUtility::SelectLayoutCache(GetInstanceIDFromManagedObject(button), Bool::From(false));
    QuarnEngine::GUILayoutCellGroup* top = cache->activeGroup;
    ASSERT_EQ(top->EntryCount(), 2);
    QuarnEngine::GUILayoutCellGroup* row = mr::As<QuarnEngine::GUILayoutCellGroup>(top->EntryAt(1));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->EntryCount(), 2);
    const QuarnEngine::Rect place = row->EntryAt(1)->rect;
    EXPECT_GT(place.m_Width, 0.0f);
    EXPECT_TRUE(ShellGetOpenedURLs().empty()) << "not clicked";

    // A click on the button opens the address once.
    const Vector2f centre(place.m_XMin + place.m_Width * 0.5f, place.m_YMin + place.m_Height * 0.5f);
    EXPECT_EQ(dispatch(InputEventRecord::kMouseDown, centre), InputEventRecord::kUsed);
    EXPECT_EQ(dispatch(InputEventRecord::kMouseUp, centre), InputEventRecord::kUsed);
    const std::string address = kLinkAddress;
    EXPECT_EQ(ShellGetOpenedURLs(), (std::vector<std::string>{address}));
    // Outside every control a click opens nothing.
    dispatch(InputEventRecord::kMouseDown, Vector2f(place.m_XMin + place.m_Width + 200.0f, 300.0f));
    dispatch(InputEventRecord::kMouseUp, Vector2f(place.m_XMin + place.m_Width + 200.0f, 300.0f));
    EXPECT_EQ(ShellGetOpenedURLs().size(), 1u);
    EXPECT_TRUE(gameplaytest::LoggedExceptions().empty());

    LinkButton::OpenLink(mr::StringFromUtf8("file:///etc/passwd"));
    LinkButton::OpenLink(mr::StringFromUtf8("javascript:alert(1)"));
    EXPECT_EQ(ShellGetOpenedURLs().size(), 1u);
    ASSERT_EQ(gameplaytest::LoggedErrors().size(), 2u);
    EXPECT_EQ(gameplaytest::LoggedErrors()[0], std::string(kLinkRefusedText) + "file:///etc/passwd");
    SetGUIDefaultSkin(kInstanceIDNone);
    QuarnEngine::Object::DestroyImmediate(skin, Bool::From(false));
    ShellSetURLOpener(previousOpener);
    ShellClearOpenedURLs();
}
