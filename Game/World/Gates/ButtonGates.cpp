/*
 * Runs three kinds of gate, each a component beside a MapGate whose button lets the hero enter.
 * Trigger calls, delayed checks and, for the passage, hub events end in UpdateButton, which turns
 * the hero's presence, the gate's isOpen and scene readiness into a ShowButton call. A KeyCommand
 * from the hub leads to OnEnterCommand, which plays the walk and reaches MapGate::Enter after a
 * coroutine (door), after a delay (portal) or at once (passage). Listeners join the hub in
 * OnEnable and leave it in OnDisable. The registrations at the end bind the message names through
 * which the tween and gate changes reach these methods.
 */
#include "Game/World/Gates/ButtonGates.h"

#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/World/Gates/GateSupport.h"
#include "Game/World/Gates/MapGate.h"
#include "Game/World/Gates/PassageFlags.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

using QuarnEngine::Vector3;
using System::Collections::Generic::List;

namespace
{
// Each table belongs to one class: its HandleEvent casts self straight to that class, so a table
// registered with another type would read the wrong fields.
const EventListenerVTable kDoorAsListener = {&MapGateDoor::HandleEvent, &MapGateDoor::GetEventTypes};
const EventListenerVTable kPortalAsListener = {&MapGatePortal::HandleEvent, &MapGatePortal::GetEventTypes};
const EventListenerVTable kPassageAsListener = {&MapGatePassage::HandleEvent, &MapGatePassage::GetEventTypes};

// The cast leaves the address as it is. It counts on the listener's class having registered
// EventListener with Implements, as the three gate classes do further down.
void AddToHub(QuarnEngine::MonoBehaviour* listener)
{
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(listener));
}

// Must be given the same pointer as AddToHub, since that is what the hub was handed.
void LeaveHub(QuarnEngine::MonoBehaviour* listener)
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(listener));
}

// A missing gate counts as closed, so a component without a MapGate beside it shows the closed
// state rather than failing.
bool GateOpen(MapGate* gate)
{
    return gates::Live(gate) && gate->isOpen.IsTrue();
}

// A group that isn't there is skipped, so callers may pass optional ones unchecked.
void SetBlocksRaycasts(QuarnEngine::CanvasGroup* group, bool blocks)
{
    if (gates::Live(group))
        group->set_blocksRaycasts(Bool::From(blocks));
}

void SetButtonActive(QuarnEngine::GameObject* button, bool shown)
{
    if (gates::Live(button))
        button->SetActive(Bool::From(shown));
}

// Reads the button's own flag, the one SetButtonActive writes, and answers false for a missing
// button.
bool ButtonActive(QuarnEngine::GameObject* button)
{
    return gates::Live(button) && button->get_activeSelf().IsTrue();
}

void LogPassage(const char* text)
{
    QuarnEngine::ScriptDebug::LogToDefaultLogger(gates::Text(text));
}

// The door and the portal: a closed gate hides the button whatever the
// kind; an open one changes it only while the scene is ready.
template<class Variant>
void UpdateOpenOnlyButton(Variant* variant, int32_t kind)
{
    QuarnEngine::Collider2D* hit = gates::HeroInArea(variant, variant->area);
    // Tested before readiness, so a closed gate loses its button even while the scene is still
    // loading.
    if (!GateOpen(variant->gate))
    {
        variant->ShowButton(Bool::From(false));
        return;
    }
    // Until the scene is ready an open gate's button keeps its present state; a later check has to
    // settle it.
    if (!gates::Ready())
        return;
    switch (kind)
    {
    case kGateButtonHeroEntered: variant->ShowButton(Bool::From(true)); break;
    case kGateButtonHeroLeft: variant->ShowButton(Bool::From(false)); break;
    // Asks the area itself instead of trusting earlier enter and leave calls. Any collider found
    // counts here, whereas the passage also rejects triggers.
    case kGateButtonCheck: variant->ShowButton(Bool::From(hit != nullptr)); break;
    default: break;
    }
}

// --- Delayed steps ---

void DoorCheckNowStep(QuarnEngine::MonoBehaviour* host) { static_cast<MapGateDoor*>(host)->CheckNow(); }
// The door's later check touches the button alone; its animation is brought up to date by
// OnGateStateChanged.
void DoorCheckLaterStep(QuarnEngine::MonoBehaviour* host) { static_cast<MapGateDoor*>(host)->UpdateButton(kGateButtonCheck); }
void PortalCheckNowStep(QuarnEngine::MonoBehaviour* host) { static_cast<MapGatePortal*>(host)->CheckNow(); }
void PortalEnterStep(QuarnEngine::MonoBehaviour* host) { static_cast<MapGatePortal*>(host)->EnterGate(); }
// Runs when the arrival walk reports its end; see PlayArrival.
void PortalCloseIfShutStep(QuarnEngine::MonoBehaviour* host) { static_cast<MapGatePortal*>(host)->CloseIfShut(); }
void PortalCheckLaterStep(QuarnEngine::MonoBehaviour* host)
{
    MapGatePortal* portal = static_cast<MapGatePortal*>(host);
    // The opening is redrawn first, then the button. animateOnCheck is read when the step runs,
    // not when it was scheduled, so a change made during the delay still counts.
    portal->Refresh(portal->animateOnCheck);
    portal->UpdateButton(kGateButtonCheck);
}
void PassageCheckNowStep(QuarnEngine::MonoBehaviour* host) { static_cast<MapGatePassage*>(host)->CheckNow(); }
void PassageOpenStep(QuarnEngine::MonoBehaviour* host) { static_cast<MapGatePassage*>(host)->Open(); }
void PassageCheckLaterStep(QuarnEngine::MonoBehaviour* host)
{
    MapGatePassage* passage = static_cast<MapGatePassage*>(host);
    passage->Refresh();
    passage->UpdateButton(kGateButtonCheck);
}

