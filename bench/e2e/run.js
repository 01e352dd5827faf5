#!/usr/bin/env node
// The end-to-end benchmark: the real Zandrel binary on an X server of its own (Xvfb), and the
// reference browser-source page (reference_page.html) in headless Chromium, each fed by the same
// flood server in this process. Prints one table with both, and their ratio.
//
//   node run.js --zandrel PATH --ui-ping PATH [--lines N] [--memory-lines N] [--idle-seconds N]
//               [--zandrel-verbose | --zandrel-quiet] [--zandrel-only] [--distinct-links]
//
// What it measures, for each of the two:
//   lines/s        N escaped chat lines (default 50,000), from the first line sent until the client
//                  has them: Zandrel answers a WebSocket ping sent after the last line (its worker
//                  reads on only when the overlay queue has room, so at most one queue of lines, 2,048,
//                  is not yet on screen then); the page reports once it has painted the last one
//   CPU µs/line    user + system time during that flood, Zandrel with the X server, the page with
//                  every browser process, divided by the lines
//   answer ms      how long the UI thread takes to answer during the flood: Zandrel's main window
//                  answers the window manager's ping (_NET_WM_PING, every 20 ms); the page runs a
//                  zero-delay timer (every 20 ms). Median, 99th percentile and maximum
//   memory         resident memory (PSS, so that pages the browser's processes share count once)
//                  after --memory-lines lines (default 1,000,000), Zandrel alone, the page with
//                  every browser process; and its slope per 100,000 lines after the first 200,000.
//                  With --distinct-links every line of every flood carries an address of its own
//                  (otherwise the lines repeat every 1,000, and so do their addresses)
//   idle CPU       share of one core over --idle-seconds (default 60) in a room that says nothing
//   stop ms        Zandrel: Esc in the main window during a flood until the process has ended; the
//                  page: ws.close() during a flood until its close event
//
// With --stream-page-clients, Zandrel also serves its stream page (--stream-page-port), and two
// feed clients stay open on it through every round: one that reads every message, and one that
// never reads. Zandrel's figures with and without them tell what pages cost the overlay.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {
  sleep, phase, cpuSeconds, pssBytes, processTree, sum, percentiles, run, output, waitFor, exited, createFloodServer,
  startDisplay: startXvfb,
} = require('./common');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 ? process.argv[at + 1] : fallback;
}
const zandrelBinary = option('--zandrel');
const uiPingBinary = option('--ui-ping');
const floodLines = Number(option('--lines', 50000));
const memoryLines = Number(option('--memory-lines', 1000000));
const idleSeconds = Number(option('--idle-seconds', 60));
// Zandrel logs errors and warnings only unless asked for a notice per line (--verbose); --quiet
// asks for the default by name.
const zandrelVerbose = process.argv.includes('--zandrel-verbose');
const zandrelQuiet = process.argv.includes('--zandrel-quiet');
const distinctLinks = process.argv.includes('--distinct-links');
// A settings file for Zandrel to start with (its rules for lines, say); none: the defaults.
const zandrelSettings = option('--zandrel-settings');
const streamPageClients = process.argv.includes('--stream-page-clients');
if (!zandrelBinary || !uiPingBinary) {
  console.error('usage: run.js --zandrel PATH --ui-ping PATH [--lines N] [--memory-lines N] [--idle-seconds N]');
  process.exit(2);
}

const floods = createFloodServer({ distinctLinks });
const { server, wss, reports, floodScenario } = floods;

// ---- Zandrel on its own X server --------------------------------------------------------------

let display = null;
let xvfb = null;
async function startDisplay() {
  ({ display, xvfb } = await startXvfb());
}
// A runtime folder of the benchmark's own: Zandrel runs once per user and takes commands there, so
// that a Zandrel the user has open would otherwise be shown instead of a new one started.
const runtimeDir = fs.mkdtempSync(path.join(os.tmpdir(), 'zandrel-bench-'));
const xEnv = () => ({ DISPLAY: display, QT_QPA_PLATFORM: 'xcb', XDG_RUNTIME_DIR: runtimeDir });

