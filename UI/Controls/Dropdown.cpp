/*
 * Runs a drop-down control: a caption shows the current option, and a click or submit opens a list
 * cloned from a template object. ShowList checks the template through PrepareTemplate, clones it,
 * adds the items, sizes and places the list, fades it in and creates a click blocker. Choosing an
 * item leads through DropdownItemChoice and OnItemChosen to SetValue, which refreshes the caption
 * and raises the value event, then to HideList, which starts a fade and the DropdownListDestroy
 * coroutine. m_ListObject links these steps: while it is alive, no second list opens. The
 * definitions at the end register the types with the managed runtime.
 */
#include "UI/Controls/Dropdown.h"

#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/SmallRuntimeClasses.h"
#include "UI/Controls/Button.h"
#include "UI/Controls/Toggle.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/Raycasters.h"
#include "UI/Graphics/Image.h"
#include "UI/Text/Text.h"

namespace QuarnEngine::UI
{
const char* const Dropdown::kListName = "Dropdown List";
const char* const Dropdown::kBlockerName = "Blocker";
const char* const Dropdown::kItemNamePrefix = "Item ";
const char* const Dropdown::kItemNameSeparator = ": ";
const char* const Dropdown::kMissingTemplateError =
    "The drop-down has no list template: assign a template whose item is a child object with a Toggle.";
const char* const Dropdown::kNoItemToggleError =
    "The drop-down's template has no item: a child object below the template must have a Toggle.";
const char* const Dropdown::kItemParentError =
    "The drop-down template's item and the item's parent must both have a RectTransform.";
const char* const Dropdown::kItemLabelError =
    "The drop-down's item label must be on the item's object or below it.";
const char* const Dropdown::kItemIconError =
    "The drop-down's item icon must be on the item's object or below it.";
const char* const Dropdown::kNullOptionError =
    "The drop-down's options hold a null entry: the list is not shown.";

namespace
{
// Goes through the engine's own conversion instead of comparing the pointer with null, so that a
// reference to an object the engine has already destroyed counts as gone too. References kept
// across frames, such as m_ListObject and m_ClickBlocker, are tested this way.
bool DropdownAlive(Object* object)
{
    return Object::op_Implicit(object).IsTrue();
}

Dropdown::Statics& DropdownStatics()
{
    return mr::StaticsOf<Dropdown, Dropdown::Statics>();
}

// The context object is the one the message is reported against: the drop-down itself when it has
// no template or a null option, the template when the fault lies inside the template.
void DropdownLogError(const char* message, Object* context)
{
    ScriptDebug::ReportErrorWithContext(mr::StringFromUtf8(message), context);
}

// The rect transform of a component's object, or null when its transform is
// another kind.
RectTransform* DropdownRectOf(Component* component)
{
    return mr::As<RectTransform>(component->get_transform());
}

// The cast relies on the registration at the end: this table is attached to the Dropdown type. The
// call then goes through the object's own table rather than straight to the Base function, so a
// table with another handler in that slot is respected.
void DropdownClickEntry(ManagedObject* self, PointerEventRecord* record)
{
    Dropdown* dropdown = static_cast<Dropdown*>(self);
    dropdown->DropdownTable()->HandlePointerClick(dropdown, record);
}
void DropdownSubmitEntry(ManagedObject* self, EventRecordBase* record)
{
    Dropdown* dropdown = static_cast<Dropdown*>(self);
    dropdown->DropdownTable()->HandleSubmit(dropdown, record);
}
void DropdownCancelEntry(ManagedObject* self, EventRecordBase* record)
{
    Dropdown* dropdown = static_cast<Dropdown*>(self);
    dropdown->DropdownTable()->HandleCancel(dropdown, record);
}
// Unlike the drop-down's entries, the item entries call the member function directly; there is no
// table slot to replace for an item's handlers.
void ItemEnterEntry(ManagedObject* self, PointerEventRecord* record)
{
    static_cast<DropdownListItem*>(self)->HandlePointerEnter(record);
}
void ItemCancelEntry(ManagedObject* self, EventRecordBase* record)
{
    static_cast<DropdownListItem*>(self)->HandleCancel(record);
}
const PointerClickReceiverVTable kDropdownClickTable = {&DropdownClickEntry};
const SubmitReceiverVTable kDropdownSubmitTable = {&DropdownSubmitEntry};
const CancelReceiverVTable kDropdownCancelTable = {&DropdownCancelEntry};
const PointerEnterReceiverVTable kItemEnterTable = {&ItemEnterEntry};
const CancelReceiverVTable kItemCancelTable = {&ItemCancelEntry};
// Step becomes the iterator's MoveNext, so the coroutine that DelayedListDestroy returns is driven
// by calls to Step.
const mr::IteratorVTable kListDestroyTable = {{}, &DropdownListDestroy::Step};

void ConstructDropdown(ManagedObject* self)
{
    Dropdown::Construct(self);
}

// Delegates here bind a plain function whose first parameter is the target object. This one and
// HideListEntry adapt member functions to that shape for the fade tween and the blocker's button.
void SetListAlphaEntry(Dropdown* self, float alpha)
{
    self->SetListAlpha(alpha);
}
void HideListEntry(Dropdown* self)
{
    self->HideList();
}
}  // namespace

// Selectable fills the table first and the drop-down's entries are written over it. In the other
// order the base would put its own Awake back and the fade runner would not be created.
const DropdownVTable kDropdownTable = [] {
    DropdownVTable table = {};
    Selectable::FillTable(table);
    table.Awake = &Dropdown::AwakeHook;
    table.CreateClickBlocker = &Dropdown::CreateClickBlockerBase;
    table.DestroyClickBlocker = &Dropdown::DestroyClickBlockerBase;
    table.CreateListObject = &Dropdown::CreateListObjectBase;
    table.DestroyListObject = &Dropdown::DestroyListObjectBase;
    table.CreateItem = &Dropdown::CreateItemBase;
    table.DestroyItem = &Dropdown::DestroyItemBase;
    table.HandlePointerClick = &Dropdown::HandlePointerClickBase;
    table.HandleSubmit = &Dropdown::HandleSubmitBase;
    table.HandleCancel = &Dropdown::HandleCancelBase;
    return table;
}();

// --- Options ---

DropdownOption* DropdownOption::New()
{
    return mr::New<DropdownOption>();
}
// The one-argument forms leave the other part null. A null image switches the icon off in the
// caption and in the item; a null text gives an empty caption.
DropdownOption* DropdownOption::New(ManagedString* text)
{
    return New(text, nullptr);
}
DropdownOption* DropdownOption::New(Sprite* image)
{
    return New(nullptr, image);
}
DropdownOption* DropdownOption::New(ManagedString* text, Sprite* image)
{
    DropdownOption* option = mr::New<DropdownOption>();
    option->m_Text = text;
    option->m_Image = image;
    return option;
}

void DropdownOptionList::Construct(ManagedObject* self)
{
    static_cast<DropdownOptionList*>(self)->m_Options = mr::New<DropdownOptions>();
}

void DropdownValueEvent::ConstructEvent(ManagedObject* self)
{
    static_cast<DropdownValueEvent*>(self)->Construct();
}

// --- Items ---

void DropdownListItem::HandlePointerEnter(PointerEventRecord* record)
{
    (void)record;
    EventSystem* system = EventSystem::get_current();
    if (!DropdownAlive(system))
        return;
    system->GetEventRecordCache()->SetSelectedObject(get_gameObject());
}

// While the list is open the selection is normally on an item, so cancel arrives here and not at
// the drop-down. The owner is found by walking up the parents, which works when the list, a
// sibling of the template, lies below the drop-down; otherwise nothing happens.
void DropdownListItem::HandleCancel(EventRecordBase* record)
{
    (void)record;
    Dropdown* dropdown = FindComponentInParent<Dropdown>();
    if (DropdownAlive(dropdown))
        dropdown->HideList();
}

// --- Construction ---

void Dropdown::Construct(ManagedObject* self)
{
    // The option list, event and item list are created before the base constructor runs, so that
    // code reached from there finds them in place. The fade runner is not made here but in
    // AwakeHook.
    Dropdown* dropdown = static_cast<Dropdown*>(self);
    dropdown->m_OptionList = static_cast<DropdownOptionList*>(mr::ObjectNewConstructed(mr::ClassOf<DropdownOptionList>()));
    dropdown->m_OnValueChanged =
        static_cast<DropdownValueEvent*>(mr::ObjectNewConstructed(mr::ClassOf<DropdownValueEvent>()));
    dropdown->m_ShownItems = mr::New<DropdownListItems>();
    Selectable::Construct(self);
}

void Dropdown::InitStatics()
{
    Statics& statics = *static_cast<Statics*>(mr::ClassOf<Dropdown>()->staticData);
    // A single empty option is shared by the drop-downs. RefreshShownValue falls back to it when
    // there is nothing to show, so treat it as read-only: a text set on it would appear in each
    // empty caption.
    statics.s_EmptyOption = DropdownOption::New();
}

DropdownOption* Dropdown::GetEmptyOption()
{
    return DropdownStatics().s_EmptyOption;
}

void Dropdown::AwakeHook(UIComponent* self)
{
    Selectable::AwakeHook(self);
    Dropdown* dropdown = static_cast<Dropdown*>(self);
    // FadeList uses this runner without testing it, so Awake must have run before the first show
    // or hide that fades.
    dropdown->m_FadeRunner = mr::New<TweenDriver<FloatTween>>();
    dropdown->m_FadeRunner->Bind(dropdown);
    // An icon without a sprite is disabled instead of being left as an image with nothing to draw.
    // RefreshShownValue and AddItem keep the same rule.
    if (DropdownAlive(dropdown->m_CaptionIcon))
        dropdown->m_CaptionIcon->set_enabled(::Bool::From(dropdown->m_CaptionIcon->GetSprite() != nullptr));
    // The template is just a pattern for cloning and must not be visible itself. PrepareTemplate
    // and ShowList switch it on for a short while and off again.
    if (DropdownAlive(dropdown->m_ListTemplate))
        dropdown->m_ListTemplate->get_gameObject()->SetActive(::Bool::From(false));
}

// --- Properties ---

void Dropdown::SetListTemplate(RectTransform* value)
{
    m_ListTemplate = value;
    RefreshShownValue();
}
void Dropdown::SetCaptionLabel(Text* value)
{
    m_CaptionLabel = value;
    RefreshShownValue();
}
void Dropdown::SetCaptionIcon(Image* value)
{
    m_CaptionIcon = value;
    RefreshShownValue();
}
void Dropdown::SetItemLabel(Text* value)
{
    m_ItemLabel = value;
    RefreshShownValue();
}
void Dropdown::SetItemIcon(Image* value)
{
    m_ItemIcon = value;
    RefreshShownValue();
}
void Dropdown::SetOptions(DropdownOptions* value)
{
    m_OptionList->SetOptions(value);
    RefreshShownValue();
}

// Clamps the value to the options, stores it, refreshes the caption and then raises the event, so
// listeners already see the new value and caption. With three options, 7 becomes 2 and -1 becomes
// 0.
void Dropdown::SetValue(int32_t value)
{
    DropdownOptions* options = GetOptions();
    const int32_t count = options != nullptr ? options->get_Count() : 0;
    // In play, setting the current value again or setting a value with no options does nothing and
    // raises no event. Outside play both cases go on, so the caption is refreshed even if the
    // number is the same.
    if (Application::get_isPlaying().IsTrue() && (value == m_Value || count == 0))
        return;
    const int32_t last = count - 1;
    // With no options last is -1, and the inner test turns that into 0 so that a negative index is
    // not stored.
    m_Value = value < 0 ? 0 : (value > last ? (last < 0 ? 0 : last) : value);
    RefreshShownValue();
    m_OnValueChanged->Invoke(m_Value);
}

// --- Options ---

void Dropdown::AddOptions(DropdownOptions* options)
{
    DropdownOptions* list = GetOptions();
    for (int32_t i = 0; i < mr::CheckNull(options)->get_Count(); ++i)
        list->Add(options->get_Item(i));
    RefreshShownValue();
}

// Wraps each string in a new option without an image; the existing options stay in front, so their
// indices and the current value keep their meaning.
void Dropdown::AddOptions(System::Collections::Generic::List<ManagedString*>* texts)
{
    DropdownOptions* list = GetOptions();
    for (int32_t i = 0; i < mr::CheckNull(texts)->get_Count(); ++i)
        list->Add(DropdownOption::New(texts->get_Item(i)));
    RefreshShownValue();
}

void Dropdown::AddOptions(System::Collections::Generic::List<Sprite*>* images)
{
    DropdownOptions* list = GetOptions();
    for (int32_t i = 0; i < mr::CheckNull(images)->get_Count(); ++i)
        list->Add(DropdownOption::New(images->get_Item(i)));
    RefreshShownValue();
}

// Empties the list but leaves m_Value as it was. The caption turns blank through the shared empty
// option, and if options are added later the old value applies again, clamped for display.
void Dropdown::ClearOptions()
{
    GetOptions()->Clear();
    RefreshShownValue();
}

// Brings the caption in line with m_Value and the options, without raising the event. A missing or
// empty option list shows the empty option.
void Dropdown::RefreshShownValue()
{
    DropdownOption* option = GetEmptyOption();
    DropdownOptions* options = GetOptions();
    const int32_t count = options != nullptr ? options->get_Count() : 0;
    if (count > 0)
    {
        // The clamp is for reading only and m_Value is not corrected: with m_Value 4 and three
        // options the caption shows option 2, and m_Value is still 4 if more options are added.
        const int32_t at = m_Value < 0 ? 0 : (m_Value > count - 1 ? count - 1 : m_Value);
        option = options->get_Item(at);
    }
    if (DropdownAlive(m_CaptionLabel))
    {
        // A null entry in the options is tolerated here and blanks the caption, whereas ShowList
        // refuses to open with one.
        ManagedString* text = option != nullptr ? option->m_Text : nullptr;
        m_CaptionLabel->SetText(text != nullptr ? text : mr::StringFromUtf8(""));
    }
    if (DropdownAlive(m_CaptionIcon))
    {
        m_CaptionIcon->SetSprite(option != nullptr ? option->m_Image : nullptr);
        m_CaptionIcon->set_enabled(::Bool::From(m_CaptionIcon->GetSprite() != nullptr));
    }
}

// --- The template ---

void Dropdown::PrepareTemplate()
{
    m_TemplateValid = ::Bool::From(false);
    if (!DropdownAlive(m_ListTemplate))
    {
        DropdownLogError(kMissingTemplateError, this);
        return;
    }
    GameObject* templateObject = m_ListTemplate->get_gameObject();
    templateObject->SetActive(::Bool::From(true));
    Toggle* toggle = m_ListTemplate->FindComponentInChildren<Toggle>();
    m_TemplateValid = ::Bool::From(true);
    RectTransform* itemRect = nullptr;
    auto fail = [&](const char* message) {
        DropdownLogError(message, m_ListTemplate);
        m_TemplateValid = ::Bool::From(false);
    };
    // The first Toggle found below the template marks the item. A toggle on the template's own
    // object does not count, because the item is cloned many times inside the list and so has to
    // be a child of it.
    if (!DropdownAlive(toggle) || toggle->get_transform() == m_ListTemplate->get_transform())
    {
        fail(kNoItemToggleError);
    }
    else
    {
        // An item that is no rect transform is refused here too: the list
        // could not place it.
        itemRect = DropdownRectOf(toggle);
        // The parent becomes the content area that ShowList resizes and fills, so it needs a
        // RectTransform as much as the item does. ShowList later casts both without testing them,
        // relying on this check.
        Transform* parent = toggle->get_transform()->GetParent();
        if (itemRect == nullptr || mr::As<RectTransform>(parent) == nullptr)
            fail(kItemParentError);
        else if (DropdownAlive(m_ItemLabel) && !m_ItemLabel->get_transform()->IsChildOf(toggle->get_transform()).IsTrue())
            fail(kItemLabelError);
        else if (DropdownAlive(m_ItemIcon) && !m_ItemIcon->get_transform()->IsChildOf(toggle->get_transform()).IsTrue())
            fail(kItemIconError);
    }
    if (!m_TemplateValid.IsTrue())
    {
        // Just one problem is reported per attempt, since the tests above form a single chain.
        // ShowList tries again at the next opening, so a corrected template is picked up.
        templateObject->SetActive(::Bool::From(false));
        return;
    }

    GameObject* itemObject = toggle->get_gameObject();
    // The item component is added to the template so that clones carry it, with the label, icon,
    // toggle and rect already filled in. One that is already there is reused and its fields are
    // overwritten.
    DropdownListItem* item = itemObject->GetComponent<DropdownListItem>();
    if (!DropdownAlive(item))
        item = itemObject->AddComponent<DropdownListItem>();
    item->m_Text = m_ItemLabel;
    item->m_Image = m_ItemIcon;
    item->m_Toggle = toggle;
    item->m_RectTransform = itemRect;

    Canvas* canvas = templateObject->GetComponent<Canvas>();
    if (!DropdownAlive(canvas))
        canvas = templateObject->AddComponent<Canvas>();
    // The list sorts on its own, independent of its place in the hierarchy, so that it can cover
    // other controls. The click blocker later derives its order from this canvas.
    canvas->set_overrideSorting(::Bool::From(true));
    canvas->set_sortingOrder(kListSortingOrder);
    if (!DropdownAlive(templateObject->GetComponent<GraphicRaycaster>()))
        templateObject->AddComponent<GraphicRaycaster>();
    // FadeListTo and SetListAlpha fetch the CanvasGroup from the list and use it without a test,
    // so the template must have one before it is cloned.
    if (!DropdownAlive(templateObject->GetComponent<CanvasGroup>()))
        templateObject->AddComponent<CanvasGroup>();
    templateObject->SetActive(::Bool::From(false));
    m_TemplateValid = ::Bool::From(true);
}

// --- Showing ---

void Dropdown::ShowList()
{
    if (!IsActiveAndEnabled().IsTrue() || !CanInteract().IsTrue() || DropdownAlive(m_ListObject))
        return;
    // A template that has passed is not prepared again, while one that failed is checked at each
    // attempt to open.
    if (!m_TemplateValid.IsTrue())
    {
        PrepareTemplate();
        if (!m_TemplateValid.IsTrue())
            return;
    }
    DropdownOptions* options = GetOptions();
    // The whole list is checked before anything is created, because AddItem reads the option
    // without a null test. Stopping halfway would leave a partly built list on screen.
    for (int32_t i = 0; i < options->get_Count(); ++i)
    {
        if (options->get_Item(i) == nullptr)
        {
            DropdownLogError(kNullOptionError, this);
            return;
        }
    }
    // This canvas is needed twice below: as the area the list has to fit in and as the parent of
    // the click blocker.
    Canvas* canvas = FindComponentInParent<Canvas>();
    if (!DropdownAlive(canvas))
        return;

    GameObject* templateObject = m_ListTemplate->get_gameObject();
    templateObject->SetActive(::Bool::From(true));
    m_ListObject = CreateListObject(templateObject);
    m_ListObject->set_name(mr::StringFromUtf8(kListName));
    m_ListObject->SetActive(::Bool::From(true));
    RectTransform* listRect = mr::Cast<RectTransform>(m_ListObject->get_transform());
    // As a sibling of the template, the clone has the same parent rect, so the template's anchors
    // and offsets give the same placement.
    listRect->SetParent(m_ListTemplate->get_transform()->GetParent(), ::Bool::From(false));

    // From here on the work is done on the item inside the clone, not the one in the template. It
    // stays in the content as the pattern for the other items and is hidden at the end, not
    // removed.
    DropdownListItem* itemTemplate = m_ListObject->FindComponentInChildren<DropdownListItem>();
    RectTransform* content = mr::Cast<RectTransform>(itemTemplate->m_RectTransform->GetParent());
    GameObject* itemTemplateObject = itemTemplate->m_RectTransform->get_gameObject();
    itemTemplateObject->SetActive(::Bool::From(true));

    const Rect c = content->get_rect();
    const Rect r = itemTemplate->m_RectTransform->get_rect();
    const Vector3 lp3 = itemTemplate->m_RectTransform->get_localPosition();
    const Vector2 lp(lp3.x, lp3.y);
    // Measures the margins between item and content from the template's layout. If the content
    // spans y -28 to 0 and a 20 high item spans -10 to 10 at local y -14, offsetMin.y is -10 + 28
    // - 14 = 4 and offsetMax.y is 10 - 0 - 14 = -4: four units free below and above. This has to
    // come before the content is resized further down.
    const Vector2 offsetMin = Vector2(r.GetXMin() - c.GetXMin(), r.GetYMin() - c.GetYMin()) + lp;
    const Vector2 offsetMax = Vector2(r.GetXMax() - c.GetXMax(), r.GetYMax() - c.GetYMax()) + lp;
    const Vector2 itemSize(r.GetWidth(), r.GetHeight());

    m_ShownItems->Clear();
    Toggle* prev = nullptr;
    for (int32_t i = 0; i < options->get_Count(); ++i)
    {
        DropdownListItem* item = AddItem(options->get_Item(i), itemTemplate, m_ShownItems);
        if (!DropdownAlive(item))
            continue;
        Toggle* toggle = item->m_Toggle;
        if (!DropdownAlive(toggle))
            continue;
        // The state is set before the listener is attached. The other way round, switching on the
        // current option would count as a choice and could close the list while it is being built.
        toggle->SetIsOn(::Bool::From(i == m_Value));
        // Each toggle gets a small object of its own holding the drop-down and the toggle, since
        // the event passes just the on/off state and would not tell which item was chosen.
        DropdownItemChoice* choice = mr::New<DropdownItemChoice>();
        choice->owner = this;
        choice->toggle = toggle;
        toggle->GetOnValueChanged()->AddListener(
            mr::DelegateFromFunction<Events::EventActionOf<::Bool>>(choice, &DropdownItemChoice::Chosen));
        // Selecting the item of the current value lets keyboard or pad navigation start there.
        if (toggle->GetIsOn().IsTrue())
            toggle->Select();
        // Links neighbours in both directions: with three items, down goes 0 to 1 to 2 and up goes
        // back. The navigation is read afresh and written back for each pair, because a middle
        // item is changed twice and must keep its link to the previous item when the one to the
        // next is added.
        if (prev != nullptr)
        {
            Navigation prevNavigation = prev->GetNavigation();
            Navigation toggleNavigation = toggle->GetNavigation();
            prevNavigation.m_Mode = NavigationMode::Explicit;
            toggleNavigation.m_Mode = NavigationMode::Explicit;
            prevNavigation.m_SelectOnDown = toggle;
            prevNavigation.m_SelectOnRight = toggle;
            toggleNavigation.m_SelectOnLeft = prev;
            toggleNavigation.m_SelectOnUp = prev;
            prev->SetNavigation(prevNavigation);
            toggle->SetNavigation(toggleNavigation);
        }
        prev = toggle;
    }

    // Counts the items that were really made, which can be fewer than the options when CreateItem
    // returns nothing for some.
    const int32_t count = m_ShownItems->get_Count();
    Vector2 contentSize = content->get_sizeDelta();
    // Item heights plus both margins; offsetMax.y is negative for a gap at the top, so subtracting
    // it adds the gap. With five items of 20 and margins 4 and -4 the result is 100 + 4 + 4 = 108.
    contentSize.y = itemSize.y * static_cast<float>(count) + offsetMin.y - offsetMax.y;
    content->set_sizeDelta(contentSize);
    // A list taller than its content is cut down to fit: 150 against 108 gives an extra of 42, and
    // the list ends at 108. A shorter list keeps its height. This precedes the corner test, which
    // depends on the final size.
    const float extra = listRect->get_rect().GetHeight() - content->get_rect().GetHeight();
    if (extra > 0.0f)
    {
        Vector2 listSize = listRect->get_sizeDelta();
        listSize.y -= extra;
        listRect->set_sizeDelta(listSize);
    }

    // One flip per axis when a corner leaves the canvas.
    auto* corners = static_cast<ManagedArrayOf<Vector3>*>(mr::ArrayNew(mr::ClassOf<Vector3>(), 4));
    listRect->FillWorldCornerPoints(corners);
    RectTransform* canvasRect = mr::Cast<RectTransform>(canvas->get_transform());
    const Rect area = canvasRect->get_rect();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        for (int32_t k = 0; k < 4; ++k)
        {
            // Corners are compared in the canvas's own space, the space of its rect. With a canvas
            // from -400 to 400, a corner at x 450 mirrors the list on the x axis, and the break
            // stops a second bad corner from mirroring it back. A corner exactly on the edge is
            // inside.
            const Vector3 local = canvasRect->InverseTransformPoint(corners->Get(k));
            const float at = axis == 0 ? local.x : local.y;
            const float low = axis == 0 ? area.GetXMin() : area.GetYMin();
            const float high = axis == 0 ? area.GetXMax() : area.GetYMax();
            if (at < low || at > high)
            {
                RectTransformUtility::MirrorLayoutOnAxis(listRect, static_cast<RectAxis>(axis), ::Bool::From(false),
                                                         ::Bool::From(false));
                break;
            }
        }
    }

