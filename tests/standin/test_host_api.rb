# Runs inside the stand-in host with the probe extension loaded:
#   standin-host --build BUILD -x BUILD/standin/standin_probe.so --script test_host_api.rb
require_relative 'support'

class HostStartupTest < Minitest::Test
  def test_probe_extension_is_loaded_and_hears_of_the_startup_model
    assert defined?(StandinProbe), 'the probe extension was not required'
    events = StandinProbe.app_observer.events
    assert_equal :onOpenModel, events.first[0], 'expectsStartupModelNotifications should report the open model'
    assert_same StandinHost.models.first, events.first[1]
  end

  def test_host_answers_the_startup_questions
    assert_equal '16.1.1451', Sketchup.version
    assert_equal true, Sketchup.is_pro?
    assert_equal 'en-US', Sketchup.os_language
    %w[AttributeDictionary AttributeDictionaries Entity Drawingelement ComponentDefinition ComponentInstance
       DefinitionList Group Face Edge ConstructionPoint SectionPlane Model Image Vertex Material Color].each do |c|
      assert Sketchup.const_defined?(c), "Sketchup::#{c} missing"
    end
    %w[Transformation Point3d Vector3d].each { |c| assert Geom.const_defined?(c), "Geom::#{c} missing" }
    styles = File.expand_path('../../Styles', Sketchup.get_resource_path(''))
    assert File.directory?(styles), "no Styles folder beside the resource path: #{styles}"
    assert_nil Sketchup.extensions['Umbrafold Ex']
    Sketchup.status_text = 'Processing: 0%'
    assert_equal 'Processing: 0%', Sketchup.status_text
  end

  def test_transformation_round_trip
    a = (1..16).map(&:to_f)
    assert_equal a, Geom::Transformation.new(a).to_a
    assert_equal [1.0, 2.0, 3.0], Geom::Transformation.new(Geom::Point3d.new(1, 2, 3)).origin.to_a
  end
end

class HostRunLoopTest < Minitest::Test
  # What a timer does, not how often a loaded machine lets it fire in a given
  # time: a repeating timer fires on the main thread, never before its turn
  # (the k-th time no earlier than k intervals after its start), and never
  # again once stopped; one-shot timers fire once each, in the order they
  # are due (started in that order: a stall between two starts cannot swap
  # them).
  def test_ruby_timers_fire_on_the_main_thread
    before = StandinProbe.ruby_ticks
    StandinHost.pump(timeout: 60) { StandinProbe.ruby_ticks > before }
    assert_equal 0, StandinProbe.ruby_ticks_off_main

    loop_clock = StandinHost.run_loop
    started = loop_clock.now
    times = []
    threads = []
    id = UI.start_timer(0.1, true) do
      times << loop_clock.now
      threads << Thread.current
    end
    StandinHost.pump(timeout: 60) { times.length >= 4 }
    UI.stop_timer(id)
    times.each_with_index do |at, k|
      assert_operator at - started, :>=, (k + 1) * 0.1 - 1e-6, "tick #{k + 1} came before its turn: #{times.inspect}"
    end
    assert threads.all? { |t| t == Thread.main }, 'a timer fired off the main thread'
    fired = times.length
    StandinHost.pump_for(0.3) # a pause before the check that nothing fired
    assert_equal fired, times.length, 'a stopped timer fired'
  end

  def test_one_shot_timers_fire_once_in_order_and_stopped_timer_never
    order = []
    [0.0, 0.05, 0.1, 0.15].each { |delay| UI.start_timer(delay, false) { order << delay } }
    stopped = 0
    id = UI.start_timer(0.05, true) { stopped += 1 }
    UI.stop_timer(id)
    StandinHost.pump(timeout: 60) { order.length >= 4 }
    StandinHost.pump_for(0.2) # a pause before the check that nothing more fired
    assert_equal [0.0, 0.05, 0.1, 0.15], order
    assert_equal 0, stopped
  end

  # Timers that fall due together fire in one pass of the run loop, in the
  # order they fell due: not in the order they were started, nor newest first.
  def test_timers_due_together_fire_in_the_order_they_fell_due
    run_loop = StandinHost.run_loop
    order = []
    due = {}
    [0.6, 0.0, 0.4, 0.2].each do |delay|
      id = UI.start_timer(delay, false) { order << delay }
      due[delay] = run_loop.due(id)
    end
    expected = due.keys.sort_by { |delay| due[delay] }
    # No pass of the loop until the last one is due: the next pass finds all due.
    sleep 0.01 until run_loop.now >= due.values.max
    passes = 0
    StandinHost.pump(timeout: 60) do
      passes += 1
      order.length >= 4
    end
    assert_equal 1, passes, 'timers that were all due fired over several passes'
    assert_equal expected, order
  end

  def test_glib_pump_runs_a_wx_timer_and_nothing_else_does
    StandinProbe.start_wx_timer(20)
    StandinHost.pump_for(0.05)
    before = StandinProbe.wx_ticks
    sleep 0.2 # no pumping: a wx timer is a GLib source and must not fire
    assert_equal before, StandinProbe.wx_ticks
    StandinHost.pump(timeout: 60) { StandinProbe.wx_ticks - before >= 5 }
    assert_equal 0, StandinProbe.wx_ticks_off_thread
  ensure
    StandinProbe.stop_wx_timer
  end

  def test_pump_times_out_and_callback_errors_fail_the_run
    assert_raises(StandinHost::TimeoutError) { StandinHost.pump(timeout: 0.1) { false } }
    UI.start_timer(0.0, false) { raise 'boom in a timer' }
    # The timer is due at once: the first pass fires it and reports its error.
    e = assert_raises(StandinHost::CallbackError) { StandinHost.pump(timeout: 60) { false } }
    assert_match(/boom in a timer/, e.message)
  ensure
    StandinHost.errors.clear
  end
