// The built-in skin as the sample data program (beside this test program)
// writes it into "quarn default resources", read back through the persistent
// manager and the built-in resource catalog, and its button style drawn by a
// script's GUIStyle.Draw on Mesa (llvmpipe) through the OpenGL ES 3 device,
// 32 x 32. A GUI host of the test's own names the style class, as the GUI
// module does, so the skin's style fields are read as styles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/IMGUI/GUIDefaults.h"
#include "Runtime/IMGUI/GUIMaterials.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/Testing/IMGUITestSupport.h"
#include "Runtime/Materials/Testing/MaterialGLESTestSupport.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptComponentHosts.h"
#include "Runtime/Player/Services/GUIStyleRecords.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/ScriptingAPI/Testing/GraphicsAPITestSupport.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Shaders/Testing/ShaderAssetTestSupport.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/SystemFontLookup.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "ScriptingAPI/ManagedGUISkin.h"
#include "Tools/DataBuilder/BuiltinShaders.h"

// A namespace of its own: the area's tests are compiled together.
namespace builtinskintest
{
namespace qe = QuarnEngine;

// The folder of the running executable, without a trailing slash: "/a/b/tests" gives "/a/b". It
// lets the test find its neighbour program whatever the working directory is.
std::string ProgramFolder()
{
    char buffer[4096];
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // failure gives -1 and falls back to the current folder.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return ".";
    const std::string path(buffer, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/'));
}

// Installs itself as the GUI host for as long as it lives and puts the earlier host back when
// destroyed. Such hosts must therefore end in the reverse order of their creation. Only
// GetGUIStyleClass matters to the skin; the other overrides are the least the interface accepts.
class StyleClassHost : public ScriptGUIHost
{
public:
    // SetScriptGUIHost returns the host it replaces, which is the one the destructor hands back.
    StyleClassHost() : m_Previous(SetScriptGUIHost(this)) {}
    ~StyleClassHost() override { SetScriptGUIHost(m_Previous); }
    int32_t GetGUITargetMask(ManagedClass*) override { return 1; }
    void RegisterGUINode(BehaviourListNode&) override {}
    void RunGUIPass(MonoBehaviour&, MonoBehaviourGUIState*&, ManagedMethod*, InstanceID, void*) override {}
    void DestroyGUIState(MonoBehaviourGUIState*) override {}
    ManagedClass* GetGUIStyleClass() override { return mr::ClassOf<qe::GUIStyle>(); }

private:
    ScriptGUIHost* m_Previous;
};

// The screen the GUI draws on: the device's 32 x 32.
class SquareScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 32; }
    int32_t GetHeight() const override { return 32; }
};

// Adds to the graphics fixture what loading and drawing a skin needs: a real device, the font
// class, the GUI shaders, the written resource file and a GUI display with its event. SetUp builds
// these on one another, and TearDown takes them down before the base class removes its own.
class ScriptingAPI_BuiltinSkinGLES : public apitest::GraphicsAPITest
{
protected:
    static constexpr int kSize = 32;

    bool SetUpGraphics() override
    {
        // A device that does not open ends the setup before the pass context is made.
        // TearDownGraphics can still run then, as resetting an empty pointer does nothing.
        if (!materialtest::OpenRealDeviceGLES(m_Real, m_GLES, kSize, kSize))
            return false;
        m_PassContext.reset(new materialtest::ScopedMaterialPassContext());
        ResolveStaticVertexFormats();
        return true;
    }
    void TearDownGraphics() override
    {
        // The reverse of the order of creation: the pass context goes first and the device last.
        m_PassContext.reset();
        m_GLES.reset();
        m_Real.reset();
    }
    void RegisterExtraClasses() override
    {
        apitest::GraphicsAPITest::RegisterExtraClasses();
        // The skin refers to a font stored in the same file, so the Font class has to be known
        // before that file is read.
        TextRenderingPrivate::Font::RegisterClass();
    }
    void InitializeExtraClasses() override
    {
        apitest::GraphicsAPITest::InitializeExtraClasses();
        TextRenderingPrivate::Font::InitializeClass();
    }

