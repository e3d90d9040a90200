// What the window does: the check at start, Browse, Install with its questions, the background
// worker and the end of the program after success.
#include <exception>
#include <system_error>
#include <thread>

#include "install/identity.h"
#include "install/install.h"
#include "install/locations.h"
#include "system/child_process.h"
#include "system/environment.h"
#include "system/error.h"
#include "system/files.h"
#include "system/paths.h"
#include "system/text.h"
#include "ui/installer.h"

namespace zv {

// What the worker is handed when it starts; it reads nothing from the window afterwards.
struct Installer::WorkerJob {
    std::string target;
    ArchiveLocation payload;
    InstallOptions options;

    EventTarget ui_thread;
    std::shared_ptr<bool> window_alive;
    std::shared_ptr<std::atomic<bool>> active;
    Installer* installer = nullptr;

    // Queues *task* for the UI thread, which runs it only while the window exists.
    void post(std::function<void(Installer&)> task) const {
        ui_thread.post([alive = window_alive, window = installer, task = std::move(task)] {
            if (!*alive) {
                return;
            }
            try {
                task(*window);
            } catch (const std::exception& failure) {
                window->tcl().report_background_error(failure.what());
            }
        });
    }
};

std::string folder_from_text(const std::string& text) {
    return normalize_path(expand_home(text));
}

std::string folder_for_picked(const std::string& picked) {
    // As installers do, the suite gets a folder of its own inside the one picked, unless the
    // picked folder is already named after it.
    const std::string folder = normalize_path(picked);
    if (equals_ignoring_case(last_component(folder), PRODUCT_NAME)) {
        return folder;
    }
    return join_path(folder, PRODUCT_NAME);
}

std::string Installer::folder() {
    return folder_from_text(tcl_.get_var(window_vars::FOLDER));
}

bool Installer::flag(const char* name) {
    return tcl_.get_var(name) == "1";
}

void Installer::confirm_existing_install() {
    existing_install_confirmed_ = true;
    tcl_.call({widgets::INSTALL, "configure", "-text", "Repair / Overwrite"});
}

void Installer::check_existing_install_on_open() {
    // Install pressed within the first moments has asked already, or started the installation,
    // which may even have completed (its success box open) by now.
    if (install_pressed_ || tcl_.call({"winfo", "exists", widgets::DIALOG}) == "1" ||
        worker_running()) {
        return;
    }
    if (!is_existing_install(folder())) {
        return;
    }
    const bool confirmed = ask_repair_overwrite();
    if (!window_open()) {
        return;
    }
    if (!confirmed) {
        tcl_.call({"destroy", "."});
        return;
    }
    confirm_existing_install();
    tcl_.set_var(window_vars::STATUS, "Ready to repair or overwrite.");
}

void Installer::browse() {
    const std::string picked =
        tcl_.call({"tk_chooseDirectory", "-parent", ".", "-title", "Choose installation folder",
                   "-initialdir", parent_path(folder())});
    if (picked.empty() || !window_open()) {
        return;
    }
    tcl_.set_var(window_vars::FOLDER, folder_for_picked(picked));
    existing_install_confirmed_ = false;
}

void Installer::install() {
    install_pressed_ = true;
    const std::string target = folder();
    if (is_existing_install(target) && !existing_install_confirmed_) {
        const bool confirmed = ask_repair_overwrite();
        if (!confirmed || !window_open()) {
            return;
        }
        confirm_existing_install();
    }

    const std::vector<RunningProcess> processes = running_zorvik_processes(target);
    if (!processes.empty()) {
        const bool close = ask_close_running_apps(processes);
        if (!window_open()) {
            return;
        }
        if (!close) {
            tcl_.set_var(window_vars::STATUS,
                         "Installation cancelled. Close running Zorvik apps and try again.");
            return;
        }
        tcl_.set_var(window_vars::STATUS, "Closing running Zorvik applications...");
        // Ending the applications keeps the UI thread from drawing: what the question covered
        // and the new status are drawn first.
        tcl_.draw_pending_changes();
        terminate_processes(processes);
    }

    tcl_.call({widgets::INSTALL, "configure", "-state", "disabled"});
    worker_active_->store(true);
    const InstallOptions options{.desktop_shortcuts = flag(window_vars::DESKTOP_SHORTCUTS),
                                 .start_menu_shortcuts = flag(window_vars::START_SHORTCUTS)};
    std::thread(install_worker,
                WorkerJob{target, payload_, options, ui_thread_, alive_, worker_active_, this})
        .detach();
}

void Installer::install_worker(WorkerJob job) {
    try {
        if (!path_exists(job.payload.file)) {
            throw InstallerError("Installer payload missing: " + job.payload.file);
        }
        job.post(
            [](Installer& window) { window.set_progress(8, "Preparing installation folder..."); });
        job.post([](Installer& window) {
            window.set_progress(22, "Extracting Zorvik application files...");
        });
        const std::string installed =
            perform_install(job.target, job.payload, job.options, [&job](int done, int total) {
                const double value =
                    22.0 + static_cast<double>(done) / static_cast<double>(total) * 46.0;
                const std::string text =
                    "Installing files... " + std::to_string(done) + "/" + std::to_string(total);
                job.post([value, text](Installer& window) { window.set_progress(value, text); });
            });
        job.post([](Installer& window) { window.set_progress(100, "Installation complete."); });
        // The open-after flag is read on the UI thread once the installation has completed.
        job.post([target = installed](Installer& window) {
            window.finish_success(target, window.flag(window_vars::OPEN_AFTER));
        });
    } catch (const std::exception& failure) {
        job.post([](Installer& window) { window.set_progress(0, "Installation failed."); });
        job.post([message = std::string("Install failed:\n") + failure.what()](Installer& window) {
            window.show_box("error", message);
        });
    }
    job.post([](Installer& window) {
        window.tcl_.call({widgets::INSTALL, "configure", "-state", "normal"});
    });
    job.active->store(false);
}

void Installer::set_progress(double value, const std::string& text) {
    if (value > 0 && !progress_bar_shown_) {
        tcl_.call({"pack", "forget", widgets::IDLE_DIVIDER});
        tcl_.call({"pack", widgets::PROGRESS_BAR, "-fill", "x"});
        progress_bar_shown_ = true;
    }
    tcl_.set_var(window_vars::PROGRESS, value);
    tcl_.set_var(window_vars::STATUS, text);
    tcl_.call({"update", "idletasks"});
}

void Installer::finish_success(const std::string& target, bool open_kelvane) {
    show_box("info", "Zorvik Velnor has been installed successfully.");
    if (!window_open()) {
        return;
    }
    const std::string kelvane = target_path(target, KELVANE_EXE);
    if (open_kelvane && path_exists(kelvane)) {
        try {
            start_detached(kelvane, {}, target_path(target, APPS_DIR));
        } catch (const std::system_error&) {
            // The installation is complete; the member application stays reachable through its
            // shortcuts, so the program ends as after any success.
        }
    }
    tcl_.call({"destroy", "."});
}

void Installer::show_box(const char* icon, const std::string& message) {
    tcl_.call({"tk_messageBox", "-parent", ".", "-title", PRODUCT_NAME, "-icon", icon, "-type",
               "ok", "-message", message});
}

}  // namespace zv
