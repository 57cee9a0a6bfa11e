// The sample Data as the player reads it: the SampleData program (beside
// this test program) writes a bundle with loose files, and the global
// managers and the first picture's objects of "level0" are loaded back from
// it through the persistent manager, in the engine this test program starts
// (graphics included: textures upload and shaders build as they load).
// Everything loaded is destroyed and the files closed again afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Kits/Audio/AudioKitHooks.h"
#include "Tools/DataBuilder/BuiltinShaders.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"
#include "Tools/GIBake/GIBake.h"
#include "Tools/SampleData/LightVolumeMeshes.h"
#include "Tools/SampleData/SampleGINook.h"
#include "Tools/SampleData/SampleFirstStage.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Clips/MuscleClip.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/ClipBindingSet.h"
#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Animation/Evaluation/AvatarConstant.h"
#include "Runtime/Animation/Evaluation/ClipSampling.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Player/Services/BuildSettings.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/ScreenSpaceShadows.h"
#include "Runtime/Camera/RenderLoops/Flares.h"
#include "Runtime/Camera/RenderLoops/Projector.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/Files/LocalFileSystemiPhone.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Lights/Light.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Lighting/Lights/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/MeshFilter.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Tools/SampleData/SampleScenery.h"
#include "Runtime/Particles/ClampVelocityModule.h"
#include "Runtime/Particles/ColorModules.h"
#include "Runtime/Particles/ForceModules.h"
#include "Runtime/Particles/InheritVelocityModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/RotationModules.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/WindZone/WindZone.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Services/PlayerSettings.h"
#include "Runtime/Player/Services/QualitySettings.h"
#include "Runtime/Camera/RenderLoops/ReflectionProbe.h"
#include "Runtime/Meshes/Renderer/SkinnedMeshRenderer.h"
#include "Tools/SampleData/SampleRenderCorner.h"
#include "Tools/SampleData/SampleShadowCorner.h"
#include "Tools/SampleData/SampleTintNook.h"
#include "Tools/SampleData/SampleSkinnedStrip.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/SampleData/SampleLitScene.h"
#include "Tools/SampleData/SampleEmbers.h"
#include "Tools/SampleData/SampleShards.h"
#include "Tools/SampleData/SampleSparks.h"
#include "Tools/SampleData/Testing/PlayerHarnessTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ScriptingAPI/ParticleSystemBindings.h"
#include "Runtime/Player/Services/TimeManager.h"
#include "Tools/SampleData/SampleWind.h"
#include "Kits/Skeleton/SkeletonAnimationState.h"
#include "Kits/Skeleton/SkeletonData.h"
#include "Kits/Skeleton/SkeletonPose.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Tools/SampleData/SampleShaders.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Textures/Substance/ProceduralMaterial.h"
#include "Runtime/Textures/Substance/ProceduralTexture.h"
#include "Tools/SampleData/SampleProcedural.h"
#include "Runtime/Textures/Substance/SubstanceProcessingSystem.h"
#include "Kits/Substance/Testing/SubstanceKitTestSupport.h"
#include "Tools/SampleData/SampleGameDocuments.h"

namespace
{
// These names serve three loops: TearDown collects the loaded objects of each file, then closes
// each file, and the byte comparison test reads each one from two bundles. They are relative to
// the bundle's Data folder, which SetUp makes the current directory, so the same string works as
// the persistent manager's file name and as the last part of a path on disk.
const char* const kWrittenFiles[] = {"globalgamemanagers", "globalgamemanagers.assets", "level0",
                                     "sharedassets0.assets", "level1", "sharedassets1.assets",
                                     "quarn default resources"};

// The folder of the running binary, so that the SampleData program is found beside it wherever the
// test was started from. It asks the system and not the current directory, because SetUp moves the
// current directory into the bundle and the repeated write of a later test builds its command
// after that move.
std::string ProgramFolder()
{
    char buffer[4096];
    // readlink returns the number of bytes and adds no terminating zero, so the count is what
    // gives the string its end below. One byte of the buffer is left out of the size passed in.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    // A failure gives -1. The dot then makes the command look for the program in the current
    // directory, so the failure shows up as a failed command and not here.
    if (length <= 0)
        return ".";
    const std::string path(buffer, static_cast<size_t>(length));
    // Cuts at the last slash: a binary at /build/tests/DataTests gives /build/tests, without a
    // slash at the end, which is why the callers add "/SampleData" with its own slash.
    return path.substr(0, path.rfind('/'));
}

// Each test gets a bundle of its own: SetUp runs the SampleData program into a fresh temporary
// folder and enters its Data folder, the Load helpers read from it, and TearDown destroys what was
// loaded. The current directory, the persistent manager and the global texture settings belong to
// the whole process, so the tests depend on TearDown putting them back before the next SetUp.
class SampleData_WrittenData : public ::testing::Test
{
protected:
    // The steps are ordered so that TearDown can tell how far they got: m_Folder is filled once
    // the folder exists, and m_DirectorySet once the current directory has moved. An ASSERT or a
    // skip leaves this method at that point, the test body is then not run, and TearDown still is.
    void SetUp() override
    {
        // A skip here happens before the folder is made, so TearDown finds m_Folder empty and
        // m_DirectorySet false and has nothing to undo.
        if (!IsEngineGraphicsInitialized() || !HasGfxDevice())
            GTEST_SKIP() << "the engine of this test program did not start with graphics";
        // mkdtemp writes the six X characters over with the name it chose, so the pattern has to
        // be a writable array and not a pointer to a literal. It also creates the folder, which is
        // why two runs at the same time do not share one.
        char pattern[] = "/tmp/quarn-sampledata-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        // The paths are put in single quotes for the shell, so spaces in the program's folder are
        // harmless. Both output streams go to log.txt in the temporary folder, outside the bundle,
        // so the log is not among the written Data files.
        const std::string command =
            "'" + ProgramFolder() + "/SampleData' '" + m_Folder + "/bundle' >'" + m_Folder + "/log.txt' 2>&1";
        // The result is 0 when the shell ran and the program ended with 0. Otherwise the test ends
        // here with the command in its message, and TearDown merely removes the folder, since the
        // directory has not been changed yet.
        ASSERT_EQ(0, std::system(command.c_str())) << command;
        // The player reads its Data folder as the current directory.
        SetCurrentDirectoryPath((m_Folder + "/bundle/Data").c_str());
        // From here on TearDown destroys the loaded objects, closes the files and leaves the
        // directory. It also writes the two texture settings back, so they have to be read below
        // before a test loads anything; no step between this line and them can leave the method.
        m_DirectorySet = true;
        // The sample's quality settings, once loaded, apply their texture
        // settings to the whole process; they are put back afterwards.
        m_MipReduction = Texture::GetGlobalMipReduction();
        m_AnisotropicMode = Texture::GetAnisotropicMode();
    }

    // The order matters: the ids are collected while the files are still open, then the objects
    // go, then the files are closed, then the process leaves the directory and gets its texture
    // settings back, and the folder is removed last. Leaving the Data folder before removing it
    // keeps the process from standing in a deleted directory.
    void TearDown() override
    {
        PersistentManager& manager = GetPersistentManager();
        if (m_DirectorySet)
        {
            // The ids are gathered from all the files before the first object is destroyed, so the
            // two loops below walk a fixed list. They are ids and not pointers because destroying
            // one object can take others in the list with it.
            std::set<InstanceID> loaded;
            for (const char* file : kWrittenFiles)
                manager.GetLoadedInstanceIDsOfFile(file, loaded);
            for (InstanceID id : loaded)
            {
                // This pass destroys whole hierarchies from their roots: an object with a parent
                // is left for its root to take along. The pointer is looked up afresh for each id,
                // as an earlier turn may already have destroyed the object; the cast of a null
                // pointer is null and the entry is passed over.
                GameObject* gameObject = dynamic_cast<GameObject*>(Object::IDToPointer(id));
                if (gameObject != nullptr && gameObject->QueryComponent<Transform>() != nullptr &&
                    gameObject->QueryComponent<Transform>()->GetParent() == nullptr)
                    DestroyGameObjectHierarchy(*gameObject);
            }
            // The second pass takes what has no hierarchy, such as materials, textures, meshes and
            // the managers. Ids whose objects went with a root give null here and are skipped, so
            // nothing is deleted twice.
            for (InstanceID id : loaded)
            {
                if (Object* object = Object::IDToPointer(id))
                    DeleteObject(object);
            }
            for (const char* file : kWrittenFiles)
                manager.CloseFile(file, true);
            ResetCurrentDirectory();
            Texture::SetAnisotropicMode(m_AnisotropicMode, false);
            Texture::SetGlobalMipReduction(m_MipReduction, true);
        }
        if (!m_Folder.empty())
        {
            // With the error code the removal reports a failure instead of throwing, and the code
            // is not looked at: a folder left behind does not fail a test that has passed.
            std::error_code error;
            std::filesystem::remove_all(m_Folder, error);
        }
    }

    // Two steps: the manager turns the file name and the object's id in that file into an instance
    // id of this process, and dereferencing a pointer with that id brings the object in. The tests
    // check the result against null before they use it.
    template<class T>
    T* Load(const char* file, int64_t pathID)
    {
        return PPtr<T>::FromInstanceID(GetPersistentManager().GetInstanceIDFromPath(file, pathID)).Dereference();
    }

    // The objects of that class in the file, loaded.
    template<class T>
    std::vector<T*> LoadAllOf(const char* file)
    {
        // Two arrays side by side: entry i of both describes the same object of the file, its id
        // there and its class. They come from the temporary allocator and live for this call only.
        dynamic_array<int64_t> pathIDs(kMemTempAlloc);
        dynamic_array<int32_t> classIDs(kMemTempAlloc);
        GetPersistentManager().GetAllPathIDsAndClassIDs(file, pathIDs, classIDs);
        std::vector<T*> found;
        for (size_t i = 0; i < pathIDs.size(); ++i)
        {
            // The class has to be exactly T's, so an object of a class derived from T with an id
            // of its own is left out. The procedural materials are an example: they are drawn
            // through Material pointers, but are asked for as ProceduralMaterial.
            if (classIDs[i] != T::kClassID)
                continue;
            // An object that does not load is dropped and not returned as null. The callers'
            // checks on the size therefore count objects that did load, and they may use the
            // pointers without testing them one by one. The order is the one in which the manager
            // lists the file's objects, which is why the tests mostly search by name.
            if (T* object = Load<T>(file, pathIDs[i]))
                found.push_back(object);
        }
        return found;
    }

    // The managers stand at the start of the file in the order of the context's indices. File ids
    // begin at 1 and the indices at 0, so the manager of index 0 is object 1 and that of index 5
    // is object 6.
    template<class T>
    T* Manager(int index)
    {
        return Load<T>("globalgamemanagers", static_cast<int64_t>(index) + 1);
    }

    // Empty until mkdtemp has succeeded; TearDown takes an empty string to mean that there is no
    // folder to remove.
    std::string m_Folder;
    // True once the current directory is the bundle's Data folder. It also guards the two saved
    // values below, which hold real settings only from then on.
    bool m_DirectorySet = false;
    int m_MipReduction = 0;
    int m_AnisotropicMode = 0;
};

TEST_F(SampleData_WrittenData, TheGlobalManagersLoadWithTheSampleSettings)
{
    PlayerSettings* player = Manager<PlayerSettings>(ManagerContext::kPlayerSettings);
    ASSERT_NE(nullptr, player);
    // The 128 pixels return in the tests of level0's insets: those are measured from the bottom of
    // the screen, so an inset with its top t pixels below the upper edge and a height of s is
    // expected at y = 128 - t - s.
    EXPECT_EQ(128, player->defaultScreenWidth);
    EXPECT_EQ(128, player->defaultScreenHeight);
    EXPECT_EQ(0, player->m_ActiveColorSpace);
    EXPECT_EQ(1, player->m_RenderingPath);

    QualitySettings* quality = Manager<QualitySettings>(ManagerContext::kQualitySettings);
    ASSERT_NE(nullptr, quality);
    // With a single quality level in the list, the current level read below can be no other one.
    // It is an ASSERT because GetCurrent would have nothing to return for an empty list.
    ASSERT_EQ(1u, quality->m_QualitySettings.size());
    EXPECT_EQ(2, quality->GetCurrent().shadows);
    EXPECT_EQ(20.0f, quality->GetCurrent().shadowDistance);
    EXPECT_TRUE(quality->GetCurrent().realtimeReflectionProbes);

    TagManager* tags = Manager<TagManager>(ManagerContext::kTagManager);
    ASSERT_NE(nullptr, tags);
    // The first line finds the id from the layer's name, the second asks whether that id is one
    // the tag manager knows, so an id that merely came out as 0 is not enough.
    EXPECT_EQ(0u, tags->GetSortingLayerUniqueIDFromName("Default"));
    EXPECT_TRUE(tags->IsSortingLayerUniqueIDValid(0));

    // The sprites' default material, with its shader, from the managers'
    // assets; the name map finds that shader and the GUI texture's.
    GraphicsSettings* graphics = Manager<GraphicsSettings>(ManagerContext::kGraphicsSettings);
    ASSERT_NE(nullptr, graphics);
    // The settings hold an instance id, not a pointer, so the material is reached through a PPtr.
    // Its shader is then taken from the material itself and serves as the reference the name map
    // is compared with.
    Material* material = PPtr<Material>::FromInstanceID(graphics->GetDefaultSpriteMaterial(0)).Dereference();
    ASSERT_NE(nullptr, material);
    Shader* spriteShader = material->GetShader();
    ASSERT_NE(nullptr, spriteShader);
    ScriptMapper* mapper = Manager<ScriptMapper>(ManagerContext::kScriptMapper);
    ASSERT_NE(nullptr, mapper);
    // The comparison is of pointers: the name map has to lead to the very object the material
    // uses. A second copy of the shader under the same name would fail here. The built-in shaders
    // below are checked the same way, once through the graphics settings and once by name.
    EXPECT_EQ(spriteShader, mapper->GetShaders().FindShader(spriteShader->GetName()));
    Shader* guiShader = mapper->GetShaders().FindShader("Hidden/Internal-GUITexture");
    ASSERT_NE(nullptr, guiShader);
    EXPECT_TRUE(guiShader->IsSupported());
    // The depth-normals texture's shader: the graphics settings name it,
    // the name map finds it, and it runs here.
    const BuiltinShaderSettings& depthNormals = graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
    // The five built-in shader entries checked in this test all have mode 1 and a shader
    // reference. The reference is followed first and asserted, because comparing two null
    // pointers, one from the settings and one from the name map, would otherwise pass.
    EXPECT_EQ(1, depthNormals.m_Mode);
    Shader* depthNormalsShader = PPtr<Shader>::FromInstanceID(depthNormals.m_Shader.instanceID).Dereference();
    ASSERT_NE(nullptr, depthNormalsShader);
    EXPECT_EQ(depthNormalsShader, mapper->GetShaders().FindShader("Hidden/Internal-DepthNormalsTexture"));
    EXPECT_TRUE(depthNormalsShader->IsSupported());
    EXPECT_TRUE(spriteShader->IsSupported());
    // Deferred shading's shader of the graphics settings (two passes), and
    // the two it looks up by name.
    const BuiltinShaderSettings& deferred = graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferredShading);
    EXPECT_EQ(1, deferred.m_Mode);
    Shader* deferredShader = PPtr<Shader>::FromInstanceID(deferred.m_Shader.instanceID).Dereference();
    ASSERT_NE(nullptr, deferredShader);
    EXPECT_EQ(deferredShader, mapper->GetShaders().FindShader("Hidden/Internal-DeferredShading"));
    // The pass count lies three steps down: the shader, its runtime form, and the subshader chosen
    // for this device. Either of the last two may be null, so both are asserted before the chain
    // is followed to the count.
    ASSERT_NE(nullptr, deferredShader->GetRuntimeShader());
    ASSERT_NE(nullptr, deferredShader->GetRuntimeShader()->GetActiveSubShader());
    EXPECT_EQ(2, deferredShader->GetRuntimeShader()->GetActiveSubShader()->GetPassCount());
    // These two are searched for by name alone, and the name is added to the message since the
    // loop would not otherwise tell which of them is absent.
    for (const char* name : {"Hidden/Internal-StencilWrite", "Hidden/Internal-CombineDepthNormals"})
        EXPECT_NE(nullptr, mapper->GetShaders().FindShader(name)) << name;
    // Its reflections shader (two passes: the reflections, their addition).
    const BuiltinShaderSettings& reflections = graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections);
    EXPECT_EQ(1, reflections.m_Mode);
    Shader* reflectionsShader = PPtr<Shader>::FromInstanceID(reflections.m_Shader.instanceID).Dereference();
    ASSERT_NE(nullptr, reflectionsShader);
    EXPECT_EQ(reflectionsShader, mapper->GetShaders().FindShader("Hidden/Internal-DeferredReflections"));
    ASSERT_NE(nullptr, reflectionsShader->GetRuntimeShader());
    ASSERT_NE(nullptr, reflectionsShader->GetRuntimeShader()->GetActiveSubShader());
    EXPECT_EQ(2, reflectionsShader->GetRuntimeShader()->GetActiveSubShader()->GetPassCount());
    // Legacy deferred lighting's shader (two passes: low and high dynamic
    // range).
    const BuiltinShaderSettings& legacy = graphics->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferredLighting);
    EXPECT_EQ(1, legacy.m_Mode);
    Shader* legacyShader = PPtr<Shader>::FromInstanceID(legacy.m_Shader.instanceID).Dereference();
    ASSERT_NE(nullptr, legacyShader);
    EXPECT_EQ(legacyShader, mapper->GetShaders().FindShader("Hidden/Internal-PrePassLighting"));
    ASSERT_NE(nullptr, legacyShader->GetRuntimeShader());
    ASSERT_NE(nullptr, legacyShader->GetRuntimeShader()->GetActiveSubShader());
    EXPECT_EQ(2, legacyShader->GetRuntimeShader()->GetActiveSubShader()->GetPassCount());
    // The screen-space shadow collector, its soft filter the second
    // subshader, and cascaded shadow maps on every tier.
    const BuiltinShaderSettings& collector = graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
    EXPECT_EQ(1, collector.m_Mode);
    Shader* collectorShader = PPtr<Shader>::FromInstanceID(collector.m_Shader.instanceID).Dereference();
    ASSERT_NE(nullptr, collectorShader);
    EXPECT_EQ(collectorShader, mapper->GetShaders().FindShader("Hidden/Internal-ScreenSpaceShadows"));
    EXPECT_TRUE(collectorShader->IsSupported());
    // The result is an index counted from zero, so 1 means the second subshader. The shader has
    // been asserted above, as it is passed by reference here.
    EXPECT_EQ(1, ChooseScreenSpaceShadowSubShader(*collectorShader, true));
    for (int tier = 0; tier < 3; ++tier)
        EXPECT_TRUE(graphics->UsesCascadedShadowMaps(tier)) << tier;
}

TEST_F(SampleData_WrittenData, TheStartupMethodTableListsTheSampleGamesMethods)
{
    RuntimeInitializeOnLoadManager* startup =
        Manager<RuntimeInitializeOnLoadManager>(ManagerContext::kRuntimeInitializeOnLoadManager);
    // The table is checked from the outside in: first its indices as a whole, then how many
    // methods each moment of the start has, then the methods, and last the class, assembly and
    // namespace the first of them leads to.
    ASSERT_NE(nullptr, startup);
    EXPECT_EQ(0u, startup->ValidateIndices());
    // These two counts are ASSERTs because entry 0 of both lists is fetched below. The two lists
    // after them are expected to be empty and are not read any further, so a plain EXPECT does for
    // them.
    ASSERT_EQ(1u, startup->GetExecutionOrderCount(RuntimeInitializeOnLoadManager::kBeforeMethods));
    ASSERT_EQ(1u, startup->GetExecutionOrderCount(RuntimeInitializeOnLoadManager::kAfterMethods));
    EXPECT_EQ(0u, startup->GetExecutionOrderCount(RuntimeInitializeOnLoadManager::kBeforeQuarnMethods));
    EXPECT_EQ(0u, startup->GetExecutionOrderCount(RuntimeInitializeOnLoadManager::kAfterQuarnMethods));
    const RuntimeInitializeOnLoadManager::ClassMethodInfo* before =
        startup->GetExecutionOrderMethod(RuntimeInitializeOnLoadManager::kBeforeMethods, 0);
    const RuntimeInitializeOnLoadManager::ClassMethodInfo* after =
        startup->GetExecutionOrderMethod(RuntimeInitializeOnLoadManager::kAfterMethods, 0);
    ASSERT_NE(nullptr, before);
    ASSERT_NE(nullptr, after);
    EXPECT_EQ("BeforeFirstScene", before->m_MethodName);
    EXPECT_EQ("AfterFirstScene", after->m_MethodName);
    // The method record leads to its class record, and the class record to the names of its
    // assembly and namespace. The class is asserted before it is passed on by reference.
    const RuntimeInitializeOnLoadManager::ClassInfo* klass = startup->GetClassOfMethod(*before);
    ASSERT_NE(nullptr, klass);
    EXPECT_EQ("SampleStartup", klass->m_ClassName);
    EXPECT_STREQ("SampleGame.dll", startup->GetClassAssemblyName(*klass));
    EXPECT_STREQ("", startup->GetClassNamespaceName(*klass));
}

