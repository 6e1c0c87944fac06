// The chart window with real events: painting, the read-outs under the real
// pointer, the expand glyph and the "Export" button, and the plot editor in a
// parameter panel.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <sys/stat.h>

#include "ParamsPanelSupport.h"
#include "engine/HostApp.h"
#include "support/FileSizeLimit.h"
#include "support/Watchdog.h"
#include "support/WxTestSupport.h"
#include "tests/widgets/ChartTestData.h"
#include "widgets/controls/PlotDescriptorGUIControl.h"
#include "widgets/controls/PlotDescriptorGUIExpandedDlg.h"
#include "widgets/params/PlotDescriptorGUI.h"

using namespace VornholtWidgets;
using inkwave_test::pumpUntil;

namespace {

// The expanded dialog, answered without showing it: it carries the chart's
// data and no tools.
class ExpectExpanded : public wxExpectModalBase<PlotDescriptorGUIExpandedDlg, ExpectExpanded> {
public:
    ExpectExpanded(PlotInputPtr input, int* opened) : m_input(input), m_opened(opened) {}

protected:
    int OnInvoked(PlotDescriptorGUIExpandedDlg* dialog) const override
    {
        ++*m_opened;
        EXPECT_FALSE(dialog->chart()->toolsShown());
        EXPECT_EQ(dialog->chart()->getInput(), m_input);
        EXPECT_EQ(dialog->GetName(), "dialog");
        return wxID_OK;
    }

private:
    PlotInputPtr m_input;
    int* m_opened;
};

// Answers the save dialog with a path, once GTK's chooser has taken it.
class ExpectSavePath : public wxExpectModalBase<wxFileDialog, ExpectSavePath> {
public:
    explicit ExpectSavePath(const wxString& path) : m_path(path) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        EXPECT_TRUE(dialog->HasFlag(wxFD_SAVE) && dialog->HasFlag(wxFD_OVERWRITE_PROMPT));
        EXPECT_EQ(dialog->GetWildcard(), "csv files (*.csv)|*.csv");
        dialog->SetPath(m_path);
        inkwave_test::pumpUntil([&] { return dialog->GetPath() == m_path; });
        return wxID_OK;
    }

    wxString m_path;
};

class ChartWindow : public inkwave_test::WxTest {
protected:
    void SetUp() override
    {
        WxTest::SetUp();
        if (IsSkipped()) return;
        m_input = std::make_shared<PlotDescriptorGUIControlInput>(chart_test::sampleChart());
        m_chart = new PlotDescriptorGUIControl(m_frame, -1, wxPoint(0, 0), wxSize(600, 300), 0, "chart");
        m_chart->showTools(true);
        m_chart->setInput(m_input);
        showFrame(wxSize(600, 300));
        m_chart->SetSize(0, 0, 600, 300);
        ASSERT_TRUE(pumpUntil([this] { return !m_chart->plotRect().IsEmpty(); }));
    }

    // Moves the real X pointer to a point of the chart (client coordinates).
    bool pointerTo(const wxPoint& p)
    {
        // In a few steps, as a hand moves it (the first step enters the window).
        bool ok = true;
        for (int step = 4; step >= 0; --step) {
            const wxPoint screen = m_chart->ClientToScreen(p - wxPoint(2 * step, 0));
            ok = ok && inkwave_test::xdotool("mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y));
            inkwave_test::pumpFor(20);  // pacing between the steps; the callers wait for what they judge
        }
        return ok;
    }

    PlotInputPtr m_input;
    PlotDescriptorGUIControl* m_chart = nullptr;
};

}  // namespace

