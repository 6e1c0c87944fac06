#pragma once
// Type codes of the layers the engine itself treats specially (the codes are
// stored in project files and must not change).

namespace inkwave {
namespace layertype {

constexpr int kImageScene = 12;
constexpr int kImageSceneTransition = 13;
constexpr int kImageStyle = 14;
constexpr int kImageUmbrafold = 20;

}  // namespace layertype
}  // namespace inkwave