end

class HostToolDrawTest < Minitest::Test
  include StandinTestSupport

  def setup
    @model = StandinHost.open_model(SAMPLE)
    @tool = StandinProbe::Tool.new
    @model.select_tool(@tool)
  end

  def teardown
    @model.select_tool(nil)
    super
  end

  def test_invalidate_draws_the_model_then_the_tool_with_depth
    assert_equal [:activate], @tool.events
    StandinHost.pump { @tool.captures.any? }
    c = @tool.captures.last
    assert_equal StandinHost.viewport_size, c['viewport']
    assert_equal StandinHost.viewport_size, StandinProbe.viewport_through_ruby
    assert c['projection_loaded'], 'the camera projection should be loaded during draw'
    assert_operator c['centre_depth'], :<, 1.0, 'the house is drawn at the centre'
    assert_equal 1.0, c['corner_depth'], 'the sky corner has no geometry'
    assert_equal 0, c['error']
    # The tool's drawing ends up in the viewport over the model.
    assert_equal [255, 0, 255], StandinHost.pixel(2, StandinHost.viewport_size[1] - 3)
    n = @tool.captures.length
    StandinHost.pump_until_idle
    assert_equal n, @tool.captures.length, 'no redraw without invalidate'
    @model.active_view.invalidate
    StandinHost.pump { @tool.captures.length > n }
  end

  def test_depth_reads_back_where_the_model_is
    StandinHost.redraw
    w, h = StandinHost.viewport_size
    depth = StandinHost.read_depth
    assert_equal w * h, depth.length
    centre = depth[(h / 2) * w + w / 2]
    top_left = depth[(h - 1) * w]
    assert_operator centre, :<, 1.0
    assert_equal 1.0, top_left
  end

  def test_write_image_at_any_size_inside_and_outside_draw
    out = File.join(tmp_dir, 'a.png')
    assert_equal true, @model.active_view.write_image(out, 321, 123, true)
    assert_equal [321, 123], png_size(out)
    big = File.join(tmp_dir, 'big.png')
    assert @model.active_view.write_image({ filename: big, width: 1600, height: 1200 })
    assert_equal [1600, 1200], png_size(big)
    bmp = File.join(tmp_dir, 'c.bmp')
    assert @model.active_view.write_image(bmp, 40, 30)
    assert_equal 'BM', File.binread(bmp, 2)
    # Called from a tool's draw (as a capture does), the viewport stays intact.
    inner = File.join(tmp_dir, 'inner.png')
    def @tool.draw(view)
      view.write_image(@inner, 200, 100, true)
      super
    end
    @tool.instance_variable_set(:@inner, inner)
    @model.active_view.invalidate
    StandinHost.pump { File.exist?(inner) && @tool.captures.any? }
    assert_equal [200, 100], png_size(inner)
    assert_equal StandinHost.viewport_size, @tool.captures.last['viewport']
    assert_operator @tool.captures.last['centre_depth'], :<, 1.0
  end

  def test_write_image_refuses_bad_sizes_and_reports_unwritable_files
    view = @model.active_view
    assert_raises(ArgumentError) { view.write_image(File.join(tmp_dir, 'x.png'), 0, 10) }
    assert_raises(ArgumentError) { view.write_image(File.join(tmp_dir, 'x.png'), 100_000, 10) }
    assert_raises(TypeError) { view.write_image(nil, 10, 10) }
    assert_equal false, view.write_image(File.join(tmp_dir, 'no', 'such', 'dir.png'), 10, 10)
  end
