// The readings panel: what the instrument reads next and what the controller answers
// next, queued by hand, to try what the plug-in makes of a given reading or reply.
import { element } from './dom.js';

const MEMBERS = [
  'imbalance', 'resistance', 'userTemperature', 'coil',
  'temperature', 'field', 'position', 'pressure', 'blockTemperature', 'temperatureStatus',
  'fieldStatus',
];
const SPECIAL = new Set(['readFailed', 'nan', 'inf', '-inf']);
const SHOWN_EXCHANGES = 8;

// "imbalance=0.5 resistance=readFailed" (blanks or commas between) as a record, or the
// reason it is none.
export function parseRecord(text) {
  const record = {};
  for (const pair of text.split(/[\s,]+/).filter((p) => p !== '')) {
    const [name, value, extra] = pair.split('=');
    if (value === undefined || extra !== undefined || value === '') {
      return { error: `"${pair}" is no member=value` };
    }
    if (!MEMBERS.includes(name)) return { error: `no member "${name}"; members: ${MEMBERS.join(', ')}` };
    if (SPECIAL.has(value)) record[name] = value;
    else if (/^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/.test(value)) record[name] = Number(value);
    else return { error: `${name}: "${value}" is no number, readFailed, nan, inf or -inf` };
  }
  if (Object.keys(record).length === 0) return { error: 'Give at least one member=value.' };
  return { record };
}

function recordText(record) {
  return Object.entries(record)
    .map(([name, value]) => `${name}=${value}`)
    .join(' ');
}

export class ReadingsPanel {
  constructor(root, request) {
    this.root = root;
    this.request = request;
    const on = (id, handler) => root.querySelector(id).addEventListener('click', handler);
    on('#queueReading', () => this.readings('queue'));
    on('#holdReading', () => this.readings('latest'));
    on('#clearReadings', () => this.send({ op: 'readings', clear: true }, '#readingsStatus', (r) => this.showReadings(r)));
    on('#queueReply', () => this.queueReply());
    on('#clearReplies', () => this.send({ op: 'controller', clear: true, log: true }, '#repliesStatus', (r) => this.showReplies(r)));
    on('#refreshReplies', () => this.send({ op: 'controller', log: true }, '#repliesStatus', (r) => this.showReplies(r)));
  }

  async send(object, statusId, show) {
    const reply = await this.request(object);
    const status = this.root.querySelector(statusId);
    if (!reply.ok) {
      status.textContent = `${object.op}: ${reply.error}`;
      status.classList.add('error');
      return;
    }
    status.classList.remove('error');
    show(reply);
  }

  readings(how) {
    const parsed = parseRecord(this.root.querySelector('#readingRecord').value);
    const status = this.root.querySelector('#readingsStatus');
    if (parsed.error) {
      status.textContent = parsed.error;
      status.classList.add('error');
      return;
    }
    const object = how === 'queue' ? { op: 'readings', queue: [parsed.record] } : { op: 'readings', latest: parsed.record };
    this.send(object, '#readingsStatus', (reply) => {
      this.showReadings(reply);
      if (how === 'latest') status.textContent = `Latest values held: ${recordText(parsed.record)}`;
    });
  }

  showReadings(reply) {
    const queued = reply.queued || [];
    this.root.querySelector('#queuedReadings').replaceChildren(...queued.map((r) => element('li', '', recordText(r))));
    this.root.querySelector('#readingsStatus').textContent = `${queued.length} queued`;
  }

  queueReply() {
    const command = this.root.querySelector('#replyCommand').value.trim();
    const resultText = this.root.querySelector('#replyResult').value.trim() || '0';
    const status = this.root.querySelector('#repliesStatus');
    if (command === '' || !/^-?\d+$/.test(resultText)) {
      status.textContent = command === '' ? 'Name the start of a command, e.g. GETDAT?' : 'The result is a whole number.';
      status.classList.add('error');
      return;
    }
    const reply = this.root.querySelector('#replyText').value;
    this.send(
      { op: 'controller', replies: [{ command, reply, result: Number(resultText) }], log: true },
      '#repliesStatus',
      (r) => this.showReplies(r),
    );
  }

  // The replies still queued, and the newest commands the script answered.
  showReplies(reply) {
    const line = (e) => `${e.command} → "${e.reply}"${e.result ? `, result ${e.result}` : ''}`;
    const queued = reply.queued || [];
    this.root.querySelector('#queuedReplies').replaceChildren(...queued.map((e) => element('li', '', line(e))));
    const answered = (reply.log || []).filter((e) => e.scripted).slice(-SHOWN_EXCHANGES);
    this.root.querySelector('#answeredReplies').replaceChildren(...answered.map((e) => element('li', '', line(e))));
    this.root.querySelector('#repliesStatus').textContent = `${queued.length} queued`;
  }
}
