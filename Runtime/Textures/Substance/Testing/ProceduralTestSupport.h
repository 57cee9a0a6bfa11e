// Test support for the procedural-material area: a class registry of its own
// with the texture and material classes, the procedural material and texture
// and the package asset; the material environment (shader runtime, a
// recording device); a processing-system double that journals what the
// materials ask of it; and builders of materials, textures and inputs.
// Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Textures/Substance/ProceduralMaterial.h"
#include "Runtime/Textures/Substance/ProceduralTexture.h"
#include "Runtime/Textures/Substance/SubstanceArchive.h"
#include "Runtime/Textures/Texture2D.h"

namespace proceduraltest
{
// Journals every request; queueLinking answers `linkingQueued`.
struct ServicesJournal
{
    std::vector<std::string> calls;
    bool linkingQueued = false;
};

inline ServicesJournal*& CurrentJournal()
{
    static ServicesJournal* journal = nullptr;
    return journal;
}

inline const ProceduralMaterialServices& JournalServices()
{
    static ProceduralMaterialServices services = [] {
        ProceduralMaterialServices s;
        s.queueSubstance = [](ProceduralMaterial& m, int mode) {
            CurrentJournal()->calls.push_back("queue " + std::string(m.GetName()) + " " + std::to_string(mode));
        };
        s.queueLinking = [](ProceduralMaterial& m) {
            CurrentJournal()->calls.push_back("link " + std::string(m.GetName()));
            return CurrentJournal()->linkingQueued;
        };
        s.updateInput = [](ProceduralMaterial& m, SubstanceInput* input, const SubstanceValue& value) {
            CurrentJournal()->calls.push_back("input " + input->name);
            if (!m.IsBroken())
                m.ApplyInputValue(input, value);
        };
        s.registerAnimated = [](ProceduralMaterial& m) {
            if ((m.GetFlags() & kProceduralAnimated) != 0)
                CurrentJournal()->calls.push_back("animated " + std::string(m.GetName()));
        };
        s.unregisterAnimated = [](int32_t) { CurrentJournal()->calls.push_back("unanimated"); };
        s.removeHandleUser = [](substance::EngineHandle*, int32_t) {
            CurrentJournal()->calls.push_back("remove user");
            return true;
        };
        s.waitForIdle = [] { CurrentJournal()->calls.push_back("wait"); };
        return s;
    }();
    return services;
}

inline SubstanceInput MakeInput(const char* name, int32_t internalType, int32_t type = 1)
{
    SubstanceInput input;
    input.name = name;
    input.label = std::string("Label ") + name;
    input.internalType = internalType;
    input.type = type;
    input.flags = 0;
    return input;
}

class ProceduralTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_Env.reset(new materialtest::MaterialEnvironment());
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        ProceduralTexture::RegisterClass();
        ProceduralMaterial::RegisterClass();
        SubstanceArchive::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        CurrentJournal() = &journal;
        m_PreviousServices = SetProceduralMaterialServices(&JournalServices());
    }

    void TearDown() override
    {
        DeleteMade();
        SetProceduralMaterialServices(m_PreviousServices);
        CurrentJournal() = nullptr;
        m_Env.reset();
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    // Deletes what the test made, newest first (a fixture over a real device
    // does it while that device is still the current one).
    void DeleteMade()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        m_Made.clear();
    }

    template<class T>
    T* Make(const char* name = "")
    {
        T* object = static_cast<T*>(ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject,
                                                                ObjectCreationMode::CreateDefault));
        object->Reset();
        object->SetName(name);
        m_Made.push_back(object->GetInstanceID());
        return object;
    }

    // Tracks an object made elsewhere (clones, new textures).
    void Track(Object* object)
    {
        if (object != nullptr)
            m_Made.push_back(object->GetInstanceID());
    }

    SubstanceArchive* MakeArchive(const std::vector<uint8_t>& bytes = {1, 2, 3, 4})
    {
        SubstanceArchive* archive = Make<SubstanceArchive>("Package");
        archive->SetPackageBytes(bytes.data(), bytes.size());
        return archive;
    }

    // An awakened texture (showing its placeholder) of output type
    // `outputType` and texture UID `uid`.
    ProceduralTexture* MakeTexture(const char* name, uint32_t uid, int32_t outputType = 0, int32_t format = 1)
    {
        ProceduralTexture* texture = Make<ProceduralTexture>(name);
        texture->GetOutputInfo().substanceTextureUID = static_cast<uint64_t>(uid) << 32;
        texture->GetOutputInfo().outputType = outputType;
        texture->GetOutputInfo().format = format;
        texture->AwakeFromLoad(kAwakeFromLoadClone);
        return texture;
    }

    // A material not yet awakened, with the archive, textures and inputs.
    ProceduralMaterial* MakeMaterial(const char* name, int32_t behavior, std::vector<ProceduralTexture*> textures,
                                     std::vector<SubstanceInput> inputs = {}, SubstanceArchive* archive = nullptr)
    {
        ProceduralMaterial* material = Make<ProceduralMaterial>(name);
        material->SetLoadingBehavior(behavior);
        material->SetSubstancePackage(archive);
        for (ProceduralTexture* texture : textures)
            material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
        material->GetData().m_Inputs = std::move(inputs);
        return material;
    }

    shadertest::ProgramTestDevice& Device() { return m_Env->Device(); }

    ServicesJournal journal;

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    std::unique_ptr<materialtest::MaterialEnvironment> m_Env;
    const ProceduralMaterialServices* m_PreviousServices = nullptr;
    std::vector<InstanceID> m_Made;
};
}  // namespace proceduraltest
