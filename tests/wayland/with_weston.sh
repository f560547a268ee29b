#!/usr/bin/env bash
# Runs a command (a test executable) on a headless weston of its own: with_weston.sh COMMAND...
set -uo pipefail
work=$(mktemp -d)
# shellcheck source=../instances/program_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../instances/program_helpers.sh"
# shellcheck source=weston.sh
source "$(dirname "${BASH_SOURCE[0]}")/weston.sh"
start_weston
"$@"
