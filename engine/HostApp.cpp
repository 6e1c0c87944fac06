/*
 * Holds the installed host in a function-local pointer; hostApp() answers with it, else with a
 * base HostApp that gives every no-host answer.
 */
#include "engine/HostApp.h"

#include <utility>

namespace inkwave {

namespace {

std::shared_ptr<HostApp>& installed()
{
    static std::shared_ptr<HostApp> host;
    return host;
}

}  // namespace

HostApp& hostApp()
{
    static HostApp none;
    if (const std::shared_ptr<HostApp>& h = installed()) return *h;
    return none;
}

void setHostApp(std::shared_ptr<HostApp> host) { installed() = std::move(host); }

}  // namespace inkwave
