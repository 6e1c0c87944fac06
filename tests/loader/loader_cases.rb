# encoding: utf-8
# Runs the Windows loader for real under Wine: one case of the table at a time,
# each in a folder of its own laid out as an installation would be (the
# loader, maybe an extension library, maybe its "x64" dependency folder), with
# the test host program in the part of the host's Ruby. Needs an X display
# (the message boxes are real windows).
#
#   ruby loader_cases.rb prefix   create the Wine prefix of this build (once), start Wine
#   ruby loader_cases.rb CASE     run one case and compare its report
#   ruby loader_cases.rb stop     end the prefix's Wine server
#   ruby loader_cases.rb list     the case names (":screen" when it shows message boxes)
#
# Environment: INKWAVE_WINDOWS_DIR (the cross build), INKWAVE_LOADER_TESTS (a
# work folder in the build), WINE64 and WINESERVER (Wine's programs).
require "fileutils"
require "json"

LOADER = "InkwaveExLoader_2014_win_x64_1_0_22.so"
LIBRARY = "InkwaveEx_2014_win_x64_1_0_22.so"
DEPENDENCY = "InkwaveStandinDependency.dll"
INIT_FAILED = "Failed to init extension, please make sure you have the latest version installed."

def not_loaded(code, path)
  "Failed to load the extension, dll not loaded(#{code}): #{path}"
end

def not_found(name)
  "Failed to load the extension, dll not found: #{name}\nPlease make sure you have the latest Windows updates installed"
end

# Folders longer than the 260 characters of a plain Windows path (each
# component within the 255 bytes a Linux file name may have).
LONG_FOLDER = (["long"] + %w[a b c].map { |c| c * 120 }).join("/")
LONG_SEARCH_FOLDER = "C:\\" + (1..15).map { |i| "search folder #{i} ".ljust(100, "s") }.join("\\")

# library: which stand-in is installed as the extension library (nil: none);
# dependency: whether its "x64" folder holds its dependency; before: the DLL
# search folder the host had set (nil: none); failure_data: the stand-in
# failure record (nil: Wine's ntdll, which has none); messages: the texts
# expected, given the case's Windows folder; entry_calls: how often the
# extension's entry point ran (nil: the stand-in with the entry never loaded).
CASES = {
  "entry_runs" => {
    library: :with_entry, dependency: true, before: "C:\\previous folder",
    messages: ->(_) { [] }, entry_calls: 1 },
  "entry_runs_without_search_folder" => {
    library: :with_entry, dependency: true,
    messages: ->(_) { [] }, entry_calls: 1 },
  "entry_point_missing" => {
    library: :without_entry, before: "C:\\previous folder",
    messages: ->(_) { [INIT_FAILED] } },
  "library_missing" => {
    failure_data: "status:0:",
    messages: ->(folder) { [not_loaded(126, "#{folder}/#{LIBRARY}")] } },
  "dependency_missing" => {
    library: :with_entry, dependency: false, failure_data: "status:C0000135:#{DEPENDENCY}",
    messages: ->(_) { [not_found(DEPENDENCY)] } },
  "failure_data_absent" => {
    before: "C:\\previous folder",
    messages: ->(_) { [] } },
  "failure_record_null" => {
    failure_data: "null",
    messages: ->(folder) { [not_loaded(126, "#{folder}/#{LIBRARY}")] } },
  "entry_point_throws" => {
    library: :with_entry, dependency: true, before: "C:\\previous folder", env: { "INKWAVE_STANDIN_THROW" => "1" },
    messages: ->(_) { [] }, entry_calls: 1 },
  "non_ascii_folder" => {
    folder: "Prüfung ✓ 日本語 Ωmega", library: :with_entry, dependency: true,
    messages: ->(_) { [] }, entry_calls: 1 },
  "long_folder" => {
    folder: LONG_FOLDER, library: :with_entry, dependency: true, before: "C:\\previous folder",
    messages: ->(_) { [] }, entry_calls: 1 },
  "long_folder_library_missing" => {
    folder: LONG_FOLDER, failure_data: "status:0:",
    messages: ->(folder) { [not_loaded(126, "#{folder}/#{LIBRARY}")] } },
  "long_search_folder_restored" => {
    library: :with_entry, dependency: true, before: LONG_SEARCH_FOLDER,
    messages: ->(_) { [] }, entry_calls: 1 },
}.freeze

def windows_build = ENV.fetch("INKWAVE_WINDOWS_DIR")
def work = ENV.fetch("INKWAVE_LOADER_TESTS")
def prefix = File.join(work, "wineprefix")

def wine_env(extra = {})
  { "WINEPREFIX" => prefix, "WINEDEBUG" => "-all", "WINEARCH" => "win64",
    # No Mono or Gecko install prompts in a fresh prefix.
    "WINEDLLOVERRIDES" => "mscoree,mshtml=",
    # Unix file names and arguments in UTF-8.
    "LC_ALL" => "C.UTF-8" }.merge(extra)
end

# Wine shows the Linux root as drive Z:.
def windows_path(path)
  "Z:" + File.expand_path(path).tr("/", "\\")
end

def fail_case(text)
  warn "FAIL: #{text}"
  exit 1
end

def expect_equal(what, expected, actual)
  fail_case("#{what}\n  expected: #{expected.inspect}\n  actual:   #{actual.inspect}") unless expected == actual
end

QUIET = { out: File::NULL, err: File::NULL }.freeze

