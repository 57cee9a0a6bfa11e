// The passage prompt and the guide panel on real frames of the gameplay
// harness (0.02 s a frame) with a level hero: the passage from side A, from
// side B and from neither side through the walk out, the return delay and
// the walk in at the other end (the hero's places, PassageEntered's data,
// busy refusing the triggers, the e key under alpha 0.5 and without a
// showing button); a locked passage refusing its buttons and the key until
// its level is solved and the scroller rises, its buttons' sprites by
// resource path (a texture there sets none); a passage without a walk panel
// coming back all the same; the guide panel's fade, place, mirrored label,
// flyer timing by distance, reset and dismissal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Game/UI/Testing/GameUiHarness.h"

#include "Game/Core/EventHub.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/UI/Panels/LevelIntroPanel.h"
#include "Game/UI/Panels/ScreenCaption.h"
#include "Game/UI/UiEvents.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/HeroParts.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "UI/Controls/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::Vector3;

namespace
{
// The hero's own transform stands in for its sprite form, so a lookup gives an object that exists
// without any sprite rig being built.
ManagedObject* CaptionFindForm(qe::GameObject* heroObject) { return heroObject->get_transform(); }
// Playing and tinting do nothing: the tests look at places, control and events, not at how the
// hero is drawn.
void CaptionFormPlay(ManagedObject*, int32_t) {}
void CaptionFormTint(ManagedObject*, float, float, float, float) {}

// Straight-line distance in world units, for checks where an exact position would tie the test to
// the tween's easing.
float Apart(Vector3 a, Vector3 b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)); }

// An 8 by 8 texture without mipmaps. It serves as the sprite's pixels and, by itself, as an object
// under a resource path that is not a sprite.
qe::Texture2D* MakeTexture(const char* name)
{
    qe::Texture2D* texture = quarnapi::NewTexture2D(8, 8, 4, Bool::From(false));
    texture->set_name(mr::StringFromUtf8(name));
    return texture;
}

// The rectangle covers the whole 8 by 8 texture and 8 pixels make a unit, so the sprite is one
// unit square with its pivot in the middle. Tests compare sprites by pointer, so each call gives a
// distinguishable one.
qe::Sprite* MakeSprite(const char* name)
{
    qe::Sprite* sprite = qe::Sprite::Create(MakeTexture(name), qe::Rect(0, 0, 8, 8), Vector2(0.5f, 0.5f), 8.0f);
    sprite->set_name(mr::StringFromUtf8(name));
    return sprite;
}

