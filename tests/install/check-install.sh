#!/usr/bin/env bash
# Installs the build into a fresh staging folder, as `cmake --install --prefix /usr` with
# DESTDIR does for a package, and checks that a desktop finds every file and accepts it.
# Usage: check-install.sh BUILD_DIR STAGE_DIR APP_ID SOURCE_LANGUAGES_DIR
set -uo pipefail
build=$1 stage=$2 id=$3 languages=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
failures=0

require_tools desktop-file-validate appstreamcli groff file

rm -rf "$stage"
if ! DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$stage.log" 2>&1; then
    cat "$stage.log" >&2
    echo "FAIL: cmake --install failed" >&2
    exit 1
fi
root=$stage/usr
share=$root/share

same_files "the installed tree" "$(expected_files "$id" "$languages")" "$(present_files "$stage")"

[ -x "$root/bin/plenko-notifier" ] || fail "bin/plenko-notifier is not executable"
file --brief "$root/bin/plenko-notifier" | grep -q '^ELF' || fail "bin/plenko-notifier is not a program"

# The entry must start the installed program and name an installed icon.
desktop=$share/applications/$id.desktop
# Its hints too: a menu files an entry by its main category.
if ! out=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$out" ]; then
    fail "desktop-file-validate: $out"
fi
key() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
[ "$(key Exec)" = plenko-notifier ] || fail "Exec is '$(key Exec)'"
[ -f "$share/icons/hicolor/scalable/apps/$(key Icon).svg" ] || fail "no icon for Icon=$(key Icon)"
[ "$(key StartupNotify)" = true ] || fail "StartupNotify is '$(key StartupNotify)'"
for category in Office ProjectManagement; do
    [[ ";$(key Categories)" == *";$category;"* ]] || fail "Categories lack $category"
done
for icon in "$id" "$id-symbolic"; do
    mime=$(file --brief --mime-type "$share/icons/hicolor/scalable/apps/$icon.svg")
    [ "$mime" = image/svg+xml ] || fail "$icon.svg is $mime"
done

# No warnings either: appstreamcli returns non-zero for them too.
metainfo=$share/metainfo/$id.metainfo.xml
if ! out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
    fail "appstreamcli validate: $out"
fi
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"

# groff -ww reports every warning (bad macros, unknown escapes) on standard error.
page=$share/man/man1/plenko-notifier.1.gz
if ! warnings=$(gzip -dc "$page" | groff -man -ww -Tutf8 -z 2>&1) || [ -n "$warnings" ]; then
    fail "groff: $warnings"
fi
if command -v man >/dev/null 2>&1; then
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$stage.man.err")
    [ -s "$stage.man.err" ] && fail "man -l: $(cat "$stage.man.err")"
    for section in NAME SYNOPSIS OPTIONS FILES ENVIRONMENT; do
        grep -q "^$section" <<<"$rendered" || fail "the manual page has no $section section"
    done
    # What a user looks for once installed: where the secrets and the login entry live, the
    # notices, and what removal leaves behind.
    for topic in "keyring" "autostart/plenko-notifier.desktop" "Desktop notices" "After removal"; do
        grep -qF "$topic" <<<"$rendered" || fail "the manual page does not tell of $topic"
    done
    # Every option that --help lists is in the page as well.
    help=$("$root/bin/plenko-notifier" --help 2>&1) || fail "--help failed: $help"
    for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
        grep -q -- "$option" <<<"$rendered" || fail "the manual page lacks $option"
    done
fi

[ "$failures" -eq 0 ] || exit 1
echo "install layout OK"
