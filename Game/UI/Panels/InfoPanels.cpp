/*
 * Shows and hides a level's information panels, puts questions with a yes or no answer, and counts
 * down a text timer. The two info panels hide at Start, pass the MayShow test before each showing
 * and share helpers that fade the group and handle the decoration anchors; closing them posts
 * events that bring the HUD back. A question's request is stored by Setup and answered through
 * Confirm or Cancel. The ticker is started by SetTime, rewrites its text when the whole second
 * changes, and ends by sending a message and disabling itself.
 */
#include "Game/UI/Panels/InfoPanels.h"

#include <cmath>
#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Props/ComponentUtil.h"
#include "Game/World/Story/HeroTriggers.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using System::Collections::Generic::List;

const char* const kPanelDecorationPrefab = "PanelDecoration";
const char* const kTickerClockFormat = "{0:D2}:{1:D2}:{2:D2}";
const char* const kTickerDayFormat = "{0}d {1:D2}h {2:D2}m";

namespace
{
// The event hub calls a PausePanel through these two functions, which take the object as an
// argument instead of being ordinary methods.
const EventListenerVTable kPausePanelAsListener = {&PausePanel::HandleEvent, &PausePanel::GetEventTypes};

// Holds one event type list for all PausePanels; GetEventTypes fills it on first use.
struct InfoPanelStatics
{
    List<ManagedString*>* pauseTypes;
};

bool PanelAlive(qe::Object* object) { return tweensupport::IsAlive(object); }

void PanelPost(const char* type) { EventHub::Instance()->Send(mr::StringFromUtf8(type)); }

// Shown only while enabled for the level, on its first visit and not after
// a restart.
bool MayShow(Bool enabledForLevel)
{
    LevelStateManager* state = LevelStateManager::Instance();
    return enabledForLevel.IsTrue() && state->firstVisit.IsTrue() && !state->IsRestart().IsTrue();
}

// Used by both info panels after they have passed MayShow. Only Close posts the ShowHud that
// answers the HideHud sent here; a plain Hide does not.
void ShowPanelObject(qe::MonoBehaviour* host, qe::GameObject* panelObject, List<ManagedObject*>* anchors)
{
    PanelPost(uievent::HideHud);
    qe::GameObject* panel = mr::CheckNull(panelObject);
    panel->SetActive(Bool::From(true));
    // The group is optional: without one the panel simply appears, with no fade.
    if (qe::CanvasGroup* group = panel->GetComponent<qe::CanvasGroup>(); PanelAlive(group))
    {
        group->set_interactable(Bool::From(true));
        group->set_blocksRaycasts(Bool::From(true));
        // The fade runs on the host, so a StopAllCoroutines on the host ends it too; callers have
        // to stop older coroutines before they call this.
        host->StartCoroutine(FadeUtil::FadeCanvasGroup(group, Bool::From(true), Bool::From(false), kInfoPanelFadeSeconds, 1.0f));
    }
    const int32_t count = anchors != nullptr ? anchors->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // A null anchor is not accepted here, whereas HidePanelObject skips anchors that are gone.
        auto* anchor = mr::CheckNull(mr::As<qe::Transform>(anchors->get_Item(i)));
        qe::GameObject* prefab = ResourceCache::Instance()->Load(mr::StringFromUtf8(kPanelDecorationPrefab), Bool::From(true));
        // Tested before Instantiate, so that a prefab that did not load raises a managed
        // ArgumentException with this message.
        if (prefab == nullptr)
            mr::RaiseNamed("System", "ArgumentException", "The Object you want to instantiate is null.");
        auto* made = mr::As<qe::GameObject>(qe::Object::Instantiate(prefab));
        anchor->get_gameObject()->SetActive(Bool::From(true));
        // The parent is set first because the local position is relative to it; zero then puts the
        // decoration exactly on its anchor.
        made->get_transform()->SetParentProperty(anchor);
        made->get_transform()->set_localPosition(qe::Vector3(0.0f, 0.0f, 0.0f));
    }
}

