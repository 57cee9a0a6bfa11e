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
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/ScriptFieldSerialization.h"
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
    // Holds a managed wrapper, not the native object. After the load it must be the very wrapper
    // that WrapperOf gives for the loaded transform or game object.
    QuarnEngine::Object* target;
    // Typed as the base class, so the same field can refer to a StoredFieldsScript in the first
    // test and to a PartnerScript in the second.
    QuarnEngine::MonoBehaviour* partner;
    int32_t count;
};
// A script of its own for the component another file refers to, with the
// same reference also in an array.
struct PartnerScript : QuarnEngine::MonoBehaviour
{
    // A stored value beside the references: reading 41 back shows that the partner's own data was
    // read, not just that an instance was made for it.
    int32_t mark;
};
// Covers references held as array elements, which have to be settled one by one like a plain
// field.
struct PartnerListScript : QuarnEngine::MonoBehaviour
{
    // A managed array, so it is made with mr::ArrayNew in WriteFiles and not with new.
    ManagedArrayOf<PartnerScript*>* partners;
};
}  // namespace apitest

QUARN_DECLARE_MANAGED_TYPE(apitest::StoredFieldsScript);
QUARN_DECLARE_MANAGED_TYPE(apitest::PartnerScript);
QUARN_DECLARE_MANAGED_TYPE(apitest::PartnerListScript);

