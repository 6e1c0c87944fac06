# A layer error ends a batch render without a picture, and the caller is told.
require ENV.fetch('INKWAVE_E2E_HELPER')

E2E.open_sample_with_project('broken.ikw')
InkwaveEx.initAPI('e2e', nil)
out = File.join(E2E.home, 'broken.png')
calls = []
callback = lambda do |progress, _data|
  calls << progress
  true
end
E2E.check_equal(0, InkwaveEx.renderFrameStart(out, { 'resolution' => [200, 150] }, callback, nil), 'start')
E2E.pump_until { calls.any?(&:negative?) }
E2E.check_equal(-1.0, calls.last, 'failure reported')
E2E.check(calls[0..-2].none? { |p| p >= 1.0 }, "no success before the failure: #{calls.inspect}")
E2E.pause(2)
E2E.check(!File.exist?(out), 'no picture after a layer error')
E2E.check(StandinHost.status_history.any? { |s| s.start_with?('Error on ') }, 'the error reaches the status bar')