// The chime of the resources reads its sample bank from the resource file
// beside the assets when it loads, and plays on the recording output; the
// front scenes' three effects are clips of their own, each as long as its
// tone, in the same file.
TEST_F(SampleData_WrittenData, TheResourcesHoldTheChimeAudioClipThatPlays)
{
    // The kit reads only inside the player's Data folder: the written
    // bundle's, for this test.
    ASSERT_FALSE(AreLocalFileSystemShellServicesInstalled());
    // The callback below is a lambda that captures nothing, as it has to become a plain function
    // pointer, so the path has to lie where it can be reached without the fixture. Being static,
    // the string also outlives the call, and the pointer from c_str stays valid for as long as the
    // services are installed.
    static std::string s_Bundle;
    s_Bundle = m_Folder + "/bundle";
    // The services are installed by the constructor and cleared by the destructor, so they are
    // gone again on whichever way the test ends, a failed ASSERT included. Without that, the check
    // above would fail in the next test that needs the services free.
    struct BundleFolder
    {
        BundleFolder()
        {
            SetLocalFileSystemShellServices(
                LocalFileSystemShellServices{[]() -> const char* { return s_Bundle.c_str(); }, nullptr, nullptr});
        }
        ~BundleFolder() { ClearLocalFileSystemShellServices(); }
    } bundleFolder;
    // The output in use is remembered and the recording one set before the audio manager is
    // loaded, since the manager starts the sound system with the output that is set at that time.
    // The old value goes back at the very end, after the sound system has been closed.
    const FMOD_OUTPUTTYPE previousOutput = AudioKitGetPlatformOutput();
    AudioKitSetPlatformOutput(FMOD_OUTPUTTYPE_RECORDING);
    Object* previousManager = GetManagerContext().GetManager(ManagerContext::kAudioManager);
    AudioManager* audio = Manager<AudioManager>(ManagerContext::kAudioManager);
    ASSERT_NE(nullptr, audio);
    // The loaded manager takes the place of the context's own one before the clips are loaded. The
    // previous pointer was read before the load, so it is the one the process had when the test
    // began.
    GetManagerContext().SetManager(ManagerContext::kAudioManager, audio);
    // The manager may already have started while it was loaded. The question keeps it from being
    // started twice, and the ASSERT after it makes sure that there is a running sound system by
    // the time the clips load.
    if (!audio->IsRunning())
        audio->AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_TRUE(audio->IsRunning());
    // The sample's clips are at the rate the manager mixes at.
    EXPECT_EQ(44100, audio->GetSettings().sampleRate);
    const std::vector<AudioClip*> clips = LoadAllOf<AudioClip>("globalgamemanagers.assets");
    ASSERT_EQ(5u, clips.size());
    // Returns the first clip of that name, or null. The names are compared as text, not as
    // pointers, and the callers assert the result before they use it.
    const auto named = [&clips](const char* name) -> AudioClip* {
        for (AudioClip* clip : clips)
            if (std::strcmp(clip->GetName(), name) == 0)
                return clip;
        return nullptr;
    };
    AudioClip* chime = named("Chime");
    AudioClip* loop = named("LevelLoop");
    ASSERT_NE(nullptr, chime);
    ASSERT_NE(nullptr, loop);
    const struct
    {
        const char* name;
        // The lengths are in frames at 44100 a second, worked out in whole numbers with the
        // product first: 44100 * 3 / 10 is 13230 frames, or 0.3 s, 44100 / 20 is 2205, or 0.05 s,
        // and 44100 / 5 is 8820, or 0.2 s.
        unsigned int frames;
    } effects[] = {{"GameStart", 44100u * 3 / 10}, {"ButtonClick", 44100u / 20}, {"LevelStart", 44100u / 5}};
    for (const auto& effect : effects)
    {
        AudioClip* clip = named(effect.name);
        ASSERT_NE(nullptr, clip) << effect.name;
        EXPECT_EQ(effect.frames, clip->GetSoundHandle().GetLengthPCM()) << effect.name;
        EXPECT_EQ(0, clip->GetCompressionFormat()) << effect.name;
    }
    // What the five clips have in common: the one resource file, two channels, and being loaded at
    // once. The load state is read without any waiting, so the samples have to be there when the
    // load of the clip returns.
    for (AudioClip* clip : clips)
    {
        EXPECT_STREQ("sharedassets0.resource", clip->m_Resource.m_Source.c_str()) << clip->GetName();
        EXPECT_EQ(SoundHandleAPI::kLoadStateLoaded, clip->GetLoadState()) << clip->GetName();
        EXPECT_EQ(2, clip->m_Channels) << clip->GetName();
    }
    // Half a second is 22050 frames and two seconds are 88200. The loop is also the one clip here
    // checked for compression format 1, while the three effects have 0.
    EXPECT_EQ(44100u / 2, chime->GetSoundHandle().GetLengthPCM());
    EXPECT_EQ(44100u * 2, loop->GetSoundHandle().GetLengthPCM());
    EXPECT_EQ(1, loop->GetCompressionFormat());
    SoundChannel channel = chime->CreateChannel(false, 0);
    ASSERT_TRUE(channel.IsValid());
    FMOD::System* system = audio->GetFMODSystem();
    // The channel already plays when the kept frames are cleared, so the peak below comes from the
    // frames rendered next and from nothing before them. 4096 frames are about 93 ms, well inside
    // the chime's half second, so the sound does not run out within them.
    AudioKitClearKeptFrames(system);
    ASSERT_EQ(FMOD_OK, AudioKitRenderFrames(system, 4096));
    const float* samples = nullptr;
    unsigned int frames = 0;
    int channels = 0;
    ASSERT_EQ(FMOD_OK, AudioKitGetKeptFrames(system, &samples, &frames, &channels));
    // The samples are interleaved, so there are frames times channels values to look at. The
    // absolute value counts swings to both sides, and the bound of 0.1 only tells a sound from
    // silence; it says nothing about the exact loudness.
    float peak = 0.0f;
    for (unsigned int i = 0; i < frames * static_cast<unsigned int>(channels); ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    EXPECT_GT(peak, 0.1f);
    // The other clips go first and the chime last, because its channel is still open. Deleting the
    // chime has to end that channel, which the line after it checks through the channel's own
    // handle.
    for (AudioClip* clip : clips)
        if (clip != chime)
            DeleteObject(clip);
    DeleteObject(chime);
    EXPECT_FALSE(channel.IsValid());
    // The sound system is closed while this manager is still the context's one; then the previous
    // manager is put back, and then the previous output. Closing it after the exchange would leave
    // the sound system running with the wrong manager in the context.
    audio->CloseFMOD();
    GetManagerContext().SetManager(ManagerContext::kAudioManager, previousManager);
    AudioKitSetPlatformOutput(previousOutput);
}

TEST_F(SampleData_WrittenData, TheResourcesHoldTheHopClipWithItsMuscleClip)
{
    // The sum of the message: 1 hop, 2 for the panel, 1 bend, 1 marker, 3 for the carrier, 8 for
    // the sprite form and 2 for the hints make 18. A clip added to the resources changes this
    // number and the text beside it.
    const std::vector<AnimationClip*> clips = LoadAllOf<AnimationClip>("globalgamemanagers.assets");
    ASSERT_EQ(18u, clips.size()) << "the hop, the information panel's two clips, the skinned strip's bend, the tap marker's, "
                                    "the hero carrier's three, the hero's sprite form's eight and the tutorial hints' two";
    // Gives the first clip of that name or null. Names are turned into strings so that the text is
    // compared and not the address.
    const auto named = [&clips](const char* name) -> AnimationClip* {
        for (AnimationClip* clip : clips)
            if (std::string(clip->GetName()) == name)
                return clip;
        return nullptr;
    };
    // The panel's arrival clip posts event B through its one event, the
    // panel's cue clip has none.
    AnimationClip* arrive = named("InfoPanelArrive");
    ASSERT_NE(nullptr, arrive);
    // The count is asserted before the event is read by index. The time is compared exactly, not
    // within a tolerance, so the file has to hold the very float that 0.3f stands for.
    ASSERT_EQ(1u, arrive->m_Events.size());
    EXPECT_EQ(0.3f, arrive->m_Events[0].time);
    EXPECT_STREQ("Send", arrive->m_Events[0].functionName.c_str());
    EXPECT_STREQ("SequenceEventB", arrive->m_Events[0].data.c_str());
    ASSERT_NE(nullptr, named("InfoPanelCue"));
    EXPECT_TRUE(named("InfoPanelCue")->m_Events.empty());
    // The tap marker's clip scales the marker itself (the root) only.
    AnimationClip* marker = named("TapMarkerShow");
    ASSERT_NE(nullptr, marker);
    ASSERT_EQ(1u, marker->m_ScaleCurves.size());
    EXPECT_STREQ("", marker->m_ScaleCurves[0].path.c_str());
    EXPECT_TRUE(marker->m_PositionCurves.empty());
    EXPECT_TRUE(marker->m_Events.empty());
    // The hero carrier's take and return clips call its drop and release by
    // name at 0.4 s; its idle clip calls nothing.
    const struct
    {
        const char* clip;
        const char* function;
    } carrier[] = {{"CarryTake", "Drop"}, {"CarryReturn", "Release"}};
    // The loop joins each clip to the function its event calls. The clip's name is added to the
    // messages, since both turns run through the same lines and would not be told apart by the
    // line number.
    for (const auto& c : carrier)
    {
        AnimationClip* clip = named(c.clip);
        ASSERT_NE(nullptr, clip) << c.clip;
        ASSERT_EQ(1u, clip->m_Events.size()) << c.clip;
        EXPECT_EQ(0.4f, clip->m_Events[0].time) << c.clip;
        EXPECT_STREQ(c.function, clip->m_Events[0].functionName.c_str()) << c.clip;
    }
    ASSERT_NE(nullptr, named("CarryIdle"));
    EXPECT_TRUE(named("CarryIdle")->m_Events.empty());
    // The hero's sprite form: one clip per state it plays; only the turn's
    // calls the form's return to idle by name, at 0.3 s.
    for (const char* name : {"Idle", "Walk", "Turn", "PoseA", "PoseB", "PoseEnd", "PoseC", "PoseCEnd"})
    {
        AnimationClip* clip = named(name);
        ASSERT_NE(nullptr, clip) << name;
        // Seven of the eight clips have no event and are done after that check; the turn alone
        // goes on to the lines below, where its event is read by index.
        if (std::string(name) != "Turn")
        {
            EXPECT_TRUE(clip->m_Events.empty()) << name;
            continue;
        }
        ASSERT_EQ(1u, clip->m_Events.size());
        EXPECT_EQ(0.3f, clip->m_Events[0].time);
        EXPECT_STREQ("ReturnToIdle", clip->m_Events[0].functionName.c_str());
    }
    AnimationClip* hop = named("Hop");
    ASSERT_NE(nullptr, hop);
    // The hop moves one object and switches one sprite. The position curve names its target by the
    // path from the animated object, "HopSprite", which is the name of the hopper's child in
    // level0; renaming that child would leave the curve without a target.
    ASSERT_EQ(1u, hop->m_PositionCurves.size());
    EXPECT_STREQ("HopSprite", hop->m_PositionCurves[0].path.c_str());
    ASSERT_EQ(1u, hop->m_PPtrCurves.size());
    EXPECT_STREQ("m_Sprite", hop->m_PPtrCurves[0].attribute.c_str());
    // The muscle clip is the packed form the player samples, next to the curves read above. The
    // clip inside it is reached through a second pointer, so both are asserted before the sampling
    // code dereferences them.
    const motari::animation::ClipMuscleConstant* blob = hop->ValidMuscleClip();
    ASSERT_NE(nullptr, blob);
    ASSERT_NE(nullptr, blob->m_Clip.Get());
    // Half a second at 20 frames a second: 11 frames of the position's
    // three curves and the sprite's table index.
    EXPECT_EQ(11, blob->m_Clip->m_DenseClip.m_FrameCount);
    // Frames are counted with both ends: 0.5 s at 20 frames a second are 10 steps and so 11
    // frames. The 4 curves are x, y and z of the position and one more for the sprite, in this
    // order, which the indices 0 and 3 below rely on.
    EXPECT_EQ(4u, blob->m_Clip->m_DenseClip.m_CurveCount);
    EXPECT_EQ(0.5f, hop->ClipLength());
    EXPECT_FALSE(hop->LoopsTime());
    // Bindings count what is animated and not how many numbers it takes: the position is one
    // binding although it fills three curves, the sprite is the other, which makes 2 bindings for
    // the 4 curves.
    EXPECT_EQ(2u, hop->m_ClipBindingConstant.genericBindings.size());
    EXPECT_FALSE(hop->DrivesHumanoid());
    // The sprite curve's table: "Quadrants", then its red quarter.
    const dynamic_array<PPtr<Object>>& sprites = hop->m_ClipBindingConstant.pptrCurveMapping;
    // A curve can only hold numbers, so the sprite's curve holds an index into this table: the
    // value 0 stands for "Quadrants" and 1 for "QuadrantsRed". The order of the two entries is
    // therefore part of the animation, and the sampled values below depend on it.
    ASSERT_EQ(2u, sprites.size());
    Sprite* first = PPtr<Sprite>::FromInstanceID(sprites[0].GetInstanceID()).Dereference();
    Sprite* red = PPtr<Sprite>::FromInstanceID(sprites[1].GetInstanceID()).Dereference();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, red);
    EXPECT_STREQ("Quadrants", first->GetName());
    EXPECT_STREQ("QuadrantsRed", red->GetName());
    // The red sprite is a quarter of the picture, 8 of its 16 texels wide, shown with 8 texels to
    // the unit. It is therefore one unit wide, as the whole picture is with its 16 texels to the
    // unit, and the hopping sprite keeps its size when it switches.
    EXPECT_EQ(8.0f, red->GetPixelsToUnits());
    // Sampled: x moves with the time, the sprite switches at 0.05 s.
    using namespace motari::animation;
    motari::memory::MotariAllocator allocator(kMemAnimation);
    // The state keeps what the sampling remembers between calls, and the buffer takes the results.
    // Both are sized from this clip and come from the allocator above, which has to get them back
    // at the end.
    ClipSamplingState* state = CreateClipSamplingState(*blob->m_Clip.Get(), GetClipCurveCount(*blob), allocator);
    ClipValueBuffer* values = CreateClipValueBuffer(*blob->m_Clip.Get(), allocator);
    ASSERT_EQ(4u, values->count);
    // At 0.2 s the x value is 0.4, that is 2 units a second, and the sprite value is 1, the red
    // quarter, as 0.2 lies past the switch at 0.05 s. Nothing here looks at y and z, the values 1
    // and 2.
    SampleClipAtTime(*blob->m_Clip.Get(), 0.2f, *state, *values);
    EXPECT_NEAR(0.4f, values->values[0], 1e-6f);
    EXPECT_EQ(1.0f, values->values[3]);
    // Time goes back to 0 with the same state and buffer, so whatever the state kept from 0.2 s
    // must not hold the later sprite: the value has to return to 0.
    SampleClipAtTime(*blob->m_Clip.Get(), 0.0f, *state, *values);
    EXPECT_EQ(0.0f, values->values[3]);
    // Given back in the reverse order of their making, to the allocator that made them.
    DestroyClipValueBuffer(values, allocator);
    DestroyClipSamplingState(state, allocator);
}

// The hero's skeleton, atlas and page as the kit reads them: every
// animation the rig driver plays, the mesh of five attachments on the page's
// 32 x 16 texels.
TEST_F(SampleData_WrittenData, TheResourcesHoldTheHerosSkeletonItsAtlasAndPage)
{
    const std::vector<TextAsset*> texts = LoadAllOf<TextAsset>("globalgamemanagers.assets");
    const TextAsset* json = nullptr;
    const TextAsset* atlasText = nullptr;
    for (const TextAsset* text : texts)
    {
        // Both documents are text assets among others and are told apart by name only. The two
        // tests are independent of each other, and a document that is absent leaves its pointer
        // null for the ASSERT after the loop.
        if (std::string(text->GetName()) == "Hero")
            json = text;
        if (std::string(text->GetName()) == "HeroAtlas")
            atlasText = text;
    }
    ASSERT_NE(nullptr, json);
    ASSERT_NE(nullptr, atlasText);
    // The skeleton's data and the atlas are held by shared pointers, since the pose and the
    // animation state below are both made from the same data and may not outlive it.
    auto data = std::make_shared<skel::SkeletonData>();
    auto atlas = std::make_shared<skel::AtlasData>();
    std::string error;
    // Both readers take bytes and a length, fill the object they are given and leave a text in
    // error when they fail, which becomes the message. They have to succeed before the pose is
    // made, because the pose joins the skeleton's attachments with the atlas's regions.
    ASSERT_TRUE(skel::ReadSkeletonJson(json->GetScriptBytes(), json->GetScriptSize(), *data, error)) << error;
    ASSERT_TRUE(skel::ReadAtlas(atlasText->GetScriptBytes(), atlasText->GetScriptSize(), *atlas, error)) << error;
    // Every animation the game's skeleton form (RigAnimationDriver) names.
    for (const char* name : {"walk", "idle", "turn", "action_start", "action_loop", "action_end", "handover_start",
                             "handover_loop", "handover_end", "pose_c_start", "pose_c_loop", "pose_c_end", "pose_d_start",
                             "pose_d_loop", "pose_d_end"})
        EXPECT_GE(data->FindAnimation(name), 0) << name;
    // Reading can succeed and still leave notes in the data, so the successful results above are
    // not enough; the hero's document has to leave none.
    EXPECT_TRUE(data->notes.empty());
    std::unique_ptr<skel::SkeletonPose> pose = skel::SkeletonPose::Create(data, atlas, error);
    ASSERT_NE(nullptr, pose) << error;
    skel::SkeletonAnimationState state(data);
    // The order of these steps is the kit's own path from an animation to a mesh: set the
    // animation on track 0, looping, move the time on by 0.3 s, write the result into the pose,
    // compute the bones' world transforms from it, and only then build the mesh, which uses those
    // transforms.
    state.SetAnimation(0, data->FindAnimation("walk"), true);
    state.Update(0.3f);
    state.Apply(*pose);
    pose->UpdateWorldTransform();
    skel::SkeletonMesh mesh;
    pose->BuildMesh(mesh);
    // The five attachments are drawn as quads: 5 times 4 corners are 20 vertices, and 5 times 2
    // triangles with 3 indices are 30.
    EXPECT_EQ(20u, mesh.VertexCount());
    EXPECT_EQ(30u, mesh.triangles.size());

    // The checks on the page stand inside a search, so a page that is not there would skip them
    // without a word. The flag turns that into a failure after the loop.
    bool foundPage = false;
    for (Texture2D* texture : LoadAllOf<Texture2D>("globalgamemanagers.assets"))
        if (std::string(texture->GetName()) == "HeroPage")
        {
            foundPage = true;
            // The atlas gives its page's size in texels and its regions lie on that page, so a
            // texture of another size would put the attachments on the wrong texels.
            EXPECT_EQ(atlas->pages[0].width, texture->GetWidth());
            EXPECT_EQ(atlas->pages[0].height, texture->GetHeight());
        }
    EXPECT_TRUE(foundPage);
}

