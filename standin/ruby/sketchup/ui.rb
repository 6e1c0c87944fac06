# The host's user interface module: timers on the main-thread run loop,
# menus, message boxes.
MB_OK = 0
MB_OKCANCEL = 1
MB_ABORTRETRYIGNORE = 2
MB_YESNOCANCEL = 3
MB_YESNO = 4
MB_RETRYCANCEL = 5
MB_MULTILINE = 16
IDOK = 1
IDCANCEL = 2
IDABORT = 3
IDRETRY = 4
IDIGNORE = 5
IDYES = 6
IDNO = 7
MF_ENABLED = 0
MF_GRAYED = 1
MF_DISABLED = 2
MF_CHECKED = 8
MF_UNCHECKED = 0

module UI
  # One menu of the host; items keep their blocks so that tests can choose
  # them (StandinHost.choose_menu_item).
  class Menu
    Item = Struct.new(:id, :name, :block, :validation, :submenu)
    attr_reader :name, :items

    @@next_id = 100

    def initialize(name)
      @name = name
      @items = []
    end

    def add_item(name, _position = nil, &block)
      name = name.respond_to?(:menu_text) ? name.menu_text : name.to_s
      cmd = name.respond_to?(:proc) ? name.proc : nil
      item = Item.new(@@next_id += 1, name, block || cmd)
      @items << item
      item.id
    end

    def add_submenu(name, _position = nil)
      item = Item.new(@@next_id += 1, name.to_s, nil, nil, Menu.new(name.to_s))
      @items << item
      item.submenu
    end

    def add_separator; @items << Item.new(@@next_id += 1, '-'); true; end

    def set_validation_proc(id, &block)
      item = @items.find { |i| i.id == id }
      return false unless item
      item.validation = block
      true
    end

    def item(name); @items.find { |i| i.name == name }; end
  end

  class Command
    attr_accessor :menu_text, :tooltip, :status_bar_text, :small_icon, :large_icon

    def initialize(text, &block)
      @menu_text = text
      @block = block
    end

    def proc; @block; end
    def set_validation_proc(&_block); self; end
  end

  class Toolbar
    def initialize(name); @name = name; end
    def add_item(_cmd); self; end
    def show; true; end
    def hide; true; end
    def visible?; false; end
  end

  @menus = {}
  @messages = []

  class << self
    attr_reader :messages

    def menu(name = 'Extensions')
      name = 'Extensions' if name == 'Plugins'
      @menus[name] ||= Menu.new(name)
    end

    def start_timer(seconds, repeat = false, &block)
      raise ArgumentError, 'start_timer needs a block' unless block
      StandinHost.run_loop.start_timer(Float(seconds), repeat ? true : false, block)
    end

    def stop_timer(id)
      StandinHost.run_loop.stop_timer(id)
      nil
    end

    # Message boxes do not wait for anybody: the text goes to stderr and the
    # answer is StandinHost.messagebox_answer (IDOK unless a test sets it).
    def messagebox(text, type = MB_OK, _title = nil)
      @messages << text.to_s
      warn "[messagebox] #{text}"
      StandinHost.messagebox_answer || (type == MB_YESNO ? IDYES : IDOK)
    end

    def beep; nil; end
    def openURL(url); StandinHost.opened_urls << url.to_s; true; end
    def add_context_menu_handler(&_block); true; end
    def refresh_inspectors; nil; end
  end
end