// Zandrel's settings folder: a copy of --zandrel-settings in a folder of the benchmark's own.
function settingsEnv() {
  if (!zandrelSettings) return {};
  if (!settingsEnv.folder) {
    settingsEnv.folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zandrel-bench-settings-'));
    fs.mkdirSync(path.join(settingsEnv.folder, 'Zandrel'));
    fs.copyFileSync(zandrelSettings, path.join(settingsEnv.folder, 'Zandrel', 'Zandrel.conf'));
  }
  return { XDG_CONFIG_HOME: settingsEnv.folder };
}
// The stream page's feed, as two pages take it: one reads everything, one never reads.
const streamPagePort = 17600 + (process.pid % 300);
async function openFeedClients() {
  const WebSocket = require('ws');
  const open = (reading) => new Promise((resolve, reject) => {
    const socket = new WebSocket(`ws://127.0.0.1:${streamPagePort}/feed`, 'zandrel-feed');
    socket.rows = 0;
    socket.on('open', () => {
      if (!reading) socket._socket.pause();  // its window fills, and the server must cope
      resolve(socket);
    });
    socket.on('error', reject);
    if (reading) {
      socket.on('message', (data) => {
        const message = JSON.parse(data.toString());
        socket.rows += Array.isArray(message.rows) ? message.rows.length : 0;
      });
    }
  });
  return waitFor(async () => {
    try { return [await open(true), await open(false)]; } catch (e) { return null; }
  }, 15000, 'the stream page\'s feed');
}
async function startZandrel() {
  const args = ['--lookup-host', `127.0.0.1:${server.address().port}`, ...(zandrelVerbose ? ['--verbose'] : zandrelQuiet ? ['--quiet'] : []),
    ...(streamPageClients ? ['--stream-page-port', String(streamPagePort)] : [])];
  const child = process.env.BENCH_PERF && !startZandrel.profiled
    ? run('perf', ['record', '-F', '2000', '-o', process.env.BENCH_PERF, '--', zandrelBinary, ...args], xEnv())
    : run(zandrelBinary, args, { ...xEnv(), ...settingsEnv() });
  startZandrel.profiled = true;
  child.stderr.resume();
  child.stdout.resume();
  const main = await waitFor(() => {
    try { return output('xdotool', ['search', '--onlyvisible', '--name', '^Zandrel$'], xEnv()).split('\n')[0]; } catch (e) { return null; }
  }, 15000, 'Zandrel\'s main window');
  output('xdotool', ['mousemove', '--window', main, '230', '161', 'click', '1'], xEnv());
  output('xdotool', ['type', '--delay', '20', '123'], xEnv());
  const feedClients = streamPageClients ? await openFeedClients() : [];
  return { child, main, feedClients };
}
function connectZandrel(zandrel) {
  output('xdotool', ['key', 'Return'], xEnv());
}
async function stopZandrel(zandrel) {
  if (zandrel.feedClients.length)
    phase(`  the reading page took ${zandrel.feedClients[0].rows} rows; the other read none`);
  for (const client of zandrel.feedClients) client.terminate();
  output('xdotool', ['windowfocus', zandrel.main, 'key', 'Escape'], xEnv());
  await Promise.race([exited(zandrel.child), sleep(10000)]);
  zandrel.child.kill('SIGKILL');
}
const zandrelPids = (zandrel) => [zandrel.child.pid, xvfb.pid];

