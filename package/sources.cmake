# The packaged installer's format, shared by the installer and the packing tool.
zv_add_layer(package BELOW zv_system
    SOURCES crc32.cpp package.cpp package_format.cpp
    LIBRARIES ${ZV_ISAL})
