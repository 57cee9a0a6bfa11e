#pragma once

// Small helpers of the shader area's own containers: a standard-library
// allocator that takes its memory under the memory label Shader, text made
// with it, and the byte-wise (strcmp) order of zero-terminated names.

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstring>
#include <string>

template<class T>
struct ShaderStlAllocator
{
    typedef T value_type;

    ShaderStlAllocator() = default;
    template<class U>
    ShaderStlAllocator(const ShaderStlAllocator<U>&) {}

    T* allocate(size_t count) { return static_cast<T*>(MallocLabeled(count * sizeof(T), alignof(T), kMemShader)); }
    void deallocate(T* p, size_t) { FreeLabeled(p, kMemShader); }

    template<class U>
    bool operator==(const ShaderStlAllocator<U>&) const { return true; }
};

// Text owned by shader data (names read from compiled programs), under the
// memory label Shader.
typedef std::basic_string<char, std::char_traits<char>, ShaderStlAllocator<char>> ShaderString;

struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
