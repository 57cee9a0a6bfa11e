#include "Runtime/Shaders/Shader.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Shaders/RuntimeShader.h"

#include <algorithm>

namespace
{
ShaderParseFunction s_ParseFunction = nullptr;
InstanceID s_ErrorShader = kInstanceIDNone;

dynamic_array<InstanceID>* s_Queues[2] = {nullptr, nullptr};  // pass clean-up, default replacement

dynamic_array<InstanceID>& Queue(int which)
{
    if (s_Queues[which] == nullptr)
        s_Queues[which] = QUARN_NEW(dynamic_array<InstanceID>, kMemShader)(kMemShader);
    return *s_Queues[which];
}

dynamic_array<InstanceID>& PassCleanupQueue()
{
    return Queue(0);
}

dynamic_array<InstanceID>& DefaultReplacementQueue()
{
    return Queue(1);
}

void AddOnce(dynamic_array<InstanceID>& queue, Shader* shader)
{
    if (shader == nullptr)
        return;
    const InstanceID id = shader->GetInstanceID();
    if (std::find(queue.begin(), queue.end(), id) == queue.end())
        queue.push_back(id);
}

void ForgetShaderGlobals(void*)
{
    s_ErrorShader = kInstanceIDNone;
    for (dynamic_array<InstanceID>*& queue : s_Queues)
    {
        QUARN_DELETE(queue, kMemShader);
        queue = nullptr;
    }
}

[[maybe_unused]] const int s_ShaderGlobalsRegistered =
    RegisterRuntimeInitCleanupStatic(0, nullptr, &ForgetShaderGlobals, 0, nullptr);
}  // namespace

Shader::Shader(MemoryLabel label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_RuntimeShader(nullptr), m_Parsed(false)
{
    InitGlobalMaximumShaderLOD();
}

Shader::~Shader()
{
    SetRuntimeShader(nullptr);
}

void Shader::SetRuntimeShader(Tintwork::RuntimeShader* runtimeShader)
{
    if (m_RuntimeShader == runtimeShader)
        return;
    QUARN_DELETE(m_RuntimeShader, kMemShader);
    m_RuntimeShader = runtimeShader;
}

void Shader::ParseIfNeeded()
{
    if (m_Parsed || m_RuntimeShader != nullptr)
        return;
    m_Parsed = true;
    if (s_ParseFunction != nullptr)
        s_ParseFunction(*this);
}

Shader* Shader::GetErrorShader()
{
    Object* object = Object::IDToPointer(s_ErrorShader);
    return object != nullptr && object->GetClassID() == CLASS_Shader ? static_cast<Shader*>(object) : nullptr;
}

void Shader::SetErrorShader(Shader* shader)
{
    s_ErrorShader = shader != nullptr ? shader->GetInstanceID() : kInstanceIDNone;
}

void Shader::QueueForPassCleanup(Shader* shader)
{
    AddOnce(PassCleanupQueue(), shader);
}

void Shader::QueueForDefaultReplacement(Shader* shader)
{
    AddOnce(DefaultReplacementQueue(), shader);
}

const dynamic_array<InstanceID>& Shader::GetPassCleanupQueue()
{
    return PassCleanupQueue();
}

const dynamic_array<InstanceID>& Shader::GetDefaultReplacementQueue()
{
    return DefaultReplacementQueue();
}

void Shader::ClearReportQueues()
{
    PassCleanupQueue().clear();
    DefaultReplacementQueue().clear();
}

ShaderParseFunction SetShaderParseFunction(ShaderParseFunction function)
{
    ShaderParseFunction previous = s_ParseFunction;
    s_ParseFunction = function;
    return previous;
}