TEST_F(ChartWindow, PaintsTheLayoutAndReadsTheCurvesUnderTheRealPointer)
{
    // The painted layout is the one computed for the client area.
    PlotDescriptorGUIControlPrecomputation pre;
    wxClientDC dc(m_chart);
    dc.SetFont(wxFont(wxFontInfo(16).Family(wxFONTFAMILY_SWISS)));
    PlotDescriptorGUIControl::precompute(
        m_input, nullptr, wxRect(m_chart->GetClientSize()),
        [&](const wxString& t, int& w, int& h) { PlotDescriptorGUIControl::getTextExtent(&dc, t, w, h); }, false,
        pre, 1.0);
    EXPECT_EQ(m_chart->plotRect(), pre.m_plotRect);
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "chart_wx").empty());

    // Between two points of both curves: one read-out per curve, the
    // interpolated values, at the pointer's x.
    const wxRect plot = m_chart->plotRect();
    const wxPoint at(plot.x + plot.width * 3 / 10 + 2, plot.y + plot.height / 2);
    ASSERT_TRUE(inkwave_test::focusTopLevel(m_frame));
    ASSERT_TRUE(pointerTo(at));
    // The read-outs of the pointer's last step, not of one on its way there.
    ASSERT_TRUE(pumpUntil([&] {
        return m_chart->hoverValues().size() == 2 && m_chart->hoverPoints()[0].x == float(at.x);
    }));
    std::vector<nk::math::vec2<float>> values, points;
    const float dataX = float(PlotDescriptorGUIControl::toWorldX(at.x, plot, pre.m_offset.x, pre.m_scale.x));
    PlotDescriptorGUIControl::sample(m_input, float(at.x), dataX, plot, pre.m_offset, pre.m_scale, values, points,
                                     false);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_FLOAT_EQ(m_chart->hoverValues()[0].y, values[0].y);
    EXPECT_FLOAT_EQ(m_chart->hoverValues()[1].y, values[1].y);
    EXPECT_FLOAT_EQ(m_chart->hoverPoints()[0].x, float(at.x));
    EXPECT_NEAR(values[1].y, -2.0f + 0.3f * dataX, 1e-3f);
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "chart_wx_hover").empty());

    // Leaving the chart clears the read-outs.
    ASSERT_TRUE(inkwave_test::xdotool("mousemove 1200 1000"));
    ASSERT_TRUE(pumpUntil([this] { return m_chart->hoverValues().empty(); }));
}

TEST_F(ChartWindow, ExportButtonWritesTheCurvesAsCsv)
{
    const std::string path = inkwave_test::screenshotFolder() + "/chart_export.csv";
    std::remove(path.c_str());
    wxTEST_DIALOG(
        {
            ASSERT_TRUE(inkwave_test::clickAt(m_chart, wxPoint(8, 8)));
            pumpUntil([&] { return std::filesystem::exists(path); });
        },
        ExpectSavePath(wxString::FromUTF8(path)));
    std::ifstream file(path, std::ios::binary);
    std::stringstream written;
    written << file.rdbuf();
    std::ostringstream expected;
    PlotDescriptorGUIControl::writeCSV(expected, *m_input);
    EXPECT_EQ(written.str(), expected.str());
    EXPECT_EQ(written.str().substr(0, 35), "\"wave X\",\"wave Y\",\"line X\",\"line Y\"");
}

namespace {

// A host that keeps the log's lines.
class LoggingHost : public inkwave::HostApp {
public:
    void log(const std::string& line) override { m_lines += line + "\n"; }
    std::string m_lines;
};

// Answers the error box, keeping its text and caption.
class ErrorBoxAnswer : public wxExpectModalBase<wxMessageDialog, ErrorBoxAnswer> {
public:
    ErrorBoxAnswer(wxString* text, wxString* caption) : m_text(text), m_caption(caption) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        *m_text = dialog->GetMessage();
        *m_caption = dialog->GetTitle();
        return wxID_OK;
    }

private:
    wxString* m_text;
    wxString* m_caption;
};

}  // namespace

