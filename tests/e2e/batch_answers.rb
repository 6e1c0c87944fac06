# Every batch render that started ends with exactly one final answer to its
# caller: 1 when the file is written, -1 otherwise, whatever the callback
# does meanwhile (start another render, switch the model, switch the tool
# off, quit the host).
require ENV.fetch('INKWAVE_E2E_HELPER')

$calls = Hash.new { |h, k| h[k] = [] }
def recorder(name, answer = true, &on_call)
  lambda do |progress, _data|
    $calls[name] << progress
    on_call&.call(progress)
    answer
  end
end

def finals(name)
  $calls[name].select { |p| p.negative? || p >= 1.0 }
end

def settle(*names)
  E2E.pump_until(60) { names.all? { |n| finals(n).any? } }
  E2E.pause(1) # for a second final answer
  names.each { |n| E2E.check_equal(1, finals(n).length, "one final answer to #{n}: #{$calls[n].inspect}") }
end

def start(name, callback, size = [160, 120])
  out = File.join(E2E.home, "#{name}.png")
  E2E.check_equal(0, InkwaveEx.renderFrameStart(out, { 'resolution' => size }, callback, name), "start #{name}")
  out
end

InkwaveEx.initAPI('e2e', nil)

# A second start replaces the first: the first caller hears -1.
start('replaced', recorder('replaced'))
second = start('second', recorder('second'))
settle('replaced', 'second')
E2E.check_equal([-1.0], finals('replaced'), 'the replaced render failed')
E2E.check_equal([1.0], finals('second'), 'the second render finished')
E2E.check(File.exist?(second), 'the second render wrote its file')

# A render started inside a progress callback.
inner = nil
start('outer', recorder('outer') { inner ||= start('inner', recorder('inner')) })
settle('outer', 'inner')
E2E.check_equal([1.0], finals('inner'), 'the render started inside a callback finished')

# The multi-step project keeps the next renders going over several ticks.
model = E2E.open_sample_with_project('scene.ikw')
model.pages.selected_page = model.pages[0]

# The tool is switched off mid-run: -1, not 0.0 for ever.
start('tool off', recorder('tool off') { Sketchup.active_model.select_tool(nil) })
settle('tool off')
E2E.check_equal([-1.0], finals('tool off'), 'switching the tool off ends the render')
E2E.check(StandinHost.status_history.last.to_s.include?('switched off'), 'the reason is shown')

# The model is switched mid-run (and the callback asks to stop).
start('switched', recorder('switched', false) { StandinHost.new_model unless $calls['switched'].length > 1 })
settle('switched')
E2E.check_equal([-1.0], finals('switched'), 'switching the model ends the render')
StandinHost.activate_model(model)

# Last: a callback that quits the host and asks to stop.
start('quit', recorder('quit', false) { InkwaveEx.quit if $calls['quit'].length == 1 })
E2E.pump_until(60) { finals('quit').any? }
E2E.check_equal([-1.0], finals('quit'), 'quitting ends the render')
E2E.check_equal(1, finals('quit').length, "one final answer: #{$calls['quit'].inspect}")
