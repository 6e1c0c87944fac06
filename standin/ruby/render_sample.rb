# Run by render-sample.sh inside the stand-in host with the Inkwave extension
# loaded: a batch render of the open model to INKWAVE_RENDER_OUTPUT.
output = ENV.fetch('INKWAVE_RENDER_OUTPUT')
timeout = Float(ENV.fetch('INKWAVE_RENDER_TIMEOUT', '180'))
size = StandinHost.viewport_size
# INKWAVE_RENDER_WIDTH asks for a picture of that width (the view's proportions).
width = ENV['INKWAVE_RENDER_WIDTH']
resolution = width ? [Integer(width), Integer(width) * size[1] / size[0]] : size
# A model without a stored project gets the default preset when the effect
# is first switched on; switch it on, let the preview finish (the view goes
# quiet) and switch it off, so that the batch render starts with that stack.
InkwaveEx.applyEffect
begin
  StandinHost.pump_until_idle(timeout: 60)
rescue StandinHost::TimeoutError
  warn 'render-sample: the preview did not settle; rendering anyway'
end
InkwaveEx.applyEffect
StandinHost.pump_for(0.2)
InkwaveEx.initAPI('sample', nil)
progress = 0.0
callback = lambda do |p, _data|
  progress = p
  true
end
started = InkwaveEx.renderFrameStart(output, { 'resolution' => resolution }, callback, nil)
raise "renderFrameStart did not start a render (answered #{started.inspect})" unless started == 0
begin
  # -1 is the render's last word: it failed, and the status text says why.
  StandinHost.pump(timeout: timeout) { progress.negative? || (progress >= 1.0 && File.exist?(output)) }
  if progress.negative?
    warn "render-sample: the render failed: #{StandinHost.status_history.last}"
    exit 1
  end
rescue StandinHost::TimeoutError
  raise StandinHost::TimeoutError,
        "no picture after #{timeout} s: progress #{progress}, #{StandinHost.redraw_count} redraws, " \
        "status #{StandinHost.status_history.last.inspect}, #{File.exist?(output) ? 'file written' : 'no file'}"
end
