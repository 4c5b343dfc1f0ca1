'use strict';
// The npm socket.io-client side of bench/bench_socketio: acknowledged emits
// against the devserver, in sequence and pipelined. Prints one JSON line.
//   node bench-client.js --url https://127.0.0.1:PORT --path /chat/ --ca CERT --count 20000

const fs = require('node:fs');
const { io } = require('socket.io-client');

function parseArgs(argv) {
  const options = { url: null, path: '/chat/', ca: null, count: 20000, warmup: 1000 };
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    if (!(key in options) || argv[i + 1] === undefined) throw new Error(`bad option ${argv[i]}`);
    options[key] = ['count', 'warmup'].includes(key) ? Number(argv[i + 1]) : argv[i + 1];
  }
  return options;
}

const options = parseArgs(process.argv.slice(2));
const socket = io(options.url, {
  path: options.path,
  transports: ['websocket'],
  ca: options.ca ? fs.readFileSync(options.ca) : undefined,
  rejectUnauthorized: true,
  reconnection: false,
});

const now = () => Number(process.hrtime.bigint()) / 1000; // microseconds
const payload = (n) => ({ text: 'hello from the benchmark', n });

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

function sequential(count) {
  return new Promise((resolve, reject) => {
    const rtts = [];
    const start = now();
    let i = 0;
    const next = () => {
      if (i === count) {
        resolve({ seconds: (now() - start) / 1e6, rtts });
        return;
      }
      const sent = now();
      socket.timeout(10000).emit('bench', payload(i), (err) => {
        if (err) { reject(err); return; }
        rtts.push(now() - sent);
        next();
      });
      i += 1;
    };
    next();
  });
}

function pipelined(count) {
  return new Promise((resolve, reject) => {
    const rtts = [];
    const start = now();
    let done = 0;
    for (let i = 0; i < count; i += 1) {
      const sent = now();
      socket.timeout(10000).emit('bench', payload(i), (err) => {
        if (err) { reject(err); return; }
        rtts.push(now() - sent);
        done += 1;
        if (done === count) resolve({ seconds: (now() - start) / 1e6, rtts });
      });
    }
  });
}

function summary(run, count) {
  const sorted = run.rtts.slice().sort((a, b) => a - b);
  return {
    acks_per_s: count / run.seconds,
    p50_us: percentile(sorted, 50),
    p99_us: percentile(sorted, 99),
  };
}

socket.on('connect', async () => {
  try {
    await sequential(options.warmup);
    const seq = await sequential(options.count);
    const pipe = await pipelined(options.count);
    process.stdout.write(`${JSON.stringify({
      sequential: summary(seq, options.count),
      pipelined: summary(pipe, options.count),
      rss_kb: Math.round(process.memoryUsage().rss / 1024),
    })}\n`);
    socket.close();
    process.exit(0);
  } catch (err) {
    process.stderr.write(`bench-client: ${err.message}\n`);
    process.exit(1);
  }
});
socket.on('connect_error', (err) => {
  process.stderr.write(`bench-client: connect error: ${err.message}\n`);
  process.exit(1);
});
