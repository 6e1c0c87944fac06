# A scene layer makes the host show another scene during the run and the
# user's scene comes back afterwards.
require ENV.fetch('INKWAVE_E2E_HELPER')

model = E2E.open_sample_with_project('scene.ikw')
pages = model.pages
pages.selected_page = pages[0]
user_scene = pages.selected_page.name
InkwaveEx.initAPI('e2e', nil)
out = File.join(E2E.home, 'scene.png')
seen = []
done = false
callback = lambda do |progress, _data|
  done = true if progress >= 1.0 || progress.negative?
  true
end
E2E.check_equal(0, InkwaveEx.renderFrameStart(out, { 'resolution' => [320, 240] }, callback, nil), 'start')
E2E.pump_until do
  seen << pages.selected_page&.name
  done
end
E2E.check(seen.include?(pages[2].name), "the host showed the layer's scene: #{seen.uniq.inspect}")
E2E.check_equal(user_scene, pages.selected_page.name, "the user's scene is back")
E2E.check_equal([320, 240], E2E.png_size(out), 'picture written')

# The same stack run interactively through the effect's tool.
StandinHost.status_history.clear
InkwaveEx.applyEffect
InkwaveEx.applyEffect
seen.clear
E2E.pump_until do
  seen << pages.selected_page&.name
  StandinHost.status_history.include?('Done')
end
E2E.check(seen.include?(pages[2].name), "the interactive run showed the layer's scene: #{seen.uniq.inspect}")
E2E.pump_until(60) { pages.selected_page.name == user_scene }
E2E.check(StandinHost.status_history.any? { |s| s =~ /\AProcessing: [1-9]/ }, 'progress between 0 and 100')
