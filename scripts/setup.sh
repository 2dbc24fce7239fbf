#!/usr/bin/env bash
# Installs every Debian package listed in scripts/packages.txt that is not installed yet.
# Quiet and idempotent; exits non-zero with a clear message when an install fails.
set -u
here=$(cd "$(dirname "$0")" && pwd)
missing=()
while read -r pkg; do
    pkg=${pkg%%#*}
    pkg=$(echo "$pkg" | tr -d '[:space:]')
    [ -z "$pkg" ] && continue
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done < "$here/packages.txt"
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
        echo "setup: missing packages (${missing[*]}) and not root; install them and run again" >&2
        exit 1
    fi
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get install -y -qq "${missing[@]}" >/tmp/ortz-setup.log 2>&1; then
    if ! $SUDO apt-get update -qq >>/tmp/ortz-setup.log 2>&1 ||
       ! $SUDO apt-get install -y -qq "${missing[@]}" >>/tmp/ortz-setup.log 2>&1; then
        echo "setup: failed to install: ${missing[*]} (see /tmp/ortz-setup.log)" >&2
        tail -n 20 /tmp/ortz-setup.log >&2
        exit 1
    fi
fi
echo "setup: done"
