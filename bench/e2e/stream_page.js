#!/usr/bin/env node
// The stream page's benchmark: Zandrel's chat page for the stream (Zandrel on an X server of its
// own, joined to the flood server's room, serving the page with --stream-page-port) against the
// reference browser-source page (reference_page.html, fed by the flood server itself), each in
// headless Chromium driven over the DevTools protocol, each given the same flood. Prints one table.
//
//   node stream_page.js --zandrel PATH [--lines N] [--rounds N] [--memory-lines N] [--idle-seconds N]
//                       [--zandrel-settings FILE]
//
// What it measures, for each page:
//   lines/s        N chat lines (default 50,000), from the first line the flood server sends until
//                  the page has painted the last: a MutationObserver on the page's #rows, put there
//                  over the DevTools protocol before the flood, sees a row with the last line's text
//                  come, then waits for one animation frame and the task after it (the frame with
//                  that row has been painted then). The stream page's figure is the whole path:
//                  Zandrel reads, judges and queues every line, the feed sends what a frame shows.
//                  Rounds alternate between the two pages (--rounds each, default 2); the table
//                  shows the median and, in brackets, the lowest and highest
//   CPU µs/line    user + system time of every Chromium process over that flood, divided by N; for
//                  the stream page also Zandrel's with its X server's, on a row of its own
//   idle CPU       every Chromium process's, as a share of one core over --idle-seconds (default
//                  60), in a quiet room after 50 lines, so that the page shows 50 rows
//   JS heap        Performance.getMetrics' JSHeapUsedSize after HeapProfiler.collectGarbage, before
//                  the flood and every 100,000 lines of one flood of --memory-lines (default
//                  1,000,000): the flood stops at each 100,000th line until the page has painted it
//                  and the heap is read; and the heap's growth per 100,000 lines after the first
//                  100,000
// The reference page keeps its 500 rows and runs its own 20 ms timer (it measures how late its
// event loop is, for run.js); the stream page keeps the 50 rows that the look says by default.
'use strict';

const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const cdp = require('../../tests/streampage/cdp');
const {
  sleep, phase, cpuSeconds, processTree, sum, run, waitFor, exited, chatLine, createFloodServer, startDisplay,
} = require('./common');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 ? process.argv[at + 1] : fallback;
}
const zandrelBinary = option('--zandrel');
const floodLines = Number(option('--lines', 50000));
const rounds = Math.max(1, Number(option('--rounds', 2)));
const memoryLines = Number(option('--memory-lines', 1000000));
const idleSeconds = Number(option('--idle-seconds', 60));
const zandrelSettings = option('--zandrel-settings');
if (!zandrelBinary) {
  console.error('usage: stream_page.js --zandrel PATH [--lines N] [--rounds N] [--memory-lines N] [--idle-seconds N]');
  process.exit(2);
}
const kIdleRows = 50;
const kLongWaitMs = 30 * 60 * 1000;  // a flood on a slow machine; the DevTools answer comes at its end

const floods = createFloodServer();

// ---- Chromium ----------------------------------------------------------------------------------

// The CPU seconds of every process of the browser now, by process id.
function browserCpu(browser) {
  return new Map(processTree(browser.child.pid).map((pid) => [pid, cpuSeconds(pid)]));
}
// The CPU seconds that the browser's processes spent since `before` (processes started since count
// from nothing; those that ended meanwhile are lost, and counted as nothing).
function browserCpuSince(browser, before) {
  const now = browserCpu(browser);
  return sum([...now].map(([pid, seconds]) => seconds - (before.get(pid) || 0)));
}

// Put into the page once it has loaded: a MutationObserver on #rows that resolves
// __bench.when(text) once a row holding `text` has come and been painted. It reads the text of every
// row that comes while a line is awaited (throughout a flood): the same small cost per row built on
// either page, though the reference page builds a row per line and the stream page fewer.
const kObserver = `(() => {
  const box = document.getElementById('rows');
  const waits = new Map();  // text -> { promise, resolve }
  let rowsAdded = 0;
  let callbacks = 0;
  new MutationObserver((records) => {
    ++callbacks;
    for (const record of records) {
      for (const node of record.addedNodes) {
        ++rowsAdded;
        if (!waits.size) continue;
        const text = node.textContent;
        for (const [marker, wait] of waits) {
          if (!wait.seen && text.includes(marker)) {
            wait.seen = true;
            requestAnimationFrame(() => setTimeout(wait.resolve, 0));
          }
        }
      }
    }
  }).observe(box, { childList: true });
  window.__bench = {
    arm(marker) {
      const wait = {};
      wait.promise = new Promise((resolve) => { wait.resolve = resolve; });
      waits.set(marker, wait);
    },
    async when(marker) { await waits.get(marker).promise; waits.delete(marker); return true; },
    counts() { return { rowsAdded, callbacks, shown: box.childElementCount }; },
  };
  return true;
})()`;

