// The sample game's front scenes, made in code when each scene wakes, and
// the flow log that follows a "-sample-flow" run through them.
//
// "Logo" and "Splash" (SampleFlowSplash.cpp): the game's TitleSplash, which
// boots the game and loads "Splash", whose SplashLoader loads "Title".
// "Title": an overlay canvas (scaled for 480 x 320) with the game's
// TitleMenu, one title artwork a language (language 0 a solid orange
// panel), the Start, Settings and Quit buttons, whose click listeners call
// the menu. "LevelMenu": the game's LevelMenuScreen (its play button with
// the new-game or continue label, the map button, a hint) over the game's
// MapScreen (nine page markers, the arrows, the indicator and the level
// button prefab, a button a page apart, over a MapPanZoom of nine coloured
// pages the scene's camera shows) and a SlidePanel asking to start the
// level. Places: SampleFlowLayout.h.
//
// SampleFlowLog, made by the sample script's first update of a
// "-sample-flow" run and kept through every load, prints "Sample flow:
// scene <name>" when a scene starts, "Sample flow: LevelButtonPressed" and
// "Sample flow: InfoPanelClosed" as the hub carries them, "Sample flow:
// tap at frame <n> hit nothing" for a touch that begins over no control of
// the current event system, and once level 101 has started in the level
// scene puts the scene's camera on its hero (StageSampleFlowLevel) and posts
// ShowInfoPanel for "Level101Info", and in the frame after tells whether the
// panel showed, with the level state's first-visit and restart flags. The
// level scene loaded again (the HUD menu's Restart) counts as a new scene.
#include <cstdio>
#include <string>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/Preferences.h"
#include "Game/Core/SaveData.h"
#include "Game/Core/SaveManager.h"
#include "Game/Sample/SampleFlowLayout.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/UI/Map/LevelCards.h"
#include "Game/UI/Map/LevelMenuScreen.h"
#include "Game/UI/Map/MapScreen.h"
#include "Game/UI/Menus/LanguageStyle.h"
#include "Game/UI/Menus/SettingsMenu.h"
#include "Game/UI/Menus/TitleMenu.h"
#include "Game/Visuals/LevelStateVisuals.h"
#include "Game/UI/Panels/InfoPanels.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Kits/Gestures/TouchManager.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Input.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/SerializedEvents.h"
#include "UI/Controls/Button.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Graphics/RectMask2D.h"
#include "UI/Layout/LayoutElement.h"
#include "UI/Layout/LayoutGroups.h"
#include "UI/Controls/DefaultControlFactory.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "UI/EventSystem/Raycasters.h"
#include "UI/Graphics/Image.h"
#include "UI/Layout/CanvasScaler.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using sampleflow::Place;
using System::Collections::Generic::List;

const char* const kSampleFlowOption = "sample-flow";
const char* const kSampleMapOption = "sample-map";
const char* const kSampleFlowInfoPanelId = "Level101Info";
// The level scene's canvas that holds the panel (SampleLevelHud.cpp).
const char* const kSampleFlowInfoCanvasName = "LevelInfoCanvas";
const char* const kSampleSplashScreenClassName = "SampleSplashScreen";
const char* const kSampleTitleScreenClassName = "SampleTitleScreen";
const char* const kSampleLevelMenuClassName = "SampleLevelMenu";
const char* const kSampleSettingsScreenClassName = "SampleSettingsScreen";
// The sample script's run count in the player preferences, counted up in
// its start (1 in the first run).
const char* const kSampleRunsKey = "SampleRuns";

namespace
{
const qe::Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const qe::Color kMarkerGrey(0.5f, 0.5f, 0.5f, 1.0f);
// The nine map pages, one world unit being 50 pixels: a page is the 9.6
// units the camera shows across.
const float kMapPageUnits = 9.6f;
const int32_t kMapPages = 9;
// The level menu's camera half height: 50 pixels a unit at 480 x 320.
const float kMenuHalfHeight = 3.2f;
// The level whose first visit shows the information panel.
const int32_t kFlowInfoLevel = 101;

void Say(const std::string& line)
{
    std::printf("Sample flow: %s\n", line.c_str());
    std::fflush(stdout);
}

qe::GameObject* FlowObject(const char* name, qe::GameObject* parent, const Place& place)
{
    return NewSampleUIObject(name, parent, qe::Vector2(place.x, place.y), qe::Vector2(place.width, place.height));
}

// A solid quad in the colour; a backdrop takes no raycasts, so a tap on it
// reaches no control.
qe::UI::Image* FlowImage(qe::GameObject* object, qe::Color colour, bool raycasts = true)
{
    qe::UI::Image* image = AddSampleUIImage(object, colour);
    image->SetAcceptsRaycasts(Bool::From(raycasts));
    return image;
}

qe::UI::Text* FlowText(qe::GameObject* parent, const char* name, const Place& place, const char* text, int32_t size,
                       qe::Color colour)
{
    qe::GameObject* object = FlowObject(name, parent, place);
    object->AddComponent<qe::CanvasRenderer>();
    qe::UI::Text* label = object->AddComponent<qe::UI::Text>();
    label->SetFont(qe::Resources::GetBuiltinResource<qe::Font>(mr::StringFromUtf8("Arial.ttf")));
    label->SetFontSize(size);
    label->SetAlignment(4);  // middle centre
    label->SetColour(colour);
    label->SetAcceptsRaycasts(Bool::From(false));
    label->SetText(mr::StringFromUtf8(text));
    return label;
}

// A button: a quad in the colour whose click calls the action on the target.
template <typename Target>
qe::GameObject* FlowButton(const char* name, qe::GameObject* parent, const Place& place, qe::Color colour, Target* target,
                           void (*action)(Target*))
{
    qe::GameObject* object = FlowObject(name, parent, place);
    FlowImage(object, colour);
    qe::UI::Button* button = object->AddComponent<qe::UI::Button>();
    if (action != nullptr)
        button->GetOnClick()->AddListener(mr::DelegateFromFunction<qe::Events::EventAction>(target, action));
    return object;
}

// A screen-space overlay canvas scaled for the design size, with a graphic
// raycaster.
qe::GameObject* FlowCanvas(const char* name, int32_t sortingOrder)
{
    qe::GameObject* root = FlowObject(name, nullptr, Place{0.0f, 0.0f, 0.0f, 0.0f});
    qe::Canvas* canvas = root->AddComponent<qe::Canvas>();
    canvas->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
    canvas->set_sortingOrder(sortingOrder);
    qe::UI::CanvasScaler* scaler = root->AddComponent<qe::UI::CanvasScaler>();
    scaler->set_uiScaleMode(qe::UI::kScaleWithScreen);
    scaler->set_referenceResolution(qe::Vector2(sampleflow::kDesignWidth, sampleflow::kDesignHeight));
    root->AddComponent<qe::UI::GraphicRaycaster>();
    return root;
}

}  // namespace

