/*
 * Moves values between a material's saved maps and a shader property sheet, in both directions,
 * and merges or lists the saved maps. Writing to a sheet is filtered by what the sheet holds,
 * while saving from a sheet or from another record is filtered by what is already saved, so
 * neither direction overwrites a saved value. The three sorted getters share one template, which
 * orders entries through the name comparison defined here.
 */
#include "Runtime/Materials/QuarnPropertySheet.h"

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Materials/TextureObjectSource.h"

#include <algorithm>
#include <cstring>

namespace
{
// The lookup gives a negative index when the name is absent from the section of that type, so a
// float named like a vector does not count.
bool SheetHolds(const ShaderPropertySheet& sheet, FastPropertyName name, ShaderPropertyType type)
{
    return sheet.FindPropertyIndex(name, type) >= 0;
}

// Replaces the old content of the list. The sort is stable, so entries whose texts compare equal
// stay in map order, by ascending handle.
template<class Map, class Element>
void SortedByName(const Map& map, std::vector<Element>& out)
{
    out.clear();
    out.reserve(map.size());
    for (const auto& entry : map)
        out.push_back(Element(entry.first, entry.second));
    std::stable_sort(out.begin(), out.end(),
                     [](const Element& a, const Element& b) { return ComparePropertyNames(a.first, b.first); });
}
}  // namespace

// A handle without a name compares as empty text, since strcmp must not be given null; such
// handles sort ahead of named ones.
bool ComparePropertyNames(FastPropertyName a, FastPropertyName b)
{
    const char* nameA = a.GetName();
    const char* nameB = b.GetName();
    return std::strcmp(nameA != nullptr ? nameA : "", nameB != nullptr ? nameB : "") < 0;
}

void QuarnPropertySheet::ApplyDefinedPropertiesTo(ShaderPropertySheet& sheet) const
{
    for (const auto& entry : m_Floats)
    {
        // The sheet's setters can add a name, so the check comes first to keep undeclared names
        // out.
        if (SheetHolds(sheet, entry.first, kShaderPropFloat))
            sheet.SetFloat(entry.first, entry.second, kPropertySetNone);
    }
    for (const auto& entry : m_Colors)
    {
        if (SheetHolds(sheet, entry.first, kShaderPropVector))
        {
            const ColorRGBAf& c = entry.second;
            sheet.SetVector(entry.first, Vector4f(c.r, c.g, c.b, c.a), kPropertySetNone);
        }
    }
    for (const auto& entry : m_TexEnvs)
    {
        if (!SheetHolds(sheet, entry.first, kShaderPropTexture))
            continue;
        const QuarnTexEnv& env = entry.second;
        const float scale[2] = {env.m_Scale.x, env.m_Scale.y};
        const float offset[2] = {env.m_Offset.x, env.m_Offset.y};
        const TextureObjectSource source(env.m_Texture.GetInstanceID());
        // A slot without a valid texture passes null, but its scale and offset are still applied.
        sheet.SetTextureWithScaleOffset(entry.first, source.IsValid() ? &source : nullptr, scale, offset);
    }
}

bool QuarnPropertySheet::AddMissingFromSheet(const ShaderPropertySheet& sheet)
{
    bool added = false;
    const FastPropertyName* names = sheet.GetNames();
    const uint32_t* descriptors = sheet.GetDescriptors();

    // The flag of emplace is false for a name already saved. The |= operator does not
    // short-circuit, so the insertion runs even after added has become true.
    for (int i = sheet.GetSectionBegin(kShaderPropFloat); i < sheet.GetSectionEnd(kShaderPropFloat); ++i)
        added |= m_Floats.emplace(names[i], sheet.GetFloatAt(i)).second;

    for (int i = sheet.GetSectionBegin(kShaderPropVector); i < sheet.GetSectionEnd(kShaderPropVector); ++i)
    {
        // Vectors with the auxiliary mark belong to textures; their scale and offset are saved
        // with the texture slot below instead.
        if ((descriptors[i] & kPropertyAuxiliaryMark) != 0 || m_Colors.count(names[i]) != 0)
            continue;
        const Vector4f value = sheet.GetVectorAt(i);
        m_Colors.emplace(names[i], ColorRGBAf(value.x, value.y, value.z, value.w));
        added = true;
    }

    const int vectorBegin = sheet.GetSectionBegin(kShaderPropVector);
    const int vectorEnd = sheet.GetSectionEnd(kShaderPropVector);
    for (int i = sheet.GetSectionBegin(kShaderPropTexture); i < sheet.GetSectionEnd(kShaderPropTexture); ++i)
    {
        if (m_TexEnvs.count(names[i]) != 0)
            continue;
        QuarnTexEnv env;
        const ShaderTextureEntry* entry = sheet.GetTextureEntryAt(ShaderPropertySheet::GetOffset(descriptors[i]));
        // The index counts from the start of the vector section: with the section at 3 to 6 and
        // index 1, the vector is at 4. A negative or too large index leaves scale 1, 1 and offset
        // 0, 0.
        if (entry != nullptr && entry->scaleOffsetIndex >= 0 && vectorBegin + entry->scaleOffsetIndex < vectorEnd)
        {
            const Vector4f st = sheet.GetVectorAt(vectorBegin + entry->scaleOffsetIndex);
            env.m_Scale = Vector2f(st.x, st.y);
            env.m_Offset = Vector2f(st.z, st.w);
        }
        // The texture reference is left at its default, so a slot saved from a sheet carries
        // tiling but no texture.
        m_TexEnvs.emplace(names[i], env);
        added = true;
    }
    return added;
}

void QuarnPropertySheet::AddMissingFrom(const QuarnPropertySheet& other)
{
    for (const auto& entry : other.m_Floats)
        m_Floats.insert(entry);
    for (const auto& entry : other.m_Colors)
        m_Colors.insert(entry);
    for (const auto& entry : other.m_TexEnvs)
        m_TexEnvs.insert(entry);
}

void QuarnPropertySheet::GetSortedTexEnvs(std::vector<std::pair<FastPropertyName, QuarnTexEnv>>& out) const
{
    SortedByName(m_TexEnvs, out);
}

void QuarnPropertySheet::GetSortedFloats(std::vector<std::pair<FastPropertyName, float>>& out) const
{
    SortedByName(m_Floats, out);
}

void QuarnPropertySheet::GetSortedColors(std::vector<std::pair<FastPropertyName, ColorRGBAf>>& out) const
{
    SortedByName(m_Colors, out);
}