// --- The door's routine ---

struct DoorWalkRoutine : mr::Iterator
{
    // The door that started the routine; each step works through it.
    MapGateDoor* door;
    // True when the hero walks in and the gate is to be entered, false when the hero arrives out
    // of the door.
    Bool entering;
    // Seconds waited so far in state 1, set to zero by state 0.
    float elapsed;
    static Bool Step(mr::Iterator* self);
};
// Step fills the MoveNext slot, which the type's registration exposes under that name.
const mr::IteratorVTable kDoorRoutineTable = {{}, &DoorWalkRoutine::Step};

Bool DoorWalkRoutine::Step(mr::Iterator* self)
{
    DoorWalkRoutine* routine = static_cast<DoorWalkRoutine*>(self);
    MapGateDoor* door = routine->door;
    const bool entering = routine->entering.IsTrue();
    switch (routine->state)
    {
    case 0:
        door->PlayOpen();
        routine->elapsed = 0.0f;
        // The first call goes straight on to the wait test, so an opening time of zero would start
        // the walk in that same call.
        [[fallthrough]];
    case 1:
        if (routine->elapsed < kDoorOpenSeconds)
        {
            // On arrival the hero stays invisible while the door opens.
            if (!entering)
            {
                // The hero is looked up anew on each waiting frame, so one that appears partway
                // through the wait is hidden as well.
                if (Hero* hero = gates::LevelHero())
                    hero->Hide();
            }
            routine->elapsed += QuarnEngine::Time::get_deltaTime();
            // Yielding null asks for no particular wait, so the next step comes a frame later and
            // elapsed grows by one deltaTime per frame.
            routine->current = nullptr;
            routine->state = 1;
            return Bool::From(true);
        }
        // The walk is timed by kDoorWalkSeconds and not by a signal from the animation: if the
        // walk's length changes, the constant has to follow, or the door closes too early or late.
        gates::PlayWalk(door, entering);
        routine->current = quarnapi::NewWaitForSeconds(kDoorWalkSeconds);
        routine->state = 2;
        return Bool::From(true);
    case 2:
        door->PlayClose();
        // Entering comes last, after the walk's time has passed. An arrival merely closes the
        // door, as the hero is already on this side.
        if (entering)
            door->EnterGate();
        routine->current = nullptr;
        // State -1 matches no case, so a further call lands in the default branch and reports the
        // end again.
        routine->state = -1;
        return Bool::From(false);
    default:
        return Bool::From(false);
    }
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(DoorWalkRoutine);

// --- MapGateDoor ---

void MapGateDoor::Construct(ManagedObject* self)
{
    // A default for a public field; PlayOpen plays whatever the field holds by then.
    static_cast<MapGateDoor*>(self)->openSound = gates::Text(kDoorOpenSound);
}

void MapGateDoor::Awake()
{
    // Looked up once and kept. Any of these may be missing, which is why later code tests the gate
    // and animator with Live.
    gate = GetComponent<MapGate>();
    animator = GetComponent<QuarnEngine::Animator>();
    area = GetComponent<QuarnEngine::BoxCollider2D>();
}

void MapGateDoor::OnEnable()
{
    // The hero may already be standing in the area when the door is enabled; this delayed check
    // finds it by asking the area, without needing a trigger call.
    gates::StartDelayed(this, gates::Action(this, &DoorCheckNowStep), kGateEnableCheckSeconds);
    PlaceButton();
    AddToHub(this);
}

void MapGateDoor::OnDisable() { LeaveHub(this); }

void MapGateDoor::OnTriggerEnter2D(QuarnEngine::Collider2D* other)
{
    // Trigger calls on a closed gate are dropped before UpdateButton; a closed gate's button is
    // hidden by the checks instead.
    if (GateOpen(gate) && gates::IsHeroSolid(other))
        UpdateButton(kGateButtonHeroEntered);
}

void MapGateDoor::OnTriggerExit2D(QuarnEngine::Collider2D* other)
{
    if (GateOpen(gate) && gates::IsHeroSolid(other))
        UpdateButton(kGateButtonHeroLeft);
}

void MapGateDoor::UpdateButton(int32_t kind) { UpdateOpenOnlyButton(this, kind); }

// The button object and both raycast settings change together, which also undoes the raycast block
// set by OnEnterCommand the next time the button is shown.
void MapGateDoor::ShowButton(Bool shown)
{
    SetButtonActive(enterButton, shown.IsTrue());
    SetBlocksRaycasts(buttonGroup, shown.IsTrue());
    SetBlocksRaycasts(secondButtonGroup, shown.IsTrue());
}

// Moves the button of a door at or above kGateHighButtonY to an anchor found under the button's
// parent. With the button, parent or anchor missing, the button stays put. The position is copied,
// not shifted, so running this on every OnEnable gives the same place each time.
void MapGateDoor::PlaceButton()
{
    if (!gates::Live(enterButton) || get_transform()->get_position().y < kGateHighButtonY)
        return;
    QuarnEngine::Transform* parent = enterButton->get_transform()->GetParent();
    QuarnEngine::Transform* anchor = gates::Live(parent) ? parent->Find(gates::Text(kGateButtonHighAnchor)) : nullptr;
    if (gates::Live(anchor))
        enterButton->get_transform()->set_localPosition(anchor->get_localPosition());
}

// The button stays visible while the routine runs, but its group stops taking pointer input, so
// another tap doesn't start a second walk. The gate itself is entered at the end of the routine.
void MapGateDoor::OnEnterCommand()
{
    gates::PlaySound(kGateEnterSound);
    StartCoroutine(DoorRoutine(Bool::From(true)));
    SetBlocksRaycasts(buttonGroup, false);
}

// In a ready scene the change is played from its start. During loading the animator jumps to the
// end of the state, so a door that is already open appears open instead of swinging open in view.
void MapGateDoor::RefreshAnimation()
{
    if (!gates::Live(animator))
        return;
    const char* state = GateOpen(gate) ? kGateOpenState : kGateClosedState;
    if (gates::Ready())
        gates::PlayStateFromStart(animator, state);
    else
        gates::JumpToStateEnd(animator, state);
}

void MapGateDoor::PlayOpen()
{
    gates::PlayState(animator, kGateOpenState);
    gates::PlaySound(openSound);
}

void MapGateDoor::PlayClose()
{
    gates::PlayState(animator, kGateClosedState);
    gates::PlaySound(kDoorCloseSound);
}

// Reached from the last step of DoorRoutine; a gate that has gone by then is skipped.
void MapGateDoor::EnterGate()
{
    if (gates::Live(gate))
        gate->Enter();
}

void MapGateDoor::CheckNow() { UpdateButton(kGateButtonCheck); }

void MapGateDoor::StartCheckLater()
{
    StartCoroutine(gates::CheckLater(this, &DoorCheckLaterStep, kGateCheckLaterSeconds));
}

// Passing true includes inactive children, so parts hidden at the moment are on the right layer
// when they appear. The button's canvas carries a sorting layer of its own and is not among the
// renderers, so it is set separately.
void MapGateDoor::SetSortingLayer(ManagedString* layer)
{
    ManagedArrayOf<QuarnEngine::Renderer*>* renderers = FindComponentsInChildren<QuarnEngine::Renderer>(Bool::From(true));
    for (int32_t i = 0; renderers != nullptr && i < renderers->length; ++i)
        if (gates::Live(renderers->Data()[i]))
            renderers->Data()[i]->set_sortingLayerName(layer);
    if (!gates::Live(buttonGroup))
        return;
    QuarnEngine::Canvas* canvas = buttonGroup->GetComponent<QuarnEngine::Canvas>();
    if (gates::Live(canvas))
        canvas->set_sortingLayerName(layer);
}

// Uses the same routine as entering, with the flag false: the hero is hidden during the opening,
// walks out, and MapGate::Enter is not called.
void MapGateDoor::PlayArrival() { StartCoroutine(DoorRoutine(Bool::From(false))); }

// Brings the animation alone up to date; the button waits for a check or a trigger call.
void MapGateDoor::OnGateStateChanged(MapGate*) { RefreshAnimation(); }

// Only builds the routine; nothing happens until it is stepped. The state is not set here, so the
// routine relies on a new object starting at state 0.
System::Collections::IEnumerator* MapGateDoor::DoorRoutine(Bool entering)
{
    DoorWalkRoutine* routine = mr::New<DoorWalkRoutine>();
    routine->door = this;
    routine->entering = entering;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// The names the hub is told to deliver. HandleEvent lists the same names again, and a new event
// has to be added in both places.
List<ManagedString*>* MapGateDoor::GetEventTypes(ManagedObject*) { return WorldEventTypes({"GatesOpened", "KeyCommand"}); }

void MapGateDoor::HandleEvent(ManagedObject* self, GameEvent* event)
{
    MapGateDoor* door = static_cast<MapGateDoor*>(self);
    // The case number is the event's position in the list given here, so reordering the names
    // changes the cases. KeyCommand is 1 for the door, 0 for the portal and 2 for the passage,
    // which is why each class keeps its own eventCases static.
    switch (WorldEventCase(event, mr::StaticsOf<MapGateDoor, WorldEventStatics>().eventCases, {"GatesOpened", "KeyCommand"}))
    {
    case 0:
        // Sets the flag and nothing else: neither the animation nor the button is updated in this
        // branch.
        if (gates::Live(door->gate))
            door->gate->isOpen = Bool::From(true);
        break;
    case 1:
        // The key works only while the button is showing, which ties it to the same conditions as
        // a tap: an open gate with the hero present.
        if (gates::IsEnterCommand(event) && ButtonActive(door->enterButton))
            door->OnEnterCommand();
        break;
    default:
        break;
    }
}

// --- MapGatePortal ---

void MapGatePortal::Construct(ManagedObject* self)
{
    // Later checks animate the opening unless the property is switched off.
    static_cast<MapGatePortal*>(self)->animateOnCheck = Bool::From(true);
}

// The full width has to be read here, before OnEnable runs: a closed portal's first Refresh sets
// the width to 0, and reading it after that would lose the designed size. A rect 120 wide gives
// openWidth 120, is drawn at 0 while closed and goes back to 120 when opened. Without the UI
// service openWidth keeps its initial value.
void MapGatePortal::Awake()
{
    gate = GetComponent<MapGate>();
    area = GetComponent<QuarnEngine::BoxCollider2D>();
    float width = 0.0f, height = 0.0f;
    const GameUiServices* ui = GetGameUiServices();
    if (gates::Live(openingRect) && ui != nullptr && ui->rectSizeDelta != nullptr && ui->rectSizeDelta(openingRect, &width, &height))
        openWidth = width;
    animator = GetComponent<QuarnEngine::Animator>();
}

void MapGatePortal::OnEnable()
{
    // Drawn without animation or sound on enabling. A portal already marked as shown is left
    // alone, so enabling it again doesn't redraw it.
    if (!shown.IsTrue())
        Refresh(Bool::From(false));
    AddToHub(this);
    gates::StartDelayed(this, gates::Action(this, &PortalCheckNowStep), kGateEnableCheckSeconds);
}

void MapGatePortal::OnDisable() { LeaveHub(this); }

void MapGatePortal::OnTriggerEnter2D(QuarnEngine::Collider2D* other)
{
    if (GateOpen(gate) && gates::IsHeroSolid(other))
        UpdateButton(kGateButtonHeroEntered);
}

void MapGatePortal::OnTriggerExit2D(QuarnEngine::Collider2D* other)
{
    if (GateOpen(gate) && gates::IsHeroSolid(other))
        UpdateButton(kGateButtonHeroLeft);
}

// The walk and the delay start together; the gate is entered when kPortalEnterDelay runs out,
// whether or not the walk has finished.
void MapGatePortal::OnEnterCommand()
{
    gates::PlayWalk(this, true);
    gates::StartDelayed(this, gates::Action(this, &PortalEnterStep), kPortalEnterDelay);
    SetBlocksRaycasts(buttonGroup, false);
}

void MapGatePortal::Refresh(Bool animate)
{
    if (GateOpen(gate))
        Show(animate);
    else
        Hide(animate);
}

namespace
{
// Animates the opening's width by having the tween engine call back into the portal. The array
// holds five key and value pairs in its ten slots: start, end, duration, callback name and
// callback target. The callback name must be the one registered for SetOpeningWidth at the end,
// since it is passed as text and the compiler can't check it.
void PortalWidthTween(MapGatePortal* portal, float from, float to)
{
    QuarnEngine::GameObject* self = portal->get_gameObject();
    // ValueBox takes an address, so the constant is first put in a local.
    const float seconds = kPortalTweenSeconds;
    // The key naming the callback's target is the callback key plus a suffix.
    const std::string updateTarget = std::string(kTweenKeyUpdateCallback) + kTweenTargetSuffix;
    ManagedArrayOf<ManagedObject*>* pairs =
        static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 10));
    pairs->Set(0, gates::Text(kTweenKeyFrom));
    pairs->Set(1, mr::ValueBox(mr::ClassOf<float>(), &from));
    pairs->Set(2, gates::Text(kTweenKeyTo));
    pairs->Set(3, mr::ValueBox(mr::ClassOf<float>(), &to));
    pairs->Set(4, gates::Text(kTweenKeyDuration));
    pairs->Set(5, mr::ValueBox(mr::ClassOf<float>(), &seconds));
    pairs->Set(6, gates::Text(kTweenKeyUpdateCallback));
    pairs->Set(7, gates::Text(WorldMessage("PortalWidthUpdate")));
    pairs->Set(8, gates::Text(updateTarget.c_str()));
    pairs->Set(9, self);
    TweenEngine::StartValueTween(self, TweenEngine::MakeArgTable(pairs));
}
}  // namespace

