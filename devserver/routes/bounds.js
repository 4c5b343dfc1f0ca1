'use strict';
// Answers that never end, or end at a size asked for, for the tests of the client's transfer
// limits, under /test/bounds/ (any method):
//   endless/:name    200 without a length, then bytes without end, as fast as the client takes them
//   declared/:name   200 declaring a length of 1 TB, then bytes without end
//   stall/:name      200 declaring 1000 bytes, 10 of them, then nothing (the connection stays open)
//   sized/:name      200 and ?bytes= bytes, with their Content-Length (none with ?unsized=1)
// With ?hold=head the answer waits before its head, with ?hold=<n> after n body bytes, until the
// server process gets SIGUSR2 (which lets every answer then waiting go on), at most a minute;
// each is logged as kind "held" once it waits. The upload answers the same ways when told to
// (control "uploadAnswer" {status, shape, bytes, unsized, hold}). Each answer is logged as kind
// "bounds" with its path and the body bytes it wrote, once the client has gone.
const express = require('express');

const chunk = Buffer.alloc(64 * 1024, 0x61);

// The answers waiting for SIGUSR2.
const waiting = new Set();
process.on('SIGUSR2', () => {
  const now = [...waiting];
  waiting.clear();
  for (const go of now) go();
});

// Runs `go` once the process gets SIGUSR2, or after a minute.
function waitForRelease(go) {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    clearTimeout(timer);
    waiting.delete(once);
    go();
  };
  const timer = setTimeout(once, 60000);
  waiting.add(once);
}

// Answers `shape` ("endless", "declared", "stall" or "sized") on `res`; false for any other shape.
// `options`: {bytes, unsized, hold} as the query gives them.
function answerWithoutEnd(shape, req, res, record, options = {}) {
  if (!['endless', 'declared', 'stall', 'sized'].includes(shape)) return false;
  const size = shape === 'sized' ? Math.max(0, Number(options.bytes) || 0) : Infinity;
  const headers = { 'Content-Type': 'application/octet-stream' };
  if (shape === 'declared') headers['Content-Length'] = String(1024 ** 4);
  if (shape === 'stall') headers['Content-Length'] = '1000';
  if (shape === 'sized' && !(options.unsized === true || options.unsized === '1')) {
    headers['Content-Length'] = String(size);
  }
  const hold = options.hold === undefined || options.hold === null ? null : String(options.hold);
  const holdAt = hold === null || hold === 'head' ? -1 : Math.max(0, Number(hold) || 0);
  let sent = 0;
  let open = true;
  let held = false;
  res.on('close', () => {
    open = false;
    record({ kind: 'bounds', method: req.method, path: req.originalUrl, shape, sent });
  });
  const holdHere = (go) => {
    held = true;
    record({ kind: 'held', method: req.method, path: req.originalUrl, shape, sent });
    waitForRelease(go);
  };
  const pump = () => {
    while (open && sent < size) {
      if (hold !== null && !held && holdAt >= 0 && sent >= holdAt) {
        holdHere(pump);
        return;
      }
      const room = hold !== null && !held && holdAt > sent ? holdAt - sent : chunk.length;
      const piece = chunk.subarray(0, Math.min(chunk.length, room, size - sent));
      sent += piece.length;
      if (!res.write(piece)) {
        res.once('drain', pump);
        return;
      }
    }
    if (open && sent >= size) res.end();
  };
  const start = () => {
    res.writeHead(200, headers);
    res.flushHeaders();
    if (shape === 'stall') {
      res.write(chunk.subarray(0, 10));
      sent = 10;
      return;
    }
    pump();
  };
  if (hold === 'head') holdHere(start);
  else start();
  return true;
}

function boundsRoutes(record) {
  const router = express.Router();
  router.all('/:shape/:name', (req, res) => {
    if (!answerWithoutEnd(req.params.shape, req, res, record, req.query)) {
      res.status(404).json({ error: 'no such shape' });
    }
  });
  return router;
}

module.exports = { boundsRoutes, answerWithoutEnd };
