// The host's side: install and uninstall, the plug-in's menu items, the platform model
// with its set-points, the clock, and the log of host operations the plug-in called.
import { clockText, element } from './dom.js';

const LOG_LINES = 500; // lines the log keeps on the page; the host keeps every call
const LOG_BATCH_MS = 250;

// "&Measure,&Torque Magnetometer" as a menu shows it.
export function menuPath(path) {
  return path
    .split(',')
    .map((part) => part.replace(/&(&?)/g, (match, second) => second))
    .join(' › ');
}

function formatValue(value) {
  if (typeof value === 'number') return Number.isInteger(value) ? String(value) : String(Number(value.toPrecision(7)));
  return String(value);
}

export function describeCall(call) {
  const shown = (value) => (typeof value === 'string' ? `"${value}"` : JSON.stringify(value));
  const args = (call.arguments || []).map(shown).join(', ');
  const result = call.result === undefined || call.result === null ? '' : ` → ${shown(call.result)}`;
  return `${call.operation}(${args})${result}`;
}

// What the platform model shows, and which values a person may set (with their units).
const PLATFORM_ROWS = [
  { name: 'Temperature', value: 'temperature', unit: 'K', set: [['temperatureSetpoint', 'set-point K'], ['temperatureRate', 'K/min']], status: 'temperatureStatus' },
  { name: 'Field', value: 'field', unit: 'Oe', set: [['fieldSetpoint', 'set-point Oe'], ['fieldRate', 'Oe/s']], status: 'fieldStatus' },
  { name: 'Chamber', value: 'chamberPressure', unit: 'Torr', set: [['chamberStatus', 'status code']], status: 'chamberStatus' },
  { name: 'Rotator', value: 'rotatorPosition', unit: 'deg', set: [['rotatorPosition', 'deg']], status: 'rotatorStatus' },
];

export class HostPanel {
  constructor(root, request, onChanged) {
    this.root = root;
    this.request = request;
    this.onChanged = onChanged;
    this.inputs = new Map();
    this.build();
  }