// With a fade and a live group, this leaves the panel object active and lets the alpha run down.
// Otherwise the object is deactivated at once. The anchors are switched off immediately in both
// cases, so decorations do not fade with the panel.
void HidePanelObject(qe::MonoBehaviour* host, qe::GameObject* panelObject, List<ManagedObject*>* anchors, bool fade)
{
    qe::GameObject* panel = mr::CheckNull(panelObject);
    qe::CanvasGroup* group = panel->GetComponent<qe::CanvasGroup>();
    if (fade && PanelAlive(group))
    {
        // Input is cut off before the fade begins, so a panel on its way out no longer takes
        // clicks.
        group->set_interactable(Bool::From(false));
        group->set_blocksRaycasts(Bool::From(false));
        host->StartCoroutine(FadeUtil::FadeCanvasGroup(group, Bool::From(false), Bool::From(false), kInfoPanelFadeSeconds, 1.0f));
    }
    else
        panel->SetActive(Bool::From(false));
    const int32_t count = anchors != nullptr ? anchors->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (auto* anchor = mr::As<qe::Transform>(anchors->get_Item(i)); PanelAlive(anchor))
            anchor->get_gameObject()->SetActive(Bool::From(false));
    }
}

// A level trigger's message: the hero's motor stopped when the collider
// that entered the trigger carries the hero.
void StopHeroOfTrigger(ManagedObject* sender)
{
    // The chain goes from sender to trigger, to its last collider, to a Hero on that collider's
    // object. Each link is tested, and a missing one leaves the motor running without an error.
    auto* trigger = mr::As<DelayedMessageTrigger>(sender);
    if (!PanelAlive(trigger))
        return;
    qe::Collider2D* other = trigger->GetLastCollider();
    if (!PanelAlive(other))
        return;
    if (Hero* hero = other->get_gameObject()->GetComponent<Hero>(); PanelAlive(hero))
        hero->StopMotor();
}

// Delegates bind to free functions that receive the panel first; the object passed along with the
// click is not used.
void MenuPanelCloseClicked(MenuPanel* panel, qe::GameObject*) { panel->Close(); }
void MenuPanelAllowClose(MenuPanel* panel) { panel->AllowClose(); }

// Pads to at least two digits and keeps the sign outside the padding: 5 gives 05, 123 stays 123,
// and -5 gives -05.
std::string Padded(int32_t value)
{
    std::string text = std::to_string(value < 0 ? -value : value);
    if (text.size() < 2)
        text.insert(0, 2 - text.size(), '0');
    return value < 0 ? "-" + text : text;
}
}  // namespace

// --- PausePanel ---

void PausePanel::Construct(ManagedObject* self)
{
    PausePanel* panel = static_cast<PausePanel*>(self);
    panel->showAtStart = Bool::From(true);
    panel->enabledForLevel = Bool::From(true);
}

void PausePanel::Start()
{
    // After a restart the flag is cleared for the rest of this component's life unless something
    // sets it again.
    if (LevelStateManager::Instance()->IsRestart().IsTrue())
        enabledForLevel = Bool::From(false);
    // Hiding comes first and without a fade, so a panel left visible in the scene does not show
    // when MayShow refuses it. In the other order it would undo the Show below.
    Hide(Bool::From(false));
    if (showAtStart.IsTrue())
        Show();
    else
    {
        // Only a panel that does not try to show at start waits for an event. The listening flag
        // records this for OnDisable.
        EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
        listening = Bool::From(true);
    }
}

void PausePanel::OnDisable()
{
    // Removes only what Start added, and the cleared flag makes a second disable do nothing.
    if (!listening.IsTrue())
        return;
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
    listening = Bool::From(false);
}

void PausePanel::Show()
{
    if (!MayShow(enabledForLevel))
        return;
    ShowPanelObject(this, panelObject, decorationAnchors);
}

void PausePanel::Hide(Bool fade) { HidePanelObject(this, panelObject, decorationAnchors, fade.IsTrue()); }

