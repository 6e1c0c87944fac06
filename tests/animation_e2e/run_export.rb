# Runs export.rb in the stand-in host with the extension and its test module,
# in a fresh home folder.
#   ruby run_export.rb <source dir> <build dir> <this test's build dir>
require 'fileutils'

source, build, here = ARGV.map { |a| File.expand_path(a) }
home = File.join(here, 'home')
FileUtils.rm_rf(home)
FileUtils.mkdir_p(home)
ENV['INKWAVE_SOURCE'] = source
ok = system('ruby', File.join(source, 'standin', 'bin', 'standin-host'), '--build', build, '--home', home,
            '--size', '320x240', '-x', File.join(here, 'extension', 'inkwave_animation_probe.so'),
            File.join(source, 'samples', 'house.json'),
            '--script', File.join(__dir__, 'export.rb'))
exit(ok ? 0 : 1)