// Records the state first, then draws it in one of two ways: through the animator, or by changing
// the rect's width. Without animation both go straight to the final look, and silently.
void MapGatePortal::Show(Bool animate)
{
    shown = Bool::From(true);
    if (useAnimator.IsTrue())
    {
        // The last argument is the normalised time: 0 plays the state from its beginning, 1 lands
        // on its end.
        if (gates::Live(animator))
            animator->Play(gates::Text(kPortalOpenState), -1, animate.IsTrue() ? 0.0f : 1.0f);
        if (animate.IsTrue())
            gates::PlaySound(kPortalAnimatedSound);
        return;
    }
    if (animate.IsTrue())
    {
        // Starts from 0 whatever the present width, so an opening that is already wide closes up
        // and widens again.
        PortalWidthTween(this, 0.0f, openWidth);
        gates::PlaySound(kPortalOpenSound);
        return;
    }
    SetOpeningWidth(openWidth);
}

// The mirror of Show: the tween runs from openWidth down to 0, again regardless of the width on
// screen.
void MapGatePortal::Hide(Bool animate)
{
    shown = Bool::From(false);
    if (useAnimator.IsTrue())
    {
        if (gates::Live(animator))
            animator->Play(gates::Text(kPortalClosedState), -1, animate.IsTrue() ? 0.0f : 1.0f);
        if (animate.IsTrue())
            gates::PlaySound(kPortalAnimatedSound);
        return;
    }
    if (animate.IsTrue())
    {
        PortalWidthTween(this, openWidth, 0.0f);
        gates::PlaySound(kPortalCloseSound);
        return;
    }
    SetOpeningWidth(0.0f);
}

