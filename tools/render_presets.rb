# Run inside the stand-in host with the Inkwave extension: renders the sample
# model through every preset of INKWAVE_PRESETS and writes "<preset>.png"
# beside each preset file (the picture the preset browser shows).
require_relative 'model_project'

presets = ENV.fetch('INKWAVE_PRESETS')
sample = ENV.fetch('INKWAVE_SAMPLE')
size = (ENV['INKWAVE_PRESET_SIZE'] || '320x240').split('x').map(&:to_i)
work = File.join(ENV.fetch('HOME'), 'preset-models')
Dir.mkdir(work) unless Dir.exist?(work)
InkwaveEx.initAPI('presets', nil)

Dir.glob(File.join(presets, '*.ikw')).sort.each do |file|
  model = Sketchup::Model.new(sample)
  InkwaveModelProject.store(model, File.binread(file))
  copy = File.join(work, File.basename(file, '.ikw') + '.json')
  model.save(copy)
  Sketchup.open_file(copy)
  picture = file.sub(/\.ikw\z/, '.png')
  File.delete(picture) if File.exist?(picture)
  result = nil
  callback = lambda do |progress, _data|
    result = progress if progress >= 1.0 || progress.negative?
    true
  end
  started = InkwaveEx.renderFrameStart(picture, { 'resolution' => size }, callback, nil)
  raise "#{file}: the render did not start" unless started == 0
  StandinHost.pump(timeout: 120) { result }
  raise "#{file}: the render failed" unless result >= 1.0 && File.exist?(picture)
  puts picture
end
