// The canvas's and the canvas renderer's script calls on canvas trees built
// in code, through the real wrappers: tree settings on the root, sorting on
// its owner, the shared default materials, the renderer's state and dirty
// marks, the material index checks, and the stream bodies' count checks.
#include "Runtime/ScriptingAPI/CanvasBindings.h"

#include <gtest/gtest.h>

#include <string>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/ScriptingAPI/CanvasRendererBindings.h"
#include "Runtime/ScriptingAPI/Testing/CanvasScriptingTestSupport.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/ManagedText.h"

namespace qe = QuarnEngine;
using System::Collections::Generic::List;

namespace
{
// Holds one small tree in two views: the native objects, for checking what was stored, and their
// managed wrappers, for making the calls as a script would.
class ScriptingAPI_CanvasBindings : public apitest::CanvasScriptingTest
{
protected:
    // An overlay root "Root" with a nested canvas "Nested" holding a
    // renderer "Item".
    void MakeTree()
    {
        rootNode = MakeRect("Root");
        // The root gets its canvas before the nested node is made, so the nested canvas has a
        // parent canvas to attach to.
        rootNative = AddCanvas(*rootNode);
        rootNative->SetRenderMode(UI::kRenderModeScreenOverlay);
        nestedNode = MakeRect("Nested", rootNode);
        nestedNative = AddCanvas(*nestedNode);
        itemNode = MakeRect("Item", nestedNode);
        itemNative = AddRenderer(*itemNode);
        root = Wrap<qe::Canvas>(rootNative);
        nested = Wrap<qe::Canvas>(nestedNative);
        item = Wrap<qe::CanvasRenderer>(itemNative);
    }

    // All null until MakeTree runs; a test that uses them calls it first. The pointers aren't
    // cleared when a test destroys part of the tree.
    RectTransform* rootNode = nullptr;
    RectTransform* nestedNode = nullptr;
    RectTransform* itemNode = nullptr;
    UI::Canvas* rootNative = nullptr;
    UI::Canvas* nestedNative = nullptr;
    UI::CanvasRenderer* itemNative = nullptr;
    qe::Canvas* root = nullptr;
    qe::Canvas* nested = nullptr;
    qe::CanvasRenderer* item = nullptr;
};
}  // namespace

