// The game UI's rows over the UI layer's components on real frames: labels,
// graphics and images, rects and the content size fitter, the canvas
// scaler's pixels per unit, a button's interactable switch, and the volume
// slider access; each answers false or nothing for an object without the
// component.
#include <gtest/gtest.h>

#include "Game/UI/Testing/GameUiHarness.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameServices.h"
#include "Game/Visuals/CameraFitting.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/Visuals/ScreenFitting.h"
#include "Game/Visuals/SequenceHelpers.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRectTransform.h"
#include "UI/Controls/Button.h"
#include "UI/Controls/Slider.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/Graphics/Image.h"
#include "UI/Layout/CanvasScaler.h"
#include "UI/Layout/SizeFitters.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using qe::Vector2;

namespace
{
// Calls the rows through the installed service table instead of by function name, so the tests
// also prove that FillGameUiComponentRows connected each row they use.
class GameUI_ComponentRows : public gameuitest::GameUiWorldTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the world used below belongs to it.
        gameuitest::GameUiWorldTest::SetUp();
        ui = GetGameUiServices();
        canvas = world->MakeObject("Canvas", Vector2(0.0f, 0.0f));
        canvas->AddComponent<qe::RectTransform>();
        canvas->AddComponent<qe::Canvas>()->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
        // Has none of the UI components and no RectTransform, so it serves as the failing case for
        // the rows.
        plain = world->MakeObject("Plain", Vector2(0.0f, 0.0f));
    }
    // Makes a child of the canvas with a rect and a renderer but no graphic; each test adds the
    // component it is about.
    qe::GameObject* Element(const char* name)
    {
        qe::GameObject* object = world->MakeObject(name, Vector2(0.0f, 0.0f), canvas);
        object->AddComponent<qe::RectTransform>();
        object->AddComponent<qe::CanvasRenderer>();
        return object;
    }

    const GameUiServices* ui = nullptr;
    qe::GameObject* canvas = nullptr;
    qe::GameObject* plain = nullptr;
};
}  // namespace

TEST_F(GameUI_ComponentRows, LabelsGraphicsAndImages)
{
    qe::GameObject* labelObject = Element("Label");
    qe::UI::Text* text = labelObject->AddComponent<qe::UI::Text>();
    // The owner may be the label itself: the row goes through its game object and comes back to
    // the same component.
    ManagedObject* label = ui->findTextLabel(text);
    ASSERT_EQ(label, text);
    ui->setLabelText(label, mr::StringFromUtf8("Quarn"));
    EXPECT_EQ(mr::StringToUtf8(text->GetText()), "Quarn");
    EXPECT_EQ(ui->findTextLabel(plain->get_transform()), nullptr);
    // There is no result to check; the call only has to return without failing on a null label.
    ui->setLabelText(nullptr, mr::StringFromUtf8("ignored"));
    // The Text is found although the row asks for the graphic base type.
    EXPECT_EQ(ui->findGraphic(labelObject), text);
    EXPECT_EQ(ui->findGraphic(plain), nullptr);

    qe::GameObject* imageObject = Element("Image");
    qe::UI::Image* image = imageObject->AddComponent<qe::UI::Image>();
    // These channel values are exact in binary floating point, so the reads below can be compared
    // with plain equality.
    ASSERT_TRUE(ui->setGraphicColor(image, qe::Color(0.25f, 0.5f, 0.75f, 1.0f)));
    qe::Color colour;
    ASSERT_TRUE(ui->graphicColor(image, &colour));
    EXPECT_EQ(colour.r, 0.25f);
    EXPECT_EQ(colour.b, 0.75f);
    // A transform is not itself a graphic, and this row does not search the object for one.
    EXPECT_FALSE(ui->graphicColor(plain->get_transform(), &colour));
    EXPECT_FALSE(ui->setGraphicColor(nullptr, colour));
    EXPECT_EQ(ui->imageSprite(image), nullptr);
    // A null sprite is a valid argument and takes the full path through the setter.
    ui->setImageSprite(image, nullptr);
    EXPECT_EQ(ui->imageSprite(text), nullptr) << "no image";
}

