#!/bin/sh
# Reads the sample databases back with rondax: the structure listings name the
# sort field and the record count, and a report by customer number finds every
# customer in the related database (a missing one shows as question marks).
# Usage: check-examples.sh RONDAX   (run in the build tree's examples directory)
set -u
rondax=$1
status=0
fail() { echo "FAIL: $*"; status=1; }

# Without a controlling terminal rondax keeps its messages on standard error
# and never waits for a key.
detach=
command -v setsid >/dev/null 2>&1 && detach="setsid -w"

listing() {  # NAME: the structure listing, which ends with status 1
  $detach "$rondax" "$1" /C </dev/null >"$1.listing" 2>/dev/null
  [ $? -eq 1 ] || fail "rondax $1 /C: exit status not 1"
}
listing SALES
grep -qx 'Database is sorted by REGION' SALES.listing || fail "SALES is not sorted by REGION"
grep -qx 'Database has 320 records (some may be deleted)' SALES.listing || fail "SALES has not 320 records"
listing CUSTOMER
grep -qx 'Database is sorted by CUSTNO' CUSTOMER.listing || fail "CUSTOMER is not sorted by CUSTNO"
grep -qx 'Database has 64 records (some may be deleted)' CUSTOMER.listing || fail "CUSTOMER has not 64 records"

$detach "$rondax" SALES !customers.arg </dev/null >customers.report 2>customers.err
[ $? -eq 0 ] || { fail "rondax SALES !customers.arg: exit status not 0"; cat customers.err; }
grep -q '?' customers.report && fail "a customer number of SALES is missing from CUSTOMER"
grep -q 'There are a total of 320 matching records in the database' customers.report ||
  fail "the report by customer does not count 320 records"
exit $status
