// The output resolution of the stack: width and height in pixels, the height
// following the host view's aspect, or the view's own size.
#pragma once

#include <functional>

#include "editor/ResolutionDlgBase.h"
#include "foundation/ParameterMap.h"

namespace inkwave {

// The other side of a size at the view's aspect (single precision,
// truncated); false when the view has no area, so nothing is divided by 0.
bool heightForWidth(int width, int viewWidth, int viewHeight, int& height);
bool widthForHeight(int height, int viewWidth, int viewHeight, int& width);

class ResolutionDlg : public ResolutionDlgBase
{
public:
    // Answers the host view's size in pixels; false when there is no view.
    typedef std::function<bool(int& width, int& height)> ViewSize;
    static bool hostViewSize(int& width, int& height);

    ResolutionDlg(wxWindow* parent, const ParameterMap& params, ViewSize viewSize = hostViewSize);

    // The copy of the stack's parameters with the four resolution keys.
    ParameterMap getParameters() const;
    void setDefaultResolution();

protected:
    void OnWidthText(wxCommandEvent& event) override;
    void OnWidthUpdateUI(wxUpdateUIEvent& event) override;
    void OnHeightText(wxCommandEvent& event) override;
    void OnHeightUpdateUI(wxUpdateUIEvent& event) override;
    void OnConstrainProportions(wxCommandEvent& event) override;
    void OnConstrainProportionsUpdateUI(wxUpdateUIEvent& event) override;
    void OnUseViewport(wxCommandEvent& event) override;

private:
    // Sets the other field from the one typed into, at the view's aspect.
    void follow(const wxString& text, bool fromWidth);
    void enableWhenNotViewport(wxUpdateUIEvent& event);

    ParameterMap m_params;
    ViewSize m_viewSize;
};

}  // namespace inkwave
