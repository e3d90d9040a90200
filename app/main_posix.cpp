#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/modes.h"

int main(int argc, char** argv) {
    // Without TZ, the C library looks at /etc/localtime again on every conversion of a local
    // time, and the ZIP reader converts the time of every member of the payload's directory.
    // Naming the file it uses anyway spares it that.
    if (std::getenv("TZ") == nullptr) {
        ::setenv("TZ", ":/etc/localtime", 1);
    }
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // ZV_PACKAGED is 1 in the build of the program that is packed with its data (make_package).
    return zv::run_installer(arguments, std::cout, std::cerr,
                             ZV_PACKAGED ? zv::Packaging::packaged : zv::Packaging::loose);
}