async function openPage(browser, url) {
  const page = await browser.newPage({ width: 800, height: 600 });
  await page.navigate(url);
  return page;
}

// ---- Zandrel and its page ------------------------------------------------------------------------

let display = null;
let xvfb = null;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => { const { port } = server.address(); server.close(() => resolve(port)); });
  });
}

// Zandrel with folders of its own (it runs once per user and takes commands in its runtime
// folder), joined to room 123 of the flood server at its start, serving the page on a free port.
async function startZandrel() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'zandrel-stream-bench-'));
  const env = { DISPLAY: display, QT_QPA_PLATFORM: 'xcb', XDG_RUNTIME_DIR: path.join(home, 'runtime'),
    XDG_CONFIG_HOME: path.join(home, 'config'), XDG_DATA_HOME: path.join(home, 'data'),
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(home, 'no-bus')}` };
  fs.mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  fs.mkdirSync(path.join(env.XDG_CONFIG_HOME, 'Zandrel'), { recursive: true });
  if (zandrelSettings) fs.copyFileSync(zandrelSettings, path.join(env.XDG_CONFIG_HOME, 'Zandrel', 'Zandrel.conf'));
  const port = await freePort();
  const child = run(zandrelBinary, ['--lookup-host', `127.0.0.1:${floods.port()}`, '--stream-page-port', String(port),
    '--connect', '123'], env);
  child.stdout.resume();
  child.stderr.resume();
  await waitFor(() => new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
    socket.on('error', () => resolve(false));
  }), 30000, 'Zandrel to serve the stream page');
  return { child, home, port };
}
async function stopZandrel(zandrel) {
  zandrel.child.kill('SIGTERM');
  await Promise.race([exited(zandrel.child), sleep(10000)]);
  zandrel.child.kill('SIGKILL');
  await exited(zandrel.child);
  fs.rmSync(zandrel.home, { recursive: true, force: true });
}

// What one measurement needs of either page: `open(gate)` sets the flood server's scenario (through
// `scenario`, which calls floods.floodScenario with the gate), starts what the page needs, and
// resolves with { browser, page, extraPids } once the page is ready for the flood and the flood's
// client has joined; the flood then waits for the gate. `close` ends it all.
const kinds = {
  stream: {
    async open(scenario) {
      let gateOpen;
      const gate = new Promise((resolve) => { gateOpen = resolve; });
      const done = scenario(gate);
      const joined = floods.scenario;
      const zandrel = await startZandrel();
      await waitFor(() => joined.joined, 30000, 'Zandrel to join the room');
      const browser = await cdp.launch();
      const page = await openPage(browser, `http://127.0.0.1:${zandrel.port}/`);
      // The page's first hello sets the look on the root element: from then on the feed is open.
      await page.waitFor('document.documentElement.style.getPropertyValue("--font-size") !== ""', 30000,
        'the stream page\'s first hello');
      await page.evaluate(kObserver);
      return { browser, page, zandrel, done, gateOpen, extraPids: () => [zandrel.child.pid, xvfb.pid] };
    },
    async close(opened) {
      await opened.browser.close();
      await stopZandrel(opened.zandrel);
    },
  },
  reference: {
    async open(scenario) {
      let gateOpen;
      const gate = new Promise((resolve) => { gateOpen = resolve; });
      const done = scenario(gate);
      const joined = floods.scenario;
      const browser = await cdp.launch();
      const page = await openPage(browser, `http://127.0.0.1:${floods.port()}/page.html`);
      await waitFor(() => joined.joined, 30000, 'the reference page to join the room');
      await page.evaluate(kObserver);
      return { browser, page, done, gateOpen, extraPids: () => [] };
    },
    async close(opened) {
      await opened.browser.close();
      for (const client of floods.wss.clients) client.terminate();
    },
  },
};

// A flood line function: the usual flood, with `markers` (line number -> text) in their places.
function withMarkers(markers) {
  return (n) => (markers.has(n) ? chatLine('bench', markers.get(n)) : floods.floodLine(n));
}
let markerSerial = 0;
const marker = (what) => `${what} #${++markerSerial}#`;

