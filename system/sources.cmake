# Operating-system mechanisms, with nothing of the product in them.
zv_add_layer(system
    SOURCES command_line.cpp deferred_removal.cpp environment.cpp error.cpp files.cpp parallel.cpp
            paths.cpp processes.cpp registry.cpp shortcuts.cpp
    PLATFORM child_process deferred_removal environment error file_copy files folder_tree
             instance_lock paths processes registry shortcuts text volume
    WINDOWS windows_support_win.cpp
    LIBRARIES ${ZV_JSON} Threads::Threads)
# The folder name of the registry's stand-in, which the product chooses (CMakeLists.txt).
target_compile_definitions(zv_system PRIVATE ZV_REGISTRY_STAND_IN="${ZV_REGISTRY_STAND_IN}")
