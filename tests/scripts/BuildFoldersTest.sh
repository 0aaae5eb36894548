#!/usr/bin/env bash
# CMake keeps a cache option that a configure run does not name, so a build
# folder that scripts/run and scripts/test share stays usable for both, in either
# order, only when every configure run names every option the project declares.
# Usage: BuildFoldersTest.sh SOURCE_DIR
set -euo pipefail
root=$1
source "$root/scripts/buildFolders"

status=0
fail() {
  echo "FAILED: $*"
  status=1
}

declared=(CMAKE_BUILD_TYPE $(sed -nE 's/^option\(([A-Z_]+) .*/\1/p' "$root/CMakeLists.txt"))
[ ${#declared[@]} -gt 1 ] || fail "no option() found in CMakeLists.txt"

for folder in normal_build sanitizer_build fuzz_build; do
  declare -n settings=$folder
  for option in "${declared[@]}"; do
    matches=0
    for setting in "${settings[@]:1}"; do
      [[ $setting == -D$option=* ]] && matches=$((matches + 1))
    done
    [ $matches -eq 1 ] || fail "$folder names -D$option= $matches times, not once"
  done
done

# The scripts configure only through these folders.
for script in run test fuzz; do
  while IFS= read -r line; do
    [[ $line == *'"${normal_build[@]}"'* || $line == *'"${sanitizer_build[@]}"'* ||
      $line == *'"${fuzz_build[@]}"'* ]] ||
      fail "scripts/$script configures a folder of its own: $line"
  done < <(grep -E '^[^#]*scripts/build ' "$root/scripts/$script")
done
grep -qE '^[^#]*scripts/build "\$\{normal_build\[@\]\}"' "$root/scripts/run" ||
  fail "scripts/run does not build the folder of scripts/test"
grep -qE 'scripts/test' "$root/.ci/run" || fail ".ci/run does not run the README's test command"

[ $status -eq 0 ] && echo "every build folder names all ${#declared[@]} options"
exit $status
