// The built program in window mode, driven from this test's own Tk application through Tk's
// `send`, as a user clicking its buttons.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>

#include "install/identity.h"
#include "ui/window_driver.h"

extern char** environ;

namespace zv::test {
namespace {

namespace fs = std::filesystem;

// The installer program started in the background, its standard error kept in a file.
class StartedProgram {
  public:
    StartedProgram(const std::string& program, const std::string& error_file) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        const int failure = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failure != 0) {
            throw std::runtime_error("cannot start " + program);
        }
    }
    ~StartedProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // The exit status once the program has ended within *timeout*; -1 if it is still running.
    int wait_for_exit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

  private:
    pid_t pid_ = 0;
};

// This test's own Tk application, out of sight, from which `send` reaches the program's window.
// Its questions to another application wait for the answer within a bound: Tk's own synchronous
// `send` waits without end for as long as that application lives, also when it never gets to
// the request (a modal wait inside one of Tk's own waits that holds the request back).
class Observer : public TclInterpreter {
  public:
    Observer() {
        call({"wm", "withdraw", "."});
        create_command("::zvtest::answer", [this](const std::vector<std::string>& words) {
            answers_[words.at(0)] = {words.at(1), words.at(2)};
            return std::string();
        });
    }

    // The result of *script*, evaluated at global level in the Tk application *app* of another
    // process, as `send` gives it. Throws with the application's error, when the application has
    // ended or taken another name, and when no answer has come within *timeout*.
    std::string ask(const std::string& app, const std::string& script,
                    std::chrono::milliseconds timeout = WAIT_BOUND) {
        const std::string id = std::to_string(++last_question_);
        // Evaluated in *app*: the script, then its outcome sent back without waiting for this
        // side (0 ok, 1 error, 2 `return`).
        const std::string question =
            call({"list", "apply",
                  "{own id script} {set code [catch {uplevel #0 $script} result]; "
                  "send -async $own [list ::zvtest::answer $id $code $result]}",
                  call({"tk", "appname"}), id, script});
        call({"send", "-async", app, question});
        // A question that reaches no application is lost without a word (Tk answers only a
        // synchronous `send` that it cannot deliver): like `send`, this looks now and then
        // whether the application still stands under its name.
        bool gone = false;
        auto next_look = std::chrono::steady_clock::now();
        pump_until(
            [&] {
                if (answers_.contains(id)) {
                    return true;
                }
                if (std::chrono::steady_clock::now() >= next_look) {
                    next_look += 500ms;
                    gone = !is_registered(app);
                }
                return gone;
            },
            timeout);
        if (gone) {
            call({"update"});  // an answer sent just before the application ended
        }
        if (!answers_.contains(id)) {
            throw std::runtime_error(
                gone ? "no application named \"" + app + "\""
                     : app + " gave no answer within " +
                           std::to_string(
                               std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) +
                           " s to: " + script);
        }
        const auto [code, result] = answers_.extract(id).mapped();
        if (code != "0" && code != "2") {
            throw std::runtime_error(result);
        }
        return result;
    }

  private:
    bool is_registered(const std::string& app) {
        return call({"lsearch", "-exact", call({"winfo", "interps"}), app}) != "-1";
    }

    std::map<std::string, std::pair<std::string, std::string>> answers_;  // code and result
    unsigned long last_question_ = 0;
};

// The answers to *script* of the Tk applications of this display other than *self*'s, by
// application name; a stale registration of an application that has ended answers nothing.
std::vector<std::pair<std::string, std::string>> ask_other_apps(Observer& self,
                                                                const std::string& script) {
    const std::string own = self.call({"tk", "appname"});
    const std::string names = self.call({"winfo", "interps"});
    const int count = std::stoi(self.call({"llength", names}));
    std::vector<std::pair<std::string, std::string>> answers;
    for (int i = 0; i < count; ++i) {
        const std::string name = self.call({"lindex", names, std::to_string(i)});
        try {
            if (name != own) {
                answers.emplace_back(name, self.ask(name, script));
            }
        } catch (const std::exception&) {
            // A stale registration of an application that has ended, or a name given up since
            // the list was read (the installer takes its own name once its window is built).
        }
    }
    return answers;
}