// A white sprite of 4 x 4 texels, one world unit across.
qe::Sprite* SampleFlowWhiteSprite()
{
    qe::Texture2D* texture = quarnapi::NewTexture2D(4, 4, 4, Bool::From(false));
    auto* texels = static_cast<ManagedArrayOf<qe::Color>*>(mr::ArrayNew(mr::ClassOf<qe::Color>(), 16));
    for (int32_t i = 0; i < 16; ++i)
        (*texels)[i] = kWhite;
    texture->SetPixels(texels);
    texture->Apply();
    return qe::Sprite::Create(texture, qe::Rect(0, 0, 4, 4), qe::Vector2(0.5f, 0.5f), 4.0f);
}

qe::SpriteRenderer* SampleFlowSquare(const char* name, qe::Sprite* sprite, qe::Color colour, qe::Vector3 at, float side)
{
    qe::GameObject* object = mr::New<qe::GameObject>();
    object->Construct(mr::StringFromUtf8(name));
    qe::SpriteRenderer* renderer = object->AddComponent<qe::SpriteRenderer>();
    renderer->set_sprite(sprite);
    renderer->set_color(colour);
    object->get_transform()->set_position(at);
    object->get_transform()->set_localScale(qe::Vector3(side, side, 1.0f));
    return renderer;
}

namespace
{
void TitleStart(TitleMenu* menu) { menu->StartGame(); }
void TitleSettings(TitleMenu* menu) { menu->OpenSettings(); }
void TitleQuit(TitleMenu* menu) { menu->Quit(); }
void MenuPlay(LevelMenuScreen* menu) { menu->Play(); }
void MenuOpenMap(LevelMenuScreen* menu) { menu->OpenMap(); }
void QuestionYes(SlidePanel* panel) { panel->Confirm(); }
void QuestionNo(SlidePanel* panel) { panel->Cancel(); }
void LevelButtonClicked(LevelButton* button) { button->OnClick(); }
void LevelCardClicked(LevelCard* card) { card->OnClick(); }
void MapOpenLevels(SampleLevelMenu* screen) { screen->OpenLevelList(); }

// The level menu's own hub listening: a card's question shows at once.
List<ManagedString*>* MenuWatchedEvents(ManagedObject*)
{
    auto* types = mr::New<List<ManagedString*>>();
    types->Add(mr::StringFromUtf8(uievent::LevelCardPressed));
    return types;
}

void MenuHeardEvent(ManagedObject* self, GameEvent* event)
{
    auto* screen = static_cast<SampleLevelMenu*>(self);
    // The level menu activates the question's object for a card without a
    // fade; the sample's question is hidden by its group's alpha, so it is
    // shown here as a level button's question is.
    if (event != nullptr && qe::Object::op_Implicit(screen->menu).IsTrue() &&
        qe::Object::op_Implicit(screen->menu->confirmPanel).IsTrue())
        screen->menu->confirmPanel->Show();
}

const EventListenerVTable kSampleLevelMenuAsListener = {&MenuHeardEvent, &MenuWatchedEvents};

bool FlowAlive(qe::Object* object) { return qe::Object::op_Implicit(object).IsTrue(); }

List<ManagedString*>* FlowWatchedEvents(ManagedObject*)
{
    auto* types = mr::New<List<ManagedString*>>();
    types->Add(mr::StringFromUtf8(uievent::LevelButtonPressed));
    types->Add(mr::StringFromUtf8(uievent::InfoPanelClosed));
    types->Add(mr::StringFromUtf8(uievent::LevelCardPressed));
    return types;
}

void FlowHeardEvent(ManagedObject*, GameEvent* event)
{
    if (event != nullptr && event->type != nullptr)
        Say(mr::StringToUtf8(event->type));
}

const EventListenerVTable kSampleFlowLogAsListener = {&FlowHeardEvent, &FlowWatchedEvents};
}  // namespace

bool SampleFlowRun() { return HasCommandLineArgument(kSampleFlowOption); }

void StartSampleFlow()
{
    const bool toMap = HasCommandLineArgument(kSampleMapOption);
    if (!SampleFlowRun() && !toMap)
        return;
    qe::GameObject* object = mr::New<qe::GameObject>();
    object->Construct(mr::StringFromUtf8("SampleFlowLog"));
    SampleFlowLog* log = object->AddComponent<SampleFlowLog>();
    qe::Object::DontDestroyOnLoad(object);
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(log));
    log->listening = Bool::From(true);
    // The first run in a home is a new game: the first picture's level
    // entry made group 1 of the save as it booted the game, which a
    // newcomer's level menu would read as progress. Later runs keep what
    // the flow played.
    if (mr::LookupInternalCall("QuarnEngine.PlayerPrefs::GetInt") != nullptr &&
        qe::PlayerPrefs::GetInt(mr::StringFromUtf8(kSampleRunsKey), 0) <= 1)
        if (SaveData* data = SaveManager::Instance()->GetData())
        {
            data->groups->Clear();
            SaveManager::Instance()->Save();
        }
    if (toMap)
        GameFlow::SetOpenPanelOnArrival(Bool::From(true));
    qe::SceneManagement::SceneManager::LoadScene(mr::StringFromUtf8(toMap ? kLevelMenuSceneName : kSampleLogoSceneName));
}

// --- SampleFlowLog ---