// The namespace and class name given here are the strings MonoScript::Init gets when the tests
// make a script asset. Change them together, or the script no longer finds its class.
QUARN_DEFINE_MANAGED_TYPE(apitest::StoredFieldsScript)
{
    builder.Name("ApiTests", "StoredFieldsScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // Fields are registered one by one, so a member added to the struct needs a line here as well
    // before the managed class knows of it.
    builder.Field("target", &apitest::StoredFieldsScript::target, kFieldAttrPublic);
    builder.Field("partner", &apitest::StoredFieldsScript::partner, kFieldAttrPublic);
    builder.Field("count", &apitest::StoredFieldsScript::count, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(apitest::PartnerScript)
{
    builder.Name("ApiTests", "PartnerScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("mark", &apitest::PartnerScript::mark, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(apitest::PartnerListScript)
{
    builder.Name("ApiTests", "PartnerListScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("partners", &apitest::PartnerListScript::partners, kFieldAttrPublic);
}

// The scripts below are looked up by name in the test assembly, so a new script type needs a line
// here besides its definition.
void apitest::AddScriptFieldsLoadingTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<StoredFieldsScript>();
    assembly.Add<PartnerScript>();
    assembly.Add<PartnerListScript>();
}

namespace
{
using apitest::StoredFieldsScript;

// The path IDs of one file's objects.
struct Layout
{
    // Used in the trace and in the file name, so two layouts must not share a name.
    const char* name;
    // Together these must be the numbers 1 to 5, each used once: WriteHolder walks exactly that
    // range and would leave out an object with another ID.
    int64_t script, gameObject, transform, first, second;
};

const Layout kScriptFirst{"script first", 1, 2, 3, 4, 5};
// The components at 3 and 4 come before their script at 5, so reading in path order meets their
// data first.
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

    // Undoes SetUp in reverse. The loaded objects go while the persistent manager still exists,
    // and the folder is removed only after the manager that read files from it.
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
        // Both components are made and bound before any field is set, because each one's partner
        // is the other's managed instance.
        MonoBehaviour* behaviours[2] = {Make<MonoBehaviour>(), Make<MonoBehaviour>()};
        StoredFieldsScript* fields[2] = {};
        for (int i = 0; i < 2; ++i)
        {
            holder.AddComponentInternal(behaviours[i]);
            behaviours[i]->SetScript(script->GetInstanceID());
            behaviours[i]->SetEnabled(true);
            // The cast is unchecked. It holds because the script just set on the component names
            // StoredFieldsScript.
            fields[i] = static_cast<StoredFieldsScript*>(behaviours[i]->GetInstance());
            // EXPECT with an explicit return, since gtest's ASSERT macros work only in functions
            // that return void. The early return leaves no file at the path, so the caller's load
            // then has nothing to read.
            EXPECT_NE(nullptr, fields[i]);
            if (fields[i] == nullptr)
                return path;
        }
        fields[0]->target = static_cast<QuarnEngine::Object*>(WrapperOf(transform));
        fields[0]->partner = fields[1];
        // The two counts differ (7 and 9), so components swapped on loading would show up.
        fields[0]->count = 7;
        fields[1]->target = static_cast<QuarnEngine::Object*>(WrapperOf(&holder));
        fields[1]->partner = fields[0];
        fields[1]->count = 9;
        SerializedFileBuilder builder;
        // Ties a type entry to the script's path ID. The 0 stands for this same file, where the
        // script asset lies; the returned index goes with both components below.
        const int16_t scriptType = builder.AddScriptType(0, layout.script);
        const std::pair<int64_t, Object*> objects[] = {{layout.script, script},
                                                        {layout.gameObject, &holder},
                                                        {layout.transform, transform},
                                                        {layout.first, behaviours[0]},
                                                        {layout.second, behaviours[1]}};
        // Adds the objects in ascending path ID whatever the order of the table. With the script
        // last, the rounds pick the game object, the transform, the first component, the second
        // and then the script. That order is what the two layouts are there to vary.
        for (int64_t pathID = 1; pathID <= 5; ++pathID)
        {
            for (const auto& [id, object] : objects)
            {
                // Only the two script components carry the script type; the script asset, the game
                // object and the transform get -1.
                if (id == pathID)
                    builder.AddObject(id, *object, object == script || object == &holder || object == transform ? -1 : scriptType);
            }
        }
        EXPECT_TRUE(builder.WriteToFile(path));
        // The originals go before the load, so what the test finds afterwards was made from the
        // file. The components' object is destroyed before the script they use.
        DestroyObjectWithChecks(&holder);
        DestroyObjectWithChecks(script);
        return path;
    }

    // Created in SetUp rather than by the constructor, because the base fixture has to be set up
    // first.
    sceneloadtest::OwnPersistentManager m_PersistentManager;
    std::string m_Folder;
};
}  // namespace

// Runs four rounds, two layouts by two ways of loading, all within one fixture and one persistent
// manager.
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
            // Gives every round its own file, such as "script last, whole file.assets". The
            // manager lives through all four rounds, so a shared name would bring back the
            // instance IDs of an earlier one.
            const std::string name = std::string(layout->name) + (entry == Entry::GameObject ? ", through the game object" : ", whole file");
            SCOPED_TRACE(name);
            const std::string path = WriteHolder(*layout, name + ".assets");
            PersistentManager& manager = GetPersistentManager();
            // Starts after WriteHolder, so the check for an empty log covers the load and not the
            // making of the file.
            LogCapture log;
            // Asks for the game object alone; the transform, both components and the script have
            // to follow from it. The other branch names no object and reads the whole file.
            if (entry == Entry::GameObject)
                ASSERT_NE(nullptr, DereferenceInstanceID(manager.GetInstanceIDFromPath(path.c_str(), layout->gameObject)));
            else
                ASSERT_EQ(0, manager.LoadWholeFile(path.c_str()));

            // Goes from path ID to instance ID to object, so the checks below are the same for
            // both ways of loading.
            auto loaded = [&](int64_t pathID) { return Object::IDToPointer(manager.GetInstanceIDFromPath(path.c_str(), pathID)); };
            Object* transform = loaded(layout->transform);
            Object* holder = loaded(layout->gameObject);
            ASSERT_NE(nullptr, transform);
            ASSERT_NE(nullptr, holder);
            // Both instances are collected before any field is compared, since each partner check
            // needs the other one.
            StoredFieldsScript* fields[2] = {};
            for (int i = 0; i < 2; ++i)
            {
                MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(loaded(i == 0 ? layout->first : layout->second));
                ASSERT_NE(nullptr, behaviour);
                EXPECT_EQ(manager.GetInstanceIDFromPath(path.c_str(), layout->script), behaviour->GetScriptID());
                fields[i] = static_cast<StoredFieldsScript*>(behaviour->GetInstance());
                ASSERT_NE(nullptr, fields[i]);
                // The cast above proves nothing about the type, so the instance's class is
                // compared as well.
                EXPECT_EQ(mr::ClassOf<StoredFieldsScript>(), fields[i]->klass);
            }
            EXPECT_EQ(7, fields[0]->count);
            EXPECT_EQ(WrapperOf(transform), fields[0]->target);
            // Compares identity: the field must hold the instance the other component really owns,
            // not a second one made for the reference. One of the two components was read before
            // the other, so one of these two checks covers a reference to a component not yet
            // read.
            EXPECT_EQ(fields[1], fields[0]->partner);
            EXPECT_EQ(9, fields[1]->count);
            EXPECT_EQ(WrapperOf(holder), fields[1]->target);
            EXPECT_EQ(fields[0], fields[1]->partner);
            // The first message is fetched only if there is one, as indexing an empty list would
            // be invalid.
            EXPECT_EQ(0u, log.Size()) << (log.Size() ? log.Messages()[0] : "");
            sceneloadtest::DestroyAllLoadedObjects();
        }
    }
}

