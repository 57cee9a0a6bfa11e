// The default control factory's trees: every made control's objects by
// path, with their components, sprites and rect values, as one table; the
// sizes, the layers and the values the made controls start with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "UI/Controls/Button.h"
#include "UI/Controls/DefaultControlFactory.h"
#include "UI/Controls/Dropdown.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Controls/Scrollbar.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Mask.h"
#include "UI/Graphics/RawImage.h"
#include "UI/Testing/ControlDoubles.h"
#include "UI/Testing/TextDoubles.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using qe::Vector2;
using qe::UI::DefaultControlFactory;

namespace
{
// Runs during static initialisation, before any test body, so the test doubles are registered by
// the time a player starts. The comma operator makes the value true whatever the call returns: the
// flag records that registration ran, nothing more.
const bool s_FactoryDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

// The record goes in by value, so one maker cannot change the sprite pointers the next one
// receives.
typedef qe::GameObject* (*Maker)(DefaultControlFactory::Resources);

// The components of interest on an object, in a fixed order.
std::string FactoryComponents(qe::GameObject* object)
{
    // Builds a comma-separated list in the order of the add calls below, for example
    // "Image,Button" for a button's root. An object with none of these components yields an empty
    // string, which is how the table marks pure layout objects such as "Fill Area".
    std::string kinds;
    // The separator goes in front of a name only when one is already there, so the result never
    // starts or ends with a comma.
    auto add = [&](bool present, const char* name) {
        if (!present)
            return;
        if (!kinds.empty())
            kinds += ",";
        kinds += name;
    };
    // Presence is asked through the engine object's own conversion to a truth value instead of a
    // pointer comparison, the same test TearDown applies to roots before destroying them.
    auto has = [](qe::Object* component) { return qe::Object::op_Implicit(component).IsTrue(); };
    // The order of these calls is part of the expected strings in the table. Moving a line
    // changes, say, "Image,ScrollRect" into "ScrollRect,Image" and breaks the rows that name both;
    // a component not listed here goes unnoticed by the table.
    add(has(object->GetComponent<qe::UI::Image>()), "Image");
    add(has(object->GetComponent<qe::UI::RawImage>()), "RawImage");
    add(has(object->GetComponent<qe::UI::Text>()), "Text");
    add(has(object->GetComponent<qe::UI::Mask>()), "Mask");
    add(has(object->GetComponent<qe::UI::Button>()), "Button");
    add(has(object->GetComponent<qe::UI::Toggle>()), "Toggle");
    add(has(object->GetComponent<qe::UI::Slider>()), "Slider");
    add(has(object->GetComponent<qe::UI::Scrollbar>()), "Scrollbar");
    add(has(object->GetComponent<qe::UI::ScrollRect>()), "ScrollRect");
    add(has(object->GetComponent<qe::UI::InputField>()), "InputField");
    add(has(object->GetComponent<qe::UI::Dropdown>()), "Dropdown");
    return kinds;
}

// An empty result has two meanings: the object has no image, or its image has no sprite. The
// components column tells them apart, as for "Item Background", which expects "Image" together
// with an empty sprite name.
std::string FactorySpriteName(qe::GameObject* object)
{
    qe::UI::Image* image = object->GetComponent<qe::UI::Image>();
    // The image is tested first; the short circuit keeps GetSprite from being called when there is
    // no image.
    if (!qe::Object::op_Implicit(image).IsTrue() || !qe::Object::op_Implicit(image->GetSprite()).IsTrue())
        return "";
    // This is the role name SetUp gave the sprite, such as "tick", so the table can say which slot
    // of the record a maker used.
    return mr::StringToUtf8(image->GetSprite()->get_name());
}

// The object at the path below the root ("" is the root; "A/B" a child B
// of a child A).
qe::GameObject* FactoryFind(qe::GameObject* root, const std::string& path)
{
    // The root is not a child of itself, so the empty path is answered here without going through
    // Find.
    if (path.empty())
        return root;
    qe::Transform* found = root->get_transform()->Find(mr::StringFromUtf8(path.c_str()));
    // A path that leads nowhere gives null. The table test asserts on that before it uses the
    // object.
    return found != nullptr ? found->get_gameObject() : nullptr;
}

// Adds to the caller's count instead of setting it, so the caller must start from zero. The
// transform passed in is counted too: a button with its one label gives 2.
void FactoryCountObjects(qe::Transform* transform, int& count)
{
    ++count;
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        FactoryCountObjects(transform->GetChild(i), count);
}

// Gives each test its own scene, default font and seven named sprites, and keeps track of the
// trees built through Make so that they are destroyed before the scene they live in.
class UI_DefaultControlFactory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here leaves SetUp at once, and googletest then does not run the test
        // body.
        ASSERT_TRUE(s_FactoryDoublesAdded);
        // The call reports success as an empty string; comparing with "" makes any other text
        // appear in the failure message.
        ASSERT_EQ(uitest::StartUIPlayer(), "");
        scene = std::make_unique<uitest::ControlScene>();
        // Has to exist before any maker runs, because the made labels are expected to carry
        // exactly this font.
        defaultFont = std::make_unique<uitest::ScopedBuiltinDefaultFont>();
        texture = quarnapi::NewTexture2D(4, 4, 4, ::Bool::From(false));
        // These names and the slots below are parallel arrays: entry i names the sprite stored in
        // slot i. If the two orders differ, a sprite carries another slot's name and the table's
        // sprite column fails for correct trees. A new sprite in the record needs an entry in both
        // arrays and a larger loop bound.
        const char* roles[7] = {"standard", "backdrop", "fieldFrame", "handle", "tick", "arrow", "viewportMask"};
        qe::Sprite** slots[7] = {&resources.standard, &resources.backdrop, &resources.fieldFrame, &resources.handle,
                                 &resources.tick, &resources.arrow, &resources.viewportMask};
        for (int i = 0; i < 7; ++i)
        {
            *slots[i] = qe::Sprite::Create(texture, qe::Rect(0.0f, 0.0f, 4.0f, 4.0f), Vector2(0.5f, 0.5f), 100.0f, 0,
                                           Quarn::kSpriteMeshTypeFullRect, qe::Vector4(0, 0, 0, 0));
            (*slots[i])->set_name(mr::StringFromUtf8(roles[i]));
        }
    }
    void TearDown() override
    {
        // The trees go first, while the scene's world is still there to destroy them. Roots that
        // no longer test as true are skipped, and roots that a test attached to another object are
        // still destroyed one by one.
        for (qe::GameObject* root : made)
            if (qe::Object::op_Implicit(root).IsTrue())
                scene->world->DestroyNow(root);
        // Destroyed after the controls, whose images draw sprites cut from this texture.
        scene->world->DestroyNow(texture);
        // Reset by hand to fix the order: the font has to outlast the scene whose texts use it.
        // Left to the implicit destruction of members, which runs in reverse order of declaration,
        // the font would go first.
        scene.reset();
        defaultFont.reset();
    }
    // Tests should build controls through this method; a root obtained by calling a maker directly
    // is not in the list that TearDown destroys.
    qe::GameObject* Make(Maker maker)
    {
        qe::GameObject* root = maker(resources);
        made.push_back(root);
        return root;
    }

    std::unique_ptr<uitest::ControlScene> scene;
    std::unique_ptr<uitest::ScopedBuiltinDefaultFont> defaultFont;
    qe::Texture2D* texture = nullptr;
    // All slots start as null and are filled in SetUp.
    DefaultControlFactory::Resources resources = {};
    std::vector<qe::GameObject*> made;
};

