// The canvas's setters: what the root keeps, what a nested canvas ignores,
// the limits and NaN rules, the sorting layer through the tag manager, the
// dimension message they send down the tree; the consistency check and the
// shared default materials.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Testing/RuntimeShaderTestSupport.h"
#include "Runtime/UI/Testing/CanvasTestSupport.h"

using UI::Canvas;

namespace
{
// Sets up a root canvas with a nested one below it and calls the setters on either, checking which
// of the two ends up holding the value. Scale, pixels per unit and camera go to the root from
// wherever they are set, while sorting stays with the canvas that owns it. Probes on both objects
// write the messages they get into a shared journal, which DimensionMessages counts and empties.
// The last two tests leave the setters and cover CheckConsistency and the static default
// materials.
class UI_CanvasSetters : public canvastest::CanvasTest
{
protected:
    // Shaders, materials and the script mapper are needed by the default material test, which
    // looks up its shader by name.
    void RegisterExtraClasses() override
    {
        Shader::RegisterClass();
        Material::RegisterClass();
        ScriptMapper::RegisterClass();
    }

    // A root canvas with a nested canvas below a child; both objects carry
    // probes.
    void MakeTree()
    {
        root = MakeNode("Root");
        AddProbe(*root);
        rootCanvas = AddCanvas(*root);
        Transform* child = MakeNode("Child", root);
        AddProbe(*child);
        nested = AddCanvas(*child);
        // A fatal assertion leaves only this helper, not the calling test.
        ASSERT_EQ(nested->GetParentCanvas(), rootCanvas);
        // Building the tree sends messages of its own; emptying the journal here keeps them out of
        // the first count.
        TransformJournal().clear();
    }

    // Reading also clears the journal, so each call reports only the messages since the previous
    // one.
    static int DimensionMessages()
    {
        const int count = static_cast<int>(transformtest::TransformJournalWith("OnRectTransformDimensionsChange").size());
        TransformJournal().clear();
        return count;
    }

    Transform* root = nullptr;
    Canvas* rootCanvas = nullptr;
    Canvas* nested = nullptr;
};
}  // namespace