void PausePanel::Close()
{
    // The fade runs while the events go out, so listeners of InfoPanelClosed hear of it before the
    // panel has faded away.
    Hide(Bool::From(true));
    PanelPost(uievent::ShowHud);
    PanelPost(uievent::InfoPanelClosed);
}

void PausePanel::OnTriggered(ManagedObject* sender)
{
    // Show makes the same test, but it is needed here as well: without it a panel that may not
    // show would still stop the hero.
    if (!MayShow(enabledForLevel))
        return;
    StopHeroOfTrigger(sender);
    Show();
}

List<ManagedString*>* PausePanel::GetEventTypes(ManagedObject*)
{
    // The reference is to the static itself, so the list is built once and each later call returns
    // the same object, not a copy.
    List<ManagedString*>*& types = mr::StaticsOf<PausePanel, InfoPanelStatics>().pauseTypes;
    if (types == nullptr)
    {
        types = mr::New<List<ManagedString*>>();
        types->Add(mr::StringFromUtf8(uievent::ShowInfoPanel));
    }
    return types;
}

void PausePanel::HandleEvent(ManagedObject* self, GameEvent* event)
{
    PausePanel* panel = static_cast<PausePanel*>(self);
    // Event types are compared by their text, and an event without a type is ignored.
    if (event == nullptr || event->type == nullptr || mr::StringToUtf8(event->type) != uievent::ShowInfoPanel)
        return;
    // A panel without an id counts as having empty text for one. It can match an event whose
    // argument is empty, but an event with no argument at all matches no panel.
    const std::string id = panel->panelId != nullptr ? mr::StringToUtf8(panel->panelId) : std::string();
    if (event->argument != nullptr && mr::StringToUtf8(event->argument) == id)
        panel->Show();
}

// --- MenuPanel ---

void MenuPanel::Construct(ManagedObject* self)
{
    MenuPanel* panel = static_cast<MenuPanel*>(self);
    panel->showAtStart = Bool::From(true);
    panel->closeDelay = kMenuPanelCloseDelay;
    panel->enabledForLevel = Bool::From(true);
}

void MenuPanel::Start()
{
    // The close button needs a relay component on its own object; its callback is bound to this
    // panel and leads to Close.
    ComponentUtil* relay = ComponentUtil::Get(mr::CheckNull(closeButton)->get_gameObject());
    relay->handler1Callback = mr::DelegateFromFunction<GameObjectCallback>(this, &MenuPanelCloseClicked);
    if (LevelStateManager::Instance()->IsRestart().IsTrue())
        enabledForLevel = Bool::From(false);
    // As in PausePanel, hiding has to come before the possible Show.
    Hide(Bool::From(false));
    if (showAtStart.IsTrue())
        Show();
}

void MenuPanel::Show()
{
    if (!MayShow(enabledForLevel))
        return;
    // Closing is locked at each showing until closeDelay has passed and AllowClose is called.
    closeAllowed = Bool::From(false);
    // Stops an earlier delay, which could otherwise unlock this showing too soon, and an earlier
    // fade on the same group. It must come before the two coroutines started below, or it would
    // end them as well.
    StopAllCoroutines();
    StartCoroutine(CoroutineHelpers::DelayedAction(this, mr::DelegateFromFunction<GameAction>(this, &MenuPanelAllowClose), closeDelay));
    ShowPanelObject(this, panelObject, decorationAnchors);
}

void MenuPanel::Hide(Bool fade) { HidePanelObject(this, panelObject, decorationAnchors, fade.IsTrue()); }

void MenuPanel::Close()
{
    // A click during the delay is dropped, not remembered: the panel stays open until the next
    // one.
    if (!closeAllowed.IsTrue())
        return;
    Hide(Bool::From(true));
    PanelPost(uievent::ShowHud);
    PanelPost(uievent::InfoPanelClosed);
}

void MenuPanel::OnTriggered(ManagedObject* sender)
{
    // Tested before the hero is stopped, as in PausePanel.
    if (!MayShow(enabledForLevel))
        return;
    StopHeroOfTrigger(sender);
    Show();
}

// --- SlidePanel ---

