#!/usr/bin/env node
// The stream page served by the real binary, in headless Chromium: Zandrel (on Qt's offscreen
// platform, with folders of its own) joins demo room 900 of a demo service of its own with rules on,
// serves the page with --stream-page-port, and the page is checked from the browser's side: the
// scripted lines in order, the gift and the highlight marked, the blocked viewer's line nowhere, a
// transparent background away from the text; then room 907 (a flood of repeats, merged): the
// separator and a count that grows in place; then Zandrel ends (the page empties) and starts again
// (the page shows the new session's lines without a reload).
//
//   NODE_PATH=/usr/share/nodejs node real_program_test.js <zandrel> <zandrel-demo> <work-dir>
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const net = require('net');
const path = require('path');
const cdp = require('./cdp');
const { decodePng, pixel } = require('./png');

const [zandrel, demo, work] = process.argv.slice(2);
if (!zandrel || !demo || !work) {
  console.error('usage: real_program_test.js <zandrel> <zandrel-demo> <work-dir>');
  process.exit(2);
}
const kWaitMs = 30000;
const kWholeRunMs = 240000;  // below the ctest time-out, so that this process closes everything

fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
const children = [];
const stopAll = () => { for (const child of children) { try { child.kill('SIGKILL'); } catch (e) { /* gone */ } } };

// A port nobody listens on now.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => { const { port } = server.address(); server.close(() => resolve(port)); });
  });
}

function startDemo() {
  const portsFile = path.join(work, 'ports');
  const child = childProcess.spawn(demo, ['--port', '0', '--rate', '200', '--seed', '3', '--ports-file', portsFile],
    { stdio: ['ignore', fs.openSync(path.join(work, 'demo.log'), 'a'), 'inherit'] });
  children.push(child);
  return cdp.waitFor(() => {
    const text = fs.existsSync(portsFile) ? fs.readFileSync(portsFile, 'utf8') : '';
    const match = /^main=(\d+)$/m.exec(text);
    return match && Number(match[1]);
  }, 10000, 'the demo service to listen');
}

