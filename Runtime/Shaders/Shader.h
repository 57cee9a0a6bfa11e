#pragma once

// Shader (class 48): the shader asset. Its text is Tintwork shader source;
// parsing it gives the Tintwork::RuntimeShader the renderers draw with,
// which the asset owns.
//
// What lives here so far is what the runtime shader, pass activation and
// the script mapper need of the asset: the runtime shader it owns, its parse
// step, the error shader every failed draw falls back to, and the two lists
// of shaders whose passes met programs the device cannot run. The stored
// form, the parse and the processing of the two lists come with the asset's
// loading; until a parser is installed (SetShaderParseFunction) ParseIfNeeded
// leaves the shader without a runtime shader.
//
// Main thread. Allocations under the memory label Shader.

#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/Containers/dynamic_array.h"

namespace Tintwork
{
class RuntimeShader;
}

class Shader : public TextAsset
{
    QUARN_DECLARE_OBJECT_CLASS(Shader, TextAsset, CLASS_Shader)

public:
    Shader(MemoryLabel label, ObjectCreationMode mode);
    // Destroys the runtime shader and leaves the report lists.
    ~Shader() override;

    Tintwork::RuntimeShader* GetRuntimeShader() const { return m_RuntimeShader; }
    // Takes ownership; the previous runtime shader is destroyed.
    void SetRuntimeShader(Tintwork::RuntimeShader* runtimeShader);

    // Runs the installed parse function once, unless the shader already has
    // a runtime shader.
    void ParseIfNeeded();
    bool IsParsed() const { return m_Parsed; }

    // The shader drawn in place of one whose programs cannot run; null while
    // none is set.
    static Shader* GetErrorShader();
    static void SetErrorShader(Shader* shader);

    // Reports a shader whose pass fell back to the error shader: after
    // variants were learned to be unsupported (pass clean-up) or for any
    // other reason (default replacement). Each shader is listed once.
    static void QueueForPassCleanup(Shader* shader);
    static void QueueForDefaultReplacement(Shader* shader);
    static const dynamic_array<InstanceID>& GetPassCleanupQueue();
    static const dynamic_array<InstanceID>& GetDefaultReplacementQueue();
    static void ClearReportQueues();

private:
    Tintwork::RuntimeShader* m_RuntimeShader;
    bool m_Parsed;
};

// The parse step of shaders: builds the runtime shader from the text (and
// reports through the shader). Null uninstalls; the previous one is
// returned.
typedef void (*ShaderParseFunction)(Shader& shader);
ShaderParseFunction SetShaderParseFunction(ShaderParseFunction function);
