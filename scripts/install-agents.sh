#!/usr/bin/env bash
# Installs what the conformance suite drives: the Copilot CLI versions pinned in
# tests/conformance/copilot-versions.txt, from npm, each into
# ${XDG_CACHE_HOME:-~/.cache}/brellan-widget/agents/copilot-<version>/ (outside the tree), unpacked
# once there so that test runs share it; with Debian's tmux, and nodejs/npm when npm is missing.
# Quick when all is there already. A CLI that cannot be had is only a warning: the suite then
# reports itself skipped with the reason.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
tools=()
command -v tmux >/dev/null || tools+=(tmux)
command -v npm >/dev/null || tools+=(nodejs npm)
if [ ${#tools[@]} -gt 0 ]; then
  echo "Installing: ${tools[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq || true
  $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${tools[@]}" >/dev/null ||
    echo "warning: could not install ${tools[*]}; the conformance suite will be skipped" >&2
fi

agents="${XDG_CACHE_HOME:-$HOME/.cache}/brellan-widget/agents"
grep -E '^[0-9]' tests/conformance/copilot-versions.txt | while read -r version; do
  folder="$agents/copilot-$version"
  program="$folder/node_modules/@github/copilot-linux-x64/copilot"
  if [ ! -x "$program" ]; then
    if ! command -v npm >/dev/null; then
      echo "warning: npm is missing; Copilot CLI $version is not installed" >&2
      continue
    fi
    echo "Installing Copilot CLI $version into $folder" >&2
    mkdir -p "$folder"
    npm install --prefix "$folder" --no-audit --no-fund --loglevel=error "@github/copilot@$version" >/dev/null ||
      echo "warning: npm could not install @github/copilot@$version" >&2
  fi
  # The program unpacks itself into its cache on its first run; done here once, not by every test.
  if [ -x "$program" ] && [ ! -d "$folder/cache/copilot/pkg" ]; then
    mkdir -p "$folder/home"
    HOME="$folder/home" XDG_CACHE_HOME="$folder/cache" COPILOT_HOME="$folder/home/.copilot" COPILOT_OFFLINE=true \
      "$program" --version >/dev/null 2>&1 || echo "warning: Copilot CLI $version does not start" >&2
  fi
done

# The other agents' CLIs, each pinned in its tests/conformance/<agent>-versions.txt, from npm.
install_pinned() {  # <folder prefix> <npm package> <versions file> <program below the folder>
  grep -E '^[0-9]' "tests/conformance/$3" | while read -r version; do
    folder="$agents/$1-$version"
    if [ ! -x "$folder/$4" ]; then
      if ! command -v npm >/dev/null; then
        echo "warning: npm is missing; $2 $version is not installed" >&2
        continue
      fi
      echo "Installing $2 $version into $folder" >&2
      mkdir -p "$folder"
      npm install --prefix "$folder" --no-audit --no-fund --loglevel=error "$2@$version" >/dev/null ||
        echo "warning: npm could not install $2@$version" >&2
    fi
  done
}
install_pinned claude-code @anthropic-ai/claude-code claude-code-versions.txt \
  node_modules/@anthropic-ai/claude-code-linux-x64/claude
install_pinned codex @openai/codex codex-versions.txt \
  node_modules/@openai/codex-linux-x64/vendor/x86_64-unknown-linux-musl/bin/codex
install_pinned gemini @google/gemini-cli gemini-versions.txt node_modules/@google/gemini-cli/bundle/gemini.js
