#pragma once
// Splits a pppd options file into words the way pppd does: blanks separate words, '#' starts
// a comment at the start of a word, double or single quotes group, and a backslash escapes
// (C-style letters, octal "\ooo", hex "\xHH", anything else stands for itself).

#include <string>
#include <vector>

namespace standInPppd {

std::vector<std::string> splitOptionWords(const std::string& text);

}  // namespace standInPppd
