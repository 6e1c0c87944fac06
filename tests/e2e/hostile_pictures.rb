# Hostile picture files behind a picture layer and behind an image mask cost
# one render each, as a missing file does, and never the host: each render
# ends within seconds, the log says why the picture was refused, and a valid
# picture afterwards renders (the picture reader recovered).
require ENV.fetch('INKWAVE_E2E_HELPER')
require 'zlib'

home = E2E.home

# --- files ------------------------------------------------------------------

# A PNG of one colour (8-bit RGB, no filter).
def png(width, height, rgb)
  chunk = ->(type, data) { [data.bytesize].pack('N') + type + data + [Zlib.crc32(type + data)].pack('N') }
  rows = ("\0".b + rgb.pack('C*') * width) * height
  "\x89PNG\r\n\x1A\n".b + chunk.call('IHDR', [width, height, 8, 2, 0, 0, 0].pack('NNCCCCC')) +
    chunk.call('IDAT', Zlib::Deflate.deflate(rows)) + chunk.call('IEND', ''.b)
end

# The RGB pixels of an 8-bit RGB or RGBA PNG, top row first.
def png_rgb(path)
  bytes = File.binread(path)
  at = 8
  width = height = type = nil
  data = ''.b
  while at < bytes.bytesize
    length, kind = bytes[at, 8].unpack('Na4')
    body = bytes[at + 8, length]
    width, height, depth, type, _, _, interlace = body.unpack('NNCCCCC') if kind == 'IHDR'
    E2E.check(depth == 8 && [2, 6].include?(type) && interlace.zero?, "#{path}: 8-bit RGB(A)") if kind == 'IHDR'
    data << body if kind == 'IDAT'
    at += 12 + length
  end
  channels = type == 6 ? 4 : 3
  stride = width * channels
  raw = Zlib::Inflate.inflate(data).bytes
  above = [0] * stride
  (0...height).map do |y|
    filter = raw[y * (stride + 1)]
    line = raw[y * (stride + 1) + 1, stride]
    line.each_index do |i|
      left = i >= channels ? line[i - channels] : 0
      up = above[i]
      corner = i >= channels ? above[i - channels] : 0
      line[i] = (line[i] + case filter
                           when 0 then 0
                           when 1 then left
                           when 2 then up
                           when 3 then (left + up) / 2
                           else
                             pa = (up - corner).abs
                             pb = (left - corner).abs
                             pc = (left + up - 2 * corner).abs
                             pa <= pb && pa <= pc ? left : pb <= pc ? up : corner
                           end) & 255
    end
    above = line
    line.each_slice(channels).map { |px| px[0, 3] }
  end
end

HOSTILE = {
  # RLE8, 4x2, two colours: an absolute run of 6 indexes on a row of 4, the
  # end of the row, then a delta 5 rows up, past the top.
  'rle8.bmp' => lambda do |path|
    rle = [0, 6, 0, 1, 0, 1, 0, 1, 0, 0, 0, 2, 0, 5, 0, 1].pack('C*')
    info = [40, 4, 2, 1, 8, 1, rle.bytesize, 0, 0, 2, 0].pack('VVVvvVVVVVV')
    palette = [0, 0, 255, 0, 255, 0, 0, 0].pack('C*')
    File.binwrite(path, ['BM', 14 + 40 + 8 + rle.bytesize, 0, 14 + 40 + 8].pack('a2VVV') + info + palette + rle)
  end,
  # 23 bytes: a 1x1 screen without colour map, a 1x1 image descriptor without
  # colour map, then the end of the file (no LZW code size, no data).
  'short.gif' => lambda do |path|
    File.binwrite(path, 'GIF89a'.b + [1, 1, 0, 0, 0].pack('vvCCC') + ','.b + [0, 0, 1, 1, 0].pack('vvvvC'))
  end,
  # A directory entry of 16x16 (32 bits, 40 bytes at 22) whose bitmap
  # header declares 16000 x 32000 (the colour rows and the AND mask's).
  'huge.ico' => lambda do |path|
    directory = [0, 1, 1].pack('vvv') + [16, 16, 0, 0, 1, 32, 40, 22].pack('CCCCvvVV')
    File.binwrite(path, directory + [40, 16_000, 32_000, 1, 32, 0, 0, 0, 0, 0, 0].pack('VVVvvVVVVVV'))
  end,
  # Opening a FIFO for reading waits for a writer; reading it never ends.
  'fifo.png' => ->(path) { File.mkfifo(path) },
  # A folder named like a picture.
  'x.png' => ->(path) { Dir.mkdir(path) },
}.freeze

%w[layer-pictures mask-pictures valid].each { |f| FileUtils.mkdir_p(File.join(home, f)) }
%w[layer-pictures mask-pictures].each do |folder|
  HOSTILE.each { |name, write| write.call(File.join(home, folder, name)) }
end
COLOUR = [200, 40, 90].freeze
File.binwrite(File.join(home, 'valid', 'colour.png'), png(4, 4, COLOUR))
File.binwrite(File.join(home, 'valid', 'black.png'), png(4, 4, [0, 0, 0]))

# --- renders ----------------------------------------------------------------

