// The editor's dialogs and panel in German: the effect chooser with its
// descriptions, the resolution dialog, OK and Cancel, the colour dialog's
// title, and the blend modes that keep their English names apart from the
// command "Add". The expected texts are the catalogue's.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/stattext.h>

#include "EditorTestSupport.h"
#include "support/WxTestSupport.h"
#include "editor/LayerSelectionDlg.h"
#include "editor/LayerStackFrame.h"
#include "editor/ResolutionDlg.h"
#include "engine/LayerInfo.h"
#include "engine/LayerStack.h"
#include "layers/images/LayerImage.h"
#include "layers/masks/LayerMask.h"
#include "widgets/params/ChoiceDescriptorGUI.h"
#include "widgets/params/ColorDescriptorGUI.h"
#include "widgets/params/VornParamsPanel.h"

using namespace inkwave;
namespace it = inkwave_test;

namespace {

constexpr int kFirstType = 1, kLastType = 21;
constexpr int kImageFileLayer = 11, kColourLayer = 15, kImageMask = 18;

std::string utf8(const wxString& text) { return std::string(text.utf8_str()); }

// A dialog's OK and Cancel as they read on the screen.
std::pair<std::string, std::string> okCancel(wxWindow* dialog)
{
    return {it::shownButtonLabel(dialog->FindWindow(wxID_OK)), it::shownButtonLabel(dialog->FindWindow(wxID_CANCEL))};
}

std::vector<std::string> entries(wxWindow* control)
{
    std::vector<std::string> texts;
    if (wxChoice* choice = dynamic_cast<wxChoice*>(control))
        for (unsigned i = 0; i < choice->GetCount(); ++i) texts.push_back(utf8(choice->GetString(i)));
    return texts;
}

const std::vector<std::string> kBlendModes = {"Normal",     "Overlay",    "Multiply", "Add",       "Subtract",
                                              "Difference", "Hard light", "Screen",   "Color burn"};
const std::vector<std::string> kOperations = {"Intersect", "Add", "Subtract"};

class GermanTexts : public editor_test::EditorFrameTest
{
protected:
    void SetUp() override
    {
        EditorFrameTest::SetUp();
        if (IsSkipped()) return;
        LayerInfo::init();
        for (int type = kFirstType; type <= kLastType; ++type) m_english[type] = LayerInfo::get(type).m_description;
        m_german.reset(new it::TextsInLanguage("de"));
        ASSERT_TRUE(m_german->loaded());
        LayerInfo::init();  // the effects' names and descriptions in German
    }
    void TearDown() override
    {
        m_german.reset();
        LayerInfo::init();  // English again for the tests that follow
        EditorFrameTest::TearDown();
    }

    std::map<int, std::string> m_english;
    std::unique_ptr<it::TextsInLanguage> m_german;
};

}  // namespace

TEST_F(GermanTexts, TheEffectChooserDescribesEveryEffectInGermanWithGermanButtons)
{
    for (int type = kFirstType; type <= kLastType; ++type)
        EXPECT_NE(LayerInfo::get(type).m_description, m_english[type])
            << LayerInfo::get(type).m_name << ": the description is English";

    LayerSelectionDlg dialog(nullptr);
    EXPECT_EQ(okCancel(&dialog), std::make_pair(std::string("OK"), std::string("Abbrechen")));
    EXPECT_EQ(entries(dialog.m_familyChoice), (std::vector<std::string>{"Filter", "Bilder", "Masken"}));
    // The masks, as a user picks them.
    dialog.m_familyChoice->SetSelection(2);
    wxCommandEvent family(wxEVT_CHOICE, dialog.m_familyChoice->GetId());
    family.SetEventObject(dialog.m_familyChoice);
    family.SetInt(2);
    dialog.m_familyChoice->GetEventHandler()->ProcessEvent(family);
    for (unsigned item = 0; item < dialog.m_typeChoice->GetCount(); ++item) {
        dialog.m_typeChoice->SetSelection(item);
        wxCommandEvent pick(wxEVT_CHOICE, dialog.m_typeChoice->GetId());
        pick.SetEventObject(dialog.m_typeChoice);
        pick.SetInt(item);
        dialog.m_typeChoice->GetEventHandler()->ProcessEvent(pick);
        const int type = dialog.getLayerType();
        EXPECT_EQ(utf8(dialog.m_description->GetLabel()), LayerInfo::get(type).m_description);
        EXPECT_NE(utf8(dialog.m_description->GetLabel()), m_english[type]);
    }
    // The image mask, its description on two lines.
    dialog.m_typeChoice->SetSelection(2);
    wxCommandEvent pick(wxEVT_CHOICE, dialog.m_typeChoice->GetId());
    pick.SetEventObject(dialog.m_typeChoice);
    pick.SetInt(2);
    dialog.m_typeChoice->GetEventHandler()->ProcessEvent(pick);
    ASSERT_EQ(dialog.getLayerType(), kImageMask);
    dialog.Move(0, 0);
    dialog.Show();
    ASSERT_TRUE(it::waitMapped(&dialog));
    EXPECT_FALSE(it::screenshot(&dialog, "german_effect_chooser").empty());
}

