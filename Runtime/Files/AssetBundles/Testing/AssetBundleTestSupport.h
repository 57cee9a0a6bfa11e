// Test support for bundle loads: bundles written the way the engine reads
// them (a serialized file made by the data builder, holding an AssetBundle
// object at path ID 1 and text assets after it, packed by the archive writer
// in any block layout, or by hand into a legacy "QuarnWeb" archive), and a
// fixture with its own class tables, persistent manager and bundle cache
// folder (BundleCacheTest::Fixture).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CRC32.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/Testing/BundleCacheTestSupport.h"
#include "Runtime/Files/Testing/ArchiveTestBuilders.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace bundletest
{
    struct Asset
    {
        std::string path;  // container key, e.g. "assets/text/hello.txt"
        std::string text;
    };

    struct RawObject
    {
        int64_t pathID;
        int32_t classID;
    };

    struct BundleContents
    {
        std::string bundleName = "level-one";
        std::vector<Asset> assets;
        // Objects stored as bytes (no tree), e.g. stand-ins of other classes.
        std::vector<RawObject> raw;
        bool withBundleObject = true;
        bool typeTrees = true;
        bool scenes = false;
        // Bundles the bundle depends on.
        std::vector<std::string> dependencies;
        // Class versions the bundle says it was built with.
        std::vector<std::pair<int32_t, int32_t>> classVersions;
    };

    // The serialized file of a bundle: the AssetBundle object at path ID 1
    // (each asset's preload list is the asset itself), text assets from
    // path ID 2 on in the order given, raw objects where they say.
    inline std::string BuildBundleFile(const BundleContents& contents)
    {
        SerializedFileBuilder builder;
        builder.SetWriteTypeTrees(contents.typeTrees);
        std::vector<Object*> authored;
        AssetBundle* bundle = QUARN_NEW(AssetBundle, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
        Object::RegisterNewInstance(bundle);
        authored.push_back(bundle);
        bundle->m_AssetBundleName.Assign(contents.bundleName.c_str(), kMemString);
        for (const std::string& dependency : contents.dependencies)
        {
            bundle->m_Dependencies.emplace_back();
            bundle->m_Dependencies.back().Assign(dependency.c_str(), kMemString);
        }
        bundle->m_ClassVersionMap = contents.classVersions;
        bundle->m_IsStreamedSceneAssetBundle = contents.scenes;
        int64_t pathID = 2;
        for (const Asset& asset : contents.assets)
        {
            TextAsset* text = QUARN_NEW(TextAsset, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
            Object::RegisterNewInstance(text);
            authored.push_back(text);
            text->SetName(RemoveExtension(GetLastPathComponent(asset.path)).c_str());
            text->SetScriptText(asset.text.data(), asset.text.size());
            AssetInfo info;
            info.preloadIndex = int32_t(bundle->m_PreloadTable.size());
            info.preloadSize = 1;
            info.asset = PPtr<Object>(text);
            bundle->m_PreloadTable.push_back(info.asset);
            bundle->m_Container.emplace(asset.path, info);
            builder.AddObject(pathID++, *text);
        }
        if (!contents.assets.empty())
            bundle->m_MainAsset = bundle->m_Container.begin()->second;
        if (contents.withBundleObject)
            builder.AddObject(1, *bundle);
        const uint32_t rawBytes[2] = {0, 0};
        for (const RawObject& raw : contents.raw)
            builder.AddRawObject(raw.pathID, raw.classID, rawBytes, sizeof(rawBytes));
        std::vector<uint8_t> bytes;
        const bool written = builder.Write(bytes);
        for (Object* object : authored)
            DeleteObject(object);
        return written ? std::string(bytes.begin(), bytes.end()) : std::string();
    }

    // The CRC-32 of an archive file's whole uncompressed data stream (what
    // a load with an expected CRC compares); 0 when it cannot be read.
    inline uint32_t ArchiveStreamCrc(const std::string& path)
    {
        ArchiveStorageReader* reader = QUARN_NEW(ArchiveStorageReader, kMemFile)();
        uint32_t crc = CRC32Begin();
        const bool opened = reader->Open(path.c_str(), 0) == 0;
        bool ok = opened;
        std::vector<uint8_t> buffer(65536);
        for (uint64_t position = 0; ok && position < reader->GetStreamSize();)
        {
            uint64_t read = 0;
            ok = reader->Read(position, buffer.size(), buffer.data(), &read) && read > 0;
            crc = CRC32Update(crc, buffer.data(), size_t(read));
            position += read;
        }
        if (opened)
            reader->ReleaseFile();
        reader->Release(kMemFile);
        return ok ? CRC32End(crc) : 0;
    }

    inline std::string ReadWholeFile(const std::string& path)
    {
        std::string text;
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            return text;
        char buffer[65536];
        size_t read;
        while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            text.append(buffer, read);
        std::fclose(file);
        return text;
    }

    // Own class tables (EditorExtension, NamedObject, TextAsset and the
    // player's description of Shader and MonoScript), own persistent manager,
    // a bundle cache below the fixture's folder.
    class Fixture : public BundleCacheTest::Fixture
    {
    protected:
        void SetUp() override
        {
            BundleCacheTest::Fixture::SetUp();
            basetest::EnsureObjectCore();
            m_Tables.Install();
            RegisterClassFromPlayerTable(CLASS_EditorExtension);
            RegisterClassFromPlayerTable(CLASS_NamedObject);
            TextAsset::RegisterClass();
            RegisterClassFromPlayerTable(CLASS_Shader);
            RegisterClassFromPlayerTable(CLASS_MonoScript);
            ClassRegistry::BuildDerivedRanges();
            m_Persistent.Create();
            DestroyCachingManager();
        }

        void TearDown() override
        {
            UnloadAll();
            DestroyCachingManager();
            sceneloadtest::DestroyAllLoadedObjects();
            m_Persistent.Destroy();
            DestroyAssetBundleFileSystem();
            m_Tables.Restore();
            BundleCacheTest::Fixture::TearDown();
        }

        // Writes a bundle archive to a file of the fixture's folder.
        std::string WriteBundle(const std::string& name, const archivebuild::Layout& layout,
                                const archivebuild::Files& files)
        {
            const std::string path = Path(name);
            EXPECT_TRUE(archivebuild::WriteArchive(path, layout, files));
            return path;
        }

        // Runs what the preload manager runs on the main thread.
        static void Integrate(AssetBundleLoadFromAsyncOperation& operation) { operation.IntegrateMainThread(); }

        // The registered bundle of a finished operation (remembered for
        // unloading at tear-down).
        AssetBundle* BundleOf(AssetBundleLoadFromAsyncOperation& operation)
        {
            AssetBundle* bundle = dynamic_cast<AssetBundle*>(Object::IDToPointer(operation.GetAssetBundleInstanceID()));
            if (bundle != nullptr)
                m_Loaded.push_back(bundle->GetInstanceID());
            return bundle;
        }

        // The text of the asset the bundle names so, or "<missing>".
        static std::string TextOf(const AssetBundle& bundle, const std::string& name)
        {
            const auto found = bundle.GetNameIndex().find(name);
            if (found == bundle.GetNameIndex().end())
                return "<missing>";
            TextAsset* text = dynamic_cast<TextAsset*>(found->second.asset.Dereference());
            return text != nullptr ? std::string(text->GetScriptBytes(), text->GetScriptSize()) : "<not text>";
        }

        void UnloadAll()
        {
            for (InstanceID id : m_Loaded)
            {
                if (AssetBundle* bundle = dynamic_cast<AssetBundle*>(Object::IDToPointer(id)))
                    bundle->Unload(true);
            }
            m_Loaded.clear();
        }

        // Both references a new operation holds.
        static void ReleaseOperation(AssetBundleLoadFromAsyncOperation* operation)
        {
            operation->Release();
            operation->Release();
        }

        std::vector<InstanceID> m_Loaded;

    private:
        sceneloadtest::OwnClassTables m_Tables;
        sceneloadtest::OwnPersistentManager m_Persistent;
    };
}  // namespace bundletest
