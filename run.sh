#!/usr/bin/env bash
# Builds the program alone (installing what is missing) and starts it in the current directory.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh" "$root/build" Release talvane
exec "$root/build/talvane" "$@"
