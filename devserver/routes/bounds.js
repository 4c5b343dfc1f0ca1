'use strict';
// Answers that never end, for the tests of the client's transfer limits, under /test/bounds/
// (any method):
//   endless/:name    200 without a length, then bytes without end, as fast as the client takes them
//   declared/:name   200 declaring a length of 1 TB, then bytes without end
//   stall/:name      200 declaring 1000 bytes, 10 of them, then nothing (the connection stays open)
// The upload answers the same ways when told to (control "uploadAnswer" {status, shape}). Each
// answer is logged as kind "bounds" with its path and the body bytes it wrote, once the client
// has gone.
const express = require('express');

const chunk = Buffer.alloc(64 * 1024, 0x61);

// Answers `shape` ("endless", "declared" or "stall") on `res`; false for any other shape.
function answerWithoutEnd(shape, req, res, record) {
  if (!['endless', 'declared', 'stall'].includes(shape)) return false;
  const headers = { 'Content-Type': 'application/octet-stream' };
  if (shape === 'declared') headers['Content-Length'] = String(1024 ** 4);
  if (shape === 'stall') headers['Content-Length'] = '1000';
  res.writeHead(200, headers);
  let sent = 0;
  let open = true;
  res.on('close', () => {
    open = false;
    record({ kind: 'bounds', method: req.method, path: req.originalUrl, shape, sent });
  });
  if (shape === 'stall') {
    res.write(chunk.subarray(0, 10));
    sent = 10;
    return true;
  }
  const pump = () => {
    while (open) {
      sent += chunk.length;
      if (!res.write(chunk)) {
        res.once('drain', pump);
        return;
      }
    }
  };
  pump();
  return true;
}

function boundsRoutes(record) {
  const router = express.Router();
  router.all('/:shape/:name', (req, res) => {
    if (!answerWithoutEnd(req.params.shape, req, res, record)) res.status(404).json({ error: 'no such shape' });
  });
  return router;
}

module.exports = { boundsRoutes, answerWithoutEnd };
