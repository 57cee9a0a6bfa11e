// libFuzzer target for the stored forms of the canvas and the canvas
// renderer, and what the canvas module then does with them. The input is one
// option byte and the stored fields:
//   bit 0      Canvas or CanvasRenderer
//   bits 1-2   binary, byte-swapped, tree-guided or tree-guided swapped reader
//   bit 3      the host object sits under the world's root canvas
//   bit 4      the host object has a plain transform instead of a rect one
//   bit 5      the object wakes as a clone (as instantiated under a canvas)
//              rather than as loaded from a file
// What was read must be in range (render mode 0 to 2, a plane distance that
// is a number, a bucket size in 0..1). The object is then put on an active
// host object as the loader does (consistency check, then awake) and
// one frame of the canvas module runs (refits, camera follow, collection and
// sync) over it, the world's root canvas with its renderer and the world's
// camera, whose instance ID the seeds name. Afterwards a canvas must be in
// exactly one place (the root list or its parent's nested list), every
// renderer record's geometry and slot belong to its list, and destroying the
// host leaves nothing pointing at it.
//
// Bounded: inputs of at most 4096 bytes (run-fuzz.sh), and a frame's work is
// a walk over a handful of objects.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes a default canvas, an overlay and a camera-plane canvas naming the
// world's camera, and a canvas renderer, for every reader, then runs as
// usual. Built and run by run-fuzz.sh.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;
using UI::Canvas;
using UI::CanvasRenderer;

namespace
{
constexpr uint8_t kRendererBit = 0x01;
constexpr uint8_t kUnderRootBit = 0x08;
constexpr uint8_t kPlainTransformBit = 0x10;
constexpr uint8_t kCloneBit = 0x20;

class FuzzScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 320; }
    int32_t GetHeight() const override { return 240; }
};

const TypeTree* s_CanvasTree = nullptr;
const TypeTree* s_RendererTree = nullptr;
Canvas* s_RootCanvas = nullptr;
Transform* s_Root = nullptr;
Camera* s_Camera = nullptr;

[[noreturn]] void CheckFailed(const char* what)
{
    Fail(what, "canvas check failed");
}

Transform* MakeNode(const char* name, Transform* parent, bool rect)
{
    GameObject* go = CreateObjectOfClass<GameObject>(CLASS_GameObject);
    go->SetName(name);
    Transform* transform = rect ? CreateObjectOfClass<Transform>(CLASS_RectTransform)
                                : CreateObjectOfClass<Transform>(CLASS_Transform);
    transform->Reset();
    go->AddComponentInternal(transform);
    if (parent != nullptr)
        transform->SetParent(parent, Transform::kLocalPositionStays);
    go->SetActive(true);
    return transform;
}

void Prepare()
{
    RegisterClasses({&EditorExtension::RegisterClass, &Component::RegisterClass, &GameObject::RegisterClass,
                     &Transform::RegisterClass, &RectTransform::RegisterClass, &Behaviour::RegisterClass,
                     &GameManager::RegisterClass, &GlobalGameManager::RegisterClass, &Camera::RegisterClass,
                     &GraphicsSettings::RegisterClass, &UI::CanvasGroup::RegisterClass, &Canvas::RegisterClass,
                     &CanvasRenderer::RegisterClass});
    GameObject::InitializeClass();
    Behaviour::InitializeClass();
    MessageHandler::Create();
    Camera::InitializeClass();
    RectTransform::InitializeClass();
    UI::CanvasGroup::InitializeClass();
    Canvas::InitializeClass();
    CanvasRenderer::InitializeClass();
    GetMessageHandler().ResolveAll();
    ExchangeScreenManager(new FuzzScreen());
    CameraManager::Create();
    UI::InitCanvasModule();

    s_CanvasTree = NewObjectTypeTree<Canvas>(CLASS_Canvas);
    s_RendererTree = NewObjectTypeTree<CanvasRenderer>(CLASS_CanvasRenderer);
    Transform* eye = MakeNode("Eye", nullptr, false);
    s_Camera = CreateObjectOfClass<Camera>(CLASS_Camera);
    eye->GetGameObject().AddComponentInternal(s_Camera);
    s_Camera->Reset();
    s_Root = MakeNode("Root", nullptr, true);
    s_RootCanvas = CreateObjectOfClass<Canvas>(CLASS_Canvas);
    s_Root->GetGameObject().AddComponentInternal(s_RootCanvas);
    Transform* item = MakeNode("Item", s_Root, true);
    item->GetGameObject().AddComponentInternal(CreateObjectOfClass<CanvasRenderer>(CLASS_CanvasRenderer));
}

