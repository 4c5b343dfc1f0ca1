'use strict';
// The scripted chat of the devserver, for sockets whose handshake carries a
// company identifier ("wId"). Sockets without one keep the plain test peer of
// server.js.
//
// On connect:   "setup" {msgCount, userHash} and "info" {sessionId}; the
//               session is the handshake's "sessionId", else a new one.
// "message":    (acknowledged by server.js) stored, then sent back as the
//               server's copy (same mid, status "sent"), followed by the
//               events "message-accepted" and "read" for that mid; then the
//               operator's typing event and, after the operator delay, the
//               operator's reply ("Echo: " + text, or the first attachment's
//               file name). The operator of a session listed in
//               fixtures/sessions.json is its last originator, else "Operator".
// "postback":   an operator answer naming the value.
// "loadHistory" {sessionId, offset}: that session's stored messages from
//               `offset` on (-1: all), in order, each as a "message".
// "hbit":       "pong".
// "action":     not answered. A user's typing notice names the user (the user
//               hash) as "originator" and carries the seconds of its date as
//               "id", the form of the operator's typing event here (the
//               operator's name as "originator", an identifier of its own).
// The history lives in <data>/chat-history.json and survives restarts.
//
// Switches (POST /__control, see `applyControl`):
//   setupUserHash   text: the "setup" user hash instead of the handshake's; null: the handshake's
//   acceptance      false: no "message-accepted" events; "held": the server answers a
//                   message only step by step, on the commands "accept" (the copy,
//                   status "sent", and "message-accepted") and then "markRead" (the copy
//                   again with status "read", the "read" event, then the operator)
//   accept          true: every held message is accepted (see acceptance)
//   markRead        true: every accepted held message is read (see acceptance)
//   operatorDelay   milliseconds from the operator's typing event to the reply
//   typingTimeout   milliseconds the operator's typing event holds (6000)
//   emitToThread    {threadId, event, args} or {threadId, events: [[event, ...args], ...]}:
//                   emitted in order to every chat socket of that thread
//   deliver         {sessionId, threadId, messages: [envelope, ...]}: each stored in the
//                   session's history, then sent as a "message" to the thread's chat
//                   sockets (none while their link is cut: the history keeps them)
//                   Both take an optional userHash: then only the thread's sockets whose
//                   handshake carries that user hash get them.

const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');

const defaultOperator = { service: 'agent', isBot: false, id: 'operator-1', name: 'Operator' };

// The operator of each listed session (fixtures/sessions.json): its last originator.
const sessionOperators = (() => {
  const operators = new Map();
  try {
    const sessions = JSON.parse(fs.readFileSync(path.join(__dirname, 'fixtures', 'sessions.json'), 'utf8'));
    for (const session of sessions) {
      const originators = Array.isArray(session.originators) ? session.originators : [];
      const last = originators[originators.length - 1];
      const sessionId = session.message && session.message.sessionId;
      if (typeof sessionId === 'string' && last && typeof last.name === 'string') {
        operators.set(sessionId, last);
      }
    }
  } catch (err) {
    // No fixture: every session has the default operator.
  }
  return operators;
})();

function operatorOf(sessionId) {
  return sessionOperators.get(sessionId) || defaultOperator;
}

// The event of a typing operator: every key of a typing notice, the sender's name as
// "originator" (a client shows the chat's own operator name instead).
function typingEvent(sender, timeout) {
  return {
    type: 'typing', id: crypto.randomUUID(), timeout, date: new Date().toISOString(), originator: sender.name,
  };
}

// The room of a thread's chat sockets, or of those of one user only.
function threadRoom(threadId, userHash) {
  return typeof userHash === 'string' ? `thread:${threadId}|user:${userHash}` : `thread:${threadId}`;
}

