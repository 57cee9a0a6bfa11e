// The screen fade: one game object with a full-screen GUI texture, centred
// at (0.5, 0.5) in viewport fractions with unit scale, its z the drawing
// depth among GUI elements (larger z draws on top). It starts grey and fully
// transparent; the screen-fade starters (TweenStarters.cpp) run colour
// tweens of its alpha. Whether it exists is the engine's truth test of the
// kept reference, so a destroyed fade object counts as none and the next add
// makes a new one. Main thread only.
#include "Game/Tween/TweenEngine.h"
#include "Game/Tween/TweenSupport.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGUILayer.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Screen.h"

using QuarnEngine::Color;
using QuarnEngine::GameObject;
using QuarnEngine::Vector3;
using namespace tweensupport;

namespace
{
const char* const kScreenFadeObjectName = "TweenScreenFade";
const int32_t kScreenFadeDefaultDepth = 999999;
// Four bytes per pixel.
const int32_t kScreenFadeTextureFormat = 5;

GameObject* LiveScreenFade()
{
    GameObject* fade = TweenEngine::ScreenFadeObject();
    return IsAlive(fade) ? fade : nullptr;
}
}  // namespace

GameObject* TweenEngine::AddScreenFade(QuarnEngine::Texture* texture, int32_t depth)
{
    if (LiveScreenFade() != nullptr)
        return nullptr;
    GameObject* fade = mr::New<GameObject>();
    fade->Construct(mr::StringFromUtf8(kScreenFadeObjectName));
    SetScreenFadeObject(fade);
    fade->get_transform()->set_position(Vector3(0.5f, 0.5f, static_cast<float>(depth)));
    QuarnEngine::GUITexture* element = fade->AddComponent<QuarnEngine::GUITexture>();
    mr::CheckNull(element)->set_texture(texture);
    element->set_color(Color(0.5f, 0.5f, 0.5f, 0.0f));
    return fade;
}

GameObject* TweenEngine::AddScreenFade(QuarnEngine::Texture* texture)
{
    return AddScreenFade(texture, kScreenFadeDefaultDepth);
}

GameObject* TweenEngine::AddScreenFade()
{
    if (LiveScreenFade() != nullptr)
        return nullptr;
    return AddScreenFade(MakeSolidScreenTexture(Color(0.0f, 0.0f, 0.0f, 1.0f)), kScreenFadeDefaultDepth);
}

void TweenEngine::SetScreenFadeDepth(int32_t depth)
{
    GameObject* fade = LiveScreenFade();
    if (fade == nullptr)
        return;
    QuarnEngine::Transform* transform = fade->get_transform();
    const Vector3 position = transform->get_position();
    transform->set_position(Vector3(position.x, position.y, static_cast<float>(depth)));
}

void TweenEngine::SwapScreenFadeTexture(QuarnEngine::Texture* texture)
{
    GameObject* fade = LiveScreenFade();
    if (fade == nullptr)
        return;
    QuarnEngine::GUITexture* element = fade->GetComponent<QuarnEngine::GUITexture>();
    if (IsAlive(element))
        element->set_texture(texture);
}

void TweenEngine::DestroyScreenFade()
{
    if (GameObject* fade = LiveScreenFade())
        QuarnEngine::Object::Destroy(fade);
}

QuarnEngine::Texture2D* TweenEngine::MakeSolidScreenTexture(Color color)
{
    const int32_t width = QuarnEngine::Screen::get_width();
    const int32_t height = QuarnEngine::Screen::get_height();
    QuarnEngine::Texture2D* texture = quarnapi::NewTexture2D(width, height, kScreenFadeTextureFormat, Bool::From(false));
    auto* pixels = NewSlots<Color>(width * height);
    Color* data = pixels->Data();
    for (int32_t i = 0, n = width * height; i < n; ++i)
        data[i] = color;
    texture->SetPixels(pixels);
    texture->Apply();
    return texture;
}