struct MakerCase
{
    // Used only in the trace message that tells which control failed.
    const char* control;
    Maker maker;
    const char* rootName;
    // The expected size delta, which is not always the visible size: the panel has (0, 0) because
    // its anchors stretch it over its whole parent.
    Vector2 size;
    // Counts the root as well. The scroll view has 9: root, viewport, content, and two scrollbars
    // of three objects each (bar, sliding area, handle).
    int objects;
};
// A new control needs a row here for its name, size, count and layers, and rows in the table test
// for its objects.
const MakerCase kMakers[] = {
    {"panel", &DefaultControlFactory::MakePanel, "Panel", Vector2(0.0f, 0.0f), 1},
    {"button", &DefaultControlFactory::MakeButton, "Button", Vector2(160.0f, 30.0f), 2},
    {"text", &DefaultControlFactory::MakeText, "Text", Vector2(160.0f, 30.0f), 1},
    {"image", &DefaultControlFactory::MakeImage, "Image", Vector2(100.0f, 100.0f), 1},
    {"raw image", &DefaultControlFactory::MakeRawImage, "RawImage", Vector2(100.0f, 100.0f), 1},
    {"slider", &DefaultControlFactory::MakeSlider, "Slider", Vector2(160.0f, 20.0f), 6},
    {"scrollbar", &DefaultControlFactory::MakeScrollbar, "Scrollbar", Vector2(160.0f, 20.0f), 3},
    {"toggle", &DefaultControlFactory::MakeToggle, "Toggle", Vector2(160.0f, 20.0f), 4},
    {"input field", &DefaultControlFactory::MakeInputField, "InputField", Vector2(160.0f, 30.0f), 3},
    {"drop-down", &DefaultControlFactory::MakeDropdown, "Dropdown", Vector2(160.0f, 30.0f), 13},
    {"scroll view", &DefaultControlFactory::MakeScrollView, "Scroll View", Vector2(200.0f, 200.0f), 9},
};
}  // namespace

