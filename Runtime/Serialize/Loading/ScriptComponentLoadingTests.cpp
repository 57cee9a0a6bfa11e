// A script component created for loading learns its script from its file's
// script type table before its fields are read; a script that is not read
// yet is read before the component's data, whichever comes first in the
// file.
#include "Runtime/Serialize/Loading/PersistentManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/Loading/AsyncReadManager.h"
#include "Runtime/Serialize/Loading/SerializedFileTestSupport.h"

using namespace serializedfiletest;

namespace
{
enum : int32_t
{
    kTestMonoScriptClassID = 115,
};

// A script asset as far as loading cares: a persistent object of class 115.
class TestMonoScript : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(TestMonoScript, Object, kTestMonoScriptClassID)
    SERIALIZEDFILETEST_OBJECT_SERIALIZE(TestMonoScript)
public:
    TestMonoScript(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
        if (transfer.IsReading())
            ++s_Reads;
    }

    static void RegisterClass() { RegisterObjectClass<TestMonoScript>(false); }

    int32_t m_ExecutionOrder = 0;
    static inline int s_Reads = 0;
};

struct ManagedClassStandIn
{
};

class BindingRecorder : public ScriptingBridgeInterface
{
public:
    struct Binding
    {
        Object* component;
        InstanceIDValue scriptID;
        ScriptingClassPtr klass;
        Object* scriptAsset;
        bool componentWasRegistered;
        // What had been read by the time of the binding: the script asset's
        // stored order (0 before its read) and the component's stored value
        // (0 before its read).
        int32_t scriptOrder;
        int32_t componentValue;
    };

    ScriptingGCHandle ManagedGCHandleNewPinned(ScriptingObjectPtr) override { return kScriptingGCHandleNone; }
    void ManagedGCHandleFree(ScriptingGCHandle) override {}
    void ClearManagedWrapperNativeObject(ScriptingObjectPtr) override {}

    ScriptingClassPtr GetScriptAssetClass(Object* scriptAsset) override
    {
        return scriptAsset != nullptr ? reinterpret_cast<ScriptingClassPtr>(&m_Class) : nullptr;
    }
    void BindScriptComponentAtLoad(Object* component, InstanceIDValue scriptID, ScriptingClassPtr klass,
                                   Object* scriptAsset, ScriptingObjectPtr managedInstance) override
    {
        EXPECT_EQ(nullptr, managedInstance);
        const bool registered = Object::IDToPointer(component->GetInstanceID()) == component;
        TestMonoScript* script = dynamic_cast<TestMonoScript*>(scriptAsset);
        TestScript* read = dynamic_cast<TestScript*>(component);
        bindings.push_back(Binding{component, scriptID, klass, scriptAsset, registered,
                                   script != nullptr ? script->m_ExecutionOrder : 0, read != nullptr ? read->m_Value : 0});
    }

    ScriptingClassPtr ScriptClass() { return reinterpret_cast<ScriptingClassPtr>(&m_Class); }

    std::vector<Binding> bindings;

private:
    ManagedClassStandIn m_Class;
};

