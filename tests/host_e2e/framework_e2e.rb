# Drives several runs of the stand-in host with the Inkwave extension and
# checks what the framework leaves behind: folders, log, settings, usage
# events, project data in the saved model.
#   ruby framework_e2e.rb <source dir> <build dir>
require 'base64'
require 'fileutils'
require 'json'
require 'open3'
require 'socket'
require 'tmpdir'
require 'uri'

SOURCE, BUILD = ARGV.map { |a| File.expand_path(a) }
HOST = File.join(SOURCE, 'standin', 'bin', 'standin-host')
SAMPLE = File.join(SOURCE, 'samples', 'house.json')
$failures = []

def check(condition, message)
  $failures << message unless condition
  puts "#{condition ? 'ok  ' : 'FAIL'} #{message}"
end

# Records the request targets of the usage events.
class Recorder
  attr_reader :targets, :port

  def initialize
    @server = TCPServer.new('127.0.0.1', 0)
    @port = @server.addr[1]
    @targets = Queue.new
    @thread = Thread.new do
      loop do
        client = @server.accept
        line = client.gets.to_s
        while (l = client.gets) && l != "\r\n"; end
        @targets << line.split(' ')[1].to_s
        client.write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        client.close
      end
    end
  end

  # The decoded fields of every event received so far.
  # The events received until the block is content with them, or the
  # watchdog's time (far beyond any load) has passed.
  def events_until(watchdog = 60)
    list = []
    deadline = Process.clock_gettime(Process::CLOCK_MONOTONIC) + watchdog
    loop do
      list.concat(events)
      break if yield(list) || Process.clock_gettime(Process::CLOCK_MONOTONIC) > deadline
      sleep 0.02
    end
    list
  end

  def events
    list = []
    list << @targets.pop until @targets.empty?
    list.map do |t|
      encoded = URI.decode_www_form_component(t[/encdata=(.*)\z/, 1].to_s)
      Base64.strict_decode64(encoded).split('&').to_h do |pair|
        k, v = pair.split('=', 2)
        [k, URI.decode_www_form_component(v.to_s)]
      end
    end
  end
end

# A settings map with text values, as the extension stores it.
def write_settings(home, values)
  folder = File.join(home, 'Documents', 'InkwaveEx', 'settings')
  FileUtils.mkdir_p(folder)
  data = [values.size].pack('L<')
  values.sort.each do |k, v|
    data << [k.bytesize].pack('L<') << k.b << [1, v.bytesize].pack('l<L<') << v.b
  end
  File.binwrite(File.join(folder, 'settings.bin'), data)
end

def text_setting(home, key)
  data = File.binread(File.join(home, 'Documents', 'InkwaveEx', 'settings', 'settings.bin'))
  at = data.index([key.bytesize].pack('L<') + key.b)
  return nil unless at
  at += 4 + key.bytesize
  tag, len = data.byteslice(at, 8).unpack('l<L<')
  tag == 1 ? data.byteslice(at + 8, len) : nil
end

def log_text(home)
  File.read(File.join(home, 'Documents', 'InkwaveEx', 'tmp', 'InkwaveEx.log'))
end

# Runs the host to its end; false when it fails, or when it has not ended
# within the watchdog's time (far beyond any load: only a hang gets there).
def host(home, *args, watchdog: 120)
  cmd = ['ruby', HOST, '--build', BUILD, '--home', home, '--unattended', '--inkwave', *args]
  out, status = run_with_watchdog(cmd, watchdog)
  puts out.lines.reject { |l| l.include?('duplicate image handler') }.join unless status&.success?
  !status.nil? && status.success?
end

# The command's output and status; nil status when it was killed for hanging.
def run_with_watchdog(cmd, seconds)
  Open3.popen2e(*cmd) do |stdin, output, thread|
    stdin.close
    reader = Thread.new { output.read }
    if thread.join(seconds).nil?
      Process.kill(:KILL, thread.pid)
      thread.join
      return ["#{reader.value}\nwatchdog: #{cmd.join(' ')} did not end within #{seconds} s\n", nil]
    end
    [reader.value, thread.value]
  end
end

