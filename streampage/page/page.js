// The chat page's script. It reads the feed, one WebSocket to the program that serves this page,
// and keeps the rows that the feed says are shown. Everything runs on the page's one thread: feed
// messages are queued as they come and applied together once per animation frame, so that a flood
// costs one layout a frame. Every row is built from text nodes only: a name or a line is never
// read as markup. Nothing here is global but this one function.
(function () {
  'use strict';

  const kStyles = ['outline', 'bubbles', 'overlay'];
  const kKinds = ['chat', 'gift', 'self', 'separator'];
  const kMostRows = 500;
  const kFirstRetryMs = 500;
  const kLongestRetryMs = 5000;
  // A page that is not being painted gets no animation frames; it applies what came within this.
  const kBackstopMs = 1000;
  const kColour = /^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/;

  const box = document.getElementById('rows');
  const customCss = document.getElementById('custom-css');
  const rootStyle = document.documentElement.style;
  // Every row in the document by its id, for merged counts; a row that leaves the document leaves
  // the map with it, so that hours of chat cost no more than the newest rows.
  const rowsById = new Map();
  const cameAt = new WeakMap(); // row element -> performance.now() when it was added

  let look = {
    style: 'outline',
    fontSize: 20,
    rows: 50,
    fadeSeconds: 0,
    giftsAndHighlightsOnly: false,
    showOwn: false,
    giftColour: '#ff8000',
    highlightColour: '#ffe600',
    cssVersion: 0,
  };
  let cssVersionShown = null; // the custom.css that the page has: the first hello's, then as swapped
  let pending = [];
  let flushScheduled = false;
  let frame = 0;
  let backstop = 0;
  let fadeTimer = 0;
  let retryMs = kFirstRetryMs;

  // ---- The look ---------------------------------------------------------------------------

  function inRange(value, low, high, fallback) {
    return typeof value === 'number' && Number.isFinite(value) ? Math.min(high, Math.max(low, value)) : fallback;
  }

  // The look that the feed sent, field by field; a field that is missing or out of its kind keeps
  // the value it had.
  function readLook(sent, old) {
    const next = Object.assign({}, old);
    if (!sent || typeof sent !== 'object')
      return next;
    if (kStyles.includes(sent.style))
      next.style = sent.style;
    next.fontSize = inRange(sent.fontSize, 4, 400, old.fontSize);
    next.rows = Math.round(inRange(sent.rows, 1, kMostRows, old.rows));
    next.fadeSeconds = inRange(sent.fadeSeconds, 0, 86400, old.fadeSeconds);
    for (const flag of ['giftsAndHighlightsOnly', 'showOwn']) {
      if (typeof sent[flag] === 'boolean')
        next[flag] = sent[flag];
    }
    for (const colour of ['giftColour', 'highlightColour']) {
      if (typeof sent[colour] === 'string' && kColour.test(sent[colour]))
        next[colour] = sent[colour];
    }
    if (Number.isSafeInteger(sent.cssVersion))
      next.cssVersion = sent.cssVersion;
    return next;
  }

  function fadeMs() { return Math.min(1000, look.fadeSeconds * 500); }

  function applyLook(sent) {
    look = readLook(sent, look);
    document.body.classList.remove(...kStyles);
    document.body.classList.add(look.style);
    rootStyle.setProperty('--font-size', look.fontSize + 'px');
    rootStyle.setProperty('--gift-colour', look.giftColour);
    rootStyle.setProperty('--highlight-colour', look.highlightColour);
    rootStyle.setProperty('--fade-duration', fadeMs() + 'ms');
    // Only the streamer's stylesheet loads again, under a new address so no cache keeps the old.
    if (cssVersionShown === null) {
      cssVersionShown = look.cssVersion;
    } else if (look.cssVersion !== cssVersionShown) {
      cssVersionShown = look.cssVersion;
      customCss.href = 'custom.css?v=' + look.cssVersion;
    }
    // Rows the new filter no longer lets through go; those it kept out before do not come back.
    for (const row of Array.from(box.children)) {
      if (!passes(row.dataset.kind, row.classList.contains('highlight')))
        removeRow(row);
    }
    trimToLook();
  }

  function passes(kind, highlighted) {
    if (kind === 'self' && !look.showOwn)
      return false;
    if (look.giftsAndHighlightsOnly)
      return kind === 'gift' || kind === 'separator' || highlighted;
    return true;
  }

  // ---- Rows -------------------------------------------------------------------------------

  function plain(value) { return typeof value === 'string' ? value : ''; }

  function span(className, text) {
    const element = document.createElement('span');
    element.className = className;
    element.textContent = text;
    return element;
  }

  function showCount(row, count) {
    const countSpan = row.querySelector('.count');
    if (countSpan)
      countSpan.textContent = Number.isSafeInteger(count) && count > 1 ? '\u00D7' + count : '';
  }

  // A row as the document shows it: a separator is its text alone; any other row its title (the
  // name, and the time that only some styles show), its text and its merged count.
  function buildRow(sent, kind) {
    const row = document.createElement('div');
    row.className = 'row ' + kind;
    if (sent.highlight === true)
      row.classList.add('highlight');
    row.dataset.id = String(sent.id);
    row.dataset.kind = kind;
    if (kind === 'separator') {
      row.textContent = plain(sent.text);
      return row;
    }
    const name = plain(sent.name);
    if (name) {
      const title = span('title', '');
      title.append(span('name', name), span('time', plain(sent.time)));
      row.append(title);
    }
    row.append(span('text', plain(sent.text)), span('count', ''));
    showCount(row, sent.count);
    return row;
  }

  function removeRow(row) {
    rowsById.delete(Number(row.dataset.id));
    row.remove();
  }

  function clearRows() {
    box.textContent = '';
    rowsById.clear();
  }

  function trimToLook() {
    while (box.childElementCount > look.rows)
      removeRow(box.firstElementChild);
  }

  // Appends the rows that the filter lets through, oldest first; of a long list only the newest
  // that the page keeps are ever built.
  function addRows(sentRows) {
    if (!Array.isArray(sentRows))
      return;
    const kept = [];
    for (const sent of sentRows) {
      if (!sent || typeof sent !== 'object' || !Number.isSafeInteger(sent.id))
        continue;
      const kind = kKinds.includes(sent.kind) ? sent.kind : 'chat';
      if (passes(kind, sent.highlight === true))
        kept.push({ sent, kind });
    }
    const now = performance.now();
    const fragment = document.createDocumentFragment();
    for (const { sent, kind } of kept.slice(-look.rows)) {
      const earlier = rowsById.get(sent.id);
      if (earlier)
        removeRow(earlier);
      const row = buildRow(sent, kind);
      cameAt.set(row, now);
      rowsById.set(sent.id, row);
      fragment.append(row);
    }
    box.append(fragment);
    trimToLook();
  }

  function growCounts(counts) {
    if (!Array.isArray(counts))
      return;
    for (const grown of counts) {
      const row = grown && rowsById.get(grown.id);
      if (row)
        showCount(row, grown.count);
    }
  }

  // Rows fade and go fadeSeconds after they came. The rows stand in the order they came, so one
  // timer, set for the next row due to fade or go, serves them all.
  function sweepFades() {
    clearTimeout(fadeTimer);
    fadeTimer = 0;
    if (!look.fadeSeconds) {
      for (const row of Array.from(box.querySelectorAll('.fading')))
        row.classList.remove('fading');
      return;
    }
    const life = look.fadeSeconds * 1000;
    const now = performance.now();
    let next = Infinity;
    for (let row = box.firstElementChild; row;) {
      const following = row.nextElementSibling;
      const goesAt = cameAt.get(row) + life;
      if (goesAt <= now) {
        removeRow(row);
      } else if (goesAt - fadeMs() <= now) {
        row.classList.add('fading');
        next = Math.min(next, goesAt);
      } else {
        next = Math.min(next, goesAt - fadeMs());
        break;
      }
      row = following;
    }
    if (next !== Infinity)
      fadeTimer = setTimeout(sweepFades, next - now);
  }

  // ---- The feed ---------------------------------------------------------------------------

  function apply(message) {
    switch (message.type) {
    case 'hello':
      applyLook(message.look);
      clearRows();
      addRows(message.rows);
      break;
    case 'batch':
      addRows(message.rows);
      growCounts(message.counts);
      break;
    case 'clear':
      clearRows();
      break;
    case 'replace':
      clearRows();
      addRows(message.rows);
      break;
    case 'look':
      applyLook(message.look);
      break;
    }
  }

  function flush() {
    cancelAnimationFrame(frame);
    clearTimeout(backstop);
    flushScheduled = false;
    const messages = pending;
    pending = [];
    // Batches in a row are one: of all their rows only the newest that the page keeps are built,
    // and their counts (each the count now) are set once those rows stand.
    for (let at = 0; at < messages.length;) {
      if (messages[at].type !== 'batch') {
        apply(messages[at++]);
        continue;
      }
      const rows = [];
      const counts = [];
      for (; at < messages.length && messages[at].type === 'batch'; ++at) {
        const { rows: someRows, counts: someCounts } = messages[at];
        if (Array.isArray(someRows))
          for (const row of someRows) rows.push(row);
        if (Array.isArray(someCounts))
          for (const count of someCounts) counts.push(count);
      }
      addRows(rows);
      growCounts(counts);
    }
    sweepFades();
  }

  function enqueue(message) {
    // What a hello, clear or replace throws away need not wait for a frame: only looks stay.
    if (message.type === 'hello' || message.type === 'clear' || message.type === 'replace')
      pending = pending.filter((queued) => queued.type === 'look');
    pending.push(message);
    if (!flushScheduled) {
      flushScheduled = true;
      frame = requestAnimationFrame(flush);
      backstop = setTimeout(flush, kBackstopMs);
    }
  }

  function read(data) {
    if (typeof data !== 'string')
      return null;
    try {
      const message = JSON.parse(data);
      return message && message.v === 1 && typeof message.type === 'string' ? message : null;
    } catch (e) {
      return null;
    }
  }

  // One connection at a time. When it closes the rows go (while the program is away the page
  // shows nothing), and the page tries again after 0.5 s, doubling to 5 s, for as long as it
  // takes; a message from the program sets the wait back to the first.
  function connect() {
    let socket;
    try {
      socket = new WebSocket('ws://' + location.host + '/feed', 'zandrel-feed');
    } catch (e) {
      retryLater();
      return;
    }
    socket.onmessage = (event) => {
      retryMs = kFirstRetryMs;
      const message = read(event.data);
      if (message)
        enqueue(message);
    };
    socket.onerror = () => {}; // a close follows, and does what there is to do
    socket.onclose = () => {
      enqueue({ v: 1, type: 'clear' });
      retryLater();
    };
  }

  function retryLater() {
    setTimeout(connect, retryMs);
    retryMs = Math.min(retryMs * 2, kLongestRetryMs);
  }

  // Until the first hello the page keeps the look that its HTML and CSS start with, which is this
  // script's first `look`.
  connect();
})();
