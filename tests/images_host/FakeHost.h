#pragma once
// A minimal host in Ruby for the layers that talk to the host through the
// live view: the active model with pages, styles and options, the extension
// list and the resource path. Each test sets up the pieces it needs through
// `ruby(...)`.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "host/LiveHostView.h"
#include "host/ruby_util.h"
#include "images/TestSupport.h"

namespace testsupport {

inline const char* fakeHostScript()
{
    return R"RUBY(
module Sketchup
  class FakeList
    def initialize(items = []) @items = items end
    def count; @items.size end
    def [](i) @items[i] end
    def <<(x) @items << x; self end
    def items; @items end
  end
  class FakeStyle
    attr_reader :name
    def initialize(name) @name = name end
  end
  class FakePage
    attr_accessor :label, :delay_time, :transition_time, :style
    def initialize(label, delay, transition, style = nil)
      @label = label; @delay_time = delay; @transition_time = transition; @style = style
    end
  end
  class FakeModel
    attr_accessor :pages, :styles, :options, :path
    def initialize
      @pages = FakeList.new
      @styles = FakeList.new
      @options = { "PageOptions" => { "TransitionTime" => 1.0 }, "SlideshowOptions" => { "SlideTime" => 1.0 } }
      @path = ""
    end
  end
  class ExtensionList
    def initialize; @list = {} end
    def [](name) @list[name] end
    def add(ext) @list[ext.name] = ext end
    def clear; @list.clear end
  end
  @model = FakeModel.new
  @extensions = ExtensionList.new
  @resource_path = nil
  class << self
    attr_accessor :model, :resource_path
    def active_model; @model end
    def extensions; @extensions end
    def get_resource_path(_name) @resource_path end
    def register_extension(ext, _load) @extensions.add(ext); true end
  end
end
class SketchupExtension
  attr_reader :name
  def initialize(name, path) @name = name; @path = path end
end
)RUBY";
}

// Evaluates Ruby code; fails the test with the Ruby error when it raises.
// The test picture in the viewport, the live view for everything else.
using HostFixedView = FixedViewOn<inkwave::LiveHostView>;

inline unsigned long ruby(const std::string& script)
{
    unsigned long result = rb_nil_value;
    const bool ok = rb_eval_protected(script, &result);
    EXPECT_TRUE(ok) << rb_last_error() << "\nin: " << script;
    return result;
}

inline void installFakeHost()
{
    static bool installed = false;
    if (!installed) {
        ruby(fakeHostScript());
        installed = true;
    }
    ruby("Sketchup.model = Sketchup::FakeModel.new");
}

// A test on the fake host with a fresh model and a test picture of one grey
// in the viewport; the view goes in TearDown, before the test's own members.
class OnFakeHost : public testing::Test {
protected:
    OnFakeHost(int width, int height, unsigned char grey)
        : m_view(std::make_shared<HostFixedView>(width, height, grey))
    {
    }
    void SetUp() override
    {
        installFakeHost();
        m_viewInUse.emplace(m_view);
    }
    void TearDown() override { m_viewInUse.reset(); }

    std::shared_ptr<HostFixedView> m_view;
    std::optional<HostViewInUse> m_viewInUse;
};

}  // namespace testsupport
