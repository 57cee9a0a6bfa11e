/*
 * Walks a marker and two text groups through neighbouring entries of an id list, one pair per
 * step. ShowStep turns the current pair into anchors A and B; hub events then reach HandleEvent,
 * which compares the event's object with those anchors. A selected A leads to ShowAtB, while a
 * selected B, or a released A after a delay, leads to Hide, which raises step and calls ShowStep
 * again until the ids run out. The anchors double as the running flag: once they are null, no
 * event moves the guide. OnEnable resets the visuals and step, so it has to run before ShowStep.
 */
#include "Game/World/Story/CanvasGroupSequence.h"

#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldFeedback.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::List;

const char* const kGuideMissingObjectError = "CanvasGroupSequence: no object for id ";
const char* const kGuideMissingObjectErrorEnd = "; the guide ends";

namespace
{
// The values match the order of the event names given to WorldEventCase in HandleEvent; change
// both together.
enum GuideCase : int32_t
{
    kGuideSelected = 0,
    kGuideDeselected = 1,
};

const EventListenerVTable kGuideAsListener = {&CanvasGroupSequence::HandleEvent, &CanvasGroupSequence::GetEventTypes};

// Invoke, IsInvoking and CancelInvoke find the method by this name, so it must come from the same
// WorldMessage entry under which Hide is registered below.
ManagedString* GuideHideMethod() { return mr::StringFromUtf8(WorldMessage("HideMethod")); }

void GuideFadeGroup(CanvasGroupSequence* self, QuarnEngine::CanvasGroup* group, bool show)
{
    self->StartCoroutine(FadeUtil::FadeCanvasGroup(group, Bool::From(show), Bool::From(false), kGuideFadeSeconds, 1.0f));
}

void GuideFadeSprite(CanvasGroupSequence* self, QuarnEngine::SpriteRenderer* sprite, bool show)
{
    // Empty or destroyed entries of the sprite list are skipped, so the list may have gaps.
    if (LevelObjectAlive(sprite))
        self->StartCoroutine(FadeUtil::FadeSprite(sprite, Bool::From(show), kGuideFadeSeconds));
}

void GuideSetMarkerActive(CanvasGroupSequence* self, bool active)
{
    if (LevelObjectAlive(self->marker))
        self->marker->SetActive(Bool::From(active));
}

void GuideMoveMarker(CanvasGroupSequence* self, const QuarnEngine::Vector3& position)
{
    if (LevelObjectAlive(self->marker))
        self->marker->get_transform()->set_position(position);
}

// Keeps ShowAtA and Hide from starting a fade-out on a group that is already as good as invisible:
// an alpha of 0.05 starts none, 0.7 does.
bool GuideGroupShown(QuarnEngine::CanvasGroup* group)
{
    return LevelObjectAlive(group) && group->get_alpha() > kGuideGroupShownAlpha;
}

// The game object of a level object or of the hero (both components); null
// when the object is missing or gone.
QuarnEngine::GameObject* GuideObjectOf(ManagedObject* object)
{
    // The hero and the level objects come from different lookups, so both are narrowed to
    // Component here before their game object is taken.
    QuarnEngine::Component* component = mr::As<QuarnEngine::Component>(object);
    return LevelObjectAlive(component) ? component->get_gameObject() : nullptr;
}

// The guide is over: nothing shows and selections change nothing.
void GuideForget(CanvasGroupSequence* self)
{
    // Null is enough to stop the guide, because OnAnchorReached and OnAnchorLeft turn null objects
    // away before they compare.
    self->anchorA = nullptr;
    self->anchorB = nullptr;
}

void GuideReportMissing(CanvasGroupSequence* self, int32_t id)
{
    // Reads step, so it must run before anything changes it. Id 9 missing in the second pair gives
    // "no object for id 9 of step 1 on" and the object's name.
    const std::string text = kGuideMissingObjectError + std::to_string(id) + " of step " + std::to_string(self->step) + " on " +
                             mr::StringToUtf8(self->get_gameObject()->get_name()) + kGuideMissingObjectErrorEnd;
    QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8(text.c_str()));
}
}  // namespace

