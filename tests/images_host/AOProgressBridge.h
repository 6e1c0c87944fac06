#pragma once

namespace testsupport {

// Defines InkwaveEx.AOProgressCallback (once per process).
void defineAOProgressCallback();

}  // namespace testsupport
