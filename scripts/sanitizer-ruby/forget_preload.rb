# Loaded first by the sanitizer `ruby` wrapper: the runtime is in this process
# now, so the programs it starts (sanitized test programs with their own
# runtime, ffmpeg, convert) run without it and with the caller's settings.
%w[ASAN_OPTIONS LD_PRELOAD].each do |name|
  outer = ENV.delete("INKWAVE_OUTER_#{name}")
  if outer.nil? || outer.empty?
    ENV.delete(name)
  else
    ENV[name] = outer
  end
end
