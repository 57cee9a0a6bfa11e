// The game UI's rows of the core's UI table over the UI layer's components:
// labels, graphics and images, rects and fitters, buttons, and the
// visuals' volume slider access.
#include "Game/UI/GameUiServices.h"

#include "Game/Core/GameServices.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/Visuals/SequenceHelpers.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "UI/Controls/Button.h"
#include "UI/Controls/Slider.h"
#include "UI/Graphics/CanvasGraphic.h"
#include "UI/Graphics/Image.h"
#include "UI/Layout/CanvasScaler.h"
#include "UI/Layout/LayoutRebuild.h"
#include "UI/Layout/SizeFitters.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;

namespace
{
// Finds a T on the same game object as owner, which may itself be any component of that object.
// Both the owner and the result are tested with IsAlive, so callers need only compare with null.
template<class T>
T* LiveOn(qe::Component* owner)
{
    if (!tweensupport::IsAlive(owner))
        return nullptr;
    T* found = owner->get_gameObject()->GetComponent<T>();
    return tweensupport::IsAlive(found) ? found : nullptr;
}

// Unlike LiveOn, the object itself must be a T. A Text passed where an Image is wanted gives null,
// even if its game object has an Image elsewhere.
template<class T>
T* LiveAs(ManagedObject* object)
{
    T* cast = mr::As<T>(object);
    return tweensupport::IsAlive(cast) ? cast : nullptr;
}
}  // namespace

ManagedObject* GameUiFindTextLabel(qe::Component* owner) { return LiveOn<qe::UI::Text>(owner); }

// A label that is null, dead or not a Text is ignored without a report to the caller.
void GameUiSetLabelText(ManagedObject* label, ManagedString* text)
{
    if (qe::UI::Text* found = LiveAs<qe::UI::Text>(label))
        found->SetText(text);
}

// Searches only the owner's own object, not its parents: an element inside a scaled canvas gets
// false. The output is written only when the result is true, as in the other rows here with output
// pointers.
bool GameUiCanvasPixelsPerUnit(qe::Component* owner, float* pixelsPerUnit)
{
    qe::UI::CanvasScaler* scaler = LiveOn<qe::UI::CanvasScaler>(owner);
    if (scaler == nullptr)
        return false;
    *pixelsPerUnit = scaler->referencePixelsPerUnit;
    return true;
}

// Writes the same sizeDelta that GameUiRectSizeDelta reads, so a size of 120 by 40 reads back as
// 120 and 40 until a layout pass changes it.
void GameUiSetRectSize(qe::Component* owner, float width, float height)
{
    if (qe::RectTransform* rect = LiveOn<qe::RectTransform>(owner))
        rect->set_sizeDelta(qe::Vector2(width, height));
}

bool GameUiGraphicColor(qe::Component* graphic, qe::Color* color)
{
    qe::UI::CanvasGraphic* found = LiveAs<qe::UI::CanvasGraphic>(graphic);
    if (found == nullptr)
        return false;
    *color = found->GetColour();
    return true;
}

// Returns false when nothing was coloured, so a caller can tell a missing graphic from a finished
// change.
bool GameUiSetGraphicColor(qe::Component* graphic, qe::Color color)
{
    qe::UI::CanvasGraphic* found = LiveAs<qe::UI::CanvasGraphic>(graphic);
    if (found == nullptr)
        return false;
    found->SetColour(color);
    return true;
}

// Asks for the base type, so a Text or an Image on the object is found alike. It starts from a
// game object, which is why it repeats the two checks of LiveOn instead of calling it.
qe::Component* GameUiFindGraphic(qe::GameObject* object)
{
    if (!tweensupport::IsAlive(object))
        return nullptr;
    qe::UI::CanvasGraphic* found = object->GetComponent<qe::UI::CanvasGraphic>();
    return tweensupport::IsAlive(found) ? found : nullptr;
}

// The mode goes to the fitter as the plain integer it came in; false means only that there is no
// live fitter.
bool GameUiSetVerticalFit(qe::Component* element, int32_t mode)
{
    qe::UI::ContentSizeFitter* fitter = LiveOn<qe::UI::ContentSizeFitter>(element);
    if (fitter == nullptr)
        return false;
    fitter->SetVerticalFit(mode);
    return true;
}

