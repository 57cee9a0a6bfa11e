/*
 * Drives UpdateUserAuthorizationDialog through request, reuse, outside destruction and a missing
 * script, and checks the returned component together with the ID left in the state. The fixture
 * swaps in a bridge that resolves the one script name the dialog asks for and holds its own state
 * record, so the global record is touched by the last test alone. The tests reach the function
 * through the fixture's Update, which tracks whatever dialog object the state names afterwards.
 */
#include "Runtime/Core/GameObjects/UserAuthorizationDialog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Runtime/Core/GameObjects/ComponentRules.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/GameObjectsTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"

using namespace gotest;

namespace
{
// Knows one script, "UserAuthorizationDialog"; its asset and its class are
// both represented by the address of dialogClass.
class DialogBridge : public ExecutionOrderBridge
{
public:
    // Clearing knowsDialog makes the lookup fail, which is how a test plays out a script that does
    // not exist.
    Object* FindScriptAssetByClassName(const char* className) override
    {
        return knowsDialog && std::string(className) == "UserAuthorizationDialog" ? Asset() : nullptr;
    }
    ScriptingClassPtr GetScriptAssetClass(Object* scriptAsset) override
    {
        return scriptAsset == Asset() ? Class() : nullptr;
    }
    Object* GetScriptAssetForClass(ScriptingClassPtr klass) override { return klass == Class() ? Asset() : nullptr; }
    const char* ManagedClassGetName(ScriptingClassPtr klass) override { return "UserAuthorizationDialog"; }
    void BindScriptComponent(Object* component, Object* script, ScriptingClassPtr) override
    {
        // The class is derived from the script, not taken from the third argument, so a component
        // bound to an unknown asset is recorded with a null class.
        classes[component] = GetScriptAssetClass(script);
    }
    ScriptingClassPtr GetScriptComponentClass(Object* component) override { return classes[component]; }

    // Class and asset are one address cast to two pointer types. They serve for comparison;
    // dereferencing either would read an int as an object.
    ScriptingClassPtr Class() { return reinterpret_cast<ScriptingClassPtr>(&dialogClass); }
    Object* Asset() { return reinterpret_cast<Object*>(&dialogClass); }

    int dialogClass = 0;
    bool knowsDialog = true;
    std::map<Object*, ScriptingClassPtr> classes;
};

class Core_UserAuthorizationDialog : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        ResetComponentRules();
        SetScriptingBridge(&bridge);
    }
    void TearDown() override
    {
        // m_Bridge belongs to the base fixture and has to be back before the base teardown, which
        // would otherwise run against this test's bridge.
        SetScriptingBridge(&m_Bridge);
        GameObjectTest::TearDown();
        ResetComponentRules();
    }

    Component* Update()
    {
        Component* dialog = UpdateUserAuthorizationDialog(state);
        // Looked up after the update, so a run that destroyed the object finds null and tracks
        // nothing.
        if (GameObject* go = DialogObject())
        {
            Track(go);
            for (const ComponentPair& pair : go->GetComponentContainer())
                Track(pair.component);
        }
        return dialog;
    }
    GameObject* DialogObject()
    {
        return dynamic_cast<GameObject*>(Object::IDToPointer(state.gameObjectID));
    }

    DialogBridge bridge;
    UserAuthorizationDialogState state;
};

TEST_F(Core_UserAuthorizationDialog, RequestedDialogIsAHiddenObjectWithItsScript)
{
    EXPECT_EQ(Update(), nullptr);
    EXPECT_EQ(state.gameObjectID, 0);

    state.requested = true;
    Component* dialog = Update();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetClassID(), CLASS_MonoBehaviour);
    EXPECT_EQ(bridge.classes[dialog], bridge.Class());
    GameObject* go = DialogObject();
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(dialog->GetGameObjectPtr(), go);
    EXPECT_STREQ(go->GetName(), "");
    EXPECT_EQ(go->GetHideFlags(), 1u);
    ASSERT_EQ(go->GetComponentCount(), 2u);
    EXPECT_EQ(go->GetComponentContainer()[0].classID, CLASS_Transform);
    EXPECT_EQ(go->GetComponentContainer()[1].classID, CLASS_MonoBehaviour);

    // While requested the same object serves every update.
    const InstanceID id = state.gameObjectID;
    EXPECT_EQ(Update(), dialog);
    EXPECT_EQ(state.gameObjectID, id);

    state.requested = false;
    EXPECT_EQ(Update(), nullptr);
    // The saved ID is needed here because the update has already reset the one in the state.
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(state.gameObjectID, 0);
    EXPECT_EQ(Update(), nullptr);
}

TEST_F(Core_UserAuthorizationDialog, ObjectDestroyedElsewhereIsMadeAgain)
{
    state.requested = true;
    ASSERT_NE(Update(), nullptr);
    const InstanceID first = state.gameObjectID;
    // Destroyed behind the state's back: its ID is now stale, and the next update has to notice
    // that by lookup, not by comparing with 0.
    DestroyObjectWithChecks(DialogObject());
    ASSERT_EQ(Object::IDToPointer(first), nullptr);

    Component* dialog = Update();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(state.gameObjectID, first);
    EXPECT_EQ(dialog->GetGameObjectPtr(), DialogObject());
}

TEST_F(Core_UserAuthorizationDialog, MissingScriptGivesNoComponent)
{
    bridge.knowsDialog = false;
    LogCapture log;
    state.requested = true;
    EXPECT_EQ(Update(), nullptr);
    EXPECT_TRUE(log.Contains("Can't add component because class 'UserAuthorizationDialog' doesn't exist!"));
    // The object without its script is kept, not made again every update.
    const InstanceID id = state.gameObjectID;
    // The update stores the ID before it looks for the script component, so the object made
    // without one is found again next time.
    EXPECT_NE(id, 0);
    EXPECT_EQ(Update(), nullptr);
    EXPECT_EQ(state.gameObjectID, id);
}

TEST_F(Core_UserAuthorizationDialog, GlobalStateIsOneRecord)
{
    UserAuthorizationDialogState& global = GetUserAuthorizationDialogState();
    EXPECT_EQ(&global, &GetUserAuthorizationDialogState());
    EXPECT_FALSE(global.requested);
    EXPECT_EQ(global.gameObjectID, 0);
}
}  // namespace
