/*
 * Stores audio mixer groups and creates their random IDs. Transfer wraps the mixer reference and
 * the group ID in small local adapters, so that each is written under its own type name, while the
 * children go through as a plain vector. AwakeFromLoad runs the base class first and then decides
 * by mode whether the ID is replaced.
 */
#include "Runtime/Audio/mixer/AudioMixerGroup.h"

#include <openssl/rand.h>

#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// The group's mixer reference, stored as "PPtr<AudioMixer>" (no class of
// that name exists here to type it).
struct MixerGroupMixerField
{
    static const char* GetTypeString() { return "PPtr<AudioMixer>"; }
    static constexpr bool kMightContainPPtr = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(*id);
    }
    // Points at the group's own member, so reading stores straight into the group; the adapter
    // lives only for one Transfer call.
    InstanceID* id;
};

// The group ID as a "GUID" of four "unsigned int" words.
struct MixerGroupIDField
{
    static const char* GetTypeString() { return "GUID"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Each word goes through under its own name in index order, so names and order are both
        // part of the stored form.
        transfer.Transfer(value->data[0], "data[0]");
        transfer.Transfer(value->data[1], "data[1]");
        transfer.Transfer(value->data[2], "data[2]");
        transfer.Transfer(value->data[3], "data[3]");
    }
    GUID* value;
};
}  // namespace

GUID NewAudioMixerGroupID()
{
    GUID id;
    unsigned char bytes[16] = {};
    // RAND_bytes reports success only with 1, so 0 and -1 both count as failure and id stays as
    // constructed.
    if (RAND_bytes(bytes, sizeof(bytes)) != 1)
    {
        DebugLog("The random generator gave no bytes for a new audio mixer group ID.", 0,
                 "Runtime/Audio/mixer/AudioMixerGroup.cpp", 0, kLogModeError);
        return id;
    }
    std::memcpy(id.data, bytes, sizeof(bytes));
    return id;
}

AudioMixerGroup::AudioMixerGroup(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}

AudioMixerGroup::~AudioMixerGroup() {}

template<class TransferFunction>
void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    MixerGroupMixerField mixer{&m_AudioMixer};
    transfer.Transfer(mixer, "m_AudioMixer");
    MixerGroupIDField groupID{&m_GroupID};
    transfer.Transfer(groupID, "m_GroupID");
    transfer.Transfer(m_Children, "m_Children");
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(AudioMixerGroup)

void AudioMixerGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // With this bit, an ID set before the call is overwritten.
    if ((mode & 0x4) != 0)
        m_GroupID = NewAudioMixerGroupID();
}

void AudioMixerGroup::RegisterClass()
{
    RegisterObjectClass<AudioMixerGroup>(false);
}
