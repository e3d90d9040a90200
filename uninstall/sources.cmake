# Removing an installation.
zv_add_layer(uninstall BELOW zv_install SOURCES uninstall.cpp)
