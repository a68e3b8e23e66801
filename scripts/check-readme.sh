#!/usr/bin/env bash
# The README's two set-up commands as a new user runs them: in a fresh clone
# of the last commit, in an environment of PATH and HOME only, both pasted at
# once into an interactive bash on a pseudo-terminal, and no key typed. Both
# must end with status 0 and leave the shell in the clone's top directory.
# Not a CTest test: the second command runs the whole test suite.
# Usage: scripts/check-readme.sh
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
for tool in git script timeout; do
  command -v $tool >/dev/null 2>&1 || { echo "check-readme: $tool is not installed" >&2; exit 1; }
done

# The README's first indented block.
mapfile -t commands < <(awk '/^    [^ ]/ { print substr($0, 5); found = 1; next } found { exit }' README.md)
if [ ${#commands[@]} -ne 2 ]; then
  echo "check-readme: README.md does not begin with two commands" >&2
  exit 1
fi
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "check-readme: note: uncommitted changes are not part of the check" >&2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/rondax-readme-XXXXXX")
trap 'rm -rf "$work"' EXIT
git clone -q --no-checkout "$top" "$work/rondax"
git -C "$work/rondax" checkout -q "$(git rev-parse HEAD)"
mkdir "$work/home"

# The shell notes each command's status and directory before its next
# prompt; after the second command it ends.
cat >"$work/rc" <<'RC'
PS1='$ '
PROMPT_COMMAND='s=$?; if ((n++)); then printf "\n[status %s in %s]\n" "$s" "$PWD"; ((n > 2)) && exit; fi'
RC
printf '%s\n' "${commands[@]}" >"$work/paste"

echo "== pasting into bash in a fresh clone:"
printf '   %s\n' "${commands[@]}"
shell="cd '$work/rondax' && exec env -i PATH='$PATH' HOME='$work/home' bash --rcfile '$work/rc' -i"
set +e
timeout 3000 script -qec "$shell" "$work/transcript" <"$work/paste" >/dev/null
code=$?
set -e
tr -d '\r' <"$work/transcript" >"$work/screen"

expected="[status 0 in $work/rondax]"
mapfile -t seen < <(grep '^\[status ' "$work/screen" || true)
if [ $code -ne 0 ] || [ ${#seen[@]} -ne 2 ] || [ "${seen[0]}" != "$expected" ] ||
   [ "${seen[1]}" != "$expected" ]; then
  tail -n 40 "$work/screen"
  echo "check-readme: expected both commands to end with '$expected'" >&2
  printf 'check-readme: seen: %s\n' "${seen[@]:-nothing}" >&2
  exit 1
fi
grep -q 'There are a total of 320 matching records in the database' "$work/screen" || {
  echo "check-readme: the first command printed no sample report" >&2
  exit 1
}
echo "check-readme: both commands ended with status 0 in the top directory"
