# Geometry values of the host API: points, vectors and transformations.
module Geom
  # Shared by points and vectors.
  module Coordinates
    attr_reader :x, :y, :z

    def initialize(*args)
      args = args.first.to_a if args.length == 1 && args.first.respond_to?(:to_a)
      raise ArgumentError, "expected 0 or 3 coordinates, got #{args.length}" unless [0, 3].include?(args.length)
      @x, @y, @z = (args.empty? ? [0, 0, 0] : args).map { |v| Float(v) }
    end

    def x=(v); @x = Float(v); end
    def y=(v); @y = Float(v); end
    def z=(v); @z = Float(v); end
    def to_a; [@x, @y, @z]; end
    def [](i); to_a.fetch(i); end

    def ==(other)
      other.respond_to?(:to_a) && other.to_a.length == 3 &&
        to_a.zip(other.to_a).all? { |a, b| (a - b.to_f).abs < 1e-9 }
    end

    def inspect; "#{self.class.name}(#{to_a.map { |v| format('%g', v) }.join(', ')})"; end
    alias to_s inspect
  end

  class Point3d
    include Coordinates

    def +(v); Point3d.new(@x + v[0], @y + v[1], @z + v[2]); end

    def -(o)
      d = [@x - o[0], @y - o[1], @z - o[2]]
      o.is_a?(Point3d) ? Vector3d.new(d) : Point3d.new(d)
    end

    def distance(o); (self - Point3d.new(o.to_a)).length; end
    def clone; Point3d.new(to_a); end
  end

  class Vector3d
    include Coordinates

    def length; Math.sqrt(@x * @x + @y * @y + @z * @z); end
    def +(v); Vector3d.new(@x + v[0], @y + v[1], @z + v[2]); end
    def -(v); Vector3d.new(@x - v[0], @y - v[1], @z - v[2]); end
    def dot(v); @x * v[0] + @y * v[1] + @z * v[2]; end
    alias % dot
    def cross(v); Vector3d.new(@y * v[2] - @z * v[1], @z * v[0] - @x * v[2], @x * v[1] - @y * v[0]); end
    alias * cross
    def valid?; length > 1e-12; end

    def normalize
      l = length
      l > 0 ? Vector3d.new(@x / l, @y / l, @z / l) : Vector3d.new(0, 0, 0)
    end
    def clone; Vector3d.new(to_a); end
  end

  # A 4x4 transformation; to_a gives the 16 numbers column after column.
  class Transformation
    def initialize(arg = nil)
      @m = [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0].map(&:to_f)
      case arg
      when nil then nil
      when Transformation then @m = arg.to_a
      when Point3d then @m[12], @m[13], @m[14] = arg.to_a
      when Array
        if arg.length == 16
          @m = arg.map { |v| Float(v) }
        elsif arg.length == 3
          @m[12], @m[13], @m[14] = arg.map { |v| Float(v) }
        else
          raise ArgumentError, "a transformation needs 16 numbers or a point"
        end
      else
        raise TypeError, "cannot make a transformation from #{arg.class}"
      end
    end

    def to_a; @m.dup; end
    def origin; Point3d.new(@m[12], @m[13], @m[14]); end
    def xaxis; Vector3d.new(@m[0], @m[1], @m[2]).normalize; end
    def yaxis; Vector3d.new(@m[4], @m[5], @m[6]).normalize; end
    def zaxis; Vector3d.new(@m[8], @m[9], @m[10]).normalize; end
    def xscale; Vector3d.new(@m[0], @m[1], @m[2]).length; end
    def yscale; Vector3d.new(@m[4], @m[5], @m[6]).length; end
    def zscale; Vector3d.new(@m[8], @m[9], @m[10]).length; end
    def identity?; @m == Transformation.new.to_a; end

    def *(other)
      if other.is_a?(Transformation)
        a = @m
        b = other.to_a
        r = Array.new(16, 0.0)
        4.times { |c| 4.times { |row| r[c * 4 + row] = (0..3).sum { |k| a[k * 4 + row] * b[c * 4 + k] } } }
        Transformation.new(r)
      else
        p = other.to_a
        Point3d.new((0..2).map { |row| @m[row] * p[0] + @m[4 + row] * p[1] + @m[8 + row] * p[2] + @m[12 + row] })
      end
    end
  end
end
