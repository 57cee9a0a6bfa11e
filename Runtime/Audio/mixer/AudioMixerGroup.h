// AudioMixerGroup (class 273): the output a source names. A group refers to
// the mixer it belongs to, carries a 128-bit group ID and lists its child
// groups. Mixers themselves are not a class of this engine, so a group's
// mixer never resolves: the group gives no channel group, and sources of any
// group route to the audio manager's source groups.
#pragma once

#include <vector>

#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Process/GUID.h"
#include "Runtime/Serialize/SerializeMacros.h"

namespace FMOD
{
class ChannelGroup;
}

class AudioMixerGroup : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(AudioMixerGroup, NamedObject, CLASS_AudioMixerGroup)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    AudioMixerGroup(MemoryLabel label, ObjectCreationMode mode);
    ~AudioMixerGroup() override;

    // A group made at run time (mode bit 0x4) gets a new random ID; a loaded
    // one keeps its stored ID.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The mixer's preparation before a source plays: nothing, as no mixer
    // resolves.
    void PrepareMixer() {}
    // The channel group the mixer gives this group: none, as no mixer
    // resolves.
    FMOD::ChannelGroup* GetMixerChannelGroup() const { return nullptr; }

    InstanceID GetAudioMixerID() const { return m_AudioMixer; }
    void SetAudioMixerID(InstanceID id) { m_AudioMixer = id; }
    const GUID& GetGroupID() const { return m_GroupID; }
    void SetGroupID(const GUID& id) { m_GroupID = id; }
    std::vector<PPtr<AudioMixerGroup>>& GetChildren() { return m_Children; }

    static void RegisterClass();

private:
    InstanceID m_AudioMixer = kInstanceIDNone;
    GUID m_GroupID;
    std::vector<PPtr<AudioMixerGroup>> m_Children;
};

// 16 random bytes from OpenSSL's generator; all zero (with an error logged)
// when it cannot give them.
GUID NewAudioMixerGroupID();
