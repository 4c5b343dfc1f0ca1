'use strict';
// Routes for the attachment downloader's tests, under /test/attachments/.
//   GET plain/:dir/:name   200, text "<dir>/<name>", with a cookie
//   GET lzfse/:dir/:name   200, "<dir>/<name>" repeated ?n= times (default 64) as an
//                          LZFSE stream of stored blocks, with a cookie
const express = require('express');

const blockSize = 64 * 1024;

// Stored blocks ("bvx-", raw size, the bytes), then the end mark "bvx$".
function lzfseStored(raw) {
  const parts = [];
  for (let at = 0; at < raw.length; at += blockSize) {
    const chunk = raw.subarray(at, Math.min(at + blockSize, raw.length));
    const header = Buffer.alloc(8);
    header.write('bvx-', 0, 'latin1');
    header.writeUInt32LE(chunk.length, 4);
    parts.push(header, chunk);
  }
  parts.push(Buffer.from('bvx$', 'latin1'));
  return Buffer.concat(parts);
}

function attachmentRoutes() {
  const router = express.Router();

  router.get('/plain/:dir/:name', (req, res) => {
    res.cookie('session', 'cookie-secret-1234');
    res.type('text/plain').send(`${req.params.dir}/${req.params.name}`);
  });

  router.get('/lzfse/:dir/:name', (req, res) => {
    const n = Math.min(Math.max(Number(req.query.n) || 64, 1), 4096);
    const raw = Buffer.from(`${req.params.dir}/${req.params.name}`.repeat(n), 'utf8');
    res.cookie('session', 'cookie-secret-1234');
    res.type('application/octet-stream').send(lzfseStored(raw));
  });

  return router;
}

module.exports = { attachmentRoutes };
