// The built-in resource catalog over a "quarn default resources" file
// written by the data builder: lookups by name and class, loading on demand,
// refusals with their error, the state before initialisation and unloading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/Loading/AsyncReadManager.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
// Shared base of the test's asset classes. It transfers nothing beyond NamedObject's own data,
// which is all the tests compare.
class BuiltinAssetBase : public NamedObject
{
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    BuiltinAssetBase(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

template<class TransferFunction>
void BuiltinAssetBase::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(BuiltinAssetBase)

class Material : public BuiltinAssetBase
{
    // The class is declared with NamedObject as its parent although the C++ base is
    // BuiltinAssetBase, so the helper base is not named as a parent in the class tree.
    QUARN_DECLARE_OBJECT_CLASS(Material, NamedObject, CLASS_Material)
public:
    Material(MemoryLabel label, ObjectCreationMode mode) : BuiltinAssetBase(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<Material>(false); }
};
class Texture : public BuiltinAssetBase
{
    QUARN_DECLARE_OBJECT_CLASS(Texture, NamedObject, CLASS_Texture)
public:
    Texture(MemoryLabel label, ObjectCreationMode mode) : BuiltinAssetBase(label, mode) {}
    // Registered as abstract: it serves only as the parent of Texture2D, for the lookup that names
    // the base class.
    static void RegisterClass() { RegisterAbstractObjectClass<Texture>(); }
};
class Texture2D : public Texture
{
    QUARN_DECLARE_OBJECT_CLASS(Texture2D, Texture, CLASS_Texture2D)
public:
    Texture2D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<Texture2D>(false); }
};
class Font : public BuiltinAssetBase
{
    QUARN_DECLARE_OBJECT_CLASS(Font, NamedObject, CLASS_Font)
public:
    Font(MemoryLabel label, ObjectCreationMode mode) : BuiltinAssetBase(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<Font>(false); }
};

// Must equal the path the catalog uses itself, or the remap in SetUp would not apply to its
// objects.
const char kCatalogPath[] = "Library/quarn default resources";
const char kArialError[] = "The resource Arial.ttf could not be loaded from the resource file!";

class Serialize_BuiltinResourceCatalog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        // The fixture's own class tables are installed before anything is registered, and TearDown
        // restores the previous ones, so these test classes do not remain behind.
        m_ClassTables.Install();
        Material::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Font::RegisterClass();
        sceneloadtest::RegisterPlayerClassTree();
        // Follows all registrations, because the ranges have to cover every class that the
        // derived-class check will meet.
        ClassRegistry::BuildDerivedRanges();

        m_PersistentManager.Create();

        m_Folder = sceneloadtest::MakeFreshFolder("quarn-builtin");
        ASSERT_FALSE(m_Folder.empty());
        WriteResourceFile();
        // The catalog's relative path is redirected to the file in the temporary folder, so the
        // tests do not depend on the working directory.
        GetPersistentManager().SetPathRemap(kCatalogPath, (m_Folder + "/quarn default resources").c_str());
    }

    void TearDown() override
    {
        // The live objects are gathered into a list first, so deleting them does not disturb the
        // search. This happens while the persistent manager and the class tables still exist.
        dynamic_array<Object*> alive(kMemTempAlloc);
        FindObjectsOfClass(CLASS_Object, alive, false);
        for (Object* object : alive)
        {
            // Objects whose instance ID is not positive are left alone.
            if (object->GetInstanceID() > 0)
                DeleteObject(object);
        }
        m_PersistentManager.Destroy();
        m_ClassTables.Restore();
        sceneloadtest::RemoveFolder(m_Folder);
    }

    // Remembers each object so that WriteResourceFile can delete them together once the file is
    // written.
    template<class T>
    T* Author(const char* name)
    {
        T* object = sceneloadtest::CreateDefaultObject<T>();
        object->SetName(name);
        m_Authored.push_back(object);
        return object;
    }

    // The three objects named "Arial.ttf", and a material where the halo
    // texture "Soft.psd" belongs.
    void WriteResourceFile()
    {
        SerializedFileBuilder builder;
        // The numbers are the local identifiers from the catalog's table; they, not the object
        // names, tie a catalog entry to an object in the file.
        builder.AddObject(10100, *Author<Material>("Font Material"));
        builder.AddObject(10102, *Author<Font>("Arial"));
        builder.AddObject(10103, *Author<Texture2D>("Font Texture"));
        // The catalog lists 10001 as a Texture2D, so this object loads but fails the class check.
        builder.AddObject(10001, *Author<Material>("not a texture"));
        ASSERT_TRUE(builder.WriteToFile(m_Folder + "/quarn default resources"));
        // With the originals gone, an object that a test gets from the catalog must have come from
        // the file.
        for (Object* object : m_Authored)
            DeleteObject(object);
        m_Authored.clear();
    }

    std::string m_Folder;

