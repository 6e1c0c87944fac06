# Runs inside the stand-in host with the sample house open:
#   standin-host --build BUILD -x BUILD/standin/standin_probe.so samples/house.json --script test_model.rb
require_relative 'support'

class ScenesTest < Minitest::Test
  include StandinTestSupport

  def setup
    @model = StandinHost.open_model(SAMPLE)
    @pages = @model.pages
  end

  def eye; @model.active_view.camera.eye.to_a; end

  def test_pages_answer_names_labels_and_times
    assert_equal 3, @pages.count
    assert_equal %w[Front Corner Aerial], @pages.map(&:name)
    assert_same @pages[1], @pages.selected_page
    assert_equal(-1.0, @pages[0].delay_time)
    # 1 s per scene, 2 s per transition, up to the end of the last delay.
    assert_in_delta 7.0, @pages.slideshow_time
    @pages[1].include_in_animation = false
    assert_equal '(Corner)', @pages[1].label
    assert_in_delta 4.0, @pages.slideshow_time
  end

  def test_show_frame_at_moves_the_camera_between_scenes
    moves = 0
    obs = Object.new
    obs.define_singleton_method(:onViewChanged) { |_v| moves += 1 }
    @model.active_view.add_observer(obs)
    @pages.show_frame_at(0.5)
    assert_equal [0.0, -26.0, 5.0], eye
    assert_same @pages[0], @pages.selected_page
    @pages.show_frame_at(2.0) # half way through the transition Front -> Corner
    front = @pages[0].camera.eye.to_a
    corner = @pages[1].camera.eye.to_a
    eye.each_with_index { |v, i| assert_in_delta((front[i] + corner[i]) / 2, v, 1e-9) }
    @pages.show_frame_at(6.5) # the third scene's delay
    assert_equal [18.0, 22.0, 30.0], eye
    assert_same @pages[2], @pages.selected_page
    @pages.show_frame_at(100.0)
    assert_equal [18.0, 22.0, 30.0], eye
    assert_equal 4, moves
    @model.active_view.invalidate
    StandinHost.redraw
    aerial = StandinHost.read_rgb
    @pages.selected_page = @pages[0]
    StandinHost.redraw
    refute_equal aerial, StandinHost.read_rgb, 'another scene draws another picture'
  end

  def test_a_page_with_its_own_style_brings_it_along
    @pages[2].style = @model.styles['Hidden Line']
    @pages.show_frame_at(6.5)
    assert_equal 'Hidden Line', @model.styles.selected_style.name
  end
end

class StylesTest < Minitest::Test
  include StandinTestSupport

  def setup
    @model = StandinHost.open_model(SAMPLE)
    @styles = @model.styles
  end

  def picture(name)
    @styles.selected_style = @styles[name]
    StandinHost.redraw
    StandinHost.read_rgb
  end

  def test_styles_change_the_picture
    w, h = StandinHost.viewport_size
    shaded = picture('Shaded with Edges')
    assert_equal [205, 225, 240], StandinHost.pixel(5, 5), 'sky of the shaded style'
    roof = StandinHost.pixel(w / 2, h / 3)
    hidden = picture('Hidden Line')
    assert_equal [255, 255, 255], StandinHost.pixel(5, 5)
    assert_equal [255, 255, 255], StandinHost.pixel(w / 2, h / 3), 'faces in the background colour'
    refute_equal roof, [255, 255, 255]
    pencil = picture('Pencil on Paper')
    assert_equal [250, 246, 232], StandinHost.pixel(5, 5)
    assert_equal 3, [shaded, hidden, pencil].uniq.length
    # The sketchy strokes run past the corners and wobble: ink where the
    # hidden-line picture shows plain white.
    px = ->(rgb) { rgb.bytes.each_slice(3).to_a }
    overshoot = px.call(pencil).zip(px.call(hidden)).count { |a, b| a.sum < 450 && b == [255, 255, 255] }
    assert_operator overshoot, :>, 50, "only #{overshoot} stroke pixels past the edges"
  end

  def test_edge_colour_shadows_axes_and_hidden_layers_show
    base = picture('Shaded with Edges')
    @model.shadow_info['DisplayShadows'] = true
    StandinHost.redraw
    with_shadows = StandinHost.read_rgb
    refute_equal base, with_shadows
    @model.shadow_info['DisplayShadows'] = false
    @model.layers['Trees'].visible = false
    @model.pages.selected_page = @model.pages[2] # the tree is in view from above
    StandinHost.redraw
    without_tree = StandinHost.read_rgb
    @model.layers['Trees'].visible = true
    StandinHost.redraw
    refute_equal without_tree, StandinHost.read_rgb
  end

  def test_add_select_and_purge_styles
    folder = File.expand_path('../../Styles', Sketchup.get_resource_path(''))
    file = File.join(folder, 'Sketchy Edges', 'Blue Ink.style')
    assert_equal true, @styles.add_style(file, true)
    assert_equal 'Blue Ink', @styles.selected_style.name
    assert_equal 4, @styles.count
    assert_equal true, @styles.add_style(file, false), 'adding it again replaces it'
    assert_equal 4, @styles.count
    assert_equal false, @styles.add_style(File.join(folder, 'missing.style'), true)
    # A style file of another kind is named after the file; its look follows the name.
    other = File.join(tmp_dir, 'My Pencil.style')
    File.binwrite(other, "PK\x03\x04 not ours")
    assert @styles.add_style(other, true)
    assert_equal 'sketchy', @styles.selected_style.mode
    @styles.selected_style = @styles['Hidden Line']
    @styles.purge_unused
    assert_equal ['Shaded with Edges', 'Hidden Line'], @styles.map(&:name)
    assert_raises(ArgumentError) { @styles.selected_style = Sketchup::Style.new({}) }
  end
