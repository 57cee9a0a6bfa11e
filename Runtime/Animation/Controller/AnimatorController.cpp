/*
 * Reads, checks and releases an animator controller, and keeps it connected to its clips and its
 * users. A read fills the controller blob, names, clips and behaviour ranges, then drops the blob
 * if it is not valid. Waking afterwards links the controller to its clips and builds the clip
 * bindings through a builder function that is set from outside. Clip messages come in over the
 * clip links and go out to the users as a controller change. The blob and the bindings share one
 * allocator, so they are released together.
 */
#include "Runtime/Animation/Controller/AnimatorController.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/Animation/Controller/ControllerConstant.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

using motari::animation::ControllerConstant;

template<>
struct SerializeTraits<StateMachineBehaviourReference>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsString = false;
    static constexpr bool kIsContainer = false;
    static constexpr bool kMightContainPPtr = true;
    static const char* GetTypeString() { return "PPtr<MonoBehaviour>"; }
    template<class TransferFunction>
    static void Transfer(StateMachineBehaviourReference& data, TransferFunction& transfer)
    {
        // The ID passes through a local and is stored back whatever the transfer type, so an ID
        // changed by reading or remapping reaches the reference.
        InstanceID id = data.object.GetInstanceID();
        transfer.TransferPPtr(id);
        data.object = PPtr<Object>::FromInstanceID(id);
    }
};

namespace
{
// One builder for all controllers. While it is null, controllers load and link their clips but get
// no bindings.
ControllerClipBindingsBuilder s_ClipBindingsBuilder = nullptr;

// m_TOS as the stream sees it: a "map" of (unsigned int, string) pairs.
struct NameTablePair
{
    static const char* GetTypeString() { return CommonString::gLiteral_pair; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, CommonString::gLiteral_first);
        transfer.Transfer(second, CommonString::gLiteral_second);
    }

    uint32_t first = 0;
    std::string second;
};

// A type of its own, so that the traits below can give it the map type name without touching other
// vectors.
struct NameTablePairs : std::vector<NameTablePair>
{
};

// Gives a StateKey a stored type name and field names without changing StateKey itself. It holds
// only a pointer, so reading writes straight into the caller's key, which must outlive the
// transfer.
struct StateKeyField
{
    StateKey* key;
    static const char* GetTypeString() { return "StateKey"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(key->m_StateID, "m_StateID");
        transfer.Transfer(key->m_LayerIndex, "m_LayerIndex");
    }
};

struct StateRangeField
{
    StateRange* range;
    static const char* GetTypeString() { return "StateRange"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(range->m_StartIndex, "m_StartIndex");
        transfer.Transfer(range->m_Count, "m_Count");
    }
};

struct StateRangePair
{
    static const char* GetTypeString() { return CommonString::gLiteral_pair; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        StateKeyField keyField{&key};
        transfer.Transfer(keyField, CommonString::gLiteral_first);
        StateRangeField rangeField{&range};
        transfer.Transfer(rangeField, CommonString::gLiteral_second);
    }

    StateKey key;
    StateRange range;
};

struct StateRangePairs : std::vector<StateRangePair>
{
};

// Streams the description with its ranges in the form of a map. The ranges go through a temporary
// list of pairs, filled beforehand when not reading and copied back afterwards when reading. Their
// order is kept as it is, sorted or not.
struct DescriptionField
{
    StateMachineBehaviourVectorDescription* description;
    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        StateRangePairs pairs;
        if constexpr (!TransferFunction::IsReading())
        {
            for (const auto& entry : description->m_StateMachineBehaviourRanges)
                pairs.push_back(StateRangePair{entry.first, entry.second});
        }
        transfer.Transfer(pairs, "m_StateMachineBehaviourRanges");
        if constexpr (TransferFunction::IsReading())
        {
            // Resizing to the number read and assigning each element replaces the former ranges
            // completely; an empty map leaves none.
            description->m_StateMachineBehaviourRanges.resize(pairs.size());
            for (size_t i = 0; i < pairs.size(); ++i)
                description->m_StateMachineBehaviourRanges[i] = std::make_pair(pairs[i].key, pairs[i].range);
        }
        transfer.Transfer(description->m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
    }
};