private:
    sceneloadtest::OwnClassTables m_ClassTables;
    sceneloadtest::OwnPersistentManager m_PersistentManager;
    std::vector<Object*> m_Authored;
};
}  // namespace

TEST_F(Serialize_BuiltinResourceCatalog, ArialResolvesByClassFromTheResourceFile)
{
    BuiltinResourceCatalog catalog;
    catalog.Initialize();
    ASSERT_TRUE(catalog.IsAvailable());
    // Also guards the path constant above against drifting away from the catalog's own.
    EXPECT_EQ(catalog.GetResourceFilePath(), kCatalogPath);

    struct Case
    {
        int32_t classID;
        int64_t localIdentifier;
        // The name stored in the object, which differs from the "Arial.ttf" it is looked up by:
        // the catalog's names come from its table, not from the file.
        const char* objectName;
    };
    for (const Case& c : {Case{CLASS_Material, 10100, "Font Material"}, Case{CLASS_Font, 10102, "Arial"},
                          Case{CLASS_Texture2D, 10103, "Font Texture"}})
    {
        SCOPED_TRACE(c.classID);
        // Asking the manager for the same path and identifier again must give the ID that the
        // catalog stored.
        const InstanceID expected = GetPersistentManager().GetInstanceIDFromPath(kCatalogPath, c.localIdentifier);
        EXPECT_EQ(catalog.GetInstanceID(c.classID, "Arial.ttf"), expected);
        LogCapture log;
        Object* object = catalog.GetResource(c.classID, "Arial.ttf");
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetInstanceID(), expected);
        EXPECT_EQ(object->GetClassID(), c.classID);
        EXPECT_STREQ(object->GetName(), c.objectName);
        EXPECT_TRUE(log.Messages().empty());
    }
    // Asked again: the live object, not a second load.
    EXPECT_EQ(catalog.GetResource(CLASS_Font, "Arial.ttf"), catalog.GetResource(CLASS_Font, "Arial.ttf"));
}

TEST_F(Serialize_BuiltinResourceCatalog, ClassIsPartOfTheKeyAndMismatchesAreRefused)
{
    BuiltinResourceCatalog catalog;
    catalog.Initialize();
    // Texture2D derives from Texture, but no entry is filed under Texture.
    EXPECT_EQ(catalog.GetInstanceID(CLASS_Texture, "Arial.ttf"), kInstanceIDNone);
    {
        LogCapture log;
        // The search fails on the class, so no object is loaded, but the error is reported all the
        // same.
        EXPECT_EQ(catalog.GetResource(CLASS_Texture, "Arial.ttf"), nullptr);
        EXPECT_EQ(log.Count(kArialError), 1);
        ASSERT_EQ(log.Types().size(), 1u);
        EXPECT_EQ(log.Types()[0], LogType_Error);
    }
    // The file holds a material where the catalog expects a texture.
    {
        LogCapture log;
        // Here the entry is found and its object can be loaded; the refusal comes from comparing
        // the object's real class with Texture2D.
        EXPECT_EQ(catalog.GetResource(CLASS_Texture2D, "Soft.psd"), nullptr);
        EXPECT_EQ(log.Count("The resource Soft.psd could not be loaded from the resource file!"), 1);
    }
    // Listed but absent from the file.
    {
        LogCapture log;
        // Identifier 17 was never written to the file. The catalog still has an instance ID for
        // it, and the failure shows only when the object is asked for.
        EXPECT_EQ(catalog.GetResource(CLASS_Shader, "Internal-ErrorShader.shader"), nullptr);
        EXPECT_EQ(log.Count("The resource Internal-ErrorShader.shader could not be loaded from the resource file!"), 1);
    }
    // Near misses of the name find nothing.
    EXPECT_EQ(catalog.GetInstanceID(CLASS_Font, "arial.ttf"), kInstanceIDNone);
    // One character short, this key sorts just before "Arial.ttf", so the search stops at that
    // entry and the equality check has to reject it.
    EXPECT_EQ(catalog.GetInstanceID(CLASS_Font, "Arial.tt"), kInstanceIDNone);
}

