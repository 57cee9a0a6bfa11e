// The core's UI table rows over the bubbles, the popup panel and the typed
// text label, and their classes in "Game.dll".
#include "Game/UI/GameUiServices.h"

#include "Game/Core/GameServices.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/UI/Bubbles/HintBubble.h"
#include "Game/UI/Bubbles/PopupPanel.h"
#include "Game/UI/Bubbles/TextBubble.h"
#include "Game/UI/Bubbles/TypedTextLabel.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"

namespace qe = QuarnEngine;

namespace
{
// Gives null both when the object is not a T and when the cast object is no longer alive, so the
// rows below need a single null test before they call a method on it.
template<class T>
T* RowLiveAs(ManagedObject* object)
{
    T* cast = mr::As<T>(object);
    return tweensupport::IsAlive(cast) ? cast : nullptr;
}
}  // namespace

// Returns the first live bubble, in the order the search gives them, whose ownerId is 0 or equals
// storyId. An ownerId of 0 matches every story: with storyId 7 and owners 3, 0, 7 the second
// bubble is returned, although the third matches exactly. Each call searches again, so no bubble
// is kept between calls.
ManagedObject* GameUiFindTextBubble(int32_t storyId)
{
    ManagedArrayOf<TextBubble*>* bubbles = qe::Object::FindObjectsOfType<TextBubble>();
    // A null array counts as empty, so the loop is skipped and the result is null.
    const int32_t count = bubbles != nullptr ? bubbles->length : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        TextBubble* bubble = bubbles->Get(i);
        if (tweensupport::IsAlive(bubble) && (bubble->ownerId == 0 || bubble->ownerId == storyId))
            return bubble;
    }
    return nullptr;
}

namespace
{
// A dead or mistyped bubble makes this a silent no-op; the caller gets no sign that the text was
// dropped.
void BubbleSetText(ManagedObject* bubble, ManagedString* text)
{
    if (TextBubble* found = RowLiveAs<TextBubble>(bubble))
        found->Show(text);
}

void BubbleHide(ManagedObject* bubble)
{
    if (TextBubble* found = RowLiveAs<TextBubble>(bubble))
        found->Hide();
}

// A bubble that is gone counts as not busy.
bool BubbleBusy(ManagedObject* bubble)
{
    TextBubble* found = RowLiveAs<TextBubble>(bubble);
    return found != nullptr && found->IsBusy().IsTrue();
}

void BubbleOffsetX(ManagedObject* bubble, float x)
{
    if (TextBubble* found = RowLiveAs<TextBubble>(bubble))
        found->SetOffset(x);
}

// The alternation calls are static and take no bubble, so the flag belongs to the class and is
// shared by its bubbles.
int32_t BubbleAlternation() { return TextBubble::GetAlternation().IsTrue() ? 1 : 0; }
void BubbleToggleAlternation() { TextBubble::ToggleAlternation(); }
void BubbleResetAlternation() { TextBubble::ResetAlternation(); }

void HintShow(ManagedString* text, bool localize, float x, float y) { HintBubble::Show(text, Bool::From(localize), x, y); }
void HintHide() { HintBubble::HideIfShown(); }

void PopupEnsure() { PopupPanel::EnsureInstance(); }

void LabelSetText(ManagedObject* label, ManagedString* text)
{
    if (TypedTextLabel* found = RowLiveAs<TypedTextLabel>(label))
        found->SetText(text);
}

void LabelStartTyping(ManagedObject* label)
{
    if (TypedTextLabel* found = RowLiveAs<TypedTextLabel>(label))
        found->StartTyping();
}

// A missing or dead label counts as done, so a caller that waits for the typing to end is not held
// up by a destroyed label.
bool LabelIsDone(ManagedObject* label)
{
    TypedTextLabel* found = RowLiveAs<TypedTextLabel>(label);
    return found == nullptr || found->IsDone().IsTrue();
}

void LabelClear(ManagedObject* label)
{
    if (TypedTextLabel* found = RowLiveAs<TypedTextLabel>(label))
        found->Clear();
}
}  // namespace

// Sets only the bubble, hint, popup and label rows and leaves the table's other fields as they
// were.
void FillGameUiBubbleRows(GameUiServices& table)
{
    table.findTextBubble = &GameUiFindTextBubble;
    table.textBubbleSetText = &BubbleSetText;
    table.textBubbleHide = &BubbleHide;
    table.textBubbleBusy = &BubbleBusy;
    table.textBubbleSetOffsetX = &BubbleOffsetX;
    table.textBubbleAlternateFlag = &BubbleAlternation;
    table.textBubbleToggleAlternateFlag = &BubbleToggleAlternation;
    // This row is given no bubble; it only runs TextBubble::ResetAlternation.
    table.clearTextBubbles = &BubbleResetAlternation;
    table.showHintBubble = &HintShow;
    table.hideHintBubble = &HintHide;
    table.ensurePopupPanel = &PopupEnsure;
    table.typedLabelSetText = &LabelSetText;
    table.typedLabelStartTyping = &LabelStartTyping;
    table.typedLabelIsDone = &LabelIsDone;
    table.typedLabelClear = &LabelClear;
}

void AddGameUiBubbleClasses(mr::AssemblyBuilder& assembly)
{
    AddTypedTextLabelClasses(assembly);
    AddTextBubbleClasses(assembly);
    AddHintBubbleClasses(assembly);
    AddPopupPanelClasses(assembly);
}
