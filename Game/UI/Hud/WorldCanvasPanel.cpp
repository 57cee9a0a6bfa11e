/*
 * Keeps one fading panel, built from a prefab on first demand and remembered in the class's
 * managed statics. ShowPanel finds or builds it and starts the fade in; a click on the close area
 * or a key-up event carrying 27 leads to Hide. RequestClose takes the event path, so it works only
 * while the panel is registered with the EventHub, from OnEnable to OnDisable.
 */
#include "Game/UI/Hud/WorldCanvasPanel.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Props/ComponentUtil.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace qe = QuarnEngine;
using System::Collections::Generic::List;

const char* const kWorldPanelPrefabPath = "WorldCanvasPanel";

namespace
{
const int32_t kEscapeKey = 27;

// Both entries are static functions, so HandleEvent gets the panel as its self argument and casts
// it back.
const EventListenerVTable kPanelAsListener = {&WorldCanvasPanel::HandleEvent, &WorldCanvasPanel::GetEventTypes};

struct WorldCanvasPanelStatics
{
    WorldCanvasPanel* instance;
    List<ManagedString*>* eventTypes;
};

WorldCanvasPanelStatics& PanelStatics() { return mr::StaticsOf<WorldCanvasPanel, WorldCanvasPanelStatics>(); }

void PanelCloseClicked(WorldCanvasPanel* panel, qe::GameObject*) { panel->Hide(); }
}  // namespace

WorldCanvasPanel* WorldCanvasPanel::GetInstance()
{
    // A destroyed panel can leave a non-null pointer here, so it is reported as nullptr and
    // callers need just one test.
    WorldCanvasPanel* instance = PanelStatics().instance;
    return tweensupport::IsAlive(instance) ? instance : nullptr;
}

void WorldCanvasPanel::ShowPanel()
{
    if (GetInstance() == nullptr)
    {
        // Drops a reference to a dead panel first, so a failed load leaves null behind and the
        // next call tries again.
        PanelStatics().instance = nullptr;
        qe::GameObject* prefab = ResourceCache::Instance()->Load(mr::StringFromUtf8(kWorldPanelPrefabPath), Bool::From(true));
        if (prefab != nullptr)
        {
            auto* made = mr::As<qe::GameObject>(qe::Object::Instantiate(prefab));
            if (made != nullptr)
                PanelStatics().instance = made->GetComponent<WorldCanvasPanel>();
        }
    }
    // Asks again because the load, the cast or the component lookup may have come back empty; then
    // nothing is shown.
    if (WorldCanvasPanel* instance = GetInstance())
        instance->Show();
}

void WorldCanvasPanel::RequestClose()
{
    // Boxed as an int32, which HandleEvent reads back through ConvertToInt; a panel that is not
    // shown ignores it.
    int32_t key = kEscapeKey;
    EventHub::Instance()->SendWithData(mr::StringFromUtf8(uievent::KeyUp), mr::ValueBox(mr::ClassOf<int32_t>(), &key));
}

void WorldCanvasPanel::Start()
{
    // The Canvas must sit on the same object as panelGroup, or CheckNull on the next line trips.
    qe::Canvas* canvas = mr::CheckNull(panelGroup)->get_gameObject()->GetComponent<qe::Canvas>();
    mr::CheckNull(canvas)->set_worldCamera(ComponentRefs2::GetCamera());
    ComponentUtil* relay = ComponentUtil::Get(mr::CheckNull(closeArea)->get_gameObject());
    relay->handler1Callback = mr::DelegateFromFunction<GameObjectCallback>(this, &PanelCloseClicked);
}

void WorldCanvasPanel::OnEnable() { EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this)); }

void WorldCanvasPanel::OnDisable() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

// A show or hide ends the fade that runs (a second show fades in from 0).
void WorldCanvasPanel::Show()
{
    StopAllCoroutines();
    StartCoroutine(FadeUtil::FadeCanvasGroup(panelGroup, Bool::From(true), Bool::From(false), kWorldPanelFadeSeconds, 1.0f));
    // Set at once, not at the end of the fade, so the panel takes clicks while it is still fading
    // in.
    mr::CheckNull(panelGroup)->set_blocksRaycasts(Bool::From(true));
    shown = Bool::From(true);
}

void WorldCanvasPanel::Hide()
{
    StopAllCoroutines();
    StartCoroutine(FadeUtil::FadeCanvasGroup(panelGroup, Bool::From(false), Bool::From(false), kWorldPanelFadeSeconds, 1.0f));
    mr::CheckNull(panelGroup)->set_blocksRaycasts(Bool::From(false));
    // Cleared as the fade out starts, so a second key-up of 27 during the fade does not restart
    // it.
    shown = Bool::From(false);
}

List<ManagedString*>* WorldCanvasPanel::GetEventTypes(ManagedObject*)
{
    // A reference to the static slot, so the list made below is stored there and later calls
    // return the same one.
    List<ManagedString*>*& types = PanelStatics().eventTypes;
    if (types == nullptr)
    {
        types = mr::New<List<ManagedString*>>();
        types->Add(mr::StringFromUtf8(uievent::KeyUp));
    }
    return types;
}

void WorldCanvasPanel::HandleEvent(ManagedObject* self, GameEvent* event)
{
    WorldCanvasPanel* panel = static_cast<WorldCanvasPanel*>(self);
    if (event == nullptr || event->type == nullptr || mr::StringToUtf8(event->type) != uievent::KeyUp)
        return;
    // With 27 and shown true the panel hides; 13, or 27 while hidden, does nothing.
    if (uievent::ConvertToInt(event->data) == kEscapeKey && panel->shown.IsTrue())
        panel->Hide();
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(WorldCanvasPanel)
{
    using namespace gamecore;
    typedef WorldCanvasPanel P;
    builder.Name("", "WorldCanvasPanel").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("closeArea", &P::closeArea, kFieldAttrPublic).Field("panelGroup", &P::panelGroup, kFieldAttrPublic);
    builder.Field("shown", &P::shown);
    builder.Statics<WorldCanvasPanelStatics>();
    builder.StaticField("instance", &WorldCanvasPanelStatics::instance);
    builder.StaticField("eventTypes", &WorldCanvasPanelStatics::eventTypes);
    // Ties the class to the listener table, which the casts to EventListener in OnEnable and
    // OnDisable rely on.
    builder.Implements<EventListener>(&kPanelAsListener);
    builder.Method("GetInstance", &P::GetInstance, kGamePublic).Method("ShowPanel", &P::ShowPanel, kGamePublic);
    builder.Method("RequestClose", &P::RequestClose, kGamePublic);
    builder.Method("Start", &P::Start, kGamePrivate).Method("OnEnable", &P::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &P::OnDisable, kGamePrivate);
    builder.Method("Show", &P::Show, kGamePublic).Method("Hide", &P::Hide, kGamePublic);
    builder.Method("IsShown", &P::IsShown, kGamePublic);
}

void AddWorldCanvasPanelClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<WorldCanvasPanel>();
}
