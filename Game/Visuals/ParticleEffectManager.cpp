/*
 * Keeps one manager object over a group of particle systems and shows, hides, plays, stops or
 * scales them together. Awake records each direct child's starting rate and box width in the
 * effects map, and SetIntensity later computes from those records, while PlayAll and StopAll
 * search the hierarchy afresh on each call. Commands arrive by two paths: the free entry functions
 * near the end, which go through Instance, and hub events, which reach HandleEvent between
 * OnEnable and OnDisable. The stored instance and the list of handled event texts live in the
 * type's managed statics.
 */
#include "Game/Visuals/ParticleEffectManager.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/Visuals/SplashBurstEmitter.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedParticleSystem.h"
#include "ScriptingAPI/ManagedTransform.h"

const char* const kEffectManagerPrefab = "ParticleEffects";
const char* const kEffectsShownEvent = "EffectsShown";
const char* const kEffectsHiddenEvent = "EffectsHidden";
const char* const kEffectsStoppedEvent = "EffectsStopped";

namespace
{
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;
typedef Dictionary<ManagedObject*, ManagedObject*> EffectMap;
typedef QuarnEngine::ParticleSystem ParticleSystem;

struct EffectManagerStatics
{
    // Written only by Instance, not by Awake, and it can outlast the object it names, so it is
    // read through IsAlive.
    ParticleEffectManager* instance;
    // The handled types' texts, index = case number; built on first use.
    List<ManagedString*>* eventCases;
};

EffectManagerStatics& EffectStatics() { return mr::StaticsOf<ParticleEffectManager, EffectManagerStatics>(); }

ManagedString* EffectText(const char* text) { return mr::StringFromUtf8(text); }

// The active particle systems under the manager, its own object's first.
ManagedArrayOf<ParticleSystem*>* EffectActiveSystems(ParticleEffectManager* manager)
{
    return manager->FindComponentsInChildren<ParticleSystem>(Bool::From(false));
}

// A curve in constant mode (0), where m_ConstantMax is the value; CollectEffects reads a rate
// through the same constant.
ParticleSystem::MinMaxCurve EffectConstantCurve(float value)
{
    ParticleSystem::MinMaxCurve curve{};
    curve.m_Mode = 0;
    curve.m_CurveMultiplier = 1.0f;
    curve.m_ConstantMax = value;
    return curve;
}
}  // namespace

void ParticleEffectManager::Construct(ManagedObject* self)
{
    // The map has to exist before Awake, because CollectEffects adds to it without a null check.
    static_cast<ParticleEffectManager*>(self)->effects = mr::New<EffectMap>();
}

ParticleEffectManager* ParticleEffectManager::Instance()
{
    EffectManagerStatics& statics = EffectStatics();
    // A destroyed manager leaves a non-null pointer here, so a plain null test would return a dead
    // object; this one falls through to the search.
    if (tweensupport::IsAlive(statics.instance))
        return statics.instance;
    if (ParticleEffectManager* found = QuarnEngine::Object::FindFirstObjectOfType<ParticleEffectManager>())
    {
        statics.instance = found;
        return found;
    }
    QuarnEngine::GameObject* prefab = ResourceCache::Instance()->Load(EffectText(kEffectManagerPrefab), Bool::From(true));
    QuarnEngine::GameObject* clone = QuarnEngine::Object::Instantiate<QuarnEngine::GameObject>(prefab);
    statics.instance = mr::CheckNull(clone)->GetComponent<ParticleEffectManager>();
    // A clone of an inactive prefab has not been through Awake, so this call is what keeps it
    // across scene changes.
    QuarnEngine::Object::DontDestroyOnLoad(clone);
    return statics.instance;
}

void ParticleEffectManager::Awake()
{
    // Runs once per manager: the entries stay in the map, so a second collection would meet the
    // same keys and Add would raise.
    CollectEffects();
    QuarnEngine::Object::DontDestroyOnLoad(get_gameObject());
}

