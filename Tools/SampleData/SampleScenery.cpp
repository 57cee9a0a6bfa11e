/*
 * Paints the sample scene's pictures in memory, texel by texel, and wraps each in a texture and a
 * sprite. A table of jobs pairs every picture with its size, scale, filter, pivot and a small
 * function that returns the colour of one texel. CreateSampleScenery runs the table in order
 * through Paint into a local set, and hands that set over only when every job has succeeded. When
 * one fails, All lists the pictures so that those already made can be deleted. Row 0 is the bottom
 * row in all the painting functions.
 */
#include "Tools/SampleData/SampleScenery.h"

#include <functional>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

const unsigned char kScenerySkyTop[3] = {58, 112, 196};
const unsigned char kScenerySkyHorizon[3] = {178, 214, 240};
const unsigned char kSceneryGrass[3] = {92, 172, 64};
const unsigned char kSceneryGateLight[3] = {255, 240, 180};
const unsigned char kSceneryDuskTop[3] = {60, 40, 110};
const unsigned char kSceneryToken[3] = {250, 196, 40};
const unsigned char kSceneryLift[3] = {176, 118, 60};
const unsigned char kSceneryPassageOpen[3] = {90, 190, 110};
const unsigned char kSceneryPassageLocked[3] = {140, 140, 150};

namespace
{
using Painter = std::function<ColorRGBAf(int x, int y)>;

// Alpha 0 marks the texels outside a picture's shape.
const ColorRGBAf kClear(0.0f, 0.0f, 0.0f, 0.0f);

// Maps 0..255 to 0..1, fully opaque; the values are not clamped.
ColorRGBAf Bytes(int r, int g, int b) { return ColorRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f); }
// Taking the array by reference fixes its length at three, so an array of another size does not
// compile.
ColorRGBAf Bytes(const unsigned char (&c)[3]) { return Bytes(c[0], c[1], c[2]); }

// Blends alpha along with the colour. t is not clamped, so callers keep it within 0..1 themselves.
ColorRGBAf Mix(const ColorRGBAf& a, const ColorRGBAf& b, float t)
{
    return ColorRGBAf(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

// A smooth bump of height 1 at distance 0, 0 from distance w on.
float Bump(float d, float w)
{
    // w must not be zero. Dividing by it puts the bump's edge at t = 1 or -1, whatever its width.
    const float t = d / w;
    if (t >= 1.0f || t <= -1.0f)
        return 0.0f;
    // Squaring 1 - t * t makes the slope flat at the top and at the edge, so bumps join level
    // ground without a kink. Half way out, t = 0.5 gives 0.75 * 0.75 = 0.5625.
    const float s = 1.0f - t * t;
    return s * s;
}

// The distance between two columns of a picture that tiles sideways.
float WrappedDistance(int x, float centre, int width)
{
    float d = static_cast<float>(x) - centre;
    d = d < 0.0f ? -d : d;
    // The way round through the picture's side edge. With width 128, column 120 is 100 from centre
    // 20 directly but 28 round the edge, so 28 is returned. This holds only while x and centre
    // both lie within the width.
    const float other = static_cast<float>(width) - d;
    return other < d ? other : d;
}

// Compares squares to avoid a root; a point exactly on the rim counts as inside.
bool Inside(float x, float y, float cx, float cy, float r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }

// A fixed speckle pattern: about one texel in seven, the same everywhere.
bool Speck(int x, int y)
{
    // Unsigned arithmetic, so the products wrap round in a defined way. The result depends on x
    // and y alone, which keeps the pattern identical from run to run and from picture to picture.
    const unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
    return (h >> 3) % 7 == 0;
}

// height is the depth of the whole body of earth, not of the picture being painted, so two
// pictures can each show a part of one gradient.
ColorRGBAf Earth(int x, int y, int height)
{
    const ColorRGBAf top = Bytes(150, 102, 62), bottom = Bytes(124, 84, 50);
    // The top row, height - 1, gets exactly the top colour. A height of 1 would divide by zero, so
    // it takes the top colour directly.
    const ColorRGBAf base = Mix(bottom, top, height > 1 ? static_cast<float>(y) / static_cast<float>(height - 1) : 1.0f);
    return Speck(x, y) ? Mix(base, Bytes(96, 62, 38), 0.6f) : base;
}

// The hills' texel: the colour below the ridge (its top row lighter), clear above.
ColorRGBAf Hill(int y, float ridge, const ColorRGBAf& body, const ColorRGBAf& crest)
{
    // The ridge may be fractional. For 12.5, row 13 is clear, row 12 is crest and row 11 is body:
    // the span of one row below the ridge always holds exactly one row.
    if (static_cast<float>(y) >= ridge)
        return kClear;
    return static_cast<float>(y) >= ridge - 1.0f ? crest : body;
}

// picture.name and picture.pixelsPerUnit must be set before the call. The picture receives its
// texture and sprite only at the very end; on failure it is left as it was, error is filled in and
// nothing made here remains.
bool Paint(SceneryPicture& picture, int width, int height, bool bilinear, const Vector2f& pivot, const Painter& paint,
           std::string& error)
{
    Texture2D* texture = static_cast<Texture2D*>(
        ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (texture == nullptr)
    {
        error = std::string("the texture ") + picture.name + " cannot be made";
        return false;
    }
    texture->Reset();
    texture->SetName(picture.name);
    if (!texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1, nullptr))
    {
        // The picture does not hold the texture yet, so the caller's clean-up could not find it;
        // it has to be deleted here.
        DeleteObject(texture);
        error = std::string("the texture ") + picture.name + " cannot be set up";
        return false;
    }
    texture->SetIsReadable(true);
    texture->SetFilterMode(bilinear ? 1 : 0);
    // Clamped: a sprite over the whole texture never samples past its edge.
    texture->SetWrapMode(1);
    // Row by row from the bottom, y * width + x, with one entry for each texel that SetPixels is
    // told to read.
    std::vector<ColorRGBAf> pixels(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y * width + x)] = paint(x, y);
    texture->SetPixels(0, 0, width, height, width * height, pixels.data(), 0, 0);
    texture->Apply(false, false);
    std::string why;
    // The sprite covers the whole texture. The pivot is a fraction of that rectangle, so (0.5, 0)
    // is the middle of the bottom edge.
    Sprite* sprite = Quarn::CreateSpriteFromScript(texture, Rectf{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)},
                                                   pivot, picture.pixelsPerUnit, 0, Quarn::kSpriteMeshTypeFullRect,
                                                   Vector4f(0.0f, 0.0f, 0.0f, 0.0f), &why);
    if (sprite == nullptr)
    {
        // As above, the texture still belongs to this function, so it goes with the failed sprite.
        DeleteObject(texture);
        error = std::string("the sprite ") + picture.name + " cannot be made: " + why;
        return false;
    }
    sprite->SetName(picture.name);
    picture.texture = texture;
    picture.sprite = sprite;
    return true;
}
}  // namespace

