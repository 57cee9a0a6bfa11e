/*
 * Builds a small test picture in two steps and takes it down again. CreateFirstPictureAssets makes
 * the shader, material, textures, sprites and the hop animation; CreateFirstPictureScene then
 * places cameras, sprites, GUI elements, sound, an animated object and a network marker that refer
 * to those assets. The helpers store what they make in the caller's structures at once, so a
 * failure at any point can be cleaned up by DestroyFirstPicture. That function removes game
 * objects first, then the two settings managers, then the assets they used.
 */
#include "Tools/SampleData/FirstPictureScene.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/GUILayer.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Camera/GUITexture/GUITexture.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Lights/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Meshes/SpriteRenderer/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer/SpriteRenderer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/Animation/ClipWriter.h"
#include "Tools/DataBuilder/Animation/ControllerWriter.h"
#include "Tools/SampleData/SampleShaders.h"

namespace
{
// Shared by both cameras, so the off-screen and on-screen pictures clear to the same grey.
const ColorRGBAf kBackground(0.25f, 0.25f, 0.25f, 1.0f);

void LogCreationError(const std::string& what)
{
    LogFormat(kLogModeError, kInstanceIDNone, "First picture: %s", what.c_str());
}

// Makes an object with its default values, and names it only when a name is given. Returns null
// after logging when the class cannot be created; otherwise the caller owns the object.
Object* MakeObject(int32_t classID, const char* name)
{
    Object* object =
        ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    if (object == nullptr)
    {
        // An unknown class may have no name, and building a string from null is not allowed, so
        // the number is shown instead.
        const char* className = ClassRegistry::ClassIDToName(classID);
        LogCreationError("class " + (className != nullptr ? std::string(className) : std::to_string(classID)) +
                         " cannot be created");
        return nullptr;
    }
    object->Reset();
    if (name != nullptr)
        object->SetName(name);
    return object;
}

// Quadrants of 8 x 8 texels; rows run bottom to top.
Texture2D* MakeQuadrantTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(MakeObject(CLASS_Texture2D, "Quadrants"));
    if (texture == nullptr)
        return nullptr;
    const int size = kFirstPictureTextureSize;
    if (!texture->InitTexture(size, size, kTexFormatRGBA32, 0, 1, 1, nullptr))
    {
        LogCreationError("the sprite texture cannot be made");
        // The caller has not seen the texture yet, so it has to be deleted here.
        DeleteObject(texture);
        return nullptr;
    }
    texture->SetIsReadable(true);
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    std::vector<ColorRGBAf> pixels(static_cast<size_t>(size * size));
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            // Row 0 is the bottom row. With 16 x 16 texels, x = 3 and y = 12 lies in the top left
            // quarter: it becomes red and goes to index 12 * 16 + 3 = 195. The four different
            // colours make a flipped or mirrored picture visible.
            const bool top = y >= size / 2, right = x >= size / 2;
            ColorRGBAf color = top ? (right ? ColorRGBAf(0, 1, 0, 1) : ColorRGBAf(1, 0, 0, 1))
                                   : (right ? ColorRGBAf(1, 1, 1, 1) : ColorRGBAf(0, 0, 1, 1));
            pixels[static_cast<size_t>(y * size + x)] = color;
        }
    }
    // The count passed is the number of elements in pixels, size * size, and has to follow when
    // the texture's shape changes.
    texture->SetPixels(0, 0, size, size, size * size, pixels.data(), 0, 0);
    texture->Apply(false, false);
    return texture;
}

// Size, depth format and filter are set before AwakeFromLoad, so the texture wakes with its final
// description.
RenderTexture* MakeTarget()
{
    RenderTexture* target = static_cast<RenderTexture*>(MakeObject(CLASS_RenderTexture, "Inset"));
    if (target == nullptr)
        return nullptr;
    target->SetWidth(kFirstPictureTargetSize);
    target->SetHeight(kFirstPictureTargetSize);
    target->SetDepthFormat(kDepthFormat24);
    target->SetFilterMode(0);
    target->AwakeFromLoad(kAwakeFromLoadDefault);
    return target;
}

