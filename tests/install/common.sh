# Shared by the install checks: the files an install must hold, and failure reporting.

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Exits 77 (CTest: skipped) when one of the named tools is missing.
require_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "skipped: $tool is not installed (scripts/setup.sh installs it)"
            exit 77
        fi
    done
}

# Every file below the prefix (usr/...), one a line, sorted: exactly what the install rules
# should put there, so a stray test, benchmark or stand-in shows up as a difference.
expected_files() {
    local id=$1 languages=$2 po
    {
        echo usr/bin/plenko-notifier
        echo "usr/share/applications/$id.desktop"
        echo "usr/share/icons/hicolor/scalable/apps/$id.svg"
        echo "usr/share/icons/hicolor/scalable/apps/$id-symbolic.svg"
        echo "usr/share/metainfo/$id.metainfo.xml"
        echo usr/share/man/man1/plenko-notifier.1.gz
        echo usr/share/doc/plenko-notifier/copyright
        (cd "$languages" && find . -type f \( -name '*.po' -o -name '*.mo' \)) |
            sed 's|^\./|usr/share/plenko-notifier/languages/|'
    } | LC_ALL=C sort
}

# The files present below `root`, in the same form.
present_files() {
    (cd "$1" && find . -type f -o -type l) | sed 's|^\./||' | LC_ALL=C sort
}

# Fails unless the two lists are the same, showing the difference.
same_files() {
    local what=$1 expected=$2 present=$3
    if ! diff_out=$(diff <(echo "$expected") <(echo "$present")); then
        fail "$what differs from the expected files (< missing, > unexpected):"
        echo "$diff_out" >&2
    fi
}