// Forces the rebuild at once instead of leaving it to a later layout pass, for callers that read
// sizes straight afterwards.
void GameUiRefreshLayout(qe::Component* element)
{
    if (qe::RectTransform* rect = LiveOn<qe::RectTransform>(element))
        qe::UI::LayoutRebuildEntry::ForceRebuildImmediate(rect);
}

bool GameUiRectSizeDelta(qe::Component* element, float* width, float* height)
{
    qe::RectTransform* rect = LiveOn<qe::RectTransform>(element);
    if (rect == nullptr)
        return false;
    const qe::Vector2 size = rect->get_sizeDelta();
    *width = size.x;
    *height = size.y;
    return true;
}

// Works from any component of the element, since LiveOn finds the rect through the game object.
bool GameUiAnchoredPosition(qe::Component* element, float* x, float* y)
{
    qe::RectTransform* rect = LiveOn<qe::RectTransform>(element);
    if (rect == nullptr)
        return false;
    const qe::Vector2 at = rect->get_anchoredPosition();
    *x = at.x;
    *y = at.y;
    return true;
}

void GameUiSetAnchoredPosition(qe::Component* element, float x, float y)
{
    if (qe::RectTransform* rect = LiveOn<qe::RectTransform>(element))
        rect->set_anchoredPosition(qe::Vector2(x, y));
}

// Null has two meanings here: there is no live Image, or the Image has no sprite.
ManagedObject* GameUiImageSprite(qe::Component* image)
{
    qe::UI::Image* found = LiveAs<qe::UI::Image>(image);
    return found != nullptr ? found->GetSprite() : nullptr;
}

void GameUiSetImageSprite(qe::Component* image, ManagedObject* sprite)
{
    qe::UI::Image* found = LiveAs<qe::UI::Image>(image);
    if (found == nullptr)
        return;
    // An object that is not a Sprite casts to null, so passing one clears the image's sprite just
    // as null does.
    found->SetSprite(mr::As<qe::Sprite>(sprite));
    found->MarkAllDirty();
}

// Both the object and its Button must be alive; false tells the caller that no button was
// switched.
bool GameUiSetButtonInteractable(qe::GameObject* object, bool interactable)
{
    if (!tweensupport::IsAlive(object))
        return false;
    qe::UI::Button* button = object->GetComponent<qe::UI::Button>();
    if (!tweensupport::IsAlive(button))
        return false;
    button->SetInteractable(Bool::From(interactable));
    return true;
}

namespace
{
bool SliderValue(qe::Component* slider, float* value)
{
    qe::UI::Slider* found = LiveAs<qe::UI::Slider>(slider);
    if (found == nullptr)
        return false;
    *value = found->GetValue();
    return true;
}

void SetSliderValue(qe::Component* slider, float value)
{
    if (qe::UI::Slider* found = LiveAs<qe::UI::Slider>(slider))
        found->SetValue(value);
}

// Lives for the whole program, so the reference that GameUiSliderAccess returns stays valid for
// whoever stores it.
const VolumeSliderAccess kSliderAccess = {&SliderValue, &SetSliderValue};
}  // namespace

// Assigns only these component rows and leaves the table's other members as they were. The slider
// pair is not part of the table and is handed out by GameUiSliderAccess.
void FillGameUiComponentRows(GameUiServices& table)
{
    table.findTextLabel = &GameUiFindTextLabel;
    table.setLabelText = &GameUiSetLabelText;
    table.canvasPixelsPerUnit = &GameUiCanvasPixelsPerUnit;
    table.setRectSize = &GameUiSetRectSize;
    table.graphicColor = &GameUiGraphicColor;
    table.setGraphicColor = &GameUiSetGraphicColor;
    table.findGraphic = &GameUiFindGraphic;
    table.setVerticalFit = &GameUiSetVerticalFit;
    table.refreshLayout = &GameUiRefreshLayout;
    table.rectSizeDelta = &GameUiRectSizeDelta;
    table.anchoredPosition = &GameUiAnchoredPosition;
    table.setAnchoredPosition = &GameUiSetAnchoredPosition;
    table.imageSprite = &GameUiImageSprite;
    table.setImageSprite = &GameUiSetImageSprite;
    table.setButtonInteractable = &GameUiSetButtonInteractable;
}

const VolumeSliderAccess& GameUiSliderAccess() { return kSliderAccess; }
