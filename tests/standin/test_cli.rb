# The stand-in host's command line and the usage-event recorder, run as
# separate processes (plain ruby; the host processes need an X display).
require 'minitest'
require 'open3'
require 'tmpdir'
require 'fileutils'
require 'json'
require 'net/http'
require 'timeout'

SOURCE = ENV.fetch('INKWAVE_SOURCE_DIR')
BUILD = ENV.fetch('INKWAVE_BINARY_DIR')
HOST = File.join(SOURCE, 'standin', 'bin', 'standin-host')
RECORDER = File.join(SOURCE, 'standin', 'ruby', 'usage_recorder.rb')
SAMPLE = File.join(SOURCE, 'samples', 'house.json')

class CommandLineTest < Minitest::Test
  def setup; @dir = Dir.mktmpdir('standin-cli'); end
  def teardown; FileUtils.rm_rf(@dir); end

  def host(*args)
    Open3.capture3('ruby', HOST, '--build', BUILD, *args)
  end

  def test_runs_steps_in_order_and_writes_a_screenshot
    shot = File.join(@dir, 'shot.png')
    saved = File.join(@dir, 'saved.json')
    out, err, st = host('--size', '200x150', '--version', '14.0.4900', '--make', SAMPLE,
                        '-e', 'raise "version" unless Sketchup.version == "14.0.4900" && !Sketchup.is_pro?',
                        '-e', 'Sketchup.active_model.set_attribute("Inkwave", "k", 42)',
                        '--idle', '5',
                        '-e', 'UI.start_timer(0.05, true) { Sketchup.active_model.active_view.invalidate }',
                        '--idle', '0.5', '--screenshot', shot, '--save', saved)
    assert st.success?, err
    assert_match(/still busy after 0.5 s of --idle; going on/, err)
    assert_equal shot, out.lines.last.strip
    assert_equal [200, 150], File.binread(shot, 24).byteslice(16, 8).unpack('NN')
    assert_equal 42, JSON.parse(File.read(saved))['attribute_dictionaries']['Inkwave']['k']
  end

  def test_ruby_errors_exit_non_zero_with_a_clear_message
    cases = [
      [['-e', 'raise ArgumentError, "bad thing"'], /standin-host: ArgumentError: bad thing/],
      [['-e', 'UI.start_timer(0, false) { nil.no_such_method }', '--idle', '5'],
       /Ruby error in timer \d+: NoMethodError: undefined method `no_such_method'/],
      [['--until', 'false', '--timeout', '0.3'], /condition not met within 0.3 s/],
      [[File.join(@dir, 'missing.json')], /cannot read model .*missing.json/],
      [['-x', File.join(@dir, 'nothing.so')], /extension not found/],
      [['--size', 'big'], /invalid argument: --size big/]
    ]
    cases.each do |args, message|
      _out, err, st = host(*args)
      refute st.success?, "#{args.inspect} should fail"
      assert_match message, err, args.inspect
    end
  end
end

class UsageRecorderTest < Minitest::Test
  def test_records_decoded_events_on_localhost
    Dir.mktmpdir('recorder') do |dir|
      log = File.join(dir, 'events.jsonl')
      io = IO.popen(['ruby', RECORDER, '--log', log], 'r')
      begin
        address = Timeout.timeout(60) { io.gets.strip }  # a watchdog: the recorder prints its address once listening
        assert_match(/\A127\.0\.0\.1:\d+\z/, address)
        host, port = address.split(':')
        query = 'et=init&pn=Inkwave&pv=1.0.22&mid=abc&ep=16.1.1449 Mac 1.0.22 P+&x=y'
        b64 = [query].pack('m0')
        Net::HTTP.start(host, port.to_i) do |http|
          assert_equal '200', http.get("//log.php?encdata=#{b64}").code
        end
        entry = JSON.parse(File.readlines(log).last)
        assert_equal '//log.php', entry['path']
        f = entry['fields']
        assert_equal %w[init Inkwave 1.0.22 abc], f.values_at('et', 'pn', 'pv', 'mid')
        assert_equal '16.1.1449 Mac 1.0.22 P+', f['ep'], 'nothing is unescaped'
        assert_equal 'y', f['x']
      ensure
        Process.kill('TERM', io.pid)
        io.close
      end
    end
  end
end

exit(Minitest.run(['--verbose']) ? 0 : 1)
