# A batch render started right after the effect was switched on and off,
# while its start was only announced, still runs to its picture.
require ENV.fetch('INKWAVE_E2E_HELPER')

StandinHost.status_history.clear
InkwaveEx.applyEffect
StandinHost.redraw
E2E.check_equal(['Processing: 0%'], StandinHost.status_history, 'the start is announced')
InkwaveEx.applyEffect
InkwaveEx.initAPI('e2e', nil)
out = File.join(E2E.home, 'after.png')
progress = 0.0
callback = lambda do |p, _data|
  progress = p
  true
end
E2E.check_equal(0, InkwaveEx.renderFrameStart(out, { 'resolution' => [256, 192] }, callback, nil), 'start')
E2E.pump_until(60) { progress >= 1.0 || progress.negative? }
E2E.check_equal(1.0, progress, 'the render finished')
E2E.check_equal([256, 192], E2E.png_size(out), 'picture size')

# A batch render started while the effect is on (its window shown) is not
# stopped by it. The batch above left the tool selected: off, then on.
E2E.check(!Sketchup.active_model.tools.active_tool.nil?, 'a batch render leaves the tool selected')
InkwaveEx.applyEffect
InkwaveEx.applyEffect
E2E.pump_until { StandinHost.status_history.count('Done') >= 1 }
E2E.check(!Sketchup.active_model.tools.active_tool.nil?, 'the effect is on')
out = File.join(E2E.home, 'while-on.png')
progress = 0.0
E2E.check_equal(0, InkwaveEx.renderFrameStart(out, { 'resolution' => [128, 96] }, callback, nil), 'start while on')
E2E.pump_until(60) { progress >= 1.0 || progress.negative? }
E2E.check_equal(1.0, progress, 'the render finished')
E2E.check_equal([128, 96], E2E.png_size(out), 'picture size')
