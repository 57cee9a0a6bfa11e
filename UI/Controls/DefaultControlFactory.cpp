/*
 * Builds ready-made UI controls as small trees of game objects and describes the factory to the
 * managed runtime. Each Make method follows one path: a root of a standard size, named children
 * under it, graphics and anchors on those, then the control component wired to the parts it works
 * with. The finished root is returned without a parent, so placing it in a canvas is left to the
 * caller. Sizes and colours come from one block of statics filled by the static constructor, and
 * sprites come from the caller's Resources. The dropdown and the scroll view call the scrollbar
 * maker for their bars and attach the results like any other child.
 */
#include "UI/Controls/DefaultControlFactory.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Controls/Button.h"
#include "UI/Controls/Dropdown.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Controls/Scrollbar.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Mask.h"
#include "UI/Graphics/RawImage.h"
#include "UI/Text/Text.h"

namespace QuarnEngine::UI
{
typedef DefaultControlFactory F;

// These are plain UTF-8 literals, turned into managed strings where they are used. Some serve
// twice: the button's and the toggle's names are also the words shown on their labels, so changing
// one changes both the object's name and its visible text.
const char* const F::kPanelName = "Panel";
const char* const F::kButtonName = "Button";
const char* const F::kTextName = "Text";
const char* const F::kImageName = "Image";
const char* const F::kRawImageName = "RawImage";
const char* const F::kSliderName = "Slider";
const char* const F::kScrollbarName = "Scrollbar";
const char* const F::kToggleName = "Toggle";
const char* const F::kInputFieldName = "InputField";
const char* const F::kDropdownName = "Dropdown";
const char* const F::kScrollViewName = "Scroll View";
const char* const F::kBackgroundName = "Background";
const char* const F::kFillAreaName = "Fill Area";
const char* const F::kFillName = "Fill";
const char* const F::kHandleSlideAreaName = "Handle Slide Area";
const char* const F::kHandleName = "Handle";
const char* const F::kSlidingAreaName = "Sliding Area";
const char* const F::kCheckmarkName = "Checkmark";
const char* const F::kLabelName = "Label";
const char* const F::kPlaceholderName = "Placeholder";
const char* const F::kArrowName = "Arrow";
const char* const F::kTemplateName = "Template";
const char* const F::kViewportName = "Viewport";
const char* const F::kContentName = "Content";
const char* const F::kItemName = "Item";
const char* const F::kItemBackgroundName = "Item Background";
const char* const F::kItemCheckmarkName = "Item Checkmark";
const char* const F::kItemLabelName = "Item Label";
const char* const F::kHorizontalScrollbarName = "Scrollbar Horizontal";
const char* const F::kVerticalScrollbarName = "Scrollbar Vertical";
const char* const F::kDefaultText = "New Text";
const char* const F::kPlaceholderText = "Enter text...";
// All three become the dropdown's starting options, and the first is also written into the
// template item's label.
const char* const F::kOptionTexts[3] = {"One", "Two", "Three"};

namespace
{
// These are passed as bare integers to SetImageType, SetAlignment and SetFontStyle, so they have
// to agree with the numbering that Image and Text use; the compiler cannot check it.
constexpr int32_t kFactorySliced = 1;
constexpr int32_t kFactoryMiddleLeft = 3;
constexpr int32_t kFactoryMiddleCentre = 4;
constexpr int32_t kFactoryItalic = 2;

ManagedString* FactoryName(const char* text)
{
    return mr::StringFromUtf8(text);
}

// The cast relies on the object carrying a RectTransform as its transform. Objects from CreateRoot
// and CreateChild qualify, since both add one straight after construction.
RectTransform* FactoryRectOf(GameObject* object)
{
    return mr::Cast<RectTransform>(object->get_transform());
}

// Anchors on the parent's opposite corners with a zero size delta make the rectangle as large as
// its parent. The anchored position is left alone, so a rectangle that was moved before stays
// shifted unless the caller resets it, as MakePanel does.
void FactoryStretch(RectTransform* rect)
{
    rect->set_anchorMin(Vector2(0.0f, 0.0f));
    rect->set_anchorMax(Vector2(1.0f, 1.0f));
    rect->set_sizeDelta(Vector2(0.0f, 0.0f));
}

// Decides how the size delta is read. Where min and max are equal on an axis, the delta is the
// size itself; where they differ, it is added to the anchored span: anchors 0 to 1 and a delta of
// -20 in a parent 160 wide give 140.
void FactoryAnchors(RectTransform* rect, Vector2 min, Vector2 max)
{
    rect->set_anchorMin(min);
    rect->set_anchorMax(max);
}

// Puts a graphic on the object with its canvas renderer already in place. The renderer is looked
// up first, so an object that has one does not get a second; the test goes through Object's own
// conversion to bool, not a pointer comparison.
template<class T>
T* FactoryGraphic(GameObject* object)
{
    if (!Object::op_Implicit(object->GetComponent<CanvasRenderer>()).IsTrue())
        object->AddComponent<CanvasRenderer>();
    return object->AddComponent<T>();
}

// With sliced false the image type is not written at all, so the component keeps the one it was
// constructed with. The image is returned because most callers go on to use it as a control's
// target graphic.
Image* FactoryImage(GameObject* object, Sprite* sprite, bool sliced, Color colour)
{
    Image* image = FactoryGraphic<Image>(object);
    image->SetSprite(sprite);
    if (sliced)
        image->SetImageType(kFactorySliced);
    image->SetColour(colour);
    return image;
}

// The defaults are applied inside, so a caller that wants another colour must set it afterwards,
// as the input field does for its prompt. Alignment and style are also left to the caller.
Text* FactoryText(GameObject* object, const char* content)
{
    Text* text = FactoryGraphic<Text>(object);
    text->SetText(FactoryName(content));
    F::ApplyTextDefaults(text);
    return text;
}
}  // namespace

// Runs as the type's static constructor, registered in the type description at the end. It reaches
// the static block directly through the class, while the other methods read the same block through
// Constants(). The panel colour is white at about 39% opacity; the text colour is an opaque dark
// grey, 50/255 being about 0.196 per channel.
void DefaultControlFactory::InitStatics()
{
    Statics& statics = *static_cast<Statics*>(mr::ClassOf<DefaultControlFactory>()->staticData);
    statics.s_ThickElementSize = Vector2(160.0f, 30.0f);
    statics.s_ThinElementSize = Vector2(160.0f, 20.0f);
    statics.s_ImageElementSize = Vector2(100.0f, 100.0f);
    statics.s_DefaultSelectableColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    statics.s_PanelColor = Color(1.0f, 1.0f, 1.0f, 0.392f);
    statics.s_TextColor = Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f);
}

