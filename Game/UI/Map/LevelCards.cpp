/*
 * Fills level cards from the level table and the save, and runs two panels that create, place and
 * refresh them. In the scrolling list, Start calls Build, which makes each card, numbers it,
 * refreshes it and then locks or opens it; the switch handler later repeats only the locking. In
 * the stacked list, Start lays the cards out once and hides the panel, and SetVisible refreshes
 * them when it is shown again. A card's missingEntry flag links the two steps: Refresh sets it and
 * SetLocked obeys it, so Refresh has to come first. The last part registers the classes with the
 * managed runtime.
 */
#include "Game/UI/Map/LevelCards.h"

#include <algorithm>
#include <string>

#include "Game/Core/DataTables.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/Localization.h"
#include "Game/Core/SaveManager.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/UI/Map/MapScreen.h"
#include "Game/UI/UiEvents.h"
#include "Game/World/Props/ComponentUtil.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Toggle.h"
#include "UI/Layout/LayoutElement.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using System::Collections::Generic::List;

// Ends in a space because Refresh appends the level number directly, giving for example "... for
// level 6".
const char* const kLevelCardMissingEntryText = "LevelCard: no group entry for level ";

namespace
{
bool CardAlive(qe::Object* object) { return tweensupport::IsAlive(object); }

// Passes a live object through unchanged, so a required reference can be checked inside the
// expression that uses it. A null or destroyed object raises the managed null reference error.
template<class T>
T* CardNeeded(T* object)
{
    if (!CardAlive(object))
        mr::RaiseNullReference();
    return object;
}

ManagedString* CardText(const std::string& text) { return mr::StringFromUtf8(text.c_str()); }

// The panel comes first because the delegate made in Start passes its bound target as the first
// argument. The clicked object is not needed.
void ListPanelBackdropClicked(LevelListPanel* panel, qe::GameObject*) { panel->Close(); }

qe::Rect OwnRect(qe::Component* component)
{
    // The cast gives null for a transform that is not a RectTransform, so the next line checks the
    // result again.
    auto* rect = mr::As<qe::RectTransform>(CardNeeded(component)->get_transform());
    return CardNeeded(rect)->get_rect();
}
}  // namespace

// --- LevelCard ---

void LevelCard::Construct(ManagedObject* self) { static_cast<LevelCard*>(self)->levelNumber = 1; }

void LevelCard::Awake()
{
    // Without a live RectTransform the size fields keep their earlier values. The size is read
    // once, so a later resize of the rect does not reach GetWidth or GetHeight.
    if (auto* rect = mr::As<qe::RectTransform>(get_transform()); CardAlive(rect))
    {
        const qe::Rect own = rect->get_rect();
        width = own.GetWidth();
        height = own.GetHeight();
    }
}

void LevelCard::SetLevel(int32_t number)
{
    levelNumber = number;
    Refresh();
}

// Updates the texts and the missingEntry flag. When an entry is found the lock state is left
// alone, so a card that was shut for a missing entry opens only at the next SetLocked call.
void LevelCard::Refresh()
{
    CardNeeded(numberText)->SetText(CardText(std::to_string(levelNumber)));
    GroupInfoEntry* group = LevelInfoTable::GetLevelExtra(levelNumber);
    if (group == nullptr)
    {
        // The flag still holds the result of the previous refresh, so repeated refreshes of an
        // unknown level report once. A successful refresh clears it, and a later miss would report
        // again.
        if (!missingEntry.IsTrue())
            qe::ScriptDebug::ReportError(CardText(kLevelCardMissingEntryText + std::to_string(levelNumber)));
        missingEntry = Bool::From(true);
        SetLocked(Bool::From(true));
        // Leaves before infoText is written, since there is no total to show; the text keeps its
        // earlier content.
        return;
    }
    missingEntry = Bool::From(false);
    const int32_t value = SaveManager::Instance()->GetGroupBest(levelNumber);
    // A best of 1 and a total of 11 show as "1/11".
    CardNeeded(infoText)->SetText(CardText(std::to_string(value) + kLevelCountSeparator + std::to_string(group->totalCount)));
}

void LevelCard::SetLocked(Bool locked)
{
    // A level the tables do not know stays locked.
    const bool open = !locked.IsTrue() && !missingEntry.IsTrue();
    // Only the content object is switched off, not the card, so a locked card keeps its place in
    // the list and can still show its number.
    SetContentActive(Bool::From(open));
    CardNeeded(cardButton)->SetInteractable(Bool::From(open));
}

void LevelCard::SetContentActive(Bool active) { CardNeeded(contentObject)->get_gameObject()->SetActive(active); }

// The lock is not tested here. It acts through the interactable flag that SetLocked puts on the
// button.
void LevelCard::OnClick()
{
    GameFlow::PlayUiSound();
    EventHub::Instance()->SendWithData(mr::StringFromUtf8(uievent::LevelCardPressed), this);
}

