// Keys for text typed on the X server's keyboard (xdotool through XTEST), in any script.
#pragma once

#include <string>
#include <vector>

namespace zv::test {

// For a character that no key of the keyboard map gives, xdotool maps a spare key to it for that
// one press and takes it back afterwards. A program translates a key with the map that stands
// when it reads the key from the X server (Wine: when the window asks for the key's character),
// not the one of the moment the key was pressed: one that reads late (a busy machine) gets the
// character of a later key or none. While this lives, each such character of a text has a key of
// its own on the map of the display named by DISPLAY, so that the map stays the same while the
// text is typed and read; the keys are given back at the end. They are the lowest spare keys, as
// xdotool takes its own.
class KeysForText {
  public:
    // Throws when the display cannot be reached or has too few spare keys.
    explicit KeysForText(const std::string& utf8_text);
    ~KeysForText();
    KeysForText(const KeysForText&) = delete;
    KeysForText& operator=(const KeysForText&) = delete;

  private:
    void map_keys(const std::string& utf8_text);
    void give_back();

    void* display_ = nullptr;  // the Xlib Display, kept out of this header
    std::vector<unsigned char> mapped_;
};

}  // namespace zv::test
