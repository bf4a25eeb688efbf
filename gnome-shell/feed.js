/* What the indicator and its menu show, from one line of `brellan-widget bar --follow --format json`.
 * Plain functions of the feed, without the shell, so that gjs tests them alone. */
/* exported parseLine, notRunning, indicatorLook, sessionRow, withPendingPins, confirmedPins */

// Before the first line arrives, and when the feed cannot be had: what the widget says without a snapshot.
var notRunning = Object.freeze({
    state: 'not-running', text: 'Not running', message: 'Open Brellan to see your sessions.',
    needYou: 0, working: 0, stale: false, sessions: [],
});

function text(value) {
    return typeof value === 'string' ? value : '';
}

// One feed line as the indicator reads it; null for anything that is not a feed object.
function parseLine(line) {
    let feed;
    try {
        feed = JSON.parse(line);
    } catch (e) {
        return null;
    }
    if (feed === null || typeof feed !== 'object' || typeof feed.state !== 'string')
        return null;
    const sessions = Array.isArray(feed.sessions) ? feed.sessions : [];
    return {
        state: feed.state,
        text: text(feed.text),
        message: text(feed.message),
        needYou: Number.isInteger(feed.needYou) ? feed.needYou : 0,
        working: Number.isInteger(feed.working) ? feed.working : 0,
        stale: feed.stale === true,
        sessions: sessions.filter(s => s !== null && typeof s === 'object' && typeof s.id === 'string').map(s => ({
            id: s.id, pinned: s.pinned === true, title: text(s.title), status: text(s.status), repo: text(s.repo),
            progress: text(s.progress), time: text(s.time), question: text(s.question),
        })),
    };
}

// The top bar's text, its style class and what a screen reader says for it. An out-of-date snapshot
// says so rather than showing counts that may be long gone.
function indicatorLook(feed) {
    let shown = feed.text;
    let styleClass = 'brellan-indicator';
    if (feed.state === 'stale') {
        shown = 'Out of date';
        styleClass += ' brellan-dimmed';
    } else if (feed.state === 'not-running') {
        styleClass += ' brellan-dimmed';
    } else if (feed.state === 'needs-you') {
        styleClass += ' brellan-needs-you';
    }
    return {text: shown, styleClass, accessibleName: `Brellan: ${shown}`};
}

// A menu row's lines: the title; the status or activity, the repository, the progress and the time;
// the question. Empty parts take no room.
function sessionRow(session) {
    const detail = [session.status, session.repo, session.progress, session.time].filter(p => p !== '').join(' · ');
    const spoken = [session.title, detail, session.question].filter(p => p !== '').join(', ');
    return {
        title: session.title,
        detail,
        question: session.question,
        accessibleName: spoken,
        pinName: `${session.pinned ? 'Unpin' : 'Pin'} ${session.title}`,
    };
}

// The feed's sessions with the presses not yet seen in the snapshot shown as pressed.
function withPendingPins(sessions, pending) {
    return sessions.map(s => pending.has(s.id) ? Object.assign({}, s, {pinned: pending.get(s.id)}) : s);
}

// The ids whose pending press the feed now shows (or that left the list): they need no override.
function confirmedPins(sessions, pending) {
    const done = [];
    for (const [id, pinned] of pending) {
        const session = sessions.find(s => s.id === id);
        if (session === undefined || session.pinned === pinned)
            done.push(id);
    }
    return done;
}
