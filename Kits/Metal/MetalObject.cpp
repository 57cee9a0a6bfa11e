/*
 * Keeps the reference counts, creation numbers and autorelease pools of the kit's objects. An
 * object takes the next number and joins the alive count when it is built, and release() deletes
 * it when its count goes from 1 to 0. autorelease() hands one reference to the calling thread's
 * innermost pool, which releases it on the next drain. Pools nest through a thread-local pointer,
 * so they must end in the reverse of the order they began, on the same thread.
 */
#include "Kits/Metal/MetalObject.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"

namespace mtl
{
namespace
{
std::atomic<uint64_t> s_NextNumber{1};
std::atomic<int64_t> s_Alive{0};
std::atomic<int64_t> s_Errors{0};
thread_local AutoreleasePool* t_Innermost = nullptr;
}  // namespace

struct AutoreleasePool::Entries
{
    std::vector<Object*> objects;
};

Object::Object(const char* className)
    : m_ClassName(className), m_Number(s_NextNumber.fetch_add(1, std::memory_order_relaxed))
{
    s_Alive.fetch_add(1, std::memory_order_relaxed);
}

Object::~Object()
{
    s_Alive.fetch_sub(1, std::memory_order_relaxed);
}

Object* Object::retain()
{
    m_References.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void Object::release()
{
    if (dropReference())
        delete this;
}

bool Object::dropReference()
{
    // The ordering makes every thread's earlier writes to the object visible to the thread that
    // drops the last reference and deletes it.
    const uint32_t before = m_References.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 0)
    {
        m_References.store(0, std::memory_order_relaxed);
        MetalKitError("release of %s, which holds no reference", name().c_str());
        return false;
    }
    return before == 1;
}

Object* Object::autorelease()
{
    AutoreleasePool* pool = t_Innermost;
    if (pool == nullptr)
    {
        MetalKitError("autorelease of %s with no pool in place; released now", name().c_str());
        release();
        return nullptr;
    }
    pool->m_Entries->objects.push_back(this);
    return this;
}

std::string Object::name() const
{
    return std::string(m_ClassName) + "#" + std::to_string(m_Number);
}

bool Object::respondsToSelector(const char*) const
{
    return false;
}

void ResetMetalObjectNumbers()
{
    s_NextNumber.store(1, std::memory_order_relaxed);
}

int64_t MetalObjectsAlive()
{
    return s_Alive.load(std::memory_order_relaxed);
}

AutoreleasePool::AutoreleasePool() : m_Entries(new Entries), m_Outer(t_Innermost)
{
    t_Innermost = this;
}

AutoreleasePool::~AutoreleasePool()
{
    // Drains before the outer pool is put back, so that objects autoreleased meanwhile still land
    // in this one.
    drain();
    t_Innermost = m_Outer;
    delete m_Entries;
}

void AutoreleasePool::drain()
{
    // Releasing may autorelease more into this pool: drain until empty.
    while (!m_Entries->objects.empty())
    {
        std::vector<Object*> objects;
        // The list is emptied before the loop, since a release that adds to it would invalidate
        // the iteration.
        objects.swap(m_Entries->objects);
        for (Object* object : objects)
            object->release();
    }
}

size_t AutoreleasePool::pendingCount() const
{
    return m_Entries->objects.size();
}

void MetalKitError(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    s_Errors.fetch_add(1, std::memory_order_relaxed);
    LogFormat(kLogModeError, 0, "Metal kit: %s", text);
}

int64_t MetalKitErrorCount()
{
    return s_Errors.load(std::memory_order_relaxed);
}
}  // namespace mtl
