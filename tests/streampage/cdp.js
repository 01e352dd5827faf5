// A small harness for headless Chromium over the DevTools protocol, on Debian's `ws` module
// (NODE_PATH=/usr/share/nodejs): start a browser with a profile of its own, open a page, evaluate
// in it, take screenshots over a transparent background, and close it, killing every process it
// started whatever happened.
//
//   const cdp = require('./cdp');
//   const browser = await cdp.launch();
//   try {
//     const page = await browser.newPage({ width: 800, height: 600 });
//     await page.navigate('http://127.0.0.1:PORT/');
//     await page.waitFor('document.querySelectorAll(".row").length === 3', 5000, 'three rows');
//     const png = await page.screenshot();  // transparent where the page paints nothing
//   } finally {
//     await browser.close();
//   }
//
// Chromium is told --remote-debugging-port=0 and writes the port it took to DevToolsActivePort in
// its profile. It runs in a process group of its own; a watchdog shell kills that group and removes
// the profile should this process die without closing it (a test killed at its time-out).
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const WebSocket = require('ws');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `check` (sync or async) every `everyMs` until it returns something truthy, which it
// returns; throws once `timeoutMs` have passed, naming `what`.
async function waitFor(check, timeoutMs, what, everyMs = 25) {
  const deadline = Date.now() + timeoutMs;
  let lastError = null;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (e) {
      lastError = e;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}` + (lastError ? ` (last error: ${lastError.message})` : ''));
    }
    await sleep(everyMs);
  }
}

// Resolves with `promise`'s value, or rejects after `ms`.
function within(promise, ms, what) {
  let timer;
  const timeout = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

function chromiumBinary() {
  if (process.env.ZANDREL_CHROMIUM) return process.env.ZANDREL_CHROMIUM;
  for (const candidate of ['/usr/bin/chromium', '/usr/bin/chromium-browser']) {
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('no Chromium found (apt install chromium, or set ZANDREL_CHROMIUM)');
}

const kFlags = ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--no-default-browser-check',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-extensions',
  '--disable-default-apps', '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
  '--disable-backgrounding-occluded-windows', '--hide-scrollbars', '--mute-audio', '--password-store=basic',
  '--use-mock-keychain', '--disable-crash-reporter', '--disable-breakpad', '--remote-debugging-port=0', '--remote-allow-origins=*'];

// One DevTools connection to the browser; pages are sessions on it (Target.attachToTarget with
// flatten), so that one socket carries every command and event.
class Browser {
  constructor(child, profile, watchdog) {
    this.child = child;
    this.profile = profile;
    this.watchdog = watchdog;
    this.socket = null;
    this.nextId = 1;
    this.waiting = new Map();  // command id -> { resolve, reject, method }
    this.listeners = new Set();  // (method, params, sessionId) => void
    this.exited = new Promise((resolve) => child.once('exit', resolve));
    this.stderrTail = '';
    child.stderr.on('data', (chunk) => { this.stderrTail = (this.stderrTail + chunk).slice(-4000); });
  }

  async connect(timeoutMs) {
    const portFile = path.join(this.profile, 'DevToolsActivePort');
    let exited = false;
    this.exited.then(() => { exited = true; });
    const [port, browserPath] = await waitFor(() => {
      if (exited) throw new Error('Chromium ended at its start:\n' + this.stderrTail);
      const lines = fs.existsSync(portFile) ? fs.readFileSync(portFile, 'utf8').split('\n') : [];
      return lines.length >= 2 && lines[1] ? lines : null;
    }, timeoutMs, 'Chromium\'s DevToolsActivePort');
    this.socket = new WebSocket(`ws://127.0.0.1:${port.trim()}${browserPath.trim()}`, { perMessageDeflate: false, maxPayload: 512 * 1024 * 1024 });
    await within(new Promise((resolve, reject) => {
      this.socket.once('open', resolve);
      this.socket.once('error', reject);
    }), timeoutMs, 'the DevTools connection');
    this.socket.on('message', (data) => this.onMessage(JSON.parse(data.toString())));
    this.socket.on('close', () => {
      for (const { reject, method } of this.waiting.values()) reject(new Error(`${method}: the browser went away`));
      this.waiting.clear();
    });
  }

  onMessage(message) {
    if (message.id !== undefined) {
      const waiter = this.waiting.get(message.id);
      if (!waiter) return;
      this.waiting.delete(message.id);
      if (message.error) waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
      else waiter.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message.method, message.params, message.sessionId);
  }

  // Sends one command; every command has an answer within `timeoutMs` or fails.
  send(method, params = {}, sessionId = undefined, timeoutMs = 30000) {
    if (!this.socket || this.socket.readyState !== WebSocket.OPEN) return Promise.reject(new Error(`${method}: not connected`));
    const id = this.nextId++;
    const answer = new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject, method }));
    this.socket.send(JSON.stringify({ id, method, params, sessionId }));
    return within(answer, timeoutMs, method).finally(() => this.waiting.delete(id));
  }

  async newPage({ width = 800, height = 600 } = {}) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
    return page;
  }

  // Closes the browser: politely, then by force; never waits more than a few seconds. The profile
  // goes with it.
  async close() {
    if (this.socket && this.socket.readyState === WebSocket.OPEN) {
      await this.send('Browser.close', {}, undefined, 3000).catch(() => {});
    }
    if (this.socket) this.socket.terminate();
    const ended = await Promise.race([this.exited.then(() => true), sleep(5000).then(() => false)]);
    killGroup(this.child.pid);
    if (!ended) await Promise.race([this.exited, sleep(2000)]);
    // The group's other processes (zygotes, renderers) take a moment to go after a SIGKILL.
    await waitFor(() => !groupAlive(this.child.pid), 3000, 'Chromium\'s processes to end').catch(() => {});
    try { process.kill(this.watchdog.pid, 'SIGKILL'); } catch (e) { /* gone */ }
    fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 3 });
  }
}