// Dereferences without a test, so it is only for objects that have a Transform. MakeGameObject
// asks for one on every object it makes.
Transform& TransformOf(GameObject& gameObject) { return *gameObject.QueryComponent<Transform>(); }

// Makes a game object with a Transform and up to two further components, places it and records it
// in the scene. With firstComponent null the object gets the Transform alone; the speaker, the
// hopper and the network marker start that way.
GameObject* MakeGameObject(FirstPictureScene& scene, const char* name, const Vector3f& position,
                           const char* firstComponent, const char* secondComponent = nullptr)
{
    // The component names end at the first null, so secondComponent is not looked at when
    // firstComponent is null.
    GameObject* gameObject = CreateGameObject(name, "Transform", firstComponent, secondComponent, nullptr);
    if (gameObject == nullptr)
    {
        LogCreationError(std::string("the game object ") + name + " cannot be made");
        return nullptr;
    }
    // Recorded before anything else is done with it, so DestroyFirstPicture finds the object even
    // when a later step fails.
    scene.gameObjects.push_back(gameObject);
    TransformOf(*gameObject).SetLocalPositionNotify(position);
    return gameObject;
}

// A null target means the on-screen camera, which also needs a GUILayer; with a target the camera
// draws into that texture and gets no layer. On failure the game object stays recorded in the
// scene, so nothing is deleted here.
Camera* MakeCamera(FirstPictureScene& scene, const char* name, const Vector3f& position, float size,
                   const RenderTexture* target)
{
    GameObject* gameObject =
        MakeGameObject(scene, name, position, "Camera", target == nullptr ? "GUILayer" : nullptr);
    if (gameObject == nullptr)
        return nullptr;
    Camera* camera = gameObject->QueryComponent<Camera>();
    // The game object can exist although a requested component is missing, so each one needed is
    // looked up before use.
    if (camera == nullptr || (target == nullptr && gameObject->QueryComponent<GUILayer>() == nullptr))
    {
        LogCreationError(std::string("the game object ") + name + " lacks its camera or GUI layer");
        return nullptr;
    }
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(size);
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(kBackground);
    if (target != nullptr)
        camera->SetTargetTexture(target->GetInstanceID());
    return camera;
}

// Uses the sprite material and the sprite without testing them; CreateFirstPictureScene has
// checked both before it calls this.
SpriteRenderer* MakeSprite(FirstPictureScene& scene, const FirstPictureAssets& assets, const char* name,
                           const Vector3f& position)
{
    GameObject* gameObject = MakeGameObject(scene, name, position, "SpriteRenderer");
    if (gameObject == nullptr)
        return nullptr;
    SpriteRenderer* renderer = gameObject->QueryComponent<SpriteRenderer>();
    if (renderer == nullptr)
    {
        LogCreationError(std::string("the game object ") + name + " lacks its sprite renderer");
        return nullptr;
    }
    // Material and sprite are passed as instance IDs. The renderer does not take them over: the
    // assets structure still owns them.
    renderer->SetSharedMaterial(assets.spriteMaterial->GetInstanceID());
    renderer->SetSprite(assets.sprite->GetInstanceID());
    return renderer;
}

