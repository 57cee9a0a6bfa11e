// The float mixer: pulls the network of units from the output unit, one
// block at a time, under the system's mix lock. Each unit is processed once
// per block however many units pull from it; a unit sums its inputs (each
// scaled by its connection's mix level), then runs its read callback unless
// it is bypassed; an inactive unit gives silence without pulling its inputs.

#include <algorithm>
#include <cstring>

#include "Kits/Audio/AudioKitPrivate.h"

namespace audiokit
{
void AddMapped(float* target, int targetChannels, const float* source, int sourceChannels, float mix,
               unsigned int frames)
{
    if (source == nullptr || mix == 0.0f)
        return;
    if (targetChannels == sourceChannels)
    {
        const size_t count = static_cast<size_t>(frames) * targetChannels;
        if (mix == 1.0f)
            for (size_t i = 0; i < count; ++i)
                target[i] += source[i];
        else
            for (size_t i = 0; i < count; ++i)
                target[i] += source[i] * mix;
        return;
    }
    if (sourceChannels == 1)
    {
        for (unsigned int f = 0; f < frames; ++f)
        {
            const float value = source[f] * mix;
            for (int c = 0; c < targetChannels; ++c)
                target[static_cast<size_t>(f) * targetChannels + c] += value;
        }
        return;
    }
    const int shared = std::min(targetChannels, sourceChannels);
    for (unsigned int f = 0; f < frames; ++f)
        for (int c = 0; c < shared; ++c)
            target[static_cast<size_t>(f) * targetChannels + c] += source[static_cast<size_t>(f) * sourceChannels + c] * mix;
}

void SystemImpl::ProcessUnit(Unit* unit, unsigned int frames)
{
    if (unit->mixedBlock == blockIndex)
        return;
    unit->mixedBlock = blockIndex;
    const int outputChannels = m_OutputChannels;
    const int fixedChannels = unit->description.channels > 0 ? unit->description.channels : 0;

    if (!unit->active.load(std::memory_order_relaxed))
    {
        const int channels = fixedChannels > 0 ? fixedChannels : outputChannels;
        const size_t count = static_cast<size_t>(frames) * channels;
        unit->result = nullptr;
        unit->resultChannels = channels;
        if (unit->outBuffer.Reserve(count))
        {
            std::memset(unit->outBuffer.data, 0, count * sizeof(float));
            unit->result = unit->outBuffer.data;
        }
        return;
    }

    // Pull the inputs first: their channel counts decide this unit's.
    int inChannels = 0;
    for (int i = 0; i < unit->inputs.Count(); ++i)
    {
        Unit* input = unit->inputs[i]->input;
        ProcessUnit(input, frames);
        inChannels = std::max(inChannels, input->resultChannels);
    }
    // A group's own unit also mixes the channels playing in it.
    GroupImpl* voiceGroup = unit->kind == kUnitGroup && unit->chainGroup != nullptr && unit->chainGroup->voiceCount > 0
                                ? unit->chainGroup
                                : nullptr;
    if (inChannels == 0 || (voiceGroup != nullptr && inChannels < outputChannels))
        inChannels = outputChannels;
    float* in = nullptr;
    // One input at full level that feeds only this unit: its block is this
    // unit's input as it stands, no copy (the chains of groups are mostly so).
    if (unit->inputs.Count() == 1 && voiceGroup == nullptr)
    {
        const Connection* only = unit->inputs[0];
        const Unit* input = only->input;
        if (only->mix == 1.0f && input->outputs.Count() == 1 && input->resultChannels == inChannels &&
            input->mixedBlock == blockIndex)
            in = input->result;
    }
    if (in == nullptr)
    {
        const size_t inCount = static_cast<size_t>(frames) * inChannels;
        if (!unit->inBuffer.Reserve(inCount))
        {
            unit->result = nullptr;
            unit->resultChannels = inChannels;
            return;
        }
        in = unit->inBuffer.data;
        std::memset(in, 0, inCount * sizeof(float));
        // A read callback may have changed the connections meanwhile: take
        // them as they are now.
        for (int i = 0; i < unit->inputs.Count(); ++i)
        {
            Connection* connection = unit->inputs[i];
            Unit* input = connection->input;
            ProcessUnit(input, frames);
            AddMapped(in, inChannels, input->result, input->resultChannels, connection->mix, frames);
        }
        if (voiceGroup != nullptr)
            MixGroupVoices(this, voiceGroup, in, inChannels, frames);
    }

    const FMOD_DSP_READCALLBACK read = unit->description.read;
    if (unit->bypass.load(std::memory_order_relaxed) || read == nullptr)
    {
        unit->result = in;
        unit->resultChannels = inChannels;
    }
    else
    {
        const int outChannels = fixedChannels > 0 ? fixedChannels : inChannels;
        const size_t outCount = static_cast<size_t>(frames) * outChannels;
        if (!unit->outBuffer.Reserve(outCount))
        {
            unit->result = nullptr;
            unit->resultChannels = outChannels;
            return;
        }
        float* out = unit->outBuffer.data;
        std::memset(out, 0, outCount * sizeof(float));
        read(&unit->state, in, out, frames, inChannels, outChannels);
        unit->result = out;
        unit->resultChannels = outChannels;
    }

    GroupImpl* group = unit->chainGroup;
    if (group != nullptr && group->head == unit && group->history != nullptr)
        RecordHistory(group, frames);
}

void SystemImpl::RecordHistory(GroupImpl* group, unsigned int frames)
{
    const Unit* head = group->head;
    const int channels = group->historyChannels;
    const int sourceChannels = head->resultChannels;
    const float* source = head->result;
    const float volume = group->volume;
    for (unsigned int f = 0; f < frames; ++f)
    {
        float* frame = group->history + static_cast<size_t>((group->historyWrite + f) % GroupImpl::kHistoryFrames) * channels;
        for (int c = 0; c < channels; ++c)
        {
            float value = 0.0f;
            if (source != nullptr)
            {
                if (sourceChannels == channels)
                    value = source[static_cast<size_t>(f) * sourceChannels + c];
                else if (sourceChannels == 1)
                    value = source[f];
                else if (c < sourceChannels)
                    value = source[static_cast<size_t>(f) * sourceChannels + c];
            }
            frame[c] = value * volume;
        }
    }
    group->historyWrite = (group->historyWrite + frames) % GroupImpl::kHistoryFrames;
}

void SystemImpl::MixBlock(float* out, unsigned int frames)
{
    ++blockIndex;
    ProcessUnit(outputUnit, frames);
    const size_t count = static_cast<size_t>(frames) * m_OutputChannels;
    std::memset(out, 0, count * sizeof(float));
    AddMapped(out, m_OutputChannels, outputUnit->result, outputUnit->resultChannels, 1.0f, frames);
}

void SystemImpl::MixFrames(float* out, unsigned int frames)
{
    MutexLock lock(mixLock);
    inMix = true;
    mixThread = Thread::GetCurrentThreadID();
    unsigned int done = 0;
    while (done < frames)
    {
        const unsigned int block = std::min(frames - done, blockLength);
        MixBlock(out + static_cast<size_t>(done) * m_OutputChannels, block);
        clock.fetch_add(block, std::memory_order_relaxed);
        done += block;
    }
    inMix = false;
    // Units released by a read callback during the mix go now.
    while (pendingRelease.Count() > 0)
    {
        Unit* unit = pendingRelease[pendingRelease.Count() - 1];
        pendingRelease.RemoveAt(pendingRelease.Count() - 1);
        DestroyUnit(unit);
    }
}
}  // namespace audiokit
