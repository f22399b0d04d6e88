# Sourced by the tests that need a tool a developer machine may lack.
#
# Outside CI a missing tool skips the test (status 77, CTest's
# SKIP_RETURN_CODE) with the reason; with CI=true it fails the test, since
# `bash .ci/setup ci` installs every tool and a skip would hide a missing one.

# True when every TOOL is on the PATH.
have_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" > /dev/null 2>&1 || return 1
  done
}

# Ends the test because TOOL is missing: skipped (77), or failed (1) under CI.
missing_tool() {
  local tool=$1 what=${2:-this test}
  if [ "${CI:-}" = true ]; then
    echo "FAILED: $tool is not installed, and under CI=true $what must run (bash .ci/setup ci installs it)"
    exit 1
  fi
  echo "skipped: without $tool, $what cannot run (bash .ci/setup ci installs it)"
  exit 77
}

# Ends the test unless every TOOL is on the PATH.
require_tools() {
  local tool
  for tool in "$@"; do
    have_tools "$tool" || missing_tool "$tool"
  done
}