// "Hop" and its controller, over the two sprites.
bool MakeHopAssets(FirstPictureAssets& out)
{
    // Both go into out before the check, so if only one could be made the caller's clean-up still
    // deletes it.
    out.hop = static_cast<AnimationClip*>(MakeObject(CLASS_AnimationClip, nullptr));
    out.hopController = static_cast<AnimatorController*>(MakeObject(CLASS_AnimatorController, nullptr));
    if (out.hop == nullptr || out.hopController == nullptr)
        return false;
    ClipDesc clip;
    clip.name = "Hop";
    // At 20 samples a second one sample lasts 0.05 s, so the 0.5 s clip spans 10 of them and the
    // sprite change at 0.05 s falls exactly on the second one.
    clip.sampleRate = 20.0f;
    clip.stopTime = 0.5f;
    // The path "HopSprite" has to match the name of the hopper's child in CreateFirstPictureScene.
    // Renaming only one of them would leave the curve without an object to move.
    clip.positions.push_back(
        ClipVectorCurveDesc{"HopSprite", {{0.0f, Vector3f(0.0f, 0.0f, 0.0f)}, {0.5f, Vector3f(1.0f, 0.0f, 0.0f)}}});
    // Starts with the four-coloured sprite and changes to the red one at 0.05 s. Both IDs are read
    // here, so both sprites must exist before this function is called.
    clip.objects.push_back(
        SpriteCurve("HopSprite", {{0.0f, out.sprite->GetInstanceID()}, {0.05f, out.redSprite->GetInstanceID()}}));
    std::string error;
    if (!WriteAnimationClip(clip, *out.hop, &error))
    {
        LogCreationError("the clip Hop cannot be made: " + error);
        return false;
    }
    ControllerDesc controller;
    controller.name = "HopController";
    ControllerLayerDesc layer;
    layer.states = {ControllerStateDesc{"Hop", 0, 1.0f, false, {}}};
    controller.layers = {layer};
    // The controller refers to the clip, which is why the clip is written first and
    // DestroyFirstPicture deletes the controller before it.
    controller.clips = {out.hop};
    if (!WriteAnimatorController(controller, *out.hopController, &error))
    {
        LogCreationError("the controller HopController cannot be made: " + error);
        return false;
    }
    // Both are woken only after both were written without error, the clip ahead of the controller
    // that uses it.
    out.hop->AwakeFromLoad(kAwakeFromLoadDefault);
    out.hopController->AwakeFromLoad(kAwakeFromLoadDefault);
    return true;
}

// Clears a manager slot and deletes the manager. Null is ignored, and the caller's pointer is
// reset, so a second call does nothing.
template<class T>
void ForgetManager(int index, T*& manager)
{
    if (manager == nullptr)
        return;
    // The slot is cleared only while it still holds this manager; one that has been set since
    // stays. This happens before the delete, so the slot does not keep a pointer to a dead object.
    if (GetManagerContext().GetManager(index) == manager)
        GetManagerContext().SetManager(index, nullptr);
    DeleteObject(manager);
    manager = nullptr;
}

// Takes the pointer by reference and sets it to null, so cleaning up twice does not delete twice.
template<class T>
void DeleteAsset(T*& object)
{
    if (object != nullptr)
        DeleteObject(object);
    object = nullptr;
}
}  // namespace

// Makes what can be made even after a failure, so the log names several problems at once, and
// decides at the end. When it returns false, whatever was made has been deleted again. The chime
// is not made here: it stays null unless the caller sets it before building the scene.
bool CreateFirstPictureAssets(FirstPictureAssets& out)
{
    // Overwrites the structure without deleting anything, so assets from an earlier call must have
    // been destroyed before.
    out = FirstPictureAssets();
    out.spriteShaderAsset = MakeSampleSpriteShaderAsset();
    out.spriteShader = LoadShaderAsset(out.spriteShaderAsset);
    if (out.spriteShader == nullptr)
        LogCreationError("the sprite shader cannot be made");
    // The material depends on the shader; without one it stays null and the final check reports
    // failure.
    if (out.spriteShader != nullptr)
        out.spriteMaterial = Material::NewFromShader(out.spriteShader, 0);
    if (out.spriteMaterial != nullptr)
        out.spriteMaterial->SetName("Sprite");
    out.texture = MakeQuadrantTexture();
    if (out.texture != nullptr)
    {
        std::string error;
        out.sprite = Quarn::CreateSpriteFromScript(
            out.texture, Rectf{0.0f, 0.0f, kFirstPictureTextureSize, kFirstPictureTextureSize}, Vector2f(0.5f, 0.5f),
            16.0f, 0, Quarn::kSpriteMeshTypeFullRect, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), &error);
        if (out.sprite == nullptr)
            LogCreationError("the sprite cannot be made: " + error);
        else
            out.sprite->SetName("Quadrants");
        // The red quarter: the texture's upper-left 8 x 8 texels.
        const float half = kFirstPictureTextureSize / 2;
        // Rows run from the bottom up, so the upper half starts at y = 8: the rectangle covers x 0
        // to 8 and y 8 to 16. Its 8 texels go with a scale of 8, as the full sprite's 16 go with
        // 16, so both sprites are equally large and the hop changes only the picture.
        out.redSprite = Quarn::CreateSpriteFromScript(out.texture, Rectf{0.0f, half, half, half}, Vector2f(0.5f, 0.5f),
                                                      8.0f, 0, Quarn::kSpriteMeshTypeFullRect,
                                                      Vector4f(0.0f, 0.0f, 0.0f, 0.0f), &error);
        if (out.redSprite == nullptr)
            LogCreationError("the red sprite cannot be made: " + error);
        else
            out.redSprite->SetName("QuadrantsRed");
    }
    out.target = MakeTarget();
    // MakeHopAssets reads both sprites' IDs without testing them, so the null tests must stay to
    // its left. They also make hop false when the red sprite is missing, which is why the check
    // below does not name it.
    const bool hop = out.sprite != nullptr && out.redSprite != nullptr && MakeHopAssets(out);
    if (out.spriteShader == nullptr || out.spriteMaterial == nullptr || out.texture == nullptr ||
        out.sprite == nullptr || out.target == nullptr || !hop)
    {
        // An empty scene is passed so that only the assets are taken down.
        FirstPictureScene none;
        DestroyFirstPicture(out, none);
        return false;
    }
    return true;
}