SlidePanelCallback* SlidePanelCallback::New(ManagedString* message, int32_t buttons, SlidePanelAnswer* answer)
{
    SlidePanelCallback* made = mr::New<SlidePanelCallback>();
    made->message = message;
    made->buttons = buttons;
    made->answer = answer;
    return made;
}

// Takes over a question: stores the request for Confirm and Cancel, then sets the text and the
// buttons. A null value changes nothing, so the previous question stays in place. It does not make
// the panel visible; Show does that.
void SlidePanel::Setup(SlidePanelCallback* value)
{
    if (value == nullptr)
        return;
    request = value;
    mr::CheckNull(messageText)->SetText(value->message);
    // Bit 1 stands for the confirm button and bit 2 for cancel, so 1 shows confirm alone, 2 cancel
    // alone, 3 both and 0 neither.
    const bool first = (value->buttons & 1) != 0, second = (value->buttons & 2) != 0;
    mr::CheckNull(confirmButton)->get_gameObject()->SetActive(Bool::From(first));
    mr::CheckNull(cancelButton)->get_gameObject()->SetActive(Bool::From(second));
    if (!second)
    {
        // With no cancel button beside it, confirm moves to local x 0; y and z are kept.
        qe::Transform* transform = confirmButton->get_transform();
        qe::Vector3 at = transform->get_localPosition();
        at.x = 0.0f;
        transform->set_localPosition(at);
    }
}

void SlidePanel::Show()
{
    // Ends a running fade from Hide, so that two fades do not pull the same alpha in opposite
    // directions.
    StopAllCoroutines();
    StartCoroutine(FadeUtil::FadeCanvasGroup(mr::CheckNull(group), Bool::From(true), Bool::From(false), kInfoPanelFadeSeconds, 1.0f));
    // Takes effect at once, so the panel catches clicks from the start of its fade. The group was
    // null-checked in the line above.
    group->set_blocksRaycasts(Bool::From(true));
}

void SlidePanel::Hide()
{
    StopAllCoroutines();
    StartCoroutine(FadeUtil::FadeCanvasGroup(mr::CheckNull(group), Bool::From(false), Bool::From(false), kInfoPanelFadeSeconds, 1.0f));
    // Clicks pass through as soon as hiding begins, not when the fade is done.
    group->set_blocksRaycasts(Bool::From(false));
}

void SlidePanel::Confirm()
{
    // Only reports the answer: true here, false from Cancel. The panel is not hidden by either,
    // and a request without an answer delegate is accepted silently.
    if (request != nullptr && request->answer != nullptr)
        request->answer->Invoke(Bool::From(true));
}

void SlidePanel::Cancel()
{
    if (request != nullptr && request->answer != nullptr)
        request->answer->Invoke(Bool::From(false));
}

// --- RealtimeTicker ---

void RealtimeTicker::Construct(ManagedObject* self)
{
    RealtimeTicker* ticker = static_cast<RealtimeTicker*>(self);
    // Negative seconds keep Update idle until SetTime. A shownValue of -1 differs from any counted
    // value, so the first one is written, and a warnBelow under 1 turns the prefix off.
    ticker->seconds = -1.0f;
    ticker->shownValue = -1;
    ticker->warnBelow = -1;
    ticker->useRealtime = Bool::From(true);
}

void RealtimeTicker::SetTime(float value)
{
    seconds = value;
    // Forces a rewrite even when the new count starts on the second that is already shown.
    shownValue = -1;
    startTime = qe::Time::get_realtimeSinceStartup();
    // A value of 0 or less just switches the ticker off; the message is not sent, because only
    // Update reaches Finish.
    set_enabled(Bool::From(value > 0.0f));
}

