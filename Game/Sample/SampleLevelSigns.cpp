// Level 102's signs in the level run (SampleLevelSigns), made once the hero
// has come in through gate 1: a screen-space overlay canvas "LevelSigns"
// (sorting order 3, scaled from the design size) holding
//   - the gate sign "GateSign", a pink bar at the bottom right whose canvas
//     group the game's ProximityCanvasFade sets from the hero's distance to
//     the gate (marker A) and to the spawn point (marker B), profile 0 with
//     its latch: it comes up as the hero walks in from the gate and stays
//     once the hero is nine tenths of the way; this script, as the level's
//     script, has it Follow the hero at its first update;
//   - the passage "LevelPassage", a door left of the spawn point whose
//     other end stands further left: the game's ScreenCaption with its
//     prompt "PassagePrompt" (side A's and side B's buttons, each a Button
//     whose click enters the passage, their images the game's open or
//     locked sprite by path), unlocked once level 101 is solved, and a
//     child "PassageWalk" with the game's LevelIntroPanel, which walks the
//     hero out into the door and in again at the other end; two trigger
//     areas of the world ("PassageSideA" round the spawn point,
//     "PassageSideB" at the other end), each the game's
//     DelayedMessageTrigger, show their side of the prompt when the hero
//     comes in and hide it when it leaves;
//   - "PassageHud", the game's two hub relays: the passage entered
//     (PassageEntered) hides the HUD, the end of a walk (IntroPanelClosed)
//     shows it again;
//   - the far sign "FarSign", a small world-space canvas above the spawn
//     point under the game's TaggedTargetFader: once the hero is left of
//     it, it slides and fades by the hero's distance;
//   - the guide panel "GuidePanel" (the game's TweenedPanel), a pale panel
//     with the label "Gate", whose flyer, a pink square in the world, flies
//     from above the spawn point to above the gate.
// Level 102's information panel (the game's RegisteredFader fades its
// canvas group in after the arrival) gets a canvas and graphics: a dark
// panel at the top of the view with its localized title and line.
// The hero's walk in from gate 1 takes it into side A's area, whose trigger
// shows the prompt; the script does what a player would: 10 frames into
// the prompt's fade it presses the e key, which is refused, and once the
// prompt is shown and gate 1's walk has ended it presses it again, which
// enters the passage (PassageEntered with "3"): the hero walks out into
// the door, and after the return delay walks in at the other end. Once
// gate 1's walk has ended the guide panel shows at its spot, mirrors its
// label and launches its flyer. Each step prints a "SampleSigns: " line.
#include <cmath>
#include <cstdio>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/Localization.h"
#include "Game/Core/SaveData.h"
#include "Game/Sample/SampleFlowLayout.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/UI/Panels/DistanceFades.h"
#include "Game/UI/Panels/LevelIntroPanel.h"
#include "Game/UI/Panels/ScreenCaption.h"
#include "Game/UI/UiEvents.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Story/HeroTriggers.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/SerializedEvents.h"
#include "UI/Controls/Button.h"
#include "UI/EventSystem/Raycasters.h"
#include "UI/Graphics/Image.h"
#include "UI/Layout/CanvasScaler.h"
#include "UI/Text/Text.h"

const QuarnEngine::Color kSampleGateSignColour(0.98f, 0.47f, 0.78f, 1.0f);
// The passage's buttons draw their sprites untinted.
const QuarnEngine::Color kSamplePassageButtonTint(1.0f, 1.0f, 1.0f, 1.0f);
const QuarnEngine::Color kSampleFarSignColour(1.0f, 0.6f, 0.2f, 1.0f);
const QuarnEngine::Color kSamplePassageDoorColour(0.7f, 0.66f, 0.8f, 1.0f);
const QuarnEngine::Color kSampleGuidePanelColour(1.0f, 0.98f, 0.67f, 1.0f);
const QuarnEngine::Color kSampleFlyerColour(1.0f, 0.25f, 0.63f, 1.0f);
const QuarnEngine::Color kSampleInfoBackColour(0.16f, 0.12f, 0.31f, 1.0f);