  build() {
    const install = this.root.querySelector('#install');
    const uninstall = this.root.querySelector('#uninstall');
    const simulate = this.root.querySelector('#simulate');
    install.addEventListener('click', () =>
      this.call('Install', [1, 0, simulate.checked ? 1 : 0]),
    );
    uninstall.addEventListener('click', () => this.call('UnInstall', []));

    const table = this.root.querySelector('#platform tbody');
    for (const row of PLATFORM_ROWS) {
      const tr = element('tr');
      const now = element('td', 'value');
      now.dataset.value = row.value;
      const status = element('td', 'status');
      status.dataset.value = row.status;
      const setting = element('td', 'setting');
      for (const [member, label] of row.set) {
        const input = element('input');
        input.type = 'text';
        input.inputMode = 'decimal';
        input.size = 7;
        input.dataset.member = member;
        input.title = label;
        input.placeholder = label;
        input.addEventListener('keydown', (event) => {
          if (event.key === 'Enter') this.applySetpoints(tr);
        });
        input.addEventListener('input', () => {
          input.dataset.edited = '1';
        });
        this.inputs.set(member, input);
        setting.append(input);
      }
      const apply = element('button', '', 'Set');
      apply.type = 'button';
      apply.addEventListener('click', () => this.applySetpoints(tr));
      setting.append(apply);
      tr.append(element('th', '', `${row.name} (${row.unit})`), now, status, setting);
      table.append(tr);
    }

    const scale = this.root.querySelector('#clockScale');
    this.root.querySelector('#setClock').addEventListener('click', () => this.setScale(scale.value));
    scale.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') this.setScale(scale.value);
    });
    document.querySelector('#clearCalls').addEventListener('click', () => {
      document.querySelector('#hostCalls').replaceChildren();
    });
  }

  async call(name, args) {
    const reply = await this.request({ op: 'call', name, args });
    this.note(reply.ok ? `${name}: result ${JSON.stringify(reply.result)}` : `${name}: ${reply.error}`);
    this.onChanged();
    return reply;
  }

  note(text) {
    this.root.querySelector('#hostNote').textContent = text;
  }

  async refreshMenu() {
    const state = await this.request({ op: 'hostState' });
    if (!state.ok) return;
    const menu = this.root.querySelector('#menuItems');
    menu.replaceChildren(
      ...state.menuItems.map((item) => {
        const button = element('button', 'menuItem', menuPath(item.path));
        button.type = 'button';
        button.dataset.id = item.id;
        // What the host does when a person picks the plug-in's menu item.
        button.addEventListener('click', () => this.call('CommandMessage', [item.id, 0, 0]));
        return button;
      }),
    );
    if (state.menuItems.length === 0) menu.append(element('span', 'note', 'no menu item (not installed)'));
    this.root.querySelector('#commands').textContent = state.measurements.map((m) => m.keyword).join(', ') || 'none';
  }

  async refreshPlatform() {
    const values = await this.request({ op: 'platform' });
    if (!values.ok) return;
    this.root.querySelectorAll('#platform td[data-value]').forEach((cell) => {
      const value = values[cell.dataset.value];
      cell.textContent = value === undefined ? '' : formatValue(value);
      if (cell.classList.contains('status')) cell.textContent = `status ${cell.textContent}`;
    });
    for (const [member, input] of this.inputs) {
      if (document.activeElement !== input && !input.dataset.edited) input.value = formatValue(values[member]);
    }
    this.root.querySelector('#macroRunning').textContent = values.macroRunning ? 'a sequence runs' : '';
  }

  async applySetpoints(row) {
    const set = {};
    for (const input of row.querySelectorAll('input')) {
      const value = Number(input.value.trim());
      if (input.value.trim() === '' || !Number.isFinite(value)) {
        this.note(`${input.title}: not a number`);
        return;
      }
      set[input.dataset.member] = value;
    }
    const reply = await this.request({ op: 'platform', set });
    for (const input of row.querySelectorAll('input')) delete input.dataset.edited;
    this.note(reply.ok ? `platform set: ${JSON.stringify(set)}` : `platform: ${reply.error}`);
    this.refreshPlatform();
  }

  async refreshClock() {
    const clock = await this.request({ op: 'clock' });
    if (!clock.ok) return;
    const scale = this.root.querySelector('#clockScale');
    if (clock.clock === 'virtual') {
      // Its time moves only inside requests that wait on it: there is no pace to set.
      this.root.querySelector('#clockNow').textContent = `${clockText(clock.elapsedMs)} on the virtual clock`;
      scale.disabled = true;
      this.root.querySelector('#setClock').disabled = true;
      return;
    }
    this.root.querySelector('#clockNow').textContent = `${clockText(clock.elapsedMs)} on the clock, ${formatValue(clock.scale)} × real time`;
    if (document.activeElement !== scale) scale.value = formatValue(clock.scale);
  }

  async setScale(text) {
    const scale = Number(text);
    if (!Number.isFinite(scale) || scale <= 0) {
      this.note('clock scale: a number above 0');
      return;
    }
    const reply = await this.request({ op: 'clock', scale });
    this.note(reply.ok ? `clock runs ${scale} × real time` : `clock: ${reply.error}`);
    this.refreshClock();
  }

  // Calls arrive by the thousand a second on a fast clock: they are drawn in batches,
  // a few times a second, so the page stays responsive.
  logCalls(calls) {
    this.pendingCalls = (this.pendingCalls || []).concat(calls);
    if (this.pendingCalls.length > LOG_LINES) this.pendingCalls = this.pendingCalls.slice(-LOG_LINES);
    if (!this.logTimer) this.logTimer = setTimeout(() => this.drawCalls(), LOG_BATCH_MS);
  }

  drawCalls() {
    this.logTimer = null;
    const calls = this.pendingCalls || [];
    this.pendingCalls = [];
    const log = document.querySelector('#hostCalls');
    const filter = document.querySelector('#callFilter').value.trim().toLowerCase();
    const lines = document.createDocumentFragment();
    for (const call of calls) {
      const line = element('li', '', describeCall(call));
      line.dataset.operation = call.operation;
      if (filter && !call.operation.toLowerCase().includes(filter)) line.hidden = true;
      lines.append(line);
    }
    log.append(lines);
    while (log.children.length > LOG_LINES) log.firstElementChild.remove();
    log.scrollTop = log.scrollHeight;
  }

  applyFilter() {
    const filter = document.querySelector('#callFilter').value.trim().toLowerCase();
    for (const line of document.querySelectorAll('#hostCalls li')) {
      line.hidden = filter !== '' && !line.dataset.operation.toLowerCase().includes(filter);
    }
  }
}
