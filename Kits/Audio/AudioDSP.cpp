// DSP units and their connections. Network edits take the system's mix
// lock; the flags the mix reads (bypass, active) and the user data are
// atomics, so reading them from a read callback never waits.

#include <cmath>
#include <cstring>

#include "Kits/Audio/AudioKitPrivate.h"

namespace audiokit
{
// Takes a private copy of the description, so later changes to the caller's struct do not reach
// the unit. The descriptor tables that the copy points to, such as paramdesc, are still shared and
// must outlive it.
Unit::Unit(SystemImpl* owner, UnitKind unitKind, const FMOD_DSP_DESCRIPTION& desc)
    : system(owner), kind(unitKind), description(desc)
{
    // getInfo copies the whole name array out, so a name that fills the array must still end in a
    // terminator.
    description.name[sizeof(description.name) - 1] = '\0';
    // Converting to the public DSP base first gives the callbacks the same address that API
    // callers hold; a direct reinterpret_cast would skip any base-class adjustment.
    state.instance = reinterpret_cast<FMOD_DSP*>(static_cast<FMOD::DSP*>(this));
    state.plugindata = nullptr;
    state.speakermask = 0;
    // From here on setUserData changes only this atomic, and description.userdata keeps the value
    // given at creation.
    userData.store(desc.userdata);
}

namespace
{
// Depth-first walk along the inputs, answering whether `from` pulls `target` directly or through
// other units. A unit reaches itself, which is how ConnectUnits refuses to connect a unit to
// itself.
bool Reaches(const Unit* from, const Unit* target, int depth)
{
    if (from == target)
        return true;
    if (depth > 4096)
        return true;  // deeper than any network the kit builds: refuse rather than recurse on
    for (int i = 0; i < from->inputs.Count(); ++i)
        if (Reaches(from->inputs[i]->input, target, depth + 1))
            return true;
    return false;
}
}  // namespace

// Callers hold the mix lock, as this edits the lists of both units. A connection must be in
// output->inputs and input->outputs together, or in neither. Nothing refuses a second connection
// between the same pair, so duplicates can exist.
FMOD_RESULT ConnectUnits(Unit* output, Unit* input, float mix, Connection** connection)
{
    // Both ends must share a system because a single mix lock guards the whole connection.
    if (output == nullptr || input == nullptr || output->system != input->system)
        return FMOD_ERR_DSP_CONNECTION;
    if (output->kind == kUnitOutput && input->kind == kUnitOutput)
        return FMOD_ERR_DSP_CONNECTION;
    // The new connection makes `output` pull `input`: a loop when `input`
    // already pulls `output`.
    if (Reaches(input, output, 0))
        return FMOD_ERR_DSP_CONNECTION;
    Connection* made = New<Connection>(FMOD_MEMORY_NORMAL);
    if (made == nullptr)
        return FMOD_ERR_MEMORY;
    made->input = input;
    made->output = output;
    made->mix = mix;
    if (!output->inputs.Push(made))
    {
        Delete(made, FMOD_MEMORY_NORMAL);
        return FMOD_ERR_MEMORY;
    }
    // The first list already holds the connection here, so a failure has to take it out again
    // before freeing it, or output->inputs would keep a dangling pointer.
    if (!input->outputs.Push(made))
    {
        output->inputs.Remove(made);
        Delete(made, FMOD_MEMORY_NORMAL);
        return FMOD_ERR_MEMORY;
    }
    if (connection != nullptr)
        *connection = made;
    return FMOD_OK;
}

// Takes the connection out of both lists before freeing it. Any DSPConnection pointer handed out
// earlier for it is dead afterwards. The caller holds the mix lock.
void DisconnectUnits(Connection* connection)
{
    connection->output->inputs.Remove(connection);
    connection->input->outputs.Remove(connection);
    Delete(connection, FMOD_MEMORY_NORMAL);
}

// Each DisconnectUnits call shrinks the list being drained, so the loops test Count() afresh and
// take the last entry instead of walking with an index.
void DisconnectAllOf(Unit* unit, bool inputs, bool outputs)
{
    if (inputs)
        while (unit->inputs.Count() > 0)
            DisconnectUnits(unit->inputs[unit->inputs.Count() - 1]);
    if (outputs)
        while (unit->outputs.Count() > 0)
            DisconnectUnits(unit->outputs[unit->outputs.Count() - 1]);
}

// Takes a unit out while keeping the signal path: its neighbours are joined directly, then its own
// connections go. With 2 outputs and 3 inputs this attempts 6 new connections. The unit itself
// stays allocated, and the caller holds the mix lock.
void RemoveUnit(Unit* unit)
{
    GroupImpl* group = unit->chainGroup;
    // Done while the inputs still exist, because the new head is the unit that this one pulls
    // first. With no inputs the group falls back to its own unit.
    if (group != nullptr && group->head == unit)
        group->head = unit->inputs.Count() > 0 ? unit->inputs[0]->input : group->own;
    unit->chainGroup = nullptr;
    // Join every input to every output, keeping the levels on the way.
    for (int o = 0; o < unit->outputs.Count(); ++o)
    {
        Connection* out = unit->outputs[o];
        for (int i = 0; i < unit->inputs.Count(); ++i)
        {
            Connection* in = unit->inputs[i];
            // Levels multiply along the path: an input at 0.5 feeding an output at 0.8 becomes one
            // connection at 0.4. The new connection goes into the neighbours' lists, not this
            // unit's, so both loops keep valid counts.
            ConnectUnits(out->output, in->input, out->mix * in->mix, nullptr);
        }
    }
    // Has to follow the joins, which read the mixes and end points of the connections freed here.
    DisconnectAllOf(unit, true, true);
}

// A unit in a group's chain is bridged over first so the chain stays whole; any other unit is just
// cut loose. The release callback runs last before the free, since it receives the state stored
// inside the unit.
void DestroyUnit(Unit* unit)
{
    if (unit->chainGroup != nullptr)
        RemoveUnit(unit);
    DisconnectAllOf(unit, true, true);
    if (unit->description.release != nullptr)
        unit->description.release(&unit->state);
    Delete(unit, FMOD_MEMORY_NORMAL);
}
}  // namespace audiokit