void RealtimeTicker::Update()
{
    // Nothing is counted before a duration is set.
    if (!(seconds > 0.0f))
        return;
    float left;
    // In realtime mode seconds keeps the full duration and the clock gives the rest. In the other
    // mode seconds itself is used up by the frame times, so the field then means the time left.
    if (useRealtime.IsTrue())
    {
        const float now = qe::Time::get_realtimeSinceStartup();
        // The comparison is strict: at exactly the end nothing is left, 0 is shown, and Finish
        // follows on a later frame.
        if (startTime + seconds < now)
        {
            Finish();
            return;
        }
        left = seconds - now + startTime;
    }
    else
    {
        seconds -= qe::Time::get_deltaTime();
        if (seconds <= 0.0f)
        {
            Finish();
            return;
        }
        left = seconds;
    }
    // The fraction is dropped, so 9.98 s left reads 9, and the last second reads 0. Comparing
    // whole seconds spares building the same text every frame.
    const int32_t value = static_cast<int32_t>(std::trunc(left));
    if (value == shownValue)
        return;
    shownValue = value;
    ShowValue(value);
}

void RealtimeTicker::Finish()
{
    // Target and message are both optional, and a target without a matching method is tolerated.
    if (PanelAlive(messageTarget) && messageName != nullptr && !mr::StringToUtf8(messageName).empty())
        messageTarget->SendMessage(messageName, qe::SendMessageOptions::DontRequireReceiver);
    // Needed so that the message goes out once: in realtime mode seconds stays above 0, and Update
    // would otherwise finish again every frame.
    set_enabled(Bool::From(false));
}

void RealtimeTicker::ShowValue(int32_t value)
{
    ManagedString* formatted = FormatValue(format, value);
    // An unknown format leaves the text as it was.
    if (formatted == nullptr)
        return;
    qe::UI::Text* text = get_gameObject()->GetComponent<qe::UI::Text>();
    if (!PanelAlive(text))
        return;
    // With warnBelow at 10, a value of 9 gets the prefix and 10 does not.
    const bool warn = warnBelow >= 1 && value < warnBelow && warnPrefix != nullptr;
    const std::string prefix = warn ? mr::StringToUtf8(warnPrefix) : std::string();
    text->SetText(mr::StringFromUtf8((prefix + mr::StringToUtf8(formatted)).c_str()));
}