// Fixture for the passage tests. It swaps process-wide state (the hero form services, the resource
// manager, the level controller's hero, the level records) and puts it back in TearDown, so a test
// that adds more of that kind has to undo it there too.
class GameUI_ScreenCaption : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        gameuitest::GameUiWorldTest::SetUp();
        // The services in force are remembered before they are replaced, because TearDown hands
        // this same pointer back.
        m_FormsBefore = GetHeroFormServices();
        m_Forms = HeroFormServices{};
        m_Forms.findSpriteForm = &CaptionFindForm;
        m_Forms.spriteFormPlay = &CaptionFormPlay;
        m_Forms.spriteFormSetTint = &CaptionFormTint;
        // The setter takes a pointer to a member of this fixture, so the stubs must be
        // unregistered before the fixture is destroyed. They go in before a test makes a hero.
        SetHeroFormServices(&m_Forms);
        // Just these two event types are recorded. An event with data is kept as name, colon,
        // data, for example PassageEntered:3, and one without data as its bare name, which is the
        // form Heard compares with.
        gameuitest::RecordHubEventTexts({uievent::PassageEntered, uievent::IntroPanelClosed});
        gameplaytest::HubEvents().clear();
    }
    void TearDown() override
    {
        // Level records outlive a single test, so a level solved in one would leave a passage
        // unlocked in the next.
        LevelStateManager::Instance()->levelRecords->Clear();
        LevelController::Instance()->SetHero(nullptr);
        DropCatalogue();
        gameuitest::GameUiWorldTest::TearDown();
        // Restored after the base teardown, so hero code that runs while the world is taken down
        // still finds the stubs.
        SetHeroFormServices(m_FormsBefore);
    }

    // Makes a hero the level controller knows, ready to be walked. The body stays inactive while
    // the components are added, so they wake together once both are there, and one frame then runs
    // before the test goes on.
    Hero* MakeHero(Vector2 at)
    {
        qe::GameObject* body = world->MakeBox("Hero", at, Vector2(0.6f, 1.0f), "HeroLayer", "HeroTag");
        body->SetActive(Bool::From(false));
        body->AddComponent<HeroMotor>();
        Hero* hero = body->AddComponent<Hero>();
        body->SetActive(Bool::From(true));
        LevelController::Instance()->SetHero(hero);
        world->Frames(1);
        return hero;
    }

    // Builds a button with a real image, since the sprite checks read the sprite through the
    // button's GetImage. The image is set by hand because nothing else links the two components
    // here.
    qe::UI::Button* MakeButton(const char* name, qe::GameObject* parent)
    {
        qe::GameObject* object = world->MakeObject(name, Vector2(0.0f, 0.0f), parent);
        object->AddComponent<qe::RectTransform>();
        object->AddComponent<qe::CanvasRenderer>();
        qe::UI::Image* image = object->AddComponent<qe::UI::Image>();
        qe::UI::Button* button = object->AddComponent<qe::UI::Button>();
        button->SetImage(image);
        return button;
    }

    // A passage at the origin: the prompt's group and its two buttons, the
    // arrival points at x -5 (A) and 5 (B), the walk-through panel on a
    // child when asked; enabled after its fields are set.
    ScreenCaption* MakeCaption(bool walkPanel, int32_t requiredLevel = -1)
    {
        // The fixture remembers just the latest passage. A test that makes several in a loop
        // destroys this one before it calls again.
        passage = world->MakeObject("Passage", Vector2(0.0f, 0.0f));
        // Inactive while it is put together: enabling the caption hides the prompt and reads the
        // lock, which needs the group, the buttons and requiredLevel to be in place.
        passage->SetActive(Bool::From(false));
        ScreenCaption* caption = passage->AddComponent<ScreenCaption>();
        // The constructed defaults are checked here, before requiredLevel is overwritten below.
        EXPECT_FLOAT_EQ(caption->returnDelay, 0.8f);
        EXPECT_EQ(caption->requiredLevel, -1);
        EXPECT_TRUE(caption->unlocked.IsTrue());
        qe::GameObject* prompt = world->MakeObject("Prompt", Vector2(0.0f, 1.0f), passage);
        caption->promptGroup = prompt->AddComponent<qe::CanvasGroup>();
        caption->buttonA = MakeButton("ButtonA", prompt);
        caption->buttonB = MakeButton("ButtonB", prompt);
        // The arrival points are root objects, not children of the passage. Deactivating or
        // destroying the passage leaves them alone, and a test that wants them gone must destroy
        // them itself.
        caption->arrivalPointA = world->MakeObject("ArrivalA", Vector2(-5.0f, 0.0f))->get_transform();
        caption->arrivalPointB = world->MakeObject("ArrivalB", Vector2(5.0f, 0.0f))->get_transform();
        caption->requiredLevel = requiredLevel;
        if (walkPanel)
            world->MakeObject("WalkPanel", Vector2(0.0f, 0.0f), passage)->AddComponent<LevelIntroPanel>();
        passage->SetActive(Bool::From(true));
        return caption;
    }

    // A fresh resource table holding the objects under their paths.
    void SetCatalogue(std::initializer_list<std::pair<const char*, qe::Object*>> entries)
    {
        // The previous table goes first, so a second call in the same test neither leaks it nor
        // mixes its entries with the new ones.
        DropCatalogue();
        catalogue = static_cast<ResourceManager*>(
            ClassRegistry::CreateObject(CLASS_ResourceManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        GetManagerContext().SetManager(ManagerContext::kResourceManager, catalogue);
        for (const auto& [path, object] : entries)
            catalogue->AddResource(path, PPtr<Object>::FromInstanceID(object->GetInstanceIdentifier()));
    }
    // May be called at any time, also twice or when no table was made; the null check makes that a
    // no-op, which TearDown relies on.
    void DropCatalogue()
    {
        if (catalogue == nullptr)
            return;
        // Unregistered before it is deleted, so that the manager context does not keep a pointer
        // to a dead table.
        GetManagerContext().SetManager(ManagerContext::kResourceManager, nullptr);
        DeleteObject(catalogue);
        catalogue = nullptr;
    }

    // Sends the hub event a released key would cause, with the code boxed as an int32. No input
    // device is involved, so the caption's own conditions decide what happens.
    static void PressKey(int32_t code)
    {
        EventHub::Instance()->SendWithData(mr::StringFromUtf8(uievent::KeyUp), mr::ValueBox(mr::ClassOf<int32_t>(), &code));
    }
    // Counts instead of answering yes or no, so that a test can also catch an event posted twice.
    static int Heard(const std::string& text)
    {
        int count = 0;
        for (const std::string& heard : gameplaytest::HubEvents())
            count += heard == text ? 1 : 0;
        return count;
    }
    // Reads the button's own active flag, not whether its parents are active.
    static bool Shows(qe::UI::Selectable* button) { return button->get_gameObject()->get_activeSelf().IsTrue(); }
    static Vector3 At(qe::Component* component) { return component->get_transform()->get_position(); }

    qe::GameObject* passage = nullptr;
    ResourceManager* catalogue = nullptr;

private:
    const HeroFormServices* m_FormsBefore = nullptr;
    HeroFormServices m_Forms{};
};
}  // namespace

