# Renders one installed preset through the sample model in the stand-in host
# and checks the pictures (INKWAVE_PRESET_CHECK):
#   looks      three output sizes: each run ends without a layer error and
#              the picture is not blown out;
#   line_work  960x540 and 3840x2160 of the same view: the line work of the
#              small picture is still there in the big one, scaled down.
require_relative '../../tools/preset_renderer'
require 'open3'

# A pure white or pure black area has lost its paper, shading or grain: the
# presets keep paper below white (it is tinted and grained) and draw graphite
# as dark grey, never black. A few such pixels may come from the model (a
# black door in strong light); more than 1% of the picture (a 80 x 60 patch
# at 800 x 600) is a blown-out area. The old "Watercolor" had ~40% white.
MAX_CLIPPED = 0.01
# The big picture's edges, box-scaled to the small size, keep at least this
# share of the small picture's edge strength. "Pencil 1" keeps 0.76 (its
# widened lines come out a little thinner at 3840 wide); the old one, whose
# lines were gone at 3840 wide, kept 0.25.
MIN_EDGE_RATIO = 0.6

def check(condition, message)
  raise "check failed: #{message}" unless condition
end

# Grey bytes of a picture (optionally box-scaled to width x height) through
# ImageMagick.
def grey(picture, width = nil, height = nil)
  args = ['convert', picture]
  args += ['-filter', 'box', '-resize', "#{width}x#{height}!"] if width
  out, err, status = Open3.capture3(*args, '-colorspace', 'gray', '-depth', '8', 'gray:-', binmode: true)
  check(status.success?, "convert #{picture}: #{err}")
  out.unpack('C*')
end

# Shares of the picture inside pure white and inside pure black areas: a pixel
# counts when it and its eight neighbours are all clipped, so that the host's
# one-pixel black edges are line work, not a blown-out area.
def clipped(picture)
  [%w[#FFFFFF], %w[#000000 -negate]].map do |colour, *invert|
    out, err, status = Open3.capture3('convert', picture, '-fill', colour == '#FFFFFF' ? 'black' : 'white',
                                      '+opaque', colour, *invert, '-morphology', 'Erode', 'Square:1',
                                      '-format', '%[fx:mean]', 'info:')
    check(status.success?, "convert #{picture}: #{err}")
    Float(out)
  end
end

# Mean absolute difference between neighbours, across and down.
def edge_strength(bytes, width, height)
  sum = 0
  (0...height - 1).each do |y|
    row = y * width
    (0...width - 1).each do |x|
      i = row + x
      sum += (bytes[i] - bytes[i + 1]).abs + (bytes[i] - bytes[i + width]).abs
    end
  end
  sum.fdiv(2 * (width - 1) * (height - 1))
end

presets = ENV.fetch('INKWAVE_PRESETS')
sample = ENV.fetch('INKWAVE_SAMPLE')
name = ENV.fetch('INKWAVE_PRESET')
file = File.join(presets, "#{name}.ikw")
check(File.exist?(file), "#{file} is installed")
check(File.exist?(file.sub(/\.ikw\z/, '.png')), "#{name} has its picture beside it")
work = File.join(ENV.fetch('HOME'), 'models')
out = File.join(ENV.fetch('HOME'), 'pictures')
Dir.mkdir(out)
InkwaveEx.initAPI('presets', nil)

case ENV.fetch('INKWAVE_PRESET_CHECK')
when 'looks'
  [[400, 300], [800, 600], [1920, 1080]].each do |w, h|
    PresetRenderer.fit_viewport(w, h)
    PresetRenderer.open_with_project(sample, File.binread(file), work, name)
    picture = File.join(out, "#{w}x#{h}.png")
    StandinHost.status_history.clear
    error = PresetRenderer.render(picture, w, h)
    check(error.nil?, "#{name} at #{w}x#{h}: #{error}")
    errors = StandinHost.status_history.grep(/Error on/)
    check(errors.empty?, "#{name} at #{w}x#{h}: #{errors.inspect}")
    white, black = clipped(picture)
    puts format('%s %dx%d: %.4f white, %.4f black', name, w, h, white, black)
    check(white <= MAX_CLIPPED, "#{name} at #{w}x#{h}: #{(white * 100).round(2)}% pure white")
    check(black <= MAX_CLIPPED, "#{name} at #{w}x#{h}: #{(black * 100).round(2)}% pure black")
  end
when 'line_work'
  small = File.join(out, 'small.png')
  big = File.join(out, 'big.png')
  PresetRenderer.fit_viewport(16, 9)
  [[small, 960, 540], [big, 3840, 2160]].each do |picture, w, h|
    PresetRenderer.open_with_project(sample, File.binread(file), work, name)
    error = PresetRenderer.render(picture, w, h)
    check(error.nil?, "#{name} at #{w}x#{h}: #{error}")
  end
  a = edge_strength(grey(small), 960, 540)
  b = edge_strength(grey(big, 960, 540), 960, 540)
  puts format('%s edge strength: %.3f at 960x540, %.3f at 3840x2160 scaled (%.2f)', name, a, b, b / a)
  check(b >= MIN_EDGE_RATIO * a, "#{name}: the line work fades at 3840 wide (#{(b / a).round(2)} of the 960 picture's)")
else
  raise 'INKWAVE_PRESET_CHECK is looks or line_work'
end