// Also the tween's update callback, so it runs repeatedly during an animation. The service sets
// both sizes at once, so the height is read first and written back: a 120 by 80 rect given width
// 30 becomes 30 by 80.
void MapGatePortal::SetOpeningWidth(float width)
{
    const GameUiServices* ui = GetGameUiServices();
    if (!gates::Live(openingRect) || ui == nullptr || ui->setRectSize == nullptr)
        return;
    float oldWidth = 0.0f, height = 0.0f;
    if (ui->rectSizeDelta != nullptr)
        ui->rectSizeDelta(openingRect, &oldWidth, &height);
    ui->setRectSize(openingRect, width, height);
}

void MapGatePortal::UpdateButton(int32_t kind) { UpdateOpenOnlyButton(this, kind); }

// The parameter hides the field of the same name. This is the button's visibility; the field,
// which records whether the opening is drawn open, is not touched.
void MapGatePortal::ShowButton(Bool shown)
{
    SetButtonActive(enterButton, shown.IsTrue());
    SetBlocksRaycasts(buttonGroup, shown.IsTrue());
}

void MapGatePortal::CheckNow() { UpdateButton(kGateButtonCheck); }

void MapGatePortal::EnterGate()
{
    if (gates::Live(gate))
        gate->Enter();
}

void MapGatePortal::StartCheckLater()
{
    StartCoroutine(gates::CheckLater(this, &PortalCheckLaterStep, kGateCheckLaterSeconds));
}