// Follows one whole passage per case along the frame clock: fade in, walk out, delay, placement,
// walk in. The frame counts build on each other, so changing one moves the later checks.
TEST_F(GameUI_ScreenCaption, APassageWalksTheHeroOutAndBackInAtTheOtherSidesPoint)
{
    // Data and destination are chosen by different tests, which the third case shows. With side 1
    // button B is not showing, so the data is 3, yet the side is not 0, so the hero arrives at B's
    // point, x 5.
    const struct
    {
        const char* what;
        int32_t side;           // 0 ShowSideA, 2 ShowSideB, else set and shown directly
        bool keyEnters;         // the e key finds a showing button
        const char* data;       // PassageEntered's data
        float arrivalX;
    } cases[] = {
        {"from side A", 0, true, "PassageEntered:3", -5.0f},
        {"from side B", 2, true, "PassageEntered:4", 5.0f},
        {"from neither side, by the button's action", 1, false, "PassageEntered:3", 5.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starting at x 2 keeps the hero apart from the passage at 0 and the points at -5 and 5,
        // so each later position tells which step has run.
        Hero* hero = MakeHero(Vector2(2.0f, 0.0f));
        ScreenCaption* caption = MakeCaption(true);
        // The recorded list is shared by the cases; without this the counts below would include
        // the previous passage.
        gameplaytest::HubEvents().clear();
        EXPECT_FLOAT_EQ(caption->promptGroup->get_alpha(), 0.0f) << "hidden at once on enable";
        EXPECT_FALSE(caption->promptGroup->get_blocksRaycasts().IsTrue());
        EXPECT_FALSE(Shows(caption->buttonB));

        if (c.side == 0)
            caption->ShowSideA();
        else if (c.side == 2)
            caption->ShowSideB();
        else
        {
            // No trigger sets side 1, so the field is written directly and the prompt is faded in
            // as a trigger would do it.
            caption->side = c.side;
            caption->SetShown(Bool::From(true), Bool::From(false));
        }
        EXPECT_EQ(Shows(caption->buttonA), c.side == 0);
        EXPECT_EQ(Shows(caption->buttonB), c.side == 2);
        // Raycasts are blocked from the start of the fade, not from its end.
        EXPECT_TRUE(caption->promptGroup->get_blocksRaycasts().IsTrue());
        // 5 frames are 0.1 s of the 0.5 s fade, which leaves alpha below the 0.5 the key asks for.
        world->Frames(5);
        ASSERT_LT(caption->promptGroup->get_alpha(), 0.5f) << "still fading in";
        PressKey(kCaptionEnterKey);
        EXPECT_FALSE(caption->busy.IsTrue()) << "the e key waits for the prompt to show";
        // 30 frames since the prompt was shown make 0.6 s, past the end of the fade.
        world->Frames(25);
        EXPECT_FLOAT_EQ(caption->promptGroup->get_alpha(), 1.0f);
        PressKey(102);
        EXPECT_FALSE(caption->busy.IsTrue()) << "another key";
        PressKey(kCaptionEnterKey);
        if (!c.keyEnters)
        {
            EXPECT_FALSE(caption->busy.IsTrue()) << "no button reports itself active";
            // Enter does not ask for a showing button; that condition belongs to the key. Called
            // directly, it starts the passage even from side 1.
            caption->Enter();
        }
        ASSERT_TRUE(caption->busy.IsTrue());
        EXPECT_EQ(Heard(c.data), 1);
        // The walk has just begun, so the panel's closing event is not there yet.
        EXPECT_EQ(gameplaytest::HubEvents().size(), 1u);
        EXPECT_FALSE(hero->HasControl().IsTrue()) << "walking out";

        // Busy: the triggers are ignored.
        const int32_t side = caption->side;
        // Had these calls been honoured, the last one would have left side 2, which shows in the
        // cases that start from 0 or 1. A changed side would also send the hero to the wrong point
        // later.
        caption->ShowSideA();
        caption->ShowSideB();
        EXPECT_EQ(caption->side, side);
        world->Frames(30);
        EXPECT_LT(caption->promptGroup->get_alpha(), 0.1f) << "the prompt faded out";
        caption->HidePrompt();
        EXPECT_GT(std::fabs(At(hero).x - 2.0f), 0.1f) << "on its way to the passage";

        // The walk out ends at 1.5 s, 0.3 above the hero's line at the
        // passage's x; the return comes 0.8 s later.
        world->Frames(47);
        // 30 and 47 frames since Enter make 1.54 s, just past the 1.5 s walk.
        EXPECT_FLOAT_EQ(At(hero).x, 0.0f);
        EXPECT_FLOAT_EQ(At(hero).y, 0.3f);
        EXPECT_EQ(Heard(uievent::IntroPanelClosed), 1);
        // The 0.8 s delay is 40 frames from the end of the walk. This look comes 38 frames after
        // the last one, and the next 4 frames carry it over the limit.
        world->Frames(38);
        EXPECT_FLOAT_EQ(At(hero).x, 0.0f) << "not back yet";
        EXPECT_TRUE(caption->arrivalPointA->get_gameObject()->get_activeSelf().IsTrue());
        world->Frames(4);
        EXPECT_FLOAT_EQ(At(hero).x, c.arrivalX) << "at the other side's point";
        EXPECT_FLOAT_EQ(At(hero).y, 0.3f) << "above it, to walk in";
        // Both points are inactive during the walk in, whichever one the hero arrives at.
        EXPECT_FALSE(caption->arrivalPointA->get_gameObject()->get_activeSelf().IsTrue());
        EXPECT_FALSE(caption->arrivalPointB->get_gameObject()->get_activeSelf().IsTrue());
        EXPECT_TRUE(caption->busy.IsTrue());

        // The walk in: 0.5 s, then 1.5 s down onto the point.
        world->Frames(98);
        EXPECT_TRUE(caption->busy.IsTrue());
        world->Frames(4);
        EXPECT_FALSE(caption->busy.IsTrue()) << "arrived";
        EXPECT_FLOAT_EQ(At(hero).x, c.arrivalX);
        EXPECT_FLOAT_EQ(At(hero).y, 0.0f);
        EXPECT_TRUE(hero->HasControl().IsTrue());
        EXPECT_TRUE(caption->arrivalPointA->get_gameObject()->get_activeSelf().IsTrue());
        EXPECT_TRUE(caption->arrivalPointB->get_gameObject()->get_activeSelf().IsTrue());
        // One closing for the walk out and one for the walk in.
        EXPECT_EQ(Heard(uievent::IntroPanelClosed), 2);
        EXPECT_EQ(Heard(c.data), 1) << "one passage";
        EXPECT_FLOAT_EQ(caption->promptGroup->get_alpha(), 0.0f) << "hidden until a trigger shows it again";

        // The arrival points do not go with the passage, so each is destroyed here before the next
        // case makes its own pair.
        world->DestroyNow(caption->arrivalPointA->get_gameObject());
        world->DestroyNow(caption->arrivalPointB->get_gameObject());
        world->DestroyNow(passage);
        world->DestroyNow(hero->get_gameObject());
    }
    // Compared with an empty list instead of counted, so a failure prints the exceptions' texts.
    EXPECT_EQ(gameplaytest::LoggedExceptions(), std::vector<std::string>{});
}

// Covers the lock in three states: no record, an unsolved record and a solved one. It also shows
// that the state is held between refreshes instead of being looked up on each attempt.
TEST_F(GameUI_ScreenCaption, ALockedPassageRefusesUntilItsLevelIsSolvedAndTheScrollerRises)
{
    qe::Sprite* open = MakeSprite("Open");
    qe::Sprite* locked = MakeSprite("Locked");
    // Both paths are filled before the passage is made, because enabling it already picks the
    // sprites.
    SetCatalogue({{kPassageUnlockedSpritePath, open}, {kPassageLockedSpritePath, locked}});
    Hero* hero = MakeHero(Vector2(2.0f, 0.0f));
    // Used both as the passage's requirement and as the record's key, so the two must match for
    // the unlock to work.
    const int32_t level = 9107;
    ScreenCaption* caption = MakeCaption(true, level);
    EXPECT_FALSE(caption->unlocked.IsTrue()) << "no record of the level";
    EXPECT_EQ(caption->buttonA->GetImage()->GetSprite(), locked);
    EXPECT_EQ(caption->buttonB->GetImage()->GetSprite(), locked);

    caption->ShowSideB();
    // The prompt is given time to reach full alpha with button B showing, so the key's other
    // conditions are met and the lock alone makes it refuse.
    world->Frames(30);
    PressKey(kCaptionEnterKey);
    // The button's action is tried as well as the key, since both routes must respect the lock.
    caption->Enter();
    EXPECT_FALSE(caption->busy.IsTrue());
    EXPECT_TRUE(gameplaytest::HubEvents().empty());
    EXPECT_TRUE(hero->HasControl().IsTrue());

    // A record that is not solved keeps it locked.
    LevelRecord* record = LevelRecord::New(level);
    LevelStateManager::Instance()->levelRecords->set_Item(level, record);
    // The event is sent with an unsolved record in place, showing that the record's existence is
    // not enough.
    EventHub::Instance()->Send(mr::StringFromUtf8(uievent::ScrollerRaised));
    EXPECT_FALSE(caption->unlocked.IsTrue());
    // Solving the level changes nothing by itself; the caption keeps its earlier answer until the
    // next event.
    record->doneFlag = Bool::From(true);
    EXPECT_FALSE(caption->unlocked.IsTrue()) << "read when the scroller rises";
    EventHub::Instance()->Send(mr::StringFromUtf8(uievent::ScrollerRaised));
    EXPECT_TRUE(caption->unlocked.IsTrue());
    EXPECT_EQ(caption->buttonA->GetImage()->GetSprite(), open);
    EXPECT_EQ(caption->buttonB->GetImage()->GetSprite(), open);
    // The refused attempts did not hide the prompt, so it is still at full alpha with button B
    // showing and the key works without a new trigger.
    PressKey(kCaptionEnterKey);
    EXPECT_TRUE(caption->busy.IsTrue());
    EXPECT_EQ(Heard("PassageEntered:4"), 1);
}

// Checks that a lookup which finds the wrong kind of object, or nothing, leaves the image's sprite
// as it was instead of clearing it.
TEST_F(GameUI_ScreenCaption, TheButtonsTakeOnlyASpriteFromTheirPath)
{
    const struct
    {
        const char* what;
        bool sprite;    // the path holds a sprite, else a texture
        bool present;   // anything under the path
    } cases[] = {
        {"a sprite", true, true},
        {"a texture", false, true},
        {"nothing", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        qe::Sprite* before = MakeSprite("Before");
        // Made in every case, but put under the path only when present is set.
        qe::Object* stored = c.sprite ? static_cast<qe::Object*>(MakeSprite("Stored")) : MakeTexture("Stored");
        // Without an entry an empty table is still installed, so the lookup runs and finds
        // nothing.
        if (c.present)
            SetCatalogue({{kPassageUnlockedSpritePath, stored}});
        else
            SetCatalogue({});
        ScreenCaption* caption = MakeCaption(false);
        // Enabling the passage has already refreshed the buttons once. Setting a known sprite now
        // and refreshing again shows whether the refresh replaced it.
        caption->buttonA->GetImage()->SetSprite(before);
        caption->RefreshUnlocked();
        EXPECT_TRUE(caption->unlocked.IsTrue()) << "no level required";
        EXPECT_EQ(caption->buttonA->GetImage()->GetSprite(), c.sprite ? stored : before);
        world->DestroyNow(passage);
    }
    EXPECT_EQ(gameplaytest::LoggedExceptions(), std::vector<std::string>{});
}

// The two cases are a hero without a panel and a panel without a hero. In both there is no walk to
// wait for, and busy must still clear or the triggers would stay ignored.
TEST_F(GameUI_ScreenCaption, WithoutAWalkPanelOrAHeroThePassageStillComesBack)
{
    for (bool withHero : {true, false})
    {
        SCOPED_TRACE(withHero ? "no panel" : "a panel but no hero");
        // The first pass destroys its hero at the end, and the second makes none.
        Hero* hero = withHero ? MakeHero(Vector2(2.0f, 0.0f)) : nullptr;
        ScreenCaption* caption = MakeCaption(!withHero);
        caption->ShowSideA();
        world->Frames(30);
        PressKey(kCaptionEnterKey);
        ASSERT_TRUE(caption->busy.IsTrue());
        if (hero != nullptr)
            EXPECT_FLOAT_EQ(At(hero).x, 2.0f) << "nothing walks it";
        // With no walk, the delay counts from Enter: 38 frames are 0.76 s and 42 are 0.84 s, on
        // either side of 0.8 s.
        world->Frames(38);
        EXPECT_TRUE(caption->busy.IsTrue()) << "the return delay";
        world->Frames(4);
        // The walk in ends at once too, so busy clears with the return itself and not 100 frames
        // later.
        EXPECT_FALSE(caption->busy.IsTrue());
        if (hero != nullptr)
            EXPECT_FLOAT_EQ(At(hero).x, -5.0f) << "placed at side A's point";
        EXPECT_TRUE(caption->arrivalPointA->get_gameObject()->get_activeSelf().IsTrue());
        world->DestroyNow(passage);
        if (hero != nullptr)
            world->DestroyNow(hero->get_gameObject());
    }
    EXPECT_EQ(gameplaytest::LoggedExceptions(), std::vector<std::string>{});
}

namespace
{
// Fixture for the panel tests. It needs no hero, resource table or event recording.
class GameUI_TweenedPanel : public gameuitest::GameUiWorldTest
{
protected:
    TweenedPanel* MakePanel()
    {
        qe::GameObject* object = world->MakeObject("Guide", Vector2(0.0f, 0.0f));
        TweenedPanel* panel = object->AddComponent<TweenedPanel>();
        panel->panelGroup = object->AddComponent<qe::CanvasGroup>();
        qe::GameObject* text = world->MakeObject("Label", Vector2(0.0f, 0.0f), object);
        text->AddComponent<qe::RectTransform>();
        text->AddComponent<qe::CanvasRenderer>();
        panel->label = text->AddComponent<qe::UI::Text>();
        // An offset that is not zero on x, so that mirroring shows, and a different one on y, to
        // prove that y is left alone.
        panel->label->get_transform()->set_localPosition(Vector3(1.5f, 0.25f, 0.0f));
        // Anchor and flyer are root objects at different places. Moving the panel does not move
        // them, parking the flyer is visible as a jump from (8, 8) to (1, 1), and the flyer
        // outlives the panel.
        panel->anchor = world->MakeObject("Anchor", Vector2(1.0f, 1.0f));
        panel->flyer = world->MakeObject("Flyer", Vector2(8.0f, 8.0f));
        return panel;
    }
    static Vector3 At(qe::GameObject* object) { return object->get_transform()->get_position(); }
};
}  // namespace

TEST_F(GameUI_TweenedPanel, ItShowsAtAPlaceAndMirrorsItsLabel)
{
    TweenedPanel* panel = MakePanel();
    // Checked without running a frame, so the hiding has to take effect at once.
    panel->HideNow();
    EXPECT_FLOAT_EQ(panel->panelGroup->get_alpha(), 0.0f);
    EXPECT_FALSE(panel->flyer->get_activeSelf().IsTrue());
    panel->ShowAt(3.0f, 4.0f, 0.5f);
    EXPECT_EQ(At(panel->get_gameObject()), Vector3(3.0f, 4.0f, 0.5f));
    EXPECT_EQ(At(panel->flyer), At(panel->anchor)) << "the flyer waits at the anchor";
    EXPECT_FALSE(panel->flyer->get_activeSelf().IsTrue());
    // 12 frames are 0.24 s, about halfway through the 0.5 s fade; the wide bounds allow for
    // easing. With the next 15 it is 0.54 s and the fade is over.
    world->Frames(12);
    EXPECT_GT(panel->panelGroup->get_alpha(), 0.3f);
    EXPECT_LT(panel->panelGroup->get_alpha(), 0.7f);
    world->Frames(15);
    EXPECT_FLOAT_EQ(panel->panelGroup->get_alpha(), 1.0f);

    panel->MirrorLabel();
    EXPECT_EQ(panel->label->get_transform()->get_localPosition(), Vector3(-1.5f, 0.25f, 0.0f));
    EXPECT_EQ(panel->label->GetAlignment(), kMirroredLabelAlignment);

    panel->Hide();
    world->Frames(27);
    EXPECT_FLOAT_EQ(panel->panelGroup->get_alpha(), 0.0f);
    EXPECT_TRUE(panel->get_gameObject()->get_activeSelf().IsTrue()) << "the panel's object stays";
}

// Two distances show that the flight's length follows from the speed and is not fixed: (1, 1) to
// (2, 1) is 1 unit, so 50 frames, and (1, 1) to (1, 3.5) is 2.5 units, so 125.
TEST_F(GameUI_TweenedPanel, TheFlyerTakesItsDistanceOverTheSpeedAfterTheDelay)
{
    // At 1 unit a second after 0.3 s (15 frames).
    const struct
    {
        Vector3 target;
        int flightFrames;  // distance / speed at 0.02 s a frame
    } cases[] = {
        {Vector3(2.0f, 1.0f, 0.0f), 50},
        {Vector3(1.0f, 3.5f, 0.0f), 125},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flightFrames);
        TweenedPanel* panel = MakePanel();
        // Showing the panel first parks the flyer at the anchor; the frame counts in the table
        // measure the flight from there.
        panel->ShowAt(0.0f, 0.0f, 0.0f);
        panel->SetFlyTarget(c.target);
        EXPECT_EQ(panel->flyTarget, c.target);
        panel->LaunchFlyer();
        EXPECT_TRUE(panel->flyer->get_activeSelf().IsTrue());
        // 14 frames are 0.28 s, one short of the delay's end.
        world->Frames(14);
        EXPECT_EQ(At(panel->flyer), At(panel->anchor)) << "the delay";
        // This makes flightFrames plus 10 since the launch, 5 short of the landing at flightFrames
        // plus 15. For the first case that is 60 of 65 frames.
        world->Frames(c.flightFrames - 4);
        EXPECT_GT(Apart(At(panel->flyer), c.target), 0.001f) << "still flying";
        // Now 3 frames past the landing, where the flyer must be exactly on the target.
        world->Frames(8);
        EXPECT_EQ(At(panel->flyer), c.target);
        world->DestroyNow(panel->flyer);
        world->DestroyNow(panel->anchor);
        world->DestroyNow(panel->get_gameObject());
    }
}

TEST_F(GameUI_TweenedPanel, ResetParksTheFlyerAndDismissStopsItBeforeThePanelGoes)
{
    TweenedPanel* panel = MakePanel();
    panel->ShowAt(0.0f, 0.0f, 0.0f);
    // 4 units from the anchor, so the flight lasts 4 s. With the delay it is 215 frames, far
    // longer than the waits below, so a tween that survived would still be moving the flyer.
    panel->SetFlyTarget(Vector3(1.0f, 5.0f, 0.0f));
    panel->LaunchFlyer();
    world->Frames(60);
    ASSERT_GT(Apart(At(panel->flyer), At(panel->anchor)), 0.2f) << "in flight";
    panel->ResetFlyer();
    EXPECT_EQ(At(panel->flyer), At(panel->anchor));
    EXPECT_FALSE(panel->flyer->get_activeSelf().IsTrue());
    world->Frames(40);
    EXPECT_EQ(At(panel->flyer), At(panel->anchor)) << "its tween stopped";

    // Launching again after a reset also shows that the stopped flyer can be reused.
    panel->LaunchFlyer();
    world->Frames(60);
    // Both pointers are taken before Dismiss, because the panel that holds them is destroyed by
    // it.
    qe::GameObject* flyer = panel->flyer;
    qe::GameObject* object = panel->get_gameObject();
    const Vector3 stopped = At(flyer);
    panel->Dismiss();
    // Time for the destruction to take effect and for a tween left running to move the flyer.
    world->Frames(40);
    EXPECT_FALSE(tweensupport::IsAlive(object)) << "the panel's object is gone";
    EXPECT_EQ(At(flyer), stopped) << "the flyer stopped where it was";
    EXPECT_EQ(gameplaytest::LoggedExceptions(), std::vector<std::string>{});
}