DefaultControlFactory::Statics& DefaultControlFactory::Constants()
{
    return mr::StaticsOf<DefaultControlFactory, Statics>();
}

// --- Supporting operations ---

GameObject* DefaultControlFactory::CreateRoot(ManagedString* name, Vector2 size)
{
    // The object is allocated, then constructed with its name, and only then given components. The
    // RectTransform is the first of them, so later steps can rely on it.
    GameObject* root = mr::New<GameObject>();
    root->Construct(name);
    root->AddComponent<RectTransform>()->set_sizeDelta(size);
    return root;
}

// The RectTransform is added before attaching, so the parent link is made on the transform that
// the child keeps. A new child also takes its parent's layer here.
GameObject* DefaultControlFactory::CreateChild(ManagedString* name, GameObject* parent)
{
    GameObject* child = mr::New<GameObject>();
    child->Construct(name);
    child->AddComponent<RectTransform>();
    AttachToParent(child, parent);
    return child;
}

// A null parent leaves the child as a root with its layer unchanged. The false argument keeps the
// child's local placement instead of its world position, so anchors and offsets mean the same
// under the new parent.
void DefaultControlFactory::AttachToParent(GameObject* child, GameObject* parent)
{
    if (parent == nullptr)
        return;
    child->get_transform()->SetParent(parent->get_transform(), ::Bool::From(false));
    // The whole subtree takes the layer, not just the child. This matters for the scrollbars in
    // the dropdown and the scroll view, which arrive with a sliding area and a handle already
    // below them.
    SetLayerRecursive(child, parent->get_layer());
}

// Sets the object first and then descends through its children; an object without children ends
// the recursion.
void DefaultControlFactory::SetLayerRecursive(GameObject* object, int32_t layer)
{
    object->set_layer(layer);
    Transform* transform = object->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        SetLayerRecursive(transform->GetChild(i)->get_gameObject(), layer);
}

// Overwrites both colour and font, so it has to come before any colour of the caller's own.
void DefaultControlFactory::ApplyTextDefaults(Text* text)
{
    text->SetColour(Constants().s_TextColor);
    text->UseDefaultFont();
}

