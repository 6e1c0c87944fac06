#pragma once

#include <any>
#include <string>
#include <vector>

#include "foundation/ParameterMap.h"
#include "foundation/ParameterMapVector.h"

// Whether two values, maps or descriptor lists are the same in the sense the
// descriptors give them. Nothing here throws on ordinary input.

namespace nk {

// Two values under one descriptor's "type".
bool equal(const std::any& a, const std::any& b, const ParameterMap& descriptor);
// Every described parameter equal in both maps (with `multiMap`, also under
// the numbered keys " 1" .. " N").
bool equal(const ParameterMap& a, const ParameterMap& b, const ParameterMapVector& descriptors, bool multiMap);
// One descriptor's values under each of the key postfixes.
bool equal(const ParameterMap& a, const ParameterMap& b, const ParameterMap& descriptor,
           const std::vector<std::string>& postfixes);
// Two lists describing the same parameters (type, name, visibility).
bool equal(const ParameterMapVector& a, const ParameterMapVector& b);

// Two items of a parameter vector ("name" and "value").
bool comapareVectorItem(const ParameterMap& itemA, const ParameterMap& itemB, const ParameterMap& itemDescriptor);

}  // namespace nk
