# The host application module: the active model, the version, extensions,
# observers and the status bar.
module Sketchup
  class AppObserver; end
  class ModelObserver; end
  class EntitiesObserver; end
  class LayersObserver; end
  class MaterialsObserver; end
  class ShadowInfoObserver; end
  class RenderingOptionsObserver; end
  class ToolsObserver; end
  class ViewObserver; end
  class PagesObserver; end
  class SelectionObserver; end

  # The host's list of extensions, looked up by name.
  class ExtensionsManager
    include NamedList

    def initialize; @list = []; end
    def keys; @list.map(&:name); end
    def add(ext); @list.delete_if { |e| e.name == ext.name } << ext; end
  end

  @observers = []
  @extensions = ExtensionsManager.new
  @status_text = ''

  class << self
    include Observable
    attr_reader :status_text

    def active_model; StandinHost.active_model; end
    def version; StandinHost.config[:version].dup; end

    def version_number
      major, minor, build = version.split(/[^0-9]+/).map(&:to_i)
      (major || 0) * 100_000_000 + (minor || 0) * 1_000_000 + (build || 0)
    end

    def is_pro?; StandinHost.config[:pro]; end
    def os_language; StandinHost.config[:language].dup; end
    def platform; :platform_osx; end
    def extensions; @extensions; end

    def status_text=(text)
      @status_text = text.to_s
      StandinHost.status_history << @status_text
      warn "[status] #{@status_text}" if StandinHost.config[:verbose]
    end

    def set_status_text(text, _where = nil); self.status_text = text; end

    # Registered extensions are loaded at once when asked.
    def register_extension(extension, load = true)
      @extensions.add(extension)
      extension.check if load
      true
    end

    # The host's resource folder of the language; its grandparent holds
    # the folder Styles.
    def get_resource_path(name = '')
      base = File.join(StandinHost.resources_folder, 'Resources', os_language)
      name.to_s.empty? ? base : File.join(base, name.to_s)
    end

    def find_support_file(name, folder = '')
      path = File.join(StandinHost.resources_folder, folder.to_s, name.to_s)
      File.exist?(path) ? path : nil
    end

    def temp_dir; Dir.tmpdir; end
    def open_file(path); StandinHost.open_model(path); true; end
    def file_new; StandinHost.new_model; self; end
    def quit; StandinHost.quit; nil; end
    def send_action(_action); true; end
    def require(path); Kernel.require(path); end
    def undo; true; end
  end
end

# An extension as the host lists it: a name and a loader file.
class SketchupExtension
  attr_accessor :name, :description, :version, :creator, :copyright
  attr_reader :path

  def initialize(name, path)
    @name = name.to_s
    @path = path.to_s
    @loaded = false
  end

  def check
    return true if @loaded
    Kernel.require(@path) unless @path.empty?
    @loaded = true
  end

  def loaded?; @loaded; end
  def load_on_start?; @loaded; end
end
