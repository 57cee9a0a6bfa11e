// Test support for the canvas: a fixture over the camera fixture (game
// objects, transforms, behaviours, cameras, a 640 x 480 screen) that adds
// rect transforms, canvas groups, canvases, canvas renderers, meshes and a
// tag manager, starts the canvas module and builds UI hierarchies in code:
// nodes with rect transforms, canvases, renderers with quad meshes, and a
// probe that writes the messages its object gets into the transform
// journal. Included by tests and benchmarks only.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/GameObjects/GameObjectsTestSupport.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Transform/TransformTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace canvastest
{
using transformtest::TransformJournal;
using transformtest::TransformProbe;

class CanvasTest : public cameratest::CameraTest
{
protected:
    void RegisterMoreClasses() override
    {
        RectTransform::RegisterClass();
        UI::CanvasGroup::RegisterClass();
        UI::Canvas::RegisterClass();
        UI::CanvasRenderer::RegisterClass();
        Mesh::RegisterClass();
        TagManager::RegisterClass();
        TransformProbe::RegisterClass();
        RegisterExtraClasses();
    }

    void InitializeMoreClasses() override
    {
        RectTransform::InitializeClass();
        UI::CanvasGroup::InitializeClass();
        UI::Canvas::InitializeClass();
        UI::CanvasRenderer::InitializeClass();
        for (const MessageIdentifier* message :
             {&kOnRectTransformDimensionsChange, &kOnCanvasHierarchyChanged, &kOnCanvasGroupChanged})
            GetMessageHandler().AddMessageHandler(transformtest::kTransformProbeClassID, *message,
                                                  &TransformProbe::Handle, kMessageParameterNone);
        UI::InitCanvasModule();
        TransformJournal().clear();
    }

    // Hook for fixtures that need more classes.
    virtual void RegisterExtraClasses() {}

    void TearDown() override
    {
        GetManagerContext().SetManager(ManagerContext::kTagManager, nullptr);
        cameratest::CameraTest::TearDown();
        UI::ShutdownCanvasModule();
        RectTransform::CleanupClass();
        TransformJournal().clear();
    }

    // A game object with a rect transform (or a plain one) under parent,
    // activated unless asked otherwise.
    Transform* MakeNode(const char* name, Transform* parent = nullptr, bool active = true, bool rect = true)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        Transform* transform = rect ? static_cast<Transform*>(Make<RectTransform>()) : Make<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        if (parent != nullptr)
            transform->SetParent(parent, Transform::kLocalPositionStays);
        if (active)
            go->SetActive(true);
        return transform;
    }

    UI::Canvas* AddCanvas(Transform& node)
    {
        UI::Canvas* canvas = Make<UI::Canvas>();
        node.GetGameObject().AddComponentInternal(canvas);
        return canvas;
    }

    UI::CanvasRenderer* AddRenderer(Transform& node)
    {
        UI::CanvasRenderer* renderer = Make<UI::CanvasRenderer>();
        node.GetGameObject().AddComponentInternal(renderer);
        return renderer;
    }

    UI::CanvasGroup* AddGroup(Transform& node, float alpha)
    {
        UI::CanvasGroup* group = Make<UI::CanvasGroup>();
        node.GetGameObject().AddComponentInternal(group);
        group->SetAlpha(alpha);
        return group;
    }

    // A probe on the node that journals "name:Message" for the dimension,
    // hierarchy and group messages its object gets.
    TransformProbe* AddProbe(Transform& node)
    {
        TransformProbe* probe = Make<TransformProbe>();
        probe->label = node.GetGameObject().GetName();
        node.GetGameObject().AddComponentInternal(probe);
        return probe;
    }

    // A mesh of `quads` sub-meshes, each a unit quad of its own 4 vertices
    // and 6 indices, the quads side by side along x.
    Mesh* MakeQuadMesh(int quads)
    {
        Mesh* mesh = Make<Mesh>();
        std::vector<Vector3f> positions;
        for (int q = 0; q < quads; ++q)
        {
            const float x = static_cast<float>(q);
            positions.insert(positions.end(), {Vector3f(x, 0, 0), Vector3f(x + 1, 0, 0), Vector3f(x + 1, 1, 0),
                                               Vector3f(x, 1, 0)});
        }
        mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
        mesh->SetSubMeshCount(static_cast<uint32_t>(quads));
        for (int q = 0; q < quads; ++q)
        {
            const uint32_t base = static_cast<uint32_t>(q) * 4;
            const uint32_t indices[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
            mesh->SetTriangles(indices, 6, q);
        }
        mesh->RecalculateBounds();
        return mesh;
    }

    // A tag manager in the manager context with these sorting layers.
    TagManager* InstallTags(const std::vector<SortingLayerEntry>& layers)
    {
        TagManager* tags = Make<TagManager>();
        tags->Reset();
        gotest::LoadSortingLayers(*tags, layers);
        GetManagerContext().SetManager(ManagerContext::kTagManager, tags);
        return tags;
    }

    static UI::CanvasManager& Manager() { return *UI::GetCanvasManagerPtr(); }

    // One frame of the canvas module: refit, follow, collect and sync.
    static void RunCanvasFrame()
    {
        Manager().RefitRootCanvases();
        Manager().RefitCameraCanvases();
        Manager().UpdateCanvasesForFrame();
    }

    static std::string NameOf(const Component& component) { return component.GetGameObject().GetName(); }

    // The names of the root canvases' objects, in list order.
    static std::vector<std::string> RootNames()
    {
        std::vector<std::string> names;
        for (UI::Canvas* canvas : Manager().GetRootCanvases())
            names.push_back(NameOf(*canvas));
        return names;
    }

    // The canvas's records in order: the renderer's object name, "/name" for
    // a pop record, "[name]" for a nested canvas's placeholder.
    static std::vector<std::string> RecordNames(UI::Canvas& canvas,
                                                const std::vector<UI::CanvasRenderer*>& renderers,
                                                const std::vector<UI::Canvas*>& canvases)
    {
        UI::CanvasRenderList& list = canvas.GetRenderList();
        std::vector<std::string> names(list.GetRecordCount(), "?");
        for (UI::CanvasRenderer* renderer : renderers)
        {
            if (renderer->GetMainSlot().list == &list)
                names[static_cast<size_t>(renderer->GetMainSlot().recordIndex)] = NameOf(*renderer);
            if (renderer->GetPopSlot().list == &list)
                names[static_cast<size_t>(renderer->GetPopSlot().recordIndex)] = "/" + NameOf(*renderer);
        }
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (list.GetRecord(static_cast<int32_t>(i)).nestedCanvas != 0)
                names[i] = "[?]";
        }
        // Placeholders are numbered in collection order: the nested canvas
        // whose order index is n stands at the n-th placeholder.
        size_t placeholder = 0;
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (names[i] != "[?]")
                continue;
            for (UI::Canvas* nested : canvases)
            {
                if (nested->GetParentCanvas() == &canvas && nested->GetOrderIndex() == static_cast<float>(placeholder))
                    names[i] = "[" + NameOf(*nested) + "]";
            }
            ++placeholder;
        }
        return names;
    }
};
}  // namespace canvastest
