#include "system/command_line.h"

namespace zv {

std::string quote_arg(const std::string& value) {
    // By the Windows command-line rules, backslashes are literal except in a run that ends at a
    // double quote, where each pair gives one: such a run is doubled, whether the quote is the
    // value's own (escaped with one more backslash) or the closing one.
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : value) {
        if (c == '\\') {
            ++backslashes;
        } else if (c == '"') {
            out.append(backslashes + 1, '\\');
            backslashes = 0;
        } else {
            backslashes = 0;
        }
        out += c;
    }
    out.append(backslashes, '\\');
    out += '"';
    return out;
}

std::string quote_arg_if_needed(const std::string& value) {
    if (!value.empty() && value.find_first_of(" \t\n\v\"") == std::string::npos) {
        return value;
    }
    return quote_arg(value);
}

}  // namespace zv
