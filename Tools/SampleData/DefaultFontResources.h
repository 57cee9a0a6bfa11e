// The built-in font of "quarn default resources": the dynamic font
// "Arial.ttf" (10102: size 16, padding 1, the name "Arial", the bytes of
// Liberation Sans Regular from Debian's fonts-liberation2), its 256 x 256
// Alpha8 glyph texture (10103) and its material (10100) over the built-in
// shader "Font.shader" (10101) with that texture as _MainTex.
#pragma once

#include <string>

class Object;
class SerializedFileBuilder;

// Where the font's bytes are read from.
extern const char* const kDefaultFontFilePath;

// Adds the three objects; false (with a message) when the font file cannot
// be read. The objects made live until the builder has written.
class DefaultFontResources
{
public:
    DefaultFontResources() = default;
    ~DefaultFontResources();
    DefaultFontResources(const DefaultFontResources&) = delete;
    DefaultFontResources& operator=(const DefaultFontResources&) = delete;

    bool AddTo(SerializedFileBuilder& builder);
    // The font once added, else null.
    Object* GetFont() const { return m_Made[0]; }

private:
    Object* m_Made[4] = {};
};

// More objects for the file, given the font; they live until it is written.
class DefaultResourcesAddition
{
public:
    virtual ~DefaultResourcesAddition() {}
    virtual bool AddTo(SerializedFileBuilder& builder, Object& builtinFont) = 0;
};

// Writes "quarn default resources": the built-in shaders, the font, the
// light-volume meshes (LightVolumeMeshes.h), and the addition's objects when
// there is one.
bool WriteSampleDefaultResources(const std::string& path, DefaultResourcesAddition* addition = nullptr);
