// libFuzzer target for stored animator controllers: the input is one
// controller after an option byte whose two low bits pick the reader (plain,
// byte-swapped, or tree-guided in either byte order). Whatever was read must
// leave either no controller blob or one whose every index passes the
// validation against the controller's clip list; a kept blob's value layout
// must make value arrays its default values copy into. The controller is
// awoken (its clips resolve to nothing), written, read back with the plain
// reader, and must give the same bytes again.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> in the environment the target
// writes the small test controller (two states, a transition, a 1D tree, a
// bool and a trigger) with a string table and a clip list for the
// little-endian readers there, then runs as usual.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <vector>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Animation/Controller/Testing/ControllerTestBuilder.h"
#include "Runtime/Animation/Controller/ValueArray.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;
using namespace motari::animation;

namespace
{
TypeTree* g_ControllerTree = nullptr;

void RegisterMotion()
{
    RegisterAbstractObjectClass<Motion>();
}

void Prepare()
{
    RegisterClasses({&RegisterMotion, &AnimationClip::RegisterClass, &RuntimeAnimatorController::RegisterClass,
                     &AnimatorController::RegisterClass});
    g_ControllerTree = NewObjectTypeTree<AnimatorController>(CLASS_AnimatorController);
}

int WriteSeeds(const char* folder)
{
    AnimatorController* controller = CreateObjectOfClass<AnimatorController>(CLASS_AnimatorController);
    controller->SetName("Seed");
    controller->SetControllerConstant(controllertest::BuildSmallController(controller->GetBlobAllocator()), 2048);
    controller->m_TOS[controllertest::kIdleNameID] = "Idle";
    controller->m_TOS[controllertest::kAirNameID] = "Air";
    controller->m_AnimationClips.resize_initialized(controllertest::kSmallControllerClipCount);
    const int written = WriteReaderSeeds(folder, "controller", WriteObject(*controller));
    DeleteObject(controller);
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (StartTarget(&Prepare, &WriteSeeds), true);
    (void)started;
    if (size < 1)
        return 0;
    const Reader reader = ReaderFromBits(data[0]);
    AnimatorController* controller = CreateObjectOfClass<AnimatorController>(CLASS_AnimatorController);
    ReadObject(*controller, *g_ControllerTree, data + 1, size - 1, reader);
    if (const ControllerConstant* blob = controller->GetControllerConstant())
    {
        if (ValidateControllerConstant(*blob, static_cast<uint32_t>(controller->GetClipList().size())) != nullptr)
            Fail("a controller blob whose indexes do not fit was kept");
        motari::memory::ChainedAllocator scratch(4096);
        ValueArray* values = CreateValueArray(*blob->m_Values.Get(), scratch);
        if (values == nullptr)
            Fail("a kept value layout makes no value array");
        CopyValueArray(*blob->m_DefaultValues.Get(), *values);
        for (uint32_t i = 0; i < blob->m_Values->m_ValueArray.size; ++i)
        {
            if (FindValueIndex(blob->m_Values.Get(), blob->m_Values->m_ValueArray[i].m_ID) > static_cast<int32_t>(i))
                Fail("a value's ID is found after its own entry");
        }
    }
    controller->AwakeFromLoad(kAwakeFromLoadDefault);
    (void)controller->NameFromID(0);

    const std::vector<uint8_t> written = WriteObject(*controller);
    AnimatorController* again = CreateObjectOfClass<AnimatorController>(CLASS_AnimatorController);
    ReadObject(*again, *g_ControllerTree, written.data(), written.size(), kReaderBinary);
    if (WriteObject(*again) != written)
        Fail("a written controller reads back differently");
    DeleteObject(again);
    DeleteObject(controller);
    return 0;
}