// Closes what PlayArrival opened for the walk when the gate is really shut. An open gate keeps its
// opening, and so does a portal with no gate.
void MapGatePortal::CloseIfShut()
{
    if (gates::Live(gate) && !gate->isOpen.IsTrue())
        Hide(Bool::From(true));
}

// The opening is drawn at once even for a shut gate, so the hero has something to come out of. The
// callback is set before the walk starts, so that even a very short walk finds it in place.
void MapGatePortal::PlayArrival()
{
    Show(Bool::From(false));
    gates::SetWalkCallback(gates::WalkPanel(this), gates::Action(this, &PortalCloseIfShutStep));
    gates::PlayWalk(this, false);
}

// Goes through the delayed step, so the opening and the button change together, in that order.
void MapGatePortal::OnGateStateChanged(MapGate*) { StartCheckLater(); }

List<ManagedString*>* MapGatePortal::GetEventTypes(ManagedObject*) { return WorldEventTypes({"KeyCommand"}); }

void MapGatePortal::HandleEvent(ManagedObject* self, GameEvent* event)
{
    MapGatePortal* portal = static_cast<MapGatePortal*>(self);
    if (WorldEventCase(event, mr::StaticsOf<MapGatePortal, WorldEventStatics>().eventCases, {"KeyCommand"}) == 0 &&
        gates::IsEnterCommand(event) && ButtonActive(portal->enterButton))
        portal->OnEnterCommand();
}

// --- MapGatePassage ---

void MapGatePassage::Construct(ManagedObject* self)
{
    // Refresh only tests whether this text is empty; the sound it plays is a fixed one.
    static_cast<MapGatePassage*>(self)->openSoundGate = gates::Text(kPassageNoteDefault);
}

void MapGatePassage::Awake()
{
    gate = GetComponent<MapGate>();
    area = GetComponent<QuarnEngine::BoxCollider2D>();
}

void MapGatePassage::OnEnable()
{
    // Must come before Refresh, which returns at once without an animator.
    animator = GetComponent<QuarnEngine::Animator>();
    Refresh();
    gates::StartDelayed(this, gates::Action(this, &PassageCheckNowStep), kPassageEnableCheckSeconds);
    AddToHub(this);
    // The button's own graphic stays transparent: its marks show it.
    const GameUiServices* ui = GetGameUiServices();
    // If the service, either of its functions or the graphic is missing, the button keeps its own
    // colour.
    if (gates::Live(enterButton) && ui != nullptr && ui->findGraphic != nullptr && ui->setGraphicColor != nullptr)
    {
        if (QuarnEngine::Component* graphic = ui->findGraphic(enterButton))
            ui->setGraphicColor(graphic, QuarnEngine::Color(1.0f, 1.0f, 1.0f, 0.0f));
    }
}