Dir.mktmpdir('inkwave-host-e2e') do |tmp|
  recorder = Recorder.new

  # 1. A fresh home: folders, log, module, usage events; settings at quit.
  home = File.join(tmp, 'home1')
  FileUtils.mkdir_p(File.join(home, 'Documents'))
  write_settings(home, 'web_service_host' => "127.0.0.1:#{recorder.port}")
  ok = host(home, SAMPLE, '--wait', '0.5',
            '-e', "raise 'no module functions' unless InkwaveEx.respond_to?(:onTimer) && InkwaveEx.respond_to?(:applyEffect)",
            '-e', "begin; InkwaveEx.initAPI(nil, nil); raise 'no TypeError'; rescue TypeError => e; raise e.message unless e.message == 'Expected string for client_name'; end",
            '-e', "raise 'initAPI' unless InkwaveEx.initAPI('e2e-client-name', nil) == true && InkwaveEx.version == [1, 0, 22]",
            '-e', "raise 'no record' unless InkwaveEx.class_variable_get(:@@Models).key?(Sketchup.active_model)")
  check(ok, 'the host runs with the extension and quits without a Ruby error')
  data = File.join(home, 'Documents', 'InkwaveEx')
  check(%w[tmp settings].all? { |f| File.directory?(File.join(data, f)) }, 'data folder with tmp and settings under HOME/Documents')
  check(log_text(home).start_with?("InkwaveEx log\n"), 'the log starts with its first line')
  check(!log_text(home).include?('Ruby error'), 'no Ruby error in the log')
  check(text_setting(home, 'web_service_host') == "127.0.0.1:#{recorder.port}", 'settings written at quit keep the service')
  events = recorder.events_until { |list| list.length >= 3 }
  types = events.map { |e| e['et'] }
  check(types.first(3) == %w[init file iapi], "usage events init, file, iapi in order (got #{types.inspect})")
  init = events.find { |e| e['et'] == 'init' } || {}
  check(init['pn'] == 'Inkwave' && init['pv'] == '1.0.22' && !init['mid'].to_s.empty?, 'init event names product, version, machine')
  check(init['ep'] == '16.1.1451 Mac 1.0.22 P', "init extra text (got #{init['ep'].inspect})")
  check((events.find { |e| e['et'] == 'file' } || {})['ep'] == 'house.json', 'file event names the model file')
  check((events.find { |e| e['et'] == 'iapi' } || {})['ep'] == 'e2e-client', 'iapi event with the client name cut to 10 bytes')

  # 2. The next start reads the settings again (events still reach the service).
  check(host(home, SAMPLE, '--wait', '0.3'), 'second start')
  check(recorder.events_until { |list| list.any? { |e| e['et'] == 'init' } }.map { |e| e['et'] }.include?('init'),
        'settings read at the next start')

  # 3. Project data travels with the model; switching models writes back.
  saved = File.join(tmp, 'saved.json')
  ok = host(home, SAMPLE,
            '-e', 'InkwaveEx.applyEffect', '--idle', '20',
            '-e', "$a = Sketchup.active_model; Sketchup.file_new",
            '--wait', '0.4',
            '-e', "raise 'not written back' unless $a.attribute_dictionary('Inkwave') && $a.attribute_dictionary('Inkwave')['buffer_size'].to_i > 0",
            '-e', "StandinHost.activate_model($a)", '--wait', '0.3',
            '-e', "Sketchup.active_model.save('#{saved}')")
  check(ok, 'a project is written back when another model becomes active')
  stored = JSON.parse(File.read(saved)).dig('attribute_dictionaries', 'Inkwave') || {}
  check(stored['serialization_v'] == 2 && stored['compressed_size'].to_i > 0 && stored['0'].is_a?(Array),
        'the saved model carries the compressed project')
  resaved = File.join(tmp, 'resaved.json')
  check(host(home, saved, '--wait', '0.3', '-e', "Sketchup.active_model.save('#{resaved}')"), 'reopening the saved model')
  again = JSON.parse(File.read(resaved)).dig('attribute_dictionaries', 'Inkwave') || {}
  check(again == stored, 'the project read back is stored again unchanged')

  # 4. Damaged data in the model: an empty project, a log line, no error.
  damaged = File.join(tmp, 'damaged.json')
  model = JSON.parse(File.read(SAMPLE))
  model['attribute_dictionaries'] = { 'Inkwave' => { 'serialization_v' => 2, 'buffer_size' => 2_000_000_000,
                                                     'compressed_size' => 30, '0' => [30, 1, 2] } }
  File.write(damaged, JSON.generate(model))
  ok = host(home, damaged, '-e', 'InkwaveEx.applyEffect', '--idle', '20', '-e', 'InkwaveEx.applyEffect')
  check(ok, 'damaged project data changes nothing for the user')
  check(log_text(home).include?('Project data in the model is damaged'), 'damaged project data leaves a log line')

  # 5. An unreachable service: nothing waits on it, quitting stays quick.
  dead = TCPServer.new('127.0.0.1', 0)
  dead_port = dead.addr[1]
  dead.close
  home2 = File.join(tmp, 'home2')
  FileUtils.mkdir_p(File.join(home2, 'Documents'))
  write_settings(home2, 'web_service_host' => "127.0.0.1:#{dead_port}")
  check(host(home2, SAMPLE, '--wait', '0.3', '-e', "InkwaveEx.initAPI('x', nil)"),
        'an unreachable service changes nothing, and the host quits')

  # 6. No service set: nothing is sent.
  home3 = File.join(tmp, 'home3')
  FileUtils.mkdir_p(File.join(home3, 'Documents'))
  recorder.events
  check(host(home3, SAMPLE, '--wait', '0.3'), 'a start without settings')
  sleep 0.2
  check(recorder.events.empty?, 'without a configured service no event is sent')

  # 7. A modal dialog with nobody to answer it (a home folder that does not
  # exist: the data folder cannot be made). Unattended, the host prints it
  # and dismisses it; otherwise SIGTERM still ends the host inside it.
  missing = File.join(tmp, 'no such home')
  out, status = run_with_watchdog(['ruby', HOST, '--build', BUILD, '--home', missing, '--unattended', '--inkwave',
                                   SAMPLE, '--wait', '0.2'], 120)
  check(!status.nil?, 'an unattended run does not wait for its dialog')
  check(status&.exitstatus == 0, "the unattended run ends normally (#{status.inspect})")
  check(out.include?('modal dialog "Error!": Cannot create the directories'), "the dialog is printed: #{out}")
  [:TERM, :INT].each do |signal|
    r, w = IO.pipe
    pid = Process.spawn('ruby', HOST, '--build', BUILD, '--home', missing, '--inkwave', SAMPLE, err: w, out: File::NULL)
    w.close
    seen = ''
    deadline = Process.clock_gettime(Process::CLOCK_MONOTONIC) + 60
    while !seen.include?('modal dialog') && Process.clock_gettime(Process::CLOCK_MONOTONIC) < deadline
      chunk = r.read_nonblock(4096, exception: false)
      seen << chunk if chunk.is_a?(String)
      sleep 0.05
    end
    check(seen.include?('modal dialog'), "the attended run shows its dialog (#{signal})")
    Process.kill(signal, pid)
    # Ending, not ending quickly, is checked: an interpreter that takes the
    # signal first exits the ordinary way, which under the sanitizers runs
    # the leak check and can take seconds on a loaded machine.
    ended = nil
    deadline = Process.clock_gettime(Process::CLOCK_MONOTONIC) + 60
    while Process.clock_gettime(Process::CLOCK_MONOTONIC) < deadline
      ended = Process.wait(pid, Process::WNOHANG)
      break if ended
      sleep 0.1
    end
    unless ended
      Process.kill(:KILL, pid)
      Process.wait(pid)
    end
    rest = r.read_nonblock(65_536, exception: false)
    rest = '' unless rest.is_a?(String)
    check(ended, "SIG#{signal} ends the host inside a modal dialog#{ended ? '' : " (its last words: #{rest.lines.last(5).join.strip})"}")
    r.close
  end
end

if $failures.empty?
  puts 'all framework checks passed'
else
  puts "#{$failures.size} check(s) failed"
  exit 1
end
