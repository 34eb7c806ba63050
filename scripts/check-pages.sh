#!/usr/bin/env bash
# Checks that a folder of pages keeps to what both engines of the control center run: WebKitGTK
# on Linux and, on Windows, the WebBrowser control in IE11's document mode (ES5, IE11's DOM and
# CSS). The shipped pages must pass; a vendor runs it on their own folder the same way.
#
#   bash scripts/check-pages.sh [FOLDER]      (default: interface/, the shipped pages)
#
# Every .js, .css and inline <script>/<style> of FOLDER (sub-folders too) is checked:
#   syntax         acorn --ecma5: ES5 only (no let/const, arrow functions, classes, template text)
#   types          tsc --lib es5,dom against interface/kestrane.d.ts: the bridge's calls, and no
#                  method ES5 lacks (endsWith, includes, Promise, Object.assign…)
#   script         eslint with eslint-plugin-compat for the browsers below, and rules for what
#                  neither tool sees (Element.closest, classList.toggle's second argument,
#                  window.crypto, key names, typeof of a bridge method); rules in
#                  scripts/page-checks/eslintrc.json
#   style          doiuse for the browsers below: what either lacks fails (CSS variables, grid,
#                  flex gap, max()…), and grid, which IE11 has only as an old draft; what else
#                  IE11 supports only in part (flexbox, overflow…) is listed as a note
#   document mode  each .htm/.html asks for IE=edge first in its <head>
# Prints each finding as FILE:LINE: text, then one count per check; exit 1 if any check found
# something. The tools come from npm (package.json, package-lock.json), installed into
# node_modules/ by scripts/setup.sh.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
pages=$(cd "${1:-$repo/interface}" && pwd)
tools=$repo/node_modules/.bin

# IE11 is the WebBrowser control's newest mode. Debian 12's WebKitGTK (2.50 as this is written;
# its security updates have moved through 2.4x) runs what Safari 17 and later run.
export BROWSERSLIST="ie 11, safari >= 17"
# A textarea IE cannot resize loses nothing else: resize stays for WebKit's users.
kIgnoredStyleFeatures=css-resize
# What IE11 has only in a form no page can use as written: its grid is the old -ms- draft.
kFailingPartialFeatures='(css-grid)'

for tool in acorn tsc eslint doiuse; do
  if [[ ! -x $tools/$tool ]]; then
    echo "check-pages: $tool is missing; run scripts/setup.sh (it installs the page checks from npm)" >&2
    exit 2
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
copy=$scratch/pages
mkdir -p "$copy"
node "$repo/scripts/page-checks/extract-inline.js" "$pages" "$copy"
cp "$repo/interface/kestrane.d.ts" "$copy/kestrane.d.ts"
mapfile -t scripts < <(cd "$copy" && find . -name '*.js' | sed 's|^\./||' | sort)
mapfile -t styles < <(cd "$copy" && find . -name '*.css' | sed 's|^\./||' | sort)
cd "$copy"

declare -A counts
# Findings of one check, one per line, already as FILE:LINE: text; counted and shown. An inline
# block's copy (PAGE.inline-N.js) is named by its page: its lines are the page's.
Report() {
  local check=$1 findings=$2
  counts[$check]=0
  [[ -n $findings ]] || return 0
  counts[$check]=$(wc -l <<< "$findings")
  sed "s|^|$check: |; s#\.inline-[0-9]*\.\(js\|css\):#:#" <<< "$findings"
}

syntax=""
for file in "${scripts[@]}"; do
  # acorn: "Unexpected token (FILE LINE:COLUMN)"
  if ! message=$("$tools/acorn" --ecma5 --silent "$file" 2>&1); then
    line=$(sed -n 's/^.*[( ]\([0-9]*\):[0-9]*)$/\1/p' <<< "$message" | head -n 1)
    syntax+="$file:$line: ${message% (*}"$'\n'
  fi
done
Report syntax "${syntax%$'\n'}"

types=""
if ((${#scripts[@]})); then
  # tsc: FILE(LINE,COLUMN): error TSnnnn: text
  types=$("$tools/tsc" --noEmit --allowJs --checkJs --target es5 --lib es5,dom --skipLibCheck \
            --pretty false kestrane.d.ts "${scripts[@]}" |
          sed -n 's/^\(.*\)(\([0-9]*\),[0-9]*): error \(.*\)$/\1:\2: \3/p') || true
fi
Report types "$types"

script=""
if ((${#scripts[@]})); then
  # eslint's unix format: FILE:LINE:COLUMN: text [Error/rule]
  script=$("$tools/eslint" --no-eslintrc -c "$repo/scripts/page-checks/eslintrc.json" \
             --resolve-plugins-relative-to "$repo" --format unix "${scripts[@]}" |
           sed -n "s|^$copy/||; s/^\([^:]*\):\([0-9]*\):[0-9]*: \(.*\)$/\1:\2: \3/p") || true
fi
Report script "$script"

style=""
notes=""
if ((${#styles[@]})); then
  # doiuse: FILE:LINE:COLUMN: FEATURE not supported by: … / only partially supported by: …
  all=$("$tools/doiuse" --ignore "$kIgnoredStyleFeatures" "${styles[@]}" |
        sed "s|^$copy/||; s/^\([^:]*\):\([0-9]*\):[0-9]*: /\1:\2: /")
  style=$(grep -E " not supported by|only partially supported by.*\\$kFailingPartialFeatures\$" \
          <<< "$all" || true)
  notes=$(grep ' only partially supported by' <<< "$all" |
          grep -Ev "\\$kFailingPartialFeatures\$" || true)
fi
Report style "$style"
if [[ -n $notes ]]; then
  echo "check-pages: $(wc -l <<< "$notes") notes on what IE11 supports only in part (not failures):"
  sed 's/^/  note: /' <<< "$notes"
fi

mode=$(node "$repo/scripts/page-checks/document-mode.js" "$pages" | sed "s|^$pages/||") || true
Report "document mode" "$mode"

total=0
summary=""
for check in syntax types script style "document mode"; do
  summary+="$check ${counts[$check]}, "
  total=$((total + counts[$check]))
done
echo "check-pages: ${#scripts[@]} scripts, ${#styles[@]} style sheets in $pages: ${summary%, }"
((total == 0))
