'use strict';
// Local chat server: the demo's backend and the test peer. HTTPS and
// Socket.IO (path "/chat/", WebSocket only) on 127.0.0.1, with a self-signed
// certificate kept in its data folder. Every request and received socket event is
// written as one JSON line to the log file.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const https = require('node:https');
const crypto = require('node:crypto');
const express = require('express');
const multer = require('multer');
const { Server } = require('socket.io');
const { httpClientRoutes } = require('./routes/http-client');
const { dataLoaderRoutes } = require('./routes/data-loader');
const { attachmentRoutes } = require('./routes/attachments');
const { boundsRoutes, answerWithoutEnd } = require('./routes/bounds');
const { elsewhereApp } = require('./routes/elsewhere');
const { createChat, typingEvent } = require('./chat');
const { makeCertificate } = require('./certificate');

function parseArgs(argv) {
  const options = {
    port: 0,
    host: '127.0.0.1',
    data: null,
    log: null,
    pingInterval: 25000,
    pingTimeout: 20000,
    operatorDelay: 300,
    quiet: 0, // 1: socket events are not logged (benchmarks)
  };
  for (let i = 0; i < argv.length; i += 1) {
    const key = argv[i].replace(/^--/, '');
    const value = argv[i + 1];
    if (!(key in options) || value === undefined) {
      throw new Error(`unknown or incomplete option: ${argv[i]}`);
    }
    options[key] = ['port', 'pingInterval', 'pingTimeout', 'operatorDelay', 'quiet'].includes(key)
      ? Number(value) : value;
    i += 1;
  }
  if (options.host !== '127.0.0.1' && options.host !== 'localhost') {
    throw new Error('the devserver listens on loopback only');
  }
  options.data = options.data || fs.mkdtempSync(path.join(os.tmpdir(), 'mivora-devserver-'));
  options.log = options.log || path.join(options.data, 'log.jsonl');
  return options;
}

const options = parseArgs(process.argv.slice(2));
fs.mkdirSync(options.data, { recursive: true });
const uploads = path.join(options.data, 'uploads');
fs.mkdirSync(uploads, { recursive: true });

function record(entry) {
  fs.appendFileSync(options.log, `${JSON.stringify({ time: new Date().toISOString(), ...entry })}\n`);
}

const fixtures = path.join(__dirname, 'fixtures');
function fixture(name) {
  return JSON.parse(fs.readFileSync(path.join(fixtures, `${name}.json`), 'utf8'));
}

// Switches that tests flip at run time through POST /__control.
const control = {
  httpStatus: {}, // path → status code to answer instead of the fixture
  httpDelay: {}, // path → milliseconds to hold the answer back
  operator: true, // the scripted operator answers messages
  noAck: [], // event names whose acknowledgement requests go unanswered
  // {status, body, cut}: answers an upload that arrived instead of its file URL; with
  // cut, the connection closes after the JSON, 64 bytes short of its Content-Length;
  // {status, shape}: an answer of routes/bounds.js ("endless", "declared", "stall")
  uploadAnswer: null,
  userSessions: {}, // user id → the session list answered to that user instead of the fixture
  redirect: {}, // path → {status, to: "other" | "plain"}: redirects there, same path and query
};

// The foreign host's two origins (routes/elsewhere.js), "https://127.0.0.1:<port>/"
// and "http://127.0.0.1:<port>/", once they listen.
const origins = { other: null, plain: null };

// Open TLS connections, so that a test can freeze them.
const tlsSockets = new Set();

const app = express();
app.disable('x-powered-by');
app.use(express.json({ limit: '1mb' }));

app.use((req, res, next) => {
  // Taken now: a mounted router rewrites req.path while it handles the request.
  const requestPath = req.path;
  const requestUrl = req.originalUrl;
  // Recorded as the answer is ended, before its bytes go out: a client that
  // has the answer finds its request in the log.
  const end = res.end;
  res.end = function recordedEnd(...args) {
    res.end = end;
    record({
      kind: 'http',
      method: req.method,
      path: requestPath,
      url: requestUrl,
      query: req.query,
      headers: {
        'content-type': req.get('content-type') || null,
        authorization: req.get('authorization') || null,
        'user-agent': req.get('user-agent') || null,
      },
      body: req.body === undefined ? null : req.body,
      file: req.file ? { field: req.file.fieldname, name: req.file.originalname,
        type: req.file.mimetype, size: req.file.size } : null,
      status: res.statusCode,
    });
    return end.apply(this, args);
  };
  const forced = control.httpStatus[req.path];
  if (forced) {
    res.status(forced).json({ error: `forced status ${forced}` });
    return;
  }
  const moved = control.redirect[req.path];
  if (moved && Number.isInteger(moved.status) && origins[moved.to]) {
    res.redirect(moved.status, origins[moved.to] + req.originalUrl.slice(1));
    return;
  }
  const delay = control.httpDelay[req.path];
  if (Number.isInteger(delay) && delay > 0) {
    setTimeout(next, Math.min(delay, 30000));
    return;
  }
  next();
});

