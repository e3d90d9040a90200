# What the product knows: its identity and folders, its payload and the install sequence.
zv_add_layer(install BELOW zv_package
    SOURCES carried_resources.cpp extract.cpp extraction_plan.cpp install.cpp locations.cpp
            member_data.cpp member_writer.cpp parallel_extract.cpp payload_reader.cpp
            payload_rules.cpp suite_processes.cpp suite_shortcuts.cpp uninstall_entry.cpp
    LIBRARIES ${ZV_ZIP} ${ZV_ZLIB} ${ZV_ISAL})
