/*
 * Shows an enter button while the hero's trigger collider is inside an area, and turns its press
 * into a notice window. Collider events pass the hero test and end in SetButtonShown; the press
 * goes through OnEnter to GameFlow, and the text key comes back through the interface table's row
 * to SetMessage on the new window. The trigger object's own visibility is read from the save's
 * mark for the current level, at start and again after each press.
 */
#include "Game/UI/Panels/MessagePopup.h"

#include "Game/Audio/SoundPlayer.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/Localization.h"
#include "Game/Core/SaveManager.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;

const char* const kEnterButtonSound = "EnterButton";

namespace
{
// A trigger collider of an object with the hero tag.
bool IsHeroTrigger(qe::Collider2D* other)
{
    if (!tweensupport::IsAlive(other) || !other->get_isTrigger().IsTrue())
        return false;
    return other->CompareTag(mr::StringFromUtf8(worldnames::TextOf(worldnames::Tags(), "HeroTag"))).IsTrue();
}

// The row receives an untyped object, so each step may come up empty: not a game object,
// destroyed, or without a popup. The key is then dropped without an error.
void NoticeText(ManagedObject* binder, ManagedString* key)
{
    auto* made = mr::As<qe::GameObject>(binder);
    MessagePopup* popup = tweensupport::IsAlive(made) ? made->GetComponent<MessagePopup>() : nullptr;
    if (tweensupport::IsAlive(popup))
        popup->SetMessage(key);
}
}  // namespace

// --- EnterButtonTrigger ---

void EnterButtonTrigger::Start()
{
    // This may deactivate the trigger's own object, but the method still runs on. The button is a
    // separate object, so it has to be hidden by its own call.
    RefreshVisibility();
    SetButtonShown(Bool::From(false));
}

void EnterButtonTrigger::OnTriggerEnter2D(qe::Collider2D* other)
{
    if (IsHeroTrigger(other))
        SetButtonShown(Bool::From(true));
}

void EnterButtonTrigger::OnTriggerExit2D(qe::Collider2D* other)
{
    if (IsHeroTrigger(other))
        SetButtonShown(Bool::From(false));
}

void EnterButtonTrigger::RefreshVisibility()
{
    const int32_t level = LevelStateManager::Instance()->GetCurrentLevelId();
    get_gameObject()->SetActive(SaveManager::Instance()->IsLevelMarked(level));
}

void EnterButtonTrigger::SetButtonShown(Bool shown)
{
    // The button must be assigned, while the group is optional: without one only the button's
    // object is switched.
    mr::CheckNull(enterButton)->SetActive(shown);
    if (tweensupport::IsAlive(enterButtonGroup))
        enterButtonGroup->set_blocksRaycasts(shown);
}

void EnterButtonTrigger::OnEnter()
{
    GameFlow::ShowNotice(messageKey);
    const GameWorldServices* world = GetGameWorldServices();
    // The services table, its getHero row, the hero and the stop row may each be missing; the rest
    // of the press goes ahead regardless.
    ManagedObject* hero = world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr;
    if (hero != nullptr && world->heroStopMotor != nullptr)
        world->heroStopMotor(hero);
    if (SoundPlayer* sounds = SoundPlayer::Instance(); tweensupport::IsAlive(sounds))
        sounds->PlaySfx(mr::StringFromUtf8(kEnterButtonSound));
    // The mark has to come before the refresh, which reads the same level's mark back from the
    // save.
    SaveManager::Instance()->MarkLevel(LevelStateManager::Instance()->GetCurrentLevelId());
    RefreshVisibility();
}

// --- MessagePopup ---

void MessagePopup::Start()
{
    // A normalized position runs from 0 to 1, and a y of 1 is the top.
    mr::CheckNull(scrollView)->SetNormalizedPosition(qe::Vector2(1.0f, 1.0f));
    mr::CheckNull(popupCanvas)->set_worldCamera(ComponentRefs2::GetCamera());
}

void MessagePopup::SetMessage(ManagedString* key)
{
    // Clears whatever title text the prefab carried; only the message comes from the key.
    mr::CheckNull(titleLabel)->SetText(mr::StringFromUtf8(""));
    mr::CheckNull(messageLabel)->SetText(Localization::GetText(key));
}

void MessagePopup::Close() { qe::Object::Destroy(get_gameObject()); }

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(EnterButtonTrigger)
{
    using namespace gamecore;
    typedef EnterButtonTrigger T;
    builder.Name("", "EnterButtonTrigger").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("enterButtonGroup", &T::enterButtonGroup, kFieldAttrPublic).Field("enterButton", &T::enterButton, kFieldAttrPublic);
    builder.Field("messageKey", &T::messageKey, kFieldAttrPublic);
    builder.Method("Start", &T::Start).Method("OnTriggerEnter2D", &T::OnTriggerEnter2D).Method("OnTriggerExit2D", &T::OnTriggerExit2D);
    builder.Method("RefreshVisibility", &T::RefreshVisibility, kGamePublic).Method("SetButtonShown", &T::SetButtonShown, kGamePublic);
    builder.Method("OnEnter", &T::OnEnter, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(MessagePopup)
{
    using namespace gamecore;
    typedef MessagePopup P;
    builder.Name("", "MessagePopup").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("titleLabel", &P::titleLabel, kFieldAttrPublic).Field("messageLabel", &P::messageLabel, kFieldAttrPublic);
    builder.Field("closeButton", &P::closeButton, kFieldAttrPublic).Field("scrollView", &P::scrollView, kFieldAttrPublic);
    builder.Field("popupCanvas", &P::popupCanvas, kFieldAttrPublic);
    builder.Method("Start", &P::Start).Method("SetMessage", &P::SetMessage, kGamePublic).Method("Close", &P::Close, kGamePublic);
}

void AddMessagePopupClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<EnterButtonTrigger>();
    assembly.Add<MessagePopup>();
}

// Fills one row and leaves the table's other rows as they were.
void FillMessagePopupRows(GameUiServices& table) { table.showNoticeText = &NoticeText; }