class Serialize_ScriptComponentLoading : public SerializedFileTest
{
protected:
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        TestMonoScript::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_OwnFileSystem = GetFileSystemPointer() == nullptr;
        if (m_OwnFileSystem)
            CreateFileSystem();
        m_PreviousDirectory = FileSystem::SetCurrentDirectory(m_Folder.c_str());
        CreateAsyncReadManager();
        CreatePersistentManager();
        m_PreviousBridge = SetScriptingBridge(&m_Bridge);
    }

    void TearDown() override
    {
        SetScriptingBridge(m_PreviousBridge);
        for (int32_t classID : {int32_t(kTestAssetClassID), int32_t(kTestScriptClassID), int32_t(kTestMonoScriptClassID)})
        {
            dynamic_array<Object*> objects(kMemTempAlloc);
            FindObjectsOfClass(classID, objects, false);
            for (Object* object : objects)
                DeleteObject(object);
        }
        DestroyPersistentManager();
        FileSystem::SetCurrentDirectory(m_PreviousDirectory.c_str());
        if (m_OwnFileSystem)
            DestroyFileSystem();
        SerializedFileTest::TearDown();
    }

    // scripts.assets: the script asset at 5 and a plain asset at 6.
    // level0: script components at 1 (script scripts.assets 5), 2 (script
    // scripts.assets 6, no script asset) and 3 (script scripts.assets 5, not
    // loaded beforehand); a plain asset at 4.
    // other.assets: an asset at 9 that references level0's component 3; its
    // own first external reference is a decoy, so a script type resolved
    // against the file being read would name the wrong object.
    void WriteFiles()
    {
        TestMonoScript script(kMemBaseObject, ObjectCreationMode::CreateDefault);
        script.m_ExecutionOrder = 12;
        TestAsset plain(kMemBaseObject, ObjectCreationMode::CreateDefault);
        plain.Fill(6);
        SerializedFileBuilder scripts;
        scripts.AddObject(5, script);
        scripts.AddObject(6, plain);
        ASSERT_TRUE(scripts.WriteToFile(PathOf("scripts.assets")));

        TestScript first(kMemBaseObject, ObjectCreationMode::CreateDefault);
        TestScript second(kMemBaseObject, ObjectCreationMode::CreateDefault);
        TestScript third(kMemBaseObject, ObjectCreationMode::CreateDefault);
        first.m_Value = 1;
        second.m_Value = 2;
        third.m_Value = 3;
        first.m_Script = PPtr<Object>::FromInstanceID(-20);
        second.m_Script = PPtr<Object>::FromInstanceID(-21);
        third.m_Script = PPtr<Object>::FromInstanceID(-20);
        TestAsset fourth(kMemBaseObject, ObjectCreationMode::CreateDefault);
        fourth.Fill(4);
        SerializedFileBuilder level;
        const int32_t scriptsFile = level.AddExternalReference("scripts.assets");
        const int16_t realScript = level.AddScriptType(scriptsFile, 5);
        const int16_t notAScript = level.AddScriptType(scriptsFile, 6);
        level.MapReference(-20, scriptsFile, 5);
        level.MapReference(-21, scriptsFile, 6);
        level.AddObject(1, first, realScript);
        level.AddObject(2, second, notAScript);
        level.AddObject(3, third, realScript);
        level.AddObject(4, fourth);
        ASSERT_TRUE(level.WriteToFile(PathOf("level0")));

        TestAsset referrer(kMemBaseObject, ObjectCreationMode::CreateDefault);
        referrer.Fill(9);
        referrer.m_Ref = PPtr<Object>::FromInstanceID(-30);
        SerializedFileBuilder other;
        other.AddExternalReference("decoy.assets");
        const int32_t levelFile = other.AddExternalReference("level0");
        other.MapReference(-30, levelFile, 3);
        other.AddObject(9, referrer);
        ASSERT_TRUE(other.WriteToFile(PathOf("other.assets")));
    }

    const BindingRecorder::Binding* BindingOf(InstanceID component) const
    {
        for (const BindingRecorder::Binding& binding : m_Bridge.bindings)
        {
            if (binding.component->GetInstanceID() == component)
                return &binding;
        }
        return nullptr;
    }
    const BindingRecorder::Binding* LastBindingOf(InstanceID component) const
    {
        const BindingRecorder::Binding* last = nullptr;
        for (const BindingRecorder::Binding& binding : m_Bridge.bindings)
        {
            if (binding.component->GetInstanceID() == component)
                last = &binding;
        }
        return last;
    }

    BindingRecorder m_Bridge;

private:
    ScriptingBridgeInterface* m_PreviousBridge = nullptr;
    bool m_OwnFileSystem = false;
    std::string m_PreviousDirectory;
};
}  // namespace