    void SetUp() override
    {
        apitest::GraphicsAPITest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked for here. Leaving before m_Started is set keeps TearDown from undoing steps
        // that were not taken.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Set before the first global is exchanged, so that TearDown takes its cleanup branch even
        // when an ASSERT further down leaves this function early.
        m_Started = true;
        // Both exchanges return the earlier value, which TearDown puts back. With a null lookup
        // the test does not turn to the system's fonts.
        m_PreviousScreen = ExchangeScreenManager(&m_Screen);
        m_PreviousLookup = SetSystemFontLookup(nullptr);
        TextRenderingPrivate::TextRenderingModule::Initialize();
        for (const char* name : {"Hidden/Internal-GUITextureClip", "Hidden/Internal-GUITextureClipText"})
        {
            ShaderAssetDesc desc;
            ASSERT_TRUE(MakeBuiltinShader(name, desc)) << name;
            // The vector keeps the plain pointers because TearDown deletes these shaders itself;
            // the mapper is given them under their names so that they can be found by name.
            m_Shaders.push_back(shadertest::NewShaderFromAsset(desc));
            m_Mapper->GetShaders().Add(PPtr<Shader>(m_Shaders.back()), name);
        }
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array, and the
        // folder's name is known only after the call.
        char pattern[] = "/tmp/quarn-skin-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        // The single quotes keep a path with spaces in one argument. Both output streams go into a
        // log in the same folder, which TearDown removes together with the bundle.
        const std::string command =
            "'" + ProgramFolder() + "/SampleData' '" + m_Folder + "/bundle' >'" + m_Folder + "/log.txt' 2>&1";
        ASSERT_EQ(0, std::system(command.c_str())) << command;
        m_PersistentManager.Create();
        // The persistent manager has to exist before the remap is set, and the remap has to be in
        // place before the catalog looks for the library, so that the freshly written file is the
        // one read.
        GetPersistentManager().SetPathRemap("library/quarn default resources",
                                            (m_Folder + "/bundle/Data/quarn default resources").c_str());
        GetBuiltinResourceCatalog().Initialize();
        CreateGUIDisplayStates();
        // The display is pushed before its state is fetched. The state is given the address of
        // m_Event, a member, so the event outlives each use of it.
        PushGUIDisplay(0);
        m_State = GetGUIDisplayState(0);
        m_State->SetCurrentEvent(&m_Event);
    }
    void TearDown() override
    {
        if (m_Started)
        {
            // The GUI lets go of its materials and defaults first. The catalog and the loaded
            // objects follow while the persistent manager still exists, and the shaders are
            // deleted after the materials.
            PopGUIDisplay();
            DestroyGUIDisplayStates();
            ReleaseGUIMaterials();
            ResetGUIDefaults();
            GetBuiltinResourceCatalog().UnloadAll();
            sceneloadtest::DestroyAllLoadedObjects();
            m_PersistentManager.Destroy();
            for (Shader* shader : m_Shaders)
                DeleteObject(shader);
            TextRenderingPrivate::TextRenderingModule::Shutdown();
            SetSystemFontLookup(m_PreviousLookup);
            ExchangeScreenManager(m_PreviousScreen);
            // The overload with an error code reports a failed removal there instead of throwing
            // out of TearDown.
            std::error_code error;
            std::filesystem::remove_all(m_Folder, error);
        }
        // Runs whether or not SetUp got through, while the Font class is cleaned up after it and
        // only if this fixture's own setup began.
        apitest::GraphicsAPITest::TearDown();
        if (m_Started)
            TextRenderingPrivate::Font::CleanupClass();
    }

    // Turns an identifier inside the resource file into the instance ID it has in this run, which
    // is the form in which styles and fonts hold their references.
    InstanceID BuiltinID(int64_t localIdentifier)
    {
        return GetPersistentManager().GetInstanceIDFromPath("Library/quarn default resources", localIdentifier);
    }

    // The pixel at (x, y) counted from the top left.
    const uint8_t* Pixel(int x, int y) const { return m_Real->PixelAt(x, kSize - 1 - y); }

    // As a member it is installed when the fixture is constructed, so the style class can be named
    // before SetUp reads any skin.
    StyleClassHost m_Host;
    SquareScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    sceneloadtest::OwnPersistentManager m_PersistentManager;
    std::unique_ptr<glestest::RealDeviceGLES> m_Real;
    std::unique_ptr<glestest::ScopedProgramEnvironmentGLES> m_GLES;
    std::unique_ptr<materialtest::ScopedMaterialPassContext> m_PassContext;
    std::vector<Shader*> m_Shaders;
    std::string m_Folder;
    GUIDisplayState* m_State = nullptr;
    InputEventRecord m_Event = imguitest::MakeEvent(InputEventRecord::kRepaint);
    SystemFontLookupFunction m_PreviousLookup = nullptr;
    bool m_Started = false;
};