TEST_F(UI_DefaultControlFactory, EachControlIsAnUnparentedRootOfItsSizeAndAttachedTakesTheLayerAllTheWayDown)
{
    qe::GameObject* holder = scene->world->MakeObject("Holder", scene->canvas->get_gameObject());
    // Set before anything is attached, since a child takes the layer its parent has at that
    // moment. Any value other than 0 would do: with 0 the check below could not tell an inherited
    // layer from an untouched one.
    holder->set_layer(5);
    for (const MakerCase& c : kMakers)
    {
        SCOPED_TRACE(c.control);
        qe::GameObject* root = Make(c.maker);
        EXPECT_EQ(mr::StringToUtf8(root->get_name()), c.rootName);
        // Has to be checked before AttachToParent below gives the root a parent.
        EXPECT_EQ(root->get_transform()->GetParent(), nullptr);
        EXPECT_EQ(mr::Cast<qe::RectTransform>(root->get_transform())->get_sizeDelta(), c.size);
        int objects = 0;
        FactoryCountObjects(root->get_transform(), objects);
        EXPECT_EQ(objects, c.objects);
        // Every child was attached with its parent's layer (0 here); the
        // whole tree takes the holder's.
        DefaultControlFactory::AttachToParent(root, holder);
        // An explicit stack walks the whole tree, root included. The order of visits does not
        // matter, as each object is checked on its own.
        std::vector<qe::Transform*> pending{root->get_transform()};
        while (!pending.empty())
        {
            qe::Transform* transform = pending.back();
            pending.pop_back();
            // The trace names only the control, so the object's name is added to show where in the
            // tree the layer was not passed on.
            EXPECT_EQ(transform->get_gameObject()->get_layer(), 5) << mr::StringToUtf8(transform->get_name());
            for (int32_t i = 0; i < transform->get_childCount(); ++i)
                pending.push_back(transform->GetChild(i));
        }
    }
    // A null parent attaches nothing.
    qe::GameObject* loose = Make(&DefaultControlFactory::MakeText);
    DefaultControlFactory::AttachToParent(loose, nullptr);
    EXPECT_EQ(loose->get_transform()->GetParent(), nullptr);
}

