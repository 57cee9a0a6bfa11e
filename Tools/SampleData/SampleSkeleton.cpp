/*
 * Builds a small 2D skeletal figure as three matching pieces: a JSON skeleton with its animations,
 * an atlas text, and the texture the atlas describes. The JSON is put together from a fixed text
 * and from helpers that format animations with keys at the start, middle and end. One region table
 * feeds both the atlas text and the texture's pixels, so a region moved there moves in both. The
 * pieces meet by name: an attachment's name, or its path when it has one, must be the name of a
 * region.
 */
#include "Tools/SampleData/SampleSkeleton.h"

#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Textures/Texture2D.h"

const char* const kSampleHeroSkeletonPath = "skeletons/hero";
const char* const kSampleHeroAtlasPath = "skeletons/heroatlas";
const char* const kSampleHeroPagePath = "skeletons/heropage";

namespace
{
// The page: body 16 x 16 at (0, 0), head 8 x 8 at (16, 0), arm 8 x 4 at
// (16, 8), hand 4 x 4 at (24, 8); rows counted from the top.
struct HeroRegion
{
    // The JSON's attachments find the region by this name, so a rename here needs the same rename
    // there.
    const char* name;
    // In texels, with y counted downwards from the page's top. The rectangle must lie within the
    // page, since the fill loop in MakeSampleHeroPage indexes the pixel array with it directly.
    int x, y, width, height;
    float r, g, b;
};
const HeroRegion kHeroRegions[] = {
    {"body", 0, 0, 16, 16, 0.9f, 0.45f, 0.1f},
    {"head", 16, 0, 8, 8, 1.0f, 0.85f, 0.7f},
    {"arm", 16, 8, 8, 4, 0.2f, 0.4f, 0.9f},
    {"hand", 24, 8, 4, 4, 1.0f, 0.85f, 0.7f},
};
// The regions reach column 27 and row 15, so the page has room to spare on the right.
const int kHeroPageWidth = 32, kHeroPageHeight = 16;

// A rotate key list of two or three angles over the duration.
std::string Turning(float duration, float from, float middle, float to)
{
    // The middle key falls at half the duration: a duration of 0.8 with angles 0, 35 and 0 gives
    // keys at 0, 0.4 and 0.8. Equal first and last angles let the animation repeat without a jump.
    return "[{\"time\": 0, \"angle\": " + std::to_string(from) + "}, {\"time\": " + std::to_string(duration / 2) +
           ", \"angle\": " + std::to_string(middle) + "}, {\"time\": " + std::to_string(duration) + ", \"angle\": " +
           std::to_string(to) + "}]";
}

// An animation that swings both arms and bobs the body.
std::string Swing(const char* name, float duration, float arm, float bob, const std::string& extra = std::string())
{
    // The arms get opposite angles, so they swing against each other. The text in extra lands
    // after the brace that closes "bones" and before the one that closes the animation, so it must
    // start with a comma, as the events of "walk" do.
    return std::string("\"") + name + "\": {\"bones\": {" + "\"armL\": {\"rotate\": " + Turning(duration, 0, arm, 0) + "}, " +
           "\"armR\": {\"rotate\": " + Turning(duration, 0, -arm, 0) + "}, " +
           "\"body\": {\"translate\": [{\"time\": 0, \"x\": 0, \"y\": 0, \"curve\": [0.25, 0, 0.75, 1]}, {\"time\": " +
           std::to_string(duration / 2) + ", \"x\": 0, \"y\": " + std::to_string(bob) + "}, {\"time\": " +
           std::to_string(duration) + ", \"x\": 0, \"y\": 0}]}}" + extra + "}";
}
}  // namespace