TEST_F(UI_CanvasSetters, RootSettingsAreSetThroughAnyCanvasOfTheTreeWithTheirLimits)
{
    MakeTree();
    struct Case
    {
        const char* what;
        std::function<void()> set;
        float scale;
        float pixelsPerUnit;
        // Objects told "OnRectTransformDimensionsChange" (root and child).
        int told;
    };
    // The rows share one tree, so each starts from the values the row before left. Limits apply
    // before the comparison with the old value: 1e-7 becomes 1e-4 and is sent out, then -3 also
    // becomes 1e-4, equals the stored value and sends nothing. NaN leaves the value as it was.
    const Case cases[] = {
        {"scale 2 through the nested canvas", [&] { nested->SetScaleFactor(2.0f); }, 2.0f, 100.0f, 2},
        {"the same scale", [&] { rootCanvas->SetScaleFactor(2.0f); }, 2.0f, 100.0f, 0},
        {"a NaN scale", [&] { rootCanvas->SetScaleFactor(NAN); }, 2.0f, 100.0f, 0},
        {"a tiny scale", [&] { rootCanvas->SetScaleFactor(1e-7f); }, 1e-4f, 100.0f, 2},
        {"a negative scale", [&] { rootCanvas->SetScaleFactor(-3.0f); }, 1e-4f, 100.0f, 0},
        {"pixels per unit", [&] { nested->SetReferencePixelsPerUnit(32.0f); }, 1e-4f, 32.0f, 2},
        {"NaN pixels per unit", [&] { rootCanvas->SetReferencePixelsPerUnit(NAN); }, 1e-4f, 32.0f, 0},
        {"tiny pixels per unit", [&] { rootCanvas->SetReferencePixelsPerUnit(0.0f); }, 1e-4f, 1e-4f, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.set();
        EXPECT_EQ(rootCanvas->GetScaleFactor(), c.scale);
        EXPECT_EQ(nested->GetScaleFactor(), c.scale) << "read from the root";
        EXPECT_EQ(rootCanvas->GetReferencePixelsPerUnit(), c.pixelsPerUnit);
        EXPECT_EQ(DimensionMessages(), c.told);
    }
    // The camera setter tells the tree in camera-plane mode.
    Camera* camera = MakeCamera("Eye");
    rootCanvas->SetRenderMode(UI::kRenderModeCameraPlane);
    // The result is dropped on purpose: this discards what the change of mode sent, so the count
    // below belongs to SetCamera alone.
    DimensionMessages();
    nested->SetCamera(camera->GetInstanceID());
    EXPECT_EQ(rootCanvas->GetCameraID(), camera->GetInstanceID());
    EXPECT_EQ(nested->GetCamera(), camera);
    EXPECT_EQ(DimensionMessages(), 2);
    // The consistency check raises a scale below 0.001.
    rootCanvas->CheckConsistency();
    // The setter lets the scale go down to 0.0001, but the check has the higher floor of 0.001, so
    // the value left by the table is raised tenfold.
    EXPECT_EQ(rootCanvas->GetScaleFactor(), 0.001f);
}

TEST_F(UI_CanvasSetters, SortingBelongsToTheSortingOwnerAndIsCutAndCheckedOnTheWayIn)
{
    // The list order decides the sorting, not the IDs. Values are positions relative to Default:
    // Back is -1, Default 0 and Front 1.
    InstallTags({SortingLayerEntry("Back", 5), SortingLayerEntry("Default", 0), SortingLayerEntry("Front", 9)});
    MakeTree();
    rootCanvas->SetSortingOrder(70000);
    EXPECT_EQ(rootCanvas->GetSortingOrder(), static_cast<int16_t>(70000)) << "cut to 16 bits";
    // 70000 - 65536 = 4464; the order wraps instead of stopping at 32767.
    EXPECT_EQ(rootCanvas->GetSortingOrder(), 4464);
    nested->SetSortingOrder(3);
    nested->SetSortingLayerID(9);
    EXPECT_EQ(nested->GetStoredSortingOrder(), 0) << "a nested canvas that does not override ignores both";
    EXPECT_EQ(nested->GetStoredSortingLayerID(), 0);
    EXPECT_EQ(nested->GetSortingOrder(), 4464) << "and reports its owner's";

    rootCanvas->SetSortingLayerName("Front");
    EXPECT_EQ(rootCanvas->GetSortingLayerID(), 9);
    EXPECT_EQ(nested->GetSortingLayerID(), 9);
    EXPECT_EQ(rootCanvas->GetSortingLayerValue(), 1);
    rootCanvas->SetSortingLayerID(12345);
    EXPECT_EQ(rootCanvas->GetSortingLayerID(), 0) << "an unknown ID becomes 0";
    rootCanvas->SetSortingLayerName("Nowhere");
    EXPECT_EQ(rootCanvas->GetSortingLayerID(), 0);
    rootCanvas->SetSortingLayerID(5);
    EXPECT_EQ(rootCanvas->GetSortingLayerValue(), -1);

    // Overriding makes the nested canvas its own owner, listed as a root.
    nested->SetOverrideSorting(true);
    // Root is entry 0 of the root list and the overriding canvas entry 1.
    EXPECT_EQ(nested->GetRenderOrder(), 1);
    nested->SetSortingOrder(3);
    EXPECT_EQ(nested->GetSortingOrder(), 3);
    nested->SetOverrideSorting(false);
    // The same number for another reason: the nested canvas has left the list, which now holds one
    // root.
    EXPECT_EQ(nested->GetRenderOrder(), 1) << "a nested canvas reports the root list's length";
    EXPECT_EQ(nested->GetSortingOrder(), 4464);
    rootCanvas->SetOverrideSorting(true);
    EXPECT_FALSE(rootCanvas->GetOverrideSorting()) << "a root cannot override";

    // Overlay: the root takes the layer "Default" and the setter does
    // nothing.
    rootCanvas->SetRenderMode(UI::kRenderModeScreenOverlay);
    EXPECT_EQ(rootCanvas->GetSortingLayerID(), 0);
    EXPECT_EQ(rootCanvas->GetSortingLayerValue(), 0) << "Default sorts after Back";
    rootCanvas->SetSortingLayerID(9);
    EXPECT_EQ(rootCanvas->GetSortingLayerID(), 0);
}

TEST_F(UI_CanvasSetters, TheConsistencyCheckGivesTheCanvasARectTransformAndFixesItsList)
{
    Transform* plain = MakeNode("Plain", nullptr, true, false);
    Canvas* canvas = AddCanvas(*plain);
    ASSERT_EQ(plain->GetGameObject().GetComponentExactClass(CLASS_RectTransform), nullptr);
    // The plain transform is no longer on the object after this call, so the test goes on through
    // the canvas and does not use that pointer again.
    canvas->CheckConsistency();
    // The rect transform takes the plain transform's place.
    EXPECT_NE(canvas->GetGameObject().GetComponentExactClass(CLASS_RectTransform), nullptr);
    EXPECT_EQ(canvas->GetGameObject().GetComponentExactClass(CLASS_Transform), nullptr);
    EXPECT_TRUE(canvas->GetRenderList().HasFlags(UI::kCanvasListRebuildBatches | UI::kCanvasListRecollect));
    // The added rect transform goes with its game object.
    DestroyGameObjectHierarchy(canvas->GetGameObject());

    MakeTree();
    // A nested canvas whose stored override was changed behind its back is
    // moved to the root list by the check.
    ASSERT_EQ(rootCanvas->GetNestedCanvases().size(), 1u);
    // Writing the canvas out, changing one byte and reading it back sets the override without
    // SetOverrideSorting, so the lists are not updated.
    std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*nested);
    // 16 bytes of behaviour, 4 of mode, 12 of camera reference, 4 of plane distance, then two
    // flags: byte 38 is the third flag.
    bytes[16 + 4 + 12 + 4 + 2] = 1;  // m_OverrideSorting
    EXPECT_FALSE(serializetest::ReadBytes<BinaryReadTransfer>(bytes, *nested).failed);
    nested->CheckConsistency();
    EXPECT_TRUE(rootCanvas->GetNestedCanvases().empty());
    // The first canvas had to be destroyed before this point, as the list must name only these
    // two.
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Root", "Child"}));
    EXPECT_EQ(nested->GetParentCanvas(), rootCanvas) << "it keeps its parent";
}

