// What the end-to-end benchmarks share (run.js, stream_page.js): reading a process's CPU time and
// memory, the flood server that speaks the chat service's protocol (lookup over HTTP, then one
// WebSocket per client) and also serves the reference page, and an X server of the benchmark's own.
// Everything runs on node's one thread.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { WebSocketServer } = require('ws');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const phase = (text) => process.stderr.write(`[${new Date().toISOString().slice(11, 19)}] ${text}\n`);
const ticksPerSecond = Number(childProcess.execSync('getconf CLK_TCK').toString());

// ---- Processes -------------------------------------------------------------------------------

function cpuSeconds(pid) {
  try {
    const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
    return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;  // utime, stime
  } catch (e) {
    return 0;
  }
}
// Proportional set size: resident memory, with pages shared between processes split between them,
// so that the browser's processes are not counted several times over for what they share.
function pssBytes(pid) {
  try {
    const match = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
    return match ? Number(match[1]) * 1024 : 0;
  } catch (e) {
    return 0;
  }
}
// `pid` and every process below it.
function processTree(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const parent = Number(fs.readFileSync(`/proc/${entry}/stat`, 'utf8').replace(/^.*\) /, '').split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch (e) { /* gone meanwhile */ }
  }
  const all = [];
  const walk = (p) => { all.push(p); for (const c of children.get(p) || []) walk(c); };
  walk(pid);
  return all;
}
const sum = (values) => values.reduce((a, b) => a + b, 0);
function percentiles(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return sorted.length ? { median: at(0.5), p99: at(0.99), max: sorted[sorted.length - 1], count: sorted.length } : null;
}

function run(command, args, env = {}) {
  return childProcess.spawn(command, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
}
function output(command, args, env = {}) {
  return childProcess.execFileSync(command, args, { env: { ...process.env, ...env } }).toString().trim();
}
async function waitFor(check, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}
function exited(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve();
    else child.once('exit', () => resolve());
  });
}

// ---- The flood's lines -----------------------------------------------------------------------

// Chat lines as the service sends them: every non-ASCII character escaped, as PHP does.
const names = ['弹幕小王子', '路人甲', '风中追风', '夜猫子', '一只咸鱼', '大白'];
const texts = ['攻略在这 http://wiki.example.com/guide?id=42 很有用<img src="/static/face/12.gif" />',
  '主播好！这波操作可以', '前方高能<img src="/static/face/3.gif" />', '求背景音乐名字', '666666'];
function escapeNonAscii(json) {
  return json.replace(/[\u0080-\uffff]/g, (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));
}
const lines = [];
for (let i = 0; i < 1000; ++i) {
  lines.push(escapeNonAscii(JSON.stringify({ cmd: 'cst', data: `${texts[i % texts.length]} #${i}`,
    user: { name: names[i % names.length], uid: String(100000 + i) } })));
}
const endLine = JSON.stringify({ cmd: 'cst', data: '__end__' });
// One chat line of `name` saying `text`, as the service sends it.
function chatLine(name, text, uid = '1') {
  return escapeNonAscii(JSON.stringify({ cmd: 'cst', data: text, user: { name, uid } }));
}

// ---- The flood server ------------------------------------------------------------------------

