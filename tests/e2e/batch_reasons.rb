# A failed batch render says why, in the log and the status text; a relative
# output path is taken from the folder the host (the script) started in,
# not from the extension's own folder.
require ENV.fetch('INKWAVE_E2E_HELPER')

InkwaveEx.initAPI('e2e', nil)
log_file = Dir[File.join(E2E.home, '**', 'InkwaveEx', 'tmp', 'InkwaveEx.log')].first

def render(out)
  answers = []
  callback = lambda do |progress, _data|
    answers << progress
    true
  end
  E2E.check_equal(0, InkwaveEx.renderFrameStart(out, { 'resolution' => [160, 120] }, callback, nil), "start #{out}")
  E2E.pump_until(60) { answers.any? { |p| p.negative? || p >= 1.0 } }
  answers.last
end

[
  [File.join(E2E.home, 'picture.xyz'), 'Unknown picture file extension'],
  [File.join(E2E.home, 'no such folder', 'picture.png'), 'Unable to write the picture file'],
].each do |out, reason|
  StandinHost.status_history.clear
  E2E.check_equal(-1.0, render(out), "#{out} fails")
  E2E.check(StandinHost.status_history.any? { |s| s.include?(reason) },
            "status text says #{reason.inspect}: #{StandinHost.status_history.inspect}")
  E2E.check(File.read(log_file).lines.any? { |l| l.start_with?('Batch render failed: ') && l.include?(reason) },
            "the log says #{reason.inspect}")
end

E2E.check(Dir.pwd != E2E.home, 'the extension changed the current folder')
E2E.check_equal(1.0, render('relative.png'), 'a relative path renders')
E2E.check(File.exist?(File.join(E2E.home, 'relative.png')), 'the picture is in the folder the host started in')
