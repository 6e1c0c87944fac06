# Argument errors of initAPI and renderFrameStart, and the functions that
# change nothing.
require ENV.fetch('INKWAVE_E2E_HELPER')

E2E.check(!InkwaveEx.respond_to?(:renderFrameStart), 'batch functions only after initAPI')
E2E.check_type_error('Expected string for client_name') { InkwaveEx.initAPI(nil, nil) }
E2E.check_type_error('Expected string for client_name') { InkwaveEx.initAPI(5, nil) }
E2E.check_type_error("client_name can't be empty") { InkwaveEx.initAPI('', nil) }
E2E.check_equal(true, InkwaveEx.initAPI('e2e', nil), 'initAPI')
E2E.check_equal([1, 0, 22], InkwaveEx.version, 'version')

out = File.join(E2E.home, 'never.png')
cb = ->(_p, _d) { true }
E2E.check_type_error('Expected string for filename') { InkwaveEx.renderFrameStart(nil, { 'resolution' => [8, 8] }, cb, nil) }
E2E.check_type_error('Expected string for filename') { InkwaveEx.renderFrameStart(:name, nil, cb, nil) }
E2E.check_type_error('resolution: Wrong numer of elements, expected 2') do
  InkwaveEx.renderFrameStart(out, { 'resolution' => [640] }, cb, nil)
end
E2E.check_type_error('resolution: Wrong type, expected int') do
  InkwaveEx.renderFrameStart(out, { 'resolution' => [640.0, 480] }, cb, nil)
end
E2E.check_type_error('resolution: Wrong type, expected array') do
  InkwaveEx.renderFrameStart(out, { 'resolution' => '640x480' }, cb, nil)
end
begin
  InkwaveEx.renderFrameStart(out, { resolution: [640, 480] }, cb, nil)
  raise 'check failed: a Symbol key is refused'
rescue TypeError
  nil
end
E2E.check_type_error('Expected hash for options') { InkwaveEx.renderFrameStart(out, [640, 480], cb, nil) }
E2E.check_equal(false, InkwaveEx.renderFrameStart(out, nil, cb, nil), 'nil options')
E2E.check_equal(false, InkwaveEx.renderFrameStart(out, { 'size' => [640, 480] }, cb, nil), 'no resolution')
E2E.check(Sketchup.active_model.tools.active_tool.nil?, 'nothing started')
E2E.check_equal(true, InkwaveEx.renderFramePause(nil), 'renderFramePause')
E2E.check_equal(true, InkwaveEx.renderFrameResume(nil), 'renderFrameResume')
E2E.check_equal(true, InkwaveEx.renderFrameStop(nil), 'renderFrameStop')
E2E.pause(1)
E2E.check(!File.exist?(out), 'no picture written')
