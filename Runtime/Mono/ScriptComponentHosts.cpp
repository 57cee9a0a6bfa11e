/*
 * Keeps one process-wide slot for each module hook and lends it to script components. A setter
 * swaps its slot through Exchange and returns the pointer it replaced, so a module can put an
 * earlier host back later. The slots are plain pointers without a lock, and nothing here deletes a
 * host, so whoever installs one keeps ownership and must leave it alive while it is in the slot.
 */
#include "Runtime/Mono/ScriptComponentHosts.h"

#include "Runtime/Core/GameObjects/MessageIdentifiers.h"

namespace
{
ScriptRenderHost* s_RenderHost = nullptr;
ScriptGUIHost* s_GUIHost = nullptr;
ScriptAudioHost* s_AudioHost = nullptr;
ScriptCollisionRecordFunction s_Collision3D = nullptr;
ScriptCollisionRecordFunction s_Collision2D = nullptr;
CoroutineStartFunction s_CoroutineStart = nullptr;
CoroutineStopAllFunction s_CoroutineStopAll = nullptr;

template<class T>
T Exchange(T& slot, T value)
{
    T previous = slot;
    slot = value;
    return previous;
}
}  // namespace

ScriptRenderHost* SetScriptRenderHost(ScriptRenderHost* host)
{
    return Exchange(s_RenderHost, host);
}

ScriptRenderHost* GetScriptRenderHost()
{
    return s_RenderHost;
}

ScriptGUIHost* SetScriptGUIHost(ScriptGUIHost* host)
{
    return Exchange(s_GUIHost, host);
}

ScriptGUIHost* GetScriptGUIHost()
{
    return s_GUIHost;
}

ScriptAudioHost* SetScriptAudioHost(ScriptAudioHost* host)
{
    return Exchange(s_AudioHost, host);
}

ScriptAudioHost* GetScriptAudioHost()
{
    return s_AudioHost;
}

ScriptCollisionRecordFunction SetScriptCollisionRecordFunction(int32_t parameterType, ScriptCollisionRecordFunction function)
{
    // The type picks one of two slots. Another value changes nothing and returns null, the same
    // answer as for a slot that was empty.
    if (parameterType == kMessageParameterCollision)
        return Exchange(s_Collision3D, function);
    if (parameterType == kMessageParameterCollision2D)
        return Exchange(s_Collision2D, function);
    return nullptr;
}

ScriptCollisionRecordFunction GetScriptCollisionRecordFunction(int32_t parameterType)
{
    if (parameterType == kMessageParameterCollision)
        return s_Collision3D;
    if (parameterType == kMessageParameterCollision2D)
        return s_Collision2D;
    return nullptr;
}

// Both functions change together, and the earlier pair is not handed back.
void SetCoroutineFunctions(CoroutineStartFunction start, CoroutineStopAllFunction stopAll)
{
    s_CoroutineStart = start;
    s_CoroutineStopAll = stopAll;
}

CoroutineStartFunction GetCoroutineStartFunction()
{
    return s_CoroutineStart;
}

CoroutineStopAllFunction GetCoroutineStopAllFunction()
{
    return s_CoroutineStopAll;
}