void MapGatePassage::OnDisable() { LeaveHub(this); }

// Placed from Start and not from OnEnable because the shift is relative: repeating it on each
// enabling would push the button lower every time.
void MapGatePassage::Start() { PlaceButton(); }

void MapGatePassage::OnTriggerEnter2D(QuarnEngine::Collider2D* other)
{
    // No test for an open gate, unlike the door and portal: a closed passage shows its button too,
    // in a form that can't be pressed.
    if (gates::IsHeroSolid(other))
        UpdateButton(kGateButtonHeroEntered);
}

void MapGatePassage::OnTriggerExit2D(QuarnEngine::Collider2D* other)
{
    if (gates::IsHeroSolid(other))
        UpdateButton(kGateButtonHeroLeft);
}

// Lowers the button of a passage at or above kGateHighButtonY. With a local y of 3 and a drop of
// 0.5 it ends at 2.5, and a second call would make it 2.
void MapGatePassage::PlaceButton()
{
    if (!gates::Live(enterButton) || get_transform()->get_position().y < kGateHighButtonY)
        return;
    QuarnEngine::Transform* button = enterButton->get_transform();
    const Vector3 at = button->get_localPosition();
    button->set_localPosition(Vector3(at.x, at.y - kPassageHighButtonDrop, at.z));
}

void MapGatePassage::OnEnterCommand()
{
    gates::PlaySound(kGateEnterSound);
    gates::PlayWalk(this, true);
    SetBlocksRaycasts(buttonGroup, false);
    // The walk goes on during the fade to black.
    EnterGate();
}

// Shown and interactable turns the mark on and the sign off; shown but not interactable is the
// locked form; hidden turns both off whatever the second argument. Callers that hide the button
// pass true for it, which leaves the button pressable for its next use.
void MapGatePassage::ShowButton(Bool shown, Bool interactable)
{
    SetButtonActive(enterButton, shown.IsTrue());
    const GameUiServices* ui = GetGameUiServices();
    if (gates::Live(enterButton) && ui != nullptr && ui->setButtonInteractable != nullptr)
        ui->setButtonInteractable(enterButton, interactable.IsTrue());
    if (shown.IsTrue() && !interactable.IsTrue())
    {
        // A closed passage: the locked sign when the gate asks for it; the
        // mark and the sign stay as they are otherwise.
        if (gates::Live(gate) && gate->showLockedSign.IsTrue())
            gates::SetObjectActive(lockedSign, true);
    }
    else
    {
        gates::SetObjectActive(enterMark, shown.IsTrue());
        gates::SetObjectActive(lockedSign, false);
    }
    SetBlocksRaycasts(buttonGroup, shown.IsTrue());
}

// Nothing changes before the scene is ready, not even for a closed gate. Whether the gate is open
// decides if the button can be pressed, not if it appears.
void MapGatePassage::UpdateButton(int32_t kind)
{
    QuarnEngine::Collider2D* hit = gates::HeroInArea(this, area);
    if (!gates::Ready())
        return;
    const Bool open = Bool::From(GateOpen(gate));
    switch (kind)
    {
    case kGateButtonHeroEntered:
        ShowButton(Bool::From(true), open);
        break;
    case kGateButtonHeroLeft:
        ShowButton(Bool::From(false), Bool::From(true));
        LogPassage(kPassageLeaveLog);
        break;
    case kGateButtonCheck:
        // A hit that is a trigger counts as the hero being outside.
        if (hit != nullptr && !hit->get_isTrigger().IsTrue())
        {
            ShowButton(Bool::From(true), open);
            LogPassage(kPassageInsideLog);
        }
        else
        {
            ShowButton(Bool::From(false), Bool::From(true));
            LogPassage(kPassageOutsideLog);
        }
        break;
    default:
        break;
    }
}

// Chooses between playing the change and showing its result. In a ready scene the state is played;
// during loading the animator jumps to the end, except that openLaterOnLoad puts off an open
// passage's opening so it can be seen after a delay.
void MapGatePassage::Refresh()
{
    if (!gates::Live(animator))
        return;
    const bool ready = gates::Ready();
    if (GateOpen(gate))
    {
        if (ready)
        {
            gates::PlayState(animator, kGateOpenState);
            // A null or empty text silences the opening; any other text allows it.
            if (openSoundGate != nullptr && !mr::StringToUtf8(openSoundGate).empty())
                gates::PlaySound(kPassageOpenSound);
        }
        else if (openLaterOnLoad.IsTrue())
            gates::StartDelayed(this, gates::Action(this, &PassageOpenStep), kPassageOpenLaterSeconds);
        else
            gates::JumpToStateEnd(animator, kGateOpenState);
        return;
    }
    if (ready)
        gates::PlayState(animator, kGateClosedState);
    else
        gates::JumpToStateEnd(animator, kGateClosedState);
}

