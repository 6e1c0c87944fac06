// Test program of the image layers: starts the picture loaders before the
// tests run. The scene, style and ambient-occlusion layers meet the host
// through a test view.

#include <gtest/gtest.h>

#include "support/TestProgramStart.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    inkwave_test::startPictureLoaders();
    return RUN_ALL_TESTS();
}
