#!/usr/bin/env node
// The stream page (streampage/page/) in headless Chromium, fed by a fake program (fake_program.js)
// that serves its files under a strict Content-Security-Policy and plays scripted feed messages.
// Every check looks at the page from the browser's side: the rows in its document, their computed
// styles, its screenshots.
//
//   NODE_PATH=/usr/share/nodejs node page_test.js [--picture PATH]
//
// --picture also writes a picture of the page's outline style over a game drawn by this test.
// Prints each check and "N passed, N failed"; exits non-zero when one failed.
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');
const cdp = require('./cdp');
const { FakeProgram } = require('./fake_program');
const { overGame } = require('./game_scene');
const { decodePng, encodePng, pixel } = require('./png');

const kPageDir = path.join(__dirname, '..', '..', 'streampage', 'page');
const kWaitMs = 10000;
// Below the ctest time-out, so that the browser is always closed by this process.
const kWholeRunMs = 240000;
const kWidth = 800;
const kHeight = 450;
const picturePath = (() => {
  const at = process.argv.indexOf('--picture');
  return at >= 0 ? path.resolve(process.argv[at + 1]) : null;
})();

// ---- The feed's messages ------------------------------------------------------------------------

const baseLook = { style: 'outline', fontSize: 20, rows: 50, fadeSeconds: 0, giftsAndHighlightsOnly: false,
  showOwn: false, giftColour: '#12ab34', highlightColour: '#ab12cd', cssVersion: 3 };
const lookWith = (changes = {}) => ({ ...baseLook, ...changes });

let lastId = 0;
let clock = 20 * 3600;
function row(kind, name, text, extra = {}) {
  ++clock;
  const time = [clock / 3600, (clock / 60) % 60, clock % 60].map((n) => String(Math.floor(n)).padStart(2, '0')).join(':');
  return { id: ++lastId, kind, name, text, time, highlight: false, count: 1, ...extra };
}
const chat = (name, text, extra) => row('chat', name, text, extra);
const gift = (name, text, extra) => row('gift', name, text, extra);
const self = (text, extra) => row('self', '系统消息', text, extra);
const separator = (text) => row('separator', '', text);
const chats = (n) => Array.from({ length: n }, (_, i) => chat(`观众${i}`, `第 ${i} 句`));

const hello = (look, rows) => ({ v: 1, type: 'hello', look, rows, dropped: 0 });
const batch = (rows, counts) => ({ v: 1, type: 'batch', rows, counts });
const ids = (rows) => rows.map((r) => r.id);

// ---- What the page shows ------------------------------------------------------------------------

const kShownRows = `Array.from(document.querySelectorAll('#rows > *'), (r) => ({
  id: Number(r.dataset.id), kind: r.dataset.kind, highlight: r.classList.contains('highlight'),
  name: r.querySelector('.name') ? r.querySelector('.name').textContent : null,
  text: r.classList.contains('separator') ? r.textContent : r.querySelector('.text').textContent,
  count: r.querySelector('.count') ? r.querySelector('.count').textContent : '' }))`;
const kNextFrames = 'new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))))';

let program;
let page;
const exceptions = [];
const dialogs = [];

const shownRows = () => page.evaluate(kShownRows);
const shownIds = async () => (await shownRows()).map((r) => r.id);

// Waits until the page shows exactly these row ids, in this order.
async function untilShown(expected, what = 'the rows') {
  let seen = null;
  try {
    await cdp.waitFor(async () => {
      seen = await shownIds();
      return JSON.stringify(seen) === JSON.stringify(expected);
    }, kWaitMs, what);
  } catch (e) {
    const abridged = (list) => (list && list.length > 12 ? `[${list.slice(0, 5)} ... ${list.slice(-5)}] (${list.length})` : JSON.stringify(list));
    throw new Error(`${what}: expected ids ${abridged(expected)}, the page shows ${abridged(seen)}`);
  }
}

// A fresh start for a check: a hello with this look and these rows, all of which are shown.
async function reset(look, rows) {
  program.send(hello(look, rows));
  await untilShown(ids(rows), 'the hello\'s rows');
}

const computed = (selector, property) =>
  page.evaluate(`getComputedStyle(document.querySelector(${JSON.stringify(selector)})).${property}`);
const rgb = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;

// ---- The checks ---------------------------------------------------------------------------------

const checks = [];
const check = (name, run) => checks.push({ name, run });

