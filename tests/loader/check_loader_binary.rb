# The loader DLL as Windows and the host's Ruby see it, read with MinGW's
# objdump: a 64-bit DLL, one export (the Ruby entry point), and imports from
# system DLLs only (the C++ runtime is linked in).
#   ruby check_loader_binary.rb OBJDUMP LOADER
objdump, loader = ARGV
dump = IO.popen([objdump, "-p", loader], &:read)
abort "objdump failed on #{loader}" unless $?.success?

failures = []
failures << "not a 64-bit PE file" unless dump =~ /file format pei-x86-64/ && dump =~ /^Magic\s+020b\s+\(PE32\+\)/
characteristics = dump[/^Characteristics\s+0x(\h+)/, 1].to_i(16)
failures << "not a DLL" if characteristics & 0x2000 == 0

exports = dump[/\[Ordinal\/Name Pointer\] Table\n(.*?)(?:\n\n|\z)/m, 1].to_s.scan(/\]\s+(\S+)/).flatten
failures << "exports #{exports.inspect}" unless exports == ["Init_InkwaveExLoader_2014_win_x64_1_0_22"]

imports = Hash.new { |h, k| h[k] = [] }
dll = nil
dump.each_line do |line|
  if line =~ /^\s*DLL Name: (\S+)/
    dll = Regexp.last_match(1).downcase
  elsif line.strip.empty?
    dll = nil
  elsif dll && line =~ /^\s*\h+\s+\d+\s+(\w+)\s*$/
    imports[dll] << Regexp.last_match(1)
  end
end
system_dlls = %w[kernel32.dll user32.dll shlwapi.dll msvcrt.dll]
extra = imports.keys - system_dlls
failures << "imports from non-system DLLs #{extra.inspect}" unless extra.empty?
{ "kernel32.dll" => %w[GetModuleHandleExA GetModuleFileNameW GetDllDirectoryW SetDllDirectoryW LoadLibraryW
                       GetProcAddress GetModuleHandleW GetLastError MultiByteToWideChar WideCharToMultiByte],
  "shlwapi.dll" => %w[PathRemoveFileSpecW],
  "user32.dll" => %w[MessageBoxW] }.each do |name, functions|
  missing = functions - imports[name]
  failures << "#{name} lacks #{missing.inspect}" unless missing.empty?
end

if failures.empty?
  puts "#{File.basename(loader)}: 64-bit DLL, exports #{exports.join(', ')}, imports #{imports.keys.sort.join(', ')}"
else
  abort failures.map { |f| "FAIL: #{f}" }.join("\n")
end
