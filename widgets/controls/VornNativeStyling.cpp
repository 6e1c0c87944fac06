#include "widgets/controls/VornNativeStyling.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

namespace VornholtWidgets {

namespace {

#ifdef __WXGTK__
// GTK and GObject as wx already loaded them (the project does not build
// against GTK's headers).
template <class F>
F gtkFunction(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}
#endif

// GTK's "relief none" is what wxBORDER_NONE asks of a button; wx sets it
// only when the button is created, so a button made with a border gets it
// here.
void makeFlat(wxButton* button)
{
    button->SetWindowStyleFlag((button->GetWindowStyleFlag() & ~wxBORDER_MASK) | wxBORDER_NONE);
#ifdef __WXGTK__
    typedef void (*SetRelief)(void*, int);
    static const auto setRelief = gtkFunction<SetRelief>("gtk_button_set_relief");
    constexpr int kReliefNone = 2;  // GTK_RELIEF_NONE
    if (setRelief && button->GetHandle()) setRelief(button->GetHandle(), kReliefNone);
#endif
    button->Refresh();
}

}  // namespace

void VHWGLInitButton(wxButton* button, const wxColour& background, const wxColour& text)
{
    if (!button) return;
    makeFlat(button);
    if (background.IsOk()) button->SetBackgroundColour(background);
    if (text.IsOk()) button->SetForegroundColour(text);
}

void VHWGLInitBitmapButton(wxBitmapButton* button)
{
    if (button) makeFlat(button);
}

void VHWGLSetButtonBackgroundColor(wxButton* button, const wxColour& colour)
{
    if (button && colour.IsOk()) button->SetBackgroundColour(colour);
}

void VHWGLInitCheckBox(wxCheckBox* box, const wxColour& text)
{
    if (box && text.IsOk()) box->SetForegroundColour(text);
}

void VHWGLInitListBox(wxListBox* list, const wxColour& text, const wxColour& selection, const wxColour&)
{
    if (!list) return;
    if (text.IsOk()) list->SetForegroundColour(text);
    // GTK takes the selection colour from the theme; nothing of wx sets it.
    (void)selection;
}

void VHWGLInitStaticBox(wxStaticBox* box, const wxColour& colour)
{
    if (box && colour.IsOk()) box->SetForegroundColour(colour);
}

void VHWGLInitTextCtrl(wxTextCtrl* text, const wxColour& background, const wxColour& textColour)
{
    if (!text) return;
    if (background.IsOk()) text->SetBackgroundColour(background);
    if (textColour.IsOk()) text->SetForegroundColour(textColour);
    // The insertion point in the text colour, as AppKit's field editor gets it.
    setFieldLook(text, "inkwave-native-look", background, textColour);
}

void VHWGLListBoxOnLeftUp(wxMouseEvent& event, wxListBox* list)
{
#ifdef __WXGTK__
    // GTK's list box sends its own selection event for a click that selects.
    (void)list;
    event.Skip();
#else
    (void)event;
    if (!list) return;
    wxCommandEvent* selected = new wxCommandEvent(wxEVT_LISTBOX, list->GetId());
    selected->SetInt(list->GetSelection());
    selected->SetEventObject(list);
    list->GetEventHandler()->QueueEvent(selected);
#endif
}

namespace {

// GTK: puts `css` on the field's native widget as the named layer of style
// at `priority` (replaced on each call); an empty text takes the layer away.
void setStyleLayer(wxTextCtrl* field, const char* layer, const wxString& css, unsigned priority)
{
#ifdef __WXGTK__
    typedef void* (*GetContext)(void*);
    typedef void* (*NewProvider)();
    typedef int (*LoadData)(void*, const char*, long, void*);
    typedef void (*AddProvider)(void*, void*, unsigned);
    typedef void (*RemoveProvider)(void*, void*);
    typedef void* (*GetData)(void*, const char*);
    typedef void (*SetDataFull)(void*, const char*, void*, void (*)(void*));
    typedef void (*Unref)(void*);
    static const auto getContext = gtkFunction<GetContext>("gtk_widget_get_style_context");
    static const auto newProvider = gtkFunction<NewProvider>("gtk_css_provider_new");
    static const auto loadData = gtkFunction<LoadData>("gtk_css_provider_load_from_data");
    static const auto addProvider = gtkFunction<AddProvider>("gtk_style_context_add_provider");
    static const auto removeProvider = gtkFunction<RemoveProvider>("gtk_style_context_remove_provider");
    static const auto getData = gtkFunction<GetData>("g_object_get_data");
    static const auto setDataFull = gtkFunction<SetDataFull>("g_object_set_data_full");
    static const auto unref = gtkFunction<Unref>("g_object_unref");
    if (!field || !layer || !getContext || !newProvider || !loadData || !addProvider || !removeProvider ||
        !getData || !setDataFull || !unref)
        return;
    void* widget = field->GetConnectWidget();
    if (!widget) return;
    void* context = getContext(widget);
    void* provider = getData(widget, layer);
    if (css.empty()) {
        if (provider) {
            removeProvider(context, provider);
            setDataFull(widget, layer, nullptr, nullptr);  // releases the provider
        }
        return;
    }
    if (!provider) {
        provider = newProvider();
        if (!provider) return;
        addProvider(context, provider, priority);
        setDataFull(widget, layer, provider, unref);
    }
    loadData(provider, css.utf8_str().data(), -1, nullptr);
#else
    (void)field;
    (void)layer;
    (void)css;
    (void)priority;
#endif
}

// Above wx's own colours (GTK_STYLE_PROVIDER_PRIORITY_APPLICATION), which
// may carry an alpha of 0.
constexpr unsigned kLookPriority = 600 + 1;

}  // namespace

void setFieldLook(wxTextCtrl* field, const char* layer, const wxColour& background, const wxColour& caret)
{
    if (!field) return;
    if (!background.IsOk()) {
        setStyleLayer(field, layer, wxString(), kLookPriority);
        return;
    }
    // The edge takes the background too: GTK's focus line would hide a caret
    // at the first or last pixel. A field without a border keeps room for the
    // caret at both ends (GTK's flat entry has none: a caret after the last
    // character would be cut off).
    const auto rgb = [](const wxColour& c) { return wxString::Format("rgb(%d,%d,%d)", c.Red(), c.Green(), c.Blue()); };
    wxString css = "entry, textview, textview text { background-color: " + rgb(background) +
                   "; background-image: none; border-color: " + rgb(background) +
                   "; border-radius: 0; box-shadow: none; outline-style: none;";
    if (caret.IsOk()) css += " caret-color: " + rgb(caret) + ";";
    css += " }";
    if (field->GetBorder() == wxBORDER_NONE) css += " entry { padding-left: 1px; padding-right: 2px; }";
    setStyleLayer(field, layer, css, kLookPriority);
}

void hideFieldCaret(wxTextCtrl* field, bool hide)
{
    // Above every look layer, whichever caret colour that gives.
    setStyleLayer(field, "inkwave-no-caret",
                  hide ? wxString("entry, textview, textview text { caret-color: transparent; }") : wxString(),
                  kLookPriority + 1);
}

}  // namespace VornholtWidgets
