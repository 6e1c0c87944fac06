/*
 * Stores named text values for a wx object in a ParameterMap; integer keys and keys with an index
 * are turned into text keys, so every lookup goes through the one string-keyed set and get.
 */
#include "foundation/ClientData.h"

namespace nk {
namespace wx {

ClientData::ClientData() = default;

ClientData::ClientData(const std::string& key, const std::string& value) {
    setValue(key, value);
}

ClientData::ClientData(int key, const std::string& value) {
    setValue(key, value);
}

ClientData::ClientData(const std::string& key, int index, const std::string& value) {
    setValue(key, index, value);
}

ClientData::~ClientData() = default;

void ClientData::setValue(const std::string& key, const std::string& value) {
    nk::set_param(key, m_parameters, value);
}

// Key 12 is stored as "12", the same entry as the text key "12".
void ClientData::setValue(int key, const std::string& value) {
    setValue(std::to_string(key), value);
}

// Key "row" with index 3 becomes "row3", so ("row", 3) and "row3" name the same value.
void ClientData::setValue(const std::string& key, int index, const std::string& value) {
    setValue(key + std::to_string(index), value);
}

std::string ClientData::value(const std::string& key) const {
    std::string result;
    nk::get_param(key, m_parameters, result);
    return result;
}

std::string ClientData::value(int key) const {
    return value(std::to_string(key));
}

std::string ClientData::value(const std::string& key, int index) const {
    return value(key + std::to_string(index));
}

}  // namespace wx
}  // namespace nk