void DefaultControlFactory::ApplyTransitionDefaults(Selectable* selectable)
{
    // The three grey levels of the made controls' states are computed and
    // dropped: the constructors' transition colours stay.
    (void)selectable;
}

// --- Controls ---

GameObject* DefaultControlFactory::MakePanel(Resources resources)
{
    // The size given here does not last: stretching sets the size delta to zero, and the anchored
    // position is then zeroed as well. Once parented, the panel covers its parent exactly,
    // whatever the parent's size.
    GameObject* root = CreateRoot(FactoryName(kPanelName), Constants().s_ThickElementSize);
    RectTransform* rect = FactoryRectOf(root);
    FactoryStretch(rect);
    rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    FactoryImage(root, resources.backdrop, true, Constants().s_PanelColor);
    return root;
}

GameObject* DefaultControlFactory::MakeButton(Resources resources)
{
    GameObject* root = CreateRoot(FactoryName(kButtonName), Constants().s_ThickElementSize);
    GameObject* label = CreateChild(FactoryName(kTextName), root);
    Image* image = FactoryImage(root, resources.standard, true, Constants().s_DefaultSelectableColor);
    Button* button = root->AddComponent<Button>();
    ApplyTransitionDefaults(button);
    (void)image;
    // The label shows the button's own name. It is centred and stretched over the whole root, so
    // it follows the button when that is resized.
    Text* text = FactoryText(label, kButtonName);
    text->SetAlignment(kFactoryMiddleCentre);
    FactoryStretch(FactoryRectOf(label));
    return root;
}

// The resources are not used; the parameter gives this maker the same signature as the others. The
// same holds for the image and the raw image.
GameObject* DefaultControlFactory::MakeText(Resources resources)
{
    (void)resources;
    GameObject* root = CreateRoot(FactoryName(kTextName), Constants().s_ThickElementSize);
    FactoryText(root, kDefaultText);
    return root;
}

// The image starts without a sprite and with its constructed colour; just the size, 100 by 100, is
// chosen here.
GameObject* DefaultControlFactory::MakeImage(Resources resources)
{
    (void)resources;
    GameObject* root = CreateRoot(FactoryName(kImageName), Constants().s_ImageElementSize);
    FactoryGraphic<Image>(root);
    return root;
}

GameObject* DefaultControlFactory::MakeRawImage(Resources resources)
{
    (void)resources;
    GameObject* root = CreateRoot(FactoryName(kRawImageName), Constants().s_ImageElementSize);
    FactoryGraphic<RawImage>(root);
    return root;
}

// The background and the fill area take the middle half of the height, from 0.25 to 0.75, while
// the handle area takes all of it. On the 20 high root the bar is therefore 10 high and the handle
// stands out above and below it.
GameObject* DefaultControlFactory::MakeSlider(Resources resources)
{
    const Color white = Constants().s_DefaultSelectableColor;
    GameObject* root = CreateRoot(FactoryName(kSliderName), Constants().s_ThinElementSize);
    GameObject* background = CreateChild(FactoryName(kBackgroundName), root);
    GameObject* fillArea = CreateChild(FactoryName(kFillAreaName), root);
    GameObject* fill = CreateChild(FactoryName(kFillName), fillArea);
    GameObject* handleArea = CreateChild(FactoryName(kHandleSlideAreaName), root);
    GameObject* handle = CreateChild(FactoryName(kHandleName), handleArea);

    FactoryImage(background, resources.backdrop, true, white);
    RectTransform* backgroundRect = FactoryRectOf(background);
    FactoryAnchors(backgroundRect, Vector2(0.0f, 0.25f), Vector2(1.0f, 0.75f));
    backgroundRect->set_sizeDelta(Vector2(0.0f, 0.0f));

    // With centred pivots on the 160 wide root, the fill area is 140 wide and runs from 5 to 145.
    // The fill's extra width of 10 adds 5 at each end, so at value t it runs from 0 to 10 + 140t.
    // That is also where the handle's centre stands, so the fill's end stays hidden under the
    // handle.
    RectTransform* fillAreaRect = FactoryRectOf(fillArea);
    FactoryAnchors(fillAreaRect, Vector2(0.0f, 0.25f), Vector2(1.0f, 0.75f));
    fillAreaRect->set_anchoredPosition(Vector2(-5.0f, 0.0f));
    fillAreaRect->set_sizeDelta(Vector2(-20.0f, 0.0f));

    FactoryImage(fill, resources.standard, true, white);
    FactoryRectOf(fill)->set_sizeDelta(Vector2(10.0f, 0.0f));

    // The area is 20 narrower than the root, which is the handle's width. The handle's centre
    // travels from 10 to 150, so its edges reach 0 and 160 at the limits without leaving the
    // slider.
    RectTransform* handleAreaRect = FactoryRectOf(handleArea);
    handleAreaRect->set_sizeDelta(Vector2(-20.0f, 0.0f));
    FactoryAnchors(handleAreaRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));

    Image* handleImage = FactoryImage(handle, resources.handle, false, white);
    FactoryRectOf(handle)->set_sizeDelta(Vector2(20.0f, 0.0f));

    // The slider is added once its parts exist. It moves the fill and the handle by their anchors,
    // which is why this method gives those two rectangles a size delta but no anchors.
    Slider* slider = root->AddComponent<Slider>();
    slider->SetFillRect(FactoryRectOf(fill));
    slider->SetHandleRect(FactoryRectOf(handle));
    slider->SetTargetGraphic(handleImage);
    slider->SetDirection(ControlDirection::LeftToRight);
    ApplyTransitionDefaults(slider);
    return root;
}

