#include "system/paths.h"

namespace zv {

PathStyle native_path_style() {
    return PathStyle::windows;
}

}  // namespace zv