// --- LevelListPanel ---

void LevelListPanel::Construct(ManagedObject* self) { static_cast<LevelListPanel*>(self)->cards = mr::New<List<ManagedObject*>>(); }

void LevelListPanel::Start()
{
    Build();
    // Has to follow Build, which gives the content its final size and position; scrolling first
    // would be undone by that placement.
    CardNeeded(scrollView)->SetNormalizedPosition(qe::Vector2(0.0f, 0.0f));
    ComponentUtil* relay = ComponentUtil::Get(CardNeeded(backdrop)->get_gameObject());
    relay->handler1Callback = mr::DelegateFromFunction<GameObjectCallback>(this, &ListPanelBackdropClicked);
}

// Appends to the cards list without clearing it, so it is meant to run once per panel. A second
// call would add a second set of cards.
void LevelListPanel::Build()
{
    qe::RectTransform* holder = CardNeeded(content);
    const float w = holder->get_rect().GetWidth();
    const int32_t open = MapOpenCount();
    float total = 0.0f;
    for (int32_t i = 1; i <= kMapLevelCount; ++i)
    {
        auto* made = CardNeeded(mr::As<qe::GameObject>(qe::Object::Instantiate(CardNeeded(cardPrefab))));
        made->get_transform()->SetParent(holder, Bool::From(false));
        qe::UI::LayoutElement* element = CardNeeded(made->GetComponent<qe::UI::LayoutElement>());
        // The content height is summed from the layout elements' preferred heights, not from the
        // cards' own rects.
        const float h = element->GetPreferredHeight();
        LevelCard* card = CardNeeded(made->GetComponent<LevelCard>());
        cards->Add(card);
        // The number is written before Refresh, which looks up the level by it.
        card->levelNumber = i;
        card->Refresh();
        total += h;
        // With 3 levels open, card 3 is open (3 < 3 is false) and card 4 is locked (3 < 4).
        card->SetLocked(Bool::From(open < i));
    }
    const float v = OwnRect(scrollView).GetHeight();
    const float tall = std::max(v, total);
    holder->set_sizeDelta(qe::Vector2(w, tall));
    // For a view of 200 and cards totalling 270 this gives (200 - 270) / 2 = -35. When the view is
    // at least as tall as the cards, the offset is 0.
    holder->set_localPosition(qe::Vector3(0.0f, (v - tall) * 0.5f, 0.0f));
}

void LevelListPanel::Close()
{
    // Hides the panel at once, because the destruction requested next takes effect only at the end
    // of the frame.
    get_gameObject()->SetActive(Bool::From(false));
    qe::Object::Destroy(get_gameObject());
}

void LevelListPanel::OnShowAllToggle()
{
    const bool on = CardNeeded(showAllToggle)->GetIsOn().IsTrue();
    const int32_t open = MapOpenCount();
    const int32_t count = cards->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        LevelCard* card = CardNeeded(mr::As<LevelCard>(cards->get_Item(i)));
        // The open count is read afresh on each call, so switching off follows the current save. A
        // card with a missing entry stays shut even when the switch is on.
        card->SetLocked(Bool::From(on ? false : open < card->GetLevelNumber()));
    }
}

// --- ListLayoutPanel ---

void ListLayoutPanel::Construct(ManagedObject* self) { static_cast<ListLayoutPanel*>(self)->cards = mr::New<List<ManagedObject*>>(); }

void ListLayoutPanel::Start()
{
    // Fetched before SetVisible deactivates the object. The group is optional, as SetAlpha does
    // nothing without a live one.
    group = get_gameObject()->GetComponent<qe::CanvasGroup>();
    LayOutCards();
    SetVisible(0);
}

void ListLayoutPanel::LayOutCards()
{
    // A nonzero count marks the layout as done, so further calls add no cards. An empty list
    // leaves it at 0, and a later call can still lay out slots added since.
    if (cardCount != 0)
        return;
    cardCount = cards->get_Count();
    if (cardCount == 0)
        return;
    LevelCard* first = CardNeeded(mr::As<LevelCard>(cards->get_Item(0)));
    const qe::Vector3 p = first->get_transform()->get_localPosition();
    for (int32_t a = 1; a < cardCount; ++a)
    {
        auto* made = CardNeeded(mr::As<qe::GameObject>(qe::Object::Instantiate(CardNeeded(cardPrefab))));
        made->get_transform()->SetParent(get_transform(), Bool::From(true));
        LevelCard* card = CardNeeded(made->GetComponent<LevelCard>());
        // Each position is measured from the first card: at y = 100 and height 30, slot 2 lands at
        // 100 - 2 * 30 = 40. GetHeight returns what Awake stored, so Awake must already have run
        // on the new card.
        made->get_transform()->set_localPosition(qe::Vector3(p.x, p.y - static_cast<float>(a) * card->GetHeight(), p.z));
        made->get_transform()->set_localScale(qe::Vector3(1.0f, 1.0f, 1.0f));
        cards->set_Item(a, card);
    }
}

