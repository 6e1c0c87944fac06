// Test program of the mask layers: starts the picture loaders before the
// tests run.

#include <gtest/gtest.h>

#include "support/TestProgramStart.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    inkwave_test::startPictureLoaders();
    return RUN_ALL_TESTS();
}
