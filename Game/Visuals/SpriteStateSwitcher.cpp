/*
 * Runs a token: a sprite that floats around its parent's origin, flies to a place on request,
 * fades, and changes its look with its state. Update does the floating by hand, leg after leg,
 * while the flight belongs to the tween engine; the floating flag decides which of them writes the
 * local position. MoveTo clears that flag and hands over the tween, which calls OnMoveDone by name
 * at its end, and that calls the stored callback and starts floating again. Fades are a
 * hand-written coroutine, one at a time, because each new fade or SetVisible stops the one before.
 */
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/Tween/TweenSupport.h"

#include <string>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Tween/TweenEngine.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedParticleSystem.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/Random.h"

// Put in front of the sprite names only, giving for example "Tokens/TokenSpecial"; the trail
// materials are loaded by their bare names.
const char* const kTokenSpritePrefix = "Tokens/";
const char* const kTokenSpriteSpecial = "TokenSpecial";
const char* const kTokenSpritePlain = "TokenPlain";
const char* const kTokenTrailMaterialPlain = "TokenTrailPlain";
const char* const kTokenTrailMaterialSpecial = "TokenTrailSpecial";
// The tween engine gets this as text, so it has to match the name under which OnMoveDone is
// registered below.
const char* const kTokenArrivedMethod = "OnMoveDone";

