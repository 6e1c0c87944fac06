/*
 * Logs the exception being handled, prefixed with the handler's location.
 */
#include "widgets/dialogs/HandlerGuard.h"

#include <exception>
#include <string>

#include "engine/HostApp.h"

namespace inkwave {

void logHandlerException(const char* where)
{
    std::string what = "unknown exception";
    try {
        // Rethrowing the active exception lets its type be tested.
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    hostApp().log(std::string(where) + ": " + what);
}

}  // namespace inkwave
