// Channels: one voice slot per channel init allowed. A channel handle is
// the slot's index, the system's place among the live systems and the
// slot's generation packed into the pointer value, so a handle to a channel
// that ended answers FMOD_ERR_INVALID_HANDLE instead of reaching its
// successor. Voices are mixed by their group's own unit, at a 32.32
// fixed-point position with linear interpolation; delays are compared with
// the DSP clock frame by frame. Beyond the software channels the least
// important voices (highest priority value, then quietest, then newest) go
// virtual: their position advances but they are not mixed.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Kits/Audio/AudioKitPrivate.h"

namespace audiokit
{
namespace
{
// Plays sounds and DSP units through a fixed pool of voices per system and mixes them into their
// groups' buffers. The public play calls claim a slot and hand out a packed handle; later channel
// calls decode it, check its generation and work on the voice under the system's mix lock. Mixing
// reads the voices block by block and only marks one as ended, so its slot stays taken until the
// update pass runs the END callback and frees it. That pass also refreshes distance gains and
// Doppler, then ranks the voices, since the ranking depends on those gains. The pool must exist
// before anything plays, and the handle slot outlives it so that old handles can still be refused.
constexpr int kHandleSystems = 16;
// Twelve bits name slots 0 to 4095 and four more name systems 0 to 15. The channel calls at the
// end of the file decode with the literal shifts and masks 12, 15 and 0xFFF, so both widths must
// change together with those.
constexpr unsigned kIndexBits = 12;
constexpr unsigned kSystemBits = 4;
// Entries are claimed by compare-and-swap in CreateVoices and cleared in ReleaseHandleSlot. They
// are atomic because a channel call reads one before it knows which mix lock to take.
std::atomic<SystemImpl*> gHandleSystems[kHandleSystems];

// One slot's whole playing state. StartVoice resets it by assigning a fresh Voice, so a new field
// needs a default here that suits a voice just started. Voices started by playSound have a sound
// and no unit, those by playDSP the reverse.
struct Voice
{
    // Names the current use of the slot. EndVoiceSlot raises it, which makes handles to the
    // finished voice stale at once.
    uint64_t generation = 1;
    // Stays true after the voice has ended, until FinishVoice or a new start in the same slot
    // releases it.
    bool inUse = false;
    bool ended = false;        // ran out naturally or hit its end delay; reported by update()
    bool stopping = false;     // inside stop(): no longer mixed
    SoundImpl* sound = nullptr;
    Unit* dsp = nullptr;
    GroupImpl* group = nullptr;
    // The high 32 bits are the frame index and the low 32 bits the fraction: frame 1.5 is
    // 0x180000000.
    uint64_t position = 0;     // frames, 32.32 fixed point
    uint64_t sequence = 0;     // start order
    FMOD_MODE mode = 0;
    // Repeats still to come: -1 loops without end, 0 plays straight through, and a positive count
    // is lowered by Advance at each wrap.
    int loopCount = -1;
    float frequency = 44100.0f;
    float volume = 1.0f;
    float pan = 0.0f;
    // Lower is more important; setPriority admits 0 to 256.
    int priority = 128;
    bool paused = false;
    bool mute = false;
    uint64_t delay[FMOD_DELAYTYPE_MAX] = {};
    // Tells whether the delay entry of the same type counts, as a clock value alone cannot say
    // "not set".
    bool hasDelay[FMOD_DELAYTYPE_MAX] = {};
    FMOD_VECTOR pos3D = {};
    FMOD_VECTOR vel3D = {};
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    float dopplerLevel = 1.0f;
    float panLevel = 1.0f;
    float spread = 0.0f;
    float distanceGain = 1.0f;  // from the rolloff callback (update) or the kit's rolloff
    // True while distanceGain holds a callback's answer; otherwise the kit's rolloff is worked out
    // afresh at each use.
    bool callbackGain = false;
    float dopplerPitch = 1.0f;
    FMOD_REVERB_CHANNELPROPERTIES reverb = {};
    bool isVirtual = false;
    // The virtual state the channel callback was last told of. UpdateVoices compares it with
    // isVirtual, so several flips between two updates give at most one report.
    bool reportedVirtual = false;
    FMOD_CHANNEL_CALLBACK callback = nullptr;
    void* userData = nullptr;
};
}  // namespace

// The slots of one system, reached through its voices pointer. It is published and withdrawn under
// the mix lock, and a null pointer there means that the system has no channels.
struct VoicePool
{
    Voice* slots = nullptr;
    int count = 0;
    // Gives each started voice a larger number than the one before, which settles ties in
    // ChooseVirtual in favour of the older voice.
    uint64_t nextSequence = 1;
};

namespace
{
// From the lowest bit up: slot index, system place, generation. Index 5 in system place 2 with
// generation 3 gives 3 * 65536 + 2 * 4096 + 5, or 0x32005. The system must hold a handle slot,
// because a negative one would spill over the other parts.
FMOD::Channel* MakeHandle(const SystemImpl* system, int index, uint64_t generation)
{
    const uintptr_t value = (static_cast<uintptr_t>(generation) << (kIndexBits + kSystemBits)) |
                            (static_cast<uintptr_t>(system->handleSlot) << kIndexBits) |
                            static_cast<uintptr_t>(index);
    return reinterpret_cast<FMOD::Channel*>(value);
}

// The live voice a handle names (its system's mix lock is taken by the
// caller through the returned system), else null.
Voice* Resolve(const FMOD::Channel* handle, SystemImpl** systemOut, int* indexOut = nullptr)
{
    // The value is only taken apart, not followed as a pointer, so any bit pattern can be examined
    // here.
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    const int index = static_cast<int>(value & ((1u << kIndexBits) - 1));
    const int slot = static_cast<int>((value >> kIndexBits) & ((1u << kSystemBits) - 1));
    const uint64_t generation = static_cast<uint64_t>(value >> (kIndexBits + kSystemBits));
    SystemImpl* system = gHandleSystems[slot].load();
    // Twelve bits can name more slots than the pool has, so the index is checked before the slot
    // is read.
    if (system == nullptr || system->voices == nullptr || index >= system->voices->count)
        return nullptr;
    Voice* voice = &system->voices->slots[index];
    // A free slot and a slot that has since been given to another voice both fail here. The output
    // arguments are left untouched in that case.
    if (!voice->inUse || voice->generation != generation)
        return nullptr;
    *systemOut = system;
    if (indexOut != nullptr)
        *indexOut = index;
    return voice;
}

// Guards the vectors given to set3DAttributes: a NaN would otherwise pass through the distance
// into gain, pan and the voice ranking.
bool IsFinite(const FMOD_VECTOR& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float Length(const FMOD_VECTOR& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

FMOD_VECTOR Sub(const FMOD_VECTOR& a, const FMOD_VECTOR& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

float Dot(const FMOD_VECTOR& a, const FMOD_VECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool Is3D(const Voice& v) { return (v.mode & FMOD_3D) != 0; }

// Distance to the first listener, the only one this code uses. Its vectors are read as position at
// 0, velocity at 1, forward at 2 and up at 3.
float DistanceTo(const SystemImpl* system, const Voice& v)
{
    return Length(Sub(v.pos3D, system->listener[0][0]));
}

// The kit's own rolloff: inverse distance beyond the minimum, scaled by the
// rolloff scale, held beyond the maximum; linear when the mode asks.
float KitRolloff(const SystemImpl* system, const Voice& v, float distance)
{
    // The tiny floor keeps the divisor above zero for a minimum distance of 0, which
    // set3DMinMaxDistance permits.
    const float minimum = std::max(v.minDistance, 1e-6f);
    const float maximum = std::max(v.maxDistance, minimum);
    // Inside the minimum the gain is full, and beyond the maximum it keeps the value reached
    // there. With minimum 1, scale 1 and distance 4 the inverse curve gives 1 / (1 + 3) = 0.25;
    // the linear one with maximum 11 and distance 6 gives 1 - 5 / 10 = 0.5.
    const float d = std::min(std::max(distance, minimum), maximum);
    if ((v.mode & FMOD_3D_LINEARROLLOFF) != 0)
        return maximum > minimum ? 1.0f - (d - minimum) / (maximum - minimum) : 1.0f;
    const float denominator = minimum + system->rolloffScale * (d - minimum);
    // A rolloff scale of 0 makes the denominator equal the minimum, so the gain is 1 at any
    // distance. The test covers a negative scale, which could bring the denominator to zero or
    // below.
    return denominator > 0.0f ? minimum / denominator : 1.0f;
}

// A 2D voice has no distance gain. A 3D one takes the callback's last answer when there is one,
// else the kit's own curve at the present distance.
float DistanceGain(const SystemImpl* system, const Voice& v)
{
    if (!Is3D(v))
        return 1.0f;
    const float gain = v.callbackGain ? v.distanceGain : KitRolloff(system, v, DistanceTo(system, v));
    // The pan level blends the 3D gain with the plain 2D one.
    const float level = std::min(std::max(v.panLevel, 0.0f), 1.0f);
    // With a 3D gain of 0.25 and a pan level of 0.5 this gives 1 - 0.75 * 0.5 = 0.625.
    return 1.0f + (gain - 1.0f) * level;
}

// The voice's own loudness without its group's. The mixer uses it as gain, ChooseVirtual as rank
// and getAudibility as answer, so a change here affects all three.
float Audibility(const SystemImpl* system, const Voice& v)
{
    // A muted voice is still advanced by the mixer, but ranks as the quietest within its priority.
    if (v.mute)
        return 0.0f;
    return v.volume * DistanceGain(system, v);
}

// Where the voice sits left to right: its 2D pan blended by the pan level
// with the 3D direction to the listener, narrowed by the spread.
float EffectivePan(const SystemImpl* system, const Voice& v)
{
    float pan = std::min(std::max(v.pan, -1.0f), 1.0f);
    if (!Is3D(v))
        return pan;
    const FMOD_VECTOR* l = system->listener[0];
    const FMOD_VECTOR forward = l[2];
    const FMOD_VECTOR up = l[3];
    // Right-hand side of a listener facing `forward` with `up` overhead.
    FMOD_VECTOR right = {up.y * forward.z - up.z * forward.y, up.z * forward.x - up.x * forward.z,
                         up.x * forward.y - up.y * forward.x};
    // With forward (0,0,1) and up (0,1,0) the right vector is (1,0,0), so a source at (1,0,1) from
    // the listener gets a 3D pan of about 0.71.
    const FMOD_VECTOR toSource = Sub(v.pos3D, l[0]);
    const float distance = Length(toSource);
    // Zero when forward and up are parallel or either is zero. Left and right then have no
    // meaning, and the 3D pan stays in the centre.
    const float rightLength = Length(right);
    float pan3D = 0.0f;
    if ((v.mode & FMOD_3D_HEADRELATIVE) != 0)
        pan3D = distance > 0.0f ? std::min(std::max(v.pos3D.x / distance, -1.0f), 1.0f) : 0.0f;
    else if (distance > 0.0f && rightLength > 0.0f)
        pan3D = std::min(std::max(Dot(toSource, right) / (distance * rightLength), -1.0f), 1.0f);
    const float spread = std::min(std::max(v.spread, 0.0f), 360.0f);
    // A spread of 0 keeps the full direction, 180 halves it, and 360 brings the source to the
    // centre.
    pan3D *= 1.0f - spread / 360.0f;
    const float level = std::min(std::max(v.panLevel, 0.0f), 1.0f);
    return pan + (pan3D - pan) * level;
}

// Tells whether the next loop end wraps. Both the mode and the remaining count must allow it, and
// a truncated sound does not loop. Normal and bidirectional loops wrap alike in Advance, back to
// the loop start.
bool Looping(const Voice& v)
{
    return (v.mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0 && v.loopCount != 0 &&
           (v.sound == nullptr || !v.sound->truncated);
}

// Source frames consumed per output frame, in 32.32 fixed point. A 22050 Hz voice on a 44100 Hz
// system has ratio 0.5 and step 2147483648. A frequency of 0 gives step 0, so the voice stands
// still and keeps sounding the same frame.
uint64_t Step(const SystemImpl* system, const Voice& v)
{
    const double ratio = static_cast<double>(std::max(v.frequency * v.dopplerPitch, 0.0f)) / system->Rate();
    return static_cast<uint64_t>(std::llround(ratio * 4294967296.0));
}

// Advances the voice's position by `step`, wrapping at its loop; false when
// a non-looping voice ran off its end.
bool Advance(Voice& v, uint64_t step)
{
    const SoundImpl* s = v.sound;
    v.position += step;
    // The sound's loopEnd is the last frame inside the loop, so one is added to get the first
    // frame beyond it.
    const uint64_t loopEnd = static_cast<uint64_t>(s->loopEnd) + 1;
    // A short loop can be passed more than once in a single step, hence the while. The last test
    // demands a loop of at least one frame; without it an empty loop would subtract nothing and
    // spin forever.
    while (Looping(v) && (v.position >> 32) >= loopEnd && loopEnd > s->loopStart)
    {
        // Subtracting the loop's length keeps the overshoot and the fraction. With a loop from 100
        // to 199, position 200.25 becomes 100.25.
        v.position -= (loopEnd - s->loopStart) << 32;
        if (v.loopCount > 0)
            --v.loopCount;
    }
    // Once the count has reached 0, Looping is false and the voice plays on past the loop end to
    // the end of the sound.
    return (v.position >> 32) < s->lengthFrames;
}

// One frame of a source channel at the voice's position, interpolated.
float SampleAt(const Voice& v, int channel)
{
    const SoundImpl* s = v.sound;
    const uint64_t index = v.position >> 32;
    const int channels = s->channels;
    // Samples are interleaved and 16 bits wide; the factor maps them to -1 up to just under 1.
    const float a = s->frames[index * channels + channel] * (1.0f / 32768.0f);
    // The cast keeps the low 32 bits, which are the fraction.
    const uint32_t fraction = static_cast<uint32_t>(v.position);
    if (fraction == 0)
        return a;
    uint64_t next = index + 1;
    // On the loop's last frame the neighbour is the loop's first, so interpolation leads smoothly
    // over the seam.
    if (Looping(v) && next > s->loopEnd)
        next = s->loopStart;
    // The last frame of the sound has no neighbour; its value is held rather than reading past the
    // data.
    if (next >= s->lengthFrames)
        return a;
    const float b = s->frames[next * channels + channel] * (1.0f / 32768.0f);
    // With a = 0.2, b = 0.6 and a fraction of a quarter the result is 0.3.
    return a + (b - a) * (static_cast<float>(fraction) * (1.0f / 4294967296.0f));
}

// Adds one source frame to what the buffer already holds, so the order of the voices does not
// matter beyond float rounding. The caller supplies gain and a pan from -1 to 1.
void AddFrame(float* out, int outChannels, const float* source, int sourceChannels, float gain, float pan)
{
    if (outChannels == 1)
    {
        float sum = 0.0f;
        for (int c = 0; c < sourceChannels; ++c)
            sum += source[c];
        // Mono output takes the average of the source channels, so a stereo source is no louder
        // than a mono one; pan has no effect.
        out[0] += sum * gain / static_cast<float>(sourceChannels);
        return;
    }
    if (sourceChannels == 1)
    {
        // Constant power: pan -1 all left, 0 both at 1/sqrt(2), 1 all right.
        const float angle = (pan + 1.0f) * 0.78539816339744831f;
        out[0] += source[0] * gain * std::cos(angle);
        out[1] += source[0] * gain * std::sin(angle);
        return;
    }
    // Sources with several channels are balanced rather than panned: only the side turned away
    // from is lowered. Pan 0.5 gives left 0.5 and right 1, and the centre leaves both at full
    // level.
    const float left = pan > 0.0f ? 1.0f - pan : 1.0f;
    const float right = pan < 0.0f ? 1.0f + pan : 1.0f;
    // Channels are matched by number. Those the output lacks are dropped, and pan touches only the
    // first two.
    for (int c = 0; c < std::min(sourceChannels, outChannels); ++c)
    {
        const float side = c == 0 ? left : (c == 1 ? right : 1.0f);
        out[c] += source[c] * gain * side;
    }
}

// Frees the slot without telling the callback; FinishVoice is the way that does. The mix lock must
// be held. The group's count is lowered here, so each start has to raise it once, and the
// remaining fields stay as they were until StartVoice resets them.
void EndVoiceSlot(SystemImpl* system, Voice& v)
{
    if (v.group != nullptr)
        --v.group->voiceCount;
    v.group = nullptr;
    v.inUse = false;
    v.sound = nullptr;
    v.dsp = nullptr;
    ++v.generation;
}

// Decides which voices are real: the software channel count of the most
// important ones. Mix lock held.
void ChooseVirtual(SystemImpl* system)
{
    VoicePool* pool = system->voices;
    if (pool == nullptr)
        return;
    // One entry for each slot the index bits can name, so a pool must not hold more than 4096
    // voices.
    Voice* order[4096];
    int live = 0;
    // Voices that have ended or are being stopped take up no software channel. Paused ones do
    // compete.
    for (int i = 0; i < pool->count; ++i)
        if (pool->slots[i].inUse && !pool->slots[i].ended && !pool->slots[i].stopping)
            order[live++] = &pool->slots[i];
    std::stable_sort(order, order + live, [system](const Voice* a, const Voice* b) {
        if (a->priority != b->priority)
            return a->priority < b->priority;
        const float audibleA = Audibility(system, *a);
        const float audibleB = Audibility(system, *b);
        if (audibleA != audibleB)
            return audibleA > audibleB;
        // Sequence numbers differ between voices, so the order is complete. A new voice that is
        // equal in priority and loudness does not push out an older one.
        return a->sequence < b->sequence;
    });
    // With 32 software channels, ranks 0 to 31 are real and rank 32 onward is virtual.
    for (int i = 0; i < live; ++i)
        order[i]->isVirtual = i >= system->softwareChannels;
}

// Claims a slot, fills it from the sound or for the unit, ranks the voices and returns a handle.
// Either sound or dsp is null. Displacing an earlier voice, by reuse or by index, ends it without
// an END callback.
FMOD_RESULT StartVoice(SystemImpl* system, FMOD_CHANNELINDEX channelid, SoundImpl* sound, Unit* dsp, bool paused,
                       FMOD::Channel** channel)
{
    if (!system->initialized.load() || system->voices == nullptr)
        return FMOD_ERR_UNINITIALIZED;
    MutexLock lock(system->mixLock);
    VoicePool* pool = system->voices;
    int index = -1;
    // Reuse works only for a live handle of this same system; a stale or foreign one falls through
    // to the search for a free slot.
    if (channelid == FMOD_CHANNEL_REUSE && channel != nullptr && *channel != nullptr)
    {
        SystemImpl* owner = nullptr;
        int reused = -1;
        Voice* old = Resolve(*channel, &owner, &reused);
        if (old != nullptr && owner == system)
        {
            old->stopping = true;
            // This raises the slot's generation, so the handle passed in goes stale and the caller
            // gets a new one for the same index.
            EndVoiceSlot(system, *old);
            index = reused;
        }
    }
    else if (channelid >= 0)
    {
        if (channelid >= pool->count)
            return FMOD_ERR_INVALID_PARAM;
        if (pool->slots[channelid].inUse)
        {
            pool->slots[channelid].stopping = true;
            EndVoiceSlot(system, pool->slots[channelid]);
        }
        index = channelid;
    }
    // The lowest free slot is taken. Voices that ended but were not yet handled by UpdateVoices
    // still hold theirs, so without regular updates a pool can run full of finished voices.
    if (index < 0)
        for (int i = 0; i < pool->count; ++i)
            if (!pool->slots[i].inUse)
            {
                index = i;
                break;
            }
    if (index < 0)
        return FMOD_ERR_CHANNEL_ALLOC;
    Voice& v = pool->slots[index];
    // Saved over the reset below, which would set it back to 1 and could make handles to earlier
    // voices in this slot valid again.
    const uint64_t generation = v.generation;
    v = Voice();
    v.generation = generation;
    v.inUse = true;
    v.sound = sound;
    v.dsp = dsp;
    // Every voice starts in the master group, and the count goes up with it to match the decrement
    // in EndVoiceSlot.
    v.group = system->master;
    ++v.group->voiceCount;
    v.sequence = pool->nextSequence++;
    v.paused = paused;
    if (sound != nullptr)
    {
        // The sound's defaults are copied, so the channel setters later change this voice alone.
        v.mode = sound->mode;
        v.loopCount = sound->loopCount;
        v.frequency = sound->frequency;
        v.volume = sound->volume;
        v.pan = sound->pan;
        v.priority = sound->priority;
    }
    else
    {
        // A unit's voice keeps mode 0, which makes it 2D and not looping.
        v.frequency = static_cast<float>(system->Rate());
    }
    // Ranking at once lets the next mixed block treat the newcomer, and any voice it displaces,
    // correctly.
    ChooseVirtual(system);
    // A voice that starts out virtual is not reported as a change; voices it displaced are
    // reported at the next update.
    v.reportedVirtual = v.isVirtual;
    if (channel != nullptr)
        *channel = MakeHandle(system, index, v.generation);
    return FMOD_OK;
}

// Runs the voice's END callback (the handle still valid inside it), then
// frees the slot unless the callback reused it.
void FinishVoice(SystemImpl* system, int index)
{
    // Each caller holds the mix lock here. The generation is noted first because the callback may
    // play into this very slot.
    Voice& v = system->voices->slots[index];
    const uint64_t generation = v.generation;
    FMOD::Channel* handle = MakeHandle(system, index, generation);
    const FMOD_CHANNEL_CALLBACK callback = v.callback;
    if (callback != nullptr)
        callback(reinterpret_cast<FMOD_CHANNEL*>(handle), FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    // If the callback closed the system or started another voice here, there is nothing left to
    // free: a restart raised the generation, and ending the slot now would cut off the new voice.
    if (system->voices != nullptr && v.inUse && v.generation == generation)
        EndVoiceSlot(system, v);
}
}  // namespace

FMOD_RESULT CreateVoices(SystemImpl* system, int count)
{
    // Any former pool goes first, and its voices end without END callbacks.
    DestroyVoices(system);
    // The place among the systems is kept from one init to the next. The compare-and-swap ensures
    // that two systems starting at once cannot take the same one; a seventeenth live system finds
    // none and gets FMOD_ERR_MEMORY.
    if (system->handleSlot < 0)
    {
        for (int i = 0; i < kHandleSystems; ++i)
        {
            SystemImpl* expected = nullptr;
            if (gHandleSystems[i].compare_exchange_strong(expected, system))
            {
                system->handleSlot = i;
                break;
            }
        }
        if (system->handleSlot < 0)
            return FMOD_ERR_MEMORY;
    }
    VoicePool* pool = New<VoicePool>(FMOD_MEMORY_NORMAL);
    if (pool == nullptr)
        return FMOD_ERR_MEMORY;
    // This is raw memory. The voices are constructed in place below, which is why DestroyVoices
    // runs their destructors by hand before freeing it.
    pool->slots = static_cast<Voice*>(Allocate(sizeof(Voice) * static_cast<size_t>(count), FMOD_MEMORY_NORMAL, __FILE__));
    if (pool->slots == nullptr)
    {
        Delete(pool, FMOD_MEMORY_NORMAL);
        return FMOD_ERR_MEMORY;
    }
    // Generations never repeat across pools, so a handle from before a
    // close stays stale after the next init.
    static std::atomic<uint64_t> generations{1};
    for (int i = 0; i < count; ++i)
    {
        new (&pool->slots[i]) Voice();
        pool->slots[i].generation = generations.fetch_add(1);
    }
    pool->count = count;
    // The pool is complete before it is published, so the lock is held only for the pointer. On
    // the failures above the pointer remains null and play calls answer FMOD_ERR_UNINITIALIZED.
    MutexLock lock(system->mixLock);
    system->voices = pool;
    return FMOD_OK;
}

// Takes the pool away under the lock and frees it afterwards, when no one can reach it through the
// system any more. With no pool it does nothing.
void DestroyVoices(SystemImpl* system)
{
    VoicePool* pool = nullptr;
    {
        MutexLock lock(system->mixLock);
        pool = system->voices;
        system->voices = nullptr;
        // Live voices are ended one by one so that their groups' voice counts come down; the
        // groups may outlast the pool.
        if (pool != nullptr)
            for (int i = 0; i < pool->count; ++i)
                if (pool->slots[i].inUse)
                    EndVoiceSlot(system, pool->slots[i]);
    }
    if (pool != nullptr)
    {
        for (int i = 0; i < pool->count; ++i)
            pool->slots[i].~Voice();
        Free(pool->slots, FMOD_MEMORY_NORMAL, __FILE__);
        Delete(pool, FMOD_MEMORY_NORMAL);
    }
}

// Opens the place to another system. No handle may be made for this system afterwards until
// CreateVoices has claimed a new place. Calling it twice is harmless.
void ReleaseHandleSlot(SystemImpl* system)
{
    if (system->handleSlot >= 0)
        gHandleSystems[system->handleSlot].store(nullptr);
    system->handleSlot = -1;
}

// Adds one block of a group's voices to out, which holds frames * channels interleaved floats. It
// takes no lock itself, so the caller must keep the pool and voices steady. Delays first narrow
// the block to the frames from begin up to limit, then the source is mixed within them.
void MixGroupVoices(SystemImpl* system, GroupImpl* group, float* out, int channels, unsigned int frames)
{
    VoicePool* pool = system->voices;
    if (pool == nullptr)
        return;
    const uint64_t blockStart = system->clock.load(std::memory_order_relaxed);
    // Sixteen channels at most are taken from any source, and the limits below keep to this size.
    float frame[16];
    for (int i = 0; i < pool->count; ++i)
    {
        Voice& v = pool->slots[i];
        if (!v.inUse || v.group != group || v.ended || v.stopping || v.paused)
            continue;
        unsigned int begin = 0;
        unsigned int limit = frames;
        // With a block starting at clock 1000 and a start delay of 1200, begin is 200. A start at
        // or beyond the block's end skips the voice entirely, without moving its position.
        if (v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_START] && v.delay[FMOD_DELAYTYPE_DSPCLOCK_START] > blockStart)
        {
            const uint64_t wait = v.delay[FMOD_DELAYTYPE_DSPCLOCK_START] - blockStart;
            if (wait >= frames)
                continue;
            begin = static_cast<unsigned int>(wait);
        }
        bool endHere = false;
        bool pauseHere = false;
        if (v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_END])
        {
            const uint64_t end = v.delay[FMOD_DELAYTYPE_DSPCLOCK_END];
            // An end at 1300 in a block starting at 1000 gives limit 300. An end already past
            // gives limit 0, so the voice finishes without another frame.
            if (end <= blockStart + limit)
            {
                limit = end > blockStart ? static_cast<unsigned int>(end - blockStart) : 0;
                endHere = true;
            }
        }
        if (v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])
        {
            const uint64_t pause = v.delay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE];
            // The limit may already have been cut by the end delay, so only a pause no later than
            // that gets in here.
            if (pause <= blockStart + limit)
            {
                limit = pause > blockStart ? static_cast<unsigned int>(pause - blockStart) : 0;
                // A pause before the end wins, and the end waits until the voice plays again. When
                // both fall on the same frame, the end wins.
                pauseHere = !endHere || pause < v.delay[FMOD_DELAYTYPE_DSPCLOCK_END];
                if (pauseHere)
                    endHere = false;
            }
        }
        if (begin > limit)
            begin = limit;
        // Gain and pan are worked out once per block, so a change is heard from the next block on.
        const float gain = Audibility(system, v);
        const float pan = EffectivePan(system, v);
        // The unit is run for the whole block even when the voice is virtual or only part is used,
        // which keeps its output in step. Its result is indexed from the block's start, so frame f
        // lines up with the output.
        if (v.dsp != nullptr)
        {
            // A unit's voice: its output, as the unit makes it.
            system->ProcessUnit(v.dsp, frames);
            const Unit* unit = v.dsp;
            if (!v.isVirtual && unit->result != nullptr)
                for (unsigned int f = begin; f < limit; ++f)
                {
                    const int sourceChannels = std::min(unit->resultChannels, 16);
                    for (int c = 0; c < sourceChannels; ++c)
                        frame[c] = unit->result[static_cast<size_t>(f) * unit->resultChannels + c];
                    AddFrame(out + static_cast<size_t>(f) * channels, channels, frame, sourceChannels, gain, pan);
                }
        }
        else if (v.sound != nullptr && v.sound->frames != nullptr && v.sound->lengthFrames > 0)
        {
            const uint64_t step = Step(system, v);
            const int sourceChannels = std::min(v.sound->channels, 16);
            // A stream plays what its stream thread has decoded; short of
            // that it waits in place.
            const unsigned int decoded = v.sound->decodedFrames.load(std::memory_order_acquire);
            const bool partial = decoded < v.sound->lengthFrames;
            for (unsigned int f = begin; f < limit; ++f)
            {
                // The extra frame is the neighbour that interpolation needs. With 1000 frames
                // decoded, frame 998 plays and 999 waits. The voice is not ended, so it goes on
                // from here in a later block.
                if (partial && (v.position >> 32) + 1 >= decoded)
                    break;
                if (!v.isVirtual)
                {
                    for (int c = 0; c < sourceChannels; ++c)
                        frame[c] = SampleAt(v, c);
                    AddFrame(out + static_cast<size_t>(f) * channels, channels, frame, sourceChannels, gain, pan);
                }
                // A virtual voice advances too, so it is at the right place when it becomes real
                // again.
                if (!Advance(v, step))
                {
                    v.ended = true;
                    break;
                }
            }
        }
        else
        {
            // With neither a unit nor any frames there is nothing to play, and the voice ends in
            // its first block.
            v.ended = true;
        }
        if (endHere)
            v.ended = true;
        if (pauseHere)
        {
            v.paused = true;
            // The pause delay is spent. Were it kept, its clock would already be past and the
            // voice would pause again as soon as it was resumed.
            v.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] = false;
        }
    }
}

// Blocks until the streams in use have decoded enough for a block of this size, so that the mixer
// need not stop short. It looks at the voices under the lock and sleeps without it, leaving others
// free to work in between.
void AwaitStreamFrames(SystemImpl* system, unsigned int frames)
{
    for (;;)
    {
        bool waiting = false;
        {
            MutexLock lock(system->mixLock);
            const VoicePool* pool = system->voices;
            if (pool == nullptr)
                return;
            for (int i = 0; i < pool->count && !waiting; ++i)
            {
                const Voice& v = pool->slots[i];
                // Voices that the mixer would pass over are not waited for, nor are unit voices,
                // which have no sound.
                if (!v.inUse || v.ended || v.stopping || v.paused || v.sound == nullptr || v.sound->frames == nullptr)
                    continue;
                const unsigned int decoded = v.sound->decodedFrames.load(std::memory_order_acquire);
                // A fully decoded sound holds nothing up, even when the reach worked out below
                // goes beyond its last frame.
                if (decoded >= v.sound->lengthFrames)
                    continue;
                // Where the block can take the voice, with the frame its
                // interpolation reads beyond that.
                const uint64_t reach = (v.position >> 32) + ((Step(system, v) >> 16) * (frames + 1) >> 16) + 2;
                // At ratio 1, frame 100 and a block of 512 the reach is 100 + 513 + 2 = 615
                // frames.
                waiting = decoded < reach;
            }
        }
        if (!waiting)
            return;
        Thread::Sleep(0.0005);
    }
}

// Works in three passes: distance gain and Doppler for the 3D voices, the choice of virtual
// voices, then the callbacks. Voices that end get their END callback and lose their slot here, so
// it has to be called regularly.
void UpdateVoices(SystemImpl* system)
{
    // The rolloff callback and the channel callbacks run here, on the
    // caller's thread; the mix lock is let go around each call.
    int count = 0;
    {
        MutexLock lock(system->mixLock);
        if (system->voices == nullptr)
            return;
        count = system->voices->count;
    }
    FMOD_3D_ROLLOFFCALLBACK rolloff = nullptr;
    {
        MutexLock lock(system->mixLock);
        rolloff = system->rolloffCallback;
        // Without a callback the kit's own rolloff holds again.
        if (rolloff == nullptr && system->voices != nullptr)
            for (int i = 0; i < count; ++i)
                system->voices->slots[i].callbackGain = false;
    }
    for (int i = 0; i < count; ++i)
    {
        FMOD::Channel* handle = nullptr;
        float distance = 0.0f;
        {
            MutexLock lock(system->mixLock);
            // Checked again at each voice, because a callback in an earlier turn may have closed
            // the system.
            if (system->voices == nullptr)
                return;
            Voice& v = system->voices->slots[i];
            if (!v.inUse || v.ended || !Is3D(v))
                continue;
            handle = MakeHandle(system, i, v.generation);
            distance = DistanceTo(system, v);
            // Doppler from the listener's and the channel's velocities.
            v.dopplerPitch = 1.0f;
            if (system->dopplerScale != 0.0f && v.dopplerLevel != 0.0f && distance > 0.0f)
            {
                // Points from the listener to the source. A listener moving along it approaches
                // and raises the pitch, while a source moving along it recedes and lowers it.
                const FMOD_VECTOR direction = Sub(v.pos3D, system->listener[0][0]);
                const float speed = 340.0f * system->distanceFactor;
                const float scale = system->dopplerScale * v.dopplerLevel;
                const float listenerSpeed = Dot(system->listener[0][1], direction) / distance * scale;
                const float sourceSpeed = Dot(v.vel3D, direction) / distance * scale;
                const float denominator = speed + sourceSpeed;
                // At speed 340 and scale 1, a listener approaching at 34 gives 374 / 340 = 1.1. A
                // source approaching at the speed of sound or faster leaves nothing to divide by,
                // and the pitch stays 1.
                if (denominator > 0.0f)
                    v.dopplerPitch = std::min(std::max((speed + listenerSpeed) / denominator, 0.1f), 10.0f);
            }
        }
        if (rolloff != nullptr)
        {
            float gain = rolloff(reinterpret_cast<FMOD_CHANNEL*>(handle), distance);
            // A gain that is not finite would spoil both the mix and the ordering of voices, so it
            // counts as silence.
            if (!std::isfinite(gain))
                gain = 0.0f;
            MutexLock lock(system->mixLock);
            SystemImpl* owner = nullptr;
            // The voice may have ended during the callback. Resolving the handle again drops the
            // answer instead of giving it to a successor in the slot.
            if (Voice* v = Resolve(handle, &owner))
            {
                v->distanceGain = gain;
                v->callbackGain = true;
            }
        }
    }
    {
        MutexLock lock(system->mixLock);
        // Comes after the gains above, since the ranking goes by audibility.
        ChooseVirtual(system);
    }
    for (int i = 0; i < count; ++i)
    {
        FMOD_CHANNEL_CALLBACK callback = nullptr;
        FMOD::Channel* handle = nullptr;
        bool ended = false;
        bool becameVirtual = false;
        {
            MutexLock lock(system->mixLock);
            if (system->voices == nullptr)
                return;
            Voice& v = system->voices->slots[i];
            if (!v.inUse)
                continue;
            handle = MakeHandle(system, i, v.generation);
            callback = v.callback;
            if (v.ended)
                ended = true;
            else if (v.isVirtual != v.reportedVirtual)
            {
                // Noted even when there is no callback, so a callback set later hears only of
                // changes from then on.
                v.reportedVirtual = v.isVirtual;
                becameVirtual = v.isVirtual;
                if (callback == nullptr)
                    continue;
            }
            else
                continue;
        }
        if (ended)
        {
            MutexLock lock(system->mixLock);
            FinishVoice(system, i);
        }
        else if (callback != nullptr)
        {
            // The state travels in the pointer argument itself: 1 when the voice became virtual, 0
            // when it is real again.
            callback(reinterpret_cast<FMOD_CHANNEL*>(handle), FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE,
                     reinterpret_cast<void*>(static_cast<uintptr_t>(becameVirtual ? 1 : 0)), nullptr);
        }
    }
}

// Ends every voice playing the sound or one of its direct subsounds, each with its END callback,
// so that none goes on reading the sound's frames.
void StopSoundChannels(SystemImpl* system, SoundImpl* sound)
{
    MutexLock lock(system->mixLock);
    if (system->voices == nullptr)
        return;
    for (int i = 0; i < system->voices->count; ++i)
    {
        Voice& v = system->voices->slots[i];
        // The null test passes over unit voices, which have no sound to compare.
        if (v.inUse && v.sound != nullptr && (v.sound == sound || v.sound->parent == sound))
        {
            // Set before the callback runs, so a Channel::stop from inside it is refused instead
            // of finishing the voice twice.
            v.stopping = true;
            FinishVoice(system, i);
        }
    }
}

// Hands all voices of one group to another and moves the counts with them. It takes no lock
// itself, and heir must not be null.
void MoveGroupVoices(SystemImpl* system, GroupImpl* group, GroupImpl* heir)
{
    if (system->voices == nullptr)
        return;
    for (int i = 0; i < system->voices->count; ++i)
    {
        Voice& v = system->voices->slots[i];
        if (v.inUse && v.group == group)
        {
            --group->voiceCount;
            v.group = heir;
            ++heir->voiceCount;
        }
    }
}
}  // namespace audiokit

using namespace audiokit;

namespace FMOD
{
FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel)
{
    AUDIOKIT_CALL("System::playSound");
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    SoundImpl* s = Impl(sound);
    // A sound that failed to open answers with the failure's own code; one still opening answers
    // FMOD_ERR_NOTREADY.
    if (!s->Ready())
        return s->openState.load() == FMOD_OPENSTATE_ERROR ? s->openResult : FMOD_ERR_NOTREADY;
    // A sound that only holds subsounds has no samples of its own; one of the subsounds has to be
    // played instead.
    if (s->frames == nullptr && s->subSounds.Count() > 0)
        return FMOD_ERR_FORMAT;
    return StartVoice(Impl(this), channelid, s, nullptr, paused, channel);
}

FMOD_RESULT System::playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel)
{
    AUDIOKIT_CALL("System::playDSP");
    if (dsp == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return StartVoice(Impl(this), channelid, nullptr, Impl(dsp), paused, channel);
}

// The handle is made even for an idle slot. Calls through it fail while the slot is free, but
// because StartVoice keeps the generation, it then names the next voice started there.
FMOD_RESULT System::getChannel(int channelid, Channel** channel)
{
    AUDIOKIT_CALL("System::getChannel");
    SystemImpl* system = Impl(this);
    if (channel == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    MutexLock lock(system->mixLock);
    if (system->voices == nullptr || channelid < 0 || channelid >= system->voices->count)
        return FMOD_ERR_INVALID_PARAM;
    *channel = MakeHandle(system, channelid, system->voices->slots[channelid].generation);
    return FMOD_OK;
}

// Paused and virtual voices count as playing. Ended ones do not, though they may still hold their
// slots. Without a pool the answer is 0.
FMOD_RESULT System::getChannelsPlaying(int* channels)
{
    AUDIOKIT_CALL("System::getChannelsPlaying");
    SystemImpl* system = Impl(this);
    if (channels == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    MutexLock lock(system->mixLock);
    int playing = 0;
    if (system->voices != nullptr)
        for (int i = 0; i < system->voices->count; ++i)
            if (system->voices->slots[i].inUse && !system->voices->slots[i].ended)
                ++playing;
    *channels = playing;
    return FMOD_OK;
}

}  // namespace FMOD

// Every channel call resolves its handle under the system's mix lock; a
// stale handle answers FMOD_ERR_INVALID_HANDLE.
#define QUARN_CHANNEL_BODY(statement)                          \
    SystemImpl* system = nullptr;                              \
    {                                                          \
        const uintptr_t raw = reinterpret_cast<uintptr_t>(this); \
        const int slot = static_cast<int>((raw >> 12) & 15);   \
        SystemImpl* candidate = gHandleSystems[slot].load();   \
        if (candidate == nullptr)                              \
            return FMOD_ERR_INVALID_HANDLE;                    \
        MutexLock lock(candidate->mixLock);                    \
        Voice* v = Resolve(this, &system);                     \
        if (v == nullptr)                                      \
            return FMOD_ERR_INVALID_HANDLE;                    \
        statement                                              \
    }

namespace FMOD
{
FMOD_RESULT Channel::getSystemObject(System** out)
{
    AUDIOKIT_CALL("Channel::getSystemObject");
    // The statement runs with the mix lock held and sees the voice as v and its system as system.
    // It must return on every path, since nothing follows the macro, and a comma outside
    // parentheses would split it into two macro arguments.
    QUARN_CHANNEL_BODY(if (out == nullptr) return FMOD_ERR_INVALID_PARAM; *out = system; return FMOD_OK;)
}

// Resolves the handle by hand because FinishVoice needs the slot's index. The END callback runs
// before this returns, and afterwards the handle is stale.
FMOD_RESULT Channel::stop()
{
    AUDIOKIT_CALL("Channel::stop");
    SystemImpl* system = nullptr;
    const uintptr_t raw = reinterpret_cast<uintptr_t>(this);
    SystemImpl* candidate = gHandleSystems[(raw >> 12) & 15].load();
    if (candidate == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    MutexLock lock(candidate->mixLock);
    int index = -1;
    Voice* v = Resolve(this, &system, &index);
    // A voice already stopping is inside its END callback; a second stop from there is refused,
    // which prevents endless recursion.
    if (v == nullptr || v->stopping)
        return FMOD_ERR_INVALID_HANDLE;
    v->stopping = true;
    FinishVoice(system, index);
    return FMOD_OK;
}

FMOD_RESULT Channel::setPaused(bool paused)
{
    AUDIOKIT_CALL("Channel::setPaused");
    // A paused voice keeps its position and slot, and still counts when the real voices are
    // chosen.
    QUARN_CHANNEL_BODY(v->paused = paused; return FMOD_OK;)
}
FMOD_RESULT Channel::getPaused(bool* paused)
{
    AUDIOKIT_CALL("Channel::getPaused");
    QUARN_CHANNEL_BODY(if (paused == nullptr) return FMOD_ERR_INVALID_PARAM; *paused = v->paused; return FMOD_OK;)
}
FMOD_RESULT Channel::setVolume(float volume)
{
    AUDIOKIT_CALL("Channel::setVolume");
    if (!std::isfinite(volume))
        return FMOD_ERR_INVALID_PARAM;
    // The new loudness takes effect in the next block, but the ranking of voices follows only at
    // the next update, start or priority change.
    QUARN_CHANNEL_BODY(v->volume = std::min(std::max(volume, 0.0f), 1.0f); return FMOD_OK;)
}
FMOD_RESULT Channel::getVolume(float* volume)
{
    AUDIOKIT_CALL("Channel::getVolume");
    QUARN_CHANNEL_BODY(if (volume == nullptr) return FMOD_ERR_INVALID_PARAM; *volume = v->volume; return FMOD_OK;)
}
FMOD_RESULT Channel::setFrequency(float frequency)
{
    AUDIOKIT_CALL("Channel::setFrequency");
    if (!std::isfinite(frequency))
        return FMOD_ERR_INVALID_PARAM;
    // Zero is allowed and holds the voice at its position without ending it.
    QUARN_CHANNEL_BODY(v->frequency = std::min(std::max(frequency, 0.0f), 1e6f); return FMOD_OK;)
}
FMOD_RESULT Channel::getFrequency(float* frequency)
{
    AUDIOKIT_CALL("Channel::getFrequency");
    QUARN_CHANNEL_BODY(if (frequency == nullptr) return FMOD_ERR_INVALID_PARAM; *frequency = v->frequency;
                       return FMOD_OK;)
}
FMOD_RESULT Channel::setPan(float pan)
{
    AUDIOKIT_CALL("Channel::setPan");
    if (!std::isfinite(pan))
        return FMOD_ERR_INVALID_PARAM;
    QUARN_CHANNEL_BODY(v->pan = std::min(std::max(pan, -1.0f), 1.0f); return FMOD_OK;)
}
FMOD_RESULT Channel::getPan(float* pan)
{
    AUDIOKIT_CALL("Channel::getPan");
    QUARN_CHANNEL_BODY(if (pan == nullptr) return FMOD_ERR_INVALID_PARAM; *pan = v->pan; return FMOD_OK;)
}
FMOD_RESULT Channel::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    AUDIOKIT_CALL("Channel::setDelay");
    if (static_cast<int>(delaytype) < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // The halves form one 64-bit value: high 1 and low 5 give 4294967301. For the clock types a
    // zero pair removes the delay.
    QUARN_CHANNEL_BODY(v->delay[delaytype] = (static_cast<uint64_t>(delayhi) << 32) | delaylo;
                       v->hasDelay[delaytype] = delaytype == FMOD_DELAYTYPE_END_MS || delayhi != 0 || delaylo != 0;
                       return FMOD_OK;)
}
FMOD_RESULT Channel::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    AUDIOKIT_CALL("Channel::getDelay");
    if (static_cast<int>(delaytype) < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    QUARN_CHANNEL_BODY(if (delayhi != nullptr) *delayhi = static_cast<unsigned int>(v->delay[delaytype] >> 32);
                       if (delaylo != nullptr) *delaylo = static_cast<unsigned int>(v->delay[delaytype]);
                       return FMOD_OK;)
}
FMOD_RESULT Channel::setMute(bool mute)
{
    AUDIOKIT_CALL("Channel::setMute");
    QUARN_CHANNEL_BODY(v->mute = mute; return FMOD_OK;)
}
FMOD_RESULT Channel::getMute(bool* mute)
{
    AUDIOKIT_CALL("Channel::getMute");
    QUARN_CHANNEL_BODY(if (mute == nullptr) return FMOD_ERR_INVALID_PARAM; *mute = v->mute; return FMOD_OK;)
}
FMOD_RESULT Channel::setPriority(int priority)
{
    AUDIOKIT_CALL("Channel::setPriority");
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    // Ranks the voices again at once; the callback hears of any change at the next update.
    QUARN_CHANNEL_BODY(v->priority = priority; ChooseVirtual(system); return FMOD_OK;)
}
FMOD_RESULT Channel::getPriority(int* priority)
{
    AUDIOKIT_CALL("Channel::getPriority");
    QUARN_CHANNEL_BODY(if (priority == nullptr) return FMOD_ERR_INVALID_PARAM; *priority = v->priority;
                       return FMOD_OK;)
}
FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT postype)
{
    AUDIOKIT_CALL("Channel::setPosition");
    // Times are converted at the sound's own frequency, not the voice's: 1500 ms at 44100 Hz is
    // frame 66150. Bytes count two per sample, so byte 400 of a stereo sound is frame 100.
    // Clearing ended revives a voice that ran out but has not yet been finished by UpdateVoices.
    QUARN_CHANNEL_BODY(
        if (v->sound == nullptr) return FMOD_ERR_UNSUPPORTED; uint64_t frame = position;
        if (postype == FMOD_TIMEUNIT_MS) frame = static_cast<uint64_t>(position) *
                                                 static_cast<uint64_t>(v->sound->frequency) / 1000;
        else if (postype == FMOD_TIMEUNIT_PCMBYTES) frame = position / (2u * static_cast<unsigned>(v->sound->channels));
        else if (postype != FMOD_TIMEUNIT_PCM) return FMOD_ERR_INVALID_PARAM;
        if (frame >= v->sound->lengthFrames) return FMOD_ERR_INVALID_POSITION; v->position = frame << 32;
        v->ended = false; return FMOD_OK;)
}
FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT postype)
{
    AUDIOKIT_CALL("Channel::getPosition");
    // The reverse of setPosition, rounding down: frame 66150 at 44100 Hz is 1500 ms. The floor of
    // 1 Hz avoids a division by zero. A unit's voice reports 0 in any unit of time.
    QUARN_CHANNEL_BODY(
        if (position == nullptr) return FMOD_ERR_INVALID_PARAM; const uint64_t frame = v->position >> 32;
        if (v->sound == nullptr) { *position = 0; return FMOD_OK; } if (postype == FMOD_TIMEUNIT_PCM) *position =
            static_cast<unsigned int>(frame);
        else if (postype == FMOD_TIMEUNIT_MS) *position = static_cast<unsigned int>(
            frame * 1000 / static_cast<uint64_t>(std::max(v->sound->frequency, 1.0f)));
        else if (postype == FMOD_TIMEUNIT_PCMBYTES) *position = static_cast<unsigned int>(
            frame * 2u * static_cast<unsigned>(v->sound->channels));
        else return FMOD_ERR_INVALID_PARAM; return FMOD_OK;)
}
FMOD_RESULT Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    AUDIOKIT_CALL("Channel::setReverbProperties");
    QUARN_CHANNEL_BODY(if (prop == nullptr) return FMOD_ERR_INVALID_PARAM; v->reverb = *prop; return FMOD_OK;)
}
FMOD_RESULT Channel::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    AUDIOKIT_CALL("Channel::getReverbProperties");
    QUARN_CHANNEL_BODY(if (prop == nullptr) return FMOD_ERR_INVALID_PARAM; *prop = v->reverb; return FMOD_OK;)
}
FMOD_RESULT Channel::setChannelGroup(ChannelGroup* channelgroup)
{
    AUDIOKIT_CALL("Channel::setChannelGroup");
    // Null means the master group. The owner is checked before the counts change, so a refused
    // call leaves both groups as they were.
    QUARN_CHANNEL_BODY(GroupImpl* group = channelgroup != nullptr ? Impl(channelgroup) : system->master;
                       if (group->system != system) return FMOD_ERR_INVALID_PARAM; --v->group->voiceCount;
                       v->group = group; ++group->voiceCount; return FMOD_OK;)
}
FMOD_RESULT Channel::getChannelGroup(ChannelGroup** channelgroup)
{
    AUDIOKIT_CALL("Channel::getChannelGroup");
    QUARN_CHANNEL_BODY(if (channelgroup == nullptr) return FMOD_ERR_INVALID_PARAM; *channelgroup = v->group;
                       return FMOD_OK;)
}
FMOD_RESULT Channel::setCallback(FMOD_CHANNEL_CALLBACK callback)
{
    AUDIOKIT_CALL("Channel::setCallback");
    QUARN_CHANNEL_BODY(v->callback = callback; return FMOD_OK;)
}
FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    AUDIOKIT_CALL("Channel::setMode");
    // Each family of bits is replaced only if the argument names one of its members. Passing just
    // FMOD_LOOP_NORMAL to a 3D voice turns looping on and leaves it 3D, and passing 0 changes
    // nothing.
    QUARN_CHANNEL_BODY(
        const FMOD_MODE loopBits = FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI; if ((mode & loopBits) != 0)
            v->mode = (v->mode & ~loopBits) | (mode & loopBits);
        const FMOD_MODE dimension = FMOD_2D | FMOD_3D; if ((mode & dimension) != 0) v->mode =
            (v->mode & ~dimension) | (mode & dimension);
        const FMOD_MODE rolloffBits = FMOD_3D_LOGROLLOFF | FMOD_3D_LINEARROLLOFF | FMOD_3D_CUSTOMROLLOFF;
        if ((mode & rolloffBits) != 0) v->mode = (v->mode & ~rolloffBits) | (mode & rolloffBits);
        if ((mode & (FMOD_3D_HEADRELATIVE | FMOD_3D_WORLDRELATIVE)) != 0) v->mode =
            (v->mode & ~(FMOD_3D_HEADRELATIVE | FMOD_3D_WORLDRELATIVE)) |
            (mode & (FMOD_3D_HEADRELATIVE | FMOD_3D_WORLDRELATIVE));
        return FMOD_OK;)
}
FMOD_RESULT Channel::getMode(FMOD_MODE* mode)
{
    AUDIOKIT_CALL("Channel::getMode");
    QUARN_CHANNEL_BODY(if (mode == nullptr) return FMOD_ERR_INVALID_PARAM; *mode = v->mode; return FMOD_OK;)
}
FMOD_RESULT Channel::setLoopCount(int loopcount)
{
    AUDIOKIT_CALL("Channel::setLoopCount");
    if (loopcount < -1)
        return FMOD_ERR_INVALID_PARAM;
    // A count of 2 plays the loop three times in all. It has an effect only while the mode asks
    // for looping.
    QUARN_CHANNEL_BODY(v->loopCount = loopcount; return FMOD_OK;)
}
FMOD_RESULT Channel::getLoopCount(int* loopcount)
{
    AUDIOKIT_CALL("Channel::getLoopCount");
    // Gives the repeats still left, not the number set, because Advance counts down the same
    // field.
    QUARN_CHANNEL_BODY(if (loopcount == nullptr) return FMOD_ERR_INVALID_PARAM; *loopcount = v->loopCount;
                       return FMOD_OK;)
}
FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    AUDIOKIT_CALL("Channel::set3DAttributes");
    if ((pos != nullptr && !IsFinite(*pos)) || (vel != nullptr && !IsFinite(*vel)))
        return FMOD_ERR_INVALID_PARAM;
    // Either vector may be null to keep its old value. The position reaches the kit's rolloff and
    // the pan in the next block, while Doppler and a rolloff callback's gain wait for
    // UpdateVoices.
    QUARN_CHANNEL_BODY(if (!Is3D(*v)) return FMOD_ERR_NEEDS3D; if (pos != nullptr) v->pos3D = *pos;
                       if (vel != nullptr) v->vel3D = *vel; return FMOD_OK;)
}
FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel)
{
    AUDIOKIT_CALL("Channel::get3DAttributes");
    QUARN_CHANNEL_BODY(if (pos != nullptr) *pos = v->pos3D; if (vel != nullptr) *vel = v->vel3D; return FMOD_OK;)
}
// The 3D setters take values out of range as their nearest valid ones.
FMOD_RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    AUDIOKIT_CALL("Channel::set3DMinMaxDistance");
    if (!std::isfinite(mindistance) || !std::isfinite(maxdistance))
        return FMOD_ERR_INVALID_PARAM;
    // The order matters: the minimum is made valid first, then the maximum is raised to it. The
    // pair 10 and 5 becomes 10 and 10.
    mindistance = std::max(mindistance, 0.0f);
    maxdistance = std::max(maxdistance, mindistance);
    QUARN_CHANNEL_BODY(if (!Is3D(*v)) return FMOD_ERR_NEEDS3D; v->minDistance = mindistance;
                       v->maxDistance = maxdistance; return FMOD_OK;)
}
FMOD_RESULT Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    AUDIOKIT_CALL("Channel::get3DMinMaxDistance");
    QUARN_CHANNEL_BODY(if (mindistance != nullptr) *mindistance = v->minDistance;
                       if (maxdistance != nullptr) *maxdistance = v->maxDistance; return FMOD_OK;)
}
FMOD_RESULT Channel::set3DDopplerLevel(float level)
{
    AUDIOKIT_CALL("Channel::set3DDopplerLevel");
    if (!std::isfinite(level))
        return FMOD_ERR_INVALID_PARAM;
    // A level of 0 switches Doppler off for this voice.
    level = std::min(std::max(level, 0.0f), 5.0f);
    QUARN_CHANNEL_BODY(if (!Is3D(*v)) return FMOD_ERR_NEEDS3D; v->dopplerLevel = level; return FMOD_OK;)
}
FMOD_RESULT Channel::get3DDopplerLevel(float* level)
{
    AUDIOKIT_CALL("Channel::get3DDopplerLevel");
    QUARN_CHANNEL_BODY(if (level == nullptr) return FMOD_ERR_INVALID_PARAM; *level = v->dopplerLevel;
                       return FMOD_OK;)
}
FMOD_RESULT Channel::set3DPanLevel(float level)
{
    AUDIOKIT_CALL("Channel::set3DPanLevel");
    if (!std::isfinite(level))
        return FMOD_ERR_INVALID_PARAM;
    level = std::min(std::max(level, 0.0f), 1.0f);
    // At 0 the voice sounds as plain 2D with its own pan and no distance gain; at 1 the 3D
    // position alone decides.
    QUARN_CHANNEL_BODY(if (!Is3D(*v)) return FMOD_ERR_NEEDS3D; v->panLevel = level; return FMOD_OK;)
}
FMOD_RESULT Channel::get3DPanLevel(float* level)
{
    AUDIOKIT_CALL("Channel::get3DPanLevel");
    QUARN_CHANNEL_BODY(if (level == nullptr) return FMOD_ERR_INVALID_PARAM; *level = v->panLevel; return FMOD_OK;)
}
FMOD_RESULT Channel::set3DSpread(float angle)
{
    AUDIOKIT_CALL("Channel::set3DSpread");
    if (!std::isfinite(angle))
        return FMOD_ERR_INVALID_PARAM;
    angle = std::min(std::max(angle, 0.0f), 360.0f);
    QUARN_CHANNEL_BODY(if (!Is3D(*v)) return FMOD_ERR_NEEDS3D; v->spread = angle; return FMOD_OK;)
}
FMOD_RESULT Channel::get3DSpread(float* angle)
{
    AUDIOKIT_CALL("Channel::get3DSpread");
    QUARN_CHANNEL_BODY(if (angle == nullptr) return FMOD_ERR_INVALID_PARAM; *angle = v->spread; return FMOD_OK;)
}
FMOD_RESULT Channel::isPlaying(bool* isplaying)
{
    AUDIOKIT_CALL("Channel::isPlaying");
    // False only between the voice running out and the update that frees it. After that the handle
    // is stale and the call answers FMOD_ERR_INVALID_HANDLE.
    QUARN_CHANNEL_BODY(if (isplaying == nullptr) return FMOD_ERR_INVALID_PARAM; *isplaying = !v->ended;
                       return FMOD_OK;)
}
FMOD_RESULT Channel::isVirtual(bool* isvirtual)
{
    AUDIOKIT_CALL("Channel::isVirtual");
    QUARN_CHANNEL_BODY(if (isvirtual == nullptr) return FMOD_ERR_INVALID_PARAM; *isvirtual = v->isVirtual;
                       return FMOD_OK;)
}
FMOD_RESULT Channel::getAudibility(float* audibility)
{
    AUDIOKIT_CALL("Channel::getAudibility");
    QUARN_CHANNEL_BODY(if (audibility == nullptr) return FMOD_ERR_INVALID_PARAM;
                       *audibility = Audibility(system, *v); return FMOD_OK;)
}
FMOD_RESULT Channel::getCurrentSound(Sound** sound)
{
    AUDIOKIT_CALL("Channel::getCurrentSound");
    // Null for a voice that plays a unit.
    QUARN_CHANNEL_BODY(if (sound == nullptr) return FMOD_ERR_INVALID_PARAM; *sound = v->sound; return FMOD_OK;)
}
FMOD_RESULT Channel::getIndex(int* index)
{
    AUDIOKIT_CALL("Channel::getIndex");
    // The index is read from the handle's low twelve bits, but the handle must still resolve
    // first, so a stale one gives an error rather than a number.
    QUARN_CHANNEL_BODY(if (index == nullptr) return FMOD_ERR_INVALID_PARAM;
                       *index = static_cast<int>(reinterpret_cast<uintptr_t>(this) & 0xFFF); return FMOD_OK;)
}
FMOD_RESULT Channel::setUserData(void* userdata)
{
    AUDIOKIT_CALL("Channel::setUserData");
    // Belongs to this voice only; the next one started in the slot begins with null.
    QUARN_CHANNEL_BODY(v->userData = userdata; return FMOD_OK;)
}
FMOD_RESULT Channel::getUserData(void** userdata)
{
    AUDIOKIT_CALL("Channel::getUserData");
    QUARN_CHANNEL_BODY(if (userdata == nullptr) return FMOD_ERR_INVALID_PARAM; *userdata = v->userData;
                       return FMOD_OK;)
}
}  // namespace FMOD