ManagedString* RealtimeTicker::FormatValue(int32_t format, int32_t value)
{
    // Hours are taken within the day. For 90061 that is 25 - 24 = 1 hour, with 1 minute and 1
    // second: format 1 gives 01:01:01, without the day, and format 2 gives 1d 01h 01m.
    const int32_t hours = value / 3600 - (value / 86400) * 24;
    const int32_t minutes = (value % 3600) / 60;
    std::string text;
    switch (format)
    {
    case 0:
        text = std::to_string(value);
        break;
    case 1:
        text = Padded(hours) + ":" + Padded(minutes) + ":" + Padded(value % 60);
        break;
    case 2:
        text = std::to_string(value / 86400) + "d " + Padded(hours) + "h " + Padded(minutes) + "m";
        break;
    default:
        return nullptr;
    }
    return mr::StringFromUtf8(text.c_str());
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(PausePanel)
{
    using namespace gamecore;
    typedef PausePanel P;
    builder.Name("", "PausePanel").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&P::Construct);
    builder.Field("showAtStart", &P::showAtStart, kFieldAttrPublic).Field("panelObject", &P::panelObject, kFieldAttrPublic);
    builder.Field("decorationAnchors", &P::decorationAnchors, kFieldAttrPublic).Field("panelId", &P::panelId, kFieldAttrPublic);
    builder.Field("enabledForLevel", &P::enabledForLevel, kFieldAttrPublic).Field("listening", &P::listening);
    builder.Statics<InfoPanelStatics>();
    builder.StaticField("pauseTypes", &InfoPanelStatics::pauseTypes);
    // Ties the listener interface to the table at the top; the casts to EventListener in Start and
    // OnDisable rely on it.
    builder.Implements<EventListener>(&kPausePanelAsListener);
    builder.Method("Start", &P::Start, kGamePrivate).Method("OnDisable", &P::OnDisable, kGamePrivate);
    builder.Method("Show", &P::Show, kGamePublic).Method("Hide", &P::Hide, kGamePublic).Method("Close", &P::Close, kGamePublic);
    builder.Method("OnTriggered", &P::OnTriggered, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(MenuPanel)
{
    using namespace gamecore;
    typedef MenuPanel P;
    builder.Name("", "MenuPanel").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&P::Construct);
    builder.Field("showAtStart", &P::showAtStart, kFieldAttrPublic).Field("closeButton", &P::closeButton, kFieldAttrPublic);
    builder.Field("panelObject", &P::panelObject, kFieldAttrPublic).Field("closeDelay", &P::closeDelay, kFieldAttrPublic);
    builder.Field("decorationAnchors", &P::decorationAnchors, kFieldAttrPublic).Field("closeAllowed", &P::closeAllowed);
    builder.Field("enabledForLevel", &P::enabledForLevel, kFieldAttrPublic);
    builder.Method("Start", &P::Start, kGamePrivate).Method("Show", &P::Show, kGamePublic).Method("Hide", &P::Hide, kGamePublic);
    // AllowClose is registered too, although the delay reaches it through a delegate to a free
    // function.
    builder.Method("Close", &P::Close, kGamePublic).Method("AllowClose", &P::AllowClose, kGamePublic);
    builder.Method("OnTriggered", &P::OnTriggered, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(SlidePanelAnswer)
{
    mr::DescribeDelegate(builder, "", "SlidePanelAnswer");
}

QUARN_DEFINE_MANAGED_TYPE(SlidePanelCallback)
{
    using namespace gamecore;
    typedef SlidePanelCallback C;
    // A plain data object without a component base or a constructor of its own; New fills in its
    // three fields.
    builder.Name("", "SlidePanelCallback").Attributes(kGameClass);
    builder.Field("buttons", &C::buttons, kFieldAttrPublic).Field("message", &C::message, kFieldAttrPublic);
    builder.Field("answer", &C::answer, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(SlidePanel)
{
    using namespace gamecore;
    typedef SlidePanel P;
    builder.Name("", "SlidePanel").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("group", &P::group, kFieldAttrPublic).Field("messageText", &P::messageText, kFieldAttrPublic);
    builder.Field("confirmButton", &P::confirmButton, kFieldAttrPublic).Field("cancelButton", &P::cancelButton, kFieldAttrPublic);
    builder.Field("request", &P::request);
    builder.Method("Setup", &P::Setup, kGamePublic).Method("Show", &P::Show, kGamePublic).Method("Hide", &P::Hide, kGamePublic);
    builder.Method("Confirm", &P::Confirm, kGamePublic).Method("Cancel", &P::Cancel, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(RealtimeTicker)
{
    using namespace gamecore;
    typedef RealtimeTicker T;
    builder.Name("", "RealtimeTicker").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&T::Construct);
    builder.Field("format", &T::format, kFieldAttrPublic).Field("seconds", &T::seconds, kFieldAttrPublic);
    builder.Field("shownValue", &T::shownValue, kFieldAttrPublic).Field("startTime", &T::startTime, kFieldAttrPublic);
    builder.Field("messageTarget", &T::messageTarget, kFieldAttrPublic).Field("messageName", &T::messageName, kFieldAttrPublic);
    builder.Field("warnBelow", &T::warnBelow, kFieldAttrPublic).Field("warnPrefix", &T::warnPrefix, kFieldAttrPublic);
    builder.Field("useRealtime", &T::useRealtime, kFieldAttrPublic);
    builder.Method("GetSeconds", &T::GetSeconds, kGamePublic).Method("SetTime", &T::SetTime, kGamePublic);
    // Finish, ShowValue and FormatValue are not registered by name; in this code they are reached
    // from Update.
    builder.Method("Update", &T::Update, kGamePrivate);
}

void AddInfoPanelClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<PausePanel>();
    assembly.Add<MenuPanel>();
    // The delegate and the request class are registered along with the panels because SlidePanel's
    // request holds the one and, through it, the other.
    assembly.Add<SlidePanelAnswer>();
    assembly.Add<SlidePanelCallback>();
    assembly.Add<SlidePanel>();
    assembly.Add<RealtimeTicker>();
}
