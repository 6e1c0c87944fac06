# encoding: utf-8
# Stand-in for the Umbrafold ambient-occlusion add-on.
#
# It answers the calls Inkwave makes of the real add-on: initializeAPI,
# respond_to?, getPresets and renderFrameStart. A render does not finish inside
# renderFrameStart: it is queued, and each later `pump` (driven by a host timer
# when the host offers UI.start_timer, or called directly by a test) moves every
# queued render one report further, calling the progress handle it was given
# with (progress, renderer id). Before the report of 1.0 the picture is written
# to the requested file: a PNG with alpha for a ".png" name, a 24-bit BMP
# otherwise, at the requested resolution.
#
#   UmbrafoldStandIn.install("Ex")                       # defines ::UmbrafoldEx
#   UmbrafoldStandIn.install("Lite", presets: nil)       # no getPresets (1.x)
#   UmbrafoldEx.pump                                      # one report per render

require "zlib"

module UmbrafoldStandIn
  EDITIONS = {
    "Ex" => ["Umbrafold Ex", :UmbrafoldEx],
    "Pro" => ["Umbrafold Pro", :UmbrafoldPro],
    "Lite" => ["Umbrafold Lite", :UmbrafoldLite],
  }.freeze

  DEFAULT_PRESETS = ["/presets/Soft Studio.uap", "/presets/Hard Contact.uap"].freeze
  DEFAULT_REPORTS = [0.25, 0.5, 0.75, 1.0].freeze

  # One queued render.
  class Job
    attr_reader :path, :options, :callback, :id, :reports, :next_report

    def initialize(path, options, callback, id, reports)
      @path = path
      @options = options
      @callback = callback
      @id = id
      @reports = reports
      @next_report = 0
    end

    def done?
      @next_report >= @reports.size
    end

    # Sends the next report; answers false when the client no longer wants it.
    def advance
      progress = @reports[@next_report]
      @next_report += 1
      UmbrafoldStandIn.write_picture(@path, @options) if progress >= 1.0
      wanted = @callback.call(progress, @id)
      @next_report = @reports.size unless wanted
      wanted
    end
  end

  # Behaviour shared by every edition.
  module AddOn
    attr_accessor :reports
    attr_reader :start_result

    # Makes renderFrameStart answer this value (nil included) without
    # queueing a render, until reset.
    def start_result=(value)
      @start_result = value
      @start_overridden = true
    end
    attr_reader :log, :jobs, :clients

    def setup(edition, reports)
      @edition = edition
      @reports = reports
      @start_result = nil
      @start_overridden = false
      @log = []
      @jobs = []
      @clients = []
      @timer = nil
    end

    def edition
      @edition
    end

    def initializeAPI(client, _options = nil)
      @log << [:initializeAPI, client]
      @clients << client unless @clients.include?(client)
      true
    end

    def renderFrameStart(path, options, callback, id)
      @log << [:renderFrameStart, path, options, id]
      return @start_result if @start_overridden
      return false unless path.is_a?(String) && !path.empty? && options.is_a?(Hash)
      return -1 unless callback.respond_to?(:call) && id.is_a?(Integer)
      return -2 unless UmbrafoldStandIn.resolution(options)
      @jobs << Job.new(path.dup, options.dup, callback, id, @reports.dup)
      start_timer
      0
    end

    # Moves every queued render one report further. Answers the number of
    # renders still queued.
    def pump
      @jobs.each(&:advance)
      @jobs.reject!(&:done?)
      stop_timer if @jobs.empty?
      @jobs.size
    end

    # Reports every queued render to its end.
    def finish_all
      pump until @jobs.empty?
    end

    def reset
      stop_timer
      @log.clear
      @jobs.clear
      @start_result = nil
      @start_overridden = false
    end

    private

    def start_timer
      return if @timer
      return unless defined?(::UI) && ::UI.respond_to?(:start_timer)
      @timer = ::UI.start_timer(0.05, true) { pump }
    end

    def stop_timer
      return unless @timer
      ::UI.stop_timer(@timer) if defined?(::UI) && ::UI.respond_to?(:stop_timer)
      @timer = nil
    end
  end

  # Preset support arrived with version 2.
  module Presets
    attr_accessor :presets

    def getPresets
      @log << [:getPresets]
      @presets.dup
    end
  end

  # Defines the edition's module constant and, when the host has an extension
  # list, registers the edition there. Answers the module.
  def self.install(edition = "Ex", presets: DEFAULT_PRESETS, reports: DEFAULT_REPORTS, register: true)
    list_name, const = EDITIONS.fetch(edition)
    Object.send(:remove_const, const) if Object.const_defined?(const, false)
    mod = Module.new
    mod.extend(AddOn)
    mod.setup(edition, reports.dup)
    unless presets.nil?
      mod.extend(Presets)
      mod.presets = presets.dup
    end
    Object.const_set(const, mod)
    register_with_host(list_name) if register
    mod
  end

  def self.uninstall(edition = "Ex")
    _, const = EDITIONS.fetch(edition)
    return unless Object.const_defined?(const, false)
    Object.const_get(const).reset
    Object.send(:remove_const, const)
  end

  def self.register_with_host(list_name)
    return unless defined?(::Sketchup) && ::Sketchup.respond_to?(:register_extension)
    return unless defined?(::SketchupExtension)
    # Already loaded: the entry has no loader file to run again.
    ::Sketchup.register_extension(::SketchupExtension.new(list_name, ""), true)
  end

  # [width, height] from the options, or nil when they are missing or unusable.
  def self.resolution(options)
    res = options["resolution"]
    return nil unless res.is_a?(Array) && res.size == 2
    w, h = res
    return nil unless w.is_a?(Integer) && h.is_a?(Integer)
    return nil unless w.between?(1, 16_384) && h.between?(1, 16_384)
    [w, h]
  end

  # The occlusion value (0 dark .. 255 light) of a pixel, row 0 at the top:
  # darker towards the corners and the bottom, scaled by "gain".
  def self.shade(x, y, w, h, gain)
    u = w > 1 ? (2.0 * x / (w - 1) - 1.0) : 0.0
    v = h > 1 ? (1.0 * y / (h - 1)) : 0.0
    dark = 0.35 * u * u + 0.45 * v * v
    dark *= gain
    val = (255.0 * (1.0 - dark)).floor
    val.clamp(0, 255)
  end

  def self.pixels(options)
    w, h = resolution(options)
    gain = options["gain"].is_a?(Numeric) ? options["gain"].to_f : 1.0
    bg = options["background_color"]
    tint = bg.is_a?(Array) && bg.size == 3 ? bg.map { |c| c.to_f.clamp(0.0, 1.0) } : [1.0, 1.0, 1.0]
    rows = Array.new(h) do |y|
      Array.new(w) do |x|
        s = shade(x, y, w, h, gain)
        [(s * tint[0]).floor, (s * tint[1]).floor, (s * tint[2]).floor, 255 - s]
      end
    end
    [w, h, rows]
  end

  def self.write_picture(path, options)
    w, h, rows = pixels(options)
    data = path.downcase.end_with?(".png") ? png(w, h, rows) : bmp(w, h, rows)
    File.binwrite(path, data)
  end

  def self.png_chunk(type, body)
    [body.bytesize].pack("N") + type + body + [Zlib.crc32(type + body)].pack("N")
  end

  def self.png(w, h, rows)
    raw = +""
    rows.each do |row|
      raw << "\0"
      row.each { |r, g, b, a| raw << [r, g, b, a].pack("C4") }
    end
    "\x89PNG\r\n\x1a\n".b +
      png_chunk("IHDR", [w, h, 8, 6, 0, 0, 0].pack("NNCCCCC")) +
      png_chunk("IDAT", Zlib::Deflate.deflate(raw)) +
      png_chunk("IEND", "")
  end

  def self.bmp(w, h, rows)
    pad = (4 - (w * 3) % 4) % 4
    body = +""
    rows.reverse_each do |row|
      row.each { |r, g, b, _a| body << [b, g, r].pack("C3") }
      body << ("\0" * pad)
    end
    header = ["BM", 54 + body.bytesize, 0, 0, 54].pack("A2Vv2V")
    info = [40, w, h, 1, 24, 0, body.bytesize, 2835, 2835, 0, 0].pack("Vl<l<vvVVl<l<VV")
    header + info + body
  end
end
