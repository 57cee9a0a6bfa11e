// The camera fitters, the parallax layers, the drag pan's and the image
// effect's start, and the screen and layout fitting components on the
// gameplay harness (real player-loop frames of 0.02 s). The UI layer and the
// level controller are doubles behind the core's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/Preferences.h"
#include "Game/Visuals/CameraFitting.h"
#include "Game/Visuals/CameraRig.h"
#include "Game/Visuals/ScreenFitting.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Core/Testing/DefaultPlayerPrefs.h"
#include "Runtime/Player/Services/ScreenManagerIPhone.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/Screen.h"

using gameplaytest::GameplayWorld;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
bool FitTestAlive(QuarnEngine::Object* object) { return QuarnEngine::Object::op_Implicit(object).IsTrue(); }

// The UI layer's double: one element with a fitter, a rect of a set size
// and an anchored position; what the components asked is recorded.
struct UiDouble
{
    // Compared by address and never dereferenced; a test puts the component under test here so
    // that the double answers true for it.
    QuarnEngine::Component* element = nullptr;
    int32_t fitMode = -1;
    int32_t fitCalls = 0;
    int32_t refreshes = 0;
    float height = 0.0f;
    Vector2 anchored;
};
UiDouble s_Ui;
// Any component but the set element gets false and leaves the record untouched, which is how a
// test stands for a label that has no fitter.
bool UiSetFit(QuarnEngine::Component* element, int32_t mode)
{
    if (element != s_Ui.element)
        return false;
    s_Ui.fitMode = mode;
    ++s_Ui.fitCalls;
    return true;
}
void UiRefresh(QuarnEngine::Component*) { ++s_Ui.refreshes; }
bool UiSize(QuarnEngine::Component* element, float* width, float* height)
{
    *width = 10.0f;
    *height = s_Ui.height;
    return element == s_Ui.element;
}
bool UiAnchored(QuarnEngine::Component* element, float* x, float* y)
{
    *x = s_Ui.anchored.x;
    *y = s_Ui.anchored.y;
    return element == s_Ui.element;
}
// Writes back into the field that UiAnchored reads, so a component that reads, scales and writes
// the position leaves its result in s_Ui.anchored: (40, -12) halved becomes (20, -6).
void UiSetAnchored(QuarnEngine::Component*, float x, float y) { s_Ui.anchored = Vector2(x, y); }
// Static because SetGameUiServices is handed its address; SetUp fills it, but a test has to
// install it itself.
GameUiServices s_UiTable;

std::vector<int32_t> s_ZoneOrders;
void RecordZoneOrder(int32_t order) { s_ZoneOrders.push_back(order); }
GameWorldServices s_ZoneWorld;

DefaultPlayerPrefs s_FittingPrefs;

ManagedArrayOf<QuarnEngine::Transform*>* TransformArray(const std::vector<QuarnEngine::Transform*>& items)
{
    auto* array = static_cast<ManagedArrayOf<QuarnEngine::Transform*>*>(
        mr::ArrayNew(mr::ClassOf<QuarnEngine::Transform>(), static_cast<int32_t>(items.size())));
    for (size_t i = 0; i < items.size(); ++i)
        array->Set(static_cast<int32_t>(i), items[i]);
    return array;
}

// Gives each test a fresh world and a reset double, and puts process-wide state back afterwards:
// both service tables and the screen size. Tests that change a singleton's field, such as the
// language or the current group, restore it themselves.
class Visuals_CameraFitting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(gameplaytest::StartGameplayPlayer(), "");
        world = std::make_unique<GameplayWorld>();
        s_Ui = UiDouble();
        s_UiTable = GameUiServices{};
        s_UiTable.setVerticalFit = &UiSetFit;
        s_UiTable.refreshLayout = &UiRefresh;
        s_UiTable.rectSizeDelta = &UiSize;
        s_UiTable.anchoredPosition = &UiAnchored;
        s_UiTable.setAnchoredPosition = &UiSetAnchored;
        previousUi = GetGameUiServices();
        previousWorld = GetGameWorldServices();
        s_ZoneOrders.clear();
    }
    void TearDown() override
    {
        // The world goes first, so whatever its objects do while being destroyed still finds the
        // tables the test ran with.
        world.reset();
        SetGameUiServices(previousUi);
        SetGameWorldServices(previousWorld);
        // The screen size outlives the world, so a size set by one test would otherwise reach the
        // next.
        EngineSetScreenSize(gameplaytest::kScreenWidth, gameplaytest::kScreenHeight, 1);
    }

    static Vector3 At(QuarnEngine::Component* component) { return component->get_transform()->get_position(); }

    const GameUiServices* previousUi = nullptr;
    const GameWorldServices* previousWorld = nullptr;
    std::unique_ptr<GameplayWorld> world;
};
}  // namespace