TEST_F(SampleData_WrittenData, TheResourcesHoldTheHeroControllerPlayingTheHopClip)
{
    // Eight controllers, one for each use the message lists. Three of them are looked at more
    // closely here and are picked by name; each pointer stays null if its controller is absent and
    // is asserted before its first use.
    const std::vector<AnimatorController*> controllers = LoadAllOf<AnimatorController>("globalgamemanagers.assets");
    ASSERT_EQ(8u, controllers.size()) << "the resources' hero, the first picture's hopper, the information panel's, the skinned "
                                         "strip's, the tap marker's, the hero carrier's, the hero's sprite form's and the tutorial hints'";
    AnimatorController* hero = nullptr;
    AnimatorController* spriteForm = nullptr;
    AnimatorController* hints = nullptr;
    for (AnimatorController* controller : controllers)
    {
        if (std::string(controller->GetName()) == "Hero")
            hero = controller;
        if (std::string(controller->GetName()) == "HeroSprite")
            spriteForm = controller;
        if (std::string(controller->GetName()) == "TutorialHint")
            hints = controller;
    }
    // The tutorial hints' controller: the states the hints play by name,
    // and the one they rest in until the first show, the default.
    ASSERT_NE(nullptr, hints);
    const motari::animation::ControllerConstant* hintBlob = hints->GetControllerConstant();
    ASSERT_NE(nullptr, hintBlob);
    ASSERT_EQ(1u, hintBlob->m_StateMachineArray.size);
    std::vector<std::string> hintStates;
    // A state carries its name as an id, which the controller turns back into text. Collecting the
    // names into a list lets one comparison check the count, the names and the order; the order
    // matters because the default state is an index into the same array.
    for (uint32_t i = 0; i < hintBlob->m_StateMachineArray[0]->m_StateConstantArray.size; ++i)
        hintStates.push_back(hints->NameFromID(hintBlob->m_StateMachineArray[0]->m_StateConstantArray[i].Get()->m_NameID));
    EXPECT_EQ((std::vector<std::string>{"Show", "Hide", "Hidden"}), hintStates);
    // Index 2 in the list just checked is "Hidden", so a hint is not shown until the game plays
    // "Show".
    EXPECT_EQ(2u, hintBlob->m_StateMachineArray[0]->m_DefaultState);
    // Three states share two clips in the controller's list, which are the two counted for the
    // tutorial hints among the 18 clips of the resources.
    EXPECT_EQ(2u, hints->GetClipList().size());
    ASSERT_NE(nullptr, hero);
    // The sprite form's controller: a state for each pose the game's sprite
    // form plays, idle first (its default), each with its clip.
    ASSERT_NE(nullptr, spriteForm);
    const motari::animation::ControllerConstant* forms = spriteForm->GetControllerConstant();
    ASSERT_NE(nullptr, forms);
    ASSERT_EQ(1u, forms->m_StateMachineArray.size);
    std::vector<std::string> stateNames;
    for (uint32_t i = 0; i < forms->m_StateMachineArray[0]->m_StateConstantArray.size; ++i)
        stateNames.push_back(spriteForm->NameFromID(forms->m_StateMachineArray[0]->m_StateConstantArray[i].Get()->m_NameID));
    EXPECT_EQ((std::vector<std::string>{"Idle", "Walk", "Turn", "PoseA", "PoseB", "PoseEnd", "PoseC", "PoseCEnd"}), stateNames);
    // Index 0 is "Idle" in the list above. The eight states have eight clips, so unlike the hints'
    // controller this one has as many clips as states.
    EXPECT_EQ(0u, forms->m_StateMachineArray[0]->m_DefaultState);
    EXPECT_EQ(8u, spriteForm->GetClipList().size());
    const motari::animation::ControllerConstant* blob = hero->GetControllerConstant();
    ASSERT_NE(nullptr, blob);
    ASSERT_EQ(1u, blob->m_LayerArray.size);
    ASSERT_EQ(1u, blob->m_StateMachineArray.size);
    const motari::animation::StateConstant* hop = blob->m_StateMachineArray[0]->m_StateConstantArray[0].Get();
    ASSERT_NE(nullptr, hop);
    EXPECT_EQ("Hop", hero->NameFromID(hop->m_NameID));
    // The controller has two parameters. The first is the trigger "Jump" and the second a bool
    // that starts as true; both lie in the array of bools, which is why the default of the second
    // is read at index 1 and why the work area below has 2 bool values.
    ASSERT_EQ(2u, blob->m_Values->m_ValueArray.size);
    EXPECT_EQ("Jump", hero->NameFromID(blob->m_Values->m_ValueArray[0].m_ID));
    EXPECT_TRUE(blob->m_DefaultValues->m_BoolValues[1]);
    ASSERT_EQ(1u, hero->GetClipList().size());
    AnimationClip* clip = hero->GetClipList()[0].Dereference();
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("Hop", clip->GetName());
    // Awake links the controller with its clip.
    hero->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(1u, hero->GetClipLinks().GetLinkCount());
    // The animation module's builder merged the clip's curves (the sprite's
    // position and its sprite) into the controller's value layout.
    ASSERT_NE(nullptr, GetControllerClipBindingsBuilder());
    // Expected before the bindings are read: the controller has been woken, so it knows its clips,
    // and a builder is installed. The builder then lays the curves of the controller's clips out
    // in one set of values; here there is just the one clip.
    const motari::animation::ClipSetBindings* bindings = hero->GetClipBindings();
    ASSERT_NE(nullptr, bindings);
    EXPECT_EQ(0u, bindings->floatCount);
    // The hop's curves arrive as one transform binding for the position and one reference binding
    // for the sprite, and there are no plain floats. This mirrors the two generic bindings the
    // clip itself has.
    ASSERT_EQ(1u, bindings->referenceCount);
    EXPECT_EQ(212, bindings->referenceBindings[0].classID);
    ASSERT_EQ(1u, bindings->transformCount);
    // The path is stored as a hash and not as text, so it is compared with the same hash of the
    // child's name. A change of the hash function or of the name breaks the link between the curve
    // and its object.
    EXPECT_EQ(AnimatedValueNameHash("HopSprite"), bindings->transformBindings[0].path);
    ASSERT_EQ(1u, bindings->clipSet->clipCount);
    EXPECT_EQ(clip, bindings->clipSet->clips[0].clip);
    // The maps tell where each value of the controller's layout is found among the clip's curves.
    // The position begins at curve 0 and takes x, y and z from 0, 1 and 2, so the sprite's index
    // is curve 3, which together are the 4 curves of the next line.
    EXPECT_EQ(0, bindings->clipSet->clips[0].maps.positions[0]);
    EXPECT_EQ(3, bindings->clipSet->clips[0].maps.integers[0]);
    EXPECT_EQ(4u, bindings->clipSet->clips[0].curveCount);
    // One mask for the one clip, whose entry for the first position is 1: the clip does drive that
    // position.
    ASSERT_EQ(1u, bindings->clipSet->maskCount);
    EXPECT_EQ(1, bindings->clipSet->masks[0]->m_PositionValues[0]);
    // The hero has no avatar: its animator evaluates against the default
    // one, its work area bound to the controller's values.
    using namespace motari::animation;
    motari::memory::MotariAllocator allocator(kMemAnimation);
    // Three objects are needed to evaluate without an avatar of one's own: the constant
    // description, the work area made from it, and the state that lasts from frame to frame. The
    // work area has no values until it is bound to the controller's layout.
    AvatarConstant* avatar = CreateDefaultAvatarConstant(allocator);
    AvatarWorkArea* workArea = CreateAvatarWorkArea(*avatar, false, allocator);
    AvatarStateMemory* state = CreateAvatarStateMemory(allocator);
    ASSERT_TRUE(BindWorkAreaValues(*workArea, true, *blob->m_Values.Get(), allocator));
    EXPECT_EQ(2u, workArea->m_Values->m_BoolValues.size);  // the trigger and the bool
    // The default avatar has no skeleton, so the work area gets no pose for one. Code that uses
    // the pose has to allow for null.
    EXPECT_EQ(nullptr, workArea->m_SkeletonPose);
    // Nothing has been evaluated yet, so there is no motion to add. The rotation must come out as
    // the identity, whose w is 1, and not as a quaternion of zeros, which would be no rotation at
    // all.
    IntegrateRootMotion(*avatar, *state, *workArea);
    EXPECT_EQ(1.0f, state->m_AvatarX.q.w);
    // Freed in the reverse order of creation and to the same allocator, the constant last, since
    // the work area was made from it.
    DestroyAvatarStateMemory(state, allocator);
    DestroyAvatarWorkArea(workArea, allocator);
    DestroyAvatarConstant(avatar, allocator);
}

// The level hero's file holds its two animated children: its sprite form,
// drawing the picture's sprite through a renderer stored off, and its
// handover carrier 0.8 above it, each with an animator of its controller.
TEST_F(SampleData_WrittenData, TheLevelHeroHoldsItsSpriteFormAndItsCarrier)
{
    const std::vector<Animator*> animators = LoadAllOf<Animator>("hero.assets");
    ASSERT_EQ(2u, animators.size());
    // The animators are collected as pairs of object name and controller name, so their order in
    // the file does not matter. The loop also checks that both objects hang directly below
    // "LevelHero".
    std::map<std::string, std::string> controllerOf;
    for (Animator* animator : animators)
    {
        RuntimeAnimatorController* controller = animator->GetController();
        ASSERT_NE(nullptr, controller);
        GameObject& owner = animator->GetGameObject();
        controllerOf[owner.GetName()] = controller->GetName();
        Transform* transform = owner.QueryComponent<Transform>();
        ASSERT_NE(nullptr, transform);
        ASSERT_NE(nullptr, transform->GetParent());
        EXPECT_STREQ("LevelHero", transform->GetParent()->GetGameObject().GetName());
    }
    EXPECT_EQ((std::map<std::string, std::string>{{"HeroCarrier", "HeroCarrier"}, {"HeroSprite", "HeroSprite"}}), controllerOf);
    const std::vector<SpriteRenderer*> renderers = LoadAllOf<SpriteRenderer>("hero.assets");
    ASSERT_EQ(1u, renderers.size());
    EXPECT_FALSE(renderers[0]->GetEnabled()) << "the skeleton form shows first";
    Object* sprite = Object::IDToPointer(renderers[0]->GetSpriteID());
    ASSERT_NE(nullptr, sprite);
    EXPECT_STREQ("Quadrants", sprite->GetName());
    // The position is the local one, so the carrier sits 0.8 above the hero wherever the hero
    // stands. The sprite form's place is not checked here.
    for (Animator* animator : animators)
        if (std::string(animator->GetGameObject().GetName()) == "HeroCarrier")
            EXPECT_EQ(Vector3f(0.0f, 0.8f, 0.0f), animator->GetGameObject().QueryComponent<Transform>()->GetLocalPosition());
}

// The holder the hero's handover carrier drops draws its hover sprite: a
// child of the prefab's root with a sprite renderer of the picture's white
// quarter, 0.3 units across, above the level; its piece is the other child.
TEST_F(SampleData_WrittenData, TheRisingHolderCarriesItsHoverSprite)
{
    const GameObject* root = nullptr;
    // The name alone is not enough to find the prefab's root: the object must also have no parent.
    // The loop runs to its end, so the last match would win, and none at all leaves null for the
    // ASSERT.
    for (const GameObject* object : LoadAllOf<GameObject>("globalgamemanagers.assets"))
        if (std::string(object->GetName()) == "RisingHolder" && object->QueryComponent<Transform>()->GetParent() == nullptr)
            root = object;
    ASSERT_NE(nullptr, root);
    const Transform* rootTransform = root->QueryComponent<Transform>();
    // Children are put into the map by name, so two with the same name would count as one and the
    // check for 2 would fail. Their order below the root is left open.
    std::map<std::string, const Transform*> children;
    for (size_t i = 0; i < rootTransform->GetChildrenCount(); ++i)
        children[rootTransform->GetChild(i).GetGameObject().GetName()] = &rootTransform->GetChild(i);
    ASSERT_EQ(2u, children.size());
    ASSERT_EQ(1u, children.count("RisingHolderPiece"));
    ASSERT_EQ(1u, children.count("RisingHolderSprite"));
    const Transform* sprite = children["RisingHolderSprite"];
    // A scale of 0.6 gives the 0.3 units across, so the unscaled sprite is half a unit wide: 0.6
    // times 0.5. The z scale stays 1, as the sprite is flat.
    EXPECT_EQ(Vector3f(0.6f, 0.6f, 1.0f), sprite->GetLocalScale());
    const SpriteRenderer* renderer = sprite->GetGameObject().QueryComponent<SpriteRenderer>();
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(10, renderer->GetSortingOrder());
    const Object* white = Object::IDToPointer(renderer->GetSpriteID());
    ASSERT_NE(nullptr, white);
    EXPECT_STREQ("RisingHolderWhite", white->GetName());
}

// The game's level scene, which a level change loads by name, is the second
// scene of the build, with the camera that looks at level 102's arrival
// gate; the -sample-level run's touch timeline lies beside the Data folder.
TEST_F(SampleData_WrittenData, LevelOneIsTheLevelSceneWithItsCameraAndTheLevelRunsTouchesLieBesideTheData)
{
    BuildSettings* build = Manager<BuildSettings>(ManagerContext::kBuildSettings);
    ASSERT_NE(nullptr, build);
    // The place in this list is the number in the file's name: entry 0 is "level0", entry 1, the
    // level scene, is "level1", and so on up to "Logo" as "level6". Moving an entry would make the
    // tests below open another scene's file.
    EXPECT_EQ((std::vector<std::string>{"Assets/Scenes/Sample.scene", "Assets/Scenes/LevelScene.scene", "Assets/Scenes/Splash.scene",
                                        "Assets/Scenes/Title.scene", "Assets/Scenes/LevelMenu.scene", "Assets/Scenes/Settings.scene",
                                        "Assets/Scenes/Logo.scene"}),
              build->scenes);
    const std::vector<Camera*> cameras = LoadAllOf<Camera>("level1");
    ASSERT_EQ(1u, cameras.size());
    EXPECT_TRUE(cameras[0]->GetOrthographic());
    // The orthographic size is half the height of the view, so the camera sees from 3 units below
    // to 3 units above its own height. It stands at z -10, in front of the level, which lies
    // around z 0.
    EXPECT_FLOAT_EQ(3.0f, cameras[0]->GetOrthographicSize());
    EXPECT_EQ(Vector3f(1.5f, 0.0f, -10.0f), cameras[0]->GetGameObject().QueryComponent<Transform>()->GetLocalPosition());
    // The overlay canvas of order 5 and its canvas renderers below it: the
    // panel's and the label's on children, the clipped panel's under the
    // rect mask's object, the input field's label under the field's object,
    // the two volume sliders' fills under their fill areas, the scroll view's
    // two content halves under its content, and the factory-made drop-down's
    // ten (its frame, caption and arrow; its inactive list template with the
    // viewport, the item's background, check mark and label, and the
    // scrollbar with its handle).
    const std::vector<UI::Canvas*> canvases = LoadAllOf<UI::Canvas>("level1");
    ASSERT_EQ(1u, canvases.size());
    EXPECT_STREQ("SampleOverlay", canvases[0]->GetGameObject().GetName());
    EXPECT_EQ(UI::kRenderModeScreenOverlay, canvases[0]->GetStoredRenderMode());
    EXPECT_EQ(5, canvases[0]->GetStoredSortingOrder());
    const std::vector<UI::CanvasRenderer*> renderers = LoadAllOf<UI::CanvasRenderer>("level1");
    // The panel, the label, the clipped panel, the field's text, two slider fills and two scroll
    // halves make 8, and the drop-down adds 10, which gives 18.
    ASSERT_EQ(18u, renderers.size());
    // Each renderer's object with its parents up to the canvas.
    std::vector<std::string> paths;
    // Walks from each renderer up through its parents and puts their names in front, stopping at
    // the canvas, whose own name is not part of the path: the field's label becomes
    // "SampleField/SampleFieldText". If the walk runs out of parents the renderer is not below the
    // canvas, and the check after the loop fails.
    for (const UI::CanvasRenderer* renderer : renderers)
    {
        std::string path = renderer->GetGameObject().GetName();
        const Transform* above = renderer->GetGameObject().QueryComponent<Transform>()->GetParent();
        while (above != nullptr && above->GetGameObjectPtr() != &canvases[0]->GetGameObject())
        {
            path = std::string(above->GetName()) + "/" + path;
            above = above->GetParent();
        }
        EXPECT_NE(nullptr, above) << path << " lies under the overlay";
        paths.push_back(path);
    }
    // Sorted so that the comparison does not depend on the order of the objects in the file. The
    // expected list is in sorted order for the same reason, and a new entry has to be put at its
    // sorted place.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ((std::vector<std::string>{"SampleDropdown", "SampleDropdown/Arrow", "SampleDropdown/Label", "SampleDropdown/Template",
                                        "SampleDropdown/Template/Scrollbar", "SampleDropdown/Template/Scrollbar/Sliding Area/Handle",
                                        "SampleDropdown/Template/Viewport",
                                        "SampleDropdown/Template/Viewport/Content/Item/Item Background",
                                        "SampleDropdown/Template/Viewport/Content/Item/Item Checkmark",
                                        "SampleDropdown/Template/Viewport/Content/Item/Item Label",
                                        "SampleField/SampleFieldText", "SampleOverlayClip/SampleClippedPanel", "SampleOverlayLabel",
                                        "SampleOverlayPanel", "SampleOverlaySlider/SampleSliderFillArea/SampleSliderFill",
                                        "SampleScrollView/SampleScrollContent/SampleScrollBottom",
                                        "SampleScrollView/SampleScrollContent/SampleScrollTop",
                                        "SampleSoundSlider/SampleSoundFillArea/SampleSoundFill"}),
              paths);
    // A line of the timeline gives the frame, the finger, what it does and where. The file is read
    // as one text, since the steps searched for below span several lines.
    std::ifstream touches(m_Folder + "/bundle/level-touches.txt");
    ASSERT_TRUE(touches.good());
    const std::string text((std::istreambuf_iterator<char>(touches)), std::istreambuf_iterator<char>());
    // The double tap near the right edge, the HUD's button A held for a
    // second, the walk into the station's zone, let go once the station has
    // boarded the hero, the walk off the lift into the gate once the station
    // has let it off at the top, held until level 102 has come, and level
    // 102's drop-down timed from the hero's arrival there.
    const char* const steps[] = {"\n60 1 began 465 160\n61 1 ended 465 160\n64 1 began 465 160\n", "\n200 1 began 276 212\n260 1 ended 276 212\n",
                                 "\n319 1 began 450 40\n399 1 ended 450 40\n", "\n623 1 began 450 40\n703 1 moved 451 40\n",
                                 "\n746 1 ended 451 40\n", "\n806 1 began 72 8\n807 1 ended 72 8\n"};
    for (const char* step : steps)
        EXPECT_NE(std::string::npos, text.find(step)) << step << " in " << text;
    // The search above finds the steps wherever they stand. This compares the places of two of
    // them in the text, so the walk's end has to come before the next walk's beginning.
    EXPECT_LT(text.find("399 1 ended"), text.find("623 1 began")) << "frames never fall";
}

