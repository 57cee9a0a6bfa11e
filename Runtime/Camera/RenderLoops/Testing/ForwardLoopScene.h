// Test support for the forward render loop: a scene of lights on game
// objects (a light world), active lights and per-object light lists built by
// hand, render nodes with one material slot each, and the inputs a forward
// list reads. The global device is the material environment's recording
// program device unless the caller opens the scene without it. Included by
// tests and benchmarks only.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/LightCulling.h"
#include "Runtime/Lighting/Lights/PerObjectLightLists.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Lighting/Lights/Testing/LightWorld.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"

namespace forwardtest
{
// A pass of a text shader with a light mode (and more tags), whose programs
// read the Vertex channel.
inline std::string LitPass(const char* lightMode, const char* extraTags = "")
{
    return std::string("Pass { Tags { \"LightMode\"=\"") + lightMode + "\" " + extraTags +
           " } Program \"vp\" { SubProgram { Bind \"vertex\" Vertex \"v\" } }"
           " Program \"fp\" { SubProgram { \"f\" } } }\n";
}

// A shader of subshaders, each a list of passes.
inline std::string ShaderOf(const char* name, const std::vector<std::string>& subShaders)
{
    std::string text = std::string("Shader \"") + name + "\" {\n";
    for (const std::string& passes : subShaders)
        text += " SubShader {\n" + passes + " }\n";
    return text + " Fallback Off\n}\n";
}

// The usual lit shader: a forward subshader (ForwardBase, ForwardAdd) and a
// vertex-lit one (Vertex, VertexLM).
inline std::string ForwardLitShader()
{
    return ShaderOf("Test/ForwardLit", {LitPass("ForwardBase") + LitPass("ForwardAdd"),
                                        LitPass("Vertex") + LitPass("VertexLM")});
}

class ForwardLoopScene
{
public:
    // The light world, and the material environment (with its recording
    // device as the global one) unless the caller brings its own device.
    void Open(bool materialEnvironment = true)
    {
        m_World.reset(new lightstest::LightWorld());
        if (materialEnvironment)
            m_Env.reset(new materialtest::MaterialEnvironment());
        m_Probes.ambientProbe.SetZero();
    }
    void Close()
    {
        for (SharedMaterialData* data : m_Data)
            data->Release(kMemMaterial);
        m_Data.clear();
        m_Materials.clear();
        m_Shaders.clear();
        ReleaseActiveLights(m_Active);
        m_Env.reset();
        m_World.reset();
    }

    // A material over a shader built from the text.
    SharedMaterialData* MakeMaterial(const std::string& shaderText)
    {
        m_Shaders.emplace_back(new materialtest::TextShader(shaderText));
        if (!m_Shaders.back()->built)
            return nullptr;
        m_Materials.emplace_back(new materialtest::ScopedMaterial(Material::NewFromShader(m_Shaders.back()->shader, 0)));
        SharedMaterialData* data = m_Materials.back()->material->RetainSharedData();
        m_Data.push_back(data);
        return data;
    }

    // A light culled as visible, with its screen rectangle; shadows of its
    // type when 'shadows'. The reference holds until the next AddLight.
    ActiveLight& AddLight(int32_t type, const Vector3f& position, float intensity = 1.0f,
                          int32_t renderMode = kLightRenderModeAuto, bool shadows = false, float range = 10.0f)
    {
        Light* light = m_World->MakeLight(type, position);
        SharedLightData& writable = light->GetWritableLightData();
        writable.m_RenderMode = renderMode;
        writable.m_Range = range;
        writable.m_Shadows.m_Type = shadows ? 1 : 0;
        light->SetIntensity(intensity);
        light->UpdateAfterChange();
        SharedLightData* data = light->GetSharedLightData();
        data->AddRef();
        ActiveLight entry{};
        entry.lightData = data;
        entry.shadowCasterIndex = -1;
        entry.castsShadows = shadows ? 1 : 0;
        entry.isVisible = 1;
        entry.cullingMask = data->m_CullingMask;
        entry.hasCookie = data->m_HasCookie;
        entry.renderMode = renderMode;
        entry.lightType = type;
        entry.screenRect[0] = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
        entry.screenRect[1] = entry.screenRect[0];
        entry.importance = data->GetImportance();
        entry.fade = 1.0f;
        if (type == kLightDirectional && !m_Active.hasMainLight && m_Active.lights.empty())
            m_Active.hasMainLight = true;
        m_Active.lights.push_back(entry);
        return m_Active.lights.back();
    }

