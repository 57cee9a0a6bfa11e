/*
 * Builds a fixed set of particle emitters once and then replays random ones on a timer that hub
 * events switch on and off. Start loads the prefab and PlaceEmitters walks the boxes, filling two
 * lists that share an index: the emitter and its resting place. HandleEvent maps an event's text
 * to a small case number, which starts or cancels the repeating step or sets the chance of a
 * replay to zero. EmitBursts reads what the others leave behind, namely the lists, the cover
 * request and the threshold, so placement has to come before the first step.
 */
#include "Game/Visuals/SplashBurstEmitter.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Visuals/ParticleEffectManager.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedParticleSystem.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Random.h"

const char* const kSplashPrefab = "Splash";
const char* const kSplashLayerName = "Splash";
const char* const kSplashStartEvent = "SplashStart";
const char* const kSplashStopEvent = "SplashStop";
const char* const kSplashBurstMethod = "EmitBursts";

namespace
{
using System::Collections::Generic::List;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

const float kSplashFirstPoint = 0.25f;
const float kSplashSpacing = 0.5f;
const float kSplashRowJitter = 0.05f;
const float kSplashColumnJitter = 0.25f;
// With a step every 0.5 s and a chance of one in ten, an idle emitter waits ten steps on average,
// about 5 s, before it plays again.
const float kSplashBurstDelay = 0.5f;
const float kSplashBurstRate = 0.5f;
const float kSplashBurstJitterX = 0.15f;
const float kSplashBurstJitterY = 0.05f;
const int32_t kSplashDrawRange = 10;

struct SplashStatics
{
    // The handled types' texts, index = case number; built on first use.
    List<ManagedString*>* eventCases;
    // Parallel to eventCases: entry i is the case for text i. The entries are 0, 1, 2, 2, so the
    // fourth text, at index 3, runs case 2.
    List<int32_t>* caseNumbers;
};

ManagedString* SplashText(const char* text) { return mr::StringFromUtf8(text); }

// One column (or, on a solid box, one emitter) at the edge point.
void SplashPlaceColumn(SplashBurstEmitter* emitter, const Vector3& point, bool trigger, float height)
{
    // The cast drops the fraction: a trigger 1.2 high gives int(2.4) + 1 = 3 emitters, at 0, 0.5
    // and 1.0 below the edge.
    const int32_t count = trigger ? static_cast<int32_t>(height * 2.0f) + 1 : 1;
    for (int32_t j = 0; j < count; ++j)
    {
        float jitter = QuarnEngine::Random::Range(-kSplashRowJitter, kSplashRowJitter);
        // The top emitter may only move down and the bottom one only up, so the jitter does not
        // stretch the column past its ends. In a column of one both limits are 0 and it stays put.
        // This replaces the value drawn above, so a trigger's emitter takes two draws.
        if (trigger)
            jitter = QuarnEngine::Random::Range(j == count - 1 ? 0.0f : -kSplashColumnJitter, j == 0 ? 0.0f : kSplashColumnJitter);
        QuarnEngine::GameObject* clone = QuarnEngine::Object::Instantiate<QuarnEngine::GameObject>(emitter->splashPrefab);
        QuarnEngine::Transform* transform = mr::CheckNull(clone)->get_transform();
        transform->SetParentProperty(emitter->get_transform());
        // The column goes down in world y, whichever way the box is turned.
        const Vector3 at(point.x, point.y + jitter - kSplashSpacing * static_cast<float>(j), point.z);
        transform->set_position(at);
        // Both lists grow together, one entry each per clone; EmitBursts uses a single index for
        // the two, so neither may be changed alone.
        emitter->emitters->Add(clone->GetComponent<QuarnEngine::ParticleSystem>());
        emitter->basePositions->Add(Vector2(at.x, at.y));
    }
}
}  // namespace

void SplashBurstEmitter::Construct(ManagedObject* self)
{
    SplashBurstEmitter* emitter = static_cast<SplashBurstEmitter*>(self);
    emitter->emitters = mr::New<List<QuarnEngine::ParticleSystem*>>();
    emitter->basePositions = mr::New<List<Vector2>>();
    emitter->recheckCover = Bool::From(true);
    emitter->burstThreshold = 1;
}

// The hub knows this object only between OnEnable and OnDisable, so events sent while it is
// disabled do not reach HandleEvent.
void SplashBurstEmitter::OnEnable() { EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this)); }

void SplashBurstEmitter::OnDisable() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

void SplashBurstEmitter::Start()
{
    // The prefab has to be loaded first, because the placement below clones it.
    splashPrefab = ResourceCache::Instance()->Load(SplashText(kSplashPrefab), Bool::From(true));
    PlaceEmitters();
}

List<ManagedString*>* SplashBurstEmitter::GetEventTypes(ManagedObject*)
{
    return EventTypeList({kSplashStartEvent, kSplashStopEvent, kEffectsStoppedEvent, kEffectsHiddenEvent});
}

