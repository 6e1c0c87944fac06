#pragma once

#include <wx/clntdata.h>

#include <string>

#include "foundation/ParameterMap.h"

namespace nk {
namespace wx {

// Named text values attached to a wx object as its client object (for
// example the file a bitmap was made from). An integer key is stored as its
// decimal text, a key with an index as the key followed by the index.
class ClientData : public wxClientData {
public:
    ClientData();
    ClientData(const std::string& key, const std::string& value);
    ClientData(int key, const std::string& value);
    ClientData(const std::string& key, int index, const std::string& value);
    virtual ~ClientData();

    void setValue(const std::string& key, const std::string& value);
    void setValue(int key, const std::string& value);
    void setValue(const std::string& key, int index, const std::string& value);

    // The stored text, empty when there is none (a wide text reads as UTF-8).
    std::string value(const std::string& key) const;
    std::string value(int key) const;
    std::string value(const std::string& key, int index) const;

    const ParameterMap& parameters() const { return m_parameters; }
    ParameterMap& parameters() { return m_parameters; }

private:
    ParameterMap m_parameters;
};

}  // namespace wx
}  // namespace nk