TEST_F(UI_CanvasSetters, TheDefaultMaterialsAreSharedHiddenAndFallBackToTheErrorShader)
{
    shadertest::ScopedShader error("Hidden/InternalErrorShader");
    Shader::SetErrorShader(error.shader);
    shadertest::ScopedShader ui("UI/Default");
    shadertest::ScopedScriptMapper mapper;
    // Only the default shader is registered with the mapper, which makes the lookup for the second
    // material below come up empty.
    mapper.Add(ui);

    Material* material = Canvas::GetDefaultCanvasMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(Canvas::GetDefaultCanvasMaterial(), material) << "made once";
    EXPECT_EQ(material->GetShader(), ui.shader);
    EXPECT_STREQ(material->GetName(), "Default UI Material");
    EXPECT_EQ(material->GetHideFlags(), 61u);

    // No "UI/DefaultETC1": the error shader.
    Material* etc1 = Canvas::GetETC1SupportedCanvasMaterial();
    ASSERT_NE(etc1, nullptr);
    EXPECT_NE(etc1, material);
    EXPECT_EQ(etc1->GetShader(), error.shader);
    EXPECT_STREQ(etc1->GetName(), "ETC1 Supported UI Material");
    // The materials are shared through static getters and belong to no fixture, so the test
    // deletes them itself while its shaders still exist.
    DeleteObject(material);
    DeleteObject(etc1);
}