// One flood of floodLines lines: lines/s and CPU per line.
async function floodRound(kind) {
  const last = marker('最后一行');
  const opened = await kinds[kind].open((gate) => floods.floodScenario(floodLines, 'none', null,
    { gate, line: withMarkers(new Map([[floodLines - 1, last]])) }));
  try {
    await opened.page.evaluate(`__bench.arm(${JSON.stringify(last)})`);
    const painted = opened.page.evaluate(`__bench.when(${JSON.stringify(last)})`, kLongWaitMs);
    const browserBefore = browserCpu(opened.browser);
    const extraBefore = sum(opened.extraPids().map(cpuSeconds));
    const started = process.hrtime.bigint();
    opened.gateOpen();
    await painted;
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    const result = {
      linesPerSecond: floodLines / seconds,
      cpuMicrosPerLine: browserCpuSince(opened.browser, browserBefore) * 1e6 / floodLines,
      extraMicrosPerLine: (sum(opened.extraPids().map(cpuSeconds)) - extraBefore) * 1e6 / floodLines,
    };
    const counts = await opened.page.evaluate('__bench.counts()');
    phase(`  ${kind}: ${result.linesPerSecond.toFixed(0)} lines/s, ${result.cpuMicrosPerLine.toFixed(1)} µs/line; ` +
      `rows built ${counts.rowsAdded}, observer calls ${counts.callbacks}, rows shown ${counts.shown}`);
    return result;
  } finally {
    await kinds[kind].close(opened);
  }
}

// A quiet room after kIdleRows lines: the browser's CPU over idleSeconds.
async function idleRound(kind) {
  const last = marker('安静');
  const opened = await kinds[kind].open((gate) => floods.floodScenario(kIdleRows, 'none', null,
    { gate, line: withMarkers(new Map([[kIdleRows - 1, last]])) }));
  try {
    await opened.page.evaluate(`__bench.arm(${JSON.stringify(last)})`);
    const painted = opened.page.evaluate(`__bench.when(${JSON.stringify(last)})`, kLongWaitMs);
    opened.gateOpen();
    await painted;
    await sleep(3000);
    const before = browserCpu(opened.browser);
    await sleep(idleSeconds * 1000);
    const idlePercent = browserCpuSince(opened.browser, before) * 100 / idleSeconds;
    const shown = (await opened.page.evaluate('__bench.counts()')).shown;
    phase(`  ${kind}: idle ${idlePercent.toFixed(3)} % of a core, ${shown} rows shown`);
    return { idlePercent, shown };
  } finally {
    await kinds[kind].close(opened);
  }
}

// The JS heap after a forced collection, before the flood and at every 100,000th line painted.
async function memoryRound(kind) {
  const markers = new Map();
  for (let at = 100000; at <= memoryLines; at += 100000) markers.set(at - 1, marker(`检查点 ${at}`));
  let opened = null;
  const samples = [];
  const sample = async (sent) => {
    await opened.page.send('HeapProfiler.collectGarbage');
    const { metrics } = await opened.page.send('Performance.getMetrics');
    const value = (name) => (metrics.find((m) => m.name === name) || {}).value;
    samples.push({ sent, heap: value('JSHeapUsedSize'), nodes: value('Nodes') });
    phase(`  ${kind}: ${sent} lines: JS heap ${(value('JSHeapUsedSize') / 1048576).toFixed(2)} MiB, ${value('Nodes')} DOM nodes`);
  };
  const atCheckpoint = async (sent) => {
    await opened.page.evaluate(`__bench.when(${JSON.stringify(markers.get(sent - 1))})`, kLongWaitMs);
    await sample(sent);
  };
  opened = await kinds[kind].open((gate) => floods.floodScenario(memoryLines, 'none', atCheckpoint,
    { gate, line: withMarkers(markers) }));
  try {
    await opened.page.send('Performance.enable');
    await opened.page.send('HeapProfiler.enable');
    for (const text of markers.values()) await opened.page.evaluate(`__bench.arm(${JSON.stringify(text)})`);
    await sample(0);
    const done = opened.done;
    opened.gateOpen();
    await done;
    const first = samples.find((s) => s.sent === 100000);
    const end = samples[samples.length - 1];
    const growth = end.sent > first.sent ? (end.heap - first.heap) / ((end.sent - first.sent) / 100000) : NaN;
    return { before: samples[0], first, end, growthPer100k: growth, samples };
  } finally {
    await kinds[kind].close(opened);
  }
}

