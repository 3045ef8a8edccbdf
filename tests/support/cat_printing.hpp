// GoogleTest prints commands and events the way the log does ("SetFrequency(7100000)") in
// failed comparisons, not as bytes. Every test file that compares them includes this header,
// so that all of them print alike.
#pragma once

#include <iosfwd>

#include "comm/cat_command.hpp"
#include "comm/cat_event.hpp"

namespace talvane {

void PrintTo(const CatCommand& command, std::ostream* os);
void PrintTo(const CatEvent& event, std::ostream* os);

} // namespace talvane
