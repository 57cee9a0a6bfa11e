// Methods of the engine's API assembly whose bodies are not written yet. The
// class and the method are registered with their names and signatures, so
// that the engine finds them by name and the core class table holds them;
// calling one raises System.MissingMethodException naming it
// ("Namespace.Class::Method"). A method gets its body by replacing its
// MissingBody entry in its class's description with the real function.
#pragma once

#include <cstddef>

namespace quarnapi
{
// A method's full name as a template argument.
template<size_t N>
struct MethodName
{
    char text[N];

    constexpr MethodName(const char (&name)[N])
    {
        for (size_t i = 0; i < N; ++i)
            text[i] = name[i];
    }
};

[[noreturn]] void RaiseMissingMethodBody(const char* fullName);

// A static method of that name and signature without a body.
template<MethodName Name, class Result, class... Parameters>
Result MissingBody(Parameters...)
{
    RaiseMissingMethodBody(Name.text);
}
}