InkwaveEx.initAPI('e2e', nil)
log_file = Dir[File.join(home, '**', 'InkwaveEx', 'tmp', 'InkwaveEx.log')].first
E2E.check(log_file, 'the extension keeps a log')
# A refusal of the content, or a file that could not be read (tried again
# at the next render).
LOG_LINE = /\APicture (refused|not read) \((.*)\)(?:, tried again next time)?: /.freeze
refusals = lambda do |path|
  File.read(log_file).lines.grep(/#{LOG_LINE}#{Regexp.escape(path)}\n\z/)
end

SIZE = [160, 120].freeze
# A read that hung would end at the reader's time limit (a minute) with a
# refusal that says so (checked below); the wait outlasts it.
WATCHDOG = 90

# Renders the project; the answers.
def render(project, out)
  E2E.open_sample_with_project(project)
  StandinHost.status_history.clear
  answers = []
  callback = lambda do |progress, _data|
    answers << progress
    true
  end
  E2E.check_equal(0, InkwaveEx.renderFrameStart(out, { 'resolution' => SIZE.dup }, callback, nil), "start #{project}")
  E2E.pump_until(WATCHDOG) { answers.any? { |p| p.negative? || p >= 1.0 } }
  answers
end

# The refusal each file's log line gives (nil: the picture is not refused),
# and whether it is the decoder's refusal or a file not read.
# "missing.png" is the yardstick: a file that is not there fails the layer
# and is not the reader's to report.
CASES = {
  'missing.png' => [:fails, nil],
  # A run past the end of its row has no right pixels.
  'rle8.bmp' => [:fails, /\ARLE run past the end of a row\z/, 'refused'],
  'short.gif' => [:fails, /./, 'refused'],
  'huge.ico' => [:fails, /\A16000x16000 is larger than the pictures read\z/, 'refused'],
  'fifo.png' => [:fails, /\Anot a regular file\z/, 'not read'],
  'x.png' => [:fails, /\Anot a regular file\z/, 'not read'],
}.freeze

failed_outputs = []
%w[layer mask].each do |kind|
  CASES.each do |name, (outcome, reason, said)|
    file = File.join(home, "#{kind}-pictures", name)
    out = File.join(home, "#{kind}-#{name}.out.png")
    answers = render("#{kind}-#{name}.ikw", out)
    what = "#{kind} #{name}"
    if outcome == :renders
      E2E.check_equal(1.0, answers.last, "#{what}: the render succeeds")
      E2E.check_equal(SIZE, E2E.png_size(out), "#{what}: picture size")
    else
      E2E.check_equal(-1.0, answers.last, "#{what}: the render fails")
      E2E.check(answers[0..-2].none? { |p| p >= 1.0 }, "#{what}: no success before the failure: #{answers.inspect}")
      E2E.check(StandinHost.status_history.any? { |s| s.start_with?('Error on ') && s.include?("\"#{file}\"") },
                "#{what}: the status names the file: #{StandinHost.status_history.inspect}")
      failed_outputs << out
    end
    lines = refusals.call(file)
    if reason
      # Logged once for each version of a file (a render asks for its
      # pictures several times), a FIFO's or a folder's too.
      E2E.check(lines.length == 1, "#{what}: one refusal in the log: #{lines.inspect}")
      lines.each do |line|
        E2E.check(line[LOG_LINE, 2] =~ reason, "#{what}: refused for #{reason.inspect}: #{line.inspect}")
        E2E.check_equal(said, line[LOG_LINE, 1], "#{what}: #{line.inspect}")
      end
    else
      E2E.check(lines.empty?, "#{what}: no refusal in the log: #{lines.inspect}")
    end
  end
end

# The reader always answered: no refusal says it ended, hung or is missing.
E2E.check(File.read(log_file).lines.grep(/\APicture (refused|not read) \(.*picture reader/).empty?,
          "the reader answered every picture:\n#{File.read(log_file)}")

# --- recovery ---------------------------------------------------------------

out = File.join(home, 'valid.out.png')
answers = render('valid.ikw', out)
E2E.check_equal(1.0, answers.last, 'a valid picture renders after the hostile ones')
rows = png_rgb(out)
E2E.check_equal(SIZE, [rows[0].length, rows.length], 'picture size')
E2E.check(rows.flatten(1).uniq == [COLOUR], "every pixel is the picture's colour: #{rows.flatten(1).uniq.first(4)}")

E2E.check(failed_outputs.none? { |f| File.exist?(f) }, 'no picture after a failed render')
# Readers that answered are kept for the next pictures, two at most; none is
# left unreaped.
# (/proc/<pid>/stat: "pid (name) state ppid ..."; processes may end meanwhile.)
readers = Dir['/proc/[0-9]*/stat'].filter_map do |f|
  stat = File.read(f) rescue next
  state, ppid = stat[/\(inkwave-picture[^)]*\) (.*)/, 1]&.split
  state if ppid.to_i == Process.pid
end
E2E.check((1..2).cover?(readers.length), "picture readers kept: #{readers.length}")
E2E.check(!readers.include?('Z'), 'no reader left unreaped')
