/*
 * GoogleTest print hooks that write each command or event as describe() formats it.
 */
#include "support/cat_printing.hpp"

#include <ostream>

namespace talvane {

void PrintTo(const CatCommand& command, std::ostream* os) {
    *os << describe(command);
}

void PrintTo(const CatEvent& event, std::ostream* os) {
    *os << describe(event);
}

} // namespace talvane
