// Texts between UTF-8 and this ImGui build, which holds 16-bit characters: a character beyond
// U+FFFF would reach ImGui as U+FFFD. Each such character is handed to ImGui as a stand-in of
// the Private Use Area and given back when the text leaves ImGui, so that what is typed is
// stored as typed and what is stored is drawn, by the fonts that carry it, as stored.
//
//   U+1F000–U+1FFFF (the pictographs)  U+E000 + (c − U+1F000), the code the atlas bakes
//   every other character beyond U+FFFF a stand-in from U+F000 up, given out on first use for
//                                      the rest of the process (2304 of them)
//
//   U+FFFD, U+FE0E, U+FE0F and the     a C1 control (U+0080–U+009F), so that ImGui's per-font
//   program's own pictographs          index ends at the fonts' ordinary characters
//
// Characters of the Private Use Area and C1 controls in the text itself are taken as
// stand-ins.
//
// ImGui drops typed Private Use characters, so typed text goes in through add_typed_text and
// the text fields take it with text_input_filter: each character beyond U+FFFF travels as a
// noncharacter marker through ImGui's input queue and the field's filter puts the stand-in in
// its place.
#pragma once

#include <string>
#include <string_view>

#include <imgui.h>

namespace talvane::gui {

// The code point under which ImGui holds `c` (its stand-in beyond U+FFFF, else `c`).
ImWchar glyph_code(char32_t c);

// `utf8` with every character beyond U+FFFF replaced by its stand-in, ready for ImGui. Texts
// without such characters come back unchanged, ill-formed bytes included; converting twice
// changes nothing more.
std::string imgui_text(std::string_view utf8);

// The inverse, for texts that leave ImGui (stored fields, native window titles, the
// clipboard).
std::string native_text(std::string_view imgui_utf8);

// Queues typed UTF-8 text for the ImGui context of `io`, as io.AddInputCharactersUTF8 does,
// with the characters beyond U+FFFF kept.
void add_typed_text(ImGuiIO& io, std::string_view utf8);

// The character filter of every text field (ImGuiInputTextFlags_CallbackCharFilter): puts the
// stand-in of a typed character beyond U+FFFF in the place of its marker. Lets every other
// character through unchanged.
int text_input_filter(ImGuiInputTextCallbackData* data);

} // namespace talvane::gui
