// Test support of the controller playable: a fixture with a class registry
// of its own (clips and controllers), a fresh director scheduler, the
// clip-binding builder of ControllerDescription.h installed, controllers made from
// descriptions, and controller playables destroyed at the end.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Animation/Clips/Testing/ClipTestSupport.h"
#include "Runtime/Animation/Director/DirectorScheduler.h"
#include "Runtime/Animation/StateMachine/ControllerMemory.h"
#include "Runtime/Animation/StateMachine/Testing/ControllerDescription.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"

namespace controllerplayabletest
{
// Clips and controllers in a registry of the test's own, a fresh director
// scheduler, the test's clip-binding builder installed, playables made
// through one allocator and destroyed at the end (before the controllers).
class ControllerPlayableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (Object::GetInstanceIDMap() == nullptr)
            ExecuteRuntimeInitializations();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        RegisterClassCallbacks(CLASS_Motion, &Motion::RegisterClass, nullptr, nullptr, nullptr);
        AnimationClip::RegisterClass();
        RuntimeAnimatorController::RegisterClass();
        AnimatorController::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_OwnHandler = GetMessageHandlerPtr() == nullptr;
        MessageHandler::Create();
        AnimatorController::InitializeClass();
        GetMessageHandler().ResolveAll();
        m_PreviousBuilder = SetControllerClipBindingsBuilder(&BuildTestClipBindings);
        CurveDrivenParameters().clear();
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
    }

    void TearDown() override
    {
        for (auto it = m_Playables.rbegin(); it != m_Playables.rend(); ++it)
            (*it)->Destroy(m_Allocator);
        m_Playables.clear();
        SetControllerClipBindingsBuilder(m_PreviousBuilder);
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        m_Created.clear();
        CurveDrivenParameters().clear();
        if (m_OwnHandler)
            MessageHandler::Destroy();
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
        DirectorScheduler::Destroy();
        DirectorScheduler::Create();
    }

    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        if (object != nullptr)
            m_Created.push_back(object->GetInstanceID());
        return object;
    }

    // A controller of the description, its clip list (the given clips, the
    // rest of desc.clipCount empty) bound by the test's builder.
    AnimatorController* MakeController(const ControllerDesc& desc, const std::vector<AnimationClip*>& clips = {},
                                       const char* name = "Hero")
    {
        AnimatorController* controller = Make<AnimatorController>();
        controller->SetName(name);
        controller->SetControllerConstant(BuildController(desc, controller->GetBlobAllocator()), 0);
        const size_t count = std::max<size_t>(desc.clipCount, clips.size());
        for (size_t c = 0; c < count; ++c)
            controller->m_AnimationClips.push_back(c < clips.size() ? PPtr<AnimationClip>(clips[c]) : PPtr<AnimationClip>());
        controller->AwakeFromLoad(kAwakeFromLoadFromFile);
        return controller;
    }

    template<class T = AnimatorControllerPlayable>
    T* MakePlayable(RuntimeAnimatorController* controller)
    {
        T* playable = NewAnimationPlayable<T>(m_Allocator);
        m_Playables.push_back(playable);
        playable->SetController(controller);
        return playable;
    }

    motari::memory::MotariAllocator m_Allocator{kMemAnimation};
    std::vector<AnimationPlayable*> m_Playables;

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    std::vector<InstanceID> m_Created;
    bool m_OwnHandler = false;
    ControllerClipBindingsBuilder m_PreviousBuilder = nullptr;
};
}  // namespace controllerplayabletest