    for (int32_t i = 0; i < count; ++i)
    {
        RectTransform* rect = m_ShownItems->get_Item(i)->m_RectTransform;
        Vector2 anchorMin = rect->get_anchorMin();
        Vector2 anchorMax = rect->get_anchorMax();
        // Anchoring both y values to the bottom of the content makes the position below a plain
        // distance from there, whatever anchors the template's item had.
        anchorMin.y = 0.0f;
        anchorMax.y = 0.0f;
        rect->set_anchorMin(anchorMin);
        rect->set_anchorMax(anchorMax);
        Vector2 position = rect->get_anchoredPosition();
        // Counts up from the bottom so that option 0 ends at the top. With five items of 20, a
        // lower margin of 4 and a pivot of 0.5, item 0 is at 4 + 80 + 10 = 94 and item 4 at 4 + 0
        // + 10 = 14.
        position.y = offsetMin.y + itemSize.y * static_cast<float>(count - 1 - i) + itemSize.y * rect->get_pivot().y;
        rect->set_anchoredPosition(position);
        Vector2 size = rect->get_sizeDelta();
        size.y = itemSize.y;
        rect->set_sizeDelta(size);
    }

    FadeList(kFadeDuration, 0.0f, 1.0f);
    templateObject->SetActive(::Bool::From(false));
    // The hidden pattern item remains a child of the content; OnItemChosen counts on it when it
    // turns a sibling position into an option index.
    itemTemplateObject->SetActive(::Bool::From(false));
    // Comes after the list is set up, because the blocker copies its sorting from the canvas on
    // m_ListObject.
    m_ClickBlocker = CreateClickBlocker(canvas);
}

