/*
 * Runs a notice panel that fades in with a message, fits its background to the text and fades out
 * again. Requests arrive as hub events through HandleEvent, or from Start on a level's first
 * visit, and both paths schedule the fit and the hide by method name. Hide is the common end for
 * the timer, the hide event and a set actor flag. Awake and EnsureInstance share one static
 * instance slot, which Current reads with a liveness check.
 */
#include "Game/UI/Bubbles/PopupPanel.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/Localization.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Story/ActorFlag.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "UI/Graphics/Image.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using System::Collections::Generic::List;
using qe::Vector3;

const char* const kPopupPanelPrefabPath = "PopupPanel";
const char* const kPopupMarkerPrefabPath = "GuideMarker";
// Used both to register the method and to invoke it, so the scheduled name and the registered name
// stay the same. The hide name below works the same way.
const char* const kPopupFitMethod = "FitToText";
const char* const kPopupHideMethod = "HideDelayed";

namespace
{
struct PopupPanelStatics
{
    PopupPanel* instance;
    // Built on the first GetEventTypes call and kept for later ones.
    List<ManagedString*>* types;
};

PopupPanelStatics& Statics() { return mr::StaticsOf<PopupPanel, PopupPanelStatics>(); }

// Entries follow the member order of EventListenerVTable. Both functions are static and take the
// panel as an explicit first argument.
const EventListenerVTable kPopupAsListener = {&PopupPanel::HandleEvent, &PopupPanel::GetEventTypes};

bool PopupLive(qe::Object* object) { return tweensupport::IsAlive(object); }

// Compares the text of the type, not the string object. A null event or a null type matches
// nothing, so HandleEvent ignores it.
bool EventIs(GameEvent* event, const char* type)
{
    return event != nullptr && event->type != nullptr && mr::StringToUtf8(event->type) == type;
}

// Changes input only; the alpha is left to the fades, so callers that show or hide the panel must
// do both.
void SetInput(qe::CanvasGroup* group, bool on)
{
    group->set_interactable(Bool::From(on));
    group->set_blocksRaycasts(Bool::From(on));
}

void FadePanel(PopupPanel* panel, bool show, float seconds)
{
    panel->StartCoroutine(FadeUtil::FadeCanvasGroup(panel->panelGroup, Bool::From(show), Bool::From(false), seconds, 1.0f));
}
}  // namespace

PopupPanel* PopupPanel::Current()
{
    PopupPanel* instance = Statics().instance;
    return PopupLive(instance) ? instance : nullptr;
}

void PopupPanel::EnsureInstance()
{
    if (Current() != nullptr)
        return;
    // Cleared before loading, so a missing prefab leaves null instead of a destroyed panel.
    Statics().instance = nullptr;
    qe::GameObject* prefab = ResourceCache::Instance()->Load(mr::StringFromUtf8(kPopupPanelPrefabPath), Bool::From(true));
    if (!PopupLive(prefab))
        return;
    qe::GameObject* made = qe::Object::Instantiate<qe::GameObject>(prefab);
    PopupPanel* panel = PopupLive(made) ? made->GetComponent<PopupPanel>() : nullptr;
    // A prefab without a PopupPanel component also ends as null here.
    Statics().instance = PopupLive(panel) ? panel : nullptr;
}

// Lets Current find a panel that EnsureInstance did not make. The latest panel to wake takes the
// slot.
void PopupPanel::Awake() { Statics().instance = this; }

void PopupPanel::Start()
{
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    mr::CheckNull(label)->SetFontSize(kPopupFontSize);
    qe::CanvasGroup* group = mr::CheckNull(panelGroup);
    // The hidden state is set before the first-visit check, because ShowOnFirstVisit turns input
    // back on and starts a fade in. Reversed, these lines would undo that.
    group->set_alpha(0.0f);
    SetInput(group, false);
    if (showOnFirstVisit.IsTrue())
        ShowOnFirstVisit();
    // Affects only the marker field; markers just spawned on the anchor points stay visible.
    HideMarker();
    qe::Canvas* canvas = group->get_gameObject()->GetComponent<qe::Canvas>();
    if (PopupLive(canvas))
        canvas->set_worldCamera(ComponentRefs2::GetCamera());
}

