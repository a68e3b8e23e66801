#!/usr/bin/env bash
# Renders the manual pages as man(1) does and fails on any groff warning.
# Usage: scripts/check-manpages.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v groff >/dev/null 2>&1; then
  echo "check-manpages: groff is not installed (apt-get install groff)" >&2
  exit 1
fi
status=0
for page in man/*.1; do
  warnings=$(groff -man -Tutf8 -ww "$page" 2>&1 >/dev/null) || { echo "$page: groff failed"; status=1; }
  if [ -n "$warnings" ]; then
    echo "$page:"
    echo "$warnings"
    status=1
  fi
done
exit $status
