# Run inside the stand-in host with the Inkwave extension: renders every
# preset of INKWAVE_PRESETS through every scene of INKWAVE_SAMPLE, and the
# plain view of each scene, at each size of INKWAVE_SHEET_SIZES (for example
# "400x300,1920x1080") into INKWAVE_SHEET_DIR as
# "<preset>@<scene>@<width>x<height>.png" ("Plain" for the plain view).
require_relative 'preset_renderer'

presets = ENV.fetch('INKWAVE_PRESETS')
sample = ENV.fetch('INKWAVE_SAMPLE')
out = ENV.fetch('INKWAVE_SHEET_DIR')
sizes = ENV.fetch('INKWAVE_SHEET_SIZES', '400x300').split(',').map { |s| s.split('x').map(&:to_i) }
only = ENV['INKWAVE_SHEET_ONLY'].to_s # a preset name, to render just that one
only = nil if only.empty?
work = File.join(ENV.fetch('HOME'), 'sheet-models')
Dir.mkdir(out) unless Dir.exist?(out)
InkwaveEx.initAPI('sheet', nil)

files = Dir.glob(File.join(presets, '*.ikw')).sort
files.select! { |f| File.basename(f, '.ikw') == only } if only
jobs = [['Plain', nil]] + files.map { |f| [File.basename(f, '.ikw'), f] }
jobs.reject! { |name, _| name == 'Plain' } if only
jobs.each do |name, file|
  project = file ? File.binread(file) : ''
  scenes = Sketchup::Model.new(sample).pages.to_a.map(&:name)
  scenes.each_with_index do |scene, index|
    # A fresh copy per scene: a stack with a style layer keeps its cached
    # results when only the camera moves.
    PresetRenderer.open_with_project(sample, project, work, name)
    PresetRenderer.show_scene(index)
    sizes.each do |w, h|
      PresetRenderer.fit_viewport(w, h)
      picture = File.join(out, "#{name}@#{scene}@#{w}x#{h}.png")
      t = Time.now
      error = file ? PresetRenderer.render(picture, w, h) : PresetRenderer.plain(picture, w, h)
      raise "#{picture}: #{error}" if error
      puts format('%s %.2fs', picture, Time.now - t)
    end
  end
end
