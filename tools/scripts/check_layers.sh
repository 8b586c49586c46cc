#!/usr/bin/env bash
# Checks that no game folder includes a header of a layer above it (the link
# checks catch calls; this catches what a header alone can carry upward:
# inline functions, types, constants). Prints each offending include and
# exits 1 when there is one.
set -uo pipefail
cd "$(dirname "$0")/../.."
# Layer number of each folder, from the ground up; folders of one step may
# not include each other either (display and sound).
declare -A layer=([platform]=1 [authlink]=1 [patchlink]=1 [core]=2 [display]=3 [sound]=3
                  [world]=4 [net]=5 [ui]=6 [screens]=7 [app]=8)
bad=0
for dir in core display sound world net ui screens app; do
    while IFS=: read -r file line inc; do
        target=${inc%%/*}
        [ -n "${layer[$target]:-}" ] || continue
        [ "$target" = "$dir" ] && continue
        if [ "${layer[$target]}" -ge "${layer[$dir]}" ]; then
            echo "$file:$line: $dir may not include $inc"
            bad=1
        fi
    done < <(grep -nHoE '^#include "[^"]+"' "$dir"/*.cpp "$dir"/*.h 2>/dev/null |
             sed -E 's/#include "([^"]+)"/\1/')
done
exit $bad