namespace
{
const float kTokenDriftRadius = 0.15f;
const float kTokenDriftLeg = 2.0f;
const float kTokenFadeSeconds = 0.5f;
const float kTokenDelayMin = 0.1f;
const float kTokenDelayMax = 0.4f;
const int32_t kTokenEasingFast = 13;
const int32_t kTokenEasingPlain = 21;
const float kTokenTimeFast = 1.0f;
const float kTokenTimePlain = 0.7f;

// The fade of a token: an optional wait, then 0.5 s of alpha steps.
struct TokenFadeRoutine : mr::Iterator
{
    SpriteStateSwitcher* token;
    Bool show;
    float delay;
    float elapsed;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kTokenFadeTable = {{}, &TokenFadeRoutine::Step};

Bool TokenFadeRoutine::Step(mr::Iterator* self)
{
    TokenFadeRoutine* routine = static_cast<TokenFadeRoutine*>(self);
    SpriteStateSwitcher* token = routine->token;
    const float from = routine->show.IsTrue() ? 0.0f : 1.0f;
    const float to = routine->show.IsTrue() ? 1.0f : 0.0f;
    switch (routine->state)
    {
    case 0:
        // During the wait the renderer is not touched, so the token keeps its present look until
        // the delay is over. Without a delay the first alpha is set in this same call.
        if (routine->delay > 0.0f)
        {
            routine->current = quarnapi::NewWaitForSeconds(routine->delay);
            routine->state = 1;
            return Bool::From(true);
        }
        [[fallthrough]];
    case 1:
        // The renderer is switched on for a fade out too, and is left on at its end with alpha 0.
        if (tweensupport::IsAlive(token->spriteRenderer))
            token->spriteRenderer->set_enabled(Bool::From(true));
        routine->elapsed = 0.0f;
        routine->state = 2;
        [[fallthrough]];
    case 2:
        if (routine->elapsed < kTokenFadeSeconds)
        {
            // The alpha is set before the time is added, so the first step shows exactly the start
            // value. With 0.25 s elapsed a fade in is at 0.25 / 0.5 = 0.5.
            token->SetAlpha(QuarnEngine::Mathf::Lerp(from, to, routine->elapsed / kTokenFadeSeconds));
            routine->elapsed += QuarnEngine::Time::get_deltaTime();
            routine->current = nullptr;
            return Bool::From(true);
        }
        // The steps stop short of the goal, since they run only while elapsed is below 0.5 s; this
        // sets the exact end value.
        token->SetAlpha(to);
        routine->state = -1;
        routine->current = nullptr;
        return Bool::From(false);
    default:
        return Bool::From(false);
    }
}

ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }

// Boxes under the class of T, so the C++ type of the argument decides what the receiver finds:
// MoveTo's easing goes in as an EasingKind, not as an integer.
template<class T>
ManagedObject* BoxOf(const T& value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

// Does nothing if the owner is gone or has no renderer, so SetState can pass both effect parts
// without checking them.
void SetRendererMaterial(QuarnEngine::Component* owner, QuarnEngine::Material* material)
{
    if (!tweensupport::IsAlive(owner))
        return;
    if (QuarnEngine::Renderer* renderer = owner->GetComponent<QuarnEngine::Renderer>())
        renderer->set_material(material);
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(TokenFadeRoutine);

void SpriteStateSwitcher::Construct(ManagedObject* self)
{
    SpriteStateSwitcher* token = static_cast<SpriteStateSwitcher*>(self);
    token->floating = Bool::From(true);
    token->driftRadius = kTokenDriftRadius;
}

// The renderer may sit on a child. The methods that use it check that it is alive, so a token
// without one still moves and calls back.
void SpriteStateSwitcher::Awake()
{
    spriteRenderer = get_gameObject()->FindComponentInChildren<QuarnEngine::SpriteRenderer>();
}

void SpriteStateSwitcher::Update()
{
    if (!floating.IsTrue())
        return;
    // A finished leg uses this frame only to choose the next goal; the token moves again from the
    // following frame.
    if (driftTime >= kTokenDriftLeg)
    {
        StartFloat();
        return;
    }
    driftTime += QuarnEngine::Time::get_deltaTime();
    // 0.5 is one over the 2 s of kTokenDriftLeg, so the two must change together. The clamp takes
    // up the last frame's overshoot: 2.01 s would give 1.005.
    const float t = QuarnEngine::Mathf::Clamp(driftTime * 0.5f, 0.0f, 1.0f);
    QuarnEngine::Transform* transform = get_transform();
    // The local z: a world z written as local would drift under a parent
    // that is not at depth 0.
    const float z = transform->get_localPosition().z;
    transform->set_localPosition(QuarnEngine::Vector3(driftStart.x + (driftGoal.x - driftStart.x) * t,
                                                      driftStart.y + (driftGoal.y - driftStart.y) * t, z));
}

void SpriteStateSwitcher::StartFloat()
{
    floating = Bool::From(true);
    const QuarnEngine::Vector3 local = get_transform()->get_localPosition();
    // Each leg starts where the token is now, so it does not jump after a flight or an earlier
    // leg.
    driftStart = QuarnEngine::Vector2(local.x, local.y);
    QuarnEngine::Vector2 unit;
    QuarnEngine::Random::GetRandomUnitCircle(unit);
    // The goal is measured from the parent's origin, not from the token's present place. With a
    // radius of 0.15, a unit of (0.6, 0.8) gives (0.09, 0.12).
    driftGoal = QuarnEngine::Vector2(unit.x * driftRadius, unit.y * driftRadius);
    driftTime = 0.0f;
}

// x and y are local to the parent, and the depth is kept. Only one callback is held: a second call
// replaces it, and null means no one is told.
void SpriteStateSwitcher::MoveTo(TokenArrivedHandler* callback, Bool randomDelay, Bool fast, float x, float y)
{
    SetEffects(Bool::From(true));
    arrived = callback;
    // Update would otherwise overwrite the tween's position on every frame.
    floating = Bool::From(false);
    const float z = get_transform()->get_localPosition().z;
    const QuarnEngine::Vector3 target(x, y, z);
    const float delay = randomDelay.IsTrue() ? QuarnEngine::Random::Range(kTokenDelayMin, kTokenDelayMax) : 0.0f;
    const EasingKind easing = static_cast<EasingKind>(fast.IsTrue() ? kTokenEasingFast : kTokenEasingPlain);
    // fast changes both curve and time, and its flight is the longer one: 1.0 s against 0.7 s.
    const float duration = fast.IsTrue() ? kTokenTimeFast : kTokenTimePlain;
    const Bool local = Bool::From(true);
    // Names and values alternate, so six arguments need twelve slots; a new argument needs two
    // more.
    ManagedArrayOf<ManagedObject*>* pairs =
        static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 12));
    pairs->Set(0, Text("position"));
    pairs->Set(1, BoxOf(target));
    pairs->Set(2, Text("delay"));
    pairs->Set(3, BoxOf(delay));
    pairs->Set(4, Text("easing"));
    pairs->Set(5, BoxOf(easing));
    pairs->Set(6, Text("duration"));
    pairs->Set(7, BoxOf(duration));
    pairs->Set(8, Text("useLocal"));
    pairs->Set(9, BoxOf(local));
    pairs->Set(10, Text("completeCallback"));
    pairs->Set(11, Text(kTokenArrivedMethod));
    TweenEngine::StartMoveTween(get_gameObject(), TweenEngine::MakeArgTable(pairs));
}

void SpriteStateSwitcher::OnMoveDone()
{
    SetEffects(Bool::From(false));
    if (arrived != nullptr)
        arrived->Invoke(this);
    StartFloat();
}

void SpriteStateSwitcher::SetEffects(Bool on)
{
    // The two parts switch together: if either is gone, the other is left as it is.
    if (!tweensupport::IsAlive(effectObject) || !tweensupport::IsAlive(particles))
        return;
    effectObject->get_gameObject()->SetActive(on);
    particles->get_gameObject()->SetActive(on);
    // The particle system plays only on an active object, so this comes after the activation.
    if (on.IsTrue())
        particles->Play();
}

void SpriteStateSwitcher::SetVisible(Bool on)
{
    // A fade still running would go on changing the alpha, and one still waiting would switch the
    // renderer back on after a hide.
    StopAllCoroutines();
    if (!tweensupport::IsAlive(spriteRenderer))
        return;
    spriteRenderer->set_enabled(on);
    if (on.IsTrue())
        SetAlpha(1.0f);
}

void SpriteStateSwitcher::SetAlpha(float alpha)
{
    if (!tweensupport::IsAlive(spriteRenderer))
        return;
    QuarnEngine::Color color = spriteRenderer->get_color();
    color.a = alpha;
    spriteRenderer->set_color(color);
}

// The new fade starts from 0 or 1, not from the present alpha, so one that interrupts another
// jumps to its own start value.
void SpriteStateSwitcher::Fade(Bool show, float delay)
{
    StopAllCoroutines();
    TokenFadeRoutine* routine = mr::New<TokenFadeRoutine>();
    routine->token = this;
    routine->show = show;
    routine->delay = delay;
    StartCoroutine(reinterpret_cast<System::Collections::IEnumerator*>(routine));
}

void SpriteStateSwitcher::StartFade(int32_t direction, float delay)
{
    // Only 1 shows; any other direction hides.
    Fade(Bool::From(direction == 1), delay);
}

void SpriteStateSwitcher::SetState(int32_t newState, Bool fadeIn)
{
    // The same state again does nothing at all, not even the fade that fadeIn asks for.
    if (newState == state)
        return;
    state = newState;
    const std::string spritePath = std::string(kTokenSpritePrefix) + (newState != 0 ? kTokenSpriteSpecial : kTokenSpritePlain);
    QuarnEngine::Sprite* sprite = QuarnEngine::Resources::Load<QuarnEngine::Sprite>(Text(spritePath.c_str()));
    // If the sprite cannot be loaded, the old one stays, although the state has already changed.
    if (sprite != nullptr && tweensupport::IsAlive(spriteRenderer))
        spriteRenderer->set_sprite(sprite);
    if (fadeIn.IsTrue())
        Fade(Bool::From(true), 0.0f);
    QuarnEngine::Material* material =
        PrefabCache::Instance()->Load(Text(newState == 1 ? kTokenTrailMaterialSpecial : kTokenTrailMaterialPlain), Bool::From(true));
    SetRendererMaterial(particles, material);
    SetRendererMaterial(effectObject, material);
}

void SpriteStateSwitcher::SetSortingOrder(int32_t order)
{
    if (tweensupport::IsAlive(spriteRenderer))
        spriteRenderer->set_sortingOrder(order);
}

int32_t SpriteStateSwitcher::GetSortingOrder()
{
    // Without a renderer the answer is 0, which a caller cannot tell from a real order of 0.
    return tweensupport::IsAlive(spriteRenderer) ? spriteRenderer->get_sortingOrder() : 0;
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(TokenArrivedHandler)
{
    mr::DescribeDelegate(builder, "", "TokenArrivedHandler");
}

QUARN_DEFINE_MANAGED_TYPE(TokenFadeRoutine)
{
    builder.Name("", "<Fade>c__TokenIterator0").Base<mr::Iterator>().VTable(&kTokenFadeTable);
    builder.Field("token", &TokenFadeRoutine::token).Field("show", &TokenFadeRoutine::show);
    builder.Field("delay", &TokenFadeRoutine::delay).Field("elapsed", &TokenFadeRoutine::elapsed);
    // MoveNext goes through the iterator table, whose entry for this class is Step; that is how
    // StartCoroutine drives the fade.
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(SpriteStateSwitcher)
{
    using namespace gamecore;
    typedef SpriteStateSwitcher S;
    builder.Name("", "SpriteStateSwitcher").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&S::Construct);
    builder.Field("effectObject", &S::effectObject, kFieldAttrPublic).Field("particles", &S::particles, kFieldAttrPublic);
    builder.Field("arrived", &S::arrived).Field("floating", &S::floating, kFieldAttrPublic);
    builder.Field("driftStart", &S::driftStart).Field("driftGoal", &S::driftGoal).Field("driftTime", &S::driftTime);
    builder.Field("driftRadius", &S::driftRadius, kFieldAttrPublic);
    builder.Field("spriteRenderer", &S::spriteRenderer).Field("state", &S::state);
    builder.Method("Awake", &S::Awake, kGamePrivate).Method("Update", &S::Update, kGamePrivate);
    builder.Method("StartFloat", &S::StartFloat, kGamePublic).Method("MoveTo", &S::MoveTo, kGamePublic);
    // OnMoveDone must stay registered under this name, as the tween's end finds it by
    // kTokenArrivedMethod.
    builder.Method("OnMoveDone", &S::OnMoveDone, kGamePublic).Method("SetEffects", &S::SetEffects, kGamePublic);
    builder.Method("SetVisible", &S::SetVisible, kGamePublic).Method("SetAlpha", &S::SetAlpha, kGamePublic);
    builder.Method("Fade", &S::Fade, kGamePublic).Method("StartFade", &S::StartFade, kGamePublic);
    builder.Method("SetState", &S::SetState, kGamePublic).Method("GetState", &S::GetState, kGamePublic);
    builder.Method("GetKind", &S::GetKind, kGamePublic);
    builder.Method("SetSortingOrder", &S::SetSortingOrder, kGamePublic).Method("GetSortingOrder", &S::GetSortingOrder, kGamePublic);
}

void AddSpriteStateSwitcherClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TokenArrivedHandler>();
    assembly.Add<TokenFadeRoutine>();
    assembly.Add<SpriteStateSwitcher>();
}