// The fitter caps the visible width at maxWidth. 1920 x 1080 at size 7.68 would show 2 x 7.68 x
// 1.7778 = 27.31 units, over 20.48, so the size drops to 20.48 / 1.7778 / 2 = 5.76. 2048 x 1536
// shows exactly 20.48 and 768 x 1024 shows 11.52, so both keep 7.68.
TEST_F(Visuals_CameraFitting, TheOrthoFitterOnlyNarrowsWideScreens)
{
    struct
    {
        int32_t width, height;
        float size;
    } cases[] = {{2048, 1536, 7.68f}, {1920, 1080, 5.76f}, {1024, 768, 7.68f}, {768, 1024, 7.68f}};
    for (const auto& c : cases)
    {
        world = std::make_unique<GameplayWorld>();
        // Set before the camera and its fitter exist, so that the fitter's first frame already
        // sees this case's screen.
        EngineSetScreenSize(c.width, c.height, 1);
        QuarnEngine::Camera* camera = world->MakeMainCamera(Vector2(0.0f, 0.0f), 7.68f);
        OrthoSizeFitter* fitter = camera->get_gameObject()->AddComponent<OrthoSizeFitter>();
        EXPECT_FLOAT_EQ(fitter->maxWidth, 20.48f);
        world->Frames(1);
        EXPECT_NEAR(camera->get_orthographicSize(), c.size, 1e-5f) << c.width << " x " << c.height;
        // The refit through the visuals' table, as the preferences do after
        // a display change.
        camera->set_orthographicSize(7.68f);
        const GameVisualServices* visuals = GetGameVisualServices();
        ASSERT_TRUE(visuals != nullptr && visuals->fitOrthoSize != nullptr);
        visuals->fitOrthoSize(camera);
        EXPECT_NEAR(camera->get_orthographicSize(), c.size, 1e-5f);
    }
    EXPECT_EQ(OrthoSizeFitter::FittedSize(7.68f, 20.48f, 100, 0), 7.68f) << "a screen without height keeps the size";
    // No expectation follows: the check is that a null camera makes this return without raising.
    OrthoSizeFitter::FitCamera(nullptr);
}

// The preferences' refit after a display change: the main camera's fitter,
// then that of the camera the game's camera holder keeps.
TEST_F(Visuals_CameraFitting, ThePreferencesRefitTheMainAndTheHeldCamera)
{
    EngineSetScreenSize(1920, 1080, 1);
    QuarnEngine::Camera* main = world->MakeMainCamera(Vector2(0.0f, 0.0f), 7.68f);
    main->get_gameObject()->AddComponent<OrthoSizeFitter>();
    QuarnEngine::GameObject* heldObject = world->MakeObject("HeldCamera", Vector2(0.0f, 0.0f));
    QuarnEngine::Camera* held = heldObject->AddComponent<QuarnEngine::Camera>();
    heldObject->AddComponent<OrthoSizeFitter>();
    heldObject->AddComponent<ComponentRefs2>();
    // Holds before a frame has run, and the camera was added to the object before the
    // ComponentRefs2 that hands it out; keep that order.
    ASSERT_EQ(ComponentRefs2::GetCamera(), held);
    world->Frames(1);
    // Both sizes go back to the unfitted 7.68, so a 5.76 afterwards can come only from
    // RefitCameras and not from the first frame.
    main->set_orthographicSize(7.68f);
    held->set_orthographicSize(7.68f);
    Preferences::RefitCameras();
    EXPECT_NEAR(main->get_orthographicSize(), 5.76f, 1e-5f);
    EXPECT_NEAR(held->get_orthographicSize(), 5.76f, 1e-5f);

    // A held camera gone: the main camera alone.
    QuarnEngine::Object::DestroyImmediate(heldObject, Bool::From(false));
    main->set_orthographicSize(7.68f);
    Preferences::RefitCameras();
    EXPECT_NEAR(main->get_orthographicSize(), 5.76f, 1e-5f);
}