function answer(name) {
  return (req, res) => res.json(fixture(name));
}

app.get('/widget/v3/settings/:clientKey', answer('widget-settings'));
app.get('/threads/:ownerId', answer('threads'));
app.get(['/sessions', '/sessions/', '/sessions/:userId'], (req, res) => {
  const own = req.params.userId !== undefined
    && Object.prototype.hasOwnProperty.call(control.userSessions, req.params.userId);
  res.json(own ? control.userSessions[req.params.userId] : fixture('sessions'));
});
app.get('/widget/chat/welcome', answer('welcome'));
app.post(['/user/get', '/linking/status'], answer('profile'));
app.post('/linking/invite', answer('invite'));

// Uploaded files stream to disk under a name of the server's own.
const upload = multer({
  storage: multer.diskStorage({
    destination: uploads,
    filename: (req, file, done) => {
      const safe = path.basename(file.originalname || 'file').replace(/[^A-Za-z0-9._-]/g, '_');
      done(null, `${crypto.randomUUID()}-${safe}`);
    },
  }),
  limits: { fileSize: 64 * 1024 * 1024, files: 1 },
});
app.post('/upload', upload.single('file'), (req, res) => {
  if (!req.file) {
    res.status(400).json({ error: 'multipart part "file" missing' });
    return;
  }
  if (control.uploadAnswer && answerWithoutEnd(control.uploadAnswer.shape, req, res, record, control.uploadAnswer)) {
    return;
  }
  if (control.uploadAnswer && control.uploadAnswer.cut) {
    const body = Buffer.from(JSON.stringify(control.uploadAnswer.body));
    res.writeHead(control.uploadAnswer.status,
      { 'Content-Type': 'application/json', 'Content-Length': body.length + 64 });
    res.write(body, () => req.socket.destroy());
    return;
  }
  if (control.uploadAnswer) {
    res.status(control.uploadAnswer.status).json(control.uploadAnswer.body);
    return;
  }
  res.json({ fileUrl: `https://${req.get('host')}/files/${encodeURIComponent(req.file.filename)}` });
});
app.use('/files', express.static(uploads, { dotfiles: 'deny', index: false }));

// Test routes of the HTTP client (routes/http-client.js).
app.use('/test/http', httpClientRoutes(origins));
// Test routes of the data loader (routes/data-loader.js).
app.use('/test/loader', dataLoaderRoutes());
// Test routes of the attachment downloader (routes/attachments.js).
app.use('/test/attachments', attachmentRoutes());
// Answers without end, for the transfer limits (routes/bounds.js).
app.use('/test/bounds', boundsRoutes(record));

app.post('/__control', (req, res) => {
  const command = req.body || {};
  // The link breaks: every open connection (but this request's) is closed at
  // once, without a goodbye; clients see a transport close and reconnect.
  // Runs first, so that what this command delivers misses them.
  if (command.cut) {
    for (const tlsSocket of tlsSockets) {
      if (tlsSocket !== req.socket) tlsSocket.destroy();
    }
  }
  chat.applyControl(command);
  if (command.httpStatus && typeof command.httpStatus === 'object') {
    control.httpStatus = command.httpStatus;
  }
  if (command.httpDelay && typeof command.httpDelay === 'object') {
    control.httpDelay = command.httpDelay;
  }
  if (command.redirect && typeof command.redirect === 'object') {
    control.redirect = command.redirect;
  }
  if (typeof command.operator === 'boolean') control.operator = command.operator;
  // {userId: [session, ...]}: each user's own list; {} answers the fixture to everyone again.
  if (command.userSessions && typeof command.userSessions === 'object'
    && !Array.isArray(command.userSessions)) {
    control.userSessions = Object.fromEntries(Object.entries(command.userSessions)
      .filter(([, sessions]) => Array.isArray(sessions)));
  }
  if ('uploadAnswer' in command) {
    const answer = command.uploadAnswer;
    control.uploadAnswer = answer && Number.isInteger(answer.status) ? answer : null;
  }
  if (typeof command.emit === 'string') {
    io.emit(command.emit, ...(Array.isArray(command.args) ? command.args : []));
  }
  if (command.disconnectAll) io.disconnectSockets(true);
  // Leave the namespace (a DISCONNECT packet) without closing the connection.
  if (command.kick) io.disconnectSockets(false);
  if (Array.isArray(command.noAck)) control.noAck = command.noAck.map(String);
  // Ask every client for an acknowledgement; the answers are logged as "clientAck".
  if (typeof command.emitWithAck === 'string') {
    const event = command.emitWithAck;
    io.timeout(typeof command.timeout === 'number' ? command.timeout : 5000)
      .emit(event, ...(Array.isArray(command.args) ? command.args : []), (err, responses) => {
        record({ kind: 'clientAck', event, error: err ? String(err.message || err) : null,
          responses: responses || [] });
      });
  }
  // An event with a binary attachment.
  if (typeof command.emitBinary === 'string') {
    io.emit(command.emitBinary, Buffer.from([1, 2, 3, 4]));
  }
  // The server stops answering: every open connection (but this request's)
  // neither reads nor writes any more, pings included.
  if (command.freeze) {
    for (const tlsSocket of tlsSockets) {
      if (tlsSocket !== req.socket) {
        tlsSocket.cork();
        tlsSocket.pause();
      }
    }
  }
  res.json({ ok: true });
});

