// Values of the animation parameters read by their exact stored type: a
// project may hold anything under a key, and a value of another type counts
// as missing.
#pragma once

#include <string>

#include "foundation/ParameterMap.h"

template <class T>
bool storedValue(const ParameterMap& params, const std::string& key, T& out)
{
    const auto it = params.find(key);
    if (it == params.end() || it->second.type() != typeid(T)) return false;
    out = std::any_cast<T>(it->second);
    return true;
}

template <class T>
T storedValueOr(const ParameterMap& params, const std::string& key, T fallback)
{
    storedValue(params, key, fallback);
    return fallback;
}