void PopupPanel::OnDisable() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

// Sets no text, so the label shows what it already holds. The hide timer fires at 2.0 s and its
// fade takes 0.5 s, so the panel is gone at about 2.5 s.
void PopupPanel::ShowOnFirstVisit()
{
    if (!LevelStateManager::Instance()->firstVisit.IsTrue())
        return;
    SetInput(mr::CheckNull(panelGroup), true);
    FadePanel(this, true, kPopupFirstVisitShowSeconds);
    Invoke(mr::StringFromUtf8(kPopupFitMethod), kPopupFitDelay);
    spawnedMarkers = mr::New<List<ManagedObject*>>();
    // A null anchor array counts as empty: the panel still shows and hides, without spawned
    // markers.
    const int32_t count = anchorPoints != nullptr ? anchorPoints->length : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        qe::Transform* anchor = anchorPoints->Get(i);
        qe::GameObject* prefab = ResourceCache::Instance()->Load(mr::StringFromUtf8(kPopupMarkerPrefabPath), Bool::From(true));
        if (!PopupLive(prefab))
            continue;
        qe::GameObject* made = qe::Object::Instantiate<qe::GameObject>(prefab);
        if (!PopupLive(made))
            continue;
        made->get_transform()->SetParentProperty(anchor);
        // Done after parenting, so the zero offset is measured from the anchor and the marker sits
        // exactly on it.
        made->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
        spawnedMarkers->Add(made);
    }
    Invoke(mr::StringFromUtf8(kPopupHideMethod), kPopupHideDelay);
}

// The text is set before the fit is scheduled, so FitToText measures the new message. That fit
// comes 0.1 s into the 0.8 s fade.
void PopupPanel::ShowMessage(ManagedString* key, Bool timed)
{
    mr::CheckNull(label)->SetText(Localization::GetText(key));
    SetInput(mr::CheckNull(panelGroup), true);
    FadePanel(this, true, kPopupShowSeconds);
    Invoke(mr::StringFromUtf8(kPopupFitMethod), kPopupFitDelay);
    if (timed.IsTrue())
        Invoke(mr::StringFromUtf8(kPopupHideMethod), kPopupHideDelay);
}

// The label's x plus its width is always 290, so longer text starts further left. A width of 300
// gives a background 560 wide and the label at x -10; the background keeps its height.
void PopupPanel::FitToText()
{
    qe::UI::Text* text = mr::CheckNull(label);
    text->RefreshLayoutNow();
    const float width = text->GetRectTransform()->get_sizeDelta().x;
    qe::RectTransform* back = mr::CheckNull(background)->GetRectTransform();
    back->set_sizeDelta(qe::Vector2(width + kPopupMargin, back->get_sizeDelta().y));
    text->get_transform()->set_localPosition(Vector3(kPopupLabelEdge - width, 0.0f, 0.0f));
}

void PopupPanel::Hide()
{
    qe::CanvasGroup* group = mr::CheckNull(panelGroup);
    SetInput(group, false);
    if (group->get_alpha() > 0.1f)
        FadePanel(this, false, kPopupHideSeconds);
    // Null until a first visit has spawned markers. The list is not emptied afterwards, so the
    // liveness check skips markers destroyed by an earlier Hide.
    if (spawnedMarkers != nullptr)
        for (int32_t i = 0; i < spawnedMarkers->get_Count(); ++i)
        {
            qe::Object* spawned = mr::As<qe::Object>(spawnedMarkers->get_Item(i));
            if (PopupLive(spawned))
                qe::Object::Destroy(spawned);
        }
    EventHub::Instance()->Send(mr::StringFromUtf8(uievent::PopupHidden));
    // When an event or a flag hides the panel early, a pending timer would otherwise call Hide
    // again and post PopupHidden a second time.
    CancelInvoke(mr::StringFromUtf8(kPopupHideMethod));
    HideMarker();
}

