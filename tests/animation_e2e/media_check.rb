# Reads videos and pictures from outside the extension (ffprobe, ffmpeg,
# ImageMagick) for the end-to-end export checks.
require 'open3'
require 'tmpdir'

module MediaCheck
  module_function

  def probe(file)
    text, = Open3.capture2('ffprobe', '-v', 'error', '-count_frames', '-select_streams', 'v:0', '-show_entries',
                           'stream=codec_name,width,height,nb_read_frames:format=duration', '-of',
                           'default=nw=1', file)
    values = {}
    text.each_line do |line|
      key, value = line.chomp.split('=', 2)
      values[key] = value
    end
    values
  end

  # Every frame of a video, or of a numbered picture sequence
  # ("dir/image%06d.png"), as packed RGB strings. The frames go through a
  # file, read at once: a pipe's megabytes arrive in small pieces, and with
  # the sanitizer runtime's allocator in ruby (the sanitizer build's tests)
  # growing a string piece by piece takes minutes.
  def frames(input, width, height)
    data = Dir.mktmpdir do |dir|
      raw = File.join(dir, 'frames.rgb')
      system('ffmpeg', '-v', 'error', '-nostdin', '-i', input, '-vsync', 'passthrough', '-f', 'rawvideo',
             '-pix_fmt', 'rgb24', raw) && File.exist?(raw) ? File.binread(raw) : ''
    end
    size = width * height * 3
    (0...data.bytesize / size).map { |i| data.byteslice(i * size, size) }
  end

  # PSNR over a sample of the bytes (every 7th; enough to tell frames apart
  # and fast in Ruby).
  def psnr(a, b)
    return 0.0 if a.bytesize != b.bytesize || a.empty?
    sum = 0
    count = 0
    (0...a.bytesize).step(7) do |i|
      d = a.getbyte(i) - b.getbyte(i)
      sum += d * d
      count += 1
    end
    mse = sum.to_f / count
    mse.zero? ? 99.0 : 10 * Math.log10(255.0 * 255.0 / mse)
  end

  def png_size(file)
    header = File.binread(file, 24)
    header[0, 8] == "\x89PNG\r\n\x1A\n".b ? header[16, 8].unpack('NN') : nil
  end
end