TEST_F(Serialize_BuiltinResourceCatalog, BeforeInitializeOnlyTheHaloTextureIsReported)
{
    BuiltinResourceCatalog catalog;
    EXPECT_FALSE(catalog.IsAvailable());
    LogCapture log;
    // Before Initialize an ordinary name is refused without a message.
    EXPECT_EQ(catalog.GetResource(CLASS_Font, "Arial.ttf"), nullptr);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(catalog.GetResource(CLASS_Texture2D, "Soft.psd"), nullptr);
    EXPECT_EQ(log.Count("The resource Soft.psd could not be loaded from the resource file!"), 1);
    // Counts both lookups together: the font added nothing to the log and the halo texture one
    // message.
    EXPECT_EQ(log.Messages().size(), 1u);
}

TEST_F(Serialize_BuiltinResourceCatalog, EntriesAreSortedByNameThenClass)
{
    BuiltinResourceCatalog catalog;
    catalog.Initialize();
    const std::vector<BuiltinResourceEntry>& entries = catalog.GetEntries();
    // One entry for each row of the catalog's table.
    EXPECT_EQ(entries.size(), 54u);
    for (size_t i = 1; i < entries.size(); ++i)
    {
        const int order = std::strcmp(entries[i - 1].name, entries[i].name);
        // The comparison is strict, so it also proves that no two entries share both name and
        // class. Equal names, as with "Arial.ttf", must have rising class IDs.
        EXPECT_TRUE(order < 0 || (order == 0 && entries[i - 1].classID < entries[i].classID)) << entries[i].name;
    }
    // Row 11026 comes last in the table and 12001 stands in the middle. Both must keep their own
    // instance ID after sorting.
    EXPECT_EQ(catalog.GetInstanceID(CLASS_Texture2D, "GameSkin/textfield hover.png"),
              GetPersistentManager().GetInstanceIDFromPath(kCatalogPath, 11026));
    EXPECT_EQ(catalog.GetInstanceID(CLASS_MonoScript, "GUISkin"),
              GetPersistentManager().GetInstanceIDFromPath(kCatalogPath, 12001));
}

TEST_F(Serialize_BuiltinResourceCatalog, UnloadAllDestroysLoadedObjectsAndEmptiesTheCatalog)
{
    BuiltinResourceCatalog catalog;
    catalog.Initialize();
    // Only the font is loaded, so UnloadAll also passes over entries that have no live object.
    Object* font = catalog.GetResource(CLASS_Font, "Arial.ttf");
    ASSERT_NE(font, nullptr);
    // Saved now, because the pointer is no longer valid once UnloadAll has destroyed the object.
    const InstanceID fontID = font->GetInstanceID();
    catalog.UnloadAll();
    EXPECT_EQ(Object::IDToPointer(fontID), nullptr);
    EXPECT_TRUE(catalog.GetEntries().empty());
    EXPECT_EQ(catalog.GetInstanceID(CLASS_Font, "Arial.ttf"), kInstanceIDNone);
}

TEST_F(Serialize_BuiltinResourceCatalog, GlobalCatalogExistsFromStartUp)
{
    // The fixture never creates or initialises the global catalog; the test only asks that it can
    // be reached and is the same object each time.
    EXPECT_EQ(&GetBuiltinResourceCatalog(), &GetBuiltinResourceCatalog());
}
