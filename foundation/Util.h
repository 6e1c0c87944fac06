#pragma once

// The parameter-map model in one include: typed access, descriptor lists and
// defaults, lookups, tree utilities and comparison.
#include "foundation/DescriptorLookup.h"
#include "foundation/ParameterCompare.h"
#include "foundation/ParameterDescriptors.h"
#include "foundation/ParameterMap.h"
#include "foundation/ParameterMapVector.h"
#include "foundation/ParameterTree.h"
#include "foundation/TextConversion.h"
#include "foundation/Vec.h"
