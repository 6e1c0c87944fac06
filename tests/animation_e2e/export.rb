# The sample model's three scenes exported through "Pencil 1" to a .mov and
# to a PNG sequence by the real tool timer, processor and writer; then runs
# cancelled by the Cancel callback and by leaving the tool.
require 'fileutils'
SOURCE = ENV.fetch('INKWAVE_SOURCE')
require File.join(SOURCE, 'tools', 'model_project')
require File.join(SOURCE, 'tests', 'animation_e2e', 'media_check')

def check(condition, message)
  raise "check failed: #{message}" unless condition
  puts "ok   #{message} (#{(Process.clock_gettime(Process::CLOCK_MONOTONIC) - START).round(1)} s)"
end

START = Process.clock_gettime(Process::CLOCK_MONOTONIC)
home = ENV.fetch('HOME')
out = File.join(home, 'out')
FileUtils.mkdir_p(out)

# The sample with "Pencil 1" as its project and short scene times (exact in
# binary), so that a run has a few dozen frames.
DELAY = 0.125
TRANSITION = 0.25
model = Sketchup::Model.new(File.join(SOURCE, 'samples', 'house.json'))
InkwaveModelProject.store(model, File.binread(File.join(SOURCE, 'resources', 'presets', 'Pencil 1.ikw')))
model.pages.each do |page|
  page.delay_time = DELAY
  page.transition_time = TRANSITION
end
path = File.join(home, 'house-pencil.json')
model.save(path)
Sketchup.open_file(path)
model = Sketchup.active_model
check(model.pages.count == 3, 'three scenes')

InkwaveEx.applyEffect
StandinHost.pump(timeout: 150) { StandinHost.status_history.include?('Done') }

# Frame count by the renderer's formula, in single precision.
def f32(x) = [x].pack('f').unpack1('f')
FPS = 25
end_time = f32(2 * (DELAY + TRANSITION) + DELAY)
LAST = f32(end_time / f32(1.0 / FPS)).to_i
FRAMES = LAST + 1
puts "expecting #{FRAMES} frames"

def export(file, bitrate, width: 320, height: 240)
  InkwaveAnimationProbe.render({ 'animation_start_scene' => 0, 'animation_end_scene' => 2,
                                 'animation_frame_rate' => FPS, 'animation_bitrate' => bitrate,
                                 'animation_file_name' => file }, width, height)
end

def wait_idle
  StandinHost.pump(timeout: 150) { InkwaveAnimationProbe.state.zero? }
end

# Frames that differ clearly from the one before (more than the codec's loss):
# the camera moves in the transitions and holds in the delays.
def moving_frames(frames)
  frames.each_cons(2).count { |a, b| MediaCheck.psnr(a, b) < 35 }
end

# -- video --------------------------------------------------------------
mov = File.join(out, 'walk.mov')
StandinHost.opened_urls.clear
check(export(mov, 2), 'render accepted')
check(InkwaveAnimationProbe.state == 1, 'the run starts by showing its first frame')
check(InkwaveAnimationProbe.progress_shown?, 'the progress window shows')
wait_idle
check(!InkwaveAnimationProbe.progress_shown?, 'the progress window hides at the end')
probe = MediaCheck.probe(mov)
check(probe['codec_name'] == 'mpeg4' && probe['width'] == '320' && probe['height'] == '240',
      "QuickTime with MPEG-4 at 320x240: #{probe.inspect}")
check(probe['nb_read_frames'] == FRAMES.to_s, "#{FRAMES} frames in the video (#{probe['nb_read_frames']})")
check((probe['duration'].to_f - FRAMES.to_f / FPS).abs < 0.5 / FPS, "length #{probe['duration']}")
video = MediaCheck.frames(mov, 320, 240)
check(video.size == FRAMES, 'every frame decodes')
moving = moving_frames(video)
check(moving >= FRAMES / 3 && MediaCheck.psnr(video.first, video.last) < 20, "the camera moves (#{moving} changes)")
check(StandinHost.opened_urls == ["file://#{out}/"], "the output folder is shown: #{StandinHost.opened_urls.inspect}")

# -- PNG sequence ("Uncompressed") ----------------------------------------
seq = File.join(out, 'walk2.mov')
check(export(seq, 5), 'render of a sequence accepted')
wait_idle
check(!File.exist?(seq), 'no video for a sequence')
files = Dir.children("#{seq}_images").sort
check(files == (0...FRAMES).map { |i| format('image%06d.png', i) }, "#{FRAMES} numbered pictures: #{files.first}..#{files.last}")
check(files.all? { |f| MediaCheck.png_size(File.join("#{seq}_images", f)) == [320, 240] }, 'every picture is 320x240')
pictures = MediaCheck.frames(File.join("#{seq}_images", 'image%06d.png'), 320, 240)
check(pictures.size == FRAMES, 'every picture reads')
still = pictures.each_cons(2).count { |a, b| a == b }
check(still.positive? && still < FRAMES / 2, "the pictures hold during the delays only (#{still} repeats)")
check(moving_frames(pictures) == moving, "the pictures change where the video changes (#{moving_frames(pictures)})")
worst = [0, FRAMES / 2, FRAMES - 1].map { |i| MediaCheck.psnr(pictures[i], video[i]) }.min
check(worst > 25, "each picture is the video's frame (worst PSNR #{worst.round(1)} dB)")
# The last picture is what the tool draws over the view at the end, the right
# way up.
shot = File.join(out, 'view.png')
StandinHost.redraw
StandinHost.screenshot(shot)
view = MediaCheck.frames(shot, 320, 240).first
flipped = (0...240).map { |row| pictures.last.byteslice((239 - row) * 960, 960) }.join
upright = MediaCheck.psnr(view, pictures.last)
check(upright > 30 && upright > MediaCheck.psnr(view, flipped) + 10,
      "the last picture is the view's picture, top row first (#{upright.round(1)} dB)")

# -- an odd size is made even ------------------------------------------------
# (the warning is a modal message box; it is covered by the window tests)

# -- Cancel midway -------------------------------------------------------------
cancelled = File.join(out, 'cancelled.mov')
export(cancelled, 2)
StandinHost.pump(timeout: 150) { InkwaveAnimationProbe.frame_index >= 4 }
InkwaveAnimationProbe.stop
check(!InkwaveAnimationProbe.progress_shown?, 'Cancel hides the window at once')
written = MediaCheck.probe(cancelled)['nb_read_frames'].to_i
check(written >= 3 && written < FRAMES, "the cancelled video plays with the #{written} frames written")
wait_idle

# -- leaving the tool midway ---------------------------------------------------
left = File.join(out, 'left.mov')
export(left, 2)
StandinHost.pump(timeout: 150) { InkwaveAnimationProbe.frame_index >= 4 }
model.select_tool(nil)
written = MediaCheck.probe(left)['nb_read_frames'].to_i
check(written >= 3 && written < FRAMES, "leaving the tool finishes the video (#{written} frames)")
check(InkwaveAnimationProbe.state == 5, 'the renderer waits to return to idle')
InkwaveEx.applyEffect
wait_idle
check(InkwaveAnimationProbe.state.zero?, 'back to idle on the next tick')
