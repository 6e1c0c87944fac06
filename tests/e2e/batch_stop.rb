# A callback that does not answer true stops the render: the caller hears
# once more, with progress -1, and no picture is written.
require ENV.fetch('INKWAVE_E2E_HELPER')

# A scene layer keeps the run going over several ticks.
model = E2E.open_sample_with_project('scene.ikw')
model.pages.selected_page = model.pages[0]
InkwaveEx.initAPI('e2e', nil)
out = File.join(E2E.home, 'stopped.png')
calls = []
callback = lambda do |progress, data|
  calls << [progress, data]
  nil
end
E2E.check_equal(0, InkwaveEx.renderFrameStart(out, { 'resolution' => [200, 150] }, callback, 'x'), 'start')
E2E.pump_until { calls.any? { |p, _| p < 0 } }
E2E.check_equal([-1.0, 'x'], calls.last, 'the last call reports the failure')
count = calls.length
E2E.pause(2)
E2E.check_equal(count, calls.length, 'the callback is forgotten')
E2E.check(!File.exist?(out), 'a stopped render writes no picture')
E2E.pump_until { model.pages.selected_page.equal?(model.pages[0]) }
