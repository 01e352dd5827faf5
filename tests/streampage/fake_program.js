// The program's side of the stream page, played by the test: it serves the page's files from
// streampage/page/ and the streamer's CSS on one port of loopback, and a scripted feed on /feed.
// What the page sends is counted, never answered.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const { WebSocketServer, WebSocket } = require('ws');

const kFiles = {
  '/': ['index.html', 'text/html; charset=utf-8'],
  '/page.css': ['page.css', 'text/css; charset=utf-8'],
  '/page.js': ['page.js', 'text/javascript; charset=utf-8'],
};
// As strict as the page allows: its own files only, no inline script or style, no other host.
const kPolicy = "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; font-src 'self'; " +
  "img-src 'self'; base-uri 'none'; form-action 'none'";

class FakeProgram {
  constructor(pageDir) {
    this.pageDir = pageDir;
    this.customCss = '';
    this.customCssRequests = 0;
    this.onConnection = (socket) => {};  // what a new feed connection is sent first
    this.connections = 0;
    this.subprotocolsAsked = [];  // the Sec-WebSocket-Protocol header of each connection
    this.bytesFromPage = 0;
    this.port = 0;
    this.server = http.createServer((request, response) => this.serve(request, response));
    this.feed = new WebSocketServer({ noServer: true, perMessageDeflate: false,
      handleProtocols: (protocols) => (protocols.has('zandrel-feed') ? 'zandrel-feed' : false) });
    this.refuseFeed = false;  // while true, every feed request is answered 503 and counted
    this.refusedAt = [];  // Date.now() of each
    this.server.on('upgrade', (request, socket, head) => {
      if (new URL(request.url, 'http://x').pathname !== '/feed') {
        socket.destroy();
        return;
      }
      if (this.refuseFeed) {
        this.refusedAt.push(Date.now());
        socket.end('HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
        return;
      }
      this.feed.handleUpgrade(request, socket, head, (ws) => this.accept(ws, request));
    });
  }

  async start(port = 0) {
    await new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(port, '127.0.0.1', () => { this.server.off('error', reject); resolve(); });
    });
    this.port = this.server.address().port;
  }

  url() { return `http://127.0.0.1:${this.port}/`; }

  serve(request, response) {
    const url = new URL(request.url, 'http://x');
    response.setHeader('Content-Security-Policy', kPolicy);
    response.setHeader('Cache-Control', 'no-store');
    if (request.method !== 'GET') {
      response.statusCode = 405;
      response.end();
    } else if (url.pathname === '/custom.css') {
      ++this.customCssRequests;
      response.setHeader('Content-Type', 'text/css; charset=utf-8');
      response.end(this.customCss);
    } else if (Object.hasOwn(kFiles, url.pathname)) {
      const [file, type] = kFiles[url.pathname];
      response.setHeader('Content-Type', type);
      response.end(fs.readFileSync(path.join(this.pageDir, file)));
    } else {
      response.statusCode = 404;
      response.end();
    }
  }

  accept(ws, request) {
    ++this.connections;
    this.subprotocolsAsked.push(request.headers['sec-websocket-protocol'] || '');
    ws.on('message', (data) => { this.bytesFromPage += data.length; });
    ws.on('error', () => {});
    this.onConnection(ws);
  }

  // Sends a message (an object as JSON, a string or a Buffer as is) to every page connected.
  send(message, { binary = false } = {}) {
    const data = typeof message === 'string' || Buffer.isBuffer(message) ? message : JSON.stringify(message);
    for (const client of this.feed.clients) {
      if (client.readyState === WebSocket.OPEN) client.send(data, { binary });
    }
  }

  openFeeds() { return [...this.feed.clients].filter((c) => c.readyState === WebSocket.OPEN).length; }

  // Closes every feed connection with a close frame, as the program does when it stops serving.
  closeFeeds() { for (const client of this.feed.clients) client.close(1001, 'going away'); }

  // The program ends: every connection is cut and the port closed, until comeBack().
  async goAway() {
    for (const client of this.feed.clients) client.terminate();
    const closed = new Promise((resolve) => this.server.close(resolve));
    this.server.closeAllConnections();
    await closed;
  }

  comeBack() { return this.start(this.port); }

  async stop() {
    for (const client of this.feed.clients) client.terminate();
    if (this.server.listening) await this.goAway();
  }
}

module.exports = { FakeProgram };
