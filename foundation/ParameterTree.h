#pragma once

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ParameterMap.h"
#include "foundation/ParameterMapVector.h"

// A parameter map seen as a tree: nested maps reached by key or path, walks
// in key order (a holder before its contents), collections of nested maps.

namespace nk {

// What the reference forms of getSubParameterMap return when there is no
// nested map; callers must not write into it.
extern ParameterMap emptyParameterMap;

const ParameterMap* getSubParameterMap(const ParameterMap* map, const std::string& key);
ParameterMap* getSubParameterMap(ParameterMap* map, const std::string& key);
// Null for an empty path or when any step fails.
const ParameterMap* getSubParameterMap(const ParameterMap* map, const std::vector<std::string>& path);
ParameterMap* getSubParameterMap(ParameterMap* map, const std::vector<std::string>& path);
ParameterMap& getSubParameterMap(const std::string& key, ParameterMap& map, bool* found);
const ParameterMap& getSubParameterMap(const std::string& key, const ParameterMap& map, bool* found);

bool hasParameter(const ParameterMap& map, const std::vector<std::string>& path);
// Sets the value at the path; intermediate maps must exist (none is created).
bool setParameter(ParameterMap& map, const std::vector<std::string>& path, const std::any& value);
// Depth first in key order, an entry's own key before its nested map.
bool findParameterByBind(ParameterMap& map, const std::string& key, std::any** value);

typedef std::function<void(std::any&, const std::string&, const ParameterMap&)> DescribedParameterCallback;
typedef std::function<void(std::any&)> ParameterCallback;
typedef std::function<void(std::any&, std::any&)> ParentParameterCallback;

// Calls back for the values the descriptors describe (with `numbered`, under
// the bind followed by " 1" .. " N", N being the number of entries).
void enumerateParameters(ParameterMap& values, const ParameterMapVector& descriptors,
                         DescribedParameterCallback callback, bool numbered);
void enumerateParameters(ParameterMap& values, ParameterCallback callback);
void enumerateParametersWithParent(std::any& parent, ParameterMap& values, ParentParameterCallback callback);

// Copies of the nested maps of `map` (and their keys). Ordered: keys ending in
// a blank and a number 0..count come first by that number, the rest follow
// in key order; `maps` and `keys` are replaced.
void getParameterMapsVector(const ParameterMap& map, std::vector<ParameterMap>& maps, std::vector<std::string>* keys,
                            bool ordered);

void parameterMapToGridDescriptorRow(ParameterMap& descriptor);
void parameterMapToGridParameterRow(std::any& value);
bool mergeParameterMap(const ParameterMap& sourceDescriptor, const std::any& sourceValue,
                       ParameterMap& targetDescriptor, std::any& targetValue);
bool mergeSubParameterMap(const std::string& key, ParameterMap& descriptor, std::any& value);

void copy(const std::vector<std::any>& source, std::vector<ParameterMap>& target);
void insertOverwrite(const ParameterMap& source, ParameterMap& target);

}  // namespace nk
