#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ParameterMap.h"
#include "foundation/ParameterMapVector.h"

// Descriptors: a ParameterMap describing one editable parameter ("bind",
// "type", "default", and for map-type parameters the inner descriptors).

namespace nk {

// Dictionary name -> entry name -> descriptor list, for "parameter_map_ref".
typedef std::map<std::string, std::map<std::string, std::vector<ParameterMap>>> ParameterDefinitionsDictionary;
extern ParameterDefinitionsDictionary g_definitionsDictionary;
extern std::vector<ParameterMap> g_emptyDefinitionsVector;
extern std::map<std::string, std::string> g_parametersDisplayTypeMap;

// Fills `values` with the defaults of every descriptor (clearing it first
// unless keepExisting); with `recurse`, map-type values get the defaults of
// their inner descriptors. True when any value was written.
bool makeDefault(ParameterMap& values, const ParameterMapVector& descriptors, bool keepExisting, bool recurse);
bool makeDefault(ParameterMap& values, const ParameterMap& descriptor, bool keepExisting,
                 const std::set<std::string>& alternativeNames, bool recurse);

// Marks descriptors read-only in place, inner descriptors included.
void makeReadOnly(ParameterMap& descriptor);
void makeReadOnly(ParameterMapVector descriptors);

// The inner descriptor list of a map-type, grid or referencing descriptor; a
// view over the shared empty list when there is none. The view points into
// the descriptor (or the dictionary).
ParameterMapVector getParameterSubDefinitions(const ParameterMap& descriptor, bool* found);

void addParameterDictionaryEntry(const std::pair<std::string, std::string>& entry,
                                 const std::vector<ParameterMap>& definitions);

std::map<std::string, std::string>& getParametersDisplayTypeMap();
void getParametersDisplayTypeName(std::string& type);
bool parameterIsMapType(const std::string& type);

}  // namespace nk
