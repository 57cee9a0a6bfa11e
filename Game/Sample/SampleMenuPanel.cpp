// The "-sample-menu" run: the game's first-visit menu panel (MenuPanel) over
// level 101, made in code at the script's kSampleMenuStageUpdate-th update
// (the level's own shows are over), with its own touch timeline
// ("menu-touches.txt" in the bundle). The on-screen camera "Camera" becomes
// the main camera and the level scene's event system (the first picture's
// "SampleHudEvents", stored off) is switched on. The run stores no record
// of level 101 before the level is built (SampleGameSave.cpp), so the level
// is on its first visit.
//
// The panel: a screen-space canvas "MenuPanelCanvas" (sorting order 6, a
// graphic raycaster) holding the MenuPanel and the sample's watch, its body
// "MenuPanelBody" (a teal 200 x 120 image with a canvas group, at the
// screen's centre) and on it the close button "MenuPanelClose" (an orange
// 30 x 30 image, 70 right of and 35 above the body's centre). The panel
// shows at its start, on the level's first visit: it posts HideHud and
// fades the body in over 0.5 s; its close button's click (the game's
// ComponentUtil relay) is ignored until 1.5 s after the show. The timeline
// taps the close button twice: 0.5 s after the show (ignored) and about
// 2 s after it, which closes the panel (it fades out; ShowHud, then
// InfoPanelClosed).
//
// The watch (SampleMenuWatch, a hub listener) prints "SampleMenu: " lines:
// the show (the frame, whether HideHud was heard), the panel 1.2 s after the
// show (still shown after the first tap), and each of ShowHud and
// InfoPanelClosed with the frames since the show.
#include <cstdio>
#include <string>

#include "Game/Core/EventHub.h"
#include "Game/Core/LevelState.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/UI/Panels/InfoPanels.h"
#include "Game/UI/UiEvents.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/Raycasters.h"
#include "UI/Graphics/Image.h"

namespace qe = QuarnEngine;

const char* const kSampleMenuOption = "sample-menu";

namespace
{
const char* const kMenuCanvasName = "MenuPanelCanvas";
// The panel 1.2 s (72 frames of 1/60 s) after its show.
const int32_t kMenuCheckFrames = 72;

bool s_MenuStaged = false;

void MenuSay(const std::string& line)
{
    std::printf("SampleMenu: %s\n", line.c_str());
    std::fflush(stdout);
}

const char* MenuTruth(bool value) { return value ? "True" : "False"; }

System::Collections::Generic::List<ManagedString*>* MenuEventTypes(ManagedObject*)
{
    auto* types = mr::New<System::Collections::Generic::List<ManagedString*>>();
    for (const char* type : {uievent::HideHud, uievent::ShowHud, uievent::InfoPanelClosed})
        types->Add(mr::StringFromUtf8(type));
    return types;
}

void MenuHeard(ManagedObject* self, GameEvent* event)
{
    SampleMenuWatch* watch = static_cast<SampleMenuWatch*>(self);
    const std::string type = mr::StringToUtf8(event->GetEventType());
    if (type == uievent::HideHud)
    {
        watch->hudHidden = Bool::From(true);
        return;
    }
    const bool shown = LevelObjectAlive(watch->panel) && LevelObjectAlive(watch->panel->panelObject) &&
                       watch->panel->panelObject->get_activeSelf().IsTrue();
    if (type == uievent::ShowHud)
        watch->hudShownAgain = Bool::From(true);
    MenuSay(type + " " + std::to_string(watch->frames - watch->showFrame) + " frames after the show" +
            (type == uievent::InfoPanelClosed ? std::string(", after ShowHud: ") + MenuTruth(watch->hudShownAgain.IsTrue())
                                              : std::string(", the panel fading out: ") + MenuTruth(shown)));
}

const EventListenerVTable kSampleMenuWatchAsListener = {&MenuHeard, &MenuEventTypes};
}  // namespace

bool SampleMenuRun() { return HasCommandLineArgument(kSampleMenuOption); }