// Zero hides the panel and any other value shows it. The title is set in both cases, so both title
// texts must exist even when hiding.
void ListLayoutPanel::SetVisible(int32_t value)
{
    panelVisible = value;
    SetTitle(1);
    get_gameObject()->SetActive(Bool::From(value != 0));
    if (value == 0 || cardCount <= 0)
        return;
    for (int32_t i = 0; i < cards->get_Count(); ++i)
    {
        // Empty or destroyed slots are skipped here, while the same state in slot 0 raises an
        // error in LayOutCards.
        if (auto* card = mr::As<LevelCard>(cards->get_Item(i)); CardAlive(card))
            card->Refresh();
    }
}

void ListLayoutPanel::SetTitle(int32_t number)
{
    CardNeeded(numberLabel)->SetText(CardText(std::to_string(number)));
    // The number is also part of the localization key, so each level used as a title needs its own
    // text entry.
    CardNeeded(titleText)->SetText(Localization::GetText(CardText(kLevelTitleKeyPrefix + std::to_string(number))));
}

void ListLayoutPanel::SetAlpha(float alpha)
{
    if (CardAlive(group))
        group->set_alpha(alpha);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(LevelCard)
{
    using namespace gamecore;
    typedef LevelCard C;
    builder.Name("", "LevelCard").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&C::Construct);
    builder.Field("numberText", &C::numberText, kFieldAttrPublic).Field("infoText", &C::infoText, kFieldAttrPublic);
    builder.Field("cardButton", &C::cardButton, kFieldAttrPublic).Field("contentObject", &C::contentObject, kFieldAttrPublic);
    builder.Field("width", &C::width, kFieldAttrPublic).Field("height", &C::height, kFieldAttrPublic);
    // missingEntry is registered without the public attribute the card's other fields carry.
    builder.Field("levelNumber", &C::levelNumber, kFieldAttrPublic).Field("missingEntry", &C::missingEntry);
    builder.Method("Awake", &C::Awake, kGamePrivate).Method("SetLevel", &C::SetLevel, kGamePublic);
    builder.Method("GetLevelNumber", &C::GetLevelNumber, kGamePublic).Method("GetWidth", &C::GetWidth, kGamePublic);
    builder.Method("GetHeight", &C::GetHeight, kGamePublic).Method("Refresh", &C::Refresh, kGamePublic);
    builder.Method("SetLocked", &C::SetLocked, kGamePublic).Method("SetContentActive", &C::SetContentActive, kGamePublic);
    builder.Method("OnClick", &C::OnClick, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(LevelListPanel)
{
    using namespace gamecore;
    typedef LevelListPanel P;
    builder.Name("", "LevelListPanel").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    // The constructor creates the cards list, which Build uses without a null check.
    builder.Constructor(&P::Construct);
    builder.Field("cardPrefab", &P::cardPrefab, kFieldAttrPublic).Field("scrollView", &P::scrollView, kFieldAttrPublic);
    builder.Field("content", &P::content, kFieldAttrPublic).Field("backdrop", &P::backdrop, kFieldAttrPublic);
    builder.Field("showAllToggle", &P::showAllToggle, kFieldAttrPublic).Field("cards", &P::cards, kFieldAttrPublic);
    builder.Method("Start", &P::Start, kGamePrivate).Method("Build", &P::Build, kGamePublic);
    builder.Method("Close", &P::Close, kGamePublic).Method("OnShowAllToggle", &P::OnShowAllToggle, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(ListLayoutPanel)
{
    using namespace gamecore;
    typedef ListLayoutPanel P;
    builder.Name("", "ListLayoutPanel").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&P::Construct);
    builder.Field("cardPrefab", &P::cardPrefab, kFieldAttrPublic).Field("cards", &P::cards, kFieldAttrPublic);
    builder.Field("numberLabel", &P::numberLabel, kFieldAttrPublic).Field("titleText", &P::titleText, kFieldAttrPublic);
    builder.Field("cardCount", &P::cardCount, kFieldAttrPublic).Field("panelVisible", &P::panelVisible, kFieldAttrPublic);
    builder.Field("group", &P::group);
    builder.Method("Start", &P::Start, kGamePrivate).Method("LayOutCards", &P::LayOutCards, kGamePublic);
    builder.Method("SetVisible", &P::SetVisible, kGamePublic).Method("RefreshTitle", &P::RefreshTitle, kGamePublic);
    builder.Method("SetTitle", &P::SetTitle, kGamePublic).Method("SetAlpha", &P::SetAlpha, kGamePublic);
}

void AddLevelCardClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<LevelCard>();
    assembly.Add<LevelListPanel>();
    assembly.Add<ListLayoutPanel>();
}
