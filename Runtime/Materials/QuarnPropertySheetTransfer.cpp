// The stored form of saved properties. Kept apart from the property sheet
// code: texture references need the texture class, whose header and the
// sheet's both name the texture dimensions.
#include "Runtime/Materials/QuarnPropertySheet.h"

#include "Runtime/Core/BaseClasses/CommonString.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Textures/Texture.h"

#include <string>
#include <type_traits>
#include <vector>

namespace
{
// Vector2f and ColorRGBA nodes carry this hint.
const TransferMetaFlags kSavedFlowStyle = 0x200000;

// A property name is stored as a node of its own with one field, "name". Besides the text it keeps
// whether that field was there, because a missing name and an empty one become different handles.
struct StoredPropertyName
{
    std::string name;
    bool present = false;

    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The presence flag belongs to the field transferred last, so it has to be asked for right
        // after this call. Just the type tree read asks; every other transfer, reading or not,
        // counts the name as present.
        transfer.Transfer(name, "name");
        if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
            present = transfer.DidReadLastField();
        else
            present = true;
    }

    // Turns the stored text back into a handle. A missing name gives a default-constructed handle,
    // while a present but empty name still goes through SetName.
    FastPropertyName Handle() const
    {
        FastPropertyName handle;
        if (present)
            handle.SetName(name.c_str());
        return handle;
    }
};

struct StoredVector2f
{
    float x = 0.0f, y = 0.0f;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct StoredColor
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

// Starts with scale (1, 1) and offset (0, 0), so an entry whose read sets neither shows its
// texture once and unshifted.
struct StoredTexEnv
{
    PPtr<Texture> m_Texture;
    StoredVector2f m_Scale{1.0f, 1.0f};
    StoredVector2f m_Offset;
    static const char* GetTypeString() { return "QuarnTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale", kSavedFlowStyle);
        transfer.Transfer(m_Offset, "m_Offset", kSavedFlowStyle);
    }
};

// One map entry, stored as a pair node. A color gets the flow style hint here because it is the
// second value itself; a texture entry instead puts the hint on its two inner vectors.
template<class Second>
struct StoredPair
{
    StoredPropertyName first;
    // The braces value-initialize, so a float starts at 0 and not at an indeterminate value.
    Second second{};
    static const char* GetTypeString() { return CommonString::gLiteral_pair; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, CommonString::gLiteral_first);
        if constexpr (std::is_same_v<Second, StoredColor>)
            transfer.Transfer(second, CommonString::gLiteral_second, kSavedFlowStyle);
        else
            transfer.Transfer(second, CommonString::gLiteral_second);
    }
};

// A vector and not a map, so entries stay in the order they were pushed or read. It is a type of
// its own so that SerializeTraits can be specialized for it without touching other vectors.
template<class Second>
struct StoredMap : std::vector<StoredPair<Second>>
{
};

StoredTexEnv ToStored(const QuarnTexEnv& env)
{
    StoredTexEnv stored;
    stored.m_Texture = env.m_Texture;
    stored.m_Scale = StoredVector2f{env.m_Scale.x, env.m_Scale.y};
    stored.m_Offset = StoredVector2f{env.m_Offset.x, env.m_Offset.y};
    return stored;
}

QuarnTexEnv FromStored(const StoredTexEnv& stored)
{
    QuarnTexEnv env;
    env.m_Texture = stored.m_Texture;
    env.m_Scale = Vector2f(stored.m_Scale.x, stored.m_Scale.y);
    env.m_Offset = Vector2f(stored.m_Offset.x, stored.m_Offset.y);
    return env;
}
}  // namespace

// Takes the element handling from the generic container traits and replaces just the type string,
// so that the vector of pairs appears as a map.
template<class Second>
struct SerializeTraits<StoredMap<Second>> : SerializeTraitsContainer<StoredMap<Second>>
{
    static const char* GetTypeString() { return CommonString::gLiteral_map; }
};

// The three calls in the middle are the same for every transfer. What differs is around them: a
// transfer that does not read fills the temporary lists from the sheet first, and a reading one
// rebuilds the sheet from them afterwards.
template<class TransferFunction>
void QuarnPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    StoredMap<StoredTexEnv> texEnvs;
    StoredMap<float> floats;
    StoredMap<StoredColor> colors;
    if constexpr (!TransferFunction::IsReading())
    {
        // The sorted lists make the output depend on the names, not on the order in which the
        // sheet's maps iterate. A remap transfer comes through here too and so visits copies of
        // the references.
        std::vector<std::pair<FastPropertyName, QuarnTexEnv>> sortedTexEnvs;
        std::vector<std::pair<FastPropertyName, float>> sortedFloats;
        std::vector<std::pair<FastPropertyName, ColorRGBAf>> sortedColors;
        GetSortedTexEnvs(sortedTexEnvs);
        GetSortedFloats(sortedFloats);
        GetSortedColors(sortedColors);
        // A handle whose name is null is stored as an empty string, since std::string must not be
        // built from a null pointer.
        auto nameOf = [](FastPropertyName handle) {
            const char* text = handle.GetName();
            return StoredPropertyName{text != nullptr ? text : "", true};
        };
        for (const auto& entry : sortedTexEnvs)
            texEnvs.push_back({nameOf(entry.first), ToStored(entry.second)});
        for (const auto& entry : sortedFloats)
            floats.push_back({nameOf(entry.first), entry.second});
        for (const auto& entry : sortedColors)
        {
            const ColorRGBAf& c = entry.second;
            colors.push_back({nameOf(entry.first), StoredColor{c.r, c.g, c.b, c.a}});
        }
    }
    transfer.Transfer(texEnvs, "m_TexEnvs");
    transfer.Transfer(floats, "m_Floats");
    transfer.Transfer(colors, "m_Colors");

    if constexpr (TransferFunction::IsReading())
    {
        // The loaded entries replace the old ones; without the clears, properties absent from the
        // data would survive a load. With a standard map's emplace, the first of two entries with
        // the same name stays.
        m_TexEnvs.clear();
        m_Floats.clear();
        m_Colors.clear();
        for (const auto& pair : texEnvs)
            m_TexEnvs.emplace(pair.first.Handle(), FromStored(pair.second));
        for (const auto& pair : floats)
            m_Floats.emplace(pair.first.Handle(), pair.second);
        for (const auto& pair : colors)
            m_Colors.emplace(pair.first.Handle(), ColorRGBAf(pair.second.r, pair.second.g, pair.second.b, pair.second.a));
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The written-back references land in the slots they came from (the
        // stored order is the name order, not the map's).
        if (transfer.IsReadingPPtr())
        {
            // The transfer changed the copies in texEnvs, so each reference is carried back by
            // looking its name up again. Using find adds no entry, and just the texture is
            // written: scale, offset, floats and colors hold no references.
            for (const auto& pair : texEnvs)
            {
                FastPropertyName handle;
                handle.SetName(pair.first.name.c_str());
                auto found = m_TexEnvs.find(handle);
                if (found != m_TexEnvs.end())
                    found->second.m_Texture = pair.second.m_Texture;
            }
        }
    }
}

// Transfer is a template defined in this source file, so its instantiations have to be made here
// for callers elsewhere to link.
QUARN_INSTANTIATE_TEMPLATE_TRANSFER(QuarnPropertySheet)