// The front scenes after the level scene ("Splash", "Title", "LevelMenu",
// "Settings", "Logo") each hold the main camera, 3.2 units above and below at the origin, and
// their screen script (their canvases are made when it wakes); the flow
// run's taps lie beside the Data folder, each 20 frames after its screen
// settles, at the controls' centres.
TEST_F(SampleData_WrittenData, TheFrontScenesHoldTheirMainCameraAndTheFlowRunsTapsLieBesideTheData)
{
    // The third to seventh scenes of the build list: "Splash", "Title", "LevelMenu", "Settings"
    // and "Logo", in that order. One set of checks serves the five, so the file's name goes into
    // the messages.
    for (const char* file : {"level2", "level3", "level4", "level5", "level6"})
    {
        const std::vector<Camera*> cameras = LoadAllOf<Camera>(file);
        ASSERT_EQ(1u, cameras.size()) << file;
        EXPECT_TRUE(cameras[0]->GetOrthographic()) << file;
        EXPECT_FLOAT_EQ(3.2f, cameras[0]->GetOrthographicSize()) << file;
        EXPECT_EQ(5u, cameras[0]->GetGameObject().GetTag()) << file << ": the main camera";
        EXPECT_EQ(3u, LoadAllOf<MonoBehaviour>(file).size()) << file << ": the event system, its input module, the screen";
    }
    std::ifstream touches(m_Folder + "/bundle/flow-touches.txt");
    ASSERT_TRUE(touches.good());
    const std::string text((std::istreambuf_iterator<char>(touches)), std::istreambuf_iterator<char>());
    // For the first and the last tap both the touch and its release on the next frame are checked,
    // for the ones between them just the touch. The line breaks tie each text to whole lines, as
    // in the level run above.
    const char* const taps[] = {"\n305 1 began 240 205\n306 1 ended 240 205\n", "\n437 1 began 240 210\n",
                                "\n487 1 began 240 140\n", "\n540 1 began 180 195\n", "\n702 1 began 240 175\n",
                                "\n750 1 began 456 100\n", "\n790 1 began 240 120\n791 1 ended 240 120\n"};
    for (const char* tap : taps)
        EXPECT_NE(std::string::npos, text.find(tap)) << tap << " in " << text;

    // The settings run: Settings, the music switch, the language button,
    // Japanese, reset, no, back.
    std::ifstream settings(m_Folder + "/bundle/settings-touches.txt");
    ASSERT_TRUE(settings.good());
    const std::string settingsText((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
    const char* const settingsTaps[] = {"\n305 1 began 90 280\n306 1 ended 90 280\n", "\n440 1 began 150 80\n",
                                        "\n460 1 began 240 170\n", "\n490 1 began 240 235\n", "\n630 1 began 130 220\n",
                                        "\n670 1 began 300 195\n", "\n710 1 began 350 220\n711 1 ended 350 220\n"};
    for (const char* tap : settingsTaps)
        EXPECT_NE(std::string::npos, settingsText.find(tap)) << tap << " in " << settingsText;
    // The map run: the drag first, then Levels, level 1's card, No and the
    // list's backdrop.
    std::ifstream mapTouches(m_Folder + "/bundle/map-touches.txt");
    ASSERT_TRUE(mapTouches.good());
    const std::string mapText((std::istreambuf_iterator<char>(mapTouches)), std::istreambuf_iterator<char>());
    // The drag takes five frames: the finger goes down at x 300, moves 40, 60 and 60 to the left
    // and is let go at 140, so 160 pixels in all at the same height. The taps that follow are
    // single touches, each at a frame later than the one before.
    const char* const mapSteps[] = {"\n60 1 began 300 160\n61 1 moved 260 160\n62 1 moved 200 160\n63 1 moved 140 160\n64 1 ended 140 160\n",
                                    "\n120 1 began 436 24\n", "\n150 1 began 240 52\n", "\n190 1 began 300 195\n",
                                    "\n230 1 began 40 280\n231 1 ended 40 280\n"};
    for (const char* step : mapSteps)
        EXPECT_NE(std::string::npos, mapText.find(step)) << step << " in " << mapText;
    EXPECT_LT(mapText.find("64 1 ended"), mapText.find("120 1 began")) << "frames never fall";
    // The version file the settings read, in the streaming assets.
    std::ifstream version(m_Folder + "/bundle/Data/Raw/version.xml");
    ASSERT_TRUE(version.good());
    const std::string versionText((std::istreambuf_iterator<char>(version)), std::istreambuf_iterator<char>());
    // The text is searched for with its line breaks and its two spaces of indentation, so the
    // layout of the file counts as well as the name in it.
    EXPECT_NE(std::string::npos, versionText.find(std::string("<Version>\n  <Build duration=\"") + kSampleVersionBuildName + "\"/>\n</Version>"))
        << versionText;
}

// Each level's scene prefab holds its painted backdrop and ground: the sky,
// the layers the level run moves against its camera, the ground's two rows
// of tiles under the hero's feet and the door frame over the level's gate;
// every sprite there is one of the scenery's pictures. The sky's texels run
// from its horizon colour up to its top colour.
TEST_F(SampleData_WrittenData, TheLevelPrefabsHoldTheirPaintedBackdropsAndGateFrames)
{
    // What differs between the two level prefabs: the root's name, the x of the door frame below
    // its "Scenery" object, and the sprite of the sky. Everything else checked in the loop is the
    // same for both.
    struct Level
    {
        const char* name;
        float gateX;
        const char* sky;
    };
    const Level levels[] = {{"Level101", 80.0f, "SceneSky"}, {"Level102", 3.0f, "SceneDuskSky"}};
    const std::vector<GameObject*> objects = LoadAllOf<GameObject>("globalgamemanagers.assets");
    for (const Level& level : levels)
    {
        SCOPED_TRACE(level.name);
        const GameObject* root = nullptr;
        for (const GameObject* object : objects)
            if (std::string(object->GetName()) == level.name && object->QueryComponent<Transform>()->GetParent() == nullptr)
                root = object;
        ASSERT_NE(nullptr, root);
        // Siblings may share a name, as the ground's tiles do, so a path leads to a list of
        // transforms and not to one.
        std::map<std::string, std::vector<const Transform*>> byPath;
        // A walk through the whole tree with a list of transforms still to open. The last one is
        // taken first, so a branch is followed down before its siblings; the order has no bearing
        // on the checks, which go by path.
        std::vector<const Transform*> open = {root->QueryComponent<Transform>()};
        std::map<const Transform*, std::string> paths = {{open[0], ""}};
        while (!open.empty())
        {
            const Transform* at = open.back();
            open.pop_back();
            for (size_t i = 0; i < at->GetChildrenCount(); ++i)
            {
                const Transform& child = at->GetChild(i);
                // The root's own path is empty, so its children get no slash in front: "Backdrop",
                // then "Backdrop/FarHills", then "Backdrop/FarHills/Hills". The child's path is
                // stored before the child is opened, because its own children read it from there.
                const std::string path = paths[at] + (paths[at].empty() ? "" : "/") + child.GetGameObject().GetName();
                paths[&child] = path;
                byPath[path].push_back(&child);
                open.push_back(&child);
            }
        }
        // Asking the map for a path it does not have adds an empty list, which this check then
        // reports. That is why the lines below can use the same brackets for counting.
        for (const char* path : {"Backdrop/Background", "Backdrop/Clouds", "Backdrop/FarHills", "Backdrop/NearHills",
                                 "Scenery/Ground", "Scenery/Earth", "Scenery/GateFrame", "Scenery/GateLight"})
            EXPECT_FALSE(byPath[path].empty()) << path;
        // The tiles of a row are siblings with one name, so the length of the list is the number
        // of tiles: 5 for the ground and 7 for the far hills. The door frame must be there once,
        // as its position is read by index.
        EXPECT_EQ(5u, byPath["Scenery/Ground"].size());
        EXPECT_EQ(7u, byPath["Backdrop/FarHills/Hills"].size());
        ASSERT_EQ(1u, byPath["Scenery/GateFrame"].size());
        EXPECT_FLOAT_EQ(level.gateX, byPath["Scenery/GateFrame"][0]->GetLocalPosition().x);
        // The ground's edge tiles reach from y -1.5 up to the hero's feet at -0.5.
        for (const Transform* tile : byPath["Scenery/Ground"])
            EXPECT_FLOAT_EQ(-1.5f, tile->GetLocalPosition().y);
        int sprites = 0;
        for (const auto& [path, transforms] : byPath)
            for (const Transform* transform : transforms)
                if (const SpriteRenderer* renderer = transform->GetGameObject().QueryComponent<SpriteRenderer>())
                {
                    const Sprite* sprite = PPtr<Sprite>::FromInstanceID(renderer->GetSpriteID()).Dereference();
                    ASSERT_NE(nullptr, sprite) << path;
                    // Compares the first five letters only, so the sprites "SceneSky" and
                    // "SceneGround" both pass, while a sprite from the first picture would show up
                    // with its path and name.
                    EXPECT_EQ(0, std::strncmp(sprite->GetName(), "Scene", 5)) << path << " shows " << sprite->GetName();
                    ++sprites;
                }
        EXPECT_GE(sprites, 30);
        const Transform* sky = byPath["Backdrop/Background"][0];
        const Sprite* skySprite =
            PPtr<Sprite>::FromInstanceID(sky->GetGameObject().QueryComponent<SpriteRenderer>()->GetSpriteID()).Dereference();
        ASSERT_NE(nullptr, skySprite);
        EXPECT_STREQ(level.sky, skySprite->GetName());
    }
    const Texture2D* sky = nullptr;
    for (const Texture2D* texture : LoadAllOf<Texture2D>("globalgamemanagers.assets"))
        if (std::string(texture->GetName()) == "SceneSky")
            sky = texture;
    ASSERT_NE(nullptr, sky);
    ASSERT_EQ(64, sky->GetHeight());
    // Room for a picture 4 texels wide and 64 high; the height is asserted above and the read has
    // to succeed with this size. Rows run from the bottom up, so texel 0 lies at the horizon, and
    // 4 * 63 = 252 is the first texel of the top row.
    ColorRGBA32 texels[4 * 64];
    ASSERT_TRUE(sky->GetPixels32(0, texels, 4 * 64));
    const ColorRGBA32 horizon = texels[0], top = texels[4 * 63];
    // The four channels are compared as lists of whole numbers, so a difference is printed as
    // numbers and not as characters. The alpha of 255 means that the sky is opaque at both ends.
    EXPECT_EQ((std::vector<int>{kScenerySkyHorizon[0], kScenerySkyHorizon[1], kScenerySkyHorizon[2], 255}),
              (std::vector<int>{horizon.r, horizon.g, horizon.b, horizon.a}));
    EXPECT_EQ((std::vector<int>{kScenerySkyTop[0], kScenerySkyTop[1], kScenerySkyTop[2], 255}),
              (std::vector<int>{top.r, top.g, top.b, top.a}));
}

// The pictures the level run loads by path: the passage prompt's painted
// open and locked plates, and the walk's holder stand, token, lift and lift
// frame, one sprite over each, whose texel named is the picture's own
// colour. (The resources list them under "UI/PassageOpen",
// "UI/PassageLocked" and "Scenery/..."; the level run's log tells the prompt
// loaded the open one by its path, and the walk's frames show the others.)
TEST_F(SampleData_WrittenData, TheAssetsHoldThePassageButtonAndWalkSprites)
{
    // One picture: the sprite's and its texture's shared name, the texture's size, and one texel
    // with the colour expected there. The colour pointer leads to three channels; the alpha is
    // taken to be 255 for every case.
    struct Case
    {
        const char* sprite;
        int width, height, x, y;
        const unsigned char* plate;
    };
    const unsigned char stand[3] = {150, 100, 50};
    const unsigned char frame[3] = {100, 70, 44};
    const Case cases[] = {{"PassageOpen", 24, 16, 3, 8, kSceneryPassageOpen}, {"PassageLocked", 24, 16, 3, 8, kSceneryPassageLocked},
                          {"SceneToken", 8, 8, 5, 3, kSceneryToken},          {"SceneLift", 20, 4, 10, 1, kSceneryLift},
                          {"SceneHolder", 16, 12, 8, 8, stand},               {"SceneLiftFrame", 24, 44, 0, 20, frame}};
    const std::vector<Sprite*> sprites = LoadAllOf<Sprite>("globalgamemanagers.assets");
    const std::vector<Texture2D*> textures = LoadAllOf<Texture2D>("globalgamemanagers.assets");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sprite);
        // Counts the sprites instead of searching for one, so a name that occurs twice fails as
        // well as one that is absent.
        EXPECT_EQ(1, std::count_if(sprites.begin(), sprites.end(),
                                   [&c](const Sprite* sprite) { return std::string(sprite->GetName()) == c.sprite; }));
        const Texture2D* texture = nullptr;
        for (const Texture2D* candidate : textures)
            if (std::string(candidate->GetName()) == c.sprite)
                texture = candidate;
        ASSERT_NE(nullptr, texture);
        ASSERT_EQ(c.width, texture->GetWidth());
        ASSERT_EQ(c.height, texture->GetHeight());
        std::vector<ColorRGBA32> texels(static_cast<size_t>(c.width * c.height));
        ASSERT_TRUE(texture->GetPixels32(0, texels.data(), c.width * c.height));
        // The texels lie row after row, so the one at column 3 of row 8 in a picture 24 wide is
        // number 24 * 8 + 3 = 195.
        const ColorRGBA32 plate = texels[static_cast<size_t>(c.width * c.y + c.x)];
        EXPECT_EQ((std::vector<int>{c.plate[0], c.plate[1], c.plate[2], 255}), (std::vector<int>{plate.r, plate.g, plate.b, plate.a}));
    }
}

// The pictures laid side by side in rows (the hills, the ground's edge and
// the earth) meet without a seam: the last column's height, the highest
// texel drawn, is the first column's within one texel; the ground's two
// rows are opaque everywhere, and the hills are clear in their top row.
TEST_F(SampleData_WrittenData, TheSceneryRowsTileSidewaysWithoutASeam)
{
    // A picture laid in rows. The flag chooses the check at the end of the loop: opaque pictures
    // may have no clear texel at all, the others must have a clear top row.
    struct Row
    {
        const char* name;
        bool opaque;
    };
    const Row rows[] = {{"SceneHillsFar", false}, {"SceneHillsNear", false}, {"SceneGround", true}, {"SceneEarth", true}};
    const std::vector<Texture2D*> textures = LoadAllOf<Texture2D>("globalgamemanagers.assets");
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const Texture2D* texture = nullptr;
        for (const Texture2D* candidate : textures)
            if (std::string(candidate->GetName()) == row.name)
                texture = candidate;
        ASSERT_NE(nullptr, texture);
        const int width = texture->GetWidth(), height = texture->GetHeight();
        std::vector<ColorRGBA32> texels(static_cast<size_t>(width * height));
        ASSERT_TRUE(texture->GetPixels32(0, texels.data(), width * height));
        // The height of a column is the row of its highest drawn texel plus one. The loop goes
        // from the bottom to the top and overwrites the result, so texels drawn in rows 0 to 9
        // give 10, a gap lower down changes nothing, and an empty column gives 0.
        auto columnHeight = [&](int x) {
            int top = 0;
            for (int y = 0; y < height; ++y)
                top = texels[static_cast<size_t>(y * width + x)].a > 0 ? y + 1 : top;
            return top;
        };
        // In a row of tiles the last column of one stands beside the first column of the next, so
        // these two are the pair whose heights have to agree. One texel of difference still counts
        // as no step.
        EXPECT_LE(std::abs(columnHeight(0) - columnHeight(width - 1)), 1);
        // The first number counts the clear texels of the whole picture, the second those of the
        // top row, which is the last one read. For the hills the second has to equal the width,
        // meaning that the row is clear from side to side.
        int clear = 0, clearTop = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const bool none = texels[static_cast<size_t>(y * width + x)].a == 0;
                clear += none ? 1 : 0;
                clearTop += none && y == height - 1 ? 1 : 0;
            }
        if (row.opaque)
            EXPECT_EQ(0, clear);
        else
            EXPECT_EQ(width, clearTop);
    }
}

TEST_F(SampleData_WrittenData, LevelZeroHoldsTheHopperWithItsAnimatorAndSprite)
{
    const std::vector<Animator*> animators = LoadAllOf<Animator>("level0");
    ASSERT_EQ(4u, animators.size()) << "the hopper's, the rendering corner's two skinned strips' and the stage's strip's";
    // Starts with the first animator and changes to the one on "Hopper" if there is one. If there
    // is none, the name check right after the loop fails with the name of the first, and the
    // pointer is still usable for the lines that follow.
    Animator* animator = animators[0];
    for (Animator* candidate : animators)
        if (std::string(candidate->GetGameObject().GetName()) == "Hopper")
            animator = candidate;
    EXPECT_STREQ("Hopper", animator->GetGameObject().GetName());
    EXPECT_EQ(Animator::kCullAlwaysAnimate, animator->GetCullingMode());
    EXPECT_FALSE(animator->GetApplyRootMotion());
    EXPECT_TRUE(animator->GetEnabled());
    RuntimeAnimatorController* controller = animator->GetController();
    ASSERT_NE(nullptr, controller);
    // This is a controller of its own and not the resources' "Hero", but both play the same clip
    // "Hop".
    EXPECT_STREQ("HopController", controller->GetName());
    ASSERT_EQ(1u, controller->GetClipList().size());
    AnimationClip* clip = controller->GetClipList()[0].Dereference();
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("Hop", clip->GetName());
    GameObject& hopper = animator->GetGameObject();
    EXPECT_STREQ("Hopper", hopper.GetName());
    Transform* transform = hopper.QueryComponent<Transform>();
    EXPECT_EQ(kFirstPictureHopperPosition, transform->GetLocalPosition());
    // The hopper has one child and its name is the path in the clip's curves. The animator sits on
    // the parent and moves the child, so the parent keeps its place while the sprite hops.
    ASSERT_EQ(1u, transform->GetChildrenCount());
    Transform& child = transform->GetChild(0);
    EXPECT_STREQ("HopSprite", child.GetName());
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), child.GetLocalPosition());
    SpriteRenderer* renderer = child.GetGameObject().QueryComponent<SpriteRenderer>();
    ASSERT_NE(nullptr, renderer);
    Sprite* sprite = PPtr<Sprite>::FromInstanceID(renderer->GetSpriteID()).Dereference();
    ASSERT_NE(nullptr, sprite);
    // The sprite the renderer starts with is also the first entry of the clip's sprite table, so
    // the picture does not change at the moment the clip starts at time 0.
    EXPECT_STREQ("Quadrants", sprite->GetName());
}

TEST_F(SampleData_WrittenData, LevelZeroLoadsThePictureWithItsAssetsAndLevelManagers)
{
    // A scene file has one set of render settings and one of lightmap settings; the ASSERT on the
    // count also makes the uses of index 0 valid.
    const std::vector<RenderSettings*> renderSettings = LoadAllOf<RenderSettings>("level0");
    ASSERT_EQ(1u, renderSettings.size());
    EXPECT_FALSE(renderSettings[0]->GetUseFog());
    // The rendering corner's one-colour sky, from which the player makes the
    // default reflection: skybox mode, nothing baked, 16 texels.
    Material* sky = PPtr<Material>::FromInstanceID(renderSettings[0]->GetSkyboxMaterialID()).Dereference();
    ASSERT_NE(nullptr, sky);
    EXPECT_STREQ("CornerSky", sky->GetName());
    ASSERT_NE(nullptr, sky->GetShader());
    EXPECT_STREQ(kSampleSkyShaderName, sky->GetShader()->GetName());
    EXPECT_EQ(kSampleSkyColour, sky->GetColor(FastPropertyName("_Color")));
    EXPECT_EQ(0, renderSettings[0]->GetDefaultReflectionMode());
    EXPECT_EQ(kInstanceIDNone, renderSettings[0]->GetGeneratedSkyboxReflectionID());
    EXPECT_EQ(16, renderSettings[0]->GetDefaultReflectionResolution());
    EXPECT_EQ(RenderSettings::kAmbientFlat, renderSettings[0]->GetAmbientMode());
    EXPECT_EQ(kSampleAmbientColor, renderSettings[0]->GetAmbientSkyColor());
    const std::vector<LightmapSettings*> lightmapSettings = LoadAllOf<LightmapSettings>("level0");
    ASSERT_EQ(1u, lightmapSettings.size());
    EXPECT_TRUE(lightmapSettings[0]->GetLightmaps().empty());

    // The off-screen camera draws into the 64 x 64 render texture; the
    // on-screen one carries the GUI layer. The rendering corner's deferred
    // cameras wait inactive, one with deferred shading and one with legacy
    // deferred lighting, each into its own 64 x 64 texture, seeing their
    // nook's layer only; the GI nook's waits inactive too, looking straight
    // down on its floor into the 32 x 32 "GIView".
    std::vector<Camera*> cameras = LoadAllOf<Camera>("level0");
    // The tint nook's camera waits inactive too, orthographic into its own
    // 16 x 16 texture, seeing its nook's layer only.
    const auto tintCamera = std::find_if(cameras.begin(), cameras.end(), [](Camera* camera) {
        return std::string(camera->GetGameObject().GetName()) == "TintCamera";
    });
    // The find gives the end of the list when there is no such camera, so that is ruled out before
    // the iterator is dereferenced. The same step is repeated for every camera and inset picked
    // out by name in this test.
    ASSERT_NE(tintCamera, cameras.end());
    {
        Camera& camera = **tintCamera;
        EXPECT_FALSE(camera.GetGameObject().IsActive());
        EXPECT_TRUE(camera.GetOrthographic());
        EXPECT_EQ(0.5f, camera.GetOrthographicSize());
        // A culling mask has one bit for each layer, so a mask with the single bit of the nook's
        // layer draws that nook and nothing else of the scene. The other nooks' cameras are
        // checked in the same way.
        EXPECT_EQ(1u << kSampleTintNookLayer, camera.GetCullingMask());
        EXPECT_EQ(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), camera.GetBackgroundColor());
        RenderTexture* view = PPtr<RenderTexture>::FromInstanceID(camera.GetTargetTexture()).Dereference();
        ASSERT_NE(nullptr, view);
        EXPECT_STREQ("TintView", view->GetName());
        EXPECT_EQ(kSampleTintViewSize, view->GetWidth());
        EXPECT_EQ(kSampleTintViewSize, view->GetHeight());
    }
    // Each camera is taken out of the list once it has been checked, so the list shrinks from 6 to
    // 5 here, to 4 after the GI nook's and to 2 after the deferred ones. Erasing makes the
    // iterator invalid, which is why each search is made anew.
    cameras.erase(tintCamera);
    ASSERT_EQ(5u, cameras.size());
    const auto giCamera = std::find_if(cameras.begin(), cameras.end(), [](Camera* camera) {
        return std::string(camera->GetGameObject().GetName()) == "GINookCamera";
    });
    ASSERT_NE(giCamera, cameras.end());
    {
        Camera& camera = **giCamera;
        EXPECT_FALSE(camera.GetGameObject().IsActive());
        EXPECT_TRUE(camera.GetOrthographic());
        EXPECT_EQ(1u << kSampleGINookLayer, camera.GetCullingMask());
        // Four units straight above the middle of the nook's floor, measured in the world and not
        // against a parent.
        EXPECT_EQ(kSampleGINookCentre + Vector3f(0.0f, 4.0f, 0.0f),
                  camera.GetGameObject().QueryComponent<Transform>()->GetPosition());
        RenderTexture* view = PPtr<RenderTexture>::FromInstanceID(camera.GetTargetTexture()).Dereference();
        ASSERT_NE(nullptr, view);
        EXPECT_STREQ("GIView", view->GetName());
        EXPECT_EQ(kSampleGIViewSize, view->GetWidth());
    }
    cameras.erase(giCamera);
    struct NookCamera
    {
        const char* name;
        int32_t path;
        const char* view;
    };
    // The two cameras look at the same nook and differ in the rendering path stored with them and
    // in the texture they draw into, so the two paths can be compared on one picture.
    const NookCamera nookCameras[] = {{"DeferredCamera", Camera::kRenderPathDeferredShading, "DeferredView"},
                                      {"LegacyDeferredCamera", Camera::kRenderPathDeferredLighting, "LegacyDeferredView"}};
    for (const NookCamera& c : nookCameras)
    {
        SCOPED_TRACE(c.name);
        const auto found = std::find_if(cameras.begin(), cameras.end(), [&](Camera* camera) {
            return std::string(camera->GetGameObject().GetName()) == c.name;
        });
        ASSERT_NE(found, cameras.end());
        Camera& camera = **found;
        EXPECT_FALSE(camera.GetGameObject().IsActive());
        EXPECT_EQ(c.path, camera.GetStoredRenderingPath());
        EXPECT_EQ(1u << kSampleDeferredNookLayer, camera.GetCullingMask());
        RenderTexture* view = PPtr<RenderTexture>::FromInstanceID(camera.GetTargetTexture()).Dereference();
        ASSERT_NE(nullptr, view);
        EXPECT_STREQ(c.view, view->GetName());
        EXPECT_EQ(kSampleDeferredViewSize, view->GetWidth());
        EXPECT_EQ(kSampleDeferredViewSize, view->GetHeight());
        cameras.erase(found);
    }
    // The first picture's own two cameras are left, and their order in the file is not relied on.
    // The one with a target texture is the off-screen one and the other must then be the on-screen
    // one, whose missing target is checked below.
    Camera* offscreen = cameras[0]->GetTargetTexture() != kInstanceIDNone ? cameras[0] : cameras[1];
    Camera* onscreen = offscreen == cameras[0] ? cameras[1] : cameras[0];
    RenderTexture* target = PPtr<RenderTexture>::FromInstanceID(offscreen->GetTargetTexture()).Dereference();
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(64, target->GetWidth());
    EXPECT_EQ(64, target->GetHeight());
    EXPECT_TRUE(offscreen->GetOrthographic());
    // A size of 1 shows 2 units over the 64 texels, which is 32 texels to the unit. The on-screen
    // camera with its size of 2 shows 4 units over 128 pixels, so both pictures have the same
    // scale.
    EXPECT_EQ(1.0f, offscreen->GetOrthographicSize());
    EXPECT_EQ(2, offscreen->GetClearFlags());
    EXPECT_EQ(ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f), offscreen->GetBackgroundColor());
    EXPECT_EQ(kInstanceIDNone, onscreen->GetTargetTexture());
    EXPECT_EQ(2.0f, onscreen->GetOrthographicSize());
    // With a size of 2 and a square screen the view runs from -3 to 1 both across and up. The
    // lower-left quarter that the render texture's inset covers is thus the world from -3 to -1.
    EXPECT_EQ(Vector3f(-1.0f, -1.0f, -10.0f), onscreen->GetGameObject().QueryComponent<Transform>()->GetPosition());
    EXPECT_NE(nullptr, onscreen->GetGameObject().QueryComponent<GUILayer>());

    // The three sprites (A, B and the hopping one) use the sprites' default
    // material and the 16 x 16 texture, whose top-left texel is red.
    const std::vector<SpriteRenderer*> sprites = LoadAllOf<SpriteRenderer>("level0");
    ASSERT_EQ(3u, sprites.size());
    for (SpriteRenderer* renderer : sprites)
    {
        ASSERT_EQ(1, renderer->GetMaterialCount());
        Material* material = PPtr<Material>::FromInstanceID(renderer->GetMaterialID(0)).Dereference();
        ASSERT_NE(nullptr, material);
        EXPECT_NE(nullptr, material->GetShader());
        Sprite* sprite = PPtr<Sprite>::FromInstanceID(renderer->GetSpriteID()).Dereference();
        ASSERT_NE(nullptr, sprite);
        EXPECT_EQ(16.0f, sprite->GetPixelsToUnits());
        Texture2D* texture = sprite->GetRenderData().texture.Dereference();
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(16, texture->GetWidth());
        ColorRGBAf topLeft;
        // Asks for one texel of the first mip. Rows are counted from the bottom, so row 15 of 16
        // is the top one.
        ASSERT_TRUE(texture->GetPixels(0, 15, 1, 1, 0, &topLeft, 0));
        EXPECT_EQ(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), topLeft);
    }
    // The sprite lying on top is recognised by its sorting order of 1. Its alpha of one half lets
    // the sprite below show through where they overlap, so the picture depends on their order.
    SpriteRenderer* spriteB = nullptr;
    for (SpriteRenderer* renderer : sprites)
        if (renderer->GetSortingOrder() == 1)
            spriteB = renderer;
    ASSERT_NE(nullptr, spriteB);
    EXPECT_EQ(ColorRGBAf(1.0f, 1.0f, 1.0f, 0.5f), spriteB->GetColor());

    // The GUI texture shows the render texture in the lower-left 64 x 64;
    // the rendering corner's two, waiting inactive, show the deferred
    // cameras' textures 18 pixels wide at the screen's right and left edges.
    std::vector<GUITexture*> insets = LoadAllOf<GUITexture>("level0");
    // The tint nook's, waiting inactive, shows its camera's texture 10
    // pixels wide in the screen's upper-left corner.
    const auto tintInset = std::find_if(insets.begin(), insets.end(), [](GUITexture* texture) {
        return std::string(texture->GetGameObject().GetName()) == "TintInset";
    });
    ASSERT_NE(tintInset, insets.end());
    {
        GUITexture& texture = **tintInset;
        EXPECT_FALSE(texture.GetGameObject().IsActive());
        ASSERT_NE(nullptr, texture.GetTexture());
        EXPECT_STREQ("TintView", texture.GetTexture()->GetName());
        const Rectf& rect = texture.GetPixelInset();
        // Insets are measured from the lower-left corner of the screen, so one that touches the
        // upper edge starts at 128 minus its own height.
        EXPECT_EQ((std::vector<float>{0.0f, 128.0f - kSampleTintInsetSize, kSampleTintInsetSize, kSampleTintInsetSize}),
                  (std::vector<float>{rect.x, rect.y, rect.width, rect.height}));
    }
    insets.erase(tintInset);
    // Counted after the tint nook's inset has been taken out: the GI nook's, the two deferred ones
    // and the first picture's own remain. They are removed in turn as they are checked, until
    // insets[0] is the last.
    ASSERT_EQ(4u, insets.size());
    // The GI nook's, waiting too, shows its camera's texture 20 pixels wide
    // at the left edge.
    const auto giInset = std::find_if(insets.begin(), insets.end(), [](GUITexture* texture) {
        return std::string(texture->GetGameObject().GetName()) == "GIInset";
    });
    ASSERT_NE(giInset, insets.end());
    {
        GUITexture& texture = **giInset;
        EXPECT_FALSE(texture.GetGameObject().IsActive());
        ASSERT_NE(nullptr, texture.GetTexture());
        EXPECT_STREQ("GIView", texture.GetTexture()->GetName());
        const Rectf& rect = texture.GetPixelInset();
        // The constants give the distance from the top of the screen while the rectangle counts
        // from the bottom, hence 128 minus the top minus the size: with a top of 30 and a size of
        // 20 the y would be 78.
        EXPECT_EQ((std::vector<float>{kSampleGIInsetLeft, 128.0f - kSampleGIInsetTop - kSampleGIInsetSize,
                                      kSampleGIInsetSize, kSampleGIInsetSize}),
                  (std::vector<float>{rect.x, rect.y, rect.width, rect.height}));
    }
    insets.erase(giInset);
    struct NookInset
    {
        const char* name;
        const char* view;
        float left;
        float top;
    };
    const NookInset nookInsets[] = {
        {"DeferredInset", "DeferredView", kSampleDeferredInsetLeft, kSampleDeferredInsetTop},
        {"LegacyDeferredInset", "LegacyDeferredView", kSampleLegacyDeferredInsetLeft, kSampleLegacyDeferredInsetTop}};
    for (const NookInset& c : nookInsets)
    {
        SCOPED_TRACE(c.name);
        const auto found = std::find_if(insets.begin(), insets.end(), [&](GUITexture* texture) {
            return std::string(texture->GetGameObject().GetName()) == c.name;
        });
        ASSERT_NE(found, insets.end());
        GUITexture& texture = **found;
        EXPECT_FALSE(texture.GetGameObject().IsActive());
        ASSERT_NE(nullptr, texture.GetTexture());
        EXPECT_STREQ(c.view, texture.GetTexture()->GetName());
        const Rectf& rect = texture.GetPixelInset();
        EXPECT_EQ((std::vector<float>{c.left, 128.0f - c.top - kSampleDeferredInsetSize, kSampleDeferredInsetSize,
                                      kSampleDeferredInsetSize}),
                  (std::vector<float>{rect.x, rect.y, rect.width, rect.height}));
        insets.erase(found);
    }
    // Compared with the texture object the off-screen camera draws into, found further up, so the
    // inset shows that camera's picture and not merely a texture of the same size.
    EXPECT_EQ(static_cast<Texture*>(target), insets[0]->GetTexture());
    const Rectf& inset = insets[0]->GetPixelInset();
    EXPECT_EQ((std::vector<float>{0.0f, 0.0f, 64.0f, 64.0f}),
              (std::vector<float>{inset.x, inset.y, inset.width, inset.height}));
    // With a scale of zero the pixel inset alone gives the size. Any other scale would add a part
    // of the screen's size to the 64 pixels.
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), insets[0]->GetGameObject().QueryComponent<Transform>()->GetLocalScale());
}