// Clones the pattern item and fills it from one option, which must not be null. Returns null, and
// adds nothing to the items, if CreateItem yields no live item; ShowList then skips that option.
DropdownListItem* Dropdown::AddItem(DropdownOption* option, DropdownListItem* itemTemplate, DropdownListItems* items)
{
    DropdownListItem* item = CreateItem(itemTemplate);
    if (!DropdownAlive(item))
        return nullptr;
    item->m_RectTransform->SetParent(itemTemplate->m_RectTransform->GetParent(), ::Bool::From(false));
    GameObject* object = item->get_gameObject();
    object->SetActive(::Bool::From(true));
    // The count is read before the item is added, so it equals the new item's index. The first
    // option with the text Red becomes "Item 0: Red"; without a text the name stops at "Item 0".
    std::string name = std::string(kItemNamePrefix) + std::to_string(items->get_Count());
    if (option->m_Text != nullptr)
        name += kItemNameSeparator + mr::StringToUtf8(option->m_Text);
    object->set_name(mr::StringFromUtf8(name.c_str()));
    // A clone starts with the pattern's toggle state, so it is switched off here and ShowList
    // turns on the one that matches the value.
    if (DropdownAlive(item->m_Toggle))
        item->m_Toggle->SetIsOn(::Bool::From(false));
    if (DropdownAlive(item->m_Text))
        item->m_Text->SetText(option->m_Text);
    if (DropdownAlive(item->m_Image))
    {
        item->m_Image->SetSprite(option->m_Image);
        item->m_Image->set_enabled(::Bool::From(item->m_Image->GetSprite() != nullptr));
    }
    items->Add(item);
    return item;
}

