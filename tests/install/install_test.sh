#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it as an installed
# program: the files are where a desktop looks for them, the menu entry is
# valid, the man pages render cleanly and name every option and command, and
# a recording made by the installed zrm-cli lands in the user's data folder
# while nothing below the prefix changes.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1" source="$2"

tmp="$(mktemp -d)"
trap 'kill "${sim_pid:-}" 2>/dev/null || true; rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

shipped=(ZRM.inf ZRM.hlp logo.gif)
[ -f "$source/assets/ZRM.ini" ] && shipped+=(ZRM.ini)
expected=(bin/zrm bin/zrm-cli share/applications/zrm.desktop
    share/man/man1/zrm.1.gz share/man/man1/zrm-cli.1.gz share/doc/zrm/copyright
    lib/systemd/system/zrm-record@.service)
for name in "${shipped[@]}"; do expected+=("share/zrm/$name"); done
for size in 48 128 256; do expected+=("share/icons/hicolor/${size}x$size/apps/zrm.png"); done
for file in "${expected[@]}"; do
    [ -s "$prefix/$file" ] || fail "$file is not installed"
done
[ -x "$prefix/bin/zrm" ] && [ -x "$prefix/bin/zrm-cli" ] || fail "programs not executable"
cmp -s "$prefix/share/zrm/ZRM.inf" "$build/bin/ZRM.inf" || fail "ZRM.inf differs from the build's"
grep -qx "ExecStart=$prefix/bin/zrm-cli record .*" "$prefix/lib/systemd/system/zrm-record@.service" ||
    fail "the recorder service does not start the installed zrm-cli"

# The menu entry: valid, and its command and icon are what was installed.
desktop="$prefix/share/applications/zrm.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects zrm.desktop"
grep -qx 'Exec=zrm' "$desktop" || fail "the menu entry does not start zrm"
grep -qx 'Icon=zrm' "$desktop" || fail "the menu entry does not name the zrm icon"

# Man pages: no groff warnings, and every option and command of --help.
render() { # page -> plain text
    local errors="$tmp/groff.err"
    zcat "$prefix/share/man/man1/$1.1.gz" | groff -man -ww -Tascii -P-cbou 2>"$errors"
    [ ! -s "$errors" ] || fail "groff warns about $1.1: $(cat "$errors")"
}
render zrm >"$tmp/zrm.txt"
render zrm-cli >"$tmp/zrm-cli.txt"
check_named() { # page word...
    local page="$1"
    shift
    for word in "$@"; do
        grep -qF -- "$word" "$tmp/$page.txt" || fail "$page.1 does not mention $word"
    done
}
mapfile -t zrm_options < <("$prefix/bin/zrm" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[ ${#zrm_options[@]} -ge 5 ] || fail "zrm --help lists too few options: ${zrm_options[*]}"
check_named zrm "${zrm_options[@]}" dialout
cli_help="$("$prefix/bin/zrm-cli" --help)"
mapfile -t cli_commands < <(sed -n '/^Commands:/,/^Options:/p' <<<"$cli_help" |
    grep -oE '^  [a-z]+' | tr -d ' ')
[ ${#cli_commands[@]} -ge 7 ] || fail "zrm-cli --help lists too few commands: ${cli_commands[*]}"
mapfile -t cli_options < <(grep -oE -- '--[a-z][a-z-]*' <<<"$cli_help" | sort -u)
check_named zrm-cli "${cli_commands[@]}" "${cli_options[@]}" dialout

# A user's first recording with the installed programs.
home="$tmp/home"
mkdir -p "$home"
find "$prefix" -printf '%p %s %m %T@\n' | sort >"$tmp/before"
run() { env -u ZRM_HOME -u XDG_DATA_HOME HOME="$home" "$@"; }

folder="$home/.local/share/zrm"
[ "$(run "$prefix/bin/zrm-cli" home)" = "$folder" ] || fail "zrm-cli home names another folder"
run "$prefix/bin/zrm" --help | grep -qF "Program folder: $folder" ||
    fail "zrm --help does not name $folder"
[ ! -e "$folder" ] || fail "asking for the folder created it"

exec {sim}< <(exec "$prefix/bin/zrm-cli" simulate --scenario volts --rate 20 --packets 400)
sim_pid=$!
read -r -t 10 -u "$sim" device || fail "zrm-cli simulate printed no device"
run "$prefix/bin/zrm-cli" record --port "$device" --samples 3 >"$tmp/rows" ||
    fail "zrm-cli record failed"
kill "$sim_pid" 2>/dev/null || true
[ "$(wc -l <"$tmp/rows")" -eq 3 ] || fail "record printed $(wc -l <"$tmp/rows") rows, not 3"

[ -f "$folder/data/ZRM.000" ] || fail "no log file in $folder/data"
[ "$(grep -c 'V"' "$folder/data/ZRM.000")" -eq 3 ] || fail "the log file does not hold 3 records"
for name in "${shipped[@]}"; do
    cmp -s "$folder/$name" "$prefix/share/zrm/$name" || fail "$name was not seeded into $folder"
done

find "$prefix" -printf '%p %s %m %T@\n' | sort >"$tmp/after"
diff "$tmp/before" "$tmp/after" >&2 || fail "something below the prefix changed"
echo "installed into $prefix; recording in $folder"
