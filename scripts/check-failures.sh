# Sourced by the check scripts: collects failures so that one run reports
# all of them. CHECK_NAME names the script in each message.
check_failures=0
fail() {
  echo "$CHECK_NAME: FAIL: $*" >&2
  check_failures=$((check_failures + 1))
}
# Exits 1 after the failures, else prints the summary given.
finish() {
  if [ "$check_failures" -ne 0 ]; then
    echo "$CHECK_NAME: $check_failures failure(s)" >&2
    exit 1
  fi
  echo "$CHECK_NAME: $*" >&2
}