// Turns a message about one clip into a controller change for every linked user. The cast relies
// on the handlers being registered for the AnimatorController class alone.
void ForwardMotionChange(Object* receiver, int, MessageData&)
{
    static_cast<AnimatorController*>(receiver)->GetUserLinks().SendToAllLinked(kOnDidModifyAnimatorController);
}
}  // namespace

// An explicit specialization has to be declared before the first use that would instantiate the
// general trait, so this one and the next stand ahead of the transfer code that needs them.
template<>
struct SerializeTraits<NameTablePairs> : SerializeTraitsContainer<NameTablePairs>
{
    static const char* GetTypeString() { return CommonString::gLiteral_map; }
};

template<>
struct SerializeTraits<StateRangePairs> : SerializeTraitsContainer<StateRangePairs>
{
    static const char* GetTypeString() { return CommonString::gLiteral_map; }
};

// Returns the former builder so that a caller can put it back later. Bindings that were already
// built are left as they are.
ControllerClipBindingsBuilder SetControllerClipBindingsBuilder(ControllerClipBindingsBuilder builder)
{
    ControllerClipBindingsBuilder previous = s_ClipBindingsBuilder;
    s_ClipBindingsBuilder = builder;
    return previous;
}

ControllerClipBindingsBuilder GetControllerClipBindingsBuilder()
{
    return s_ClipBindingsBuilder;
}

// ---- RuntimeAnimatorController ----

RuntimeAnimatorController::RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_UserLinks(this), m_ClipLinks(this)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController() = default;

void RuntimeAnimatorController::WillUnregister()
{
    // The users hear of it while they are still linked.
    m_UserLinks.SendToAllLinked(kOnDidModifyAnimatorController);
    m_ClipLinks.UnlinkAll();
    m_UserLinks.UnlinkAll();
    NamedObject::WillUnregister();
}

void RuntimeAnimatorController::RelinkClips()
{
    // The walk runs over a separate copy, so it does not depend on the controller's own list
    // staying unchanged.
    const AnimationClipList clips = CopyClipList();
    m_ClipLinks.UnlinkAll();
    // This is an upper limit, since references that resolve to no clip are skipped below and get
    // no link.
    m_ClipLinks.ReserveLinks(clips.size());
    for (const PPtr<AnimationClip>& reference : clips)
    {
        if (AnimationClip* clip = reference.Dereference())
            clip->LinkUser(m_ClipLinks);
    }
}

void RuntimeAnimatorController::RegisterClass()
{
    RegisterAbstractObjectClass<RuntimeAnimatorController>();
}

// ---- AnimatorController ----

