/*
 * Resolves hostView() in three steps: an installed view, else the host binding's default, else a
 * local NoHostView that fails every viewport read and reports a zero-sized view. Each pointer sits
 * in its own function-local static, so the two installers never overwrite each other.
 */
#include "engine/HostView.h"

#include <utility>

namespace inkwave {

namespace {

// No host at all: no viewport to read, and "no host" for every request.
class NoHostView : public HostView {
public:
    bool viewportSize(int&, int&) override { return false; }
    bool readColour(int, int, unsigned char*) override { return false; }
    bool readDepth(int, int, unsigned char*) override { return false; }
    bool readDepthFloat(int, int, float*) override { return false; }
    void logReadState() override {}
    void viewSize(int& width, int& height) override
    {
        width = 0;
        height = 0;
    }
    void writeImage(const std::string&, int, int) override {}
};

std::shared_ptr<HostView>& installed()
{
    static std::shared_ptr<HostView> view;
    return view;
}

std::shared_ptr<HostView>& hostDefault()
{
    static std::shared_ptr<HostView> view;
    return view;
}

}  // namespace

HostView& hostView()
{
    static NoHostView none;
    // The installed view wins over the default; installing an empty pointer makes the default
    // answer again.
    if (const std::shared_ptr<HostView>& v = installed()) return *v;
    if (const std::shared_ptr<HostView>& v = hostDefault()) return *v;
    return none;
}

void setHostView(std::shared_ptr<HostView> view) { installed() = std::move(view); }

void setDefaultHostView(std::shared_ptr<HostView> view) { hostDefault() = std::move(view); }

}  // namespace inkwave