namespace
{
// Two files: "holder" with a StoredFieldsScript whose partner, and a
// PartnerListScript whose list (twice), is the PartnerScript component of
// "partner"; that component comes before its own script asset in its file,
// and the holder's file does not name that script. So when the holder's
// fields are read, the partner is made for the load without its script, and
// has no managed instance yet.
class ScriptingAPI_ScriptReferencesAcrossFiles : public ScriptingAPI_ScriptFieldsLoading
{
protected:
    // Files name each other relative to the data folder.
    void SetUp() override
    {
        // Comes first because it makes m_Folder, which becomes the current directory below.
        ScriptingAPI_ScriptFieldsLoading::SetUp();
        // A file system may already exist in the process. The flag makes TearDown destroy only one
        // that was created here.
        m_OwnFileSystem = GetFileSystemPointer() == nullptr;
        if (m_OwnFileSystem)
            CreateFileSystem();
        m_PreviousDirectory = FileSystem::SetCurrentDirectory(m_Folder.c_str());
    }
    void TearDown() override
    {
        // The old directory is restored while the file system still exists, and before the base
        // TearDown removes the folder that was current.
        FileSystem::SetCurrentDirectory(m_PreviousDirectory.c_str());
        if (m_OwnFileSystem)
            DestroyFileSystem();
        ScriptingAPI_ScriptFieldsLoading::TearDown();
    }

    // Path IDs count per file: 1 is the partner's game object in one file and a script asset in
    // the other, so an ID means something only together with its path.
    enum : int64_t
    {
        // partner.assets
        kPartnerObject = 1,
        kPartnerTransform = 2,
        // Must stay below kPartnerScriptAsset, so that the component precedes its script in the
        // file.
        kPartner = 3,
        kPartnerScriptAsset = 4,
        // holder.assets
        kHolderScriptAsset = 1,
        kListScriptAsset = 2,
        kHolderObject = 3,
        kHolderTransform = 4,
        kHolder = 5,
        kList = 6,
    };

    MonoScript* MakeScriptAsset(const char* className)
    {
        MonoScript* script = Make<MonoScript>();
        script->Init("", className, "ApiTests", apitest::kTestAssemblyName, false);
        script->SetName(className);
        script->RebuildScriptCache();
        return script;
    }

    // Binds the script only after the component is on its object. The instance is not checked
    // here; callers assert that GetInstance gives one.
    MonoBehaviour* AddScript(GameObject& gameObject, MonoScript& script)
    {
        MonoBehaviour* behaviour = Make<MonoBehaviour>();
        gameObject.AddComponentInternal(behaviour);
        behaviour->SetScript(script.GetInstanceID());
        behaviour->SetEnabled(true);
        return behaviour;
    }

