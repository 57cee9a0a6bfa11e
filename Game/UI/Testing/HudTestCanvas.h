// A HUD canvas for the game UI's tests and benchmarks, its controls made by
// the UI's default control factory as an author's would be: a screen-space
// overlay canvas "Hud" with a graphic raycaster and the HUD's group, the two
// action buttons (factory buttons sized 40 x 40 with empty labels, button A
// in the middle of the screen, B left of it), the menu opener, a
// menu group with the level number, the count row and its two graphics,
// the preference switch's icon, object and mark, the collected panel (an
// effect activator with its target, its group and its two labels), two
// start-hidden objects, the extra marker target and the developer panel;
// every object of GameHud's inspector fields set. The root is made
// inactive and the HUD added to it, so that Activate wakes the HUD with
// its fields set, as a scene load would.
//
// Prefs is a preference store for the tests: every key reads its default,
// writes are accepted (the HUD's switch writes through).
//
// LoadLevelTables fills the level and group tables (LevelInfoTable) from
// rows, as the game's text resources would. Tests and benchmarks only.
#pragma once

#include <string>
#include <vector>

#include "Game/Core/DataTables.h"
#include "Game/UI/Hud/GameHud.h"
#include "Game/Visuals/SceneReactions.h"
#include "Game/World/Testing/GameplayHarness.h"
#include "Game/World/Testing/LevelTablesLoader.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Process/Preferences.h"
#include "Runtime/Core/Testing/DefaultPlayerPrefs.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Tools/DataBuilder/GameTableWriter.h"
#include "UI/Controls/Button.h"
#include "UI/Controls/DefaultControlFactory.h"
#include "UI/EventSystem/Raycasters.h"
#include "UI/Graphics/Image.h"
#include "UI/Text/Text.h"