async function benchZandrel() {
  const result = {};
  // Lines per second, CPU per line and answer times, over one flood.
  {
    phase('Zandrel: a flood of ' + floodLines + ' lines');
    const zandrel = await startZandrel();
    const flood = floodScenario(floodLines, 'pong');
    const before = sum(zandrelPids(zandrel).map(cpuSeconds));
    connectZandrel(zandrel);
    const ping = run(uiPingBinary, [zandrel.main, '20', '600000'], xEnv());
    let pingOut = '';
    ping.stdout.on('data', (d) => { pingOut += d; });
    const { seconds } = await flood;
    ping.kill();
    await exited(ping);
    result.linesPerSecond = floodLines / seconds;
    result.cpuMicrosPerLine = (sum(zandrelPids(zandrel).map(cpuSeconds)) - before) * 1e6 / floodLines;
    result.answer = percentiles(pingOut.split('\n').filter((l) => l.startsWith('rtt ')).map((l) => Number(l.slice(4))));
    await stopZandrel(zandrel);
  }
  // Memory over a long flood.
  {
    phase('Zandrel: memory over ' + memoryLines + ' lines');
    const zandrel = await startZandrel();
    const samples = [];
    const flood = floodScenario(memoryLines, 'pong', (sent) => samples.push({ sent, rss: pssBytes(zandrel.child.pid) }));
    connectZandrel(zandrel);
    await flood;
    samples.push({ sent: memoryLines, rss: pssBytes(zandrel.child.pid) });
    result.memory = memoryFigures(samples);
    await stopZandrel(zandrel);
  }
  // Idle in a quiet room.
  {
    phase('Zandrel: idle for ' + idleSeconds + ' s');
    const zandrel = await startZandrel();
    floods.scenario = { kind: 'quiet' };
    connectZandrel(zandrel);
    await sleep(3000);
    const before = cpuSeconds(zandrel.child.pid);
    await sleep(idleSeconds * 1000);
    result.idlePercent = (cpuSeconds(zandrel.child.pid) - before) * 100 / idleSeconds;
    await stopZandrel(zandrel);
  }
  // Stop during a flood.
  {
    phase('Zandrel: stop during a flood');
    const zandrel = await startZandrel();
    floodScenario(1e9, 'pong');
    connectZandrel(zandrel);
    await sleep(2000);
    const asked = process.hrtime.bigint();
    output('xdotool', ['windowfocus', zandrel.main, 'key', 'Escape'], xEnv());
    await exited(zandrel.child);
    result.stopMs = Number(process.hrtime.bigint() - asked) / 1e6;
    for (const client of wss.clients) client.terminate();
  }
  return result;
}

// ---- The reference page in headless Chromium -----------------------------------------------------

function startChromium(query = '') {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-chromium-'));
  const child = run('chromium', ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding', `--user-data-dir=${profile}`,
    `http://127.0.0.1:${server.address().port}/page.html${query}`]);
  child.stdout.resume();
  child.stderr.resume();
  return { child, profile };
}
async function stopChromium(chromium) {
  const pids = chromiumPids(chromium);
  chromium.child.kill('SIGTERM');
  await Promise.race([exited(chromium.child), sleep(5000)]);
  for (const pid of pids) {
    try { process.kill(pid, 'SIGKILL'); } catch (e) { /* gone */ }
  }
  await sleep(500);
  try { fs.rmSync(chromium.profile, { recursive: true, force: true }); } catch (e) { /* a straggler's files */ }
}
const chromiumPids = (chromium) => processTree(chromium.child.pid);

async function benchPage() {
  const result = {};
  {
    phase('page: a flood of ' + floodLines + ' lines');
    const flood = floodScenario(floodLines, 'done');
    const chromium = startChromium();
    // The browser's start-up is not the page's work: count from the first line.
    await waitFor(() => floods.scenario.startedAt, 30000, 'the page to join');
    const before = sum(chromiumPids(chromium).map(cpuSeconds));
    const { seconds, message } = await flood;
    result.linesPerSecond = floodLines / seconds;
    result.cpuMicrosPerLine = (sum(chromiumPids(chromium).map(cpuSeconds)) - before) * 1e6 / floodLines;
    result.answer = percentiles(message.lags || []);
    await stopChromium(chromium);
  }
  {
    phase('page: memory over ' + memoryLines + ' lines');
    const samples = [];
    let chromium = null;
    const flood = floodScenario(memoryLines, 'done', (sent) => samples.push({ sent, rss: sum(chromiumPids(chromium).map(pssBytes)) }));
    chromium = startChromium();
    await flood;
    samples.push({ sent: memoryLines, rss: sum(chromiumPids(chromium).map(pssBytes)) });
    result.memory = memoryFigures(samples);
    await stopChromium(chromium);
  }
  {
    phase('page: idle for ' + idleSeconds + ' s');
    floods.scenario = { kind: 'quiet' };
    const chromium = startChromium();
    await sleep(5000);
    const pids = chromiumPids(chromium);
    const before = sum(pids.map(cpuSeconds));
    await sleep(idleSeconds * 1000);
    result.idlePercent = (sum(pids.map(cpuSeconds)) - before) * 100 / idleSeconds;
    await stopChromium(chromium);
  }
  {
    phase('page: stop during a flood');
    floodScenario(1e9, 'done');
    reports.length = 0;
    const chromium = startChromium('?stopAfterMs=2000');
    const report = await waitFor(() => reports.find((r) => r.stopMs !== undefined), 60000, 'the page\'s stop');
    result.stopMs = report.stopMs;
    await stopChromium(chromium);
    for (const client of wss.clients) client.terminate();
  }
  return result;
}