using namespace audiokit;

namespace FMOD
{
FMOD_RESULT DSP::release()
{
    AUDIOKIT_CALL("DSP::release");
    Unit* unit = Impl(this);
    if (unit->kind != kUnitUser)
        return FMOD_ERR_BADCOMMAND;
    SystemImpl* system = unit->system;
    // The mix holds this lock for a whole block: taking it waits for a read
    // callback of this unit that is running on the mixer's thread.
    MutexLock lock(system->mixLock);
    // Tested under the lock, so a second release of a unit that is waiting to be freed is turned
    // away before it can be queued twice.
    if (unit->releasePending)
        return FMOD_ERR_INVALID_HANDLE;
    system->units.Remove(unit);
    // A callback gets here on the thread that already holds the mix lock for the block, so this
    // path depends on that lock being re-entrant. Freeing at once would pull the unit from under
    // the mix code still using it.
    if (system->inMix && Thread::EqualsCurrentThreadID(system->mixThread))
    {
        // Released from a read callback: out of the network now, freed when
        // the block is done.
        if (unit->chainGroup != nullptr)
            RemoveUnit(unit);
        DisconnectAllOf(unit, true, true);
        unit->releasePending = true;
        system->pendingRelease.Push(unit);
        return FMOD_OK;
    }
    DestroyUnit(unit);
    return FMOD_OK;
}

FMOD_RESULT DSP::getSystemObject(System** system)
{
    AUDIOKIT_CALL("DSP::getSystemObject");
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

// Connects at full level, 1.0. A refused connection sets *connection to null, but a null target
// returns before touching it.
FMOD_RESULT DSP::addInput(DSP* target, DSPConnection** connection)
{
    AUDIOKIT_CALL("DSP::addInput");
    if (target == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Unit* unit = Impl(this);
    MutexLock lock(unit->system->mixLock);
    Connection* made = nullptr;
    const FMOD_RESULT result = ConnectUnits(unit, Impl(target), 1.0f, &made);
    if (connection != nullptr)
        *connection = result == FMOD_OK ? made : nullptr;
    return result;
}

FMOD_RESULT DSP::disconnectFrom(DSP* target)
{
    AUDIOKIT_CALL("DSP::disconnectFrom");
    Unit* unit = Impl(this);
    MutexLock lock(unit->system->mixLock);
    // A null target means every connection in both directions.
    if (target == nullptr)
    {
        DisconnectAllOf(unit, true, true);
        return FMOD_OK;
    }
    Unit* other = Impl(target);
    bool found = false;
    // Runs backwards because DisconnectUnits removes entry i from this very list; a forward walk
    // could skip the entry that takes its place. It does not stop at the first match, so duplicate
    // connections to the same unit all go.
    for (int i = unit->inputs.Count() - 1; i >= 0; --i)
        if (unit->inputs[i]->input == other)
        {
            DisconnectUnits(unit->inputs[i]);
            found = true;
        }
    for (int i = unit->outputs.Count() - 1; i >= 0; --i)
        if (unit->outputs[i]->output == other)
        {
            DisconnectUnits(unit->outputs[i]);
            found = true;
        }
    return found ? FMOD_OK : FMOD_ERR_DSP_NOTFOUND;
}

// Cuts connections without joining the neighbours, unlike remove().
FMOD_RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    AUDIOKIT_CALL("DSP::disconnectAll");
    Unit* unit = Impl(this);
    MutexLock lock(unit->system->mixLock);
    DisconnectAllOf(unit, inputs, outputs);
    return FMOD_OK;
}

// Bridges the neighbours and leaves the unit alive, so it can be connected again or released
// later.
FMOD_RESULT DSP::remove()
{
    AUDIOKIT_CALL("DSP::remove");
    Unit* unit = Impl(this);
    if (unit->kind != kUnitUser)
        return FMOD_ERR_BADCOMMAND;
    MutexLock lock(unit->system->mixLock);
    RemoveUnit(unit);
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumInputs(int* numinputs)
{
    AUDIOKIT_CALL("DSP::getNumInputs");
    if (numinputs == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Unit* unit = Impl(this);
    MutexLock lock(unit->system->mixLock);
    *numinputs = unit->inputs.Count();
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumOutputs(int* numoutputs)
{
    AUDIOKIT_CALL("DSP::getNumOutputs");
    if (numoutputs == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Unit* unit = Impl(this);
    MutexLock lock(unit->system->mixLock);
    *numoutputs = unit->outputs.Count();
    return FMOD_OK;
}

FMOD_RESULT DSP::getInput(int index, DSP** input, DSPConnection** inputconnection)
{
    AUDIOKIT_CALL("DSP::getInput");
    Unit* unit = Impl(this);
    MutexLock lock(unit->system->mixLock);
    // A bad index also nulls the out pointers, so a caller that ignores the result does not keep a
    // stale handle.
    if (index < 0 || index >= unit->inputs.Count())
    {
        if (input != nullptr)
            *input = nullptr;
        if (inputconnection != nullptr)
            *inputconnection = nullptr;
        return FMOD_ERR_INVALID_PARAM;
    }
    if (input != nullptr)
        *input = unit->inputs[index]->input;
    if (inputconnection != nullptr)
        *inputconnection = unit->inputs[index];
    return FMOD_OK;
}

FMOD_RESULT DSP::getOutput(int index, DSP** output, DSPConnection** outputconnection)
{
    AUDIOKIT_CALL("DSP::getOutput");
    Unit* unit = Impl(this);
    MutexLock lock(unit->system->mixLock);
    if (index < 0 || index >= unit->outputs.Count())
    {
        if (output != nullptr)
            *output = nullptr;
        if (outputconnection != nullptr)
            *outputconnection = nullptr;
        return FMOD_ERR_INVALID_PARAM;
    }
    if (output != nullptr)
        *output = unit->outputs[index]->output;
    if (outputconnection != nullptr)
        *outputconnection = unit->outputs[index];
    return FMOD_OK;
}

FMOD_RESULT DSP::setActive(bool active)
{
    AUDIOKIT_CALL("DSP::setActive");
    Impl(this)->active.store(active);
    return FMOD_OK;
}

FMOD_RESULT DSP::getActive(bool* active)
{
    AUDIOKIT_CALL("DSP::getActive");
    if (active == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *active = Impl(this)->active.load();
    return FMOD_OK;
}

FMOD_RESULT DSP::setBypass(bool bypass)
{
    AUDIOKIT_CALL("DSP::setBypass");
    Impl(this)->bypass.store(bypass);
    return FMOD_OK;
}

FMOD_RESULT DSP::getBypass(bool* bypass)
{
    AUDIOKIT_CALL("DSP::getBypass");
    if (bypass == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *bypass = Impl(this)->bypass.load();
    return FMOD_OK;
}

FMOD_RESULT DSP::reset()
{
    AUDIOKIT_CALL("DSP::reset");
    Unit* unit = Impl(this);
    MutexLock lock(unit->system->mixLock);
    // Having no reset callback counts as success, whereas a missing setparameter or getparameter
    // callback reports FMOD_ERR_UNSUPPORTED.
    if (unit->description.reset == nullptr)
        return FMOD_OK;
    return unit->description.reset(&unit->state);
}

FMOD_RESULT DSP::setParameter(int index, float value)
{
    AUDIOKIT_CALL("DSP::setParameter");
    Unit* unit = Impl(this);
    // NaN has to be caught here: both range comparisons below are false for it, so it would pass
    // as in range.
    if (index < 0 || index >= unit->description.numparameters || !std::isfinite(value))
        return FMOD_ERR_INVALID_PARAM;
    // Limits are inclusive, and without a descriptor table any finite value goes through to the
    // callback.
    if (unit->description.paramdesc != nullptr)
    {
        const FMOD_DSP_PARAMETERDESC& desc = unit->description.paramdesc[index];
        if (value < desc.min || value > desc.max)
            return FMOD_ERR_INVALID_PARAM;
    }
    if (unit->description.setparameter == nullptr)
        return FMOD_ERR_UNSUPPORTED;
    MutexLock lock(unit->system->mixLock);
    return unit->description.setparameter(&unit->state, index, value);
}

FMOD_RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    AUDIOKIT_CALL("DSP::getParameter");
    Unit* unit = Impl(this);
    if (index < 0 || index >= unit->description.numparameters)
        return FMOD_ERR_INVALID_PARAM;
    if (unit->description.getparameter == nullptr)
        return FMOD_ERR_UNSUPPORTED;
    // The callback may write up to 16 characters of text.
    char text[32] = {};
    float got = 0.0f;
    FMOD_RESULT result;
    {
        // The lock covers only the callback; the copies to the caller work on locals.
        MutexLock lock(unit->system->mixLock);
        result = unit->description.getparameter(&unit->state, index, &got, text);
    }
    text[sizeof(text) - 1] = '\0';
    // Written even when the callback fails, in which case it is 0 unless the callback stored
    // something.
    if (value != nullptr)
        *value = got;
    if (valuestr != nullptr && valuestrlen > 0)
    {
        // Cuts the text to fit: "12.5" with a valuestrlen of 4 becomes "12." plus the terminator.
        // strncpy zero-fills the remainder, so the buffer must really be valuestrlen long.
        std::strncpy(valuestr, text, static_cast<size_t>(valuestrlen) - 1);
        valuestr[valuestrlen - 1] = '\0';
    }
    return result;
}

FMOD_RESULT DSP::getNumParameters(int* numparams)
{
    AUDIOKIT_CALL("DSP::getNumParameters");
    if (numparams == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numparams = Impl(this)->description.numparameters;
    return FMOD_OK;
}

FMOD_RESULT DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    AUDIOKIT_CALL("DSP::getInfo");
    const Unit* unit = Impl(this);
    // Copies the full fixed-size array whatever the name's length, so the caller's buffer must be
    // at least that large.
    if (name != nullptr)
        std::memcpy(name, unit->description.name, sizeof(unit->description.name));
    if (version != nullptr)
        *version = unit->description.version;
    if (channels != nullptr)
        *channels = unit->description.channels;
    if (configwidth != nullptr)
        *configwidth = 0;
    if (configheight != nullptr)
        *configheight = 0;
    return FMOD_OK;
}

FMOD_RESULT DSP::setUserData(void* userdata)
{
    AUDIOKIT_CALL("DSP::setUserData");
    Impl(this)->userData.store(userdata);
    return FMOD_OK;
}

FMOD_RESULT DSP::getUserData(void** userdata)
{
    AUDIOKIT_CALL("DSP::getUserData");
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userData.load();
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getInput(DSP** input)
{
    AUDIOKIT_CALL("DSPConnection::getInput");
    if (input == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *input = static_cast<Connection*>(this)->input;
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getOutput(DSP** output)
{
    AUDIOKIT_CALL("DSPConnection::getOutput");
    if (output == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *output = static_cast<Connection*>(this)->output;
    return FMOD_OK;
}

// Only non-finite levels are refused; negative ones and ones above 1 are stored as given.
FMOD_RESULT DSPConnection::setMix(float volume)
{
    AUDIOKIT_CALL("DSPConnection::setMix");
    if (!std::isfinite(volume))
        return FMOD_ERR_INVALID_PARAM;
    Connection* connection = static_cast<Connection*>(this);
    // Either end would lead to the same lock, since ConnectUnits requires both units to share a
    // system.
    MutexLock lock(connection->input->system->mixLock);
    connection->mix = volume;
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getMix(float* volume)
{
    AUDIOKIT_CALL("DSPConnection::getMix");
    if (volume == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    Connection* connection = static_cast<Connection*>(this);
    MutexLock lock(connection->input->system->mixLock);
    *volume = connection->mix;
    return FMOD_OK;
}
}  // namespace FMOD
