// The settings file: one parameter map in the serialiser's encoding.
#pragma once

#include <set>
#include <string>

#include "foundation/ParameterMap.h"

// Reads the map the file holds. False, with `settings` empty and the reason
// in `error`, when the file cannot be opened or its data is damaged.
bool readSettingsFile(const std::string& path, ParameterMap& settings, std::string& error);
// Writes the map, replacing the file. False, with the reason in `error`,
// when it cannot be written whole.
bool writeSettingsFile(const std::string& path, const ParameterMap& settings, std::string& error);
bool writeSettingsFile(const std::string& path, const ParameterMap& settings);
// The entries whose key is not reserved for the framework.
ParameterMap unreservedSettings(const ParameterMap& settings, const std::set<std::string>& reserved);
