#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Transform/TransformTestSupport.h"
#include "Runtime/Player/Services/AsyncOperation.h"

namespace
{
class TestOperation : public AsyncOperation
{
public:
    explicit TestOperation(bool* destroyed = nullptr) : m_Destroyed(destroyed) {}
    ~TestOperation() override
    {
        if (m_Destroyed)
            *m_Destroyed = true;
    }
    bool IsDone() override { return false; }
    float GetProgress() override { return 0.0f; }

private:
    bool* m_Destroyed;
};

struct CallbackLog
{
    std::vector<std::string> calls;
    Object* target = nullptr;
};

void OnComplete(Object* target, void* userData)
{
    CallbackLog* log = static_cast<CallbackLog*>(userData);
    log->calls.push_back("complete");
    log->target = target;
}

void OnCleanup(void* userData)
{
    static_cast<CallbackLog*>(userData)->calls.push_back("cleanup");
}
}  // namespace

class Player_AsyncOperation : public transformtest::TransformTest
{
};

TEST_F(Player_AsyncOperation, CompletionRunsOnceThenCleanup)
{
    Object* target = &MakeNode("Target")->GetGameObject();
    ASSERT_NE(target, nullptr);
    TestOperation* operation = new TestOperation();
    CallbackLog log;
    operation->SetCompletionCallback(OnComplete, target, &log, OnCleanup);
    operation->InvokeCompletionCallbacks();
    operation->InvokeCompletionCallbacks();
    EXPECT_EQ(log.calls, (std::vector<std::string>{ "complete", "cleanup" }));
    EXPECT_EQ(log.target, target);
    EXPECT_FALSE(operation->HasCompletionCallback());
    operation->Release();
}

TEST_F(Player_AsyncOperation, DestroyedTargetSkipsCompletionButCleansUp)
{
    Object* target = &MakeNode("Gone")->GetGameObject();
    ASSERT_NE(target, nullptr);
    TestOperation* operation = new TestOperation();
    CallbackLog log;
    operation->SetCompletionCallback(OnComplete, target, &log, OnCleanup);
    DestroyObjectByInstanceID(target->GetInstanceID());
    operation->InvokeCompletionCallbacks();
    EXPECT_EQ(log.calls, (std::vector<std::string>{ "cleanup" }));

    // Cancelling after completion, or twice, does nothing more.
    operation->CancelCompletionCallback();
    EXPECT_EQ(log.calls.size(), 1u);
    operation->Release();
}

TEST_F(Player_AsyncOperation, CancelRunsOnlyCleanup)
{
    TestOperation* operation = new TestOperation();
    CallbackLog log;
    operation->SetCompletionCallback(OnComplete, nullptr, &log, OnCleanup);
    operation->CancelCompletionCallback();
    operation->InvokeCompletionCallbacks();
    EXPECT_EQ(log.calls, (std::vector<std::string>{ "cleanup" }));
    operation->Release();
}

TEST_F(Player_AsyncOperation, BaseIgnoresPriorityAndAllowsActivation)
{
    bool destroyed = false;
    TestOperation* operation = new TestOperation(&destroyed);
    operation->SetPriority(7);
    operation->SetAllowSceneActivation(false);
    EXPECT_EQ(operation->GetPriority(), 0);
    EXPECT_TRUE(operation->GetAllowSceneActivation());

    operation->AddRef();
    operation->Release();
    EXPECT_FALSE(destroyed);
    operation->Release();
    EXPECT_TRUE(destroyed);
}
