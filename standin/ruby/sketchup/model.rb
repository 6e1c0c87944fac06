# A model document: its entities, scenes, styles, options and attribute
# dictionaries, loaded from and saved to the stand-in's model file (JSON).
require 'json'
require 'securerandom'

module Sketchup
  class Tools
    include Observable
    SELECTION_TOOL = ['SelectionTool', 21_048].freeze

    attr_reader :active_tool
    def inspect; "#<Sketchup::Tools #{active_tool_name}>"; end

    def initialize(model)
      @model = model
      @active_tool = nil
      @ruby_tool_ids = {}
    end

    def active_tool_name; @active_tool ? 'RubyTool' : SELECTION_TOOL[0]; end

    def active_tool_id
      return SELECTION_TOOL[1] unless @active_tool
      @ruby_tool_ids[@active_tool.object_id] ||= 50_000 + @ruby_tool_ids.length
    end

    def push_tool(tool); @model.select_tool(tool); true; end
    def pop_tool; @model.select_tool(nil); true; end

    def set_active(tool)
      @active_tool = tool
      notify_observers(:onActiveToolChanged, self, active_tool_name, active_tool_id)
    end
  end

  class Model
    include Observable
    FORMAT = 'inkwave-standin-model'

    attr_reader :entities, :pages, :styles, :materials, :layers, :tools, :options, :shadow_info,
                :rendering_options, :active_view

    def initialize(path = nil)
      @valid = true
      @path = ''
      @guid = SecureRandom.uuid
      @title = 'Untitled'
      @attributes = Entity.new
      @entities = Entities.new(self)
      @materials = Materials.new(self)
      @layers = Layers.new(self)
      @tools = Tools.new(self)
      @active_view = View.new(self)
      @styles = Styles.new(self)
      @pages = Pages.new(self)
      @options = OptionsManager.new
      @shadow_info = ShadowInfo.new(self)
      @rendering_options = RenderingOptions.new(self)
      @operation = nil
      path ? load(path) : default_content
    end

    def guid; @guid; end
    def inspect; "#<Sketchup::Model #{@title.inspect} #{@guid}>"; end
    alias to_s inspect
    def valid?; @valid; end
    def path; @path.dup; end
    def title; @title.dup; end
    def name; @title.dup; end
    def modified?; false; end
    def active_entities; @entities; end
    def selection; []; end

    %i[attribute_dictionaries attribute_dictionary get_attribute set_attribute delete_attribute].each do |m|
      define_method(m) { |*args| @attributes.public_send(m, *args) }
    end

    # Makes the tool the active tool: the old one gets deactivate, the new
    # one activate; nil selects the host's own selection tool.
    def select_tool(tool)
      old = @tools.active_tool
      if old && old.respond_to?(:deactivate)
        StandinHost.protect("#{old.class}#deactivate") { old.deactivate(@active_view) }
      end
      @tools.set_active(tool)
      if tool && tool.respond_to?(:activate)
        StandinHost.protect("#{tool.class}#activate") { tool.activate }
      end
      @active_view.invalidate
      true
    end

    def start_operation(name = '', *_flags)
      @operation = name
      notify_observers(:onTransactionStart, self)
      true
    end

    def commit_operation
      return false unless @operation
      @operation = nil
      notify_observers(:onTransactionCommit, self)
      true
    end

    def abort_operation
      return false unless @operation
      @operation = nil
      notify_observers(:onTransactionAbort, self)
      true
    end

    # Saves the document: observers hear of it before and after. Saving to
    # another file gives the model a new identity.
    def save(path = nil, _version = nil)
      path = path.nil? || path.to_s.empty? ? @path : File.expand_path(path.to_s)
      raise ArgumentError, 'the model has no file yet: give save a path' if path.empty?
      path = path.dup.force_encoding('UTF-8')
      notify_observers(:onPreSaveModel, self)
      @guid = SecureRandom.uuid if !@path.empty? && path != @path
      text = JSON.generate(to_data, allow_nan: true)
      tmp = "#{path}.saving"
      File.binwrite(tmp, text)
      File.rename(tmp, path)
      @path = path
      @title = File.basename(path, '.*')
      notify_observers(:onSaveModel, self)
      true
    end

    def close(_ignore_changes = false)
      StandinHost.close_model(self)
      true
    end

    def invalidate!
      @valid = false
      notify_observers(:onDeleteModel, self)
    end

    def to_data
      {
        'format' => FORMAT, 'version' => 1, 'guid' => @guid,
        'materials' => @materials.map { |m| { 'name' => m.name, 'color' => m.color.to_a[0, 3] } },
        'layers' => @layers.map { |l| { 'name' => l.name, 'visible' => l.visible? } },
        'entities' => @entities.map(&:to_data),
        'camera' => @active_view.camera.to_data,
        'styles' => @styles.map(&:to_data),
        'selected_style' => @styles.selected_style&.name,
        'pages' => @pages.map(&:to_data),
        'selected_page' => @pages.selected_page && @pages.to_a.index(@pages.selected_page),
        'options' => @options.to_data,
        'shadow_info' => @shadow_info.to_data,
        'rendering_options' => @rendering_options.to_data,
        'attribute_dictionaries' => @attributes.attributes_to_data
      }.compact
    end

    private

    def default_content
      @styles.add_loaded(Style.new('name' => 'Default Style', 'mode' => 'shaded'))
      @active_view.camera.set([-12, -16, 10], [0, 0, 0], [0, 0, 1])
    end

    def load(path)
      path = File.expand_path(path.to_s).dup.force_encoding('UTF-8')
      text = begin
        File.binread(path)
      rescue SystemCallError => e
        raise ModelFileError, "cannot read model #{path}: #{e.message}"
      end
      data = begin
        JSON.parse(text.force_encoding('UTF-8'), allow_nan: true)
      rescue JSON::ParserError, EncodingError => e
        raise ModelFileError, "model #{path} is not a model file: #{e.message.lines.first.strip}"
      end
      unless data.is_a?(Hash) && data['format'] == FORMAT
        raise ModelFileError, "model #{path} is not a model file (format \"#{FORMAT}\" expected)"
      end
      begin
        from_data(data)
      rescue ModelFileError => e
        raise ModelFileError, "model #{path}: #{e.message}"
      rescue TypeError, ArgumentError, NoMethodError, IndexError => e
        raise ModelFileError, "model #{path}: damaged content (#{e.message})"
      end
      @path = path
      @title = File.basename(path, '.*')
    end

    def from_data(data)
      @guid = data['guid'].to_s unless data['guid'].to_s.empty?
      Array(data['materials']).each { |m| @materials.add(m.fetch('name'), m['color'] || [200, 200, 200]) }
      Array(data['layers']).each { |l| @layers.add(l.fetch('name')).visible = l.fetch('visible', true) }
      Array(data['entities']).each { |e| @entities.add_from_data(e) }
      Array(data['styles']).each { |s| @styles.add_loaded(Style.new(s)) }
      @styles.add_loaded(Style.new('name' => 'Default Style')) if @styles.count.zero?
      @styles.select_style(@styles[data['selected_style']]) if data['selected_style']
      @active_view.camera.copy_from(Camera.from_data(data['camera'])) if data['camera']
      @options = OptionsManager.new(data['options'] || {})
      @shadow_info = ShadowInfo.new(self, data['shadow_info'])
      @rendering_options = RenderingOptions.new(self, data['rendering_options'])
      Array(data['pages']).each do |p|
        raise ModelFileError, 'every page must be an object' unless p.is_a?(Hash)
        page = Page.new(@pages, p.fetch('name').to_s, Camera.from_data(p['camera'] || data['camera'] || {}),
                        p['style'] && @styles[p['style']])
        page.delay_time = p.fetch('delay_time', -1)
        page.transition_time = p.fetch('transition_time', -1)
        page.include_in_animation = p.fetch('include_in_animation', true)
        page.use_style = p.fetch('use_style', true)
        page.attributes_from_data(p['attributes'])
        @pages.add_loaded(page)
      end
      sel = data['selected_page']
      @pages.select_loaded(@pages[sel]) if sel.is_a?(Integer)
      @attributes.attributes_from_data(data['attribute_dictionaries'])
    end
  end
end
