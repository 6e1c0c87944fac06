// Test program of the adjustment layers. The layers translate their texts
// through wx, so wx's base library is started first.

#include <gtest/gtest.h>

#include <wx/init.h>
#include <wx/log.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer wx;
    wxLog::EnableLogging(false);
    return RUN_ALL_TESTS();
}
