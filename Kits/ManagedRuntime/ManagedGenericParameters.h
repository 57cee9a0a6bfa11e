// The third and fourth type parameters of open generic definitions
// (GenericParameter<0> and <1> are declared with the class builder). Classes
// of three and four type parameters include this header.
#pragma once

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

QUARN_DECLARE_MANAGED_TYPE(mr::GenericParameter<2>);
QUARN_DECLARE_MANAGED_TYPE(mr::GenericParameter<3>);
