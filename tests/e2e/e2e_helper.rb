# Shared helpers of the end-to-end scripts (loaded with require).
require_relative '../../tools/model_project'
require 'fileutils'

module E2E
  module_function

  def check(condition, message)
    raise "check failed: #{message}" unless condition
  end

  def check_equal(expected, actual, what)
    raise "check failed: #{what}: expected #{expected.inspect}, got #{actual.inspect}" unless expected == actual
  end

  # Expects the block to raise TypeError with exactly this message.
  def check_type_error(message)
    yield
  rescue TypeError => e
    check_equal(message, e.message, 'TypeError message')
  else
    raise "check failed: no TypeError (expected #{message.inspect})"
  end

  def home; ENV.fetch('HOME'); end
  def project(name); File.join(home, 'projects', name); end

  # Width and height from a PNG file's header.
  def png_size(path)
    header = File.binread(path, 24)
    check(header[0, 8] == "\x89PNG\r\n\x1A\n".b, "#{path} is a PNG file")
    header[16, 8].unpack('NN')
  end

  # Opens a copy of the sample model that carries the project file as its
  # stored project; the new model becomes the active one.
  def open_sample_with_project(name)
    model = Sketchup::Model.new(ENV.fetch('INKWAVE_E2E_SAMPLE'))
    InkwaveModelProject.store(model, File.binread(project(name)))
    path = File.join(home, "#{File.basename(name, '.ikw')}.json")
    model.save(path)
    Sketchup.open_file(path)
    Sketchup.active_model
  end

  # Pumps the host until the block is true (the stand-in's run loop).
  def pump_until(timeout = 60, &block)
    StandinHost.pump(timeout: timeout, &block)
  end

  # Pumps the host for a while, before a check that nothing happened then
  # (what must happen is waited for with pump_until). An error of a callback
  # meanwhile fails the run.
  def pause(seconds)
    StandinHost.pump_for(seconds)
  end
end
