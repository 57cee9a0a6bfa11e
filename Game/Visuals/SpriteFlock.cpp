/*
 * Moves a flock of cloned sprites between resting, fleeing and returning, and bobs single objects
 * between two points. A clone stays in the flock list for good; its horizontal flip and its place
 * in the pool tell where it is in the cycle. FleeStep flips it and starts a move and a fade, the
 * move's end sends it to ReturnToPool, and ReturnOne places it again and clears the flip.
 * RandomDrift sets its end points in Start, and its Update does nothing until a delayed call sets
 * it running.
 */
#include "Game/Visuals/SpriteFlock.h"

#include <cmath>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Visuals/FadeUtil.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Random.h"

using QuarnEngine::SpriteRenderer;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
// A using-declaration, not an alias template: files batched into one
// translation unit may each declare it.
using System::Collections::Generic::List;

// Used both as the tween's callback name and as the registered method name, so the two cannot
// drift apart.
const char* const kFlockReturnMethod = "ReturnToPool";

namespace
{
const float kFlockSpreadX = 1.0f;
const float kFlockRiseY = 0.15f;
const float kFlockScaleMin = 0.5f;
const float kFlockScaleMax = 1.0f;
const float kFlockReach = 0.5f;
const float kFlockFleeXMin = 0.6f;
const float kFlockFleeXMax = 1.4f;
const float kFlockFleeYMin = 1.4f;
const float kFlockFleeYMax = 2.2f;
const float kFlockDelayMin = 0.1f;
const float kFlockDelayMax = 0.3f;
const float kFlockFleeSeconds = 5.0f;
const int32_t kFlockEasing = 2;
const float kFlockReturnFade = 0.5f;

// The hero's world x: the level controller's hero through the world's
// table; none raises NullReferenceException, as a missing hero does.
float FlockHeroX()
{
    const GameWorldServices* world = GetGameWorldServices();
    // A missing table, a missing entry and a missing hero all end as null here, so one check
    // covers the three.
    ManagedObject* hero = world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr;
    auto* component = static_cast<QuarnEngine::Component*>(
        mr::CastChecked(mr::CheckNull(hero), mr::ClassOf<QuarnEngine::Component>()));
    return component->get_transform()->get_position().x;
}

// The template's world position with a fresh random offset: x within the
// spread, y up to the rise.
Vector3 FlockRestingPlace(SpriteRenderer* templateSprite)
{
    // Read anew on each call, so clones come back to where the template is now. A template at (2,
    // 5) gives x from 1 to 3 and y from 5 to 5.15, with z kept.
    const Vector3 origin = mr::CheckNull(templateSprite)->get_transform()->get_position();
    const float dx = QuarnEngine::Random::Range(-kFlockSpreadX, kFlockSpreadX);
    const float dy = QuarnEngine::Random::Range(0.0f, kFlockRiseY);
    return Vector3(origin.x + dx, origin.y + dy, origin.z);
}

// The tween's arguments are an array of object references, so values must be boxed. The box's
// class follows from T, which is why the caller passes typed locals: the easing is boxed as
// EasingKind and not as an integer.
template<class T>
ManagedObject* FlockBox(const T& value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

// A free function with the drift as its first argument, the form DelegateFromFunction is given in
// RandomDrift::Start.
void DriftStartMoving(RandomDrift* drift)
{
    drift->StartMoving();
}
}  // namespace

// --- SpriteFlipWander ---

void SpriteFlipWander::Construct(ManagedObject* self)
{
    SpriteFlipWander* wander = static_cast<SpriteFlipWander*>(self);
    wander->flock = mr::New<List<SpriteRenderer*>>();
    wander->pool = mr::New<List<SpriteRenderer*>>();
}

void SpriteFlipWander::Start()
{
    QuarnEngine::GameObject* source = mr::CheckNull(templateSprite)->get_gameObject();
    QuarnEngine::Transform* parent = templateSprite->get_transform()->GetParent();
    for (int32_t i = 0; i < kFlockSize; ++i)
    {
        QuarnEngine::GameObject* clone = QuarnEngine::Object::Instantiate<QuarnEngine::GameObject>(source);
        QuarnEngine::Transform* transform = clone->get_transform();
        transform->SetParentProperty(parent);
        // A world position, written after the parent is set, so the clone ends up near the
        // template whatever the parent's own transform is.
        transform->set_position(FlockRestingPlace(templateSprite));
        // One factor for x and y keeps the sprite's proportions.
        const float s = QuarnEngine::Random::Range(kFlockScaleMin, kFlockScaleMax);
        transform->set_localScale(Vector3(s, s, 1.0f));
        flock->Add(clone->GetComponent<SpriteRenderer>());
    }
}

void SpriteFlipWander::Update()
{
    // Counts frames and not time: at 60 frames a second this gives three steps a second. Flocks
    // share the engine's count, so they all step on the same frames.
    if (QuarnEngine::Time::get_frameCount() % kFlockFrameInterval != 0)
        return;
    if (fleeing.IsTrue())
        FleeStep();
    else
        ReturnOne();
}

void SpriteFlipWander::StartFlee()
{
    fleeing = Bool::From(true);
    // The side is chosen once per flight of the flock. FleeStep reads the hero's x again for the
    // distance but keeps this side, even if the hero walks past the template.
    fleeRight = Bool::From(FlockHeroX() <= mr::CheckNull(templateSprite)->get_transform()->get_position().x);
}

void SpriteFlipWander::FleeStep()
{
    const float heroX = FlockHeroX();
    for (int32_t i = 0; i < flock->get_Count(); ++i)
    {
        SpriteRenderer* clone = mr::CheckNull(flock->get_Item(i));
        const Vector3 at = clone->get_transform()->get_position();
        // Only x counts: with the hero at 3.0 a clone at 3.4 flies off and one at 3.6 stays. The
        // flip test keeps a clone already in flight, or waiting in the pool, from being started a
        // second time.
        if (std::fabs(heroX - at.x) > kFlockReach || clone->get_flipX().IsTrue())
            continue;
        // Only the sideways part takes the flock's direction; the vertical part is always
        // positive, so clones fly upwards.
        const float dx = QuarnEngine::Random::Range(kFlockFleeXMin, kFlockFleeXMax) * (fleeRight.IsTrue() ? 1.0f : -1.0f);
        const float dy = QuarnEngine::Random::Range(kFlockFleeYMin, kFlockFleeYMax);
        clone->set_flipX(Bool::From(true));
        const float delay = QuarnEngine::Random::Range(kFlockDelayMin, kFlockDelayMax);
        const Vector3 goal(at.x + dx, at.y + dy, at.z);
        const float seconds = kFlockFleeSeconds;
        const EasingKind easing = static_cast<EasingKind>(kFlockEasing);
        const Bool local = Bool::From(false);
        // Eight key and value pairs, each key at an even index with its value right after it.
        // Another pair needs two more slots.
        ManagedArrayOf<ManagedObject*>* pairs =
            static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 16));
        pairs->Set(0, mr::StringFromUtf8("delay"));
        pairs->Set(1, FlockBox(delay));
        pairs->Set(2, mr::StringFromUtf8("position"));
        pairs->Set(3, FlockBox(goal));
        pairs->Set(4, mr::StringFromUtf8("duration"));
        pairs->Set(5, FlockBox(seconds));
        pairs->Set(6, mr::StringFromUtf8("useLocal"));
        pairs->Set(7, FlockBox(local));
        pairs->Set(8, mr::StringFromUtf8("easing"));
        pairs->Set(9, FlockBox(easing));
        pairs->Set(10, mr::StringFromUtf8("completeCallback"));
        pairs->Set(11, mr::StringFromUtf8(kFlockReturnMethod));
        pairs->Set(12, mr::StringFromUtf8("completeCallbackTarget"));
        // The callback goes to the flock's object, which has ReturnToPool, and not to the moving
        // clone; the clone travels as the argument.
        pairs->Set(13, get_gameObject());
        pairs->Set(14, mr::StringFromUtf8("completeCallbackCallbackArg"));
        pairs->Set(15, clone);
        TweenEngine::StartMoveTween(clone->get_gameObject(), TweenEngine::MakeArgTable(pairs));
        // The fade takes as long as the move but starts without its delay. With a delay of 0.2 s
        // the move ends at about 5.2 s, when the clone has already faded out.
        StartCoroutine(FadeUtil::FadeSprite(clone, Bool::From(false), kFlockFleeSeconds));
    }
}

