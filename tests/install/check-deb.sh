#!/usr/bin/env bash
# Builds the Debian package with CPack into a fresh folder and checks what apt would see:
# the fields (Depends from dpkg-shlibdeps, Recommends) and the files.
# Usage: check-deb.sh CPACK BUILD_DIR OUT_DIR APP_ID VERSION SOURCE_LANGUAGES_DIR
set -uo pipefail
cpack=$1 build=$2 out=$3 id=$4 version=$5 languages=$6
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
failures=0

require_tools dpkg-deb dpkg-shlibdeps dpkg file

rm -rf "$out"
mkdir -p "$out"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log" >&2
    echo "FAIL: cpack failed" >&2
    exit 1
fi
arch=$(dpkg --print-architecture)
deb=$out/plenko-notifier_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
    ls -l "$out" >&2
    echo "FAIL: no $deb" >&2
    exit 1
fi
dpkg-deb --info "$deb"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = plenko-notifier ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"

# dpkg-shlibdeps writes versioned library packages; a hand-written list would not follow the
# build. The program links Qt Widgets, libcurl and the C++ library at least, and draws its tray
# icon through Qt SVG's plugin.
depends=$(field Depends)
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libqt6keychain1 libcurl4 libstdc++6 libc6; do
    grep -Eq "(^|, )${package//+/\\+}(:[a-z0-9]+)? \(>= [^)]+\)" <<<"$depends" ||
        fail "Depends has no versioned $package: $depends"
done
# The keyring library qtkeychain opens at run time, which dpkg-shlibdeps cannot see.
grep -Eq "(^|, )libsecret-1-0(,|$| )" <<<"$depends" || fail "Depends lacks libsecret-1-0: $depends"
recommends=$(field Recommends)
for relation in qt6-wayland "fonts-noto-cjk | fonts-wqy-microhei"; do
    grep -Eq "(^|, )$relation(,|$)" <<<"$recommends" || fail "Recommends lacks $relation: $recommends"
done
# GNOME's tray needs the extension; it depends on gnome-shell, so it is only a suggestion.
suggests=$(field Suggests)
grep -Eq "(^|, )gnome-shell-extension-appindicator(,|$)" <<<"$suggests" ||
    fail "Suggests lacks gnome-shell-extension-appindicator: $suggests"

# apt installs Depends and Recommends, and theirs, by default: none of that may be a desktop,
# a window manager or a display manager, which would land a second one on XFCE or KDE.
desktops=(gnome-shell gnome-session gnome-session-bin gdm3 mutter plasma-desktop
    plasma-workspace kwin-x11 kwin-wayland sddm xfce4 xfce4-session xfwm4 lightdm cinnamon
    mate-session-manager lxqt-session lxsession budgie-desktop weston xserver-xorg
    xserver-xorg-core task-desktop)
is_desktop() {
    local name
    for name in "${desktops[@]}"; do [ "$1" = "$name" ] && return 0; done
    return 1
}
for package in $(sed -E 's/\([^)]*\)//g; s/[,|]/ /g' <<<"$depends, $recommends"); do
    is_desktop "${package%%:*}" && fail "the package names the desktop package $package"
done
# The closure as apt resolves it (first alternatives, one provider of a virtual package,
# recommendations followed), on a machine that holds nothing yet: an empty package status,
# with the package lists already on this machine, so it works offline.
policy=$(apt-cache policy libc6 2>/dev/null)
if grep -q 'Candidate: [0-9]' <<<"$policy"; then
    mkdir -p "$out/apt/cache/archives/partial"
    : >"$out/apt/status"
    if apt-get -o Dir::State::status="$out/apt/status" -o Dir::Cache="$out/apt/cache" \
        -o Debug::NoLocking=1 --simulate install "$deb" >"$out/apt/simulate.log" 2>&1; then
        closure=$(awk '/^Inst /{ print $2 }' "$out/apt/simulate.log")
        echo "a bare system would install $(wc -l <<<"$closure") packages with it"
        for package in $closure; do
            is_desktop "${package%%:*}" && fail "installing it brings in the desktop package $package"
        done
    else
        cat "$out/apt/simulate.log" >&2
        fail "apt-get --simulate could not install the package"
    fi
else
    echo "no package lists (apt-get update): the closure is not checked"
fi

# The same files as an install, owned by root, and nothing else.
contents=$(dpkg-deb --contents "$deb")
files=$(awk '$1 !~ /^d/ { print $NF }' <<<"$contents" | sed 's|^\./||' | LC_ALL=C sort)
same_files "the package's files" "$(expected_files "$id" "$languages")" "$files"
awk '{ print $2 }' <<<"$contents" | grep -qv '^root/root$' && fail "files not owned by root/root"

dpkg-deb --extract "$deb" "$out/root"
file --brief "$out/root/usr/bin/plenko-notifier" | grep -q ', stripped' ||
    fail "the packaged program still carries its debug symbols"

[ "$failures" -eq 0 ] || exit 1
echo "package OK: $deb"
