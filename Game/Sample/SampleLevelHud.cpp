// The level scene's HUD canvas (SampleLevelHud): made in code when the scene
// starts, after the level scene's entry has set the level to play. A
// screen-space overlay canvas "LevelHud" (sorting order 4, under the
// sample's overlay and the scene loader's fade) with a graphic raycaster
// and the HUD's group carries the game's GameHud: button A, a 16 x 16 image
// in kSampleHudButtonAColour with the UI layer's Button, its centre at
// (36, -52) from the screen's middle (on a 128 x 128 screen, pixels 92 to
// 107 from the left and 108 to 123 from the top), button B beside it in
// kSampleHudButtonBColour (the level's entry decides whether it shows), the
// menu opener (a white square at the right edge) and a menu with the
// Map, Menu and Restart buttons in the middle (the HUD's quit-to-map, quit
// and restart actions through the buttons' click listeners), the count row, the preference switch, the collected panel
// and the HUD's other references, all without a size of their own so that
// nothing else draws. Over it a canvas of its own holds a first-visit
// information panel (the game's PausePanel, "Level101Info", not shown at
// start: the flow run asks for it in level 101). At its first update it prints "SampleLevelHud: level
// <id>, button A shown True, button B shown <True|False>".
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Game/UI/Hud/GameHud.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/Localization.h"
#include "Game/Sample/SampleFlowLayout.h"
#include "Game/UI/Panels/InfoPanels.h"
#include "Game/Visuals/SceneReactions.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/SerializedEvents.h"
#include "UI/Controls/Button.h"
#include "UI/EventSystem/Raycasters.h"
#include "UI/Graphics/Image.h"
#include "UI/Text/Text.h"

const char* const kSampleLevelHudClassName = "SampleLevelHud";
const QuarnEngine::Color kSampleHudButtonAColour(0.5f, 0.0f, 1.0f, 1.0f);
const QuarnEngine::Color kSampleHudButtonBColour(1.0f, 0.0f, 1.0f, 1.0f);
const QuarnEngine::Color kSampleHudOpenerColour(1.0f, 1.0f, 1.0f, 1.0f);
const QuarnEngine::Color kSampleHudMapColour(0.3f, 0.7f, 0.9f, 1.0f);
const QuarnEngine::Color kSampleInfoPanelColour(0.95f, 0.9f, 0.6f, 1.0f);
const QuarnEngine::Color kSampleInfoCloseColour(0.3f, 0.3f, 0.3f, 1.0f);

namespace
{
namespace qe = QuarnEngine;

qe::UI::Text* HudText(qe::GameObject* object)
{
    object->AddComponent<qe::CanvasRenderer>();
    return object->AddComponent<qe::UI::Text>();
}

qe::GameObject* HudObject(const char* name, qe::GameObject* parent, const sampleflow::Place& place)
{
    return ::NewSampleUIObject(name, parent, qe::Vector2(place.x, place.y), qe::Vector2(place.width, place.height));
}

// A menu button whose click runs a HUD action.
void MenuButton(const char* name, qe::GameObject* menu, GameHud* hud, void (*action)(GameHud*), const sampleflow::Place& place,
                qe::Color colour)
{
    qe::GameObject* object = HudObject(name, menu, place);
    AddSampleUIImage(object, colour);
    qe::UI::Button* button = object->AddComponent<qe::UI::Button>();
    button->GetOnClick()->AddListener(mr::DelegateFromFunction<qe::Events::EventAction>(hud, action));
}

void HudQuitToMap(GameHud* hud) { hud->QuitToMap(); }
void HudQuitToMenu(GameHud* hud) { hud->QuitToMenu(); }
void HudRestart(GameHud* hud) { hud->RestartLevel(); }
void InfoClose(PausePanel* panel) { panel->Close(); }

// Level 101's first-visit information panel on a canvas of its own over
// the HUD (which it hides while it shows): a panel with its text and a
// close button, shown when the hub asks for kSampleFlowInfoPanelId.
void MakeInfoPanel()
{
    const qe::Vector2 none(0.0f, 0.0f);
    qe::GameObject* root = NewSampleUIObject("LevelInfoCanvas", nullptr, none, none);
    root->SetActive(Bool::From(false));
    qe::Canvas* canvas = root->AddComponent<qe::Canvas>();
    canvas->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
    canvas->set_sortingOrder(5);
    root->AddComponent<qe::UI::GraphicRaycaster>();
    qe::GameObject* panelObject = HudObject("Level101InfoPanel", root, sampleflow::kInfoPanel);
    AddSampleUIImage(panelObject, kSampleInfoPanelColour);
    panelObject->AddComponent<qe::CanvasGroup>();
    qe::UI::Text* text = HudText(NewSampleUIObject("InfoText", panelObject, qe::Vector2(0.0f, 25.0f), qe::Vector2(240.0f, 40.0f)));
    text->SetFont(qe::Resources::GetBuiltinResource<qe::Font>(mr::StringFromUtf8("Arial.ttf")));
    text->SetFontSize(16);
    text->SetAlignment(4);
    text->SetColour(qe::Color(0.1f, 0.1f, 0.1f, 1.0f));
    text->SetAcceptsRaycasts(Bool::From(false));
    text->SetText(Localization::GetText(mr::StringFromUtf8(kSampleFlowInfoPanelId)));
    PausePanel* panel = root->AddComponent<PausePanel>();
    panel->showAtStart = Bool::From(false);
    panel->panelObject = panelObject;
    panel->panelId = mr::StringFromUtf8(kSampleFlowInfoPanelId);
    qe::GameObject* close = HudObject("InfoClose", panelObject, sampleflow::kInfoClose);
    AddSampleUIImage(close, kSampleInfoCloseColour);
    close->AddComponent<qe::UI::Button>()->GetOnClick()->AddListener(
        mr::DelegateFromFunction<qe::Events::EventAction>(panel, &InfoClose));
    root->SetActive(Bool::From(true));
}
}  // namespace