    // Runs anew in every round and overwrites the same two files. Its ASSERTs end only this
    // function, which is why the test wraps the call in ASSERT_NO_FATAL_FAILURE.
    void WriteFiles()
    {
        // Bare names, because the loads and the reference between the files resolve against the
        // current directory. Only the writing below puts m_Folder in front.
        m_PartnerPath = "partner.assets";
        m_HolderPath = "holder.assets";
        MonoScript* partnerScript = MakeScriptAsset("PartnerScript");
        MonoScript* holderScript = MakeScriptAsset("StoredFieldsScript");
        MonoScript* listScript = MakeScriptAsset("PartnerListScript");
        Transform* partnerTransform = MakeNode("Partner", nullptr, false);
        GameObject& partnerObject = partnerTransform->GetGameObject();
        MonoBehaviour* partner = AddScript(partnerObject, *partnerScript);
        auto* partnerFields = static_cast<apitest::PartnerScript*>(partner->GetInstance());
        ASSERT_NE(nullptr, partnerFields);
        partnerFields->mark = 41;
        Transform* holderTransform = MakeNode("Holder", nullptr, false);
        GameObject& holderObject = holderTransform->GetGameObject();
        MonoBehaviour* holder = AddScript(holderObject, *holderScript);
        MonoBehaviour* list = AddScript(holderObject, *listScript);
        auto* holderFields = static_cast<StoredFieldsScript*>(holder->GetInstance());
        auto* listFields = static_cast<apitest::PartnerListScript*>(list->GetInstance());
        ASSERT_NE(nullptr, holderFields);
        ASSERT_NE(nullptr, listFields);
        holderFields->partner = partnerFields;
        holderFields->count = 5;
        // The element class is PartnerScript itself, and the length is fixed at 2 when the array
        // is made.
        listFields->partners = static_cast<ManagedArrayOf<apitest::PartnerScript*>*>(
            mr::ArrayNew(mr::ClassOf<apitest::PartnerScript>(), 2));
        // The same component twice: both elements must come back as one and the same instance.
        listFields->partners->Set(0, partnerFields);
        listFields->partners->Set(1, partnerFields);

        {
            SerializedFileBuilder builder;
            const int16_t type = builder.AddScriptType(0, kPartnerScriptAsset);
            builder.AddObject(kPartnerObject, partnerObject);
            builder.AddObject(kPartnerTransform, *partnerTransform);
            builder.AddObject(kPartner, *partner, type);
            builder.AddObject(kPartnerScriptAsset, *partnerScript);
            ASSERT_TRUE(builder.WriteToFile(m_Folder + "/" + m_PartnerPath));
        }
        {
            SerializedFileBuilder builder;
            const int32_t partnerFile = builder.AddExternalReference(m_PartnerPath);
            // The partner is not added to this file, so its instance ID has to be mapped to the
            // other file's index and path ID 3. The field and both array elements are written
            // through this mapping.
            builder.MapReference(partner->GetInstanceID(), partnerFile, kPartner);
            const int16_t holderType = builder.AddScriptType(0, kHolderScriptAsset);
            const int16_t listType = builder.AddScriptType(0, kListScriptAsset);
            builder.AddObject(kHolderScriptAsset, *holderScript);
            builder.AddObject(kListScriptAsset, *listScript);
            builder.AddObject(kHolderObject, holderObject);
            builder.AddObject(kHolderTransform, *holderTransform);
            builder.AddObject(kHolder, *holder, holderType);
            builder.AddObject(kList, *list, listType);
            ASSERT_TRUE(builder.WriteToFile(m_Folder + "/" + m_HolderPath));
        }
        // Removes every original, so the load has to bring both files' objects back. Game objects
        // go before the scripts their components use.
        DestroyObjectWithChecks(&holderObject);
        DestroyObjectWithChecks(&partnerObject);
        DestroyObjectWithChecks(holderScript);
        DestroyObjectWithChecks(listScript);
        DestroyObjectWithChecks(partnerScript);
    }

