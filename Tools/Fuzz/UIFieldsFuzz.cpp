// libFuzzer target for the stored fields of the UI layer's layout and image
// components, read through script-field serialization, and one frame of the
// player over what was read. The input is one option byte and the stored
// fields:
//   bits 0-3   the component (taken mod 9): horizontal, vertical or grid
//              layout group, layout element, content size fitter, aspect
//              ratio fitter, canvas scaler, image, raw image
//   bit 4      byte-swapped reader instead of the binary one
//   bit 5      the host object sits in a horizontal layout group's row
//   bit 6      the host object has two children with layout elements
// The component is added to a fresh host object (a rect transform and a
// canvas renderer) under the world's overlay canvas, its fields are read
// from the input as a stored scene reads them (the serialization callback
// after, for the classes that take it), its layout is marked and its
// graphic made dirty, and one frame of the player runs: the canvas
// rebuild's layout passes and graphic rebuilds, the canvases' batches on
// the null device. Afterwards the rebuild queue must be empty; the host
// then goes and a second frame runs without it. (Infinite or NaN sizes read
// from the input may give NaN rects, as the layout's arithmetic does; what
// is checked is that nothing faults, hangs or stays queued.)
//
// Bounded: inputs of at most 4096 bytes (run-fuzz.sh); a tiled image's mesh
// is capped by the image itself and a frame is a walk over a few objects.
//
// The engine starts as the player does in batch mode over the sample bundle
// (written by the SampleData program of the same build into a temporary
// folder), its first scene loaded once.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes every component's default fields, for both readers, then runs as
// usual. Built and run by run-fuzz.sh.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/ShellEngineServices.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/BaseLib/BaseLib.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptFieldSerialization.h"
#include "Runtime/Player/EngineEntryPoints.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"
#include "Tools/Fuzz/FuzzSupport.h"
#include "UI/Graphics/CanvasRebuildQueue.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/RawImage.h"
#include "UI/Layout/CanvasScaler.h"
#include "UI/Layout/LayoutElement.h"
#include "UI/Layout/LayoutGroups.h"
#include "UI/Layout/LayoutRebuild.h"
#include "UI/Layout/SizeFitters.h"

using namespace fuzzsupport;
namespace qe = QuarnEngine;

namespace
{
constexpr uint8_t kSwappedBit = 0x10;
constexpr uint8_t kInRowBit = 0x20;
constexpr uint8_t kChildrenBit = 0x40;
constexpr int kComponentCount = 9;

qe::GameObject* s_Canvas = nullptr;
qe::GameObject* s_Row = nullptr;

std::string ProgramFolder()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return ".";
    const std::string path(buffer, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/'));
}

qe::GameObject* MakeUIObject(const char* name, qe::GameObject* parent)
{
    GameObject* object = CreateGameObject(name, "RectTransform", "CanvasRenderer", nullptr);
    if (object == nullptr)
        Fail("cannot make a UI object", name);
    if (parent != nullptr)
    {
        auto* parentObject = static_cast<GameObject*>(Object::IDToPointer(parent->GetInstanceIdentifier()));
        object->QueryComponent<Transform>()->SetParent(parentObject->QueryComponent<Transform>(),
                                                       Transform::kLocalPositionStays);
    }
    return static_cast<qe::GameObject*>(ManagedWrapperForObject(object));
}

qe::Component* AddFuzzedComponent(qe::GameObject* host, int which)
{
    switch (which)
    {
        case 0: return host->AddComponent<qe::UI::HorizontalLayoutGroup>();
        case 1: return host->AddComponent<qe::UI::VerticalLayoutGroup>();
        case 2: return host->AddComponent<qe::UI::GridLayoutGroup>();
        case 3: return host->AddComponent<qe::UI::LayoutElement>();
        case 4: return host->AddComponent<qe::UI::ContentSizeFitter>();
        case 5: return host->AddComponent<qe::UI::AspectRatioFitter>();
        case 6:
            host->AddComponent<qe::Canvas>();
            return host->AddComponent<qe::UI::CanvasScaler>();
        case 7: return host->AddComponent<qe::UI::Image>();
        default: return host->AddComponent<qe::UI::RawImage>();
    }
}

const char* const kComponentNames[kComponentCount] = {"horizontal", "vertical", "grid", "element", "content",
                                                       "aspect", "scaler", "image", "rawimage"};

// The component's stored fields, as the binary writer writes them.
std::vector<uint8_t> DefaultFields(qe::Component* component)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(kNoTransferOptions);
    transfer.GetCachedWriter().Init(&sink);
    TransferScriptFields(transfer, component, component->klass, nullptr);
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

template<class Transfer>
void ReadFields(qe::Component* component, const uint8_t* data, size_t size)
{
    MemoryCacheReader source(data, size);
    Transfer transfer;
    transfer.GetCachedReader().Init(&source, 0, size);
    TransferScriptFields(transfer, component, component->klass, nullptr);
    transfer.GetCachedReader().End();
}

void DestroyNow(qe::Object* object)
{
    if (qe::Object::op_Implicit(object).IsTrue())
        qe::Object::DestroyImmediate(object, ::Bool::From(false));
}

int WriteSeeds(const char* folder)
{
    int written = 0;
    for (int which = 0; which < kComponentCount; ++which)
    {
        qe::GameObject* host = MakeUIObject("UIFieldsSeed", s_Canvas);
        const std::vector<uint8_t> fields = DefaultFields(AddFuzzedComponent(host, which));
        for (uint8_t options : {uint8_t(which), uint8_t(which | kInRowBit | kChildrenBit)})
        {
            std::vector<uint8_t> seed(1, options);
            seed.insert(seed.end(), fields.begin(), fields.end());
            const std::string path = std::string(folder) + "/seed-" + kComponentNames[which] + "-" +
                                     std::to_string(options) + ".bin";
            written += WriteSeedFile(path, seed) ? 1 : 0;
        }
        DestroyNow(host);
    }
    return written;
}

void StartPlayerEngine()
{
    char pattern[] = "/tmp/quarn-uifieldsfuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        Fail("cannot make a temporary folder");
    const std::string folder = pattern;
    const std::string bundle = folder + "/bundle";
    const std::string command =
        "'" + ProgramFolder() + "/../SampleData' '" + bundle + "' >'" + folder + "/sampledata.txt' 2>&1";
    if (std::system(command.c_str()) != 0)
        Fail("the SampleData program (bin/SampleData) did not write the sample bundle", command.c_str());
    const std::string home = folder + "/home";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);

