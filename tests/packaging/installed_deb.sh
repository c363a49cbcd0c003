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
# The window starts only with Qt's platform plugin, which no linked library brings in.
dpkg-query -W -f='${Depends}' velkorin | grep -q 'qt6-qpa-plugins' ||
  { echo "the package does not depend on qt6-qpa-plugins" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen velkorin --version >/dev/null ||
  { echo "the installed window does not start" >&2; exit 1; }
# The completion loads in bash and offers the commands.
words=$(bash -c 'source /usr/share/bash-completion/completions/velkorin-cli
  COMP_WORDS=(velkorin-cli re); COMP_CWORD=1; _velkorin_cli; echo "${COMPREPLY[*]}"')
[ "$words" = "read" ] || { echo "bash completion of 're' gave: $words" >&2; exit 1; }
echo "velkorin $version installed and working"