// Every target a save refuses, and a full disk: the old file (or node) is
// kept, the reason logged and the error box shown; nothing hangs.
TEST_F(ChartWindow, AnExportThatCannotBeWrittenWholeLeavesTheOldFileAndSaysWhy)
{
    namespace fs = std::filesystem;
    const fs::path folder = inkwave_test::screenshotFolder() + "/chart_refused";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "chart.csv", std::ios::binary) << "old";
    std::ofstream(folder / "protected.csv", std::ios::binary) << "old";
    ASSERT_EQ(::chmod((folder / "protected.csv").c_str(), 0444), 0);
    ASSERT_EQ(::mkfifo((folder / "pipe.csv").c_str(), 0600), 0);
    fs::create_symlink("pipe.csv", folder / "to-pipe.csv");
    fs::create_symlink("/dev/zero", folder / "to-zero.csv");
    fs::create_directory(folder / "folder.csv");
    std::ostringstream expected;
    PlotDescriptorGUIControl::writeCSV(expected, *m_input);
    ASSERT_GT(expected.str().size(), 16u);

    const struct {
        fs::path file;
        const char* why;
        bool fullDisk;
    } cases[] = {
        {folder / "chart.csv", "File too large", true},
        {folder / "protected.csv", "Permission denied", false},
        {folder / "pipe.csv", "not a file that can be replaced", false},
        {folder / "to-pipe.csv", "not a file that can be replaced", false},
        {folder / "to-zero.csv", "not a file that can be replaced", false},
        {folder / "folder.csv", "not a file that can be replaced", false},
        {"/dev/full", "not a file that can be replaced", false},
        {"/proc/self/status", "Permission denied", false},
    };
    auto host = std::make_shared<LoggingHost>();
    inkwave::setHostApp(host);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        host->m_lines.clear();
        const fs::file_type before = fs::symlink_status(c.file).type();
        wxString text, caption;
        bool saved = true;
        {
            test_support::Watchdog watchdog("a chart export to " + c.file.string());
            std::unique_ptr<test_support::FileSizeLimit> full;
            if (c.fullDisk) full = std::make_unique<test_support::FileSizeLimit>(16);
            wxTEST_DIALOG(saved = m_chart->saveToCSV(wxString::FromUTF8(c.file.string())),
                          ErrorBoxAnswer(&text, &caption));
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(text, "Unable to export the chart.");
        EXPECT_EQ(caption, "Error");
        EXPECT_NE(host->m_lines.find("Chart not exported: "), std::string::npos) << host->m_lines;
        EXPECT_NE(host->m_lines.find(c.why), std::string::npos) << host->m_lines;
        EXPECT_EQ(fs::symlink_status(c.file).type(), before) << "left as it was";
    }
    inkwave::setHostApp(nullptr);
    for (const char* name : {"chart.csv", "protected.csv"}) {
        std::ifstream file(folder / name, std::ios::binary);
        std::stringstream written;
        written << file.rdbuf();
        EXPECT_EQ(written.str(), "old") << name;
    }
    EXPECT_TRUE(fs::is_fifo(folder / "pipe.csv"));
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(folder), {}).size(), 6u) << "no temporary left";
    fs::remove_all(folder);
}

// The user's way: the Export button clicked with the real pointer, a
// write-protected file chosen; the error box comes and the file stays.
TEST_F(ChartWindow, ExportButtonIntoAWriteProtectedFileShowsTheError)
{
    const std::string path = inkwave_test::screenshotFolder() + "/chart_protected.csv";
    std::remove(path.c_str());
    std::ofstream(path, std::ios::binary) << "old";
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    wxString text, caption;
    // Away first: a pointer already on the button would not move for the click.
    ASSERT_TRUE(inkwave_test::xdotool("mousemove 1200 1000"));
    wxTEST_DIALOG(
        {
            ASSERT_TRUE(inkwave_test::clickAt(m_chart, wxPoint(8, 8)));
            pumpUntil([&] { return !text.empty(); });
        },
        ExpectSavePath(wxString::FromUTF8(path)), ErrorBoxAnswer(&text, &caption));
    EXPECT_EQ(text, "Unable to export the chart.");
    EXPECT_EQ(caption, "Error");
    std::ifstream file(path, std::ios::binary);
    std::stringstream written;
    written << file.rdbuf();
    EXPECT_EQ(written.str(), "old");
    std::remove(path.c_str());
}

TEST_F(ChartWindow, ExpandGlyphOpensTheLargerCopy)
{
    int u = 0, cx = 0, cy = 0;
    PlotDescriptorGUIControl::getExpandArrowInfo(wxRect(0, 0, 600, 300), u, cx, cy);
    EXPECT_EQ(u, 10);
    EXPECT_EQ(cx, 584);
    EXPECT_EQ(cy, 15);
    // One pixel outside the glyph's square nothing opens; on its centre the
    // copy opens.
    int opened = 0;
    // The chart has had the click once its release came and was handled.
    int released = 0;
    m_chart->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent& event) {
        ++released;
        event.Skip();
    });
    wxTEST_DIALOG(
        {
            ASSERT_TRUE(inkwave_test::clickAt(m_chart, wxPoint(cx - u - 1, cy)));
            ASSERT_TRUE(inkwave_test::pumpUntil([&] { return released > 0; }));
            inkwave_test::pumpEvents();
        },
        ExpectExpanded(m_input, &opened).Optional());
    EXPECT_EQ(opened, 0);
    wxTEST_DIALOG(
        {
            ASSERT_TRUE(inkwave_test::clickAt(m_chart, wxPoint(cx, cy)));
            inkwave_test::pumpUntil([&] { return opened > 0; });
        },
        ExpectExpanded(m_input, &opened));
    EXPECT_EQ(opened, 1);

    // The copy, shown for a look: resizable, no glyph, no "Export".
    PlotDescriptorGUIExpandedDlg dialog(m_frame, m_input, nullptr, -1, "Plot", wxPoint(0, 0), wxSize(-1, -1),
                                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    dialog.Show();
    dialog.Move(0, 0);
    EXPECT_GE(dialog.chart()->GetSize().x, 500);
    EXPECT_GE(dialog.chart()->GetSize().y, 400);
    EXPECT_FALSE(inkwave_test::screenshot(&dialog, "chart_expanded").empty());
    dialog.Hide();
}