    // Gives null if nothing is loaded under that ID, if the object is no MonoBehaviour or if it
    // has no managed instance. T is not checked against the instance's class, so the caller must
    // name the right one.
    template<class T>
    T* FieldsAt(const std::string& path, int64_t pathID)
    {
        auto* behaviour = dynamic_cast<MonoBehaviour*>(
            Object::IDToPointer(GetPersistentManager().GetInstanceIDFromPath(path.c_str(), pathID)));
        return behaviour != nullptr ? static_cast<T*>(behaviour->GetInstance()) : nullptr;
    }

    std::string m_PartnerPath;
    std::string m_HolderPath;
    bool m_OwnFileSystem = false;
    std::string m_PreviousDirectory;
};
}  // namespace

// The three rounds differ in when the partner is read: by reference from the holder's game object,
// by reference while the holder's whole file is read, or before the holder's file is opened at
// all.
TEST_F(ScriptingAPI_ScriptReferencesAcrossFiles, AReferenceToAComponentWhoseScriptIsReadLaterFindsItsInstance)
{
    enum class Entry
    {
        HolderThroughItsGameObject,
        HolderFileWhole,
        PartnerFileFirst,
    };
    for (Entry entry : {Entry::HolderThroughItsGameObject, Entry::HolderFileWhole, Entry::PartnerFileFirst})
    {
        SCOPED_TRACE(static_cast<int>(entry));
        ASSERT_NO_FATAL_FAILURE(WriteFiles());
        PersistentManager& manager = GetPersistentManager();
        LogCapture log;
        // The partner's file is not loaded by name here; only the references from the holder's
        // components lead to it.
        if (entry == Entry::HolderThroughItsGameObject)
            ASSERT_NE(nullptr, DereferenceInstanceID(manager.GetInstanceIDFromPath(m_HolderPath.c_str(), kHolderObject)))
                << (log.Size() ? log.Messages()[0] : "");
        // PartnerFileFirst passes through this load and the next one, HolderFileWhole only through
        // the next. In the former the partner's instance already exists when the holder's fields
        // are read.
        if (entry == Entry::PartnerFileFirst)
            ASSERT_EQ(0, manager.LoadWholeFile(m_PartnerPath.c_str()));
        if (entry != Entry::HolderThroughItsGameObject)
            ASSERT_EQ(0, manager.LoadWholeFile(m_HolderPath.c_str()));

        auto* partner = FieldsAt<apitest::PartnerScript>(m_PartnerPath, kPartner);
        auto* holder = FieldsAt<StoredFieldsScript>(m_HolderPath, kHolder);
        auto* list = FieldsAt<apitest::PartnerListScript>(m_HolderPath, kList);
        ASSERT_NE(nullptr, partner);
        ASSERT_NE(nullptr, holder);
        ASSERT_NE(nullptr, list);
        EXPECT_EQ(41, partner->mark);
        EXPECT_EQ(5, holder->count);
        EXPECT_EQ(partner, holder->partner);
        // The array and its length are asserted, not just expected, because the elements are then
        // read directly from its data.
        ASSERT_NE(nullptr, list->partners);
        ASSERT_EQ(2, list->partners->length);
        EXPECT_EQ(partner, list->partners->Data()[0]);
        EXPECT_EQ(partner, list->partners->Data()[1]);
        EXPECT_EQ(0u, GetDeferredScriptReferenceCount()) << "every kept reference was settled by the load's end";
        EXPECT_EQ(0u, log.Size()) << (log.Size() ? log.Messages()[0] : "");
        sceneloadtest::DestroyAllLoadedObjects();
        // The next round writes the same two names again, so both files are closed first. The
        // other test needs no such step, as each of its rounds has its own file.
        manager.CloseFile(m_HolderPath.c_str(), true);
        manager.CloseFile(m_PartnerPath.c_str(), true);
    }
}