QuarnEngine::GameObject* NewSampleUIObject(const char* name, QuarnEngine::GameObject* parent, QuarnEngine::Vector2 at,
                                           QuarnEngine::Vector2 size)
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

QuarnEngine::UI::Image* AddSampleUIImage(QuarnEngine::GameObject* object, QuarnEngine::Color colour)
{
    object->AddComponent<qe::CanvasRenderer>();
    qe::UI::Image* image = object->AddComponent<qe::UI::Image>();
    image->SetColour(colour);
    return image;
}

void SampleLevelHud::Start()
{
    const qe::Vector2 none(0.0f, 0.0f);
    qe::GameObject* root = NewSampleUIObject("LevelHud", nullptr, none, none);
    root->SetActive(Bool::From(false));
    qe::Canvas* canvas = root->AddComponent<qe::Canvas>();
    canvas->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
    canvas->set_sortingOrder(4);
    root->AddComponent<qe::UI::GraphicRaycaster>();
    qe::CanvasGroup* hudGroup = root->AddComponent<qe::CanvasGroup>();

    qe::GameObject* a = NewSampleUIObject("ActionA", root, qe::Vector2(36.0f, -52.0f), qe::Vector2(16.0f, 16.0f));
    AddSampleUIImage(a, kSampleHudButtonAColour);
    buttonA = a->AddComponent<qe::UI::Button>();
    qe::GameObject* b = NewSampleUIObject("ActionB", root, qe::Vector2(16.0f, -52.0f), qe::Vector2(16.0f, 16.0f));
    AddSampleUIImage(b, kSampleHudButtonBColour);
    buttonB = b->AddComponent<qe::UI::Button>();
    qe::GameObject* opener = HudObject("MenuOpener", root, sampleflow::kHudMenuOpener);
    AddSampleUIImage(opener, kSampleHudOpenerColour);

    qe::GameObject* menu = NewSampleUIObject("Menu", root, none, none);
    qe::CanvasGroup* menuGroup = menu->AddComponent<qe::CanvasGroup>();
    qe::GameObject* collect = NewSampleUIObject("Collected", root, none, none);
    qe::CanvasGroup* collectGroup = collect->AddComponent<qe::CanvasGroup>();
    qe::GameObject* collectEffect = NewSampleUIObject("CollectedEffect", collect, none, none);
    collectEffect->SetActive(Bool::From(false));
    EffectActivator* collectPanel = collect->AddComponent<EffectActivator>();
    collectPanel->target = collectEffect;
    qe::GameObject* feature = NewSampleUIObject("Feature", root, none, none);

    hud = root->AddComponent<GameHud>();
    hud->menuGroup = menuGroup;
    hud->menuOpener = opener->get_transform();
    hud->actionButtonA = buttonA;
    hud->startHiddenA = NewSampleUIObject("HiddenA", root, none, none)->get_transform();
    hud->startHiddenB = NewSampleUIObject("HiddenB", root, none, none)->get_transform();
    hud->pointTargetExtra = NewSampleUIObject("Extra", root, none, none)->get_transform();
    hud->featureObject = feature;
    hud->featureOffMark = NewSampleUIObject("FeatureOff", root, none, none)->get_transform();
    hud->featureIcon = AddSampleUIImage(feature, qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
    hud->levelNumberText = HudText(NewSampleUIObject("LevelNumber", menu, none, none));
    hud->collectCountText = HudText(NewSampleUIObject("CollectCount", menu, none, none));
    hud->countRowMiddle = AddSampleUIImage(NewSampleUIObject("CountMiddle", menu, none, none), qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
    hud->countRowLeft = AddSampleUIImage(NewSampleUIObject("CountLeft", menu, none, none), qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
    hud->actionButtonB = buttonB;
    hud->developerPanel = NewSampleUIObject("Developer", root, none, none)->get_transform();
    hud->collectGroup = collectGroup;
    hud->collectPanel = collectPanel;
    hud->collectCountLabel = HudText(NewSampleUIObject("CollectedCount", collect, none, none));
    hud->collectTotalLabel = HudText(NewSampleUIObject("CollectedTotal", collect, none, none));
    hud->hudGroup = hudGroup;
    MenuButton("Map", menu, hud, &HudQuitToMap, sampleflow::kHudMenuMap, kSampleHudMapColour);
    MenuButton("Menu", menu, hud, &HudQuitToMenu, sampleflow::kHudMenuTitle, qe::Color(0.6f, 0.6f, 0.6f, 1.0f));
    MenuButton("Restart", menu, hud, &HudRestart, sampleflow::kHudMenuRestart, qe::Color(0.8f, 0.4f, 0.2f, 1.0f));
    root->SetActive(Bool::From(true));
    MakeInfoPanel();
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