// The listener interface is attached through kManagerAsListener at registration and is not a C++
// base, hence the reinterpret_cast. OnDisable passes the same pointer, so the hub can match it.
void ParticleEffectManager::OnEnable() { EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this)); }

void ParticleEffectManager::OnDisable() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

List<ManagedString*>* ParticleEffectManager::GetEventTypes(ManagedObject*)
{
    return EventTypeList({kEffectsShownEvent, kEffectsHiddenEvent, kEffectsStoppedEvent});
}

void ParticleEffectManager::HandleEvent(ManagedObject* self, GameEvent* event)
{
    ParticleEffectManager* manager = static_cast<ParticleEffectManager*>(self);
    ManagedString* type = mr::CheckNull(event)->GetEventType();
    if (type == nullptr)
        return;
    EffectManagerStatics& statics = EffectStatics();
    // The order of this list fixes the case numbers below: shown is 0, hidden 1, stopped 2. A type
    // outside the list gives -1 and ends in the default case.
    if (statics.eventCases == nullptr)
        statics.eventCases = EventTypeList({kEffectsShownEvent, kEffectsHiddenEvent, kEffectsStoppedEvent});
    switch (statics.eventCases->IndexOf(type))
    {
    case 0:
        manager->SetVisible(Bool::From(true));
        break;
    case 1:
        manager->SetVisible(Bool::From(false));
        break;
    case 2:
        manager->StopAll();
        break;
    default:
        break;
    }
}

// Shares z with SetPosition, so the later call wins. SetPosition(10.24, 2, 0) followed by
// SetVisible(false) leaves (10.24, 2, -20); in the opposite order z ends at 0 and the effects are
// in view.
void ParticleEffectManager::SetVisible(Bool visible)
{
    QuarnEngine::Transform* transform = get_transform();
    QuarnEngine::Vector3 at = transform->get_position();
    at.z = visible.IsTrue() ? 0.0f : kEffectsHiddenDepth;
    transform->set_position(at);
}

void ParticleEffectManager::PlayAll()
{
    ManagedArrayOf<ParticleSystem*>* systems = EffectActiveSystems(this);
    for (int32_t i = 0; i < systems->length; ++i)
    {
        ParticleSystem* system = mr::CheckNull(systems->Get(i));
        // Playing a parent also starts its child systems, so a nested one may already be running
        // when its turn comes.
        if (!system->get_isPlaying().IsTrue())
            system->Play();
    }
}

void ParticleEffectManager::StopAll()
{
    ManagedArrayOf<ParticleSystem*>* systems = EffectActiveSystems(this);
    for (int32_t i = 0; i < systems->length; ++i)
        mr::CheckNull(systems->Get(i))->Stop();
}

void ParticleEffectManager::SetIntensity(Bool doubled)
{
    const float factor = doubled.IsTrue() ? 2.0f : 1.0f;
    // Walks the dictionary's slots directly: used also counts slots whose entry was removed, and a
    // negative hash marks those.
    for (int32_t i = 0; i < effects->used; ++i)
    {
        if (effects->hashes->Data()[i] < 0)
            continue;
        ParticleData* data = static_cast<ParticleData*>(effects->values->Data()[i]);
        ParticleSystem* system = mr::CheckNull(mr::CheckNull(data)->particle);
        // Computed from the recorded base, not the current rate, so repeated calls don't compound:
        // base rate 10 and width 3 give 20 and 6 however often doubled is true, then 10 and 3
        // again on false.
        system->get_emission().set_rate(EffectConstantCurve(factor * data->baseRate));
        ParticleSystem::ShapeModule shape = system->get_shape();
        // The whole box is read and written back so that y and z survive the change of x.
        QuarnEngine::Vector3 box = shape.get_box();
        box.x = factor * data->baseBoxWidth;
        shape.set_box(box);
    }
}

