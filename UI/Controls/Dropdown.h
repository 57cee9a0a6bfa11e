// Dropdown ("QuarnEngine.UI.Dropdown", menu "UI/Dropdown"): a selectable
// that shows one option of a list in a caption label (and an optional
// caption icon) and, when clicked or submitted, opens the list of all
// options built from a hidden template.
//
//   template   checked and prepared once, at the first show: a toggle below
//              the template's own object is the item (it gets a
//              DropdownListItem); the template gets its own canvas (override
//              sorting, order 30000), a graphic raycaster and a canvas
//              group. A failed check logs one of the five template errors
//              with the template (the missing template: the drop-down) as
//              context and leaves the template inactive. An item or item
//              parent without a rect transform is refused the same way
//   show       a clone of the template ("Dropdown List") beside it, one
//              item clone per option ("Item <n>: <text>") stacked from the
//              top with explicit up/down navigation, the content sized to
//              hold them all and the list shrunk when they need less; the
//              list flips once per axis when a corner leaves the canvas; a
//              full-canvas transparent button ("Blocker") one sorting order
//              below the list closes it on a click elsewhere; the list fades
//              in over 0.15 s on unscaled time
//   choose     an item's toggle value event: the item's index (its place
//              among its siblings, the hidden item template being first)
//              becomes the value, then the list hides; choosing the current
//              item closes without an event
//   hide       fades out over 0.15 s and destroys the list 0.15 s of real
//              time later; until then a show does nothing. The destruction
//              only touches the list it faded (a list opened again after a
//              scene reload is left alone)
//
// Setting the value while playing does nothing for the same value or
// without options, else clamps and raises the value event. Main thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "ScriptingAPI/SerializedEvents.h"
#include "UI/Controls/Selectable.h"
#include "UI/Graphics/TweenDriver.h"

namespace QuarnEngine
{
struct Sprite;
struct Canvas;
}  // namespace QuarnEngine

namespace QuarnEngine::UI
{
struct Text;
struct Image;
struct Toggle;

// One option: a text and an image, either may be null.
struct DropdownOption : ManagedObject
{
    ManagedString* m_Text;
    Sprite* m_Image;

    static DropdownOption* New();
    static DropdownOption* New(ManagedString* text);
    static DropdownOption* New(Sprite* image);
    static DropdownOption* New(ManagedString* text, Sprite* image);

    ManagedString* GetText() const { return m_Text; }
    void SetText(ManagedString* value) { m_Text = value; }
    Sprite* GetImage() const { return m_Image; }
    void SetImage(Sprite* value) { m_Image = value; }
};
typedef System::Collections::Generic::List<DropdownOption*> DropdownOptions;

// The serialized holder of the options.
struct DropdownOptionList : ManagedObject
{
    DropdownOptions* m_Options;

    static void Construct(ManagedObject* self);
    DropdownOptions* GetOptions() const { return m_Options; }
    void SetOptions(DropdownOptions* value) { m_Options = value; }
};

struct DropdownValueEvent : Events::SerializedEventOf<int32_t>
{
    static void ConstructEvent(ManagedObject* self);
};

// Put on the item template's toggle object at preparation and cloned with
// it. A pointer entering the item selects it; a cancel on it hides the
// nearest drop-down above it.
struct DropdownListItem : MonoBehaviour
{
    Text* m_Text;
    Image* m_Image;
    RectTransform* m_RectTransform;
    Toggle* m_Toggle;

    Text* GetText() const { return m_Text; }
    void SetText(Text* value) { m_Text = value; }
    Image* GetImage() const { return m_Image; }
    void SetImage(Image* value) { m_Image = value; }
    RectTransform* GetRectTransform() const { return m_RectTransform; }
    void SetRectTransform(RectTransform* value) { m_RectTransform = value; }
    Toggle* GetToggle() const { return m_Toggle; }
    void SetToggle(Toggle* value) { m_Toggle = value; }

    void HandlePointerEnter(PointerEventRecord* record);
    void HandleCancel(EventRecordBase* record);
};
typedef System::Collections::Generic::List<DropdownListItem*> DropdownListItems;

struct Dropdown;
struct DropdownVTable : SelectableVTable
{
    GameObject* (*CreateClickBlocker)(Dropdown* self, Canvas* canvas);
    void (*DestroyClickBlocker)(Dropdown* self, GameObject* blocker);
    GameObject* (*CreateListObject)(Dropdown* self, GameObject* listTemplate);
    void (*DestroyListObject)(Dropdown* self, GameObject* list);
    DropdownListItem* (*CreateItem)(Dropdown* self, DropdownListItem* itemTemplate);
    void (*DestroyItem)(Dropdown* self, DropdownListItem* item);
    void (*HandlePointerClick)(Dropdown* self, PointerEventRecord* record);
    void (*HandleSubmit)(Dropdown* self, EventRecordBase* record);
    void (*HandleCancel)(Dropdown* self, EventRecordBase* record);
};
extern const DropdownVTable kDropdownTable;

struct Dropdown : Selectable
{
    RectTransform* m_ListTemplate;
    Text* m_CaptionLabel;
    Image* m_CaptionIcon;
    Text* m_ItemLabel;
    Image* m_ItemIcon;
    int32_t m_Value;
    DropdownOptionList* m_OptionList;
    DropdownValueEvent* m_OnValueChanged;
    GameObject* m_ListObject;
    GameObject* m_ClickBlocker;
    DropdownListItems* m_ShownItems;
    TweenDriver<FloatTween>* m_FadeRunner;
    ::Bool m_TemplateValid;

