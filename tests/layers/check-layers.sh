#!/usr/bin/env bash
# Fails when a source file includes a header of a higher layer. The folders
# are layers, lowest first; a file may include headers of its own folder and
# of the folders below it. A test under tests/<folder>/ is held to the layer
# of <folder>. Reads only the #include lines, so it needs no build.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
layers=(base meter files views dialogs app cli)

rank() { # folder -> its position in layers, or nothing for a folder outside them
    local i
    for i in "${!layers[@]}"; do
        if [ "${layers[$i]}" = "$1" ]; then
            echo "$i"
            return 0
        fi
    done
    return 0
}

status=0
checked=0
for folder in "${layers[@]}"; do
    for dir in "$root/$folder" "$root/tests/$folder"; do
        [ -d "$dir" ] || continue
        own=$(rank "$folder")
        while IFS= read -r -d '' file; do
            checked=$((checked + 1))
            while IFS=: read -r line target; do
                included=${target%%/*}
                [ "$included" = "$target" ] && continue # a header beside the file
                other=$(rank "$included")
                [ -n "$other" ] || continue # tests/, Qt, the C++ library
                if [ "$other" -gt "$own" ]; then
                    echo "${file#"$root"/}:$line: $folder/ includes $target from the higher layer $included/"
                    status=1
                fi
            done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
                     sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
        done < <(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
    done
done

if [ "$checked" -eq 0 ]; then
    echo "no source files found under $root"
    exit 1
fi
[ "$status" -eq 0 ] && echo "$checked files: every include points to the same or a lower layer"
exit "$status"