// The Tk applications of this display, other than *self*'s, that answer for an installer window.
std::vector<std::string> installer_apps(Observer& self) {
    std::vector<std::string> apps;
    for (const auto& [name, answer] : ask_other_apps(self, "info exists zv_status")) {
        if (answer == "1") {
            apps.push_back(name);
        }
    }
    return apps;
}

// Finds the Tk application that answers for the installer window, other than *self*.
std::string find_installer_app(Observer& self) {
    std::string found;
    pump_until([&] {
        const std::vector<std::string> apps = installer_apps(self);
        found = apps.empty() ? "" : apps.front();
        return !found.empty();
    });
    return found;
}

TEST(WindowProgram, ClosingTheWindowDuringExtractionEndsTheProgramAtOnce) {
    Sandbox sandbox;
    const std::string folder = sandbox.path("installer");
    const std::string program = copy_program(installer_program(), folder + "/zorvik-velnor-setup");
    write_zip(folder + "/" + std::string(ZIP_NAME), twelve_file_payload());
    // The worker stops at the payload's sixth file, in the middle of the extraction.
    const std::string target = default_install_dir();
    ExtractionGate gate(target + "/" + SIXTH_FILE);

    const std::string errors = sandbox.path("errors.txt");
    StartedProgram installer(program, errors);
    Observer self;
    const std::string app = find_installer_app(self);
    ASSERT_FALSE(app.empty()) << "the installer window did not appear";

    self.ask(app, ".wrapper.footer.install invoke");
    EXPECT_TRUE(
        pump_until([&] { return self.ask(app, "set zv_status") == "Installing files... 5/12"; }));
    self.call({"send", "-async", app, ".wrapper.footer.cancel invoke"});
    self.call({"update"});  // the request leaves this process

    EXPECT_EQ(installer.wait_for_exit(WAIT_BOUND), 0);
    EXPECT_EQ(read_file(errors), "");
    // The installation was abandoned where it stood.
    EXPECT_TRUE(exists(target + "/apps/Zorvik Quor.exe"));
    EXPECT_FALSE(exists(target + "/Zorvik Uninstall.exe"));
}

// The installer windows of this display, other than *self*'s application.
int installer_app_count(Observer& self) {
    return static_cast<int>(installer_apps(self).size());
}

TEST(WindowProgram, ASecondStartBringsTheRunningWindowForwardAndOpensNoOther) {
    Sandbox sandbox;
    StartedProgram first(installer_program(), sandbox.path("first-errors.txt"));
    Observer self;
    const std::string app = find_installer_app(self);
    ASSERT_FALSE(app.empty()) << "the installer window did not appear";
    // Out of sight (an X server without a window manager has no minimised windows).
    self.ask(app, "wm withdraw .");
    ASSERT_EQ(self.ask(app, "wm state ."), "withdrawn");

    StartedProgram second(installer_program(), sandbox.path("second-errors.txt"));
    EXPECT_EQ(second.wait_for_exit(WAIT_BOUND), 0);
    EXPECT_EQ(read_file(sandbox.path("second-errors.txt")), "");
    EXPECT_TRUE(pump_until([&] { return self.ask(app, "winfo ismapped .") == "1"; }));
    EXPECT_EQ(self.ask(app, "wm state ."), "normal");
    EXPECT_EQ(installer_app_count(self), 1);

    // An unattended installation meanwhile refuses.
    const RunResult refused =
        run_program(installer_program(), {"--smoke-install", sandbox.path("Zorvik Velnor")});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.err,
              "Another Zorvik Velnor installer is running. Try again when it has finished.\n");

    self.call({"send", "-async", app, ".wrapper.footer.cancel invoke"});
    self.call({"update"});
    EXPECT_EQ(first.wait_for_exit(WAIT_BOUND), 0);
}

