#!/usr/bin/env bash
# The installed Debian package, as a person finds it: the programs on PATH at the package's
# version, the man pages where man looks, the completion where the shells look, the window in
# the menu.
set -euo pipefail
version=$(dpkg-query -W -f='${Version}' velkorin)
for program in velkorin-cli velkorin-sim; do
  said=$(command -v "$program" >/dev/null && "$program" --version)
  [ "$said" = "$program $version" ] || { echo "$program --version said: $said" >&2; exit 1; }
done
man -w velkorin-cli
man -w velkorin-sim
man -w velkorin
for f in /usr/bin/velkorin /usr/share/bash-completion/completions/velkorin-cli \
  /usr/share/zsh/vendor-completions/_velkorin-cli /usr/share/applications/velkorin.desktop \
  /usr/share/icons/hicolor/scalable/apps/velkorin.svg; do
  [ -f "$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
# The record of unfinished writes is the machine's: one folder for the dialout group, set-group-ID
# so that every record keeps the group.
record=/var/lib/velkorin/unfinished-writes
made=$(stat -c '%U:%G %a' "$record" 2>&1) && [ "$made" = "root:dialout 2775" ] ||
  { echo "$record is not root:dialout 2775: $made" >&2; exit 1; }
# The window starts only with Qt's platform plugin, which no linked library brings in.
dpkg-query -W -f='${Depends}' velkorin | grep -q 'qt6-qpa-plugins' ||
  { echo "the package does not depend on qt6-qpa-plugins" >&2; exit 1; }
# The bash completion is loaded by bash-completion, which a minimal system does not have.
dpkg-query -W -f='${Recommends}' velkorin | grep -qE '(^|, )bash-completion(,|$)' ||
  { echo "the package does not recommend bash-completion" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen velkorin --version >/dev/null ||
  { echo "the installed window does not start" >&2; exit 1; }
# The completion loads in bash and offers the commands.
words=$(bash -c 'source /usr/share/bash-completion/completions/velkorin-cli
  COMP_WORDS=(velkorin-cli re); COMP_CWORD=1; _velkorin_cli; echo "${COMPREPLY[*]}"')
[ "$words" = "read release" ] || { echo "bash completion of 're' gave: $words" >&2; exit 1; }
# The Ansible collection is where Ansible looks by default: with the package installed, an
# ad-hoc run of its info module reads a simulated gateway through the installed velkorin-cli.
work=$(mktemp -d)
sim_pid=""
trap 'kill $sim_pid 2>/dev/null || true; rm -rf "$work"' EXIT
listed=$(cd "$work" && ANSIBLE_HOME=$work/ansible ansible-galaxy collection list velkorin.gateway 2>&1)
grep -q "^velkorin.gateway *$version" <<<"$listed" &&
  grep -q '^# /usr/share/ansible/collections/ansible_collections' <<<"$listed" ||
  { echo "ansible-galaxy does not list the installed collection: $listed" >&2; exit 1; }
velkorin-sim --lang en --link "$work/unit" >"$work/sim.out" 2>/dev/null &
sim_pid=$!
for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.05; done
facts=$(cd "$work" && ANSIBLE_HOME=$work/ansible ANSIBLE_NOCOLOR=1 \
  ansible localhost -c local -e ansible_python_interpreter=/usr/bin/python3 \
  -m velkorin.gateway.info -a "port=$work/unit" 2>&1) ||
  { echo "the installed collection's info module failed: $facts" >&2; exit 1; }
grep -q '"ip_address": "192.168.0.100"' <<<"$facts" ||
  { echo "the installed collection's info module said: $facts" >&2; exit 1; }
echo "velkorin $version installed and working"