check('the page asks for the feed\'s subprotocol and takes the first hello\'s look as it is', async () => {
  assert.deepStrictEqual(program.subprotocolsAsked, ['zandrel-feed']);
  assert.strictEqual(await page.evaluate('document.body.className'), 'outline');
  // The custom.css that the page loaded with is the first hello's, whatever its cssVersion.
  assert.strictEqual(await page.evaluate(`document.getElementById('custom-css').getAttribute('href')`), 'custom.css');
  assert.strictEqual(program.customCssRequests, 1);
});

check('a hello shows its rows, oldest first', async () => {
  const rows = [chat('小明', '第一句'), chat('路人甲', '第二句 😀'), self('已进入直播室'), chat('Alice', 'third')];
  program.send(hello(lookWith({ showOwn: true }), rows));
  await untilShown(ids(rows));
  assert.deepStrictEqual((await shownRows()).map((r) => [r.name, r.text]), rows.map((r) => [r.name, r.text]));
});

check('a batch appends its rows after those shown', async () => {
  const first = chats(3);
  await reset(baseLook, first);
  const more = [chat('甲', 'four'), gift('乙', '送出 火箭 x1')];
  program.send(batch(more, []));
  await untilShown(ids([...first, ...more]));
});

check('merged counts grow in place', async () => {
  const rows = [chat('a', 'plain'), chat('b', '666', { count: 4 }), chat('c', '哈哈哈'), chat('d', 'last')];
  await reset(baseLook, rows);
  // Marks on the elements show that a grown count changed a row, not put a new one in its place.
  await page.evaluate(`document.querySelectorAll('#rows > *').forEach((r) => { r.testMark = r.dataset.id; })`);
  program.send(batch([], [{ id: rows[2].id, count: 3 }]));
  await page.waitFor(`document.querySelector('[data-id="${rows[2].id}"] .count').textContent === '×3'`, kWaitMs, '×3');
  program.send(batch([], [{ id: rows[2].id, count: 12 }]));
  await page.waitFor(`document.querySelector('[data-id="${rows[2].id}"] .count').textContent === '×12'`, kWaitMs, '×12');
  const expected = [['a', ''], ['b', '×4'], ['c', '×12'], ['d', '']];
  assert.deepStrictEqual((await shownRows()).map((r) => [r.name, r.count]), expected);
  assert.ok(await page.evaluate(`Array.from(document.querySelectorAll('#rows > *')).every((r) => r.testMark === r.dataset.id)`),
    'a row was replaced rather than updated');
  assert.deepStrictEqual(await shownIds(), ids(rows));
});

check('each kind of row has its look, in the look\'s colours', async () => {
  const look = lookWith({ showOwn: true, giftColour: '#12ab34', highlightColour: '#ab12cd' });
  const cases = [
    { row: chat('观众', '普通的一句'), kind: 'chat', colour: 'rgb(255, 255, 255)' },
    { row: gift('土豪', '送出 火箭 x1'), kind: 'gift', colour: rgb(look.giftColour) },
    { row: chat('粉丝', '主播好', { highlight: true }), kind: 'chat', colour: rgb(look.highlightColour) },
    { row: gift('土豪', '送出 跑车', { highlight: true }), kind: 'gift', colour: rgb(look.highlightColour) },
    { row: self('已连接直播室 906'), kind: 'self', colour: 'rgb(255, 255, 255)' },
    { row: separator('—— 直播室 906 ——'), kind: 'separator', centred: true },
  ];
  await reset(look, cases.map((c) => c.row));
  for (const c of cases) {
    const seen = await page.evaluate(`(() => {
      const r = document.querySelector('[data-id="${c.row.id}"]');
      const range = document.createRange();
      range.selectNodeContents(r);
      const text = range.getBoundingClientRect();
      const box = document.getElementById('rows').getBoundingClientRect();
      return { kinds: ['chat', 'gift', 'self', 'separator'].filter((k) => r.classList.contains(k)),
        highlight: r.classList.contains('highlight'), colour: getComputedStyle(r.querySelector('.text') || r).color,
        nameColour: r.querySelector('.name') && getComputedStyle(r.querySelector('.name')).color,
        hasName: !!r.querySelector('.name'), offCentre: Math.abs((text.left + text.right) / 2 - (box.left + box.right) / 2) };
    })()`);
    const what = `${c.kind} row ${JSON.stringify(c.row.text)}`;
    assert.deepStrictEqual(seen.kinds, [c.kind], what);
    assert.strictEqual(seen.highlight, c.row.highlight, what);
    if (c.centred) {
      assert.ok(seen.offCentre <= 2, `${what} is ${seen.offCentre} px off the centre`);
      assert.strictEqual(seen.hasName, false, `${what} shows a name`);
    } else {
      assert.strictEqual(seen.colour, c.colour, `${what}: the text's colour`);
      if (c.kind === 'gift' || c.row.highlight) assert.strictEqual(seen.nameColour, c.colour, `${what}: the name's colour`);
    }
  }
});

