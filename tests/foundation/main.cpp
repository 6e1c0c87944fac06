#include <gtest/gtest.h>
#include <wx/init.h>

// One main for the foundation tests; wx is initialised for the helpers that
// work on wx types.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer wx;
    return RUN_ALL_TESTS();
}