TEST_F(SampleData_WrittenData, LevelZeroHoldsTheSparksThatTheScriptPlays)
{
    std::vector<ParticleSystem*> systems = LoadAllOf<ParticleSystem>("level0");
    ASSERT_EQ(6u, systems.size()) << "the sparks, the drift of the scene's wind, the rain and its splash, the embers, the shards";
    // Moves the sparks to the front and leaves the others in their order. If no system had that
    // name, the first entry would be another one, which the name check below would catch.
    std::stable_partition(systems.begin(), systems.end(), [](ParticleSystem* system) {
        return std::strcmp(system->GetGameObject().GetName(), "Sparks") == 0;
    });
    ParticleSystem& sparks = *systems[0];
    ASSERT_STREQ("Sparks", sparks.GetGameObject().GetName());
    // Looping with a fixed seed, waiting for the script.
    const ParticleSystemMainSettings& main = sparks.GetMainSettings();
    // The loop and the fixed seed belong together: with a seed of its own choosing at each start,
    // the same number of frames would not give the same sparks, and the tests that look at the
    // picture could not rely on it.
    EXPECT_TRUE(main.looping);
    EXPECT_FALSE(main.playOnAwake);
    EXPECT_FALSE(main.autoRandomSeed);
    EXPECT_FALSE(sparks.IsPlaying());
    EXPECT_EQ(kShapeConeBase, sparks.GetShapeModule().type);
    EXPECT_TRUE(sparks.GetShapeModule().enabled);
    EXPECT_EQ(kSampleSparksPosition, sparks.GetGameObject().QueryComponent<Transform>()->GetPosition());
    // Fading out over their lives.
    const ParticleBuffer& buffer = sparks.GetBuffer();
    ASSERT_TRUE(buffer.sharedModules.color->enabled);
    // The gradient is read at the beginning and at the end of a particle's life. Its alpha runs
    // from full to nothing, so a spark does not vanish from one frame to the next.
    EXPECT_EQ(255, buffer.sharedModules.color->gradient.Evaluate(0.0f, 0).a);
    EXPECT_EQ(0, buffer.sharedModules.color->gradient.Evaluate(1.0f, 0).a);
    // Drawn as billboards by its renderer with the sprite shader over the
    // soft dot.
    std::vector<ParticleSystemRenderer*> renderers = LoadAllOf<ParticleSystemRenderer>("level0");
    ASSERT_EQ(4u, renderers.size()) << "the sparks', the drift's, the embers' and the shards'";
    // The renderer is found through the object it sits on, as it has no name of its own. Six
    // systems have four renderers: those of the rain and its splash are not in the message's list.
    std::stable_partition(renderers.begin(), renderers.end(), [&sparks](ParticleSystemRenderer* renderer) {
        return &renderer->GetGameObject() == &sparks.GetGameObject();
    });
    EXPECT_EQ(&sparks.GetGameObject(), &renderers[0]->GetGameObject());
    // The mode, the material, its shader and its texture are followed in this order, each pointer
    // asserted before the next step goes through it.
    EXPECT_EQ(kParticleRenderBillboard, renderers[0]->GetSettings().renderMode);
    Material* material = PPtr<Material>::FromInstanceID(renderers[0]->GetMaterialID(0)).Dereference();
    ASSERT_NE(nullptr, material);
    EXPECT_STREQ("Sparks", material->GetName());
    ASSERT_NE(nullptr, material->GetShader());
    EXPECT_STREQ(kSampleSpriteShaderName, material->GetShader()->GetName());
    Texture* dot = material->GetTexture(FastPropertyName("_MainTex"));
    ASSERT_NE(nullptr, dot);
    EXPECT_STREQ("Spark", dot->GetName());
    EXPECT_EQ(16, dot->GetWidth());
    EXPECT_EQ(16, dot->GetHeight());
}

TEST_F(SampleData_WrittenData, LevelZeroHoldsThePrewarmedEmbers)
{
    ParticleSystem* embers = nullptr;
    // The embers are found by name, as the file holds several systems. The pointer stays null if
    // they are absent.
    for (ParticleSystem* system : LoadAllOf<ParticleSystem>("level0"))
    {
        if (std::string(system->GetGameObject().GetName()) == "Embers")
            embers = system;
    }
    ASSERT_NE(nullptr, embers);
    const ParticleSystemMainSettings& main = embers->GetMainSettings();
    EXPECT_TRUE(main.prewarm);
    // Prewarming only makes sense for a looping system, as it starts it in the state it would have
    // after a full loop, so the two flags are checked together.
    EXPECT_TRUE(main.looping);
    EXPECT_TRUE(main.moveWithTransform) << "it simulates in its own space";
    EXPECT_TRUE(embers->ComputeSupportsProcedural());
    EXPECT_EQ(kSampleEmbersPosition, embers->GetGameObject().QueryComponent<Transform>()->GetPosition());
    // How far an ember rises is its life multiplied by its speed. The product is compared exactly
    // with the constant, so changing one of the two stored values without the other or the
    // constant fails here.
    EXPECT_EQ(kSampleEmbersTravel,
              embers->GetInitialModule().startLifetime.scalar * embers->GetInitialModule().startSpeed.scalar);
    EXPECT_TRUE(embers->IsModuleEnabled(kParticleVelocityModule));
    EXPECT_TRUE(embers->IsModuleEnabled(kParticleForceModule));
}

// The sparks as the data program wrote them: level0's "Sparks" and its
// on-screen camera loaded from the written files, detached from their file
// and switched on as a scene load does with its objects, played with the rate the sample script sets, 90
// frames of the player loop at 30 frames a second on the player's device:
// the sparks rise in their strip at the top of the view, and nothing of them
// shows below it.
TEST_F(SampleData_WrittenData, LevelZeroSparksPlayedForNinetyFramesRiseInTheirStrip)
{
    if (!sampletest::PlayerEnvironment::Ready())
        GTEST_SKIP() << sampletest::PlayerEnvironment::Failure();
    ParticleSystem* sparks = nullptr;
    // The sparks are the system the sample script would play. The loop runs through all the
    // systems and loads them, but the others stay inactive.
    for (ParticleSystem* system : LoadAllOf<ParticleSystem>("level0"))
    {
        if (std::strcmp(system->GetGameObject().GetName(), "Sparks") == 0)
            sparks = system;
    }
    ASSERT_NE(nullptr, sparks);
    Camera* onscreen = nullptr;
    // The on-screen camera is the one that has no target texture; the others of level0 draw into
    // textures of their own.
    for (Camera* camera : LoadAllOf<Camera>("level0"))
    {
        if (camera->GetTargetTexture() == kInstanceIDNone)
            onscreen = camera;
    }
    ASSERT_NE(nullptr, onscreen);
    // Read alone, they are the file's objects, which are never active; a
    // scene load detaches its objects from their file and activates them.
    ASSERT_FALSE(sparks->GetGameObject().IsActive());
    // Both the object and its components have to be detached, since each of them is an object of
    // the file in its own right. This comes before SetActive, because objects that still belong to
    // the file do not become active.
    for (GameObject* object : {&onscreen->GetGameObject(), &sparks->GetGameObject()})
    {
        GetPersistentManager().DetachObjectFromFile(object->GetInstanceID(), false);
        for (size_t i = 0; i < object->GetComponentCount(); ++i)
            GetPersistentManager().DetachObjectFromFile(object->GetComponentAtIndex(i).GetInstanceID(), false);
    }
    onscreen->GetGameObject().SetActive(true);
    sparks->GetGameObject().SetActive(true);
    ASSERT_TRUE(sparks->GetGameObject().IsActive());

    TimeManager* time = GetTimeManager();
    ASSERT_NE(nullptr, time);
    const int previousCapture = time->GetCaptureFramerate();
    // With a capture rate of 30 every frame counts as a thirtieth of a second, however long it
    // really takes. The 90 frames below are therefore 3 seconds of the sparks' time on a slow
    // machine as well as on a fast one.
    time->SetCaptureFramerate(30);
    EXPECT_FALSE(sparks->IsPlaying()) << "not on awake";
    sparks->Play(true);
    const ScriptMinMaxCurve rate{3, 0.0f, nullptr, nullptr, 24.0f, 40.0f};
    // The binding's conversion writes the curve straight into the emission module's rate and tells
    // whether it could.
    EXPECT_TRUE(ScriptCurveToNative(rate, sparks->GetEmissionModule().rate));
    // The rate was changed in the module itself while the system was already playing, so the
    // system has to be told that what it worked out from the old rate no longer holds.
    sparks->GetState().proceduralInvalidated = true;
    for (int i = 0; i < 90; ++i)
        sampletest::PlayerHarness::RenderFrame();
    // Put back right after the last frame, before the checks on the picture, as the rate belongs
    // to the time manager the whole process shares.
    time->SetCaptureFramerate(previousCapture);
    EXPECT_GT(sparks->GetParticleCount(), 0u);

    HeadlessDisplayGLES& display = sampletest::PlayerEnvironment::Harness().Display();
    const dynamic_array<uint8_t>& frame = display.GetLastFrame();
    const int width = display.GetWidth(), height = display.GetHeight();
    // Four bytes for each pixel. The size is asserted because the reads below compute their places
    // from the width and the height.
    ASSERT_EQ(frame.size(), static_cast<size_t>(width) * height * 4);
    // The display keeps the shown frame top row first, as the region counts.
    auto isBackground = [&](int x, int yFromTop) {
        // Row, then column, then four bytes a pixel. The background is a quarter grey: 0.25 of 255
        // is 63.75, so 64, and a difference of 2 in a channel is still taken for it. The alpha is
        // not looked at.
        const uint8_t* p = frame.data() + (static_cast<size_t>(yFromTop) * width + x) * 4;
        return std::abs(p[0] - 64) <= 2 && std::abs(p[1] - 64) <= 2 && std::abs(p[2] - 64) <= 2;
    };
    // The region holds the left, top, right and bottom pixel, both ends included, which is why the
    // loops run with less than or equal. The count is of pixels that differ from the background,
    // so faint sparks near the end of their lives may not be in it.
    int shown = 0;
    for (int y = kSampleSparksRegion[1]; y <= kSampleSparksRegion[3]; ++y)
    {
        for (int x = kSampleSparksRegion[0]; x <= kSampleSparksRegion[2]; ++x)
            shown += isBackground(x, y) ? 0 : 1;
    }
    EXPECT_GE(shown, 20) << "pixels of the sparks' strip that are not the background";
    // The 32 rows right below the strip, over the full width of the picture. Sparks that fell
    // instead of rising, or started at a wrong place, would show here.
    for (int y = kSampleSparksRegion[3] + 1; y < kSampleSparksRegion[3] + 33; ++y)
    {
        for (int x = 0; x < width; ++x)
            EXPECT_TRUE(isBackground(x, y)) << "(" << x << ", " << y << ") from the top, below the strip";
    }
    sparks->Stop();
    // Detached, they are no longer the file's: gone with the test.
    DestroyGameObjectHierarchy(sparks->GetGameObject());
    // The fixture's TearDown finds objects through the files they belong to, and these two no
    // longer belong to one, so the test has to destroy them itself.
    DestroyGameObjectHierarchy(onscreen->GetGameObject());
}

TEST_F(SampleData_WrittenData, LevelZeroHoldsTheShardsOnTheCubeMesh)
{
    ParticleSystem* shards = nullptr;
    for (ParticleSystem* system : LoadAllOf<ParticleSystem>("level0"))
    {
        if (std::string(system->GetGameObject().GetName()) == "Shards")
            shards = system;
    }
    ASSERT_NE(nullptr, shards);
    EXPECT_EQ(kSampleShardsPosition, shards->GetGameObject().QueryComponent<Transform>()->GetPosition());
    // Its particles start on the surface of the cube mesh, twenty a loop.
    const ShapeModule& shape = shards->GetShapeModule();
    EXPECT_TRUE(shape.enabled);
    EXPECT_EQ(kShapeMesh, shape.type);
    EXPECT_EQ(2, shape.placementMode);
    Mesh* cube = shape.m_Mesh.Dereference();
    ASSERT_NE(nullptr, cube);
    EXPECT_STREQ("Cube", cube->GetName());
    // The mesh named in the module and the one it has cached for placing its particles must be the
    // same object; without the cached one there would be no triangles to start from.
    EXPECT_EQ(cube, shape.GetCachedMesh());
    // A cube has 6 faces of 2 triangles, so 12, and with edges one unit long its faces add up to
    // an area of 6. The table picks the triangle a particle starts on.
    EXPECT_EQ(12u, shape.GetTriangleTable().size());
    EXPECT_FLOAT_EQ(6.0f, shape.GetMeshTotalArea());
    // Stepped: the bounds the script reads are those of its particles.
    EXPECT_TRUE(shards->IsModuleEnabled(kParticleClampVelocityModule));
    EXPECT_FALSE(shards->CanRunProcedurally());
    // Drawn as copies of the same cube.
    ParticleSystemRenderer* renderer = shards->GetGameObject().QueryComponent<ParticleSystemRenderer>();
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(kParticleRenderMesh, renderer->GetSettings().renderMode);
    // The renderer's mesh slot 0 is compared with the mesh of the shape, so the particles start on
    // the cube and look like it.
    EXPECT_EQ(cube, renderer->GetCachedMesh(0));
}

TEST_F(SampleData_WrittenData, LevelZeroHoldsTheDriftAndItsWindZone)
{
    ParticleSystem* drift = nullptr;
    for (ParticleSystem* system : LoadAllOf<ParticleSystem>("level0"))
    {
        if (std::string(system->GetGameObject().GetName()) == "Drift")
            drift = system;
    }
    ASSERT_NE(nullptr, drift);
    EXPECT_FALSE(drift->GetMainSettings().moveWithTransform) << "it simulates in world space";
    EXPECT_EQ(kSampleDriftPosition, drift->GetGameObject().QueryComponent<Transform>()->GetPosition());
    // The module comes back as its base class and is cast without a check at run time, so the
    // index asked for and the class cast to have to belong together. The same holds for the
    // modules below.
    const ForceModule& force = static_cast<ForceModule&>(drift->GetModule(kParticleForceModule));
    EXPECT_TRUE(force.enabled);
    EXPECT_EQ(0.5f, force.y.scalar);
    EXPECT_TRUE(drift->IsModuleEnabled(kParticleExternalForcesModule));
    const ClampVelocityModule& clamp = static_cast<ClampVelocityModule&>(drift->GetModule(kParticleClampVelocityModule));
    EXPECT_TRUE(clamp.enabled);
    // The clamp holds the particles back: the part of their speed above 5 is taken down by the
    // dampening of one half and not cut off at once.
    EXPECT_EQ(0.5f, clamp.dampen);
    EXPECT_EQ(5.0f, clamp.magnitude.scalar);
    const InheritVelocityModule& inherit =
        static_cast<InheritVelocityModule&>(drift->GetModule(kParticleInheritVelocityModule));
    EXPECT_TRUE(inherit.enabled);
    EXPECT_EQ(InheritVelocityModule::kInheritContinuously, inherit.m_Mode);

    const std::vector<WindZone*> zones = LoadAllOf<WindZone>("level0");
    // One wind zone in the scene, so the drift's external forces can come from no other. With no
    // pulse its strength stays at 20 and does not swing with time.
    ASSERT_EQ(1u, zones.size());
    EXPECT_STREQ("Wind", zones[0]->GetGameObject().GetName());
    EXPECT_TRUE(zones[0]->IsSpherical());
    EXPECT_EQ(10.0f, zones[0]->GetRadius());
    EXPECT_EQ(20.0f, zones[0]->GetWindMain());
    EXPECT_EQ(0.0f, zones[0]->GetWindPulseMagnitude());
    EXPECT_EQ(kSampleWindPosition, zones[0]->GetGameObject().QueryComponent<Transform>()->GetPosition());
}

TEST_F(SampleData_WrittenData, LevelZeroRainMeetsTheWorldThroughItsCollisionTriggerAndSubEmitterModules)
{
    ParticleSystem* rain = nullptr;
    ParticleSystem* splash = nullptr;
    for (ParticleSystem* system : LoadAllOf<ParticleSystem>("level0"))
    {
        // The name is copied into a string, so both comparisons go by its text. Two systems are
        // wanted from the six, and both are asserted after the loop.
        const std::string name = system->GetGameObject().GetName();
        if (name == "Rain")
            rain = system;
        else if (name == "Splash")
            splash = system;
    }
    ASSERT_NE(nullptr, rain);
    ASSERT_NE(nullptr, splash);
    const CollisionModule& collision = rain->GetCollisionModule();
    EXPECT_TRUE(collision.enabled);
    // The rain collides with the world's 2D shapes and reports each hit to scripts. The trigger
    // module after it names its shape itself, by the component in the first slot, here one on the
    // object "Ground".
    EXPECT_EQ(CollisionModule::kTypeWorld, collision.type);
    EXPECT_EQ(CollisionModule::kMode2D, collision.collisionMode);
    EXPECT_TRUE(collision.collisionMessages);
    const TriggerModule& trigger = static_cast<TriggerModule&>(rain->GetModule(kParticleTriggerModule));
    EXPECT_TRUE(trigger.enabled);
    Component* shape = trigger.collisionShape[0];
    ASSERT_NE(nullptr, shape);
    EXPECT_STREQ("Ground", shape->GetGameObject().GetName());
    const SubModule& sub = static_cast<SubModule&>(rain->GetModule(kParticleSubModule));
    EXPECT_TRUE(sub.enabled);
    // The array starts with null pointers and the call returns how many of them it filled. The
    // count is asserted as 1 before the first is compared with the splash, and the second stays
    // unused.
    ParticleSystem* deaths[2] = {};
    ASSERT_EQ(1, sub.GetSubEmitters(kParticleSubEmitterDeath, deaths));
    EXPECT_EQ(splash, deaths[0]);
    // The splash does not start by itself: the death of a raindrop is what sets it off, so one
    // that played on awake would splash without rain.
    EXPECT_FALSE(splash->GetMainSettings().playOnAwake);
    // The rain is simulated but not drawn, as it has no renderer of its own.
    EXPECT_EQ(nullptr, rain->GetGameObject().QueryComponentByClass(CLASS_ParticleSystemRenderer));
}

