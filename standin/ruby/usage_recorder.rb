#!/usr/bin/env ruby
# Stand-in of the maker's usage-event web service: an HTTP server on
# 127.0.0.1 that records every request as one JSON line.
#
#   ruby usage_recorder.rb --log events.jsonl [--port N] [--port-file F] [--status CODE]
#
# Prints "127.0.0.1:PORT" on its first output line once it listens (port 0,
# the default, picks a free one). Each line of the log holds "path", "query"
# (the raw query text) and, for a query with "encdata", "fields": the
# Base64-decoded text split at "&" and at the first "=" of each part, without
# any unescaping (the sender escapes nothing either). Ends on SIGTERM/SIGINT.
require 'socket'
require 'json'
require 'optparse'

log_path = nil
port = 0
port_file = nil
status = 200
OptionParser.new do |o|
  o.on('--log FILE') { |v| log_path = v }
  o.on('--port N', Integer) { |v| port = v }
  o.on('--port-file FILE') { |v| port_file = v }
  o.on('--status CODE', Integer) { |v| status = v }
end.parse!
abort 'usage_recorder: --log FILE is required' unless log_path

def decode_fields(query)
  raw = query.split('&').map { |p| p.split('=', 2) }.find { |k, _| k == 'encdata' }&.last
  return nil unless raw
  text = raw.unpack1('m').force_encoding('UTF-8')
  text.split('&').each_with_object({}) do |part, h|
    k, v = part.split('=', 2)
    h[k] = v.to_s
  end
end

server = TCPServer.new('127.0.0.1', port)
actual = server.addr[1]
File.write(port_file, "#{actual}\n") if port_file
$stdout.puts "127.0.0.1:#{actual}"
$stdout.flush
log = File.open(log_path, 'a')
lock = Mutex.new
%w[TERM INT].each { |s| trap(s) { exit 0 } }

loop do
  client = server.accept
  Thread.new(client) do |c|
    begin
      c.read_timeout = 5 if c.respond_to?(:read_timeout=)
      request = c.gets.to_s
      while (line = c.gets) && line != "\r\n" && line != "\n"; end
      _method, target, = request.split(' ')
      target ||= ''
      path, query = target.split('?', 2)
      entry = { 'path' => path, 'query' => query.to_s, 'time' => Time.now.to_f }
      fields = decode_fields(query.to_s)
      entry['fields'] = fields if fields
      lock.synchronize do
        log.puts(JSON.generate(entry))
        log.flush
      end
      body = status == 200 ? 'ok' : 'error'
      c.write("HTTP/1.1 #{status} #{status == 200 ? 'OK' : 'Error'}\r\nContent-Type: text/plain\r\n" \
              "Content-Length: #{body.bytesize}\r\nConnection: close\r\n\r\n#{body}")
    rescue StandardError => e
      warn "usage_recorder: #{e.class}: #{e.message}"
    ensure
      c.close
    end
  end
end