// The clone arrives still flipped. As the flip bars another flight until ReturnOne clears it, a
// clone enters the pool once per flight.
void SpriteFlipWander::ReturnToPool(SpriteRenderer* clone)
{
    pool->Add(clone);
}

void SpriteFlipWander::ReturnOne()
{
    if (pool->get_Count() == 0)
        return;
    // The upper bound is exclusive, so with 3 clones pooled the index is 0, 1 or 2; the empty pool
    // was ruled out above.
    const int32_t i = QuarnEngine::Random::RandomRangeInt(0, pool->get_Count());
    SpriteRenderer* clone = mr::CheckNull(pool->get_Item(i));
    // Moved before the fade-in starts, so the clone does not reappear at the far end of its
    // flight.
    clone->get_transform()->set_position(FlockRestingPlace(templateSprite));
    StartCoroutine(FadeUtil::FadeSprite(clone, Bool::From(true), kFlockReturnFade));
    // Makes the clone able to flee again, even while it is still fading in.
    clone->set_flipX(Bool::From(false));
    pool->RemoveAt(i);
}

// --- RandomDrift ---

void RandomDrift::Construct(ManagedObject* self)
{
    RandomDrift* drift = static_cast<RandomDrift*>(self);
    drift->range = 0.3f;
    drift->duration = 6.0f;
}

