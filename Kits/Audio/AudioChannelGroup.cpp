// Channel groups: a summing unit of the group's own, the units added in
// front of it (the last added is the head), and the head's connection to
// the parent group's unit, whose level is the group's volume.

#include <cmath>
#include <cstring>

#include "Kits/Audio/AudioKitPrivate.h"

namespace audiokit
{
namespace
{
// The unit the group's head feeds: the parent's own unit, or the output
// unit for the master group.
Unit* FeedTarget(const GroupImpl* group)
{
    // The master group has no parent whose unit could take its signal, so this case is decided
    // before the parent is looked at.
    if (group->isMaster)
        return group->system->outputUnit;
    // Null means the group currently feeds nothing; callers have to expect that.
    return group->parent != nullptr ? group->parent->own : nullptr;
}

// Cuts the link between the head and the parent's unit, then takes the group off the parent's
// list. Outputs of the head that lead to other units stay connected.
void DetachFromParent(GroupImpl* group)
{
    // Has to be read while group->parent is still set, because FeedTarget follows that pointer;
    // this is why the parent is cleared last.
    Unit* target = FeedTarget(group);
    // Runs backwards because DisconnectUnits shrinks the list being walked, and entries below i
    // keep their places.
    if (target != nullptr)
        for (int i = group->head->outputs.Count() - 1; i >= 0; --i)
            if (group->head->outputs[i]->output == target)
                DisconnectUnits(group->head->outputs[i]);
    if (group->parent != nullptr)
        group->parent->children.Remove(group);
    group->parent = nullptr;
}

// Lists the group under the parent and connects its head at the group's stored volume. The group
// must already be detached, since the old parent pointer is overwritten without touching the old
// parent's list. On any failure the group is in neither the list nor the graph under this parent.
FMOD_RESULT AttachToParent(GroupImpl* group, GroupImpl* parent)
{
    if (!parent->children.Push(group))
        return FMOD_ERR_MEMORY;
    group->parent = parent;
    const FMOD_RESULT result = ConnectUnits(parent->own, group->head, group->volume, nullptr);
    if (result != FMOD_OK)
    {
        // Undoes the Push, so the children list never names a group whose head could not be
        // connected.
        parent->children.Remove(group);
        group->parent = nullptr;
    }
    return result;
}

// Walks from group up through the parents. With A holding B and B holding C, A is found from C,
// but C is not found from A.
bool IsAncestorOrSelf(const GroupImpl* candidate, const GroupImpl* group)
{
    for (const GroupImpl* g = group; g != nullptr; g = g->parent)
        if (g == candidate)
            return true;
    return false;
}

// Reads the last `count` frames of one channel of the group's history, in
// time order; the history starts on the first read.
bool ReadHistory(GroupImpl* group, int count, int channel, float* samples)
{
    SystemImpl* system = group->system;
    if (group->history == nullptr)
    {
        // The channel count is fixed here and kept in historyChannels, because it is the stride of
        // the interleaved buffer from then on, whatever OutputChannels returns later.
        const int channels = system->OutputChannels();
        const size_t floats = static_cast<size_t>(GroupImpl::kHistoryFrames) * channels;
        group->history = static_cast<float*>(Allocate(floats * sizeof(float), FMOD_MEMORY_DSP_OUTPUTBUFFER, __FILE__));
        if (group->history == nullptr)
            return false;
        // The first read therefore returns silence: it copies from the buffer that was just
        // cleared.
        std::memset(group->history, 0, floats * sizeof(float));
        group->historyChannels = channels;
        group->historyWrite = 0;
    }
    const int channels = group->historyChannels;
    // historyWrite is one past the newest frame in the ring. Adding kHistoryFrames before
    // subtracting keeps the unsigned value from going below zero, provided count is at most
    // kHistoryFrames. With historyWrite at 10 and count 64, start is kHistoryFrames - 54: 54
    // frames come from the end of the ring, then 10 from its beginning.
    const unsigned int start = (group->historyWrite + GroupImpl::kHistoryFrames - static_cast<unsigned int>(count)) %
                               GroupImpl::kHistoryFrames;
    for (int i = 0; i < count; ++i)
    {
        const unsigned int frame = (start + static_cast<unsigned int>(i)) % GroupImpl::kHistoryFrames;
        samples[i] = channel < channels ? group->history[static_cast<size_t>(frame) * channels + channel] : 0.0f;
    }
    return true;
}

// Call with mixLock held, as it looks at the history. The channel limit is the stride of an
// existing history, or the output channel count that ReadHistory would use to create one.
FMOD_RESULT CheckReadArguments(const GroupImpl* group, const float* array, int count, int channel)
{
    if (array == nullptr || !IsPowerOfTwoCount(count) || channel < 0 ||
        channel >= (group->history != nullptr ? group->historyChannels : group->system->OutputChannels()))
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK;
}
}  // namespace

// Accepts 64, 128 and so on up to 8192. A power of two has a single bit set, so 128 & 127 is 0,
// while 96 & 95 leaves 64 and is refused.
bool IsPowerOfTwoCount(int count) { return count >= 64 && count <= 8192 && (count & (count - 1)) == 0; }

// Builds a group whose chain is just its own unit, so head and own start out equal. The caller
// still has to attach it to a parent and enter it in system->groups. Returns null, with nothing
// left allocated, when memory runs out.
GroupImpl* CreateGroup(SystemImpl* system, const char* name, bool isMaster)
{
    GroupImpl* group = New<GroupImpl>(FMOD_MEMORY_NORMAL);
    if (group == nullptr)
        return nullptr;
    group->system = system;
    group->isMaster = isMaster;
    if (name != nullptr)
        std::strncpy(group->name, name, sizeof(group->name) - 1);
    FMOD_DSP_DESCRIPTION description = {};
    std::strncpy(description.name, "ChannelGroup", sizeof(description.name) - 1);
    group->own = New<Unit>(FMOD_MEMORY_NORMAL, system, kUnitGroup, description);
    if (group->own == nullptr)
    {
        Delete(group, FMOD_MEMORY_NORMAL);
        return nullptr;
    }
    group->own->chainGroup = group;
    group->head = group->own;
    return group;
}

// Frees the group, its own unit and its history. Children, voices and the entry in system->groups
// are not handled here, so release deals with them first.
void DestroyGroup(GroupImpl* group)
{
    // The added units leave the group; their owners release them.
    Unit* unit = group->head;
    while (unit != nullptr && unit != group->own && unit->chainGroup == group)
    {
        // The next unit down the chain has to be fetched before DisconnectAllOf, which removes the
        // connection it is reached through.
        Unit* next = unit->inputs.Count() > 0 ? unit->inputs[0]->input : nullptr;
        unit->chainGroup = nullptr;
        DisconnectAllOf(unit, true, true);
        unit = next;
    }
    group->head = group->own;
    DisconnectAllOf(group->own, true, true);
    Delete(group->own, FMOD_MEMORY_NORMAL);
    Free(group->history, FMOD_MEMORY_DSP_OUTPUTBUFFER, __FILE__);
    Delete(group, FMOD_MEMORY_NORMAL);
}
}  // namespace audiokit

