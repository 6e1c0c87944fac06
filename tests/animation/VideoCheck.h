#pragma once
// Looks at written videos from outside, with ffprobe and ffmpeg, so that the
// checks do not share a decoder path with the code under test.

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace inkwave_test {

inline std::string shellQuoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string commandOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// key=value lines of ffprobe for the first video stream and the container,
// frames counted by decoding.
inline std::map<std::string, std::string> probeVideo(const std::string& file)
{
    const std::string text = commandOutput(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,nb_read_frames,start_time,duration:format=format_name,duration "
        "-of default=nw=1 " + shellQuoted(file) + " 2>/dev/null");
    std::map<std::string, std::string> values;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(from, end - from);
        const size_t eq = line.find('=');
        // The stream's duration comes first; keep it apart from the container's.
        if (eq != std::string::npos) {
            std::string key = line.substr(0, eq);
            if (values.count(key)) key = "format_" + key;
            values[key] = line.substr(eq + 1);
        }
        from = end + 1;
    }
    return values;
}

// Every frame of the video decoded to packed RGB, in order.
inline std::vector<std::vector<unsigned char>> decodeFrames(const std::string& file, int width, int height)
{
    const std::string text = commandOutput("ffmpeg -v error -i " + shellQuoted(file) +
                                           " -vsync passthrough -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
    const size_t frameSize = size_t(width) * height * 3;
    std::vector<std::vector<unsigned char>> frames;
    for (size_t at = 0; at + frameSize <= text.size(); at += frameSize)
        frames.emplace_back(text.begin() + at, text.begin() + at + frameSize);
    return frames;
}

inline double psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size() || a.empty()) return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace inkwave_test
