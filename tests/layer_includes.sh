#!/bin/sh
# Every library of src/ includes only its own headers and those of the libraries below it,
# model <- fem, solver, results <- analysis <- viewer <- app, and the engine libraries include
# no toolkit header. Prints each include that breaks this; exit status 1 when there is one.
# Usage: layer_includes.sh SOURCE_DIR
cd "$1/src" || exit 2
status=0

# check LIBRARY ALLOWED...: the quoted includes of LIBRARY's files name only ALLOWED folders.
check() {
  lib=$1
  shift
  for file in $(find "$lib" -name '*.h' -o -name '*.cpp'); do
    for dir in $(sed -n 's|^#include "\([a-z_]*\)/.*|\1|p' "$file" | sort -u); do
      case " $* " in
        *" $dir "*) ;;
        *) echo "$file includes $dir/, a library above or beside $lib"; status=1 ;;
      esac
    done
  done
}

check model model
check fem fem model
check solver solver model
check results results model
check analysis analysis fem solver results model
check viewer viewer analysis fem solver results model
check app app viewer analysis fem solver results model

for lib in model fem solver results analysis; do
  for file in $(grep -rlE '^#include <Q' "$lib"); do
    echo "$file includes a Qt header; only the viewer and the app may"
    status=1
  done
done
exit $status
