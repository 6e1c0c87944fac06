# applyEffect toggles the Inkwave tool; the first draw only announces the run,
# the following ticks run it, and the picture drawn over the view differs
# from the plain view.
require ENV.fetch('INKWAVE_E2E_HELPER')

dir = E2E.home
plain = File.join(dir, 'plain.png')
StandinHost.screenshot(plain)
model = Sketchup.active_model
E2E.check(model.tools.active_tool.nil?, 'no tool at the start')

StandinHost.status_history.clear
E2E.check_equal(true, InkwaveEx.applyEffect, 'applyEffect')
E2E.check(!model.tools.active_tool.nil?, 'applyEffect selects the tool')

StandinHost.redraw
E2E.check_equal(['Processing: 0%'], StandinHost.status_history, 'first draw announces the run only')
E2E.pump_until { StandinHost.status_history.include?('Done') }
E2E.check(StandinHost.status_history.index('Done') > 0, 'Done follows the announcement')

effect = File.join(dir, 'effect.png')
StandinNative.gl_error
viewport = StandinNative.gl_viewport
StandinHost.redraw
E2E.check_equal(0, StandinNative.gl_error, 'no OpenGL error left by the draw')
E2E.check_equal(viewport, StandinNative.gl_viewport, 'viewport unchanged')
StandinHost.screenshot(effect)
E2E.check(File.binread(plain) != File.binread(effect), 'the processed picture differs from the plain view')

E2E.check_equal(true, InkwaveEx.applyEffect, 'applyEffect again')
E2E.check(model.tools.active_tool.nil?, 'a second applyEffect drops the tool')