// Creates an invisible sheet over the whole canvas that catches clicks outside the list and closes
// it. m_ListObject must be set and carry a Canvas, as its sorting is read here.
GameObject* Dropdown::CreateClickBlockerBase(Dropdown* self, Canvas* canvas)
{
    GameObject* blocker = mr::New<GameObject>();
    blocker->Construct(mr::StringFromUtf8(kBlockerName));
    RectTransform* rect = blocker->AddComponent<RectTransform>();
    rect->SetParent(canvas->get_transform(), ::Bool::From(false));
    // Anchors at opposite corners with no size difference make the rect follow the canvas, also
    // when the canvas changes size.
    rect->set_anchorMin(Vector2(0.0f, 0.0f));
    rect->set_anchorMax(Vector2(1.0f, 1.0f));
    rect->set_sizeDelta(Vector2(0.0f, 0.0f));

    Canvas* blockerCanvas = blocker->AddComponent<Canvas>();
    blockerCanvas->set_overrideSorting(::Bool::From(true));
    Canvas* listCanvas = self->m_ListObject->GetComponent<Canvas>();
    blockerCanvas->set_sortingLayerID(listCanvas->get_sortingLayerID());
    // One step below the list in the same sorting layer: items stay clickable above the blocker,
    // while controls sorted lower are covered. A list at order 100 gives a blocker at 99.
    blockerCanvas->set_sortingOrder(listCanvas->get_sortingOrder() - 1);
    blocker->AddComponent<GraphicRaycaster>();
    blocker->AddComponent<CanvasRenderer>();
    Image* image = blocker->AddComponent<Image>();
    // Zero alpha hides the image, yet it is still there to receive the click for the button.
    image->SetColour(Color(0.0f, 0.0f, 0.0f, 0.0f));
    Button* button = blocker->AddComponent<Button>();
    button->GetOnClick()->AddListener(mr::DelegateFromFunction<Events::EventAction>(self, &HideListEntry));
    return blocker;
}

