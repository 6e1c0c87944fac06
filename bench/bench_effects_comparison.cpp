// The layers' speed targets in one run on one full-HD picture: the per-pixel
// layers beside the plain read-and-write pass, the blur and paint layers
// beside what a user would pick instead (OpenCV's GaussianBlur at the same
// kernel and sigma, OpenCV's xphoto::oilPainting and ImageMagick's oil paint
// at the same window), and bloom and depth of field at their defaults.

#include <benchmark/benchmark.h>

#include <string>

#include "EffectsBenchSupport.h"
#include "engine/LayerStack.h"
#include "foundation/ParameterMap.h"

#ifdef INKWAVE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/xphoto.hpp>
#endif
#ifdef INKWAVE_BENCH_MAGICK
#include <Magick++.h>
#endif

using namespace inkwave;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Our layer with the given settings.
void layerBench(benchmark::State& state, int type, float size, float weight, int threads, const char* sizeKey,
                const char* weightKey)
{
    LayerStack stack;
    std::shared_ptr<Layer> layer = stack.createLayer(type, 1);
    if (sizeKey) nk::set_param(sizeKey, layer->m_parameters, size);
    if (weightKey) nk::set_param(weightKey, layer->m_parameters, weight);
    effectsbench::runLayer(state, *layer, kWidth, kHeight, threads);
}

// A layer at its descriptor defaults.
void defaultBench(benchmark::State& state, int type, int threads)
{
    layerBench(state, type, 0, 0, threads, nullptr, nullptr);
}

#ifdef INKWAVE_BENCH_OPENCV
cv::Mat pictureMat()
{
    auto image = effectsbench::makePicture(kWidth, kHeight);
    return cv::Mat(kHeight, kWidth, CV_8UC3, image->m_pData).clone();
}

// fresh: each call starts, as the layers do, after an untimed copy of the
// picture (threads that went idle meanwhile wake for the call).
void openCvGaussian(benchmark::State& state, int kernel, double sigma, int threads, bool fresh = false)
{
    cv::setNumThreads(threads);
    const cv::Mat picture = pictureMat();
    cv::Mat src = picture.clone();
    cv::Mat dst;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            picture.copyTo(src);
            state.ResumeTiming();
        }
        cv::GaussianBlur(src, dst, cv::Size(kernel, kernel), sigma, sigma, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(dst.data);
    }
}

void openCvOilPainting(benchmark::State& state, int size, int dynRatio, int threads)
{
    cv::setNumThreads(threads);
    const cv::Mat src = pictureMat();
    cv::Mat dst;
    for (auto _ : state) {
        cv::xphoto::oilPainting(src, dst, size, dynRatio);
        benchmark::DoNotOptimize(dst.data);
    }
}
#endif

#ifdef INKWAVE_BENCH_MAGICK
void magickPaint(benchmark::State& state, double radius, int threads)
{
    Magick::ResourceLimits::thread(static_cast<Magick::MagickSizeType>(threads));
    auto image = effectsbench::makePicture(kWidth, kHeight);
    const Magick::Image source(kWidth, kHeight, "RGB", Magick::CharPixel, image->m_pData);
    for (auto _ : state) {
        state.PauseTiming();
        Magick::Image work(source);
        work.modifyImage();
        state.ResumeTiming();
        work.oilPaint(radius);
        benchmark::DoNotOptimize(work.columns());
    }
}
#endif

void registerAll()
{
    const int all = effectsbench::allThreads();
    for (int threads : {1, all}) {
        const std::string t = "/threads:" + std::to_string(threads);
        auto reg = [&](const std::string& name, auto fn) {
            benchmark::RegisterBenchmark((name + t).c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime();
        };
        reg("PlainPass/1920x1080", [=](benchmark::State& s) { effectsbench::runPlainPass(s, kWidth, kHeight, threads); });
        const std::pair<const char*, int> perPixel[] = {{"HSV", 1},    {"BrightnessContrast", 2},
                                                        {"GammaExposure", 3}, {"ColorTemperatureTint", 21},
                                                        {"Vignette", 8}, {"Fog", 10}};
        for (const auto& layer : perPixel) {
            const int type = layer.second;
            reg(std::string(layer.first) + "/default", [=](benchmark::State& s) { defaultBench(s, type, threads); });
        }
        reg("Bloom/default", [=](benchmark::State& s) { defaultBench(s, 7, threads); });
        reg("DOF/default", [=](benchmark::State& s) { defaultBench(s, 4, threads); });
        // Blur at its defaults: "size" 3 is 6 pixels on 1920, a 7 x 7 kernel, sigma 3.
        reg("Blur/default/7x7/sigma3", [=](benchmark::State& s) { layerBench(s, 5, 3.0f, 3.0f, threads, "size", "weight"); });
        // Blur at its largest: "size" 60 is 115 pixels, a 115 x 115 kernel, sigma 10.
        reg("Blur/largest/115x115/sigma10",
            [=](benchmark::State& s) { layerBench(s, 5, 60.0f, 10.0f, threads, "size", "weight"); });
        // Paint at its defaults: "radius" 3 is 6 pixels, a 13 x 13 window, 21 levels.
        reg("Paint/default/13x13", [=](benchmark::State& s) { layerBench(s, 9, 3.0f, 20.0f, threads, "radius", nullptr); });
#ifdef INKWAVE_BENCH_OPENCV
        reg("OpenCV/GaussianBlur/7x7/sigma3", [=](benchmark::State& s) { openCvGaussian(s, 7, 3.0, threads); });
        reg("OpenCV/GaussianBlur/7x7/sigma3/fresh",
            [=](benchmark::State& s) { openCvGaussian(s, 7, 3.0, threads, true); });
        reg("OpenCV/GaussianBlur/115x115/sigma10", [=](benchmark::State& s) { openCvGaussian(s, 115, 10.0, threads); });
        reg("OpenCV/GaussianBlur/13x13/sigma2", [=](benchmark::State& s) { openCvGaussian(s, 13, 2.0, threads); });
        reg("OpenCV/GaussianBlur/31x31/sigma5", [=](benchmark::State& s) { openCvGaussian(s, 31, 5.0, threads); });
        reg("OpenCV/GaussianBlur/121x121/sigma20", [=](benchmark::State& s) { openCvGaussian(s, 121, 20.0, threads); });
        // oilPainting's window is 2 x size + 1; 256 / 20 levels like intensity 20.
        reg("OpenCV/oilPainting/13x13", [=](benchmark::State& s) { openCvOilPainting(s, 6, 13, threads); });
        reg("OpenCV/oilPainting/11x11", [=](benchmark::State& s) { openCvOilPainting(s, 5, 13, threads); });
#endif
#ifdef INKWAVE_BENCH_MAGICK
        reg("ImageMagick/paint/radius6", [=](benchmark::State& s) { magickPaint(s, 6.0, threads); });
        reg("ImageMagick/paint/radius3", [=](benchmark::State& s) { magickPaint(s, 3.0, threads); });
#endif
    }
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef INKWAVE_BENCH_MAGICK
    Magick::InitializeMagick(*argv);
#endif
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
