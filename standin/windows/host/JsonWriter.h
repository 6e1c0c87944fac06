#pragma once
// The few JSON forms the loader host's report needs, as UTF-8 text.

#include <string>
#include <vector>

std::string jsonString(const std::wstring& text);
std::string jsonArray(const std::vector<std::string>& items);
// {"key": value, ...} from pairs of a key and an already written value.
std::string jsonObject(const std::vector<std::pair<std::string, std::string>>& members);