void SampleFlowLog::Update()
{
    qe::SceneManagement::Scene active = qe::SceneManagement::SceneManager::GetActiveScene();
    const std::string scene = mr::StringToUtf8(active.GetName());
    // The level scene loaded again (a level restart) is a new scene of the
    // same name (the settings scene reloads itself for a new language, which
    // the log tells as one scene).
    const bool reloadedLevel = scene == kGameLevelSceneName && sceneHandle != active.GetHandle();
    if (sceneName == nullptr || mr::StringToUtf8(sceneName) != scene || reloadedLevel)
    {
        sceneName = mr::StringFromUtf8(scene.c_str());
        sceneHandle = active.GetHandle();
        sceneFrames = 0;
        Say("scene " + scene);
    }
    ++sceneFrames;
    // The level scene's panels start in the scene's first frame; the
    // information panel is asked for in the next one.
    if (scene == kGameLevelSceneName && sceneFrames == 2 && LevelStateManager::Instance()->GetCurrentLevelId() == kFlowInfoLevel)
    {
        if (!StageSampleFlowLevel())
            Say("level " + std::to_string(kFlowInfoLevel) + " lacks its hero or its camera set-up");
        EventHub::Instance()->SendFrom(mr::StringFromUtf8(uievent::ShowInfoPanel), nullptr,
                                       mr::StringFromUtf8(kSampleFlowInfoPanelId));
    }
    // In the frame after: whether the panel showed, and why.
    if (scene == kGameLevelSceneName && sceneFrames == 3 && LevelStateManager::Instance()->GetCurrentLevelId() == kFlowInfoLevel)
    {
        qe::GameObject* canvas = qe::GameObject::Find(mr::StringFromUtf8(kSampleFlowInfoCanvasName));
        PausePanel* panel = canvas != nullptr ? canvas->GetComponent<PausePanel>() : nullptr;
        if (FlowAlive(panel) && FlowAlive(panel->panelObject))
        {
            LevelStateManager* state = LevelStateManager::Instance();
            Say(std::string("level ") + std::to_string(kFlowInfoLevel) + "'s information panel " + kSampleFlowInfoPanelId +
                " asked for: shown " + (panel->panelObject->get_activeSelf().IsTrue() ? "True" : "False") + " (first visit " +
                (state->firstVisit.IsTrue() ? "True" : "False") + ", entered by a restart " +
                (state->IsRestart().IsTrue() ? "True" : "False") + ")");
        }
    }
    for (int32_t i = 0; i < qe::Input::get_touchCount(); ++i)
    {
        const qe::Touch touch = qe::Input::GetTouch(i);
        if (touch.GetPhase() != qe::TouchPhase::Began)
            continue;
        const qe::Vector2 at = touch.GetPosition();
        if (!GameUtil::IsPointerOverUi(at.x, at.y).IsTrue())
            Say("tap at frame " + std::to_string(qe::Time::get_frameCount()) + " hit nothing");
    }
}

void SampleFlowLog::OnDestroy()
{
    if (listening.IsTrue())
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
    listening = Bool::From(false);
}

// --- Title ---

void SampleTitleScreen::Awake()
{
    qe::GameObject* root = FlowCanvas("TitleCanvas", 1);
    root->SetActive(Bool::From(false));
    FlowImage(FlowObject("TitleBackdrop", root, Place{0.0f, 0.0f, sampleflow::kDesignWidth, sampleflow::kDesignHeight}),
              qe::Color(0.1f, 0.1f, 0.2f, 1.0f), false);
    TitleMenu* menu = root->AddComponent<TitleMenu>();
    // Language 0 the default, 1 and 2 the Chinese scripts, 3 Japanese.
    const qe::Color artwork[4] = {qe::Color(1.0f, 0.5f, 0.0f, 1.0f), qe::Color(0.8f, 0.1f, 0.1f, 1.0f),
                                  qe::Color(0.1f, 0.6f, 0.8f, 1.0f), qe::Color(0.9f, 0.3f, 0.6f, 1.0f)};
    menu->languageTitles = mr::New<List<ManagedObject*>>();
    for (int32_t language = 0; language < 4; ++language)
    {
        const std::string name = "TitleArtwork" + std::to_string(language);
        qe::GameObject* title = FlowObject(name.c_str(), root, sampleflow::kTitleArtwork);
        FlowImage(title, artwork[language], false);
        menu->languageTitles->Add(title->get_transform());
    }
    // Shown until the menu starts.
    qe::GameObject* hidden = FlowObject("TitleLoading", root, Place{0.0f, 0.0f, 40.0f, 40.0f});
    FlowImage(hidden, kWhite, false);
    menu->hiddenAtStart = hidden->get_transform();
    qe::GameObject* start = FlowButton("Start", root, sampleflow::kTitleStart, qe::Color(0.2f, 0.7f, 0.3f, 1.0f), menu, &TitleStart);
    FlowText(start, "StartLabel", Place{0.0f, 0.0f, 140.0f, 44.0f}, "Start", 20, kWhite);
    qe::GameObject* settings =
        FlowButton("Settings", root, sampleflow::kTitleSettings, qe::Color(0.5f, 0.5f, 0.6f, 1.0f), menu, &TitleSettings);
    FlowText(settings, "SettingsLabel", Place{0.0f, 0.0f, 100.0f, 30.0f}, "Settings", 14, kWhite);
    qe::GameObject* quit = FlowButton("Quit", root, sampleflow::kTitleQuit, qe::Color(0.6f, 0.2f, 0.2f, 1.0f), menu, &TitleQuit);
    FlowText(quit, "QuitLabel", Place{0.0f, 0.0f, 100.0f, 30.0f}, "Quit", 14, kWhite);
    root->SetActive(Bool::From(true));
}

// --- LevelMenu ---