check('markup in a name or a line shows as its characters', async () => {
  const rows = [chat('<b>粗体</b>', '<img src=x onerror=alert(1)>'), gift('&lt;i&gt;', '<script>alert(2)</script>'),
    separator('<svg onload=alert(3)>'), chat('"\'><iframe src=/>', '&amp; <!-- -->')];
  await reset(baseLook, rows);
  assert.deepStrictEqual((await shownRows()).map((r) => [r.name, r.text]),
    rows.map((r) => [r.kind === 'separator' ? null : r.name, r.text]));
  assert.strictEqual(await page.evaluate(`document.querySelectorAll('img, b, script:not([src]), svg, iframe, i').length`), 0);
  assert.ok((await page.evaluate('document.body.innerText')).includes('<img src=x onerror=alert(1)>'));
});

check('the page keeps only the look\'s rows, the newest', async () => {
  const cases = [
    { what: 'one batch of 500 rows', run: (rows) => program.send(batch(rows)) },
    { what: '500 batches of one row', run: (rows) => rows.forEach((r) => program.send(batch([r]))) },
    { what: 'a hello of 500 rows', run: (rows) => program.send(hello(lookWith({ rows: 50 }), rows)) },
  ];
  for (const c of cases) {
    await reset(lookWith({ rows: 50 }), chats(1));
    const rows = chats(500);
    c.run(rows);
    await untilShown(ids(rows.slice(-50)), c.what);
    // A count for a row that has gone changes nothing; one for a row still shown still counts.
    program.send(batch([], [{ id: rows[0].id, count: 7 }, { id: rows[499].id, count: 2 }]));
    await page.waitFor(`document.querySelector('#rows > :last-child .count').textContent === '×2'`, kWaitMs, c.what + ': ×2');
    assert.strictEqual(await page.evaluate(`document.querySelectorAll('.count:not(:empty)').length`), 1, c.what);
  }
  const rows = chats(20);
  await reset(lookWith({ rows: 50 }), rows);
  program.send({ v: 1, type: 'look', look: lookWith({ rows: 5 }) });
  await untilShown(ids(rows.slice(-5)), 'a look of 5 rows');
});

check('clear removes every row', async () => {
  await reset(baseLook, chats(5));
  program.send({ v: 1, type: 'clear' });
  await untilShown([], 'no rows after clear');
});

check('replace shows its rows instead, in the same look', async () => {
  await reset(lookWith({ style: 'bubbles' }), chats(5));
  const rows = [chat('新', '规则变了'), gift('新', '礼物')];
  program.send({ v: 1, type: 'replace', rows });
  await untilShown(ids(rows));
  assert.strictEqual(await page.evaluate('document.body.className'), 'bubbles');
});

check('a new look applies at once, without a reload', async () => {
  await reset(baseLook, [chat('名字', '一行字'), gift('土豪', '礼物')]);
  const marker = `marker-${Date.now()}`;
  await page.evaluate(`window.testMarker = ${JSON.stringify(marker)}`);
  const cases = [
    { style: 'bubbles', fontSize: 31, property: ['#rows > .row', 'borderTopLeftRadius'], differs: '0px' },
    { style: 'overlay', fontSize: 17, property: ['#rows', 'backgroundColor'], differs: 'rgba(0, 0, 0, 0)' },
    { style: 'outline', fontSize: 26, property: ['#rows > .row', 'textShadow'], differs: 'none' },
  ];
  for (const c of cases) {
    program.send({ v: 1, type: 'look', look: lookWith({ style: c.style, fontSize: c.fontSize }) });
    await page.waitFor(`document.body.className === '${c.style}'`, kWaitMs, `the ${c.style} class`);
    assert.strictEqual(await computed('#rows .text', 'fontSize'), `${c.fontSize}px`, c.style);
    assert.notStrictEqual(await computed(...c.property), c.differs, `${c.style}: ${c.property.join(' ')}`);
    for (const element of ['html', 'body']) {
      assert.strictEqual(await computed(element, 'backgroundColor'), 'rgba(0, 0, 0, 0)', `${c.style}: ${element}`);
    }
  }
  assert.strictEqual(await computed('.name', 'color'), 'rgb(158, 216, 255)', 'outline: the names\' colour');
  assert.strictEqual(await page.evaluate('window.testMarker'), marker, 'the page was loaded again');
});