GameObject* DefaultControlFactory::MakeScrollbar(Resources resources)
{
    const Color white = Constants().s_DefaultSelectableColor;
    GameObject* root = CreateRoot(FactoryName(kScrollbarName), Constants().s_ThinElementSize);
    GameObject* area = CreateChild(FactoryName(kSlidingAreaName), root);
    GameObject* handle = CreateChild(FactoryName(kHandleName), area);

    FactoryImage(root, resources.backdrop, true, white);
    // The area is smaller than the bar by 20 on both axes and the handle adds 20 back. On the 160
    // by 20 root the area is 140 by 0, and a handle anchored across all of it comes out at 160 by
    // 20, the full track.
    RectTransform* areaRect = FactoryRectOf(area);
    areaRect->set_sizeDelta(Vector2(-20.0f, -20.0f));
    FactoryAnchors(areaRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    Image* handleImage = FactoryImage(handle, resources.standard, true, white);
    FactoryRectOf(handle)->set_sizeDelta(Vector2(20.0f, 20.0f));

    Scrollbar* scrollbar = root->AddComponent<Scrollbar>();
    scrollbar->SetHandleRect(FactoryRectOf(handle));
    scrollbar->SetTargetGraphic(handleImage);
    ApplyTransitionDefaults(scrollbar);
    return root;
}

// The checkmark is a child of the background box and not of the root, so it stays centred in the
// box wherever the box is placed.
GameObject* DefaultControlFactory::MakeToggle(Resources resources)
{
    const Color white = Constants().s_DefaultSelectableColor;
    GameObject* root = CreateRoot(FactoryName(kToggleName), Constants().s_ThinElementSize);
    GameObject* background = CreateChild(FactoryName(kBackgroundName), root);
    GameObject* checkmark = CreateChild(FactoryName(kCheckmarkName), background);
    GameObject* label = CreateChild(FactoryName(kLabelName), root);

    Toggle* toggle = root->AddComponent<Toggle>();
    toggle->SetIsOn(::Bool::From(true));
    ApplyTransitionDefaults(toggle);

    // Both anchors sit on the root's top left corner, so the size delta is the box's real size.
    // With a centred pivot, the position (10, -10) puts the 20 by 20 box flush into that corner.
    Image* backgroundImage = FactoryImage(background, resources.standard, true, white);
    RectTransform* backgroundRect = FactoryRectOf(background);
    FactoryAnchors(backgroundRect, Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f));
    backgroundRect->set_anchoredPosition(Vector2(10.0f, -10.0f));
    backgroundRect->set_sizeDelta(Vector2(20.0f, 20.0f));

    Image* checkImage = FactoryGraphic<Image>(checkmark);
    checkImage->SetSprite(resources.tick);
    RectTransform* checkRect = FactoryRectOf(checkmark);
    FactoryAnchors(checkRect, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
    checkRect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    checkRect->set_sizeDelta(Vector2(20.0f, 20.0f));

    FactoryText(label, kToggleName);
    RectTransform* labelRect = FactoryRectOf(label);
    FactoryAnchors(labelRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    // The label starts 23 from the left, which leaves 3 between it and the 20 wide box. On the 160
    // by 20 root it measures 132 by 17.
    labelRect->set_minCornerOffset(Vector2(23.0f, 1.0f));
    labelRect->set_maxCornerOffset(Vector2(-5.0f, -2.0f));

    // The two graphics have different roles: the checkmark shows whether the toggle is on, while
    // the background box takes the transitions of the selectable base.
    toggle->SetGraphic(checkImage);
    toggle->SetTargetGraphic(backgroundImage);
    return root;
}

GameObject* DefaultControlFactory::MakeInputField(Resources resources)
{
    GameObject* root = CreateRoot(FactoryName(kInputFieldName), Constants().s_ThickElementSize);
    GameObject* placeholder = CreateChild(FactoryName(kPlaceholderName), root);
    GameObject* textObject = CreateChild(FactoryName(kTextName), root);

    FactoryImage(root, resources.fieldFrame, true, Constants().s_DefaultSelectableColor);
    InputField* field = root->AddComponent<InputField>();
    ApplyTransitionDefaults(field);

    // The typed text is built by hand and not through FactoryText because rich text is switched
    // off for it: tags the user types should appear as typed.
    Text* text = FactoryGraphic<Text>(textObject);
    text->SetText(FactoryName(""));
    text->SetRichText(::Bool::From(false));
    ApplyTextDefaults(text);

    // The prompt gets the text defaults too, so that it has a font to draw
    // with; its colour is then the text's at half alpha.
    Text* prompt = FactoryText(placeholder, kPlaceholderText);
    prompt->SetFontStyle(kFactoryItalic);
    // This must follow the defaults applied to the text, since it reads the colour they set. The
    // text's alpha of 1 becomes 0.5 for the prompt.
    Color faded = text->GetColour();
    faded.a *= 0.5f;
    prompt->SetColour(faded);

    // Prompt and text get identical boxes, so typed characters appear exactly where the prompt
    // stood. The offsets replace the zero size left by stretching: on the 160 by 30 root each box
    // is 140 by 17.
    for (GameObject* object : {placeholder, textObject})
    {
        RectTransform* rect = FactoryRectOf(object);
        FactoryStretch(rect);
        rect->set_minCornerOffset(Vector2(10.0f, 6.0f));
        rect->set_maxCornerOffset(Vector2(-10.0f, -7.0f));
    }
    field->SetTextLabel(text);
    field->SetPlaceholderGraphic(prompt);
    return root;
}

// The root holds the caption, the arrow and the list template. The template is a scroll view of
// its own: a viewport, the content in it and a single item, which is a toggle with background,
// checkmark and label. The parts are laid out from the inside outwards, and the dropdown component
// comes last, when everything it refers to exists.
GameObject* DefaultControlFactory::MakeDropdown(Resources resources)
{
    const Color white = Constants().s_DefaultSelectableColor;
    GameObject* root = CreateRoot(FactoryName(kDropdownName), Constants().s_ThickElementSize);
    GameObject* label = CreateChild(FactoryName(kLabelName), root);
    GameObject* arrow = CreateChild(FactoryName(kArrowName), root);
    GameObject* listTemplate = CreateChild(FactoryName(kTemplateName), root);
    GameObject* viewport = CreateChild(FactoryName(kViewportName), listTemplate);
    GameObject* content = CreateChild(FactoryName(kContentName), viewport);
    GameObject* item = CreateChild(FactoryName(kItemName), content);
    GameObject* itemBackground = CreateChild(FactoryName(kItemBackgroundName), item);
    GameObject* itemCheckmark = CreateChild(FactoryName(kItemCheckmarkName), item);
    GameObject* itemLabel = CreateChild(FactoryName(kItemLabelName), item);
    GameObject* scrollbarObject = MakeScrollbar(resources);
    scrollbarObject->set_name(FactoryName(kScrollbarName));
    AttachToParent(scrollbarObject, listTemplate);

    Scrollbar* scrollbar = scrollbarObject->GetComponent<Scrollbar>();
    // The flip has to come before the width is read back below: that width is then the bar's
    // thickness in its upright layout. With a height delta of 0 between the bottom and top
    // anchors, the bar is as tall as the template.
    scrollbar->SetDirectionAndFlip(ControlDirection::BottomToTop, ::Bool::From(true));
    RectTransform* scrollbarRect = FactoryRectOf(scrollbarObject);
    FactoryAnchors(scrollbarRect, Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f));
    scrollbarRect->set_pivot(Vector2(1.0f, 1.0f));
    scrollbarRect->set_sizeDelta(Vector2(scrollbarRect->get_sizeDelta().x, 0.0f));

    Text* itemText = FactoryText(itemLabel, "");
    itemText->SetAlignment(kFactoryMiddleLeft);
    RectTransform* itemLabelRect = FactoryRectOf(itemLabel);
    FactoryAnchors(itemLabelRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    // The left offset of 20 clears the checkmark, which is 20 wide and centred 10 from the item's
    // left edge, so it covers 0 to 20.
    itemLabelRect->set_minCornerOffset(Vector2(20.0f, 1.0f));
    itemLabelRect->set_maxCornerOffset(Vector2(-10.0f, -2.0f));

    Image* itemBackgroundImage = FactoryGraphic<Image>(itemBackground);
    itemBackgroundImage->SetColour(Color32::ToColor(Color32(245, 245, 245, 255)));
    FactoryStretch(FactoryRectOf(itemBackground));

    Image* itemCheckImage = FactoryGraphic<Image>(itemCheckmark);
    itemCheckImage->SetSprite(resources.tick);
    RectTransform* itemCheckRect = FactoryRectOf(itemCheckmark);
    FactoryAnchors(itemCheckRect, Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f));
    itemCheckRect->set_sizeDelta(Vector2(20.0f, 20.0f));
    itemCheckRect->set_anchoredPosition(Vector2(10.0f, 0.0f));

    Toggle* itemToggle = item->AddComponent<Toggle>();
    itemToggle->SetTargetGraphic(itemBackgroundImage);
    itemToggle->SetGraphic(itemCheckImage);
    itemToggle->SetIsOn(::Bool::From(true));
    ApplyTransitionDefaults(itemToggle);
    // The item is as wide as the content and 20 high, centred vertically. The content below is 28
    // high, which leaves 4 above and 4 below the item.
    RectTransform* itemRect = FactoryRectOf(item);
    FactoryAnchors(itemRect, Vector2(0.0f, 0.5f), Vector2(1.0f, 0.5f));
    itemRect->set_sizeDelta(Vector2(0.0f, 20.0f));

    FactoryImage(listTemplate, resources.standard, true, white);
    ScrollRect* scroll = listTemplate->AddComponent<ScrollRect>();
    scroll->SetContent(FactoryRectOf(content));
    scroll->SetViewport(FactoryRectOf(viewport));
    // The list scrolls vertically only and stops at its ends, so just the vertical bar is
    // connected.
    scroll->SetHorizontal(::Bool::From(false));
    scroll->SetMovementType(MovementMode::Clamped);
    scroll->SetVerticalScrollbar(scrollbar);
    scroll->SetVerticalScrollbarVisibility(ScrollbarVisibilityMode::AutoHideAndExpandView);
    scroll->SetVerticalScrollbarSpacing(-3.0f);
    // Anchored to the root's bottom edge with its pivot at its own top, the template hangs below
    // the control. Being raised by 2 and 150 high, it reaches from 2 above that edge to 148 below
    // it, at the root's full width.
    RectTransform* templateRect = FactoryRectOf(listTemplate);
    FactoryAnchors(templateRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f));
    templateRect->set_pivot(Vector2(0.5f, 1.0f));
    templateRect->set_anchoredPosition(Vector2(0.0f, 2.0f));
    templateRect->set_sizeDelta(Vector2(0.0f, 150.0f));

    // The mask clips the content to the shape of the viewport's image, while the image itself is
    // not drawn.
    viewport->AddComponent<Mask>()->SetShowMaskGraphic(::Bool::From(false));
    Image* viewportImage = FactoryGraphic<Image>(viewport);
    viewportImage->SetSprite(resources.viewportMask);
    viewportImage->SetImageType(kFactorySliced);
    RectTransform* viewportRect = FactoryRectOf(viewport);
    FactoryAnchors(viewportRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    // The viewport is 18 narrower than the template. Its pivot on the left edge keeps that side
    // flush, so the free strip lies on the right, where the scrollbar is.
    viewportRect->set_sizeDelta(Vector2(-18.0f, 0.0f));
    viewportRect->set_pivot(Vector2(0.0f, 1.0f));

    // Anchors and pivot on the top edge mean that a change of height extends the content downwards
    // and leaves its top in place.
    RectTransform* contentRect = FactoryRectOf(content);
    FactoryAnchors(contentRect, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
    contentRect->set_pivot(Vector2(0.5f, 1.0f));
    contentRect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    contentRect->set_sizeDelta(Vector2(0.0f, 28.0f));

    Text* caption = FactoryText(label, "");
    caption->SetAlignment(kFactoryMiddleLeft);
    RectTransform* labelRect = FactoryRectOf(label);
    FactoryAnchors(labelRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    // The caption ends 25 before the right edge, exactly where the arrow begins: the arrow is 20
    // wide and centred 15 from that edge, so it covers 25 to 5.
    labelRect->set_minCornerOffset(Vector2(10.0f, 6.0f));
    labelRect->set_maxCornerOffset(Vector2(-25.0f, -7.0f));

    Image* arrowImage = FactoryGraphic<Image>(arrow);
    arrowImage->SetSprite(resources.arrow);
    RectTransform* arrowRect = FactoryRectOf(arrow);
    FactoryAnchors(arrowRect, Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f));
    arrowRect->set_sizeDelta(Vector2(20.0f, 20.0f));
    arrowRect->set_anchoredPosition(Vector2(-15.0f, 0.0f));

    // The template is switched off after its whole tree is built, so the made control starts with
    // its list closed.
    listTemplate->SetActive(::Bool::From(false));

    Image* rootImage = FactoryImage(root, resources.standard, true, white);
    Dropdown* dropdown = root->AddComponent<Dropdown>();
    ApplyTransitionDefaults(dropdown);
    dropdown->SetTargetGraphic(rootImage);
    dropdown->SetListTemplate(templateRect);
    dropdown->SetCaptionLabel(caption);
    dropdown->SetItemLabel(itemText);

    itemText->SetText(FactoryName(kOptionTexts[0]));
    // The options are added straight to the list the dropdown returns and no setter follows, so
    // this depends on it being the dropdown's own list.
    DropdownOptions* options = dropdown->GetOptions();
    for (const char* option : kOptionTexts)
        options->Add(DropdownOption::New(FactoryName(option)));
    // Has to follow the additions, so that the caption is brought up to date with the options now
    // in the list.
    dropdown->RefreshShownValue();
    return root;
}

GameObject* DefaultControlFactory::MakeScrollView(Resources resources)
{
    GameObject* root = CreateRoot(FactoryName(kScrollViewName), Vector2(200.0f, 200.0f));
    GameObject* viewport = CreateChild(FactoryName(kViewportName), root);
    GameObject* content = CreateChild(FactoryName(kContentName), viewport);

    // Each bar is a separate tree from MakeScrollbar, renamed so that the two can be told apart.
    // This one keeps its height of 20 and, with a width delta of 0, spans the root's bottom edge.
    GameObject* horizontal = MakeScrollbar(resources);
    horizontal->set_name(FactoryName(kHorizontalScrollbarName));
    AttachToParent(horizontal, root);
    RectTransform* horizontalRect = FactoryRectOf(horizontal);
    FactoryAnchors(horizontalRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f));
    horizontalRect->set_pivot(Vector2(0.0f, 0.0f));
    horizontalRect->set_sizeDelta(Vector2(0.0f, horizontalRect->get_sizeDelta().y));

    GameObject* vertical = MakeScrollbar(resources);
    vertical->set_name(FactoryName(kVerticalScrollbarName));
    AttachToParent(vertical, root);
    Scrollbar* verticalBar = vertical->GetComponent<Scrollbar>();
    // As in the dropdown, the bar is turned upright before its width is read back as the thickness
    // to keep.
    verticalBar->SetDirectionAndFlip(ControlDirection::BottomToTop, ::Bool::From(true));
    RectTransform* verticalRect = FactoryRectOf(vertical);
    FactoryAnchors(verticalRect, Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f));
    verticalRect->set_pivot(Vector2(1.0f, 1.0f));
    verticalRect->set_sizeDelta(Vector2(verticalRect->get_sizeDelta().x, 0.0f));

    RectTransform* viewportRect = FactoryRectOf(viewport);
    FactoryStretch(viewportRect);
    viewportRect->set_pivot(Vector2(0.0f, 1.0f));
    viewport->AddComponent<Mask>()->SetShowMaskGraphic(::Bool::From(false));
    Image* viewportImage = FactoryGraphic<Image>(viewport);
    viewportImage->SetSprite(resources.viewportMask);
    viewportImage->SetImageType(kFactorySliced);

    // The content is as wide as the viewport and 300 high, hanging from its top edge. With the
    // viewport at the full 200 of the root, 100 of it lies out of sight, so a new view has
    // something to scroll vertically.
    RectTransform* contentRect = FactoryRectOf(content);
    FactoryAnchors(contentRect, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
    contentRect->set_sizeDelta(Vector2(0.0f, 300.0f));
    contentRect->set_pivot(Vector2(0.0f, 1.0f));

    // The viewport, the content and both bars must exist before this point, as the scroll view is
    // given direct references to them. Both bars get the same visibility mode and spacing.
    ScrollRect* scroll = root->AddComponent<ScrollRect>();
    scroll->SetContent(contentRect);
    scroll->SetViewport(viewportRect);
    scroll->SetHorizontalScrollbar(horizontal->GetComponent<Scrollbar>());
    scroll->SetVerticalScrollbar(verticalBar);
    scroll->SetHorizontalScrollbarVisibility(ScrollbarVisibilityMode::AutoHideAndExpandView);
    scroll->SetVerticalScrollbarVisibility(ScrollbarVisibilityMode::AutoHideAndExpandView);
    scroll->SetHorizontalScrollbarSpacing(-3.0f);
    scroll->SetVerticalScrollbarSpacing(-3.0f);
    FactoryImage(root, resources.backdrop, true, Constants().s_PanelColor);
    return root;
}

// Adds the nested resource type ahead of the factory, whose Make methods take it as their
// parameter.
void AddDefaultControlFactoryClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<DefaultControlFactory::Resources>();
    assembly.Add<DefaultControlFactory>();
}
}  // namespace QuarnEngine::UI

