#!/usr/bin/env bash
# Renders the README's gallery with the program itself, into docs/gallery/:
#   the gallery preview in the four families, light and dark;
#   one stale snapshot (its list dimmed under the out-of-date badge) and the "Not running" notice;
#   the preview in German and Japanese sessions in Japanese, in the medium family;
#   a long list (eight sessions with questions) and rows in other scripts, in the larger families.
# The clock, locale and time zone are fixed, so the pictures come out the same on every machine.
# Set BRELLAN_WIDGET to a built program to skip the build.
set -euo pipefail
cd "$(dirname "$0")/.."

program=${BRELLAN_WIDGET:-}
if [ -z "$program" ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target brellan-widget >/dev/null
  program=build/default/host/brellan-widget
fi

now=788961600  # 2026-01-01 12:00:00 UTC
out=docs/gallery
mkdir -p "$out"

render() {
  local name=$1
  shift
  # env, not the shell, takes the locale: the shell would warn where en_US is not installed, and ICU
  # reads the name alone.
  env LC_ALL=en_US.UTF-8 TZ=UTC "$program" render --now "$now" --scale 2 --out "$out/$name.png" "$@"
  echo "$out/$name.png"
}

for family in small medium large extraLarge; do
  for scheme in light dark; do
    render "preview-$family-$scheme" --preview --no-container --family "$family" --scheme "$scheme"
  done
done

# Saved 40 minutes before the entry's date: out of date, but the sessions are still listed.
render stale-medium-light --family medium --scheme light --entry - <<JSON
{"date": $now, "snapshot": {"savedAt": $((now - 2400)), "sessions": [
  {"id": "1", "title": "Migrate the billing service", "repo": "payments", "status": "working",
   "activity": "Running tests", "done": 7, "total": 12, "updatedAt": $((now - 2460))},
  {"id": "2", "title": "Tidy the release notes", "repo": "docs", "status": "idle",
   "activity": "Done", "done": 3, "total": 3, "updatedAt": $((now - 5400)), "pinned": true}]}}
JSON

# In German, and with Japanese sessions in Japanese: the localizable texts and the relative times follow
# --locale; session data, badges and status labels are shown as written.
render preview-medium-light-de --preview --no-container --family medium --scheme light --locale de_DE
render sessions-medium-dark-ja --family medium --scheme dark --locale ja_JP --entry - <<JSON
{"date": $now, "snapshot": {"savedAt": $now, "sessions": [
  {"id": "1", "title": "ログイン画面を修正する", "repo": "ウェブアプリ", "status": "needsInput",
   "activity": "", "done": 1, "total": 3, "updatedAt": $((now - 240))},
  {"id": "2", "title": "🚀 リリースを出す", "repo": "release", "status": "working",
   "activity": "テストを実行中", "done": 4, "total": 9, "updatedAt": $((now - 30)), "pinned": true}]}}
JSON

# Eight sessions with questions: the header stays on top, the rows that fit are drawn whole, and one
# line counts the rest.
render sessions-extraLarge-light-eight --family extraLarge --scheme light --entry - <<JSON
{"date": $now, "snapshot": {"savedAt": $now, "sessions": [
$(for i in 1 2 3 4 5 6 7 8; do
    [ "$i" -gt 1 ] && echo ","
    echo "{\"id\": \"$i\", \"title\": \"Review pull request #$((400 + i))\", \"repo\": \"web-app\","
    echo " \"status\": \"needsInput\", \"activity\": \"\", \"question\": \"Merge it as it is, or split the migration out?\","
    echo " \"done\": $i, \"total\": 8, \"updatedAt\": $((now - 90 * i))}"
  done)]}}
JSON

# Session data in other scripts: a Hebrew repository and an Arabic question keep the row's order, emoji
# draw in colour, Japanese and Chinese in Noto Sans CJK; an empty question and activity take no room.
render scripts-large-dark --family large --scheme dark --entry - <<JSON
{"date": $now, "snapshot": {"savedAt": $now, "sessions": [
  {"id": "1", "title": "Fix the login screen", "repo": "אפליקציה", "status": "needsInput", "activity": "",
   "question": "هل نبقي الزر؟", "done": 2, "total": 5, "updatedAt": $((now - 60))},
  {"id": "2", "title": "🚀 Ship the release 🎉", "repo": "web-app", "status": "working",
   "activity": "Building 📦", "done": 6, "total": 9, "updatedAt": $((now - 20))},
  {"id": "3", "title": "ログイン画面を修正する", "repo": "ウェブアプリ", "status": "needsInput", "activity": "",
   "question": "どちらのレイアウトを残しますか？", "done": 1, "total": 3, "updatedAt": $((now - 240))},
  {"id": "4", "title": "修复登录页面", "repo": "网页", "status": "working", "activity": "", "question": "",
   "done": 0, "total": 0, "updatedAt": $((now - 600))}]}}
JSON

# No snapshot at all: the companion app is not running.
render notice-not-running-dark --no-container --family medium --scheme dark
