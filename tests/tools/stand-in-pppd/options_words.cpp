/*
 * Turns the text of an options file into words in one pass from left to right, with a single index
 * shared by all steps. The outer loop skips blanks and comments, the inner loop collects one word,
 * and readEscape decodes what follows a backslash and moves the same index on. Quotes and escapes
 * are gone from the words returned, and a quote left open runs to the end of the text without an
 * error.
 */
#include "options_words.h"

#include <cctype>

namespace standInPppd {

namespace {

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// Reads the escape after a backslash at text[i]; advances i past it.
char readEscape(const std::string& text, std::size_t& i) {
    // The caller has checked that i is still inside the text. Afterwards i stands on the character
    // behind c, where further digits may follow.
    const char c = text[i++];
    switch (c) {
        case 'a':
            return '\a';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 's':
            return ' ';
        case 't':
            return '\t';
        case 'x': {
            int value = 0;
            // Two digits at most, so "\x41b" gives 'A' and leaves the b to the word. Without any
            // digit the value stays 0 and a NUL character is added.
            for (int n = 0;
                 n < 2 && i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]));
                 ++n)
                value = value * 16 + std::stoi(std::string(1, text[i++]), nullptr, 16);
            return static_cast<char>(value);
        }
        default:
            break;
    }
    if (!isOctal(c)) return c;
    int value = c - '0';
    // c was the first digit, so two more may follow: "\012" gives 0, then 1, then 1 * 8 + 2 = 10,
    // a newline.
    for (int n = 1; n < 3 && i < text.size() && isOctal(text[i]); ++n)
        value = value * 8 + (text[i++] - '0');
    return static_cast<char>(value);
}

}  // namespace

std::vector<std::string> splitOptionWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size()) break;
        if (text[i] == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        std::string word;
        char quote = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (!quote && std::isspace(static_cast<unsigned char>(c))) break;
            ++i;
            // A backslash that is the very last character has nothing to escape and is kept as
            // itself further down.
            if (c == '\\' && i < text.size()) {
                // A backslash before a line end joins the two lines: both characters vanish and
                // the word goes on.
                if (text[i] == '\n') {
                    ++i;
                    continue;
                }
                word += readEscape(text, i);
            } else if (quote && c == quote) {
                quote = 0;
            } else if (!quote && (c == '"' || c == '\'')) {
                quote = c;
            } else {
                word += c;
            }
        }
        // Pushed even when empty, so a pair of quotes with nothing between them still counts as a
        // word.
        words.push_back(word);
    }
    return words;
}

}  // namespace standInPppd