// At camera size 3.84 the expected factor is 0.5, applied to x and y of the scale and to both
// anchored coordinates, while z stays 1. Frames last 0.02 s, so the first check falls at 0.08 s
// and the second at 0.16 s, on either side of the 0.1 s delay.
TEST_F(Visuals_CameraFitting, TheUiFitterScalesAndMovesByTheCameraSizeATenthOfASecondLater)
{
    world->MakeMainCamera(Vector2(0.0f, 0.0f), 3.84f);
    SetGameUiServices(&s_UiTable);
    QuarnEngine::GameObject* element = world->MakeObject("Element", Vector2(0.0f, 0.0f));
    CameraSizeUiFitter* fitter = element->AddComponent<CameraSizeUiFitter>();
    s_Ui.element = fitter;
    s_Ui.anchored = Vector2(40.0f, -12.0f);
    world->Frames(4);
    EXPECT_EQ(element->get_transform()->get_localScale().x, 1.0f) << "not before 0.1 s";
    world->Frames(4);
    const Vector3 scale = element->get_transform()->get_localScale();
    EXPECT_FLOAT_EQ(scale.x, 0.5f);
    EXPECT_FLOAT_EQ(scale.y, 0.5f);
    EXPECT_EQ(scale.z, 1.0f);
    EXPECT_FLOAT_EQ(s_Ui.anchored.x, 20.0f);
    EXPECT_FLOAT_EQ(s_Ui.anchored.y, -6.0f);
}

TEST_F(Visuals_CameraFitting, TheOffsetByLevelPicksTheLayoutOfTheGroup)
{
    // Pairs of group and layout, chosen at the edges of the ranges: 0 and 3 give layout 0, 4 and 6
    // give 1, 7 and 9 give 2, and 10 and 14 are back at 0.
    const int32_t expected[][2] = {{0, 0}, {3, 0}, {4, 1}, {6, 1}, {7, 2}, {9, 2}, {10, 0}, {14, 0}};
    for (const auto& c : expected)
        EXPECT_EQ(CameraOffsetByLevel::LayoutIndex(c[0]), c[1]) << c[0];

    LevelStateManager* state = LevelStateManager::Instance();
    // The manager is a singleton that outlasts the world, so the group is saved here and put back
    // at the end.
    const int32_t previousGroup = state->GetCurrentMusicGroup();
    // Group 5 falls to layout 1, so the expectations below are those of index 1 in both sets:
    // position x 1 and scale x 2 from set A, position y -1 from set B.
    state->SetCurrentGroup(5);
    world->MakeMainCamera(Vector2(2.0f, 1.0f), 5.0f);
    std::vector<QuarnEngine::Transform*> setA, setB;
    for (int i = 0; i < 3; ++i)
    {
        QuarnEngine::Transform* a = world->MakeObject("A", Vector2(static_cast<float>(i), 10.0f))->get_transform();
        a->set_localScale(Vector3(1.0f + i, 1.0f, 1.0f));
        setA.push_back(a);
        setB.push_back(world->MakeObject("B", Vector2(0.0f, static_cast<float>(-i)))->get_transform());
    }
    // Starts off the origin, so that adding the camera's (2, 1) to give (2.5, 1.5) can be told
    // from plainly copying it.
    QuarnEngine::GameObject* holder = world->MakeObject("Layout", Vector2(0.5f, 0.5f));
    CameraOffsetByLevel* offset = holder->AddComponent<CameraOffsetByLevel>();
    offset->layoutSetA = TransformArray(setA);
    offset->layoutSetB = TransformArray(setB);
    offset->targetA = world->MakeObject("TargetA", Vector2(0.0f, 0.0f))->get_transform();
    offset->targetB = world->MakeObject("TargetB", Vector2(0.0f, 0.0f))->get_transform();
    world->Frames(1);
    EXPECT_EQ(At(offset).x, 2.5f);
    EXPECT_EQ(At(offset).y, 1.5f);
    EXPECT_EQ(offset->targetA->get_localPosition().x, 1.0f);
    EXPECT_EQ(offset->targetA->get_localScale().x, 2.0f);
    EXPECT_EQ(offset->targetB->get_localPosition().y, -1.0f);
    state->SetCurrentGroup(previousGroup);
}

