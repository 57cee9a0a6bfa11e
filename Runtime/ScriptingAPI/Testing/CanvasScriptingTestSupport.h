// Test support of the rect-transform, canvas and canvas-renderer natives:
// the camera scripting fixture (a 640 x 480 screen, cameras) with the canvas
// classes, the canvas module, meshes, a material environment whose script
// mapper knows "UI/Default", a tag manager, and builders of UI hierarchies
// in code whose objects scripts reach through their real wrappers.
// Included by tests and benchmarks only.
#pragma once

#include <memory>
#include <string>

#include "Runtime/Core/GameObjects/GameObjectsTestSupport.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Transform/TransformTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/ScriptingAPI/Testing/CameraScriptingTestSupport.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptingAPI/ManagedCanvas.h"

namespace apitest
{
class CanvasScriptingTest : public CameraScriptingTest
{
protected:
    void RegisterMoreCameraClasses() override
    {
        UI::CanvasGroup::RegisterClass();
        UI::Canvas::RegisterClass();
        UI::CanvasRenderer::RegisterClass();
        Shader::RegisterClass();
        Texture2D::RegisterClass();
        Mesh::RegisterClass();
        ScriptMapper::RegisterClass();
        transformtest::TransformProbe::RegisterClass();
    }
    void InitializeExtraClasses() override
    {
        CameraScriptingTest::InitializeExtraClasses();
        RectTransform::InitializeClass();
        UI::CanvasGroup::InitializeClass();
        UI::Canvas::InitializeClass();
        UI::CanvasRenderer::InitializeClass();
        for (const MessageIdentifier* message : {&kOnRectTransformDimensionsChange, &kOnCanvasHierarchyChanged})
            GetMessageHandler().AddMessageHandler(transformtest::kTransformProbeClassID, *message,
                                                  &transformtest::TransformProbe::Handle, kMessageParameterNone);
    }

    void SetUp() override
    {
        CameraScriptingTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Environment.reset(new materialtest::MaterialEnvironment());
        ClassRegistry::BuildDerivedRanges();
        m_Manager->RebuildClassTables();
        m_Mapper = Make<ScriptMapper>();
        GetManagerContext().SetManager(ManagerContext::kScriptMapper, m_Mapper);
        m_UIShader.reset(new materialtest::TextShader(materialtest::PlainShaderText("UI/Default", "")));
        m_Mapper->GetShaders().Add(PPtr<Shader>(m_UIShader->shader), "UI/Default");
        m_Tags = Make<TagManager>();
        m_Tags->Reset();
        gotest::LoadSortingLayers(*m_Tags, {SortingLayerEntry("Back", 5), SortingLayerEntry("Default", 0),
                                            SortingLayerEntry("Front", 9)});
        GetManagerContext().SetManager(ManagerContext::kTagManager, m_Tags);
        UI::InitCanvasModule();
        transformtest::TransformJournal().clear();
    }

    void TearDown() override
    {
        GetManagerContext().SetManager(ManagerContext::kTagManager, nullptr);
        GetManagerContext().SetManager(ManagerContext::kScriptMapper, nullptr);
        // What the scripts made (the shared default materials among them),
        // found while the test's class tables are in place.
        for (int32_t classID : {int32_t(CLASS_Material), int32_t(CLASS_Mesh), int32_t(CLASS_Texture2D)})
        {
            dynamic_array<Object*> left(kMemTempAlloc);
            FindObjectsOfClass(classID, left, true);
            for (Object* object : left)
                DeleteObject(object);
        }
        CameraScriptingTest::TearDown();
        UI::ShutdownCanvasModule();
        DestroyMeshVertexFormatManager();
        RectTransform::CleanupClass();
        m_UIShader.reset();
        m_Environment.reset();
        transformtest::TransformJournal().clear();
    }

    // A game object with a rect transform (or a plain transform) under the
    // parent, active.
    RectTransform* MakeRect(const char* name, Transform* parent = nullptr)
    {
        return static_cast<RectTransform*>(MakeUINode(name, parent, true));
    }
    Transform* MakeUINode(const char* name, Transform* parent, bool rect)
    {
        GameObject* go = Make<GameObject>();
        go->SetName(name);
        Transform* transform = rect ? static_cast<Transform*>(Make<RectTransform>()) : Make<Transform>();
        transform->Reset();
        go->AddComponentInternal(transform);
        if (parent != nullptr)
            transform->SetParent(parent, Transform::kLocalPositionStays);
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
    // A probe that journals "name:Message" for the dimension and hierarchy
    // messages its object gets.
    void AddProbe(Transform& node)
    {
        transformtest::TransformProbe* probe = Make<transformtest::TransformProbe>();
        probe->label = node.GetGameObject().GetName();
        node.GetGameObject().AddComponentInternal(probe);
    }
    // How many dimension messages the probes have journaled since the last
    // call.
    static size_t DimensionMessages()
    {
        const size_t count = transformtest::TransformJournalWith("OnRectTransformDimensionsChange").size();
        transformtest::TransformJournal().clear();
        return count;
    }

    template<class W>
    static W* Wrap(Object* object)
    {
        return static_cast<W*>(WrapperOf(object));
    }

    std::unique_ptr<materialtest::MaterialEnvironment> m_Environment;
    std::unique_ptr<materialtest::TextShader> m_UIShader;
    ScriptMapper* m_Mapper = nullptr;
    TagManager* m_Tags = nullptr;
};
}  // namespace apitest