void Dropdown::DestroyClickBlockerBase(Dropdown* self, GameObject* blocker)
{
    (void)self;
    Object::Destroy(blocker);
}

GameObject* Dropdown::CreateListObjectBase(Dropdown* self, GameObject* listTemplate)
{
    (void)self;
    return mr::Cast<GameObject>(Object::Instantiate(listTemplate));
}

void Dropdown::DestroyListObjectBase(Dropdown* self, GameObject* list)
{
    (void)self;
    Object::Destroy(list);
}

DropdownListItem* Dropdown::CreateItemBase(Dropdown* self, DropdownListItem* itemTemplate)
{
    (void)self;
    GameObject* clone = mr::Cast<GameObject>(Object::Instantiate(itemTemplate->get_gameObject()));
    return clone->GetComponent<DropdownListItem>();
}

// Nothing to do by default: AddItem puts the items below the list's content, so they go when the
// list object is destroyed. The slot leaves room for a version that handles items differently.
void Dropdown::DestroyItemBase(Dropdown* self, DropdownListItem* item)
{
    (void)self;
    (void)item;
}

// --- Choosing and hiding ---

void DropdownItemChoice::Chosen(DropdownItemChoice* self, ::Bool on)
{
    (void)on;
    self->owner->OnItemChosen(self->toggle);
}

