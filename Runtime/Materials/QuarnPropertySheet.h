#pragma once

// The saved properties of a material (QuarnPropertySheet): the values its
// user set for the shader's properties, as three maps keyed by property name
// (ordered by the handle's signed value): texture slots (QuarnTexEnv: the
// texture with its tiling scale and offset), floats and colours. Draws read
// a ShaderPropertySheet built from the shader's defaults; the operations
// here move values between the two:
// - ApplyDefinedPropertiesTo writes the saved values into a sheet, for the
//   names the sheet already holds in the matching section only;
// - AddMissingFromSheet saves the sheet's values for names not saved yet
//   (never the "_ST", "_TexelSize" and "_HDR" vectors of textures, nor
//   matrices);
// - AddMissingFrom merges another material's saved properties without
//   changing existing entries;
// - the sorted lists order the entries by name text (strcmp), the order in
//   which the maps are written, so bytes do not depend on the order in which
//   names were registered.
//
// Colours are kept as given; colour-space conversion happens in the sheet.
// Main thread.

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <map>
#include <utility>
#include <vector>

class ShaderPropertySheet;
class Texture;

struct QuarnTexEnv
{
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    PPtr<Texture> m_Texture;
};

// Orders handles by their signed value.
struct FastPropertyNameLess
{
    bool operator()(FastPropertyName a, FastPropertyName b) const { return a.index < b.index; }
};

// Stored form (type "QuarnPropertySheet", version 2): the maps "m_TexEnvs",
// "m_Floats" and "m_Colors", each a "map" of "pair"s whose "first" is a
// "FastPropertyName" holding its "name" string and whose "second" is a
// "QuarnTexEnv" ("m_Texture", "m_Scale" and "m_Offset" as "Vector2f"), a
// "float" or a "ColorRGBA" ("r", "g", "b", "a"). Written sorted by name
// text; reading empties the maps and keeps the first of equal names; a
// tree-guided read of an element without its "name" keeps handle -1.
struct QuarnPropertySheet
{
    static const char* GetTypeString() { return "QuarnPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    typedef std::map<FastPropertyName, QuarnTexEnv, FastPropertyNameLess> TexEnvMap;
    typedef std::map<FastPropertyName, float, FastPropertyNameLess> FloatMap;
    typedef std::map<FastPropertyName, ColorRGBAf, FastPropertyNameLess> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    void ApplyDefinedPropertiesTo(ShaderPropertySheet& sheet) const;
    // True when any entry was added.
    bool AddMissingFromSheet(const ShaderPropertySheet& sheet);
    void AddMissingFrom(const QuarnPropertySheet& other);

    // Every entry of the map, sorted by name text.
    void GetSortedTexEnvs(std::vector<std::pair<FastPropertyName, QuarnTexEnv>>& out) const;
    void GetSortedFloats(std::vector<std::pair<FastPropertyName, float>>& out) const;
    void GetSortedColors(std::vector<std::pair<FastPropertyName, ColorRGBAf>>& out) const;
};

// strcmp of the handles' name texts.
bool ComparePropertyNames(FastPropertyName a, FastPropertyName b);