namespace hudtest
{
namespace qe = QuarnEngine;

inline DefaultPlayerPrefs& Prefs()
{
    static DefaultPlayerPrefs prefs;
    return prefs;
}

inline const qe::Color kButtonAColour(0.9f, 0.3f, 0.1f, 1.0f);
inline const qe::Color kButtonBColour(0.1f, 0.3f, 0.9f, 1.0f);

struct HudCanvas
{
    qe::GameObject* root = nullptr;
    GameHud* hud = nullptr;
    qe::UI::Button* buttonA = nullptr;
    qe::UI::Button* buttonB = nullptr;
    qe::UI::Image* imageA = nullptr;
    qe::GameObject* opener = nullptr;
    qe::GameObject* menu = nullptr;
    qe::GameObject* collectTarget = nullptr;
};

inline qe::GameObject* HudElement(gameplaytest::GameplayWorld& world, const char* name, qe::GameObject* parent,
                                  qe::Vector2 at, qe::Vector2 size)
{
    qe::GameObject* object = world.MakeObject(name, qe::Vector2(0.0f, 0.0f), parent);
    qe::RectTransform* rect = object->AddComponent<qe::RectTransform>();
    rect->set_sizeDelta(size);
    rect->set_anchoredPosition(at);
    return object;
}

inline qe::UI::Image* HudImage(qe::GameObject* object, qe::Color colour)
{
    object->AddComponent<qe::CanvasRenderer>();
    qe::UI::Image* image = object->AddComponent<qe::UI::Image>();
    image->SetColour(colour);
    return image;
}

inline qe::UI::Text* HudText(qe::GameObject* object)
{
    object->AddComponent<qe::CanvasRenderer>();
    return object->AddComponent<qe::UI::Text>();
}

// A factory control placed under the parent at the anchored position, with
// the size.
inline qe::GameObject* HudControl(qe::GameObject* control, const char* name, qe::GameObject* parent, qe::Vector2 at,
                                  qe::Vector2 size)
{
    control->set_name(mr::StringFromUtf8(name));
    qe::UI::DefaultControlFactory::AttachToParent(control, parent);
    qe::RectTransform* rect = control->GetComponent<qe::RectTransform>();
    rect->set_sizeDelta(size);
    rect->set_anchoredPosition(at);
    return control;
}

inline qe::UI::DefaultControlFactory::Resources HudResources()
{
    return qe::UI::DefaultControlFactory::Resources{};
}

// A factory button of the colour, its label empty.
inline qe::UI::Button* HudFactoryButton(const char* name, qe::GameObject* parent, qe::Vector2 at, qe::Vector2 size,
                                 qe::Color colour, qe::UI::Image** outImage = nullptr)
{
    qe::GameObject* object =
        HudControl(qe::UI::DefaultControlFactory::MakeButton(HudResources()), name, parent, at, size);
    qe::UI::Image* image = object->GetComponent<qe::UI::Image>();
    image->SetColour(colour);
    object->get_transform()->GetChild(0)->get_gameObject()->GetComponent<qe::UI::Text>()->SetText(mr::StringFromUtf8(""));
    if (outImage != nullptr)
        *outImage = image;
    return object->GetComponent<qe::UI::Button>();
}

inline qe::UI::Image* HudFactoryImage(const char* name, qe::GameObject* parent, qe::Vector2 at, qe::Vector2 size,
                               qe::Color colour, qe::GameObject** outObject = nullptr)
{
    qe::GameObject* object =
        HudControl(qe::UI::DefaultControlFactory::MakeImage(HudResources()), name, parent, at, size);
    qe::UI::Image* image = object->GetComponent<qe::UI::Image>();
    image->SetColour(colour);
    if (outObject != nullptr)
        *outObject = object;
    return image;
}

inline qe::UI::Text* HudFactoryText(const char* name, qe::GameObject* parent, qe::Vector2 at, qe::Vector2 size)
{
    return HudControl(qe::UI::DefaultControlFactory::MakeText(HudResources()), name, parent, at, size)
        ->GetComponent<qe::UI::Text>();
}

// Button A's centre sits at aOffset from the screen's middle.
inline HudCanvas MakeHudCanvas(gameplaytest::GameplayWorld& world, qe::Vector2 aOffset = qe::Vector2(0.0f, 0.0f))
{
    HudCanvas made;
    made.root = world.MakeObject("Hud", qe::Vector2(0.0f, 0.0f));
    made.root->SetActive(Bool::From(false));
    made.root->AddComponent<qe::RectTransform>();
    made.root->AddComponent<qe::Canvas>()->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
    made.root->AddComponent<qe::UI::GraphicRaycaster>();
    qe::CanvasGroup* hudGroup = made.root->AddComponent<qe::CanvasGroup>();

    made.buttonA = HudFactoryButton("ActionA", made.root, aOffset, qe::Vector2(40.0f, 40.0f), kButtonAColour, &made.imageA);
    qe::GameObject* a = made.buttonA->get_gameObject();
    made.buttonB = HudFactoryButton("ActionB", made.root, qe::Vector2(-100.0f, 0.0f), qe::Vector2(40.0f, 40.0f), kButtonBColour);
    // Where the marker points on button A: 10 pixels above its centre.
    HudElement(world, kHudMarkerAnchorName, a, qe::Vector2(0.0f, 10.0f), qe::Vector2(1.0f, 1.0f));
    made.opener = HudFactoryButton("MenuOpener", made.root, qe::Vector2(120.0f, 200.0f), qe::Vector2(30.0f, 30.0f),
                            qe::Color(1.0f, 1.0f, 1.0f, 1.0f))
                      ->get_gameObject();

    made.menu = HudElement(world, "Menu", made.root, qe::Vector2(0.0f, 100.0f), qe::Vector2(200.0f, 120.0f));
    qe::CanvasGroup* menuGroup = made.menu->AddComponent<qe::CanvasGroup>();
    qe::UI::Text* level = HudFactoryText("LevelNumber", made.menu, qe::Vector2(0.0f, 40.0f), qe::Vector2(80.0f, 20.0f));
    const qe::Color white(1.0f, 1.0f, 1.0f, 1.0f);
    qe::UI::Image* left = HudFactoryImage("CountLeft", made.menu, qe::Vector2(0.0f, 0.0f), qe::Vector2(20.0f, 20.0f), white);
    qe::UI::Image* middle = HudFactoryImage("CountMiddle", made.menu, qe::Vector2(0.0f, 0.0f), qe::Vector2(40.0f, 20.0f), white);
    qe::UI::Text* count = HudFactoryText("CollectCount", made.menu, qe::Vector2(0.0f, 0.0f), qe::Vector2(60.0f, 20.0f));

    qe::GameObject* featureObject = nullptr;
    qe::UI::Image* featureIcon =
        HudFactoryImage("Feature", made.root, qe::Vector2(130.0f, -200.0f), qe::Vector2(20.0f, 20.0f), white, &featureObject);
    qe::GameObject* featureOff = HudElement(world, "FeatureOff", made.root, qe::Vector2(130.0f, -200.0f), qe::Vector2(20.0f, 20.0f));
    qe::GameObject* extra = HudElement(world, "Extra", made.root, qe::Vector2(-130.0f, 200.0f), qe::Vector2(20.0f, 20.0f));
    qe::GameObject* hiddenA = HudElement(world, "HiddenA", made.root, qe::Vector2(0.0f, 0.0f), qe::Vector2(1.0f, 1.0f));
    qe::GameObject* hiddenB = HudElement(world, "HiddenB", made.root, qe::Vector2(0.0f, 0.0f), qe::Vector2(1.0f, 1.0f));
    qe::GameObject* developer = HudElement(world, "Developer", made.root, qe::Vector2(0.0f, 0.0f), qe::Vector2(1.0f, 1.0f));

    qe::GameObject* collect = HudElement(world, "Collected", made.root, qe::Vector2(0.0f, -150.0f), qe::Vector2(120.0f, 40.0f));
    qe::CanvasGroup* collectGroup = collect->AddComponent<qe::CanvasGroup>();
    made.collectTarget = HudElement(world, "CollectedEffect", collect, qe::Vector2(0.0f, 0.0f), qe::Vector2(1.0f, 1.0f));
    made.collectTarget->SetActive(Bool::From(false));
    EffectActivator* collectPanel = collect->AddComponent<EffectActivator>();
    collectPanel->target = made.collectTarget;
    qe::UI::Text* countLabel = HudFactoryText("CollectedCount", collect, qe::Vector2(-30.0f, 0.0f), qe::Vector2(60.0f, 20.0f));
    qe::UI::Text* totalLabel = HudFactoryText("CollectedTotal", collect, qe::Vector2(30.0f, 0.0f), qe::Vector2(60.0f, 20.0f));

    GameHud* hud = made.root->AddComponent<GameHud>();
    hud->menuGroup = menuGroup;
    hud->menuOpener = made.opener->get_transform();
    hud->actionButtonA = made.buttonA;
    hud->startHiddenA = hiddenA->get_transform();
    hud->startHiddenB = hiddenB->get_transform();
    hud->pointTargetExtra = extra->get_transform();
    hud->featureObject = featureObject;
    hud->featureOffMark = featureOff->get_transform();
    hud->featureIcon = featureIcon;
    hud->levelNumberText = level;
    hud->collectCountText = count;
    hud->countRowMiddle = middle;
    hud->countRowLeft = left;
    hud->actionButtonB = made.buttonB;
    hud->developerPanel = developer->get_transform();
    hud->collectGroup = collectGroup;
    hud->collectPanel = collectPanel;
    hud->collectCountLabel = countLabel;
    hud->collectTotalLabel = totalLabel;
    hud->hudGroup = hudGroup;
    made.hud = hud;
    return made;
}

inline void Activate(HudCanvas& canvas) { canvas.root->SetActive(Bool::From(true)); }

// The level and group tables from rows (every group total given).
using gameplaytest::LoadLevelTables;
}  // namespace hudtest
