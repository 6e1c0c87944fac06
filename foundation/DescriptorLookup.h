#pragma once

#include <any>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ParameterMap.h"
#include "foundation/ParameterMapVector.h"
#include "foundation/Vec.h"

// Looking descriptors up by bind, by name and by paths of binds into the
// inner lists of map-type descriptors; grouping alternatives that share a
// bind and choosing the active one.

namespace nk {

int getDescriptorByBind(const std::string& bind, const std::vector<ParameterMap>& descriptors);
int getDescriptorByDID(const std::string& name, const std::vector<ParameterMap>& descriptors);

ParameterMapVector getSubDescriptorsByBindPath(const ParameterMapVector& descriptors,
                                               const std::vector<std::string>& path,
                                               const std::string& descriptorName);
// The descriptor reached by `path`, in its own list; null when none.
ParameterMap* getDescriptorByBindPath(const std::vector<ParameterMap>& descriptors,
                                      const std::vector<std::string>& path, const std::string& descriptorName);

// Removes every descriptor of that bind (with a name filter: those without a
// name or with that name) from the view's list.
void eraseDescriptorByBind(const std::string& bind, const ParameterMapVector& descriptors,
                           const std::string& descriptorName);
void eraseDescriptorByBindPath(const ParameterMapVector& descriptors, const std::vector<std::string>& path,
                               const std::string& descriptorName);
bool insertDescriptorByBindPath(const ParameterMapVector& descriptors, const ParameterMap& descriptor,
                                const std::vector<std::string>& path, int pos, const std::string& descriptorName);

int groupDescriptorsByBind(const ParameterMap& descriptor, std::vector<std::vector<int>>& groups,
                           std::map<std::string, int>& groupOfBind);
void groupDescriptorsByBind(const ParameterMapVector& descriptors, std::vector<std::vector<int>>& groups);
// The group must not be empty.
int getActiveDescriptorID(const ParameterMapVector& descriptors, const std::vector<int>& group,
                          const ParameterMap& values);
void getActiveDescriptorIDs(const ParameterMapVector& descriptors, const std::vector<std::vector<int>>& groups,
                            const ParameterMap& values, std::vector<int>& active);

void getDescriptorChoices(const ParameterMap& descriptor, std::vector<std::pair<std::wstring, std::string>>& choices);
nk::math::vec2<int> getDescriptorSize(const ParameterMap& descriptor);
void generateMultimapPostfixes(const ParameterMap& first, const ParameterMap& second, bool numbered,
                               std::vector<std::string>& postfixes);
void addDescriptorAndParam(std::vector<ParameterMap>& descriptors, ParameterMap& values, const std::wstring& name,
                           const std::string& bind, const std::string& type, const std::wstring& unit,
                           const std::wstring& format, const std::any& defaultValue);

}  // namespace nk