    baselib::RegisterBaseLibrary();
    quarnapi::RegisterQuarnEngineAssembly();
    RegisterSampleGameAssembly();
    static char program[] = "UIFieldsFuzz";
    static char batchMode[] = "-batchmode";
    static char* arguments[] = {program, batchMode};
    EngineReadCommandLine(2, arguments);
    InstallShellEngineServices(bundle.c_str());
    EngineStartNoGraphics(bundle.c_str());
    EngineStartGraphics();
    if (!PlayerFinishStartup())
        Fail("the sample's first scene did not load");
    EngineRunFrame();

    s_Canvas = MakeUIObject("UIFieldsCanvas", nullptr);
    s_Canvas->AddComponent<qe::Canvas>()->set_renderMode(qe::RenderMode::ScreenSpaceOverlay);
    s_Row = MakeUIObject("UIFieldsRow", s_Canvas);
    s_Row->AddComponent<qe::UI::HorizontalLayoutGroup>();
    EngineRunFrame();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartTarget(&StartPlayerEngine, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    const int which = (options & 0x0f) % kComponentCount;
    qe::GameObject* host = MakeUIObject("UIFieldsHost", (options & kInRowBit) != 0 ? s_Row : s_Canvas);
    if ((options & kChildrenBit) != 0)
        for (int i = 0; i < 2; ++i)
        {
            qe::GameObject* child = MakeUIObject("UIFieldsChild", host);
            auto* element = child->AddComponent<qe::UI::LayoutElement>();
            element->SetMinWidth(10.0f * static_cast<float>(i + 1));
            element->SetPreferredWidth(40.0f);
            element->SetFlexibleHeight(1.0f);
        }
    qe::Component* component = AddFuzzedComponent(host, which);
    ManagedObject* raised = nullptr;
    mr::CatchInto(&raised, [&] {
        if ((options & kSwappedBit) != 0)
            ReadFields<SwappedBinaryReadTransfer>(component, data + 1, size - 1);
        else
            ReadFields<BinaryReadTransfer>(component, data + 1, size - 1);
        if (which == 7)
            static_cast<qe::UI::Image*>(component)->OnAfterDeserialize();
        qe::UI::LayoutRebuildEntry::MarkLayoutForRebuild(static_cast<qe::RectTransform*>(host->get_transform()));
        if (which >= 7)
            static_cast<qe::UI::CanvasGraphic*>(component)->MarkAllDirty();
    });
    EngineRunFrame();
    if (qe::UI::CanvasRebuildQueue::get_Instance()->layoutQueue->get_Count() != 0 ||
        qe::UI::CanvasRebuildQueue::get_Instance()->graphicQueue->get_Count() != 0)
        Fail("the rebuild queue kept entries after a frame");
    DestroyNow(host);
    EngineRunFrame();
    return 0;
}