void SampleLevelMenu::Awake()
{
    qe::Sprite* white = SampleFlowWhiteSprite();
    if (Gestures::TouchManager::get_Instance() == nullptr)
    {
        qe::GameObject* managerObject = mr::New<qe::GameObject>();
        managerObject->Construct(mr::StringFromUtf8("MenuTouchManager"));
        managerObject->AddComponent<Gestures::TouchManager>();
    }
    // The map: nine pages side by side in a frame of a hundredth of a unit
    // per local unit, so that a drag follows the finger.
    qe::GameObject* frame = mr::New<qe::GameObject>();
    frame->Construct(mr::StringFromUtf8("MapFrame"));
    frame->get_transform()->set_localScale(qe::Vector3(0.01f, 0.01f, 1.0f));
    qe::GameObject* mapObject = mr::New<qe::GameObject>();
    mapObject->Construct(mr::StringFromUtf8("Map"));
    mapObject->get_transform()->SetParent(frame->get_transform());
    mapObject->get_transform()->set_localPosition(qe::Vector3(0.0f, 0.0f, 0.0f));
    mapObject->get_transform()->set_localScale(qe::Vector3(1.0f, 1.0f, 1.0f));
    for (int32_t page = 0; page < kMapPages; ++page)
    {
        const std::string name = "MapPage" + std::to_string(page + 1);
        const float shade = 0.3f + 0.05f * static_cast<float>(page);
        qe::SpriteRenderer* square = SampleFlowSquare(name.c_str(), white, qe::Color(0.2f, shade + 0.2f, shade, 1.0f),
                                                qe::Vector3(0.0f, 0.0f, 0.0f), 800.0f);
        square->get_transform()->SetParent(mapObject->get_transform());
        square->get_transform()->set_localPosition(qe::Vector3(kMapPageUnits * 100.0f * static_cast<float>(page), 60.0f, 0.0f));
        square->get_transform()->set_localScale(qe::Vector3(800.0f, 400.0f, 1.0f));
    }
    MapPanZoom* map = mapObject->AddComponent<MapPanZoom>();
    map->pageSize = qe::Vector2(kMapPageUnits * 100.0f, 1.0f);
    map->pageCount = qe::Vector2(static_cast<float>(kMapPages - 1), 0.0f);

    // The menu.
    qe::GameObject* menuCanvas = FlowCanvas("MenuCanvas", 1);
    menuCanvas->SetActive(Bool::From(false));
    qe::GameObject* menuPanel = FlowObject("Menu", menuCanvas, Place{0.0f, 0.0f, sampleflow::kDesignWidth, sampleflow::kDesignHeight});
    FlowImage(menuPanel, qe::Color(0.1f, 0.15f, 0.35f, 1.0f), false);
    LevelMenuScreen* screen = menuCanvas->AddComponent<LevelMenuScreen>();
    screen->menuGroup = menuPanel->AddComponent<qe::CanvasGroup>();
    qe::GameObject* play = FlowButton("Play", menuPanel, sampleflow::kMenuPlay, qe::Color(0.9f, 0.6f, 0.1f, 1.0f), screen, &MenuPlay);
    qe::UI::Text* label = FlowText(play, "PlayLabel", Place{0.0f, 0.0f, 180.0f, 44.0f}, "", 18, kWhite);
    label->get_gameObject()->AddComponent<qe::CanvasGroup>();
    screen->continueText = label;
    qe::GameObject* hint = FlowObject("Hint", menuPanel, sampleflow::kMenuHint);
    FlowImage(hint, qe::Color(1.0f, 1.0f, 0.0f, 1.0f), false);
    hint->AddComponent<qe::CanvasGroup>();
    screen->hintObject = hint->get_transform();
    qe::GameObject* mapButton =
        FlowButton("MapButton", menuPanel, sampleflow::kMenuMap, qe::Color(0.3f, 0.7f, 0.9f, 1.0f), screen, &MenuOpenMap);
    FlowText(mapButton, "MapLabel", Place{0.0f, 0.0f, 180.0f, 44.0f}, "Map", 18, kWhite);

    // The map screen over the map.
    qe::GameObject* mapCanvas = FlowCanvas("MapScreen", 2);
    mapCanvas->SetActive(Bool::From(false));
    MapScreen* mapScreen = mapCanvas->AddComponent<MapScreen>();
    mapScreen->mapGroup = mapCanvas->AddComponent<qe::CanvasGroup>();
    mapScreen->panZoom = map;
    qe::GameObject* controls = FlowObject("PageControls", mapCanvas, Place{0.0f, 0.0f, sampleflow::kDesignWidth, sampleflow::kDesignHeight});
    mapScreen->pageControls = controls->AddComponent<qe::CanvasGroup>();
    mapScreen->previousArrow = FlowImage(FlowObject("Previous", controls, sampleflow::kMapPrevious), kWhite);
    mapScreen->nextArrow = FlowImage(FlowObject("Next", controls, sampleflow::kMapNext), kWhite);
    // The indicator under the markers, so the marker it rests on shows
    // inside its yellow ring.
    const Place firstMarker{sampleflow::kMapFirstMarkerX, sampleflow::kMapMarkerY, sampleflow::kMapMarkerSide, sampleflow::kMapMarkerSide};
    mapScreen->pageIndicator = FlowImage(
        FlowObject("Indicator", controls,
                   Place{firstMarker.x, firstMarker.y + 60.0f, sampleflow::kMapIndicatorSide, sampleflow::kMapIndicatorSide}),
        qe::Color(1.0f, 0.9f, 0.0f, 1.0f), false);
    mapScreen->pageMarkers = mr::New<List<ManagedObject*>>();
    for (int32_t page = 0; page < kMapPages; ++page)
    {
        const std::string name = "Marker" + std::to_string(page + 1);
        Place place = firstMarker;
        place.x += sampleflow::kMapMarkerStep * static_cast<float>(page);
        qe::UI::Image* marker = FlowImage(FlowObject(name.c_str(), controls, place), kWhite);
        marker->get_gameObject()->AddComponent<qe::UI::Button>();
        mapScreen->pageMarkers->Add(marker);
    }
    mapScreen->buttonContainer =
        FlowObject("LevelButtons", mapCanvas, Place{0.0f, 0.0f, sampleflow::kDesignWidth, sampleflow::kDesignHeight})->get_transform();
    // The level button prefab, under an object that stays off so the prefab
    // never starts; its clones go under the container.
    qe::GameObject* prefabs = FlowObject("Prefabs", mapCanvas, Place{0.0f, 0.0f, 0.0f, 0.0f});
    prefabs->SetActive(Bool::From(false));
    qe::GameObject* prefab = FlowObject("LevelButton", prefabs, sampleflow::kMapLevelButton);
    LevelButton* levelButton = prefab->AddComponent<LevelButton>();
    levelButton->thumbnail = FlowImage(prefab, qe::Color(0.95f, 0.85f, 0.4f, 1.0f));
    qe::UI::Button* button = prefab->AddComponent<qe::UI::Button>();
    levelButton->buttonBehaviour = button;
    levelButton->numberText = FlowText(prefab, "Number", Place{0.0f, 12.0f, 80.0f, 30.0f}, "", 22, qe::Color(0.2f, 0.1f, 0.0f, 1.0f));
    levelButton->infoText = FlowText(prefab, "Info", Place{0.0f, -22.0f, 80.0f, 20.0f}, "", 12, qe::Color(0.2f, 0.1f, 0.0f, 1.0f));
    levelButton->unlockedObject = FlowObject("Open", prefab, Place{0.0f, 0.0f, 0.0f, 0.0f})->get_transform();
    levelButton->lockedObject = FlowObject("Locked", prefab, Place{0.0f, 0.0f, 0.0f, 0.0f})->get_transform();
    mapScreen->levelButtonPrefab = prefab;
    screen->mapScreen = mapScreen;

    // The Levels button in the top right and the level list it copies: a
    // backdrop over the whole screen (a tap on it closes the list), the
    // view in the middle whose content stacks the nine cards from the top.
    qe::GameObject* levels =
        FlowButton("LevelsButton", controls, sampleflow::kMapLevels, qe::Color(0.6f, 0.4f, 0.9f, 1.0f), this, &MapOpenLevels);
    FlowText(levels, "LevelsLabel", Place{0.0f, 0.0f, 80.0f, 28.0f}, "Levels", 14, kWhite);
    qe::GameObject* list = FlowObject("LevelList", prefabs, Place{0.0f, 0.0f, sampleflow::kDesignWidth, sampleflow::kDesignHeight});
    FlowImage(list, qe::Color(0.0f, 0.0f, 0.0f, 0.6f));
    LevelListPanel* listPanel = list->AddComponent<LevelListPanel>();
    listPanel->backdrop = list->get_transform();
    qe::GameObject* view = FlowObject("LevelListView", list, sampleflow::kLevelListView);
    FlowImage(view, qe::Color(0.2f, 0.2f, 0.3f, 1.0f), false);
    view->AddComponent<qe::UI::RectMask2D>();
    qe::UI::ScrollRect* scroll = view->AddComponent<qe::UI::ScrollRect>();
    qe::GameObject* content =
        FlowObject("LevelListContent", view, Place{0.0f, 0.0f, sampleflow::kLevelListView.width, sampleflow::kLevelListView.height});
    auto* contentRect = mr::As<qe::RectTransform>(content->get_transform());
    qe::UI::VerticalLayoutGroup* stack = content->AddComponent<qe::UI::VerticalLayoutGroup>();
    stack->SetSpacing(sampleflow::kLevelCardSpacing);
    stack->SetChildForceExpandHeight(Bool::From(false));
    scroll->SetContent(contentRect);
    scroll->SetViewport(mr::As<qe::RectTransform>(view->get_transform()));
    scroll->SetHorizontal(Bool::From(false));
    listPanel->scrollView = scroll;
    listPanel->content = contentRect;
    // The card: its number and "best/total" on a button; the open face
    // (contentObject) is the card's warm colour, a locked card shows grey.
    qe::GameObject* card = FlowObject("LevelCard", prefabs,
                                      Place{0.0f, 0.0f, sampleflow::kLevelListView.width, sampleflow::kLevelCardHeight});
    FlowImage(card, qe::Color(0.45f, 0.45f, 0.5f, 1.0f));
    LevelCard* cardScript = card->AddComponent<LevelCard>();
    cardScript->cardButton = card->AddComponent<qe::UI::Button>();
    qe::GameObject* face = FlowObject("Open", card, Place{0.0f, 0.0f, sampleflow::kLevelListView.width, sampleflow::kLevelCardHeight});
    FlowImage(face, qe::Color(0.95f, 0.7f, 0.3f, 1.0f), false);
    cardScript->contentObject = face->get_transform();
    cardScript->numberText = FlowText(card, "Number", Place{-100.0f, 0.0f, 40.0f, 24.0f}, "", 14, qe::Color(0.1f, 0.1f, 0.1f, 1.0f));
    cardScript->infoText = FlowText(card, "Info", Place{60.0f, 0.0f, 100.0f, 24.0f}, "", 12, qe::Color(0.1f, 0.1f, 0.1f, 1.0f));
    qe::UI::LayoutElement* element = card->AddComponent<qe::UI::LayoutElement>();
    element->SetPreferredHeight(sampleflow::kLevelCardHeight);
    listPanel->cardPrefab = card;
    listTemplate = list;
    listParent = mapCanvas->get_transform();

    // The question over both.
    qe::GameObject* questionCanvas = FlowCanvas("QuestionCanvas", 3);
    qe::GameObject* question = FlowObject("Question", questionCanvas, sampleflow::kQuestionPanel);
    FlowImage(question, qe::Color(0.95f, 0.95f, 0.85f, 1.0f));
    qe::CanvasGroup* questionGroup = question->AddComponent<qe::CanvasGroup>();
    questionGroup->set_alpha(0.0f);
    questionGroup->set_blocksRaycasts(Bool::From(false));
    SlidePanel* panel = question->AddComponent<SlidePanel>();
    panel->group = questionGroup;
    panel->messageText = FlowText(question, "Message", Place{0.0f, 30.0f, 260.0f, 40.0f}, "", 16, qe::Color(0.1f, 0.1f, 0.1f, 1.0f));
    qe::GameObject* yes = FlowButton("Yes", question, sampleflow::kQuestionYes, qe::Color(0.2f, 0.7f, 0.3f, 1.0f), panel, &QuestionYes);
    FlowText(yes, "YesLabel", Place{0.0f, 0.0f, 90.0f, 36.0f}, "Yes", 16, kWhite);
    qe::GameObject* no = FlowButton("No", question, sampleflow::kQuestionNo, qe::Color(0.7f, 0.2f, 0.2f, 1.0f), panel, &QuestionNo);
    FlowText(no, "NoLabel", Place{0.0f, 0.0f, 90.0f, 36.0f}, "No", 16, kWhite);
    panel->confirmButton = yes->get_transform();
    panel->cancelButton = no->get_transform();
    screen->confirmPanel = panel;

    mapCanvas->SetActive(Bool::From(true));
    menuCanvas->SetActive(Bool::From(true));
    menu = screen;
}

