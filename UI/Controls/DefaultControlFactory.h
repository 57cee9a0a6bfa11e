// DefaultControlFactory ("QuarnEngine.UI.DefaultControlFactory"): static
// operations that build a ready-to-use control as a small tree of game
// objects and return its root, unparented:
//
//   panel, text, image, raw image     one object
//   button                            root image + button, a centred label
//   toggle                            background, check mark, label; on
//   slider                            background, fill area/fill, handle
//                                     slide area/handle; left to right
//   scrollbar                         sliding area/handle
//   input field                       frame, italic placeholder at half the
//                                     text's alpha, the text
//   drop-down                         caption, arrow, an inactive template
//                                     (viewport, content, one toggle item,
//                                     a vertical scrollbar) and three
//                                     options, the first shown
//   scroll view                       200 x 200: viewport/content and two
//                                     scrollbars
//
// Sprites come from the caller's Resources record. Every child is
// attached without keeping its world position and takes its parent's layer,
// children of attached scrollbars included. Made selectables keep the
// transition colours their constructors set. Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct Sprite;
}

namespace QuarnEngine::UI
{
struct Selectable;
struct Text;

struct DefaultControlFactory : ManagedObject
{
    // The sprites a made control draws with (any may be null).
    struct Resources
    {
        Sprite* standard;
        Sprite* backdrop;
        Sprite* fieldFrame;
        Sprite* handle;
        Sprite* tick;
        Sprite* arrow;
        Sprite* viewportMask;
    };

    struct Statics
    {
        Vector2 s_ThickElementSize;
        Vector2 s_ThinElementSize;
        Vector2 s_ImageElementSize;
        Color s_DefaultSelectableColor;
        Color s_PanelColor;
        Color s_TextColor;
    };

    // Object names and fixed texts.
    static const char* const kPanelName;
    static const char* const kButtonName;
    static const char* const kTextName;
    static const char* const kImageName;
    static const char* const kRawImageName;
    static const char* const kSliderName;
    static const char* const kScrollbarName;
    static const char* const kToggleName;
    static const char* const kInputFieldName;
    static const char* const kDropdownName;
    static const char* const kScrollViewName;
    static const char* const kBackgroundName;
    static const char* const kFillAreaName;
    static const char* const kFillName;
    static const char* const kHandleSlideAreaName;
    static const char* const kHandleName;
    static const char* const kSlidingAreaName;
    static const char* const kCheckmarkName;
    static const char* const kLabelName;
    static const char* const kPlaceholderName;
    static const char* const kArrowName;
    static const char* const kTemplateName;
    static const char* const kViewportName;
    static const char* const kContentName;
    static const char* const kItemName;
    static const char* const kItemBackgroundName;
    static const char* const kItemCheckmarkName;
    static const char* const kItemLabelName;
    static const char* const kHorizontalScrollbarName;
    static const char* const kVerticalScrollbarName;
    static const char* const kDefaultText;
    static const char* const kPlaceholderText;
    static const char* const kOptionTexts[3];

    static void InitStatics();
    static Statics& Constants();

    static GameObject* MakePanel(Resources resources);
    static GameObject* MakeButton(Resources resources);
    static GameObject* MakeText(Resources resources);
    static GameObject* MakeImage(Resources resources);
    static GameObject* MakeRawImage(Resources resources);
    static GameObject* MakeSlider(Resources resources);
    static GameObject* MakeScrollbar(Resources resources);
    static GameObject* MakeToggle(Resources resources);
    static GameObject* MakeInputField(Resources resources);
    static GameObject* MakeDropdown(Resources resources);
    static GameObject* MakeScrollView(Resources resources);

    static GameObject* CreateRoot(ManagedString* name, Vector2 size);
    static GameObject* CreateChild(ManagedString* name, GameObject* parent);
    static void AttachToParent(GameObject* child, GameObject* parent);
    static void SetLayerRecursive(GameObject* object, int32_t layer);
    static void ApplyTextDefaults(Text* text);
    static void ApplyTransitionDefaults(Selectable* selectable);
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::DefaultControlFactory::Resources);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::DefaultControlFactory);

namespace QuarnEngine::UI
{
void AddDefaultControlFactoryClasses(mr::AssemblyBuilder& assembly);
}