// Turns the chosen toggle into an option index, stores it and closes the list.
void Dropdown::OnItemChosen(Toggle* toggle)
{
    // Choosing the current option switches its toggle off, so it is switched on again. SetValue
    // then sees an unchanged value in play and raises no event, but the list still closes.
    if (!toggle->GetIsOn().IsTrue())
        toggle->SetIsOn(::Bool::From(true));
    Transform* transform = toggle->get_transform();
    Transform* parent = transform->GetParent();
    int32_t position = -1;
    if (parent != nullptr)
    {
        for (int32_t i = 0; i < parent->get_childCount(); ++i)
        {
            if (parent->GetChild(i) == transform)
            {
                position = i;
                break;
            }
        }
    }
    // The pattern item occupies the first place in the content, so positions are one ahead of the
    // options: an item at position 3 stands for option 2. Position 0 is the pattern itself, and it
    // is ignored like a toggle that has no parent. Code that adds children before the items would
    // shift this result.
    const int32_t index = position - 1;
    if (position < 0 || index < 0)
        return;
    SetValue(index);
    HideList();
}

// Starts the closing and returns at once; the list lives on until the fade time has passed.
// Calling it without an open list just selects the drop-down.
void Dropdown::HideList()
{
    if (DropdownAlive(m_ListObject))
    {
        FadeListTo(kFadeDuration, 0.0f);
        // The coroutine runs on this component, so it is started only while the component is
        // active and enabled.
        if (IsActiveAndEnabled().IsTrue())
            StartCoroutine(DelayedListDestroy(kFadeDuration));
    }
    // The blocker goes immediately, without waiting for the fade, so that the controls underneath
    // respond again straight away.
    if (DropdownAlive(m_ClickBlocker))
        DestroyClickBlocker(m_ClickBlocker);
    m_ClickBlocker = nullptr;
    // Takes the selection back from the item, which is about to disappear, so navigation has a
    // place to continue from.
    Select();
}

// The list is captured now, at the time of the hide, so that Step can later tell whether
// m_ListObject still refers to the same one.
System::Collections::IEnumerator* Dropdown::DelayedListDestroy(float delay)
{
    DropdownListDestroy* routine = mr::New<DropdownListDestroy>();
    routine->delay = delay;
    routine->owner = this;
    routine->list = m_ListObject;
    return static_cast<System::Collections::IEnumerator*>(static_cast<ManagedObject*>(routine));
}

::Bool DropdownListDestroy::Step(mr::Iterator* self)
{
    DropdownListDestroy* routine = static_cast<DropdownListDestroy*>(self);
    if (routine->state == 0)
    {
        // The wait is in real time to match the fade, whose tween is unscaled. With a scaled wait,
        // a paused game would keep the faded list in place and block the next ShowList.
        RealtimeWait* wait = mr::New<RealtimeWait>();
        wait->Construct(routine->delay);
        routine->wait = wait;
        routine->current = wait;
        routine->state = 1;
        return ::Bool::From(true);
    }
    if (routine->state == 1)
    {
        Dropdown* owner = routine->owner;
        // Only the list this hide faded: a drop-down that shows another one
        // by now (the faded one destroyed with its scene, say) keeps it and
        // its items.
        if (owner->m_ListObject == routine->list)
        {
            // The items are handed to DestroyItem before the list object is destroyed, so a
            // replacement for that slot still gets them intact. After two hides of one list, the
            // second coroutine finds m_ListObject already null and skips this block.
            for (int32_t i = 0; i < owner->m_ShownItems->get_Count(); ++i)
            {
                DropdownListItem* item = owner->m_ShownItems->get_Item(i);
                if (item != nullptr)
                    owner->DestroyItem(item);
            }
            owner->m_ShownItems->Clear();
            if (DropdownAlive(owner->m_ListObject))
                owner->DestroyListObject(owner->m_ListObject);
            owner->m_ListObject = nullptr;
        }
    }
    routine->state = -1;
    routine->current = nullptr;
    return ::Bool::From(false);
}

