// The control protocol over HTTP: one protocol object a request, events as a stream.
// The token comes from the page's own address and goes with every request.

const token = new URLSearchParams(location.search).get('token') || '';

// Requests that velmont-sim serves even while a call, a form act or a sequence waits.
// Form acts go one after another, so that typing reaches a form before the click that
// follows it; everything else runs in turn, one at a time, so that a waiting call never
// ties up the browser's few connections with requests queued behind it.
const servedWhileWaiting = new Set([
  'hello', 'hostCalls', 'hostState', 'boxes', 'choosers', 'forms', 'readFile', 'listFolder', 'help',
  'answer', 'choose',
]);

let formChain = Promise.resolve();
let chain = Promise.resolve();
let pendingInTurn = 0;
const busyListeners = [];

async function post(request) {
  const response = await fetch(`/api?token=${encodeURIComponent(token)}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Vireo-Token': token },
    body: JSON.stringify(request),
  });
  const text = await response.text();
  let reply;
  try {
    reply = JSON.parse(text);
  } catch {
    reply = { ok: false, error: text || `HTTP ${response.status}` };
  }
  if (!response.ok && reply.ok !== false) {
    reply = { ok: false, error: `HTTP ${response.status}` };
  }
  return reply;
}

function setBusy(change) {
  pendingInTurn += change;
  for (const listener of busyListeners) listener(pendingInTurn > 0);
}

// Sends one request; resolves with its response object (never rejects: a failed
// transport answers {ok: false, error}).
export function request(object) {
  const send = () => post(object).catch((error) => ({ ok: false, error: String(error) }));
  if (servedWhileWaiting.has(object.op)) return send();
  if (object.op === 'form') {
    const result = formChain.then(send);
    formChain = result;
    return result;
  }
  setBusy(+1);
  const result = chain.then(send);
  chain = result.then(() => setBusy(-1));
  return result;
}

// True while a request that runs in turn (a call, a sequence, the clock ...) is out.
export function busy() {
  return pendingInTurn > 0;
}

export function onBusyChange(listener) {
  busyListeners.push(listener);
}

// Calls `handler` with each event object; `onState` with 'open' or 'closed'.
export function listen(handler, onState) {
  const source = new EventSource(`/events?token=${encodeURIComponent(token)}`);
  source.onopen = () => onState('open');
  source.onerror = () => onState(source.readyState === EventSource.CLOSED ? 'closed' : 'retrying');
  source.onmessage = (message) => {
    let event;
    try {
      event = JSON.parse(message.data);
    } catch {
      return;
    }
    handler(event);
  };
  return source;
}

export function hasToken() {
  return token !== '';
}
