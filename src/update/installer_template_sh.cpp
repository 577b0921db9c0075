#include "update/installer_script.h"

namespace torvix {

// The Linux installer: the same steps as the PowerShell one, for /bin/sh with coreutils, find and
// unzip. There is no progress window, so no pauses are made to keep one on screen. Every value
// stands in single quotes and every use is double-quoted, so any character in a path is plain.
const char* const TMPL_SH = R"SH(#!/bin/sh
# torvix updater: swaps the program folder for the verified update package, then restarts it.
ZIP='@@ZIP@@'
DST='@@DST@@'
EXE_PATH='@@EXEPATH@@'
EXE_NAME='@@EXENAME@@'
MARKER='@@MARKER@@'
CONTENTS='@@CONTENTS@@'
TITLE='@@TITLE@@'
HEAD='@@HEAD@@'
SUB='@@SUB@@'
T_WAIT='@@T_WAIT@@'
T_EXTRACT='@@T_EXTRACT@@'
T_INSTALL='@@T_INSTALL@@'
T_START='@@T_START@@'
T_FAIL='@@T_FAIL@@'
OLD_PID=@@PID@@
SELF=$0
EXT=
PKG=

while [ "${DST%/}" != "$DST" ] && [ "$DST" != / ]; do DST=${DST%/}; done
TMP_ROOT=${TMPDIR:-/tmp}
TMP_ROOT=${TMP_ROOT%/}

new_hex() { od -An -N16 -tx1 /dev/urandom | tr -d ' \n'; }
short_hex() { new_hex | cut -c1-8; }

LOG="$TMP_ROOT/tvx_upd_log_$(short_hex).txt"

log() { printf '[%s] %s\n' "$(date +%H:%M:%S)" "$1" >>"$LOG" 2>/dev/null || :; }

# One line for the log out of a command's (possibly multi-line) message.
one_line() { printf '%s' "$1" | tr '\n' ' '; }

lower() { printf '%s' "$1" | tr '[:upper:]' '[:lower:]'; }

# Alive means running: a process that has ended but not been reaped (a zombie) counts as gone.
pid_alive() {
    case $1 in '' | *[!0-9]*) return 1 ;; esac
    [ "$1" -gt 0 ] || return 1
    if [ -d /proc/self ]; then
        state=$(sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' "/proc/$1/status" 2>/dev/null)
        [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
        return
    fi
    kill -0 "$1" 2>/dev/null
}

# Entry names that would leave the extraction folder: absolute, or with a ".." step (with either
# separator, since packages are made on Windows).
unsafe_entry() {
    case $1 in /* | '\'*) return 0 ;; esac
    case "/$1/" in */../* | *'\..\'* | */..'\'* | *'\'../*) return 0 ;; esac
    return 1
}

# An entry name as an unzip pattern that matches only itself.
zip_pattern() {
    printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e 's/\[/[[]/g' -e 's/\*/[*]/g' -e 's/?/[?]/g'
}

# Runs "$@" with each entry directly inside a folder as last argument, hidden ones included.
for_each_entry() {
    dir=$1
    shift
    for e in "$dir"/* "$dir"/.[!.]* "$dir"/..?*; do
        if [ -e "$e" ] || [ -L "$e" ]; then "$@" "$e"; fi
    done
}

# Whether the background child $1 got as far as running a program: it has replaced itself with
# one (its command line is no longer this script's), or it ended other than the way a refused
# start ends it (126: may not run, 127: not found, its interpreter included).
child_started() {
    own=$(tr '\0' ' ' <"/proc/$$/cmdline" 2>/dev/null)
    i=0
    while [ "$i" -lt 100 ]; do
        if ! pid_alive "$1"; then
            wait "$1"
            rc=$?
            [ "$rc" -ne 126 ] && [ "$rc" -ne 127 ]
            return
        fi
        if [ -n "$own" ] && now=$(tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null) &&
            [ -n "$now" ] && [ "$now" != "$own" ]; then
            return 0
        fi
        sleep 0.05
        i=$((i + 1))
    done
    # Still running after five seconds: it started.
    return 0
}

# Starts the program in its folder; fails when there is none to start or it does not start.
start_program() {
    target=$EXE_PATH
    if [ ! -f "$target" ]; then
        for c in "$DST"/* "$DST"/.[!.]* "$DST"/..?*; do
            [ -f "$c" ] && [ -x "$c" ] || continue
            case $(lower "${c##*/}") in *unins* | *updater*) continue ;; esac
            target=$c
            break
        done
    fi
    log "restart -> $target"
    if [ ! -f "$target" ]; then
        log "restart skip (missing): $target"
        return 1
    fi
    if [ ! -x "$target" ]; then
        log "restart err: not executable: $target"
        return 1
    fi
    (cd "$DST" 2>/dev/null || cd /; exec "$target") </dev/null >/dev/null 2>&1 &
    if ! child_started $!; then
        log "restart err: did not start: $target"
        return 1
    fi
    log "restart ok: $target"
}

remove_traces() {
    if [ -n "$PKG" ]; then rm -f -- "$PKG" 2>/dev/null; fi
    if [ -n "$EXT" ]; then rm -rf -- "$EXT" 2>/dev/null; fi
    rm -f -- "$MARKER" 2>/dev/null
    rm -f -- "$SELF" 2>/dev/null
    # The program's own folders for this upgrade go once nothing is left in them (a package that
    # failed to install stays, and so does its folder).
    for d in "${SELF%/*}" "${ZIP%/*}"; do
        case ${d##*/} in tvx_upd_*) rmdir -- "$d" 2>/dev/null ;; esac
    done
}

# Puts the backup back in place of the program folder, then starts the old program.
roll_back() {
    log 'ROLLBACK'
    if [ "$renamed" = 1 ]; then
        if out=$({ rm -rf -- "$DST" && mv -- "$BAK" "$DST"; } 2>&1); then
            log 'rollback done'
        else
            log "rollback FAIL: $(one_line "$out")"
        fi
    else
        # Without a backup the program folder is the only copy: never delete it.
        log 'rollback FAIL: no backup, the program folder was left in place'
    fi
    start_program
    remove_traces
    exit 1
}
)SH"
                            R"SH(
# ---- 1. start --------------------------------------------------------------------------------
log '=== torvix updater start ==='
log "dst=$DST"
if [ -e "$ZIP" ]; then zip_exists=True; else zip_exists=False; fi
log "zip=$ZIP exists=$zip_exists"
log "oldpid=$OLD_PID"

# ---- 2. window: none in the shell installer --------------------------------------------------
log 'ui FAIL: no progress window in the shell installer'

# ---- 3. marker -------------------------------------------------------------------------------
# The marker lives in a shared folder where anyone may have put a link at its name, so the text is
# written to a new file made exclusively beside it and renamed over the name: a rename replaces
# a link itself and never writes through it.
write_marker() {
    tmp_marker=$(mktemp -- "$MARKER.XXXXXXXX" 2>/dev/null) || return
    if printf 'ready' >"$tmp_marker" && mv -f -T -- "$tmp_marker" "$MARKER"; then
        return
    fi
    rm -f -- "$tmp_marker"
}
write_marker 2>/dev/null
log 'marker written'

# ---- 4. wait for the old program -------------------------------------------------------------
deadline=$(($(date +%s) + 120))
while pid_alive "$OLD_PID" && [ "$(date +%s)" -lt "$deadline" ]; do sleep 0.12; done
sleep 0.9
log 'old process exited'

# ---- 5. extract ------------------------------------------------------------------------------
EXT="$TMP_ROOT/tvx_upd_$(new_hex)"
# unzip reads wildcard characters in the archive's file name as a pattern: given "update[1].zip"
# it opens a neighbouring "update1.zip". So it only ever sees a private copy with a plain name
# (made exclusively by mktemp; unzip takes the folder part as it is). The copy also keeps the
# package from changing between the listing and the extraction.
extract_package() {
    if ! out=$(mkdir -m 700 -- "$EXT" 2>&1); then
        log "extract FAIL: $(one_line "$out")"
        return 1
    fi
    if ! out=$(mktemp -- "$TMP_ROOT/tvx_upd_pkg_XXXXXXXX" 2>&1); then
        log "extract FAIL: $(one_line "$out")"
        return 1
    fi
    PKG=$out
    if ! out=$(cp -- "$ZIP" "$PKG" 2>&1); then
        log "extract FAIL: $(one_line "$out")"
        return 1
    fi
    if ! listing=$(unzip -Z1 "$PKG" 2>&1); then
        log "extract FAIL: $(one_line "$listing")"
        return 1
    fi
    # Entries that would leave the extraction folder are left out and logged.
    set --
    old_ifs=$IFS
    IFS='
'
    set -f
    for name in $listing; do
        if unsafe_entry "$name"; then
            log "skip unsafe entry: $name"
            set -- "$@" "$(zip_pattern "$name")"
        fi
    done
    set +f
    IFS=$old_ifs
    if [ $# -gt 0 ]; then set -- -x "$@"; fi
    out=$(unzip -qq -o -d "$EXT" "$PKG" "$@" 2>&1)
    rc=$?
    # 1 is unzip's "completed with warnings" (an excluded name not found, a stripped "../").
    if [ "$rc" -gt 1 ]; then
        log "extract FAIL: unzip exit $rc: $(one_line "$out")"
        return 1
    fi
    log 'extract ok'
}
extract_ok=0
if extract_package; then extract_ok=1; fi

# ---- 6. abort after a failed extraction ------------------------------------------------------
if [ "$extract_ok" != 1 ]; then
    log 'ABORT: extract failed'
    start_program
    remove_traces
    exit 1
fi

# ---- 7. source folder ------------------------------------------------------------------------
SRC=$EXT
top_count=0
top_last=
count_top() { top_count=$((top_count + 1)); top_last=$1; }
for_each_entry "$EXT" count_top
if [ "$top_count" -eq 1 ] && [ -d "$top_last" ] && [ ! -L "$top_last" ]; then
    SRC=$top_last
    log "single top dir -> $SRC"
fi

# ---- 8. backup -------------------------------------------------------------------------------
BAK="$DST.bak_$(short_hex)"
renamed=0
if [ -e "$BAK" ] || [ -L "$BAK" ]; then
    log "rename FAIL: $BAK exists"
elif out=$(mv -- "$DST" "$BAK" 2>&1); then
    renamed=1
    log "renamed dst -> ${BAK##*/}"
else
    log "rename FAIL: $(one_line "$out")"
fi

# ---- 9. install ------------------------------------------------------------------------------
# Symbolic links in a package are not copied: find lists only real folders and files. Each file
# reports o (copied) or x (failed); a folder find could not read reports e, as its files are
# missing from the count.
mkdir -p -- "$DST" 2>/dev/null
copied=$(cd "$SRC" 2>/dev/null || { echo e; exit; }
    find . -type d -exec sh -c 'for d do mkdir -p "$0/$d"; done' "$DST" {} + 2>/dev/null
    find . -type f -exec sh -c 'for f do
        if cp -f "$f" "$0/$f" 2>/dev/null; then echo o; else echo x; fi
    done' "$DST" {} + 2>/dev/null || echo e
)
files=$(printf '%s\n' "$copied" | grep -c '[ox]')
fail=$(printf '%s\n' "$copied" | grep -c '[xe]')
log "copy done files=$files fail=$fail"

# ---- 10. verify ------------------------------------------------------------------------------
# A file that failed to copy may be missing, empty or cut short (a full disk), whatever the
# folder looks like: any copy failure fails the install. The program must be one that may run.
good=False
if [ "$fail" -eq 0 ] && [ -f "$EXE_PATH" ] && [ -x "$EXE_PATH" ] &&
    { [ -d "$DST/$CONTENTS" ] || [ -d "$DST/_internal" ]; }; then
    good=True
fi
log "verify good=$good"
)SH"
                            R"SH(
# ---- 11. rollback ----------------------------------------------------------------------------
if [ "$good" != True ]; then
    roll_back
fi

# ---- 12. user data ---------------------------------------------------------------------------
# A user file that fails to reach the new folder (a full disk) then exists only in the backup. The
# install stands all the same: the new program is complete and verified, and rolling it back over
# a settings or data file would undo a good update that the next attempt would redo. Instead the
# backup is kept, and the log names it and says why, so nothing of the user's is lost.
keep_backup=
old_data=
for c in "$BAK/$CONTENTS/data" "$BAK/_internal/data" "$BAK/data"; do
    if [ -d "$c" ]; then
        old_data=$c
        break
    fi
done
if [ -n "$old_data" ]; then
    new_data="$DST/$CONTENTS/data"
    if out=$(mkdir -p -- "$new_data" 2>&1); then
        data_failed=0
        copy_data() {
            if ! err=$(cp -Rf -- "$1" "$new_data/" 2>&1); then
                data_failed=$((data_failed + 1))
                log "data restore err: $(one_line "${err:-cannot copy $1}")"
            fi
        }
        for_each_entry "$old_data" copy_data
        if [ "$data_failed" -eq 0 ]; then
            log "user data restored from $old_data"
        else
            keep_backup="user data not fully restored, $data_failed failed"
        fi
    else
        log "data restore err: $(one_line "$out")"
        keep_backup="user data not restored from $old_data"
    fi
fi

# ---- 13. local-only files --------------------------------------------------------------------
if [ -d "$BAK/$CONTENTS" ] && [ -d "$DST/$CONTENTS" ]; then
    kept=0
    keep_failed=0
    keep_local() {
        [ -f "$1" ] && [ ! -L "$1" ] || return 0
        name=${1##*/}
        case $(lower "$name") in
            *.dll | *.pyd | *.exe | *.zip | *.ico | *.pdb | *.so | *.dylib) return 0 ;;
        esac
        [ "$name" = README.txt ] && return 0
        target="$DST/$CONTENTS/$name"
        # A file the new package brings is never overwritten.
        if [ -e "$target" ] || [ -L "$target" ]; then return 0; fi
        if err=$(cp -- "$1" "$target" 2>&1); then
            kept=$((kept + 1))
        else
            keep_failed=$((keep_failed + 1))
            log "local-only err: $(one_line "${err:-cannot copy $1}")"
            # The name was free: whatever the failed copy left there is half a file.
            rm -f -- "$target"
        fi
    }
    for_each_entry "$BAK/$CONTENTS" keep_local
    log "local-only kept: $kept"
    if [ "$keep_failed" -gt 0 ]; then
        keep_backup="${keep_backup:+$keep_backup; }local-only files not carried over, $keep_failed failed"
    fi
fi

# ---- 14. restart and clean up ---------------------------------------------------------------
if [ "$renamed" = 1 ]; then
    if [ -n "$keep_backup" ]; then
        log "backup kept: $BAK ($keep_backup)"
    fi
    # The old layout's data folder was carried into the contents folder above.
    rm -rf -- "$DST/data" 2>/dev/null
fi
# The backup stays until the new program has started: one that does not start is rolled back.
if ! start_program; then
    roll_back
fi
if [ "$renamed" = 1 ] && [ -z "$keep_backup" ]; then
    rm -rf -- "$BAK" 2>/dev/null
fi
sleep 0.2
rm -rf -- "$EXT" 2>/dev/null
rm -f -- "$ZIP" 2>/dev/null

# ---- 15. finish ------------------------------------------------------------------------------
remove_traces
exit 0
)SH";

}  // namespace torvix
