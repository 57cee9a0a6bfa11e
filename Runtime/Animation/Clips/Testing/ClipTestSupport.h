// Test support for animation clips: a fixture with a class registry of its
// own that knows AnimationClip and a motion user that writes down the motion
// messages it gets; clips made through the registry and destroyed at the
// end; objects read through any reader; hand-written stored muscle clips.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Clips/MuscleClip.h"
#include "Runtime/Animation/Clips/Testing/StoredBytes.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"

namespace cliptest
{
constexpr int32_t kMotionUserClassID = 1191;

// An object that uses motions (as animators and controllers do).
class MotionUser : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(MotionUser, Object, kMotionUserClassID)

public:
    MotionUser(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode), links(this) {}

    static void RegisterClass() { RegisterObjectClass<MotionUser>(false); }

    static void OnMessage(Object* receiver, int messageIndex, MessageData&)
    {
        MotionUser* user = static_cast<MotionUser*>(receiver);
        user->received.push_back(GetMessageHandler().GetMessageName(messageIndex));
        if (user->unlinkOnMessage)
            user->links.UnlinkAll();
    }

    MutualLinkArray links;
    std::vector<std::string> received;
    bool unlinkOnMessage = false;
};

class ClipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (Object::GetInstanceIDMap() == nullptr)
            ExecuteRuntimeInitializations();
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        RegisterClassCallbacks(CLASS_Motion, &Motion::RegisterClass, nullptr, nullptr, nullptr);
        AnimationClip::RegisterClass();
        MotionUser::RegisterClass();
        ClassRegistry::BuildDerivedRanges();

        m_OwnHandler = GetMessageHandlerPtr() == nullptr;
        MessageHandler::Create();
        MessageHandler& handler = GetMessageHandler();
        for (const MessageIdentifier* message : {&kOnDidModifyMotion, &kOnDidDeleteMotion})
            handler.AddMessageHandler(kMotionUserClassID, *message, &MotionUser::OnMessage, message->parameterType);
        handler.ResolveAll();
    }

    void TearDown() override
    {
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        m_Created.clear();
        if (m_OwnHandler)
            MessageHandler::Destroy();
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        if (object != nullptr)
            m_Created.push_back(object->GetInstanceID());
        return object;
    }

    AnimationClip* MakeClip() { return Make<AnimationClip>(); }

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    std::vector<InstanceID> m_Created;
    bool m_OwnHandler = false;
};

// The object's stored bytes read back through the reader; the tree-guided
// readers walk tree (the object's own when null).
inline serializetest::ReadResult ReadObjectAs(animtest::Reader reader, Object& object,
                                              const std::vector<uint8_t>& bytes, const TypeTree* tree = nullptr,
                                              TransferOptions options = kNoTransferOptions)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    if (reader == animtest::kReadBinary || reader == animtest::kReadSwapped)
    {
        if (reader == animtest::kReadBinary)
        {
            BinaryReadTransfer transfer(options);
            transfer.GetCachedReader().Init(&source, 0, bytes.size());
            object.Transfer_BinaryRead(transfer);
            const bool failed = transfer.GetCachedReader().HasFailed();
            return serializetest::ReadResult{transfer.GetCachedReader().End(), failed, 0};
        }
        SwappedBinaryReadTransfer transfer(options);
        transfer.GetCachedReader().Init(&source, 0, bytes.size());
        object.Transfer_SwappedBinaryRead(transfer);
        const bool failed = transfer.GetCachedReader().HasFailed();
        return serializetest::ReadResult{transfer.GetCachedReader().End(), failed, 0};
    }
    TypeTree own;
    if (tree == nullptr)
    {
        TypeTreeBuildTransfer build(own, kNoTransferOptions, &object, 0);
        object.Transfer_TypeTreeBuild(build);
        tree = &own;
    }
    if (reader == animtest::kReadTypeTreeSwapped)
        options |= kSwapEndianess;
    TypeTreeReadTransfer transfer(tree->Root(), 0, static_cast<int32_t>(bytes.size()), options);
    transfer.GetCachedReader().Init(&source, 0, bytes.size());
    object.Transfer_TypeTreeRead(transfer);
    const bool failed = transfer.GetCachedReader().HasFailed();
    return serializetest::ReadResult{transfer.GetCachedReader().End(), failed, 0};
}

