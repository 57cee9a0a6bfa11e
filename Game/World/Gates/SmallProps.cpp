/*
 * Gives three independent components their behaviour and registers them with the managed runtime.
 * The sorting setter carries the state that needs care: waking caches a renderer, enabling joins
 * the event hub and takes a snapshot, and applying and restoring then write to the cached and the
 * extra renderer. One saved pair of values serves both renderers, so the latest snapshot decides
 * what a restore writes. The link button passes its address through a scheme check before anything
 * is opened. The registration blocks at the end bind the names the runtime uses to the C++
 * members.
 */
#include "Game/World/Gates/SmallProps.h"

#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/GuiLayoutFacade.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

#ifndef QUARN_GAME_LINK_ADDRESS
// Fallback only: a build that defines the macro itself keeps its own value.
#define QUARN_GAME_LINK_ADDRESS "https://example.org/quarn"
#endif

const char* const kLinkTitle = "Quarn on the web";
const char* const kLinkCaption = "Visit:";
const char* const kLinkAddress = QUARN_GAME_LINK_ADDRESS;
const char* const kLinkRefusedText = "LinkButton: only an http or https address is opened: ";

using System::Collections::Generic::List;

namespace
{
// In degrees per second, so a rotator left at the default takes 360 s for a full turn.
const float kRotatorDefaultSpeed = 1.0f;

// Both the subscription list and the comparison in HandleEvent take the text from here, so the
// type asked for and the type accepted cannot drift apart.
const char* SortingApplyEventText()
{
    return worldnames::TextOf(worldnames::EventTypes(), "SortingApplyEvent");
}

// "http://" or "https://" followed by something, case-blind in the scheme.
bool LinkIsWebAddress(const std::string& address)
{
    for (const char* scheme : {"http://", "https://"})
    {
        const size_t length = std::char_traits<char>::length(scheme);
        if (address.size() <= length)
            continue;
        bool same = true;
        for (size_t i = 0; i < length && same; ++i)
        {
            char c = address[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            same = c == scheme[i];
        }
        if (same)
            return true;
    }
    return false;
}

// Takes the layer by id, the form in which it was saved, whereas Apply selects it by name.
void SortingSet(QuarnEngine::Renderer* renderer, int32_t layerId, int32_t order)
{
    renderer->set_sortingLayerID(layerId);
    renderer->set_sortingOrder(order);
}

// The hub reaches the setter through these entries. Both are static functions that receive the
// object as an argument, which is why HandleEvent casts it back.
const EventListenerVTable kSortingSetterAsListener = {&SortingLayerSetter::HandleEvent, &SortingLayerSetter::GetEventTypes};
}  // namespace

// --- Rotator ---

void Rotator::Construct(ManagedObject* self)
{
    static_cast<Rotator*>(self)->degreesPerSecond = kRotatorDefaultSpeed;
}

void Rotator::Update()
{
    // At 90 degrees per second a 0.05 s frame turns 4.5 degrees, and twenty of them make 90.
    get_transform()->RotateBy(0.0f, 0.0f, degreesPerSecond * QuarnEngine::Time::get_deltaTime());
}

// --- SortingLayerSetter ---

void SortingLayerSetter::Awake()
{
    ownRenderer = get_gameObject()->FindComponentInChildren<QuarnEngine::Renderer>();
    // Records that a renderer was found at wake time. It stays true if that renderer is destroyed
    // later, so users of ownRenderer test IsAlive as well.
    hasRenderer = Bool::From(tweensupport::IsAlive(ownRenderer));
}

void SortingLayerSetter::OnEnable()
{
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    // The snapshot is taken afresh at every enabling. Restore therefore goes back to the values at
    // the last enabling or the last SetExtraRenderer call, whichever read a live renderer later.
    if (hasRenderer.IsTrue() && tweensupport::IsAlive(ownRenderer))
    {
        savedLayerId = ownRenderer->get_sortingLayerID();
        savedOrder = ownRenderer->get_sortingOrder();
    }
}

void SortingLayerSetter::OnDisable()
{
    // Ends event delivery only; Apply and Restore still work when called directly on a disabled
    // setter.
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

void SortingLayerSetter::Apply()
{
    // A missing own renderer enters the loop as null and is skipped by the same test as a
    // destroyed one.
    for (QuarnEngine::Renderer* renderer : {hasRenderer.IsTrue() ? ownRenderer : nullptr, extraRenderer})
    {
        if (!tweensupport::IsAlive(renderer))
            continue;
        renderer->set_sortingLayerName(layerName);
        renderer->set_sortingOrder(order);
    }
}

void SortingLayerSetter::SetExtraRenderer(QuarnEngine::Renderer* renderer)
{
    // Null or a destroyed renderer replaces the old extra one but leaves the saved pair alone.
    // Passing the same renderer again after Apply would save the applied values as the ones to
    // restore.
    extraRenderer = renderer;
    if (tweensupport::IsAlive(renderer))
    {
        savedLayerId = renderer->get_sortingLayerID();
        savedOrder = renderer->get_sortingOrder();
    }
}

void SortingLayerSetter::Restore()
{
    if (hasRenderer.IsTrue() && tweensupport::IsAlive(ownRenderer))
        SortingSet(ownRenderer, savedLayerId, savedOrder);
    if (tweensupport::IsAlive(extraRenderer))
        SortingSet(extraRenderer, savedLayerId, savedOrder);
}

void SortingLayerSetter::HandleEvent(ManagedObject* self, GameEvent* event)
{
    SortingLayerSetter* setter = static_cast<SortingLayerSetter*>(self);
    ManagedString* type = event != nullptr ? event->GetEventType() : nullptr;
    if (type == nullptr || mr::StringToUtf8(type) != SortingApplyEventText())
        return;
    // Read at delivery, so changing the flag takes effect with the next event, without joining the
    // hub again.
    if (setter->applyOnEvent.IsTrue())
        setter->Apply();
}

List<ManagedString*>* SortingLayerSetter::GetEventTypes(ManagedObject*)
{
    return EventTypeList({SortingApplyEventText()});
}

// --- LinkButton ---

void LinkButton::OnGUI()
{
    ManagedString* address = mr::StringFromUtf8(kLinkAddress);
    QuarnEngine::GUILayout::Label(mr::StringFromUtf8(kLinkTitle));
    QuarnEngine::GUILayout::BeginHorizontal();
    QuarnEngine::GUILayout::Label(mr::StringFromUtf8(kLinkCaption));
    // The button's label is the very string handed to OpenLink, so what is shown is what is
    // opened. A refusal returns normally, so the row is still closed by EndHorizontal.
    if (QuarnEngine::GUILayout::Button(address))
        OpenLink(address);
    QuarnEngine::GUILayout::EndHorizontal();
}

void LinkButton::OpenLink(ManagedString* address)
{
    // A null address becomes empty text, which fails the length test and is refused like any other
    // unsuitable address.
    const std::string text = address != nullptr ? mr::StringToUtf8(address) : std::string();
    if (!LinkIsWebAddress(text))
    {
        QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8((kLinkRefusedText + text).c_str()));
        return;
    }
    QuarnEngine::Application::OpenURL(address);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(Rotator)
{
    using namespace gamecore;
    builder.Name("", "Rotator").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&Rotator::Construct);
    builder.Field("degreesPerSecond", &Rotator::degreesPerSecond, kFieldAttrPublic);
    builder.Method("Update", &Rotator::Update, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(SortingLayerSetter)
{
    using namespace gamecore;
    typedef SortingLayerSetter S;
    builder.Name("", "SortingLayerSetter").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("layerName", &S::layerName, kFieldAttrPublic).Field("order", &S::order, kFieldAttrPublic);
    builder.Field("applyOnEvent", &S::applyOnEvent, kFieldAttrPublic).Field("ownRenderer", &S::ownRenderer);
    builder.Field("extraRenderer", &S::extraRenderer).Field("hasRenderer", &S::hasRenderer);
    builder.Field("savedLayerId", &S::savedLayerId).Field("savedOrder", &S::savedOrder);
    // Makes the component an EventListener for the runtime, which the casts in OnEnable and
    // OnDisable rely on.
    builder.Implements<EventListener>(&kSortingSetterAsListener);
    builder.Method("Awake", &S::Awake, kGamePrivate).Method("OnEnable", &S::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &S::OnDisable, kGamePrivate).Method("Apply", &S::Apply, kGamePublic);
    builder.Method("SetExtraRenderer", &S::SetExtraRenderer, kGamePublic).Method("Restore", &S::Restore, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(LinkButton)
{
    using namespace gamecore;
    builder.Name("", "LinkButton").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Method("OnGUI", &LinkButton::OnGUI, kGamePrivate);
}

void AddSmallPropClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<Rotator>();
    assembly.Add<SortingLayerSetter>();
    assembly.Add<LinkButton>();
}