TEST_F(Serialize_ScriptComponentLoading, ComponentsAreBoundToTheirScriptBeforeTheyAreRegistered)
{
    WriteFiles();
    PersistentManager& manager = GetPersistentManager();
    LogCapture log;
    const InstanceID scriptID = manager.GetInstanceIDFromPath("scripts.assets", 5);
    Object* script = PPtr<Object>::FromInstanceID(scriptID).Dereference();
    ASSERT_NE(nullptr, script);
    ASSERT_EQ(kTestMonoScriptClassID, script->GetClassID());

    const InstanceID firstID = manager.GetInstanceIDFromPath("level0", 1);
    TestScript* first = PPtr<TestScript>::FromInstanceID(firstID).Dereference();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1, first->m_Value);
    const BindingRecorder::Binding* binding = BindingOf(firstID);
    ASSERT_NE(nullptr, binding);
    EXPECT_EQ(scriptID, binding->scriptID);
    EXPECT_EQ(script, binding->scriptAsset);
    EXPECT_EQ(m_Bridge.ScriptClass(), binding->klass);
    EXPECT_FALSE(binding->componentWasRegistered);

    // The script type names an object that is no script asset: the
    // reference is still given, with no script bound.
    const InstanceID secondID = manager.GetInstanceIDFromPath("level0", 2);
    ASSERT_NE(nullptr, PPtr<TestScript>::FromInstanceID(secondID).Dereference());
    binding = BindingOf(secondID);
    ASSERT_NE(nullptr, binding);
    EXPECT_EQ(manager.GetInstanceIDFromPath("scripts.assets", 6), binding->scriptID);
    EXPECT_EQ(nullptr, binding->scriptAsset);
    EXPECT_EQ(nullptr, binding->klass);

    // Objects of other classes are never bound.
    ASSERT_NE(nullptr, PPtr<Object>::FromInstanceID(manager.GetInstanceIDFromPath("level0", 4)).Dereference());
    EXPECT_EQ(2u, m_Bridge.bindings.size());
    EXPECT_EQ(0u, log.Size()) << (log.Size() ? log.Messages()[0] : "");
}

TEST_F(Serialize_ScriptComponentLoading, ComponentMadeForAReferenceResolvesItsScriptInItsOwnFile)
{
    WriteFiles();
    PersistentManager& manager = GetPersistentManager();
    LogCapture log;
    // The script is not loaded when the component is created: only the
    // reference is given.
    const InstanceID referrerID = manager.GetInstanceIDFromPath("other.assets", 9);
    TestAsset* referrer = PPtr<TestAsset>::FromInstanceID(referrerID).Dereference();
    ASSERT_NE(nullptr, referrer);
    const InstanceID componentID = manager.GetInstanceIDFromPath("level0", 3);
    EXPECT_EQ(componentID, referrer->m_Ref.GetInstanceID());
    ASSERT_NE(nullptr, Object::IDToPointer(componentID));

    const BindingRecorder::Binding* binding = BindingOf(componentID);
    ASSERT_NE(nullptr, binding);
    const InstanceID scriptID = manager.GetInstanceIDFromPath("scripts.assets", 5);
    EXPECT_EQ(scriptID, binding->scriptID);
    EXPECT_NE(manager.GetInstanceIDFromPath("decoy.assets", 5), binding->scriptID);
    EXPECT_EQ(nullptr, binding->scriptAsset);
    // Before the component's data was read, its script was read and the
    // component bound to it again.
    ASSERT_EQ(2u, m_Bridge.bindings.size());
    const BindingRecorder::Binding& again = m_Bridge.bindings[1];
    EXPECT_EQ(componentID, again.component->GetInstanceID());
    EXPECT_EQ(scriptID, again.scriptID);
    EXPECT_EQ(Object::IDToPointer(scriptID), again.scriptAsset);
    EXPECT_EQ(12, again.scriptOrder);
    EXPECT_EQ(0, again.componentValue);
    EXPECT_EQ(3, static_cast<TestScript*>(Object::IDToPointer(componentID))->m_Value);
    EXPECT_EQ(0u, log.Size()) << (log.Size() ? log.Messages()[0] : "");
}