TEST_F(Visuals_CameraFitting, ParallaxLayersMoveAgainstTheCameraByTheirDepthAndRestWithIt)
{
    QuarnEngine::Camera* camera = world->MakeMainCamera(Vector2(0.0f, 0.0f), 5.0f);
    std::vector<QuarnEngine::Transform*> layers;
    for (int i = 0; i < 3; ++i)
        layers.push_back(world->MakeObject("Layer", Vector2(0.0f, static_cast<float>(i)))->get_transform());
    CameraFollow* follow = world->MakeObject("Parallax", Vector2(0.0f, 0.0f))->AddComponent<CameraFollow>();
    follow->layers = TransformArray(layers);
    follow->factor = 0.5f;
    follow->layerStep = 1.0f;
    follow->speed = 25.0f;  // half of each frame's offset at 0.02 s
    // These frames let the follower take up the camera's starting position, from which the later
    // move by 2 is measured.
    world->Frames(5);
    for (QuarnEngine::Transform* layer : layers)
        EXPECT_EQ(layer->get_position().x, 0.0f) << "a still camera leaves the layers alone";

    camera->get_transform()->set_position(Vector3(2.0f, 0.0f, -10.0f));
    world->Frames(1);
    // dx = 0.5 x (0 - 2) = -1; layer i's goal -1 x (i + 1), half of it applied.
    for (int i = 0; i < 3; ++i)
    {
        // For the last layer the goal is -1 x 3 = -3 and half of it is -1.5; y must keep the value
        // the layer was made with.
        EXPECT_NEAR(layers[i]->get_position().x, -0.5f * (i + 1), 1e-6f) << i;
        EXPECT_EQ(layers[i]->get_position().y, static_cast<float>(i));
    }
    // A resting camera gives an offset of 0 per frame, so the last layer stays at -1.5 and does
    // not creep on to the full -3.
    world->Frames(3);
    EXPECT_NEAR(layers[2]->get_position().x, -1.5f, 1e-6f) << "the rest of the offset is not carried over";
}

TEST_F(Visuals_CameraFitting, TheImageEffectSwitchesItselfOffWithoutImageEffectSupport)
{
    world->MakeMainCamera(Vector2(0.0f, 0.0f), 5.0f);
    QuarnEngine::GameObject* object = world->MakeObject("Effect", Vector2(0.0f, 0.0f));
    ImageEffectBase* effect = object->AddComponent<ImageEffectBase>();
    CameraDragPan* pan = object->AddComponent<CameraDragPan>();
    EXPECT_EQ(pan->verticalFactor, 4.0f);
    world->Frames(2);
    // Compared with what the system reports, not with a fixed value, so the test holds on machines
    // with and without support.
    EXPECT_EQ(effect->get_enabled().IsTrue(), QuarnEngine::SystemInfo::get_supportsImageEffects().IsTrue());
    EXPECT_FALSE(pan->dragging.IsTrue()) << "no button, no drag";
    EXPECT_EQ(At(pan).x, 0.0f);
}

TEST_F(Visuals_CameraFitting, TheTextBackdropFollowsTheLanguageAndTheLaidOutHeight)
{
    SetGameUiServices(&s_UiTable);
    // The test's backend is in place just around Instance(), so that preferences read while the
    // singleton is being made come from it, and the former backend is back at once.
    PlayerPrefsBackend* previousPrefs = PlayerPrefs::GetBackend();
    PlayerPrefs::SetBackend(&s_FittingPrefs);
    Preferences* preferences = Preferences::Instance();
    PlayerPrefs::SetBackend(previousPrefs);
    const int32_t previousLanguage = preferences->language;
    struct
    {
        int32_t language;
        float width;
    } cases[] = {{0, 0.6f}, {1, 1.0f}, {2, 1.0f}, {3, 0.6f}};
    for (const auto& c : cases)
    {
        world = std::make_unique<GameplayWorld>();
        preferences->language = c.language;
        s_Ui.height = 254.0f;
        // Reset per case, so the 2 expected below covers the seven frames of this label alone.
        s_Ui.fitCalls = 0;
        QuarnEngine::GameObject* label = world->MakeObject("Label", Vector2(0.0f, 0.0f));
        QuarnEngine::GameObject* backdrop = world->MakeObject("Backdrop", Vector2(0.0f, 0.0f));
        UiScaleToFit* fit = label->AddComponent<UiScaleToFit>();
        // The component serves as its own label and as the double's element, so the double accepts
        // the calls made for it.
        fit->label = fit;
        fit->backdrop = backdrop->get_transform();
        s_Ui.element = fit;
        world->Frames(1);
        EXPECT_EQ(s_Ui.fitMode, 2);
        EXPECT_EQ(backdrop->get_transform()->get_localScale().x, 1.0f) << "refit 0.1 s later";
        world->Frames(6);
        const Vector3 scale = backdrop->get_transform()->get_localScale();
        EXPECT_FLOAT_EQ(scale.x, c.width) << c.language;
        EXPECT_FLOAT_EQ(scale.y, 2.0f);
        EXPECT_EQ(s_Ui.fitCalls, 2);
        EXPECT_GE(s_Ui.refreshes, 1);
    }
    preferences->language = previousLanguage;

    // A label without a fitter raises in the step that needs it; the
    // backdrop stays.
    UiScaleToFit* fit = world->MakeObject("Lone", Vector2(0.0f, 0.0f))->AddComponent<UiScaleToFit>();
    fit->label = fit;
    // With no element set, the double answers false to this label's fit, size and position calls;
    // Refit is called directly, so no frame or delay is involved.
    s_Ui.element = nullptr;
    EXPECT_THROW(fit->Refit(), mr::RaisedException);
}