namespace
{
namespace qe = QuarnEngine;

// The level's places (world units): gate 1 and its spawn point, the
// passage left of it, the flyer's way above them.
const float kSignsGateX = 3.0f;
const float kSignsSpawnX = 1.5f;
const float kSignsPassageX = 0.5f;
// The passage's other end, and its two trigger areas (1 wide, 2 high)
// round the spawn point and that end.
const float kSignsFarEndX = -1.5f;
const float kSignsSideAX = 1.2f;
const float kSignsAreaWidth = 1.0f;
const float kSignsAreaHeight = 2.0f;
// The passage's doors, drawn at this share of the gate frame's size.
const float kSignsDoorScale = 0.75f;
// The far sign's world place and its canvas's scale (a pixel a hundredth
// of a unit).
const float kSignsFarSignX = 2.0f;
const float kSignsFarSignY = 2.2f;
// The frames into the passage at which the hero's walk out is told.
const int32_t kSignsWalkOutTellFrames = 45;
const float kSignsFlyerY = 1.2f;
const float kSignsFlyerScale = 0.2f;
const int32_t kSignsFlyerOrder = 40;
// When the e key is first pressed: this many frames into the prompt's fade.
const int32_t kSignsEarlyKeyFrames = 10;
const int32_t kSignsPassageLevel = 101;

qe::GameObject* WorldObject(const char* name, float x, float y)
{
    qe::GameObject* object = mr::New<qe::GameObject>();
    object->Construct(mr::StringFromUtf8(name));
    object->get_transform()->set_position(qe::Vector3(x, y, 0.0f));
    return object;
}

void EnterPassage(ScreenCaption* caption) { caption->Enter(); }

// A trigger area of the world whose hero coming in sends showMethod to the
// passage and going out HidePrompt, each at the next frame.
DelayedMessageStarter* PassageMessages(qe::GameObject* passage, const char* method)
{
    DelayedMessageStarter* list = mr::New<DelayedMessageStarter>();
    list->Construct();
    DelayedMessage* message = mr::New<DelayedMessage>();
    message->Construct();
    message->target = passage;
    message->methodName = mr::StringFromUtf8(method);
    message->delay = 0.0f;
    list->messages->Add(message);
    return list;
}

void MakePassageArea(const char* name, float x, qe::GameObject* passage, const char* showMethod)
{
    qe::GameObject* area = WorldObject(name, x, 0.0f);
    area->SetActive(Bool::From(false));
    qe::BoxCollider2D* box = area->AddComponent<qe::BoxCollider2D>();
    box->set_size(qe::Vector2(kSignsAreaWidth, kSignsAreaHeight));
    box->set_isTrigger(Bool::From(true));
    DelayedMessageTrigger* trigger = area->AddComponent<DelayedMessageTrigger>();
    trigger->enterMessages = PassageMessages(passage, showMethod);
    trigger->exitMessages = PassageMessages(passage, "HidePrompt");
    area->SetActive(Bool::From(true));
}

// One of the passage's doors: the level's gate frame again, smaller and
// dimmer, on the ground at x, behind the hero as the frame is.
void MakePassageDoor(const char* name, float x)
{
    qe::GameObject* frame = qe::GameObject::Find(mr::StringFromUtf8("GateFrame"));
    qe::SpriteRenderer* frameSprite = frame != nullptr ? frame->GetComponent<qe::SpriteRenderer>() : nullptr;
    if (frameSprite == nullptr)
        return;
    const qe::Vector3 at = frame->get_transform()->get_position();
    qe::GameObject* door = WorldObject(name, x, at.y);
    door->get_transform()->set_localScale(qe::Vector3(kSignsDoorScale, kSignsDoorScale, 1.0f));
    qe::SpriteRenderer* sprite = door->AddComponent<qe::SpriteRenderer>();
    sprite->set_sprite(frameSprite->get_sprite());
    sprite->set_color(kSamplePassageDoorColour);
    sprite->set_sortingOrder(frameSprite->get_sortingOrder());
}

// The game's hub relay from one event type to another on the object.
void AddHubRelay(qe::GameObject* object, const char* listen, const char* send)
{
    EventRelayBehaviour* relay = object->AddComponent<EventRelayBehaviour>();
    relay->listenType = mr::StringFromUtf8(listen);
    relay->sendType = mr::StringFromUtf8(send);
}

// Level 102's information panel, whose canvas group the game's fader fades,
// drawn: its root becomes a screen-space overlay canvas (sorting order 2,
// scaled from the design size) with a dark panel at the top of the view, and
// its title and line children UI texts, which their localized texts fill.
// False when the level has no such panel.
bool DrawSampleInfoPanel()
{
    qe::GameObject* panel = qe::GameObject::Find(mr::StringFromUtf8("InfoPanel(Clone)"));
    if (panel == nullptr)
        return false;
    panel->AddComponent<qe::RectTransform>();
    qe::Canvas* canvas = panel->AddComponent<qe::Canvas>();
    canvas->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
    canvas->set_sortingOrder(2);
    qe::UI::CanvasScaler* scaler = panel->AddComponent<qe::UI::CanvasScaler>();
    scaler->set_uiScaleMode(qe::UI::kScaleWithScreen);
    scaler->set_referenceResolution(qe::Vector2(sampleflow::kDesignWidth, sampleflow::kDesignHeight));
    qe::GameObject* back = NewSampleUIObject("InfoBackground", panel, qe::Vector2(0.0f, 118.0f), qe::Vector2(200.0f, 50.0f));
    AddSampleUIImage(back, kSampleInfoBackColour);
    back->get_transform()->SetAsFirstSibling();
    const struct
    {
        const char* name;
        float y;
        int32_t size;
    } lines[] = {{"Title", 128.0f, 16}, {"Line", 108.0f, 12}};
    for (const auto& line : lines)
    {
        qe::Transform* part = panel->get_transform()->Find(mr::StringFromUtf8(line.name));
        LocalizedText* localized = part != nullptr ? part->get_gameObject()->GetComponent<LocalizedText>() : nullptr;
        if (localized == nullptr)
            continue;
        // The part's transform gives way to its rect transform.
        qe::GameObject* object = part->get_gameObject();
        object->AddComponent<qe::RectTransform>();
        qe::RectTransform* rect = object->GetComponent<qe::RectTransform>();
        if (rect == nullptr)
            continue;
        rect->set_sizeDelta(qe::Vector2(190.0f, 20.0f));
        rect->set_anchoredPosition(qe::Vector2(0.0f, line.y));
        object->AddComponent<qe::CanvasRenderer>();
        qe::UI::Text* text = object->AddComponent<qe::UI::Text>();
        text->SetFont(qe::Resources::GetBuiltinResource<qe::Font>(mr::StringFromUtf8("Arial.ttf")));
        text->SetFontSize(line.size);
        text->SetAlignment(4);
        text->SetColour(qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
        localized->label = text;
        localized->Refresh();
    }
    return true;
}

qe::UI::Button* PassageButton(const char* name, qe::GameObject* prompt, ScreenCaption* caption, qe::Color colour)
{
    qe::GameObject* object = NewSampleUIObject(name, prompt, qe::Vector2(0.0f, 0.0f), qe::Vector2(40.0f, 24.0f));
    AddSampleUIImage(object, colour);
    qe::UI::Button* button = object->AddComponent<qe::UI::Button>();
    button->GetOnClick()->AddListener(mr::DelegateFromFunction<qe::Events::EventAction>(caption, &EnterPassage));
    return button;
}

void PressEnterKey()
{
    int32_t code = kCaptionEnterKey;
    EventHub::Instance()->SendWithData(mr::StringFromUtf8(uievent::KeyUp), mr::ValueBox(mr::ClassOf<int32_t>(), &code));
}

const char* SignsYesNo(bool value) { return value ? "True" : "False"; }
}  // namespace

void SampleLevelSigns::Start()
{
    const qe::Vector2 none(0.0f, 0.0f);
    qe::GameObject* root = NewSampleUIObject("LevelSigns", nullptr, none, none);
    root->SetActive(Bool::From(false));
    qe::Canvas* canvas = root->AddComponent<qe::Canvas>();
    canvas->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
    canvas->set_sortingOrder(3);
    qe::UI::CanvasScaler* scaler = root->AddComponent<qe::UI::CanvasScaler>();
    scaler->set_uiScaleMode(qe::UI::kScaleWithScreen);
    scaler->set_referenceResolution(qe::Vector2(sampleflow::kDesignWidth, sampleflow::kDesignHeight));
    root->AddComponent<qe::UI::GraphicRaycaster>();

    // The gate sign, following the hero's walk in.
    qe::GameObject* sign = NewSampleUIObject("GateSign", root, qe::Vector2(90.0f, -138.0f), qe::Vector2(60.0f, 16.0f));
    AddSampleUIImage(sign, kSampleGateSignColour);
    qe::CanvasGroup* signGroup = sign->AddComponent<qe::CanvasGroup>();
    signGroup->set_alpha(0.0f);
    qe::GameObject* markers = WorldObject("GateSignMarkers", 0.0f, 0.0f);
    qe::GameObject* markerA = WorldObject("GateSignFrom", kSignsGateX, 0.0f);
    qe::GameObject* markerB = WorldObject("GateSignTo", kSignsSpawnX, 0.0f);
    markerA->get_transform()->SetParent(markers->get_transform(), Bool::From(true));
    markerB->get_transform()->SetParent(markers->get_transform(), Bool::From(true));
    gateFade = markers->AddComponent<ProximityCanvasFade>();
    gateFade->group = signGroup;
    gateFade->pointA = markerA->get_transform();
    gateFade->pointB = markerB->get_transform();
    gateFade->profile = 0;
    gateFade->latchAtEnd = Bool::From(true);
    gateFade->following = Bool::From(false);

    // The passage, its walk, its prompt and its two ends.
    qe::GameObject* passage = WorldObject("LevelPassage", kSignsPassageX, 0.0f);
    passage->SetActive(Bool::From(false));
    caption = passage->AddComponent<ScreenCaption>();
    qe::GameObject* walk = WorldObject("PassageWalk", kSignsPassageX, 0.0f);
    walk->get_transform()->SetParent(passage->get_transform(), Bool::From(true));
    walk->AddComponent<LevelIntroPanel>();
    qe::GameObject* prompt = NewSampleUIObject("PassagePrompt", root, qe::Vector2(190.0f, -100.0f), none);
    caption->promptGroup = prompt->AddComponent<qe::CanvasGroup>();
    caption->buttonA = PassageButton("PassageButtonA", prompt, caption, kSamplePassageButtonTint);
    caption->buttonB = PassageButton("PassageButtonB", prompt, caption, kSamplePassageButtonTint);
    caption->arrivalPointA = WorldObject("PassageFarEnd", kSignsFarEndX, 0.0f)->get_transform();
    caption->arrivalPointB = WorldObject("PassageNearEnd", kSignsSpawnX, 0.0f)->get_transform();
    caption->requiredLevel = kSignsPassageLevel;

    // The far sign, faded by the hero's distance once the hero is left of it.
    qe::GameObject* far = NewSampleUIObject("FarSign", nullptr, none, qe::Vector2(60.0f, 20.0f));
    far->SetActive(Bool::From(false));
    far->AddComponent<qe::Canvas>()->set_renderMode(qe::RenderMode::WorldSpace);
    far->get_transform()->set_position(qe::Vector3(kSignsFarSignX, kSignsFarSignY, 0.0f));
    far->get_transform()->set_localScale(qe::Vector3(0.01f, 0.01f, 0.01f));
    far->AddComponent<qe::CanvasGroup>()->set_alpha(0.0f);
    AddSampleUIImage(NewSampleUIObject("FarSignPlate", far, none, qe::Vector2(60.0f, 20.0f)), kSampleFarSignColour);
    farSign = far->AddComponent<TaggedTargetFader>();

    // The guide panel and its flyer.
    qe::GameObject* guide = NewSampleUIObject("GuidePanel", root, none, qe::Vector2(70.0f, 20.0f));
    AddSampleUIImage(guide, kSampleGuidePanelColour);
    guidePanel = guide->AddComponent<TweenedPanel>();
    guidePanel->panelGroup = guide->AddComponent<qe::CanvasGroup>();
    qe::GameObject* label = NewSampleUIObject("GuideLabel", guide, qe::Vector2(12.0f, 0.0f), qe::Vector2(40.0f, 16.0f));
    label->AddComponent<qe::CanvasRenderer>();
    guidePanel->label = label->AddComponent<qe::UI::Text>();
    guidePanel->label->SetFont(qe::Resources::GetBuiltinResource<qe::Font>(mr::StringFromUtf8("Arial.ttf")));
    guidePanel->label->SetFontSize(12);
    guidePanel->label->SetColour(qe::Color(0.1f, 0.1f, 0.1f, 1.0f));
    guidePanel->label->SetText(mr::StringFromUtf8("Gate"));
    guideSpot = NewSampleUIObject("GuideSpot", root, qe::Vector2(170.0f, -60.0f), none)->get_transform();
    guidePanel->anchor = WorldObject("GuideAnchor", kSignsSpawnX, kSignsFlyerY);
    qe::GameObject* flyer = WorldObject("GuideFlyer", kSignsSpawnX, kSignsFlyerY);
    flyer->get_transform()->set_localScale(qe::Vector3(kSignsFlyerScale, kSignsFlyerScale, 1.0f));
    qe::SpriteRenderer* flyerSprite = flyer->AddComponent<qe::SpriteRenderer>();
    flyerSprite->set_sprite(SampleFlowWhiteSprite());
    flyerSprite->set_color(kSampleFlyerColour);
    flyerSprite->set_sortingOrder(kSignsFlyerOrder);
    guidePanel->flyer = flyer;
    guidePanel->HideNow();

    root->SetActive(Bool::From(true));
    passage->SetActive(Bool::From(true));
    far->SetActive(Bool::From(true));
    MakePassageDoor("PassageDoor", kSignsPassageX);
    MakePassageDoor("PassageFarDoor", kSignsFarEndX);
    MakePassageArea("PassageSideA", kSignsSideAX, passage, "ShowSideA");
    MakePassageArea("PassageSideB", kSignsFarEndX, passage, "ShowSideB");
    qe::GameObject* relays = WorldObject("PassageHud", 0.0f, 0.0f);
    relays->SetActive(Bool::From(false));
    AddHubRelay(relays, uievent::PassageEntered, uievent::HideHud);
    AddHubRelay(relays, uievent::IntroPanelClosed, uievent::ShowHud);
    relays->SetActive(Bool::From(true));
    // The level's hero meets the trigger areas with its solid box; its
    // trigger circle stays off, as the level stores it.
    Hero* hero = mr::As<Hero>(LevelController::Instance()->GetHero());
    qe::BoxCollider2D* solid = LevelObjectAlive(hero) ? hero->GetComponent<qe::BoxCollider2D>() : nullptr;
    if (solid != nullptr)
        solid->set_enabled(Bool::From(true));
    qe::Sprite* open = caption->buttonA->get_gameObject()->GetComponent<qe::UI::Image>()->GetSprite();
    const bool infoDrawn = DrawSampleInfoPanel();
    std::printf("SampleSigns: level 102's gate sign, passage prompt and guide panel stand ready; the passage needs level %d "
                "solved: unlocked %s\n",
                static_cast<int>(kSignsPassageLevel), SignsYesNo(caption->unlocked.IsTrue()));
    std::printf("SampleSigns: the passage's buttons show the sprite %s; the hero's solid box meets its trigger areas: %s\n",
                open != nullptr ? mr::StringToUtf8(open->get_name()).c_str() : "(none)",
                SignsYesNo(solid != nullptr));
    std::printf("SampleSigns: level 102's information panel draws on a canvas of its own: %s\n", SignsYesNo(infoDrawn));
    std::fflush(stdout);
}

void SampleLevelSigns::Update()
{
    const int32_t frame = qe::Time::get_frameCount();
    Hero* hero = mr::As<Hero>(LevelController::Instance()->GetHero());
    if (!LevelObjectAlive(hero) || !LevelObjectAlive(gateFade) || !LevelObjectAlive(caption) || !LevelObjectAlive(guidePanel))
        return;
    // The level's script has the sign follow the hero's walk in.
    if (!followed.IsTrue())
    {
        followed = Bool::From(true);
        gateFade->Follow(hero->get_transform());
    }
    const float signAlpha = gateFade->group->get_alpha();
    if (!signLatched.IsTrue() && !gateFade->following.IsTrue())
    {
        signLatched = Bool::From(true);
        std::printf("SampleSigns: the gate sign latched at alpha %.2f with the hero at x %.2f, following %s\n", signAlpha,
                    hero->get_transform()->get_position().x, SignsYesNo(gateFade->following.IsTrue()));
    }
    else if (!signLatched.IsTrue() && !signHalfTold.IsTrue() && signAlpha >= 0.5f)
    {
        signHalfTold = Bool::From(true);
        std::printf("SampleSigns: the gate sign comes up with the hero's walk: alpha %.2f at x %.2f\n", signAlpha,
                    hero->get_transform()->get_position().x);
    }

    qe::GameObject* watch = qe::GameObject::Find(mr::StringFromUtf8("SampleLevelWatch"));
    SampleLevelWatcher* watcher = watch != nullptr ? watch->GetComponent<SampleLevelWatcher>() : nullptr;
    const bool gateWalkOver = watcher != nullptr && watcher->walksClosed > 0;
    const qe::Vector3 heroAt = hero->get_transform()->get_position();
    // Gate 1's walk over, the guide panel shows and launches its flyer.
    if (launchFrame == 0 && gateWalkOver)
    {
        guidePanel->ShowAt(guideSpot->get_position().x, guideSpot->get_position().y, guideSpot->get_position().z);
        guidePanel->MirrorLabel();
        guidePanel->SetFlyTarget(qe::Vector3(kSignsGateX, kSignsFlyerY, 0.0f));
        guidePanel->LaunchFlyer();
        launchFrame = frame;
        std::printf("SampleSigns: the guide panel's flyer leaves for (%.2f, %.2f)\n", kSignsGateX, kSignsFlyerY);
    }
    // The hero's walk in took it into side A's area, whose trigger showed
    // the prompt.
    if (shownFrame == 0 && caption->promptGroup->get_alpha() > 0.0f)
    {
        shownFrame = frame;
        std::printf("SampleSigns: the trigger area PassageSideA shows the passage prompt's side A with the hero at x %.2f, "
                    "side A's button %s, side B's %s\n",
                    heroAt.x, SignsYesNo(caption->buttonA->get_gameObject()->get_activeSelf().IsTrue()),
                    SignsYesNo(caption->buttonB->get_gameObject()->get_activeSelf().IsTrue()));
    }
    else if (shownFrame != 0 && frame == shownFrame + kSignsEarlyKeyFrames)
    {
        // Pressed while the prompt is still faded, as the key is meant to
        // be refused; on the real clock slow frames may have shown it by
        // then, and the key stays unpressed while gate 1's walk runs.
        if (caption->promptGroup->get_alpha() < 0.5f)
        {
            PressEnterKey();
            std::printf("SampleSigns: the e key at prompt alpha %.2f leaves the passage idle: busy %s\n",
                        caption->promptGroup->get_alpha(), SignsYesNo(caption->busy.IsTrue()));
        }
        else
            std::printf("SampleSigns: the prompt is up at alpha %.2f already; the early e key is not pressed\n",
                        caption->promptGroup->get_alpha());
    }
    else if (shownFrame != 0 && enteredFrame == 0 && gateWalkOver && caption->promptGroup->get_alpha() >= 1.0f)
    {
        enteredFrame = frame;
        std::printf("SampleSigns: the prompt is shown at alpha 1.00 with the hero at x %.2f\n", heroAt.x);
        PressEnterKey();
        std::printf("SampleSigns: the e key enters the passage: busy %s\n", SignsYesNo(caption->busy.IsTrue()));
    }
    else if (enteredFrame != 0 && frame == enteredFrame + kSignsWalkOutTellFrames)
    {
        // The level's HUD, which the hub relay hid as the passage was entered.
        qe::GameObject* hud = qe::GameObject::Find(mr::StringFromUtf8("LevelHud"));
        qe::CanvasGroup* hudGroup = hud != nullptr ? hud->GetComponent<qe::CanvasGroup>() : nullptr;
        std::printf("SampleSigns: %d frames into the passage the hero walks out into its door: at (%.2f, %.2f), under control: %s; "
                    "the HUD's alpha %.2f\n",
                    static_cast<int>(kSignsWalkOutTellFrames), heroAt.x, heroAt.y, SignsYesNo(hero->HasControl().IsTrue()),
                    hudGroup != nullptr ? hudGroup->get_alpha() : -1.0f);
    }
    else if (enteredFrame != 0 && !passageTold.IsTrue() && !caption->busy.IsTrue())
    {
        passageTold = Bool::From(true);
        std::printf("SampleSigns: the passage brought the hero through to its other end (%.2f, %.2f) %d frames after it entered, "
                    "under control: %s; the prompt's alpha %.2f\n",
                    heroAt.x, heroAt.y, static_cast<int>(frame - enteredFrame), SignsYesNo(hero->HasControl().IsTrue()),
                    caption->promptGroup->get_alpha());
        std::printf("SampleSigns: the far sign stands at x %.2f, alpha %.2f\n", farSign->get_transform()->get_position().x,
                    farSign->fadedGroup != nullptr ? farSign->fadedGroup->get_alpha() : -1.0f);
    }
    if (LevelObjectAlive(farSign) && farSign->engaged.IsTrue() && !farSignTold.IsTrue())
    {
        farSignTold = Bool::From(true);
        std::printf("SampleSigns: the far sign engaged with the hero at x %.2f, %.2f left of it\n", heroAt.x,
                    farSign->startPosition.x - heroAt.x);
    }
    if (launchFrame != 0 && !flightTold.IsTrue())
    {
        const qe::Vector3 at = guidePanel->flyer->get_transform()->get_position();
        if (std::fabs(at.x - kSignsGateX) < 1e-4f && std::fabs(at.y - kSignsFlyerY) < 1e-4f)
        {
            flightTold = Bool::From(true);
            std::printf("SampleSigns: the guide panel's flyer reached (%.2f, %.2f) %d frames after its launch\n", at.x, at.y,
                        static_cast<int>(frame - launchFrame));
        }
    }
    std::fflush(stdout);
}

// Made by the level run's watcher once the next level's hero is in.
void MakeSampleLevelSigns()
{
    qe::GameObject* object = mr::New<qe::GameObject>();
    object->Construct(mr::StringFromUtf8("SampleLevelSigns"));
    object->AddComponent<SampleLevelSigns>();
}

QUARN_DEFINE_MANAGED_TYPE(SampleLevelSigns)
{
    typedef SampleLevelSigns S;
    builder.Name("", "SampleLevelSigns").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("gateFade", &S::gateFade).Field("caption", &S::caption).Field("guidePanel", &S::guidePanel).Field("farSign", &S::farSign);
    builder.Field("guideSpot", &S::guideSpot).Field("followed", &S::followed).Field("signLatched", &S::signLatched);
    builder.Field("signHalfTold", &S::signHalfTold).Field("passageTold", &S::passageTold).Field("flightTold", &S::flightTold);
    builder.Field("farSignTold", &S::farSignTold);
    builder.Field("shownFrame", &S::shownFrame).Field("enteredFrame", &S::enteredFrame).Field("launchFrame", &S::launchFrame);
    builder.Method("Start", &S::Start).Method("Update", &S::Update);
}
