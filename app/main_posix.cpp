#include <iostream>
#include <string>
#include <vector>

#include "app/modes.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return zv::run_installer(arguments, std::cout, std::cerr);
}
