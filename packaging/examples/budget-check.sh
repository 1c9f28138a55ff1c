#!/bin/sh
# A CI gate on audio delays: reads the detection lines that libVemoADM
# logged while the pipeline under test played the test signal, prints the
# delay of every stage pair, and fails when a delay is over its budget.
#
#   budget-check.sh LOG BUDGET...
#   budget-check.sh adm.log 'handle=13:render->handle=13:hal<=40ms'
#
# Each BUDGET is FROM->TO<=LIMIT as admtool analyze --budget takes it.
# BUDGET_STAT (default p95) picks what is compared with the limit: max,
# p95, median or mean. ADMTOOL names the admtool to run.
#
# Exit status: 0 every budget met; 1 a budget missed, or a pair of stages
# not measured at all; 2 bad usage or a budget that does not parse.
set -eu

if [ $# -lt 2 ]; then
  echo "usage: $0 LOG BUDGET..." >&2
  exit 2
fi
log=$1
shift

# One --budget per argument, in place of the arguments themselves.
count=$#
for budget in "$@"; do
  set -- "$@" --budget "$budget"
done
shift "$count"

exec "${ADMTOOL:-admtool}" analyze --budget-stat "${BUDGET_STAT:-p95}" "$@" -- "$log"
