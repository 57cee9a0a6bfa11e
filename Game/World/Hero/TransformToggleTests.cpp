// The transform toggle and the random spinner on real frames of the
// gameplay harness: the restorer's placements, its mirrored label and its
// texts by the number of keys, its event only for a type; the spinner's
// speeds within their bounds, its drift that may pass the target by one
// step, its turn by speed x frame time and its delayed retargeting.
#include <gtest/gtest.h>

#include "Game/Core/GameFlow.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/GameServices.h"
#include "Game/Core/Localization.h"
#include "Game/Core/Preferences.h"
#include "Game/World/Hero/TransformToggle.h"
#include "Game/World/Testing/LevelDoubles.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Testing/DefaultPlayerPrefs.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "Runtime/Core/Process/Preferences.h"
#include "ScriptingAPI/ManagedTransform.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// The store has static lifetime because the preferences may be used after the test that first
// created them has ended.
DefaultPlayerPrefs s_TogglePrefs;

std::vector<std::string>& LabelTexts()
{
    static std::vector<std::string> texts;
    return texts;
}

// The label argument is ignored, so the list tells which texts were set and in what order, but not
// on which label.
void ToggleSetLabelText(ManagedObject*, ManagedString* text)
{
    LabelTexts().push_back(mr::StringToUtf8(text));
}

// Expected texts go through the same lookup as the component's, so the checks hold whatever the
// current language gives for a key.
std::string TextOfKey(const char* key)
{
    return mr::StringToUtf8(Localization::GetText(mr::StringFromUtf8(key)));
}

class World_TransformToggle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        doubles = std::make_unique<gameplaytest::LevelDoubles>();
        // The table starts empty and gets only the label entry. It is a member of the fixture, so
        // the previous table must be put back before the fixture goes away.
        ui = GameUiServices{};
        ui.setLabelText = &ToggleSetLabelText;
        previousUi = GetGameUiServices();
        SetGameUiServices(&ui);
        LabelTexts().clear();
        // The test store is in place only while the preferences instance is asked for. If this
        // call is the one that creates it, it is created against that store, and other code gets
        // the earlier backend back.
        PlayerPrefsBackend* previousPrefs = PlayerPrefs::GetBackend();
        PlayerPrefs::SetBackend(&s_TogglePrefs);
        Preferences::Instance();
        PlayerPrefs::SetBackend(previousPrefs);
    }
    void TearDown() override
    {
        SetGameUiServices(previousUi);
        doubles.reset();
        world.reset();
    }

    // Target at (1, 2) turned 30 degrees, reference at (-3, 0.5) turned 90,
    // label at x 1.5 (offset 0.5).
    LocalTransformRestorer* MakeRestorer(int keys, const char* eventType)
    {
        QuarnEngine::GameObject* object = world->MakeObject("restorer", Vector2(0.0f, 0.0f));
        LocalTransformRestorer* restorer = object->AddComponent<LocalTransformRestorer>();
        QuarnEngine::GameObject* target = world->MakeObject("target", Vector2(1.0f, 2.0f));
        target->get_transform()->SetLocalEulerAngles(Vector3(0.0f, 0.0f, 30.0f));
        QuarnEngine::GameObject* reference = world->MakeObject("reference", Vector2(-3.0f, 0.5f));
        reference->get_transform()->SetLocalEulerAngles(Vector3(0.0f, 0.0f, 90.0f));
        QuarnEngine::GameObject* label = world->MakeObject("label", Vector2(1.5f, 4.0f));
        restorer->target = target->get_transform();
        restorer->reference = reference->get_transform();
        restorer->label = label->get_transform();
        // The array has exactly the requested length, since the component decides by length which
        // texts exist. The list of names below holds two, so a caller may ask for two keys at
        // most.
        restorer->labelKeys = static_cast<ManagedArrayOf<ManagedString*>*>(mr::ArrayNew(mr::ClassOf<ManagedString>(), keys));
        const char* const names[] = {"toggle_start", "toggle_applied"};
        for (int i = 0; i < keys; ++i)
            restorer->labelKeys->Set(i, mr::StringFromUtf8(names[i]));
        // Null and an empty string are kept apart here, because the component has to treat both as
        // having no event.
        restorer->eventType = eventType != nullptr ? mr::StringFromUtf8(eventType) : nullptr;
        // Start runs in this frame and saves the placement and the label offset, so the objects
        // must be placed and wired before it.
        world->Frames(1);
        return restorer;
    }

    std::unique_ptr<GameplayWorld> world;
    std::unique_ptr<gameplaytest::LevelDoubles> doubles;
    GameUiServices ui{};
    const GameUiServices* previousUi = nullptr;
};
}  // namespace

