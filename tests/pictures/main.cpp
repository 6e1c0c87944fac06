// Test program of the picture decoders: the files are made by the tests, and
// the decoders run in this process, as they do in the picture reader.
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
