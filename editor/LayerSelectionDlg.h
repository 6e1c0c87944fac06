// The effect chooser: a family (filters, images, masks), then a layer type of
// that family from the catalogue, with its description below.
#pragma once

#include "editor/LayerSelectionDlgBase.h"

namespace inkwave {

// Height of a description of `lines` lines at a font's line height.
inline int descriptionHeight(int lineHeight, int lines) { return (lineHeight + 5) * lines; }

class LayerSelectionDlg : public LayerSelectionDlgBase
{
public:
    explicit LayerSelectionDlg(wxWindow* parent);

    // Type code of the selected type, 0 when none.
    int getLayerType() const;
    void updateTypeChoice();
    void updateDescription();

protected:
    void OnFamilyChoice(wxCommandEvent& event) override;
    void OnChoice(wxCommandEvent& event) override;
};

}  // namespace inkwave