void RunFrame()
{
    UI::CanvasManager& manager = *UI::GetCanvasManagerPtr();
    manager.RefitRootCanvases();
    manager.RefitCameraCanvases();
    manager.UpdateCanvasesForFrame();
}

void CheckRead(Canvas& canvas)
{
    const int32_t mode = canvas.GetStoredRenderMode();
    if (mode < UI::kRenderModeScreenOverlay || mode > UI::kRenderModeWorldPlane)
        CheckFailed("a render mode outside 0..2 was kept");
    if (std::isnan(canvas.GetPlaneDistance()))
        CheckFailed("a NaN plane distance was kept");
    const float bucket = canvas.GetSortingBucketNormalizedSize();
    if (!(bucket >= 0.0f && bucket <= 1.0f))
        CheckFailed("a bucket size outside 0..1 was kept");
}

bool InRoots(const Canvas& canvas)
{
    const dynamic_array<Canvas*>& roots = UI::GetCanvasManagerPtr()->GetRootCanvases();
    return std::find(roots.begin(), roots.end(), &canvas) != roots.end();
}

bool InNested(const Canvas& canvas, const Canvas& parent)
{
    const dynamic_array<Canvas*>& nested = parent.GetNestedCanvases();
    return std::find(nested.begin(), nested.end(), &canvas) != nested.end();
}

void CheckList(Canvas& canvas)
{
    UI::CanvasRenderList& list = canvas.GetRenderList();
    for (size_t i = 0; i < list.GetSlotCount(); ++i)
    {
        const UI::CanvasRenderSlot* slot = list.GetSlot(i);
        if (slot == nullptr)
            continue;
        if (slot->list != &list || slot->slotIndex != static_cast<int32_t>(i) ||
            static_cast<size_t>(slot->recordIndex) >= list.GetRecordCount())
            CheckFailed("a slot does not point back at its place");
    }
    if (list.GetVertexTotal() < 0 || list.GetIndexTotal() < 0)
        CheckFailed("negative totals");
}

void CheckPlaced(Canvas& canvas)
{
    if (!canvas.IsAddedToManager())
    {
        if (InRoots(canvas) || (canvas.GetParentCanvas() != nullptr && InNested(canvas, *canvas.GetParentCanvas())))
            CheckFailed("a canvas out of the managers is still listed");
        return;
    }
    const int32_t mode = canvas.GetEffectiveRenderMode();
    if (mode < UI::kRenderModeScreenOverlay || mode > UI::kRenderModeWorldPlane)
        CheckFailed("an effective render mode outside 0..2");
    if (canvas.GetScaleFactor() < 0.001f)
        CheckFailed("a scale factor below 0.001 after the consistency check");
    Canvas* parent = canvas.GetParentCanvas();
    const bool rooted = InRoots(canvas);
    const bool nested = parent != nullptr && InNested(canvas, *parent);
    if (rooted == nested)
        CheckFailed("a canvas is not in exactly one list");
    if (parent != nullptr && nested == canvas.GetOverrideSorting())
        CheckFailed("the list does not follow the override");
}

