# The model's view: the viewport that the host draws into.
module Sketchup
  class View
    include Observable
    attr_reader :model, :drawing_color, :line_width

    def initialize(model)
      @model = model
      @camera = Camera.new
      @dirty = true
      @drawing_color = Color.new(0, 0, 0)
      @line_width = 1.0
      @in_draw = false
    end

    def inspect; "#<Sketchup::View of #{@model.inspect}>"; end
    def vpwidth; StandinHost.viewport_size[0]; end
    def vpheight; StandinHost.viewport_size[1]; end
    def center; [vpwidth / 2, vpheight / 2]; end

    # The view's own camera; changes through set_camera/camera= are reported.
    def camera; @camera; end

    def camera=(cam)
      cam = cam.first if cam.is_a?(Array)
      raise TypeError, 'expected a Sketchup::Camera' unless cam.is_a?(Camera)
      set_camera(cam)
    end

    def set_camera(cam)
      @camera.copy_from(cam)
      invalidate
      notify_observers(:onViewChanged, self)
      self
    end

    def field_of_view; @camera.fov; end

    def field_of_view=(v)
      @camera.fov = v
      invalidate
      notify_observers(:onViewChanged, self)
    end

    def zoom_extents
      centre, radius = StandinHost::Renderer.bounds(@model)
      dir = @camera.direction.to_a
      dist = radius / Math.tan(@camera.fov * Math::PI / 360) * 1.1
      eye = centre.zip(dir).map { |c, d| c - d * dist }
      cam = Camera.new.copy_from(@camera).set(eye, centre, @camera.up)
      cam.height = radius * 2.2
      set_camera(cam)
    end

    def invalidate
      @dirty = true
      self
    end

    def dirty?; @dirty; end

    # Redraws at once, then hands the tool its draw call.
    def refresh
      StandinHost.redraw(@model)
      self
    end

    def drawing_color=(c); @drawing_color = c.is_a?(Color) ? c : Color.new(c); end
    def line_width=(w); @line_width = Float(w); end
    def line_stipple=(_s); end

    # Lines in model space, in pairs of points; only while the host draws.
    def draw_lines(*points)
      points = points.first if points.length == 1 && points.first.is_a?(Array) && points.first.first.respond_to?(:to_a)
      raise ArgumentError, 'draw_lines needs pairs of points' if points.length.odd? || points.empty?
      return self unless StandinHost.drawing?
      rgb = @drawing_color.to_f3 + [@drawing_color.alpha / 255.0]
      data = points.each_slice(2).flat_map { |p, q| rgb + p.to_a.map(&:to_f) + q.to_a.map(&:to_f) }
      StandinNative.lines(data.pack('d*'), @line_width)
      self
    end
    alias draw_line draw_lines

    def draw(_mode, *points)
      draw_lines(*points)
    end

    # Renders the model (without the tool's drawing) at the asked size and
    # writes it as PNG or BMP. Answers true, or false when the file cannot be
    # written.
    def write_image(*args)
      opts = args.first.is_a?(Hash) ? args.first.transform_keys(&:to_sym) : {}
      unless args.first.is_a?(Hash)
        opts[:filename], opts[:width], opts[:height], opts[:antialias] = args
      end
      filename = opts[:filename]
      raise TypeError, 'write_image needs a file name (String)' unless filename.is_a?(String)
      width = Integer(opts[:width] || vpwidth)
      height = Integer(opts[:height] || vpheight)
      raise ArgumentError, "picture size #{width}x#{height} out of range 1..16384" unless
        (1..16_384).cover?(width) && (1..16_384).cover?(height)
      StandinHost.write_image(@model, filename, width, height)
    end

    def screen_coords(point)
      StandinHost.screen_coords(@model, point)
    end
  end
end