using namespace audiokit;

namespace FMOD
{
FMOD_RESULT ChannelGroup::release()
{
    AUDIOKIT_CALL("ChannelGroup::release");
    GroupImpl* group = Impl(this);
    if (group->isMaster)
        return FMOD_ERR_BADCOMMAND;
    // Kept in a local because the lock belongs to the system and is released after the group has
    // been deleted.
    SystemImpl* system = group->system;
    MutexLock lock(system->mixLock);
    // Chosen before DetachFromParent clears the parent pointer.
    GroupImpl* heir = group->parent != nullptr ? group->parent : system->master;
    DetachFromParent(group);
    // Each DetachFromParent takes the child off this list, which is what ends the loop. Taking the
    // last child first means the heir receives them in reverse order.
    while (group->children.Count() > 0)
    {
        GroupImpl* child = group->children[group->children.Count() - 1];
        DetachFromParent(child);
        AttachToParent(child, heir);
    }
    MoveGroupVoices(system, group, heir);
    system->groups.Remove(group);
    DestroyGroup(group);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getSystemObject(System** system)
{
    AUDIOKIT_CALL("ChannelGroup::getSystemObject");
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    AUDIOKIT_CALL("ChannelGroup::setVolume");
    // Refuses NaN and infinities only; negative values and values above 1 are accepted.
    if (!std::isfinite(volume))
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* group = Impl(this);
    MutexLock lock(group->system->mixLock);
    group->volume = volume;
    // Only connections to the feed target carry the group's volume; other outputs of the head keep
    // their own mix. For a group without a target the stored value is applied when AttachToParent
    // connects it.
    Unit* target = FeedTarget(group);
    for (int i = 0; i < group->head->outputs.Count(); ++i)
        if (group->head->outputs[i]->output == target)
            group->head->outputs[i]->mix = volume;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getVolume(float* volume)
{
    AUDIOKIT_CALL("ChannelGroup::getVolume");
    if (volume == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* group = Impl(this);
    MutexLock lock(group->system->mixLock);
    *volume = group->volume;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getName(char* name, int namelen)
{
    AUDIOKIT_CALL("ChannelGroup::getName");
    if (name == nullptr || namelen <= 0)
        return FMOD_ERR_INVALID_PARAM;
    // Copies at most namelen - 1 characters and leaves the last byte for the terminator: a namelen
    // of 5 gives four characters, and 1 gives an empty string.
    std::strncpy(name, Impl(this)->name, static_cast<size_t>(namelen) - 1);
    name[namelen - 1] = '\0';
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* child)
{
    AUDIOKIT_CALL("ChannelGroup::addGroup");
    if (child == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* group = Impl(this);
    GroupImpl* moved = Impl(child);
    if (moved->system != group->system || moved->isMaster)
        return FMOD_ERR_INVALID_PARAM;
    MutexLock lock(group->system->mixLock);
    // A group cannot hold itself or one of its parents.
    if (IsAncestorOrSelf(moved, group))
        return FMOD_ERR_INVALID_PARAM;
    if (moved->parent == group)
        return FMOD_OK;
    // Must come before AttachToParent, which does not remove the group from its former parent's
    // list.
    DetachFromParent(moved);
    return AttachToParent(moved, group);
}

FMOD_RESULT ChannelGroup::getNumGroups(int* numgroups)
{
    AUDIOKIT_CALL("ChannelGroup::getNumGroups");
    if (numgroups == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* group = Impl(this);
    MutexLock lock(group->system->mixLock);
    *numgroups = group->children.Count();
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getGroup(int index, ChannelGroup** child)
{
    AUDIOKIT_CALL("ChannelGroup::getGroup");
    if (child == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* group = Impl(this);
    MutexLock lock(group->system->mixLock);
    if (index < 0 || index >= group->children.Count())
    {
        *child = nullptr;
        return FMOD_ERR_INVALID_PARAM;
    }
    *child = group->children[index];
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getParentGroup(ChannelGroup** parent)
{
    AUDIOKIT_CALL("ChannelGroup::getParentGroup");
    if (parent == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* group = Impl(this);
    MutexLock lock(group->system->mixLock);
    *parent = group->parent;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    AUDIOKIT_CALL("ChannelGroup::addDSP");
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* group = Impl(this);
    Unit* unit = Impl(dsp);
    // Only user units can be added, which keeps a group's own unit out of another group's chain.
    if (unit->kind != kUnitUser || unit->system != group->system)
        return FMOD_ERR_INVALID_PARAM;
    MutexLock lock(group->system->mixLock);
    if (unit->releasePending)
        return FMOD_ERR_INVALID_HANDLE;
    if (group->head == unit)
        return FMOD_OK;
    // The unit first leaves wherever it was.
    RemoveUnit(unit);
    // Read after RemoveUnit, since the unit may have been part of this same chain.
    Unit* previous = group->head;
    // The old head's outputs (the feed to the parent, with the group's
    // volume, and any other) move to the new head.
    while (previous->outputs.Count() > 0)
    {
        // The new connection is made first because it takes its target and mix from the old one.
        // Always taking index 0 works as DisconnectUnits shortens the list.
        Connection* out = previous->outputs[0];
        ConnectUnits(out->output, unit, out->mix, nullptr);
        DisconnectUnits(out);
    }
    Connection* made = nullptr;
    // Joined at 1.0 so that the volume acts once, on the feed to the parent. Adding A and then B
    // to an empty chain gives own into A, A into B, and B into the parent at the group's volume.
    const FMOD_RESULT result = ConnectUnits(unit, previous, 1.0f, &made);
    group->head = unit;
    unit->chainGroup = group;
    if (connection != nullptr)
        *connection = result == FMOD_OK ? made : nullptr;
    return result;
}

FMOD_RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    AUDIOKIT_CALL("ChannelGroup::getDSPHead");
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* group = Impl(this);
    MutexLock lock(group->system->mixLock);
    *dsp = group->head;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getWaveData(float* wavearray, int numvalues, int channeloffset)
{
    AUDIOKIT_CALL("ChannelGroup::getWaveData");
    GroupImpl* group = Impl(this);
    MutexLock lock(group->system->mixLock);
    // Checked under the lock, because the channel limit depends on whether a history exists.
    const FMOD_RESULT checked = CheckReadArguments(group, wavearray, numvalues, channeloffset);
    if (checked != FMOD_OK)
        return checked;
    return ReadHistory(group, numvalues, channeloffset, wavearray) ? FMOD_OK : FMOD_ERR_MEMORY;
}

FMOD_RESULT ChannelGroup::getSpectrum(float* spectrumarray, int numvalues, int channeloffset,
                                      FMOD_DSP_FFT_WINDOW windowtype)
{
    AUDIOKIT_CALL("ChannelGroup::getSpectrum");
    // The cast to int lets the lower bound work even if the enum's underlying type is unsigned.
    if (static_cast<int>(windowtype) < 0 || windowtype >= FMOD_DSP_FFT_WINDOW_MAX)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* group = Impl(this);
    float* samples = nullptr;
    {
        MutexLock lock(group->system->mixLock);
        const FMOD_RESULT checked = CheckReadArguments(group, spectrumarray, numvalues, channeloffset);
        if (checked != FMOD_OK)
            return checked;
        // The frames are copied out under the lock so that ComputeSpectrum can run after it is
        // released, without holding up other users of mixLock.
        samples = static_cast<float*>(Allocate(sizeof(float) * numvalues, FMOD_MEMORY_NORMAL, __FILE__));
        if (samples == nullptr)
            return FMOD_ERR_MEMORY;
        if (!ReadHistory(group, numvalues, channeloffset, samples))
        {
            Free(samples, FMOD_MEMORY_NORMAL, __FILE__);
            return FMOD_ERR_MEMORY;
        }
    }
    ComputeSpectrum(samples, numvalues, windowtype, spectrumarray);
    Free(samples, FMOD_MEMORY_NORMAL, __FILE__);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setUserData(void* userdata)
{
    AUDIOKIT_CALL("ChannelGroup::setUserData");
    GroupImpl* group = Impl(this);
    MutexLock lock(group->system->mixLock);
    group->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getUserData(void** userdata)
{
    AUDIOKIT_CALL("ChannelGroup::getUserData");
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* group = Impl(this);
    MutexLock lock(group->system->mixLock);
    *userdata = group->userData;
    return FMOD_OK;
}
}  // namespace FMOD
