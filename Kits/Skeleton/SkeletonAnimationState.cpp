/*
 * Plays animations on a fixed set of tracks and records what happens instead of calling back at
 * once. Each track slot owns its current entry, which in turn owns the queue behind it (next) and
 * the entry it fades from (mixingFrom). SetAnimation, AddAnimation and ClearTracks edit these
 * chains, Update moves time on and brings queued entries in, and Apply turns the entry times into
 * a pose without changing the state. Records gather in m_Pending until Deliver hands them out, so
 * handlers can change tracks without disturbing a running update.
 */
#include "Kits/Skeleton/SkeletonAnimationState.h"

#include <algorithm>
#include <cmath>

namespace skel
{
SkeletonAnimationState::SkeletonAnimationState(std::shared_ptr<const SkeletonData> data) : m_Data(std::move(data))
{
    // Every slot exists from the start and an empty track is a null pointer, so an index that
    // passes IsTrackIndex needs no size check.
    m_Tracks.resize(kMaxTracks);
}

TrackEntry* SkeletonAnimationState::NewEntry(int32_t animation, bool loop)
{
    TrackEntry* entry = new TrackEntry();
    // Records carry this number instead of a pointer, because an entry may be destroyed before its
    // End record is delivered.
    entry->serial = m_NextSerial++;
    entry->animation = animation;
    entry->loop = loop;
    return entry;
}

void SkeletonAnimationState::Push(StateEventKind kind, int32_t track, const TrackEntry& entry, int32_t loopCount,
                                  const EventKey* key)
{
    StateEvent event;
    event.kind = kind;
    event.track = track;
    event.entry = entry.serial;
    event.animation = entry.animation;
    event.loopCount = loopCount;
    event.key = key;
    m_Pending.push_back(event);
}

// An entry that stops playing, with whatever it was still mixing from.
void SkeletonAnimationState::EndEntry(int32_t track, TrackEntry& entry)
{
    // Goes down to the oldest entry first, so End records come out oldest to newest. The entry
    // itself is left for the caller to destroy.
    if (entry.mixingFrom != nullptr)
    {
        EndEntry(track, *entry.mixingFrom);
        entry.mixingFrom.reset();
    }
    Push(StateEventKind::End, track, entry);
}

float SkeletonAnimationState::Duration(const TrackEntry& entry) const
{
    return m_Data->animations[entry.animation].duration;
}

TrackEntry* SkeletonAnimationState::SetAnimation(int32_t track, int32_t animation, bool loop)
{
    // Duration, FireKeys and Apply index the animations without a check, so a bad index has to be
    // stopped here.
    if (!IsTrackIndex(track) || animation < 0 || animation >= static_cast<int32_t>(m_Data->animations.size()))
        return nullptr;
    std::unique_ptr<TrackEntry> entry(NewEntry(animation, loop));
    std::unique_ptr<TrackEntry> old = std::move(m_Tracks[track]);
    if (old != nullptr)
    {
        old->next.reset(); // queued entries never started: they are dropped
        const float mix = GetMix(old->animation, animation);
        if (mix > 0.0f)
        {
            // One fade is kept at a time: if A is still fading into B when C arrives, A ends here
            // and C fades from B alone.
            if (old->mixingFrom != nullptr)
            {
                EndEntry(track, *old->mixingFrom);
                old->mixingFrom.reset();
            }
            entry->mixDuration = mix;
            entry->mixingFrom = std::move(old);
        }
        else
            EndEntry(track, *old);
    }
    // Taken before the move, which leaves entry null. Any End record is already in the list, so
    // Start follows it.
    TrackEntry* started = entry.get();
    m_Tracks[track] = std::move(entry);
    Push(StateEventKind::Start, track, *started);
    return started;
}

TrackEntry* SkeletonAnimationState::AddAnimation(int32_t track, int32_t animation, bool loop, float delay)
{
    if (!IsTrackIndex(track) || animation < 0 || animation >= static_cast<int32_t>(m_Data->animations.size()))
        return nullptr;
    TrackEntry* last = m_Tracks[track].get();
    if (last == nullptr)
        return SetAnimation(track, animation, loop);
    while (last->next != nullptr)
        last = last->next.get();
    TrackEntry* entry = NewEntry(animation, loop);
    // Written as a negation so that a NaN delay also takes this branch.
    if (!(delay > 0.0f))
    {
        // At the end of the previous entry (of the loop it is in when it
        // already plays), less the mix into this one.
        const float duration = Duration(*last);
        float end = duration;
        // A 0.5 s loop at time 1.3 is in its third pass: floor(2.6) + 1 = 3, so it ends at 1.5.
        if (last->loop && last == m_Tracks[track].get() && duration > 0.0f)
            end = duration * (std::floor(last->time / duration) + 1.0f);
        // With a mix of 0.2 that end of 1.5 becomes a delay of 1.3. The max covers a mix longer
        // than the animation.
        delay = std::max(0.0f, end - GetMix(last->animation, animation));
    }
    entry->delay = delay;
    last->next.reset(entry);
    return entry;
}

TrackEntry* SkeletonAnimationState::GetCurrent(int32_t track) const
{
    return IsTrackIndex(track) ? m_Tracks[track].get() : nullptr;
}

TrackEntry* SkeletonAnimationState::FindEntry(uint32_t serial) const
{
    for (const std::unique_ptr<TrackEntry>& current : m_Tracks)
    {
        for (TrackEntry* entry = current.get(); entry != nullptr; entry = entry->next.get())
            if (entry->serial == serial)
                return entry;
        // mixingFrom is set only when an entry becomes current, so queued entries have none to
        // search.
        if (current != nullptr)
            for (TrackEntry* from = current->mixingFrom.get(); from != nullptr; from = from->mixingFrom.get())
                if (from->serial == serial)
                    return from;
    }
    return nullptr;
}

void SkeletonAnimationState::SetMix(int32_t from, int32_t to, float duration)
{
    // Mixes have a direction: a to b says nothing about b to a. Negative and NaN durations are
    // stored as 0, which means a hard cut, as does a pair that was never set.
    m_Mixes[std::make_pair(from, to)] = duration > 0.0f ? duration : 0.0f;
}

float SkeletonAnimationState::GetMix(int32_t from, int32_t to) const
{
    const auto found = m_Mixes.find(std::make_pair(from, to));
    return found != m_Mixes.end() ? found->second : 0.0f;
}

void SkeletonAnimationState::ClearTracks()
{
    for (size_t track = 0; track < m_Tracks.size(); ++track)
        if (m_Tracks[track] != nullptr)
        {
            EndEntry(static_cast<int32_t>(track), *m_Tracks[track]);
            m_Tracks[track].reset();
        }
}

void SkeletonAnimationState::FireKeys(int32_t track, const TrackEntry& entry, float from, float to, bool includeFrom)
{
    // The range excludes from and includes to, so a key on the border of two updates fires once: a
    // key at 0.25 fires in 0.2 to 0.25 and not again in 0.25 to 0.3. includeFrom closes the lower
    // end for a first update or a new loop.
    for (const EventKey& key : m_Data->animations[entry.animation].events)
    {
        // Stopping here relies on the events being sorted by time.
        if (key.time > to)
            break;
        if (key.time > from || (includeFrom && key.time >= from))
            Push(StateEventKind::Event, track, entry, 0, &key);
    }
}

void SkeletonAnimationState::Advance(int32_t track, TrackEntry& entry, float delta)
{
    const float before = entry.time;
    const bool fresh = entry.fresh;
    entry.fresh = false;
    entry.time = before + delta;
    const float after = entry.time;
    const float duration = Duration(entry);
    // Kept apart because the loop arithmetic below divides by the duration. Keys at 0 fire on the
    // first update only; a looping entry completes on every update, a non-looping one once.
    if (duration <= 0.0f)
    {
        FireKeys(track, entry, 0.0f, 0.0f, fresh);
        if (entry.loop || fresh)
            Push(StateEventKind::Complete, track, entry, ++entry.loops);
        return;
    }
    if (!entry.loop)
    {
        FireKeys(track, entry, before, after, fresh);
        // Only the update that crosses the end completes: with a duration of 1, 0.9 to 1.1 does
        // and 1.1 to 1.3 does not. Time runs on past the end, since queued delays are compared
        // with it.
        if (before < duration && after >= duration)
            Push(StateEventKind::Complete, track, entry, ++entry.loops);
        return;
    }
    // With a duration of 1, a step from 0.9 to 2.3 goes from loop 0 to loop 2: keys after 0.9 up
    // to 1 fire, one Complete reports 2, then keys from 0 to 0.3 fire. Keys of the loop skipped in
    // between do not.
    const float loopsBefore = std::floor(before / duration), loopsAfter = std::floor(after / duration);
    const float localBefore = before - loopsBefore * duration, localAfter = after - loopsAfter * duration;
    if (loopsAfter == loopsBefore)
    {
        FireKeys(track, entry, localBefore, localAfter, fresh);
        return;
    }
    FireKeys(track, entry, localBefore, duration, fresh);
    // The cap is the largest float below 2^31, which keeps the cast within int32_t.
    entry.loops = static_cast<int32_t>(std::min(loopsAfter, 2147483520.0f));
    Push(StateEventKind::Complete, track, entry, entry.loops);
    FireKeys(track, entry, 0.0f, localAfter, true);
}

void SkeletonAnimationState::Update(float delta)
{
    // Negative, NaN and infinite steps count as 0; the update still runs, so a queued entry that
    // is due can take over.
    if (!(delta >= 0.0f) || !std::isfinite(delta))
        delta = 0.0f;
    for (size_t t = 0; t < m_Tracks.size(); ++t)
    {
        const int32_t track = static_cast<int32_t>(t);
        if (m_Tracks[t] == nullptr)
            continue;
        TrackEntry* current = m_Tracks[t].get();
        // The queued entry takes over once its start has been reached.
        if (current->next != nullptr && current->time >= current->next->delay)
        {
            // Detached first, because the old entry owns its queue and would destroy next along
            // with itself.
            std::unique_ptr<TrackEntry> next = std::move(current->next);
            // With a delay of 1.0 and the old entry at 1.1, an update of 0.25 puts the new entry
            // at 0.35.
            const float overshoot = current->time - next->delay;
            const float mix = GetMix(current->animation, next->animation);
            std::unique_ptr<TrackEntry> old = std::move(m_Tracks[t]);
            if (mix > 0.0f)
            {
                if (old->mixingFrom != nullptr)
                {
                    EndEntry(track, *old->mixingFrom);
                    old->mixingFrom.reset();
                }
                next->mixDuration = mix;
                next->mixingFrom = std::move(old);
            }
            else
                EndEntry(track, *old);
            m_Tracks[t] = std::move(next);
            current = m_Tracks[t].get();
            Push(StateEventKind::Start, track, *current);
            // From its start, so that keys at its very start still fire.
            delta += overshoot;
        }
        Advance(track, *current, delta);
        if (current->mixingFrom != nullptr)
        {
            // The outgoing entry's time moves without Advance, so it fires no keys and no Complete
            // while it fades.
            current->mixingFrom->time += delta;
            current->mixTime += delta;
            if (current->mixTime >= current->mixDuration)
            {
                EndEntry(track, *current->mixingFrom);
                current->mixingFrom.reset();
            }
        }
    }
}

float SkeletonAnimationState::AnimationTime(const TrackEntry& entry) const
{
    const float duration = Duration(entry);
    if (duration <= 0.0f)
        return 0.0f;
    // At time 2.3 a 1 s loop is sampled at 0.3, while a non-looping entry stays at its last
    // moment.
    if (entry.loop)
        return entry.time - std::floor(entry.time / duration) * duration;
    return std::min(entry.time, duration);
}

void SkeletonAnimationState::Apply(SkeletonPose& pose) const
{
    pose.SetToSetupPose();
    for (const std::unique_ptr<TrackEntry>& current : m_Tracks)
    {
        if (current == nullptr)
            continue;
        float alpha = 1.0f;
        if (const TrackEntry* from = current->mixingFrom.get())
        {
            // The outgoing animation goes on in full, then the new one over it by its share of the
            // mix: 0.25 s into a 0.5 s mix gives 0.5, so rotations of 10 and 30 blend to 20.
            pose.ApplyAnimation(m_Data->animations[from->animation], AnimationTime(*from), 1.0f);
            alpha = current->mixDuration > 0.0f ? std::min(1.0f, current->mixTime / current->mixDuration) : 1.0f;
        }
        pose.ApplyAnimation(m_Data->animations[current->animation], AnimationTime(*current), alpha);
    }
}

void SkeletonAnimationState::Deliver(const std::function<void(const StateEvent&)>& handler)
{
    if (m_Delivering)
        return;
    // Clears the flag even when a handler throws; left set, it would make each later Deliver
    // return at once.
    struct DeliveringScope
    {
        bool& flag;
        ~DeliveringScope() { flag = false; }
    } scope{m_Delivering};
    m_Delivering = true;
    while (!m_Pending.empty())
    {
        std::vector<StateEvent> round;
        // Handlers may push new records, which could move the list's storage under the loop if it
        // ran over m_Pending itself.
        round.swap(m_Pending);
        for (const StateEvent& event : round)
            handler(event);
    }
}
}  // namespace skel
