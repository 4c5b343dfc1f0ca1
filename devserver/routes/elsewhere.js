'use strict';
// A foreign host for the redirect tests. The devserver serves it on two more
// ports of its own: over TLS ("other": another origin) and in plain HTTP
// ("plain": a downgrade). It answers whatever reaches it as the service
// would, so that a client that followed a redirect here visibly takes its
// answer:
//   POST /test/http/token   200 {"token":"fresh-token-0"} (a token renewal's answer)
//   POST /upload            200 {"fileUrl": "<this origin>/files/elsewhere"}
//   anything else           200 {"name":"elsewhere","count":0}
// Each request is logged as kind "elsewhere" with the origin's name, method
// and path, and whether it carried an Authorization or Cookie field or a
// body; never their values.
const express = require('express');

function elsewhereApp(name, record) {
  const app = express();
  app.disable('x-powered-by');
  app.use((req, res, next) => {
    const length = Number(req.get('content-length') || 0);
    record({
      kind: 'elsewhere',
      origin: name,
      method: req.method,
      path: req.path,
      authorization: Boolean(req.get('authorization')),
      cookie: Boolean(req.get('cookie')),
      body: length > 0 || Boolean(req.get('transfer-encoding')),
    });
    // The body is not read: drain it, so the answer can go out.
    req.resume();
    next();
  });
  app.post('/test/http/token', (req, res) => res.json({ token: 'fresh-token-0' }));
  app.post('/upload', (req, res) => {
    res.json({ fileUrl: `${req.protocol}://${req.get('host')}/files/elsewhere` });
  });
  app.use((req, res) => res.json({ name: 'elsewhere', count: 0 }));
  return app;
}

module.exports = { elsewhereApp };