def stop_server
  system(wine_env, ENV.fetch("WINESERVER"), "-k", **QUIET)
end

# Starts a Wine server for the prefix that stays until `stop` (or half a
# minute without a case, should `stop` never come), so that the cases do not
# each pay for starting Wine's own processes, and makes the prefix when there
# is none yet. A server left by an earlier run (on another display) goes first.
def start_prefix
  stop_server
  FileUtils.mkdir_p(prefix)
  system(wine_env, ENV.fetch("WINESERVER"), "--persistent=30", **QUIET) or fail_case("the Wine server did not start")
  wine = ENV.fetch("WINE64")
  if File.exist?(File.join(prefix, "system.reg"))
    system(wine_env, wine, "wineboot", **QUIET) or fail_case("Wine did not start in #{prefix}")
    return
  end
  system(wine_env, wine, "wineboot", "--init", **QUIET) or fail_case("wineboot could not create the prefix #{prefix}")
  # Without a window manager, hiding a managed window waits two seconds for
  # a state change that never comes: let Wine place its windows itself.
  system(wine_env, wine, "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f",
         **QUIET) or fail_case("could not set up the prefix #{prefix}")
end

def lay_out(folder, spec)
  FileUtils.rm_rf(File.join(work, "cases", spec[:name]))
  FileUtils.mkdir_p(folder)
  FileUtils.cp(File.join(windows_build, "loader", LOADER), folder)
  if spec[:library]
    FileUtils.cp(File.join(windows_build, "standin", spec[:library].to_s.tr("_", "-"), LIBRARY), folder)
  end
  return unless spec[:dependency]
  FileUtils.mkdir_p(File.join(folder, "x64"))
  FileUtils.cp(File.join(windows_build, "standin", "x64", DEPENDENCY), File.join(folder, "x64"))
end

def run_case(name)
  spec = CASES.fetch(name) { fail_case("no case #{name}") }.merge(name: name)
  fail_case("needs an X display (run under xvfb-run)") if ENV["DISPLAY"].to_s.empty?
  folder = File.join(work, "cases", name, spec[:folder] || "extension")
  lay_out(folder, spec)
  case_folder = File.join(work, "cases", name)
  report = File.join(case_folder, "report.json")
  args = ["--report", windows_path(report), "--pictures", windows_path(case_folder)]
  args += ["--search-folder", spec[:before]] if spec[:before]
  args += ["--failure-data", spec[:failure_data]] if spec[:failure_data]
  args << windows_path(File.join(folder, LOADER))
  host = File.join(windows_build, "standin", "loader-host.exe")
  run_host(wine_env(spec[:env] || {}), [ENV.fetch("WINE64"), host, *args], case_folder)
  report = JSON.parse(File.read(report, encoding: "UTF-8"))
  check(spec, windows_path(folder), report)
  check_pictures(case_folder, report["messages"].size)
  puts "#{name}: ok"
end

def check(spec, folder, report)
  if spec[:folder]
    fail_case("folder #{folder} is not longer than 260") if spec[:folder] == LONG_FOLDER && folder.size <= 260
  end
  before = spec[:before] || ""
  expect_equal("search folder before", before, report["search_folder_before"])
  # Set to the dependency folder, then back to exactly what it was: the
  # empty text when nothing was set, never null (the system's default order).
  expect_equal("search folders set", ["#{folder}/x64", before], report["search_folder_calls"])
  expect_equal("search folder after", before, report["search_folder_after"])
  messages = report["messages"]
  expect_equal("message texts", spec[:messages].call(folder), messages.map { |m| m["text"] })
  messages.each do |m|
    expect_equal("message caption", "Error", m["caption"])
    expect_equal("message buttons", ["OK"], m["buttons"])
    expect_equal("message owner", false, m["has_owner"])
  end
  return unless spec[:entry_calls]
  expect_equal("entry point calls", spec[:entry_calls], report["entry_calls"])
  expect_equal("search folder while the extension started", "#{folder}/x64", report["entry_search_folder"])
end

# Runs the test host; meanwhile takes a picture of each message box it asks
# for ("message-N.rect": where the box is on the X screen) as message-N.png.
def run_host(env, command, case_folder)
  host = Process.spawn(env, *command)
  loop do
    done = Process.wait(host, Process::WNOHANG)
    Dir[File.join(case_folder, "message-*.rect")].each do |rect|
      left, top, width, height = File.read(rect).split.map(&:to_i)
      picture = rect.sub(/\.rect\z/, ".png")
      system("import", "-window", "root", "-crop", "#{width}x#{height}+#{left}+#{top}", "+repage",
             "#{picture}.part.png") && File.rename("#{picture}.part.png", picture)
      File.delete(rect)
    end
    break if done
    sleep 0.02
  end
  fail_case("the test host failed") unless $?.success?
end

def check_pictures(case_folder, count)
  missing = (1..count).map { |i| File.join(case_folder, "message-#{i}.png") }.reject { |p| File.exist?(p) }
  fail_case("no pictures #{missing.inspect}") unless missing.empty?
end

case ARGV[0]
when "prefix" then start_prefix
when "stop" then stop_server
# Cases that show message boxes are marked: their pictures must not catch
# another case's box on the shared screen.
when "list" then CASES.each { |name, spec| puts spec[:messages].call("").empty? ? name : "#{name}:screen" }
when nil then fail_case("usage: loader_cases.rb prefix|stop|list|CASE")
else run_case(ARGV[0])
end