namespace {

class PlotEditorInPanel : public widgets_test::PanelTest {
protected:
    static ParameterMap plotDescriptor()
    {
        ParameterMap d;
        d["bind"] = std::string("response");
        d["type"] = std::string("plot");
        d["name"] = std::string("Response");
        d["default"] = ParameterMap();
        return d;
    }
    static ParameterMap floatDescriptor()
    {
        ParameterMap d;
        d["bind"] = std::string("gain");
        d["type"] = std::string("float");
        d["name"] = std::string("Gain");
        d["default"] = 0.5f;
        d["min"] = 0.0f;
        d["max"] = 1.0f;
        return d;
    }
};

}  // namespace

TEST_F(PlotEditorInPanel, ShowsTheValueAndKeepsItsDataWhileTheSeedStays)
{
    ParameterMap values;
    values["response"] = chart_test::sampleChart(7);
    m_panel->setDescriptors({floatDescriptor(), plotDescriptor()}, values);
    showPanel(660);
    auto* editor = this->editor<PlotDescriptorGUI*>("response");
    ASSERT_TRUE(editor);
    PlotDescriptorGUIControl* chart = editor->chart();
    ASSERT_TRUE(chart && chart->getInput());
    EXPECT_GE(chart->GetSize().x, 600);
    EXPECT_GE(chart->GetSize().y, 300);
    EXPECT_EQ(chart->getInput()->m_curves.size(), 2u);
    EXPECT_TRUE(chart->toolsShown());
    ASSERT_TRUE(pumpUntil([chart] { return !chart->plotRect().IsEmpty(); }));
    EXPECT_FALSE(inkwave_test::screenshot(m_frame, "plot_editor_panel").empty());

    // Same seed, other curves: the chart keeps its data; a new seed rebuilds.
    const PlotInputPtr first = chart->getInput();
    ParameterMap other = chart_test::sampleChart(7);
    other["curves"] = chart_test::List{};
    values["response"] = other;
    m_panel->setParameters(values);
    EXPECT_EQ(chart->getInput(), first);
    other["__seed__"] = 8;
    values["response"] = other;
    m_panel->setParameters(values);
    EXPECT_NE(chart->getInput(), first);
    EXPECT_TRUE(chart->getInput()->m_curves.empty());
    EXPECT_EQ(m_notifications, 0);  // the chart never edits

    // Without a seed every value rebuilds; seed 0 then "__seed__" 0 keeps.
    ParameterMap unseeded = chart_test::sampleChart();
    unseeded.erase("__seed__");
    values["response"] = unseeded;
    m_panel->setParameters(values);
    const PlotInputPtr third = chart->getInput();
    EXPECT_EQ(third->m_iSeed, 0);
    m_panel->setParameters(values);
    EXPECT_NE(chart->getInput(), third);
    const PlotInputPtr fourth = chart->getInput();
    values["response"] = chart_test::sampleChart(0);
    m_panel->setParameters(values);
    EXPECT_EQ(chart->getInput(), fourth);
}

TEST(PlotEditor, SeedRulesAndSize)
{
    ParameterMap d;
    d["bind"] = std::string("p");
    d["type"] = std::string("plot");
    EXPECT_EQ(PlotDescriptorGUI::chartSize(d), wxSize(600, 300));
    d["size"] = nk::math::vec2<int>(200, 100);
    EXPECT_EQ(PlotDescriptorGUI::chartSize(d), wxSize(200, 100));
    d["size"] = wxSize(1 << 30, -5);
    EXPECT_EQ(PlotDescriptorGUI::chartSize(d), wxSize(PlotDescriptorGUI::kMaxSide, 300));

    // Before the chart exists a value is only stored.
    PlotDescriptorGUI editor(d, nullptr, nullptr, nullptr, -1, false);
    editor.set(chart_test::sampleChart());
    EXPECT_TRUE(std::any_cast<ParameterMap>(&editor.get()));
    EXPECT_EQ(editor.chart(), nullptr);
}
