// The indicator's reading of the feed, run by gjs alone: `gjs feed_test.js EXTENSION_FOLDER`.
const {system} = imports;
imports.searchPath.unshift(ARGV[0]);
const Feed = imports.feed;

let failures = 0;
let checks = 0;
function expect(what, actual, wanted) {
    checks++;
    const a = JSON.stringify(actual), w = JSON.stringify(wanted);
    if (a !== w) {
        failures++;
        printerr(`FAIL: ${what}: got ${a}, wanted ${w}`);
    }
}

// Lines that are not a feed object are skipped, never shown half-read.
for (const line of ['', 'not json', 'null', '[]', '{"text": "no state"}', '{"state": 3}'])
    expect(`parseLine(${line})`, Feed.parseLine(line), null);

// Missing or mistyped fields read as empty; a session without a string id cannot be pinned: left out.
const sparse = Feed.parseLine('{"state":"working","sessions":[{"id":"1","title":7},{"title":"no id"},null]}');
expect('sparse feed', sparse, {
    state: 'working', text: '', message: '', needYou: 0, working: 0, stale: false,
    sessions: [{id: '1', pinned: false, title: '', status: '', repo: '', progress: '', time: '', question: ''}],
});

// The top bar: the counts, orange when a session needs the user, dimmed when not running or out of date.
const looks = [
    ['needs-you', '2 need you · 1 working', '2 need you · 1 working', 'brellan-indicator brellan-needs-you'],
    ['working', '1 working', '1 working', 'brellan-indicator'],
    ['idle', 'all done', 'all done', 'brellan-indicator'],
    ['stale', '1 working', 'Out of date', 'brellan-indicator brellan-dimmed'],
    ['not-running', 'Not running', 'Not running', 'brellan-indicator brellan-dimmed'],
    ['not-running', 'Allow access', 'Allow access', 'brellan-indicator brellan-dimmed'],
];
for (const [state, text, shown, styleClass] of looks) {
    expect(`indicatorLook(${state}, ${text})`, Feed.indicatorLook({state, text}),
        {text: shown, styleClass, accessibleName: `Brellan: ${shown}`});
}
expect('before the first line', Feed.indicatorLook(Feed.notRunning).text, 'Not running');

// A row's lines and what a screen reader says; empty parts take no room.
const full = {id: '1', pinned: true, title: 'Fix <b>it</b>', status: 'Needs you', repo: 'web-app', progress: '3/5',
    time: '1 min. ago', question: 'Keep it?'};
expect('full row', Feed.sessionRow(full), {
    title: 'Fix <b>it</b>', detail: 'Needs you · web-app · 3/5 · 1 min. ago', question: 'Keep it?',
    accessibleName: 'Fix <b>it</b>, Needs you · web-app · 3/5 · 1 min. ago, Keep it?', pinName: 'Unpin Fix <b>it</b>',
});
const bare = {id: '2', pinned: false, title: 'Docs', status: '', repo: 'docs', progress: '', time: '', question: ''};
expect('bare row', Feed.sessionRow(bare), {
    title: 'Docs', detail: 'docs', question: '', accessibleName: 'Docs, docs', pinName: 'Pin Docs',
});

// A press shows at once and stays shown until the feed shows it (or the session leaves the list).
const pending = new Map([['1', false], ['2', true], ['gone', true]]);
expect('pending pins shown', Feed.withPendingPins([full, bare], pending).map(s => s.pinned), [false, true]);
expect('nothing confirmed yet', Feed.confirmedPins([full, bare], pending), ['gone']);
expect('confirmed by the feed', Feed.confirmedPins([Object.assign({}, full, {pinned: false}), bare], pending),
    ['1', 'gone']);

print(`${checks - failures} passed, ${failures} failed`);
system.exit(failures === 0 ? 0 : 1);
