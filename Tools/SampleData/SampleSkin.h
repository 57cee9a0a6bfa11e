// The built-in skin of "quarn default resources": the script object
// "GameSkin/GameSkin.guiskin" (11000, a QuarnEngine.GUISkin of the script
// asset "GUISkin", 12001) and the 26 textures "GameSkin/*.png" of the
// built-in catalog (11001 to 11026), each a 16 x 16 square of one colour
// inside a two-texel frame of another (drawn here; point sampled, clamped).
//
// The skin's font is the built-in "Arial.ttf"; its twenty styles (box,
// button, toggle, label, text field and area, window, the sliders and
// scroll bars with their thumbs and buttons, the scroll view) carry light
// text on dark fills, borders that keep the frames unstretched, and the
// paddings, margins and fixed sizes of the usual controls; it has no custom
// styles. Its colours, from the texture table in SampleSkin.cpp: the button
// fill is (89, 89, 97), its frame (153, 153, 153).
#pragma once

#include <memory>
#include <vector>

#include "Tools/SampleData/DefaultFontResources.h"

class Object;
class SerializedFileBuilder;

// Adds the skin, its script asset and its textures. Needs the engine's API
// assembly loaded (the skin's class) and its internal calls registered
// (its styles' records); false, with a message, otherwise. While it lives,
// script fields of the style class are stored as styles (the GUI host it
// installs says which class that is); the objects made live as long.
class SampleBuiltinSkin : public DefaultResourcesAddition
{
public:
    SampleBuiltinSkin();
    ~SampleBuiltinSkin() override;
    SampleBuiltinSkin(const SampleBuiltinSkin&) = delete;
    SampleBuiltinSkin& operator=(const SampleBuiltinSkin&) = delete;

    bool AddTo(SerializedFileBuilder& builder, Object& builtinFont) override;

private:
    class StyleFieldsHost;
    std::unique_ptr<StyleFieldsHost> m_Host;
    std::vector<Object*> m_Made;
};
