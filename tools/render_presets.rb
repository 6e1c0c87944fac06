# Run inside the stand-in host with the Inkwave extension: renders the sample
# model through every preset of INKWAVE_PRESETS and writes "<preset>.png"
# beside each preset file (the picture the preset browser shows), and the
# plain view at the same size into INKWAVE_PLAIN_PICTURE when it is set.
require_relative 'preset_renderer'

presets = ENV.fetch('INKWAVE_PRESETS')
sample = ENV.fetch('INKWAVE_SAMPLE')
size = (ENV['INKWAVE_PRESET_SIZE'] || '320x240').split('x').map(&:to_i)
work = File.join(ENV.fetch('HOME'), 'preset-models')
InkwaveEx.initAPI('presets', nil)
PresetRenderer.fit_viewport(*size)
if (plain = ENV['INKWAVE_PLAIN_PICTURE'])
  PresetRenderer.open_with_project(sample, '', work, 'Plain')
  error = PresetRenderer.plain(plain, *size)
  raise "#{plain}: #{error}" if error
  puts plain
end

Dir.glob(File.join(presets, '*.ikw')).sort.each do |file|
  PresetRenderer.open_with_project(sample, File.binread(file), work, File.basename(file, '.ikw'))
  picture = file.sub(/\.ikw\z/, '.png')
  error = PresetRenderer.render(picture, *size)
  raise "#{file}: #{error}" if error
  puts picture
end