TEST_F(SampleData_WrittenData, TheRenderingCornersProjectorAndTheCamerasFlareLayerLoad)
{
    // The projector waits inactive over the screen, casting the checker
    // material and ignoring the mirror's layer; the first picture's stage
    // projector, active, casts the generated checker onto the stage floor.
    const std::vector<Projector*> all = LoadAllOf<Projector>("level0");
    ASSERT_EQ(2u, all.size());
    // The two projectors may come in either order. Finding out whether the corner's one is first
    // gives both indices at once, and the name of the stage's is then checked, so a third name
    // would not pass.
    const bool cornerFirst = std::string(all[0]->GetGameObject().GetName()) == "CornerProjector";
    Projector* const stage = all[cornerFirst ? 1 : 0];
    EXPECT_STREQ("StageProjector", stage->GetGameObject().GetName());
    EXPECT_TRUE(stage->GetGameObject().IsSelfActive());
    EXPECT_TRUE(stage->GetSettings().orthographic);
    // The orthographic size is half the extent, as for a camera, hence half of the projector's
    // full size.
    EXPECT_EQ(kFirstStageProjectorSize * 0.5f, stage->GetSettings().orthographicSize);
    // This mask works the other way round from a camera's culling mask: its bits are the layers
    // the projector leaves out, so here the stage's cube does not get the checker.
    EXPECT_EQ(1u << kFirstStageCubeLayer, stage->GetSettings().ignoreLayers);
    Material* stageChecker = PPtr<Material>::FromInstanceID(stage->GetSettings().material).Dereference();
    ASSERT_NE(nullptr, stageChecker);
    ASSERT_NE(nullptr, stageChecker->GetShader());
    EXPECT_STREQ(kSampleStageProjectedShaderName, stageChecker->GetShader()->GetName());
    // The texture is looked up in the material by the property's name and then identified by its
    // own: it is the one the procedural material generates, not a picture stored for the
    // projector.
    Texture* generated = stageChecker->GetTexture(FastPropertyName("_MainTex"));
    ASSERT_NE(nullptr, generated);
    EXPECT_STREQ("SampleChecker", generated->GetName());
    // The checks below were written for a list, so the corner's projector is put into a list of
    // one and read at index 0.
    const std::vector<Projector*> projectors = {all[cornerFirst ? 0 : 1]};
    const ProjectorSettings& settings = projectors[0]->GetSettings();
    EXPECT_TRUE(settings.orthographic);
    EXPECT_EQ(0.3f, settings.orthographicSize);
    EXPECT_EQ(1u << kSampleRenderCornerMirrorLayer, settings.ignoreLayers);
    Material* checker = PPtr<Material>::FromInstanceID(settings.material).Dereference();
    ASSERT_NE(nullptr, checker);
    ASSERT_NE(nullptr, checker->GetShader());
    EXPECT_STREQ(kSampleProjectedShaderName, checker->GetShader()->GetName());
    EXPECT_EQ(2001u, projectors[0]->GetRenderQueue());
    EXPECT_FALSE(projectors[0]->GetGameObject().IsActive());
    // The on-screen camera carries the flare layer, enabled.
    const std::vector<FlareLayer*> layers = LoadAllOf<FlareLayer>("level0");
    ASSERT_EQ(1u, layers.size());
    EXPECT_STREQ("Camera", layers[0]->GetGameObject().GetName());
    EXPECT_TRUE(layers[0]->GetEnabled());
}

TEST_F(SampleData_WrittenData, LevelZeroLoadsTheLitCubeItsLightAndTheBrokenQuad)
{
    // Twenty-eight mesh renderers: the cube with the diffuse material in the
    // cube's colour, the quad with the broken shader's material, the crate
    // (the cube with a body and a box, waiting right of the view), the
    // procedural materials' checker and noise quads (in the first picture
    // and again in the rendering corner) and the baked procedural material's
    // quad in the corner, the rendering corner's
    // two walls, mirror sphere, sky mirror, the projector's screen, the spot
    // shadow's, the sun shadow's and the point shadow's screens and casters,
    // its deferred nook's ground, cube and reflecting tile, its tint nook's
    // board, the GI nook's floor and walls, and the first picture's stage
    // floor and red wall.
    const std::vector<MeshRenderer*> renderers = LoadAllOf<MeshRenderer>("level0");
    // The sum: cube, quad and crate are 3, the procedural quads 5, the corner's two walls, sphere,
    // sky mirror and screen 5, the three shadow pairs 6, the deferred nook 3, the tint board 1,
    // the GI nook 3 and the stage 2, which makes 28.
    ASSERT_EQ(28u, renderers.size());
    // The name decides which checks a renderer gets. The last branch accepts the broken quad
    // alone, so a new renderer in the scene fails there by name until it has a branch of its own.
    for (MeshRenderer* renderer : renderers)
    {
        const std::string name = renderer->GetGameObject().GetName();
        SCOPED_TRACE(name);
        Material* material = PPtr<Material>::FromInstanceID(renderer->GetMaterialID(0)).Dereference();
        ASSERT_NE(nullptr, material);
        ASSERT_NE(nullptr, material->GetShader());
        Mesh* mesh = PPtr<Mesh>::FromInstanceID(
                         renderer->GetGameObject().QueryComponent<MeshFilter>()->GetSharedMesh())
                         .Dereference();
        ASSERT_NE(nullptr, mesh);
        Transform* transform = renderer->GetGameObject().QueryComponent<Transform>();
        if (name == "LitCube")
        {
            // On the first picture's stage, with the probe on its top.
            EXPECT_STREQ(kSampleStageCubeShaderName, material->GetShader()->GetName());
            EXPECT_EQ(kLitCubeColor, material->GetColor(FastPropertyName("_Color")));
            EXPECT_EQ(kFirstStageCubeGloss, material->GetFloat(FastPropertyName("_Gloss")));
            // A cube has 8 corners, but each of its 6 faces has its own 4 vertices, which gives
            // 24, so that every face can have its own normal.
            EXPECT_EQ(24u, mesh->GetVertexCount());
            // Compared within a tolerance, unlike most positions here, because the stage's
            // coordinates are turned into the world's by a calculation that can round.
            EXPECT_TRUE(CompareApproximately(FirstStageToWorld(kFirstStageCubeCentre), transform->GetPosition(), 1e-5f));
            EXPECT_EQ(kFirstStageCubeLayer, renderer->GetGameObject().GetLayer());
        }
        else if (name == "StageFloor" || name == "StageRedWall")
        {
            // Both in the stage's own GI system, the second of atlas 0.
            EXPECT_STREQ(name == "StageFloor" ? kSampleStageFloorShaderName : kSampleGIShaderName,
                         material->GetShader()->GetName());
            EXPECT_EQ(4u, mesh->GetVertexCount());
            // The floor takes shadows and the wall does not, so the one comparison expects true
            // for one name and false for the other.
            EXPECT_EQ(name == "StageFloor", renderer->GetReceiveShadows());
            EXPECT_EQ(0, renderer->GetLightmapIndexDynamic());
            // The last component is the upward shift in the atlas. Both quads have to lie beyond
            // the rows the nook's system uses, and strictly so, as a quad starts at the middle of
            // a texel and not at its edge.
            EXPECT_LT(kFirstStageAtlasOffsetY / 64.0f, renderer->GetLightmapTilingOffsetDynamic().w);
        }
        else if (name == "SampleCrate")
        {
            EXPECT_STREQ(kSampleDiffuseShaderName, material->GetShader()->GetName());
            EXPECT_EQ(24u, mesh->GetVertexCount());
            EXPECT_EQ(kSampleCratePosition, transform->GetPosition());
            EXPECT_NE(nullptr, renderer->GetGameObject().QueryComponentByClass(CLASS_Rigidbody));
            EXPECT_NE(nullptr, renderer->GetGameObject().QueryComponentByClass(CLASS_BoxCollider));
        }
        else if (name == "CornerRedWall" || name == "CornerBlueWall")
        {
            EXPECT_STREQ(kSampleFlatShaderName, material->GetShader()->GetName());
            EXPECT_EQ(4u, mesh->GetVertexCount());
            // The red wall stands 2 units to the left of the corner's middle and the blue one 2 to
            // the right, so the mirror sphere between them shows red on one side and blue on the
            // other.
            const float side = name == "CornerRedWall" ? -2.0f : 2.0f;
            EXPECT_EQ(kSampleRenderCornerCentre + Vector3f(side, 0.0f, 0.0f), transform->GetPosition());
        }
        else if (name == "CornerSphere")
        {
            EXPECT_STREQ(kSampleMirrorShaderName, material->GetShader()->GetName());
            EXPECT_EQ(kSampleRenderCornerCentre, transform->GetPosition());
            EXPECT_EQ(kSampleRenderCornerMirrorLayer, renderer->GetGameObject().GetLayer());
            EXPECT_EQ(1u, renderer->GetRendererData().GetReflectionProbeUsage());
        }
        else if (name == "CornerSkyMirror")
        {
            // In front of the probe's box: it shows the default reflection.
            EXPECT_STREQ(kSampleMirrorShaderName, material->GetShader()->GetName());
            EXPECT_EQ(kSampleRenderCornerCentre + kSampleSkyMirrorOffset, transform->GetPosition());
            EXPECT_EQ(kSampleRenderCornerMirrorLayer, renderer->GetGameObject().GetLayer());
        }
        else if (name == "CornerShadowScreen" || name == "CornerShadowCaster")
        {
            const bool screen = name == "CornerShadowScreen";
            EXPECT_STREQ(screen ? kSampleShadowReceiverShaderName : kSampleDiffuseShaderName,
                         material->GetShader()->GetName());
            // The screen stands at the offset itself and the caster a gap closer to the viewer, at
            // a lower z, so that its shadow falls onto the screen behind it.
            EXPECT_EQ(kSampleRenderCornerCentre + kShadowScreenOffset -
                          Vector3f(0.0f, 0.0f, screen ? 0.0f : kShadowCasterGap),
                      transform->GetPosition());
        }
        else if (name == "CornerSunScreen" || name == "CornerSunCaster")
        {
            const bool screen = name == "CornerSunScreen";
            EXPECT_STREQ(screen ? kSampleSunReceiverShaderName : kSampleDiffuseShaderName,
                         material->GetShader()->GetName());
            // Here the caster stands to the left of the screen and not in front of it, because the
            // sun shines from the side. The screen itself casts no shadow, so what is seen on it
            // comes from the caster alone.
            EXPECT_EQ(kSampleRenderCornerCentre + kSunScreenOffset -
                          Vector3f(screen ? 0.0f : kSunCasterShift, 0.0f, 0.0f),
                      transform->GetPosition());
            EXPECT_EQ(screen ? 0u : 1u, renderer->GetCastShadows());
            if (screen)
                EXPECT_EQ(kSunReceiverColour, material->GetColor(FastPropertyName("_Color")));
        }
        else if (name == "CornerPointScreen" || name == "CornerPointCaster")
        {
            // On the point light's layer; the screen casts nothing.
            const bool screen = name == "CornerPointScreen";
            EXPECT_STREQ(screen ? kSamplePointReceiverShaderName : kSampleDiffuseShaderName,
                         material->GetShader()->GetName());
            EXPECT_EQ(kSampleRenderCornerCentre + kPointScreenOffset -
                          (screen ? Vector3f() : Vector3f(kPointCasterShift, 0.0f, kPointCasterGap)),
                      transform->GetPosition());
            // The light reaches this layer only, so both the screen and the caster must be on it:
            // a caster on another layer would leave the screen without a shadow.
            EXPECT_EQ(kPointShadowLayer, renderer->GetGameObject().GetLayer());
            EXPECT_EQ(screen ? 0u : 1u, renderer->GetCastShadows());
            if (screen)
                EXPECT_EQ(kPointReceiverColour, material->GetColor(FastPropertyName("_Color")));
        }
        else if (name == "CornerScreen")
        {
            EXPECT_STREQ(kSampleFlatShaderName, material->GetShader()->GetName());
            EXPECT_EQ(kSampleRenderCornerCentre + kSampleScreenOffset, transform->GetPosition());
        }
        else if (name == "TintNookBoard")
        {
            EXPECT_STREQ(kSampleFlatShaderName, material->GetShader()->GetName());
            EXPECT_EQ(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), material->GetColor(FastPropertyName("_Color")));
            EXPECT_EQ(kSampleTintNookLayer, renderer->GetGameObject().GetLayer());
            EXPECT_FALSE(renderer->GetGameObject().IsActive());
            EXPECT_EQ(kSampleTintNookCentre + Vector3f(-0.5f, 0.0f, 0.0f), transform->GetPosition());
        }
        else if (name == "DeferredNookGround" || name == "DeferredNookCube")
        {
            EXPECT_STREQ(kSampleDiffuseShaderName, material->GetShader()->GetName());
            EXPECT_EQ(kSampleDeferredNookLayer, renderer->GetGameObject().GetLayer());
            EXPECT_FALSE(renderer->GetGameObject().IsActive());
            EXPECT_EQ(name == "DeferredNookCube" ? kSampleDeferredNookCentre
                                                  : kSampleDeferredNookCentre + Vector3f(0.0f, -0.5f, 0.0f),
                      transform->GetPosition());
        }
        else if (name == "DeferredNookTile")
        {
            // Near black with a specular colour: what it reflects shows.
            EXPECT_STREQ(kSampleDiffuseShaderName, material->GetShader()->GetName());
            EXPECT_EQ(kSampleDeferredNookLayer, renderer->GetGameObject().GetLayer());
            EXPECT_FALSE(renderer->GetGameObject().IsActive());
            EXPECT_EQ(ColorRGBAf(0.7f, 0.7f, 0.7f, 1.0f), material->GetColor(FastPropertyName("_SpecColor")));
            EXPECT_EQ(0u, renderer->GetCastShadows());
            EXPECT_EQ(kSampleDeferredNookCentre + kSampleDeferredTileOffset, transform->GetPosition());
        }
        else if (name == "GINookFloor" || name == "GINookRedWall" || name == "GINookBlueWall")
        {
            // Active, drawn with the GI shader, about its baked quad's centre.
            EXPECT_STREQ(kSampleGIShaderName, material->GetShader()->GetName());
            EXPECT_EQ(kSampleGINookLayer, renderer->GetGameObject().GetLayer());
            EXPECT_TRUE(renderer->GetGameObject().IsSelfActive());
            EXPECT_EQ(4u, mesh->GetVertexCount());
            // The floor lies in the middle, the red wall 2 units to the left and the blue one 2 to
            // the right. The walls are 1.5 above the floor because a quad's position is its
            // centre, so they are 3 units high if they stand on it.
            const float side = name == "GINookFloor" ? 0.0f : name == "GINookRedWall" ? -2.0f : 2.0f;
            const float height = name == "GINookFloor" ? 0.0f : 1.5f;
            EXPECT_EQ(kSampleGINookCentre + Vector3f(side, height, 0.0f), transform->GetPosition());
        }
        else if (name == "ProceduralQuad" || name == "ProceduralCachedQuad")
        {
            // The class shows that the material came back as a procedural one and not as a plain
            // material with the same look. Its shader is the subject of the common checks above.
            EXPECT_EQ(kClassIDProceduralMaterial, material->GetClassID());
            EXPECT_EQ(4u, mesh->GetVertexCount());
            EXPECT_EQ(name == "ProceduralQuad" ? kSampleProceduralQuadPosition : kSampleProceduralCachedQuadPosition,
                      transform->GetPosition());
        }
        else if (name == "CornerProceduralQuad" || name == "CornerProceduralCachedQuad" ||
                 name == "CornerProceduralBakedQuad")
        {
            EXPECT_EQ(kClassIDProceduralMaterial, material->GetClassID());
            EXPECT_EQ(name == "CornerProceduralQuad"         ? kSampleCornerProceduralQuadPosition
                      : name == "CornerProceduralCachedQuad" ? kSampleCornerProceduralCachedQuadPosition
                                                             : kSampleCornerProceduralBakedQuadPosition,
                      transform->GetPosition());
            EXPECT_EQ(kSampleRenderCornerMirrorLayer, renderer->GetGameObject().GetLayer());
        }
        else
        {
            EXPECT_EQ("BrokenQuad", name);
            EXPECT_STREQ(kSampleBrokenShaderName, material->GetShader()->GetName());
            EXPECT_EQ(4u, mesh->GetVertexCount());
            EXPECT_EQ(kBrokenQuadPosition, transform->GetPosition());
        }
    }

    // The crate's box and its ground's.
    const std::vector<BoxCollider*> boxes = LoadAllOf<BoxCollider>("level0");
    // Two boxes, told apart by the name of their objects. The ground's has its own size, the
    // crate's is a cube of one unit.
    ASSERT_EQ(2u, boxes.size());
    for (BoxCollider* box : boxes)
    {
        if (std::string(box->GetGameObject().GetName()) == "CrateGround")
            EXPECT_EQ(kSampleCrateGroundSize, box->GetSize());
        else
            EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), box->GetSize());
    }

    // One directional light in white, intensity 1, the rendering corner's
    // point light drawing a halo and its spot light with hard shadows, and
    // the deferred nook's two lights, which light the nook's layer only
    // (its sun with hard shadows). The GI nook's sun waits inactive, lighting
    // the nook's layer. The first picture's stage has a sun of its own, which
    // lights the stage's layers alone (the scene's sun leaves them out) with
    // soft shadows and gives the GI solve nothing. The corner's second point
    // light casts hard shadows through a cube map onto its own layer, which
    // the scene's sun leaves out too.
    const std::vector<Light*> lights = LoadAllOf<Light>("level0");
    // The sun, the stage's sun, the GI nook's sun, the deferred nook's sun and lamp, and the
    // corner's spot, point and halo light make 8. Each of them has a branch below that ends with
    // continue.
    ASSERT_EQ(8u, lights.size());
    for (Light* light : lights)
    {
        const std::string lightName = light->GetGameObject().GetName();
        if (lightName == "StageSun" || lightName == "SunLight")
        {
            const bool stage = lightName == "StageSun";
            EXPECT_EQ(kLightDirectional, light->GetType());
            EXPECT_EQ(2, light->GetSharedLightData()->m_Shadows.m_Type);
            // The two masks complete each other: the stage's sun has exactly the stage's layers,
            // and the scene's sun has every layer but those and the point shadow's. An object on
            // the stage is therefore lit by one sun and not by two.
            EXPECT_EQ(stage ? kFirstStageLayers : ~(kFirstStageLayers | (1u << kPointShadowLayer)),
                      light->GetSharedLightData()->m_CullingMask);
            EXPECT_EQ(stage ? 0.0f : 1.0f, light->GetBounceIntensity());
            EXPECT_EQ(1.0f, light->GetIntensity());
            continue;
        }
        if (lightName == "GINookSun")
        {
            EXPECT_EQ(kLightDirectional, light->GetType());
            EXPECT_EQ(1u << kSampleGINookLayer, light->GetSharedLightData()->m_CullingMask);
            EXPECT_EQ(kLightmappingMixedDefault, light->GetSharedLightData()->m_Lightmapping);
            // The nook's sun is switched off in the file, so its bounced light does not reach the
            // solve of the first picture until a run turns it on.
            EXPECT_FALSE(light->GetGameObject().IsActive());
            continue;
        }
        if (lightName == "DeferredNookSun" || lightName == "DeferredNookLamp")
        {
            EXPECT_EQ(lightName == "DeferredNookSun" ? kLightDirectional : kLightPoint, light->GetType());
            EXPECT_EQ(1u << kSampleDeferredNookLayer, light->GetSharedLightData()->m_CullingMask);
            // The nook's sun casts hard shadows at the highest resolution.
            EXPECT_EQ(lightName == "DeferredNookSun" ? 1 : 0, light->GetSharedLightData()->m_Shadows.m_Type);
            if (lightName == "DeferredNookSun")
                EXPECT_EQ(3, light->GetSharedLightData()->m_Shadows.m_Resolution);
            continue;
        }
        if (std::string(light->GetGameObject().GetName()) == "CornerSpotLight")
        {
            EXPECT_EQ(kLightSpot, light->GetType());
            EXPECT_EQ(1, light->GetSharedLightData()->m_Shadows.m_Type);
            EXPECT_EQ(kLightRenderModeImportant, light->GetSharedLightData()->m_RenderMode);
            // The spot light, the point light and the probe of the corner are inactive when
            // stored, so they cost nothing and change nothing in the first picture.
            EXPECT_FALSE(light->GetGameObject().IsActive());
            continue;
        }
        if (lightName == "CornerPointLight")
        {
            const SharedLightData& data = *light->GetSharedLightData();
            EXPECT_EQ(kLightPoint, light->GetType());
            EXPECT_EQ(1, data.m_Shadows.m_Type);
            EXPECT_EQ(256, data.m_Shadows.m_CustomResolution);
            EXPECT_EQ(1u << kPointShadowLayer, data.m_CullingMask);
            EXPECT_EQ(kLightRenderModeImportant, data.m_RenderMode);
            EXPECT_EQ(2.0f, data.m_Range);
            EXPECT_FALSE(light->GetGameObject().IsActive());
            continue;
        }
        if (std::string(light->GetGameObject().GetName()) == "CornerHaloLight")
        {
            EXPECT_EQ(kLightPoint, light->GetType());
            EXPECT_EQ(1, light->GetSharedLightData()->m_DrawHalo);
            EXPECT_EQ(1.0f, light->GetSharedLightData()->m_Range);
            // Its lens flare: three elements of a white texture, mirrored
            // beyond the centre.
            Flare* flare = dynamic_cast<Flare*>(PPtr<Flare>::FromInstanceID(light->GetFlare()).Dereference());
            ASSERT_NE(nullptr, flare);
            EXPECT_STREQ("CornerFlare", flare->GetName());
            ASSERT_EQ(3u, flare->elements.size());
            EXPECT_EQ(1.95f, flare->elements[2].linePosition);
            EXPECT_FALSE(flare->elements[0].fadeWithBrightness);
            EXPECT_EQ(kFlareLayoutOneImage, flare->textureLayout);
            EXPECT_NE(nullptr, PPtr<Texture>::FromInstanceID(flare->texture).Dereference());
            continue;
        }
        EXPECT_EQ(kLightDirectional, light->GetType());
        EXPECT_EQ(1.0f, light->GetIntensity());
        EXPECT_EQ(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), light->GetColor());
    }
}
}  // namespace