// Builds the scene over finished assets, which it does not change. Each part is attempted even if
// an earlier one failed, and one check at the end decides. On failure the scene's objects are
// destroyed while the assets stay with the caller.
bool CreateFirstPictureScene(const FirstPictureAssets& assets, FirstPictureScene& out)
{
    // Drops the old pointers without deleting anything, so an earlier scene must have been
    // destroyed first.
    out = FirstPictureScene();
    // Only the assets that are dereferenced unconditionally are required here. The chime and the
    // hop controller are tested where they are used.
    if (assets.spriteMaterial == nullptr || assets.sprite == nullptr || assets.target == nullptr)
    {
        LogCreationError("the scene needs the assets first");
        return false;
    }

    RenderSettings* renderSettings = static_cast<RenderSettings*>(MakeObject(CLASS_RenderSettings, nullptr));
    LightmapSettings* lightmapSettings = static_cast<LightmapSettings*>(MakeObject(CLASS_LightmapSettings, nullptr));
    // Stored before the check, so if only one of the two could be made it is still deleted.
    out.renderSettings = renderSettings;
    out.lightmapSettings = lightmapSettings;
    if (renderSettings == nullptr || lightmapSettings == nullptr)
    {
        // DestroyFirstPicture clears both structures it gets. This empty one takes the place of
        // the caller's assets, which have to survive.
        FirstPictureAssets keep;
        DestroyFirstPicture(keep, out);
        return false;
    }
    // Fog, skybox and ambient light are switched off or set to black, so the render settings add
    // nothing to the picture.
    renderSettings->SetFog(false);
    renderSettings->SetSkyboxMaterialID(kInstanceIDNone);
    renderSettings->SetAmbientMode(RenderSettings::kAmbientFlat);
    renderSettings->SetAmbientSkyColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    renderSettings->SetAmbientEquatorColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    renderSettings->SetAmbientGroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    // Replaces whatever held the slot. The former manager is not remembered: DestroyFirstPicture
    // leaves the slot empty and does not restore it.
    GetManagerContext().SetManager(ManagerContext::kRenderSettings, renderSettings);
    GetManagerContext().SetManager(ManagerContext::kLightmapSettings, lightmapSettings);
    renderSettings->AwakeFromLoad(kAwakeFromLoadDefault);
    lightmapSettings->AwakeFromLoad(kAwakeFromLoadDefault);

    out.offscreenCamera = MakeCamera(out, "OffscreenCamera", Vector3f(0.0f, 0.0f, -10.0f), 1.0f, assets.target);
    out.spriteA = MakeSprite(out, assets, "SpriteA", Vector3f(0.0f, 0.0f, 0.0f));
    // Half a unit up and right of SpriteA. Both sprites are one unit wide and centred on their
    // position, so A covers -0.5 to 0.5 and B covers 0 to 1 on each axis: A's green quarter lies
    // under B's blue one.
    out.spriteB = MakeSprite(out, assets, "SpriteB", Vector3f(0.5f, 0.5f, 0.0f));
    if (out.spriteB != nullptr)
    {
        // Both sprites have the same depth, so the sorting order has to put B in front. At half
        // opacity the overlap shows whether that order was kept.
        out.spriteB->SetSortingOrder(1);
        out.spriteB->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 0.5f));
    }
    // Stands one unit left of and below the origin, so the sprites appear up and to the right of
    // the screen's centre, away from the lower left corner where the inset is placed.
    out.onscreenCamera = MakeCamera(out, "Camera", Vector3f(-1.0f, -1.0f, -10.0f), 2.0f, nullptr);
    if (GameObject* inset = MakeGameObject(out, "Inset", Vector3f(0.0f, 0.0f, 0.0f), "GUITexture"))
    {
        TransformOf(*inset).SetLocalScaleNotify(Vector3f(0.0f, 0.0f, 0.0f));
        // Stays null if the component is missing; as with the other parts, the check at the end
        // catches that.
        out.inset = inset->QueryComponent<GUITexture>();
    }
    if (out.inset != nullptr)
    {
        out.inset->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        // Shows the off-screen camera's render texture on the screen. The inset rectangle below
        // has the target's own size, so the picture is not scaled.
        out.inset->SetTexture(assets.target);
        out.inset->SetPixelInset(Rectf{0.0f, 0.0f, kFirstPictureTargetSize, kFirstPictureTargetSize});
    }
    if (GameObject* caption = MakeGameObject(out, "Caption", kFirstPictureCaptionPosition, "GUIText"))
        out.caption = caption->QueryComponent<TextRenderingPrivate::GUIText>();
    if (out.caption != nullptr)
    {
        out.caption->SetText("Quarn");
        out.caption->SetAnchor(kFirstPictureCaptionAnchor);
        out.caption->SetPixelCorrect(true);
        out.caption->SetColor(ColorRGBA32(255, 255, 0, 255));
    }
    if (out.onscreenCamera != nullptr)
    {
        std::string error;
        // Added afterwards instead of through MakeCamera, since only the on-screen camera gets a
        // listener; AddComponent also gives a reason when it fails.
        out.listener = static_cast<AudioListener*>(AddComponent(out.onscreenCamera->GetGameObject(), "AudioListener", &error));
        if (out.listener == nullptr)
            LogCreationError("the on-screen camera gets no audio listener: " + error);
    }
    // Without a chime there is nothing to play, so a missing speaker is no failure. With one, this
    // turns true only after the audio source has been set up.
    bool speakerMade = assets.chime == nullptr;
    if (assets.chime != nullptr)
    {
        if (GameObject* speaker = MakeGameObject(out, "Speaker", Vector3f(0.0f, 0.0f, 0.0f), nullptr))
        {
            // Set up while inactive: it plays once the scene is whole.
            speaker->SetActive(false);
            std::string error;
            out.speaker = static_cast<AudioSource*>(AddComponent(*speaker, "AudioSource", &error));
            if (out.speaker != nullptr)
            {
                out.speaker->SetClip(assets.chime);
                out.speaker->SetSpatialBlend(0.0f);
                out.speaker->SetVolume(0.5f);
                out.speaker->SetPlayOnAwake(true);
                speaker->SetActive(true);
                speakerMade = true;
            }
            else
                LogCreationError("the speaker gets no audio source: " + error);
        }
    }
    // The hopper: set up while inactive, it plays once it and its sprite
    // are whole.
    if (GameObject* hopper = MakeGameObject(out, "Hopper", kFirstPictureHopperPosition, nullptr))
    {
        hopper->SetActive(false);
        if (GameObject* hopSprite = MakeGameObject(out, "HopSprite", Vector3f(0.0f, 0.0f, 0.0f), "SpriteRenderer"))
        {
            // The child was placed at local zero, and keeping the local position puts it exactly
            // on the hopper. Having a parent also means that DestroyFirstPicture does not treat it
            // as a root.
            TransformOf(*hopSprite).SetParent(&TransformOf(*hopper), Transform::kLocalPositionStays);
            out.hopSprite = hopSprite->QueryComponent<SpriteRenderer>();
        }
        std::string error;
        out.hopper = static_cast<Animator*>(AddComponent(*hopper, "Animator", &error));
        if (out.hopper == nullptr)
            LogCreationError("the hopper gets no animator: " + error);
        // If any of the three is missing the hopper stays inactive. The final check looks at that
        // state, so a missing controller is noticed although it has no test of its own there.
        if (out.hopSprite != nullptr && out.hopper != nullptr && assets.hopController != nullptr)
        {
            out.hopSprite->SetSharedMaterial(assets.spriteMaterial->GetInstanceID());
            out.hopSprite->SetSprite(assets.sprite->GetInstanceID());
            out.hopper->SetControllerID(assets.hopController->GetInstanceID());
            hopper->SetActive(true);
        }
    }
    // The network marker: its view observes its transform under the first
    // scene view ID.
    if (GameObject* marker = MakeGameObject(out, "NetMarker", kFirstPictureNetMarkerPosition, nullptr))
    {
        marker->SetActive(false);
        std::string error;
        out.netMarker = static_cast<NetworkView*>(AddComponent(*marker, "NetworkView", &error));
        // As with the speaker and the hopper, the marker is activated only once its component
        // exists and is fully set up.
        if (out.netMarker != nullptr)
        {
            out.netMarker->SetObserved(&TransformOf(*marker));
            out.netMarker->SetStateSynchronization(1);
            out.netMarker->SetViewID(NetworkViewID(0, 1, NetworkViewID::kScene));
            marker->SetActive(true);
        }
        else
            LogCreationError("the network marker gets no network view: " + error);
    }
    // Tested only after everything was tried, so the log can name more than one failure. The
    // hopper's null test must stay ahead of the IsActive call that dereferences it.
    if (out.offscreenCamera == nullptr || out.spriteA == nullptr || out.spriteB == nullptr ||
        out.onscreenCamera == nullptr || out.inset == nullptr || out.caption == nullptr || out.listener == nullptr ||
        !speakerMade || out.hopper == nullptr || out.hopSprite == nullptr || !out.hopper->GetGameObject().IsActive() || out.netMarker == nullptr)
    {
        FirstPictureAssets keep;
        DestroyFirstPicture(keep, out);
        return false;
    }
    return true;
}

