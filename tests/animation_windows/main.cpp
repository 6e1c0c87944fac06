// The animation windows that need no host, as real wx GTK windows (under
// Xvfb); the windows reach the host only through its interface, which
// answers "no host" here, so this program links no Ruby.
#include "support/WxTestSupport.h"

int main(int argc, char** argv) { return inkwave_test::runWxTestsInExtensionFolder(argc, argv); }