// Zandrel's own folders, and a settings file with rules: 观众3 blocked, 观众7 highlighted, repeats
// merged.
const env = { ...process.env, QT_QPA_PLATFORM: 'offscreen', XDG_CONFIG_HOME: path.join(work, 'config'),
  XDG_DATA_HOME: path.join(work, 'data'), XDG_RUNTIME_DIR: path.join(work, 'runtime'),
  DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(work, 'no-bus')}` };
delete env.DISPLAY;
delete env.WAYLAND_DISPLAY;
fs.mkdirSync(env.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
fs.mkdirSync(path.join(env.XDG_CONFIG_HOME, 'Zandrel'), { recursive: true });
fs.writeFileSync(path.join(env.XDG_CONFIG_HOME, 'Zandrel', 'Zandrel.conf'),
  '[rules]\nblockedSenders=观众3\nhighlightedSenders=观众7\nmergeRepeats=1\n');

function startZandrel(args, log) {
  const child = childProcess.spawn(zandrel, args, { env, stdio: ['ignore', 'ignore', fs.openSync(path.join(work, log), 'a')] });
  children.push(child);
  child.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return child;
}
function runZandrel(args) {
  return new Promise((resolve) => {
    const child = childProcess.spawn(zandrel, args, { env, stdio: 'ignore' });
    child.on('exit', (code) => resolve(code));
  });
}

const kRows = `Array.from(document.querySelectorAll('#rows > .row'), (r) => ({
  kind: r.dataset.kind, highlight: r.classList.contains('highlight'),
  name: r.querySelector('.name') ? r.querySelector('.name').textContent : '',
  text: r.classList.contains('separator') ? r.textContent : r.querySelector('.text').textContent,
  count: r.querySelector('.count') ? r.querySelector('.count').textContent : '' }))`;

async function main() {
  const demoPort = await startDemo();
  const pagePort = await freePort();
  const lookup = `127.0.0.1:${demoPort}`;
  let program = startZandrel(['--lookup-host', lookup, '--stream-page-port', String(pagePort), '--connect', '900'],
    'zandrel-1.log');
  const browser = await cdp.launch();
  try {
    const page = await browser.newPage({ width: 800, height: 900 });
    await cdp.waitFor(() => new Promise((resolve) => {
      const socket = net.connect(pagePort, '127.0.0.1', () => { socket.end(); resolve(true); });
      socket.on('error', () => resolve(false));
    }), kWaitMs, 'the stream page to be served');
    await page.navigate(`http://127.0.0.1:${pagePort}/`);
    await page.evaluate('window.marker = 42');

    // Room 900: the scripted lines and the gift, in order; the blocked viewer's never.
    await page.waitFor(`${kRows}.some((r) => r.kind === 'gift')`, kWaitMs, 'room 900\'s gift on the page');
    const rows = await page.evaluate(kRows);
    const names = rows.filter((r) => r.name.startsWith('观众')).map((r) => r.name);
    const expected = Array.from({ length: 20 }, (_, i) => `观众${i + 1}`).filter((n) => n !== '观众3');
    assert.deepStrictEqual(names, expected, 'the scripted viewers in order, 观众3 blocked');
    const byName = (name) => rows.find((r) => r.name === name);
    assert.strictEqual(byName('观众1').text, '第1条弹幕');
    assert.strictEqual(byName('观众7').highlight, true, 'the highlighted viewer');
    assert.strictEqual(byName('观众2').highlight, false);
    assert.strictEqual(byName('观众15').text, '乱码测试 %s %n \\ " / 😀', 'text as the server sent it, as text');
    assert.ok(!byName('观众5').text.includes('<img'), 'an emoticon tag is no tag on the page');
    assert.strictEqual(await page.evaluate('document.querySelectorAll("#rows img, #rows script").length'), 0);
    const giftColour = await page.evaluate(
      'getComputedStyle(document.querySelector("#rows .row.gift .text")).color');
    const chatColour = await page.evaluate(
      'getComputedStyle(document.querySelector("#rows .row.chat:not(.highlight) .text")).color');
    assert.notStrictEqual(giftColour, chatColour, 'the gift in a colour of its own');
    console.log(`ok: room 900: ${rows.length} rows, 观众3 blocked, 观众7 highlighted, the gift in ${giftColour}`);

    // Transparent away from the text: a point beside the rows.
    const box = await page.evaluate(`(() => { const r = document.querySelector('#rows').getBoundingClientRect();
      return { top: r.top, bottom: r.bottom }; })()`);
    const image = decodePng(await page.screenshot());
    const emptyY = box.top > 20 ? 5 : Math.min(image.height - 5, Math.ceil(box.bottom) + 5);
    assert.ok(box.top > 20 || box.bottom < image.height - 20, 'room beside the rows to look at');
    assert.strictEqual(pixel(image, image.width - 5, emptyY)[3], 0, 'the background is transparent');
    console.log('ok: transparent away from the text');

    // Room 907 through another start's command: the separator, and a repeat counting up in place.
    assert.strictEqual(await runZandrel(['--connect', '907']), 0, 'the running Zandrel took --connect 907');
    await page.waitFor(`${kRows}.some((r) => r.kind === 'separator' && r.text.includes('907'))`, kWaitMs,
      'the separator before room 907');
    const counted = `(() => { const r = ${kRows}.filter((x) => x.text === '666' && x.count); ` +
      `return r.length ? Number(r[r.length - 1].count.replace(/\\D/g, '')) : 0; })()`;
    const first = await page.waitFor(`${counted} >= 2`, kWaitMs, 'a merged count on the page') && await page.evaluate(counted);
    await page.waitFor(`${counted} > ${first}`, kWaitMs, 'the merged count to grow in place');
    assert.ok(await page.evaluate('document.querySelectorAll("#rows > .row").length') <= 50, 'the page keeps 50 rows');
    console.log(`ok: room 907: separator, a count growing from ×${first}`);

    // Zandrel ends: the page shows nothing. It starts again: the page comes back without a reload.
    program.kill('SIGTERM');
    const ended = await cdp.within(program.exited, 15000, 'Zandrel to end');
    assert.strictEqual(ended.code, 0, 'Zandrel ended cleanly on SIGTERM');
    await page.waitFor('document.querySelectorAll("#rows > .row").length === 0', kWaitMs, 'the page to empty');
    program = startZandrel(['--lookup-host', lookup, '--stream-page-port', String(pagePort), '--connect', '900'],
      'zandrel-2.log');
    await page.waitFor(`${kRows}.some((r) => r.kind === 'gift')`, kWaitMs, 'room 900 again after the restart');
    assert.strictEqual(await page.evaluate('window.marker'), 42, 'the page was not reloaded');
    console.log('ok: the page came back by itself after a restart');
    program.kill('SIGTERM');
    await cdp.within(program.exited, 15000, 'Zandrel to end');
  } finally {
    await browser.close();
  }
}

const deadline = setTimeout(() => { console.error('FAIL: the whole run took too long'); stopAll(); process.exit(1); },
  kWholeRunMs);
main().then(() => { clearTimeout(deadline); stopAll(); console.log('all passed'); },
  (error) => { clearTimeout(deadline); stopAll(); console.error(`FAIL: ${error.stack || error}`); process.exit(1); });
