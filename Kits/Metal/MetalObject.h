// The Metal stand-in's object model. The stand-in is this system's own
// layer under the Metal back end and the shell's Metal surfaces: objects
// with reference counts and autorelease pools, a class table for descriptor
// classes, CPU-backed resources, and command buffers whose every encoder
// call is recorded and validated. It draws no pixels: passes run their load
// and store actions and blits on the CPU.
//
// Every object counts its references: a new object holds one (the caller's),
// retain adds one, release drops one and destroys the object at zero,
// autorelease hands one to the innermost AutoreleasePool of the calling
// thread (with no pool it is released at once, with a kit error). Every
// object is named by its class and its creation number, "MTLTexture#12",
// counted for the whole process from ResetMetalObjectNumbers, so two runs
// of the same work give the same names and records.
//
// Kit errors (bad values, validation failures) are logged as errors
// beginning "Metal kit: " and counted (MetalKitErrorCount).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace mtl
{
class Object
{
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Object* retain();
    void release();
    Object* autorelease();
    uint32_t retainCount() const { return m_References.load(std::memory_order_acquire); }

    // The class name ("MTLTexture").
    const char* className() const { return m_ClassName; }
    uint64_t number() const { return m_Number; }
    // "MTLTexture#12".
    std::string name() const;

    const std::string& label() const { return m_Label; }
    // Buffers and textures also note the label in their device's upload
    // record (MetalDevice.h).
    virtual void setLabel(const std::string& label) { m_Label = label; }

    // Whether the object answers the message ("supportsTextureSampleCount:").
    virtual bool respondsToSelector(const char* selector) const;

protected:
    explicit Object(const char* className);
    virtual ~Object();
    // Gives up one reference without destroying the object: true when it
    // was the last one, and the caller then deletes it.
    bool dropReference();

private:
    const char* m_ClassName;
    uint64_t m_Number;
    std::atomic<uint32_t> m_References{1};
    std::string m_Label;
};

// The creation numbers start again at 1 (tests, between runs compared).
void ResetMetalObjectNumbers();
// Objects alive now (created and not yet destroyed).
int64_t MetalObjectsAlive();

// A scope of autoreleased objects of this thread; they are released when
// it ends (drained), innermost pool first.
class AutoreleasePool
{
public:
    AutoreleasePool();
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // Releases what was autoreleased into it so far; it stays open.
    void drain();
    size_t pendingCount() const;

private:
    friend class Object;
    struct Entries;
    Entries* m_Entries;
    AutoreleasePool* m_Outer;
};

// A kit error: logged ("Metal kit: " and the text) and counted.
void MetalKitError(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
int64_t MetalKitErrorCount();

// Releases on scope end (for the kit's own users and tests).
template<class T>
class Ref
{
public:
    Ref() = default;
    // Takes over the reference of a new object.
    explicit Ref(T* object) : m_Object(object) {}
    Ref(const Ref& other) : m_Object(other.m_Object)
    {
        if (m_Object != nullptr)
            m_Object->retain();
    }
    Ref& operator=(const Ref& other)
    {
        if (other.m_Object != nullptr)
            other.m_Object->retain();
        reset();
        m_Object = other.m_Object;
        return *this;
    }
    ~Ref() { reset(); }
    void reset(T* object = nullptr)
    {
        if (m_Object != nullptr)
            m_Object->release();
        m_Object = object;
    }
    T* get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }

private:
    T* m_Object = nullptr;
};
}  // namespace mtl
