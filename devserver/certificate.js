'use strict';
// The self-signed certificate of a data folder for 127.0.0.1 and localhost,
// made there when it has none (or one that ends within a day): a restarted
// server keeps it, so clients that trust it reconnect.
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

function makeCertificate(dir, name = 'devserver') {
  const key = path.join(dir, `${name}-key.pem`);
  const cert = path.join(dir, `${name}-cert.pem`);
  if (fs.existsSync(key) && fs.existsSync(cert)) {
    try {
      execFileSync('openssl', ['x509', '-checkend', '86400', '-noout', '-in', cert], { stdio: 'ignore' });
      return { key, cert };
    } catch (err) {
      // Ends soon or unreadable: made anew below.
    }
  }
  execFileSync('openssl', [
    'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-days', '7', '-subj', '/CN=127.0.0.1', '-keyout', key, '-out', cert,
    '-addext', 'subjectAltName=IP:127.0.0.1,DNS:localhost',
    '-addext', 'basicConstraints=critical,CA:TRUE',
    '-addext', 'keyUsage=critical,digitalSignature,keyCertSign',
    '-addext', 'extendedKeyUsage=serverAuth',
  ], { stdio: 'ignore' });
  return { key, cert };
}

module.exports = { makeCertificate };
