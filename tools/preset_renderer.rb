# Renders the sample model through a project (the bytes of an ".ikw" file) in
# the stand-in host with the Inkwave extension: the batch render the preset
# pictures, the contact sheet and the preset tests share.
require_relative 'model_project'

module PresetRenderer
  module_function

  # Opens a copy of the sample model that carries the project as its stored
  # project; the copy becomes the active model.
  def open_with_project(sample, project, work, name)
    Dir.mkdir(work) unless Dir.exist?(work)
    model = Sketchup::Model.new(sample)
    InkwaveModelProject.store(model, project)
    copy = File.join(work, "#{name}.json")
    model.save(copy)
    Sketchup.open_file(copy)
    Sketchup.active_model
  end

  # Shows a scene of the active model (nil keeps the model's own view).
  def show_scene(index)
    return if index.nil?
    pages = Sketchup.active_model.pages
    pages.selected_page = pages[index]
  end

  # Gives the viewport the proportions of width x height (the output keeps
  # the viewport's proportions) and lets the host settle.
  def fit_viewport(width, height, across: 800)
    size = [across, (across * height.to_f / width).round]
    return if StandinHost.viewport_size == size
    StandinHost.resize_viewport(*size)
    StandinHost.pump_until_idle(timeout: 60)
  end

  # Renders the active model through its stored project into picture (PNG)
  # at width x height; answers nil or the error the run reported.
  def render(picture, width, height, timeout: 180)
    File.delete(picture) if File.exist?(picture)
    result = nil
    callback = lambda do |progress, _data|
      result = progress if progress >= 1.0 || progress.negative?
      true
    end
    started = InkwaveEx.renderFrameStart(picture, { 'resolution' => [width, height] }, callback, nil)
    return "the render did not start (#{started.inspect})" unless started.zero?
    StandinHost.pump(timeout: timeout) { result }
    return "the render failed: #{StandinHost.status_history.last.inspect}" unless result >= 1.0
    return 'no picture written' unless File.exist?(picture)
    nil
  end

  # The host's own picture of the active view at width x height (no effects).
  def plain(picture, width, height)
    Sketchup.active_model.active_view.write_image(picture, width, height) ? nil : 'write_image failed'
  end
end
