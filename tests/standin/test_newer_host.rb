# Runs inside the stand-in host as a newer host version (--version 17.2.2555)
# with the probe extension: the tool draws while the host's shader program is
# current, and the picture still shows the model and the tool's drawing.
require_relative 'support'

class NewerHostTest < Minitest::Test
  include StandinTestSupport

  def mat_mul(a, b)
    (0...16).map { |i| c, r = i.divmod(4); (0..3).sum { |k| a[k * 4 + r] * b[c * 4 + k] } }
  end

  def test_tool_draw_finds_the_matrices_in_the_current_program
    assert_equal '17.2.2555', Sketchup.version
    model = Sketchup.active_model
    tool = StandinProbe::Tool.new
    model.select_tool(tool)
    StandinHost.pump { tool.captures.any? }
    mvp, mv, projection = tool.captures.last['program']
    refute_nil mvp, 'a program should be current during the draw'
    mat_mul(projection, mv).zip(mvp).each { |x, y| assert_in_delta x, y, 1e-4 }
    assert_operator tool.captures.last['centre_depth'], :<, 1.0
    assert_equal [255, 0, 255], StandinHost.pixel(2, StandinHost.viewport_size[1] - 3)
    # write_image from inside the draw is not disturbed by the program.
    out = File.join(tmp_dir, 'inside.png')
    tool.define_singleton_method(:draw) { |view| view.write_image(out, 64, 48); super(view) }
    model.active_view.invalidate
    StandinHost.pump { File.exist?(out) }
    assert_equal [64, 48], png_size(out)
    StandinHost.redraw
    assert_equal 0, StandinNative.gl_error
  ensure
    model&.select_tool(nil)
  end
end

StandinTestSupport.run!
