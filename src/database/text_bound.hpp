// The longest text the program keeps in a stored field: a setting's key or value, a memory's
// texts, an EiBi row's texts. Labels, names, paths and addresses fit many times over; a text of
// megabytes would only slow every list and lookup that shows it.
#pragma once

#include <cstddef>
#include <string>

#include "database/count_text.hpp"
#include "platform/text_utf8.hpp"

namespace talvane {

inline constexpr std::size_t kMaxStoredTextBytes = 4096;

// Cuts the text to kMaxStoredTextBytes at a UTF-8 boundary; true when it was cut.
inline bool bound_stored_text(std::string& text) {
    if (text.size() <= kMaxStoredTextBytes) {
        return false;
    }
    text.resize(utf8_prefix(text, kMaxStoredTextBytes).size());
    return true;
}

// How an import tells what it cut: "1 texte tronqué à 4096 octets".
inline std::string cut_texts_text(std::size_t count) {
    return fmt::format("{} à {} octets", counted(count, "texte tronqué", "textes tronqués"),
                       kMaxStoredTextBytes);
}

} // namespace talvane
