#pragma once
// A small modal pop-up around one VornColorPanel that closes when it loses
// activation, like a drop-down picker. It adds eight common colours and a
// colour history shared by every pop-up of the process: each close records
// the colour shown (at most nine, oldest first).

#include <list>
#include <memory>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "widgets/controls/VornColorPanel.h"

namespace VornholtWidgets {

class VornGraphicLayout;

class VornColorCtrl : public wxDialog {
public:
    VornColorCtrl(wxWindow* parent, std::shared_ptr<VornGraphicLayout> layout, bool continuous);
    ~VornColorCtrl() override;

    void setRGB(const ColorRGB& rgb);
    const ColorRGB& getRGB() const;
    void setGraphicLayout(const wxColour& text, const wxColour& label, const wxColour& fieldBackground,
                          const wxColour& fourth, const wxColour& fifth);
    bool SetBackgroundColour(const wxColour& colour) override;
    bool Show(bool show = true) override;
    VornColorPanel* getPanel() const { return m_panel; }

    static wxWindow* getTopLevelParent(wxWindow* window);
    // The colours of the "Common" cells.
    static ColorList commonColors();
    // Records a closing colour in a history (kept to nine, oldest first).
    static void recordColor(ColorList& history, const ColorRGB& rgb);

    static ColorList m_history;

private:
    void OnActivate(wxActivateEvent& event);
    void OnTimer(wxTimerEvent& event);

    VornColorPanel* m_panel;
    wxTimer* m_timer;
};

}  // namespace VornholtWidgets