void SampleLevelMenu::Start()
{
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    listening = Bool::From(true);
    // The camera shows the map's first page, 50 pixels a unit.
    if (qe::Camera* camera = qe::Camera::get_main())
        camera->set_orthographicSize(kMenuHalfHeight);
    if (FlowAlive(menu))
        menu->ScheduleHints();
}

void SampleLevelMenu::Update()
{
    if (!FlowAlive(menu))
        return;
    if (!labelTold.IsTrue() && FlowAlive(menu->continueText) && menu->continueText->GetText() != nullptr)
    {
        labelTold = Bool::From(true);
        Say("level menu label " + mr::StringToUtf8(menu->continueText->GetText()));
    }
    // The page the map rests on while it is open, told when it changes.
    MapScreen* map = menu->mapScreen;
    if (FlowAlive(map) && map->get_gameObject()->get_activeInHierarchy().IsTrue() && FlowAlive(map->panZoom))
    {
        const int32_t page = map->CurrentPage() + 1;
        if (page != toldPage)
        {
            toldPage = page;
            Say("map on page " + std::to_string(page) + " of " + std::to_string(kMapPages) + ", pages open up to " +
                std::to_string(static_cast<int>(map->panZoom->pageCount.x) + 1));
        }
    }
    // A shown list's cards take their clicks once the list has built them.
    if (FlowAlive(list) && !listWired.IsTrue() && list->cards != nullptr && list->cards->get_Count() > 0)
    {
        listWired = Bool::From(true);
        for (int32_t i = 0; i < list->cards->get_Count(); ++i)
        {
            auto* card = mr::As<LevelCard>(list->cards->get_Item(i));
            if (auto* control = card != nullptr ? mr::As<qe::UI::Button>(card->cardButton) : nullptr)
                control->GetOnClick()->AddListener(mr::DelegateFromFunction<qe::Events::EventAction>(card, &LevelCardClicked));
        }
        Say("level list shows " + std::to_string(list->cards->get_Count()) + " cards");
    }
    // The map screen makes its nine buttons at its first opening; each
    // stands a page right of the one before, and its click plays it.
    if (buttonsPlaced.IsTrue() || !FlowAlive(map) || map->levelButtons == nullptr || map->levelButtons->get_Count() == 0)
        return;
    buttonsPlaced = Bool::From(true);
    for (int32_t i = 0; i < map->levelButtons->get_Count(); ++i)
    {
        auto* button = mr::As<LevelButton>(map->levelButtons->get_Item(i));
        auto* rect = mr::As<qe::RectTransform>(button->get_transform());
        rect->set_anchoredPosition(qe::Vector2(sampleflow::kMapLevelButton.x + sampleflow::kDesignWidth * static_cast<float>(i),
                                               sampleflow::kMapLevelButton.y));
        if (auto* control = mr::As<qe::UI::Button>(button->buttonBehaviour))
            control->GetOnClick()->AddListener(mr::DelegateFromFunction<qe::Events::EventAction>(button, &LevelButtonClicked));
    }
}