// Tk renames an application in two steps: the display's list of applications first, the
// application's own window after. An application that lists the names in between (a second
// start does, and so does this test while it looks for the window) takes the new name for one
// left behind and strikes it out. Here the installer stands still for a second after each change
// of that list, as on a busy machine: its window is still found under its name, and a second
// start still reaches it.
TEST(WindowProgram, TheWindowKeepsItsNameWhenTheNamesAreListedAsItTakesIt) {
    Sandbox sandbox;
    std::optional<StartedProgram> first;
    {
        // The sanitizers' runtime would refuse to start after the library loaded first.
        const char* options = std::getenv("ASAN_OPTIONS");
        const ScopedEnv asan_options(
            "ASAN_OPTIONS",
            (options != nullptr && *options != '\0' ? std::string(options) + ":" : std::string()) +
                "verify_asan_link_order=0");
        const ScopedEnv preload("LD_PRELOAD", std::string(ZV_SLOW_UNGRAB));
        first.emplace(installer_program(), sandbox.path("first-errors.txt"));
    }
    Observer self;
    const std::string app = find_installer_app(self);
    ASSERT_FALSE(app.empty()) << "the installer window cannot be found";

    StartedProgram second(installer_program(), sandbox.path("second-errors.txt"));
    EXPECT_EQ(second.wait_for_exit(WAIT_BOUND), 0);
    EXPECT_EQ(read_file(sandbox.path("second-errors.txt")), "");

    self.call({"send", "-async", app, ".wrapper.footer.cancel invoke"});
    self.call({"update"});
    EXPECT_EQ(first->wait_for_exit(WAIT_BOUND), 0);
}

// A box or folder chooser of the running window holds the application's input: a second start
// brings the window forward with that box still above it and the keyboard still in it, so that
// Enter answers it. (Raising the window over its box and giving the keyboard to the window hid the
// box and left every key and click of the window refused by the box's grab.)
TEST(WindowProgram, ASecondStartLeavesTheRunningWindowsOpenBoxOnTopWithTheKeyboard) {
    Sandbox sandbox;
    // A file stands where the installation folder must be made: Install ends in the error box.
    write_file(sandbox.path("blocker"), "");
    StartedProgram first(installer_program(), sandbox.path("first-errors.txt"));
    Observer self;
    const std::string app = find_installer_app(self);
    ASSERT_FALSE(app.empty()) << "the installer window did not appear";
    self.ask(app, "set zv_folder {" + sandbox.path("blocker") + "/Zorvik Velnor}");
    self.call({"send", "-async", app, ".wrapper.footer.install invoke"});
    self.call({"update"});
    const std::string box = ".__tk__messagebox";
    // The keyboard may reach the box a moment after it is mapped: until then no window has it.
    const std::string box_has_keyboard =
        "expr {[winfo exists " + box + "] && [winfo ismapped " + box +
        "] && [focus] ne {} && [winfo toplevel [focus]] eq {" + box + "}}";
    ASSERT_TRUE(pump_until([&] { return self.ask(app, box_has_keyboard) == "1"; }));

    StartedProgram second(installer_program(), sandbox.path("second-errors.txt"));
    EXPECT_EQ(second.wait_for_exit(WAIT_BOUND), 0);
    // The second start has handed its request to the window system before it ended, so the
    // window takes this question after it; once everything that the request set in motion has
    // been handled there, the box must still hold the keyboard.
    self.ask(app, "update");
    EXPECT_TRUE(pump_until([&] { return self.ask(app, box_has_keyboard) == "1"; }));
    EXPECT_EQ(self.ask(app, "lindex [wm stackorder .] end"), box);

    self.call({"send", "-async", app, box + ".ok invoke"});
    self.call({"update"});
    self.call({"send", "-async", app, ".wrapper.footer.cancel invoke"});
    self.call({"update"});
    EXPECT_EQ(first.wait_for_exit(WAIT_BOUND), 0);
}

// The Tk application of another process that shows a message box, and the box's text.
std::pair<std::string, std::string> find_message_box(Observer& self) {
    const std::string query =
        "foreach o [winfo children .] { if {[winfo exists $o.__tk__messagebox] && "
        "[winfo ismapped $o.__tk__messagebox]} { return [list [wm title $o.__tk__messagebox] "
        "[$o.__tk__messagebox.msg cget -text] $o.__tk__messagebox.ok] } }";
    std::pair<std::string, std::string> found;
    pump_until([&] {
        for (const auto& [name, box] : ask_other_apps(self, query)) {
            if (!box.empty()) {
                found = {name, box};
                return true;
            }
        }
        return false;
    });
    return found;
}

// What lies in the sandbox's temporary folder.
std::size_t temp_entry_count(const Sandbox& sandbox) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(sandbox.path("temp")), fs::directory_iterator()));
}

