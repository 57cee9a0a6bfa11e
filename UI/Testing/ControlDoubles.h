// What the controls' tests and benchmarks share: a world with an event
// system (standalone input module) and an overlay canvas with a graphic
// raycaster, and controls built in code on a test graphic's object (the
// control's target graphic), placed by their centre in screen pixels.
//
// Main thread only; tests and benchmarks only.
#pragma once

#include <memory>
#include <string>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/PointerInputModules.h"
#include "UI/EventSystem/Raycasters.h"
#include "UI/Testing/GraphicDoubles.h"

namespace uitest
{
struct ControlScene
{
    explicit ControlScene(bool render = false)
    {
        world = std::make_unique<UIWorld>(render);
        QuarnEngine::GameObject* events = world->MakeObject("Events");
        system = events->AddComponent<QuarnEngine::UI::EventSystem>();
        events->AddComponent<QuarnEngine::UI::StandaloneInputModule>();
        canvas = MakeGraphicCanvas(*world, "Canvas");
        canvas->get_gameObject()->AddComponent<QuarnEngine::UI::GraphicRaycaster>();
    }

    // A control of class T on a test graphic of the size centred at the
    // screen point, under the parent (the canvas when absent).
    template<class T>
    T* Make(const char* name, QuarnEngine::Vector2 centre, QuarnEngine::Vector2 size = QuarnEngine::Vector2(40.0f, 40.0f),
            QuarnEngine::GameObject* parent = nullptr)
    {
        TestGraphic* graphic = MakeGraphic(*world, name, parent != nullptr ? parent : canvas->get_gameObject(), size);
        graphic->GetRectTransform()->set_anchoredPosition(
            centre - QuarnEngine::Vector2(kScreenWidth / 2.0f, kScreenHeight / 2.0f));
        return graphic->get_gameObject()->template AddComponent<T>();
    }

    std::unique_ptr<UIWorld> world;
    QuarnEngine::UI::EventSystem* system = nullptr;
    QuarnEngine::Canvas* canvas = nullptr;
};

// The colour the control's target graphic's renderer holds.
inline QuarnEngine::Color ShownColour(QuarnEngine::UI::CanvasGraphic* graphic)
{
    return graphic->GetCanvasRenderer()->GetColor();
}

// The managed exception's class name a call raised ("" for none).
template<class F>
std::string RaisedClassName(F&& call)
{
    try
    {
        call();
    }
    catch (const mr::RaisedException& raised)
    {
        return mr::ObjectGetClass(raised.Exception())->name;
    }
    return "";
}
}  // namespace uitest
