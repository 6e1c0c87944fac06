# A batch render writes the file at the asked size and reports progress up
# to 1 with the caller's data; the picture is written when 1 arrives.
require ENV.fetch('INKWAVE_E2E_HELPER')

out = File.join(E2E.home, 'batch.png')
E2E.check_equal(true, InkwaveEx.initAPI('e2e-test', nil), 'initAPI')
calls = []
written_at_one = nil
callback = lambda do |progress, data|
  calls << [progress, data]
  written_at_one = File.exist?(out) if progress >= 1.0
  true
end
E2E.check_equal(0, InkwaveEx.renderFrameStart(out, { 'resolution' => [320, 240], 'other' => 'ignored' }, callback, 7),
                'renderFrameStart')
E2E.pump_until { calls.any? { |p, _| p >= 1.0 } }
E2E.check_equal(true, written_at_one, 'the file exists when progress 1 is reported')
E2E.check_equal([320, 240], E2E.png_size(out), 'picture size')
E2E.check(calls.all? { |_, d| d == 7 }, 'every call carries the data')
progress = calls.map(&:first)
E2E.check(progress.all? { |p| p.is_a?(Float) && p >= 0.0 && p <= 1.0 }, "progress values #{progress.inspect}")
E2E.check_equal(progress.sort, progress, 'progress never goes back')
count = calls.length
E2E.pause(1)
E2E.check_equal(count, calls.length, 'no call after progress 1')
