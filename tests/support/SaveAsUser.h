// A save run as another user, in a child process: the tests run as root,
// whom no permission stops.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include <grp.h>
#include <unistd.h>

#include "foundation/AtomicFileWriter.h"
#include "support/ChildAnswer.h"

namespace test_support {

// Saves `text` to `file` as `user` (and group of the same number): the
// save's result and its error, or why the child failed.
inline bool saveAsUser(uid_t user, const std::filesystem::path& file, const std::string& text, std::string& error)
{
    const std::string answer = answerFromChild([&] {
        std::string why;
        bool saved = false;
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
            why = "cannot become another user";
        else
            saved = nk::writeFileAtomically(file, [&](std::ostream& out) { return static_cast<bool>(out << text); },
                                            why);
        return (saved ? "1" : "0") + why;
    }).text;
    error = answer.empty() ? "no answer" : answer.substr(1);
    return !answer.empty() && answer[0] == '1';
}

}  // namespace test_support
