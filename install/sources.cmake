# What the product knows: its identity and folders, its payload, the install sequence, the
# uninstall entry's values, the suite's shortcuts and processes.
zv_add_layer(install BELOW zv_extract
    SOURCES carried_resources.cpp install.cpp locations.cpp payload.cpp suite_processes.cpp
            suite_shortcuts.cpp uninstall_entry.cpp)