TEST_F(GameUI_ComponentRows, RectsFittersAndTheScaler)
{
    qe::GameObject* panel = Element("Panel");
    // The rect rows take any component of the object, so the plain transform is enough to reach
    // the RectTransform.
    qe::Component* rect = panel->get_transform();
    ui->setRectSize(rect, 120.0f, 40.0f);
    float width = 0.0f, height = 0.0f;
    ASSERT_TRUE(ui->rectSizeDelta(rect, &width, &height));
    EXPECT_EQ(width, 120.0f);
    EXPECT_EQ(height, 40.0f);
    ui->setAnchoredPosition(rect, 7.0f, -3.0f);
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(ui->anchoredPosition(rect, &x, &y));
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(y, -3.0f);
    EXPECT_FALSE(ui->rectSizeDelta(plain->get_transform(), &width, &height));
    EXPECT_FALSE(ui->anchoredPosition(plain->get_transform(), &x, &y));

    // Has to run before the fitter is added below, as it checks the answer for an element without
    // one.
    EXPECT_FALSE(ui->setVerticalFit(rect, 2)) << "no fitter";
    qe::UI::ContentSizeFitter* fitter = panel->AddComponent<qe::UI::ContentSizeFitter>();
    ASSERT_TRUE(ui->setVerticalFit(rect, 2));
    EXPECT_EQ(fitter->GetVerticalFit(), 2);
    ui->refreshLayout(rect);
    // The object without a rect must be passed over quietly; as the row returns nothing, only a
    // failure inside the call would show.
    ui->refreshLayout(plain->get_transform());

    float pixels = 0.0f;
    // Asked of the panel, which has no scaler of its own. The later call succeeds because it
    // starts from the canvas, where the scaler sits.
    EXPECT_FALSE(ui->canvasPixelsPerUnit(rect, &pixels));
    qe::UI::CanvasScaler* scaler = canvas->AddComponent<qe::UI::CanvasScaler>();
    scaler->referencePixelsPerUnit = 64.0f;
    ASSERT_TRUE(ui->canvasPixelsPerUnit(canvas->get_transform(), &pixels));
    EXPECT_EQ(pixels, 64.0f);
}

TEST_F(GameUI_ComponentRows, ButtonsAndTheVolumeSlider)
{
    qe::GameObject* buttonObject = Element("Button");
    buttonObject->AddComponent<qe::UI::Image>();
    qe::UI::Button* button = buttonObject->AddComponent<qe::UI::Button>();
    // Switched off before on, so that both results come from the row and not from the button's
    // starting state.
    ASSERT_TRUE(ui->setButtonInteractable(buttonObject, false));
    EXPECT_FALSE(button->GetInteractable().IsTrue());
    ASSERT_TRUE(ui->setButtonInteractable(buttonObject, true));
    EXPECT_TRUE(button->GetInteractable().IsTrue());
    EXPECT_FALSE(ui->setButtonInteractable(plain, true));
    // A null object must give false instead of being dereferenced.
    EXPECT_FALSE(ui->setButtonInteractable(nullptr, true));

    // The slider functions are published apart from the service table, so their installation is
    // checked separately.
    const VolumeSliderAccess* access = GetVolumeSliderAccess();
    ASSERT_NE(access, nullptr) << "installed with the table";
    qe::GameObject* sliderObject = Element("Slider");
    qe::UI::Slider* slider = sliderObject->AddComponent<qe::UI::Slider>();
    access->setValue(slider, 0.25f);
    float value = -1.0f;
    ASSERT_TRUE(access->getValue(slider, &value));
    EXPECT_EQ(value, 0.25f);
    // Read from the slider directly as well, so a getter and setter that merely agreed with each
    // other would not pass.
    EXPECT_EQ(slider->GetValue(), 0.25f);
    EXPECT_FALSE(access->getValue(button, &value));
    // Writing to something that is not a slider must be ignored; the call has no result to test.
    access->setValue(button, 0.5f);
}