    // A node of a unit box at 'position' drawing the material's slot 0, not
    // lightmapped, receiving shadows, batchable, with the given callbacks.
    RenderNode& AddNode(const Vector3f& position, SharedMaterialData* material, RenderNodeDrawCallback draw = nullptr,
                        RenderNodeBatchDrawCallback batch = nullptr)
    {
        m_Slots.push_back(RenderNodeMaterial{material, -1});
        m_Subsets.push_back(0);
        RenderNode node{};
        RendererData& data = node.rendererData;
        data.worldMatrix.SetTranslate(position);
        data.previousWorldMatrix = data.worldMatrix;
        data.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
        data.worldAABB = AABB(position, Vector3f(0.5f, 0.5f, 0.5f));
        data.lightmapIndex = kNoLightmap;
        data.dynamicLightmapIndex = kNoLightmap;
        data.layeringKey = kDefaultLayeringKey;
        data.rendererFlags = kRendererMesh | kReceiveShadowsBit;
        node.lightProbeProxyVolume = -1;
        node.reflectionProbe0 = -1;
        node.reflectionProbe1 = -1;
        node.materialCount = 1;
        node.materials = &m_Slots.back();
        node.subsetIndices = &m_Subsets.back();
        node.drawCallback = draw;
        node.batchDrawCallback = batch;
        node.nodeFlags = kRenderNodeBatchable;
        m_Nodes.push_back(node);
        return m_Nodes.back();
    }

    // The light list of every node: the given active-light indices, in
    // decreasing importance as listed.
    void SetLightLists(const std::vector<std::vector<uint32_t>>& perNode)
    {
        m_Lists.entries.clear();
        m_Lists.offsets.clear();
        for (const std::vector<uint32_t>& lights : perNode)
        {
            m_Lists.offsets.push_back(static_cast<uint32_t>(m_Lists.entries.size()));
            float importance = 100.0f;
            for (uint32_t index : lights)
            {
                m_Lists.entries.push_back(ObjectLightEntry{index, importance});
                importance -= 1.0f;
            }
        }
        m_Lists.offsets.push_back(static_cast<uint32_t>(m_Lists.entries.size()));
    }
    // The same list for every node.
    void SetSameLightList(const std::vector<uint32_t>& lights)
    {
        SetLightLists(std::vector<std::vector<uint32_t>>(m_Nodes.size(), lights));
    }

    // One entry per node, in node order, subshader not chosen.
    std::vector<RenderObjectEntry> MakeEntries(int16_t queue = 2000)
    {
        std::vector<RenderObjectEntry> entries;
        for (size_t i = 0; i < m_Nodes.size(); ++i)
        {
            RenderObjectEntry entry{};
            entry.shader = m_Slots[i].sharedData->shader;
            entry.materialInstanceID = static_cast<int32_t>(i + 1);
            entry.nodeIndex = static_cast<uint32_t>(i);
            entry.renderQueue = queue;
            entry.subShaderIndex = kNoSubShaderChosen;
            entry.distanceKey = -static_cast<float>(i);
            entry.viewDepthKey = static_cast<float>(i);
            entries.push_back(entry);
        }
        return entries;
    }

    ForwardRenderInputs MakeInputs()
    {
        m_NodeArray.assign(m_Nodes.begin(), m_Nodes.end());
        ForwardRenderInputs inputs;
        inputs.nodes = m_NodeArray.data();
        inputs.nodeCount = static_cast<uint32_t>(m_NodeArray.size());
        inputs.lights = &m_Active;
        inputs.lightLists = m_Lists.offsets.empty() ? nullptr : &m_Lists;
        inputs.probes = &m_Probes;
        inputs.viewportRect = Vector4f(0.0f, 0.0f, 64.0f, 64.0f);
        return inputs;
    }

    std::unique_ptr<lightstest::LightWorld> m_World;
    std::unique_ptr<materialtest::MaterialEnvironment> m_Env;
    std::vector<std::unique_ptr<materialtest::TextShader>> m_Shaders;
    std::vector<std::unique_ptr<materialtest::ScopedMaterial>> m_Materials;
    std::vector<SharedMaterialData*> m_Data;
    ActiveLights m_Active;
    PerObjectLightLists m_Lists;
    LightProbeContext m_Probes;
    std::deque<RenderNodeMaterial> m_Slots;
    std::deque<int32_t> m_Subsets;
    std::deque<RenderNode> m_Nodes;
    std::vector<RenderNode> m_NodeArray;
};

}  // namespace forwardtest