check('a new cssVersion loads custom.css again, and it wins over the page\'s CSS', async () => {
  await reset(lookWith({ cssVersion: 0 }), [chat('名字', '一行字')]);
  const before = await computed('.name', 'color');
  assert.strictEqual(await computed('.text', 'letterSpacing'), 'normal');
  program.customCss = '.name { color: rgb(1, 2, 3); }\n.text { letter-spacing: 7px; }\n';
  program.send({ v: 1, type: 'look', look: lookWith({ cssVersion: 1 }) });
  await page.waitFor(`getComputedStyle(document.querySelector('.text')).letterSpacing === '7px'`, kWaitMs, 'the new custom.css');
  assert.strictEqual(await computed('.name', 'color'), 'rgb(1, 2, 3)');
  const links = await page.evaluate(`Array.from(document.querySelectorAll('link[rel=stylesheet]'), (l) => l.getAttribute('href'))`);
  assert.deepStrictEqual(links, ['page.css', 'custom.css?v=1']);
  program.customCss = '';
  program.send({ v: 1, type: 'look', look: lookWith({ cssVersion: 2 }) });
  await page.waitFor(`getComputedStyle(document.querySelector('.name')).color === ${JSON.stringify(before)}`, kWaitMs, 'the emptied custom.css');
  baseLook.cssVersion = 2;
});

check('giftsAndHighlightsOnly and showOwn filter the rows', async () => {
  const rows = () => [chat('a', 'plain'), gift('b', 'gift'), chat('c', 'highlighted', { highlight: true }),
    separator('—— 直播室 7 ——'), self('notice'), self('highlighted notice', { highlight: true })];
  const cases = [
    { look: {}, shown: [0, 1, 2, 3] },
    { look: { showOwn: true }, shown: [0, 1, 2, 3, 4, 5] },
    { look: { giftsAndHighlightsOnly: true }, shown: [1, 2, 3] },
    { look: { giftsAndHighlightsOnly: true, showOwn: true }, shown: [1, 2, 3, 5] },
  ];
  for (const c of cases) {
    const first = separator('—— 直播室 6 ——');  // shown under every filter
    program.send(hello(lookWith(c.look), [first]));
    await untilShown([first.id], 'the first row');
    const sent = rows();
    program.send(batch(sent));
    await untilShown([first.id, ...c.shown.map((i) => sent[i].id)], JSON.stringify(c.look));
  }
  // Turned on, the filter takes the rows that it does not let through; turned off, new rows show.
  const sent = rows();
  await reset(baseLook, sent.slice(0, 4));
  program.send({ v: 1, type: 'look', look: lookWith({ giftsAndHighlightsOnly: true }) });
  await untilShown([sent[1].id, sent[2].id, sent[3].id], 'the filter turned on');
  program.send({ v: 1, type: 'look', look: baseLook });
  const later = chat('d', 'after');
  program.send(batch([later]));
  await untilShown([sent[1].id, sent[2].id, sent[3].id, later.id], 'the filter turned off');
});

check('feed messages are applied once per animation frame', async () => {
  await reset(baseLook, chats(1));
  await page.evaluate(`window.testMutationCalls = 0;
    new MutationObserver(() => { ++window.testMutationCalls; }).observe(document.getElementById('rows'),
      { childList: true, subtree: true, characterData: true }); true`);
  const rows = chats(200);
  for (const r of rows) program.send(batch([r]));
  await untilShown(ids(rows.slice(-50)));
  const calls = await page.evaluate('window.testMutationCalls');
  assert.ok(calls <= 20, `200 messages changed the document in ${calls} separate tasks`);
});

check('rows fade and go fadeSeconds after they came', async () => {
  const first = chat('a', 'goes first');
  await reset(lookWith({ fadeSeconds: 1 }), [first]);
  await page.waitFor(`(() => { const r = document.querySelector('[data-id="${first.id}"]');
    return r && r.classList.contains('fading') && document.getAnimations().length > 0; })()`, kWaitMs, 'the first row fading');
  const second = chat('b', 'goes later');
  program.send(batch([second]));
  await untilShown([first.id, second.id], 'both rows');
  await untilShown([second.id], 'the first row gone, the later one still there');
  await untilShown([], 'the later row gone too');
  await page.evaluate(kNextFrames);
  assert.strictEqual(await page.evaluate('document.getAnimations().length'), 0);
});

