# The stand-in host: SketchUp's Ruby API on Linux, with a real GL viewport
# (through the native helper) and a main-thread run loop.
require 'json'
require 'tmpdir'

module StandinHost
  class Error < StandardError; end
  class TimeoutError < Error; end
  # A Ruby error raised inside a host callback (timer, observer, tool).
  class CallbackError < Error; end

  ROOT = File.expand_path('..', __dir__).dup.force_encoding(Encoding::UTF_8)

  # Repeating and one-shot timers of UI.start_timer; they fire only on the
  # main thread, between other work of the run loop.
  class RunLoop
    Timer = Struct.new(:id, :interval, :repeat, :block, :due)

    def initialize
      @timers = {}
      @next_id = 0
    end

    def now; Process.clock_gettime(Process::CLOCK_MONOTONIC); end

    def start_timer(seconds, repeat, block)
      raise ArgumentError, 'timer interval must not be negative' if seconds.negative?
      id = (@next_id += 1)
      @timers[id] = Timer.new(id, seconds, repeat, block, now + seconds)
      id
    end

    def stop_timer(id); !@timers.delete(id).nil?; end
    def timer_count; @timers.length; end
    def one_shot_pending?; @timers.values.any? { |t| !t.repeat }; end
    def next_due; @timers.values.map(&:due).min; end
    def due(id); @timers[id]&.due; end

    def fire_due_timers
      t = now
      @timers.values.select { |tm| tm.due <= t }.sort_by { |tm| [tm.due, tm.id] }.each do |tm|
        next unless @timers[tm.id]
        if tm.repeat
          tm.due += tm.interval
          tm.due = t + tm.interval if tm.due <= t
        else
          @timers.delete(tm.id)
        end
        StandinHost.protect("timer #{tm.id}") { tm.block.call }
      end
    end
  end

  @config = { version: '16.1.1451', pro: true, language: 'en-US', size: [640, 480], verbose: false,
              unattended: false }
  @run_loop = RunLoop.new
  @models = []
  @active_model = nil
  @errors = []
  @status_history = []
  @opened_urls = []
  @messagebox_answer = nil
  @drawing = false
  @redraw_count = 0
  @startup_observers = nil
  @quit = false
  @pumping = false

  class << self
    attr_reader :config, :run_loop, :errors, :status_history, :opened_urls, :redraw_count, :active_model
    attr_accessor :messagebox_answer, :build_dir

    def resources_folder; File.join(ROOT, 'sketchup'); end
    def viewport_size; @config[:size]; end
    def host_major; @config[:version].to_s[/\d+/].to_i; end
    def drawing?; @drawing; end
    def models; @models.dup; end

    # Loads the native helper of a build folder and opens the viewport.
    def start(build_dir:, **options)
      @config.merge!(options)
      @build_dir = File.expand_path(build_dir)
      native = File.join(@build_dir, 'standin', 'standin_native.so')
      raise Error, "native helper not built: #{native} (cmake --build #{@build_dir} --target standin_native)" unless File.exist?(native)
      require native
      require_relative 'sketchup'
      w, h = @config[:size]
      StandinNative.open(w, h)
      # Modal dialogs of an extension print to stderr (and, unattended, are
      # dismissed); SIGTERM and SIGINT end the host even inside one.
      StandinNative.watch_modal_dialogs(@config[:unattended] ? true : false)
      @startup_observers = []
      self
    end

    def extension_path
      File.join(@build_dir, 'extension', 'InkwaveEx_2014_osx_x64_1_0_22.so')
    end

    def resize_viewport(width, height)
      StandinNative.resize(Integer(width), Integer(height))
      @config[:size] = [Integer(width), Integer(height)]
      @active_model&.active_view&.invalidate
      @active_model&.active_view&.notify_observers(:onViewChanged, @active_model.active_view)
    end

    # Runs a block of host work; a Ruby error there is reported on stderr,
    # kept, and stops the next pump.
    def protect(where)
      yield
    rescue Exception => e # rubocop:disable Lint/RescueException
      raise if e.is_a?(SystemExit) || e.is_a?(Interrupt)
      @errors << [where, e]
      warn "Ruby error in #{where}: #{e.class}: #{message_of(e)}"
      (e.backtrace || []).first(12).each { |l| warn "    #{l}" }
      nil
    end

    def check_errors!
      return if @errors.empty?
      where, e = @errors.first
      raise CallbackError, "#{where}: #{e.class}: #{message_of(e)}"
    end

    # The error's message; Ruby 3.1's error highlighting fails on code that
    # was evaluated from a string, so fall back to the plain message.
    def message_of(error)
      error.message
    rescue StandardError
      error.respond_to?(:original_message) ? error.original_message : error.class.name
    end

    # --- models -------------------------------------------------------------

    def new_model
      add_model(Sketchup::Model.new, :onNewModel)
    end

    def open_model(path)
      add_model(Sketchup::Model.new(path), :onOpenModel)
    end

    def add_model(model, event)
      @models << model
      @active_model = model
      model.active_view.zoom_extents if model.entities.count.positive? && event == :onNewModel
      if @startup_observers
        # Before start-up ends, observers that ask for it hear of this model
        # when it ends.
      else
        Sketchup.notify_observers(event, model)
        Sketchup.notify_observers(:onActivateModel, model)
      end
      model.active_view.invalidate
      model
    end

    def activate_model(model)
      raise ArgumentError, 'not an open model' unless @models.include?(model)
      return model if model.equal?(@active_model)
      @active_model = model
      model.active_view.invalidate
      Sketchup.notify_observers(:onActivateModel, model)
      model
    end

    def close_model(model)
      return unless @models.delete(model)
      model.invalidate!
      @active_model = @models.last if model.equal?(@active_model)
      Sketchup.notify_observers(:onActivateModel, @active_model) if @active_model
    end

    # Ends start-up: observers registered until now that expect start-up
    # notifications hear of the open model.
    def finish_startup
      observers = Sketchup.observers.dup
      @startup_observers = nil
      return unless @active_model
      observers.each do |o|
        next unless o.respond_to?(:expectsStartupModelNotifications) &&
                    protect("#{o.class}#expectsStartupModelNotifications") { o.expectsStartupModelNotifications } == true
        event = @active_model.path.empty? ? :onNewModel : :onOpenModel
        protect("#{o.class}##{event}") { o.public_send(event, @active_model) } if o.respond_to?(event)
      end
    end

    def quit
      return if @quit
      @quit = true
      Sketchup.notify_observers(:onQuit)
    end

    def quit?; @quit; end

    # --- drawing --------------------------------------------------------------

    # Draws the model, then lets the active tool draw over it with the
    # context current, as the host does on every redraw.
    def redraw(model = @active_model)
      return unless model
      raise Error, 'redraw inside a draw' if @drawing
      StandinNative.make_current
      w, h = @config[:size]
      @drawing = true
      begin
        view = model.active_view
        view.instance_variable_set(:@dirty, false)
        protect('drawing the model') { Renderer.draw(model, w, h) }
        tool = model.tools.active_tool
        # Hosts after version 16 draw with shader programs: the tool finds
        # the matrices in the current program's uniforms.
        shaders = host_major > 16
        protect('binding the host program') { StandinNative.host_program(true) } if shaders
        protect("#{tool.class}#draw") { tool.draw(view) } if tool.respond_to?(:draw)
        StandinNative.host_program(false) if shaders
        StandinNative.depth(true, true)
      ensure
        @drawing = false
      end
      @redraw_count += 1
    end

    def write_image(model, filename, width, height)
      StandinNative.make_current
      StandinNative.offscreen_begin(width, height)
      pixels = begin
        Renderer.draw(model, width, height)
        StandinNative.read(0, 0, width, height, 0)
      ensure
        StandinNative.offscreen_end
      end
      begin
        StandinNative.write_picture(filename.to_s.dup.force_encoding('BINARY'), width, height, 3, pixels)
        true
      rescue RuntimeError => e
        warn "write_image: #{e.message}"
        false
      end
    end

    # Pixel position (from the top left) of a model point in the viewport.
    def screen_coords(model, point)
      w, h = @config[:size]
      cam = model.active_view.camera
      f = cam.direction.to_a
      s = cam.xaxis.to_a
      u = cam.yaxis.to_a
      d = point.to_a.zip(cam.eye.to_a).map { |a, b| a - b }
      x = d.zip(s).sum { |a, b| a * b }
      y = d.zip(u).sum { |a, b| a * b }
      z = d.zip(f).sum { |a, b| a * b }
      if cam.perspective?
        t = Math.tan(cam.fov * Math::PI / 360)
        nx = x / (z * t * w / h)
        ny = y / (z * t)
      else
        nx = x / (cam.height / 2 * w / h)
        ny = y / (cam.height / 2)
      end
      Geom::Point3d.new((nx + 1) / 2 * w, (1 - ny) / 2 * h, 0)
    end

    # --- the run loop -----------------------------------------------------------

    # One turn: due timers, the GLib main context (a wx timer of an
    # extension lives there), and a redraw when the view was invalidated.
    def turn
      @run_loop.fire_due_timers
      StandinNative.pump_glib(1000)
      view = @active_model&.active_view
      redraw if view&.dirty?
      check_errors!
    end

    # Pumps until the block answers true; raises TimeoutError after timeout
    # seconds. Without a block: until idle (see pump_until_idle).
    def pump(timeout: 60, &until_block)
      return pump_until_idle(timeout: timeout) unless until_block
      raise Error, 'pump called from inside a host callback' if @pumping
      @pumping = true
      deadline = @run_loop.now + timeout
      begin
        loop do
          turn
          return true if until_block.call
          raise TimeoutError, "condition not met within #{timeout} s" if @run_loop.now > deadline
          rest
        end
      ensure
        @pumping = false
      end
    end

    def pump_for(seconds)
      deadline = @run_loop.now + seconds
      pump(timeout: seconds + 60) { @run_loop.now >= deadline }
    end

    # Idle: no redraw asked for and no one-shot timer pending during `quiet`
    # seconds (repeating timers keep ticking meanwhile).
    def pump_until_idle(timeout: 60, quiet: 0.35)
      calm_since = nil
      pump(timeout: timeout) do
        busy = @active_model&.active_view&.dirty? || @run_loop.one_shot_pending?
        busy ||= @last_redraw_count != @redraw_count
        @last_redraw_count = @redraw_count
        calm_since = busy ? nil : (calm_since || @run_loop.now)
        calm_since && @run_loop.now - calm_since >= quiet
      end
    end

    def rest
      return if @active_model&.active_view&.dirty?
      due = @run_loop.next_due
      wait = due ? due - @run_loop.now : 0.005
      sleep(wait.clamp(0.0, 0.005))
    end

    # --- reading the viewport -----------------------------------------------

    # Redraws when needed and writes the viewport as a picture file.
    def screenshot(path)
      redraw if @active_model.nil? || @active_model.active_view.dirty?
      w, h = @config[:size]
      StandinNative.make_current
      StandinNative.write_picture(File.expand_path(path).dup.force_encoding('BINARY'), w, h, 3,
                                  StandinNative.read(0, 0, w, h, 0))
      File.expand_path(path)
    end

    # The viewport's pixels as RGB bytes, rows bottom first.
    def read_rgb
      w, h = @config[:size]
      StandinNative.make_current
      StandinNative.read(0, 0, w, h, 0)
    end

    # The viewport's depth (0..1, 1 = nothing drawn), rows bottom first.
    def read_depth
      w, h = @config[:size]
      StandinNative.make_current
      StandinNative.read(0, 0, w, h, 2).unpack('f*')
    end

    # [r, g, b] at (x, y) counted from the top left.
    def pixel(x, y)
      w, h = @config[:size]
      read_rgb.byteslice(((h - 1 - y) * w + x) * 3, 3).bytes
    end

    # Chooses a menu item as the user would: menu name, then item names.
    def choose_menu_item(*names)
      menu = UI.menu(names.shift)
      item = nil
      names.each_with_index do |n, i|
        item = menu.item(n) or raise Error, "no menu item #{names[0..i].join(' > ')}"
        menu = item.submenu if item.submenu
      end
      raise Error, "menu item #{names.join(' > ')} has no action" unless item&.block
      protect("menu item #{names.join(' > ')}") { item.block.call }
      check_errors!
    end

    def menu_item_checked?(*names)
      menu = UI.menu(names.shift)
      item = names.reduce(nil) { |_, n| it = menu.item(n); menu = it&.submenu || menu; it }
      item&.validation ? item.validation.call == MF_CHECKED : false
    end
  end
end
