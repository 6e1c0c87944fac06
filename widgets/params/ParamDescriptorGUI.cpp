/*
 * Gives the base editor its defaults: it keeps the value in m_value, leaves every widget hook
 * empty and, on changed, passes only the bind to the callback, so listeners fetch the value with
 * get(). A ControlsCreator handed in through init supplies the parent window and the theme; before
 * init both come back empty. The ParamDescriptorGUIUtil helpers read optional descriptor keys such
 * as "name", "tooltip", "size", "label_size", "read_only" and "span", and place the controls they
 * create in a wxGridBagSizer cell.
 */
#include "widgets/params/ParamDescriptorGUI.h"

#include <exception>

#include <wx/log.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "foundation/ParameterDescriptors.h"
#include "foundation/Vec.h"
#include "widgets/controls/VornGraphicLayout.h"
#include "widgets/controls/VornTextCtrl.h"
#include "widgets/params/ControlsCreator.h"

namespace VornholtWidgets {

// Starts false, so addTextControl builds plain wxTextCtrl fields unless a caller switches it on.
bool ParamDescriptorGUI::m_bUseCustomControls = false;

ParamDescriptorGUI::ParamDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                       ButtonCallback buttonCallback, UnitsManagerPtr unitsManager, int typeChoice)
    : m_descriptor(descriptor),
      m_changedCallback(std::move(changedCallback)),
      m_buttonCallback(std::move(buttonCallback)),
      m_unitsManager(std::move(unitsManager)),
      m_iRows(0),
      m_iColumns(0),
      m_iTypeChoice(typeChoice),
      m_creator(nullptr),
      m_bCustomControl(false)
{
}

ParamDescriptorGUI::~ParamDescriptorGUI() = default;

// This is an empty std::any until set stores something.
const std::any& ParamDescriptorGUI::get() const { return m_value; }

void ParamDescriptorGUI::checkValue(std::any&) const {}

void ParamDescriptorGUI::set(const std::any& value) { m_value = value; }

void ParamDescriptorGUI::getTopLeftCorner(wxPoint&) const {}

wxWindow* ParamDescriptorGUI::getMainWidget() const { return nullptr; }

void ParamDescriptorGUI::enableInputs(bool) {}

void ParamDescriptorGUI::selectInputContent(bool) {}

void ParamDescriptorGUI::closeChildWindows() {}

bool ParamDescriptorGUI::hasSubDlgOpen() const { return false; }

void ParamDescriptorGUI::createGUI(wxWindow*, wxGridBagSizer*, const ParamDescriptorGUIStyle&, int, int) {}

// Without a callback, a commit is dropped without notice.
void ParamDescriptorGUI::changed()
{
    if (m_changedCallback) m_changedCallback(getBind());
}

void ParamDescriptorGUI::init(ControlsCreator* creator) { m_creator = creator; }

wxWindow* ParamDescriptorGUI::getParentPanel() const { return m_creator ? m_creator->getParentWindow() : nullptr; }

std::string ParamDescriptorGUI::getBind() const
{
    std::string bind;
    nk::get_param("bind", m_descriptor, bind);
    return bind;
}

std::shared_ptr<VornGraphicLayout> ParamDescriptorGUI::theme() const
{
    return m_creator ? m_creator->getGraphicLayout() : std::shared_ptr<VornGraphicLayout>();
}

// A std::exception is logged with its what() text, and any other throw is logged without detail.
// Either way the message names the bind and `where`, and the handler returns normally.
void ParamDescriptorGUI::guarded(const char* where, const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        wxLogError("Parameter \"%s\": %s failed: %s", wxString::FromUTF8(getBind()), where, e.what());
    } catch (...) {
        wxLogError("Parameter \"%s\": %s failed", wxString::FromUTF8(getBind()), where);
    }
}