void CanvasGroupSequence::Construct(ManagedObject* self)
{
    CanvasGroupSequence* guide = static_cast<CanvasGroupSequence*>(self);
    guide->ids = mr::New<List<int32_t>>();
    guide->stepSprites = mr::New<List<QuarnEngine::SpriteRenderer*>>();
}

void CanvasGroupSequence::OnEnable()
{
    // OnDisable removes the same pointer, so a disabled guide gets no selections.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    GuideSetMarkerActive(this, false);
    if (LevelObjectAlive(firstGroup))
        firstGroup->set_alpha(0.0f);
    if (LevelObjectAlive(secondGroup))
        secondGroup->set_alpha(0.0f);
    // Enabling again starts over from the first pair, but nothing shows until ShowStep is called.
    step = 0;
    if (stepSprites == nullptr)
        return;
    for (int32_t i = 0; i < stepSprites->get_Count(); ++i)
        if (QuarnEngine::SpriteRenderer* sprite = stepSprites->get_Item(i); LevelObjectAlive(sprite))
            FadeUtil::SetSpriteShown(sprite, Bool::From(false));
}

void CanvasGroupSequence::OnDisable()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

void CanvasGroupSequence::ShowStep()
{
    const int32_t spriteCount = stepSprites != nullptr ? stepSprites->get_Count() : 0;
    // Sprites are handled before the end check below, so the last step's sprite still fades out.
    // With ids [-1, 5, 7] and two sprites, step 0 fades both in, step 1 fades out sprite 0, and
    // step 2 fades out sprite 1 and then ends the guide.
    if (step == 0)
    {
        for (int32_t i = 0; i < spriteCount; ++i)
            GuideFadeSprite(this, stepSprites->get_Item(i), true);
    }
    else if (step - 1 >= 0 && step - 1 < spriteCount)
    {
        GuideFadeSprite(this, stepSprites->get_Item(step - 1), false);
    }
    const int32_t idCount = ids != nullptr ? ids->get_Count() : 0;
    // A step needs two ids, so three ids give steps 0 and 1; at step 2, 2 + 1 >= 3 ends the guide.
    // An empty list or a single id ends it at step 0.
    if (step < 0 || step + 1 >= idCount)
    {
        GuideForget(this);
        return;
    }
    LevelController* level = LevelController::Instance();
    // Pairs overlap: B of one step is A of the next.
    const int32_t firstId = ids->get_Item(step);
    const int32_t secondId = ids->get_Item(step + 1);
    QuarnEngine::GameObject* first = GuideObjectOf(firstId < 0 ? level->GetHero() : level->FindLevelObject(firstId));
    // Only the first of a pair may be the hero.
    QuarnEngine::GameObject* second = secondId < 0 ? nullptr : GuideObjectOf(level->FindLevelObject(secondId));
    if (first == nullptr || second == nullptr)
    {
        // If both objects are missing, only the first id is reported.
        GuideReportMissing(this, first == nullptr ? firstId : secondId);
        GuideSetMarkerActive(this, false);
        GuideForget(this);
        return;
    }
    SetAnchorA(first);
    SetAnchorB(second);
}

void CanvasGroupSequence::SetAnchorA(QuarnEngine::GameObject* anchor)
{
    anchorA = anchor;
    // The position is read once, so the marker stays where A stood even if A moves afterwards.
    if (LevelObjectAlive(anchor))
        positionA = anchor->get_transform()->get_position();
    GuideSetMarkerActive(this, true);
    ShowAtA();
}

void CanvasGroupSequence::SetAnchorB(QuarnEngine::GameObject* anchor)
{
    anchorB = anchor;
    if (LevelObjectAlive(anchor))
        positionB = anchor->get_transform()->get_position();
}

void CanvasGroupSequence::ShowAtA()
{
    GuideMoveMarker(this, positionA);
    // The first group belongs to step 0 only; later steps leave it as it is.
    if (step == 0 && LevelObjectAlive(firstGroup))
        GuideFadeGroup(this, firstGroup, true);
    if (GuideGroupShown(secondGroup))
        GuideFadeGroup(this, secondGroup, false);
}

void CanvasGroupSequence::ShowAtB()
{
    GuideMoveMarker(this, positionB);
    if (step == 0 && LevelObjectAlive(firstGroup))
        GuideFadeGroup(this, firstGroup, false);
    // There is no step check here, unlike for the first group, so the second group fades in at B
    // of every pair.
    if (LevelObjectAlive(secondGroup))
        GuideFadeGroup(this, secondGroup, true);
}