TEST_F(ScriptingAPI_CanvasBindings, TreeSettingsLiveOnTheRootWhateverCanvasTheScriptHolds)
{
    MakeTree();
    // The rest of the test relies on this link, so it stops here if the nested canvas did not find
    // its parent.
    ASSERT_EQ(nestedNative->GetParentCanvas(), rootNative);
    EXPECT_TRUE(root->get_isRootCanvas().IsTrue());
    EXPECT_FALSE(nested->get_isRootCanvas().IsTrue());
    // Compares pointers: the root canvas must come back as the very wrapper that MakeTree
    // obtained, not as a second one for the same native object.
    EXPECT_EQ(nested->get_rootCanvas(), root);
    EXPECT_EQ(root->get_rootCanvas(), root);

    // Written through the nested wrapper, then read from the native root and from the root's
    // wrapper, which shows that the value landed on the root.
    nested->set_scaleFactor(2.5f);
    EXPECT_EQ(rootNative->GetScaleFactor(), 2.5f);
    EXPECT_EQ(root->get_scaleFactor(), 2.5f);
    nested->set_scaleFactor(0.0f);
    EXPECT_EQ(root->get_scaleFactor(), 0.0001f) << "raised to the minimum";
    // The 0.0001 left by the step before must survive. A stored NaN would fail the comparison, as
    // NaN equals nothing.
    nested->set_scaleFactor(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(root->get_scaleFactor(), 0.0001f) << "NaN is ignored";
    nested->set_referencePixelsPerUnit(-3.0f);
    EXPECT_EQ(root->get_referencePixelsPerUnit(), 0.0001f);
    EXPECT_EQ(nested->get_targetDisplay(), 0);

    // A camera canvas whose camera is gone reads as an overlay.
    nested->set_renderMode(qe::RenderMode::ScreenSpaceCamera);
    // No camera is set yet, so the stored and the effective mode differ: the camera mode is kept
    // while scripts read overlay. Setting a camera below brings the stored mode into effect
    // without setting it again.
    EXPECT_EQ(rootNative->GetStoredRenderMode(), UI::kRenderModeCameraPlane);
    EXPECT_EQ(nested->get_renderMode(), qe::RenderMode::ScreenSpaceOverlay);
    qe::Camera* camera = Wrap<qe::Camera>(MakeOrthoCamera("Eye", 0.0f));
    nested->set_worldCamera(camera);
    EXPECT_EQ(root->get_worldCamera(), camera);
    EXPECT_EQ(root->get_renderMode(), qe::RenderMode::ScreenSpaceCamera);
    root->set_worldCamera(nullptr);
    EXPECT_EQ(root->get_worldCamera(), nullptr);
    EXPECT_EQ(root->get_renderMode(), qe::RenderMode::ScreenSpaceOverlay);

    // Back to the overlay: the root takes the layer "Default".
    root->set_renderMode(qe::RenderMode::WorldSpace);
    // World space comes first because a layer set in overlay mode would be ignored, and the later
    // return to 0 would then prove nothing.
    root->set_sortingLayerName(mr::StringFromUtf8("Front"));
    EXPECT_EQ(root->get_sortingLayerID(), 9);
    root->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(root->get_sortingLayerID(), 0);
    EXPECT_EQ(rootNative->GetSortingLayerValue(), 0);

    // A destroyed canvas refuses.
    DestroyGameObjectHierarchy(nestedNode->GetGameObject());
    ManagedObject* raised = apitest::RaisedBy([&] { nested->get_scaleFactor(); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
}

TEST_F(ScriptingAPI_CanvasBindings, SortingBelongsToTheOwnerAndTheLayerIsCheckedOnTheWayIn)
{
    MakeTree();
    // 70000 - 65536 = 4464, which is what remains in 16 bits.
    root->set_sortingOrder(70000);
    EXPECT_EQ(root->get_sortingOrder(), 4464) << "cut to 16 bits";
    nested->set_sortingOrder(3);
    // The getter also goes to the sorting owner, so the nested canvas reports the root's 4464
    // here.
    EXPECT_EQ(nested->get_sortingOrder(), 4464) << "ignored until the nested canvas overrides sorting";
    EXPECT_FALSE(nested->get_overrideSorting().IsTrue());
    nested->set_overrideSorting(Bool::From(true));
    EXPECT_TRUE(nested->get_overrideSorting().IsTrue());
    // Set again because the first 3 was dropped, not kept for the time when overriding is turned
    // on.
    nested->set_sortingOrder(3);
    EXPECT_EQ(nested->get_sortingOrder(), 3);
    EXPECT_EQ(root->get_sortingOrder(), 4464);
    // Once it overrides sorting, the nested canvas takes a place of its own in the order: 3 is
    // below 4464, so it comes at 0 and the root at 1.
    EXPECT_EQ(nested->get_renderOrder(), 0) << "order 3 sorts before the root's 4464";
    EXPECT_EQ(root->get_renderOrder(), 1);
    root->set_overrideSorting(Bool::From(true));
    EXPECT_FALSE(root->get_overrideSorting().IsTrue()) << "a root cannot override";

    // Layers: ignored in the overlay; an unknown one becomes 0.
    nested->set_sortingLayerID(9);
    EXPECT_EQ(nested->get_sortingLayerID(), 0) << "the overlay ignores the layer";
    // The mode belongs to the root, yet it decides whether the nested canvas accepts a layer, so
    // the same write of 9 succeeds after this line.
    root->set_renderMode(qe::RenderMode::WorldSpace);
    nested->set_sortingLayerID(9);
    EXPECT_EQ(nested->get_sortingLayerID(), 9);
    nested->set_sortingLayerID(12345);
    EXPECT_EQ(nested->get_sortingLayerID(), 0);
    nested->set_sortingLayerName(mr::StringFromUtf8("Back"));
    EXPECT_EQ(nested->get_sortingLayerID(), 5);
    // A layer's ID and its sorting value are separate numbers: "Back" has ID 5 but sorts at -1.
    EXPECT_EQ(nestedNative->GetSortingLayerValue(), -1);
    EXPECT_FALSE(root->get_pixelPerfect().IsTrue());
}

TEST_F(ScriptingAPI_CanvasBindings, TheDefaultMaterialsAreMadeOnceAndGiveTheSameWrapper)
{
    qe::Material* first = qe::Canvas::GetDefaultCanvasMaterial();
    ASSERT_NE(first, nullptr);
    // Pointer equality again: a second call must neither make another material nor wrap the first
    // one anew.
    EXPECT_EQ(qe::Canvas::GetDefaultCanvasMaterial(), first);
    EXPECT_EQ(mr::StringToUtf8(first->get_name()), "Default UI Material");
    qe::Material* etc = qe::Canvas::GetETC1SupportedCanvasMaterial();
    ASSERT_NE(etc, nullptr);
    EXPECT_NE(etc, first);
    EXPECT_EQ(qe::Canvas::GetETC1SupportedCanvasMaterial(), etc);
    EXPECT_EQ(mr::StringToUtf8(etc->get_name()), "ETC1 Supported UI Material");
    // Shader and hide flags are read from the native material behind the wrapper.
    Material* native = static_cast<Material*>(ManagedObjectGetNative(first));
    EXPECT_EQ(native->GetShader(), m_UIShader->shader) << "the mapper's \"UI/Default\"";
    EXPECT_EQ(native->GetHideFlags(), 61u);
}

TEST_F(ScriptingAPI_CanvasBindings, RendererChangesMarkTheRendererAndReachItsCanvas)
{
    MakeTree();
    EXPECT_EQ(item->get_absoluteDepth(), -1) << "no batch build has included it";
    UI::CanvasManager& manager = *UI::GetCanvasManagerPtr();
    // A frame update clears the dirty bits. It is repeated between the steps below so that the
    // bits seen after each call come from that call alone.
    manager.UpdateCanvasesForFrame();
    EXPECT_EQ(itemNative->GetDirtyBits(), 0);

    // The colour is marked even when it does not change.
    const qe::Color colour(0.25f, 0.5f, 0.75f, 1.0f);
    item->SetColor(colour);
    EXPECT_EQ(item->GetColor(), colour);
    // The mask asks for both 0x800 and 0x40 and allows other bits. Comparing with the whole mask
    // matters, as a plain nonzero test would pass with only one of them set.
    EXPECT_EQ(itemNative->GetDirtyBits() & 0x840, 0x840);
    manager.UpdateCanvasesForFrame();
    item->SetColor(colour);
    EXPECT_EQ(itemNative->GetDirtyBits() & 0x840, 0x840);
    manager.UpdateCanvasesForFrame();

    // Clipping: once on, an equal rectangle marks nothing.
    item->EnableRectClipping(qe::Rect(1.0f, 2.0f, 30.0f, 40.0f));
    EXPECT_TRUE(itemNative->IsClipping());
    EXPECT_EQ(itemNative->GetClipRect(), (Rectf{1.0f, 2.0f, 30.0f, 40.0f}));
    manager.UpdateCanvasesForFrame();
    item->EnableRectClipping(qe::Rect(1.0f, 2.0f, 30.0f, 40.0f));
    // Compared with 0 and without a mask: the repeated rectangle may set no bit at all.
    EXPECT_EQ(itemNative->GetDirtyBits(), 0);
    item->DisableRectClipping();
    EXPECT_FALSE(itemNative->IsClipping());
    manager.UpdateCanvasesForFrame();

    // Materials: the index is checked against the slots, negative ones too.
    qe::Material* material = qe::Canvas::GetDefaultCanvasMaterial();
    // Two slots make 0 and 1 the valid indices. Below, -1 and 2 are refused, and so is 1 on the
    // single pop slot, which gives the three messages expected.
    item->set_materialCount(2);
    EXPECT_EQ(item->get_materialCount(), 2);
    {
        LogCapture log;
        item->SetMaterial(material, -1);
        item->SetMaterial(material, 2);
        item->set_popMaterialCount(1);
        item->SetPopMaterial(material, 1);
        ASSERT_EQ(log.Size(), 3u);
        for (const std::string& message : log.Messages())
            EXPECT_EQ(message, "Failed setting material. Index is out of bounds.");
    }
    // Index 1 is the last valid slot, so this checks the upper edge from the accepted side.
    item->SetMaterial(material, 1);
    EXPECT_EQ(itemNative->GetMaterialID(1), static_cast<Material*>(ManagedObjectGetNative(material))->GetInstanceID());
    item->SetPopMaterial(material, 0);
    EXPECT_NE(itemNative->GetPopMaterialID(0), 0);

    // Texture, mesh, cull and clear.
    item->SetTexture(qe::Texture2D::get_whiteTexture());
    qe::Mesh* mesh = quarnapi::NewMesh();
    // Element 0 is left as the new array has it, zeroed, and serves as the corner at the origin.
    // The triangle array below relies on the same for its first index, giving 0, 1, 2.
    ManagedArrayOf<qe::Vector3>* corners =
        static_cast<ManagedArrayOf<qe::Vector3>*>(mr::ArrayNew(mr::ClassOf<qe::Vector3>(), 3));
    corners->Set(1, qe::Vector3(1.0f, 0.0f, 0.0f));
    corners->Set(2, qe::Vector3(0.0f, 1.0f, 0.0f));
    mesh->set_vertices(corners);
    ManagedArrayOf<int32_t>* triangle = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), 3));
    triangle->Set(1, 1);
    triangle->Set(2, 2);
    mesh->set_triangles(triangle);
    item->SetMesh(mesh);
    ASSERT_EQ(itemNative->GetSubMeshes().size(), 1u);
    EXPECT_EQ(itemNative->GetSubMeshes()[0].vertexCount, 3u);
    // The flag is read before the frame update and again after it, since that update is what
    // settles the new bounds and clears it.
    EXPECT_TRUE(item->get_hasMoved().IsTrue()) << "new bounds wait for the sync";
    manager.UpdateCanvasesForFrame();
    EXPECT_FALSE(item->get_hasMoved().IsTrue());
    EXPECT_EQ(itemNative->GetVertexShare(), 3);
    EXPECT_GE(item->get_absoluteDepth(), 0) << "collected by the canvas's frame";
    item->set_cull(Bool::From(true));
    EXPECT_TRUE(item->get_cull().IsTrue());
    // 0xa00 is 0x800 and 0x200 together; the frame update above cleared the bits, so both come
    // from the cull change.
    EXPECT_EQ(itemNative->GetDirtyBits() & 0xa00, 0xa00);
    item->set_hasPopInstruction(Bool::From(true));
    EXPECT_TRUE(itemNative->GetHasPopInstruction());
    // By now the colour, materials, mesh, cull and pop flag have all been changed, so the checks
    // below can tell a real reset from values that were never touched.
    item->Clear();
    EXPECT_EQ(item->GetColor(), qe::Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(item->get_materialCount(), 0);
    EXPECT_TRUE(itemNative->GetSubMeshes().empty());
    EXPECT_EQ(itemNative->GetDirtyBits() & 0xc6d, 0xc6d);

    DestroyGameObjectHierarchy(itemNode->GetGameObject());
    ManagedObject* raised = apitest::RaisedBy([&] { item->get_materialCount(); });
    EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException");
}

TEST_F(ScriptingAPI_CanvasBindings, TheManagedMembersReachTheRealRenderer)
{
    MakeTree();
    // SetMaterial with a texture takes slot 0 of at least one slot.
    qe::Material* material = qe::Canvas::GetDefaultCanvasMaterial();
    item->SetMaterial(material, qe::Texture2D::get_whiteTexture());
    // The count was 0 before, so the call itself made the one slot it needs.
    EXPECT_EQ(item->get_materialCount(), 1);
    EXPECT_NE(itemNative->GetMaterialID(0), 0);
    item->set_materialCount(3);
    // With three slots already there the count must stay at 3, and the null material must empty
    // slot 0, which reads as ID 0.
    item->SetMaterial(nullptr, qe::Texture2D::get_whiteTexture());
    EXPECT_EQ(item->get_materialCount(), 3);
    EXPECT_EQ(itemNative->GetMaterialID(0), 0);

    // The stream members: split, then the indices of the vertices.
    List<qe::UIVertex>* vertices = mr::New<List<qe::UIVertex>>();
    for (int i = 0; i < 3; ++i)
    {
        qe::UIVertex vertex{};
        // Each vertex carries its own index as x, so the checks below can tell which vertex ended
        // up where.
        vertex.position = qe::Vector3(static_cast<float>(i), 0.0f, 0.0f);
        vertices->Add(vertex);
    }
    auto* positions = mr::New<List<qe::Vector3>>();
    auto* colours = mr::New<List<qe::Color32>>();
    auto* uv0 = mr::New<List<qe::Vector2>>();
    auto* uv1 = mr::New<List<qe::Vector2>>();
    auto* normals = mr::New<List<qe::Vector3>>();
    auto* tangents = mr::New<List<qe::Vector4>>();
    auto* indices = mr::New<List<int32_t>>();
    qe::CanvasRenderer::SplitUIVertexStreams(vertices, positions, colours, uv0, uv1, normals, tangents, indices);
    EXPECT_EQ(positions->size, 3);
    EXPECT_EQ(indices->size, 3);
    // The split also fills the index list in order, 0, 1, 2, one for each vertex.
    EXPECT_EQ(indices->items->Get(2), 2);
    qe::CanvasRenderer::AddUIVertexStream(vertices, positions, colours, uv0, uv1, normals, tangents);
    EXPECT_EQ(positions->items->Get(1), qe::Vector3(1.0f, 0.0f, 0.0f));
    // Shortens the list by writing its count and leaves its array as it is. The single index left
    // is 2, so the rebuilt list must hold one vertex, the one with x = 2, in place of the earlier
    // three.
    indices->size = 1;
    indices->items->Set(0, 2);
    qe::CanvasRenderer::CreateUIVertexStream(vertices, positions, colours, uv0, uv1, normals, tangents, indices);
    ASSERT_EQ(vertices->size, 1);
    EXPECT_EQ(vertices->items->Get(0).position, qe::Vector3(2.0f, 0.0f, 0.0f));
}

TEST_F(ScriptingAPI_CanvasBindings, AStreamListWhoseCountItsArrayCannotHoldIsRefusedBeforeAnyRead)
{
    List<qe::UIVertex>* vertices = mr::New<List<qe::UIVertex>>();
    vertices->Add(qe::UIVertex{});
    auto* positions = mr::New<List<qe::Vector3>>();
    auto* colours = mr::New<List<qe::Color32>>();
    auto* uv0 = mr::New<List<qe::Vector2>>();
    auto* uv1 = mr::New<List<qe::Vector2>>();
    auto* normals = mr::New<List<qe::Vector3>>();
    auto* tangents = mr::New<List<qe::Vector4>>();
    auto* indices = mr::New<List<int32_t>>();
    // The count is overwritten directly while the array stays as it was after one Add: 1000 is
    // more than it holds, and -1 is below any valid count.
    for (const int32_t lie : {1000, -1})
    {
        vertices->size = lie;
        ManagedObject* raised = apitest::RaisedBy([&] {
            qe::CanvasRenderer::SplitUIVertexStreams(vertices, positions, colours, uv0, uv1, normals, tangents, indices);
        });
        EXPECT_EQ(apitest::ClassNameOf(raised), "ArgumentException") << lie;
        // The output list is still empty, so the refusal came before anything was split.
        EXPECT_EQ(positions->size, 0) << lie;
    }
    // Restores the true count, so that the exception below can only be about another list.
    vertices->size = 1;
    positions->Add(qe::Vector3(1.0f, 2.0f, 3.0f));
    // Now an input of the opposite direction is wrong: positions holds one element but claims 50.
    // The one index, 0, is valid in itself.
    positions->size = 50;
    indices->Add(0);
    ManagedObject* raised = apitest::RaisedBy([&] {
        qe::CanvasRenderer::CreateUIVertexStream(vertices, positions, colours, uv0, uv1, normals, tangents, indices);
    });
    EXPECT_EQ(apitest::ClassNameOf(raised), "ArgumentException");
    // The message must name the list at fault, which shows that the refusal came from the check on
    // positions and not from one of the empty lists.
    EXPECT_NE(apitest::MessageOf(raised).find("positions"), std::string::npos) << apitest::MessageOf(raised);
    EXPECT_EQ(vertices->size, 1) << "nothing written";
}
