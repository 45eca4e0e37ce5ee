/*
 * Answers whether the host renders offline from one cached environment lookup.
 */
#include "ffglqs/OfflineRender.h"

#include <cstdlib>
#include <mutex>

namespace ffglqs {

bool HostRendersOffline() {
    static std::once_flag once;
    static bool offline = false;
    // Concurrent first callers wait here until offline is written; setting the variable afterwards
    // changes nothing.
    std::call_once(once, [] { offline = std::getenv(kOfflineRenderVariable) != nullptr; });
    return offline;
}

}  // namespace ffglqs
