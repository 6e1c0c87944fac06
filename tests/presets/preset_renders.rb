# Renders one installed preset through the sample model in the stand-in host
# and checks the pictures (INKWAVE_PRESET_CHECK):
#   looks      three output sizes: each run ends without a layer error and
#              the picture is not blown out;
#   line_work  960x540 and 3840x2160 of the same view: the line work of the
#              small picture is still there, as dark, in the big one scaled
#              down.
require_relative '../../tools/preset_renderer'
require 'open3'

# A pure white or pure black area has lost its paper, shading or grain: the
# presets keep paper below white (it is tinted and grained) and draw graphite
# as dark grey, never black. A few such pixels may come from the model (a
# black door in strong light); more than 1% of the picture (a 80 x 60 patch
# at 800 x 600) is a blown-out area. The old "Watercolor" had ~40% white.
MAX_CLIPPED = 0.01
# The big picture's edges, box-scaled to the small size, keep at least this
# share of the small picture's edge strength, and of its strong edges. "Pencil
# 1" keeps 0.76 and 0.81 (its widened lines come out a little thinner at 3840
# wide); the old one, whose lines were gone at 3840 wide, kept 0.25. The
# strong edges catch what paper grain hides from the mean: the old
# "Watercolor", whose edges were pale bands at 3840 wide, kept 0.63 of its
# edge strength but 0.22 of its strong edges.
MIN_EDGE_RATIO = 0.6
# A strong edge: neighbours this far apart in grey (lines against faces, not
# grain or shading).
STRONG_EDGE = 48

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

# Mean absolute difference between neighbours, across and down, and the share
# of pixels that differ from the one to their right or below by more than
# STRONG_EDGE.
def edges(bytes, width, height)
  sum = 0
  strong = 0
  (0...height - 1).each do |y|
    row = y * width
    (0...width - 1).each do |x|
      i = row + x
      across = (bytes[i] - bytes[i + 1]).abs
      down = (bytes[i] - bytes[i + width]).abs
      sum += across + down
      strong += 1 if across > STRONG_EDGE || down > STRONG_EDGE
    end
  end
  pixels = (width - 1) * (height - 1)
  [sum.fdiv(2 * pixels), strong.fdiv(pixels)]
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
  a_mean, a_strong = edges(grey(small), 960, 540)
  b_mean, b_strong = edges(grey(big, 960, 540), 960, 540)
  puts format('%s edge strength: %.3f at 960x540, %.3f at 3840x2160 scaled (%.2f)',
              name, a_mean, b_mean, b_mean / a_mean)
  puts format('%s strong edges: %.4f at 960x540, %.4f at 3840x2160 scaled (%.2f)',
              name, a_strong, b_strong, b_strong / a_strong)
  check(b_mean >= MIN_EDGE_RATIO * a_mean,
        "#{name}: the line work fades at 3840 wide (#{(b_mean / a_mean).round(2)} of the 960 picture's edge strength)")
  check(b_strong >= MIN_EDGE_RATIO * a_strong,
        "#{name}: the lines pale at 3840 wide (#{(b_strong / a_strong).round(2)} of the 960 picture's strong edges)")
else
  raise 'INKWAVE_PRESET_CHECK is looks or line_work'
end