TEST_F(SampleData_WrittenData, TheRenderCornersProbeLoadsInactiveWithItsStoredSettings)
{
    // The corner's probe, the deferred nook's and the first picture's stage
    // probe.
    const std::vector<ReflectionProbe*> probes = LoadAllOf<ReflectionProbe>("level0");
    ASSERT_EQ(3u, probes.size());
    auto named = [&](const char* name) -> ReflectionProbe* {
        for (ReflectionProbe* candidate : probes)
            if (std::string(candidate->GetGameObject().GetName()) == name)
                return candidate;
        return nullptr;
    };
    // The three are asserted before the references below are made from the pointers: a reference
    // made from null would fail at its first use, with no message saying which probe is absent.
    ASSERT_NE(nullptr, named("CornerProbe"));
    ASSERT_NE(nullptr, named("StageProbe"));
    ASSERT_NE(nullptr, named("DeferredNookProbe"));
    ReflectionProbe& probe = *named("CornerProbe");
    ReflectionProbe& stageProbe = *named("StageProbe");
    // The nook's probe waits with the nook and holds only its background.
    ReflectionProbe& nookProbe = *named("DeferredNookProbe");
    EXPECT_FALSE(nookProbe.GetGameObject().IsSelfActive());
    EXPECT_EQ(kReflectionProbeRealtime, nookProbe.GetRecord().settings.mode);
    // An empty mask means that no object is drawn into the probe. Its cube map is the background
    // colour alone, so what the tile reflects has one known colour.
    EXPECT_EQ(0u, nookProbe.GetRecord().settings.cullingMask);
    EXPECT_EQ(2, nookProbe.GetRecord().settings.clearFlags);
    EXPECT_EQ(kSampleDeferredProbeColour, nookProbe.GetRecord().settings.backgroundColor);
    EXPECT_EQ(kSampleDeferredNookCentre + kSampleDeferredTileOffset,
              nookProbe.GetGameObject().QueryComponent<Transform>()->GetPosition());
    EXPECT_STREQ("StageProbe", stageProbe.GetGameObject().GetName());
    EXPECT_TRUE(stageProbe.GetGameObject().IsSelfActive());
    EXPECT_EQ(kReflectionProbeRealtime, stageProbe.GetRecord().settings.mode);
    EXPECT_EQ(kReflectionProbeRefreshEveryFrame, stageProbe.GetRecord().settings.refreshMode);
    EXPECT_EQ(kReflectionProbeNoTimeSlicing, stageProbe.GetRecord().settings.timeSlicingMode);
    // The probe sits on top of the cube, so the cube's layer is taken out of its mask; otherwise
    // the cube would fill a good part of what the probe sees.
    EXPECT_EQ(~(1u << kFirstStageCubeLayer), stageProbe.GetRecord().settings.cullingMask);
    EXPECT_STREQ("CornerProbe", probe.GetGameObject().GetName());
    EXPECT_FALSE(probe.GetGameObject().IsSelfActive());
    const ReflectionProbeSettings& settings = probe.GetRecord().settings;
    EXPECT_EQ(kReflectionProbeCube, settings.type);
    EXPECT_EQ(kReflectionProbeRealtime, settings.mode);
    EXPECT_EQ(kReflectionProbeRefreshEveryFrame, settings.refreshMode);
    EXPECT_EQ(kReflectionProbeNoTimeSlicing, settings.timeSlicingMode);
    EXPECT_EQ(32, settings.resolution);
    EXPECT_EQ(Vector3f(10.0f, 10.0f, 10.0f), settings.boxSize);
    EXPECT_FALSE(settings.hdr);
    EXPECT_EQ(0.1f, settings.nearClip);
    EXPECT_EQ(10.0f, settings.farClip);
    EXPECT_EQ(2, settings.clearFlags);
    // The mirrors show this probe's picture, so their layer is left out of it: a mirror drawn into
    // the probe would show up in its own reflection.
    EXPECT_EQ(~(1u << kSampleRenderCornerMirrorLayer), settings.cullingMask);
    // The corner's probe hangs below the "RenderCorner" object, whose place in the world is the
    // corner's centre. Switching on the objects below that parent is what the rendering run builds
    // on.
    Transform* parent = probe.GetGameObject().QueryComponent<Transform>()->GetParent();
    ASSERT_NE(nullptr, parent);
    EXPECT_STREQ("RenderCorner", parent->GetGameObject().GetName());
    EXPECT_EQ(kSampleRenderCornerCentre, parent->GetPosition());
}

TEST_F(SampleData_WrittenData, TheRenderCornersSkinnedStripLoadsWithItsBonesBlendShapeAndAnimator)
{
    // The corner's two strips and the first picture's stage strip.
    const std::vector<SkinnedMeshRenderer*> all = LoadAllOf<SkinnedMeshRenderer>("level0");
    ASSERT_EQ(3u, all.size());
    auto named = [&](const char* name) -> SkinnedMeshRenderer* {
        for (SkinnedMeshRenderer* candidate : all)
            if (std::string(candidate->GetGameObject().GetName()) == name)
                return candidate;
        return nullptr;
    };
    ASSERT_NE(nullptr, named("SkinnedStrip"));
    ASSERT_NE(nullptr, named("DeviceSkinnedStrip"));
    ASSERT_NE(nullptr, named("StageStrip"));
    SkinnedMeshRenderer& renderer = *named("SkinnedStrip");
    // The second strip: half the size, four bones per vertex, no blend
    // weight, so that the device may skin it; the player settings allow it.
    SkinnedMeshRenderer& device = *named("DeviceSkinnedStrip");
    // The stage's strip skins on the device too, active, at the stage's
    // scale, on the cube's layer, with its own four bones.
    SkinnedMeshRenderer& stage = *named("StageStrip");
    // Four bones for each vertex and no blend shape weight are the conditions for skinning on the
    // device, so the stage's strip has to meet both, as the corner's second one does.
    EXPECT_EQ(4, stage.GetQuality());
    EXPECT_EQ(0.0f, stage.GetBlendShapeWeights()[0]);
    // The strips share one mesh object and differ in their scale, their bones and their weights,
    // so what is checked of the mesh further down holds for the three of them.
    EXPECT_EQ(device.GetMesh(), stage.GetMesh());
    EXPECT_TRUE(stage.GetGameObject().IsSelfActive());
    EXPECT_EQ(kFirstStageCubeLayer, stage.GetGameObject().GetLayer());
    EXPECT_EQ(kFirstStageStripScale, stage.GetGameObject().QueryComponent<Transform>()->GetLocalScale());
    EXPECT_EQ(nullptr, stage.GetGameObject().QueryComponent<Transform>()->GetParent());
    ASSERT_EQ(4u, stage.GetBones().size());
    // The stage's strip has bones of its own below it. Sharing the corner's bones would bend the
    // stage's strip with an object that is switched off in the first picture.
    for (const PPtr<Transform>& bone : stage.GetBones())
        EXPECT_EQ(stage.GetGameObject().QueryComponent<Transform>(), bone.Dereference()->GetParent());
    EXPECT_STREQ("DeviceSkinnedStrip", device.GetGameObject().GetName());
    EXPECT_EQ(4, device.GetQuality());
    ASSERT_EQ(1u, device.GetBlendShapeWeights().size());
    EXPECT_EQ(0.0f, device.GetBlendShapeWeights()[0]);
    EXPECT_EQ(renderer.GetMesh(), device.GetMesh());
    EXPECT_EQ(Vector3f(kDeviceStripScale, kDeviceStripScale, kDeviceStripScale),
              device.GetGameObject().QueryComponent<Transform>()->GetLocalScale());
    // The setting is read from the player settings, a manager in another file. Without it the
    // strips that could be skinned on the device would be skinned on the processor as well.
    EXPECT_TRUE(Manager<PlayerSettings>(ManagerContext::kPlayerSettings)->gpuSkinning);
    GameObject& strip = renderer.GetGameObject();
    EXPECT_STREQ("SkinnedStrip", strip.GetName());
    EXPECT_FALSE(strip.IsSelfActive()) << "switched on by the -sample-render run only";
    Transform* transform = strip.QueryComponent<Transform>();
    ASSERT_NE(nullptr, transform->GetParent());
    EXPECT_STREQ("RenderCorner", transform->GetParent()->GetGameObject().GetName());
    EXPECT_EQ(kSampleRenderCornerCentre + kSkinnedStripOffset, transform->GetPosition());
    EXPECT_EQ(2, renderer.GetQuality());
    ASSERT_EQ(1u, renderer.GetBlendShapeWeights().size());
    EXPECT_EQ(kSkinnedStripBlendWeight, renderer.GetBlendShapeWeights()[0]);

    // The mesh: 13 columns of two vertices, four bind poses with their
    // names' hashes, a weight pair per vertex, one blend channel.
    Mesh* mesh = renderer.GetMesh();
    ASSERT_NE(nullptr, mesh);
    // 13 columns of 2 vertices are 26. There are as many skin entries as vertices, and as many
    // name hashes as bind poses.
    EXPECT_EQ(26u, mesh->GetVertexCount());
    ASSERT_EQ(4u, mesh->GetBindPoses().size());
    // A bind pose undoes the place of its bone: bone 2 stands at 2 times 0.8 = 1.6 along the
    // strip, so the x shift in its matrix, row 0 and column 3, is -1.6.
    EXPECT_EQ(-1.6f, mesh->GetBindPoses()[2].Get(0, 3));
    EXPECT_EQ(4u, mesh->GetBoneNameHashes().size());
    EXPECT_EQ(26u, mesh->GetSkin().size());
    // Every bone number used by the skin has to be below 4, the number of bones the renderer has;
    // a higher one would read past the end of the bone matrices.
    EXPECT_TRUE(mesh->CheckBoneIndices(4));
    ASSERT_EQ(1u, mesh->GetBlendShapeData().channels.size());
    // The shape moves 13 of the 26 vertices, as many as there are columns, and stores these alone.
    EXPECT_EQ(13u, mesh->GetBlendShapeData().shapes[0].vertexCount);

    // The bones are the strip's children, along its axis.
    ASSERT_EQ(4u, renderer.GetBones().size());
    // The bones stand at 0, 0.8, 1.6 and 2.4. Their order in the renderer's list is also the order
    // of the mesh's bind poses, so it is checked by name: exchanging two bones would bend the
    // strip in the wrong places.
    for (size_t b = 0; b < 4; ++b)
    {
        Transform* bone = renderer.GetBones()[b].Dereference();
        ASSERT_NE(nullptr, bone);
        EXPECT_EQ("Bone" + std::to_string(b), std::string(bone->GetGameObject().GetName()));
        EXPECT_EQ(transform, bone->GetParent());
        EXPECT_EQ(Vector3f(0.8f * static_cast<float>(b), 0.0f, 0.0f), bone->GetLocalPosition());
    }
    Animator* animator = strip.QueryComponent<Animator>();
    ASSERT_NE(nullptr, animator);
    ASSERT_NE(nullptr, animator->GetController());
    EXPECT_STREQ("BendController", animator->GetController()->GetName());
}

TEST_F(SampleData_WrittenData, TheBuiltinFontLoadsWithItsTextureAndMaterialAndDrawsGlyphs)
{
    using TextRenderingPrivate::Font;
    const char* const file = "quarn default resources";
    // The built-in objects are loaded by fixed ids that follow each other: 10100 is the material,
    // 10101 its shader, 10102 the font and 10103 its texture. Other files refer to them by these
    // numbers, so they must not move.
    Font* font = Load<Font>(file, 10102);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), "Arial");
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(font->m_FontSize, 16);
    EXPECT_EQ(font->m_CharacterPadding, 1);
    // Its own face named itself first.
    EXPECT_EQ(font->m_FontNames, (std::vector<std::string>{"Liberation Sans", "Arial"}));
    EXPECT_GT(font->m_Ascent, 0.0f);

    Texture2D* texture = Load<Texture2D>(file, 10103);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 256);
    EXPECT_EQ(texture->GetHeight(), 256);
    Material* material = Load<Material>(file, 10100);
    ASSERT_NE(material, nullptr);
    // The font, its material and its texture refer to each other, and each link is followed to the
    // object loaded by its own id: font to material, font to texture, material to shader, and
    // material to texture.
    EXPECT_EQ(font->m_DefaultMaterial.Dereference(), material);
    EXPECT_EQ(font->ResolveTexture(), texture->GetInstanceID());
    Shader* shader = material->GetShaderPPtr().Dereference();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader, Load<Shader>(file, 10101));
    const auto& texEnvs = material->GetSavedProperties().m_TexEnvs;
    // The saved textures are kept in a map by property name. The search is asserted against the
    // end of the map before its entry is read.
    auto mainTex = texEnvs.find(FastPropertyName("_MainTex"));
    ASSERT_NE(mainTex, texEnvs.end());
    EXPECT_EQ(mainTex->second.m_Texture.GetInstanceID(), texture->GetInstanceID());

    TextRenderingPrivate::RenderedGlyph glyph;
    // Draws one glyph through the font's face, so the face's data has to be in the file and
    // readable, not only its name and sizes. The bitmap and the advance are checked loosely, as
    // their exact values depend on the face.
    ASSERT_TRUE(TextRenderingPrivate::RenderGlyph(*font, 'A', 0, 1.0f, 0, glyph));
    EXPECT_NE(glyph.bitmap, nullptr);
    EXPECT_GT(glyph.advance, 0.0f);
}

TEST_F(SampleData_WrittenData, TheLightVolumeMeshesBoundTheirLightsAndFaceOutwards)
{
    // The two spheres hold the unit sphere with their corners within 1.27;
    // the pyramid spans the cone's square base at z 1 from its apex at the
    // origin. Every face's (b - a) x (c - a) points out of the volume.
    struct Case
    {
        int64_t identifier;
        const char* name;
        uint32_t triangles;
        // A point inside the mesh from which outwards is judged. For the spheres it is the centre;
        // the pyramid's apex lies at the origin and its base at z 1, so its centre of mass is
        // three quarters of the way down, at 0.75.
        Vector3f inside;
    };
    // The icosahedron has 20 faces, and the icosphere is made by splitting each of them into 4,
    // which gives 80. The pyramid has 4 sides and a square base of 2 triangles, so 6.
    const Case cases[] = {
        {10211, "icosphere", 80, Vector3f(0.0f, 0.0f, 0.0f)},
        {10212, "icosahedron", 20, Vector3f(0.0f, 0.0f, 0.0f)},
        {10213, "pyramid", 6, Vector3f(0.0f, 0.0f, 0.75f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = Load<Mesh>("quarn default resources", c.identifier);
        ASSERT_NE(mesh, nullptr);
        EXPECT_STREQ(mesh->GetName(), c.name);
        std::vector<Vector3f> positions(mesh->GetVertexCount());
        mesh->ExtractVertexArray(positions.data());
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        mesh->GetTriangles(triangles);
        ASSERT_EQ(triangles.size(), 3u * c.triangles);
        // Starts larger than any distance in these meshes, so the first face replaces it. The
        // other value starts at 0, since no corner can be closer than that.
        float nearestPlane = 1000.0f;
        float farthestCorner = 0.0f;
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const Vector3f& a = positions[triangles[t]];
            const Vector3f& b = positions[triangles[t + 1]];
            const Vector3f& d = positions[triangles[t + 2]];
            // The normal has length 1, so its product with a corner of the face is the distance of
            // the face's plane from the origin. The smallest of them is the radius of the largest
            // sphere around the origin that fits into a closed convex mesh.
            const Vector3f n = Normalize(Cross(b - a, d - a));
            // The face's middle, seen from the inside point, must lie on the side the normal
            // points to. A face with two of its corners exchanged gives a negative value and is
            // reported by its number.
            EXPECT_GT(Dot(n, (a + b + d) * (1.0f / 3.0f) - c.inside), 0.0f) << "face " << t / 3;
            nearestPlane = std::min(nearestPlane, Dot(n, a));
        }
        for (const Vector3f& p : positions)
            farthestCorner = std::max(farthestCorner, Magnitude(p));
        // The bounds apply to the spheres. The pyramid is left out because its sides pass through
        // the origin, where its apex is, so their distance is 0.
        if (c.identifier != 10213)
        {
            // At least 0.9999 means that the unit sphere lies within the faces, so a light drawn
            // with the mesh loses nothing at its edge; the little below 1 is for rounding. The
            // other bound keeps the mesh from covering far more of the screen than the light.
            EXPECT_GE(nearestPlane, 0.9999f);
            EXPECT_LE(farthestCorner, 1.27f);
        }
        else
        {
            // Apex and the four base corners.
            ASSERT_EQ(positions.size(), 5u);
            EXPECT_EQ(positions[0], Vector3f(0.0f, 0.0f, 0.0f));
            // The base corners differ in the signs of x and y only, so taking these away makes
            // each of them equal to (1, 1, 1). The z keeps its sign: a base at -1 would fail.
            for (size_t i = 1; i < 5; ++i)
                EXPECT_EQ(Vector3f(std::fabs(positions[i].x), std::fabs(positions[i].y), positions[i].z),
                          Vector3f(1.0f, 1.0f, 1.0f));
        }
    }
}


TEST_F(SampleData_WrittenData, TheDataBuildersOwnResourceFileHoldsTheSamplesLightVolumeMeshes)
{
    // The data builder's mesh records are byte for byte what the engine's
    // Mesh writes of the sample's meshes.
    {
        // The two builders get the same meshes in two ways, one through real Mesh objects of the
        // engine and one through records made without it. The block ends the life of the engine's
        // meshes before the files are loaded below.
        SerializedFileBuilder sample;
        LightVolumeMeshes volumes;
        ASSERT_TRUE(volumes.AddTo(sample));
        SerializedFileBuilder bare;
        AddLightVolumeMeshes(bare);
        std::vector<uint8_t> sampleBytes, bareBytes;
        ASSERT_TRUE(sample.Write(sampleBytes));
        ASSERT_TRUE(bare.Write(bareBytes));
        // Whole files are compared, so the order of the objects, their ids and their padding have
        // to agree as well as the meshes.
        EXPECT_EQ(sampleBytes, bareBytes);
    }
    // The bare file (its shaders and meshes) loads them, equal to the ones
    // of the sample's file.
    const char* const bareFile = "bare default resources";
    // The file is written into the Data folder, which is the current directory, so the manager
    // finds it by its bare name. It is not in the fixture's list of files, so this test has to
    // clean up after it.
    ASSERT_TRUE(WriteDefaultResourcesFile(m_Folder + "/bundle/Data/" + bareFile));
    const int64_t identifiers[] = {kLightVolumeIcosphereIdentifier, kLightVolumeIcosahedronIdentifier,
                                   kLightVolumePyramidIdentifier};
    for (int64_t identifier : identifiers)
    {
        SCOPED_TRACE(identifier);
        Mesh* bare = Load<Mesh>(bareFile, identifier);
        Mesh* sample = Load<Mesh>("quarn default resources", identifier);
        ASSERT_NE(bare, nullptr);
        ASSERT_NE(sample, nullptr);
        EXPECT_STREQ(bare->GetName(), sample->GetName());
        ASSERT_EQ(bare->GetVertexCount(), sample->GetVertexCount());
        ASSERT_GT(bare->GetVertexCount(), 0u);
        std::vector<Vector3f> positions[2], normals[2];
        // An array of this class has to be told its allocator, so both are built by hand. In the
        // three pairs index 0 is the bare file's mesh and 1 the sample's.
        dynamic_array<uint32_t> triangles[2] = {dynamic_array<uint32_t>(kMemTempAlloc),
                                                dynamic_array<uint32_t>(kMemTempAlloc)};
        Mesh* both[2] = {bare, sample};
        for (int i = 0; i < 2; ++i)
        {
            positions[i].resize(both[i]->GetVertexCount());
            normals[i].resize(both[i]->GetVertexCount());
            both[i]->ExtractVertexArray(positions[i].data());
            both[i]->ExtractNormalArray(normals[i].data());
            both[i]->GetTriangles(triangles[i]);
        }
        // Positions and normals are compared exactly: both files store the same numbers, so there
        // is no rounding to allow for.
        EXPECT_EQ(positions[0], positions[1]);
        EXPECT_EQ(normals[0], normals[1]);
        EXPECT_EQ(std::vector<uint32_t>(triangles[0].begin(), triangles[0].end()),
                  std::vector<uint32_t>(triangles[1].begin(), triangles[1].end()));
        EXPECT_FALSE(triangles[0].empty());
        EXPECT_EQ(bare->GetLocalAABB(), sample->GetLocalAABB());
        // The bare file's mesh is deleted here, while the sample's belongs to a file of the
        // fixture's list and is left to TearDown. The bare file itself is closed after the loop,
        // once none of its meshes are in use.
        DeleteObject(bare);
    }
    GetPersistentManager().CloseFile(bareFile, true);

    // A record the counts do not fit is not written.
    const std::vector<Vector3f> three(3, Vector3f(1.0f, 0.0f, 0.0f));
    struct Refused
    {
        const char* name;
        std::vector<Vector3f> normals;
        std::vector<uint32_t> triangles;
    };
    // The first case has 2 normals for 3 positions. The second has the index 3 where 0 to 2 are
    // valid, with as many normals as positions, so each case breaks one rule alone.
    const Refused refused[] = {
        {"fewer normals than positions", std::vector<Vector3f>(2, Vector3f(0.0f, 0.0f, 1.0f)), {0, 1, 2}},
        {"an index past the vertices", three, {0, 1, 3}},
    };
    for (const Refused& r : refused)
        EXPECT_TRUE(WriteTriangleMeshRecord("refused", three, r.normals, r.triangles).empty()) << r.name;
    // The counterpart of the refused cases: the same three vertices with fitting counts give a
    // record. Without it a writer that refused everything would pass the loop above.
    EXPECT_FALSE(WriteTriangleMeshRecord("kept", three, three, {0, 1, 2}).empty());
}

TEST_F(SampleData_WrittenData, TheSolidMeshesFaceOutwardsAsTheDevicesFrontFaces)
{
    // Clockwise as seen from outside: every face's (b - a) x (c - a) points
    // away from the mesh's centre, so back-face culling keeps the near side.
    std::vector<std::string> checked;
    for (MeshRenderer* renderer : LoadAllOf<MeshRenderer>("level0"))
    {
        const std::string name = renderer->GetGameObject().GetName();
        // The three closed meshes are picked out, as a flat quad has no inside to judge from. The
        // names that were really checked are collected, since a renamed object would otherwise be
        // passed over without a failure.
        if (name != "LitCube" && name != "CornerSphere" && name != "DeferredNookCube")
            continue;
        SCOPED_TRACE(name);
        Mesh* mesh = PPtr<Mesh>::FromInstanceID(renderer->GetGameObject().QueryComponent<MeshFilter>()->GetSharedMesh())
                         .Dereference();
        ASSERT_NE(mesh, nullptr);
        std::vector<Vector3f> positions(mesh->GetVertexCount());
        mesh->ExtractVertexArray(positions.data());
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        mesh->GetTriangles(triangles);
        ASSERT_FALSE(triangles.empty());
        size_t inwards = 0;
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const Vector3f& a = positions[triangles[t]];
            const Vector3f& b = positions[triangles[t + 1]];
            const Vector3f& d = positions[triangles[t + 2]];
            // Faces of no area (the sphere's poles) have no side.
            const Vector3f n = Cross(b - a, d - a);
            // The meshes are centred on their own origin, so the middle of a face is also the
            // direction outwards. The normal is not brought to length 1, because a face of no area
            // has none; it gives 0 here, which the small negative bound does not count as inwards.
            if (Dot(n, (a + b + d) * (1.0f / 3.0f)) < -1e-6f)
                ++inwards;
        }
        EXPECT_EQ(inwards, 0u);
        checked.push_back(name);
    }
    std::sort(checked.begin(), checked.end());
    // The list was sorted above, so the order of the renderers in the file does not matter. It has
    // to hold all three names, each of them once.
    EXPECT_EQ(checked, (std::vector<std::string>{"CornerSphere", "DeferredNookCube", "LitCube"}));
}