TEST_F(Visuals_CameraFitting, TheScreenshotBackdropIsAsHighAsTheViewAndTracksTheMarkedLevel)
{
    // The view is 2 x 5 = 10 units high, so a picture of 1536 pixels needs 10 / 1536 x 100 =
    // 0.651; the one of 48 pixels below needs 20.83.
    EXPECT_NEAR(ScreenshotBackdrop::BackdropScale(5.0f, 1536), 0.651f, 0.0005f);
    EXPECT_FLOAT_EQ(ScreenshotBackdrop::BackdropScale(5.0f, 1536), 10.0f / 1536.0f * 100.0f);

    QuarnEngine::Camera* view = world->MakeMainCamera(Vector2(0.0f, 0.0f), 5.0f);
    QuarnEngine::GameObject* backdropObject = world->MakeObject("Backdrop", Vector2(0.0f, 0.0f));
    QuarnEngine::SpriteRenderer* backdrop = backdropObject->AddComponent<QuarnEngine::SpriteRenderer>();
    ScreenshotBackdrop* shot = view->get_gameObject()->AddComponent<ScreenshotBackdrop>();
    shot->backdrop = backdrop;
    world->Frames(1);
    EXPECT_EQ(shot->viewCamera, view);

    QuarnEngine::Texture2D* screenshot = quarnapi::NewTexture2D(64, 48, 3, Bool::From(false));
    shot->BuildBackdrop(screenshot);
    ASSERT_TRUE(FitTestAlive(backdrop->get_sprite()));
    EXPECT_EQ(backdrop->get_sprite()->get_rect().m_Width, 64.0f);
    EXPECT_EQ(backdrop->get_sprite()->get_rect().m_Height, 48.0f);
    const Vector3 scale = backdropObject->get_transform()->get_localScale();
    EXPECT_FLOAT_EQ(scale.x, 10.0f / 48.0f * 100.0f);
    EXPECT_FLOAT_EQ(scale.y, scale.x);
    EXPECT_FALSE(view->get_enabled().IsTrue()) << "the backdrop stands in for the camera";
    EXPECT_THROW(shot->BuildBackdrop(nullptr), mr::RaisedException);
}

TEST_F(Visuals_CameraFitting, TheSortingOrderGoesToTheLevelControllerAndTheEmptyBehaviourHoldsMinusOne)
{
    s_ZoneWorld = GameWorldServices{};
    s_ZoneWorld.applyZoneOrder = &RecordZoneOrder;
    SetGameWorldServices(&s_ZoneWorld);
    QuarnEngine::GameObject* drawn = world->MakeObject("Drawn", Vector2(0.0f, 0.0f));
    drawn->AddComponent<QuarnEngine::SpriteRenderer>()->set_sortingOrder(12);
    drawn->AddComponent<SortingOrderFromLevel>();
    world->MakeObject("Bare", Vector2(0.0f, 0.0f))->AddComponent<SortingOrderFromLevel>();
    EmptyBehaviourE* empty = world->MakeObject("Empty", Vector2(0.0f, 0.0f))->AddComponent<EmptyBehaviourE>();
    world->Frames(1);
    ASSERT_EQ(s_ZoneOrders.size(), 2u);
    // The two components may start in either order, so the record is sorted before it is compared.
    std::sort(s_ZoneOrders.begin(), s_ZoneOrders.end());
    EXPECT_EQ(s_ZoneOrders[0], 0) << "without a renderer the order stays 0 and is still applied";
    EXPECT_EQ(s_ZoneOrders[1], 12);
    EXPECT_EQ(empty->number, -1);
}
