/*
 * Shows one reusable text bubble at a world point, choosing the side it opens to and sizing its
 * background to the text. Static calls find or make the instance held in the managed statics, then
 * hand over to its instance methods. ShowAt places the bubble invisibly and starts a coroutine
 * that lays it out at the frame's end, pauses, then fades it in. ShowAt and Hide first stop the
 * bubble's coroutines, so two sequences don't overlap.
 */
#include "Game/UI/Bubbles/HintBubble.h"

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/Localization.h"
#include "Game/Core/ResourceCache.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/Visuals/FadeUtil.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Screen.h"
#include "UI/Graphics/Image.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using qe::Vector3;

const char* const kHintBubblePrefabPath = "HintBubble";

namespace
{
struct HintBubbleStatics
{
    // May still point at a destroyed bubble, so readers go through Current, which turns that into
    // null.
    HintBubble* instance;
};

HintBubble*& Instance() { return mr::StaticsOf<HintBubble, HintBubbleStatics>().instance; }

bool HintLive(qe::Object* object) { return tweensupport::IsAlive(object); }

struct HintLayoutRoutine : mr::Iterator
{
    HintBubble* bubble;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kHintLayoutTable = {{}, &HintLayoutRoutine::Step};

// Resumes at the stored state on each call. True means current holds something to wait for; false
// ends the routine. The state moves on before each return, so no step runs twice.
Bool HintLayoutRoutine::Step(mr::Iterator* self)
{
    HintLayoutRoutine* routine = static_cast<HintLayoutRoutine*>(self);
    HintBubble* bubble = routine->bubble;
    switch (routine->state)
    {
    case 0:
        routine->state = 1;
        routine->current = mr::New<qe::WaitForEndOfFrame>();
        return Bool::From(true);
    case 1:
        bubble->FitToLabel();
        routine->state = 2;
        routine->current = quarnapi::NewWaitForSeconds(kHintBubbleWait);
        return Bool::From(true);
    case 2:
        // -1 matches no case, so a further call lands in default and does nothing.
        routine->state = -1;
        routine->current = nullptr;
        // The fade is a coroutine of the bubble itself, so StopAllCoroutines in ShowAt or Hide
        // still reaches it after this routine has ended.
        bubble->StartCoroutine(
            FadeUtil::FadeCanvasGroup(bubble->bubbleRoot, Bool::From(true), Bool::From(false), kHintBubbleFadeSeconds, 1.0f));
        return Bool::From(false);
    default:
        return Bool::From(false);
    }
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(HintLayoutRoutine);

HintBubble* HintBubble::Current()
{
    HintBubble* instance = Instance();
    return HintLive(instance) ? instance : nullptr;
}

void HintBubble::Show(ManagedString* text, Bool localize, float x, float y)
{
    if (Current() == nullptr)
    {
        // Drops a dead instance first, so the early returns below leave the slot null rather than
        // stale.
        Instance() = nullptr;
        qe::GameObject* prefab = ResourceCache::Instance()->Load(mr::StringFromUtf8(kHintBubblePrefabPath), Bool::From(true));
        if (!HintLive(prefab))
            return;
        qe::GameObject* made = qe::Object::Instantiate<qe::GameObject>(prefab);
        HintBubble* bubble = HintLive(made) ? made->GetComponent<HintBubble>() : nullptr;
        if (!HintLive(bubble))
            return;
        // Stored only once the component is known to be live; the ShowAt call below relies on
        // that.
        Instance() = bubble;
    }
    if (localize.IsTrue())
        text = Localization::GetText(text);
    Instance()->ShowAt(text, x, y);
}

void HintBubble::HideIfShown()
{
    if (HintBubble* bubble = Current())
        bubble->Hide();
}

void HintBubble::ShowAt(ManagedString* text, float x, float y)
{
    qe::CanvasGroup* root = mr::CheckNull(bubbleRoot);
    const Vector3 point(x, y, 0.0f);
    root->get_transform()->set_position(point);
    const Vector3 screen = mr::CheckNull(qe::Camera::get_main())->WorldToScreenPoint(point);
    // Both operands of the division are integers: a width of 321 gives 160, so x 160 opens right
    // and 160.4 opens left. The side is settled here, before FitToLabel shifts the root.
    opensLeft = Bool::From(screen.x > static_cast<float>(qe::Screen::get_width() / 2));
    mr::CheckNull(label)->SetText(text);
    // Must come before the new sequence starts. A leftover one could run FitToLabel again and
    // shift the root twice, or raise the alpha early.
    StopAllCoroutines();
    root->set_alpha(0.0f);
    StartCoroutine(LayoutSequence());
}

void HintBubble::Hide()
{
    StopAllCoroutines();
    if (HintLive(bubbleRoot) && bubbleRoot->get_alpha() > 0.0f)
        StartCoroutine(FadeUtil::FadeCanvasGroup(bubbleRoot, Bool::From(false), Bool::From(false), kHintBubbleFadeSeconds, 1.0f));
}

System::Collections::IEnumerator* HintBubble::LayoutSequence()
{
    HintLayoutRoutine* routine = mr::New<HintLayoutRoutine>();
    routine->bubble = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// The left shift is relative to the root's current position, so this may run only once per ShowAt,
// which resets that position. With font size 20 and a 100 x 30 label, the background becomes 140 x
// 50 and the shift is 1.4 units.
void HintBubble::FitToLabel()
{
    qe::UI::Text* text = mr::CheckNull(label);
    // ShowAt has changed the text, so the layout is refreshed before its size is read.
    text->RefreshLayoutNow();
    const qe::Vector2 size = text->GetRectTransform()->get_sizeDelta();
    const float font = static_cast<float>(text->GetFontSize());
    qe::RectTransform* back = mr::CheckNull(background)->GetRectTransform();
    back->set_sizeDelta(qe::Vector2(size.x + 2.0f * font, size.y + font));
    text->get_transform()->set_localPosition(back->get_localPosition() + Vector3(font, 0.0f, 0.0f));
    if (opensLeft.IsTrue())
    {
        qe::Transform* root = mr::CheckNull(bubbleRoot)->get_transform();
        root->set_position(root->get_position() - Vector3(back->get_sizeDelta().x / kHintBubblePixelsPerUnit, 0.0f, 0.0f));
    }
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(HintLayoutRoutine)
{
    builder.Name("", "<LayoutSequence>c__HintBubbleIterator0").Base<mr::Iterator>().VTable(&kHintLayoutTable);
    builder.Field("bubble", &HintLayoutRoutine::bubble);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(HintBubble)
{
    using namespace gamecore;
    typedef HintBubble B;
    builder.Name("", "HintBubble").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("bubbleRoot", &B::bubbleRoot, kFieldAttrPublic).Field("background", &B::background, kFieldAttrPublic);
    builder.Field("label", &B::label, kFieldAttrPublic).Field("opensLeft", &B::opensLeft);
    builder.Statics<HintBubbleStatics>();
    builder.StaticField("instance", &HintBubbleStatics::instance);
    builder.Method("Current", &B::Current, kGamePublic).Method("Show", &B::Show, kGamePublic);
    builder.Method("HideIfShown", &B::HideIfShown, kGamePublic).Method("ShowAt", &B::ShowAt, kGamePublic);
    builder.Method("Hide", &B::Hide, kGamePublic).Method("LayoutSequence", &B::LayoutSequence, kGamePrivate);
    builder.Method("FitToLabel", &B::FitToLabel, kGamePrivate);
}

void AddHintBubbleClasses(mr::AssemblyBuilder& assembly)
{
    // LayoutSequence allocates this type with mr::New, so it is registered along with the bubble.
    assembly.Add<HintLayoutRoutine>();
    assembly.Add<HintBubble>();
}