namespace
{
// The whole file as a string, read in binary so that no byte is changed on the way. A file that
// cannot be opened gives an empty string and no error, so a caller that compares two files has to
// rule out empty ones itself.
std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
}  // namespace

TEST_F(SampleData_WrittenData, WrittenAgainOnAnotherSecondTheFilesAreTheSameBytes)
{
    // The particle systems' stored seeds once came from the clock's second.
    const std::time_t first = std::time(nullptr);
    // The first bundle was written in SetUp, at the latest within the second read here. Waiting
    // until the clock shows another second, at most one second in steps of 50 ms, makes sure that
    // the second write begins in a later one.
    while (std::time(nullptr) == first)
        usleep(50000);
    // Beside the first bundle in the temporary folder, so TearDown removes both. The second log
    // has its own name and does not overwrite the first.
    const std::string again = m_Folder + "/again";
    const std::string command =
        "'" + ProgramFolder() + "/SampleData' '" + again + "' >'" + m_Folder + "/log-again.txt' 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    for (const char* file : kWrittenFiles)
    {
        SCOPED_TRACE(file);
        const std::string written = ReadBytes(m_Folder + "/bundle/Data/" + file);
        // An absent file reads as empty, and two absent files would be equal, so the first is
        // checked for content before the comparison.
        ASSERT_FALSE(written.empty());
        // Compared inside EXPECT_TRUE, so a difference is reported by the file's name from the
        // trace and not by printing two binary files.
        EXPECT_TRUE(written == ReadBytes(again + "/Data/" + file));
    }
}

TEST_F(SampleData_WrittenData, LevelZeroDrawsTheProceduralMaterialsGeneratedCheckerAndNoiseInTheLowerCorners)
{
    if (!sampletest::PlayerEnvironment::Ready())
        GTEST_SKIP() << sampletest::PlayerEnvironment::Failure();
    SubstanceProcessingSystem* system = SubstanceProcessingSystem::Get();
    ASSERT_NE(nullptr, system) << "the player made the processing system";
    // Two materials are generated when loaded: linked together (one
    // package, one graph pushed twice), computed on the processing thread,
    // their outputs uploaded into their textures. The third keeps its baked
    // texture: its stored checker uploaded, nothing computed.
    const std::vector<ProceduralMaterial*> materials = LoadAllOf<ProceduralMaterial>("globalgamemanagers.assets");
    ASSERT_EQ(3u, materials.size());
    // The generated textures are computed on another thread, so their state, their pending counts
    // and their pixels may be read only after this wait.
    system->WaitForIdle();
    EXPECT_FALSE(system->IsBusy());
    std::map<std::string, ProceduralTexture*> textures;
    for (ProceduralMaterial* material : materials)
    {
        SCOPED_TRACE(material->GetName());
        // The loading behaviour decides what is expected: the material that keeps its baked
        // texture has its data state as baked, and no engine handle is asked of it; the other two
        // must have a handle and a generated texture.
        const bool baked = material->GetLoadingBehavior() == kLoadingBakedKeep;
        EXPECT_FALSE(material->IsBroken());
        EXPECT_EQ(0, material->GetPendingComputations());
        if (!baked)
            EXPECT_NE(nullptr, material->GetEngineHandle());
        ASSERT_EQ(1u, material->GetTextures().size());
        ProceduralTexture* texture = material->GetTextures()[0].Dereference();
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(baked ? kProceduralDataBaked : kProceduralDataGenerated, texture->GetOutputInfo().dataState);
        EXPECT_EQ(kSampleCheckerSize, texture->GetWidth());
        textures[material->GetName()] = texture;
    }
    // Compared as sets, so it does not matter which material comes first in the file. Three
    // materials and three different values mean that each behaviour occurs once.
    EXPECT_EQ((std::set<int32_t>{kLoadingGenerate, kLoadingCached, kLoadingBakedKeep}),
              (std::set<int32_t>{materials[0]->GetLoadingBehavior(), materials[1]->GetLoadingBehavior(),
                                 materials[2]->GetLoadingBehavior()}));
    EXPECT_EQ(1u, textures.count("SampleProceduralBaked"));
    EXPECT_EQ(1u, textures.count("SampleProcedural"));

    // What the kit computes for the noise output of the package at its seed.
    const std::vector<uint8_t> package = SampleProceduralPackage();
    // The expected noise is computed here by the kit directly, without the player's materials: the
    // package is linked for its noise output alone. The player's picture is then compared with it
    // texel by texel at the end.
    substancetest::LinkRun run(package, {substancetest::Straight(kSampleNoiseUID)});
    ASSERT_EQ(0, run.result);
    // The linked data is copied into 64-bit words, which gives the start of the block the
    // alignment of eight bytes. The copy stays alive until after the handle made from it is
    // released.
    std::vector<uint64_t> linked = run.AlignedCopy();
    substancetest::Collected collected;
    // The context delivers its results through callbacks that store them in the collected object,
    // so that object is made first and outlives the context.
    substance::EngineContext* context = substance::EngineContextCreate(substancetest::CollectingCallbacks(collected));
    substance::EngineHandle* handle = nullptr;
    ASSERT_EQ(0, substance::HandleInit(&handle, context, linked.data(), run.size, nullptr));
    // Linking gives the output a new id, and this one, not the id in the package, is what is
    // pushed and what the pixels are asked for by. Pushing has to come before the start, which
    // computes what has been pushed.
    ASSERT_EQ(0, substance::HandlePushOutputs(handle, substance::kPushOutputsByUID, run.derived.data(), 1, nullptr));
    ASSERT_EQ(0, substance::HandleStart(handle, 0));
    // Four bytes for each texel. The pixels are copied out before the handle and its context are
    // released, the handle first, since it was made in that context.
    const std::vector<uint8_t> noise = collected.Pixels(run.derived[0], kSampleCheckerSize * kSampleCheckerSize * 4);
    substance::HandleRelease(handle);
    substance::EngineContextRelease(context);
    ASSERT_EQ(noise.size(), static_cast<size_t>(kSampleCheckerSize * kSampleCheckerSize * 4));

    // Holds the two quads and, pushed last, the camera. The clean-up at the end relies on this
    // order: it destroys all but the last in a loop, and the camera after them.
    std::vector<GameObject*> quads;
    for (MeshRenderer* renderer : LoadAllOf<MeshRenderer>("level0"))
    {
        const std::string name = renderer->GetGameObject().GetName();
        if (name == "ProceduralQuad" || name == "ProceduralCachedQuad")
            quads.push_back(&renderer->GetGameObject());
    }
    ASSERT_EQ(2u, quads.size());
    Camera* onscreen = nullptr;
    for (Camera* camera : LoadAllOf<Camera>("level0"))
    {
        if (camera->GetTargetTexture() == kInstanceIDNone)
            onscreen = camera;
    }
    ASSERT_NE(nullptr, onscreen);
    quads.push_back(&onscreen->GetGameObject());
    // As in the sparks' test, objects of the file cannot become active, so each object and its
    // components are detached first. Here the camera is switched on last, when the quads are
    // already there to be seen.
    for (GameObject* object : quads)
    {
        GetPersistentManager().DetachObjectFromFile(object->GetInstanceID(), false);
        for (size_t i = 0; i < object->GetComponentCount(); ++i)
            GetPersistentManager().DetachObjectFromFile(object->GetComponentAtIndex(i).GetInstanceID(), false);
        object->SetActive(true);
    }
    // One frame is enough, as nothing here moves and the textures were finished before.
    sampletest::PlayerHarness::RenderFrame();

    HeadlessDisplayGLES& display = sampletest::PlayerEnvironment::Harness().Display();
    const dynamic_array<uint8_t>& frame = display.GetLastFrame();
    const int width = display.GetWidth(), height = display.GetHeight();
    ASSERT_EQ(frame.size(), static_cast<size_t>(width) * height * 4);
    // The frame's top row comes first while the texels are counted from the bottom, so the row is
    // turned round: y 0 is the last row of the frame. The result points to the pixel's four bytes.
    auto shown = [&](int x, int yFromBottom) {
        return frame.data() + (static_cast<size_t>(height - 1 - yFromBottom) * width + x) * 4;
    };
    // The checker covers the lower-right 16 x 16 pixels, a texel a pixel:
    // the centre of every square shows its colour.
    const int left = width - kSampleCheckerSize;
    // Starts half a square in and goes on by whole squares, so each square is read once, at its
    // centre. With squares of 4 texels that would be 2, 6, 10 and 14, away from the edges where
    // two colours meet.
    for (int y = kSampleCheckerSquare / 2; y < kSampleCheckerSize; y += kSampleCheckerSquare)
    {
        for (int x = kSampleCheckerSquare / 2; x < kSampleCheckerSize; x += kSampleCheckerSquare)
        {
            const int* color = SampleCheckerSquareAt(x, y) == 0 ? kSampleCheckerColorA : kSampleCheckerColorB;
            // Red, green and blue are compared, with 2 steps of tolerance for what the upload and
            // the drawing round away.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(color[c], shown(left + x, y)[c], 2) << "checker texel (" << x << ", " << y << ")";
        }
    }
    // In the lower-left corner (the inset is not active here), the noise:
    // every texel as the kit computes it.
    const int noiseLeft = 0;
    // Counts the texels that agree, so that a failure also tells how many do: a few wrong texels
    // and a wholly different picture look alike in the first messages.
    int matched = 0;
    for (int y = 0; y < kSampleCheckerSize; ++y)
    {
        for (int x = 0; x < kSampleCheckerSize; ++x)
        {
            // The noise is grey, so its first channel is the value expected in all three channels
            // of the pixel. The noise is stored row by row like the texture, with y 0 at the
            // bottom of the screen.
            const uint8_t expected = noise[(static_cast<size_t>(y) * kSampleCheckerSize + x) * 4];
            const uint8_t* p = shown(noiseLeft + x, y);
            const bool same = std::abs(p[0] - expected) <= 1 && std::abs(p[1] - expected) <= 1 && std::abs(p[2] - expected) <= 1;
            matched += same ? 1 : 0;
            EXPECT_TRUE(same) << "noise texel (" << x << ", " << y << ") shows " << int(p[0]) << ", expected " << int(expected);
        }
    }
    EXPECT_EQ(matched, kSampleCheckerSize * kSampleCheckerSize);
    // Detached objects are out of TearDown's reach, so they are destroyed here. The bound leaves
    // out the last entry, the camera, which is destroyed on the line after the loop.
    for (size_t i = 0; i + 1 < quads.size(); ++i)
        DestroyGameObjectHierarchy(*quads[i]);
    DestroyGameObjectHierarchy(onscreen->GetGameObject());
}

TEST_F(SampleData_WrittenData, TheFirstScenesGIFolderHoldsTheBakedRoom)
{
    GIBakeResult room;
    std::string error;
    // The room is baked again in this process from the same description and centre the data
    // program uses. Its hashes give the file names and its byte lists the contents, so the files
    // on disk are checked without any stored copy.
    ASSERT_TRUE(BakeGIScene(MakeGISampleNook(kSampleGINookCentre), room, error)) << error;
    const std::string folder = m_Folder + "/bundle/Data/" + kSampleGIDataFolder + "/";
    const struct
    {
        // References into the baked room, not copies, so the list is valid only while the room
        // lives. The six system files share the hash of the radiosity system, the two probe files
        // have that of the probe set.
        const Hash128& hash;
        const char* kind;
        const std::vector<uint8_t>& bytes;
    } files[] = {
        {room.radiositySystemHash, "iws", room.iws}, {room.radiositySystemHash, "vis", room.vis},
        {room.radiositySystemHash, "caw", room.caw}, {room.radiositySystemHash, "rsc", room.rsc},
        {room.radiositySystemHash, "rgb", room.rgb}, {room.radiositySystemHash, "ecm", room.ecm},
        {room.probeSets[0].hash, "rpc", room.probeSets[0].rpc}, {room.probeSets[0].hash, "pos", room.probeSets[0].pos},
    };
    for (const auto& file : files)
    {
        // The name is made from the hash and the kind by the function of the engine's own GI
        // files, so a file found under it is one the player would look for too. An absent file
        // reads as empty and fails the comparison.
        const std::string name = BuildGIDataFileName(file.hash, GetGIDataKind(file.kind, -1).c_str());
        SCOPED_TRACE(name);
        // Baked in another process, the same bytes.
        EXPECT_TRUE(ReadBytes(folder + name) == std::string(file.bytes.begin(), file.bytes.end()));
    }
}

TEST_F(SampleData_WrittenData, TheFirstScenesMappingNamesTheBakedRoom)
{
    GIBakeResult room;
    std::string error;
    ASSERT_TRUE(BakeGIScene(MakeGISampleNook(kSampleGINookCentre), room, error)) << error;
    const std::vector<LightmapSettings*> settings = LoadAllOf<LightmapSettings>("level0");
    ASSERT_EQ(1u, settings.size());
    EXPECT_TRUE(settings[0]->GetGISettings().m_EnableRealtimeLightmaps);
    const EnlightenSceneMapping& mapping = settings[0]->GetEnlightenSceneMapping();
    // The nook's system, then the first picture's stage (checked below).
    ASSERT_EQ(2u, mapping.m_Systems.size());
    EXPECT_EQ(room.inputSystemHash, mapping.m_Systems[0].inputSystemHash);
    EXPECT_EQ(room.radiositySystemHash, mapping.m_Systems[0].radiositySystemHash);
    EXPECT_EQ(0, mapping.m_Systems[0].atlasIndex);
    ASSERT_EQ(1u, mapping.m_SystemAtlases.size());
    EXPECT_EQ(kSampleGIAtlasSize, mapping.m_SystemAtlases[0].atlasSize);
    // What the system puts out has to fit into the atlas, which starts at the origin for this
    // first system.
    EXPECT_LE(room.outputWidth, kSampleGIAtlasSize);
    EXPECT_LE(room.outputHeight, kSampleGIAtlasSize);
    ASSERT_EQ(1u, mapping.m_Probesets.size());
    EXPECT_EQ(room.probeSets[0].hash, mapping.m_Probesets[0]);

    // The nook's three renderers make the system's slice, each placed at its
    // quad's rectangle of the system's output, and each draws with the
    // atlas's real-time lightmap at the rectangle's texel centres.
    EXPECT_EQ(0u, mapping.m_Systems[0].rendererIndex);
    // A system owns a run of the renderer list, given by a start and a length: the nook's has 0 to
    // 2 and the stage's, checked below, 3 and 4, which makes the 5 entries asserted next.
    ASSERT_EQ(3u, mapping.m_Systems[0].rendererSize);
    ASSERT_EQ(5u, mapping.m_Renderers.size());
    ASSERT_EQ(3u, room.quadRects.size());
    const char* const names[3] = {"GINookFloor", "GINookRedWall", "GINookBlueWall"};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(names[i]);
        const EnlightenRendererInformation& info = mapping.m_Renderers[i];
        // The mapping refers to a renderer of a general class; the checked cast makes sure that it
        // is a mesh renderer before its object and its lightmap values are read.
        MeshRenderer* renderer = dynamic_cast<MeshRenderer*>(info.renderer.Dereference());
        ASSERT_NE(nullptr, renderer);
        EXPECT_STREQ(names[i], renderer->GetGameObject().GetName());
        EXPECT_EQ(kSampleGINookLayer, renderer->GetGameObject().GetLayer());
        EXPECT_TRUE(renderer->GetGameObject().IsSelfActive());
        EXPECT_EQ(0, info.systemId);
        const GIBakeQuadRect& rect = room.quadRects[i];
        const Vector4f inSystem = info.dynamicLightmapSTInSystem;
        // Inside the system the rectangle is given as parts of the output's size: x and y are the
        // scale, z and w the shift. A quad 8 texels wide at x 4 of an output 16 wide has a scale
        // of 0.5 and a shift of 0.25.
        EXPECT_FLOAT_EQ(static_cast<float>(rect.width) / room.outputWidth, inSystem.x);
        EXPECT_FLOAT_EQ(static_cast<float>(rect.height) / room.outputHeight, inSystem.y);
        EXPECT_FLOAT_EQ(static_cast<float>(rect.x) / room.outputWidth, inSystem.z);
        EXPECT_FLOAT_EQ(static_cast<float>(rect.y) / room.outputHeight, inSystem.w);
        // There is no baked lightmap, so that index says none, while the real-time one is 0, the
        // first and only atlas.
        EXPECT_EQ(kNoLightmap, renderer->GetLightmapIndex());
        EXPECT_EQ(0, renderer->GetLightmapIndexDynamic());
        const Vector4f inAtlas = renderer->GetLightmapTilingOffsetDynamic();
        const float atlas = static_cast<float>(kSampleGIAtlasSize);
        // In the atlas the quad's texture coordinates run from the middle of its first texel to
        // the middle of its last, so the filter does not reach into a neighbour. A rectangle at x
        // 4 and 8 wide goes from 4.5 to 11.5: a scale of 7 and a shift of 4.5 texels, divided by
        // the atlas size.
        EXPECT_FLOAT_EQ((rect.width - 1) / atlas, inAtlas.x);
        EXPECT_FLOAT_EQ((rect.height - 1) / atlas, inAtlas.y);
        EXPECT_FLOAT_EQ((rect.x + 0.5f) / atlas, inAtlas.z);
        EXPECT_FLOAT_EQ((rect.y + 0.5f) / atlas, inAtlas.w);
        // Compares this entry's hash with those of the entries before it, which covers each of the
        // three pairs once. Two renderers with the same hash could not be told apart.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(mapping.m_Renderers[j].instanceHash, info.instanceHash);
    }

    // The stage's floor and red wall make the second system's slice, in the
    // same atlas below the nook's rows.
    GIBakeResult stage;
    ASSERT_TRUE(BakeGIScene(MakeFirstStageGIScene(), stage, error)) << error;
    const EnlightenSystemInformation& second = mapping.m_Systems[1];
    EXPECT_EQ(stage.inputSystemHash, second.inputSystemHash);
    EXPECT_EQ(stage.radiositySystemHash, second.radiositySystemHash);
    EXPECT_EQ(0, second.atlasIndex);
    EXPECT_EQ(0, second.atlasOffsetX);
    EXPECT_EQ(kFirstStageAtlasOffsetY, second.atlasOffsetY);
    // The nook's system takes the rows from 0 up to its output's height, so the stage's offset
    // must be at least that. A nook baked with more rows would otherwise run into the stage's part
    // of the atlas.
    EXPECT_LE(room.outputHeight, kFirstStageAtlasOffsetY);
    EXPECT_EQ(3u, second.rendererIndex);
    ASSERT_EQ(2u, second.rendererSize);
    const char* const stageNames[2] = {"StageFloor", "StageRedWall"};
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(stageNames[i]);
        // The stage's entries follow the nook's three, hence 3 + i. The rectangles are counted
        // from 0 again, as they come from the stage's own bake.
        const EnlightenRendererInformation& info = mapping.m_Renderers[3 + i];
        MeshRenderer* renderer = dynamic_cast<MeshRenderer*>(info.renderer.Dereference());
        ASSERT_NE(nullptr, renderer);
        EXPECT_STREQ(stageNames[i], renderer->GetGameObject().GetName());
        EXPECT_EQ(1, info.systemId);
        const GIBakeQuadRect& rect = stage.quadRects[i];
        // The upward shift is the nook's formula with the system's offset added: with an offset of
        // 32, a rectangle at y 2 would begin at 34.5 texels, divided by the atlas size.
        EXPECT_FLOAT_EQ((rect.y + kFirstStageAtlasOffsetY + 0.5f) / kSampleGIAtlasSize,
                        renderer->GetLightmapTilingOffsetDynamic().w);
    }
}
