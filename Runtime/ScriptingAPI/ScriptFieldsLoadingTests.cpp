// Script components' stored fields read back through the persistent manager
// when their script asset sits in the same file, whichever comes first
// there: the script is read and its class found before a component's data,
// and references between the components (each refers to the other, so one
// is always read first) find their managed instances. Nothing is lost and
// nothing is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace apitest
{
// A script with stored references (an engine object, another script
// component) and one stored value.
struct StoredFieldsScript : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Object* target;
    QuarnEngine::MonoBehaviour* partner;
    int32_t count;
};
}  // namespace apitest

QUARN_DECLARE_MANAGED_TYPE(apitest::StoredFieldsScript);

QUARN_DEFINE_MANAGED_TYPE(apitest::StoredFieldsScript)
{
    builder.Name("ApiTests", "StoredFieldsScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("target", &apitest::StoredFieldsScript::target, kFieldAttrPublic);
    builder.Field("partner", &apitest::StoredFieldsScript::partner, kFieldAttrPublic);
    builder.Field("count", &apitest::StoredFieldsScript::count, kFieldAttrPublic);
}

void apitest::AddScriptFieldsLoadingTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<StoredFieldsScript>();
}

namespace
{
using apitest::StoredFieldsScript;

// The path IDs of one file's objects.
struct Layout
{
    const char* name;
    int64_t script, gameObject, transform, first, second;
};

const Layout kScriptFirst{"script first", 1, 2, 3, 4, 5};
const Layout kScriptLast{"script last", 5, 1, 2, 3, 4};

class ScriptingAPI_ScriptFieldsLoading : public apitest::ScriptingAPITest
{
protected:
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        m_PersistentManager.Create();
        m_Folder = sceneloadtest::MakeFreshFolder("quarn-script-fields");
        ASSERT_FALSE(m_Folder.empty());
    }

    void TearDown() override
    {
        sceneloadtest::DestroyAllLoadedObjects();
        m_PersistentManager.Destroy();
        sceneloadtest::RemoveFolder(m_Folder);
        apitest::ScriptingAPITest::TearDown();
    }

    // A prefab "Holder" with two script components, bound while their
    // object is inactive (no script code runs): the first holds the
    // transform, the second and 7, the second the game object, the first and
    // 9; the script asset beside them in the file. Written, then destroyed.
    std::string WriteHolder(const Layout& layout, const std::string& fileName)
    {
        const std::string path = m_Folder + "/" + fileName;
        MonoScript* script = Make<MonoScript>();
        script->Init("", "StoredFieldsScript", "ApiTests", apitest::kTestAssemblyName, false);
        script->SetName("StoredFieldsScript");
        script->RebuildScriptCache();
        Transform* transform = MakeNode("Holder", nullptr, false);
        GameObject& holder = transform->GetGameObject();
        MonoBehaviour* behaviours[2] = {Make<MonoBehaviour>(), Make<MonoBehaviour>()};
        StoredFieldsScript* fields[2] = {};
        for (int i = 0; i < 2; ++i)
        {
            holder.AddComponentInternal(behaviours[i]);
            behaviours[i]->SetScript(script->GetInstanceID());
            behaviours[i]->SetEnabled(true);
            fields[i] = static_cast<StoredFieldsScript*>(behaviours[i]->GetInstance());
            EXPECT_NE(nullptr, fields[i]);
            if (fields[i] == nullptr)
                return path;
        }
        fields[0]->target = static_cast<QuarnEngine::Object*>(WrapperOf(transform));
        fields[0]->partner = fields[1];
        fields[0]->count = 7;
        fields[1]->target = static_cast<QuarnEngine::Object*>(WrapperOf(&holder));
        fields[1]->partner = fields[0];
        fields[1]->count = 9;
        SerializedFileBuilder builder;
        const int16_t scriptType = builder.AddScriptType(0, layout.script);
        const std::pair<int64_t, Object*> objects[] = {{layout.script, script},
                                                        {layout.gameObject, &holder},
                                                        {layout.transform, transform},
                                                        {layout.first, behaviours[0]},
                                                        {layout.second, behaviours[1]}};
        for (int64_t pathID = 1; pathID <= 5; ++pathID)
        {
            for (const auto& [id, object] : objects)
            {
                if (id == pathID)
                    builder.AddObject(id, *object, object == script || object == &holder || object == transform ? -1 : scriptType);
            }
        }
        EXPECT_TRUE(builder.WriteToFile(path));
        DestroyObjectWithChecks(&holder);
        DestroyObjectWithChecks(script);
        return path;
    }

    sceneloadtest::OwnPersistentManager m_PersistentManager;
    std::string m_Folder;
};
}  // namespace

TEST_F(ScriptingAPI_ScriptFieldsLoading, StoredFieldsComeBackWhereverTheScriptSitsInTheFile)
{
    enum class Entry
    {
        GameObject,  // as a resource is loaded: through the prefab's root
        WholeFile,   // as the managers' assets are: every object in path order
    };
    for (const Layout* layout : {&kScriptFirst, &kScriptLast})
    {
        for (Entry entry : {Entry::GameObject, Entry::WholeFile})
        {
            const std::string name = std::string(layout->name) + (entry == Entry::GameObject ? ", through the game object" : ", whole file");
            SCOPED_TRACE(name);
            const std::string path = WriteHolder(*layout, name + ".assets");
            PersistentManager& manager = GetPersistentManager();
            LogCapture log;
            if (entry == Entry::GameObject)
                ASSERT_NE(nullptr, DereferenceInstanceID(manager.GetInstanceIDFromPath(path.c_str(), layout->gameObject)));
            else
                ASSERT_EQ(0, manager.LoadWholeFile(path.c_str()));

            auto loaded = [&](int64_t pathID) { return Object::IDToPointer(manager.GetInstanceIDFromPath(path.c_str(), pathID)); };
            Object* transform = loaded(layout->transform);
            Object* holder = loaded(layout->gameObject);
            ASSERT_NE(nullptr, transform);
            ASSERT_NE(nullptr, holder);
            StoredFieldsScript* fields[2] = {};
            for (int i = 0; i < 2; ++i)
            {
                MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(loaded(i == 0 ? layout->first : layout->second));
                ASSERT_NE(nullptr, behaviour);
                EXPECT_EQ(manager.GetInstanceIDFromPath(path.c_str(), layout->script), behaviour->GetScriptID());
                fields[i] = static_cast<StoredFieldsScript*>(behaviour->GetInstance());
                ASSERT_NE(nullptr, fields[i]);
                EXPECT_EQ(mr::ClassOf<StoredFieldsScript>(), fields[i]->klass);
            }
            EXPECT_EQ(7, fields[0]->count);
            EXPECT_EQ(WrapperOf(transform), fields[0]->target);
            EXPECT_EQ(fields[1], fields[0]->partner);
            EXPECT_EQ(9, fields[1]->count);
            EXPECT_EQ(WrapperOf(holder), fields[1]->target);
            EXPECT_EQ(fields[0], fields[1]->partner);
            EXPECT_EQ(0u, log.Size()) << (log.Size() ? log.Messages()[0] : "");
            sceneloadtest::DestroyAllLoadedObjects();
        }
    }
}