// The slash in the name marks a type nested in the factory. Each sprite is registered under its
// own field name, so a sprite added to the struct needs an entry here to be known to the runtime.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::DefaultControlFactory::Resources)
{
    typedef QuarnEngine::UI::DefaultControlFactory::Resources R;
    builder.Name("QuarnEngine.UI", "DefaultControlFactory/Resources").Attributes(kTypeAttrPublic);
    builder.Field("standard", &R::standard).Field("backdrop", &R::backdrop).Field("fieldFrame", &R::fieldFrame);
    builder.Field("handle", &R::handle).Field("tick", &R::tick).Field("arrow", &R::arrow);
    builder.Field("viewportMask", &R::viewportMask);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::DefaultControlFactory)
{
    typedef QuarnEngine::UI::DefaultControlFactory D;
    builder.Name("QuarnEngine.UI", "DefaultControlFactory").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // Declares the static block and the constructor that fills it; the fields registered after it
    // are members of that block.
    builder.Statics<D::Statics>();
    builder.StaticConstructor(&D::InitStatics);
    builder.StaticField("s_ThickElementSize", &D::Statics::s_ThickElementSize);
    builder.StaticField("s_ThinElementSize", &D::Statics::s_ThinElementSize);
    builder.StaticField("s_ImageElementSize", &D::Statics::s_ImageElementSize);
    builder.StaticField("s_DefaultSelectableColor", &D::Statics::s_DefaultSelectableColor);
    builder.StaticField("s_PanelColor", &D::Statics::s_PanelColor);
    builder.StaticField("s_TextColor", &D::Statics::s_TextColor);
    // The registered names are strings separate from the C++ identifiers, so renaming a method in
    // one place does not rename it in the other.
    builder.Method("MakePanel", &D::MakePanel).Method("MakeButton", &D::MakeButton).Method("MakeText", &D::MakeText);
    builder.Method("MakeImage", &D::MakeImage).Method("MakeRawImage", &D::MakeRawImage);
    builder.Method("MakeSlider", &D::MakeSlider).Method("MakeScrollbar", &D::MakeScrollbar);
    builder.Method("MakeToggle", &D::MakeToggle).Method("MakeInputField", &D::MakeInputField);
    builder.Method("MakeDropdown", &D::MakeDropdown).Method("MakeScrollView", &D::MakeScrollView);
    // The helpers are registered too, but marked private, which leaves the Make methods as the
    // factory's outward face.
    builder.Method("CreateRoot", &D::CreateRoot, kMethodAttrPrivate).Method("CreateChild", &D::CreateChild, kMethodAttrPrivate);
    builder.Method("AttachToParent", &D::AttachToParent, kMethodAttrPrivate);
    builder.Method("SetLayerRecursive", &D::SetLayerRecursive, kMethodAttrPrivate);
    builder.Method("ApplyTextDefaults", &D::ApplyTextDefaults, kMethodAttrPrivate);
    builder.Method("ApplyTransitionDefaults", &D::ApplyTransitionDefaults, kMethodAttrPrivate);
}
