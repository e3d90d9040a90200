#include "support/keyboard_map.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <set>
#include <stdexcept>

namespace zv::test {
namespace {

// The code points of UTF-8 text (well-formed: the tests' own strings).
std::vector<char32_t> code_points(const std::string& text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k) {
            point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

// The keysym of a character, as xdotool names it: Latin-1 by its own number, the rest by its
// Unicode one.
KeySym keysym_of(char32_t point) {
    return point < 0x100 ? point : 0x01000000 | point;
}

}  // namespace

KeysForText::KeysForText(const std::string& utf8_text) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        throw std::runtime_error("cannot open the X display to map keys");
    }
    display_ = display;
    try {
        map_keys(utf8_text);
    } catch (...) {
        give_back();
        throw;
    }
}

void KeysForText::map_keys(const std::string& utf8_text) {
    auto* display = static_cast<Display*>(display_);
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    int width = 0;
    KeySym* map =
        XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &width);
    if (map == nullptr) {
        throw std::runtime_error("cannot read the X server's keyboard map");
    }
    std::vector<unsigned char> spare;  // keys without any keysym, the lowest last
    for (int code = last; code >= first; --code) {
        bool empty = true;
        for (int level = 0; level < width; ++level) {
            empty = empty && map[(code - first) * width + level] == NoSymbol;
        }
        if (empty) {
            spare.push_back(static_cast<unsigned char>(code));
        }
    }
    XFree(map);

    std::set<KeySym> placed;
    for (char32_t point : code_points(utf8_text)) {
        const KeySym keysym = keysym_of(point);
        if (placed.contains(keysym) || XKeysymToKeycode(display, keysym) != 0) {
            continue;
        }
        if (spare.empty()) {
            throw std::runtime_error("too few spare keys on the X server's keyboard map");
        }
        // A letter's two cases on one key, as a keyboard layout of its script has them.
        KeySym lower = 0;
        KeySym upper = 0;
        XConvertCase(keysym, &lower, &upper);
        KeySym levels[2] = {lower, lower != upper ? upper : NoSymbol};
        XChangeKeyboardMapping(display, spare.back(), 2, levels, 1);
        mapped_.push_back(spare.back());
        spare.pop_back();
        placed.insert(lower);
        placed.insert(upper);
    }
    XSync(display, False);
}

KeysForText::~KeysForText() {
    give_back();
}

void KeysForText::give_back() {
    auto* display = static_cast<Display*>(display_);
    for (unsigned char code : mapped_) {
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(display, code, 1, &none, 1);
    }
    XSync(display, False);
    XCloseDisplay(display);
}

}  // namespace zv::test
