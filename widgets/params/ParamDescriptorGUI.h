#pragma once
// The base of every descriptor editor: it owns a copy of one parameter's
// descriptor, builds that parameter's controls in the panel's grid, shows a
// value in them and reports each committed edit by the descriptor's "bind".
// A plain ParamDescriptorGUI (for types without an editor) makes no control
// but still holds and reports a value.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/gbsizer.h>

#include "foundation/ParameterMap.h"

class wxStaticText;
class wxWindow;

namespace nk {
class UnitsManager;
}

namespace VornholtWidgets {

class ControlsCreator;
class ParamDescriptorGUI;
class VornGraphicLayout;

typedef std::function<void(const std::string& bind)> ChangedCallback;
typedef std::function<void(const std::string& bind, ParamDescriptorGUI* editor)> ButtonCallback;
typedef std::shared_ptr<nk::UnitsManager> UnitsManagerPtr;

// The layout record the panel hands to every editor.
struct ParamDescriptorGUIStyle {
    int m_iOrientation = 0;     // 0 rows, 1 columns, other: no advance
    int m_iSubPanelsMode = 0;   // nested maps: 0 in place, 1 tabbed, 2 popup
    int m_iTreeMode = 0;        // 1: a tree of nested maps beside the grid
    int m_iBorder = 0;          // border of labels, fields and type choices
    int m_iNotebookBorder = 0;  // border of the sub-panels notebook
    bool m_bCenterHorizontal = false;
    bool m_bCenterVertical = false;
    bool m_bFixedWidthTabs = false;
    bool m_bResetMapOnTypeChange = false;
};

class ParamDescriptorGUI : public wxEvtHandler {
public:
    ParamDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback, ButtonCallback buttonCallback,
                       UnitsManagerPtr unitsManager, int typeChoice);
    ~ParamDescriptorGUI() override;

    virtual const std::any& get() const;
    // Replaces a value of the wrong type (in place); the base accepts all.
    virtual void checkValue(std::any& value) const;
    virtual void set(const std::any& value);
    virtual void getTopLeftCorner(wxPoint& point) const;
    virtual wxWindow* getMainWidget() const;
    virtual void enableInputs(bool enable);
    virtual void selectInputContent(bool select);
    virtual void closeChildWindows();
    virtual bool hasSubDlgOpen() const;
    // Places the controls from (row, col) on; sets m_iRows and m_iColumns.
    virtual void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                           int col);
    // Reports a committed edit: the value must already be in m_value.
    virtual void changed();

    void init(ControlsCreator* creator);
    wxWindow* getParentPanel() const;

    const ParameterMap& getDescriptor() const { return m_descriptor; }
    std::string getBind() const;
    int getRows() const { return m_iRows; }
    int getColumns() const { return m_iColumns; }
    int getTypeChoice() const { return m_iTypeChoice; }

    // Native controls (false) or the widget library's own (true).
    static bool m_bUseCustomControls;

protected:
    // The theme of the creator (empty in this system).
    std::shared_ptr<VornGraphicLayout> theme() const;
    // 1 when a type choice sits left of the input, else 0.
    int typeChoiceColumns() const { return m_iTypeChoice == 1 ? 1 : 0; }
    // Runs an event handler's work; an exception never leaves the handler
    // (wx and GTK frames lie above it): it is logged instead.
    void guarded(const char* where, const std::function<void()>& work);

    ParameterMap m_descriptor;
    ChangedCallback m_changedCallback;
    ButtonCallback m_buttonCallback;
    UnitsManagerPtr m_unitsManager;
    int m_iRows;
    int m_iColumns;
    int m_iTypeChoice;
    std::any m_value;
    ControlsCreator* m_creator;
    bool m_bCustomControl;
};

// Placement helpers shared by the editors.
namespace ParamDescriptorGUIUtil {

bool addLabel(const ParameterMap& descriptor, std::shared_ptr<VornGraphicLayout> theme, wxWindow* parent,
              wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row, int col, bool alignRight,
              bool centerHorizontal, int colSpan, wxStaticText** label, bool addToSizer);
void getSize(const ParameterMap& descriptor, const std::string& key, wxSize& size);
wxWindow* addTextControl(const ParameterMap& descriptor, std::shared_ptr<VornGraphicLayout> theme, wxWindow* parent,
                         wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row, int col, bool useWidth,
                         bool setTooltip, bool addToSizer);
const std::vector<ParameterMap>& getSubDescriptors(const ParameterMap& descriptor, std::vector<ParameterMap>& storage);
void getSpan(const ParameterMap& descriptor, wxGBSpan& span);

}  // namespace ParamDescriptorGUIUtil

}  // namespace VornholtWidgets
