// The sample script's level cameras, made in code at x 200, away from the
// first picture: a main camera (drawing into a small render texture of its
// own, so the screen keeps the first picture) with the game's
// OrthoSizeFitter, a background camera published by ComponentRefs, and the
// parallax group, a CameraFollow with the two layers "Near" and "Far" under
// it, made in the script's second update (after the render events' look at
// the first frame's cameras). The script moves the main camera 0.5 to the
// right in each of its third and fourth updates (the hero does not walk yet)
// and in its fifth looks at the layers: both moved left, against the camera, the far one farther. It
// prints "SampleScript: the level cameras fit the screen (at most 20.48
// units across: True), the background camera is published: True" when it makes them and "SampleScript: the parallax layers moved
// against the camera: True, the far one farther: True" at the look, and
// "SampleScript: the image effect without a shader copies the level camera's
// 16 x 16 picture: True" after the game's ImageEffectBase (on the main camera
// since its second update, so the camera's image-effect chain runs it each
// frame) drew that camera's render texture into another; then the objects
// go. Not with "-sample-map", whose camera stays the only main one, nor
// with "-sample-level", whose level publishes its own background camera.
#include <cmath>
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Game/Visuals/CameraFitting.h"
#include "Game/Visuals/CameraRig.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/Screen.h"
#include "Runtime/Core/Process/CommandLine.h"

namespace qe = QuarnEngine;

namespace
{
const float kSampleCamerasX = 200.0f;
const float kSampleCameraStep = 0.5f;

struct SampleCameraObjects
{
    qe::GameObject* main = nullptr;
    qe::GameObject* back = nullptr;
    qe::GameObject* parallax = nullptr;
    qe::Transform* nearLayer = nullptr;
    qe::Transform* farLayer = nullptr;
    qe::RenderTexture* picture = nullptr;
};
// Reachable from the script object's statics while they live.
SampleCameraObjects s_Cameras;
bool s_CamerasDone = false;

qe::GameObject* NewSampleObject(const char* name, float x, float y, float z, qe::Transform* parent)
{
    qe::GameObject* object = mr::New<qe::GameObject>();
    object->Construct(mr::StringFromUtf8(name));
    if (parent != nullptr)
        object->get_transform()->SetParentProperty(parent);
    object->get_transform()->set_position(qe::Vector3(x, y, z));
    return object;
}

void SayCameras(const char* line)
{
    std::printf("SampleScript: %s\n", line);
    std::fflush(stdout);
}

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

ManagedArrayOf<qe::Color>* ReadPicture(qe::RenderTexture* target)
{
    qe::RenderTexture::set_active(target);
    qe::Texture2D* readBack = quarnapi::NewTexture2D(16, 16, 3, Bool::From(false));
    readBack->ReadPixels(qe::Rect(0, 0, 16, 16), 0, 0, Bool::From(false));
    qe::RenderTexture::set_active(nullptr);
    return readBack->GetPixels();
}

bool SamePictures(ManagedArrayOf<qe::Color>* a, ManagedArrayOf<qe::Color>* b)
{
    if (a == nullptr || b == nullptr || a->length != b->length || a->length == 0)
        return false;
    for (int32_t i = 0; i < a->length; ++i)
    {
        const qe::Color x = (*a)[i], y = (*b)[i];
        if (std::fabs(x.r - y.r) > 1.5f / 255.0f || std::fabs(x.g - y.g) > 1.5f / 255.0f || std::fabs(x.b - y.b) > 1.5f / 255.0f)
            return false;
    }
    return true;
}
}  // namespace

