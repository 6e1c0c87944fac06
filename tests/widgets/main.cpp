#include "support/WxTestSupport.h"

int main(int argc, char** argv) { return inkwave_test::runWxTests(argc, argv); }
