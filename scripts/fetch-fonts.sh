#!/usr/bin/env bash
# Reproduces resources/Inter-{Regular,Medium,SemiBold,Bold}.ttf and resources/LICENSE-Inter.txt
# from the npm package inter-ui@3.19.3 (Inter 3.19, SIL Open Font License 1.1).
# A developer tool: the build and the widget never download anything; the files are committed.
# Needs npm, woff2_decompress (Debian package woff2) and fc-scan (Debian package fontconfig).
set -euo pipefail

readonly package="inter-ui@3.19.3"
readonly weights=(Regular Medium SemiBold Bold)

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${repo}/resources"

work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT

(cd "${work}" && npm pack --silent "${package}" >/dev/null)
tar -xzf "${work}"/inter-ui-*.tgz -C "${work}"

for weight in "${weights[@]}"; do
  src="${work}/package/Inter (web)/Inter-${weight}.woff2"
  cp "${src}" "${work}/Inter-${weight}.woff2"
  woff2_decompress "${work}/Inter-${weight}.woff2" >/dev/null
  name="$(fc-scan --format '%{postscriptname}' "${work}/Inter-${weight}.ttf")"
  if [ "${name}" != "Inter-${weight}" ]; then
    echo "fetch-fonts: Inter-${weight}.ttf has PostScript name '${name}'" >&2
    exit 1
  fi
  install -m 0644 "${work}/Inter-${weight}.ttf" "${out}/Inter-${weight}.ttf"
done
install -m 0644 "${work}/package/LICENSE.txt" "${out}/LICENSE-Inter.txt"
echo "fetch-fonts: wrote ${weights[*]/#/Inter-} and LICENSE-Inter.txt to ${out}"
