/*
 * Edits a parameter whose value is itself a ParameterMap, in one of three forms picked by the
 * style's m_iSubPanelsMode: a nested panel in a titled box, a nested panel on a notebook page, or
 * a button that opens a popup dialog. The nested panel or popup reports edits through changed,
 * which copies the map out of the view that exists before passing the bind on. set always runs
 * checkValue, so m_value then holds a ParameterMap. updateSubDlg builds the popup on first need,
 * and m_alive lets OnEdit notice the editor's destruction during the modal loop.
 */
#include "widgets/params/ParameterMapDescriptorGUI.h"

#include <algorithm>

#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "foundation/DescriptorLookup.h"
#include "foundation/ParameterCompare.h"
#include "foundation/ParameterDescriptors.h"
#include "foundation/Vec.h"
#include "widgets/controls/VornGraphicLayout.h"
#include "widgets/params/ControlsCreator.h"
#include "widgets/params/NestedParamsPanel.h"
#include "widgets/params/VornParamsDlg.h"
#include "widgets/params/VornParamsScrolledDlg.h"

namespace VornholtWidgets {

// When on (the default), checkValue rebuilds the map from the active sub-descriptors only. When
// off, it only stamps the name and hands the existing map to nk::makeDefault.
bool ParameterMapDescriptorGUI::m_bValueCompleteCheck = true;

namespace {

// Caption, system menu, close and maximise boxes, resizable, clip children.
const long kPopupStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER | wxCLIP_CHILDREN;

std::string textOf(const ParameterMap& map, const char* key)
{
    std::string text;
    nk::get_param(key, map, text);
    return text;
}

// An editor keeps this style until createGUI stores the panel's style: a border of 5 around
// controls and around the notebook, with all four flags set.
ParamDescriptorGUIStyle defaultStyle()
{
    ParamDescriptorGUIStyle style;
    style.m_iBorder = 5;
    style.m_iNotebookBorder = 5;
    style.m_bCenterHorizontal = style.m_bCenterVertical = style.m_bFixedWidthTabs = style.m_bResetMapOnTypeChange =
        true;
    return style;
}

}  // namespace

// A type choice of -1 means no choice column. m_alive is the shared flag whose weak copies tell
// OnEdit whether this editor still exists.
ParameterMapDescriptorGUI::ParameterMapDescriptorGUI(const ParameterMap& descriptor, ChangedCallback changedCallback,
                                                     ButtonCallback buttonCallback, UnitsManagerPtr unitsManager,
                                                     const wxString& contextName)
    : ParamDescriptorGUI(descriptor, std::move(changedCallback), std::move(buttonCallback), std::move(unitsManager),
                         -1),
      m_contextName(contextName),
      m_popup(nullptr),
      m_style(defaultStyle()),
      m_alive(std::make_shared<bool>(true))
{
}

ParameterMapDescriptorGUI::~ParameterMapDescriptorGUI()
{
    // Whatever outlives the editor must not call back into it.
    if (m_nestedPanel) m_nestedPanel->m_paramsChangedCallback = nullptr;
    if (m_popupDialog) {
        m_popup->setParamsChangedCallback(nullptr);
        m_popupDialog->Destroy();
    }
}

VornParamsWindow* ParameterMapDescriptorGUI::getPopup() const { return m_popupDialog ? m_popup : nullptr; }

void ParameterMapDescriptorGUI::checkValue(std::any& value) const
{
    // A value that is not a map is replaced by the descriptor's "default" map, so the cast below
    // always finds one.
    if (!std::any_cast<ParameterMap>(&value)) {
        ParameterMap fallback;
        nk::get_param("default", m_descriptor, fallback);
        value = fallback;
    }
    ParameterMap& current = *std::any_cast<ParameterMap>(&value);
    const std::string name = textOf(m_descriptor, "__descriptor_name__");
    const nk::ParameterMapVector subs = nk::getParameterSubDefinitions(m_descriptor, nullptr);
    if (!m_bValueCompleteCheck) {
        if (!name.empty()) current["__descriptor_name__"] = name;
        nk::makeDefault(current, subs, true, false);
        return;
    }
    ParameterMap repaired;
    if (!name.empty()) repaired["__descriptor_name__"] = name;
    std::vector<std::vector<int>> groups;
    std::vector<int> active;
    // Grouping by bind and asking which descriptors are active for the current map decides which
    // entries survive. Keys of inactive or unknown descriptors are left out of `repaired`.
    nk::groupDescriptorsByBind(subs, groups);
    nk::getActiveDescriptorIDs(subs, groups, current, active);
    for (int index : active) {
        const ParameterMap& d = subs[index];
        const std::string bind = textOf(d, "bind");
        // Each active sub-descriptor gets a throwaway editor only to run its checkValue; a missing
        // entry goes in as an empty std::any for that check. Example: {"a": 1, "old": 2} with one
        // active descriptor bound to "a" yields only "a", after its editor's check, plus the name.
        std::shared_ptr<ParamDescriptorGUI> scratch =
            ControlsCreator::createParamDescriptorGUI(d, nullptr, nullptr, nullptr, -1, wxString());
        if (!scratch) {
            // A descriptor with no editor keeps its bind out of the result.
            repaired.erase(bind);
            continue;
        }
        const auto it = current.find(bind);
        std::any v = it == current.end() ? std::any() : it->second;
        scratch->checkValue(v);
        repaired[bind] = v;
    }
    value = repaired;
}

void ParameterMapDescriptorGUI::set(const std::any& value)
{
    m_value = value;
    // checkValue leaves a map in m_value, so the cast below never yields null.
    checkValue(m_value);
    m_parameters = *std::any_cast<ParameterMap>(&m_value);
    // Only the nested panel is refreshed here; a popup picks up m_value when updateSubDlg next
    // runs.
    if (m_nestedPanel) m_nestedPanel->setParametersInternal(m_parameters, true);
}

void ParameterMapDescriptorGUI::changed()
{
    // The value is read back from the nested panel first, then from the popup, and only when
    // neither exists from the last map given to set.
    if (m_nestedPanel)
        m_value = m_nestedPanel->getParameters(false);
    else if (getPopup())
        m_value = m_popup->getParameters();
    else
        m_value = m_parameters;
    ParamDescriptorGUI::changed();
}

bool ParameterMapDescriptorGUI::hasSubDlgOpen() const { return m_popupDialog && m_popupDialog->IsShown(); }

void ParameterMapDescriptorGUI::closeChildWindows()
{
    if (!hasSubDlgOpen()) return;
    // An open popup is synced with the current value first; only a modeless one is then hidden.
    updateSubDlg();
    if (m_popupDialog && m_popupDialog->IsShown() && !m_popupDialog->IsModal()) m_popupDialog->Show(false);
}

void ParameterMapDescriptorGUI::getTopLeftCorner(wxPoint& point) const
{
    if (m_nestedPanel)
        point = m_nestedPanel->GetPosition();
    else if (m_editButton)
        point = m_editButton->GetPosition();
}

void ParameterMapDescriptorGUI::enableInputs(bool enable)
{
    if (m_nestedPanel) m_nestedPanel->enableInputs(enable);
    if (m_editButton) m_editButton->Enable(enable);
}

ParamDescriptorGUIStyle ParameterMapDescriptorGUI::nestedStyle(const ParamDescriptorGUIStyle& style) const
{
    // The panel's style is copied, with "center_horizontal" and "center_vertical" overridden
    // wherever the descriptor sets them.
    ParamDescriptorGUIStyle nested = style;
    nk::get_param("center_horizontal", m_descriptor, nested.m_bCenterHorizontal);
    nk::get_param("center_vertical", m_descriptor, nested.m_bCenterVertical);
    return nested;
}

std::vector<ParameterMap> ParameterMapDescriptorGUI::subDescriptors() const
{
    std::vector<ParameterMap> storage;
    return boundedList(ParamDescriptorGUIUtil::getSubDescriptors(m_descriptor, storage));
}

void ParameterMapDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer,
                                          const ParamDescriptorGUIStyle& style, int row, int col)
{
    m_parent = parent;
    m_style = style;
    const std::vector<ParameterMap> subs = subDescriptors();
    wxSize size;
    ParamDescriptorGUIUtil::getSize(m_descriptor, "size", size);
    std::wstring name;
    nk::get_param("name", m_descriptor, name);

    NestedPanelOptions options(nestedStyle(style), size);
    // The nested panel gets this to report edits, so each report refreshes m_value before the bind
    // goes out.
    auto report = [this] { changed(); };

    if (style.m_iSubPanelsMode == 0) {
        VornParamsPanel* outer = dynamic_cast<VornParamsPanel*>(parent);
        // The nested panel takes the flags of the panel it sits in, or 0 when it is not inside
        // one.
        options.flags = outer ? outer->getFlags() : 0;
        VornParamsPanel* nested = createNestedParamsPanel(parent, outer, options, m_buttonCallback, m_contextName,
                                                          m_unitsManager, report);
        m_nestedPanel = nested;
        if (!subs.empty()) {
            // While the descriptors go in, layout is suppressed if the outer panel suppresses it,
            // and it is switched back on afterwards.
            if (outer && outer->getNoLayout()) nested->setNoLayout(true);
            nested->setDescriptors(subs, ParameterMap());
            nested->setNoLayout(false);
        }
        wxStaticBoxSizer* box = new wxStaticBoxSizer(wxVERTICAL, parent, wxString(name));
        if (theme()) theme()->initControl(box->GetStaticBox());
        box->GetStaticBox()->SetSize(-1000, -1000, -1, -1, wxSIZE_USE_EXISTING);
        // In place, the editor takes one row of four columns.
        sizer->Add(box, wxGBPosition(row, col), wxGBSpan(1, 4), wxEXPAND | wxALL, style.m_iBorder);
        box->Add(nested, 0, wxEXPAND | wxALL, style.m_iBorder);
        m_iRows = 1;
        m_iColumns = 4;
    } else if (style.m_iSubPanelsMode == 1) {
        // The page sits on the notebook of the owning panel.
        wxWindow* notebook = parent->GetParent();
        VornParamsPanel* owner = dynamic_cast<VornParamsPanel*>(notebook ? notebook->GetParent() : nullptr);
        wxSizer* pageSizer = parent->GetSizer();
        if (!pageSizer) {
            pageSizer = new wxBoxSizer(wxVERTICAL);
            parent->SetSizer(pageSizer);
        }
        // With vertical centring, stretch spacers above and below the panel keep it in the middle
        // of the page.
        if (style.m_bCenterVertical) pageSizer->Add(-1, -1, 1);
        options.flags = owner ? owner->getFlags() : 0;
        VornParamsPanel* nested = createNestedParamsPanel(parent, owner, options, m_buttonCallback, m_contextName,
                                                          m_unitsManager, report);
        m_nestedPanel = nested;
        std::wstring typeName;
        wxString label(name);
        // The page label reads "name - type_name" when the descriptor has a type name.
        if (nk::get_param("type_name", m_descriptor, typeName)) label += " - " + wxString(typeName);
        nested->SetLabel(label);
        if (!subs.empty()) nested->setDescriptorsInternal(subs, ParameterMap());
        pageSizer->Add(nested, 0, wxEXPAND | wxALL, style.m_iBorder);
        if (style.m_bCenterVertical) pageSizer->Add(-1, -1, 1);
        m_iRows = 1;
        m_iColumns = 4;
    } else if (style.m_iSubPanelsMode == 2) {
        if (m_popupDialog && m_popupDialog->IsShown()) m_popupDialog->Show(false);
        std::string controlType;
        nk::get_param("control_type", m_descriptor, controlType);
        wxString label;
        int column = col;
        // "just_button" gives a lone button labelled with the name at col. Otherwise a label sits
        // at col and an "Edit" button at col + 2.
        if (controlType == "just_button") {
            label = wxString(name);
        } else {
            ParamDescriptorGUIUtil::addLabel(m_descriptor, theme(), parent, sizer, style, row, col, false, false, 1,
                                             nullptr, true);
            label = wxGetTranslation("Edit");
            column = col + 2;
        }
        wxButton* button = new wxButton(parent, wxID_ANY, label, wxPoint(0, -100), wxDefaultSize, wxBU_EXACTFIT,
                                        wxDefaultValidator, "button");
        m_editButton = button;
        sizer->Add(button, wxGBPosition(row, column), wxGBSpan(1, 1), wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL,
                   style.m_iBorder);
        if (theme()) theme()->initControl(button);
        // The tree shows the map only in a panel that has one; elsewhere the
        // button opens the popup.
        VornParamsPanel* outer = dynamic_cast<VornParamsPanel*>(parent);
        if (style.m_iTreeMode == 1 && outer && outer->getTreeCtrl()) {
            // The button carries the bind as client data for the panel's handler.
            button->SetClientObject(new wxStringClientData(wxString::FromUTF8(getBind())));
            button->Bind(wxEVT_BUTTON, &VornParamsPanel::OnEditSubParam, outer);
        } else {
            button->Bind(wxEVT_BUTTON, &ParameterMapDescriptorGUI::OnEdit, this);
        }
        m_iRows = 1;
        m_iColumns = 3;
    }
}