// The visuals' fitters and fades over these rows in the player: the label
// fitter sets its label's fit at start and scales its backdrop by the
// label's fitted height on a refit, the camera-size fitter moves its
// element, and a UI graphic fades out, none raising.
TEST_F(GameUI_ComponentRows, TheVisualsFittersAndGraphicFadeRunOverTheRows)
{
    world->MakeMainCamera(Vector2(0.0f, 0.0f), 3.84f);
    qe::GameObject* labelObject = Element("FitLabel");
    qe::UI::Text* text = labelObject->AddComponent<qe::UI::Text>();
    qe::UI::ContentSizeFitter* labelFitter = labelObject->AddComponent<qe::UI::ContentSizeFitter>();
    // The Text stands in for its rect here. The height is only a starting value, since the fitter
    // may replace it once frames run.
    ui->setRectSize(text, 200.0f, 254.0f);
    qe::GameObject* backdrop = world->MakeObject("Backdrop", Vector2(0.0f, 0.0f));
    UiScaleToFit* fit = labelObject->AddComponent<UiScaleToFit>();
    fit->label = text;
    fit->backdrop = backdrop->get_transform();

    qe::GameObject* moved = Element("Moved");
    ui->setAnchoredPosition(moved->get_transform(), 40.0f, -12.0f);
    CameraSizeUiFitter* fitter = moved->AddComponent<CameraSizeUiFitter>();
    // Only the position is fitted, so the anchored position checked at the end is the fitter's
    // whole effect on this element.
    fitter->fitPosition = Bool::From(true);
    fitter->fitScale = Bool::From(false);

    qe::UI::Image* image = Element("Faded")->AddComponent<qe::UI::Image>();
    // The fade is a coroutine, so it needs a live component to run on.
    CoroutineHelpers* host = world->MakeObject("FadeHost", Vector2(0.0f, 0.0f))->AddComponent<CoroutineHelpers>();
    host->StartCoroutine(FadeUtil::FadeGraphic(image, Bool::From(false), 0.2f));
    // These frames run the fitters' start and must also cover the 0.2 s fade; with too few, the
    // alpha check below would fail.
    world->Frames(20);

    // Each logged line becomes its own failure, so the report shows the message text and the
    // checks below still run.
    for (const std::string& line : gameplaytest::LoggedErrors())
        ADD_FAILURE() << line;
    for (const std::string& line : gameplaytest::LoggedExceptions())
        ADD_FAILURE() << line;
    // The test never sets this mode itself, so 2 can only have come from UiScaleToFit working
    // through the vertical fit row.
    EXPECT_EQ(labelFitter->GetVerticalFit(), 2) << "set at start";
    fit->Refit();
    float width = 0.0f, height = 0.0f;
    ASSERT_TRUE(ui->rectSizeDelta(text, &width, &height));
    // The expected scale uses the height just read back, not the 254 set above. A fitted height of
    // 63.5, for example, would give 0.5.
    EXPECT_FLOAT_EQ(backdrop->get_transform()->get_localScale().y, height / 127.0f) << "the fitted label's height";
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(ui->anchoredPosition(moved->get_transform(), &x, &y));
    // The element began at 40 and -12, and a factor of 0.5 gives 20 and -6.
    EXPECT_FLOAT_EQ(x, 20.0f) << "half the layout's camera size";
    EXPECT_FLOAT_EQ(y, -6.0f);
    qe::Color colour;
    ASSERT_TRUE(ui->graphicColor(image, &colour));
    // The fade has to end at exactly zero, not merely close to it.
    EXPECT_EQ(colour.a, 0.0f);
    // Checked again because Refit ran after the loop that reported the logged errors.
    EXPECT_TRUE(gameplaytest::LoggedErrors().empty());
}
