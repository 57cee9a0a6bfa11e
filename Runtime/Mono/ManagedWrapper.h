// The link between a native engine object and its managed wrapper
// (QuarnEngine.Object or a subclass). The native object caches its wrapper
// and keeps it alive with a pinned GC handle; the wrapper's first field
// points back at the native object. Binding is one step under the global
// object mutex, so two threads racing to wrap one object agree on one wrapper.
#pragma once

class Object;
struct ManagedObject;

// When the native object already has a wrapper, returns that one (the given
// object stays unbound). Otherwise stores the native pointer in the wrapper's
// first field, makes the native object cache the wrapper (with its pinned
// handle) and returns the wrapper. Null when either is null.
ManagedObject* BindManagedWrapper(ManagedObject* wrapper, Object* native);