// The pointers lead into this object and are good only while it lives. A new picture must be added
// here as well as to the job table, or a failed creation would leave its texture and sprite
// behind.
std::vector<SceneryPicture*> SampleScenery::All()
{
    return {&sky, &duskSky, &sun, &cloud, &hillsFar, &hillsNear, &ground, &earth, &gate, &rock, &tree, &bush, &bird, &holder, &token, &lift, &liftFrame, &passageOpen, &passageLocked};
}

bool CreateSampleScenery(SampleScenery& out, std::string& error)
{
    // The jobs point into this local set, so it must outlive them. out stays untouched until
    // everything has been made.
    SampleScenery made;
    // Things that stand on something pivot at the bottom, so their position is where they touch
    // it; the skies, sun, cloud, bird, token and passage signs pivot at the centre.
    const Vector2f centre(0.5f, 0.5f), bottom(0.5f, 0.0f);
    struct Job
    {
        SceneryPicture* picture;
        const char* name;
        float pixelsPerUnit;
        int width, height;
        bool bilinear;
        Vector2f pivot;
        Painter paint;
    };
    // The painters capture nothing and use literal sizes, so a change to a width or height here
    // must be carried into the numbers of its painter, such as the 63 of a 64-row sky.
    const std::vector<Job> jobs = {
        {&made.sky, "SceneSky", 10.0f, 4, 64, true, centre,
         [](int, int y) { return Mix(Bytes(kScenerySkyHorizon), Bytes(kScenerySkyTop), static_cast<float>(y) / 63.0f); }},
        {&made.duskSky, "SceneDuskSky", 10.0f, 4, 64, true, centre,
         [](int, int y) {
             // Two blends that meet at the same middle colour at t = 0.5, so no seam shows: row 31
             // (0.49) ends the lower one and row 32 (0.51) starts the upper.
             const float t = static_cast<float>(y) / 63.0f;
             return t < 0.5f ? Mix(Bytes(246, 150, 92), Bytes(170, 84, 120), t * 2.0f)
                             : Mix(Bytes(170, 84, 120), Bytes(kSceneryDuskTop), (t - 0.5f) * 2.0f);
         }},
        {&made.sun, "SceneSun", 16.0f, 32, 32, true, centre,
         [](int x, int y) {
             // 15.5 is the middle of columns 0 to 31, which keeps the disc symmetric.
             const float dx = static_cast<float>(x) - 15.5f, dy = static_cast<float>(y) - 15.5f;
             const float d2 = dx * dx + dy * dy;
             ColorRGBAf c = Bytes(255, 238, 170);
             if (d2 <= 81.0f)
                 return c;
             // From the core's rim at 9 texels out to 15.
             const float fall = 1.0f - (d2 - 81.0f) / (225.0f - 81.0f);
             // Only alpha fades; the colour stays the same out to the corners, so filtering does
             // not darken the glow. At d2 = 153, fall is 0.5 and alpha 0.15. Beyond 15 texels fall
             // is negative, and its square would bring the glow back without the test.
             c.a = fall > 0.0f ? fall * fall * 0.6f : 0.0f;
             return c;
         }},
        {&made.cloud, "SceneCloud", 16.0f, 48, 24, true, centre,
         [](int xi, int yi) {
             // Half a texel is added to measure from texel centres, as in the other painters that
             // take xi and yi.
             const float x = static_cast<float>(xi) + 0.5f, y = static_cast<float>(yi) + 0.5f;
             const bool in = Inside(x, y, 14.0f, 11.0f, 8.0f) || Inside(x, y, 24.0f, 13.0f, 10.0f) ||
                             Inside(x, y, 35.0f, 11.0f, 8.0f) || (y >= 4.0f && y <= 11.0f && x >= 9.0f && x <= 39.0f);
             // The discs reach down to 3, so cutting below 4 gives the cloud a flat base. Rows 4
             // to 6 above it are shaded.
             if (!in || y < 4.0f)
                 return kClear;
             return y < 7.0f ? Bytes(224, 232, 244) : Bytes(250, 250, 252);
         }},
        {&made.hillsFar, "SceneHillsFar", 16.0f, 128, 32, false, bottom,
         [](int x, int y) {
             // Distances wrap so that the picture tiles sideways: column 127 is 21 from the hill
             // at 20, still inside its width of 22, so that hill runs on across the edge. The
             // highest ridge is 12 + 14 = 26, which fits the 32 rows.
             const float ridge = 12.0f + 8.0f * Bump(WrappedDistance(x, 20.0f, 128), 22.0f) +
                                 14.0f * Bump(WrappedDistance(x, 64.0f, 128), 26.0f) +
                                 6.0f * Bump(WrappedDistance(x, 104.0f, 128), 18.0f);
             return Hill(y, ridge, Bytes(118, 164, 170), Bytes(150, 190, 190));
         }},
        {&made.hillsNear, "SceneHillsNear", 16.0f, 128, 24, false, bottom,
         [](int x, int y) {
             // The hill at 118 reaches 14 columns, past the right edge and into columns 0 to 3.
             // The highest ridge is 7 + 10 = 17 of 24 rows.
             const float ridge = 7.0f + 10.0f * Bump(WrappedDistance(x, 30.0f, 128), 24.0f) +
                                 6.0f * Bump(WrappedDistance(x, 84.0f, 128), 20.0f) +
                                 4.0f * Bump(WrappedDistance(x, 118.0f, 128), 14.0f);
             return Hill(y, ridge, Bytes(84, 150, 84), Bytes(118, 180, 98));
         }},
        {&made.ground, "SceneGround", 16.0f, 128, 16, false, bottom,
         [](int x, int y) {
             if (y == 15)
                 return Bytes(150, 214, 92);
             if (y >= 12)
                 return Bytes(kSceneryGrass);
             // A fringe of grass hanging into the earth.
             if (y == 11 && x % 4 != 0)
                 return Bytes(70, 140, 52);
             // The ground shows the upper part of a 48-row body of earth and the earth picture its
             // lower 32 rows. Ground row 0 is earth row 32, following row 31 of the other picture,
             // so gradient and specks run on when the ground stands directly on the earth.
             return Earth(x, y + 32, 48);
         }},
        {&made.earth, "SceneEarth", 16.0f, 128, 32, false, bottom, [](int x, int y) { return Earth(x, y, 48); }},
        {&made.gate, "SceneGate", 20.0f, 24, 40, false, bottom,
         [](int xi, int yi) {
             const float x = static_cast<float>(xi) + 0.5f, y = static_cast<float>(yi) + 0.5f;
             const bool outer = x >= 1.0f && x <= 23.0f && (y <= 29.0f || Inside(x, y, 12.0f, 29.0f, 11.0f));
             const bool opening = x >= 5.0f && x <= 19.0f && (y <= 28.0f || Inside(x, y, 12.0f, 28.0f, 7.0f));
             // The opening lies within the outer shape, so it is tested first; otherwise stone
             // would fill it.
             if (opening)
             {
                 const float dx = x - 12.0f, dy = (y - 12.0f) * 0.6f;
                 // The light fades from a point 12 rows up, more slowly upwards because dy is
                 // scaled by 0.6. Near the arch's top, y = 34.5 gives dy = 13.5 and t above 1.8,
                 // hence the clamp: Mix would overshoot.
                 float t = (dx * dx + dy * dy) / 100.0f;
                 t = t > 1.0f ? 1.0f : t;
                 return Mix(Bytes(kSceneryGateLight), Bytes(250, 196, 96), t);
             }
             if (!outer)
                 return kClear;
             // Stones of 4 rows, their joints offset row by row.
             const bool joint = yi % 4 == 0 || (xi + (yi / 4) * 3) % 6 == 0;
             // A course is 4 rows high and its upright joints are 6 columns apart. Each course
             // shifts them by 3, so they fall at columns 0, 6, 12 in the first and 3, 9, 15 in the
             // second.
             return joint ? Bytes(96, 88, 82) : Bytes(124, 116, 108);
         }},
        {&made.rock, "SceneRock", 16.0f, 16, 32, false, bottom,
         [](int xi, int yi) {
             const float x = static_cast<float>(xi) + 0.5f, y = static_cast<float>(yi) + 0.5f;
             // The rock tapers upwards, from about 7.5 texels either side of the middle at the
             // foot to about 5 at the top.
             const float half = 7.5f - y / 12.0f;
             if (y > 31.0f || x < 8.0f - half || x > 8.0f + half)
                 return kClear;
             if (x < 6.0f)
                 return Bytes(104, 104, 114);
             return (x > 11.0f && y > 18.0f) ? Bytes(162, 162, 170) : Bytes(130, 130, 140);
         }},
        {&made.tree, "SceneTree", 16.0f, 24, 40, false, bottom,
         [](int xi, int yi) {
             const float x = static_cast<float>(xi) + 0.5f, y = static_cast<float>(yi) + 0.5f;
             // The crown is tested before the trunk, so leaves cover the trunk's upper end. The
             // lighter patch is looked up only inside the crown and cannot spill past its outline.
             if (Inside(x, y, 12.0f, 27.0f, 10.0f) || Inside(x, y, 7.0f, 21.0f, 6.0f) || Inside(x, y, 17.0f, 21.0f, 6.0f))
                 return Inside(x, y, 9.0f, 31.0f, 5.0f) ? Bytes(88, 164, 74) : Bytes(56, 132, 60);
             if (x >= 10.0f && x <= 14.0f && y <= 18.0f)
                 return Bytes(112, 76, 46);
             return kClear;
         }},
        {&made.bush, "SceneBush", 16.0f, 16, 10, false, bottom,
         [](int xi, int yi) {
             const float x = static_cast<float>(xi) + 0.5f, y = static_cast<float>(yi) + 0.5f;
             // Scaled so that the outline becomes a unit circle centred on the bottom edge: the
             // upper half of an ellipse 16 wide and 10 high.
             const float dx = (x - 8.0f) / 8.0f, dy = y / 10.0f;
             if (dx * dx + dy * dy > 1.0f)
                 return kClear;
             return (dx < -0.2f && dy > 0.5f) ? Bytes(96, 168, 80) : Bytes(64, 140, 64);
         }},
        {&made.bird, "SceneBird", 16.0f, 8, 6, false, centre,
         [](int x, int y) {
             // Wings up from a body in the middle of the bottom rows.
             const int wing = x < 4 ? 5 - x : x - 2;
             // The wing row falls from 5 at column 0 to 2 at column 3, and rises again from column
             // 4 to 5 at column 7.
             if ((y == wing && y >= 2) || (y == 1 && (x == 3 || x == 4)) || (y == 2 && (x == 3 || x == 4)))
                 return Bytes(40, 40, 52);
             return kClear;
         }},
        {&made.holder, "SceneHolder", 16.0f, 16, 12, false, bottom,
         [](int x, int y) {
             if (y <= 5)
                 return (x >= 6 && x <= 9) ? Bytes(120, 80, 44) : kClear;
             // The bowl widens to its rim.
             const int half = 3 + (y - 6);
             // The bowl grows by one column on each side per row: columns 5 to 10 at row 6, the
             // full 0 to 15 at row 11.
             if (x < 8 - half || x > 7 + half)
                 return kClear;
             return y == 11 ? Bytes(190, 134, 72) : Bytes(150, 100, 50);
         }},
        {&made.token, "SceneToken", 16.0f, 8, 8, false, centre,
         [](int xi, int yi) {
             const float x = static_cast<float>(xi) + 0.5f, y = static_cast<float>(yi) + 0.5f;
             if (!Inside(x, y, 4.0f, 4.0f, 4.0f))
                 return kClear;
             // The discs are tested from the outside in, so what lies between radius 3 and 4
             // becomes the darker rim.
             if (!Inside(x, y, 4.0f, 4.0f, 3.0f))
                 return Bytes(196, 140, 24);
             return Inside(x, y, 3.0f, 5.0f, 1.2f) ? Bytes(255, 240, 160) : Bytes(kSceneryToken);
         }},
        {&made.lift, "SceneLift", 16.0f, 20, 4, false, bottom,
         [](int x, int y) {
             if (x <= 1 || x >= 18)
                 return Bytes(84, 60, 40);
             return y == 3 ? Bytes(206, 150, 88) : Bytes(kSceneryLift);
         }},
        {&made.liftFrame, "SceneLiftFrame", 16.0f, 24, 44, false, bottom,
         [](int x, int y) {
             const bool post = x <= 2 || x >= 21;
             const bool beam = y >= 40;
             // The pulley under the beam's middle, and its rope down.
             const bool pulley = y >= 37 && y <= 39 && x >= 10 && x <= 13;
             // The rope stops at row 4, leaving as many rows clear below it as the lift's own
             // picture is high.
             const bool rope = (x == 11 || x == 12) && y >= 4 && y < 37;
             // Posts and beam come first and win where shapes meet. One lighter line runs down
             // each post and along the beam.
             if (post || beam)
                 return (x == 1 || x == 22 || y == 42) ? Bytes(128, 92, 58) : Bytes(100, 70, 44);
             if (pulley)
                 return Bytes(70, 70, 78);
             if (rope)
                 return Bytes(214, 196, 150);
             return kClear;
         }},
        {&made.passageOpen, "PassageOpen", 16.0f, 24, 16, false, centre,
         [](int x, int y) {
             if (x == 0 || x == 23 || y == 0 || y == 15)
                 return Bytes(30, 70, 44);
             // The doorway: straight sides under a flat lintel.
             if (x >= 9 && x <= 14 && y >= 2 && y <= 12)
                 return Bytes(kSceneryGateLight);
             return Bytes(kSceneryPassageOpen);
         }},
        {&made.passageLocked, "PassageLocked", 16.0f, 24, 16, false, centre,
         [](int x, int y) {
             if (x == 0 || x == 23 || y == 0 || y == 15)
                 return Bytes(52, 52, 62);
             // The padlock: its body below, its shackle's two legs and top.
             const bool body = x >= 8 && x <= 15 && y >= 3 && y <= 8;
             // The legs and the top bar leave columns 10 to 13 of rows 9 to 11 unpainted, so the
             // plate's colour shows through the shackle.
             const bool shackle = ((x == 9 || x == 14) && y >= 9 && y <= 12) || (y == 12 && x >= 9 && x <= 14);
             if (body || shackle)
                 return Bytes(60, 60, 72);
             return Bytes(kSceneryPassageLocked);
         }},
    };
    for (const Job& job : jobs)
    {
        // Paint reads the name and the scale from the picture, so both are filled in first.
        job.picture->name = job.name;
        job.picture->pixelsPerUnit = job.pixelsPerUnit;
        if (!Paint(*job.picture, job.width, job.height, job.bilinear, job.pivot, job.paint, error))
        {
            // Pictures not reached yet, and the one that just failed, hold null pointers and are
            // skipped; this relies on a new SceneryPicture starting with nulls. Each sprite is
            // deleted before the texture it was made from.
            for (SceneryPicture* picture : made.All())
            {
                if (picture->sprite != nullptr)
                    DeleteObject(picture->sprite);
                if (picture->texture != nullptr)
                    DeleteObject(picture->texture);
            }
            return false;
        }
    }
    // Copies the pointers, so the textures and sprites now belong to the caller. Whatever out held
    // before is overwritten, not deleted.
    out = made;
    return true;
}