function createChat({ io, dataDir, operatorDelay, isOperatorOn }) {
  const historyFile = path.join(dataDir, 'chat-history.json');
  const settings = { setupUserHash: null, acceptance: true, operatorDelay, typingTimeout: 6000 };
  // "held" acceptance: messages waiting for "accept", then for "markRead".
  const held = { unaccepted: [], unread: [] };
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
    const operator = operatorOf(sessionId);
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
    socket.emit('event', typingEvent(operatorOf(sessionId), settings.typingTimeout));
    setTimeout(() => {
      const answer = operatorMessage(sessionId, text);
      store(sessionId, answer);
      socket.emit('message', answer);
    }, settings.operatorDelay);
  }

  function replyText(body) {
    const attachments = Array.isArray(body.attachment) ? body.attachment : [];
    return typeof body.text === 'string' && body.text ? `Echo: ${body.text}`
      : (attachments[0] && (attachments[0].filename || attachments[0].name)) || 'Echo';
  }

  function accept(entry) {
    const { socket, sessionId, copy } = entry;
    store(sessionId, copy);
    socket.emit('message', copy);
    socket.emit('event', { type: 'message-accepted', mid: copy.msg.mid, time: copy.time });
  }

  function markRead(entry) {
    const { socket, sessionId, copy } = entry;
    copy.status = 'read';
    copy.msg.status = 'read';
    save();
    socket.emit('message', copy);
    socket.emit('event', {
      type: 'read', eventId: crypto.randomUUID(), mid: copy.msg.mid, time: new Date().toISOString(),
    });
    reply(socket, sessionId, replyText(copy.msg));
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
    if (settings.acceptance === 'held') {
      held.unaccepted.push({ socket, sessionId, copy });
      return;
    }
    store(sessionId, copy);
    socket.emit('message', copy);
    if (settings.acceptance) socket.emit('event', { type: 'message-accepted', mid, time: now });
    socket.emit('event', { type: 'read', eventId: crypto.randomUUID(), mid, time: now });
    reply(socket, sessionId, replyText(body));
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
    if (typeof query.threadId === 'string') {
      socket.join(`thread:${query.threadId}`);
      if (typeof query.userHash === 'string') socket.join(threadRoom(query.threadId, query.userHash));
    }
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
    if (typeof command.acceptance === 'boolean' || command.acceptance === 'held') {
      settings.acceptance = command.acceptance;
    }
    if (typeof command.operatorDelay === 'number' && command.operatorDelay >= 0) {
      settings.operatorDelay = command.operatorDelay;
    }
    if (typeof command.typingTimeout === 'number' && command.typingTimeout >= 0) {
      settings.typingTimeout = command.typingTimeout;
    }
    // Held messages whose socket has gone meanwhile are dropped.
    if (command.accept === true) {
      const entries = held.unaccepted.splice(0).filter((entry) => entry.socket.connected);
      entries.forEach(accept);
      held.unread.push(...entries);
    }
    if (command.markRead === true) {
      held.unread.splice(0).filter((entry) => entry.socket.connected).forEach(markRead);
    }
    const delivery = command.deliver;
    if (delivery && typeof delivery === 'object' && typeof delivery.sessionId === 'string'
      && Array.isArray(delivery.messages)) {
      const room = typeof delivery.threadId === 'string'
        ? io.to(threadRoom(delivery.threadId, delivery.userHash)) : null;
      for (const message of delivery.messages) {
        if (!message || typeof message !== 'object') continue;
        store(delivery.sessionId, message);
        if (room) room.emit('message', message);
      }
    }
    const target = command.emitToThread;
    if (target && typeof target === 'object' && typeof target.threadId === 'string') {
      const room = io.to(threadRoom(target.threadId, target.userHash));
      const events = Array.isArray(target.events) ? target.events
        : [[target.event, ...(Array.isArray(target.args) ? target.args : [])]];
      for (const [event, ...args] of events) {
        if (typeof event === 'string') room.emit(event, ...args);
      }
    }
  }

  return { onConnection, applyControl };
}

module.exports = { createChat, typingEvent };