void SampleLevelMenu::OpenLevelList()
{
    if (FlowAlive(list) || !FlowAlive(listTemplate))
        return;
    auto* made = mr::As<qe::GameObject>(qe::Object::Instantiate(listTemplate));
    made->get_transform()->SetParent(listParent, Bool::From(false));
    list = made->GetComponent<LevelListPanel>();
    listWired = Bool::From(false);
}

void SampleLevelMenu::OnDestroy()
{
    if (listening.IsTrue())
        EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
    listening = Bool::From(false);
}

// --- Settings ---

namespace
{
const char* const kLanguageNames[4] = {"English", "Chinese (simplified)", "Chinese (traditional)", "Japanese"};

void SettingsMusic(SettingsMenu* menu, Bool on)
{
    Say(std::string("settings music ") + (on.IsTrue() ? "on" : "off"));
    menu->SetMusicOn(on);
}
void SettingsSound(SettingsMenu* menu, Bool on)
{
    Say(std::string("settings sound ") + (on.IsTrue() ? "on" : "off"));
    menu->SetSoundOn(on);
}
void SettingsMusicSlider(AmbientSoundStarter* volumes, float) { volumes->OnMusicChanged(); }
void SettingsSoundSlider(AmbientSoundStarter* volumes, float) { volumes->OnSoundChanged(); }
void SettingsOpenLanguages(SettingsMenu* menu) { menu->OpenLanguagePanel(); }
void SettingsReset(SettingsMenu* menu) { menu->AskReset(); }
void SettingsBack(SettingsMenu* menu) { menu->Back(); }
template <int32_t Language>
void SettingsChooseLanguage(SettingsMenu* menu)
{
    Say("settings language chosen " + std::to_string(Language));
    menu->SetLanguage(Language);
}
void (*const kLanguageChoices[4])(SettingsMenu*) = {&SettingsChooseLanguage<0>, &SettingsChooseLanguage<1>,
                                                     &SettingsChooseLanguage<2>, &SettingsChooseLanguage<3>};

qe::UI::DefaultControlFactory::Resources FlowControlSprites()
{
    return qe::UI::DefaultControlFactory::Resources{};
}

// A control of the factory placed on the parent, its size and colours set.
qe::GameObject* FlowPlaced(qe::GameObject* control, const char* name, qe::GameObject* parent, const Place& place)
{
    control->set_name(mr::StringFromUtf8(name));
    auto* rect = mr::As<qe::RectTransform>(control->get_transform());
    rect->SetParent(parent->get_transform(), Bool::From(false));
    rect->set_sizeDelta(qe::Vector2(place.width, place.height));
    rect->set_anchoredPosition(qe::Vector2(place.x, place.y));
    return control;
}

qe::UI::Toggle* FlowToggle(const char* name, qe::GameObject* parent, const Place& place, bool on)
{
    qe::GameObject* object = FlowPlaced(qe::UI::DefaultControlFactory::MakeToggle(FlowControlSprites()), name, parent, place);
    qe::UI::Toggle* toggle = object->GetComponent<qe::UI::Toggle>();
    toggle->SetIsOn(Bool::From(on));
    // The box fills the control; the check mark is a green square in it and
    // the factory's label stays empty.
    if (auto* images = object->GetComponentsInChildren(quarnapi::TypeOf<qe::UI::Image>(), Bool::From(true)); images != nullptr)
        for (int32_t i = 0; i < images->Length(); ++i)
        {
            auto* image = mr::As<qe::UI::Image>(images->Get(i));
            auto* rect = mr::As<qe::RectTransform>(image->get_transform());
            const bool box = image->get_transform()->GetParent() == object->get_transform();
            rect->set_anchorMin(qe::Vector2(0.5f, 0.5f));
            rect->set_anchorMax(qe::Vector2(0.5f, 0.5f));
            rect->set_anchoredPosition(qe::Vector2(0.0f, 0.0f));
            rect->set_sizeDelta(box ? qe::Vector2(place.width, place.height) : qe::Vector2(place.width - 10.0f, place.height - 10.0f));
            image->SetColour(box ? kWhite : qe::Color(0.2f, 0.7f, 0.3f, 1.0f));
        }
    if (qe::UI::Text* label = object->FindComponentInChildren<qe::UI::Text>(Bool::From(true)))
        label->SetText(mr::StringFromUtf8(""));
    return toggle;
}

qe::UI::Slider* FlowSlider(const char* name, qe::GameObject* parent, const Place& place)
{
    qe::GameObject* object = FlowPlaced(qe::UI::DefaultControlFactory::MakeSlider(FlowControlSprites()), name, parent, place);
    qe::UI::Slider* slider = object->GetComponent<qe::UI::Slider>();
    slider->SetMinValue(0.0f);
    slider->SetMaxValue(kVolumeSliderScale);
    if (auto* images = object->GetComponentsInChildren(quarnapi::TypeOf<qe::UI::Image>(), Bool::From(true)); images != nullptr)
        for (int32_t i = 0; i < images->Length(); ++i)
        {
            auto* image = mr::As<qe::UI::Image>(images->Get(i));
            const std::string part = mr::StringToUtf8(image->get_gameObject()->get_name());
            image->SetColour(part == qe::UI::DefaultControlFactory::kFillName     ? qe::Color(0.95f, 0.75f, 0.2f, 1.0f)
                             : part == qe::UI::DefaultControlFactory::kHandleName ? kWhite
                                                                                   : qe::Color(0.3f, 0.3f, 0.35f, 1.0f));
        }
    return slider;
}
}  // namespace