TEST(WindowProgram, ThePackagedInstallerAloneOpensItsWindowWithWhatItCarries) {
    Sandbox sandbox;
    const std::string folder = sandbox.path("Downloads");
    const std::string program =
        copy_program(packaged_installer_program(), folder + "/ZorvikVelnorSetup");

    const std::string errors = sandbox.path("errors.txt");
    StartedProgram installer(program, errors);
    Observer self;
    const std::string app = find_installer_app(self);
    ASSERT_FALSE(app.empty()) << "the installer window did not appear";
    // The logo was read from the carried bytes, with nothing written for it anywhere.
    EXPECT_EQ(self.ask(app, "zv_logo cget -file"), "");
    EXPECT_EQ(self.ask(app, "image width zv_logo"), "120");
    EXPECT_EQ(temp_entry_count(sandbox), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    self.call({"send", "-async", app, ".wrapper.footer.cancel invoke"});
    self.call({"update"});
    EXPECT_EQ(installer.wait_for_exit(WAIT_BOUND), 0);
    EXPECT_EQ(read_file(errors), "");
    EXPECT_EQ(temp_entry_count(sandbox), 0u);
}

// Started through a link of another name, with no payload beside it, the packaged installer's
// window installs the payload that its own file carries.
TEST(WindowProgram, ThePackagedInstallersWindowInstallsThePayloadItCarries) {
    Sandbox sandbox;
    const std::string folder = sandbox.path("Downloads");
    copy_program(packaged_installer_program(), folder + "/ZorvikVelnorSetup");
    const std::string program = sandbox.path("setup link");
    fs::create_symlink(folder + "/ZorvikVelnorSetup", program);
    const std::string target = default_install_dir();

    const std::string errors = sandbox.path("errors.txt");
    StartedProgram installer(program, errors);
    Observer self;
    const std::string app = find_installer_app(self);
    ASSERT_FALSE(app.empty()) << "the installer window did not appear";
    self.call({"send", "-async", app, ".wrapper.footer.install invoke"});
    self.call({"update"});
    EXPECT_TRUE(pump_until([&] {
        return self.ask(app, "set zv_status") == "Installation complete.";
    })) << self.ask(app, "set zv_status");
    EXPECT_TRUE(exists(target + "/apps/Zorvik Quor.exe"));
    EXPECT_TRUE(exists(target + "/apps/Zorvik Kelvane.exe"));
    EXPECT_EQ(read_file(target + "/Zorvik Uninstall.exe"),
              read_file(folder + "/ZorvikVelnorSetup"));
}

TEST(WindowProgram, ADamagedPackagedInstallerSaysSoInABoxAndShowsNoWindow) {
    Sandbox sandbox;
    const std::string program = sandbox.path("ZorvikVelnorSetup");
    std::string bytes = read_file(packaged_installer_program());
    bytes.resize(bytes.size() - 1000);
    write_file(program, bytes);
    fs::permissions(program, fs::perms::owner_all);

    const std::string errors = sandbox.path("errors.txt");
    StartedProgram installer(program, errors);
    Observer self;
    const auto [app, box] = find_message_box(self);
    ASSERT_FALSE(app.empty()) << "no box appeared";
    const int fields = std::stoi(self.call({"llength", box}));
    ASSERT_EQ(fields, 3) << box;
    EXPECT_EQ(self.call({"lindex", box, "0"}), "Zorvik Velnor");
    EXPECT_EQ(self.call({"lindex", box, "1"}), "The installer is damaged; download it again.");
    EXPECT_EQ(self.ask(app, "info exists zv_status"), "0");
    self.call({"send", "-async", app, self.call({"lindex", box, "2"}) + " invoke"});
    self.call({"update"});
    EXPECT_EQ(installer.wait_for_exit(WAIT_BOUND), 1);
    EXPECT_FALSE(exists(default_install_dir()));
    EXPECT_EQ(temp_entry_count(sandbox), 0u);
}

TEST(WindowProgram, AWindowThatCannotBeBuiltEndsWithStatusOneAndTheReason) {
    Sandbox sandbox;
    const ScopedEnv no_display("DISPLAY", std::nullopt);
    const RunResult run = run_program(installer_program(), {});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("The window system cannot be started: ", 0), 0u) << run.err;
}

}  // namespace
}  // namespace zv::test
