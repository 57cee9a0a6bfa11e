// Test doubles of the text tests and benchmarks: TestFonts makes engine
// fonts for one test or benchmark and destroys them with itself: a dynamic
// font of Debian's Liberation Sans (the face of the built-in "Arial.ttf"),
// named "Arial.ttf", with its own texture and a material over the UI shader
// showing that texture, or a bitmap font of an own size. Main thread only;
// the UI harness must be up.
#pragma once

#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedText.h"

namespace uitest
{
inline const char kLiberationSansPath[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
// Debian's fixed-advance face (fonts-dejavu-core), for tests that compute
// positions from one advance.
inline const char kDejaVuSansMonoPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class TestFonts
{
public:
    ~TestFonts()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object::IDToPointer(*it) != nullptr)
                DestroyObjectByInstanceID(*it);
    }
    TextRenderingPrivate::Font* NativeDynamic(int size, const char* path = kLiberationSansPath,
                                              const char* family = "Liberation Sans", const char* name = "Arial.ttf")
    {
        TextRenderingPrivate::Font* font = MakeFont();
        font->SetName(name);
        font->m_ConvertCase = TextRenderingPrivate::Font::kDynamicFont;
        std::ifstream in(path, std::ios::binary);
        font->m_FontData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        font->m_FontSize = size;
        font->m_FontNames = {family};
        Texture2D* texture = static_cast<Texture2D*>(Make(CLASS_Texture2D));
        font->m_Texture = texture;
        QuarnEngine::Material* material = quarnapi::NewMaterial(QuarnEngine::Canvas::GetDefaultCanvasMaterial());
        m_Made.push_back(static_cast<::Object*>(ManagedObjectGetNative(material))->GetInstanceID());
        material->set_mainTexture(static_cast<QuarnEngine::Texture*>(GetOrCreateManagedWrapper(texture)));
        font->m_DefaultMaterial = PPtr<Material>(static_cast<Material*>(ManagedObjectGetNative(material)));
        font->AwakeFromLoad(kAwakeFromLoadDefault);
        return font;
    }
    QuarnEngine::Font* Dynamic(int size = 16) { return Wrap(NativeDynamic(size)); }
    // A dynamic font of DejaVu Sans Mono.
    QuarnEngine::Font* Mono(int size)
    {
        return Wrap(NativeDynamic(size, kDejaVuSansMonoPath, "DejaVu Sans Mono", "DejaVuSansMono.ttf"));
    }
    QuarnEngine::Font* Bitmap(int ownSize)
    {
        TextRenderingPrivate::Font* font = MakeFont();
        font->m_FontSize = ownSize;
        font->AwakeFromLoad(kAwakeFromLoadDefault);
        return Wrap(font);
    }
    static QuarnEngine::Font* Wrap(TextRenderingPrivate::Font* font)
    {
        return static_cast<QuarnEngine::Font*>(GetOrCreateManagedWrapper(font));
    }

private:
    Object* Make(int classID)
    {
        Object* object =
            ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
        object->Reset();
        m_Made.push_back(object->GetInstanceID());
        return object;
    }
    TextRenderingPrivate::Font* MakeFont() { return static_cast<TextRenderingPrivate::Font*>(Make(CLASS_Font)); }

    std::vector<InstanceID> m_Made;
};

// The built-in "Arial.ttf" font for one test or benchmark: the harness has
// no built-in resource file, so while this lives the built-in resource call
// answers a TestFonts Liberation Sans of the size for that name and a font
// class, and null for anything else.
class ScopedBuiltinDefaultFont
{
public:
    explicit ScopedBuiltinDefaultFont(int size = 14)
        : m_Font(m_Fonts.Dynamic(size)),
          m_Call("QuarnEngine.Resources::GetBuiltinResource(System.Type,System.String)", &Answer)
    {
        Current() = m_Font;
    }
    ~ScopedBuiltinDefaultFont() { Current() = nullptr; }
    ScopedBuiltinDefaultFont(const ScopedBuiltinDefaultFont&) = delete;
    ScopedBuiltinDefaultFont& operator=(const ScopedBuiltinDefaultFont&) = delete;

    QuarnEngine::Font* Get() const { return m_Font; }

private:
    static QuarnEngine::Font*& Current()
    {
        static QuarnEngine::Font* font = nullptr;
        return font;
    }
    static QuarnEngine::Object* Answer(System::Type* type, ManagedString* name)
    {
        (void)type;
        if (name == nullptr || mr::StringToUtf8(name) != "Arial.ttf")
            return nullptr;
        return Current();
    }

    TestFonts m_Fonts;
    QuarnEngine::Font* m_Font;
    mr::ScopedInternalCall m_Call;
};

}  // namespace uitest
