# The window and the message boxes.
zv_add_layer(ui BELOW zv_uninstall
    SOURCES dialogs.cpp fonts.cpp install_flow.cpp installer.cpp keyboard.cpp layout.cpp
            message_box.cpp resource_files.cpp running_window.cpp tcl.cpp window_mode.cpp
    PLATFORM focus_ring fonts message_box running_window screen tcl_runtime
    LIBRARIES ${ZV_TK})