inline TypeTree BuildObjectTree(Object& object, TransferOptions options = kNoTransferOptions)
{
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, options, &object, 0);
    object.Transfer_TypeTreeBuild(build);
    return tree;
}

// The index of the first node named name (below the node at from), or -1.
inline int FindNode(const TypeTree& tree, const char* name, int from = 0)
{
    const dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
    for (size_t i = static_cast<size_t>(from); i < nodes.size(); ++i)
    {
        if (std::string(tree.GetString(nodes[i].m_NameStrOffset)) == name)
            return static_cast<int>(i);
    }
    return -1;
}

inline void RenameNode(TypeTree& tree, const char* name, const char* newName)
{
    const int index = FindNode(tree, name);
    ASSERT_GE(index, 0) << name;
    tree.Nodes()[index].m_NameStrOffset = tree.AssignString(newName);
}

// A muscle clip as stored, written field by field.
struct StoredMuscleClip
{
    explicit StoredMuscleClip(bool bigEndian) : out(bigEndian) {}

    void Xform(float tx = 0, float ty = 0, float tz = 0)
    {
        out.Floats({tx, ty, tz, 0, 0, 0, 1, 1, 1, 1});
    }
    void Zeros(int count)
    {
        for (int i = 0; i < count; ++i)
            out.F32(0.0f);
    }
    // A default pose, with goal 0's weight given.
    void DefaultPose(float goalWeight)
    {
        Xform();
        Zeros(3);                     // look-at position
        Zeros(4);                     // look-at weight
        out.I32(4);                   // goals
        for (int g = 0; g < 4; ++g)
        {
            Xform();
            out.Floats({g == 0 ? goalWeight : 0.0f, 0});
            Zeros(3);
            out.F32(0);
        }
        for (int hand = 0; hand < 2; ++hand)
        {
            Xform();
            out.I32(20);
            Zeros(20);
            Zeros(4);
        }
        out.I32(52);
        Zeros(52);
        out.I32(7);
        Zeros(21);
    }

    animtest::StoredBytes out;
};

// A small blob: a dense store of 2 frames of 1 curve, one constant curve,
// no streamed curves, a value table of 2 values, index slot 42 on the dense
// curve and slot 43 on the constant one; stop time 2, looping.
inline std::vector<uint8_t> SmallStoredBlob(bool bigEndian)
{
    StoredMuscleClip stored(bigEndian);
    stored.DefaultPose(0.5f);
    stored.Xform(1, 2, 3);  // m_StartX
    stored.Xform();
    stored.Xform();
    stored.out.Floats({0.5f, 0, 0});  // m_AverageSpeed
    // m_Clip: streamed (no words, 0 curves), dense, constant, binding.
    stored.out.I32(0).U32(0);
    stored.out.I32(2).U32(1).F32(30.0f).F32(0.0f).I32(2).Floats({0.25f, 0.75f});
    stored.out.I32(1).F32(9.0f);
    stored.out.I32(2).U32(11).U32(22).U32(0).U32(0).U32(12).U32(33).U32(10).U32(1);
    stored.out.Floats({0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f});  // start, stop, ..., angular speed
    stored.out.I32(155);
    for (int slot = 0; slot < 155; ++slot)
        stored.out.I32(slot == 42 ? 0 : slot == 43 ? 1 : -1);
    stored.out.I32(2).Floats({0.25f, 0.75f, 9.0f, 9.0f});  // deltas
    stored.out.I32(0);                                     // reference pose
    for (uint8_t flag : {0, 1, 1, 0, 0, 0, 0, 1, 0, 0})
        stored.out.U8(flag);
    stored.out.Align();
    return stored.out.bytes;
}
}  // namespace cliptest