AnimatorController::AnimatorController(MemoryLabel label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_Allocator(kBlobBlockSize)
{
}

AnimatorController::~AnimatorController() = default;

void AnimatorController::RegisterClass()
{
    RegisterObjectClass<AnimatorController>(false);
    motari::animation::RegisterControllerBlobNameConversions();
}

void AnimatorController::InitializeClass()
{
    MessageHandler* handler = GetMessageHandlerPtr();
    // Handlers can be added only while the message handler exists and is collecting registrations;
    // at other times this does nothing.
    if (handler == nullptr || !handler->IsCollectingRegistrations())
        return;
    handler->AddMessageHandler(CLASS_AnimatorController, kOnDidModifyMotion, &ForwardMotionChange,
                               kMessageParameterNone);
    handler->AddMessageHandler(CLASS_AnimatorController, kOnDidDeleteMotion, &ForgetDeletedClip,
                               kMessageParameterNone);
}

void AnimatorController::ForgetDeletedClip(Object* receiver, int message, MessageData& data)
{
    // The clip is still being taken apart: the bindings are built again
    // once it is gone, when they are next asked for.
    AnimatorController* controller = static_cast<AnimatorController*>(receiver);
    // Without bindings there is nothing to renew, so the flag stays clear and GetClipBindings
    // keeps returning null.
    if (controller->m_ClipBindings != nullptr)
        controller->m_ClipBindingsStale = true;
    ForwardMotionChange(receiver, message, data);
}

// Returns the bindings, building them again first if a clip was deleted since they were made. That
// one call writes to the object although the method is const. The result is null when there is no
// controller or no builder.
const motari::animation::ClipSetBindings* AnimatorController::GetClipBindings() const
{
    if (m_ClipBindingsStale)
    {
        AnimatorController* self = const_cast<AnimatorController*>(this);
        // Cleared before the build, so a null result is kept and not tried again on every call.
        self->m_ClipBindingsStale = false;
        self->m_ClipBindings = m_Controller != nullptr && s_ClipBindingsBuilder != nullptr
                                   ? s_ClipBindingsBuilder(*m_Controller, GetClipList(), self->m_Allocator)
                                   : nullptr;
    }
    return m_ClipBindings;
}

void AnimatorController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    RuntimeAnimatorController::AwakeFromLoad(mode);
    CheckBehaviourRanges();
    // Existing bindings end the work here, so waking again neither relinks the clips nor builds
    // twice. A controller that was dropped after a failed check also stops here and gets no clip
    // links.
    if (m_ClipBindings != nullptr || m_Controller == nullptr)
        return;
    RelinkClips();
    if (s_ClipBindingsBuilder != nullptr)
        m_ClipBindings = s_ClipBindingsBuilder(*m_Controller, GetClipList(), m_Allocator);
}

// Forgets the blob and the bindings before the allocator that holds them is emptied, so no pointer
// into released memory remains. Clearing the stale flag as well keeps GetClipBindings from
// starting a build with no controller.
void AnimatorController::ReleaseController()
{
    m_ClipBindings = nullptr;
    m_ClipBindingsStale = false;
    m_Controller = nullptr;
    m_Allocator.ReleaseAll();
}

void AnimatorController::WillUnregister()
{
    ReleaseController();
    m_TOS.clear();
    m_AnimationClips.clear_dealloc();
    m_StateMachineBehaviours.clear_dealloc();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.clear();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.clear_dealloc();
    // The ranges are empty by now, and an empty list counts as sorted, so this call also drops any
    // sorted copy.
    CheckBehaviourRanges();
    m_MultiThreadedStateMachine = true;
    // The base class tells the users, so it runs last: a user that asks for the bindings while
    // handling that message gets null.
    RuntimeAnimatorController::WillUnregister();
}

std::string AnimatorController::NameFromID(uint32_t id) const
{
    // An unknown ID gives an empty string, which a caller cannot tell from a name stored as empty.
    const auto found = m_TOS.find(id);
    return found != m_TOS.end() ? found->second : std::string();
}

AnimationClipList AnimatorController::CopyClipList() const
{
    AnimationClipList copy(m_AnimationClips.get_memory_label());
    copy.assign(m_AnimationClips.begin(), m_AnimationClips.end());
    return copy;
}

// Only stores the two values. It does not release the former controller, validate the new one or
// renew the bindings; AwakeFromLoad builds bindings only while there are none.
void AnimatorController::SetControllerConstant(ControllerConstant* controller, uint32_t size)
{
    m_Controller = controller;
    m_ControllerSize = size;
}

namespace
{
// Orders by state ID first and by layer index among equal IDs: (3, 1) comes before (3, 2), and
// both come before (7, 0).
bool BehaviourRangeBefore(const std::pair<StateKey, StateRange>& a, const std::pair<StateKey, StateRange>& b)
{
    if (a.first.m_StateID != b.first.m_StateID)
        return a.first.m_StateID < b.first.m_StateID;
    return a.first.m_LayerIndex < b.first.m_LayerIndex;
}
}  // namespace

