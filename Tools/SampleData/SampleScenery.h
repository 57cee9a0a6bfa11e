// The sample levels' scenery, painted in code while the data is made (no
// outside files): each picture is a small RGBA texture filled texel by texel
// from sums and products only, so every machine writes the same bytes, with
// one sprite over the whole of it.
//
//   "SceneSky"       4 x 64, bilinear: level 101's day sky, deep blue at the
//                    top down to a pale blue at the horizon
//   "SceneDuskSky"   4 x 64, bilinear: level 102's dusk, violet down to orange
//   "SceneSun"       32 x 32, bilinear: a pale yellow disc with a soft rim
//                    (the sun, and tinted, the moon and the gate's light)
//   "SceneCloud"     48 x 24, bilinear: three white puffs on a flat base
//   "SceneHillsFar"  128 x 32, point: a blue-green range of hills that tiles
//                    sideways, clear above its ridge
//   "SceneHillsNear" 128 x 24, point: greener, lower hills, also tiling
//   "SceneGround"    128 x 16, point: eight ground tiles with a grass edge
//                    on top of earth, tiling sideways
//   "SceneEarth"     128 x 32, point: earth below the edge, tiling sideways
//   "SceneGate"      24 x 40, point: a stone door frame with an arched top
//                    and a warm light inside
//   "SceneRock"      16 x 32, point: a grey rock pillar (the waterfall's lip)
//   "SceneTree"      24 x 40, point: a tree, a trunk under a round crown
//   "SceneBush"      16 x 10, point: a low round bush
//   "SceneBird"      8 x 6, point: a dark bird with its wings up
//   "SceneHolder"    16 x 12, point: a wooden bowl on a post's top, the
//                    holders' stand
//   "SceneToken"     8 x 8, point: a gold token, its rim darker, with a
//                    shine upper left: the holders' tokens
//   "SceneLift"      20 x 4, point: the station's lift, a plank with dark
//                    ends
//   "SceneLiftFrame" 24 x 44, point: the lift's frame, two posts under a
//                    beam with a pulley, open between them
//   "PassageOpen"    24 x 16, point: the passage prompt's open button, a
//                    green plate with a lit doorway in its middle
//   "PassageLocked"  24 x 16, point: its locked button, a grey plate with a
//                    dark padlock
//
// The sprites' pivots are their bottom middles, except the sky's, the sun's
// the clouds', the token's and the passage buttons', which are their centres; their pixels per unit are below.
#pragma once

#include <string>
#include <vector>

class Sprite;
class Texture2D;

struct SceneryPicture
{
    const char* name;
    Texture2D* texture = nullptr;
    Sprite* sprite = nullptr;
    float pixelsPerUnit = 16.0f;
};

struct SampleScenery
{
    SceneryPicture sky, duskSky, sun, cloud, hillsFar, hillsNear, ground, earth, gate, rock, tree, bush, bird, holder, token, lift,
        liftFrame, passageOpen, passageLocked;

    // Every picture, in the order above.
    std::vector<SceneryPicture*> All();
};

// The colours the end-to-end cases look for (0 to 255).
extern const unsigned char kScenerySkyTop[3];       // the day sky's top row
extern const unsigned char kScenerySkyHorizon[3];   // its bottom row
extern const unsigned char kSceneryGrass[3];        // the grass of the ground's edge
extern const unsigned char kSceneryGateLight[3];    // the middle of the gate's light
extern const unsigned char kSceneryDuskTop[3];      // the dusk sky's top row
extern const unsigned char kSceneryToken[3];         // the token's face
extern const unsigned char kSceneryLift[3];          // the lift's plank
extern const unsigned char kSceneryPassageOpen[3];  // the open button's plate
extern const unsigned char kSceneryPassageLocked[3];  // the locked button's plate

// Where a level's rock pillar stands, from the middle of its backdrop (level
// 101's at x 73, 7 left of its enter gate, its top 1.65 up).
inline constexpr float kSceneryRockOffset = -7.0f;

// Makes every texture and sprite; false (and nothing kept) when one cannot
// be made, with the reason in error.
bool CreateSampleScenery(SampleScenery& out, std::string& error);
