/*
 * Moves a holder up to the ceiling above it and then lets its hover sprite bob. StartRise locks
 * the holder, works out the end height with RiseTargetHeight and starts a local move tween plus a
 * timed hint call. StopRise is the common end, reached by the tween's completion message, by an
 * early release or through Expire; it unlocks the holder and sets the flag that Update waits for.
 * The timed calls and the tween find their methods by name, so the names given there and in the
 * type registration have to agree. FadeOutAndExpire leaves a rise running and has the object
 * destroyed after a delay.
 */
#include "Game/World/Pieces/TouchDragObject.h"
#include "Game/Tween/TweenSupport.h"

#include <initializer_list>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/WorldFeedback.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/Screen.h"

using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
const float kBobAmplitude = 0.04f;
const float kBobGlideSeconds = 2.5f;
// Counts from the start of a glide, so it has to be longer than the glide time: a swap before the
// glide had ended would make the sprite jump to the old target.
const float kBobStepSeconds = 2.9f;
const float kRiseSpeed = 1.0f;
const int32_t kRiseEasing = 21;
const float kHintDelay = 0.1f;
const float kSpriteFadeSeconds = 0.5f;
// Longer than the sprite fade, so the sprite has faded out before the object goes.
const float kExpireDelay = 1.0f;
const float kPixelsPerUnit = 100.0f;

ManagedString* DragText(const char* text) { return mr::StringFromUtf8(text); }
ManagedString* DragMessage(const char* key) { return DragText(WorldMessage(key)); }

// The managed class comes from T, so the argument's C++ type decides what the tween receives: a
// Bool, an int32_t and a Vector3 are boxed as different classes.
template<class T>
ManagedObject* DragBoxed(T value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

// An unknown layer name gives an index outside 0 to 31 and so an empty mask. Layer 8 gives 256;
// the shift is unsigned so that layer 31 is valid too.
int32_t CeilingMask()
{
    const int32_t layer = QuarnEngine::LayerMask::NameToLayer(DragText(worldnames::TextOf(worldnames::Layers(), "CeilingLayer")));
    return layer >= 0 && layer < 32 ? static_cast<int32_t>(1u << layer) : 0;
}

// A collider that is not a box counts as having no height, so the rise then stops with its top
// edge at that collider's centre line.
float BoxHeight(QuarnEngine::Collider2D* collider)
{
    QuarnEngine::BoxCollider2D* box = mr::As<QuarnEngine::BoxCollider2D>(collider);
    return tweensupport::IsAlive(box) ? box->get_size().y : 0.0f;
}
}  // namespace

// StartRise and RiseTargetHeight use both components, so they rely on this having run. Either may
// be absent; the users test for that.
void TouchDragObject::Awake()
{
    QuarnEngine::GameObject* object = get_gameObject();
    box = object->GetComponent<QuarnEngine::BoxCollider2D>();
    holder = object->GetComponent<WorldTouchController>();
}

// The bob swings about the place the sprite has now, so hoverSprite must be assigned before the
// first frame.
void TouchDragObject::Start()
{
    Vector2 local(0.0f, 0.0f);
    if (tweensupport::IsAlive(hoverSprite))
    {
        const Vector3 at = hoverSprite->get_transform()->get_localPosition();
        local = Vector2(at.x, at.y);
    }
    bobBase = local;
    bobStart = local;
    bobTarget = Vector2(local.x, local.y + kBobAmplitude);
}

void TouchDragObject::Update()
{
    if (!hovering.IsTrue())
        return;
    // Swaps the direction by comparing the target with the base. The first glide covers 0.04
    // units, from the base to the top; the later ones cover 0.08, from one extreme to the other.
    // Nothing moves in this frame, as the sprite already rests on the old target.
    if (bobTime > kBobStepSeconds)
    {
        bobTime = 0.0f;
        bobStart = bobTarget;
        bobTarget = Vector2(bobBase.x, bobBase.y + (bobTarget.y > bobBase.y ? -kBobAmplitude : kBobAmplitude));
        return;
    }
    bobTime += QuarnEngine::Time::get_deltaTime();
    float u = bobTime / kBobGlideSeconds;
    // The clamp makes the rest: from 2.5 s until the swap after 2.9 s u stays 1 and the sprite
    // stays on its target. At 0.5 s u is 0.2, which is 0.008 above the base.
    u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    const Vector2 p(bobStart.x + (bobTarget.x - bobStart.x) * u, bobStart.y + (bobTarget.y - bobStart.y) * u);
    if (tweensupport::IsAlive(hoverSprite))
        hoverSprite->get_transform()->set_localPosition(Vector3(p.x, p.y, get_transform()->get_position().z));
}

float TouchDragObject::RiseTargetHeight()
{
    const Vector3 at = get_transform()->get_position();
    const float reach = static_cast<float>(QuarnEngine::Screen::get_height()) / kPixelsPerUnit;
    ManagedArrayOf<QuarnEngine::RaycastHit2D>* hits =
        QuarnEngine::Physics2D::RaycastAll(Vector2(at.x, at.y), Vector2(0.0f, 1.0f), reach, CeilingMask());
    // Without a ceiling the reach itself is the answer, as a world height and not as a distance
    // from the holder: a screen 480 high gives 4.8 wherever the holder starts.
    if (hits == nullptr || hits->length == 0)
        return reach;
    const QuarnEngine::RaycastHit2D hit = hits->Get(0);
    QuarnEngine::Collider2D* ceiling = hit.get_collider();
    QuarnEngine::Transform* ceilingTransform = hit.get_transform();
    if (!tweensupport::IsAlive(ceiling) || !tweensupport::IsAlive(ceilingTransform))
        return reach;
    const float ownHeight = tweensupport::IsAlive(box) ? box->get_size().y : 0.0f;
    // Both positions are box centres, so half of each height lies between them. A ceiling at y = 3
    // that is 0.4 high and a holder 0.8 high give 3 - 0.6 = 2.4. Sizes and offset go in unscaled,
    // which presumes colliders at unit scale.
    return ceilingTransform->get_position().y + ceiling->get_offset().y - (BoxHeight(ceiling) + ownHeight) * 0.5f;
}