// Accepts empty or half-built structures, which the failure paths above rely on. Users go before
// what they use: the game objects refer to materials, sprites and textures, so the assets come
// last.
void DestroyFirstPicture(FirstPictureAssets& assets, FirstPictureScene& scene)
{
    // Children go with their roots: the roots are found before any goes.
    std::vector<GameObject*> roots;
    // Reads every recorded object, so none of them may have been destroyed elsewhere before this
    // call.
    for (GameObject* gameObject : scene.gameObjects)
    {
        Transform* transform = gameObject->QueryComponent<Transform>();
        // HopSprite has Hopper as its parent and is skipped here. It goes together with Hopper;
        // listing it as well would destroy it twice.
        if (transform == nullptr || transform->GetParent() == nullptr)
            roots.push_back(gameObject);
    }
    for (GameObject* root : roots)
        DestroyGameObjectHierarchy(*root);
    scene.gameObjects.clear();
    // These components were deleted with their game objects, so the pointers are only reset.
    scene.offscreenCamera = scene.onscreenCamera = nullptr;
    scene.spriteA = scene.spriteB = nullptr;
    scene.inset = nullptr;
    scene.listener = nullptr;
    scene.speaker = nullptr;
    scene.hopper = nullptr;
    scene.hopSprite = nullptr;
    // The two managers are not game objects and so are not in the list above; they need their own
    // removal from the manager context.
    ForgetManager(ManagerContext::kRenderSettings, scene.renderSettings);
    ForgetManager(ManagerContext::kLightmapSettings, scene.lightmapSettings);

    // The order follows the references: the controller before its clip, the clip before the
    // sprites it shows, the sprites before their texture, and the material before its shader.
    DeleteAsset(assets.hopController);
    DeleteAsset(assets.hop);
    DeleteAsset(assets.redSprite);
    DeleteAsset(assets.sprite);
    DeleteAsset(assets.texture);
    DeleteAsset(assets.target);
    DeleteAsset(assets.spriteMaterial);
    DeleteAsset(assets.spriteShader);
    DeleteAsset(assets.chime);
}
