'use strict';
// The scripted chat of the devserver, for sockets whose handshake carries a
// company identifier ("wId"). Sockets without one keep the plain test peer of
// server.js.
//
// On connect:   "setup" {msgCount, userHash} and "info" {sessionId}; the
//               session is the handshake's "sessionId", else a new one.
// "message":    (acknowledged by server.js) stored, then sent back as the
//               server's copy (same mid, status "sent"), followed by the
//               events "message-accepted" and "read" for that mid; after the
//               operator delay a typing event and the operator's reply
//               ("Echo: " + text, or the first attachment's file name).
// "postback":   an operator answer naming the value.
// "loadHistory" {sessionId, offset}: that session's stored messages from
//               `offset` on (-1: all), in order, each as a "message".
// "hbit":       "pong".
// The history lives in <data>/chat-history.json and survives restarts.
//
// Switches (POST /__control, see `applyControl`):
//   setupUserHash   text: the "setup" user hash instead of the handshake's; null: the handshake's
//   acceptance      false: no "message-accepted" events
//   operatorDelay   milliseconds before the operator's typing event and reply
//   emitToThread    {threadId, event, args} or {threadId, events: [[event, ...args], ...]}:
//                   emitted in order to every chat socket of that thread
//   deliver         {sessionId, threadId, messages: [envelope, ...]}: each stored in the
//                   session's history, then sent as a "message" to the thread's chat
//                   sockets (none while their link is cut: the history keeps them)

const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');

const operator = { service: 'agent', isBot: false, id: 'operator-1', name: 'Operator' };

function createChat({ io, dataDir, operatorDelay, isOperatorOn }) {
  const historyFile = path.join(dataDir, 'chat-history.json');
  const settings = { setupUserHash: null, acceptance: true, operatorDelay };
  let history = {};
  try {
    history = JSON.parse(fs.readFileSync(historyFile, 'utf8'));
  } catch (err) {
    history = {};
  }

  function save() {
    const temporary = `${historyFile}.tmp`;
    fs.writeFileSync(temporary, JSON.stringify(history));
    fs.renameSync(temporary, historyFile);
  }

  function messagesOf(sessionId) {
    return Object.prototype.hasOwnProperty.call(history, sessionId) ? history[sessionId] : [];
  }

  function store(sessionId, envelope) {
    if (!Object.prototype.hasOwnProperty.call(history, sessionId)) history[sessionId] = [];
    history[sessionId].push(envelope);
    save();
  }

  function operatorMessage(sessionId, text) {
    return {
      _id: crypto.randomUUID(),
      originator: operator,
      msg: { mid: crypto.randomUUID(), text, type: 'outbound', status: 'sent', originator: operator },
      type: 'outbound',
      status: 'sent',
      sessionId,
      time: new Date().toISOString(),
    };
  }

  function reply(socket, sessionId, text) {
    if (!isOperatorOn()) return;
    setTimeout(() => {
      socket.emit('event', { type: 'typing', timeout: 6000 });
      const answer = operatorMessage(sessionId, text);
      store(sessionId, answer);
      socket.emit('message', answer);
    }, settings.operatorDelay);
  }

  function onMessage(socket, sessionId, payload) {
    const envelope = payload && typeof payload === 'object' ? payload : { msg: { text: String(payload) } };
    const body = envelope.msg && typeof envelope.msg === 'object' ? envelope.msg : {};
    const mid = typeof body.mid === 'string' && body.mid ? body.mid : crypto.randomUUID();
    const now = new Date().toISOString();
    const copy = {
      _id: crypto.randomUUID(),
      originator: body.originator || { service: 'user' },
      msg: { ...body, mid, status: 'sent' },
      type: 'inbound',
      status: 'sent',
      sessionId,
      time: now,
    };
    store(sessionId, copy);
    socket.emit('message', copy);
    if (settings.acceptance) socket.emit('event', { type: 'message-accepted', mid, time: now });
    socket.emit('event', { type: 'read', eventId: crypto.randomUUID(), mid, time: now });
    const attachments = Array.isArray(body.attachment) ? body.attachment : [];
    const text = typeof body.text === 'string' && body.text ? `Echo: ${body.text}`
      : (attachments[0] && (attachments[0].filename || attachments[0].name)) || 'Echo';
    reply(socket, sessionId, text);
  }

  function onLoadHistory(socket, payload) {
    const request = payload && typeof payload === 'object' ? payload : {};
    const sessionId = String(request.sessionId || '');
    const offset = Number.isInteger(request.offset) ? request.offset : -1;
    const messages = messagesOf(sessionId);
    for (const message of offset < 0 ? messages : messages.slice(offset)) socket.emit('message', message);
  }

  function onConnection(socket, query) {
    const sessionId = typeof query.sessionId === 'string' && query.sessionId
      ? query.sessionId : crypto.randomUUID();
    if (typeof query.threadId === 'string') socket.join(`thread:${query.threadId}`);
    const userHash = typeof settings.setupUserHash === 'string' ? settings.setupUserHash : query.userHash;
    socket.emit('setup', { msgCount: messagesOf(sessionId).length, userHash });
    socket.emit('info', { sessionId });

    socket.on('message', (payload) => onMessage(socket, sessionId, payload));
    socket.on('postback', (value) => reply(socket, sessionId, `You chose: ${String(value)}`));
    socket.on('loadHistory', (payload) => onLoadHistory(socket, payload));
    socket.on('hbit', () => socket.emit('pong'));
  }

  function applyControl(command) {
    if (command.setupUserHash === null || typeof command.setupUserHash === 'string') {
      settings.setupUserHash = command.setupUserHash;
    }
    if (typeof command.acceptance === 'boolean') settings.acceptance = command.acceptance;
    if (typeof command.operatorDelay === 'number' && command.operatorDelay >= 0) {
      settings.operatorDelay = command.operatorDelay;
    }
    const delivery = command.deliver;
    if (delivery && typeof delivery === 'object' && typeof delivery.sessionId === 'string'
      && Array.isArray(delivery.messages)) {
      const room = typeof delivery.threadId === 'string' ? io.to(`thread:${delivery.threadId}`) : null;
      for (const message of delivery.messages) {
        if (!message || typeof message !== 'object') continue;
        store(delivery.sessionId, message);
        if (room) room.emit('message', message);
      }
    }
    const target = command.emitToThread;
    if (target && typeof target === 'object' && typeof target.threadId === 'string') {
      const room = io.to(`thread:${target.threadId}`);
      const events = Array.isArray(target.events) ? target.events
        : [[target.event, ...(Array.isArray(target.args) ? target.args : [])]];
      for (const [event, ...args] of events) {
        if (typeof event === 'string') room.emit(event, ...args);
      }
    }
  }

  return { onConnection, applyControl };
}

module.exports = { createChat };