TEST_F(ScriptingAPI_BuiltinSkinGLES, TheWrittenSkinIsTheDefaultSkinAndItsButtonDrawsItsTexture)
{
    // The cast is checked: a default skin that is null or not a script component gives null and
    // ends the test here.
    MonoBehaviour* skinObject = dynamic_cast<MonoBehaviour*>(GetGUIDefaultSkin());
    ASSERT_NE(skinObject, nullptr);
    EXPECT_STREQ(skinObject->GetName(), "GameSkin");
    ManagedObject* instance = skinObject->GetInstance();
    ASSERT_NE(instance, nullptr);
    // The exact class is compared first because the static_cast that follows checks nothing.
    ASSERT_EQ(ManagedObjectGetClass(instance), mr::ClassOf<qe::GUISkin>());
    qe::GUISkin* skin = static_cast<qe::GUISkin*>(instance);
    ASSERT_NE(skin->get_font(), nullptr);
    EXPECT_EQ(GetInstanceIDFromManagedObject(skin->get_font()), BuiltinID(10102));

    // Every slot filled under its name; the button and the label as the
    // layout draws them.
    for (int slot = 0; slot < qe::GUISkin::kBuiltinStyleCount; ++slot)
    {
        // An ASSERT, as the next line reads the style's name through this pointer.
        ASSERT_NE(skin->GetBuiltinStyle(slot), nullptr) << slot;
        EXPECT_EQ(mr::StringToUtf8(skin->GetBuiltinStyle(slot)->get_name()), qe::GUISkin::BuiltinStyleName(slot));
    }
    // Compares the references: the search by name has to give the very style that the button's
    // getter gives, not an equal copy.
    EXPECT_EQ(skin->FindStyle(mr::StringFromUtf8("Button")), skin->get_button());
    // m_Ptr leads to the native record behind the managed style, so the values below are the ones
    // drawing uses, read without the script's getters.
    const GUIStyle& button = *static_cast<GUIStyle*>(skin->get_button()->m_Ptr);
    EXPECT_EQ(button.m_States[0].m_Background, BuiltinID(11006));
    EXPECT_EQ(button.m_States[1].m_Background, BuiltinID(11003));
    EXPECT_EQ(button.m_Offsets[0].m_Left, 6);
    EXPECT_EQ(button.m_Alignment, 4);
    EXPECT_EQ(button.m_Font, BuiltinID(10102));
    const GUIStyle& label = *static_cast<GUIStyle*>(skin->get_label()->m_Ptr);
    // The label shows that an absent background is stored as the "none" ID, in contrast to the
    // button's two textures.
    EXPECT_EQ(label.m_States[0].m_Background, kInstanceIDNone);
    EXPECT_EQ(label.m_WordWrap, 1);

    // The normal state's texture: its fill inside, its frame on the edge.
    m_Real->device->StartFrame();
    m_Real->device->SetViewportRect(0, 0, kSize, kSize);
    // Opaque black is neither of the button's colours, so a pixel the draw did not touch can be
    // recognised.
    m_Real->device->ClearTarget(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    m_State->clipStack.Begin(m_Event);
    // The rectangle covers x from 4 up to 28 and y from 4 up to 24. The clip stack has to be begun
    // before the draw and ended after it.
    skin->get_button()->Draw(qe::Rect(4.0f, 4.0f, 24.0f, 20.0f), Bool::From(false), Bool::From(false), Bool::From(false),
                             Bool::From(false));
    m_State->clipStack.End(m_Event);
    m_Real->device->FinishFrame();
    m_Real->device->ShowFrame();
    // The middle of the rectangle: 4 + 24 / 2 = 16 and 4 + 20 / 2 = 14. The device counts rows
    // from the bottom, so Pixel reads its row 32 - 1 - 14 = 17.
    EXPECT_TRUE(glestest::PixelNear(Pixel(16, 14), 89, 89, 97, 255, 2));
    // The leftmost column of the rectangle, where the frame is expected.
    EXPECT_TRUE(glestest::PixelNear(Pixel(4, 14), 153, 153, 153, 255, 2));
    // Two pixels left of the rectangle, still the clear colour, so the draw did not spill over its
    // edge.
    EXPECT_TRUE(glestest::PixelNear(Pixel(2, 14), 0, 0, 0, 255, 2));
}
}  // namespace builtinskintest