void ShowSampleMenu(int32_t update)
{
    if (s_MenuStaged || update != kSampleMenuStageUpdate || !SampleMenuRun() ||
        mr::LookupInternalCall("QuarnEngine.GameObject::Internal_CreateGameObject") == nullptr)
        return;
    s_MenuStaged = true;
    // The on-screen camera is the main one (the world's touch handling
    // reads it), and the level scene's event system is on.
    if (qe::GameObject* cameraObject = qe::GameObject::Find(mr::StringFromUtf8("Camera")))
        cameraObject->set_tag(mr::StringFromUtf8("MainCamera"));
    if (qe::GameObject* events = qe::GameObject::Find(mr::StringFromUtf8("SampleHudEvents")))
        if (qe::UI::EventSystem* system = events->GetComponent<qe::UI::EventSystem>())
            system->set_enabled(Bool::From(true));

    const qe::Vector2 none(0.0f, 0.0f);
    qe::GameObject* root = NewSampleUIObject(kMenuCanvasName, nullptr, none, none);
    root->SetActive(Bool::From(false));
    qe::Canvas* canvas = root->AddComponent<qe::Canvas>();
    canvas->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
    canvas->set_sortingOrder(6);
    root->AddComponent<qe::UI::GraphicRaycaster>();
    qe::GameObject* body = NewSampleUIObject("MenuPanelBody", root, none, qe::Vector2(200.0f, 120.0f));
    AddSampleUIImage(body, qe::Color(0.15f, 0.55f, 0.6f, 1.0f));
    body->AddComponent<qe::CanvasGroup>();
    qe::GameObject* close = NewSampleUIObject("MenuPanelClose", body, qe::Vector2(70.0f, 35.0f), qe::Vector2(30.0f, 30.0f));
    qe::UI::Image* closeImage = AddSampleUIImage(close, qe::Color(0.95f, 0.5f, 0.1f, 1.0f));
    MenuPanel* panel = root->AddComponent<MenuPanel>();
    panel->showAtStart = Bool::From(true);
    panel->panelObject = body;
    panel->closeButton = closeImage;
    SampleMenuWatch* watch = root->AddComponent<SampleMenuWatch>();
    watch->panel = panel;
    root->SetActive(Bool::From(true));
    MenuSay(std::string("the menu panel ") + kMenuCanvasName + " stands over level " +
            std::to_string(static_cast<int>(LevelStateManager::Instance()->GetCurrentLevelId())) + " on its first visit: " +
            MenuTruth(LevelStateManager::Instance()->firstVisit.IsTrue()));
}

void SampleMenuWatch::Awake() { EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this)); }

void SampleMenuWatch::OnDestroy() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

void SampleMenuWatch::Update()
{
    ++frames;
    if (!LevelObjectAlive(panel) || !LevelObjectAlive(panel->panelObject))
        return;
    const bool shown = panel->panelObject->get_activeSelf().IsTrue();
    qe::CanvasGroup* group = panel->panelObject->GetComponent<qe::CanvasGroup>();
    if (showFrame == 0 && shown)
    {
        showFrame = frames;
        MenuSay(std::string("the panel shows at its start: HideHud heard ") + MenuTruth(hudHidden.IsTrue()) + ", its close allowed " +
                MenuTruth(panel->closeAllowed.IsTrue()) + " (frame " + std::to_string(static_cast<int>(qe::Time::get_frameCount())) + ")");
        return;
    }
    if (showFrame > 0 && frames == showFrame + kMenuCheckFrames)
    {
        char line[200];
        std::snprintf(line, sizeof(line), "1.2 s after the show, past the first tap: the panel shown %s, alpha %.2f, its close allowed %s",
                      MenuTruth(shown), group != nullptr ? static_cast<double>(group->get_alpha()) : -1.0,
                      MenuTruth(panel->closeAllowed.IsTrue()));
        MenuSay(line);
    }
}

QUARN_DEFINE_MANAGED_TYPE(SampleMenuWatch)
{
    typedef SampleMenuWatch W;
    builder.Name("", "SampleMenuWatch").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("panel", &W::panel).Field("frames", &W::frames).Field("showFrame", &W::showFrame);
    builder.Field("hudHidden", &W::hudHidden).Field("hudShownAgain", &W::hudShownAgain);
    builder.Method("Awake", &W::Awake).Method("Update", &W::Update).Method("OnDestroy", &W::OnDestroy);
    builder.Implements<EventListener>(&kSampleMenuWatchAsListener);
}

void AddSampleMenuClasses(mr::AssemblyBuilder& assembly) { assembly.Add<SampleMenuWatch>(); }