// A prefab's script component in one file with its script, which nothing
// else names: read through the prefab's root (as a resource is) or as the
// whole file (as the managers' assets are), with the script before or
// after the component. The component is bound to the read script before its
// own data is read, every time, and the script is not read twice.
TEST_F(Serialize_ScriptComponentLoading, AScriptInTheComponentsFileIsReadBeforeTheComponent)
{
    struct Layout
    {
        const char* name;
        int64_t script, root, component;
    };
    const Layout layouts[] = {{"script-first", 1, 2, 3}, {"script-last", 3, 1, 2}};
    for (const Layout& layout : layouts)
    {
        for (bool wholeFile : {false, true})
        {
            const std::string name = std::string(layout.name) + (wholeFile ? "-whole.assets" : "-root.assets");
            SCOPED_TRACE(name);
            {
                TestMonoScript script(kMemBaseObject, ObjectCreationMode::CreateDefault);
                script.m_ExecutionOrder = 12;
                TestScript component(kMemBaseObject, ObjectCreationMode::CreateDefault);
                component.m_Value = 5;
                component.m_Script = PPtr<Object>::FromInstanceID(-40);
                TestAsset root(kMemBaseObject, ObjectCreationMode::CreateDefault);
                root.Fill(2);
                root.m_Ref = PPtr<Object>::FromInstanceID(-41);
                SerializedFileBuilder file;
                file.MapReference(-40, 0, layout.script);
                file.MapReference(-41, 0, layout.component);
                const int16_t scriptType = file.AddScriptType(0, layout.script);
                for (int64_t pathID = 1; pathID <= 3; ++pathID)
                {
                    if (pathID == layout.script)
                        file.AddObject(pathID, script);
                    else if (pathID == layout.root)
                        file.AddObject(pathID, root);
                    else
                        file.AddObject(pathID, component, scriptType);
                }
                ASSERT_TRUE(file.WriteToFile(PathOf(name)));
            }
            m_Bridge.bindings.clear();
            TestMonoScript::s_Reads = 0;
            PersistentManager& manager = GetPersistentManager();
            LogCapture log;
            if (wholeFile)
                ASSERT_EQ(0, manager.LoadWholeFile(name.c_str()));
            else
                ASSERT_NE(nullptr, PPtr<TestAsset>::FromInstanceID(manager.GetInstanceIDFromPath(name.c_str(), layout.root)).Dereference());

            const InstanceID scriptID = manager.GetInstanceIDFromPath(name.c_str(), layout.script);
            const InstanceID componentID = manager.GetInstanceIDFromPath(name.c_str(), layout.component);
            TestScript* component = dynamic_cast<TestScript*>(Object::IDToPointer(componentID));
            ASSERT_NE(nullptr, component);
            EXPECT_EQ(5, component->m_Value);
            EXPECT_EQ(scriptID, component->m_Script.GetInstanceID());
            const BindingRecorder::Binding* binding = LastBindingOf(componentID);
            ASSERT_NE(nullptr, binding);
            EXPECT_EQ(scriptID, binding->scriptID);
            EXPECT_EQ(Object::IDToPointer(scriptID), binding->scriptAsset);
            EXPECT_EQ(m_Bridge.ScriptClass(), binding->klass);
            EXPECT_EQ(12, binding->scriptOrder);
            EXPECT_EQ(0, binding->componentValue);
            EXPECT_LE(m_Bridge.bindings.size(), 2u);
            EXPECT_EQ(1, TestMonoScript::s_Reads);
            EXPECT_EQ(0u, log.Size()) << (log.Size() ? log.Messages()[0] : "");
        }
    }
}
