#!/bin/sh
# The include rules of docs/ARCHITECTURE.md, read from the sources, since the build alone does
# not hold them (every target sees all of src): each of our includes names its folder from src;
# a folder includes only itself and the folders it may use; the stand-in includes only itself;
# and no two files include each other's headers, not even through others. Argument: the top of
# the source tree. Prints each fault and exits 1 when there is one.
set -eu
cd "$1"

lower="platform strings api worker keyring i18n"
may_use() {
    case $1 in
        platform) echo platform ;;
        strings) echo strings ;;
        api) echo api platform strings ;;
        worker) echo worker ;;
        keyring) echo keyring platform ;;
        i18n) echo i18n strings ;;
        ui/look) echo ui/look ;;
        ui/widgets) echo ui/widgets ui/look "$lower" ;;
        ui/login) echo ui/login ui/widgets ui/look "$lower" ;;
        ui/mainform) echo ui/mainform ui/widgets ui/look "$lower" ;;
        ui) echo ui ui/login ui/mainform ui/widgets ui/look "$lower" ;;
        app) echo app ui ui/login ui/mainform ui/widgets ui/look "$lower" ;;
        standin) echo standin ;;
        *) return 1 ;;
    esac
}

# Headers the build makes: the version, a window's generated form (for the window and its
# parts) and a file's own moc output.
generated() { # FOLDER FILE HEADER
    case $3 in plenko/Version.h) return 0 ;; esac
    case $1:$3 in ui:ui_*.h | ui/login:ui_LoginFormUnit.h | ui/mainform:ui_MainFormUnit.h) return 0 ;; esac
    name=${2##*/}
    [ "$3" = "${name%.*}.moc" ]
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/faults"
: >"$work/edges"

find src tools/standin \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort >"$work/files"
while read -r file; do
    case $file in
        src/*) root=src ;;
        *) root=tools ;;
    esac
    rel=${file#"$root"/}
    folder=${rel%/*}
    if ! allowed=$(may_use "$folder"); then
        echo "$file: no include rule for the folder $root/$folder" >>"$work/faults"
        continue
    fi
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" \
        >"$work/includes"
    while read -r header; do
        generated "$folder" "$file" "$header" && continue
        case $header in
            ui_*.h)
                echo "$file: \"$header\": only its window and that window's parts include a form" \
                    >>"$work/faults"
                continue
                ;;
        esac
        if [ ! -e "src/$header" ] && [ ! -e "tools/$header" ]; then
            echo "$file: \"$header\" is no file of src or tools (an include names its folder)" \
                >>"$work/faults"
            continue
        fi
        used=${header%/*}
        ok=
        for folder_used in $allowed; do
            [ "$used" = "$folder_used" ] && ok=1
        done
        [ -n "$ok" ] || echo "$file: \"$header\": $root/$folder may include only $allowed" \
            >>"$work/faults"
        [ "${header%.*}" = "${rel%.*}" ] || echo "${rel%.*} ${header%.*}" >>"$work/edges"
    done <"$work/includes"
done <"$work/files"

# A file and the files its includes reach, by module (X.h with X.cpp): tsort names a loop.
if ! tsort "$work/edges" >/dev/null 2>"$work/loop"; then
    echo "files that include each other, through their headers:" >>"$work/faults"
    sed -n 's/^tsort: //p' "$work/loop" | grep -v 'input contains a loop' >>"$work/faults"
fi

[ -s "$work/faults" ] || exit 0
cat "$work/faults"
exit 1