// --- Fading ---

void Dropdown::FadeList(float duration, float start, float end)
{
    // Equal values need no tween. This happens when a list that has already faded to 0 is hidden a
    // second time.
    if (end == start)
        return;
    FloatTween tween = {};
    tween.duration = duration;
    tween.startValue = start;
    tween.targetValue = end;
    tween.AddTargetListener(mr::DelegateFromFunction<Events::EventActionOf<float>>(this, &SetListAlphaEntry));
    // Keeps the fade going when the game's time is stopped, as in a pause menu.
    tween.unscaledTime = ::Bool::From(true);
    m_FadeRunner->Run(tween);
}

void Dropdown::FadeListTo(float duration, float alpha)
{
    if (!DropdownAlive(m_ListObject))
        return;
    CanvasGroup* group = m_ListObject->GetComponent<CanvasGroup>();
    // Starts from the present alpha instead of 1, so hiding a list that has only reached 0.4 fades
    // from 0.4 to 0 without a jump.
    FadeList(duration, group->get_alpha(), alpha);
}

// Called by the running tween. The list may be destroyed while the tween still has updates to
// deliver, hence the test.
void Dropdown::SetListAlpha(float alpha)
{
    if (!DropdownAlive(m_ListObject))
        return;
    m_ListObject->GetComponent<CanvasGroup>()->set_alpha(alpha);
}

// --- Handlers ---

void Dropdown::HandlePointerClickBase(Dropdown* self, PointerEventRecord* record)
{
    (void)record;
    self->ShowList();
}

void Dropdown::HandleSubmitBase(Dropdown* self, EventRecordBase* record)
{
    (void)record;
    self->ShowList();
}

void Dropdown::HandleCancelBase(Dropdown* self, EventRecordBase* record)
{
    (void)record;
    self->HideList();
}

void AddDropdownClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<DropdownOption>();
    assembly.Add<DropdownOptions>();
    // Registered along with the drop-down's own types because one AddOptions overload takes a list
    // of sprites.
    assembly.Add<System::Collections::Generic::List<Sprite*>>();
    assembly.Add<DropdownOptionList>();
    assembly.Add<DropdownValueEvent>();
    assembly.Add<DropdownListItem>();
    assembly.Add<DropdownListItems>();
    assembly.Add<DropdownItemChoice>();
    assembly.Add<DropdownListDestroy>();
    assembly.Add<Dropdown>();
}