class Page {
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
  }

  send(method, params = {}, timeoutMs = 30000) { return this.browser.send(method, params, this.sessionId, timeoutMs); }

  // Calls `listener(params)` for each `method` event of this page; returns what stops it.
  on(method, listener) {
    const wrapped = (m, params, sessionId) => { if (m === method && sessionId === this.sessionId) listener(params); };
    this.browser.listeners.add(wrapped);
    return () => this.browser.listeners.delete(wrapped);
  }

  // The next `method` event (that `accept` accepts), within `timeoutMs`.
  nextEvent(method, timeoutMs, accept = () => true) {
    let stop = () => {};
    const event = new Promise((resolve) => { stop = this.on(method, (params) => { if (accept(params)) resolve(params); }); });
    return within(event, timeoutMs, `the event ${method}`).finally(() => stop());
  }

  async navigate(url, timeoutMs = 30000) {
    const loaded = this.nextEvent('Page.loadEventFired', timeoutMs);
    const { errorText } = await this.send('Page.navigate', { url });
    if (errorText) throw new Error(`navigating to ${url}: ${errorText}`);
    await loaded;
  }

  // The value of a JavaScript expression in the page (awaited when it is a promise), by value.
  async evaluate(expression, timeoutMs = 30000) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate',
      { expression, returnByValue: true, awaitPromise: true }, timeoutMs);
    if (exceptionDetails) {
      const description = exceptionDetails.exception && exceptionDetails.exception.description;
      throw new Error(`in the page: ${description || exceptionDetails.text}\n  evaluating: ${expression.slice(0, 300)}`);
    }
    return result.value;
  }

  // Polls an expression until it is truthy; returns its value.
  waitFor(expression, timeoutMs, what) {
    return waitFor(() => this.evaluate(expression), timeoutMs, what || expression, 25);
  }

  // A PNG of the viewport (or of `clip`: {x, y, width, height}); where the page paints nothing it
  // is transparent unless `transparent` is false.
  async screenshot({ transparent = true, clip } = {}) {
    await this.send('Emulation.setDefaultBackgroundColorOverride',
      transparent ? { color: { r: 0, g: 0, b: 0, a: 0 } } : {});
    const params = { format: 'png', captureBeyondViewport: false };
    if (clip) params.clip = { ...clip, scale: 1 };
    const { data } = await this.send('Page.captureScreenshot', params);
    return Buffer.from(data, 'base64');
  }
}

function groupAlive(pid) {
  try {
    process.kill(-pid, 0);
    return true;
  } catch (e) {
    return false;
  }
}

function killGroup(pid) {
  try { process.kill(-pid, 'SIGKILL'); } catch (e) { /* gone */ }
}

// Starts Chromium; `args` are more command-line flags. Resolves once its DevTools socket is open.
async function launch({ args = [], timeoutMs = 30000 } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zandrel-chromium-'));
  const child = childProcess.spawn(chromiumBinary(), [...kFlags, `--user-data-dir=${profile}`, ...args, 'about:blank'],
    { detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
  // Should this process die first, the watchdog ends the browser's process group and its profile.
  const watchdog = childProcess.spawn('/bin/sh', ['-c',
    'while kill -0 "$0" 2>/dev/null; do sleep 1; done; kill -s KILL -- "-$1" 2>/dev/null; sleep 1; rm -rf "$2"',
    String(process.pid), String(child.pid), profile], { detached: true, stdio: 'ignore' });
  watchdog.unref();
  // An exit of this process without close() (an uncaught error) still ends the browser at once.
  const onExit = () => killGroup(child.pid);
  process.once('exit', onExit);
  child.once('exit', () => process.removeListener('exit', onExit));
  const browser = new Browser(child, profile, watchdog);
  try {
    await browser.connect(timeoutMs);
  } catch (e) {
    await browser.close();
    throw e;
  }
  return browser;
}

module.exports = { launch, waitFor, within, sleep };
