// The animation window that needs no host: the progress window, with no
// host behind it (this program links no Ruby).
#include <gtest/gtest.h>

#include <functional>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/intl.h>

#include "animation/AnimationProgressFrame.h"
#include "support/WxTestSupport.h"

namespace {

class AnimationProgress : public testing::Test {
protected:
    void SetUp() override
    {
        if (!inkwave_test::haveDisplay()) GTEST_SKIP() << "no display";
    }
};

}  // namespace

TEST_F(AnimationProgress, ProgressWindowShowsPercentPreviewAndCancels)
{
    int stops = 0;
    AnimationProgressFrame* frame = new AnimationProgressFrame(nullptr, [&] { ++stops; });
    EXPECT_FALSE(frame->IsShown()) << "starts hidden";
    EXPECT_EQ(frame->GetTitle(), "Animation Progress");

    frame->updateProgress(12.34f, "Generating animation");
    EXPECT_EQ(frame->gaugeValue(), 123);
    EXPECT_EQ(frame->statusText(), "Generating animation: 12.3%");
    frame->updateProgress(100.0f, wxString());
    EXPECT_EQ(frame->gaugeValue(), 1000);
    EXPECT_EQ(frame->statusText(), "100.0%");
    frame->updateProgress(250.0f, "x");
    EXPECT_EQ(frame->gaugeValue(), 1000) << "kept inside the range";

    frame->updatePreview(int(1280 * 256.0f / 720), 256);
    EXPECT_EQ(frame->previewSize(), wxSize(455, 256));
    // A frame's picture: sky over ground, as the preview of a run.
    wxImage picture(455, 256);
    picture.SetRGB(wxRect(0, 0, 455, 160), 150, 190, 230);
    picture.SetRGB(wxRect(0, 160, 455, 96), 90, 120, 70);
    picture.SetRGB(wxRect(150, 80, 160, 120), 200, 70, 60);
    frame->updatePreview(wxBitmap(picture));
    frame->updateProgress(47.5f, "Generating animation");
    frame->SetPosition(wxPoint(0, 0));
    frame->Show();
    inkwave_test::pumpEvents();
    EXPECT_FALSE(inkwave_test::screenshot(frame, "animation_progress").empty());

    // Cancel with the real mouse.
    wxButton* cancel = nullptr;
    for (wxWindow* child : frame->GetChildren())
        if (auto* b = dynamic_cast<wxButton*>(child)) cancel = b;
    ASSERT_NE(cancel, nullptr);
    inkwave_test::focusTopLevel(frame);
    ASSERT_TRUE(inkwave_test::clickAt(cancel));
    EXPECT_TRUE(inkwave_test::pumpUntil([&] { return stops == 1; }));

    // Closing hides and cancels; the window is kept for the next run.
    frame->Close();
    inkwave_test::pumpEvents();
    EXPECT_FALSE(frame->IsShown());
    EXPECT_FALSE(frame->IsBeingDeleted());
    EXPECT_EQ(stops, 2);
    frame->setStopCallback(nullptr);
    wxCommandEvent click(wxEVT_BUTTON, cancel->GetId());
    click.SetEventObject(cancel);
    cancel->GetEventHandler()->ProcessEvent(click);  // no callback: nothing happens
    frame->Destroy();
    inkwave_test::pumpEvents();
}

// The window a user closes while an export runs: Escape and the close box of
// the window manager stop the run as Cancel does, and the window can be shown
// again for the next run.
TEST_F(AnimationProgress, EscapeAndTheCloseBoxCancelTheRun)
{
    int stops = 0;
    AnimationProgressFrame* frame = nullptr;
    // As the renderer's stop does, the window is hidden.
    frame = new AnimationProgressFrame(nullptr, [&] {
        ++stops;
        frame->Hide();
    });
    frame->SetPosition(wxPoint(0, 0));
    const struct {
        const char* what;
        std::function<bool()> act;
    } ways[] = {
        {"Escape", [&] { return inkwave_test::focusTopLevel(frame) && inkwave_test::pressKeys("Escape"); }},
        {"close box", [&] { return inkwave_test::clickCloseBox(frame); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        const int before = stops;
        frame->updateProgress(30.0f, "Generating animation");
        frame->Show();
        ASSERT_TRUE(inkwave_test::waitMapped(frame));
        ASSERT_TRUE(way.act());
        EXPECT_TRUE(inkwave_test::pumpUntil([&] { return stops == before + 1; })) << "the run goes on";
        EXPECT_FALSE(frame->IsShown());
        EXPECT_FALSE(frame->IsBeingDeleted());
    }
    frame->Destroy();
    inkwave_test::pumpEvents();
}

// With the texts in German the percentage has a decimal comma, as the
// language writes it.
TEST_F(AnimationProgress, GermanPercentagesHaveADecimalComma)
{
    const inkwave_test::TextsInLanguage german("de");
    ASSERT_TRUE(german.loaded()) << "the German catalogue of the build";

    AnimationProgressFrame* frame = new AnimationProgressFrame(nullptr, [] {});
    frame->updatePreview(int(1280 * 256.0f / 720), 256);
    wxImage picture(455, 256);
    picture.SetRGB(wxRect(0, 0, 455, 256), 150, 190, 230);
    frame->updatePreview(wxBitmap(picture));
    frame->updateProgress(12.34f, wxGetTranslation("Generating animation"));
    EXPECT_EQ(frame->statusText(), wxString::FromUTF8("Animation wird erzeugt: 12,3%"));
    frame->updateProgress(100.0f, wxString());
    EXPECT_EQ(frame->statusText(), "100,0%");
    frame->updateProgress(47.5f, wxGetTranslation("Generating animation"));
    frame->SetPosition(wxPoint(0, 0));
    frame->Show();
    ASSERT_TRUE(inkwave_test::waitMapped(frame));
    EXPECT_FALSE(inkwave_test::screenshot(frame, "animation_progress_german").empty());
    frame->Destroy();
    inkwave_test::pumpEvents();
}
