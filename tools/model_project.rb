# Stores a project (the bytes of an ".ikw" file) in a host model the way the
# Inkwave extension keeps it: the attribute dictionary "Inkwave" with the
# zlib-compressed bytes packed three to an Integer.
require 'zlib'

module InkwaveModelProject
  module_function

  def store(model, bytes)
    compressed = Zlib::Deflate.deflate(bytes)
    dict = model.attribute_dictionary('Inkwave', true)
    dict['serialization_v'] = 2
    dict['buffer_size'] = bytes.bytesize
    dict['compressed_size'] = compressed.bytesize
    data = compressed.bytes
    dict['0'] = [data.length] + (0..data.length / 3).map do |j|
      a, b, c = data[3 * j, 3]
      (a || 0) + 256 * (b || 0) + 65_536 * (c || 0)
    end
  end
end
