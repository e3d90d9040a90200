#include "system/paths.h"

namespace zv {

PathStyle native_path_style() {
    return PathStyle::posix;
}

}  // namespace zv