void PopupPanel::ShowMarker()
{
    if (!PopupLive(marker))
        return;
    marker->SetActive(Bool::From(true));
    // The position is copied once, so the marker does not follow a moving target. Without a live
    // target it appears where it already is.
    if (PopupLive(markerTarget))
        marker->get_transform()->set_position(markerTarget->get_transform()->get_position());
}

void PopupPanel::HideMarker()
{
    if (PopupLive(marker))
        marker->SetActive(Bool::From(false));
}

void PopupPanel::OnActorFlag(ManagedObject* argument)
{
    ActorFlag* flag = mr::As<ActorFlag>(argument);
    if (flag != nullptr && flag->IsSet().IsTrue())
        Hide();
}

// Callers share the one cached list, so it must not be modified. Its three types match the
// branches of HandleEvent; a new event needs an entry in both.
List<ManagedString*>* PopupPanel::GetEventTypes(ManagedObject*)
{
    List<ManagedString*>*& types = Statics().types;
    if (types == nullptr)
        types = EventTypeList({uievent::PopupMessage, uievent::PopupMessageHeld, uievent::HidePopup});
    return types;
}

void PopupPanel::HandleEvent(ManagedObject* self, GameEvent* event)
{
    // The cast is unchecked and relies on this table being registered for PopupPanel alone.
    PopupPanel* panel = static_cast<PopupPanel*>(self);
    if (EventIs(event, uievent::PopupMessage))
        panel->ShowMessage(event->argument, Bool::From(true));
    else if (EventIs(event, uievent::PopupMessageHeld))
        panel->ShowMessage(event->argument, Bool::From(false));
    else if (EventIs(event, uievent::HidePopup))
        panel->Hide();
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(PopupPanel)
{
    using namespace gamecore;
    typedef PopupPanel P;
    builder.Name("", "PopupPanel").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("panelGroup", &P::panelGroup, kFieldAttrPublic).Field("background", &P::background, kFieldAttrPublic);
    builder.Field("label", &P::label, kFieldAttrPublic).Field("marker", &P::marker, kFieldAttrPublic);
    builder.Field("markerTarget", &P::markerTarget, kFieldAttrPublic).Field("showOnFirstVisit", &P::showOnFirstVisit, kFieldAttrPublic);
    builder.Field("anchorPoints", &P::anchorPoints, kFieldAttrPublic).Field("spawnedMarkers", &P::spawnedMarkers);
    builder.Statics<PopupPanelStatics>();
    builder.StaticField("instance", &PopupPanelStatics::instance).StaticField("types", &PopupPanelStatics::types);
    builder.Implements<EventListener>(&kPopupAsListener);
    builder.Method("Current", &P::Current, kGamePublic).Method("EnsureInstance", &P::EnsureInstance, kGamePublic);
    builder.Method("Awake", &P::Awake, kGamePrivate).Method("Start", &P::Start, kGamePrivate);
    builder.Method("OnDisable", &P::OnDisable, kGamePrivate).Method("ShowOnFirstVisit", &P::ShowOnFirstVisit, kGamePrivate);
    builder.Method("ShowMessage", &P::ShowMessage, kGamePrivate).Method(kPopupFitMethod, &P::FitToText, kGamePublic);
    builder.Method("Hide", &P::Hide, kGamePublic).Method(kPopupHideMethod, &P::HideDelayed, kGamePublic);
    builder.Method("ShowMarker", &P::ShowMarker, kGamePublic).Method("HideMarker", &P::HideMarker, kGamePrivate);
    builder.Method("OnActorFlag", &P::OnActorFlag, kGamePublic);
    // Registers the same handler under a second name, so the world message reaches it as well as a
    // call by its own name.
    builder.Method(WorldMessage("ActorFlagChanged"), &P::OnActorFlag, kGamePublic);
}

void AddPopupPanelClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<PopupPanel>();
}
