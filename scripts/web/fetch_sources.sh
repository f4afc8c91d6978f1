#!/usr/bin/env bash
# Fetches the Debian source packages the browser build compiles (SDL2, Bullet, SQLite) into the
# cache, once. The deb-src lines are made from the system's own deb lines, in a private apt
# state folder, so the system's apt setup is left as it is.
set -euo pipefail
cache=${HOPSCAPE_WEB_CACHE:-$HOME/.cache/hopscape-web}
src="$cache/src"
mkdir -p "$src"
packages=(libsdl2 bullet sqlite3)
need=()
for p in "${packages[@]}"; do
  compgen -G "$src/$p/*/" >/dev/null || need+=("$p")
done
[[ ${#need[@]} -eq 0 ]] && exit 0

apt="$cache/apt"
mkdir -p "$apt/lists/partial" "$apt/sources.list.d"
: >"$apt/sources.list"
# One-line sources: every "deb" line becomes a "deb-src" line.
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f "$f" ]] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$apt/sources.list"
done
# deb822 sources: the same stanzas with "Types: deb-src".
for f in /etc/apt/sources.list.d/*.sources; do
  [[ -f "$f" ]] || continue
  sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
done
opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
  -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
mkdir -p "$apt/cache/archives/partial"
echo "web: fetching Debian sources of ${need[*]} into $src"
apt-get "${opts[@]}" update -qq
for p in "${need[@]}"; do
  rm -rf "$src/$p.tmp" && mkdir -p "$src/$p.tmp"
  (cd "$src/$p.tmp" && apt-get "${opts[@]}" source -qq "$p")
  rm -rf "$src/$p" && mv "$src/$p.tmp" "$src/$p"
done
