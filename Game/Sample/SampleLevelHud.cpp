// The level scene's HUD canvas (SampleLevelHud): made in code when the scene
// starts, after the level scene's entry has set the level to play. A
// screen-space overlay canvas "LevelHud" (sorting order 4, under the
// sample's overlay and the scene loader's fade) with a graphic raycaster
// and the HUD's group carries the game's GameHud: button A, a 16 x 16 image
// in kSampleHudButtonAColour with the UI layer's Button, its centre at
// (36, -52) from the screen's middle (on a 128 x 128 screen, pixels 92 to
// 107 from the left and 108 to 123 from the top), button B beside it in
// kSampleHudButtonBColour (the level's entry decides whether it shows), the
// menu opener and a menu with the Map, Menu and Restart buttons (the HUD's
// quit-to-map, quit and restart actions through the buttons' click
// listeners), the count row, the preference switch, the collected panel
// and the HUD's other references, all without a size of their own so that
// nothing else draws. At its first update it prints "SampleLevelHud: level
// <id>, button A shown True, button B shown <True|False>".
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Game/UI/Hud/GameHud.h"
#include "Game/Core/LevelState.h"
#include "Game/Visuals/SceneReactions.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/SerializedEvents.h"
#include "UI/Controls/Button.h"
#include "UI/EventSystem/Raycasters.h"
#include "UI/Graphics/Image.h"
#include "UI/Text/Text.h"

const char* const kSampleLevelHudClassName = "SampleLevelHud";
const QuarnEngine::Color kSampleHudButtonAColour(0.5f, 0.0f, 1.0f, 1.0f);
const QuarnEngine::Color kSampleHudButtonBColour(1.0f, 0.0f, 1.0f, 1.0f);

