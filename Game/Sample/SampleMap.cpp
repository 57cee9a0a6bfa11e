// The sample's world map, shown when the player is started with
// "-sample-map": the on-screen camera "Camera" becomes the main camera and
// looks at (0, 50), away from the first picture, whose inset and caption are
// hidden. There a map of three pages side by side (red, green and blue
// squares of 3 units, a page being the 4 units the camera shows) scrolls
// with the game's MapPanZoom inside a frame of a hundredth of a unit per
// local unit, so that the drag follows the finger; below it a row of three grey indicator dots
// (cloned by the map from the first) and a yellow highlight on the current
// page's dot.
//
// It prints "SampleMap: the world map shows page 0 of 3, indicator 0
// highlighted" when the map first arrives, and "SampleMap: the world map
// settled on page P of 3, indicator I highlighted" on every "MapSettled" of
// the game's event hub.
#include <cstdio>

#include "Game/Core/EventHub.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Game/Visuals/MapPanZoom.h"
#include "Kits/Gestures/TouchManager.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"

namespace qe = QuarnEngine;

const char* const kSampleMapOption = "sample-map";

namespace
{
const float kMapCentreY = 50.0f;
const float kPageUnits = 4.0f;
const int kMapPages = 3;

// The highlighted indicator's index in the map's x row, or -1.
int HighlightedIndicator(MapPanZoom* map)
{
    if (map->indicatorHighlight == nullptr)
        return -1;
    const qe::Vector3 at = map->indicatorHighlight->get_transform()->get_localPosition();
    for (int32_t i = 0; i < map->indicatorsX->size; ++i)
    {
        const qe::Vector3 dot = static_cast<qe::Component*>(map->indicatorsX->items->Data()[i])->get_transform()->get_localPosition();
        if (dot.x == at.x && dot.y == at.y)
            return i;
    }
    return -1;
}

void SayMap(const char* what, MapPanZoom* map)
{
    std::printf("SampleMap: the world map %s page %d of %d, indicator %d highlighted\n", what,
                static_cast<int>(map->GetTargetPage(Bool::From(false))), kMapPages, HighlightedIndicator(map));
    std::fflush(stdout);
}

// A copy of the first picture's sprite object showing the white sprite in
// the colour, at the scale.
qe::SpriteRenderer* MakeSquare(qe::SpriteRenderer* source, qe::Sprite* white, const char* name, qe::Color colour,
                               float scale, int32_t order)
{
    auto* copy = static_cast<qe::SpriteRenderer*>(qe::Object::Instantiate(source));
    copy->get_gameObject()->set_name(mr::StringFromUtf8(name));
    copy->set_sprite(white);
    copy->set_color(colour);
    copy->set_sortingOrder(order);
    copy->get_transform()->set_localScale(qe::Vector3(scale, scale, 1.0f));
    return copy;
}
}  // namespace

void SampleMapScript::Arrive(SampleMapScript* self, ManagedObject*, System::EventArgs*)
{
    if (self->announced.IsTrue())
        return;
    self->announced = Bool::From(true);
    SayMap("shows", self->map);
}

void SampleMapScript::HandleEvent(ManagedObject* self, GameEvent*)
{
    SayMap("settled on", static_cast<SampleMapScript*>(self)->map);
}

System::Collections::Generic::List<ManagedString*>* SampleMapScript::GetEventTypes(ManagedObject*)
{
    auto* types = mr::New<System::Collections::Generic::List<ManagedString*>>();
    types->Add(mr::StringFromUtf8(kMapSettledEvent));
    return types;
}

void SampleMapScript::OnDestroy()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