// A canvas's stored fields in big-endian order (on no game object).
std::vector<uint8_t> BigEndianCanvas(Canvas& canvas)
{
    std::vector<uint8_t> bytes;
    auto word = [&bytes](uint64_t value, int size) {
        for (int i = size - 1; i >= 0; --i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    auto real = [&word](float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        word(bits, 4);
    };
    word(0, 4);
    word(0, 8);
    bytes.insert(bytes.end(), {1, 0, 0, 0});
    word(static_cast<uint32_t>(canvas.GetStoredRenderMode()), 4);
    word(static_cast<uint32_t>(canvas.GetCameraID()), 4);
    word(0, 8);
    real(canvas.GetPlaneDistance());
    bytes.insert(bytes.end(), {static_cast<uint8_t>(canvas.GetStoredPixelPerfect()),
                               static_cast<uint8_t>(canvas.GetReceivesEvents()),
                               static_cast<uint8_t>(canvas.GetOverrideSorting()),
                               static_cast<uint8_t>(canvas.GetOverridePixelPerfect())});
    real(canvas.GetSortingBucketNormalizedSize());
    word(static_cast<uint32_t>(canvas.GetStoredSortingLayerID()), 4);
    word(static_cast<uint16_t>(canvas.GetStoredSortingOrder()), 2);
    bytes.push_back(static_cast<uint8_t>(canvas.GetStoredTargetDisplay()));
    return bytes;
}

std::vector<uint8_t> SwapWords(std::vector<uint8_t> bytes)
{
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
    return bytes;
}

int WriteSeeds(const char* folder)
{
    int written = 0;
    const std::pair<const char*, UI::RenderMode> kinds[] = {{"world", UI::kRenderModeWorldPlane},
                                                            {"overlay", UI::kRenderModeScreenOverlay},
                                                            {"camera", UI::kRenderModeCameraPlane}};
    for (const auto& kind : kinds)
    {
        Canvas* canvas = CreateObjectOfClass<Canvas>(CLASS_Canvas);
        canvas->SetCamera(s_Camera->GetInstanceID());
        canvas->SetRenderMode(kind.second);
        canvas->SetSortingOrder(5);
        canvas->SetPlaneDistance(20.0f);
        const std::vector<uint8_t> bytes = WriteObject(*canvas);
        const std::vector<uint8_t> swapped = BigEndianCanvas(*canvas);
        written += WriteReaderSeeds(folder, kind.first, bytes, &swapped, 0, 1);
        written += WriteReaderSeeds(folder, std::string(kind.first) + "-nested", bytes, &swapped,
                                    kUnderRootBit | kCloneBit, 1);
        DeleteObject(canvas);
    }
    CanvasRenderer* renderer = CreateObjectOfClass<CanvasRenderer>(CLASS_CanvasRenderer);
    const std::vector<uint8_t> bytes = WriteObject(*renderer);
    const std::vector<uint8_t> swapped = SwapWords(bytes);
    written += WriteReaderSeeds(folder, "renderer", bytes, &swapped, kRendererBit | kUnderRootBit | kCloneBit, 1);
    DeleteObject(renderer);
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartTarget(&Prepare, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const uint8_t options = data[0];
    const Reader reader = ReaderFromBits(options >> 1);
    const bool isRenderer = (options & kRendererBit) != 0;
    Component* component = isRenderer ? static_cast<Component*>(CreateObjectOfClass<CanvasRenderer>(CLASS_CanvasRenderer))
                                       : static_cast<Component*>(CreateObjectOfClass<Canvas>(CLASS_Canvas));
    ReadObject(*component, isRenderer ? *s_RendererTree : *s_CanvasTree, data + 1, size - 1, reader);
    if (!isRenderer)
        CheckRead(static_cast<Canvas&>(*component));

    // On a host as the loader leaves it: listed and linked, checked, awake.
    component->SetGameObjectInternal(nullptr);
    Transform* host = MakeNode("Host", (options & kUnderRootBit) != 0 ? s_Root : nullptr,
                               (options & kPlainTransformBit) == 0);
    GameObject& go = host->GetGameObject();
    go.AddComponentRaw(component);
    go.UpdateMessageInterest();
    component->CheckConsistency();
    const bool clone = (options & kCloneBit) != 0;
    component->AwakeFromLoad(clone ? kAwakeFromLoadClone : kAwakeFromLoadFromFile);
    RunFrame();
    RunFrame();

    CheckPlaced(*s_RootCanvas);
    CheckList(*s_RootCanvas);
    if (!isRenderer)
    {
        Canvas& canvas = static_cast<Canvas&>(*component);
        CheckPlaced(canvas);
        CheckList(canvas);
    }
    else if (static_cast<CanvasRenderer&>(*component).GetMainSlot().list != &s_RootCanvas->GetRenderList() && clone &&
             (options & kUnderRootBit) != 0)
    {
        CheckFailed("a renderer under the root canvas was not collected");
    }

    DestroyGameObjectHierarchy(go);
    RunFrame();
    if (!InRoots(*s_RootCanvas) || UI::GetCanvasManagerPtr()->GetRootCanvases().size() != 1)
        CheckFailed("the destroyed host left a canvas in the root list");
    if (!s_RootCanvas->GetNestedCanvases().empty())
        CheckFailed("the destroyed host left a nested canvas");
    CheckList(*s_RootCanvas);
    if (s_RootCanvas->GetRenderList().GetRecordCount() != 1)
        CheckFailed("the root canvas did not re-collect its own renderer alone");
    return 0;
}