TEST_F(UI_DefaultControlFactory, TreesComponentsSpritesAndRectValuesPerControl)
{
    const Vector2 c0(0.0f, 0.0f), c1(1.0f, 1.0f), mid(0.5f, 0.5f);
    // One object of a made tree with its expected state. Position and size are the anchored
    // position and the size delta, so a size counts on top of the span between the anchors. The
    // toggle's label stretches over a 160 x 20 parent with (-28, -3) and so measures 132 x 17.
    struct Row
    {
        Maker maker;
        const char* path;
        const char* components;
        // Empty both for objects without an image and for images without a sprite.
        const char* sprite;
        Vector2 anchorMin;
        Vector2 anchorMax;
        Vector2 position;
        Vector2 size;
        Vector2 pivot;
    };
    // Rows of one maker must stay together, since they share one tree. Not every object has a row:
    // the sliding areas and handles of the scroll view's two bars, for instance, are covered only
    // by the object count in the test above. A handle's 0.2 lies on the axis its bar runs along:
    // (0.2, 1) for the horizontal scrollbar, (1, 0.2) for the drop-down's vertical one.
    const Row rows[] = {
        {&DefaultControlFactory::MakePanel, "", "Image", "backdrop", c0, c1, c0, c0, mid},
        {&DefaultControlFactory::MakeButton, "", "Image,Button", "standard", mid, mid, c0, Vector2(160, 30), mid},
        {&DefaultControlFactory::MakeButton, "Text", "Text", "", c0, c1, c0, c0, mid},
        {&DefaultControlFactory::MakeText, "", "Text", "", mid, mid, c0, Vector2(160, 30), mid},
        {&DefaultControlFactory::MakeImage, "", "Image", "", mid, mid, c0, Vector2(100, 100), mid},
        {&DefaultControlFactory::MakeRawImage, "", "RawImage", "", mid, mid, c0, Vector2(100, 100), mid},
        {&DefaultControlFactory::MakeSlider, "", "Slider", "", mid, mid, c0, Vector2(160, 20), mid},
        {&DefaultControlFactory::MakeSlider, "Background", "Image", "backdrop", Vector2(0, 0.25f), Vector2(1, 0.75f), c0, c0, mid},
        {&DefaultControlFactory::MakeSlider, "Fill Area", "", "", Vector2(0, 0.25f), Vector2(1, 0.75f), Vector2(-5, 0), Vector2(-20, 0), mid},
        // The fill and the handles are driven by their control (value 0; the
        // scrollbar's size 0.2).
        {&DefaultControlFactory::MakeSlider, "Fill Area/Fill", "Image", "standard", c0, Vector2(0, 1), c0, Vector2(10, 0), mid},
        {&DefaultControlFactory::MakeSlider, "Handle Slide Area", "", "", c0, c1, c0, Vector2(-20, 0), mid},
        {&DefaultControlFactory::MakeSlider, "Handle Slide Area/Handle", "Image", "handle", c0, Vector2(0, 1), c0, Vector2(20, 0), mid},
        {&DefaultControlFactory::MakeScrollbar, "", "Image,Scrollbar", "backdrop", mid, mid, c0, Vector2(160, 20), mid},
        {&DefaultControlFactory::MakeScrollbar, "Sliding Area", "", "", c0, c1, c0, Vector2(-20, -20), mid},
        {&DefaultControlFactory::MakeScrollbar, "Sliding Area/Handle", "Image", "standard", c0, Vector2(0.2f, 1), c0, Vector2(20, 20), mid},
        {&DefaultControlFactory::MakeToggle, "", "Toggle", "", mid, mid, c0, Vector2(160, 20), mid},
        {&DefaultControlFactory::MakeToggle, "Background", "Image", "standard", Vector2(0, 1), Vector2(0, 1), Vector2(10, -10), Vector2(20, 20), mid},
        {&DefaultControlFactory::MakeToggle, "Background/Checkmark", "Image", "tick", mid, mid, c0, Vector2(20, 20), mid},
        {&DefaultControlFactory::MakeToggle, "Label", "Text", "", c0, c1, Vector2(9, -0.5f), Vector2(-28, -3), mid},
        {&DefaultControlFactory::MakeInputField, "", "Image,InputField", "fieldFrame", mid, mid, c0, Vector2(160, 30), mid},
        {&DefaultControlFactory::MakeInputField, "Placeholder", "Text", "", c0, c1, Vector2(0, -0.5f), Vector2(-20, -13), mid},
        {&DefaultControlFactory::MakeInputField, "Text", "Text", "", c0, c1, Vector2(0, -0.5f), Vector2(-20, -13), mid},
        {&DefaultControlFactory::MakeDropdown, "", "Image,Dropdown", "standard", mid, mid, c0, Vector2(160, 30), mid},
        {&DefaultControlFactory::MakeDropdown, "Label", "Text", "", c0, c1, Vector2(-7.5f, -0.5f), Vector2(-35, -13), mid},
        {&DefaultControlFactory::MakeDropdown, "Arrow", "Image", "arrow", Vector2(1, 0.5f), Vector2(1, 0.5f), Vector2(-15, 0), Vector2(20, 20), mid},
        {&DefaultControlFactory::MakeDropdown, "Template", "Image,ScrollRect", "standard", c0, Vector2(1, 0), Vector2(0, 2), Vector2(0, 150), Vector2(0.5f, 1)},
        {&DefaultControlFactory::MakeDropdown, "Template/Viewport", "Image,Mask", "viewportMask", c0, c1, c0, Vector2(-18, 0), Vector2(0, 1)},
        {&DefaultControlFactory::MakeDropdown, "Template/Viewport/Content", "", "", Vector2(0, 1), c1, c0, Vector2(0, 28), Vector2(0.5f, 1)},
        {&DefaultControlFactory::MakeDropdown, "Template/Viewport/Content/Item", "Toggle", "", Vector2(0, 0.5f), Vector2(1, 0.5f), c0, Vector2(0, 20), mid},
        {&DefaultControlFactory::MakeDropdown, "Template/Viewport/Content/Item/Item Background", "Image", "", c0, c1, c0, c0, mid},
        {&DefaultControlFactory::MakeDropdown, "Template/Viewport/Content/Item/Item Checkmark", "Image", "tick", Vector2(0, 0.5f), Vector2(0, 0.5f), Vector2(10, 0), Vector2(20, 20), mid},
        {&DefaultControlFactory::MakeDropdown, "Template/Viewport/Content/Item/Item Label", "Text", "", c0, c1, Vector2(5, -0.5f), Vector2(-30, -3), mid},
        {&DefaultControlFactory::MakeDropdown, "Template/Scrollbar", "Image,Scrollbar", "backdrop", Vector2(1, 0), c1, c0, Vector2(20, 0), c1},
        {&DefaultControlFactory::MakeDropdown, "Template/Scrollbar/Sliding Area/Handle", "Image", "standard", c0, Vector2(1, 0.2f), c0, Vector2(20, 20), mid},
        {&DefaultControlFactory::MakeScrollView, "", "Image,ScrollRect", "backdrop", mid, mid, c0, Vector2(200, 200), mid},
        {&DefaultControlFactory::MakeScrollView, "Viewport", "Image,Mask", "viewportMask", c0, c1, c0, c0, Vector2(0, 1)},
        {&DefaultControlFactory::MakeScrollView, "Viewport/Content", "", "", Vector2(0, 1), c1, c0, Vector2(0, 300), Vector2(0, 1)},
        {&DefaultControlFactory::MakeScrollView, "Scrollbar Horizontal", "Image,Scrollbar", "backdrop", c0, Vector2(1, 0), c0, Vector2(0, 20), c0},
        {&DefaultControlFactory::MakeScrollView, "Scrollbar Vertical", "Image,Scrollbar", "backdrop", Vector2(1, 0), c1, c0, Vector2(20, 0), c1},
    };
    Maker previous = nullptr;
    qe::GameObject* root = nullptr;
    for (const Row& row : rows)
    {
        // A new tree is made only when the maker changes; the first row always makes one because
        // previous starts as null. A maker's rows split into two groups would simply build a
        // second tree.
        if (row.maker != previous)
            root = Make(row.maker);
        previous = row.maker;
        SCOPED_TRACE(mr::StringToUtf8(root->get_name()) + " / " + row.path);
        qe::GameObject* object = FactoryFind(root, row.path);
        // Fatal because the object is used right below; it ends the test, so later rows are not
        // checked. The comparisons after it are EXPECTs and report every mismatch of a row.
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(FactoryComponents(object), row.components);
        EXPECT_EQ(FactorySpriteName(object), row.sprite);
        // Anchors, size delta and pivot belong to RectTransform, while get_transform hands out the
        // base type.
        auto* rect = mr::Cast<qe::RectTransform>(object->get_transform());
        EXPECT_EQ(rect->get_anchorMin(), row.anchorMin);
        EXPECT_EQ(rect->get_anchorMax(), row.anchorMax);
        EXPECT_EQ(rect->get_anchoredPosition(), row.position);
        EXPECT_EQ(rect->get_sizeDelta(), row.size);
        EXPECT_EQ(rect->get_pivot(), row.pivot);
        qe::UI::Image* image = object->GetComponent<qe::UI::Image>();
        // Leaves the "standard", "backdrop" and "fieldFrame" images, the frames that must be
        // sliced to stretch without distorting their borders. A button's root is checked; a row
        // with "tick" or with no sprite is passed over, and its image type is not tested at all. A
        // sprite name added to the table is checked as sliced unless it is excluded here.
        if (qe::Object::op_Implicit(image).IsTrue() && !std::string(row.sprite).empty() && std::string(row.sprite) != "tick" &&
            std::string(row.sprite) != "arrow" && std::string(row.sprite) != "viewportMask" && std::string(row.sprite) != "handle")
            EXPECT_EQ(image->GetImageType(), qe::UI::kImageSliced);
    }
}

