/*
 * Changes sprite alpha over time in three independent components: a pair of sprites faded in
 * opposite directions, three sprites with a pulse of light running along them, and one sprite
 * faded together with extras and linked objects. The pulse and the last fade are hand-written
 * iterators: a factory method fills one in, StartCoroutine steps it, and its state field tells
 * where to go on. The pulse also rearms itself by name through Invoke, and its component ends a
 * running pulse through a shared stop flag. The free functions near the middle let callers that
 * hold only a plain object reach the first two components.
 */
#include "Game/Visuals/SpriteFaders.h"

#include <string>

#include "Game/Audio/SoundPlayer.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/Visuals/FadeUtil.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/Random.h"
#include "ScriptingAPI/ScriptDebug.h"

using QuarnEngine::Color;
using QuarnEngine::SpriteRenderer;
// A using-declaration, not an alias template: files batched into one
// translation unit may each declare it.
using System::Collections::Generic::List;

const char* const kFlickerStepMethod = "Flicker";
const char* const kFlickerDimText = "SpriteFlicker: dim ";

namespace
{
const int32_t kFlickerSpriteCount = 3;
const int32_t kFlickerDelayMin = 2;
// Whole seconds, so the delay is 2, 3 or 4.
const int32_t kFlickerDelayLimit = 5;  // exclusive
const float kFlickerPassSeconds = 0.1f;
const int32_t kFlickerPasses = 5;
// The light's front and the brighter step behind it; a sprite gets 0.2 on one pass and 0.5 on the
// next.
const float kFlickerLevels[2] = {0.2f, 0.5f};
const float kFlickerBrightAlpha = 0.5f;
const float kFaderInSeconds = 0.5f;
const float kFaderOutSeconds = 1.0f;

// The Unicode white space characters. Each fits in one UTF-16 unit, so testing single units is
// enough.
bool FaderIsWhiteSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The text without white space at either end; null stays null.
ManagedString* FaderTrimmed(ManagedString* text)
{
    if (text == nullptr)
        return nullptr;
    const char16_t* units = text->Chars();
    int32_t begin = 0;
    int32_t end = text->length;
    // Text of nothing but white space moves begin up to end. The second loop then does not run and
    // the result is an empty string, not null.
    while (begin < end && FaderIsWhiteSpace(units[begin]))
        ++begin;
    while (end > begin && FaderIsWhiteSpace(units[end - 1]))
        --end;
    // Nothing to cut, so the same object is returned and no new string is made.
    if (begin == 0 && end == text->length)
        return text;
    // For " hit " begin is 1 and end is 4, which copies 3 units.
    return mr::StringFromUtf16(units + begin, end - begin);
}

float FlickerDelay()
{
    return static_cast<float>(QuarnEngine::Random::RandomRangeInt(kFlickerDelayMin, kFlickerDelayLimit));
}

// Replaces the whole colour, so any tint on the sprite is lost; SpriteFader::SetAlpha keeps it.
void SetWhite(SpriteRenderer* sprite, float alpha)
{
    mr::CheckNull(sprite)->set_color(Color(1.0f, 1.0f, 1.0f, alpha));
}

void SetObjectsActive(List<QuarnEngine::GameObject*>* objects, bool active)
{
    // A missing list counts as empty, but an entry in the list must not be null.
    if (objects == nullptr)
        return;
    for (int32_t i = 0; i < objects->get_Count(); ++i)
        mr::CheckNull(objects->get_Item(i))->SetActive(Bool::From(active));
}

// The flicker's pulse along its three sprites.
struct FlickerPulseRoutine : mr::Iterator
{
    SpriteFlicker* flicker;
    Bool bright;
    int32_t pass;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kFlickerPulseTable = {{}, &FlickerPulseRoutine::Step};

Bool FlickerPulseRoutine::Step(mr::Iterator* self)
{
    FlickerPulseRoutine* routine = static_cast<FlickerPulseRoutine*>(self);
    SpriteFlicker* flicker = routine->flicker;
    switch (routine->state)
    {
    case 0:
        // The pass arithmetic is written for exactly three sprites; with any other number the
        // pulse ends before it changes anything.
        if (mr::CheckNull(flicker->sprites)->get_Count() != kFlickerSpriteCount)
            break;
        routine->pass = 0;
        routine->current = quarnapi::NewWaitForSeconds(kFlickerPassSeconds);
        routine->state = 1;
        return Bool::From(true);
    case 1:
    {
        // Looked at before each pass. The pulse that sees the request also clears it, and leaves
        // the sprites as they are.
        if (flicker->stopRequested.IsTrue())
        {
            flicker->stopRequested = Bool::From(false);
            break;
        }
        for (int32_t k = kFlickerSpriteCount - 1; k >= 0; --k)
        {
            // Sprite 2 leads. On pass 0 the indices for sprites 2, 1, 0 are 0, -1, -2, giving 0.2,
            // dim, dim; on pass 1 they are 1, 0, -1, giving 0.5, 0.2, dim. Below 0 the light has
            // not arrived yet, and above 1 it has gone by.
            const int32_t idx = routine->pass + k - 2;
            float alpha = idx >= 0 && idx < 2 ? kFlickerLevels[idx] : kFlickerDimAlpha;
            // A bright pulse leaves sprites lit once the light has passed. On pass 4 the indices
            // are 4, 3 and 2, so all three end at 0.5, where a plain pulse ends with all three
            // dim.
            if (routine->bright.IsTrue() && idx > 1)
                alpha = kFlickerBrightAlpha;
            SetWhite(flicker->sprites->get_Item(k), alpha);
        }
        routine->pass += 1;
        // The last pass ends the routine at once, without another wait.
        if (routine->pass >= kFlickerPasses)
            break;
        routine->current = quarnapi::NewWaitForSeconds(kFlickerPassSeconds);
        return Bool::From(true);
    }
    default:
        break;
    }
    routine->state = -1;
    routine->current = nullptr;
    return Bool::From(false);
}

// The fader's alpha steps and their end.
struct FaderFadeRoutine : mr::Iterator
{
    SpriteFader* fader;
    Bool show;
    float duration;
    float t;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kFaderFadeTable = {{}, &FaderFadeRoutine::Step};

Bool FaderFadeRoutine::Step(mr::Iterator* self)
{
    FaderFadeRoutine* routine = static_cast<FaderFadeRoutine*>(self);
    SpriteFader* fader = routine->fader;
    const bool show = routine->show.IsTrue();
    const float from = show ? 0.0f : 1.0f;
    const float to = show ? 1.0f : 0.0f;
    switch (routine->state)
    {
    case 0:
        // Without a live sprite the fade ends here, so the linked behaviour and objects are not
        // switched either.
        if (!tweensupport::IsAlive(fader->sprite))
            break;
        routine->t = 0.0f;
        routine->state = 1;
        // Goes straight on, so the starting alpha is set in the first step and not one step later.
        [[fallthrough]];
    case 1:
        // A duration of zero skips this block, so the division below is not reached with a zero
        // divisor.
        if (routine->t < routine->duration)
        {
            fader->SetAlpha(QuarnEngine::Mathf::Lerp(from, to, routine->t / routine->duration));
            // Time is added after the alpha is set. With 0.25 s steps a 1 s fade out shows 1,
            // 0.75, 0.5 and 0.25, and the fifth step ends it at 0.
            routine->t += QuarnEngine::Time::get_deltaTime();
            routine->current = nullptr;
            return Bool::From(true);
        }
        // The steps above stop short of the end value, so it is set exactly here.
        fader->SetAlpha(to);
        if (tweensupport::IsAlive(fader->toggled))
            fader->toggled->set_enabled(Bool::From(show));
        // Only a fade in switches the objects at its end; FadeOut has already done so when it
        // starts.
        if (show)
        {
            SetObjectsActive(fader->visibleObjects, true);
            SetObjectsActive(fader->hiddenObjects, false);
        }
        break;
    default:
        break;
    }
    routine->state = -1;
    routine->current = nullptr;
    return Bool::From(false);
}
}  // namespace

// Declared ahead of the methods that create these routines, as their type definitions come at the
// end.
QUARN_DECLARE_MANAGED_TYPE(FlickerPulseRoutine);
QUARN_DECLARE_MANAGED_TYPE(FaderFadeRoutine);

// --- SpriteFadeStarter ---

void SpriteFadeStarter::Start()
{
    SetShownInstant(Bool::From(false));
}

// The two sprites are kept opposite: spriteA follows the argument and spriteB its reverse. Either
// may be missing.
void SpriteFadeStarter::SetShownInstant(Bool on)
{
    if (tweensupport::IsAlive(spriteA))
        FadeUtil::SetSpriteShown(spriteA, on);
    if (tweensupport::IsAlive(spriteB))
        FadeUtil::SetSpriteShown(spriteB, Bool::From(!on.IsTrue()));
}

void SpriteFadeStarter::FadeTo(Bool on)
{
    if (GameFlow::Settings()->IsFirstScene().IsTrue() && on.IsTrue())
    {
        // Trimmed first, so a name of only spaces counts as no sound.
        ManagedString* name = FaderTrimmed(soundName);
        SoundPlayer* sounds = SoundPlayer::Instance();
        if (name != nullptr && name->length > 0 && tweensupport::IsAlive(sounds))
            sounds->PlaySfx(name);
    }
    // Both fades last equally long, so one sprite comes in as the other goes out.
    if (tweensupport::IsAlive(spriteA))
        StartCoroutine(FadeUtil::FadeSprite(spriteA, on, kSpriteFadeStarterSeconds));
    if (tweensupport::IsAlive(spriteB))
        StartCoroutine(FadeUtil::FadeSprite(spriteB, Bool::From(!on.IsTrue()), kSpriteFadeStarterSeconds));
}

// Takes the new state from the sender's flag. Without a sender, the service or a readable flag,
// nothing changes.
void SpriteFadeStarter::OnSwitch(ManagedObject* sender)
{
    if (sender == nullptr)
        return;
    const GameWorldServices* world = GetGameWorldServices();
    bool on = false;
    if (world == nullptr || world->readActorFlag == nullptr || !world->readActorFlag(sender, &on))
        return;
    // The first scene gets the timed fade, and the sound when switching on; elsewhere the change
    // is immediate and silent.
    if (GameFlow::Settings()->IsFirstScene().IsTrue())
        FadeTo(Bool::From(on));
    else
        SetShownInstant(Bool::From(on));
}

void FadeStarterShowNow(ManagedObject* starter, bool show)
{
    // An object of another type gives null here and the call does nothing; the three functions
    // below work the same way.
    if (auto* own = static_cast<SpriteFadeStarter*>(mr::IsInstance(starter, mr::ClassOf<SpriteFadeStarter>())))
        own->SetShownInstant(Bool::From(show));
}

void FadeStarterFade(ManagedObject* starter, bool show)
{
    if (auto* own = static_cast<SpriteFadeStarter*>(mr::IsInstance(starter, mr::ClassOf<SpriteFadeStarter>())))
        own->FadeTo(Bool::From(show));
}

void FlickerDimAllEntry(ManagedObject* flicker)
{
    if (auto* own = static_cast<SpriteFlicker*>(mr::IsInstance(flicker, mr::ClassOf<SpriteFlicker>())))
        own->DimAll();
}

void FlickerLightUpEntry(ManagedObject* flicker)
{
    if (auto* own = static_cast<SpriteFlicker*>(mr::IsInstance(flicker, mr::ClassOf<SpriteFlicker>())))
        own->LightUp();
}

// --- SpriteFlicker ---

void SpriteFlicker::Construct(ManagedObject* self)
{
    static_cast<SpriteFlicker*>(self)->sprites = mr::New<List<SpriteRenderer*>>();
}

void SpriteFlicker::Start()
{
    Invoke(mr::StringFromUtf8(kFlickerStepMethod), FlickerDelay());
}

// Each call arms the next, so the chain goes on until the pending call is cancelled. The shortest
// delay is 2 s and a pulse takes 0.5 s, so one pulse is over before the next begins.
void SpriteFlicker::Flicker()
{
    StartCoroutine(Pulse(Bool::From(false)));
    Invoke(mr::StringFromUtf8(kFlickerStepMethod), FlickerDelay());
}

// Cancels the chain without arming it again, so the sprites stay lit until DimAll starts a new
// one.
void SpriteFlicker::LightUp()
{
    CancelAllInvokes();
    StartCoroutine(Pulse(Bool::From(true)));
    // Clearing the flag after the start is still in time: the routine's first step only waits, and
    // it reads the flag 0.1 s later. An older request therefore does not end this pulse.
    stopRequested = Bool::From(false);
}

void SpriteFlicker::DimAll()
{
    List<SpriteRenderer*>* all = mr::CheckNull(sprites);
    for (int32_t i = 0; i < all->get_Count(); ++i)
        SetWhite(all->get_Item(i), kFlickerDimAlpha);
    // One chain: the pending step goes before the new one is armed.
    CancelAllInvokes();
    Invoke(mr::StringFromUtf8(kFlickerStepMethod), FlickerDelay());
    // A pulse still under way would write its own levels over the dim ones, so it is told to end
    // at its next pass.
    stopRequested = Bool::From(true);
}

void SpriteFlicker::Dim(int32_t index)
{
    // The index is joined directly to the text, as in "SpriteFlicker: dim 2".
    QuarnEngine::ScriptDebug::LogToDefaultLogger(mr::StringFromUtf8((kFlickerDimText + std::to_string(index)).c_str()));
    SetWhite(mr::CheckNull(sprites)->get_Item(index), kFlickerDimAlpha);
}

// Only prepares the routine; no sprite changes until StartCoroutine steps it.
System::Collections::IEnumerator* SpriteFlicker::Pulse(Bool bright)
{
    FlickerPulseRoutine* routine = mr::New<FlickerPulseRoutine>();
    routine->flicker = this;
    routine->bright = bright;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// --- SpriteFader ---

void SpriteFader::Construct(ManagedObject* self)
{
    SpriteFader* fader = static_cast<SpriteFader*>(self);
    fader->extraSprites = mr::New<List<SpriteRenderer*>>();
    fader->hiddenObjects = mr::New<List<QuarnEngine::GameObject*>>();
    fader->visibleObjects = mr::New<List<QuarnEngine::GameObject*>>();
}

void SpriteFader::Start()
{
    // SetAlpha needs this sprite, so it must not be called before Start has run.
    sprite = GetComponent<SpriteRenderer>();
    toggled = nullptr;
    ManagedArrayOf<QuarnEngine::Behaviour*>* behaviours = get_gameObject()->GetComponents<QuarnEngine::Behaviour>();
    for (int32_t i = 0; behaviours != nullptr && i < behaviours->length; ++i)
    {
        QuarnEngine::Behaviour* behaviour = behaviours->Get(i);
        // Takes the first behaviour on the object that is not this fader, so the order of the
        // components decides which one is switched. If there is none, toggled stays null and the
        // fade leaves it out.
        if (behaviour != this)
        {
            toggled = behaviour;
            break;
        }
    }
}

void SpriteFader::SetAlpha(float a)
{
    Color color = mr::CheckNull(sprite)->get_color();
    // Only alpha is changed; each sprite, extras included, keeps its own red, green and blue.
    color.a = a;
    sprite->set_color(color);
    for (int32_t i = 0; extraSprites != nullptr && i < extraSprites->get_Count(); ++i)
    {
        SpriteRenderer* extra = mr::CheckNull(extraSprites->get_Item(i));
        Color extraColor = extra->get_color();
        extraColor.a = a;
        extra->set_color(extraColor);
    }
}

void SpriteFader::FadeIn()
{
    // Two fades running together would write opposing alphas. The new one starts from 0 whatever
    // alpha the old one had reached.
    StopAllCoroutines();
    StartCoroutine(Fade(Bool::From(true), kFaderInSeconds));
}

void SpriteFader::FadeOut()
{
    // A fade in left running would, at its end, switch back on the objects that are switched off
    // below.
    StopAllCoroutines();
    StartCoroutine(Fade(Bool::From(false), kFaderOutSeconds));
    // The objects change over at once while the sprite is still fading; on a fade in they wait for
    // the end.
    SetObjectsActive(visibleObjects, false);
    SetObjectsActive(hiddenObjects, true);
}

System::Collections::IEnumerator* SpriteFader::Fade(Bool show, float seconds)
{
    FaderFadeRoutine* routine = mr::New<FaderFadeRoutine>();
    routine->fader = this;
    routine->show = show;
    routine->duration = seconds;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(FlickerPulseRoutine)
{
    typedef FlickerPulseRoutine R;
    builder.Name("", "<Pulse>c__FlickerIterator0").Base<mr::Iterator>().VTable(&kFlickerPulseTable);
    builder.Field("flicker", &R::flicker).Field("bright", &R::bright).Field("pass", &R::pass);
    // The coroutine runner moves a routine on through this entry, which leads to Step.
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(FaderFadeRoutine)
{
    typedef FaderFadeRoutine R;
    builder.Name("", "<Fade>c__FaderIterator0").Base<mr::Iterator>().VTable(&kFaderFadeTable);
    builder.Field("fader", &R::fader).Field("show", &R::show).Field("duration", &R::duration).Field("t", &R::t);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(SpriteFadeStarter)
{
    using namespace gamecore;
    typedef SpriteFadeStarter S;
    builder.Name("", "SpriteFadeStarter").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("spriteA", &S::spriteA, kFieldAttrPublic).Field("spriteB", &S::spriteB, kFieldAttrPublic);
    builder.Field("soundName", &S::soundName, kFieldAttrPublic);
    builder.Method("Start", &S::Start, kGamePrivate);
    builder.Method("SetShownInstant", &S::SetShownInstant, kGamePublic).Method("FadeTo", &S::FadeTo, kGamePublic);
    builder.Method("OnSwitch", &S::OnSwitch, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(SpriteFlicker)
{
    using namespace gamecore;
    typedef SpriteFlicker F;
    builder.Name("", "SpriteFlicker").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&F::Construct);
    builder.Field("sprites", &F::sprites, kFieldAttrPublic).Field("stopRequested", &F::stopRequested);
    // Uses the same constant as the Invoke calls, which look the method up by name.
    builder.Method("Start", &F::Start, kGamePrivate).Method(kFlickerStepMethod, &F::Flicker, kGamePrivate);
    builder.Method("LightUp", &F::LightUp, kGamePublic).Method("DimAll", &F::DimAll, kGamePublic);
    builder.Method("Dim", &F::Dim, kGamePublic).Method("Pulse", &F::Pulse, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(SpriteFader)
{
    using namespace gamecore;
    typedef SpriteFader F;
    builder.Name("", "SpriteFader").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&F::Construct);
    builder.Field("extraSprites", &F::extraSprites, kFieldAttrPublic).Field("sprite", &F::sprite);
    builder.Field("toggled", &F::toggled);
    builder.Field("hiddenObjects", &F::hiddenObjects, kFieldAttrPublic);
    builder.Field("visibleObjects", &F::visibleObjects, kFieldAttrPublic);
    builder.Method("Start", &F::Start, kGamePrivate).Method("SetAlpha", &F::SetAlpha, kGamePublic);
    builder.Method("FadeIn", &F::FadeIn, kGamePublic).Method("FadeOut", &F::FadeOut, kGamePublic);
    builder.Method("Fade", &F::Fade, kGamePrivate);
}

void AddSpriteFaderClasses(mr::AssemblyBuilder& assembly)
{
    // The two routines are managed types of their own, created with mr::New, so they are added
    // along with the components.
    assembly.Add<FlickerPulseRoutine>();
    assembly.Add<FaderFadeRoutine>();
    assembly.Add<SpriteFadeStarter>();
    assembly.Add<SpriteFlicker>();
    assembly.Add<SpriteFader>();
}