void SampleSettingsScreen::Awake()
{
    qe::GameObject* root = FlowCanvas("SettingsCanvas", 1);
    root->SetActive(Bool::From(false));
    FlowImage(FlowObject("SettingsBackdrop", root, Place{0.0f, 0.0f, sampleflow::kDesignWidth, sampleflow::kDesignHeight}),
              qe::Color(0.1f, 0.3f, 0.3f, 1.0f), false);
    menu = root->AddComponent<SettingsMenu>();
    volumes = root->AddComponent<AmbientSoundStarter>();

    qe::UI::Text* heading = FlowText(root, "Heading", sampleflow::kSettingsHeading, "Settings", 32, kWhite);
    heading->get_gameObject()->AddComponent<LanguageTextStyle>()->styleMode = 1;
    FlowText(root, "MusicLabel", Place{-170.0f, 80.0f, 100.0f, 30.0f}, "Music", 16, kWhite);
    FlowText(root, "SoundLabel", Place{-170.0f, 40.0f, 100.0f, 30.0f}, "Sound", 16, kWhite);
    const bool musicOn = Preferences::Instance()->GetMusicVolume() > 0.0f;
    const bool soundOn = Preferences::Instance()->GetSoundVolume() > 0.0f;
    FlowToggle("MusicSwitch", root, sampleflow::kSettingsMusicToggle, musicOn)
        ->GetOnValueChanged()
        ->AddListener(mr::DelegateFromFunction<qe::Events::EventActionOf<Bool>>(menu, &SettingsMusic));
    FlowToggle("SoundSwitch", root, sampleflow::kSettingsSoundToggle, soundOn)
        ->GetOnValueChanged()
        ->AddListener(mr::DelegateFromFunction<qe::Events::EventActionOf<Bool>>(menu, &SettingsSound));
    qe::UI::Slider* musicSlider = FlowSlider("MusicVolume", root, sampleflow::kSettingsMusicSlider);
    qe::UI::Slider* soundSlider = FlowSlider("SoundVolume", root, sampleflow::kSettingsSoundSlider);
    volumes->musicSlider = musicSlider;
    volumes->soundSlider = soundSlider;
    musicSlider->GetOnValueChanged()->AddListener(mr::DelegateFromFunction<qe::Events::EventActionOf<float>>(volumes, &SettingsMusicSlider));
    soundSlider->GetOnValueChanged()->AddListener(mr::DelegateFromFunction<qe::Events::EventActionOf<float>>(volumes, &SettingsSoundSlider));

    qe::GameObject* language =
        FlowButton("LanguageButton", root, sampleflow::kSettingsLanguage, qe::Color(0.3f, 0.5f, 0.8f, 1.0f), menu, &SettingsOpenLanguages);
    FlowText(language, "LanguageLabel", Place{0.0f, 0.0f, 160.0f, 36.0f}, "Language", 16, kWhite);
    qe::GameObject* reset = FlowButton("ResetButton", root, sampleflow::kSettingsReset, qe::Color(0.7f, 0.3f, 0.2f, 1.0f), menu, &SettingsReset);
    FlowText(reset, "ResetLabel", Place{0.0f, 0.0f, 140.0f, 36.0f}, "Reset", 16, kWhite);
    menu->resetButton = reset->GetComponent<qe::UI::Button>();
    qe::GameObject* back = FlowButton("BackButton", root, sampleflow::kSettingsBack, qe::Color(0.2f, 0.7f, 0.3f, 1.0f), menu, &SettingsBack);
    FlowText(back, "BackLabel", Place{0.0f, 0.0f, 140.0f, 36.0f}, "Back", 16, kWhite);
    qe::UI::Text* version = FlowText(root, "VersionLine", sampleflow::kSettingsVersion, "Sample", 12, qe::Color(0.8f, 0.9f, 0.9f, 1.0f));
    LanguageFontSize* versionSize = version->get_gameObject()->AddComponent<LanguageFontSize>();
    versionSize->sizeDefault = 12;
    versionSize->sizeJapanese = 11;
    menu->versionText = version;
    // The developer switches, hidden by the menu's start.
    menu->developerToggleA = FlowToggle("DeveloperSwitchA", root, Place{-220.0f, -100.0f, 20.0f, 20.0f}, false);
    menu->developerToggleB = FlowToggle("DeveloperSwitchB", root, Place{-190.0f, -100.0f, 20.0f, 20.0f}, false);
    // Shown by the menu's start: a small light in the top right corner.
    qe::GameObject* ready = FlowObject("SettingsReady", root, Place{220.0f, 140.0f, 12.0f, 12.0f});
    FlowImage(ready, qe::Color(0.2f, 0.9f, 0.4f, 1.0f), false);
    ready->SetActive(Bool::From(false));
    menu->startObject = ready->get_transform();

    // The language panel: four choices, off until the language button.
    qe::GameObject* panel = FlowObject("LanguagePanel", root, sampleflow::kSettingsLanguagePanel);
    FlowImage(panel, qe::Color(0.15f, 0.15f, 0.25f, 1.0f));
    menu->languagePanel = panel->AddComponent<qe::CanvasGroup>();
    for (int32_t i = 0; i < 4; ++i)
    {
        Place place = sampleflow::kSettingsLanguageChoice;
        place.y -= sampleflow::kSettingsLanguageStep * static_cast<float>(i);
        const std::string name = "Language" + std::to_string(i);
        qe::GameObject* choice = FlowObject(name.c_str(), panel, place);
        FlowImage(choice, i == Preferences::Instance()->GetLanguage() ? qe::Color(0.9f, 0.6f, 0.1f, 1.0f) : qe::Color(0.4f, 0.4f, 0.5f, 1.0f));
        choice->AddComponent<qe::UI::Button>()->GetOnClick()->AddListener(
            mr::DelegateFromFunction<qe::Events::EventAction>(menu, kLanguageChoices[i]));
        FlowText(choice, "Name", Place{0.0f, 0.0f, 220.0f, 36.0f}, kLanguageNames[i], 14, kWhite);
    }
    panel->SetActive(Bool::From(false));

    // The reset question over everything.
    qe::GameObject* questionCanvas = FlowCanvas("SettingsQuestionCanvas", 3);
    qe::GameObject* question = FlowObject("ResetQuestion", questionCanvas, sampleflow::kQuestionPanel);
    FlowImage(question, qe::Color(0.95f, 0.95f, 0.85f, 1.0f));
    qe::CanvasGroup* questionGroup = question->AddComponent<qe::CanvasGroup>();
    questionGroup->set_alpha(0.0f);
    questionGroup->set_blocksRaycasts(Bool::From(false));
    SlidePanel* slide = question->AddComponent<SlidePanel>();
    slide->group = questionGroup;
    slide->messageText = FlowText(question, "Message", Place{0.0f, 30.0f, 260.0f, 40.0f}, "", 16, qe::Color(0.1f, 0.1f, 0.1f, 1.0f));
    qe::GameObject* yes = FlowButton("Yes", question, sampleflow::kQuestionYes, qe::Color(0.2f, 0.7f, 0.3f, 1.0f), slide, &QuestionYes);
    FlowText(yes, "YesLabel", Place{0.0f, 0.0f, 90.0f, 36.0f}, "Yes", 16, kWhite);
    qe::GameObject* no = FlowButton("No", question, sampleflow::kQuestionNo, qe::Color(0.7f, 0.2f, 0.2f, 1.0f), slide, &QuestionNo);
    FlowText(no, "NoLabel", Place{0.0f, 0.0f, 90.0f, 36.0f}, "No", 16, kWhite);
    slide->confirmButton = yes->get_transform();
    slide->cancelButton = no->get_transform();
    menu->confirmPanel = slide;
    root->SetActive(Bool::From(true));
}

