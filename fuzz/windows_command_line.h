// How a Windows program's command line is split into its arguments (CommandLineToArgvW, and the
// C runtime's startup since 2008), for checking what the installer writes into command lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zv::fuzz {

// The program name comes first: up to the next double quote when the line begins with one, with
// no escapes at all, otherwise up to the first space or tab. The arguments follow, separated by
// spaces and tabs outside double quotes. 2n backslashes before a double quote give n backslashes
// and the quote opens or closes a quoted stretch; 2n+1 give n backslashes and a literal quote;
// backslashes before anything else are literal. Quotes in a row are counted together as the
// system counts them: every third is a literal quote.
inline std::vector<std::string> split_windows_command_line(std::string_view line) {
    std::vector<std::string> arguments;
    std::size_t at = 0;
    std::string program;
    if (!line.empty() && line[0] == '"') {
        const std::size_t close = line.find('"', 1);
        program = std::string(line.substr(1, close - 1));
        at = close == std::string_view::npos ? line.size() : close + 1;
    } else {
        at = std::min(line.find_first_of(" \t"), line.size());
        program = std::string(line.substr(0, at));
    }
    arguments.push_back(std::move(program));
    const auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
    while (at < line.size() && is_blank(line[at])) {
        ++at;
    }

    std::string current;
    bool started = false;
    int quotes = 0;  // 1 inside a quoted stretch
    std::size_t backslashes = 0;
    while (at < line.size()) {
        const char c = line[at];
        if (is_blank(c) && quotes == 0) {
            arguments.push_back(std::move(current));
            current.clear();
            started = false;
            backslashes = 0;
            while (at < line.size() && is_blank(line[at])) {
                ++at;
            }
            continue;
        }
        started = true;
        if (c == '\\') {
            current += c;
            ++backslashes;
            ++at;
        } else if (c == '"') {
            current.resize(current.size() - backslashes / 2);
            if (backslashes % 2 == 0) {
                ++quotes;
            } else {
                current.back() = '"';
            }
            backslashes = 0;
            ++at;
            // Quotes in a row: every third one is literal.
            while (at < line.size() && line[at] == '"') {
                if (++quotes == 3) {
                    current += '"';
                    quotes = 0;
                }
                ++at;
            }
            if (quotes == 2) {
                quotes = 0;
            }
        } else {
            current += c;
            backslashes = 0;
            ++at;
        }
    }
    if (started) {
        arguments.push_back(std::move(current));
    }
    return arguments;
}

}  // namespace zv::fuzz