check('nothing moves on the page while nothing changes', async () => {
  for (const style of ['outline', 'bubbles', 'overlay']) {
    await reset(lookWith({ style }), [chat('a', 'one'), gift('b', 'two', { count: 3 }), separator('—— 直播室 1 ——')]);
    await page.evaluate(kNextFrames);
    assert.strictEqual(await page.evaluate('document.getAnimations().length'), 0, style);
  }
});

check('frames the page cannot read change nothing', async () => {
  const rows = chats(2);
  await reset(lookWith({ style: 'bubbles', fontSize: 22 }), rows);
  const junk = ['not json', '[1,2]', 'null', '{"v":2,"type":"clear"}', '{"type":"clear"}', '{"v":1,"type":"nonsense"}',
    { v: 1, type: 'batch', rows: 'x', counts: 'y' },
    { v: 1, type: 'batch', rows: [null, 7, { id: 'a' }, { id: 1.5 }, { kind: 'chat' }], counts: [null, { id: 'x', count: 9 }] },
    { v: 1, type: 'look', look: { style: '<script>', fontSize: 'huge', rows: -3, giftColour: 'url(/x)', highlightColour: 'red;background:url(x)' } },
    { v: 1, type: 'look', look: null }, { v: 1, type: 'hello', look: 'x', rows: null }];
  // A hello without rows empties the page, as any hello does; what follows is shown again.
  for (const message of junk) program.send(message);
  program.send(Buffer.from([0xff, 0x00, 0x7b]), { binary: true });
  const after = chat('c', 'still read');
  program.send(batch([after]));
  await untilShown([after.id]);
  assert.strictEqual(await page.evaluate('document.body.className'), 'bubbles');
  assert.strictEqual(await computed('.text', 'fontSize'), '22px');
  assert.strictEqual(await page.evaluate(`getComputedStyle(document.documentElement).getPropertyValue('--gift-colour').trim()`), baseLook.giftColour);
});

check('over a transparent background only the rows are painted', async () => {
  const rows = [chat('小明', '主播这把稳了'), chat('路人甲', '前方高能！！！'), gift('土豪老王', '送出 火箭', { count: 2 }),
    chat('夜猫子', '求背景音乐名字', { highlight: true }), chat('一只咸鱼', 'GG 666')];
  await reset(lookWith({ style: 'outline', fontSize: 24, giftColour: '#ff8000', highlightColour: '#ffe600' }), rows);
  await page.evaluate(kNextFrames);
  const shot = decodePng(await page.screenshot());
  assert.deepStrictEqual([shot.width, shot.height], [kWidth, kHeight]);
  const top = await page.evaluate(`document.querySelector('#rows > :first-child').getBoundingClientRect().top`);
  let paintedAbove = 0;
  for (let y = 0; y < Math.floor(top) - 4; ++y) {
    for (let x = 0; x < shot.width; ++x) paintedAbove += pixel(shot, x, y)[3] !== 0;
  }
  assert.strictEqual(paintedAbove, 0, 'pixels painted above the rows');
  const text = await page.evaluate(`(() => { const r = document.querySelector('#rows > :last-child .text').getBoundingClientRect();
    return { x: Math.floor(r.left), y: Math.floor(r.top), width: Math.floor(r.width), height: Math.floor(r.height) }; })()`);
  let opaque = 0;
  for (let y = text.y; y < text.y + text.height; ++y) {
    for (let x = text.x; x < text.x + text.width; ++x) opaque += pixel(shot, x, y)[3] >= 250;
  }
  assert.ok(opaque > 20, `only ${opaque} opaque pixels on the last row's text`);
  if (picturePath) {
    fs.writeFileSync(picturePath, encodePng(overGame(shot)));
    console.log(`# wrote ${picturePath}`);
  }
});

