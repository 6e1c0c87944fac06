# Run by long-name.sh inside the stand-in host with the Inkwave extension: a
# batch render of the sample model whose stored project (the preset
# INKWAVE_PROJECT) names its first unnamed layer with INKWAVE_NAME_BYTES bytes.
require_relative '../tools/model_project'

output = ENV.fetch('INKWAVE_RENDER_OUTPUT')
bytes = File.binread(ENV.fetch('INKWAVE_PROJECT'))
length = Integer(ENV.fetch('INKWAVE_NAME_BYTES', '0'))
# An empty "name": the key, the text tag 1 and the length 0.
empty = "\x04\x00\x00\x00name\x01\x00\x00\x00\x00\x00\x00\x00".b
at = bytes.index(empty) or raise 'the project has no layer without a name'
bytes = bytes[0...at] + "\x04\x00\x00\x00name\x01\x00\x00\x00".b + [length].pack('V') + ('n' * length).b +
        bytes[(at + empty.bytesize)..]

model = Sketchup::Model.new(ENV.fetch('INKWAVE_SAMPLE'))
InkwaveModelProject.store(model, bytes)
stored = File.join(File.dirname(output), 'long-name.json')
model.save(stored)
Sketchup.open_file(stored)

InkwaveEx.initAPI('bench', nil)
progress = 0.0
started = InkwaveEx.renderFrameStart(output, { 'resolution' => StandinHost.viewport_size },
                                     ->(p, _) { progress = p; true }, nil)
raise "renderFrameStart answered #{started.inspect}" unless started == 0
StandinHost.pump(timeout: Float(ENV.fetch('INKWAVE_RENDER_TIMEOUT', '600'))) do
  progress.negative? || (progress >= 1.0 && File.exist?(output))
end
raise 'the render failed' if progress.negative?