void ParticleEffectManager::SetPosition(float x, float y, float z) { get_transform()->set_position(QuarnEngine::Vector3(x, y, z)); }

void ParticleEffectManager::CollectEffects()
{
    QuarnEngine::Transform* own = get_transform();
    ManagedArrayOf<ParticleSystem*>* systems = EffectActiveSystems(this);
    for (int32_t i = 0; i < systems->length; ++i)
    {
        ParticleSystem* system = mr::CheckNull(systems->Get(i));
        // The search also returns a system on the manager's own object and ones nested deeper;
        // their parent is a different transform, so they are left unscaled.
        if (system->get_transform()->GetParent() != own || !system->get_gameObject()->get_activeSelf().IsTrue())
            continue;
        ParticleData* data = mr::New<ParticleData>();
        data->particle = system;
        // Only this one number of the rate is kept, and SetIntensity writes it back as a constant
        // curve even with factor 1.
        data->baseRate = system->get_emission().get_rate().get_constantMax();
        data->baseBoxWidth = system->get_shape().get_box().x;
        effects->Add(system, data);
    }
}

// --- The visuals' table entries ---

ManagedObject* EffectManagerEntry() { return ParticleEffectManager::Instance(); }
// Like the other entries, this resolves Instance on each call, so the first one may clone the
// prefab, even if only to hide it.
void EffectsVisibleEntry(bool visible) { ParticleEffectManager::Instance()->SetVisible(Bool::From(visible)); }
// The level entry's call: the ambient effects play, and the level's splash
// emitters start bursting with them.
void EffectsPlayAllEntry()
{
    ParticleEffectManager::Instance()->PlayAll();
    EventHub::Instance()->Send(mr::StringFromUtf8(kSplashStartEvent));
}
void EffectsWideEntry(bool wide) { ParticleEffectManager::Instance()->SetIntensity(Bool::From(wide)); }
void EffectsOffsetEntry(float x, float y, float z) { ParticleEffectManager::Instance()->SetPosition(x, y, z); }

// --- Registration ---

namespace
{
// Filled by position: the handler first, then the type list.
const EventListenerVTable kManagerAsListener = {&ParticleEffectManager::HandleEvent, &ParticleEffectManager::GetEventTypes};
}

QUARN_DEFINE_MANAGED_TYPE(ParticleData)
{
    typedef ParticleData D;
    builder.Name("", "ParticleData").Attributes(gamecore::kGameClass);
    builder.Field("particle", &D::particle, kFieldAttrPublic).Field("baseRate", &D::baseRate, kFieldAttrPublic);
    builder.Field("baseBoxWidth", &D::baseBoxWidth, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(ParticleEffectManager)
{
    using namespace gamecore;
    typedef ParticleEffectManager M;
    builder.Name("", "ParticleEffectManager").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Implements<EventListener>(&kManagerAsListener);
    builder.Constructor(&M::Construct);
    // Has to be the same struct that EffectStatics asks for.
    builder.Statics<EffectManagerStatics>();
    builder.Field("effects", &M::effects);
    builder.Method("Awake", &M::Awake, kGamePrivate).Method("OnEnable", &M::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &M::OnDisable, kGamePrivate);
    builder.Method("Instance", &M::Instance, kGamePublic).Method("SetVisible", &M::SetVisible, kGamePublic);
    builder.Method("PlayAll", &M::PlayAll, kGamePublic).Method("StopAll", &M::StopAll, kGamePublic);
    builder.Method("SetIntensity", &M::SetIntensity, kGamePublic).Method("SetPosition", &M::SetPosition, kGamePublic);
    builder.Method("CollectEffects", &M::CollectEffects, kGamePublic);
}

void AddParticleEffectManagerClasses(mr::AssemblyBuilder& assembly)
{
    // CollectEffects allocates these records through the runtime, so they are registered as a type
    // of their own beside the manager.
    assembly.Add<ParticleData>();
    assembly.Add<ParticleEffectManager>();
}
