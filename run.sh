#!/usr/bin/env bash
# Builds talvane (installing what is missing) and starts it in the current directory.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh" "$root/build" Release
exec "$root/build/talvane" "$@"
