# A batch render shows the view as it is when the render starts, also with a
# stack of several steps (the default preset changes the host's style) and
# also when the tool stayed selected from an earlier render.
require ENV.fetch('INKWAVE_E2E_HELPER')

InkwaveEx.initAPI('e2e', nil)

def render(name)
  out = File.join(E2E.home, name)
  progress = 0.0
  callback = lambda do |p, _data|
    progress = p
    true
  end
  E2E.check_equal(0, InkwaveEx.renderFrameStart(out, { 'resolution' => [320, 240] }, callback, nil), "start #{name}")
  E2E.pump_until(60) { progress >= 1.0 || progress.negative? }
  E2E.check_equal(1.0, progress, "#{name} finished")
  File.binread(out)
end

model = Sketchup.active_model
view = model.active_view
first = render('first.png')
E2E.check(!model.tools.active_tool.nil?, 'the tool stays selected after a render')

view.camera = Sketchup::Camera.new([18, 22, 30], [0, 0, 3], [0, 0, 1])
moved = render('moved.png')
E2E.check(moved != first, 'the render after the camera moved shows the new view')

# The same view rendered from scratch (the tool selected anew).
model.select_tool(nil)
fresh = render('fresh.png')
E2E.check(fresh == moved, 'the render after the move is the one a fresh render gives')