// RSS at the end, and its slope per 100,000 lines once the first 200,000 have warmed it up.
function memoryFigures(samples) {
  const warm = samples.filter((s) => s.sent >= 200000);
  let slope = 0;
  if (warm.length >= 2) {
    const first = warm[0];
    const last = warm[warm.length - 1];
    slope = (last.rss - first.rss) / ((last.sent - first.sent) / 100000);
  }
  return { finalMiB: samples[samples.length - 1].rss / 1048576, slopeMiBPer100k: slope / 1048576 };
}

// ---- The table ---------------------------------------------------------------------------------

function table(z, p) {
  const f = (v, d = 0) => (v === undefined || v === null || Number.isNaN(v) ? '-' : v.toFixed(d));
  const ratio = (a, b) => (a && b ? (a / b).toFixed(2) + 'x' : '-');
  const rows = [
    ['lines/s over ' + floodLines.toLocaleString('en') + ' lines', f(z.linesPerSecond), f(p.linesPerSecond), ratio(z.linesPerSecond, p.linesPerSecond)],
    ['CPU µs per line (Zandrel + X server; all browser processes)', f(z.cpuMicrosPerLine, 1), f(p.cpuMicrosPerLine, 1), ratio(z.cpuMicrosPerLine, p.cpuMicrosPerLine)],
    ['UI answer ms during the flood, median', f(z.answer && z.answer.median, 2), f(p.answer && p.answer.median, 2), ''],
    ['UI answer ms during the flood, p99', f(z.answer && z.answer.p99, 2), f(p.answer && p.answer.p99, 2), ''],
    ['UI answer ms during the flood, max', f(z.answer && z.answer.max, 2), f(p.answer && p.answer.max, 2), ''],
    [`memory (PSS) MiB after ${memoryLines.toLocaleString('en')} lines`, f(z.memory.finalMiB, 1), f(p.memory.finalMiB, 1), ratio(z.memory.finalMiB, p.memory.finalMiB)],
    ['memory slope MiB per 100,000 lines (after 200,000)', f(z.memory.slopeMiBPer100k, 2), f(p.memory.slopeMiBPer100k, 2), ''],
    [`idle CPU % of a core over ${idleSeconds} s`, f(z.idlePercent, 3), f(p.idlePercent, 3), ''],
    ['stop ms during a flood', f(z.stopMs, 1), f(p.stopMs, 1), ''],
  ];
  const out = ['| measure | Zandrel | browser page | Zandrel / page |', '|---|---|---|---|'];
  for (const r of rows) out.push(`| ${r.join(' | ')} |`);
  return out.join('\n');
}

(async () => {
  await floods.listen();
  await startDisplay();
  try {
    const z = await benchZandrel();
    const p = process.argv.includes('--zandrel-only') ? { memory: {} } : await benchPage();
    console.log(`\n${new Date().toISOString().slice(0, 10)}, ${os.cpus().length} cores (${os.cpus()[0].model.trim()})` +
      `${distinctLinks ? ', an address of its own in every line' : ''}\n`);
    console.log(table(z, p));
  } finally {
    xvfb.kill();
    server.close();
    setTimeout(() => process.exit(0), 200);
  }
})().catch((error) => {
  console.error(error);
  if (xvfb) xvfb.kill();
  process.exit(1);
});
