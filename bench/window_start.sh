#!/usr/bin/env bash
# Prints how long the installer takes from its start to a drawn window: the time until the
# window, asked through Tk's `send`, has finished all pending drawing and answers that its footer
# is shown. Needs a display; on a machine without one:
#   xvfb-run -a -s "-screen 0 1280x1024x24" bench/window_start.sh [program] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
export ZV_PROGRAM=${1:-build/linux/zorvik-velnor-setup}
export ZV_RUNS=${2:-15}
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
export HOME=$sandbox/home LOCALAPPDATA=$sandbox/home/AppData/Local
export APPDATA=$sandbox/home/AppData/Roaming USERPROFILE=$sandbox/home
mkdir -p "$HOME"

# The program's path reaches the script through the environment.
tclsh8.6 <<'TCL'
package require Tk
wm withdraw .
set self [tk appname]
proc installer_app {} {
    foreach name [winfo interps] {
        if {$name ne $::self && ![catch {send $name {info exists zv_status}} found] && $found} {
            return $name
        }
    }
    return ""
}
set times {}
for {set run 0} {$run < $::env(ZV_RUNS)} {incr run} {
    set start [clock microseconds]
    exec $::env(ZV_PROGRAM) &
    while {[set app [installer_app]] eq ""} { after 1 }
    send $app {update idletasks; winfo ismapped .wrapper.footer.install}
    lappend times [expr {([clock microseconds] - $start) / 1000.0}]
    send -async $app {destroy .}
    # Gone once it no longer answers (a name can outlive its application in the registry).
    while {![catch {send $app {info exists zv_status}}]} { update; after 10 }
}
set times [lsort -real $times]
set n [llength $times]
puts [format "start to drawn window, %d runs of %s: min %.0f ms, median %.0f ms, max %.0f ms" \
    $n $::env(ZV_PROGRAM) [lindex $times 0] [lindex $times [expr {$n / 2}]] [lindex $times end]]
# With Tk loaded, tclsh would otherwise enter the event loop once the script ends.
exit
TCL
