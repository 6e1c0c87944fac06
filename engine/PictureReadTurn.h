// One turn to read a picture, held for the whole of one picture. A reader
// may take its address-space limit while it decodes, and each uses a core:
// no more pictures are read at once than the machine's cores and memory
// allow, and the callers beyond the limit wait.
#pragma once

#include <cstddef>
#include <string>

namespace inkwave {

class PictureReadTurn {
public:
    PictureReadTurn();
    ~PictureReadTurn();
    PictureReadTurn(const PictureReadTurn&) = delete;
    PictureReadTurn& operator=(const PictureReadTurn&) = delete;

    // Pictures read at once at most, and turns held now.
    static size_t limit();
    static size_t held();
    // For tests: the folders the memory the process may use is read from
    // (see processMemoryLimit; empty: the system's). The limit is then
    // worked out anew from the machine.
    static void setMemoryFolders(const std::string& processFolder, const std::string& cgroupFolder);
};

}  // namespace inkwave
