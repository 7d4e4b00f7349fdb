#!/usr/bin/env bash
# Checks that the folders are layers and each folder is one library.
#
# Layers, lowest first; folders in one entry stand side by side and do not
# include each other. A file may include headers of its own folder and of the
# layers below it; cli/ in addition none of the windows (views/, dialogs/,
# app/), so that zrm-cli runs without a display library. A test under
# tests/<folder>/ is held to the layer of <folder>, except that any test may
# use the simulator (sim/) as its meter.
#
# Libraries: the CMakeLists.txt of a folder builds its sources into exactly one
# library, and no CMakeLists.txt names a source of another folder.
#
# Reads only #include lines and CMakeLists.txt files, so it needs no build.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
layers=(base meter "link sim" files run publish views dialogs app cli)
windowless=(cli)
windows=(views dialogs app)

rank() { # folder -> its position in layers, or nothing for a folder outside them
    local i f
    for i in "${!layers[@]}"; do
        for f in ${layers[$i]}; do
            if [ "$f" = "$1" ]; then
                echo "$i"
                return 0
            fi
        done
    done
    return 0
}

contains() { # word list...
    local word="$1" item
    shift
    for item in "$@"; do [ "$item" = "$word" ] && return 0; done
    return 1
}

status=0
checked=0
fail() {
    echo "$1"
    status=1
}

# Why folder may not include a header of included, or nothing.
refusal() { # folder included test(0/1)
    local folder="$1" included="$2" test="$3" own other
    own=$(rank "$folder")
    other=$(rank "$included")
    [ -n "$other" ] || return 0 # tests/, Qt, the C++ library
    [ "$folder" = "$included" ] && return 0
    [ "$test" = 1 ] && [ "$included" = sim ] && return 0
    if [ "$other" -gt "$own" ]; then
        echo "from the higher layer $included/"
    elif [ "$other" -eq "$own" ]; then
        echo "from $included/, which stands beside it"
    elif contains "$folder" "${windowless[@]}" && contains "$included" "${windows[@]}"; then
        echo "from $included/: $folder/ has no windows"
    fi
}

all_folders=()
for entry in "${layers[@]}"; do
    for folder in $entry; do all_folders+=("$folder"); done
done

for folder in "${all_folders[@]}"; do
    for dir in "$root/$folder" "$root/tests/$folder"; do
        [ -d "$dir" ] || continue
        test=0
        [ "$dir" = "$root/tests/$folder" ] && test=1
        while IFS= read -r -d '' file; do
            checked=$((checked + 1))
            while IFS=: read -r line target; do
                included=${target%%/*}
                [ "$included" = "$target" ] && continue # a header beside the file
                why=$(refusal "$folder" "$included" "$test")
                [ -z "$why" ] || fail "${file#"$root"/}:$line: $folder/ includes $target $why"
            done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
                     sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
        done < <(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
    done

    # One library per folder: the targets its CMakeLists.txt gives sources to.
    lists="$root/$folder/CMakeLists.txt"
    [ -f "$lists" ] || continue
    libraries=$(grep -oE '^[[:space:]]*(add_library|target_sources)\([[:space:]]*[A-Za-z0-9_]+' "$lists" |
                sed -E 's/.*\([[:space:]]*//' | sort -u)
    count=$(printf '%s' "$libraries" | grep -c . || true)
    if [ "$count" -gt 1 ]; then
        fail "$folder/CMakeLists.txt: the folder's files go into $count libraries: $(echo $libraries)"
    fi
done

# No CMakeLists.txt of the program builds a source of another folder.
while IFS= read -r -d '' lists; do
    folder=$(basename "$(dirname "$lists")")
    while IFS=: read -r line source; do
        other=${source%%/*}
        [ "$other" != "$folder" ] && contains "$other" "${all_folders[@]}" &&
            fail "${lists#"$root"/}:$line: $folder/ builds $source of $other/"
    done < <(grep -noE '(\.\./|\$\{(PROJECT|CMAKE)_SOURCE_DIR\}/|\$\{CMAKE_CURRENT_SOURCE_DIR\}/\.\./)[a-z]+/[A-Za-z0-9_]+\.(cpp|h)' "$lists" |
             sed -E 's#^([0-9]+):.*(\.\./|\}/)([a-z]+/[A-Za-z0-9_]+\.(cpp|h))$#\1:\3#' || true)
done < <(for folder in "${all_folders[@]}"; do
             [ -f "$root/$folder/CMakeLists.txt" ] && printf '%s\0' "$root/$folder/CMakeLists.txt"
         done)

if [ "$checked" -eq 0 ]; then
    echo "no source files found under $root"
    exit 1
fi
[ "$status" -eq 0 ] &&
    echo "$checked files: every include points to the same or a lower layer, every folder is one library"
exit "$status"