void CanvasGroupSequence::Hide()
{
    ManagedString* method = GuideHideMethod();
    // A release of A may have left a delayed Hide waiting when B is selected. Without the cancel
    // that call would still fire and end the following step too.
    if (IsInvoking(method).IsTrue())
        CancelInvoke(method);
    GuideSetMarkerActive(this, false);
    if (GuideGroupShown(secondGroup))
        GuideFadeGroup(this, secondGroup, false);
    // ShowStep reads step, so the increment has to come first.
    ++step;
    ShowStep();
}

void CanvasGroupSequence::OnAnchorReached(QuarnEngine::GameObject* anchor)
{
    // After the guide ends both anchors are null, and a null object would otherwise match anchorA
    // and bring the marker back.
    if (anchor == nullptr)
        return;
    if (anchor == anchorA)
        ShowAtB();
    else if (anchor == anchorB)
        Hide();
}

void CanvasGroupSequence::OnAnchorLeft(QuarnEngine::GameObject* anchor)
{
    // Releasing B has no effect. The delay leaves the player 0.2 s to go from A to B; selecting B
    // in that time ends the step at once.
    if (anchor != nullptr && anchor == anchorA)
        Invoke(GuideHideMethod(), kGuideLeaveDelay);
}

List<ManagedString*>* CanvasGroupSequence::GetEventTypes(ManagedObject*)
{
    // These names must stay the same as those in HandleEvent.
    return WorldEventTypes({"TargetSelected", "TargetDeselected"});
}

void CanvasGroupSequence::HandleEvent(ManagedObject* self, GameEvent* event)
{
    CanvasGroupSequence* guide = static_cast<CanvasGroupSequence*>(self);
    const int32_t which =
        WorldEventCase(event, mr::StaticsOf<CanvasGroupSequence, WorldEventStatics>().eventCases, {"TargetSelected", "TargetDeselected"});
    // Data that is not a game object becomes null here, which both handlers ignore.
    QuarnEngine::GameObject* object = mr::As<QuarnEngine::GameObject>(event != nullptr ? event->GetData() : nullptr);
    if (which == kGuideSelected)
        guide->OnAnchorReached(object);
    else if (which == kGuideDeselected)
        guide->OnAnchorLeft(object);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(CanvasGroupSequence)
{
    using namespace gamecore;
    typedef CanvasGroupSequence G;
    const uint32_t kScene = kFieldAttrPublic;
    builder.Name("", "CanvasGroupSequence").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&G::Construct);
    // The fields marked kScene are the guide's setup; the anchors, positions and step registered
    // after them are its running state.
    builder.Field("marker", &G::marker, kScene).Field("firstGroup", &G::firstGroup, kScene);
    builder.Field("secondGroup", &G::secondGroup, kScene).Field("ids", &G::ids, kScene);
    builder.Field("stepSprites", &G::stepSprites, kScene);
    builder.Field("anchorA", &G::anchorA).Field("anchorB", &G::anchorB);
    builder.Field("positionB", &G::positionB).Field("positionA", &G::positionA).Field("step", &G::step);
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    builder.Implements<EventListener>(&kGuideAsListener);
    builder.Method("OnEnable", &G::OnEnable, kGamePrivate).Method("OnDisable", &G::OnDisable, kGamePrivate);
    builder.Method("ShowStep", &G::ShowStep, kGamePublic);
    builder.Method("SetAnchorA", &G::SetAnchorA, kGamePublic).Method("SetAnchorB", &G::SetAnchorB, kGamePublic);
    builder.Method("ShowAtA", &G::ShowAtA, kGamePublic).Method("ShowAtB", &G::ShowAtB, kGamePublic);
    // Registered under the looked-up name rather than a literal, so that the delayed call from
    // OnAnchorLeft finds it.
    builder.Method(WorldMessage("HideMethod"), &G::Hide, kGamePublic);
    builder.Method("OnAnchorReached", &G::OnAnchorReached, kGamePublic);
    builder.Method("OnAnchorLeft", &G::OnAnchorLeft, kGamePublic);
}

void AddCanvasGroupSequenceClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<CanvasGroupSequence>();
}