// These functions hand the tables and the constructor to the type definitions below, outside the
// namespace.
const PointerClickReceiverVTable* DropdownClickTable() { return &kDropdownClickTable; }
const SubmitReceiverVTable* DropdownSubmitTable() { return &kDropdownSubmitTable; }
const CancelReceiverVTable* DropdownCancelTable() { return &kDropdownCancelTable; }
const PointerEnterReceiverVTable* DropdownItemEnterTable() { return &kItemEnterTable; }
const CancelReceiverVTable* DropdownItemCancelTable() { return &kItemCancelTable; }
const mr::IteratorVTable* DropdownListDestroyTable() { return &kListDestroyTable; }
void (*DropdownConstructor())(ManagedObject*) { return &ConstructDropdown; }
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::DropdownOption)
{
    typedef QuarnEngine::UI::DropdownOption O;
    builder.Name("QuarnEngine.UI", "DropdownOption").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    // The managed name is a separate string, so renaming the C++ member alone does not change the
    // name under which the runtime knows the field. The same goes for the definitions that follow.
    builder.Field("m_Text", &O::m_Text).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Image", &O::m_Image).Attribute<QuarnEngine::SerializeField>();
    builder.Method("GetText", &O::GetText).Method("SetText", &O::SetText);
    builder.Method("GetImage", &O::GetImage).Method("SetImage", &O::SetImage);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::DropdownOptionList)
{
    typedef QuarnEngine::UI::DropdownOptionList L;
    builder.Name("QuarnEngine.UI", "DropdownOptionList").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Constructor(&L::Construct);
    builder.Field("m_Options", &L::m_Options).Attribute<QuarnEngine::SerializeField>();
    builder.Method("GetOptions", &L::GetOptions).Method("SetOptions", &L::SetOptions);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::DropdownValueEvent)
{
    // The integer the event carries is the clamped option index that SetValue has just stored.
    builder.Name("QuarnEngine.UI", "DropdownValueEvent").Base<QuarnEngine::Events::SerializedEventOf<int32_t>>();
    builder.Attributes(kTypeAttrPublic | kTypeAttrSerializable)
        .Constructor(&QuarnEngine::UI::DropdownValueEvent::ConstructEvent);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::DropdownListItem)
{
    namespace ui = QuarnEngine::UI;
    typedef ui::DropdownListItem I;
    builder.Name("QuarnEngine.UI", "DropdownListItem").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // These fields are serialised although PrepareTemplate sets them on the template's item;
    // ShowList and AddItem read them from the clones.
    builder.Field("m_Text", &I::m_Text).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Image", &I::m_Image).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_RectTransform", &I::m_RectTransform).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Toggle", &I::m_Toggle).Attribute<QuarnEngine::SerializeField>();
    builder.Method("GetText", &I::GetText).Method("SetText", &I::SetText);
    builder.Method("GetImage", &I::GetImage).Method("SetImage", &I::SetImage);
    builder.Method("GetRectTransform", &I::GetRectTransform).Method("SetRectTransform", &I::SetRectTransform);
    builder.Method("GetToggle", &I::GetToggle).Method("SetToggle", &I::SetToggle);
    builder.Method("HandlePointerEnter", &I::HandlePointerEnter).Method("HandleCancel", &I::HandleCancel);
    ui::ImplementReceiverMarker(builder);
    ui::ImplementReceiver<ui::UIEventKind::PointerEnter>(builder, ui::DropdownItemEnterTable());
    ui::ImplementReceiver<ui::UIEventKind::Cancel>(builder, ui::DropdownItemCancelTable());
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::DropdownItemChoice)
{
    typedef QuarnEngine::UI::DropdownItemChoice C;
    builder.Name("QuarnEngine.UI", "<ShowList>c__AnonStorey0");
    builder.Field("owner", &C::owner).Field("toggle", &C::toggle);
    builder.Method("Chosen", &C::Chosen);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::DropdownListDestroy)
{
    typedef QuarnEngine::UI::DropdownListDestroy D;
    builder.Name("QuarnEngine.UI", "<DelayedListDestroy>c__Iterator0").Base<mr::Iterator>();
    // Without this table the routine would have no Step behind MoveNext, and StartCoroutine could
    // not advance it.
    builder.VTable(QuarnEngine::UI::DropdownListDestroyTable());
    builder.Field("delay", &D::delay).Field("owner", &D::owner).Field("list", &D::list).Field("wait", &D::wait);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::Dropdown)
{
    namespace ui = QuarnEngine::UI;
    typedef ui::Dropdown D;
    typedef ui::DropdownVTable V;
    builder.Name("QuarnEngine.UI", "Dropdown").Base<ui::Selectable>().Attributes(kTypeAttrPublic);
    builder.ClassAttribute<QuarnEngine::ComponentMenuAttribute>("UI/Dropdown", 35);
    builder.VTable(&ui::kDropdownTable);
    builder.Constructor(ui::DropdownConstructor());
    builder.Statics<D::Statics>();
    builder.StaticConstructor(&D::InitStatics);
    builder.StaticField("s_EmptyOption", &D::Statics::s_EmptyOption);
    builder.Field("m_ListTemplate", &D::m_ListTemplate).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_CaptionLabel", &D::m_CaptionLabel).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_CaptionIcon", &D::m_CaptionIcon).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_ItemLabel", &D::m_ItemLabel).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_ItemIcon", &D::m_ItemIcon).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_Value", &D::m_Value).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_OptionList", &D::m_OptionList).Attribute<QuarnEngine::SerializeField>();
    builder.Field("m_OnValueChanged", &D::m_OnValueChanged).Attribute<QuarnEngine::SerializeField>();
    // From here to m_TemplateValid the fields are registered without SerializeField: they hold
    // runtime state that is rebuilt by Awake, PrepareTemplate and ShowList and has no meaning in
    // saved data.
    builder.Field("m_ListObject", &D::m_ListObject);
    builder.Field("m_ClickBlocker", &D::m_ClickBlocker);
    builder.Field("m_ShownItems", &D::m_ShownItems);
    builder.Field("m_FadeRunner", &D::m_FadeRunner);
    builder.Field("m_TemplateValid", &D::m_TemplateValid);
    builder.Method("GetListTemplate", &D::GetListTemplate).Method("SetListTemplate", &D::SetListTemplate);
    builder.Method("GetCaptionLabel", &D::GetCaptionLabel).Method("SetCaptionLabel", &D::SetCaptionLabel);
    builder.Method("GetCaptionIcon", &D::GetCaptionIcon).Method("SetCaptionIcon", &D::SetCaptionIcon);
    builder.Method("GetItemLabel", &D::GetItemLabel).Method("SetItemLabel", &D::SetItemLabel);
    builder.Method("GetItemIcon", &D::GetItemIcon).Method("SetItemIcon", &D::SetItemIcon);
    builder.Method("GetOptions", &D::GetOptions).Method("SetOptions", &D::SetOptions);
    builder.Method("GetOnValueChanged", &D::GetOnValueChanged).Method("SetOnValueChanged", &D::SetOnValueChanged);
    builder.Method("GetValue", &D::GetValue).Method("SetValue", &D::SetValue);
    builder.Method("ClearOptions", &D::ClearOptions).Method("RefreshShownValue", &D::RefreshShownValue);
    builder.Method("ShowList", &D::ShowList).Method("HideList", &D::HideList);
    builder.Method("PrepareTemplate", &D::PrepareTemplate, kMethodAttrPrivate);
    builder.Method("AddItem", &D::AddItem, kMethodAttrPrivate).Method("OnItemChosen", &D::OnItemChosen, kMethodAttrPrivate);
    builder.Method("FadeList", &D::FadeList, kMethodAttrPrivate).Method("FadeListTo", &D::FadeListTo, kMethodAttrPrivate);
    builder.Method("SetListAlpha", &D::SetListAlpha, kMethodAttrPrivate);
    builder.Method("DelayedListDestroy", &D::DelayedListDestroy, kMethodAttrPrivate);
    // The slots registered as virtual match those filled in kDropdownTable; a new slot has to be
    // added in both places.
    builder.Virtual("CreateClickBlocker", &V::CreateClickBlocker).Virtual("DestroyClickBlocker", &V::DestroyClickBlocker);
    builder.Virtual("CreateListObject", &V::CreateListObject).Virtual("DestroyListObject", &V::DestroyListObject);
    builder.Virtual("CreateItem", &V::CreateItem).Virtual("DestroyItem", &V::DestroyItem);
    builder.Virtual("HandlePointerClick", &V::HandlePointerClick).Virtual("HandleSubmit", &V::HandleSubmit);
    builder.Virtual("HandleCancel", &V::HandleCancel);
    ui::ImplementReceiver<ui::UIEventKind::PointerClick>(builder, ui::DropdownClickTable());
    ui::ImplementReceiver<ui::UIEventKind::Submit>(builder, ui::DropdownSubmitTable());
    ui::ImplementReceiver<ui::UIEventKind::Cancel>(builder, ui::DropdownCancelTable());
}
