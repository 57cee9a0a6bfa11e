/*
 * Turns the fixed list of class names into a table of class pointers read by index.
 * LookUpMetalClasses has to run first, because a slot reads null until its release store, which
 * pairs with the acquire load in GetMetalClass.
 */
#include "Runtime/GfxDevice/metal/MetalClassTable.h"

#include "Runtime/GfxDevice/metal/ShellMetal.h"

#include <atomic>

// The position is the MetalClassIndex value, so index 9 must stay the sampler descriptor; a name
// moved without its enumerator would give the wrong class.
const char* const kMetalClassNames[kMetalClassCount] = {
    "MTLDepthStencilDescriptor",
    "MTLStencilDescriptor",
    "MTLRenderPipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor",
    "MTLRenderPassDescriptor",
    "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor",
    "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor",
    "MTLSamplerDescriptor",
    "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor",
    "MTLVertexBufferLayoutDescriptor",
    "MTLTextureDescriptor",
    "MTLCompileOptions",
};

namespace
{
std::atomic<const mtl::Class*> s_Classes[kMetalClassCount];
}

void LookUpMetalClasses(MetalClassLookup lookup)
{
    mtl::Bundle* bundle = lookup == nullptr ? ShellGetMetalBundleForDevice() : nullptr;
    for (int i = 0; i < kMetalClassCount; ++i)
    {
        // Stored even when nothing is found, so a second fill clears old entries.
        const mtl::Class* klass = nullptr;
        if (lookup != nullptr)
            klass = lookup(kMetalClassNames[i]);
        else if (bundle != nullptr)
            klass = bundle->classNamed(kMetalClassNames[i]);
        s_Classes[i].store(klass, std::memory_order_release);
    }
}

const mtl::Class* GetMetalClass(MetalClassIndex index)
{
    return index >= 0 && index < kMetalClassCount ? s_Classes[index].load(std::memory_order_acquire) : nullptr;
}
