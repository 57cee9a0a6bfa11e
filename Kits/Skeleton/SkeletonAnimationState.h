// The animation state of one skeleton: tracks, each with its current entry
// and a queue of entries that follow it; mixes between animations; and the
// callbacks of what happened, kept as pending records and delivered by
// Deliver in the order they happened.
//
// SetAnimation replaces what plays on a track and clears its queue; the
// entry it replaces ends (at once, or when the mix to the new one is over).
// AddAnimation queues after the track's last entry; a delay of 0 or less
// means "when the previous entry ends" (a looping one: at the end of the loop
// it is in), a positive delay counts from the previous entry's start; on an
// empty track the entry starts at once. A queued entry takes over in the
// first update that begins at or after its start, so the completion of the
// entry before it is reported while that entry is still current with the
// queued one as its next. A non-looping entry with nothing queued stays
// current, holding its last pose.
//
// Per update and track, in order: the queued entry's take-over (End of the
// entry it replaces unless mixing, Start of the new one), then the current
// entry's event keys passed in time, with Complete (loop count) where it
// passes its end (every loop of a looping entry, once for a non-looping one;
// at most one per update), then the End of an entry whose mix out is over.
// Plain C++; one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kits/Skeleton/SkeletonPose.h"

namespace skel
{
struct TrackEntry
{
    uint32_t serial = 0;
    int32_t animation = 0;
    bool loop = false;
    float delay = 0.0f;   // queued entries: the start, counted from the previous entry's start
    float time = 0.0f;    // since the entry started
    bool fresh = true;    // not updated yet: keys at its very start still fire
    int32_t loops = 0;    // completed loops reported
    float mixTime = 0.0f, mixDuration = 0.0f;
    std::unique_ptr<TrackEntry> next;
    std::unique_ptr<TrackEntry> mixingFrom;
};

enum class StateEventKind : uint8_t
{
    Start,
    End,
    Complete,
    Event,
};

struct StateEvent
{
    StateEventKind kind = StateEventKind::Start;
    int32_t track = 0;
    uint32_t entry = 0;    // serial of the entry it is about
    int32_t animation = 0;
    int32_t loopCount = 0; // Complete
    const EventKey* key = nullptr; // Event: the key (its definition in the data)
};

class SkeletonAnimationState
{
public:
    explicit SkeletonAnimationState(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& Data() const { return *m_Data; }

    // Track indices from 0 to kMaxTracks - 1 and animation indices of the
    // data; others are refused (null) by the callers' checks.
    static bool IsTrackIndex(int32_t track) { return track >= 0 && track < static_cast<int32_t>(kMaxTracks); }
    TrackEntry* SetAnimation(int32_t track, int32_t animation, bool loop);
    TrackEntry* AddAnimation(int32_t track, int32_t animation, bool loop, float delay);
    TrackEntry* GetCurrent(int32_t track) const;
    // The entry with the serial among the current entries, their queues and
    // what they mix from; null once it is gone.
    TrackEntry* FindEntry(uint32_t serial) const;
    void SetMix(int32_t from, int32_t to, float duration);
    float GetMix(int32_t from, int32_t to) const;
    void ClearTracks();

    void Update(float delta);
    void Apply(SkeletonPose& pose) const;

    // Hands the pending records to the handler in order. Each round takes a
    // copy of the list, so records that handlers cause are delivered after
    // it, in the same call; a call made while delivering leaves the records
    // to the delivery already running.
    bool HasPending() const { return !m_Pending.empty(); }
    void Deliver(const std::function<void(const StateEvent&)>& handler);

private:
    TrackEntry* NewEntry(int32_t animation, bool loop);
    void EndEntry(int32_t track, TrackEntry& entry);
    void Push(StateEventKind kind, int32_t track, const TrackEntry& entry, int32_t loopCount = 0, const EventKey* key = nullptr);
    void Advance(int32_t track, TrackEntry& entry, float delta);
    void FireKeys(int32_t track, const TrackEntry& entry, float from, float to, bool includeFrom);
    float Duration(const TrackEntry& entry) const;
    float AnimationTime(const TrackEntry& entry) const;

    std::shared_ptr<const SkeletonData> m_Data;
    std::vector<std::unique_ptr<TrackEntry>> m_Tracks;
    std::map<std::pair<int32_t, int32_t>, float> m_Mixes;
    std::vector<StateEvent> m_Pending;
    uint32_t m_NextSerial = 1;
    bool m_Delivering = false;
};
}  // namespace skel
