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
  # The page's structured form as Ansible's tools read it: every option the module takes is
  # documented (some of them come from the collection's doc fragments), with its type, default
  # and whether it is required, and no other.
  ansible-doc --json "$module" | /usr/bin/python3 -c '
import importlib, json, sys
doc = json.load(sys.stdin)[sys.argv[1]]
assert doc["doc"]["options"] and doc["examples"].strip() and doc["return"], sys.argv[1]
sys.path.insert(0, sys.argv[2])
taken = importlib.import_module("ansible_collections.velkorin.gateway.plugins.modules."
                                + sys.argv[1].rsplit(".", 1)[1]).module_options()
def compare(where, documented, taken):
    assert sorted(documented) == sorted(taken), "%s: documented %s, taken %s" % (
        where, sorted(documented), sorted(taken))
    for name, option in taken.items():
        said = documented[name]
        for key, default in (("type", "str"), ("default", None), ("required", False),
                             ("choices", None), ("elements", None)):
            assert said.get(key, default) == option.get(key, default), "%s.%s: %s %r, not %r" % (
                where, name, key, said.get(key, default), option.get(key, default))
        if "options" in option:
            compare(where + "." + name, said.get("suboptions", {}), option["options"])
compare(sys.argv[1], doc["doc"]["options"], taken)
' "$module" "$work/collections" || { echo "$module: incomplete --json page" >&2; status=1; }
done
[ "$status" -eq 0 ] && echo "every module's page renders without warnings"
exit "$status"