void ParameterMapDescriptorGUI::updateSubDlg()
{
    const ParameterMap* current = std::any_cast<ParameterMap>(&m_value);
    // Before any set, m_value may hold no map; the last stored map is used then.
    const ParameterMap currentMap = current ? *current : m_parameters;
    if (getPopup()) {
        bool readOnly = false;
        nk::get_param("read_only", m_descriptor, readOnly);
        // An existing popup is only synced. A read-only one is left as it is, and an editable one
        // gets the current map only when nk::equal finds the two maps different.
        if (!readOnly && !nk::equal(std::any(m_popup->getParameters()), std::any(currentMap), m_descriptor))
            m_popup->setParameters(currentMap);
        return;
    }
    wxWindow* parent = m_parent.get();
    if (!parent) return;
    const std::vector<ParameterMap> subs = subDescriptors();
    const ParamDescriptorGUIStyle style = nestedStyle(m_style);
    std::shared_ptr<VornGraphicLayout> layout;
    if (VornParamsPanel* outer = dynamic_cast<VornParamsPanel*>(parent)) layout = outer->getGraphicLayout();
    bool scrolled = false;
    nk::get_param("scrolled", m_descriptor, scrolled);
    if (scrolled) {
        VornParamsScrolledDlg* dialog = new VornParamsScrolledDlg(parent, subs, currentMap, kPopupStyle, style,
                                                                  m_contextName, m_unitsManager, layout,
                                                                  m_buttonCallback);
        m_popup = dialog;
        m_popupDialog = dialog;
    } else {
        VornParamsDlg* dialog = new VornParamsDlg(parent, subs, currentMap, kPopupStyle, style, m_contextName,
                                                  m_unitsManager, layout, m_buttonCallback);
        m_popup = dialog;
        m_popupDialog = dialog;
    }
    // Only "popup_rt" gives the popup a callback that reports its edits through changed while it
    // is open.
    if (textOf(m_descriptor, "parameter_map_style") == "popup_rt")
        m_popup->setParamsChangedCallback([this] { changed(); });
    std::wstring title;
    if (!nk::get_param("type_name", m_descriptor, title)) nk::get_param("name", m_descriptor, title);
    m_popupDialog->SetTitle(wxString(title));
    wxSize size(-1, -1);
    // "size" may be a wxSize or a vec2<int>; for any part left at -1, wx chooses the size through
    // wxSIZE_AUTO.
    if (!nk::get_param("size", m_descriptor, size)) {
        nk::math::vec2<int> v(-1, -1);
        if (nk::get_param("size", m_descriptor, v)) size = wxSize(v.x, v.y);
    }
    m_popupDialog->SetSize(-1, -1, size.x, size.y, wxSIZE_AUTO);
}