void SampleSettingsScreen::Update()
{
    if (told.IsTrue() || !FlowAlive(menu) || !FlowAlive(menu->versionText))
        return;
    told = Bool::From(true);
    Say("settings language " + std::to_string(Preferences::Instance()->GetLanguage()) + ", version line " +
        mr::StringToUtf8(menu->versionText->GetText()));
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(SampleFlowLog)
{
    typedef SampleFlowLog L;
    builder.Name("", "SampleFlowLog").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("sceneName", &L::sceneName).Field("sceneFrames", &L::sceneFrames).Field("listening", &L::listening);
    builder.Field("sceneHandle", &L::sceneHandle);
    builder.Implements<EventListener>(&kSampleFlowLogAsListener);
    builder.Method("Update", &L::Update).Method("OnDestroy", &L::OnDestroy);
}

QUARN_DEFINE_MANAGED_TYPE(SampleLogoScreen)
{
    builder.Name("", kSampleLogoScreenClassName).Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("Awake", &SampleLogoScreen::Awake);
}

QUARN_DEFINE_MANAGED_TYPE(SampleSplashScreen)
{
    builder.Name("", kSampleSplashScreenClassName).Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("Awake", &SampleSplashScreen::Awake);
}

QUARN_DEFINE_MANAGED_TYPE(SampleTitleScreen)
{
    builder.Name("", kSampleTitleScreenClassName).Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("Awake", &SampleTitleScreen::Awake);
}

QUARN_DEFINE_MANAGED_TYPE(SampleLevelMenu)
{
    typedef SampleLevelMenu M;
    builder.Name("", kSampleLevelMenuClassName).Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("menu", &M::menu).Field("labelTold", &M::labelTold).Field("buttonsPlaced", &M::buttonsPlaced);
    builder.Field("listTemplate", &M::listTemplate).Field("listParent", &M::listParent).Field("list", &M::list);
    builder.Field("listWired", &M::listWired).Field("toldPage", &M::toldPage).Field("listening", &M::listening);
    builder.Implements<EventListener>(&kSampleLevelMenuAsListener);
    builder.Method("Awake", &M::Awake).Method("Start", &M::Start).Method("Update", &M::Update);
    builder.Method("OnDestroy", &M::OnDestroy).Method("OpenLevelList", &M::OpenLevelList);
}

QUARN_DEFINE_MANAGED_TYPE(SampleSettingsScreen)
{
    typedef SampleSettingsScreen S;
    builder.Name("", kSampleSettingsScreenClassName).Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("menu", &S::menu).Field("volumes", &S::volumes).Field("told", &S::told);
    builder.Method("Awake", &S::Awake).Method("Update", &S::Update);
}

void AddSampleFlowClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleSettingsScreen>();
    assembly.Add<SampleFlowLog>();
    assembly.Add<SampleLogoScreen>();
    assembly.Add<SampleSplashScreen>();
    assembly.Add<SampleTitleScreen>();
    assembly.Add<SampleLevelMenu>();
}
