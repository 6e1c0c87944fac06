# The Umbrafold stand-in in the stand-in host: it registers in the host's
# extension list, and a render reports its progress later, from the host's
# run loop, through the handle it was given.
require 'tmpdir'

def check(condition, message)
  raise "umbrafold stand-in: #{message}" unless condition
end

mod = UmbrafoldStandIn.install('Ex')
check(Sketchup.extensions['Umbrafold Ex'], 'listed in Sketchup.extensions')
check(mod.respond_to?('initializeAPI') && mod.respond_to?('getPresets'), 'answers the probe')
mod.initializeAPI('Inkwave', nil)
check(mod.getPresets.all? { |p| p.is_a?(String) }, 'presets are paths')

Dir.mktmpdir('umbrafold') do |dir|
  reports = []
  handle = lambda do |progress, id|
    reports << [progress, id]
    true
  end
  png = File.join(dir, 'ao.png')
  check(mod.renderFrameStart(png, { 'resolution' => [64, 48], 'gain' => 1.0 }, handle, 7) == 0, 'render starts')
  check(reports.empty?, 'no report inside renderFrameStart')
  StandinHost.pump(timeout: 60) { reports.any? { |p, _| p >= 1.0 } }
  check(reports.map(&:first) == [0.25, 0.5, 0.75, 1.0], "reports #{reports.inspect}")
  check(reports.all? { |_, id| id == 7 }, 'reports carry the renderer id')
  head = File.binread(png, 24)
  check(head.start_with?("\x89PNG".b) && head.byteslice(16, 8).unpack('NN') == [64, 48], 'a 64 x 48 PNG')

  # A render the client no longer wants stops at the first false answer.
  answers = 0
  refuse = lambda do |_progress, _id|
    answers += 1
    false
  end
  bmp = File.join(dir, 'ao.bmp')
  check(mod.renderFrameStart(bmp, { 'resolution' => [32, 16] }, refuse, 8) == 0, 'second render starts')
  StandinHost.pump(timeout: 60) { mod.jobs.empty? }
  check(answers == 1, "asked once, then dropped (#{answers})")
  check(!File.exist?(bmp), 'an abandoned render writes nothing')

  # Bad requests are refused without a render.
  check(mod.renderFrameStart(bmp, { 'resolution' => [0, 16] }, handle, 9) < 0, 'bad resolution refused')
  check(mod.renderFrameStart(bmp, 'not a hash', handle, 9) == false, 'options must be a Hash')
end
puts 'umbrafold stand-in: ok'