// Keeps a second, sorted description only when the stored ranges are out of order. State IDs 3, 7
// need no copy, while 7, 3 give a copy ordered 3, 7. The stored description is never reordered, so
// writing the controller keeps its order. This must run again whenever the ranges change, or the
// copy no longer matches them.
void AnimatorController::CheckBehaviourRanges()
{
    const auto& ranges = m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges;
    m_HasSortedBehaviourCopy = !std::is_sorted(ranges.begin(), ranges.end(), &BehaviourRangeBefore);
    // The old copy goes in either case, so none lingers once the ranges are in order.
    m_SortedBehaviourDescription.m_StateMachineBehaviourRanges.clear();
    m_SortedBehaviourDescription.m_StateMachineBehaviourIndices.clear_dealloc();
    if (!m_HasSortedBehaviourCopy)
        return;
    m_SortedBehaviourDescription.m_StateMachineBehaviourRanges = ranges;
    // A stable sort keeps entries with equal keys in their stored order.
    std::stable_sort(m_SortedBehaviourDescription.m_StateMachineBehaviourRanges.begin(),
                     m_SortedBehaviourDescription.m_StateMachineBehaviourRanges.end(), &BehaviourRangeBefore);
    // Each range moves together with its key, so its start index still fits an index list copied
    // without change.
    m_SortedBehaviourDescription.m_StateMachineBehaviourIndices =
        m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices;
}

void AnimatorController::CheckReadController(bool readFailed)
{
    if (m_Controller == nullptr)
        return;
    // A failed read is decided first, so the validation never walks a partly read blob. The
    // validation is given the number of clips, which is why the clip list must have been read
    // before this runs.
    const char* problem =
        readFailed ? "the stored data ends early or holds impossible counts"
                   : motari::animation::ValidateControllerConstant(*m_Controller,
                                                                   static_cast<uint32_t>(m_AnimationClips.size()));
    if (problem == nullptr)
        return;
    LogFormat(kLogModeWarning, GetInstanceID(), "Animator controller '%s' is not valid and was dropped: %s.",
              GetName(), problem);
    // Drops only the blob and the bindings. The names, clips and behaviours that were read stay in
    // place.
    ReleaseController();
}

// Handles reading, writing and reference remapping in one function. The order of the calls is the
// order of the stored fields, so moving one changes the format.
template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Align();
    // Remapping is concerned only with object references, so it skips the names and the behaviour
    // ranges, whose types are marked as holding none.
    constexpr bool kRemap = std::is_same_v<TransferFunction, ReferenceRemapTransfer>;
    motari::animation::TransferControllerBlob(m_Controller, m_ControllerSize, transfer, m_Allocator);
    if constexpr (!kRemap)
    {
        NameTablePairs names;
        if constexpr (!TransferFunction::IsReading())
        {
            // The map is copied into a list of pairs so that it can be streamed as a container
            // with named fields.
            for (const auto& entry : m_TOS)
                names.push_back(NameTablePair{entry.first, entry.second});
        }
        transfer.Transfer(names, "m_TOS");
        if constexpr (TransferFunction::IsReading())
        {
            // An ID stored twice keeps its first string.
            m_TOS.clear();
            for (NameTablePair& pair : names)
                m_TOS.emplace(pair.first, std::move(pair.second));
        }
    }
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    if constexpr (!kRemap)
    {
        DescriptionField description{&m_StateMachineBehaviourVectorDescription};
        transfer.Transfer(description, "m_StateMachineBehaviourVectorDescription");
    }
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", kHideInEditorMask);
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // Checked after the last field, because a failure anywhere in the stream drops the
        // controller, even if the blob itself was read in full.
        CheckReadController(transfer.HasFailed());
        CheckBehaviourRanges();
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(AnimatorController)
