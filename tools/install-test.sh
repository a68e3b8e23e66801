#!/bin/sh
# Installs the build tree into a temporary prefix, checks that the programs,
# manual pages and sample files are where a Linux tool's belong, and runs the
# installed programs.
# Usage: install-test.sh CMAKE BUILD_DIR
set -u
cmake=$1
build=$2
status=0
fail() { echo "FAIL: $*"; status=1; }

prefix=$(mktemp -d "${TMPDIR:-/tmp}/rondax-install-XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT

if ! "$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log"; rm -f "$prefix.log"
  echo "FAIL: cmake --install $build --prefix $prefix"
  exit 1
fi
rm -f "$prefix.log"

for file in bin/rondax bin/mkpcfile; do
  [ -x "$prefix/$file" ] || fail "$file is not installed"
done
for file in share/man/man1/rondax.1.gz share/man/man1/mkpcfile.1.gz \
            share/doc/rondax/copyright share/doc/rondax/changelog.gz \
            share/bash-completion/completions/rondax \
            share/doc/rondax/examples/SALES.HDR share/doc/rondax/examples/sales.csv \
            share/doc/rondax/examples/customers.arg; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for file in share/man/man1/rondax.1.gz share/man/man1/mkpcfile.1.gz share/doc/rondax/changelog.gz; do
  gzip -t "$prefix/$file" 2>/dev/null || fail "$file is not gzip-compressed"
done
gzip -dc "$prefix/share/man/man1/rondax.1.gz" | head -n 1 | grep -q '^\.TH RONDAX 1 ' ||
  fail "rondax.1.gz does not hold the manual page"

help=$("$prefix/bin/mkpcfile" --help) || fail "mkpcfile --help: exit status not 0"
case $help in
  "Usage: mkpcfile [OPTION]... DEFINITION CSV"*) ;;
  *) fail "mkpcfile --help does not begin with its usage line" ;;
esac

# The installed mkpcfile writes the installed sample as the build did.
examples=$prefix/share/doc/rondax/examples
if "$prefix/bin/mkpcfile" --sort CUSTNO -o "$prefix/CUSTOMER" "$examples/customer.def" "$examples/customer.csv"; then
  for ext in HDR INX DTA; do
    cmp -s "$prefix/CUSTOMER.$ext" "$examples/CUSTOMER.$ext" || fail "CUSTOMER.$ext differs from the installed one"
  done
else
  fail "the installed mkpcfile did not write CUSTOMER"
fi

# Without a controlling terminal rondax never opens one.
detach=
command -v setsid >/dev/null 2>&1 && detach="setsid -w"
version=$($detach "$prefix/bin/rondax" --version </dev/null 2>/dev/null)
code=$?
[ $code -eq 0 ] || fail "rondax --version: exit status $code, not 0"
[ "$(printf '%s\n' "$version" | head -n 1)" = "RONDAX  version 3.0" ] ||
  fail "rondax --version wrote '$version'"
exit $status