void SampleScript::ShowLevelCameras(int32_t update)
{
    // The world map's, the tap marker's and the pointer's runs keep their
    // camera the only main camera; the level run keeps its level's
    // background camera.
    if (s_CamerasDone || HasCommandLineArgument(kSampleMapOption) || HasCommandLineArgument(kSampleTapOption) ||
        HasCommandLineArgument(kSampleCursorOption) || SampleLevelRun() || SampleWorldRun() || SampleStoryRun() || SampleHandoverRun() ||
        SampleStationRun() ||
        mr::LookupInternalCall("QuarnEngine.Camera::get_main") == nullptr ||
        mr::LookupInternalCall("QuarnEngine.GameObject::Internal_CreateGameObject") == nullptr)
        return;
    if (update == 2)
    {
        s_Cameras.main = NewSampleObject("LevelCamera", kSampleCamerasX, 0.0f, -10.0f, nullptr);
        s_Cameras.main->set_tag(mr::StringFromUtf8("MainCamera"));
        qe::Camera* camera = s_Cameras.main->AddComponent<qe::Camera>();
        if (camera == nullptr)
            return;
        camera->set_orthographicSize(7.68f);
        s_Cameras.picture = quarnapi::NewRenderTexture(16, 16, 0);
        camera->set_targetTexture(s_Cameras.picture);
        OrthoSizeFitter* fitter = s_Cameras.main->AddComponent<OrthoSizeFitter>();
        fitter->Fit();
        // The game's image effect without a shader: the camera's chain runs
        // it in every frame from now on, copying the picture into the
        // camera's target as it stands.
        s_Cameras.main->AddComponent<ImageEffectBase>();
        const float size = camera->get_orthographicSize();
        const float height = static_cast<float>(qe::Screen::get_height());
        const float across = height > 0.0f ? 2.0f * size * static_cast<float>(qe::Screen::get_width()) / height : 0.0f;

        s_Cameras.back = NewSampleObject("LevelBackCamera", kSampleCamerasX, 0.0f, -20.0f, nullptr);
        qe::Camera* back = s_Cameras.back->AddComponent<qe::Camera>();
        back->set_enabled(Bool::From(false));
        s_Cameras.back->AddComponent<ComponentRefs>();

        s_Cameras.parallax = NewSampleObject("Parallax", kSampleCamerasX, 0.0f, 0.0f, nullptr);
        s_Cameras.nearLayer = NewSampleObject("Near", kSampleCamerasX, 0.0f, 5.0f, s_Cameras.parallax->get_transform())->get_transform();
        s_Cameras.farLayer = NewSampleObject("Far", kSampleCamerasX, 0.0f, 10.0f, s_Cameras.parallax->get_transform())->get_transform();
        CameraFollow* follow = s_Cameras.parallax->AddComponent<CameraFollow>();
        auto* layers = static_cast<ManagedArrayOf<qe::Transform*>*>(mr::ArrayNew(mr::ClassOf<qe::Transform>(), 2));
        layers->Set(0, s_Cameras.nearLayer);
        layers->Set(1, s_Cameras.farLayer);
        follow->layers = layers;
        follow->factor = 1.0f;
        follow->layerStep = 1.0f;
        follow->speed = 10.0f;

        char line[256];
        std::snprintf(line, sizeof line,
                      "the level cameras fit the screen (at most 20.48 units across: %s), the background camera is "
                      "published: %s",
                      TrueFalse(across <= 20.48f + 0.001f),
                      TrueFalse(ComponentRefs::GetCamera() == back));
        SayCameras(line);
        return;
    }
    if (s_Cameras.main == nullptr)
        return;
    if (update == 3 || update == 4)
    {
        qe::Transform* transform = s_Cameras.main->get_transform();
        const qe::Vector3 at = transform->get_position();
        transform->set_position(qe::Vector3(at.x + kSampleCameraStep, at.y, at.z));
        return;
    }
    const float nearShift = s_Cameras.nearLayer->get_position().x - kSampleCamerasX;
    const float farShift = s_Cameras.farLayer->get_position().x - kSampleCamerasX;
    char line[256];
    std::snprintf(line, sizeof line, "the parallax layers moved against the camera: %s, the far one farther: %s",
                  TrueFalse(nearShift < 0.0f && farShift < 0.0f), TrueFalse(farShift < nearShift));
    SayCameras(line);
    // The same effect called by hand: the level camera's picture copied as
    // it stands.
    ImageEffectBase* effect = s_Cameras.main->GetComponent<ImageEffectBase>();
    if (effect == nullptr)
        return;
    qe::RenderTexture* copy = quarnapi::NewRenderTexture(16, 16, 0);
    effect->OnRenderImage(s_Cameras.picture, copy);
    std::snprintf(line, sizeof line, "the image effect without a shader copies the level camera's 16 x 16 picture: %s",
                  TrueFalse(SamePictures(ReadPicture(s_Cameras.picture), ReadPicture(copy))));
    SayCameras(line);
    qe::Object::DestroyImmediate(s_Cameras.parallax, Bool::From(false));
    qe::Object::DestroyImmediate(s_Cameras.back, Bool::From(false));
    qe::Object::DestroyImmediate(s_Cameras.main, Bool::From(false));
    s_Cameras = SampleCameraObjects();
    s_CamerasDone = true;
}
