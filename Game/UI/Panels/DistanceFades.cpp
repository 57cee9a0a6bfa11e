/*
 * Turns distances into canvas group alphas each frame, for two components that share only the
 * helpers at the top. The first measures its markers once in Start; Update then passes the
 * followed position through AlphaAt and writes the result to the group until a latch clears
 * following. The second moves through stages: Awake takes the group, Start notes the position and
 * schedules a search, and Update waits for a target, then for engagement, then slides and fades.
 * Both test their divisor before dividing and keep a flag so that the warning comes once.
 */
#include "Game/UI/Panels/DistanceFades.h"

#include <algorithm>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Mathf.h"
#include "ScriptingAPI/ScriptDebug.h"

namespace qe = QuarnEngine;
using qe::Vector3;

const char* const kProximityFadeNoSpanText = "ProximityCanvasFade: its markers coincide; the alpha is left as it is";
const char* const kTargetFaderNoRangeText = "TaggedTargetFader: its range is not above 0; the alpha is left as it is";
const char* const kTargetFaderFindMethod = "FindTarget";

namespace
{
bool FadeLive(qe::Object* object) { return tweensupport::IsAlive(object); }

float FadeDistance(const Vector3& a, const Vector3& b)
{
    const Vector3 d = a - b;
    return qe::Mathf::Sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
}  // namespace

// --- ProximityCanvasFade ---

void ProximityCanvasFade::Construct(ManagedObject* self) { static_cast<ProximityCanvasFade*>(self)->profile = 1; }

void ProximityCanvasFade::Start()
{
    // The markers are measured only here. Profiles 0 and 1 read a marker's position again each
    // frame but still divide by this span.
    const Vector3 a = mr::CheckNull(pointA)->get_position();
    const Vector3 b = mr::CheckNull(pointB)->get_position();
    midpoint = Vector3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
    span = FadeDistance(a, b);
    // A following flag set before the first frame means the level's hero. This overwrites
    // followed, so a call to Follow has to come after Start for its target to last.
    if (following.IsTrue())
    {
        auto* hero = mr::As<qe::Component>(LevelController::Instance()->GetHero());
        followed = FadeLive(hero) ? hero->get_transform() : nullptr;
    }
}

void ProximityCanvasFade::Follow(qe::Transform* target)
{
    followed = target;
    following = Bool::From(true);
}

bool ProximityCanvasFade::AlphaAt(const Vector3& position, float* alpha)
{
    // The negated comparison refuses a NaN span as well as 0, and alpha is then left unwritten.
    if (!(span > 0.0f))
        return false;
    switch (profile)
    {
    case 0:
        *alpha = FadeDistance(position, mr::CheckNull(pointA)->get_position()) / span;
        // With a span of 10, a position 9.5 from A gives 0.95, above the latch, so alpha becomes
        // 1. The method still returns true, so Update writes this last value before the cleared
        // flag stops it from the next frame on.
        if (latchAtEnd.IsTrue() && *alpha > kProximityLatchHigh)
        {
            *alpha = 1.0f;
            following = Bool::From(false);
        }
        return true;
    case 1:
        *alpha = FadeDistance(position, mr::CheckNull(pointB)->get_position()) / span;
        // The mirror case: the value falls towards B, so 0.5 away with a span of 10 gives 0.05 and
        // latches at 0.
        if (latchAtEnd.IsTrue() && *alpha < kProximityLatchLow)
        {
            *alpha = 0.0f;
            following = Bool::From(false);
        }
        return true;
    // Either marker is half a span from the midpoint, hence the factor 2. With a span of 10, a
    // position 2.5 from the midpoint gives 1 - 5 / 10 = 0.5, and one beyond a marker goes below 0.
    case 2:
        *alpha = 1.0f - 2.0f * FadeDistance(position, midpoint) / span;
        return true;
    case 3:
        *alpha = 2.0f * FadeDistance(position, midpoint) / span;
        return true;
    default:
        // Another profile sets nothing.
        return false;
    }
}

void ProximityCanvasFade::Update()
{
    if (!following.IsTrue())
        return;
    // The position is read before the span is tested, so a following component needs its target
    // even when the markers coincide.
    const Vector3 at = mr::CheckNull(followed)->get_position();
    float alpha = 0.0f;
    if (!(span > 0.0f))
    {
        if (!spanReported.IsTrue())
        {
            spanReported = Bool::From(true);
            qe::ScriptDebug::ReportWarningWithContext(mr::StringFromUtf8(kProximityFadeNoSpanText), this);
        }
        return;
    }
    // On false the group is not touched, so the 0 that alpha starts with never reaches it.
    if (AlphaAt(at, &alpha))
        mr::CheckNull(group)->set_alpha(alpha);
}

// --- TaggedTargetFader ---

void TaggedTargetFader::Construct(ManagedObject* self)
{
    TaggedTargetFader* fader = static_cast<TaggedTargetFader*>(self);
    // Both values are defaults on public fields and can be replaced after construction, as long as
    // that happens before they are used.
    fader->targetTag = mr::StringFromUtf8(worldnames::TextOf(worldnames::Tags(), "HeroTag"));
    fader->range = kTargetFaderDefaultRange;
}

void TaggedTargetFader::Awake()
{
    qe::CanvasGroup* group = get_gameObject()->GetComponent<qe::CanvasGroup>();
    // The group is optional: without one Update still slides the object and only skips the alpha.
    fadedGroup = FadeLive(group) ? group : nullptr;
}

void TaggedTargetFader::Start()
{
    const Vector3 at = get_transform()->get_position();
    startPosition = qe::Vector2(at.x, at.y);
    // Invoke finds the method by its registered name, so this constant and the one in the type
    // definition below must stay the same.
    Invoke(mr::StringFromUtf8(kTargetFaderFindMethod), kTargetFaderFindDelay);
}

void TaggedTargetFader::FindTarget()
{
    qe::GameObject* found = qe::GameObject::FindGameObjectWithTag(targetTag);
    if (FadeLive(found))
        target = found->get_transform();
    // The search runs once and its outcome is final here: an object that gets the tag later is not
    // picked up.
    hasTarget = Bool::From(FadeLive(target));
}

void TaggedTargetFader::Update()
{
    if (!hasTarget.IsTrue())
        return;
    if (!(range > 0.0f))
    {
        if (!rangeReported.IsTrue())
        {
            rangeReported = Bool::From(true);
            qe::ScriptDebug::ReportWarningWithContext(mr::StringFromUtf8(kTargetFaderNoRangeText), this);
        }
        return;
    }
    qe::Transform* own = get_transform();
    const Vector3 targetAt = mr::CheckNull(target)->get_position();
    // Only x counts, and the gap is measured from the start position, not from where the object
    // has slid to. It is positive while the target is to the left.
    const float gap = startPosition.x - targetAt.x;
    if (!engaged.IsTrue())
    {
        // With a start x of 20 and a range of 7, a target at 15 has a gap of 5 and engages; one at
        // 10 (gap 10) or at 22 (gap -2) does not.
        if (gap > 0.0f && gap <= range)
        {
            engaged = Bool::From(true);
            const Vector3 at = own->get_position();
            engageOffset = qe::Vector2(at.x - targetAt.x, at.y - targetAt.y);
        }
        return;
    }
    // Once engaged, the target may leave the range on either side; the clamp keeps the alpha
    // within 0..1 and stops the slide goal from running on.
    const float c = std::clamp(gap, 0.0f, range);
    Vector3 at = own->get_position();
    // With start x 20, an offset of 5 and the target at 17, c is 3 and the goal is 20 - (5 - 3) =
    // 18. A frame of 0.02 s moves x from 20 to 19.96.
    at.x = qe::Mathf::Lerp(at.x, startPosition.x - (engageOffset.x - c), qe::Time::get_deltaTime());
    own->set_position(at);
    if (fadedGroup != nullptr && FadeLive(fadedGroup))
        fadedGroup->set_alpha(c / range);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(ProximityCanvasFade)
{
    using namespace gamecore;
    typedef ProximityCanvasFade F;
    builder.Name("", "ProximityCanvasFade").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&F::Construct);
    builder.Field("group", &F::group, kFieldAttrPublic).Field("pointA", &F::pointA, kFieldAttrPublic);
    builder.Field("pointB", &F::pointB, kFieldAttrPublic).Field("profile", &F::profile, kFieldAttrPublic);
    builder.Field("following", &F::following, kFieldAttrPublic).Field("latchAtEnd", &F::latchAtEnd, kFieldAttrPublic);
    builder.Field("followed", &F::followed).Field("midpoint", &F::midpoint).Field("span", &F::span);
    builder.Field("spanReported", &F::spanReported);
    builder.Method("Start", &F::Start, kGamePrivate).Method("Update", &F::Update, kGamePrivate);
    builder.Method("Follow", &F::Follow, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(TaggedTargetFader)
{
    using namespace gamecore;
    typedef TaggedTargetFader F;
    builder.Name("", "TaggedTargetFader").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&F::Construct);
    builder.Field("targetTag", &F::targetTag, kFieldAttrPublic).Field("target", &F::target);
    builder.Field("range", &F::range, kFieldAttrPublic).Field("startPosition", &F::startPosition);
    builder.Field("engageOffset", &F::engageOffset).Field("hasTarget", &F::hasTarget).Field("engaged", &F::engaged);
    builder.Field("fadedGroup", &F::fadedGroup).Field("rangeReported", &F::rangeReported);
    builder.Method("Awake", &F::Awake, kGamePrivate).Method("Start", &F::Start, kGamePrivate);
    // FindTarget is registered under the constant that Start passes to Invoke.
    builder.Method(kTargetFaderFindMethod, &F::FindTarget, kGamePrivate).Method("Update", &F::Update, kGamePrivate);
}

void AddDistanceFadeClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ProximityCanvasFade>();
    assembly.Add<TaggedTargetFader>();
}
