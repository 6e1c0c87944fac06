# Display styles: how the viewport draws the model.
require 'json'

module Sketchup
  class Style < Entity
    MODES = %w[shaded hidden_line sketchy wireframe].freeze
    attr_reader :name, :description, :mode, :background, :edge_color, :line_width

    def initialize(data)
      super()
      raise ModelFileError, 'a style must be an object' unless data.is_a?(Hash)
      @name = (data['name'] || 'Style').to_s
      @description = (data['description'] || '').to_s
      @mode = (data['mode'] || 'shaded').to_s
      raise ModelFileError, "style #{@name}: unknown mode #{@mode} (#{MODES.join(', ')})" unless MODES.include?(@mode)
      @edges = data.fetch('edges', true) ? true : false
      @background = Color.new(data['background'] || [255, 255, 255])
      @edge_color = Color.new(data['edge_color'] || [0, 0, 0])
      @line_width = (data['line_width'] || 1.0).to_f
    end

    def edges?; @edges; end

    def to_data
      { 'name' => @name, 'description' => @description, 'mode' => @mode, 'edges' => @edges,
        'background' => @background.to_a[0, 3], 'edge_color' => @edge_color.to_a[0, 3], 'line_width' => @line_width }
    end

    # A style file of this host is a JSON object of the fields above. Any
    # other file gives a style named after the file, whose look follows its
    # name (pencil or sketch: sketchy; hidden: hidden line; wire: wireframe).
    def self.load_file(path)
      text = File.binread(path)
      data = begin
        JSON.parse(text.force_encoding('UTF-8'))
      rescue JSON::ParserError, EncodingError
        nil
      end
      data = nil unless data.is_a?(Hash)
      stem = File.basename(path, '.*').dup.force_encoding('UTF-8').scrub('')
      data ||= { 'name' => stem, 'mode' => mode_from_name(stem) }
      data['name'] ||= stem
      new(data)
    end

    def self.mode_from_name(name)
      case name
      when /pencil|sketch/i then 'sketchy'
      when /hidden/i then 'hidden_line'
      when /wire/i then 'wireframe'
      else 'shaded'
      end
    end
  end

  class Styles < Entity
    include NamedList
    include Observable
    attr_reader :selected_style

    def initialize(model)
      super()
      @model = model
      @list = []
      @selected_style = nil
    end

    def add_loaded(style)
      @list << style
      @selected_style ||= style
      style
    end

    def active_style; @selected_style; end
    def active_style_changed; false; end

    def selected_style=(style)
      raise ArgumentError, 'not a style of this model' unless @list.include?(style)
      select_style(style)
    end

    def select_style(style)
      return unless style && @list.include?(style)
      changed = !style.equal?(@selected_style)
      @selected_style = style
      @model.active_view.invalidate
      notify_observers(:onActiveStyleChanged, self) if changed
    end

    # Adds the style of a file (a style of the same name is replaced in
    # place) and selects it when asked. False when the file cannot be read.
    def add_style(path, select)
      path = path.to_s
      return false unless File.file?(path)
      loaded = begin
        Style.load_file(path)
      rescue ModelFileError, SystemCallError => e
        warn "add_style: #{path}: #{e.message}"
        return false
      end
      style = self[loaded.name]
      if style
        idx = @list.index(style)
        @list[idx] = loaded
        @model.pages.each { |p| p.style = loaded if p.style.equal?(style) }
        @selected_style = loaded if @selected_style.equal?(style)
      else
        @list << loaded
      end
      select ? select_style(loaded) : @model.active_view.invalidate
      true
    end

    # Removes the styles that neither the view nor a page uses.
    def purge_unused
      used = [@selected_style] + @model.pages.map(&:style)
      @list.select! { |s| used.any? { |u| u.equal?(s) } }
      true
    end
  end
end
