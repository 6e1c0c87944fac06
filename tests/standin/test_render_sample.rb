# The main command's render: standin/render-sample.sh with this build. Skipped
# (exit 77) while the build has no Inkwave extension.
require 'open3'
require 'tmpdir'

source = ENV.fetch('INKWAVE_SOURCE_DIR')
build = ENV.fetch('INKWAVE_BINARY_DIR')
unless File.exist?(File.join(build, 'extension', 'InkwaveEx_2014_osx_x64_1_0_22.so'))
  puts 'no Inkwave extension in this build: skipped'
  exit 77
end
Dir.mktmpdir('render-sample') do |dir|
  out = File.join(dir, 'house.png')
  stdout, stderr, status = Open3.capture3({ 'BUILD_DIR' => build }, 'bash',
                                          File.join(source, 'standin', 'render-sample.sh'), out)
  abort "render-sample.sh failed:\n#{stderr}" unless status.success?
  abort "render-sample.sh printed #{stdout.inspect}, not #{out}" unless stdout.strip == out
  head = File.binread(out, 24)
  abort 'the render is not a PNG file' unless head.byteslice(1, 3) == 'PNG'
  size = head.byteslice(16, 8).unpack('NN')
  abort "the render is #{size.join('x')}, not 800x600" unless size == [800, 600]
  puts "rendered #{out}"
end
