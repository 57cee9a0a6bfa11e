#pragma once

// The Metal descriptor classes, found once by name through the framework
// bundle the shell gives (classNamed:), before the device exists. Every
// descriptor of the back end is made from these classes; a name the bundle
// does not know leaves its entry null, and a descriptor of a null class is
// null (the calls that would use it then do nothing).

#include "Kits/Metal/MetalResources.h"

enum MetalClassIndex : int32_t
{
    kMetalClassDepthStencilDescriptor = 0,
    kMetalClassStencilDescriptor,
    kMetalClassRenderPipelineDescriptor,
    kMetalClassRenderPipelineColorAttachmentDescriptor,
    kMetalClassRenderPassDescriptor,
    kMetalClassRenderPassAttachmentDescriptor,
    kMetalClassRenderPassColorAttachmentDescriptor,
    kMetalClassRenderPassDepthAttachmentDescriptor,
    kMetalClassRenderPassStencilAttachmentDescriptor,
    kMetalClassSamplerDescriptor,
    kMetalClassVertexDescriptor,
    kMetalClassVertexAttributeDescriptor,
    kMetalClassVertexBufferLayoutDescriptor,
    kMetalClassTextureDescriptor,
    kMetalClassCompileOptions,
    kMetalClassCount = 15,
};

// The class names, in table order.
extern const char* const kMetalClassNames[kMetalClassCount];

// The look-up: the class of a name, or null.
typedef const mtl::Class* (*MetalClassLookup)(const char* name);

// Fills the table through the shell's bundle (ShellGetMetalBundleForDevice;
// no bundle: every entry null), or through `lookup` when one is given.
void LookUpMetalClasses(MetalClassLookup lookup = nullptr);
const mtl::Class* GetMetalClass(MetalClassIndex index);

// A new object of the class (holding the caller's reference), null when the
// class is missing.
template<class T>
T* NewMetalObject(MetalClassIndex index)
{
    const mtl::Class* klass = GetMetalClass(index);
    return klass != nullptr ? static_cast<T*>(klass->newObject()) : nullptr;
}
