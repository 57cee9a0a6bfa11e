/*
 * Builds the default resources file around a dynamic font. AddTo reads the font's bytes, makes the
 * font, texture, material and shader objects, links them by instance ID and hands all but the
 * shader to a SerializedFileBuilder under fixed identifiers. WriteSampleDefaultResources runs this
 * between the built-in shaders and the light-volume meshes, and writes only when each part
 * succeeded. The builder works with references to live objects, so DefaultFontResources owns them
 * until its destructor.
 */
#include "Tools/SampleData/DefaultFontResources.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/BuiltinShaders.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"
#include "Tools/SampleData/LightVolumeMeshes.h"

const char* const kDefaultFontFilePath = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

namespace
{
const int64_t kFontMaterialIdentifier = 10100;
const int64_t kFontShaderIdentifier = 10101;
const int64_t kFontIdentifier = 10102;
const int64_t kFontTextureIdentifier = 10103;
const int kFontTextureSize = 256;

// Returns null when the class cannot be created. Otherwise the object has its default values and
// its name, and the caller owns it.
Object* Create(int32_t classID, const char* name)
{
    Object* object =
        ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    if (object == nullptr)
        return nullptr;
    object->Reset();
    object->SetName(name);
    return object;
}
}  // namespace

// Entries are null when AddTo was not called or stopped early, hence the test.
DefaultFontResources::~DefaultFontResources()
{
    for (Object* object : m_Made)
    {
        if (object != nullptr)
            DeleteObject(object);
    }
}

bool DefaultFontResources::AddTo(SerializedFileBuilder& builder)
{
    std::ifstream in(kDefaultFontFilePath, std::ios::binary);
    // A file that is missing, unreadable or empty yields no bytes, so one test covers all three.
    // The extra parentheses keep the line from being parsed as a function declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
    {
        std::fprintf(stderr, "SampleData: the built-in font needs %s (Debian's fonts-liberation2)\n",
                     kDefaultFontFilePath);
        return false;
    }
    using TextRenderingPrivate::Font;
    Font* font = static_cast<Font*>(Create(CLASS_Font, "Arial"));
    Texture2D* texture = static_cast<Texture2D*>(Create(CLASS_Texture2D, "Font Texture"));
    Material* material = static_cast<Material*>(Create(CLASS_Material, "Font Material"));
    // Stands for the shader of the same file in the material's reference.
    Shader* shader = static_cast<Shader*>(Create(CLASS_Shader, "GUI/Text Shader"));
    // Stored before the null check, so the destructor also deletes what was made when a later
    // object fails. Slot 0 has to be the font, since GetFont returns it.
    m_Made[0] = font;
    m_Made[1] = texture;
    m_Made[2] = material;
    m_Made[3] = shader;
    if (font == nullptr || texture == nullptr || material == nullptr || shader == nullptr ||
        !texture->InitTexture(kFontTextureSize, kFontTextureSize, kTexFormatAlpha8, 0, 1, 1, nullptr))
    {
        std::fprintf(stderr, "SampleData: the built-in font's objects cannot be made\n");
        return false;
    }
    font->m_ConvertCase = Font::kDynamicFont;
    font->m_FontSize = 16;
    font->m_CharacterPadding = 1;
    font->m_FontNames = {"Arial"};
    font->m_FontData = std::move(bytes);
    font->m_Texture = PPtr<Texture>::FromInstanceID(texture->GetInstanceID());
    font->m_DefaultMaterial = PPtr<Material>::FromInstanceID(material->GetInstanceID());
    material->SetShader(shader);
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture =
        PPtr<Texture>::FromInstanceID(texture->GetInstanceID());

    // The shader object is not added itself. Its instance ID is mapped to the built-in shader's
    // identifier, so the material's reference leads to 10101.
    builder.MapReference(shader->GetInstanceID(), 0, kFontShaderIdentifier);
    builder.AddObject(kFontMaterialIdentifier, *material);
    builder.AddObject(kFontIdentifier, *font);
    builder.AddObject(kFontTextureIdentifier, *texture);
    return true;
}

bool WriteSampleDefaultResources(const std::string& path, DefaultResourcesAddition* addition)
{
    SerializedFileBuilder builder;
    AddDefaultResourceShaders(builder);
    DefaultFontResources font;
    LightVolumeMeshes volumes;
    // The && chain stops at the first failure, and then no file is written. GetFont is
    // dereferenced only after font.AddTo succeeded, so it is not null there. The locals die after
    // WriteToFile has returned.
    return font.AddTo(builder) && volumes.AddTo(builder) &&
           (addition == nullptr || addition->AddTo(builder, *font.GetFont())) && builder.WriteToFile(path);
}
