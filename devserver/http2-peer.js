'use strict';
// An HTTP/2 test peer on 127.0.0.1 whose answers break off. Two ports: HTTP/2
// in cleartext for clients that speak it from the first byte (prior
// knowledge), and TLS offering HTTP/2 and HTTP/1.1 (ALPN), with the
// certificate of the data folder. The first path segment names the answer:
//   /whole/...            200, Content-Length, the 1000-byte body whole
//   /unsized/...          200, no Content-Length, the body whole
//   /reset-cancel/...     200, Content-Length 1000, 100 bytes, then the stream
//   /reset-internal/...   is reset (RST_STREAM with CANCEL, INTERNAL_ERROR or
//   /reset-protocol/...   PROTOCOL_ERROR); over HTTP/1.1 the connection closes
//   /unsized-reset/...    as /reset-cancel, without a Content-Length (HTTP/1.1: chunked)
//   /short-end/...        200, Content-Length of the body, a tenth of it, then the stream ends
//                         cleanly (HTTP/2: no error, only the length tells) or,
//                         over HTTP/1.1, the connection closes
//   /nocontent/...        204
//   /missing/...          404, no body
//   /notmodified/...      304 with the Content-Length of the whole body
//   /endless/...          200, no Content-Length, bytes without end as fast as the client takes them
// A HEAD request gets the headers of /whole. POST bodies are read and dropped.
// After GET /__whole every answer that breaks off answers whole instead.
// Prints {"event":"listening","port","tlsPort","cert"} once both listen, then
// {"event":"request","method","path","httpVersion","acceptEncoding"} for
// every request, each as one line on standard output.
// Options: --data <folder> (the certificate's folder; a new temporary one by
// default), --body <file> (the body: that file's bytes in place of the 1000 letters).

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http2 = require('node:http2');
const { makeCertificate } = require('./certificate');

const argv = process.argv.slice(2);
const dataIndex = argv.indexOf('--data');
const data = dataIndex >= 0 ? argv[dataIndex + 1] : fs.mkdtempSync(path.join(os.tmpdir(), 'mivora-http2-'));
fs.mkdirSync(data, { recursive: true });

const bodyIndex = argv.indexOf('--body');
const body = bodyIndex >= 0 ? fs.readFileSync(argv[bodyIndex + 1]) : Buffer.alloc(1000);
if (bodyIndex < 0) for (let i = 0; i < body.length; i += 1) body[i] = 97 + (i % 26);

const resets = {
  'reset-cancel': http2.constants.NGHTTP2_CANCEL,
  'reset-internal': http2.constants.NGHTTP2_INTERNAL_ERROR,
  'reset-protocol': http2.constants.NGHTTP2_PROTOCOL_ERROR,
  'unsized-reset': http2.constants.NGHTTP2_CANCEL,
};

function print(object) {
  process.stdout.write(`${JSON.stringify(object)}\n`);
}

// A tenth of the body, then the stream reset (HTTP/2) or the connection closed (HTTP/1.1).
function breakOff(req, res, code) {
  res.write(body.subarray(0, body.length / 10), () => {
    setImmediate(() => {
      if (res.stream) res.stream.close(code);
      else req.socket.destroy();
    });
  });
}

// Set by GET /__whole (not reported): every shape answers whole from then on.
let wholeBodies = false;

function answer(req, res) {
  if (req.url === '/__whole') {
    wholeBodies = true;
    res.end();
    return;
  }
  const named = req.url.split('/')[1] || '';
  const shape = wholeBodies && (named in resets || named === 'short-end') ? 'whole' : named;
  print({
    event: 'request',
    method: req.method,
    path: req.url,
    httpVersion: req.httpVersion,
    acceptEncoding: req.headers['accept-encoding'] || null,
  });
  const type = { 'content-type': 'application/octet-stream' };
  const sized = { ...type, 'content-length': String(body.length) };
  if (req.method === 'HEAD') {
    res.writeHead(200, sized);
    res.end();
  } else if (shape === 'nocontent') {
    res.writeHead(204);
    res.end();
  } else if (shape === 'missing') {
    res.writeHead(404, { 'content-length': '0' });
    res.end();
  } else if (shape === 'notmodified') {
    res.writeHead(304, { 'content-length': String(body.length) });
    res.end();
  } else if (shape === 'unsized') {
    res.writeHead(200, type);
    res.end(body);
  } else if (shape === 'short-end') {
    res.writeHead(200, sized);
    res.write(body.subarray(0, body.length / 10), () => {
      setImmediate(() => {
        if (res.stream) res.stream.end();
        else req.socket.destroy();
      });
    });
  } else if (shape === 'endless') {
    res.writeHead(200, type);
    const chunk = Buffer.alloc(64 * 1024, 0x61);
    let open = true;
    res.on('close', () => { open = false; });
    const pump = () => {
      while (open) {
        if (!res.write(chunk)) {
          res.once('drain', pump);
          return;
        }
      }
    };
    pump();
  } else if (shape in resets) {
    res.writeHead(200, shape.startsWith('unsized') ? type : sized);
    breakOff(req, res, resets[shape]);
  } else {
    res.writeHead(200, sized);
    res.end(body);
  }
}

// The request body is read whole before the answer starts.
function onRequest(req, res) {
  req.on('data', () => {});
  req.on('end', () => answer(req, res));
}

const { key, cert } = makeCertificate(data, 'http2-peer');
// A long body is held in the session's memory while the client takes it: room for it, in MB.
const maxSessionMemory = 256;
const plain = http2.createServer({ maxSessionMemory }, onRequest);
const secure = http2.createSecureServer(
  { key: fs.readFileSync(key), cert: fs.readFileSync(cert), allowHTTP1: true, maxSessionMemory }, onRequest);
// A reset stream or a closed socket is the point of some answers.
for (const server of [plain, secure]) {
  server.on('sessionError', () => {});
  server.on('clientError', () => {});
}

plain.listen(0, '127.0.0.1', () => {
  secure.listen(0, '127.0.0.1', () => {
    print({ event: 'listening', port: plain.address().port, tlsPort: secure.address().port, cert });
  });
});