namespace ParamDescriptorGUIUtil {

bool addLabel(const ParameterMap& descriptor, std::shared_ptr<VornGraphicLayout> theme, wxWindow* parent,
              wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row, int col, bool alignRight,
              bool centerHorizontal, int colSpan, wxStaticText** label, bool addToSizer)
{
    std::wstring name;
    nk::get_param("name", descriptor, name);
    // No label is made when "name" is missing or empty; the false result lets callers tell.
    if (name.empty()) return false;
    std::wstring tooltip;
    nk::get_param("tooltip", descriptor, tooltip);
    wxSize size;
    getSize(descriptor, "label_size", size);
    // The label starts at (0, -100), out of sight, until the sizer gives it its place.
    wxStaticText* text = new wxStaticText(parent, wxID_ANY, wxString(name), wxPoint(0, -100), size,
                                          alignRight ? wxALIGN_RIGHT : 0, "staticText");
    if (!tooltip.empty()) text->SetToolTip(wxString(tooltip));
    if (addToSizer && sizer) {
        int flags = wxALL | wxALIGN_CENTER_VERTICAL;
        if (alignRight) flags |= wxALIGN_RIGHT;
        if (centerHorizontal) flags |= wxALIGN_CENTER_HORIZONTAL;
        // A colSpan of 0 or less counts as 1.
        sizer->Add(text, wxGBPosition(row, col), wxGBSpan(1, colSpan > 0 ? colSpan : 1), flags, style.m_iBorder);
    }
    if (theme) text->SetForegroundColour(theme->getColor(2));
    // The label is created, and owned by parent, even when it is not put in the sizer; the caller
    // gets it through `label` when that pointer is given.
    if (label) *label = text;
    return true;
}

void getSize(const ParameterMap& descriptor, const std::string& key, wxSize& size)
{
    // (-1, -1) is the wx default size. It stays when the key is missing or holds none of the three
    // accepted forms: a wxSize, a vec2<int>, or a list of exactly two ints. For example, {120, 24}
    // gives wxSize(120, 24).
    size = wxSize(-1, -1);
    const auto it = descriptor.find(key);
    if (it == descriptor.end()) return;
    if (const wxSize* s = std::any_cast<wxSize>(&it->second)) {
        size = *s;
    } else if (const auto* v = std::any_cast<nk::math::vec2<int>>(&it->second)) {
        size = wxSize(v->x, v->y);
    } else if (const auto* list = std::any_cast<std::vector<std::any>>(&it->second)) {
        if (list->size() == 2) {
            const int* w = std::any_cast<int>(&(*list)[0]);
            const int* h = std::any_cast<int>(&(*list)[1]);
            if (w && h) size = wxSize(*w, *h);
        }
    }
}

wxWindow* addTextControl(const ParameterMap& descriptor, std::shared_ptr<VornGraphicLayout> theme, wxWindow* parent,
                         wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row, int col, bool useWidth,
                         bool setTooltip, bool addToSizer)
{
    std::wstring tooltip;
    nk::get_param("tooltip", descriptor, tooltip);
    wxSize size;
    getSize(descriptor, "size", size);
    // Dropping the width lets the field take its default width while keeping any height.
    if (!useWidth) size.x = -1;
    bool readOnly = false;
    nk::get_param("read_only", descriptor, readOnly);
    // Heights up to 50, including the default -1, give a one-line right-aligned field that raises
    // Enter events. A "size" of (200, 80) gives a multiline field instead.
    const long textStyle = size.y <= 50 ? (wxTE_RIGHT | wxTE_PROCESS_ENTER) : wxTE_MULTILINE;
    wxTextCtrl* text = nullptr;
    wxWindow* placed = nullptr;
    // With custom controls, the theme wraps the field in a frame. The frame goes into the sizer,
    // but the inner field is returned, so callers always get the text control.
    if (ParamDescriptorGUI::m_bUseCustomControls && theme) {
        VornTextCtrl* custom = nullptr;
        wxWindow* frame = theme->createVornTextCtrl(parent, &custom, textStyle, size);
        frame->Move(0, -100);
        text = custom;
        placed = frame;
    } else {
        text = new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxPoint(0, -100), size, textStyle, wxDefaultValidator,
                              "text");
        placed = text;
    }
    if (setTooltip && !tooltip.empty()) text->SetToolTip(wxString(tooltip));
    text->SetEditable(!readOnly);
    if (addToSizer && sizer)
        sizer->Add(placed, wxGBPosition(row, col), wxGBSpan(1, 1), wxALL | wxALIGN_CENTER_VERTICAL | wxEXPAND,
                   style.m_iBorder);
    return text;
}

const std::vector<ParameterMap>& getSubDescriptors(const ParameterMap& descriptor, std::vector<ParameterMap>& storage)
{
    bool found = false;
    const nk::ParameterMapVector list = nk::getParameterSubDefinitions(descriptor, &found);
    // Without sub-definitions, `storage` comes back as passed in and is not cleared.
    if (!found) return storage;
    if (list.mapList()) return *list.mapList();
    // Otherwise, storage is refilled with copies and its earlier contents are lost.
    storage.clear();
    for (int i = 0; i < list.size(); ++i) storage.push_back(list[i]);
    return storage;
}

void getSpan(const ParameterMap& descriptor, wxGBSpan& span)
{
    const auto it = descriptor.find("span");
    // A missing key, or a value in none of the accepted forms, leaves `span` as it was.
    if (it == descriptor.end()) return;
    if (const wxGBSpan* s = std::any_cast<wxGBSpan>(&it->second)) {
        span = *s;
        return;
    }
    int rows = 0, cols = 0;
    if (const auto* v = std::any_cast<nk::math::vec2<int>>(&it->second)) {
        rows = v->x;
        cols = v->y;
    } else if (const auto* list = std::any_cast<std::vector<std::any>>(&it->second)) {
        if (list->size() != 2) return;
        const int* r = std::any_cast<int>(&(*list)[0]);
        const int* c = std::any_cast<int>(&(*list)[1]);
        if (!r || !c) return;
        rows = *r;
        cols = *c;
    } else {
        return;
    }
    // Only positive counts are applied: (0, 3) sets a column span of 3 and keeps the row span.
    if (rows > 0) span.SetRowspan(rows);
    if (cols > 0) span.SetColspan(cols);
}

}  // namespace ParamDescriptorGUIUtil

}  // namespace VornholtWidgets
