// Test program of the effect engine: starts wx's base library and the
// picture loaders. The host is a test view in every test.

#include <gtest/gtest.h>

#include <wx/init.h>

#include "support/TestProgramStart.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    wxInitializer wx;
    inkwave_test::startPictureLoaders();
    return RUN_ALL_TESTS();
}