void TouchDragObject::StartRise()
{
    rising = Bool::From(true);
    if (tweensupport::IsAlive(holder))
        holder->SetTouchable(Bool::From(false));
    ShowSprite();
    QuarnEngine::Transform* transform = get_transform();
    const Vector3 start = transform->get_localPosition();
    const Vector3 world = transform->get_position();
    // Under a parent raised by 1, a world height of 2.4 becomes 1.4 here. The x and z of the
    // target are the local start values, so the tween changes the height alone.
    float targetY = RiseTargetHeight();
    // The height is a world height: the local tween gets it in the parent's space.
    if (QuarnEngine::Transform* parent = transform->GetParent())
        targetY = parent->InverseTransformPoint(world.x, targetY, world.z).y;
    const Vector3 target(start.x, targetY, start.z);
    TweenEngine::StartMoveTween(get_gameObject(),
                                WorldTweenArgs({DragText(kTweenKeyPosition), DragBoxed(target), DragText(kTweenKeyUseLocal), DragBoxed(Bool::From(true)),
                                          DragText(kTweenKeyEasing), DragBoxed(kRiseEasing), DragText(kTweenKeySpeed), DragBoxed(kRiseSpeed),
                                          DragText(kTweenKeyCompleteCallback), DragMessage("RiseArrivedMethod")}));
    Invoke(DragMessage("HintOnMethod"), kHintDelay);
}

void TouchDragObject::StopRise()
{
    // The guard lets Expire and a late release call this after the rise has ended without
    // unlocking a holder that was locked again since.
    if (!rising.IsTrue())
        return;
    rising = Bool::From(false);
    TweenEngine::StopTweensOn(get_gameObject());
    // A release within the hint delay would otherwise be followed by a highlight that nobody
    // switches off.
    ManagedString* hintOn = DragMessage("HintOnMethod");
    if (IsInvoking(hintOn).IsTrue())
        CancelInvoke(hintOn);
    if (tweensupport::IsAlive(holder))
    {
        holder->SetHintHighlight(Bool::From(false));
        holder->SetTouchable(Bool::From(true));
    }
    hovering = Bool::From(true);
}

void TouchDragObject::FadeOutAndExpire()
{
    StartPieceSpriteFade(this, hoverSprite, false, kSpriteFadeSeconds);
    if (tweensupport::IsAlive(holder))
        holder->SetHintHighlight(Bool::From(false));
    Invoke(DragMessage("ExpireMethod"), kExpireDelay);
}

void TouchDragObject::Expire()
{
    // Ends a rise still under way, tween and hint call included, before the object is given up.
    StopRise();
    QuarnEngine::Object::Destroy(get_gameObject());
}

void TouchDragObject::HintOn()
{
    if (tweensupport::IsAlive(holder))
        holder->SetHintHighlight(Bool::From(true));
}

void TouchDragObject::ShowSprite()
{
    if (!tweensupport::IsAlive(hoverSprite))
        return;
    // Hidden at once and then faded in, so the sprite does not flash at full strength before the
    // fade begins.
    FadeUtil::SetSpriteShown(hoverSprite, Bool::From(false));
    StartPieceSpriteFade(this, hoverSprite, true, kSpriteFadeSeconds);
}

QUARN_DEFINE_MANAGED_TYPE(TouchDragObject)
{
    using namespace gamecore;
    typedef TouchDragObject T;
    builder.Name("", "TouchDragObject").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("hoverSprite", &T::hoverSprite, kFieldAttrPublic).Field("box", &T::box);
    builder.Field("rising", &T::rising).Field("holder", &T::holder).Field("bobTime", &T::bobTime);
    builder.Field("hovering", &T::hovering).Field("bobTarget", &T::bobTarget).Field("bobStart", &T::bobStart);
    builder.Field("bobBase", &T::bobBase);
    builder.Method("Awake", &T::Awake, kGamePrivate).Method("Start", &T::Start, kGamePrivate);
    builder.Method("Update", &T::Update, kGamePrivate).Method("StartRise", &T::StartRise, kGamePublic);
    // Registered under the message names that StartRise and FadeOutAndExpire hand to the tween and
    // to Invoke. The arrival message leads to StopRise, so arriving and being released take the
    // same path.
    builder.Method(WorldMessage("RiseArrivedMethod"), &T::StopRise, kGamePublic);
    builder.Method("FadeOutAndExpire", &T::FadeOutAndExpire, kGamePublic);
    builder.Method(WorldMessage("ExpireMethod"), &T::Expire, kGamePublic);
    builder.Method(WorldMessage("HintOnMethod"), &T::HintOn, kGamePublic);
    builder.Method("ShowSprite", &T::ShowSprite, kGamePublic).Method("RiseTargetHeight", &T::RiseTargetHeight, kGamePublic);
}

void AddTouchDragObjectClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TouchDragObject>();
}
