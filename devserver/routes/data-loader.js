'use strict';
// Routes for the data loader's tests, under /test/loader/.
//   GET bytes?n=N   200 with N bytes (0..255 repeating), application/octet-stream
//   GET empty       200 without a body
//   GET redirect    302 to bytes?n=16
//   GET basic       200 {"ok":true} with "Authorization: Basic user:pass", else 401 asking for it
const express = require('express');

function dataLoaderRoutes() {
  const router = express.Router();

  router.get('/bytes', (req, res) => {
    const n = Math.min(Math.max(Number(req.query.n) || 0, 0), 8 * 1024 * 1024);
    const body = Buffer.alloc(n);
    for (let i = 0; i < n; i += 1) body[i] = i % 256;
    res.type('application/octet-stream').send(body);
  });

  router.get('/empty', (req, res) => res.status(200).end());

  router.get('/redirect', (req, res) => res.redirect(302, 'bytes?n=16'));

  router.get('/basic', (req, res) => {
    const expected = `Basic ${Buffer.from('user:pass').toString('base64')}`;
    if (req.get('authorization') === expected) {
      res.json({ ok: true });
      return;
    }
    res.set('WWW-Authenticate', 'Basic realm="loader"').status(401).json({ error: 'who are you' });
  });

  return router;
}

module.exports = { dataLoaderRoutes };
