'use strict';
// Routes for the HTTP client's tests, under /test/http/. Kept apart from the
// chat server's own endpoints.
//   GET  json              200 {"name":"mivora","count":3}
//   ANY  status/:code      that status with {"status":code} (no body for 204 and 304)
//   GET  bad-json          200 with a body that is not JSON
//   GET  stall             never answers (the client gives up)
//   GET  drop              closes the connection without an answer
//   POST echo              200 {"method","body","contentType","hasAuthorization"}
//   DELETE item            200 {"deleted":true}
//   POST token             a token renewal: 200 {"token":"fresh-token-N"} when the
//                          body's "refreshToken" is "good-refresh", else 403;
//                          ?status=N answers N instead, ?empty=1 answers 200 with no body
//   POST token-moved       307 to the token renewal: ?to=same on this origin, else
//                          on the foreign host's other origin (routes/elsewhere.js)
//   GET  protected         200 {"access":"granted"} for "Bearer fresh-token-*", else 403
const express = require('express');

// `origins`: the foreign host's origins (server.js), filled in once they listen.
function httpClientRoutes(origins) {
  const router = express.Router();
  let issued = 0;

  router.get('/json', (req, res) => res.json({ name: 'mivora', count: 3 }));

  router.all('/status/:code', (req, res) => {
    const code = Number(req.params.code);
    if (!Number.isInteger(code) || code < 200 || code > 599) {
      res.status(400).json({ error: 'bad status' });
      return;
    }
    if (code === 204 || code === 304) {
      res.status(code).end();
      return;
    }
    res.status(code).json({ status: code });
  });

  router.get('/bad-json', (req, res) => {
    res.status(200).type('application/json').send('{"name": "mivora", ');
  });

  router.get('/stall', () => {
    // No answer: the client's time-out ends the request.
  });

  router.get('/drop', (req) => req.socket.destroy());

  router.post('/echo', (req, res) => {
    res.json({
      method: req.method,
      body: req.body === undefined ? null : req.body,
      contentType: req.get('content-type') || null,
      hasAuthorization: Boolean(req.get('authorization')),
    });
  });

  router.delete('/item', (req, res) => res.json({ deleted: true }));

  router.post('/token', (req, res) => {
    const forced = Number(req.query.status);
    if (Number.isInteger(forced) && forced >= 200 && forced <= 599) {
      res.status(forced).json({ status: forced });
      return;
    }
    if (req.query.empty === '1') {
      res.status(200).end();
      return;
    }
    if (!req.body || req.body.refreshToken !== 'good-refresh') {
      res.status(403).json({ error: 'refresh refused' });
      return;
    }
    issued += 1;
    res.json({ token: `fresh-token-${issued}` });
  });

  // A 307 keeps the method and the body: a client that follows it sends
  // the renewal there again.
  router.post('/token-moved', (req, res) => {
    res.redirect(307, req.query.to === 'same' ? 'token' : `${origins.other}test/http/token`);
  });

  router.get('/protected', (req, res) => {
    const authorization = req.get('authorization') || '';
    if (/^Bearer fresh-token-\d+$/.test(authorization)) {
      res.json({ access: 'granted' });
      return;
    }
    res.status(403).json({ error: 'forbidden' });
  });

  return router;
}

module.exports = { httpClientRoutes };
