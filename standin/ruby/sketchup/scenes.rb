# Cameras and scene pages with their slide-show timing.
module Sketchup
  class Camera
    attr_reader :fov, :height

    def initialize(eye = [0, -10, 5], target = [0, 0, 0], up = [0, 0, 1], perspective = true, fov = 35.0)
      set(eye, target, up)
      @perspective = perspective ? true : false
      @fov = Float(fov)
      @height = 10.0
    end

    def set(eye, target, up)
      @eye = Geom::Point3d.new(eye.to_a)
      @target = Geom::Point3d.new(target.to_a)
      @up = Geom::Vector3d.new(up.to_a)
      self
    end

    def inspect; "#<Sketchup::Camera eye #{@eye.to_a} target #{@target.to_a}>"; end
    def eye; @eye.clone; end
    def target; @target.clone; end
    def up; @up.clone; end
    def direction; (@target - @eye).normalize; end
    def perspective?; @perspective; end
    def perspective=(v); @perspective = v ? true : false; end
    def fov=(v); @fov = Float(v); end
    def height=(v); @height = Float(v); end
    def xaxis; direction.cross(@up).normalize; end
    def yaxis; xaxis.cross(direction).normalize; end
    def zaxis; direction.clone; end

    def copy_from(other)
      set(other.eye, other.target, other.up)
      @perspective = other.perspective?
      @fov = other.fov
      @height = other.height
      self
    end

    def self.from_data(d)
      raise ModelFileError, 'a camera must be an object' unless d.is_a?(Hash)
      pt = ->(k, dflt) { d.key?(k) ? Drawingelement.point(d.merge('type' => 'camera'), k) : dflt }
      c = new(pt.call('eye', [0, -10, 5]), pt.call('target', [0, 0, 0]), pt.call('up', [0, 0, 1]),
              d.fetch('perspective', true), d.fetch('fov', 35.0))
      c.height = d['height'] if d['height']
      c
    end

    def to_data
      { 'eye' => @eye.to_a, 'target' => @target.to_a, 'up' => @up.to_a, 'perspective' => @perspective,
        'fov' => @fov, 'height' => @height }
    end

    # The camera a fraction u (0..1) of the way from a to b.
    def self.between(a, b, u)
      lerp = ->(p, q) { p.to_a.zip(q.to_a).map { |x, y| x + (y - x) * u } }
      up = Geom::Vector3d.new(lerp.call(a.up, b.up))
      up = b.up unless up.valid?
      c = new(lerp.call(a.eye, b.eye), lerp.call(a.target, b.target), up.normalize,
              u < 0.5 ? a.perspective? : b.perspective?, a.fov + (b.fov - a.fov) * u)
      c.height = a.height + (b.height - a.height) * u
      c
    end
  end

  class Page < Entity
    attr_reader :name, :camera
    attr_accessor :style

    def initialize(pages, name, camera, style)
      super()
      @pages = pages
      @name = name
      @camera = camera
      @style = style
      @delay_time = -1.0
      @transition_time = -1.0
      @include_in_animation = true
      @use_style = true
    end

    def name=(n); @name = n.to_s; end
    # Pages left out of the slide show show their name in parentheses.
    def label; @include_in_animation ? @name : "(#{@name})"; end
    def delay_time; @delay_time; end
    def delay_time=(v); @delay_time = Float(v); end
    def transition_time; @transition_time; end
    def transition_time=(v); @transition_time = Float(v); end
    def include_in_animation?; @include_in_animation; end
    def include_in_animation=(v); @include_in_animation = v ? true : false; end
    def use_camera?; true; end
    def use_style?; @use_style && !@style.nil?; end
    def use_style=(v); @use_style = v ? true : false; end

    def to_data
      { 'name' => @name, 'camera' => @camera.to_data, 'style' => @style&.name, 'delay_time' => @delay_time,
        'transition_time' => @transition_time, 'include_in_animation' => @include_in_animation,
        'use_style' => @use_style, 'attributes' => attributes_to_data }.compact
    end
  end

  class Pages < Entity
    include NamedList
    include Observable
    attr_reader :selected_page

    def initialize(model)
      super()
      @model = model
      @list = []
      @selected_page = nil
    end

    def add(name = nil, _flags = nil, index = -1)
      name ||= "Scene #{@list.length + 1}"
      page = Page.new(self, name.to_s, Camera.new.copy_from(@model.active_view.camera), @model.styles.selected_style)
      index.negative? ? @list << page : @list.insert(index, page)
      @selected_page = page
      notify_observers(:onContentsModified, self)
      page
    end

    def add_loaded(page); @list << page; end
    def select_loaded(page); @selected_page = page; end


    # Selecting a page shows it at once (no transition).
    def selected_page=(page)
      raise ArgumentError, 'not a page of this model' unless @list.include?(page)
      show_page(page)
      page
    end

    def default_delay
      slideshow = @model.options['SlideshowOptions']
      v = slideshow && slideshow['SlideTime']
      v.nil? ? 1.0 : v.to_f
    end

    def default_transition
      page_options = @model.options['PageOptions']
      v = page_options && page_options['TransitionTime']
      v.nil? ? 0.0 : v.to_f
    end

    # [page, start, delay, transition] of every page the slide show counts.
    def timeline
      t = 0.0
      @list.select(&:include_in_animation?).map do |p|
        delay = p.delay_time.negative? ? default_delay : p.delay_time
        trans = p.transition_time.negative? ? default_transition : p.transition_time
        entry = [p, t, delay, trans]
        t += delay + trans
        entry
      end
    end

    # End of the last page's delay: the slide show's length in seconds.
    def slideshow_time
      last = timeline.last
      last ? last[1] + last[2] : 0.0
    end

    # Shows the slide show at a time: a page's camera (and style) during its
    # delay, the camera on its way to the next page during the transition.
    def show_frame_at(seconds)
      seconds = Float(seconds)
      entries = timeline
      return nil if entries.empty?
      entries.each_with_index do |(page, start, delay, trans), i|
        following = entries[i + 1]
        if seconds <= start + delay || following.nil?
          show_page(page)
          return [page, 0.0]
        end
        next unless seconds < start + delay + trans
        u = trans.positive? ? (seconds - start - delay) / trans : 1.0
        cam = Camera.between(page.camera, following[0].camera, u * u * (3 - 2 * u))
        @model.active_view.set_camera(cam)
        return [following[0], u]
      end
      nil
    end

    def show_page(page)
      @selected_page = page
      @model.styles.select_style(page.style) if page.use_style?
      @model.active_view.set_camera(page.camera)
    end

    def erase(page)
      @list.delete(page)
      @selected_page = nil if @selected_page == page
      true
    end
  end
end