app.use((req, res) => res.status(404).json({ error: 'not found' }));
// Bad input is answered with an error status and logged, never a crash.
app.use((err, req, res, next) => { // eslint-disable-line no-unused-vars
  const status = err.status || err.statusCode || (err instanceof multer.MulterError ? 400 : 500);
  record({ kind: 'error', path: req.path, message: String(err.message || err) });
  res.status(status).json({ error: status >= 500 ? 'server error' : String(err.message || err) });
});

const { key, cert } = makeCertificate(options.data);
const server = https.createServer({ key: fs.readFileSync(key), cert: fs.readFileSync(cert) }, app);
server.on('secureConnection', (tlsSocket) => {
  tlsSockets.add(tlsSocket);
  tlsSocket.on('close', () => tlsSockets.delete(tlsSocket));
});

const io = new Server(server, {
  path: '/chat/',
  transports: ['websocket'],
  pingInterval: options.pingInterval,
  pingTimeout: options.pingTimeout,
  maxHttpBufferSize: 1e6,
});

const chat = createChat({
  io, dataDir: options.data, operatorDelay: options.operatorDelay, isOperatorOn: () => control.operator,
});

function operatorReply(socket, payload) {
  if (!control.operator) return;
  const text = payload && typeof payload === 'object'
    ? (payload.text || (payload.msg && payload.msg.text) || '') : String(payload || '');
  const originator = { service: 'operator', isBot: true, name: 'Operator' };
  setTimeout(() => {
    socket.emit('event', typingEvent(originator, 6000));
  }, options.operatorDelay);
  setTimeout(() => {
    const now = new Date().toISOString();
    socket.emit('message', {
      _id: crypto.randomUUID(),
      originator,
      msg: { mid: crypto.randomUUID(), text: `Echo: ${text}`, type: 'inbound' },
      time: now,
    });
  }, options.operatorDelay * 2);
}

function onConnection(socket) {
  const query = { ...socket.handshake.query };
  const nsp = socket.nsp.name;
  // A chat client names its company; the scripted chat answers it (chat.js).
  const isChat = nsp === '/' && typeof query.wId === 'string';
  record({ kind: 'connection', id: socket.id, nsp, query });
  socket.onAny((event, ...args) => {
    const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
    if (!options.quiet) record({ kind: 'socket', event, args, ack: Boolean(ack), id: socket.id, nsp, query });
    if (ack && !control.noAck.includes(event)) ack({ status: 'ok', event });
    if (event === 'message' && nsp === '/' && !isChat) operatorReply(socket, args[0]);
  });
  socket.on('disconnect', (reason) => record({ kind: 'disconnect', id: socket.id, nsp, reason }));
  if (isChat) chat.onConnection(socket, query);
}
io.on('connection', onConnection);
// A second namespace, multiplexed over the same connection.
io.of('/probe').on('connection', onConnection);

// The foreign host: another origin over TLS, and plain HTTP.
const otherServer = https.createServer({ key: fs.readFileSync(key), cert: fs.readFileSync(cert) },
  elsewhereApp('other', record));
const plainServer = http.createServer(elsewhereApp('plain', record));

function listen(target, port) {
  return new Promise((resolve) => {
    target.listen(port, options.host, () => resolve(target.address().port));
  });
}

(async () => {
  const port = await listen(server, options.port);
  const otherPort = await listen(otherServer, 0);
  const plainPort = await listen(plainServer, 0);
  origins.other = `https://${options.host}:${otherPort}/`;
  origins.plain = `http://${options.host}:${plainPort}/`;
  process.stdout.write(`${JSON.stringify({
    event: 'listening', port, otherPort, plainPort, cert, log: options.log,
  })}\n`);
})();

function shutdown() {
  io.close();
  server.close();
  otherServer.close();
  plainServer.close();
  setTimeout(() => process.exit(0), 200).unref();
}
process.on('SIGTERM', shutdown);
process.on('SIGINT', shutdown);
process.on('uncaughtException', (err) => {
  record({ kind: 'error', message: String(err && err.stack ? err.stack : err) });
});