TEST_F(UI_DefaultControlFactory, MadeControlsStartWithTheirDefaults)
{
    // About 0.196 per channel, fully opaque. Shared by the button label and the input text, and
    // the base for the placeholder's colour.
    const qe::Color textColour(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f);
    qe::GameObject* panel = Make(&DefaultControlFactory::MakePanel);
    EXPECT_EQ(panel->GetComponent<qe::UI::Image>()->GetColour(), qe::Color(1.0f, 1.0f, 1.0f, 0.392f));

    qe::GameObject* button = Make(&DefaultControlFactory::MakeButton);
    qe::UI::Text* buttonText = FactoryFind(button, "Text")->GetComponent<qe::UI::Text>();
    EXPECT_EQ(mr::StringToUtf8(buttonText->GetText()), "Button");
    EXPECT_EQ(buttonText->GetAlignment(), 4);
    EXPECT_EQ(buttonText->GetColour(), textColour);
    EXPECT_EQ(buttonText->GetFont(), defaultFont->Get()) << "the built-in default font";
    // The button tints the image on its own object, unlike the toggle below, whose target is a
    // child.
    EXPECT_EQ(button->GetComponent<qe::UI::Button>()->GetTargetGraphic(), button->GetComponent<qe::UI::Image>());
    // The transition colours stay as constructed.
    qe::GameObject* plain = scene->world->MakeObject("Plain");
    // A freshly added button serves as the reference, so the test holds no colour values of its
    // own and keeps passing if the constructor's defaults change.
    EXPECT_TRUE(button->GetComponent<qe::UI::Button>()->GetColors().Equals(plain->AddComponent<qe::UI::Button>()->GetColors()));

    qe::GameObject* toggle = Make(&DefaultControlFactory::MakeToggle);
    qe::UI::Toggle* toggleControl = toggle->GetComponent<qe::UI::Toggle>();
    EXPECT_TRUE(toggleControl->GetIsOn().IsTrue());
    // The two graphics have different jobs: the check mark is what shows the on state, while the
    // background is what reacts to the pointer through the transition.
    EXPECT_EQ(toggleControl->GetGraphic(), FactoryFind(toggle, "Background/Checkmark")->GetComponent<qe::UI::Image>());
    EXPECT_EQ(toggleControl->GetTargetGraphic(), FactoryFind(toggle, "Background")->GetComponent<qe::UI::Image>());

    qe::GameObject* slider = Make(&DefaultControlFactory::MakeSlider);
    qe::UI::Slider* sliderControl = slider->GetComponent<qe::UI::Slider>();
    EXPECT_EQ(sliderControl->GetDirection(), qe::UI::ControlDirection::LeftToRight);
    // These references let the slider drive the two rects, which is why the table expects both to
    // end at anchor 0 on the x axis for the starting value 0.
    EXPECT_EQ(sliderControl->GetFillRect(), FactoryFind(slider, "Fill Area/Fill")->get_transform());
    EXPECT_EQ(sliderControl->GetHandleRect(), FactoryFind(slider, "Handle Slide Area/Handle")->get_transform());

    qe::GameObject* field = Make(&DefaultControlFactory::MakeInputField);
    qe::UI::InputField* fieldControl = field->GetComponent<qe::UI::InputField>();
    qe::UI::Text* fieldText = FactoryFind(field, "Text")->GetComponent<qe::UI::Text>();
    qe::UI::Text* placeholder = FactoryFind(field, "Placeholder")->GetComponent<qe::UI::Text>();
    EXPECT_EQ(fieldControl->GetTextLabel(), fieldText);
    EXPECT_EQ(fieldControl->GetPlaceholderGraphic(), placeholder);
    // With rich text off, tags a user types stay visible as plain characters instead of styling
    // the text.
    EXPECT_FALSE(fieldText->GetRichText().IsTrue());
    EXPECT_EQ(fieldText->GetColour(), textColour);
    EXPECT_EQ(placeholder->GetFontStyle(), 2);
    // Only the alpha differs from the text colour: half of 1 gives 0.5.
    EXPECT_EQ(placeholder->GetColour(), qe::Color(textColour.r, textColour.g, textColour.b, 0.5f));
    // Compared with the factory's own constant, so rewording the placeholder does not break the
    // test. The button and option texts are spelled out and would.
    EXPECT_EQ(mr::StringToUtf8(placeholder->GetText()), DefaultControlFactory::kPlaceholderText);

    qe::GameObject* dropdown = Make(&DefaultControlFactory::MakeDropdown);
    qe::UI::Dropdown* dropdownControl = dropdown->GetComponent<qe::UI::Dropdown>();
    // The caption shows the first option without any selection having been made.
    EXPECT_EQ(mr::StringToUtf8(dropdownControl->GetCaptionLabel()->GetText()), "One");
    EXPECT_EQ(dropdownControl->GetOptions()->get_Count(), 3);
    // Indices start at 0, so 2 is the last of the three options.
    EXPECT_EQ(mr::StringToUtf8(dropdownControl->GetOptions()->get_Item(2)->GetText()), "Three");
    EXPECT_EQ(mr::StringToUtf8(dropdownControl->GetItemLabel()->GetText()), "One");
    // Asks for the template's own flag. The objects below it can still be found and inspected
    // while it is inactive, as the following checks do.
    EXPECT_FALSE(dropdownControl->GetListTemplate()->get_gameObject()->get_activeSelf().IsTrue());
    EXPECT_EQ(dropdownControl->GetListTemplate()->get_gameObject(), FactoryFind(dropdown, "Template"));
    EXPECT_EQ(FactoryFind(dropdown, "Template/Viewport/Content/Item/Item Background")->GetComponent<qe::UI::Image>()->GetColour(),
              qe::Color(245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f));
    EXPECT_TRUE(FactoryFind(dropdown, "Template/Viewport/Content/Item")->GetComponent<qe::UI::Toggle>()->GetIsOn().IsTrue());
    qe::UI::ScrollRect* list = FactoryFind(dropdown, "Template")->GetComponent<qe::UI::ScrollRect>();
    // Fits the content row in the table: its anchors span the viewport's width with a size delta
    // of 0, so there is nothing to scroll sideways.
    EXPECT_FALSE(list->GetHorizontal().IsTrue());
    EXPECT_EQ(list->GetMovementType(), qe::UI::MovementMode::Clamped);
    EXPECT_EQ(list->GetVerticalScrollbar(), FactoryFind(dropdown, "Template/Scrollbar")->GetComponent<qe::UI::Scrollbar>());
    EXPECT_EQ(list->GetVerticalScrollbar()->GetDirection(), qe::UI::ControlDirection::BottomToTop);
    // The mask still clips the list to the viewport; only its own image is not drawn.
    EXPECT_FALSE(FactoryFind(dropdown, "Template/Viewport")->GetComponent<qe::UI::Mask>()->GetShowMaskGraphic().IsTrue());

    qe::GameObject* view = Make(&DefaultControlFactory::MakeScrollView);
    qe::UI::ScrollRect* scroll = view->GetComponent<qe::UI::ScrollRect>();
    EXPECT_EQ(scroll->GetHorizontalScrollbar(), FactoryFind(view, "Scrollbar Horizontal")->GetComponent<qe::UI::Scrollbar>());
    EXPECT_EQ(scroll->GetVerticalScrollbar()->GetDirection(), qe::UI::ControlDirection::BottomToTop);
    // Negative, so the bar and the viewport overlap by 3 units instead of leaving a gap.
    EXPECT_EQ(scroll->GetHorizontalScrollbarSpacing(), -3.0f);
    EXPECT_EQ(scroll->GetVerticalScrollbarVisibility(), qe::UI::ScrollbarVisibilityMode::AutoHideAndExpandView);
    // The same translucent white as the panel, which uses the same backdrop sprite.
    EXPECT_EQ(view->GetComponent<qe::UI::Image>()->GetColour(), qe::Color(1.0f, 1.0f, 1.0f, 0.392f));
}