end

class HostObserverTest < Minitest::Test
  include StandinTestSupport

  # Records every callback it gets.
  class Recorder
    attr_reader :calls
    def initialize; @calls = []; end
    def respond_to_missing?(name, _private = false) = name.to_s.start_with?('on')
    def method_missing(name, *args)
      return super unless name.to_s.start_with?('on')
      @calls << [name, *args]
    end
  end

  def setup
    @model = StandinHost.open_model(SAMPLE)
    @r = Recorder.new
  end

  def names; @r.calls.map(&:first); end

  def test_model_observers_hear_saves_and_operations
    @model.add_observer(@r)
    @model.start_operation('Move')
    @model.commit_operation
    @model.save(File.join(tmp_dir, 'saved.json'))
    assert_equal %i[onTransactionStart onTransactionCommit onPreSaveModel onSaveModel], names
    assert(@r.calls.all? { |c| c[1].equal?(@model) })
  end

  def test_view_shadow_rendering_material_layer_and_tool_observers
    @model.active_view.add_observer(@r)
    @model.shadow_info.add_observer(@r)
    @model.rendering_options.add_observer(@r)
    @model.materials.add_observer(@r)
    @model.layers.add_observer(@r)
    @model.tools.add_observer(@r)
    @model.pages.show_frame_at(0.0)
    @model.shadow_info['DisplayShadows'] = true
    @model.rendering_options['DisplaySketchAxes'] = true
    @model.materials['Roof'].color = Sketchup::Color.new(10, 20, 30)
    @model.layers['Trees'].visible = false
    tool = StandinProbe::Tool.new
    @model.select_tool(tool)
    @model.select_tool(nil)
    assert_equal %i[onViewChanged onShadowInfoChanged onRenderingOptionsChanged onMaterialChange onLayerChanged
                    onActiveToolChanged onActiveToolChanged], names
    assert_equal [:activate, :deactivate], tool.events
    assert_equal 'SelectionTool', @r.calls.last[2]
    # Setting an option to its current value tells nobody.
    @model.shadow_info['DisplayShadows'] = true
    assert_equal 7, @r.calls.length
  end

  def test_app_observers_hear_new_open_activate_and_quit_order
    Sketchup.add_observer(@r)
    m = StandinHost.new_model
    o = StandinHost.open_model(SAMPLE)
    StandinHost.activate_model(m)
    assert_equal %i[onNewModel onActivateModel onOpenModel onActivateModel onActivateModel], names
    assert_same o, @r.calls[2][1]
    o.close
    refute o.valid?
    assert_same m, Sketchup.active_model
  ensure
    Sketchup.remove_observer(@r)
  end

  def test_menu_items_and_validation
    chosen = []
    menu = UI.menu('Extensions').add_submenu('Probe')
    id = menu.add_item('Apply') { chosen << :apply }
    menu.set_validation_proc(id) { MF_CHECKED }
    StandinHost.choose_menu_item('Extensions', 'Probe', 'Apply')
    assert_equal [:apply], chosen
    assert StandinHost.menu_item_checked?('Extensions', 'Probe', 'Apply')
  end
end

StandinTestSupport.run!