void SampleScript::ShowWorldMap()
{
    if (!HasCommandLineArgument(kSampleMapOption) || mr::LookupInternalCall("QuarnEngine.Camera::get_main") == nullptr)
        return;
    qe::GameObject* cameraObject = qe::GameObject::Find(mr::StringFromUtf8("Camera"));
    qe::GameObject* spriteObject = qe::GameObject::Find(mr::StringFromUtf8("SpriteB"));
    qe::SpriteRenderer* source = spriteObject != nullptr ? spriteObject->GetComponent<qe::SpriteRenderer>() : nullptr;
    if (cameraObject == nullptr || source == nullptr)
    {
        std::printf("SampleMap: the scene lacks its camera or sprite; no world map\n");
        std::fflush(stdout);
        return;
    }
    cameraObject->set_tag(mr::StringFromUtf8("MainCamera"));
    cameraObject->get_transform()->set_position(qe::Vector3(0.0f, kMapCentreY, -10.0f));
    for (const char* hidden : {"Inset", "Caption"})
        if (qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8(hidden)))
            object->SetActive(Bool::From(false));
    if (Gestures::TouchManager::get_Instance() == nullptr)
    {
        qe::GameObject* managerObject = mr::New<qe::GameObject>();
        managerObject->Construct(mr::StringFromUtf8("MapTouchManager"));
        managerObject->AddComponent<Gestures::TouchManager>();
    }

    // A white texture of 4 x 4 texels as a sprite of one unit.
    qe::Texture2D* texture = quarnapi::NewTexture2D(4, 4, 4, Bool::From(false));
    auto* texels = static_cast<ManagedArrayOf<qe::Color>*>(mr::ArrayNew(mr::ClassOf<qe::Color>(), 16));
    for (int32_t i = 0; i < 16; ++i)
        (*texels)[i] = qe::Color(1.0f, 1.0f, 1.0f, 1.0f);
    texture->SetPixels(texels);
    texture->Apply();
    qe::Sprite* white = qe::Sprite::Create(texture, qe::Rect(0, 0, 4, 4), qe::Vector2(0.5f, 0.5f), 4.0f);

    // The map moves in its frame, whose local unit is a hundredth of a world
    // unit; its pages lie 400 of them apart.
    qe::GameObject* frame = mr::New<qe::GameObject>();
    frame->Construct(mr::StringFromUtf8("WorldMapFrame"));
    frame->get_transform()->set_position(qe::Vector3(0.0f, kMapCentreY, 0.0f));
    frame->get_transform()->set_localScale(qe::Vector3(0.01f, 0.01f, 1.0f));
    qe::GameObject* mapObject = mr::New<qe::GameObject>();
    mapObject->Construct(mr::StringFromUtf8("WorldMap"));
    mapObject->get_transform()->SetParent(frame->get_transform());
    mapObject->get_transform()->set_localPosition(qe::Vector3(0.0f, 0.0f, 0.0f));
    mapObject->get_transform()->set_localScale(qe::Vector3(1.0f, 1.0f, 1.0f));
    const qe::Color colours[kMapPages] = {qe::Color(1.0f, 0.0f, 0.0f, 1.0f), qe::Color(0.0f, 1.0f, 0.0f, 1.0f),
                                          qe::Color(0.0f, 0.0f, 1.0f, 1.0f)};
    for (int page = 0; page < kMapPages; ++page)
    {
        char name[16];
        std::snprintf(name, sizeof name, "MapPage%d", page);
        qe::SpriteRenderer* square = MakeSquare(source, white, name, colours[page], 300.0f, 1);
        square->get_transform()->SetParent(mapObject->get_transform());
        square->get_transform()->set_localPosition(qe::Vector3(kPageUnits * 100.0f * static_cast<float>(page), 0.0f, 0.0f));
        square->get_transform()->set_localScale(qe::Vector3(300.0f, 300.0f, 1.0f));
    }

    // The indicator row 1.6 units below the centre, the first dot 0.4 left.
    qe::GameObject* row = mr::New<qe::GameObject>();
    row->Construct(mr::StringFromUtf8("MapIndicators"));
    row->get_transform()->set_position(qe::Vector3(-0.4f, kMapCentreY - 1.6f, 0.0f));
    qe::SpriteRenderer* dot = MakeSquare(source, white, "MapDot", qe::Color(0.5f, 0.5f, 0.5f, 1.0f), 0.2f, 2);
    dot->get_transform()->SetParent(row->get_transform());
    dot->get_transform()->set_localPosition(qe::Vector3(0.0f, 0.0f, 0.0f));
    qe::SpriteRenderer* highlight = MakeSquare(source, white, "MapHighlight", qe::Color(1.0f, 1.0f, 0.0f, 1.0f), 0.3f, 3);
    highlight->get_transform()->SetParent(row->get_transform());
    highlight->get_transform()->set_localPosition(qe::Vector3(0.0f, 0.0f, -1.0f));

    MapPanZoom* map = mapObject->AddComponent<MapPanZoom>();
    // One row of pages: the y axis (size 1) is never moved.
    map->pageSize = qe::Vector2(kPageUnits * 100.0f, 1.0f);
    map->pageCount = qe::Vector2(static_cast<float>(kMapPages - 1), 0.0f);
    map->indicatorTemplate = dot->get_transform();
    map->indicatorHighlight = highlight->get_transform();

    SampleMapScript* script = mapObject->AddComponent<SampleMapScript>();
    script->map = map;
    map->add_Arrived(mr::DelegateFromFunction<MapEventHandler>(script, &SampleMapScript::Arrive));
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(script));
}

namespace
{
const EventListenerVTable kSampleMapAsListener = {&SampleMapScript::HandleEvent, &SampleMapScript::GetEventTypes};
}

QUARN_DEFINE_MANAGED_TYPE(SampleMapScript)
{
    typedef SampleMapScript S;
    builder.Name("", "SampleMapScript").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("map", &S::map).Field("announced", &S::announced);
    builder.Implements<EventListener>(&kSampleMapAsListener);
    builder.Method("OnDestroy", &S::OnDestroy);
}

void AddSampleMapClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleMapScript>();
}
