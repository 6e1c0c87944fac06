# Entities of a model: attribute dictionaries, colours, materials, layers and
# the drawable elements (boxes as groups, faces, construction lines).
module Sketchup
  # add_observer/remove_observer and the host's notification of observers.
  module Observable
    def add_observer(observer)
      observers << observer unless observers.include?(observer)
      true
    end

    def remove_observer(observer)
      !observers.delete(observer).nil?
    end

    def observers
      @observers ||= []
    end

    # Calls the callback on every observer that answers it; an error raised
    # there is reported and fails the host run.
    def notify_observers(callback, *args)
      observers.dup.each do |o|
        next unless o.respond_to?(callback)
        StandinHost.protect("#{o.class}##{callback}") { o.public_send(callback, *args) }
      end
    end
  end

  # A list of named items found by position or by name.
  module NamedList
    include Enumerable

    def [](key)
      return (key.negative? ? nil : @list[key]) if key.is_a?(Integer)
      @list.find { |item| item.name == key.to_s }
    end

    def each(&block); @list.each(&block); end
    def length; @list.length; end
    alias size length
    alias count length
  end

  class Entity
    @@next_id = 1000

    def initialize
      @entity_id = (@@next_id += 1)
      @valid = true
    end

    def entityID; @entity_id; end
    def valid?; @valid; end
    def deleted?; !@valid; end
    def typename; self.class.name.split('::').last; end
    def inspect; "#<#{self.class.name} #{@entity_id}#{respond_to?(:name) ? " #{name.inspect}" : ''}>"; end
    alias to_s inspect

    def attribute_dictionaries
      @attribute_dictionaries = nil if @attribute_dictionaries && @attribute_dictionaries.count.zero?
      @attribute_dictionaries
    end

    def attribute_dictionary(name, create = false)
      name = name.to_s
      dicts = @attribute_dictionaries
      found = dicts && dicts[name]
      return found if found || !create
      @attribute_dictionaries ||= AttributeDictionaries.new(self)
      @attribute_dictionaries.add(name)
    end

    def get_attribute(dict_name, key, default = nil)
      d = attribute_dictionary(dict_name)
      return default unless d
      v = d[key]
      v.nil? ? default : v
    end

    def set_attribute(dict_name, key, value)
      attribute_dictionary(dict_name, true)[key] = value
    end

    def delete_attribute(dict_name, key = nil)
      d = attribute_dictionary(dict_name)
      return false unless d
      return !@attribute_dictionaries.delete(d).nil? if key.nil?
      !d.delete_key(key).nil?
    end

    # Stored form of the dictionaries (model file).
    def attributes_to_data
      return nil unless @attribute_dictionaries && @attribute_dictionaries.count > 0
      @attribute_dictionaries.each_with_object({}) { |d, h| h[d.name] = d.to_data }
    end

    def attributes_from_data(data)
      return if data.nil?
      raise ModelFileError, "attribute dictionaries must be an object" unless data.is_a?(Hash)
      data.each do |name, entries|
        raise ModelFileError, "attribute dictionary #{name} must be an object" unless entries.is_a?(Hash)
        d = attribute_dictionary(name, true)
        entries.each { |k, v| d.store_raw(k, AttributeDictionary.decode(v)) }
      end
    end
  end

  class ModelFileError < StandardError; end

  class AttributeDictionary < Entity
    include Enumerable
    attr_reader :name, :parent

    def initialize(name, parent)
      super()
      @name = name
      @parent = parent
      @entries = {}
    end

    def [](key); @entries[key.to_s]; end

    def []=(key, value)
      AttributeDictionary.check(value)
      @entries[key.to_s] = value
    end

    def store_raw(key, value); @entries[key.to_s] = value; end
    def delete_key(key); @entries.delete(key.to_s); end
    def keys; @entries.keys; end
    def values; @entries.values; end
    def length; @entries.length; end
    alias size length
    alias count length
    def each(&block); @entries.each(&block); end
    alias each_pair each
    def to_data; @entries.transform_values { |v| AttributeDictionary.encode(v) }; end

    # Values the model file can keep.
    def self.check(value)
      case value
      when nil, true, false, Integer, String, Geom::Point3d, Geom::Vector3d then value
      when Float then value
      when Array then value.each { |v| check(v) }
      else raise TypeError, "attribute values must be numbers, text, booleans, points, vectors or arrays of them, not #{value.class}"
      end
    end

    def self.encode(value)
      case value
      when Geom::Point3d then { 'point3d' => value.to_a }
      when Geom::Vector3d then { 'vector3d' => value.to_a }
      when Array then value.map { |v| encode(v) }
      else value
      end
    end

    def self.decode(value)
      case value
      when Hash
        return Geom::Point3d.new(value['point3d']) if value.key?('point3d')
        return Geom::Vector3d.new(value['vector3d']) if value.key?('vector3d')
        raise ModelFileError, "unknown attribute value #{value.keys.first}"
      when Array then value.map { |v| decode(v) }
      else value
      end
    end
  end

  class AttributeDictionaries < Entity
    include Enumerable

    def initialize(parent)
      super()
      @parent = parent
      @dicts = {}
    end

    def [](name); @dicts[name.to_s]; end
    def add(name); @dicts[name.to_s] ||= AttributeDictionary.new(name.to_s, @parent); end
    def each(&block); @dicts.values.each(&block); end
    def length; @dicts.length; end
    alias size length
    alias count length

    # Deletes by name or dictionary; answers the removed dictionary or nil.
    def delete(dict)
      name = dict.is_a?(AttributeDictionary) ? dict.name : dict.to_s
      @dicts.delete(name)
    end
  end

  class Color
    attr_reader :red, :green, :blue, :alpha

    def initialize(*args)
      args = args.first if args.length == 1 && args.first.is_a?(Array)
      args = args.first.to_a if args.length == 1 && args.first.is_a?(Color)
      r, g, b, a = args
      @red, @green, @blue = [r || 0, g || 0, b || 0].map { |v| v.is_a?(Float) && v <= 1.0 ? (v * 255).round : Integer(v) }.map { |v| v.clamp(0, 255) }
      @alpha = (a || 255).to_i.clamp(0, 255)
    end

    def to_a; [@red, @green, @blue, @alpha]; end
    def to_f3; [@red / 255.0, @green / 255.0, @blue / 255.0]; end
    def ==(o); o.is_a?(Color) && o.to_a == to_a; end
    def inspect; "Color(#{to_a.join(', ')})"; end
  end

  class Material < Entity
    attr_reader :name

    def initialize(materials, name, color)
      super()
      @materials = materials
      @name = name
      @color = Color.new(color)
    end

    def display_name; @name; end
    def color; @color; end

    def color=(c)
      @color = Color.new(c.is_a?(Color) ? c.to_a : c)
      @materials.changed(self)
    end
  end

  class Materials < Entity
    include NamedList
    include Observable

    def initialize(model)
      super()
      @model = model
      @list = []
    end

    def add(name, color = [200, 200, 200])
      existing = self[name]
      return existing if existing
      m = Material.new(self, name.to_s, color)
      @list << m
      notify_observers(:onMaterialAdd, self, m)
      m
    end


    def changed(material)
      notify_observers(:onMaterialChange, self, material)
      @model.active_view.invalidate
    end
  end

  class Layer < Entity
    attr_reader :name

    def initialize(layers, name, visible)
      super()
      @layers = layers
      @name = name
      @visible = visible
    end

    def visible?; @visible; end

    def visible=(v)
      v = v ? true : false
      return if v == @visible
      @visible = v
      @layers.changed(self)
    end
  end

  class Layers < Entity
    include NamedList
    include Observable

    def initialize(model)
      super()
      @model = model
      @list = [Layer.new(self, 'Layer0', true)]
    end

    def add(name)
      self[name] || (@list << Layer.new(self, name.to_s, true)).last
    end


    def changed(layer)
      notify_observers(:onLayerChanged, self, layer)
      @model.active_view.invalidate
    end
  end

  class Drawingelement < Entity
    attr_reader :layer, :material

    def initialize(model, data)
      super()
      @model = model
      @data = data
      @layer = model.layers.add(data['layer'] || 'Layer0')
      @material = data['material'] && model.materials[data['material']]
      @own_color = Color.new(data['color'] || [200, 200, 200])
      attributes_from_data(data['attributes'])
    end

    def visible?; @layer.visible?; end
    def color; @material ? @material.color : @own_color; end

    # [colour, [points...]] for every face this element draws.
    def polygons; []; end
    def lines; []; end

    def to_data
      d = @data.dup
      d['layer'] = @layer.name
      a = attributes_to_data
      a ? d['attributes'] = a : d.delete('attributes')
      d
    end

    def self.point(data, key)
      pt = data[key]
      unless pt.is_a?(Array) && pt.length == 3 && pt.all? { |v| v.is_a?(Numeric) }
        raise ModelFileError, "#{data['type']}: \"#{key}\" must be a point [x, y, z]"
      end
      pt.map(&:to_f)
    end

    def self.points(data, key, count = nil)
      pts = data[key]
      ok = pts.is_a?(Array) && pts.all? { |p| p.is_a?(Array) && p.length == 3 && p.all? { |v| v.is_a?(Numeric) } }
      ok &&= (count ? pts.length == count : pts.length >= 3)
      raise ModelFileError, "#{data['type']}: \"#{key}\" must be #{count || '3 or more'} points [x, y, z]" unless ok
      pts.map { |p| p.map(&:to_f) }
    end
  end

  class ComponentDefinition < Entity; end
  class ComponentInstance < Drawingelement; end
  class DefinitionList < Entity; end
  class ConstructionPoint < Drawingelement; end
  class SectionPlane < Drawingelement; end
  class Image < Drawingelement; end
  class Vertex < Entity; end
  class Edge < Drawingelement; end

  # A box, kept as a group of six faces.
  class Group < Drawingelement
    def initialize(model, data)
      super
      lo = Drawingelement.point(data, 'min')
      hi = Drawingelement.point(data, 'max')
      @min = lo.zip(hi).map(&:min)
      @max = lo.zip(hi).map(&:max)
    end

    def polygons
      x0, y0, z0 = @min
      x1, y1, z1 = @max
      c = color
      [
        [[x0, y0, z0], [x0, y1, z0], [x1, y1, z0], [x1, y0, z0]],
        [[x0, y0, z1], [x1, y0, z1], [x1, y1, z1], [x0, y1, z1]],
        [[x0, y0, z0], [x1, y0, z0], [x1, y0, z1], [x0, y0, z1]],
        [[x0, y1, z0], [x0, y1, z1], [x1, y1, z1], [x1, y1, z0]],
        [[x0, y0, z0], [x0, y0, z1], [x0, y1, z1], [x0, y1, z0]],
        [[x1, y0, z0], [x1, y1, z0], [x1, y1, z1], [x1, y0, z1]]
      ].map { |pts| [c, pts] }
    end
  end

  # A flat polygon (a plane when it has four corners).
  class Face < Drawingelement
    def initialize(model, data)
      super
      @points = Drawingelement.points(data, 'points')
    end

    def polygons; [[color, @points]]; end
  end

  # A construction (guide) line, drawn dashed when guides are shown.
  class ConstructionLine < Drawingelement
    def initialize(model, data)
      super
      @ends = [Drawingelement.point(data, 'start'), Drawingelement.point(data, 'end')]
    end

    def lines; [@ends]; end
  end

  class Entities
    include Enumerable
    def inspect; "#<Sketchup::Entities #{@list.length}>"; end

    TYPES = { 'box' => Group, 'face' => Face, 'plane' => Face, 'guide' => ConstructionLine }.freeze

    def initialize(model)
      @model = model
      @list = []
    end

    def add_from_data(data)
      raise ModelFileError, 'every entity must be an object' unless data.is_a?(Hash)
      type = TYPES[data['type']]
      raise ModelFileError, "unknown entity type #{data['type'].inspect} (box, face, plane, guide)" unless type
      (@list << type.new(@model, data)).last
    end

    def each(&block); @list.each(&block); end
    def [](i); @list[i]; end
    def length; @list.length; end
    alias size length
    alias count length
  end
end