TEST_F(World_TransformToggle, TheRestorerSwitchesPlacementsMirrorsItsLabelAndSetsTextsByTheKeysItHas)
{
    struct Case
    {
        int keys;
        std::vector<std::string> appliedTexts;
        std::vector<std::string> restoredTexts;
    };
    const std::string start = TextOfKey("toggle_start");
    const std::string applied = TextOfKey("toggle_applied");
    // Without keys no text is ever set. One key gives only the text for the way back, and two give
    // a text in each direction.
    const Case cases[] = {{0, {}, {}}, {1, {}, {start}}, {2, {applied}, {start}}};
    for (const Case& c : cases)
    {
        // Each case builds its own restorer and objects, so a placement left by the case before
        // cannot leak into the saved values.
        LocalTransformRestorer* restorer = MakeRestorer(c.keys, nullptr);
        QuarnEngine::Transform* target = restorer->target->get_transform();
        QuarnEngine::Transform* label = restorer->label->get_transform();
        // The label's 1.5 minus the target's 1.0.
        EXPECT_FLOAT_EQ(restorer->labelOffset, 0.5f);
        LabelTexts().clear();
        restorer->Apply(Bool::From(true));
        EXPECT_TRUE(restorer->applied.IsTrue());
        EXPECT_FLOAT_EQ(target->get_localPosition().x, -3.0f);
        EXPECT_FLOAT_EQ(target->get_localPosition().y, 0.5f);
        // The angle passes through a quaternion and back, so it is compared with a tolerance and
        // not as an exact float.
        EXPECT_NEAR(target->GetLocalEulerAngles().z, 90.0f, 1e-3f);
        // Mirrored about the reference: reference x - offset; y kept.
        EXPECT_FLOAT_EQ(label->get_localPosition().x, -3.5f);
        EXPECT_FLOAT_EQ(label->get_localPosition().y, 4.0f);
        EXPECT_EQ(LabelTexts(), c.appliedTexts) << c.keys << " keys";
        LabelTexts().clear();
        restorer->Apply(Bool::From(false));
        EXPECT_FALSE(restorer->applied.IsTrue());
        EXPECT_FLOAT_EQ(target->get_localPosition().x, 1.0f);
        EXPECT_FLOAT_EQ(target->get_localPosition().y, 2.0f);
        EXPECT_NEAR(target->GetLocalEulerAngles().z, 30.0f, 1e-3f);
        EXPECT_FLOAT_EQ(label->get_localPosition().x, 1.5f) << "saved x + offset";
        EXPECT_EQ(LabelTexts(), c.restoredTexts) << c.keys << " keys";
    }
}

TEST_F(World_TransformToggle, ToggleFlipsPlaysTheInterfaceSoundAndPostsOnlyANamedEvent)
{
    world->RecordHubEvents({"ObjectSolved"});
    // The interface click goes through the game flow's sound hook.
    auto* soundBefore = GetGameUiSoundPlayer();
    // The hook is a plain function that cannot capture anything, so it writes to the static sound
    // list of the doubles.
    SetGameUiSoundPlayer([](ManagedString* name) { gameplaytest::LevelDoubles::Sounds().push_back(mr::StringToUtf8(name)); });
    for (const char* type : {static_cast<const char*>(nullptr), "", "ObjectSolved"})
    {
        gameplaytest::HubEvents().clear();
        gameplaytest::LevelDoubles::Sounds().clear();
        LocalTransformRestorer* restorer = MakeRestorer(2, type);
        restorer->Toggle();
        EXPECT_TRUE(restorer->applied.IsTrue());
        restorer->Toggle();
        EXPECT_FALSE(restorer->applied.IsTrue());
        // The sound is expected for all three types: it does not depend on whether an event is
        // posted.
        EXPECT_EQ(gameplaytest::LevelDoubles::Sounds(), (std::vector<std::string>{kGameUiSoundName, kGameUiSoundName}));
        // Two toggles post two events for the named type, one in each direction, and none for null
        // or the empty string.
        EXPECT_EQ(gameplaytest::HubEvents().size(), type != nullptr && type[0] != '\0' ? 2u : 0u) << (type ? type : "null");
    }
    // The hook is global and would stay in force for later tests if it were not put back.
    SetGameUiSoundPlayer(soundBefore);
}