end

class AttributesTest < Minitest::Test
  include StandinTestSupport

  def test_attribute_dictionaries_survive_save_and_reopen
    model = StandinHost.open_model(SAMPLE)
    assert_nil model.attribute_dictionaries
    dict = model.attribute_dictionary('Inkwave', true)
    chunk = [7] + Array.new(50_000) { |i| (i * 7919) % 16_777_216 }
    dict['serialization_v'] = 2
    dict['buffer_size'] = 123_456
    dict['0'] = chunk
    dict['text'] = 'Ünïcode ✓'
    dict['float'] = 0.25
    dict['flag'] = false
    dict['point'] = Geom::Point3d.new(1, 2, 3)
    model.set_attribute('Other', 'k', [1, [2, 'x']])
    model.pages[0].set_attribute('PageData', 'n', 5)
    path = File.join(tmp_dir, 'säved house.json')
    model.save(path)
    reopened = StandinHost.open_model(path)
    d = reopened.attribute_dictionary('Inkwave')
    assert_equal 2, d['serialization_v']
    assert_equal 123_456, d['buffer_size']
    assert_equal chunk, d['0']
    assert_equal 'Ünïcode ✓', d['text']
    assert_equal Encoding::UTF_8, d['text'].encoding
    assert_equal 0.25, d['float']
    assert_equal false, d['flag']
    assert_equal Geom::Point3d.new(1, 2, 3), d['point']
    assert_equal [1, [2, 'x']], reopened.get_attribute('Other', 'k')
    assert_equal 5, reopened.pages[0].get_attribute('PageData', 'n')
    assert_equal model.guid, reopened.guid
    assert_equal path, reopened.path
    assert_equal 'Corner', reopened.pages.selected_page.name
    # Deleting and re-creating a dictionary leaves no old entries behind.
    reopened.attribute_dictionaries.delete('Inkwave')
    assert_nil reopened.attribute_dictionary('Inkwave')
    fresh = reopened.attribute_dictionary('Inkwave', true)
    assert_equal 0, fresh.length
    assert_nil fresh['0']
  end

  def test_unsupported_values_are_refused
    model = StandinHost.open_model(SAMPLE)
    assert_raises(TypeError) { model.set_attribute('D', 'k', Object.new) }
    assert_raises(TypeError) { model.set_attribute('D', 'k', [1, :sym]) }
  end

  def test_save_as_gives_a_new_identity_and_a_new_model_has_no_path
    model = StandinHost.open_model(SAMPLE)
    copy = File.join(tmp_dir, 'copy.json')
    old = model.guid
    model.save(copy)
    refute_equal old, model.guid
    assert_equal copy, model.path
    fresh = StandinHost.new_model
    assert_equal '', fresh.path
    refute_empty fresh.guid
  end

  def test_damaged_model_files_give_clear_errors
    cases = {
      'not json' => "{ oops",
      'wrong format' => '{"format": "something else"}',
      'bad entity' => '{"format": "inkwave-standin-model", "entities": [{"type": "box", "min": [0, 0], "max": [1, 1, 1]}]}',
      'unknown type' => '{"format": "inkwave-standin-model", "entities": [{"type": "sphere"}]}',
      'bad attributes' => '{"format": "inkwave-standin-model", "attribute_dictionaries": {"Inkwave": [1, 2]}}',
      'bad style' => '{"format": "inkwave-standin-model", "styles": [{"name": "x", "mode": "cartoon"}]}',
      'nameless layer' => '{"format": "inkwave-standin-model", "layers": [{"visible": true}]}',
      'bad page' => '{"format": "inkwave-standin-model", "pages": [1]}',
      'bad camera' => '{"format": "inkwave-standin-model", "camera": {"eye": "here"}}'
    }
    cases.each do |label, text|
      path = File.join(tmp_dir, "#{label}.json")
      File.write(path, text)
      e = assert_raises(Sketchup::ModelFileError, label) { StandinHost.open_model(path) }
      assert_includes e.message, path, label
    end
    e = assert_raises(Sketchup::ModelFileError) { StandinHost.open_model(File.join(tmp_dir, 'none.json')) }
    assert_match(/cannot read model/, e.message)
  end
end

StandinTestSupport.run!