void ParameterMapDescriptorGUI::showSubDlg()
{
    if (!m_editButton) return;
    // Queuing a button event, rather than calling OnEdit, lets whichever handler is bound to the
    // button run later from the event loop.
    wxCommandEvent* click = new wxCommandEvent(wxEVT_BUTTON, 0);
    click->SetEventObject(m_editButton.get());
    m_editButton->GetEventHandler()->QueueEvent(click);
}

void ParameterMapDescriptorGUI::placePopup()
{
    if (!m_popupDialog || !m_editButton) return;
    const wxSize dialog = m_popupDialog->GetSize();
    const wxPoint button = m_editButton->GetScreenPosition();
    const wxSize buttonSize = m_editButton->GetSize();
    int displayWidth = 0, displayHeight = 0;
    wxDisplaySize(&displayWidth, &displayHeight);
    const int screenWidth = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    const int screenHeight = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
    // The popup opens right of the button, with its bottom edge level with the button's bottom, or
    // at the top of the screen when there is no room above. x and y are then pulled back so it
    // stays on screen. Example: a button at (100, 700) sized (60, 24), a dialog of (300, 400) and
    // a 1920x1080 display give y = 724 - 400 = 324 and x = 160.
    int y = std::max(0, std::min(button.y + buttonSize.y, displayHeight) - dialog.y);
    int x = button.x + buttonSize.x;
    if (x + dialog.x > screenWidth) x = screenWidth - dialog.x;
    if (y + dialog.y > screenHeight) y = screenHeight - dialog.y;
    m_popupDialog->SetSize(x, y, -1, -1, wxSIZE_USE_EXISTING);
}

void ParameterMapDescriptorGUI::OnEdit(wxCommandEvent& event)
{
    event.Skip();
    // The weak copy is captured by value, so the check after ShowModal does not rely on this.
    std::weak_ptr<bool> alive = m_alive;
    guarded("edit", [this, alive] {
        updateSubDlg();
        if (!getPopup()) return;
        placePopup();
        bool readOnly = false;
        nk::get_param("read_only", m_descriptor, readOnly);
        // A read-only map is shown modeless, and nothing is reported back.
        if (readOnly) {
            m_popupDialog->Show(true);
            return;
        }
        // Cancel restores the map as it was before the dialog opened.
        const ParameterMap before = m_popup->getParameters();
        const int result = m_popupDialog->ShowModal();
        // The editor may have gone with its panel while the dialog was open.
        if (alive.expired() || !getPopup()) return;
        if (result == wxID_OK) {
            changed();
        } else if (!nk::equal(std::any(before), std::any(m_popup->getParameters()), m_descriptor)) {
            m_popup->setParameters(before);
            changed();
        }
        m_popup->closeChildWindows();
    });
}

}  // namespace VornholtWidgets