namespace
{
namespace qe = QuarnEngine;

qe::GameObject* HudObject(const char* name, qe::GameObject* parent, qe::Vector2 at, qe::Vector2 size)
{
    qe::GameObject* object = mr::New<qe::GameObject>();
    object->Construct(mr::StringFromUtf8(name));
    qe::RectTransform* rect = object->AddComponent<qe::RectTransform>();
    if (parent != nullptr)
        rect->SetParent(parent->get_transform(), Bool::From(false));
    rect->set_sizeDelta(size);
    rect->set_anchoredPosition(at);
    return object;
}

qe::UI::Image* HudImage(qe::GameObject* object, qe::Color colour)
{
    object->AddComponent<qe::CanvasRenderer>();
    qe::UI::Image* image = object->AddComponent<qe::UI::Image>();
    image->SetColour(colour);
    return image;
}

qe::UI::Text* HudText(qe::GameObject* object)
{
    object->AddComponent<qe::CanvasRenderer>();
    return object->AddComponent<qe::UI::Text>();
}

// A menu button whose click runs a HUD action.
void MenuButton(const char* name, qe::GameObject* menu, GameHud* hud, void (*action)(GameHud*))
{
    qe::GameObject* object = HudObject(name, menu, qe::Vector2(0.0f, 0.0f), qe::Vector2(0.0f, 0.0f));
    HudImage(object, qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
    qe::UI::Button* button = object->AddComponent<qe::UI::Button>();
    button->GetOnClick()->AddListener(mr::DelegateFromFunction<qe::Events::EventAction>(hud, action));
}

void HudQuitToMap(GameHud* hud) { hud->QuitToMap(); }
void HudQuitToMenu(GameHud* hud) { hud->QuitToMenu(); }
void HudRestart(GameHud* hud) { hud->RestartLevel(); }
}  // namespace

void SampleLevelHud::Start()
{
    const qe::Vector2 none(0.0f, 0.0f);
    qe::GameObject* root = HudObject("LevelHud", nullptr, none, none);
    root->SetActive(Bool::From(false));
    qe::Canvas* canvas = root->AddComponent<qe::Canvas>();
    canvas->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
    canvas->set_sortingOrder(4);
    root->AddComponent<qe::UI::GraphicRaycaster>();
    qe::CanvasGroup* hudGroup = root->AddComponent<qe::CanvasGroup>();

    qe::GameObject* a = HudObject("ActionA", root, qe::Vector2(36.0f, -52.0f), qe::Vector2(16.0f, 16.0f));
    HudImage(a, kSampleHudButtonAColour);
    buttonA = a->AddComponent<qe::UI::Button>();
    qe::GameObject* b = HudObject("ActionB", root, qe::Vector2(16.0f, -52.0f), qe::Vector2(16.0f, 16.0f));
    HudImage(b, kSampleHudButtonBColour);
    buttonB = b->AddComponent<qe::UI::Button>();
    qe::GameObject* opener = HudObject("MenuOpener", root, none, none);
    HudImage(opener, qe::Color(1.0f, 1.0f, 1.0f, 1.0f));

    qe::GameObject* menu = HudObject("Menu", root, none, none);
    qe::CanvasGroup* menuGroup = menu->AddComponent<qe::CanvasGroup>();
    qe::GameObject* collect = HudObject("Collected", root, none, none);
    qe::CanvasGroup* collectGroup = collect->AddComponent<qe::CanvasGroup>();
    qe::GameObject* collectEffect = HudObject("CollectedEffect", collect, none, none);
    collectEffect->SetActive(Bool::From(false));
    EffectActivator* collectPanel = collect->AddComponent<EffectActivator>();
    collectPanel->target = collectEffect;
    qe::GameObject* feature = HudObject("Feature", root, none, none);

    hud = root->AddComponent<GameHud>();
    hud->menuGroup = menuGroup;
    hud->menuOpener = opener->get_transform();
    hud->actionButtonA = buttonA;
    hud->startHiddenA = HudObject("HiddenA", root, none, none)->get_transform();
    hud->startHiddenB = HudObject("HiddenB", root, none, none)->get_transform();
    hud->pointTargetExtra = HudObject("Extra", root, none, none)->get_transform();
    hud->featureObject = feature;
    hud->featureOffMark = HudObject("FeatureOff", root, none, none)->get_transform();
    hud->featureIcon = HudImage(feature, qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
    hud->levelNumberText = HudText(HudObject("LevelNumber", menu, none, none));
    hud->collectCountText = HudText(HudObject("CollectCount", menu, none, none));
    hud->countRowMiddle = HudImage(HudObject("CountMiddle", menu, none, none), qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
    hud->countRowLeft = HudImage(HudObject("CountLeft", menu, none, none), qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
    hud->actionButtonB = buttonB;
    hud->developerPanel = HudObject("Developer", root, none, none)->get_transform();
    hud->collectGroup = collectGroup;
    hud->collectPanel = collectPanel;
    hud->collectCountLabel = HudText(HudObject("CollectedCount", collect, none, none));
    hud->collectTotalLabel = HudText(HudObject("CollectedTotal", collect, none, none));
    hud->hudGroup = hudGroup;
    MenuButton("Map", menu, hud, &HudQuitToMap);
    MenuButton("Menu", menu, hud, &HudQuitToMenu);
    MenuButton("Restart", menu, hud, &HudRestart);
    root->SetActive(Bool::From(true));
}

void SampleLevelHud::Update()
{
    if (told.IsTrue() || hud == nullptr)
        return;
    told = Bool::From(true);
    auto shown = [](qe::UI::Button* button) { return button->get_gameObject()->get_activeSelf().IsTrue() ? "True" : "False"; };
    std::printf("SampleLevelHud: level %d, button A shown %s, button B shown %s\n",
                static_cast<int>(LevelStateManager::Instance()->GetCurrentLevelId()), shown(buttonA), shown(buttonB));
    std::fflush(stdout);
}

QUARN_DEFINE_MANAGED_TYPE(SampleLevelHud)
{
    typedef SampleLevelHud H;
    builder.Name("", kSampleLevelHudClassName).Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("hud", &H::hud).Field("buttonA", &H::buttonA).Field("buttonB", &H::buttonB).Field("told", &H::told);
    builder.Method("Start", &H::Start).Method("Update", &H::Update);
}

void AddSampleLevelHudClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleLevelHud>();
}
