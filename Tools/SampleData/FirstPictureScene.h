// FirstPictureScene: the sample game's first picture, made in memory: the
// project's sprite shader and material, a 16 x 16 texture of four colours
// with its sprite, a 64 x 64 render texture, and the first scene that draws
// the sprites into the render texture with an off-screen camera and shows
// that texture on screen through a GUI texture.
//
// Assets:
//   - the sprite shader ("Sample/Sprite", SampleShaders.h) as the asset the
//     data builder stores and as a loaded Shader; its material "Sprite";
//   - the texture "Quadrants": RGBA32, point filtered, clamped, no mip
//     levels, readable; red top-left, green top-right, blue bottom-left,
//     white bottom-right (8 x 8 texels each);
//   - its sprite "Quadrants": the whole texture, 16 pixels per unit, pivot
//     in the centre, a full-rectangle mesh (one unit square about its
//     centre);
//   - the render texture "Inset": 64 x 64, ARGB32, 24-bit depth;
//   - the sprite "QuadrantsRed": the red quarter of the texture at 8 pixels
//     per unit (also one unit square about its centre);
//   - the clip "Hop" (0.5 s, no loop, sampled 20 times a second): on the
//     path "HopSprite" the local position x from 0 to 1 and the sprite
//     renderer's sprite, "Quadrants" at 0 and "QuadrantsRed" from 0.05 s
//     (ClipWriter.h);
//   - the controller "HopController": one layer whose one state, "Hop",
//     plays the clip (ControllerWriter.h).
//
// Scene (root game objects in this order, all active):
//   - "OffscreenCamera" at (0, 0, -10): orthographic, size 1, clear flags 2
//     (solid colour), background (0.25, 0.25, 0.25, 1), target the render
//     texture;
//   - "SpriteA" at the origin: the sprite with the sprite material;
//   - "SpriteB" at (0.5, 0.5): the same, sorting order 1, colour
//     (1, 1, 1, 0.5);
//   - "Camera" at (-1, -1, -10): orthographic, size 2, the same clear and
//     background, on screen, with a GUILayer;
//   - "Inset" at the origin, scale 0: a GUITexture of the render texture
//     in opaque white (the texture shows as it is), pixel inset
//     (0, 0, 64, 64): the render texture's pixels in the lower-left corner
//     of the on-screen camera's rect;
//   - "Caption" at kFirstPictureCaptionPosition: a GUIText without font or
//     material (the built-in font and its material draw it), text "Quarn",
//     anchor 6 (lower left), pixel correct, colour (255, 255, 0, 255);
//   - with a chime among the assets, "Speaker" at the origin: a 2D audio
//     source (spatial blend 0) of the chime at volume 0.5, playing on awake;
//   - "Hopper" at kFirstPictureHopperPosition (the on-screen camera's empty
//     upper-left area) with an Animator of the controller (culling mode 0,
//     no root motion), and its child "HopSprite" at its origin showing
//     "Quadrants" with the sprite material: the animator hops it one unit
//     to the right and turns it red.
//   - "NetMarker" at kFirstPictureNetMarkerPosition, drawing nothing: a
//     NetworkView in reliable delta mode observing its transform, with the
//     scene view ID 1, which the sample's network session moves on the
//     server and follows on the client.
//   The on-screen camera also carries the scene's AudioListener.
//   The level managers: render settings without fog or skybox, with flat
//   black ambient; lightmap settings without lightmaps.
//
// Creation needs the engine's classes registered (the player's
// InitializeEngine); a graphics device is not needed (textures then upload
// when one exists). The scene's level managers are installed in the manager
// context (as a scene load does); DestroyFirstPicture takes them out again
// when they are still there. Main thread.
#pragma once

#include <vector>

#include "Runtime/Core/Math/Vector3.h"

#include "Tools/DataBuilder/ShaderAssetWriter.h"

class AnimationClip;
class Animator;
class AnimatorController;
class AudioClip;
class AudioListener;
class AudioSource;
class Camera;
class GameObject;
class GUITexture;
namespace TextRenderingPrivate
{
class GUIText;
}
class LightmapSettings;
class NetworkView;
class Material;
class RenderSettings;
class RenderTexture;
class Shader;
class Texture2D;
namespace Quarn
{
class Sprite;
class SpriteRenderer;
}  // namespace Quarn
using Quarn::Sprite;
using Quarn::SpriteRenderer;

struct FirstPictureAssets
{
    ShaderAssetDesc spriteShaderAsset;   // what the data builder writes for the sprite shader
    Shader* spriteShader = nullptr;      // the same, loaded
    Material* spriteMaterial = nullptr;  // named in GraphicsSettings as the sprites' default material
    Texture2D* texture = nullptr;
    Sprite* sprite = nullptr;
    RenderTexture* target = nullptr;
    Sprite* redSprite = nullptr;
    AnimationClip* hop = nullptr;
    AnimatorController* hopController = nullptr;
    // Optional, set by the caller (SampleSounds.h): the scene's speaker plays
    // it. DestroyFirstPicture deletes it with the other assets.
    AudioClip* chime = nullptr;
};

struct FirstPictureScene
{
    std::vector<GameObject*> gameObjects;  // every scene game object, parents before children
    RenderSettings* renderSettings = nullptr;
    LightmapSettings* lightmapSettings = nullptr;

    // Components of the game objects above, for callers that change them.
    Camera* offscreenCamera = nullptr;
    Camera* onscreenCamera = nullptr;
    SpriteRenderer* spriteA = nullptr;
    SpriteRenderer* spriteB = nullptr;
    GUITexture* inset = nullptr;
    TextRenderingPrivate::GUIText* caption = nullptr;
    AudioListener* listener = nullptr;
    AudioSource* speaker = nullptr;  // null without a chime
    Animator* hopper = nullptr;
    SpriteRenderer* hopSprite = nullptr;
    NetworkView* netMarker = nullptr;
};

// Pixel size of the render texture (square).
constexpr int kFirstPictureTargetSize = 64;
// Where the caption sits: its block's lower-left corner on the whole pixel
// (4, 67) of the on-screen camera's 128 x 128 rect, so that its line (with
// the tail of its "Q") lies in the free band between the lit cube and the
// GUI texture, rows 64 to 79 from the bottom.
constexpr Vector3f kFirstPictureCaptionPosition(0.03125f, 0.5234375f, 0.0f);
constexpr int kFirstPictureCaptionAnchor = 6;
// Where the hopping sprite starts: its one-unit square covers x -3 to -2
// and y 0 to 1, the on-screen camera's upper-left corner.
constexpr Vector3f kFirstPictureHopperPosition(-2.5f, 0.5f, 0.0f);
// Where the network marker starts (off the cameras' views).
constexpr Vector3f kFirstPictureNetMarkerPosition(0.0f, -8.0f, 0.0f);
// Pixel size of the sprite texture (square).
constexpr int kFirstPictureTextureSize = 16;

bool CreateFirstPictureAssets(FirstPictureAssets& out);          // false with an error logged
bool CreateFirstPictureScene(const FirstPictureAssets& assets, FirstPictureScene& out);
void DestroyFirstPicture(FirstPictureAssets& assets, FirstPictureScene& scene);  // deletes what was made
