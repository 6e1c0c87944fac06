#pragma once
// Editor of "file" descriptors: the string editor's field with a browse
// button (file or folder dialog) and a clear button.

#include "widgets/params/StringDescriptorGUI.h"

namespace VornholtWidgets {

class FileDescriptorGUI : public StringDescriptorGUI {
public:
    FileDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback, ButtonCallback buttonCallback,
                      UnitsManagerPtr unitsManager, int typeChoice);

    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int col) override;
    // A path longer than the field shows its end, the file's name.
    void set(const std::any& value) override;

    wxButton* getBrowseButton() const { return m_browse; }
    wxButton* getClearButton() const { return m_clear; }

private:
    void OnBrowseFile(wxCommandEvent& event);
    void OnClearFile(wxCommandEvent& event);

    wxButton* m_browse;
    wxButton* m_clear;
};

}  // namespace VornholtWidgets