check('a closed feed empties the page, and the page comes back by itself', async () => {
  const marker = `marker-${Date.now()}`;
  await page.evaluate(`window.testMarker = ${JSON.stringify(marker)}`);
  const cases = [
    { what: 'the program closes the feed', away: () => program.closeFeeds(), back: async () => {} },
    { what: 'the program ends and starts again', away: () => program.goAway(), back: () => program.comeBack() },
  ];
  for (const c of cases) {
    await reset(baseLook, chats(3));
    const connections = program.connections;
    const comeback = [chat('回来', `${c.what}`)];
    program.onConnection = (ws) => ws.send(JSON.stringify(hello(baseLook, comeback)));
    await c.away();
    await untilShown([], `${c.what}: no rows`);
    await c.back();
    await untilShown(ids(comeback), `${c.what}: the new hello`);
    assert.strictEqual(program.connections, connections + 1, c.what);
  }
  assert.strictEqual(await page.evaluate('window.testMarker'), marker, 'the page was loaded again');
  assert.ok(program.subprotocolsAsked.every((p) => p === 'zandrel-feed'), program.subprotocolsAsked.join());
});

check('while the feed is refused, the page tries again after 0.5 s, doubling to 5 s', async () => {
  await reset(baseLook, chats(2));
  program.refuseFeed = true;
  program.refusedAt = [];
  const closedAt = Date.now();
  program.closeFeeds();
  await untilShown([], 'no rows');
  await cdp.waitFor(() => program.refusedAt.length >= 6, 30000, 'six tries', 100);
  const waits = program.refusedAt.slice(0, 6).map((t, i, all) => (t - (i ? all[i - 1] : closedAt)) / 1000);
  const expected = [0.5, 1, 2, 4, 5, 5];
  // Timers never fire early; late they may be on a busy machine, though not by a whole step.
  const wrong = waits.filter((w, i) => w < expected[i] * 0.9 || w > expected[i] + 1.5);
  assert.deepStrictEqual(wrong, [], `waits between tries ${waits.map((w) => w.toFixed(2)).join(', ')} s`);
  const comeback = [chat('回来', '又连上了')];
  program.onConnection = (ws) => ws.send(JSON.stringify(hello(baseLook, comeback)));
  program.refuseFeed = false;
  await untilShown(ids(comeback), 'the hello once the feed is taken again');
});

check('the page sends nothing, throws nothing, opens no dialog and breaks no policy', async () => {
  assert.strictEqual(program.bytesFromPage, 0);
  assert.deepStrictEqual(exceptions, []);
  assert.deepStrictEqual(dialogs, []);
  assert.deepStrictEqual(await page.evaluate('window.testViolations'), []);
});

// ---- The run ------------------------------------------------------------------------------------

async function main() {
  program = new FakeProgram(kPageDir);
  await program.start();
  program.onConnection = (ws) => ws.send(JSON.stringify(hello(baseLook, [])));
  const browser = await cdp.launch();
  let passed = 0;
  let failed = 0;
  try {
    page = await browser.newPage({ width: kWidth, height: kHeight });
    page.on('Runtime.exceptionThrown', (e) => exceptions.push(e.exceptionDetails.exception
      ? e.exceptionDetails.exception.description : e.exceptionDetails.text));
    page.on('Page.javascriptDialogOpening', (e) => {
      dialogs.push(e.message);
      page.send('Page.handleJavaScriptDialog', { accept: false }).catch(() => {});
    });
    await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `window.testViolations = [];
      document.addEventListener('securitypolicyviolation', (e) => window.testViolations.push(e.violatedDirective + ' ' + e.blockedURI));` });
    await page.navigate(program.url());
    await cdp.waitFor(() => program.openFeeds() === 1, kWaitMs, 'the page\'s feed connection');
    await page.evaluate(kNextFrames);
    for (const { name, run } of checks) {
      try {
        await cdp.within(run(), 60000, name);
        ++passed;
        console.log(`ok      ${name}`);
      } catch (e) {
        ++failed;
        console.log(`FAILED  ${name}\n        ${String(e.message).split('\n').join('\n        ')}`);
      }
    }
  } finally {
    await browser.close();
    await program.stop();
  }
  console.log(`${passed} passed, ${failed} failed`);
  return failed === 0 && passed === checks.length;
}

const deadline = setTimeout(() => {
  console.log(`the whole run took more than ${kWholeRunMs / 1000} s`);
  process.exit(1);
}, kWholeRunMs);
main().then((ok) => {
  clearTimeout(deadline);
  process.exitCode = ok ? 0 : 1;
}, (e) => {
  clearTimeout(deadline);
  console.log(`the run failed: ${e.stack || e}`);
  process.exitCode = 1;
});