// The pieces are joined as plain text, so each animation brings its own trailing comma and the
// last pose leaves it out. The body bone stands at 0.8 and its mesh reaches down to -0.8, which
// puts the feet at 0. An arm's image is 0.5 long and centred 0.25 along its bone, so the hand bone
// at 0.5 sits at the arm's end. "fist" has no region of its own: its path reuses "hand" at a
// larger size.
std::string SampleHeroSkeletonJson()
{
    // World units: the hero is about 1 wide and 2 high, its feet at 0.
    std::string json = R"({"skeleton": {"width": 1, "height": 2},
 "bones": [
  {"name": "root"},
  {"name": "body", "parent": "root", "y": 0.8},
  {"name": "head", "parent": "body", "y": 0.75},
  {"name": "armL", "parent": "body", "x": -0.45, "y": 0.4, "rotation": -90},
  {"name": "armR", "parent": "body", "x": 0.45, "y": 0.4, "rotation": -90},
  {"name": "hand", "parent": "armR", "x": 0.5}
 ],
 "slots": [
  {"name": "armL", "bone": "armL", "attachment": "arm", "color": "c0c0c0ff"},
  {"name": "body", "bone": "body", "attachment": "body"},
  {"name": "head", "bone": "head", "attachment": "head"},
  {"name": "armR", "bone": "armR", "attachment": "arm"},
  {"name": "hand", "bone": "hand", "attachment": "hand"}
 ],
 "skins": {"default": {
  "armL": {"arm": {"x": 0.25, "width": 0.5, "height": 0.25}},
  "armR": {"arm": {"x": 0.25, "width": 0.5, "height": 0.25}},
  "body": {"body": {"type": "mesh", "uvs": [0, 1, 1, 1, 1, 0, 0, 0], "triangles": [0, 1, 2, 2, 3, 0],
                    "vertices": [-0.45, -0.8, 0.45, -0.8, 0.5, 0.6, -0.5, 0.6]}},
  "head": {"head": {"width": 0.6, "height": 0.6}},
  "hand": {"hand": {"width": 0.2, "height": 0.2}, "fist": {"path": "hand", "width": 0.25, "height": 0.25}}
 }},
 "events": {"step": {"int": 0}},
 "animations": {
)";
    // The second step's time is written out as 0.4, half of the 0.8 duration; change the two
    // together.
    json += Swing("walk", 0.8f, 35.0f, 0.05f,
                  ", \"events\": [{\"time\": 0, \"name\": \"step\", \"int\": 1}, {\"time\": 0.4, \"name\": \"step\", \"int\": 2}]") + ",\n";
    json += Swing("idle", 1.2f, 5.0f, 0.02f) + ",\n";
    // The other bones descend from the root, so taking its x scale from 1 to -1 mirrors the whole
    // figure.
    json += "\"turn\": {\"bones\": {\"root\": {\"scale\": [{\"time\": 0, \"x\": 1, \"y\": 1}, {\"time\": 0.3, \"x\": -1, \"y\": 1}]}}},\n";
    json += Swing("action_start", 0.3f, 60.0f, 0.0f) + ",\n";
    json += Swing("action_loop", 0.6f, 80.0f, 0.03f) + ",\n";
    json += Swing("action_end", 0.3f, 30.0f, 0.0f) + ",\n";
    // The three handover parts join up: the arm ends here at 90, the loop starts and ends at 90,
    // and the end part brings it from 90 back to 0. The loop sets the fist again at time 0, so it
    // shows the fist even when played on its own.
    json += "\"handover_start\": {\"bones\": {\"armR\": {\"rotate\": [{\"time\": 0, \"angle\": 0}, {\"time\": 0.4, \"angle\": 90}]}},"
            " \"slots\": {\"hand\": {\"attachment\": [{\"time\": 0.2, \"name\": \"fist\"}]}}},\n";
    json += "\"handover_loop\": {\"bones\": {\"armR\": {\"rotate\": " + Turning(0.8f, 90, 80, 90) + "}},"
            " \"slots\": {\"hand\": {\"attachment\": [{\"time\": 0, \"name\": \"fist\"}]}}},\n";
    json += "\"handover_end\": {\"bones\": {\"armR\": {\"rotate\": [{\"time\": 0, \"angle\": 90}, {\"time\": 0.4, \"angle\": 0}]}},"
            " \"slots\": {\"hand\": {\"attachment\": [{\"time\": 0.2, \"name\": \"hand\"}]}}},\n";
    // Gestures C and D: a start, a hold and an end each.
    const char* poses[6] = {"pose_c_start", "pose_c_loop", "pose_c_end", "pose_d_start", "pose_d_loop", "pose_d_end"};
    // One lift per pose, in the order of the names above. The left arm gets the negated value: the
    // first pose turns the left arm by -45 and the right by 45.
    const float lifts[6] = {45.0f, -45.0f, 20.0f, 120.0f, 170.0f, 60.0f};
    for (int i = 0; i < 6; ++i)
        json += std::string("\"") + poses[i] + "\": {\"bones\": {\"armL\": {\"rotate\": [{\"time\": 0, \"angle\": " +
                std::to_string(-lifts[i]) + "}]}, \"armR\": {\"rotate\": [{\"time\": 0, \"angle\": " + std::to_string(lifts[i]) +
                "}]}}, \"slots\": {\"head\": {\"color\": [{\"time\": 0, \"color\": \"ffffffff\"}, {\"time\": 0.5, \"color\": \"ffe0e0ff\"}]}}}" +
                (i < 5 ? ",\n" : "\n");
    json += " }\n}\n";
    return json;
}

std::string SampleHeroAtlasText()
{
    std::string text = "hero.png\nsize: " + std::to_string(kHeroPageWidth) + "," + std::to_string(kHeroPageHeight) +
                       "\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n";
    // The original size equals the packed size and the offset is 0, as the regions have no trimmed
    // edges.
    for (const HeroRegion& region : kHeroRegions)
        text += std::string(region.name) + "\n  rotate: false\n  xy: " + std::to_string(region.x) + ", " + std::to_string(region.y) +
                "\n  size: " + std::to_string(region.width) + ", " + std::to_string(region.height) + "\n  orig: " +
                std::to_string(region.width) + ", " + std::to_string(region.height) + "\n  offset: 0, 0\n  index: -1\n";
    return text;
}

// The caller owns the texture returned.
Texture2D* MakeSampleHeroPage()
{
    Texture2D* texture = static_cast<Texture2D*>(
        ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName("HeroPage");
    if (!texture->InitTexture(kHeroPageWidth, kHeroPageHeight, kTexFormatRGBA32, 0, 1, 1, nullptr))
    {
        DeleteObject(texture);
        return nullptr;
    }
    texture->SetIsReadable(true);
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    // Texels outside the regions stay transparent black.
    std::vector<ColorRGBAf> pixels(static_cast<size_t>(kHeroPageWidth * kHeroPageHeight), ColorRGBAf(0, 0, 0, 0));
    for (const HeroRegion& region : kHeroRegions)
        for (int y = region.y; y < region.y + region.height; ++y)
            for (int x = region.x; x < region.x + region.width; ++x)
            {
                // The atlas counts rows from the top, so the row is turned over here: the arm's
                // first row, y 8, becomes texture row 7, and its first texel is 7 * 32 + 16 = 240.
                const int row = kHeroPageHeight - 1 - y; // texture rows run bottom to top
                pixels[static_cast<size_t>(row * kHeroPageWidth + x)] = ColorRGBAf(region.r, region.g, region.b, 1.0f);
            }
    texture->SetPixels(0, 0, kHeroPageWidth, kHeroPageHeight, kHeroPageWidth * kHeroPageHeight, pixels.data(), 0, 0);
    texture->Apply(false, false);
    return texture;
}
