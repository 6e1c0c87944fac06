// The animation tests that need no display: the video writer, the frame
// arithmetic and the render-settings tables.
#include <gtest/gtest.h>

#include "support/TestProgramStart.h"

int main(int argc, char** argv)
{
    inkwave_test::startPictureLoaders();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