TEST_F(GermanTexts, TheResolutionDialogSpeaksGerman)
{
    const auto view = [](int& w, int& h) {
        w = 640, h = 480;
        return true;
    };
    ResolutionDlg dialog(nullptr, ParameterMap(), view);
    EXPECT_EQ(utf8(dialog.GetTitle()), "Auflösung");
    EXPECT_EQ(okCancel(&dialog), std::make_pair(std::string("OK"), std::string("Abbrechen")));
    dialog.Move(0, 0);
    dialog.Show();
    ASSERT_TRUE(it::waitMapped(&dialog));
    EXPECT_FALSE(it::screenshot(&dialog, "german_resolution_dialog").empty());
}

// The blend modes and the mask operations keep their English names, as the
// panel's other labels do; "Add" among them is not the command's word, which
// the toolbar shows in German.
TEST_F(GermanTexts, BlendModesAndMaskOperationsKeepTheirEnglishNames)
{
    std::vector<std::string> labels;
    for (const auto& mode : LayerImage::blendModes()) labels.push_back(mode.first);
    EXPECT_EQ(labels, kBlendModes);
    labels.clear();
    for (const auto& operation : LayerMask::operations()) labels.push_back(operation.first);
    EXPECT_EQ(labels, kOperations);

    const int picture = m_stack->appendLayer(kImageFileLayer)->m_iID;
    const int mask = m_stack->appendLayer(kImageMask)->m_iID;
    m_stack->fixHierarchy();
    show(true);
    // The command keeps its German word.
    EXPECT_EQ(utf8(_("Add")), "Hinzufügen");

    const struct {
        int layer;
        const char* bind;
        const std::vector<std::string>& names;
        const char* shot;
    } cases[] = {{picture, "blend_mode", kBlendModes, "german_blend_modes"},
                 {mask, "operation", kOperations, "german_mask_operations"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bind);
        m_frame->selectLayer(c.layer);
        it::pumpUntil([&] { return m_frame->m_paramsPanel->getEditor(c.bind) != nullptr; });
        it::pumpEvents();
        auto editor = std::dynamic_pointer_cast<VornholtWidgets::ChoiceDescriptorGUI>(
            m_frame->m_paramsPanel->getEditor(c.bind));
        ASSERT_TRUE(editor);
        // Whatever the layer's descriptors were built under, the choice lists
        // the same names.
        EXPECT_EQ(entries(editor->getMainWidget()), c.names);
        EXPECT_FALSE(it::screenshot(m_frame, c.shot).empty());
    }
}

// The colour dialog opens titled in German, as GTK shows it.
TEST_F(GermanTexts, TheColourDialogIsTitledInGerman)
{
    m_stack->appendLayer(kColourLayer);
    show(true);
    m_frame->selectLayer(m_stack->m_layers[0]->m_iID);
    it::pumpUntil([&] { return m_frame->m_paramsPanel->getEditor("color") != nullptr; });
    it::pumpEvents();
    auto colour =
        std::dynamic_pointer_cast<VornholtWidgets::ColorDescriptorGUI>(m_frame->m_paramsPanel->getEditor("color"));
    ASSERT_TRUE(colour && colour->getColourButton());
    // GTK runs the dialog itself, outside wx's windows: it is found by its
    // title, the German one or the toolkit's English one.
    std::string title, shot;
    editor_test::WhenFound<unsigned long> dialog(
        [&] {
            for (const char* t : {"Farbe wählen", "Choose colour"})
                if (const unsigned long id = it::nativeDialog(t)) {
                    title = t;
                    return id;
                }
            return 0ul;
        },
        [&](unsigned long id) {
            it::focusXWindow(id);
            shot = it::screenshotOfXWindow(id, "german_colour_dialog");
            it::pressKeys("Escape");
        });
    it::focusTopLevel(m_frame);
    ASSERT_TRUE(it::clickAt(colour->getColourButton()));
    // Only a real hang takes a minute.
    ASSERT_TRUE(it::pumpUntil([&] { return dialog.done(); }, 60000));
    it::pumpEvents();
    EXPECT_EQ(title, "Farbe wählen");
    EXPECT_FALSE(shot.empty());
}