void SplashBurstEmitter::HandleEvent(ManagedObject* self, GameEvent* event)
{
    SplashBurstEmitter* emitter = static_cast<SplashBurstEmitter*>(self);
    ManagedString* type = mr::CheckNull(event)->GetEventType();
    if (type == nullptr)
        return;
    // Kept per type, not per object, so the lists are built once and shared by all emitters of
    // this class.
    SplashStatics& statics = mr::StaticsOf<SplashBurstEmitter, SplashStatics>();
    if (statics.eventCases == nullptr)
    {
        // Effects stopped and effects hidden share a case.
        statics.eventCases = EventTypeList({kSplashStartEvent, kSplashStopEvent, kEffectsStoppedEvent, kEffectsHiddenEvent});
        List<int32_t>* numbers = mr::New<List<int32_t>>();
        for (int32_t number : {0, 1, 2, 2})
            numbers->Add(number);
        statics.caseNumbers = numbers;
    }
    // A text that is not in the list gives -1 and falls to the default case, which does nothing.
    const int32_t index = statics.eventCases->IndexOf(type);
    switch (index >= 0 ? statics.caseNumbers->get_Item(index) : -1)
    {
    case 0:
        emitter->InvokeRepeating(SplashText(kSplashBurstMethod), kSplashBurstDelay, kSplashBurstRate);
        break;
    case 1:
        emitter->CancelAllInvokes();
        // Cover may have changed by the next start, so its first step looks again.
        emitter->recheckCover = Bool::From(true);
        break;
    case 2:
        // The draw is 0 to 9 and is skipped when it is at or above the threshold, so 0 skips every
        // draw. The timer itself keeps running until a stop event.
        emitter->burstThreshold = 0;
        break;
    default:
        break;
    }
}

// Adds to the lists without clearing them, so a second call would place a second set beside the
// first.
void SplashBurstEmitter::PlaceEmitters()
{
    const int32_t splashLayer = QuarnEngine::LayerMask::NameToLayer(SplashText(kSplashLayerName));
    ManagedArrayOf<QuarnEngine::BoxCollider2D*>* boxes = FindComponentsInChildren<QuarnEngine::BoxCollider2D>(Bool::From(false));
    for (int32_t i = 0; i < boxes->length; ++i)
    {
        QuarnEngine::BoxCollider2D* box = mr::CheckNull(boxes->Get(i));
        if (box->get_gameObject()->get_layer() != splashLayer)
            continue;
        QuarnEngine::Transform* transform = box->get_transform();
        const Vector2 offset = box->get_offset();
        const Vector2 size = box->get_size();
        const Vector3 centre = transform->get_position() + Vector3(offset.x, offset.y, 0.0f);
        const Vector3 top(centre.x, centre.y + size.y * 0.5f, centre.z);
        // Unit length makes the loop's distance count in world units.
        const Vector3 right = Vector3::Normalize(transform->GetRightAxis());
        const float half = size.x * 0.5f;
        const Vector3 left = top - right * half;
        const bool trigger = box->get_isTrigger().IsTrue();
        // Walked by distance along the edge: a box turned on its side ends
        // too, where comparing x against the right end would not.
        for (float along = kSplashFirstPoint; along <= 2.0f * half; along += kSplashSpacing)
            SplashPlaceColumn(this, left + right * along, trigger, size.y);
    }
}

void SplashBurstEmitter::EmitBursts()
{
    // Read once, so the whole pass either checks cover for every emitter or for none.
    const bool checkCover = recheckCover.IsTrue();
    const int32_t count = emitters->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        QuarnEngine::ParticleSystem* splash = mr::CheckNull(emitters->get_Item(i));
        QuarnEngine::GameObject* object = splash->get_gameObject();
        if (checkCover)
        {
            const Vector3 at = splash->get_transform()->get_position();
            object->SetActive(Bool::From(!GameFlow::HasColliderAt(at.x, at.y).IsTrue()));
        }
        // A playing emitter is left alone, so it is not moved in the middle of its splash. It also
        // takes no draw, so the random sequence depends on how many are idle.
        if (!object->get_activeSelf().IsTrue() || splash->get_isPlaying().IsTrue())
            continue;
        if (QuarnEngine::Random::RandomRangeInt(0, kSplashDrawRange) >= burstThreshold)
            continue;
        const float dy = QuarnEngine::Random::Range(-kSplashBurstJitterY, kSplashBurstJitterY);
        const float dx = QuarnEngine::Random::Range(-kSplashBurstJitterX, kSplashBurstJitterX);
        // The offset is taken from the stored place and not from the current one, so repeated
        // bursts do not drift away.
        const Vector2 base = basePositions->get_Item(i);
        splash->get_transform()->set_position(Vector3(base.x + dx, base.y + dy, 0.0f));
        splash->set_time(0.0f);
        splash->Play();
    }
    // Cleared only after the full pass, so a step that is cut short leaves the request standing.
    recheckCover = Bool::From(false);
}

// --- Registration ---

namespace
{
// The entries follow the order of the table's members: the handler, then the list of types.
const EventListenerVTable kSplashAsListener = {&SplashBurstEmitter::HandleEvent, &SplashBurstEmitter::GetEventTypes};
}

QUARN_DEFINE_MANAGED_TYPE(SplashBurstEmitter)
{
    using namespace gamecore;
    typedef SplashBurstEmitter S;
    builder.Name("", "SplashBurstEmitter").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Implements<EventListener>(&kSplashAsListener);
    builder.Constructor(&S::Construct);
    builder.Statics<SplashStatics>();
    builder.Field("splashPrefab", &S::splashPrefab).Field("emitters", &S::emitters).Field("basePositions", &S::basePositions);
    builder.Field("recheckCover", &S::recheckCover).Field("burstThreshold", &S::burstThreshold);
    builder.Method("OnEnable", &S::OnEnable, kGamePrivate).Method("OnDisable", &S::OnDisable, kGamePrivate);
    builder.Method("Start", &S::Start, kGamePrivate);
    builder.Method("RequestCoverCheck", &S::RequestCoverCheck, kGamePublic).Method("PlaceEmitters", &S::PlaceEmitters, kGamePublic);
    // Registered under the same constant that InvokeRepeating is given, since the timer finds the
    // step by this name.
    builder.Method(kSplashBurstMethod, &S::EmitBursts, kGamePublic);
}

void AddSplashBurstEmitterClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<List<QuarnEngine::ParticleSystem*>>();
    assembly.Add<SplashBurstEmitter>();
}
