# The packaged installer's format, shared by the installer and the packing tool, and the reading
# of the small archives it carries.
zv_add_layer(package BELOW zv_system
    SOURCES archive_in_memory.cpp crc32.cpp crc32_file.cpp package.cpp package_format.cpp
    LIBRARIES ${ZV_ZIP} ${ZV_ZLIB} ${ZV_ISAL})
