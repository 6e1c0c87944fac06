# Draws a model into the current GL framebuffer the way its selected style
# and display options ask: shaded with edges, hidden line, a sketchy pencil
# look or wireframe, on the style's background, with shadows, axes and guides.
module StandinHost
  module Renderer
    module_function

    LIGHT = [0.35, -0.55, 0.76].freeze

    # Centre and radius of the visible geometry.
    def bounds(model)
      pts = model.entities.select(&:visible?).flat_map { |e| e.polygons.flat_map { |_, p| p } + e.lines.flatten(1) }
      return [[0.0, 0.0, 0.0], 10.0] if pts.empty?
      lo = (0..2).map { |i| pts.map { |p| p[i] }.min }
      hi = (0..2).map { |i| pts.map { |p| p[i] }.max }
      centre = lo.zip(hi).map { |a, b| (a + b) / 2 }
      radius = Math.sqrt(lo.zip(hi).sum { |a, b| ((b - a) / 2)**2 })
      [centre, [radius, 1e-3].max]
    end

    def set_camera(camera, width, height, model)
      centre, radius = bounds(model)
      eye = camera.eye.to_a
      dist = Math.sqrt(eye.zip(centre).sum { |a, b| (a - b)**2 })
      z_far = dist + radius * 2 + 1.0
      z_near = [dist - radius * 2, z_far / 2000.0].max
      target = camera.target.to_a
      target = eye.zip(camera.direction.to_a).map { |a, b| a + b } if target == eye
      StandinNative.camera(eye, target, camera.up.to_a, camera.perspective?, camera.fov, camera.height,
                           width.to_f / height, z_near, z_far)
      [z_near, z_far]
    end

    def draw(model, width, height)
      style = model.styles.selected_style || Sketchup::Style.new({})
      StandinNative.begin_frame(width, height, style.background.to_f3)
      set_camera(model.active_view.camera, width, height, model)
      visible = model.entities.select(&:visible?)
      polys = visible.flat_map(&:polygons)
      draw_faces(polys, style)
      draw_shadows(polys, model) if model.shadow_info['DisplayShadows'] == true
      draw_edges(polys, style) if style.edges? || style.mode != 'shaded'
      draw_guides(visible, style) unless model.rendering_options['HideConstructionGeometry'] == true
      draw_axes if model.rendering_options['DisplaySketchAxes'] == true
      StandinNative.depth(true, true)
      StandinNative.blend(false)
    end

    def normal(pts)
      a, b, c = pts
      u = b.zip(a).map { |x, y| x - y }
      v = c.zip(a).map { |x, y| x - y }
      n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
      l = Math.sqrt(n.sum { |x| x * x })
      l.positive? ? n.map { |x| x / l } : [0.0, 0.0, 1.0]
    end

    def lit(rgb, pts, ambient)
      d = normal(pts).zip(LIGHT).sum { |a, b| a * b }.abs
      rgb.map { |c| (c * (ambient + (1 - ambient) * d)).clamp(0.0, 1.0) }
    end

    def pack_polygons(polys)
      polys.flat_map { |rgba, pts| rgba + [pts.length] + pts.flatten }.pack('d*')
    end

    def draw_faces(polys, style)
      return if style.mode == 'wireframe'
      bg = style.background.to_f3
      list = polys.map do |color, pts|
        rgb = case style.mode
              when 'shaded' then lit(color.to_f3, pts, 0.55)
              when 'hidden_line' then bg
              else # a paper look: the colour washed out towards white
                lit(color.to_f3.map { |c| 0.8 + 0.2 * c }, pts, 0.8)
              end
        [rgb + [1.0], pts]
      end
      # Faces a little behind their edges, so the edges stay visible.
      StandinNative.polygon_offset(1.0, 1.0)
      StandinNative.polygons(pack_polygons(list))
      StandinNative.polygon_offset(0.0, 0.0)
    end

    def edges_of(polys)
      seen = {}
      polys.each do |_, pts|
        pts.each_with_index do |p, i|
          q = pts[(i + 1) % pts.length]
          key = [p, q].sort
          seen[key] ||= [p, q]
        end
      end
      seen.values
    end

    def draw_edges(polys, style)
      edge = style.edge_color.to_f3
      edges = edges_of(polys)
      if style.mode == 'sketchy'
        StandinNative.blend(true)
        StandinNative.depth(true, false)
        StandinNative.lines(sketch_strokes(edges, edge).pack('d*'), [style.line_width, 1.5].max)
        StandinNative.depth(true, true)
        StandinNative.blend(false)
      else
        StandinNative.lines(edges.flat_map { |p, q| edge + [1.0] + p + q }.pack('d*'), style.line_width)
      end
    end

    # Two wobbly strokes per edge that run past its ends, the same on every
    # redraw (the wobble is seeded by the edge).
    def sketch_strokes(edges, rgb)
      edges.flat_map do |p, q|
        d = q.zip(p).map { |a, b| a - b }
        len = Math.sqrt(d.sum { |x| x * x })
        next [] if len < 1e-9
        rng = Random.new((p + q).sum { |v| (v * 1000).round }.abs)
        2.times.flat_map do
          ext = len * (0.03 + 0.05 * rng.rand)
          wob = -> { (0..2).map { (rng.rand - 0.5) * 0.03 * len } }
          w1 = wob.call
          w2 = wob.call
          a = (0..2).map { |i| p[i] - d[i] / len * ext + w1[i] }
          b = (0..2).map { |i| q[i] + d[i] / len * ext + w2[i] }
          rgb + [0.75] + a + b
        end
      end
    end

    # Shadows cast along the sun direction onto the ground (z = 0).
    def draw_shadows(polys, model)
      sun = model.shadow_info['SunDirection'] || LIGHT
      sun = sun.to_a.map(&:to_f)
      return if sun[2] <= 1e-3
      casting = polys.reject { |_, pts| pts.all? { |p| p[2] <= 0.01 } }
      shadow = casting.map do |_, pts|
        flat = pts.map { |x, y, z| t = z / sun[2]; [x - sun[0] * t, y - sun[1] * t, 0.002] }
        [[0.0, 0.0, 0.0, 0.35], flat]
      end
      # Overlapping shadows darken once: the first one drawn at a pixel wins.
      StandinNative.blend(true)
      StandinNative.depth(true, false)
      StandinNative.polygons_once(pack_polygons(shadow))
      StandinNative.depth(true, true)
      StandinNative.blend(false)
    end

    def draw_guides(visible, style)
      segments = visible.flat_map(&:lines)
      return if segments.empty?
      rgb = style.edge_color.to_f3
      dashes = segments.flat_map do |p, q|
        n = 24
        (0...n).step(2).map do |i|
          a = (0..2).map { |k| p[k] + (q[k] - p[k]) * i / n }
          b = (0..2).map { |k| p[k] + (q[k] - p[k]) * (i + 1) / n }
          rgb + [1.0] + a + b
        end
      end.flatten
      StandinNative.lines(dashes.pack('d*'), 1.0)
    end

    def draw_axes
      len = 1000.0
      lines = [[0.8, 0, 0], [0, 0.6, 0], [0, 0, 0.8]].each_with_index.flat_map do |rgb, i|
        tip = [0.0, 0.0, 0.0]
        tip[i] = len
        rgb + [1.0] + [0.0, 0.0, 0.0] + tip
      end
      StandinNative.lines(lines.pack('d*'), 1.0)
    end
  end
end