TEST_F(World_TransformToggle, TheSpinnerDriftsTowardItsTargetTurnsBySpeedAndRetargetsAfterItsInterval)
{
    // A fixed seed makes the drawn speeds and intervals the same on every run.
    world->SeedRandom(7);
    QuarnEngine::GameObject* object = world->MakeObject("spinner", Vector2(0.0f, 0.0f));
    QuarnEngine::GameObject* rotor = world->MakeObject("rotor", Vector2(0.0f, 0.0f));
    RandomIdleMover* mover = object->AddComponent<RandomIdleMover>();
    mover->rotor = rotor->get_transform();
    // These are the constructor's defaults, read before any frame has run. Start draws from them
    // in the next frame.
    EXPECT_FLOAT_EQ(mover->maxSpeed, 360.0f);
    EXPECT_FLOAT_EQ(mover->minSpeed, 20.0f);
    EXPECT_FLOAT_EQ(mover->acceleration, 60.0f);
    world->Frames(1);
    EXPECT_GE(mover->speed, 20.0f);
    EXPECT_LE(mover->speed, 360.0f);
    // Start gives both speeds one value, and the Update of the same frame leaves equal speeds
    // alone.
    EXPECT_FLOAT_EQ(mover->speed, mover->targetSpeed);
    EXPECT_TRUE(mover->IsInvoking(mr::StringFromUtf8(WorldMessage("RetargetMethod"))).IsTrue());

    // A target 0.5 above: a step of 60 x 0.02 = 1.2 passes it, and the
    // speed then swings around it by at most one step.
    mover->speed = 100.0f;
    mover->targetSpeed = 100.5f;
    world->Frames(1);
    EXPECT_NEAR(mover->speed, 101.2f, 1e-3f);
    // The speed alternates between about 101.2 and 100.0, which is 0.7 above and 0.5 below the
    // target. The bound of one step also allows for rounding.
    for (int i = 0; i < 10; ++i)
    {
        world->Frames(1);
        EXPECT_LE(std::fabs(mover->speed - mover->targetSpeed), 1.2f + 1e-3f) << i;
    }
    // The turn of one frame is speed x frame time about z.
    mover->speed = mover->targetSpeed = 50.0f;
    const float before = rotor->get_transform()->GetLocalEulerAngles().z;
    world->Frames(1);
    float turned = rotor->get_transform()->GetLocalEulerAngles().z - before;
    // Angles are read within one full turn. Going from 359.5 to 0.5 gives -359, and adding 360
    // restores the real turn of 1.
    if (turned < 0.0f)
        turned += 360.0f;
    EXPECT_NEAR(turned, 1.0f, 1e-3f);

    // A new target within the bounds after 10 to 20 s.
    const float held = mover->targetSpeed;
    int frames = 0;
    // The longest wait is 20 s, or 1000 frames of 0.02 s. Frames run in tens, so the change is
    // seen by frame 1010 at the latest, and the cap of 1100 only ends the loop if no retarget
    // comes.
    while (mover->targetSpeed == held && frames < 1100)
    {
        world->Frames(10);
        frames += 10;
    }
    EXPECT_NE(mover->targetSpeed, held);
    EXPECT_LE(frames, 1010);
    EXPECT_GE(mover->targetSpeed, 20.0f);
    EXPECT_LE(mover->targetSpeed, 360.0f);
    // ResetSpeed: both speeds one new value, no second schedule.
    mover->ResetSpeed();
    // Only the equality is checked, because the new value is random and may lie anywhere within
    // the bounds.
    EXPECT_FLOAT_EQ(mover->speed, mover->targetSpeed);
}