// The postponed opening from Refresh. It records the gate's id as opened in the shared flag list,
// which Refresh doesn't do, and plays its sound without consulting openSoundGate.
void MapGatePassage::Open()
{
    gates::PlayState(animator, kGateOpenState);
    if (gates::Live(gate))
        PassageFlagList::Instance()->MarkOpened(gate->gateId);
    gates::PlaySound(kPassageOpenSound);
}

void MapGatePassage::CheckNow() { UpdateButton(kGateButtonCheck); }

void MapGatePassage::StartCheckLater()
{
    StartCoroutine(gates::CheckLater(this, &PassageCheckLaterStep, kPassageCheckLaterSeconds));
}

void MapGatePassage::EnterGate()
{
    if (gates::Live(gate))
        gate->Enter();
}

// Only the walk is played; unlike the portal, the passage doesn't open itself for an arrival.
void MapGatePassage::PlayArrival() { gates::PlayWalk(this, false); }

void MapGatePassage::OnGateStateChanged(MapGate*) { StartCheckLater(); }

List<ManagedString*>* MapGatePassage::GetEventTypes(ManagedObject*)
{
    return WorldEventTypes({"GatesOpened", "HeroControlChanged", "KeyCommand"});
}

void MapGatePassage::HandleEvent(ManagedObject* self, GameEvent* event)
{
    MapGatePassage* passage = static_cast<MapGatePassage*>(self);
    switch (WorldEventCase(event, mr::StaticsOf<MapGatePassage, WorldEventStatics>().eventCases,
                           {"GatesOpened", "HeroControlChanged", "KeyCommand"}))
    {
    case 0:
        if (gates::Live(passage->gate))
            passage->gate->isOpen = Bool::From(true);
        // The flag is set first, so the delayed step finds the gate open when it redraws the
        // passage and its button.
        passage->StartCheckLater();
        break;
    case 1:
    {
        Hero* hero = gates::LevelHero();
        if (hero == nullptr)
            break;
        // When control returns, the area is checked afresh, as the hero may have moved meanwhile.
        // When it is lost, a visible button is hidden directly, without waiting for the scene to
        // be ready.
        if (hero->HasControl().IsTrue())
            passage->UpdateButton(kGateButtonCheck);
        else if (ButtonActive(passage->enterButton))
            passage->ShowButton(Bool::From(false), Bool::From(true));
        break;
    }
    case 2:
        // Tests the mark and not the button, since a closed passage has an active button as well.
        // ShowButton turns the mark on just for a button that can be pressed.
        if (gates::IsEnterCommand(event) && gates::Live(passage->enterMark) &&
            passage->enterMark->get_isActiveAndEnabled().IsTrue())
            passage->OnEnterCommand();
        break;
    default:
        break;
    }
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(DoorWalkRoutine)
{
    // The added fields and the MoveNext slot are described to the runtime here; the routine's
    // steps rely on all three fields.
    builder.Name("", "<DoorRoutine>c__GateIterator1").Base<mr::Iterator>().VTable(&kDoorRoutineTable);
    builder.Field("door", &DoorWalkRoutine::door).Field("entering", &DoorWalkRoutine::entering).Field("elapsed", &DoorWalkRoutine::elapsed);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(MapGateDoor)
{
    using namespace gamecore;
    typedef MapGateDoor D;
    builder.Name("", "MapGateDoor").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&D::Construct);
    builder.Field("buttonGroup", &D::buttonGroup, kFieldAttrPublic).Field("secondButtonGroup", &D::secondButtonGroup, kFieldAttrPublic);
    builder.Field("enterButton", &D::enterButton, kFieldAttrPublic).Field("openSound", &D::openSound, kFieldAttrPublic);
    builder.Field("gate", &D::gate).Field("animator", &D::animator).Field("area", &D::area);
    // Gives the class its own WorldEventStatics, the storage HandleEvent passes to WorldEventCase.
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    builder.Implements<EventListener>(&kDoorAsListener);
    builder.Method("Awake", &D::Awake, kGamePrivate).Method("OnEnable", &D::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &D::OnDisable, kGamePrivate);
    builder.Method("OnTriggerEnter2D", &D::OnTriggerEnter2D, kGamePrivate).Method("OnTriggerExit2D", &D::OnTriggerExit2D, kGamePrivate);
    builder.Method("UpdateButton", &D::UpdateButton, kGamePublic).Method("ShowButton", &D::ShowButton, kGamePublic);
    builder.Method("PlaceButton", &D::PlaceButton, kGamePublic).Method("OnEnterCommand", &D::OnEnterCommand, kGamePublic);
    builder.Method("RefreshAnimation", &D::RefreshAnimation, kGamePublic).Method("PlayOpen", &D::PlayOpen, kGamePublic);
    builder.Method("PlayClose", &D::PlayClose, kGamePublic).Method("EnterGate", &D::EnterGate, kGamePublic);
    builder.Method("CheckNow", &D::CheckNow, kGamePublic).Method("StartCheckLater", &D::StartCheckLater, kGamePublic);
    builder.Method("SetSortingLayer", &D::SetSortingLayer, kGamePublic).Method("PlayArrival", &D::PlayArrival, kGamePublic);
    // The message name differs from the C++ method's. The portal and passage register the same
    // one, so a single message serves all three kinds of gate.
    builder.Method(WorldMessage("GateStateChanged"), &D::OnGateStateChanged, kGamePublic);
    builder.Method("DoorRoutine", &D::DoorRoutine, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(MapGatePortal)
{
    using namespace gamecore;
    typedef MapGatePortal P;
    builder.Name("", "MapGatePortal").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&P::Construct);
    builder.Field("openingRect", &P::openingRect, kFieldAttrPublic).Field("buttonGroup", &P::buttonGroup, kFieldAttrPublic);
    builder.Field("enterButton", &P::enterButton, kFieldAttrPublic).Field("useAnimator", &P::useAnimator, kFieldAttrPublic);
    builder.Field("gate", &P::gate).Field("area", &P::area).Field("shown", &P::shown).Field("openWidth", &P::openWidth);
    builder.Field("animateOnCheck", &P::animateOnCheck).Field("animator", &P::animator);
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    builder.Implements<EventListener>(&kPortalAsListener);
    builder.Method("Awake", &P::Awake, kGamePrivate).Method("OnEnable", &P::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &P::OnDisable, kGamePrivate);
    builder.Method("OnTriggerEnter2D", &P::OnTriggerEnter2D, kGamePrivate).Method("OnTriggerExit2D", &P::OnTriggerExit2D, kGamePrivate);
    builder.Method("OnEnterCommand", &P::OnEnterCommand, kGamePublic).Method("Refresh", &P::Refresh, kGamePublic);
    builder.Method("Show", &P::Show, kGamePublic).Method("Hide", &P::Hide, kGamePublic);
    // Binds the tween's callback text to SetOpeningWidth. Both sides build the name with
    // WorldMessage, and changing one alone would leave the width unanimated.
    builder.Method(WorldMessage("PortalWidthUpdate"), &P::SetOpeningWidth, kGamePublic);
    builder.Method("UpdateButton", &P::UpdateButton, kGamePublic).Method("ShowButton", &P::ShowButton, kGamePublic);
    builder.Method("CheckNow", &P::CheckNow, kGamePublic).Method("EnterGate", &P::EnterGate, kGamePublic);
    builder.Method("StartCheckLater", &P::StartCheckLater, kGamePublic).Method("CloseIfShut", &P::CloseIfShut, kGamePublic);
    builder.Method("PlayArrival", &P::PlayArrival, kGamePublic);
    builder.Method("get_animateOnCheck", &P::GetAnimateOnCheck, kGamePublic).Method("set_animateOnCheck", &P::SetAnimateOnCheck, kGamePublic);
    builder.Method(WorldMessage("GateStateChanged"), &P::OnGateStateChanged, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(MapGatePassage)
{
    using namespace gamecore;
    typedef MapGatePassage P;
    builder.Name("", "MapGatePassage").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&P::Construct);
    builder.Field("buttonGroup", &P::buttonGroup, kFieldAttrPublic).Field("enterButton", &P::enterButton, kFieldAttrPublic);
    builder.Field("openSoundGate", &P::openSoundGate, kFieldAttrPublic).Field("enterMark", &P::enterMark, kFieldAttrPublic);
    builder.Field("lockedSign", &P::lockedSign, kFieldAttrPublic);
    builder.Field("gate", &P::gate).Field("animator", &P::animator).Field("area", &P::area);
    builder.Field("openLaterOnLoad", &P::openLaterOnLoad);
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    builder.Implements<EventListener>(&kPassageAsListener);
    builder.Method("Awake", &P::Awake, kGamePrivate).Method("OnEnable", &P::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &P::OnDisable, kGamePrivate).Method("Start", &P::Start, kGamePrivate);
    builder.Method("OnTriggerEnter2D", &P::OnTriggerEnter2D, kGamePrivate).Method("OnTriggerExit2D", &P::OnTriggerExit2D, kGamePrivate);
    builder.Method("PlaceButton", &P::PlaceButton, kGamePublic).Method("OnEnterCommand", &P::OnEnterCommand, kGamePublic);
    builder.Method("ShowButton", &P::ShowButton, kGamePublic).Method("UpdateButton", &P::UpdateButton, kGamePublic);
    builder.Method("Refresh", &P::Refresh, kGamePublic).Method("Open", &P::Open, kGamePublic);
    builder.Method("CheckNow", &P::CheckNow, kGamePublic).Method("StartCheckLater", &P::StartCheckLater, kGamePublic);
    builder.Method("EnterGate", &P::EnterGate, kGamePublic).Method("PlayArrival", &P::PlayArrival, kGamePublic);
    builder.Method("get_openLaterOnLoad", &P::GetOpenLaterOnLoad, kGamePublic);
    builder.Method("set_openLaterOnLoad", &P::SetOpenLaterOnLoad, kGamePublic);
    builder.Method(WorldMessage("GateStateChanged"), &P::OnGateStateChanged, kGamePublic);
}

// The routine is added along with the gates because DoorRoutine creates it through the managed
// runtime.
void AddButtonGateClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<DoorWalkRoutine>();
    assembly.Add<MapGateDoor>();
    assembly.Add<MapGatePortal>();
    assembly.Add<MapGatePassage>();
}
