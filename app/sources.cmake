# The command line and the choice of what a start does; the programs' entry points
# (main_posix.cpp, main_win.cpp) are added by zv_add_installer.
zv_add_layer(app BELOW zv_ui SOURCES arguments.cpp modes.cpp single_instance.cpp)
