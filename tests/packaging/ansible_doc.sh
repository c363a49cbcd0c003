#!/usr/bin/env bash
# ansible-doc renders every module of the collection, installed from its tarball, without a
# warning or an error, and each page has its examples and return values.
# Usage: ansible_doc.sh COLLECTION_TARBALL
set -euo pipefail
tarball=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export ANSIBLE_HOME=$work/ansible ANSIBLE_COLLECTIONS_PATH=$work/collections ANSIBLE_NOCOLOR=1
ansible-galaxy collection install -p "$work/collections" "$tarball" >/dev/null
status=0
for module in velkorin.gateway.settings velkorin.gateway.info velkorin.gateway.site; do
  if ! ansible-doc "$module" >"$work/page.txt" 2>"$work/errors.txt"; then
    echo "ansible-doc $module failed:" >&2
    status=1
  fi
  if [ -s "$work/errors.txt" ]; then
    echo "ansible-doc $module warned:" >&2
    cat "$work/errors.txt" >&2
    status=1
  fi
  for heading in 'OPTIONS (= is mandatory):' 'EXAMPLES:' 'RETURN VALUES:'; do
    grep -qF "$heading" "$work/page.txt" || { echo "$module: no $heading" >&2; status=1; }
  done
  # The page's structured form as Ansible's tools read it.
  ansible-doc --json "$module" | python3 -c '
import json, sys
doc = json.load(sys.stdin)[sys.argv[1]]
assert doc["doc"]["options"] and doc["examples"].strip() and doc["return"], sys.argv[1]
' "$module" || { echo "$module: incomplete --json page" >&2; status=1; }
done
[ "$status" -eq 0 ] && echo "every module's page renders without warnings"
exit "$status"