// The flood server on 127.0.0.1: `GET /index.php` (the lookup) names itself; `GET /page.html` is the
// reference page; `POST /report` takes the page's reports; a WebSocket client that sends anything
// (its join) gets an ack, then what `scenario` says when it connected:
//   { kind: 'quiet' }  one line, then nothing
//   { kind: 'flood', lines, until, onProgress, line, gate }  `lines` lines (the n-th is line(n), by
//     default one of the 1,000 above) as fast as the client takes them; not before the promise
//     `gate` (if any) has resolved. Every 100,000 lines it calls onProgress(sent), and waits for
//     what that returns when it is a promise. After the last line, `until`: 'pong' sends __end__ and
//     pings, 'done' sends __end__ and waits for the page's done; either resolves floodScenario's
//     promise. 'none' sends nothing more and resolves at once.
// The scenario gets `joined` (true) once its client has joined, and `startedAt` (hrtime) at its
// first line.
function createFloodServer({ distinctLinks = false } = {}) {
  const self = { scenario: null, reports: [] };

  // The n-th line of a flood: one of the 1,000 above, or with distinctLinks one whose address is
  // its own.
  const floodLine = (n) => {
    if (!distinctLinks) return lines[n % lines.length];
    return escapeNonAscii(JSON.stringify({ cmd: 'cst', data: `攻略在这 http://wiki.example.com/guide?id=${n} 很有用`,
      user: { name: names[n % names.length], uid: String(100000 + n % 1000) } }));
  };

  const page = fs.readFileSync(path.join(__dirname, 'reference_page.html'));
  const server = http.createServer((request, response) => {
    if (request.url.startsWith('/index.php')) {
      response.end(`127.0.0.1:${server.address().port}`);
    } else if (request.url.startsWith('/page.html')) {
      response.setHeader('Content-Type', 'text/html; charset=utf-8');
      response.end(page);
    } else if (request.url === '/report' && request.method === 'POST') {
      let body = '';
      request.on('data', (chunk) => { body += chunk; });
      request.on('end', () => { self.reports.push(JSON.parse(body)); response.end('ok'); });
    } else {
      response.statusCode = 404;
      response.end();
    }
  });
  const wss = new WebSocketServer({ server, perMessageDeflate: false });
  wss.on('connection', (ws) => {
    const current = self.scenario;
    ws.on('error', () => {});
    ws.once('message', () => {
      ws.send(JSON.stringify({ cmd: 'ack' }));
      if (!current || current.kind === 'quiet') {
        ws.send(JSON.stringify({ cmd: 'cst', data: 'hello', user: { name: 'quiet', uid: '1' } }));
        return;
      }
      current.joined = true;
      Promise.resolve(current.gate).then(() => flood(ws, current));
    });
  });

  // Sends the scenario's lines as fast as the client takes them: it waits for the socket to drain
  // rather than spinning, so it leaves the CPU to the client. A socket that the client has reset is
  // destroyed before ws sees it close: writes to it buffer nothing, so the loop checks it too, or it
  // would run on without ever yielding, queueing an error per line until node runs out of memory.
  function flood(ws, current) {
    const socket = ws._socket;
    const line = current.line || floodLine;
    let sent = 0;
    current.startedAt = process.hrtime.bigint();
    const finish = () => {
      if (current.until === 'none') {
        current.done({});
        return;
      }
      ws.send(endLine);
      if (current.until === 'pong') {
        ws.once('pong', () => current.done({ pong: true }));
        ws.ping();
      } else {
        ws.once('message', (data) => {  // the page: done, with its answer times
          const message = JSON.parse(data.toString());
          if (message.cmd === 'done') current.done(message);
        });
      }
    };
    const pump = () => {
      while (sent < current.lines && ws.readyState === ws.OPEN && socket.writable) {
        ws.send(line(sent));
        ++sent;
        if (current.onProgress && sent % 100000 === 0) {
          const waiting = current.onProgress(sent);
          if (waiting && typeof waiting.then === 'function') {
            waiting.then(pump);
            return;
          }
        }
        if (socket.writableLength > 256 * 1024) {
          socket.once('drain', pump);
          return;
        }
      }
      if (sent === current.lines) finish();
    };
    pump();
  }

  // Runs one flood of `count` lines; resolves with the seconds it took and what the client said.
  // `more`: more of the scenario (line, gate).
  self.floodScenario = (count, until, onProgress, more = {}) => new Promise((resolve) => {
    const scenario = {
      kind: 'flood', lines: count, until, onProgress, ...more,
      done: (message) => {
        const seconds = Number(process.hrtime.bigint() - scenario.startedAt) / 1e9;
        resolve({ seconds, message });
      },
    };
    self.scenario = scenario;
  });
  self.floodLine = floodLine;
  self.server = server;
  self.wss = wss;
  self.listen = () => new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  self.port = () => server.address().port;
  return self;
}

// ---- An X server of the benchmark's own -------------------------------------------------------

// Starts Xvfb; resolves with { display: ':N', xvfb: the child }.
async function startDisplay() {
  const fd = 3;
  const xvfb = childProcess.spawn('Xvfb', ['-displayfd', String(fd), '-screen', '0', '1280x800x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    xvfb.stdio[3].once('data', (data) => resolve(':' + data.toString().trim()));
    xvfb.once('exit', () => reject(new Error('Xvfb did not start')));
  });
  return { display, xvfb };
}

module.exports = {
  sleep, phase, cpuSeconds, pssBytes, processTree, sum, percentiles, run, output, waitFor, exited,
  chatLine, createFloodServer, startDisplay,
};