void RandomDrift::Start()
{
    QuarnEngine::Transform* transform = get_transform();
    const Vector3 local = transform->get_localPosition();
    // A is the upper end and B the lower: an object placed at local y 2 with range 0.3 moves
    // between 2.3 and 1.7.
    pointA = Vector2(local.x, local.y + range);
    pointB = Vector2(local.x, local.y - range);
    // The result is 0 or 1. The object is put at one end and towardA points to the other, matching
    // the start point Update will use, so the first step makes no jump.
    if (QuarnEngine::Random::RandomRangeInt(0, 2) == 1)
    {
        transform->set_localPosition(Vector3(pointB.x, pointB.y, local.z));
        towardA = Bool::From(true);
    }
    else
    {
        transform->set_localPosition(Vector3(pointA.x, pointA.y, local.z));
        towardA = Bool::From(false);
    }
    running = Bool::From(false);
    // A random wait of up to one full pass keeps several drifting objects out of step with each
    // other.
    const float wait = QuarnEngine::Random::Range(0.0f, duration);
    StartCoroutine(CoroutineHelpers::DelayedAction(this, mr::DelegateFromFunction<GameAction>(this, &DriftStartMoving), wait));
}

void RandomDrift::Update()
{
    if (!running.IsTrue())
        return;
    if (elapsed <= duration)
    {
        // The frame's time is added before the position is computed. With a duration of 6 and
        // elapsed at 1.48, a frame of 0.02 s gives 1.5 / 6, a quarter of the way.
        elapsed += QuarnEngine::Time::get_deltaTime();
        const Vector2 from = towardA.IsTrue() ? pointB : pointA;
        const Vector2 to = towardA.IsTrue() ? pointA : pointB;
        const Vector2 p = Vector2::Lerp(from, to, elapsed / duration);
        QuarnEngine::Transform* transform = get_transform();
        // The local z as it is: a world z written as local would drift the
        // object in depth under a parent that is not at z 0.
        transform->set_localPosition(Vector3(p.x, p.y, transform->get_localPosition().z));
    }
    else
    {
        // Resetting the time and swapping the ends belong together: the next pass then starts at
        // the end just reached. No position is written in this frame.
        elapsed = 0.0f;
        towardA = Bool::From(!towardA.IsTrue());
    }
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(SpriteFlipWander)
{
    using namespace gamecore;
    typedef SpriteFlipWander W;
    builder.Name("", "SpriteFlipWander").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&W::Construct);
    // Registered as "template", a reserved word in C++, which is why the member has another name.
    builder.Field("template", &W::templateSprite, kFieldAttrPublic);
    builder.Field("flock", &W::flock).Field("pool", &W::pool);
    builder.Field("fleeing", &W::fleeing).Field("fleeRight", &W::fleeRight);
    builder.Method("Start", &W::Start, kGamePrivate).Method("Update", &W::Update, kGamePrivate);
    builder.Method("StartFlee", &W::StartFlee, kGamePublic).Method("StopFlee", &W::StopFlee, kGamePublic);
    builder.Method("FleeStep", &W::FleeStep, kGamePrivate);
    // The tween finds the method by this registered name, so it must stay the same constant that
    // FleeStep passes.
    builder.Method(kFlockReturnMethod, &W::ReturnToPool, kGamePublic);
    builder.Method("ReturnOne", &W::ReturnOne, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(RandomDrift)
{
    using namespace gamecore;
    typedef RandomDrift D;
    builder.Name("", "RandomDrift").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&D::Construct);
    builder.Field("range", &D::range, kFieldAttrPublic).Field("elapsed", &D::elapsed);
    builder.Field("pointA", &D::pointA).Field("pointB", &D::pointB);
    builder.Field("duration", &D::duration, kFieldAttrPublic);
    builder.Field("towardA", &D::towardA).Field("running", &D::running);
    builder.Method("Start", &D::Start, kGamePrivate).Method("Update", &D::Update, kGamePrivate);
    builder.Method("StartMoving", &D::StartMoving, kGamePublic);
}

void AddSpriteFlockClasses(mr::AssemblyBuilder& assembly)
{
    // This list type is registered too, because Construct creates it and two fields of the flock
    // have it.
    assembly.Add<List<SpriteRenderer*>>();
    assembly.Add<SpriteFlipWander>();
    assembly.Add<RandomDrift>();
}
