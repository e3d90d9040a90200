// Pictures of the screen read pixel by pixel, for tests that check what is drawn.
#pragma once

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zv::test {

// A picture in the PPM format that ImageMagick writes ("P6", width, height, 255, then the
// bytes), read pixel by pixel.
class Pixels {
  public:
    explicit Pixels(std::string ppm) : data_(std::move(ppm)) {
        std::istringstream header(data_);
        std::string magic;
        int maximum = 0;
        header >> magic >> width_ >> height_ >> maximum;
        if (magic != "P6" || maximum != 255) {
            throw std::runtime_error("not an 8-bit PPM picture");
        }
        offset_ = static_cast<std::size_t>(header.tellg()) + 1;
        if (data_.size() < offset_ + static_cast<std::size_t>(width_ * height_ * 3)) {
            throw std::runtime_error("a PPM picture cut short");
        }
    }
    std::uint32_t at(int x, int y) const {
        const std::size_t start = offset_ + static_cast<std::size_t>((y * width_ + x) * 3);
        const auto byte = [&](std::size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(data_[start + i]));
        };
        return byte(0) << 16 | byte(1) << 8 | byte(2);
    }
    // The stretches of *colour* along row *y* between *left* and *right*.
    std::vector<std::pair<int, int>> runs(int y, int left, int right, std::uint32_t colour) const {
        std::vector<std::pair<int, int>> found;  // first pixel, one past the last
        for (int x = left; x < right; ++x) {
            if (at(x, y) != colour) {
                continue;
            }
            if (!found.empty() && found.back().second == x) {
                found.back().second = x + 1;
            } else {
                found.emplace_back(x, x + 1);
            }
        }
        return found;
    }

  private:
    std::string data_;
    int width_ = 0;
    int height_ = 0;
    std::size_t offset_ = 0;
};

}  // namespace zv::test
