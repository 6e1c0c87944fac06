# Shared helpers of the stand-in host's tests.
require 'minitest'
require 'tmpdir'
require 'fileutils'

module StandinTestSupport
  SOURCE = ENV.fetch('INKWAVE_SOURCE_DIR')
  SAMPLE = File.join(SOURCE, 'samples', 'house.json')

  def png_size(path)
    head = File.binread(path, 24)
    raise "#{path} is not a PNG file" unless head.byteslice(1, 3) == 'PNG'
    head.byteslice(16, 8).unpack('NN')
  end

  def tmp_dir
    @tmp_dir ||= Dir.mktmpdir('standin-test')
  end

  def teardown
    FileUtils.rm_rf(@tmp_dir) if @tmp_dir
    super
  end

  # Runs the test classes loaded so far; a failure fails the host run.
  def self.run!
    raise 'stand-in host tests failed' unless Minitest.run(['--verbose'])
  end
end
