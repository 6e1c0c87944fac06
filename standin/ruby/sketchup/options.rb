# Option sets of a model: the options manager, shadow information and
# rendering options.
module Sketchup
  # A set of named values whose change is reported to observers.
  class OptionsProvider
    include Enumerable
    attr_reader :name

    def initialize(name, values)
      @name = name
      @values = values
    end

    def inspect; "#<Sketchup::OptionsProvider #{@name}>"; end
    def [](key); @values[key.to_s]; end
    def []=(key, value); @values[key.to_s] = value; end
    def keys; @values.keys; end
    def each(&block); @values.each(&block); end
    alias each_pair each
    def has_key?(k); @values.key?(k.to_s); end
    alias key? has_key?
    def length; @values.length; end
    alias size length
    alias count length
    def to_data; @values.dup; end
  end

  class OptionsManager
    include Enumerable

    DEFAULTS = {
      'PageOptions' => { 'ShowTransition' => true, 'TransitionTime' => 2.0 },
      'SlideshowOptions' => { 'LoopSlideshow' => true, 'SlideTime' => 1.0 },
      'UnitsOptions' => { 'LengthUnit' => 4, 'LengthPrecision' => 2 },
      'PrintOptions' => {},
      'NamedOptions' => {}
    }.freeze

    def initialize(data = {})
      @providers = {}
      DEFAULTS.each { |n, v| @providers[n] = OptionsProvider.new(n, v.merge(data.fetch(n, {}))) }
    end

    def inspect; '#<Sketchup::OptionsManager>'; end
    def [](key); key.is_a?(Integer) ? @providers.values[key] : @providers[key.to_s]; end
    def keys; @providers.keys; end
    def each(&block); @providers.values.each(&block); end
    def length; @providers.length; end
    alias size length
    alias count length
    def to_data; @providers.transform_values(&:to_data); end
  end

  # Display settings of a model; a real change redraws the view and tells
  # the observers through the subclass's callback.
  class ObservedSettings < Entity
    include Observable

    def initialize(model, values)
      super()
      @model = model
      @values = values
    end

    def [](key); @values[key.to_s]; end
    def keys; @values.keys; end
    def each(&block); @values.each(&block); end
    def to_data; @values.dup; end

    def []=(key, value)
      key = key.to_s
      return value if @values[key] == value
      @values[key] = value
      @model.active_view.invalidate
      notify_observers(self.class::CALLBACK, self, change_code(key))
      value
    end
  end

  class ShadowInfo < ObservedSettings
    CALLBACK = :onShadowInfoChanged
    DEFAULTS = { 'DisplayShadows' => false, 'UseSunForAllShading' => false, 'Light' => 80, 'Dark' => 45,
                 'DisplayOnGroundPlane' => true, 'SunDirection' => [0.4, -0.6, 0.7] }.freeze

    def initialize(model, data = {})
      super(model, DEFAULTS.merge(data || {}))
    end

    def change_code(key); key == 'DisplayShadows' ? 0 : 1; end
  end

  class RenderingOptions < ObservedSettings
    CALLBACK = :onRenderingOptionsChanged
    DEFAULTS = { 'DisplaySketchAxes' => false, 'HideConstructionGeometry' => false, 'DisplaySectionCuts' => true,
                 'DisplaySectionPlanes' => true, 'DrawSilhouettes' => false }.freeze
    CODES = { 'DisplaySketchAxes' => 8, 'HideConstructionGeometry' => 6, 'DisplaySectionCuts' => 25,
              'DisplaySectionPlanes' => 10, 'DrawSilhouettes' => 12 }.freeze

    def initialize(model, data = {})
      super(model, DEFAULTS.merge(data || {}))
    end

    def change_code(key); CODES.fetch(key, 0); end
  end
end