// ---- The table ---------------------------------------------------------------------------------

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
const number = (v, digits) => (v === undefined || v === null || Number.isNaN(v) ? '-'
  : v.toLocaleString('en', { minimumFractionDigits: digits, maximumFractionDigits: digits }));
// The median of the rounds, with the lowest and highest in brackets when there are several.
function spread(values, digits) {
  if (values.length === 1) return number(values[0], digits);
  return `${number(median(values), digits)} (${number(Math.min(...values), digits)}–${number(Math.max(...values), digits)})`;
}
const ratio = (a, b) => (a && b ? (a / b).toFixed(2) + 'x' : '-');

function table(s, r) {
  const pick = (side, key) => side.floods.map((f) => f[key]);
  const mib = (bytes) => bytes / 1048576;
  const rows = [
    [`lines/s over ${floodLines.toLocaleString('en')} lines, last line painted`, spread(pick(s, 'linesPerSecond'), 0),
      spread(pick(r, 'linesPerSecond'), 0), ratio(median(pick(s, 'linesPerSecond')), median(pick(r, 'linesPerSecond')))],
    ['Chromium CPU µs per line (all its processes, user + system)', spread(pick(s, 'cpuMicrosPerLine'), 1),
      spread(pick(r, 'cpuMicrosPerLine'), 1), ratio(median(pick(s, 'cpuMicrosPerLine')), median(pick(r, 'cpuMicrosPerLine')))],
    ['Zandrel + X server CPU µs per line (feeding the page)', spread(pick(s, 'extraMicrosPerLine'), 1), '-', ''],
    [`Chromium idle CPU % of a core over ${idleSeconds} s, ${kIdleRows} rows shown`, number(s.idle.idlePercent, 3),
      number(r.idle.idlePercent, 3), ratio(s.idle.idlePercent, r.idle.idlePercent)],
    ['JS heap MiB before the flood', number(mib(s.memory.before.heap), 2), number(mib(r.memory.before.heap), 2),
      ratio(s.memory.before.heap, r.memory.before.heap)],
    ['JS heap MiB after 100,000 lines', number(mib(s.memory.first.heap), 2), number(mib(r.memory.first.heap), 2),
      ratio(s.memory.first.heap, r.memory.first.heap)],
    [`JS heap MiB after ${memoryLines.toLocaleString('en')} lines`, number(mib(s.memory.end.heap), 2),
      number(mib(r.memory.end.heap), 2), ratio(s.memory.end.heap, r.memory.end.heap)],
    ['JS heap growth KiB per 100,000 lines after the first 100,000', number(s.memory.growthPer100k / 1024, 1),
      number(r.memory.growthPer100k / 1024, 1), ''],
    [`DOM nodes after ${memoryLines.toLocaleString('en')} lines`, number(s.memory.end.nodes, 0),
      number(r.memory.end.nodes, 0), ''],
  ];
  const out = ['| measure | stream page | reference page | ratio |', '|---|---|---|---|'];
  for (const row of rows) out.push(`| ${row.join(' | ')} |`);
  return out.join('\n');
}

(async () => {
  await floods.listen();
  ({ display, xvfb } = await startDisplay());
  try {
    const results = { stream: { floods: [] }, reference: { floods: [] } };
    for (let round = 1; round <= rounds; ++round) {
      for (const kind of ['stream', 'reference']) {
        phase(`${kind} page: round ${round} of ${rounds}, a flood of ${floodLines} lines`);
        results[kind].floods.push(await floodRound(kind));
      }
    }
    for (const kind of ['stream', 'reference']) {
      phase(`${kind} page: idle for ${idleSeconds} s`);
      results[kind].idle = await idleRound(kind);
    }
    for (const kind of ['stream', 'reference']) {
      phase(`${kind} page: JS heap over ${memoryLines} lines`);
      results[kind].memory = await memoryRound(kind);
    }
    console.log(`\n${new Date().toISOString().slice(0, 10)}, ${os.cpus().length} cores (${os.cpus()[0].model.trim()}), ` +
      `${rounds} rounds of each page, alternating\n`);
    console.log(table(results.stream, results.reference));
  } finally {
    xvfb.kill();
    floods.server.close();
    setTimeout(() => process.exit(0), 200);
  }
})().catch((error) => {
  console.error(error);
  if (xvfb) xvfb.kill();
  process.exit(1);
});