    struct Statics
    {
        DropdownOption* s_EmptyOption;
    };

    static constexpr float kFadeDuration = 0.15f;
    static constexpr int32_t kListSortingOrder = 30000;
    static const char* const kListName;         // "Dropdown List"
    static const char* const kBlockerName;      // "Blocker"
    static const char* const kItemNamePrefix;   // "Item "
    static const char* const kItemNameSeparator; // ": "
    static const char* const kMissingTemplateError;
    static const char* const kNoItemToggleError;
    static const char* const kItemParentError;
    static const char* const kItemLabelError;
    static const char* const kItemIconError;
    static const char* const kNullOptionError;

    static void Construct(ManagedObject* self);
    static void InitStatics();
    static DropdownOption* GetEmptyOption();
    const DropdownVTable* DropdownTable() const { return static_cast<const DropdownVTable*>(klass->vtable); }

    // --- Properties ---
    RectTransform* GetListTemplate() const { return m_ListTemplate; }
    void SetListTemplate(RectTransform* value);
    Text* GetCaptionLabel() const { return m_CaptionLabel; }
    void SetCaptionLabel(Text* value);
    Image* GetCaptionIcon() const { return m_CaptionIcon; }
    void SetCaptionIcon(Image* value);
    Text* GetItemLabel() const { return m_ItemLabel; }
    void SetItemLabel(Text* value);
    Image* GetItemIcon() const { return m_ItemIcon; }
    void SetItemIcon(Image* value);
    DropdownOptions* GetOptions() const { return m_OptionList->GetOptions(); }
    void SetOptions(DropdownOptions* value);
    DropdownValueEvent* GetOnValueChanged() const { return m_OnValueChanged; }
    void SetOnValueChanged(DropdownValueEvent* value) { m_OnValueChanged = value; }
    int32_t GetValue() const { return m_Value; }
    void SetValue(int32_t value);

    // --- Options ---
    void AddOptions(DropdownOptions* options);
    void AddOptions(System::Collections::Generic::List<ManagedString*>* texts);
    void AddOptions(System::Collections::Generic::List<Sprite*>* images);
    void ClearOptions();
    void RefreshShownValue();

    // --- The list ---
    void ShowList();
    void HideList();
    // Whether a list object exists (shown or closing).
    ::Bool IsListShown() const { return Object::op_Implicit(m_ListObject); }
    void PrepareTemplate();
    DropdownListItem* AddItem(DropdownOption* option, DropdownListItem* itemTemplate, DropdownListItems* items);
    void OnItemChosen(Toggle* toggle);
    void FadeList(float duration, float start, float end);
    void FadeListTo(float duration, float alpha);
    void SetListAlpha(float alpha);
    System::Collections::IEnumerator* DelayedListDestroy(float delay);

    // --- Through the class's table ---
    GameObject* CreateClickBlocker(Canvas* canvas) { return DropdownTable()->CreateClickBlocker(this, canvas); }
    void DestroyClickBlocker(GameObject* blocker) { DropdownTable()->DestroyClickBlocker(this, blocker); }
    GameObject* CreateListObject(GameObject* listTemplate) { return DropdownTable()->CreateListObject(this, listTemplate); }
    void DestroyListObject(GameObject* list) { DropdownTable()->DestroyListObject(this, list); }
    DropdownListItem* CreateItem(DropdownListItem* itemTemplate) { return DropdownTable()->CreateItem(this, itemTemplate); }
    void DestroyItem(DropdownListItem* item) { DropdownTable()->DestroyItem(this, item); }

    // --- The base's entries ---
    static GameObject* CreateClickBlockerBase(Dropdown* self, Canvas* canvas);
    static void DestroyClickBlockerBase(Dropdown* self, GameObject* blocker);
    static GameObject* CreateListObjectBase(Dropdown* self, GameObject* listTemplate);
    static void DestroyListObjectBase(Dropdown* self, GameObject* list);
    static DropdownListItem* CreateItemBase(Dropdown* self, DropdownListItem* itemTemplate);
    static void DestroyItemBase(Dropdown* self, DropdownListItem* item);
    static void HandlePointerClickBase(Dropdown* self, PointerEventRecord* record);
    static void HandleSubmitBase(Dropdown* self, EventRecordBase* record);
    static void HandleCancelBase(Dropdown* self, EventRecordBase* record);
    static void AwakeHook(UIComponent* self);
};

// The value listener of one shown item's toggle: the drop-down and the
// toggle it reports.
struct DropdownItemChoice : ManagedObject
{
    Dropdown* owner;
    Toggle* toggle;

    static void Chosen(DropdownItemChoice* self, ::Bool on);
};

// The coroutine of a hide: waits the delay in real time, then destroys the
// items and the list it was started for (nothing when the drop-down shows
// another list by then).
struct DropdownListDestroy : mr::Iterator
{
    float delay;
    Dropdown* owner;
    GameObject* list;
    ManagedObject* wait;

    static ::Bool Step(mr::Iterator* self);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::DropdownOption);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::DropdownOptionList);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::DropdownValueEvent);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::DropdownListItem);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::Dropdown);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::DropdownItemChoice);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::DropdownListDestroy);

namespace QuarnEngine::UI
{
void AddDropdownClasses(mr::AssemblyBuilder& assembly);
}
